// The avatar state descriptions as the avatar state glues use them ("Avatar"
// with its brain-union, generic-brain, stage, climb and drive records, and
// "AvatarPhysical"), shared by the avatar state tests and the avatar state
// fuzz target.
#pragma once

namespace test {

inline constexpr const char* kAvatarStateDescText = R"(STATEDESC standardStage
{
    VERSION 1
    VAR string32 name[1]
    VAR INT      numLoops[1]
    VAR INT      forward[1]
    VAR INT      backward[1]
    VAR INT      stageAdvance[1]
    VAR INT      stageRegress[1]
    VAR BOOL     notifyEnter[1]
    VAR BOOL     notifyLoop[1]
    VAR BOOL     notifyStageAdvance[1]
    VAR BOOL     notifyStageRegress[1]
    VAR FLOAT    localTime[1]
    VAR INT      currentLoop[1]
    VAR BOOL     isAttached[1]
}
STATEDESC genericBrain
{
    VERSION 1
    VAR $standardStage stages[]
    VAR INT   currentStage[1]
    VAR BOOL  movingForward[1]
    VAR voKey callbackRcvr[1]
    VAR INT   exitFlags[1]
    VAR INT   type[1]
    VAR INT   mode[1]
    VAR FLOAT fadeIn[1]
    VAR FLOAT fadeOut[1]
    VAR INT   moveMode[1]
    VAR INT   bodyUsage[1]
}
STATEDESC climbBrain
{
    VERSION 1
    VAR INT curMode[1]
}
STATEDESC driveBrain
{
    VERSION 1
    VAR INT unUsed[1]
}
STATEDESC brainUnion
{
    VERSION 1
    VAR $genericBrain fGenericBrain[]
    VAR $climbBrain   fClimbBrain[]
    VAR $driveBrain   fDriveBrain[]
}
STATEDESC Avatar
{
    VERSION 1
    VAR INT         invisibilityLevel[1]
    VAR $brainUnion brainStack[]
}
STATEDESC AvatarPhysical
{
    VERSION 1
    VAR point3 position[1]
    VAR FLOAT  rotation[1]
    VAR voKey  subworld[1]
}
)";

} // namespace test
