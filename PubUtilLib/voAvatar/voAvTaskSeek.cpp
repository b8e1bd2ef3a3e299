#include "voAvatar/voAvTaskSeek.h"

#include "CoreLib/stFormat.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voAGAnim.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voDebugText.h"
#include "voMessage/voCameraMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>
#include <numbers>

namespace {

// The avatar's own axes: forward is -Y, right is -X.
constexpr crVector3 kAvatarForward(0.f, -1.f, 0.f);
constexpr crVector3 kAvatarRight(-1.f, 0.f, 0.f);

// The physics layer's avatar group (its word-0 bit): the final sweep looks
// for other avatars standing on the goal.
constexpr uint32_t kAvatarGroupBit = 1u << 3;

// v turned by q as q turns the avatar (q v q^-1). crQuat::Rotate turns the
// other way, so it is given the inverse turn.
crVector3 Turn(const crQuat& q, const crVector3& v) {
    return crVector3(q.Conjugate().Rotate(v));
}

void AvatarLog(const ST::string& line) {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    if (mgr && mgr->GetLog())
        mgr->GetLog()->AddLine(line);
}

} // namespace

voAvTaskSeek::voAvTaskSeek() = default;

voAvTaskSeek::voAvTaskSeek(voAvSeekMsg* msg)
    : fAlign(msg->fAlignType), fAnimName(msg->fAnimName), fFinishMsg(msg->fFinishMsg),
      fNotifyFinishedKey(msg->fFinishKey) {
    msg->fFinishMsg = nullptr;
    if (msg->fSeekPoint) {
        // A seek point that is not loaded leaves the goal at the origin.
        if (voSceneObject::ConvertNoRef(msg->fSeekPoint->ObjectIsLoaded()))
            fSeekObject = msg->fSeekPoint;
    } else {
        fSeekPos = msg->fTargetPos;
        const float dx = msg->fTargetLookAt.fX - msg->fTargetPos.fX;
        const float dy = msg->fTargetLookAt.fY - msg->fTargetPos.fY;
        const float half = (std::atan2(dy, dx) + std::numbers::pi_v<float> / 2.f) / 2.f;
        fSeekRot.Set(0.f, 0.f, std::sin(half), std::cos(half));
    }
    constexpr uint8_t kCopied = kSeekFlagUnForce3rdPersonOnFinish | kSeekFlagForce3rdPersonOnStart |
                                kSeekFlagNoWarpOnTimeout | kSeekFlagRotationOnly;
    fFlags = uint8_t((fFlags & ~kCopied) | (msg->fFlags & kCopied));
    if (fFlags & kSeekFlagRotationOnly) {
        fPosGoalHit = true;
        fStillPositioning = false;
    }
}

voAvTaskSeek::~voAvTaskSeek() {
    // Never finished: the finish message was never sent.
    if (fFinishMsg)
        fFinishMsg->UnRef();
}

// ---- Analysis ---------------------------------------------------------------------

bool voAvTaskSeek::IUpdateObjective(voArmatureMod* avatar) {
    const voSceneObject* seekObject = voSceneObject::FromLoadedKey(fSeekObject);
    if (!seekObject || !avatar)
        return true;
    voAvSeekGoal(avatar, seekObject, fAlign, fAnimName, &fSeekPos, &fSeekRot);
    return true;
}

bool voAvTaskSeek::IAnalyze(voArmatureMod* avatar) {
    avatar->GetPositionAndRotationSim(&fPosition, &fRotation);
    fGoalVec = fSeekPos - fPosition;
    crVector3 dir = fGoalVec;
    if (dir.MagnitudeSquared() > 0.f)
        dir.Normalize();
    fDistance = std::sqrt(fGoalVec.fX * fGoalVec.fX + fGoalVec.fY * fGoalVec.fY);
    if (fDistance < 3.f) {
        fMinFwdAngle = 0.5f;
        fMaxBackAngle = -0.2f;
    } else {
        // Far away the avatar never walks backward.
        fMinFwdAngle = 0.2f;
        fMaxBackAngle = -2.f;
    }
    const crVector3 forward = Turn(fRotation, kAvatarForward);
    const crVector3 right = Turn(fRotation, kAvatarRight);
    fAngForward = dir.InnerProduct(forward);
    fAngRight = dir.InnerProduct(right);
    // The goal vector in the avatar's frame.
    const crVector3 g = Turn(fRotation.Conjugate(), fGoalVec);
    fDistForward = -g.fY;
    fDistRight = -g.fX;
    return true;
}

