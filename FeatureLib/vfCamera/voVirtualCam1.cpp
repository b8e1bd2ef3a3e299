/*
 * Picks the camera that supplies the viewer's view and turns it into an eye point, a look-at
 * point, an up vector and a field of view for the pipeline. Messages enter at MsgReceive, whose
 * handlers change the camera stack, the overrides, the flags and the pan position. An update
 * command runs IUpdate, which updates the cameras, advances a running transition and ends in
 * IOutputView. The pan position fX, fY runs from 0 to 1 with 0.5 as the centre, and input,
 * un-panning and output all share it. A new field of view is stored, marked with kSetFOV and
 * handed over at the next output.
 */
#include "vfCamera/voVirtualCam1.h"

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crQuat.h"
#include "crResMgr.h"
#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voCameraBrain1_Drive.h"
#include "vfCamera/voCameraModifier1.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voMessageOrigin.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voDispatchBase.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voDebugInputInterface.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voNetApp.h"
#include "voPipeline.h"

#include <algorithm>
#include <cmath>

namespace {

// The armatures choose their level of detail by the distance to the camera.
bool IArmatureCameraPosition(crPoint3& position) {
    // Without an instance the position is left untouched, and the false return tells the caller
    // not to use it.
    voVirtualCam1* cam = voVirtualCam1::Instance();
    if (!cam)
        return false;
    position = cam->GetCameraPos();
    return true;
}

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
constexpr float k4By3 = 1.3333334f;
constexpr float kPi = 3.1415927f;
// The panned view looks at a point this far from the eye.
constexpr float kPanLookDist = 15.f;
// Keyboard panning moves the pan position this much per second.
constexpr float kKeyPanRate = 0.5f;
// Mouse moves at least this large are jumps, not panning.
constexpr float kMaxMousePan = 0.4f;
// The avatar's behaviour types that the camera is told of.
constexpr uint32_t kBehaviorTypeLinkIn = 0x10000;
constexpr uint32_t kBehaviorTypeLinkOut = 0x20000;

// For a local-to-world matrix, column c is the world direction of local axis c.
crVector3 Column(const crMatrix44& m, int c) {
    return crVector3(m.fMap[0][c], m.fMap[1][c], m.fMap[2][c]);
}

// The quaternion is built from the half angle, so the axis must have unit length. A half turn
// (angle pi) gives s = 1 and a real part of about 0.
crMatrix44 AxisRotation(const crVector3& axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    crQuat q(axis.fX * s, axis.fY * s, axis.fZ * s, std::cos(angle * 0.5f));
    crMatrix44 m;
    q.MakeMatrix(&m);
    return m;
}

// Moves value toward goal by rate * dt; true (and value at the goal) once it
// reaches or passes it in the direction of the rate.
bool StepToward(float& value, float goal, float rate, float dt) {
    // With value 0.2, goal 0.5 and rate 0.6, a dt of 0.25 gives 0.35 and false. A dt of 1 would
    // give 0.8, which is past the goal, so value becomes 0.5 and the result is true.
    value += rate * dt;
    // A zero rate counts as arrived. IOutputView zeroes the rate of an axis that has finished, so
    // that axis stays on its goal while the other still moves.
    if ((rate > 0.f && value >= goal) || (rate < 0.f && value <= goal) || rate == 0.f) {
        value = goal;
        return true;
    }
    return false;
}

} // namespace

