/*
 * Moves a camera toward two goals, one for its position and one for the point it looks at. Update
 * sets the goals from the camera's target and the subject, lets AdjustForInput change them, then
 * runs the same IMove step once for each goal, with separate speeds, and finally animates the
 * field of view. Messages, Push and the record mostly change flags and goals that the next Update
 * reads. The kCutPosOnce and kCutPOAOnce flags ask for a single jump and are used up by the first
 * move that has a camera.
 */
#include "vfCamera/voCameraBrain1.h"
#include "voModifier/voLineFollowMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfCamera/voVirtualCam1.h"
#include "vnDispatch/voDispatch.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
// Speed caps shared by both moves.
constexpr float kPanicSpeed = 1000.f;
// Raises the top speed only for brains slower than this; a faster brain keeps its own speed while
// running.
constexpr float kRunSpeed = 16.f;
// Within this distance of its goal a camera slows down, linearly to 51 % of
// its top speed at kNearDist.
constexpr float kSlowDist = 5.f;
constexpr float kNearDist = 0.1f;

} // namespace

voCameraBrain1::voCameraBrain1() {
    // Gives the matrix a valid orientation, with Z up, before any target has supplied one. The
    // goals already hold their member defaults here.
    fTargetMatrix.Make(fGoal, fPOAGoal, crVector3(0.f, 0.f, 1.f));
}

voCameraBrain1::voCameraBrain1(voCameraModifier1* camera) : voCameraBrain1() {
    if (camera)
        camera->SetBrain(this);
}

voCameraBrain1::~voCameraBrain1() {
    // The camera may have been given another brain in the meantime, and that newer link must not
    // be cleared.
    if (fCamera && fCamera->GetBrain() == this)
        fCamera->SetBrain(nullptr);
    fSubjectKey = voKey();
}

// ---------------------------------------------------------------------------
// Subject

voSceneObject* voCameraBrain1::GetSubject() {
    if (!fSubjectKey)
        return nullptr;
    // Resolved from the key on each call instead of keeping a pointer, so a subject that is not
    // loaded simply yields null and Update falls back to the target.
    return voSceneObject::ConvertNoRef(fSubjectKey->ObjectIsLoaded());
}

void voCameraBrain1::SetSubject(voSceneObject* subject) {
    if (!subject) {
        fSubjectKey = voKey();
        return;
    }
    if (subject->GetKey() != fSubjectKey)
        fSubjectKey = subject->GetKey();
}

// ---------------------------------------------------------------------------
// The frame

void voCameraBrain1::AddTarget(voSceneObject* target) {
    if (!target)
        return;
    fTargetMatrix = target->GetLocalToWorld();
    fGoal = crPoint3(fTargetMatrix.GetTranslate());
    fPOAGoal = fGoal - fTargetMatrix.GetAxis(2);
    if (fCamera) {
        fCamera->SetFrom(fGoal);
        fCamera->SetAt(fPOAGoal);
    }
}

void voCameraBrain1::Update(bool forced) {
    // The long forced step applies to the two moves only; the field of view below still advances
    // by the real frame time, so a forced update does not rush a zoom.
    const double dt = forced ? 10.0 : static_cast<double>(crTimer::GetDelSysSeconds());
    voSceneObject* target = fCamera ? fCamera->GetTarget() : nullptr;
    if (target)
        fTargetMatrix = target->GetLocalToWorld();
    // The subject decides only where to look; the position still comes from the target. With a
    // subject but no target, fGoal keeps the value it was last given.
    if (voSceneObject* subject = GetSubject()) {
        if (target)
            fGoal = crPoint3(fTargetMatrix.GetTranslate());
        fPOAGoal = crPoint3(subject->GetLocalToWorld().GetTranslate()) + fPOAOffset;
    } else if (target) {
        fGoal = crPoint3(fTargetMatrix.GetTranslate());
        // The camera looks along the negative Z axis, so any point ahead on that axis gives the
        // same view direction; 10 units is the distance used.
        fPOAGoal = fGoal - fTargetMatrix.GetAxis(2) * 10.f;
    }
    // Has to run after the goals are set and before the moves, since it shifts the goal that the
    // moves then approach.
    AdjustForInput(dt);
    IMoveTowardGoal(dt);
    IPointTowardGoal(dt);
    if (HasFlag(kAnimateFOV))
        IAnimateFOV(static_cast<double>(crTimer::GetDelSysSeconds()));
}