void voAvTaskSeek::IPlace(voArmatureMod* avatar, const crPoint3* pos, const crQuat* rot) {
    avatar->SetPositionAndRotationSim(pos, rot);
    // The capsule would only take the new place at the next simulation
    // step; the analysis that follows a warp must already see it.
    voPhysicalControllerCore* controller = avatar->GetController();
    voSceneObject* target = avatar->GetTarget(0);
    if (controller && target)
        controller->SetGlobalLoc(target->GetLocalToWorld(), true);
}

void voAvTaskSeek::ISetSeeking(voArmatureMod* avatar, bool on) {
    if (voPhysicalControllerCore* controller = avatar ? avatar->GetController() : nullptr)
        controller->SetSeek(on);
}

// ---- The task's life --------------------------------------------------------------

bool voAvTaskSeek::Start(voArmatureMod* avatar, voArmatureBrain* brain, double time, float) {
    // Asked first, so that a brain that cannot seek neither fills the log
    // on every retry nor leaves the exclude regions open to the avatar.
    voAvBrainHuman* human = voAvBrainHuman::ConvertNoRef(brain);
    if (!human || !avatar)
        return false;

    AvatarLog("Starting SMART SEEK");
    ISetSeeking(avatar, true);
    fStartTime = time;

    avatar->SuspendInput();
    ILimitPlayersInput(avatar);
    if ((fFlags & kSeekFlagForce3rdPersonOnStart) && voArmatureBrain::IsLocalAvatar(avatar))
        voArmatureBrain::SendLocalCameraCommand(voCameraMsg::kResponderSetThirdPerson);
    human->IdleOnly(false);
    IUpdateObjective(avatar);
    return true;
}

bool voAvTaskSeek::Process(voArmatureMod* avatar, voArmatureBrain* brain, double time,
                           float elapsed) {
    voAvBrainHuman* human = voAvBrainHuman::ConvertNoRef(brain);
    if (fState == kSeekAbort || !human || !avatar)
        return false;

    if (fMovingTarget)
        IUpdateObjective(avatar);
    IAnalyze(avatar);
    avatar->ClearInputFlags(false, false);

    bool warped = false;
    if (time - fStartTime > kTimeout) {
        if (fFlags & kSeekFlagNoWarpOnTimeout) {
            fState = kSeekAbort;
            return false;
        }
        fSeekRot.Normalize();
        IPlace(avatar, &fSeekPos, &fSeekRot);
        IAnalyze(avatar);
        fPosGoalHit = true;
        fRotGoalHit = true;
        warped = true;
    }

    if (!warped) {
        // Something standing between the avatar and the nearby goal: the
        // avatar is put onto the goal rather than pushed along.
        voPhysicalControllerCore* controller = avatar->GetController();
        if (fRotGoalHit && fDistance <= 0.5f && controller) {
            const crPoint3 from(fPosition.fX, fPosition.fY, fPosition.fZ + 0.1f);
            const crPoint3 to(fSeekPos.fX, fSeekPos.fY, fSeekPos.fZ + 0.1f);
            const std::vector<voControllerHitRecord> hits =
                controller->SweepSingle(from, to, kAvatarGroupBit);
            if (!hits.empty()) {
                if (!fSweepTestHit) {
                    const voKey& hit = hits.front().PhysHit;
                    AvatarLog(
                        ST::format("Warping avatar to position due to SMART SEEK sweep hit '{}'",
                                   hit ? hit->GetName() : ST::string()));
                    fSweepTestHit = true;
                }
                IPlace(avatar, &fSeekPos, nullptr);
                IAnalyze(avatar);
                fPosGoalHit = true;
            }
        }

        if (fDistance > fShuffleRange && !fPosGoalHit) {
            if (std::fabs(fDistRight) > std::fabs(fDistForward) && fDistance < fMaxSidleRange) {
                avatar->SetInputFlag(
                    fAngRight > 0.f ? B_CONTROL_STRAFE_RIGHT : B_CONTROL_STRAFE_LEFT, true);
            } else if (fAngForward < fMaxBackAngle) {
                avatar->SetInputFlag(B_CONTROL_MOVE_BACKWARD, true);
            } else {
                if (fAngForward > fMinFwdAngle)
                    avatar->SetInputFlag(B_CONTROL_MOVE_FORWARD, true);
                avatar->SetInputFlag(
                    fAngRight > 0.f ? B_CONTROL_ROTATE_RIGHT : B_CONTROL_ROTATE_LEFT, true);
            }
            return true;
        }
        if (fDistance <= fShuffleRange)
            fPosGoalHit = true;

        const float c = std::fabs(fSeekRot.Dot(fRotation));
        if (std::fabs(c - 1.f) < 0.00001f || std::acos(std::fmin(c, 1.f)) <= 0.1f) {
            fRotGoalHit = true;
        } else if (!fRotGoalHit) {
            // Turn in place toward the goal's forward, seen from the avatar.
            const crVector3 goalForward = Turn(fSeekRot, kAvatarForward);
            const crVector3 seen = Turn(fRotation.Conjugate(), goalForward);
            avatar->SetInputFlag(seen.fX < 0.f ? B_CONTROL_ROTATE_RIGHT : B_CONTROL_ROTATE_LEFT,
                                 true);
            return true;
        }
    }

    // Both goals reached: slide and snap while the movement animations fade.
    const bool done = human->IsMovementZeroBlend();
    crPoint3 pos = fPosition;
    crQuat rot = fRotation;
    if (fFlags & kSeekFlagRotationOnly) {
        if (fStillRotating || !done) {
            rot = fSeekRot;
            fStillRotating = false;
        }
        rot.Normalize();
        IPlace(avatar, nullptr, &rot);
    } else {
        if (!fStillPositioning && done) {
            if (fStillRotating) {
                rot = fSeekRot;
                fStillRotating = false;
            }
        } else {
            if (voWalkingStrategy* walking = human->GetWalkingStrategy())
                walking->ResetAirTime();
            const float step = fDistance > 0.f ? elapsed * kSlideSpeed / fDistance : 0.f;
            if (fDistance == 0.f || step > 0.9f) {
                pos = fSeekPos;
                fStillPositioning = false;
            } else {
                pos = fPosition + fGoalVec * step;
                fStillPositioning = true;
            }
            if (fStillRotating || !done) {
                rot = fSeekRot;
                fStillRotating = false;
            }
        }
        rot.Normalize();
        IPlace(avatar, &pos, &rot);
    }
    if (fStillPositioning)
        return true;
    return !done || fStillRotating;
}