voVirtualCam1::voVirtualCam1() {
    // The drive camera: no key, a brain of its own, parked at (100, 100, 100)
    // looking at the origin.
    fDriveCamera = crRef<voCameraModifier1>(new voCameraModifier1, crStealRef);
    fDriveBrain =
        crRef<voCameraBrain1_Drive>(new voCameraBrain1_Drive(fDriveCamera.Get()), crStealRef);
    // The brain's goals and the camera's own points are set to the same values, so the two agree
    // from the start.
    fDriveBrain->SetGoal(crPoint3(100.f, 100.f, 100.f));
    fDriveBrain->SetPOAGoal(crPoint3(0.f, 0.f, 0.f));
    fDriveCamera->SetFrom(crPoint3(100.f, 100.f, 100.f));
    fDriveCamera->SetAt(crPoint3(0.f, 0.f, 0.f));

    // The transition camera, reachable by its fixed key. The key takes the
    // object's first reference; fTransitionCamera holds one of its own.
    // A second virtual camera (the factory can make one) must not take the
    // fixed key from the first: its transition camera then has no key.
    auto* trans = new voCameraModifier1;
    fTransitionCamera = trans;
    if (crResMgr* mgr = crgResMgr::ResMgr()) {
        voUoid uoid(kTransitionCamera_KEY);
        const voKey existing = mgr->FindKey(uoid);
        if (!existing || !existing->ObjectIsLoaded())
            trans->RegisterAs(kTransitionCamera_KEY);
    }
    // If no key took the reference that came with new, it is dropped here. The one in
    // fTransitionCamera then keeps the object alive by itself.
    if (!trans->GetKey())
        trans->UnRef();

    fCameraDriveInterface = voDebugInputInterface::GetInstance();
    AddCameraToStack(fDriveCamera.Get());
    // The client makes the one instance; another made by the factory (from
    // a page record) must not take its place, nor leave none when it goes.
    if (!fInstance) {
        fInstance = this;
        voArmatureModBase::SetCameraPositionSource(&IArmatureCameraPosition);
    }
    SetFlag(kFirstPersonEnabled);
}

voVirtualCam1::~voVirtualCam1() {
    // Another virtual camera may be destroyed while the registered one lives on, so the shared
    // pointer and the position source are cleared just for the registered one.
    if (fInstance == this) {
        fInstance = nullptr;
        voArmatureModBase::SetCameraPositionSource(nullptr);
    }
    if (fTransitionCamera) {
        // The transition brain is detached before its reference is released, so that the camera is
        // not left pointing at a destroyed brain.
        if (voCameraBrain1* brain = fTransitionCamera->GetBrain()) {
            fTransitionCamera->SetBrain(nullptr);
            brain->UnRef();
        }
        const voKey& key = fTransitionCamera->GetKey();
        // The fixed key is given up only if it still leads to this very camera.
        if (key && key->ObjectIsLoaded() == fTransitionCamera.Get())
            fTransitionCamera->UnRegisterAs(kTransitionCamera_KEY);
    }
    // The camera lets go of its brain pointer before fDriveBrain releases the reference that owns
    // the brain.
    if (fDriveCamera)
        fDriveCamera->SetBrain(nullptr);
    fDriveBrain = nullptr;
    fDriveCamera = nullptr;
    // The brains first: each lets go of its camera as it goes.
    fBuiltInBrains.clear();
    fThirdPersonCam = nullptr;
    // The built-in cameras are held by their fixed keys alone; they go with
    // the virtual camera that made them, as the transition camera does.
    if (crResMgr* mgr = crgResMgr::ResMgr()) {
        for (voFixedKeyId id : {kDefaultCameraMod1_KEY, kBuiltIn3rdPersonCamera_KEY}) {
            const voKey key = mgr->FindKey(voUoid(id));
            if (auto* cam = key ? voCameraModifier1::ConvertNoRef(key->ObjectIsLoaded()) : nullptr)
                cam->UnRegisterAs(id);
        }
    }
    fTransitionCamera = nullptr;
}

// ---------------------------------------------------------------------------
// Field of view

void voVirtualCam1::SetFOV(float w, float h) {
    fFOVh = h;
    // The width is scaled through its tangent, since the image plane grows with the tangent of the
    // half angle and not with the angle. For w = 90 in a 16:9 window, t = 1.3333 * tan(45) =
    // 1.3333 and the new width is about 106.3 degrees.
    if (fAspectRatio != k4By3) {
        // w is the width for a 4:3 window; keep the height and widen it.
        const float t = (fAspectRatio / k4By3) * std::tan(w * 0.5f * kDegToRad);
        w = 2.f * std::atan(t) * kRadToDeg;
    }
    fFOVw = w;
    if (fInstance)
        fInstance->SetFlag(kSetFOV);
}

void voVirtualCam1::SetFOV(voCameraModifier1* cam) {
    // A camera that is not the current one cannot change the field of view, so callers may pass
    // the top camera without checking whether an override covers it.
    if (!fInstance || !cam || cam != fInstance->GetCurrentCamera())
        return;
    SetFOV(cam->GetFOVw(), cam->GetFOVh());
}

