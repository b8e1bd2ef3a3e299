/*
 * Steers cameras that stand at a given place, run along a rail or circle a centre. The fixed brain
 * takes its position from the camera's target object or the rail, and its aim from a subject,
 * another camera's goal or the target's own axis. The circle brain turns the camera toward the
 * angle nearest to its subject or farthest from it. Both work out goals first and leave the
 * movement to the base brain. The objects they refer to come and go through MsgReceive, so the
 * goal steps must cope with missing ones.
 */
#include "vfCamera/voCameraBrain1_Fixed.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfCamera/voCameraModifier1.h"
#include "vnDispatch/voDispatch.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voModifier/voLineFollowMod.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;
// A hundred turns a second: a warped circle camera lands at once.
constexpr double kWarpRadPerSec = 628.31854;

} // namespace

// ---------------------------------------------------------------------------
// Fixed brain

void voCameraBrain1_Fixed::IComputeGoals(bool forced, double dt) {
    // The other brain runs first so that its goal, read below as the aim, is up to date. Two fixed
    // cameras aimed at each other would call back and forth here without end but for fUpdating in
    // Update.
    if (fTargetPoint) {
        if (voCameraBrain1* other = fTargetPoint->GetBrain(); other && other != this)
            other->Update(false);
    }
    voSceneObject* target = fCamera ? fCamera->GetTarget() : nullptr;
    // A subject decides the aim even when a target point is set. With neither subject nor target,
    // both goals keep their last values unless the rail below moves the position.
    if (voSceneObject* subject = GetSubject()) {
        if (target) {
            fTargetMatrix = target->GetLocalToWorld();
            fGoal = crPoint3(fTargetMatrix.GetTranslate());
        }
        const crMatrix44 l2w = subject->GetLocalToWorld();
        const crPoint3 pos(l2w.GetTranslate());
        const crVector3 o = GetPOAOffset();
        if (HasFlag(kWorldspacePOA))
            fPOAGoal = pos + o;
        else
            fPOAGoal =
                pos + l2w.GetAxis(1) * o.fY + l2w.GetAxis(0) * o.fX + crVector3(0.f, 0.f, o.fZ);
    } else if (target) {
        fTargetMatrix = target->GetLocalToWorld();
        fGoal = crPoint3(fTargetMatrix.GetTranslate());
        voCameraBrain1* other = fTargetPoint ? fTargetPoint->GetBrain() : nullptr;
        // Without another camera the aim lies 10 units along the target's negative third axis: a
        // target at (0, 0, 5) with that axis (0, 1, 0) looks at (0, -10, 5).
        if (other)
            fPOAGoal = other->GetGoal();
        else
            fPOAGoal = fGoal - fTargetMatrix.GetAxis(2) * 10.f;
    }
    // Comes last because the rail replaces the position taken from the target object. If fRail
    // does not convert to a rail modifier, that position stands.
    if (HasFlag(kRailComponent)) {
        if (voRailCameraMod* rail = voRailCameraMod::ConvertNoRef(fRail)) {
            // A camera standing still would never start along its rail.
            if (fCurCamSpeed == 0.f)
                fCurCamSpeed = 1.f;
            fGoal = forced ? rail->GetGoal(10.0, 10.f) : rail->GetGoal(dt, fCurCamSpeed);
        }
    }
}

void voCameraBrain1_Fixed::Update(bool forced) {
    if (fUpdating)
        return;
    // Resets the flag on every way out of the function; left set, it would stop this brain from
    // updating again.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(fUpdating);
    const double dt = forced ? 10.0 : static_cast<double>(crTimer::GetDelSysSeconds());
    if (!HasFlag(kIsTransitionCamera)) {
        IComputeGoals(forced, dt);
        AdjustForInput(dt);
    }
    IMoveTowardGoal(dt);
    IPointTowardGoal(dt);
    if (HasFlag(kAnimateFOV))
        IAnimateFOV(static_cast<double>(crTimer::GetDelSysSeconds()));
}