void voCameraBrain1::AdjustForInput(double secs) {
    (void)secs;
    // At 1 or more the goal stays where it is. With 0.75 and a distance of 8 the position goal
    // moves 2 units toward the point of attention.
    if (fOffsetPct >= 1.f)
        return;
    crVector3 v = fPOAGoal - fGoal;
    const float dist = v.Magnitude();
    // Goals that coincide give no direction to move along, and normalizing a zero vector would
    // divide by zero.
    if (dist <= 0.f)
        return;
    v.Normalize();
    fGoal += v * (dist * (1.f - fOffsetPct));
}

void voCameraBrain1::Push(bool recenter) {
    // A rail taken up again recomputes where the camera stands on it.
    if (HasFlag(kRailComponent)) {
        if (voRailCameraMod* rail = voRailCameraMod::ConvertNoRef(fRail))
            rail->SetCurrentTime(-1.f);
    }
    // The recenter state is shared through the input manager, not held by the brain, so it has to
    // be switched off there when control changes hands.
    if (recenter && voInputManager::RecenterMouse())
        voInputManager::SetRecenterMouse(false);
    // Removes any pull toward the point of attention, so the camera starts from its full distance.
    fOffsetPct = 1.f;
    // Both flags must be set before the forced update, which uses them up and puts the camera on
    // its goals at once. Without a camera they stay set until an update has one.
    SetFlag(kCutPOAOnce);
    SetFlag(kCutPosOnce);
    Update(true);
}

void voCameraBrain1::Pop() {
    SetMoveFlag(S_SET_FREELOOK, false);
}

bool voCameraBrain1::IMovesSmoothly() const {
    const voVirtualCam1* vcam = voVirtualCam1::Instance();
    if (!vcam || !fCamera)
        return false;
    // During a transition the viewer sees the transition camera, so even the current camera jumps
    // until the transition is over.
    if (vcam->GetTransPos() != 0)
        return fCamera == vcam->GetTransitionCamera();
    return fCamera == vcam->GetCurrentCamera();
}

void voCameraBrain1::IAdjustVelocity(float accel, float decel, const crVector3& dir, crVector3& vel,
                                     float speed, float distance, double dt) {
    const float cur = vel.Magnitude();
    // The speed is kept but turned fully toward the goal, so a goal that changes sideways does not
    // make the camera drift past it.
    vel = dir * cur;
    float rate = accel;
    // Brake once the braking distance at the current speed, v^2 / (2 decel),
    // reaches the distance left.
    if (decel != 0.f && std::fabs(distance) <= std::fabs((cur / decel) * (cur * 0.5f)))
        rate = -decel;
    // A rate of 0 means no ramp at all: the given speed is reached at once. Otherwise the speed
    // changes by rate times dt, for example by 3 for a rate of 30 over 0.1 s.
    if (rate != 0.f)
        vel += dir * (rate * static_cast<float>(dt));
    else
        vel = dir * speed;
}

// Turns vel from units per second into the displacement of this frame and returns its length. With
// a cap of 30 and a dt of 0.1 s, at most 3 units remain; the direction is unchanged.
float voCameraBrain1::IClampVelocity(crVector3& vel, float maxSpeed, double dt) {
    vel = vel * static_cast<float>(dt);
    const float len = vel.Magnitude();
    const float maxLen = maxSpeed * static_cast<float>(dt);
    if (len > maxLen && len > 0.f)
        vel = vel * (maxLen / len);
    return vel.Magnitude();
}