void voVirtualCam1::Refresh() {
    if (!fInstance || !fInstance->fPipe)
        return;
    voPipeline* pipe = fInstance->fPipe;
    // A window of zero height would divide by zero, so the earlier ratio is kept. The ratio has to
    // be updated before SetFOV, which widens the angle by it.
    if (pipe->Height() != 0)
        fAspectRatio = static_cast<float>(pipe->Width()) / static_cast<float>(pipe->Height());
    if (voCameraModifier1* cam = fInstance->GetCurrentCamera())
        SetFOV(cam->GetFOVw(), cam->GetFOVh());
    fInstance->SetOutputFOV();
}

void voVirtualCam1::SetOutputFOV() {
    ClearFlag(kSetFOV);
    if (!fPipe)
        return;
    fPipe->SetFOV(fFOVw, fFOVh);
    fPipe->RefreshMatrices();
}

// ---------------------------------------------------------------------------
// Panning

void voVirtualCam1::StartUnPan() {
    // The rates are worked out once, from where the un-panning starts. A repeated call while it
    // runs, such as from another movement key, must not restart it with smaller rates.
    if (HasFlag(kUnPanCamera))
        return;
    SetFlag(kUnPanCamera);
    const float dx = 0.5f - fX, dy = 0.5f - fY;
    // Each rate is the whole remaining distance divided by the duration, so both axes arrive
    // together. While falling that takes half a second: fX = 0.8 gives dx = -0.3 and a rate of
    // -0.6 per second. Otherwise it takes fPanResponseTime seconds.
    if (HasFlag(kFalling)) {
        fXUnPanRate = dx * 2.f;
        fZUnPanRate = dy * 2.f;
    } else {
        fXUnPanRate = dx / fPanResponseTime;
        fZUnPanRate = dy / fPanResponseTime;
    }
}

// The limits come from the script override's brain if it has one, otherwise from the top camera's
// brain. With neither, the present limits stay in force.
void voVirtualCam1::StartInterpPanLimits() {
    voCameraBrain1* brain = nullptr;
    if (fPythonOverride && fPythonOverride->GetBrain())
        brain = fPythonOverride->GetBrain();
    else if (voCameraModifier1* top = GetTopCamera())
        brain = top->GetBrain();
    if (!brain)
        return;
    if (brain->GetXPanLimit() == fXPanLimit && brain->GetZPanLimit() == fZPanLimit) {
        ClearFlag(kInterpPanLimits);
        return;
    }
    fXPanLimitGoal = brain->GetXPanLimit();
    fZPanLimitGoal = brain->GetZPanLimit();
    // The change takes one second.
    fXPanInterpRate = fXPanLimitGoal - fXPanLimit;
    // A rate equal to the full difference covers it in that second: going from 0.2 to 0.8 gives
    // 0.6 per second.
    fZPanInterpRate = fZPanLimitGoal - fZPanLimit;
    SetFlag(kInterpPanLimits);
}

// ---------------------------------------------------------------------------
// The frame