bool voCameraBrain1_Fixed::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
        ref && ref->GetType() == kRefTargetPoint) {
        // Only a camera loaded after this brain is taken: one already loaded
        // when the brain was read answers with kOnRequest.
        if (ref->GetContext() == voRefMsg::kOnCreate) {
            fTargetPoint = voCameraModifier1::ConvertNoRef(ref->GetRef());
            if (fTargetPoint)
                fTargetPointKey = fTargetPoint->GetKey();
        } else if (!voRefMsg::IsLoadContext(ref->GetContext())) {
            // IComputeGoals calls through this pointer, so it must not outlive the camera, even
            // one that is only unloaded.
            fTargetPoint = nullptr;
            // Taken away on purpose the record names none; only unloaded,
            // it still does.
            if (ref->GetContext() & voRefMsg::kOnRemove)
                fTargetPointKey = voKey();
        }
        return true;
    }
    return voCameraBrain1::MsgReceive(msg);
}

void voCameraBrain1_Fixed::SetTargetPoint(voCameraModifier1* camera) {
    // Pointer and key change together. Write falls back on the key when the pointer is null, so an
    // old key would bring back a target point that had been cleared.
    fTargetPoint = camera;
    fTargetPointKey = camera ? camera->GetKey() : voKey();
}

void voCameraBrain1_Fixed::Read(crStream* stream, crResMgr* mgr) {
    voCameraBrain1::Read(stream, mgr);
    fTargetPoint = nullptr;
    fTargetPointKey = mgr->ReadKeyNotifyMe(
        stream, new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, 0, kRefTargetPoint),
        voRefFlags::kPassiveRef);
}

void voCameraBrain1_Fixed::Write(crStream* stream, crResMgr* mgr) {
    voCameraBrain1::Write(stream, mgr);
    // A target point not taken (not loaded yet, or loaded before this brain
    // was read) is written as the key read.
    mgr->WriteKey(stream, fTargetPoint ? fTargetPoint->GetKey() : fTargetPointKey);
}

// ---------------------------------------------------------------------------
// Circle brain

voSceneObject* voCameraBrain1_Circle::GetCenterObject() const {
    return voSceneObject::FromLoadedKey(fCenterObject);
}

voSceneObject* voCameraBrain1_Circle::GetPOAObject() const {
    return voSceneObject::FromLoadedKey(fPOAObj);
}

crPoint3 voCameraBrain1_Circle::ICenter() const {
    // The object's position is fetched on each call, so the circle moves with it; fCenter serves
    // when there is no such object or it has no coordinate interface.
    voSceneObject* center = GetCenterObject();
    if (center && center->GetCoordinateInterface())
        return crPoint3(center->GetLocalToWorld().GetTranslate());
    return fCenter;
}

