/*
 * Builds generic brains from animation names and sends them to an avatar inside a brain task.
 * PushSimpleMultiStage and AvatarEmote test the avatar's state first and allocate stages only when
 * no check can refuse any more, so a false result leaves nothing to release. Both finish setting
 * up the brain before passing it to SendGenericBrainTask and do not touch it afterwards.
 * AvatarEmote makes its own checks instead of calling CanPushGenericBrain.
 */
#include "voAvatar/voMultistageHelpers.h"
#include "voAvatar/voAvBrainSwim.h"

#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMovementStrategy.h"
#include "voMessage/voAvatarMsg.h"

namespace {

// The cast is unchecked and relies on the search using this class's index; a null result stays
// null, so callers test it before use.
voAvBrainHuman* IHumanBrain(const voArmatureMod* avatar) {
    return static_cast<voAvBrainHuman*>(avatar->FindBrainByClass(voAvBrainHuman::Index()));
}

// On the ground (or only just off it) and touched down since entering the
// age.
bool IGrounded(const voAvBrainHuman* human) {
    const voWalkingStrategy* walk = human->GetWalkingStrategy();
    return walk && walk->IsOnGround() && walk->HitGroundInThisAge();
}

} // namespace

void SendGenericBrainTask(voArmatureMod* avatar, voAvBrainGeneric* brain) {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    auto* msg = new voAvTaskMsg(mgr ? mgr->GetKey() : voKey(), avatar->GetKey());
    auto* task = new voAvTaskBrain(brain);
    msg->SetTask(task);
    // Drops the reference that came with new. This must follow SetTask, because until then it is
    // the only one keeping the task alive.
    task->UnRef();
    msg->SetBCastFlag(voMessage::kNetPropagate);
    msg->Send();
}

bool CanPushGenericBrain(voArmatureMod* avatar, const std::vector<ST::string>& animNames,
                         voAvBrainGeneric::BrainType type) {
    if (!avatar)
        return false;
    voAvBrainHuman* human = IHumanBrain(avatar);
    if (!human || !IGrounded(human) || human->IsRunningTask() || !avatar->IsPhysicsEnabled())
        return false;

    // Looks through all the avatar's brains, not just the current one. A match needs the same
    // names in the same order: a brain with stages A, B, C refuses a new A, B, C but not A, B or
    // C, B, A.
    for (size_t i = 0; i < avatar->GetBrainCount(); ++i) {
        auto* generic = voAvBrainGeneric::ConvertNoRef(avatar->GetBrain(i));
        if (!generic || generic->GetNumStages() != animNames.size())
            continue;
        bool same = true;
        for (size_t s = 0; s < animNames.size() && same; ++s) {
            const voAnimStage* stage = generic->GetStage(s);
            same = stage && stage->GetAnimName() == animNames[s];
        }
        if (same)
            return false;
    }
    // Sitting down needs ground under the feet, not water.
    if (type == voAvBrainGeneric::kSitOnGround) {
        // A swim brain that reports walking passes, and so does a current brain of another class,
        // which converts to null.
        if (auto* swim = voAvBrainSwim::ConvertNoRef(avatar->GetCurrentBrain());
            swim && !swim->IsWalking())
            return false;
    }
    return true;
}

bool PushSimpleMultiStage(voArmatureMod* avatar, const ST::string& enterAnim,
                          const ST::string& idleAnim, const ST::string& exitAnim, bool autoExit,
                          voAGAnim::BodyUsage bodyUsage, voAvBrainGeneric::BrainType type) {
    if (!CanPushGenericBrain(avatar, {enterAnim, idleAnim, exitAnim}, type))
        return false;

    voAnimStageVec stages;
    stages.push_back(new voAnimStage(enterAnim, 0, voAnimStage::kForwardAuto,
                                     voAnimStage::kBackNone, voAnimStage::kAdvanceAuto,
                                     voAnimStage::kRegressNone, 0));
    // The count of -1 keeps the idle stage looping, while its neighbours use 0 and advance by
    // themselves. Without autoExit this stage has no advance rule, so neither time nor movement
    // leads on to the exit animation.
    stages.push_back(
        new voAnimStage(idleAnim, 0, voAnimStage::kForwardAuto, voAnimStage::kBackNone,
                        autoExit ? voAnimStage::kAdvanceOnMove : voAnimStage::kAdvanceNone,
                        voAnimStage::kRegressNone, -1));
    stages.push_back(new voAnimStage(exitAnim, 0, voAnimStage::kForwardAuto, voAnimStage::kBackNone,
                                     voAnimStage::kAdvanceAuto, voAnimStage::kRegressNone, 0));

    auto* brain =
        new voAvBrainGeneric(std::move(stages), nullptr, nullptr, voKey(),
                             voAvBrainGeneric::kExitAnyTask | voAvBrainGeneric::kExitNewBrain, 2.f,
                             2.f, voAvBrainGeneric::kMoveStandstill);
    brain->SetBodyUsage(bodyUsage);
    brain->SetType(type);
    SendGenericBrainTask(avatar, brain);
    return true;
}

bool AvatarEmote(voArmatureMod* avatar, const ST::string& emoteName) {
    if (!avatar)
        return false;
    // With prefix "Male" and emote "Wave", the lookups use "MaleWave" while the stage below gets
    // plain "Wave"; the full name there would be prefixed twice.
    const ST::string fullName = avatar->GetAnimationPrefix() + emoteName;
    auto* emote = voEmoteAnim::ConvertNoRef(voAGAnim::FindAnim(fullName));

    if (auto* swim = voAvBrainSwim::ConvertNoRef(avatar->GetCurrentBrain());
        swim && swim->IsSwimming())
        return false;
    voAvBrainHuman* human = IHumanBrain(avatar);
    // An emote whose animation is already attached to the avatar is refused. The test of emote
    // also protects the GetBodyUsage call further down.
    if (!human || !IGrounded(human) || human->IsRunningTask() || !emote ||
        avatar->FindAnimInstance(fullName) || !avatar->IsPhysicsEnabled())
        return false;

    // The stage adds the avatar's prefix itself when it attaches.
    voAnimStageVec stages;
    stages.push_back(new voAnimStage(emoteName, 0, voAnimStage::kForwardAuto,
                                     voAnimStage::kBackNone, voAnimStage::kAdvanceOnMove,
                                     voAnimStage::kRegressNone, 0));
    auto* brain = new voAvBrainGeneric(
        std::move(stages), nullptr, nullptr, voKey(),
        voAvBrainGeneric::kExitAnyTask | voAvBrainGeneric::kExitNewBrain |
            voAvBrainGeneric::kExitAnyInput,
        2.f, 2.f,
        human->IsActor() ? voAvBrainGeneric::kMoveRelative : voAvBrainGeneric::kMoveStandstill);
    brain->SetType(voAvBrainGeneric::kEmote);
    brain->SetBodyUsage(emote->GetBodyUsage());
    SendGenericBrainTask(avatar, brain);
    return true;
}