void voVirtualCam1::IUpdate() {
    // Nothing is updated or output until kRender is set, which the arrival of a warp message does.
    if (!HasFlag(kRender))
        return;

    for (voCameraModifier1* cam :
         {fDriveCamera.Get(), fPythonOverride, fFirstPersonOverride, fTransitionCamera.Get()}) {
        if (cam)
            cam->Update();
    }

    // While fTransPos is 2 the transition camera chases the camera it is to hand over to, either
    // the script override or the top of the stack.
    if (fTransPos == 2 && fTransitionCamera) {
        voCameraModifier1* target = fPythonOverride ? fPythonOverride : GetTopCamera();
        voCameraBrain1* transBrain = fTransitionCamera->GetBrain();
        if (target && transBrain) {
            // The distances are squared, so the 0.0001 below means within 0.01 units. The
            // transition ends once both points are that close and the field of view has stopped
            // animating.
            const float posDist =
                (target->GetFrom() - fTransitionCamera->GetFrom()).MagnitudeSquared();
            const float poaDist =
                (transBrain->GetPOAGoal() - fTransitionCamera->GetAt()).MagnitudeSquared();
            if (posDist <= 0.0001f && poaDist <= 0.0001f &&
                !transBrain->HasFlag(voCameraBrain1::kAnimateFOV)) {
                // As in the destructor, the brain is detached before its reference goes. Setting
                // fTransPos to 0 here lets the loop below update the top camera in this same
                // frame.
                fTransitionCamera->SetBrain(nullptr);
                transBrain->UnRef();
                fTransPos = 0;
            } else {
                // The target is updated before its position is read, so the goal follows a moving
                // target with this frame's values rather than the last ones.
                target->Update();
                transBrain->SetGoal(target->GetFrom());
                if (voCameraBrain1* targetBrain = target->GetBrain())
                    transBrain->SetPOAGoal(targetBrain->GetPOAGoal());
            }
        }
    }

    // Only the camera at the top is updated, once for each copy of it at the
    // top of the stack; while a transition runs the step above did it.
    voCameraModifier1* top = GetTopCamera();
    for (size_t i = 0; i < fCameraStack.size(); ++i) {
        voCameraModifier1* cam = fCameraStack[i];
        // An entry qualifies if everything above it is the same camera. With the stack A, B, B the
        // first entry is skipped because B lies above it, and both B entries pass.
        if (!std::all_of(fCameraStack.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         fCameraStack.end(), [cam](voCameraModifier1* c) { return c == cam; }))
            continue;
        if (fTransPos == 2 && cam == top)
            continue;
        // The cut flags have to be up before Update, which is where the brain can act on them. The
        // request is cleared after the loop, so it lasts for one frame.
        if (fForceCutOnce) {
            if (voCameraBrain1* brain = cam->GetBrain()) {
                brain->SetFlag(voCameraBrain1::kCutPosOnce);
                brain->SetFlag(voCameraBrain1::kCutPOAOnce);
            }
        }
        cam->Update();
    }
    fForceCutOnce = false;

    // During a freeze the pipeline keeps its last view because IOutputView is not reached. The
    // current brain is told to cut each time, so it does not glide when the view returns. The
    // early return also holds back the fade counter.
    if (fFreezeCounter > 0) {
        --fFreezeCounter;
        if (voCameraModifier1* cur = GetCurrentCamera()) {
            if (voCameraBrain1* brain = cur->GetBrain()) {
                brain->SetFlag(voCameraBrain1::kCutPOAOnce);
                brain->SetFlag(voCameraBrain1::kCutPosOnce);
            }
        }
        return;
    }
    // The avatar is shown when the count reaches zero, unless first person was taken up again in
    // the meantime.
    if (fFadeCounter > 0) {
        --fFadeCounter;
        if (fFadeCounter == 0 && !fFirstPersonOverride)
            IShowLocalAvatar(); // after first person
    }
    IOutputView();
}

// Without a local player key there is nobody to show, and nothing is sent.
void voVirtualCam1::IShowLocalAvatar() {
    if (voKey player = voNetClientApp::LocalPlayerKey()) {
        auto* enable = new voEnableMsg(voEnableMsg::kEnable, voEnableMsg::kDrawable);
        enable->SetBCastFlag(voMessage::kPropagateToModifiers);
        enable->Send(player);
    }
}