// Advances fCurRad toward fGoalRad and returns the circle's point at that angle, at the height of
// from. Each call takes another step, so an update must make just one. Without warp, 0.1 turns a
// second over 0.02 s is a step of about 0.0126 radian.
crPoint3 voCameraBrain1_Circle::MoveTowardsFromGoal(const crPoint3& from, double secs, bool warp) {
    if (fCurRad != fGoalRad) {
        const float step = warp ? static_cast<float>(secs * kWarpRadPerSec)
                                : static_cast<float>(kTwoPi * fCirPerSec * secs);
        const float d = std::fabs(fGoalRad - fCurRad);
        if (fCurRad < fGoalRad) {
            if (d > kPi) {
                // The shorter way is down through 0.
                fCurRad -= step;
                // From 0.2 to 6.0 the gap is 5.8, more than pi, so the angle goes down: a step of
                // 0.5 gives -0.3, which wraps to about 5.983. That is past the goal on the way
                // down, so it is set to 6.0. Before the wrap the angle is below the goal anyway,
                // so the comparison means something only once wrapped is set.
                bool wrapped = false;
                while (fCurRad < 0.f) {
                    fCurRad += kTwoPi;
                    wrapped = true;
                }
                if (wrapped && fCurRad < fGoalRad)
                    fCurRad = fGoalRad;
            } else {
                fCurRad = std::fmin(fCurRad + step, fGoalRad);
            }
        } else {
            if (d > kPi) {
                // The mirror case: from 6.0 to 0.2 a step of 0.5 gives 6.5, wraps to about 0.217
                // and is set to 0.2.
                fCurRad += step;
                bool wrapped = false;
                while (fCurRad > kTwoPi) {
                    fCurRad -= kTwoPi;
                    wrapped = true;
                }
                if (wrapped && fCurRad > fGoalRad)
                    fCurRad = fGoalRad;
            } else {
                fCurRad = std::fmax(fCurRad - step, fGoalRad);
            }
        }
    }
    const crPoint3 c = ICenter();
    return crPoint3(c.fX + std::cos(fCurRad) * fRadius, c.fY + std::sin(fCurRad) * fRadius,
                    from.fZ);
}

void voCameraBrain1_Circle::Update(bool forced) {
    const double dt = forced ? 10.0 : static_cast<double>(crTimer::GetDelSysSeconds());
    voSceneObject* subject = GetSubject();
    if (!subject || !subject->GetCoordinateInterface())
        return;
    const crPoint3 c = ICenter();
    const crPoint3 s(subject->GetLocalToWorld().GetTranslate());
    // Only the horizontal direction counts. With the centre at (0, 0), the subject at (3, 4) and a
    // radius of 10, the camera heads for (6, 8), or for (-6, -8) with kFarthest.
    crVector3 v = (fCircleFlags & kFarthest) ? c - s : s - c;
    v.fZ = 0.f;
    // A subject straight above or below the centre leaves v at zero, which cannot be normalized;
    // the goal angle then comes out as 0.
    if (v.MagnitudeSquared() > 0.f)
        v.Normalize();
    fGoalRad = std::atan2(v.fY, v.fX);
    // atan2 answers between -pi and pi, while MoveTowardsFromGoal wraps between 0 and 2 pi: the
    // direction (0, -1) gives -1.571 and becomes 4.712.
    if (fGoalRad < 0.f)
        fGoalRad += kTwoPi;

    const crPoint3 from = fCamera ? fCamera->GetFrom() : fGoal;
    fGoal = crPoint3(c.fX + fRadius * v.fX, c.fY + fRadius * v.fY, from.fZ);

    voSceneObject* poa = GetPOAObject();
    const crPoint3 looked =
        poa && poa->GetCoordinateInterface() ? crPoint3(poa->GetLocalToWorld().GetTranslate()) : c;
    fPOAGoal = looked + fPOAOffset;

    if (HasFlag(kCutPosOnce)) {
        fGoal = MoveTowardsFromGoal(from, dt, true);
        ClearFlag(kCutPos);
    } else {
        // The turn around the circle is the smoothing: the base movement
        // jumps to each new point on it.
        fGoal = MoveTowardsFromGoal(from, dt, false);
        SetFlag(kCutPos);
    }
    AdjustForInput(dt);
    IMoveTowardGoal(dt);
    IPointTowardGoal(dt);
    if (HasFlag(kAnimateFOV))
        IAnimateFOV(static_cast<double>(crTimer::GetDelSysSeconds()));
}

