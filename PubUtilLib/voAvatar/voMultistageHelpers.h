// Ready-made generic brains for the emote commands and the script functions
// that sit the avatar on the ground, look at a device, go away from the
// keyboard or enter a custom animation mode.
//
// Both pushers send their brain as a network-propagated brain task to the
// avatar, so every client that shows the avatar plays the same brain; the
// avatar's top brain decides when it is pushed. A refusal is a false result
// with no message and no change to the avatar. Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "voAnimation/voAGAnim.h"
#include "voAvatar/voAvBrainGeneric.h"

#include <vector>

class voArmatureMod;

// Whether a generic brain of these stage animations may be pushed now: the
// avatar stands on the ground under its human brain, runs no task, has its
// physics on and does not already play the same stages.
bool CanPushGenericBrain(voArmatureMod* avatar, const std::vector<ST::string>& animNames,
                         voAvBrainGeneric::BrainType type);

// Sends the brain to the avatar as a brain task from the avatar manager,
// network-propagated so every client that shows the avatar plays it; the
// task takes the brain.
void SendGenericBrainTask(voArmatureMod* avatar, voAvBrainGeneric* brain);

// Pushes enter, idle (looped for ever) and exit stages; with autoExit the
// idle stage advances as soon as the player moves. True when sent.
bool PushSimpleMultiStage(voArmatureMod* avatar, const ST::string& enterAnim,
                          const ST::string& idleAnim, const ST::string& exitAnim, bool autoExit,
                          voAGAnim::BodyUsage bodyUsage, voAvBrainGeneric::BrainType type);

// Pushes a one-stage brain playing the avatar's emote animation of that
// name, ended by any input. True when sent.
bool AvatarEmote(voArmatureMod* avatar, const ST::string& emoteName);