void voVirtualCam1::IOutputView() {
    voCameraModifier1* cur = GetCurrentCamera();
    if (!cur)
        return;
    // Panning works on these copies, so the camera's own points stay as its brain left them.
    fOutputPos = cur->GetFrom();
    fOutputPOA = cur->GetAt();

    const float dt = crTimer::GetDelSysSeconds();
    // In first person the limits, the un-panning and the panning keys are all passed over.
    if (!fFirstPersonOverride) {
        if (HasFlag(kInterpPanLimits)) {
            // Exact comparison works here because StepToward assigns the goal itself on arrival.
            // The flag therefore falls on the frame after both limits have arrived.
            if (fXPanLimit == fXPanLimitGoal && fZPanLimit == fZPanLimitGoal) {
                ClearFlag(kInterpPanLimits);
            } else {
                if (StepToward(fXPanLimit, fXPanLimitGoal, fXPanInterpRate, dt))
                    fXPanInterpRate = 0.f;
                if (StepToward(fZPanLimit, fZPanLimitGoal, fZPanInterpRate, dt))
                    fZPanInterpRate = 0.f;
            }
        }
        if (HasFlag(kUnPanCamera)) {
            if (fX == 0.5f && fY == 0.5f) {
                ClearFlag(kUnPanCamera);
            } else {
                if (StepToward(fX, 0.5f, fXUnPanRate, dt))
                    fXUnPanRate = 0.f;
                if (StepToward(fY, 0.5f, fZUnPanRate, dt))
                    fZUnPanRate = 0.f;
            }
        }
        if (HasMoveFlag(B_CAMERA_PAN_UP))
            fY -= dt * kKeyPanRate;
        if (HasMoveFlag(B_CAMERA_PAN_DOWN))
            fY += dt * kKeyPanRate;
        if (HasMoveFlag(B_CAMERA_PAN_LEFT))
            fX -= dt * kKeyPanRate;
        if (HasMoveFlag(B_CAMERA_PAN_RIGHT))
            fX += dt * kKeyPanRate;
    }

    const bool centred = fX == 0.5f && fY == 0.5f;
    // The keys and the mouse add to the pan position without bounds, so it is brought back into 0
    // to 1 here, before the angles are derived from it.
    if (!centred) {
        fY = std::clamp(fY, 0.f, 1.f);
        fX = std::clamp(fX, 0.f, 1.f);
    }
    // First person goes through the pan step even when centred. Other views need an off-centre
    // position and at least one non-zero limit.
    const bool pan = fFirstPersonOverride || (!centred && (fXPanLimit != 0.f || fZPanLimit != 0.f));
    if (pan) {
        const crVector3 kZ(0.f, 0.f, 1.f);
        crVector3 d = fOutputPOA - fOutputPos;
        d.Normalize();
        // This vector points down, unlike the output up vector further on: for a level view along
        // (0, 1, 0) it is (0, 0, -1).
        const crVector3 u = (kZ % d) % d;
        crMatrix44 m;
        m.Make(fOutputPos, fOutputPOA, u);
        float yaw, pitch;
        // The angles are offsets from a half turn. In first person the yaw ignores fX and just the
        // pitch follows fY.
        if (fFirstPersonOverride) {
            yaw = kPi;
            pitch = kPi - 2.f * (fY - 0.5f) * kFirstPersonPitch;
        } else {
            // At the ends of the range the offset equals the limit: fX = 1 gives pi - fXPanLimit,
            // fX = 0 gives pi + fXPanLimit, and the centre gives pi.
            yaw = kPi - 2.f * (fX - 0.5f) * fXPanLimit;
            pitch = kPi - 2.f * (fY - 0.5f) * fZPanLimit;
        }
        // Both axes are read from m before it is changed, so the pitch axis is the one from before
        // the yaw.
        const crMatrix44 yawMat = AxisRotation(-Column(m, 2), yaw);
        const crMatrix44 pitchMat = AxisRotation(-Column(m, 0), pitch);
        m = pitchMat * (yawMat * m);
        fOutputPOA = fOutputPos - Column(m, 1) * kPanLookDist;
    }

    crVector3 up;
    voSceneObject* target = cur->GetTarget();
    // An animated camera takes its up direction from its scene object, which keeps any roll in the
    // animation. Other cameras stay upright: for a level view the formula gives (0, 0, 1).
    if (cur->GetAnimated() && target) {
        up = Column(target->GetLocalToWorld(), 1);
    } else {
        const crVector3 kZ(0.f, 0.f, 1.f);
        crVector3 d = fOutputPos - fOutputPOA;
        d.Normalize();
        up = (d % kZ) % d;
    }
    fOutputUp = up;

    if (fPipe) {
        crMatrix44 w2c, c2w;
        w2c.MakeCamera(fOutputPos, fOutputPOA, fOutputUp);
        w2c.GetInverse(&c2w);
        fPipe->SetWorldToCamera(w2c, c2w);
    }
    if (HasFlag(kSetFOV))
        SetOutputFOV();
}

// ---------------------------------------------------------------------------
// Messages

bool voVirtualCam1::IAcceptsTriggerer(const voCameraMsg* msg) const {
    const voKey& triggerer = msg->GetTriggerer();
    const voKey local = voNetClientApp::LocalPlayerKey();
    // From another client only a command that names our player acts here;
    // an empty triggerer says nothing about who caused it.
    if (msg->HasBCastFlag(voMessage::kNetNonLocal))
        return triggerer && local && triggerer == local;
    // For a local message an empty triggerer is accepted, while one that names another player's
    // avatar is refused.
    return !triggerer || triggerer == local;
}