void voCameraBrain1::IMove(crPoint3& from, const crPoint3& goal, float& curSpeed, float velocity,
                           float accel, float decel, float fallVelocity, float fallAccel,
                           float fallDecel, double dt) {
    crVector3 v = goal - from;
    const float dist = v.Magnitude();
    float speed = velocity;
    // At distance 3 with a velocity of 30 the result is 30 - 2 * 0.1 * 30 = 24. At kNearDist or
    // closer the full velocity applies again.
    if (dist > kNearDist && dist <= kSlowDist)
        speed = velocity - std::fabs((dist - kSlowDist) * 0.1f * velocity);
    // At the goal v stays the zero vector, so the speed worked out below becomes 0 and the next
    // move starts from rest.
    if (dist > 0.f)
        v.Normalize();

    // Only the scalar speed is carried between frames; the direction is taken anew from the goal
    // each time.
    crVector3 vel = v * curSpeed;
    if (HasFlag(kFalling))
        IAdjustVelocity(fallAccel, fallDecel, v, vel, fallVelocity, dist, dt);
    else if (voVirtualCam1::fUseAccelOverride)
        IAdjustVelocity(voVirtualCam1::fAccel, voVirtualCam1::fDecel, v, vel, voVirtualCam1::fVel,
                        dist, dt);
    else if (HasFlag(kPanicVelocity))
        IAdjustVelocity(accel, decel, v, vel, kPanicSpeed, dist, dt);
    else if (HasFlag(kRunning) && velocity < kRunSpeed)
        IAdjustVelocity(accel, decel, v, vel, kRunSpeed, dist, dt);
    else
        IAdjustVelocity(accel, decel, v, vel, speed, dist, dt);
    // Must be stored before the clamp, which scales vel by dt and would leave a distance here
    // instead of a speed.
    curSpeed = vel.Magnitude();

    float moved;
    if (HasFlag(kPanicVelocity))
        moved = IClampVelocity(vel, kPanicSpeed, dt);
    else if (HasFlag(kFalling))
        moved = IClampVelocity(vel, fallVelocity, dt);
    else if (HasFlag(kRunning) && velocity < kRunSpeed)
        moved = IClampVelocity(vel, kRunSpeed, dt);
    else
        moved = IClampVelocity(vel, velocity, dt);

    // A step longer than the distance left would overshoot and make the camera swing around its
    // goal. With 0.5 units left and a step of 3 it lands exactly on the goal.
    if (moved > dist)
        from = goal;
    else
        from += vel;
}

void voCameraBrain1::IMoveTowardGoal(double dt) {
    if (!fCamera)
        return;
    // The one-time flag is cleared even if another condition forces the jump as well, so it cannot
    // cause a second jump later.
    const bool once = HasFlag(kCutPosOnce);
    if (once)
        ClearFlag(kCutPosOnce);
    if (once || !IMovesSmoothly() || HasFlag(kCutPos) || HasFlag(kNonPhys)) {
        fCamera->SetFrom(fGoal);
        return;
    }
    crPoint3 from = fCamera->GetFrom();
    // Position and point of attention each keep their own speed, so one can still be moving after
    // the other has arrived.
    IMove(from, fGoal, fCurCamSpeed, fVelocity, fAccel, fDecel, fFallVelocity, fFallAccel,
          fFallDecel, dt);
    fCamera->SetFrom(from);
}

void voCameraBrain1::IPointTowardGoal(double dt) {
    if (!fCamera)
        return;
    // Handled apart from the position's flag, so a brain can cut its view while its position still
    // glides, or the reverse.
    const bool once = HasFlag(kCutPOAOnce);
    if (once)
        ClearFlag(kCutPOAOnce);
    if (once || !IMovesSmoothly() || HasFlag(kCutPOA) || HasFlag(kNonPhys)) {
        fCamera->SetAt(fPOAGoal);
        return;
    }
    crPoint3 at = fCamera->GetAt();
    IMove(at, fPOAGoal, fCurViewSpeed, fPOAVelocity, fPOAAccel, fPOADecel, fFallPOAVelocity,
          fFallPOAAccel, fFallPOADecel, dt);
    fCamera->SetAt(at);
}

// ---------------------------------------------------------------------------
// Field of view

float voCameraBrain1::IMakeFOVwZoom(float h) const {
    const float w0 = fCamera ? fCamera->GetFOVw() : 45.f;
    const float h0 = fCamera ? fCamera->GetFOVh() : 33.75f;
    // The ratio of the half-angle tangents is kept, not that of the angles. From 90 by 60 degrees,
    // a height of 30 gives a width of about 49.8, where scaling the angles would give 45. Without
    // a camera the ratio of 45 by 33.75 is used.
    const float t = std::tan(h * 0.5f * kDegToRad) * std::tan(w0 * 0.5f * kDegToRad) /
                    std::tan(h0 * 0.5f * kDegToRad);
    return 2.f * std::fabs(std::atan(t)) * kRadToDeg;
}

void voCameraBrain1::SetFOVGoal(float w, float h, double t) {
    if (!fCamera)
        return;
    if (h == fFOVhGoal || (h == fCamera->GetFOVh() && w == fFOVwGoal) || w == fCamera->GetFOVw())
        return;
    fFOVhGoal = h;
    // The sign of the rate tells IAnimateFOV from which side the goal is approached: 60 to 45
    // degrees over 3 s gives -5 degrees per second.
    fFOVhAnimRate = static_cast<float>((h - fCamera->GetFOVh()) / t);
    fFOVwGoal = w == 0.f ? IMakeFOVwZoom(h) : w;
    fFOVwAnimRate = static_cast<float>((fFOVwGoal - fCamera->GetFOVw()) / t);
    SetFlag(kAnimateFOV);
}