bool voCameraBrain1_Circle::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const bool load = voRefMsg::IsLoadContext(ref->GetContext());
        if (ref->GetType() == kRefCenterObject) {
            fCenterObject = load && ref->GetRef() ? ref->GetRef()->GetKey() : voKey();
            return true;
        }
        if (ref->GetType() == kRefPOAObject) {
            fPOAObj = load && ref->GetRef() ? ref->GetRef()->GetKey() : voKey();
            return true;
        }
        if (ref->GetType() == kRefSubject) {
            SetSubject(load ? voSceneObject::ConvertNoRef(ref->GetRef()) : nullptr);
            return true;
        }
    }
    if (voPlayerPageMsg* page = voPlayerPageMsg::ConvertNoRef(msg)) {
        const voKey local = voNetClientApp::LocalPlayerKey();
        if (local && page->fPlayer == local) {
            if (page->fUnload) {
                if (fCircleFlags & kCircleLocalAvatar)
                    fPOAObj = voKey();
                if (HasFlag(kFollowLocalAvatar))
                    SetSubject(nullptr);
            } else {
                if (fCircleFlags & kCircleLocalAvatar) {
                    fPOAObj = local;
                    SetFlag(kCutPOA);
                }
                if (HasFlag(kFollowLocalAvatar)) {
                    crResMgr* mgr = crgResMgr::ResMgr();
                    // This only asks for the player; the subject is set when the answer arrives as
                    // kRefSubject above. kCutPosOnce then makes Update use the warp rate instead
                    // of the normal turning rate.
                    if (mgr && GetKey())
                        mgr->AddViaNotify(
                            local, new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, 0, kRefSubject),
                            voRefFlags::kPassiveRef);
                    SetFlag(kCutPosOnce);
                    SetFlag(kCutPOA);
                }
            }
        }
        return true;
    }
    return voCameraBrain1_Fixed::MsgReceive(msg);
}

void voCameraBrain1_Circle::Read(crStream* stream, crResMgr* mgr) {
    // The circle's record holds no target point of the fixed brain.
    voCameraBrain1::Read(stream, mgr);
    crCheckedReader in(stream);
    uint32_t flags = 0;
    crPoint3 center;
    float radius = 0.f;
    // The order must match Write: flags, centre, radius, two keys, turning rate. This first part
    // is read into locals, so a record cut short here changes no circle field and requests neither
    // key.
    if (!in.LE32(&flags) || !in.Float(&center.fX) || !in.Float(&center.fY) ||
        !in.Float(&center.fZ) || !in.Float(&radius)) {
        voStatusLog::RefuseRecord(ClassName(), "circle is cut short");
        return;
    }
    // Bits set before the read survive; a record can add flags but not clear them.
    fCircleFlags |= flags;
    fCenter = center;
    fRadius = radius;
    mgr->ReadKeyNotifyMe(stream,
                         new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, 0, kRefCenterObject),
                         voRefFlags::kActiveRef);
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, 0, kRefPOAObject),
                         voRefFlags::kActiveRef);
    float turns = 0.f;
    // A record cut short here keeps the circle and the key requests made above, but the
    // registrations below are not reached.
    if (!in.Float(&turns)) {
        voStatusLog::RefuseRecord(ClassName(), "turning rate is cut short");
        return;
    }
    fCirPerSec = turns;

    voDispatchBase* dispatch = crgResMgr::Dispatch();
    if (dispatch && GetKey())
        dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
    if (fCircleFlags & kCircleLocalAvatar) {
        // The page message registered for below reports later arrivals, so a player who is already
        // present is picked up here.
        if (const voNetClientApp* app = voNetClientApp::GetInstance()) {
            if (voSceneObject* player = voSceneObject::ConvertNoRef(app->GetLocalPlayer()))
                fPOAObj = player->GetKey();
        }
        if (dispatch && GetKey())
            dispatch->RegisterForExactType(voPlayerPageMsg::Index(), GetKey());
    }
}

void voCameraBrain1_Circle::Write(crStream* stream, crResMgr* mgr) {
    voCameraBrain1::Write(stream, mgr);
    stream->WriteLE32(fCircleFlags);
    fCenter.Write(stream);
    stream->WriteLEFloat(fRadius);
    mgr->WriteKey(stream, fCenterObject);
    mgr->WriteKey(stream, fPOAObj);
    stream->WriteLEFloat(fCirPerSec);
}