// The commands are tested in a fixed order and the first match ends the handling, so a message
// that carries several of them acts on the earliest one here.
void voVirtualCam1::IHandleCameraMsg(voCameraMsg* msg) {
    if (msg->Cmd(voCameraMsg::kResetPanning)) {
        fRetainedFY = fX = fY = 0.5f;
        return;
    }
    if (msg->Cmd(voCameraMsg::kUpdateCameras)) {
        IUpdate();
        return;
    }
    if (msg->Cmd(voCameraMsg::kResetOnEnter)) {
        Reset();
        return;
    }
    if (msg->Cmd(voCameraMsg::kResetOnExit)) {
        // The cut flag is raised first so that Reset already finds it set.
        SetFlag(kCutNextTrans);
        Reset();
        return;
    }
    if (msg->Cmd(voCameraMsg::kCreateNewDefaultCam)) {
        ICreateDefaultCameras(msg);
        return;
    }
    if (msg->Cmd(voCameraMsg::kPythonOverridePop)) {
        IPythonOverridePop(msg);
        return;
    }
    if (msg->Cmd(voCameraMsg::kPythonOverridePush) ||
        msg->Cmd(voCameraMsg::kPythonOverridePushCut)) {
        IPythonOverridePush(msg, msg->Cmd(voCameraMsg::kPythonOverridePushCut));
        return;
    }
    if (msg->Cmd(voCameraMsg::kPythonSetFirstPersonOverrideEnable)) {
        if (msg->HasBCastFlag(voMessage::kNetNonLocal))
            return;
        if (msg->GetActivated()) {
            SetFlag(kFirstPersonEnabled);
            // Enabling also undoes an earlier kPythonUndoFirstPerson: if a script had forced third
            // person, the view returns to first person.
            ClearFlag(kScriptsDisabled1st);
            if (HasFlag(kScriptsForced3rd)) {
                ClearFlag(kScriptsForced3rd);
                FirstPersonOverride();
            }
        } else {
            ClearFlag(kFirstPersonEnabled);
            SetFlag(kScriptsDisabled1st);
        }
        return;
    }
    if (msg->Cmd(voCameraMsg::kPythonUndoFirstPerson)) {
        if (msg->HasBCastFlag(voMessage::kNetNonLocal))
            return;
        // If the player was in first person at link-out, the forced state is merely noted here and
        // the view is not switched. Otherwise the same FirstPersonOverride call that enters first
        // person elsewhere is used to leave it.
        if (HasFlag(kFirstPersonAtLinkOut)) {
            SetFlag(kScriptsForced3rd);
        } else if (fFirstPersonOverride) {
            SetFlag(kScriptsForced3rd);
            FirstPersonOverride();
            SetFOV(GetTopCamera());
        }
        return;
    }
    if (msg->Cmd(voCameraMsg::kResponderSetThirdPerson)) {
        // A third person view already forced by a script outranks the responder, so the responder
        // then leaves the flags alone.
        if (StayInFirstPersonForever || HasFlag(kScriptsForced3rd))
            return;
        // kResponderForced3rd is set only if the view really was in first person. The undo command
        // below relies on this to decide whether to go back.
        if (fFirstPersonOverride) {
            SetFlag(kResponderForced3rd);
            FirstPersonOverride();
            SetFOV(GetTopCamera());
        }
        ClearFlag(kFirstPersonEnabled);
        return;
    }
    if (msg->Cmd(voCameraMsg::kResponderUndoThirdPerson)) {
        // A script that forced third person or disabled first person keeps its say, and the
        // responder's undo has no effect.
        if (HasFlag(kScriptsForced3rd) || HasFlag(kScriptsDisabled1st))
            return;
        SetFlag(kFirstPersonEnabled);
        if (HasFlag(kResponderForced3rd)) {
            FirstPersonOverride();
            ClearFlag(kResponderForced3rd);
        }
        return;
    }
    if (msg->Cmd(voCameraMsg::kRegionPushCamera)) {
        if (!IAcceptsTriggerer(msg))
            return;
        voCameraModifier1* cam = ICameraOf(msg->GetNewCam());
        if (!cam)
            return;
        // Entering a region or a responder trigger pushes the camera. Any other message of this
        // kind, such as one for leaving the region, pops it.
        if (msg->Cmd(voCameraMsg::kEntering) || msg->Cmd(voCameraMsg::kResponderTrigger))
            PushCamera(cam, msg->Cmd(voCameraMsg::kSetAsPrimary));
        else
            PopCamera(cam);
        if (msg->Cmd(voCameraMsg::kCut))
            SetFlag(kCutNextTrans);
        return;
    }
    if (msg->Cmd(voCameraMsg::kRefreshFOV))
        Refresh();
}

