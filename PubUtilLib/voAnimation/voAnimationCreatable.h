// The creators of this directory's creatable classes: clips, channel
// modifiers, the animation master and its state glue, channels and
// applicators. A program includes this list once (any file will do) to make
// these classes known to the factory.
#pragma once

#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGApplicator.h"
#include "voAnimation/voAGChannel.h"
#include "voAnimation/voAGMasterMod.h"
#include "voAnimation/voAGMasterSDLModifier.h"
#include "voAnimation/voAGModifier.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAnimation/voPointChannel.h"
#include "voAnimation/voQuatChannel.h"
#include "voAnimation/voScalarChannel.h"

// Registers the animation classes with the factory, one line per class, grouped as clips,
// modifiers, channels and applicators. Within the matrix channels and their applicators the base
// class stands ahead of those derived from it. No objects are made by hand here; the lines only
// tell the factory which classes exist and whether each is registered as creatable or abstract.
VO_REGISTER_CREATABLE(voAGAnim);
VO_REGISTER_CREATABLE(voATCAnim);
VO_REGISTER_CREATABLE(voEmoteAnim);
VO_REGISTER_CREATABLE(voAgeGlobalAnim);
VO_REGISTER_CREATABLE(voAGModifier);
VO_REGISTER_CREATABLE(voAGMasterMod);
VO_REGISTER_CREATABLE(voAGMasterSDLModifier);
// Only this class and voAGApplicator are registered as abstract. voMatrixChannel below is
// creatable, being complete in itself: its Value returns the stored matrix.
VO_REGISTER_ABSTRACT(voAGChannel);
VO_REGISTER_CREATABLE(voMatrixChannel);
VO_REGISTER_CREATABLE(voMatrixConstant);
// Time scales, blends and cache channels are also built at run time, by MakeTimeScale, MakeBlend
// and MakeCacheChannel of the channel they are laid over.
VO_REGISTER_CREATABLE(voMatrixTimeScale);
VO_REGISTER_CREATABLE(voMatrixBlend);
VO_REGISTER_CREATABLE(voMatrixControllerChannel);
VO_REGISTER_CREATABLE(voMatrixControllerCacheChannel);
VO_REGISTER_CREATABLE(voQuatPointCombine);
VO_REGISTER_CREATABLE(voPointChannel);
VO_REGISTER_CREATABLE(voPointConstant);
VO_REGISTER_CREATABLE(voPointTimeScale);
VO_REGISTER_CREATABLE(voPointBlend);
VO_REGISTER_CREATABLE(voPointControllerChannel);
VO_REGISTER_CREATABLE(voPointControllerCacheChannel);
VO_REGISTER_CREATABLE(voQuatChannel);
VO_REGISTER_CREATABLE(voQuatConstant);
VO_REGISTER_CREATABLE(voQuatTimeScale);
VO_REGISTER_CREATABLE(voQuatBlend);
VO_REGISTER_CREATABLE(voScalarChannel);
VO_REGISTER_CREATABLE(voScalarConstant);
VO_REGISTER_CREATABLE(voScalarTimeScale);
VO_REGISTER_CREATABLE(voScalarBlend);
VO_REGISTER_CREATABLE(voScalarControllerChannel);
VO_REGISTER_CREATABLE(voScalarControllerCacheChannel);
VO_REGISTER_CREATABLE(voATCChannel);
VO_REGISTER_CREATABLE(voScalarSDLChannel);
VO_REGISTER_ABSTRACT(voAGApplicator);
VO_REGISTER_CREATABLE(voMatrixChannelApplicator);
// This class and the next derive from voMatrixChannelApplicator, so they too pass the conversion
// test in each other's CanBlend.
VO_REGISTER_CREATABLE(voMatrixDifferenceApp);
VO_REGISTER_CREATABLE(voMatrixDelayedCorrectionApplicator);
VO_REGISTER_CREATABLE(voPointChannelApplicator);
VO_REGISTER_CREATABLE(voQuatChannelApplicator);
VO_REGISTER_CREATABLE(voScalarChannelApplicator);
