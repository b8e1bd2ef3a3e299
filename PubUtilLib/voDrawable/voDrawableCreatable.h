// The creators of this directory's creatable classes. A program includes
// this list once (any file will do) to make these classes known to the
// factory.
#pragma once

#include "voDrawable/voActivePrintShape.h"
#include "voDrawable/voClusterGroup.h"
#include "voDrawable/voCutter.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voDynaBulletMgr.h"
#include "voDrawable/voDynaDecalMgr.h"
#include "voDrawable/voDynaFootMgr.h"
#include "voDrawable/voDynaPuddleMgr.h"
#include "voDrawable/voDynaRippleMgr.h"
#include "voDrawable/voDynaTorpedoMgr.h"
#include "voDrawable/voDynaWakeMgr.h"
#include "voDrawable/voInstanceDrawInterface.h"
#include "voDrawable/voMorphDelta.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voMorphSequenceSDLMod.h"
#include "voDrawable/voPrintShape.h"
#include "voDrawable/voSharedMesh.h"
#include "voDrawable/voSpaceTree.h"
#include "voDrawable/voWaveSet7.h"

// A class needs both its header among the includes above and a line here, because the line names
// the type.
VO_REGISTER_CREATABLE(voSpaceTree);
VO_REGISTER_CREATABLE(voDrawableSpans);
VO_REGISTER_CREATABLE(voMorphDelta);
// No include above bears this name, so the type has to arrive through another of those headers;
// removing an include can break lines that do not match its name.
VO_REGISTER_CREATABLE(voMorphDataSet);
VO_REGISTER_CREATABLE(voSharedMesh);
VO_REGISTER_CREATABLE(voSharedMeshBCMsg);
VO_REGISTER_CREATABLE(voPrintShape);
VO_REGISTER_CREATABLE(voInstanceDrawInterface);
VO_REGISTER_CREATABLE(voMorphSequence);
VO_REGISTER_CREATABLE(voMorphSequenceSDLMod);
VO_REGISTER_CREATABLE(voClusterGroup);
// A cutter read back from a stream has only its three lengths; Set must place it before it cuts.
VO_REGISTER_CREATABLE(voCutter);
// The abstract form marks a base that is not created itself; concrete managers such as
// voDynaFootMgr need lines of their own.
VO_REGISTER_ABSTRACT(voDynaDecalMgr);
VO_REGISTER_CREATABLE(voDynaFootMgr);
VO_REGISTER_CREATABLE(voDynaBulletMgr);
VO_REGISTER_CREATABLE(voActivePrintShape);
VO_REGISTER_ABSTRACT(voWaveSetBase);
VO_REGISTER_CREATABLE(voWaveSet7);
VO_REGISTER_CREATABLE(voDynaRippleMgr);
VO_REGISTER_CREATABLE(voDynaWakeMgr);
VO_REGISTER_CREATABLE(voDynaRippleVSMgr);
VO_REGISTER_CREATABLE(voDynaTorpedoMgr);
VO_REGISTER_CREATABLE(voDynaTorpedoVSMgr);
VO_REGISTER_CREATABLE(voDynaPuddleMgr);