void voAvTaskSeek::Finish(voArmatureMod* avatar, voArmatureBrain* brain, double, float) {
    if (avatar && voAvBrainHuman::ConvertNoRef(brain)) {
        avatar->ResumeInput();
        // Leaving the age has given the input back already.
        if (ILimitsInput())
            IUndoLimitPlayersInput(avatar);
        if ((fFlags & kSeekFlagUnForce3rdPersonOnFinish) && voArmatureBrain::IsLocalAvatar(avatar))
            voArmatureBrain::SendLocalCameraCommand(voCameraMsg::kResponderUndoThirdPerson);
        avatar->SynchIfLocal(crTimer::GetSysSeconds());
    }
    if (fNotifyFinishedKey) {
        auto* done = new voAvTaskSeekDoneMsg(avatar ? avatar->GetKey() : voKey(),
                                             fNotifyFinishedKey, fState == kSeekAbort);
        done->Send();
    }
    AvatarLog("Finished SMART SEEK");
    ISetSeeking(avatar, false);
    if (fFinishMsg) {
        voMessage* msg = fFinishMsg;
        fFinishMsg = nullptr;
        msg->Send(); // the dispatcher's from here on
    }
}

void voAvTaskSeek::LeaveAge(voArmatureMod*) {
    fSeekObject = voKey();
    fState = kSeekAbort;
    // The task may never run again (its avatar unloads with the age), so
    // the player's input is given back now rather than at its end.
    IReleaseInputLimits();
}

void voAvTaskSeek::DumpDebug(const char*, int& x, int& y, int lineHeight, voDebugText& debugText) {
    const double duration = crTimer::GetSysSeconds() - fStartTime;
    auto line = [&](const ST::string& text) {
        debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y), text);
        y += lineHeight;
    };
    line(ST::format("duration: {.2f} pos: ({.3f}, {.3f}, {.3f}) goalPos: ({.3f}, {.3f}, {.3f}) ",
                    duration, fPosition.fX, fPosition.fY, fPosition.fZ, fSeekPos.fX, fSeekPos.fY,
                    fSeekPos.fZ));
    line(ST::format("positioning: {} rotating {} goalVec: ({.3f}, {.3f}, {.3f}) dist: {.3f} "
                    "angFwd: {.3f} angRt: {.3f}",
                    fStillPositioning, fStillRotating, fGoalVec.fX, fGoalVec.fY, fGoalVec.fZ,
                    fDistance, fAngForward, fAngRight));
    line(ST::format(" distFwd: {.3f} distRt: {.3f} shufRange: {.3f} sidAngle: {.3f} sidRange: "
                    "{.3f}, fMinWalk: {.3f}",
                    fDistForward, fDistRight, fShuffleRange, fMaxSidleAngle, fMaxSidleRange,
                    fMinFwdAngle));
}