void voVirtualCam1::IHandleControlEvent(voControlEventMsg* msg) {
    const int code = msg->GetControlCode();
    const bool on = msg->ControlActivated();
    // A negative code would turn into a huge bit index when cast: -1 becomes 4294967295.
    if (code >= 0)
        fMoveFlags.SetBit(static_cast<uint32_t>(code), on);
    // Taking up free look stops a running un-pan, which would otherwise pull against the mouse.
    if (code == S_SET_FREELOOK && on)
        ClearFlag(kUnPanCamera);
    if (code == B_CONTROL_MOVE_FORWARD || code == B_CONTROL_MOVE_BACKWARD ||
        code == B_CONTROL_ROTATE_LEFT || code == B_CONTROL_ROTATE_RIGHT) {
        // Moving or turning brings the view back to the centre, on press and release alike, unless
        // free look is held.
        if (!HasMoveFlag(S_SET_FREELOOK))
            StartUnPan();
        if (code == B_CONTROL_MOVE_FORWARD || code == B_CONTROL_MOVE_BACKWARD)
            SetFlag(kAvatarWalking, on);
    }
    if (code == S_SET_FIRST_PERSON_MODE && on) {
        // The player's preference changes only while first person is enabled, and link-in reads it
        // later to restore the view.
        if (HasFlag(kFirstPersonEnabled))
            SetFlag(kFirstPersonUserSelected, !HasFlag(kFirstPersonUserSelected));
        FirstPersonOverride();
        return;
    }
    if (code == B_CAMERA_RECENTER && on)
        fRetainedFY = fX = fY = 0.5f;
    if (code == B_TOGGLE_DRIVE_MODE && on) {
        voCameraModifier1* cur = GetCurrentCamera();
        if (cur == fDriveCamera.Get()) {
            if (fCameraDriveInterface)
                fCameraDriveInterface->SetEnabled(false);
            PopCamera(fDriveCamera.Get());
        } else {
            if (cur) {
                // The drive camera takes over at the present view. Goals and current points are
                // set alike, so the change shows no jump or glide.
                fDriveBrain->SetGoal(cur->GetFrom());
                fDriveBrain->SetPOAGoal(cur->GetAt());
                fDriveCamera->SetFrom(cur->GetFrom());
                fDriveCamera->SetAt(cur->GetAt());
            }
            PushCamera(fDriveCamera.Get(), false);
            if (fCameraDriveInterface)
                fCameraDriveInterface->SetEnabled(true);
        }
        return;
    }
    // At most one override gets the event, the script's before the first person one. The top
    // camera gets it as well, even when covered.
    if (fPythonOverride)
        fPythonOverride->MsgReceive(msg);
    else if (fFirstPersonOverride)
        fFirstPersonOverride->MsgReceive(msg);
    if (voCameraModifier1* top = GetTopCamera())
        top->MsgReceive(msg);
}

void voVirtualCam1::IHandleMouse(voMouseEventMsg* msg) {
    if (!HasFlag(kFalling)) {
        const float rawDX = msg->GetDX(), rawDY = msg->GetDY();
        const bool inverted = voMouseDevice::GetInverted();
        const float dx = inverted ? -rawDX : rawDX;
        const float dy = inverted ? -rawDY : rawDY;
        // The raw values are tested, and the range is symmetric, so inversion makes no difference.
        // A move of 0.4 or more on one axis is dropped for that axis alone.
        const bool panX = rawDX > -kMaxMousePan && rawDX < kMaxMousePan;
        const bool panY = rawDY > -kMaxMousePan && rawDY < kMaxMousePan;
        if (HasMoveFlag(S_SET_FREELOOK)) {
            if (panX)
                fX -= dx;
            if (panY)
                fY -= dy;
        }
        if (HasMoveFlag(B_CONTROL_CAMERA_WALK_PAN) && (fFirstPersonOverride || WalkPan3rdPerson)) {
            if (panY)
                fY -= dy;
        }
    }
    // The drive camera gets every mouse message that arrives here, even while falling or when it
    // is not the current camera.
    if (fDriveCamera)
        fDriveCamera->MsgReceive(msg);
}

