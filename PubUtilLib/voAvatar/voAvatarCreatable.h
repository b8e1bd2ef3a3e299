// The creators of this directory's classes. The avatar manager is abstract
// here: the factory knows its name and bases but makes none. A program
// includes this list once.
#pragma once

#include "voAvatar/voAnimStage.h"
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voArmatureEffects.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voArmatureModBase.h"
#include "voAvatar/voAvBrainClimb.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voAvatar/voAvBrainDrive.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvBrainRideAnimatedPhysical.h"
#include "voAvatar/voAvBrainSwim.h"
#include "voAvatar/voAvLadderMod.h"
#include "voAvatar/voAvOneShotLinkTask.h"
#include "voAvatar/voAvTaskSeek.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voAvatarSDLModifier.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voAvatar/voCoopCoordinator.h"
#include "voAvatar/voMaintainersMarkerModifier.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voAvatar/voNPCSpawnMod.h"
#include "voAvatar/voOneShotMod.h"
#include "voAvatar/voSeekPointMod.h"
#include "voAvatar/voSittingModifier.h"
#include "voAvatar/voSpawnModifier.h"
#include "voAvatar/voSwimRegionInterface.h"
#include "voAvatar/voTevCoordinateInfo.h"

// Registers the avatar classes with the creatable factory, so that objects, brains and tasks can
// be made by class when records are read. Concrete classes use one macro and classes known only by
// name and bases use the other. The include guard works only within one source file, so including
// the list from a second one would repeat the registrations.
VO_REGISTER_CREATABLE(voArmatureMod);
// No include above bears this class's name, so its declaration comes through another listed
// header. The same holds for voClothingBase and voAvBrainCoop; check for such classes before
// removing an include.
VO_REGISTER_CREATABLE(voArmatureLODMod);
VO_REGISTER_CREATABLE(voArmatureModBase);
VO_REGISTER_ABSTRACT(voAvatarMgr);
VO_REGISTER_CREATABLE(voClothingItem);
VO_REGISTER_CREATABLE(voClothingBase);
VO_REGISTER_CREATABLE(voClothingMgr);
VO_REGISTER_CREATABLE(voClothingOutfit);
VO_REGISTER_CREATABLE(voSwimRegionInterface);
VO_REGISTER_CREATABLE(voSwimCircularCurrentRegion);
VO_REGISTER_CREATABLE(voSwimStraightCurrentRegion);
VO_REGISTER_CREATABLE(voArmatureEffectsMgr);
// Base of the effects: made only as its subclasses.
VO_REGISTER_ABSTRACT(voArmatureEffect);
VO_REGISTER_CREATABLE(voArmatureEffectFootSound);
VO_REGISTER_CREATABLE(voClothingSDLModifier);
VO_REGISTER_CREATABLE(voAvatarSDLModifier);
VO_REGISTER_CREATABLE(voAvatarPhysicalSDLModifier);
// Bases of every brain and task: made only as their subclasses.
VO_REGISTER_ABSTRACT(voArmatureBrain);
VO_REGISTER_ABSTRACT(voAvTask);
// voAvTaskBrain::Read asks for a nested creatable of the voArmatureBrain kind, and the concrete
// brains registered here are what it can receive.
VO_REGISTER_CREATABLE(voAvBrainHuman);
VO_REGISTER_CREATABLE(voAvBrainClimb);
VO_REGISTER_CREATABLE(voAvBrainSwim);
// This task and voAvTaskBrain have records of their own, so a task message can carry them as data.
VO_REGISTER_CREATABLE(voAvAnimTask);
VO_REGISTER_CREATABLE(voAvTaskBrain);
// Easily confused with voAvTaskSeek below: this one slides the avatar to the goal in 0.25 seconds
// with physics off, the other walks it there under a human brain. Neither reads or writes any
// fields.
VO_REGISTER_CREATABLE(voAvSeekTask);
VO_REGISTER_CREATABLE(voAvOneShotTask);
VO_REGISTER_CREATABLE(voAvOneShotLinkTask);
VO_REGISTER_CREATABLE(voAvTaskSeek);
VO_REGISTER_CREATABLE(voTevCoordinateInfo);
VO_REGISTER_CREATABLE(voAvBrainCritter);
VO_REGISTER_CREATABLE(voNPCSpawnMod);
VO_REGISTER_CREATABLE(voAnimStage);
VO_REGISTER_CREATABLE(voAvBrainGeneric);
VO_REGISTER_CREATABLE(voAvBrainCoop);
VO_REGISTER_CREATABLE(voOneShotMod);
VO_REGISTER_CREATABLE(voSeekPointMod);
VO_REGISTER_CREATABLE(voMultistageBehMod);
VO_REGISTER_CREATABLE(voAvBrainDrive);
VO_REGISTER_CREATABLE(voAvBrainRideAnimatedPhysical);
VO_REGISTER_CREATABLE(voSittingModifier);
VO_REGISTER_CREATABLE(voAvLadderMod);
VO_REGISTER_CREATABLE(voCoopCoordinator);
VO_REGISTER_CREATABLE(voSpawnModifier);
VO_REGISTER_CREATABLE(voMaintainersMarkerModifier);