void voCameraBrain1::IAnimateFOV(double dt) {
    if (!fCamera)
        return;
    const float step = static_cast<float>(dt);
    // A key frame of no duration gives an infinite rate; whatever the step,
    // even none, such an animation is over at once instead of turning the
    // field of view into NaN.
    float h = fCamera->GetFOVh() + step * fFOVhAnimRate;
    // The comparison depends on the direction of travel, so a step that passes the goal is pulled
    // back onto it.
    if ((fFOVhAnimRate < 0.f && h <= fFOVhGoal) || (fFOVhAnimRate > 0.f && h >= fFOVhGoal) ||
        !std::isfinite(h))
        h = fFOVhGoal;
    float w = fCamera->GetFOVw() + step * fFOVwAnimRate;
    if ((fFOVwAnimRate < 0.f && w <= fFOVwGoal) || (fFOVwAnimRate > 0.f && w >= fFOVwGoal) ||
        (fFOVwAnimRate == 0.f && w == fFOVwGoal) || !std::isfinite(w)) {
        w = fFOVwGoal;
        // The animation ends only when both angles have arrived; whichever gets there first is
        // held at its goal meanwhile.
        if (h == fFOVhGoal)
            ClearFlag(kAnimateFOV);
    }
    fCamera->SetFOVw(w);
    fCamera->SetFOVh(h);
    // The view itself is updated only for the current camera; other cameras keep the new angles
    // for when they are shown.
    const voVirtualCam1* vcam = voVirtualCam1::Instance();
    if (vcam && vcam->GetCurrentCamera() == fCamera)
        voVirtualCam1::SetFOV(w, h);
}

// Both angles change at the same rate in degrees per second, so they may arrive at different
// times. The caller must give the rate the sign that leads from the present height to goalH.
void voCameraBrain1::IZoom(float goalH, float rate) {
    SetFlag(kAnimateFOV);
    fFOVhGoal = goalH;
    fFOVwGoal = IMakeFOVwZoom(goalH);
    fFOVhAnimRate = rate;
    fFOVwAnimRate = rate;
}

// ---------------------------------------------------------------------------
// Messages

bool voCameraBrain1::MsgReceive(voMessage* msg) {
    // A camera message carrying none of these commands is not consumed and goes on to the tests
    // below.
    if (voCameraMsg* cam = voCameraMsg::ConvertNoRef(msg)) {
        if (cam->Cmd(voCameraMsg::kStartZoomIn)) {
            IZoom(fZoomMin, -fZoomRate);
            return true;
        }
        if (cam->Cmd(voCameraMsg::kStartZoomOut)) {
            IZoom(fZoomMax, fZoomRate);
            return true;
        }
        if (cam->Cmd(voCameraMsg::kStopZoom)) {
            ClearFlag(kAnimateFOV);
            return true;
        }
        if (cam->Cmd(voCameraMsg::kNonPhysOn)) {
            SetFlag(kNonPhys);
            return true;
        }
        if (cam->Cmd(voCameraMsg::kNonPhysOff)) {
            ClearFlag(kNonPhys);
            return true;
        }
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() == kRefSubject) {
            // The same message type reports the arrival and the loss of a reference; any context
            // other than loading drops the link, so no pointer to a departed object is kept.
            if (voRefMsg::IsLoadContext(ref->GetContext()))
                SetSubject(voSceneObject::ConvertNoRef(ref->GetRef()));
            else
                SetSubject(nullptr);
            return true;
        }
        if (ref->GetType() == kRefRail) {
            if (voRefMsg::IsLoadContext(ref->GetContext())) {
                fRail = ref->GetRef();
                // The flag follows the pointer, as Push consults it before touching the rail.
                SetFlag(kRailComponent);
            } else {
                fRail = nullptr;
                ClearFlag(kRailComponent);
            }
            return true;
        }
    }
    if (voPlayerPageMsg* page = voPlayerPageMsg::ConvertNoRef(msg)) {
        const voKey local = voNetClientApp::LocalPlayerKey();
        if (local && page->fPlayer == local) {
            if (!page->fUnload) {
                crResMgr* mgr = crgResMgr::ResMgr();
                // The avatar is not taken over here: the manager answers with a kRefSubject
                // message, which the branch above turns into the subject.
                if (mgr && GetKey())
                    mgr->AddViaNotify(
                        local, new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, 0, kRefSubject),
                        voRefFlags::kPassiveRef);
                // The subject may now be somewhere else entirely, so the camera jumps to it
                // instead of travelling there.
                SetFlag(kCutPosOnce);
                SetFlag(kCutPOAOnce);
            } else if (HasFlag(kFollowLocalAvatar)) {
                SetSubject(nullptr);
            }
        }
        return true;
    }
    if (voControlEventMsg* ctrl = voControlEventMsg::ConvertNoRef(msg)) {
        const int code = ctrl->GetControlCode();
        const bool on = ctrl->ControlActivated();
        // A negative code would become a huge bit number once cast to unsigned.
        if (code >= 0)
            SetMoveFlag(code, on);
        // Recentering the mouse and hiding the cursor go together and are both undone when the
        // control is released.
        if (code == S_SET_FREELOOK) {
            if (on) {
                voInputManager::SetRecenterMouse(true);
                voMouseDevice::HideCursor();
            } else {
                voInputManager::SetRecenterMouse(false);
                voMouseDevice::ShowCursor();
            }
        } else if (HasFlag(kZoomEnabled)) {
            if (on) {
                if (code == B_CAMERA_ZOOM_IN)
                    IZoom(fZoomMin, -fZoomRate);
                else if (code == B_CAMERA_ZOOM_OUT)
                    IZoom(fZoomMax, fZoomRate);
                else if (code == B_CAMERA_RECENTER && fCamera) {
                    // With limits of 20 and 60 the middle is 40; from a height of 50 the rate must
                    // be negative, from 30 positive. Releasing this control does not stop the
                    // zoom, unlike the two below.
                    const float mid = fZoomMin + (fZoomMax - fZoomMin) * 0.5f;
                    IZoom(mid, mid <= fCamera->GetFOVh() ? -fZoomRate : fZoomRate);
                }
            } else if (code == B_CAMERA_ZOOM_IN || code == B_CAMERA_ZOOM_OUT) {
                // Zooming lasts only while the control is held, so the field of view stays
                // wherever it was on release.
                ClearFlag(kAnimateFOV);
            }
        }
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}