bool voVirtualCam1::MsgReceive(voMessage* msg) {
    // No message that another player sent over the network steers this
    // client's view (what another player's action sets off here is judged
    // by its triggerer, IAcceptsTriggerer).
    if (voIsReadFromNetwork(msg) &&
        (voCameraMsg::ConvertNoRef(msg) || voControlEventMsg::ConvertNoRef(msg) ||
         voMouseEventMsg::ConvertNoRef(msg) || voWarpMsg::ConvertNoRef(msg))) {
        voLogRefusedFromOtherClient(msg);
        return true;
    }
    if (voPlayerPageMsg* page = voPlayerPageMsg::ConvertNoRef(msg)) {
        if (!page->fUnload) {
            const voNetClientApp* app = voNetClientApp::GetInstance();
            const voKey local = voNetClientApp::LocalPlayerKey();
            const voAvatarMgr* avatars = voAvatarMgr::GetInstance();
            voArmatureMod* avatar = avatars ? avatars->GetLocalAvatar() : nullptr;
            if (local && page->fPlayer == local && app &&
                voSceneObject::ConvertNoRef(app->GetLocalPlayer()) && avatar && GetKey()) {
                // The avatar then tells the camera of its behaviours.
                std::vector<voKey>& keys = avatar->GetNotifyKeys();
                // The same page message can arrive again, so the key is added only if it is not
                // yet in the list.
                if (std::find(keys.begin(), keys.end(), GetKey()) == keys.end())
                    keys.push_back(GetKey());
            }
            return true;
        }
    }
    if (voAvatarBehaviorNotifyMsg* behavior = voAvatarBehaviorNotifyMsg::ConvertNoRef(msg)) {
        // First person is allowed again at link-in unless a script forbids it, and a player who
        // had chosen it is put back into it.
        if (behavior->state && behavior->fType == kBehaviorTypeLinkIn) {
            if (!HasFlag(kScriptsForced3rd) && !HasFlag(kScriptsDisabled1st))
                SetFlag(kFirstPersonEnabled);
            if (HasFlag(kFirstPersonUserSelected)) {
                ClearFlag(kFirstPersonAtLinkOut);
                ClearFlag(kScriptsForced3rd);
                FirstPersonOverride();
            } else if (!fFirstPersonOverride) {
                ITellInputThirdPerson(true);
            }
        } else if (behavior->state && behavior->fType == kBehaviorTypeLinkOut) {
            ClearFlag(kFirstPersonEnabled);
            // A responder's forced third person counts as first person here, since the player was
            // in it before. The flag is read when a script undoes first person.
            if (fFirstPersonOverride || HasFlag(kResponderForced3rd))
                SetFlag(kFirstPersonAtLinkOut);
        }
        return true;
    }
    if (voControlEventMsg* ctrl = voControlEventMsg::ConvertNoRef(msg)) {
        IHandleControlEvent(ctrl);
        return true;
    }
    if (voMouseEventMsg* mouse = voMouseEventMsg::ConvertNoRef(msg)) {
        IHandleMouse(mouse);
        return true;
    }
    if (voWarpMsg::ConvertNoRef(msg)) {
        // After a warp the camera must not glide across from the old place, so the next transition
        // cuts.
        SetFlag(kCutNextTrans);
        SetFlag(kRender);
        return true;
    }
    if (voCameraMsg* cam = voCameraMsg::ConvertNoRef(msg)) {
        IHandleCameraMsg(cam);
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        // The stack holds plain pointers, so a camera that is destroyed or removed has to be taken
        // out before the stack is used again. Other reference messages go on to the base class.
        if (ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            IRemoveFromStack(ref->GetRef());
            return true;
        }
    }
    return crKeyedObject::MsgReceive(msg);
}