// ---------------------------------------------------------------------------
// Record

void voCameraBrain1::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    crCheckedReader in(stream);
    crVector3 offset;
    if (!in.Float(&offset.fX) || !in.Float(&offset.fY) || !in.Float(&offset.fZ)) {
        voStatusLog::RefuseRecord(ClassName(), "offset is cut short");
        return;
    }
    fPOAOffset = offset;
    // Both keys have to be read in this order even if they are empty, because the flags follow
    // them in the stream. Their objects arrive later through MsgReceive.
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, 0, kRefSubject),
                         voRefFlags::kActiveRef);
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, 0, kRefRail),
                         voRefFlags::kActiveRef);
    crBitVector flags;
    if (!flags.Read(stream)) {
        voStatusLog::RefuseRecord(ClassName(), "flags exceed the bytes left");
        return;
    }
    // Flags and speeds are collected in locals first, so a record cut short leaves all of these
    // members as they were.
    float values[11];
    for (float& v : values) {
        if (!in.Float(&v)) {
            voStatusLog::RefuseRecord(ClassName(), "speeds are cut short");
            return;
        }
    }
    fFlags = flags;
    fAccel = values[0];
    fDecel = values[1];
    fVelocity = values[2];
    fPOAAccel = values[3];
    fPOADecel = values[4];
    fPOAVelocity = values[5];
    fXPanLimit = values[6];
    fZPanLimit = values[7];
    fZoomRate = values[8];
    fZoomMin = values[9];
    fZoomMax = values[10];

    // Tested only after fFlags has been taken from the record. The local player may not exist yet;
    // the page message registered for here supplies the subject when it arrives.
    if (HasFlag(kFollowLocalAvatar)) {
        if (const voNetClientApp* app = voNetClientApp::GetInstance())
            SetSubject(voSceneObject::ConvertNoRef(app->GetLocalPlayer()));
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->RegisterForExactType(voPlayerPageMsg::Index(), GetKey());
    }
}

void voCameraBrain1::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    fPOAOffset.Write(stream);
    voSceneObject* subject = GetSubject();
    mgr->WriteKey(stream, subject ? subject->GetKey() : voKey());
    mgr->WriteKey(stream, fRail ? fRail->GetKey() : voKey());
    fFlags.Write(stream);
    // The order must match the indices of the values array in Read, where the zoom minimum comes
    // before the maximum.
    for (float v : {fAccel, fDecel, fVelocity, fPOAAccel, fPOADecel, fPOAVelocity, fXPanLimit,
                    fZPanLimit, fZoomRate, fZoomMin, fZoomMax})
        stream->WriteLEFloat(v);
}
