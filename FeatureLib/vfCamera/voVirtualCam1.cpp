#include "vfCamera/voVirtualCam1.h"

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crQuat.h"
#include "crResMgr.h"
#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voCameraBrain1_Avatar.h"
#include "vfCamera/voCameraBrain1_Drive.h"
#include "vfCamera/voCameraModifier1.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voEnableMsg.h"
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
#include <optional>

namespace {

// The armatures choose their level of detail by the distance to the camera.
bool IArmatureCameraPosition(crPoint3& position) {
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
// How far the first-person view may pitch either way (radians).
constexpr float kFirstPersonPitch = 0.872f;
// The panned view looks at a point this far from the eye.
constexpr float kPanLookDist = 15.f;
// Keyboard panning moves the pan position this much per second.
constexpr float kKeyPanRate = 0.5f;
// Mouse moves at least this large are jumps, not panning.
constexpr float kMaxMousePan = 0.4f;
// The avatar's behaviour types that the camera is told of.
constexpr uint32_t kBehaviorTypeLinkIn = 0x10000;
constexpr uint32_t kBehaviorTypeLinkOut = 0x20000;

crVector3 Column(const crMatrix44& m, int c) {
    return crVector3(m.fMap[0][c], m.fMap[1][c], m.fMap[2][c]);
}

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
    value += rate * dt;
    if ((rate > 0.f && value >= goal) || (rate < 0.f && value <= goal) || rate == 0.f) {
        value = goal;
        return true;
    }
    return false;
}

float Dist(const crPoint3& a, const crPoint3& b) {
    return (a - b).Magnitude();
}

bool IsAvatarBrain(voCameraBrain1* brain) {
    return voCameraBrain1_Avatar::ConvertNoRef(brain) != nullptr;
}
bool IsFirstPersonBrain(voCameraBrain1* brain) {
    return voCameraBrain1_FirstPerson::ConvertNoRef(brain) != nullptr;
}
bool IsDriveBrain(voCameraBrain1* brain) {
    return voCameraBrain1_Drive::ConvertNoRef(brain) != nullptr;
}

// The rule of cam for taking over from other: the first rule naming other,
// else the last rule naming no camera, else none.
std::optional<CamTrans> ChooseRule(const voCameraModifier1* cam, const voCameraModifier1* other) {
    const voKey otherKey = other ? other->GetKey() : voKey();
    std::optional<CamTrans> any;
    for (size_t i = 0; i < cam->GetNumTrans(); ++i) {
        const CamTrans& rule = cam->GetTrans(i);
        if (!rule.fTransTo)
            any = rule;
        else if (otherKey && rule.fTransTo == otherKey)
            return rule;
    }
    return any;
}

// The virtual camera's own rule toward cam: animated or cut.
CamTrans DefaultRule(const voCameraModifier1* cam, bool cut) {
    CamTrans rule;
    rule.fTransTo = cam->GetKey();
    rule.fCutPos = rule.fCutPOA = cut;
    rule.fAccel = rule.fDecel = rule.fVelocity = 60.f;
    rule.fPOAAccel = rule.fPOADecel = rule.fPOAVelocity = 60.f;
    return rule;
}

} // namespace

voVirtualCam1::voVirtualCam1() {
    // The drive camera: no key, a brain of its own, parked at (100, 100, 100)
    // looking at the origin.
    fDriveCamera = crRef<voCameraModifier1>(new voCameraModifier1, crStealRef);
    fDriveBrain =
        crRef<voCameraBrain1_Drive>(new voCameraBrain1_Drive(fDriveCamera.Get()), crStealRef);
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
    if (fInstance == this) {
        fInstance = nullptr;
        voArmatureModBase::SetCameraPositionSource(nullptr);
    }
    if (fTransitionCamera) {
        if (voCameraBrain1* brain = fTransitionCamera->GetBrain()) {
            fTransitionCamera->SetBrain(nullptr);
            brain->UnRef();
        }
        const voKey& key = fTransitionCamera->GetKey();
        if (key && key->ObjectIsLoaded() == fTransitionCamera.Get())
            fTransitionCamera->UnRegisterAs(kTransitionCamera_KEY);
    }
    if (fDriveCamera)
        fDriveCamera->SetBrain(nullptr);
    fDriveBrain = nullptr;
    fDriveCamera = nullptr;
    fBuiltInBrains.clear();
    fTransitionCamera = nullptr;
}

// ---------------------------------------------------------------------------
// Cameras

voCameraModifier1* voVirtualCam1::GetCurrentCamera() const {
    voCameraModifier1* top = GetTopCamera();
    if (top && top == fDriveCamera.Get())
        return top;
    if (fPythonOverride)
        return fPythonOverride;
    if (fFirstPersonOverride)
        return fFirstPersonOverride;
    if (fTransPos == 2)
        return fTransitionCamera.Get();
    return top;
}

void voVirtualCam1::AddCameraToStack(voCameraModifier1* cam) {
    if (!cam)
        return;
    fCameraStack.push_back(cam);
    if (voCameraBrain1* brain = cam->GetBrain()) {
        if (fMoveFlags.GetNumBitVectors() >= 3 && HasMoveFlag(B_CONTROL_CAMERA_WALK_PAN))
            brain->SetMoveFlag(B_CONTROL_CAMERA_WALK_PAN);
    }
    // A passive reference, so that a camera that goes also leaves the stack.
    crResMgr* mgr = crgResMgr::ResMgr();
    if (cam->GetKey() && GetKey() && mgr) {
        mgr->AddViaNotify(cam->GetKey(),
                          new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefCamera),
                          voRefFlags::kPassiveRef);
    }
}

void voVirtualCam1::RemoveCameraLoaded(voSceneObject* so) {
    std::erase(fCamerasLoaded, so);
}

void voVirtualCam1::IRemoveFromStack(crKeyedObject* cam) {
    auto it = std::find(fCameraStack.begin(), fCameraStack.end(), cam);
    if (cam && it != fCameraStack.end())
        fCameraStack.erase(it);
    // Nothing may keep pointing at a camera that is gone.
    for (voCameraModifier1** held :
         {&fPythonOverride, &fFirstPersonOverride, &fPrevCam, &fThirdPersonCam}) {
        if (cam && *held == cam)
            *held = nullptr;
    }
}

voCameraModifier1* voVirtualCam1::ICameraOf(const voKey& key) {
    if (!key)
        return nullptr;
    crKeyedObject* obj = key->ObjectIsLoaded();
    if (voCameraModifier1* cam = voCameraModifier1::ConvertNoRef(obj))
        return cam;
    if (voSceneObject* so = voSceneObject::ConvertNoRef(obj)) {
        for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
            if (voCameraModifier1* cam = voCameraModifier1::ConvertNoRef(so->GetModifier(i)))
                return cam;
        }
    }
    return nullptr;
}

voCameraModifier1* voVirtualCam1::IDefaultCamera() {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return nullptr;
    const voKey key = mgr->FindKey(voUoid(kDefaultCameraMod1_KEY));
    return key ? voCameraModifier1::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

void voVirtualCam1::IHandOverFade(voCameraModifier1* from, voCameraModifier1* to) {
    if (to->SetFaded(true))
        return;
    auto* fade = new voCameraTargetFadeMsg;
    fade->SetFadeOut(false);
    if (voCameraBrain1* brain = from->GetBrain())
        fade->SetSubjectKey(brain->GetSubjectKey());
    fade->SetBCastFlag(voMessage::kBCastByExactType);
    fade->Send();
}

void voVirtualCam1::ITellInputThirdPerson(bool thirdPerson) {
    // The avatar's mouse maps differ between the two views.
    if (voAvatarInputInterface* avatarInput = voAvatarInputInterface::GetInstance())
        avatarInput->CameraInThirdPerson(thirdPerson);
}

void voVirtualCam1::PushCamera(voCameraModifier1* cam, bool bDefault) {
    if (!cam)
        return;
    voCameraModifier1* prev = GetTopCamera();
    if (cam == prev) {
        AddCameraToStack(cam);
        return;
    }
    std::optional<CamTrans> rule = ChooseRule(cam, prev);
    if (rule && rule->fIgnore)
        return;
    if (prev && prev == fDriveCamera.Get())
        PopCamera(prev);

    if (IsDriveBrain(cam->GetBrain())) {
        if (voCameraModifier1* top = GetTopCamera())
            top->Pop();
        cam->Push(IRecenter());
        AddCameraToStack(cam);
        return;
    }
    voCameraModifier1* top = GetTopCamera();
    if (!top) {
        cam->Push(IRecenter());
        AddCameraToStack(cam);
        return;
    }

    voCameraBrain1* topBrain = top->GetBrain();
    voCameraBrain1* camBrain = cam->GetBrain();
    if (topBrain && camBrain && topBrain->HasMoveFlag(S_SET_FREELOOK))
        camBrain->SetMoveFlag(S_SET_FREELOOK);
    if (top->GetFaded() && !fFirstPersonOverride)
        IHandOverFade(top, cam);
    else if (top == IDefaultCamera() || IsFirstPersonBrain(topBrain))
        IFreezeForFirstPerson();
    top->Pop();
    cam->Push(IRecenter());

    if (HasFlag(kCutNextTrans)) {
        FinishTransition();
        // The first-person camera passes the cut on to the next push.
        if (cam != IDefaultCamera())
            ClearFlag(kCutNextTrans);
        AddCameraToStack(cam);
        if (camBrain) {
            camBrain->SetFlag(voCameraBrain1::kCutPosOnce);
            camBrain->SetFlag(voCameraBrain1::kCutPOAOnce);
        }
        StartInterpPanLimits();
    } else if (fPythonOverride) {
        // Hidden under the override; the override's pop shows it.
        AddCameraToStack(cam);
    } else if (rule) {
        fPrevCam = top;
        AddCameraToStack(cam);
        StartTransition(*rule);
    } else if (IsAvatarBrain(topBrain) || IsAvatarBrain(camBrain)) {
        fPrevCam = top;
        AddCameraToStack(cam);
        StartTransition(DefaultRule(cam, false));
    } else {
        AddCameraToStack(cam);
        StartTransition(DefaultRule(cam, true));
    }
    if (bDefault) {
        fCameraStack.clear();
        AddCameraToStack(cam);
    }
    SetFOV(GetTopCamera());
}

void voVirtualCam1::PopCamera(voCameraModifier1* cam) {
    if (!cam || fCameraStack.size() < 2)
        return;
    voCameraBrain1* camBrain = cam->GetBrain();
    const bool freelook = camBrain && camBrain->HasMoveFlag(S_SET_FREELOOK);
    cam->Pop();

    if (IsDriveBrain(camBrain)) {
        fCameraStack.pop_back();
        if (voCameraModifier1* top = GetTopCamera())
            top->Push(IRecenter());
        return;
    }
    if (IsFirstPersonBrain(camBrain))
        IFreezeForFirstPerson();
    if (cam != GetTopCamera()) {
        auto it = std::find(fCameraStack.begin(), fCameraStack.end(), cam);
        if (it != fCameraStack.end())
            fCameraStack.erase(it);
        if (fTransPos != 2)
            SetFOV(GetTopCamera());
        return;
    }
    fCameraStack.pop_back();
    voCameraModifier1* next = GetTopCamera();
    next->Push(IRecenter());
    voCameraBrain1* nextBrain = next->GetBrain();
    if (freelook && nextBrain)
        nextBrain->SetMoveFlag(S_SET_FREELOOK);
    if (cam->GetFaded())
        IHandOverFade(cam, next);
    fPrevCam = cam;
    if (std::optional<CamTrans> rule = ChooseRule(next, cam))
        StartTransition(*rule);
    else if (IsAvatarBrain(nextBrain) || IsAvatarBrain(camBrain))
        StartTransition(DefaultRule(next, false));
    else
        StartTransition(DefaultRule(next, true));
    if (fTransPos != 2)
        SetFOV(GetTopCamera());
}

void voVirtualCam1::StartTransition(const CamTrans& rule) {
    voCameraModifier1* next = GetTopCamera();
    if (!next || !fTransitionCamera)
        return;
    voCameraBrain1* nextBrain = next->GetBrain();
    if ((rule.fCutPos && rule.fCutPOA) || next->GetAnimated()) {
        FinishTransition();
        if (nextBrain) {
            nextBrain->SetFlag(voCameraBrain1::kCutPOAOnce);
            nextBrain->SetFlag(voCameraBrain1::kCutPosOnce);
            fXPanLimit = nextBrain->GetXPanLimit();
            fZPanLimit = nextBrain->GetZPanLimit();
            StartInterpPanLimits();
        }
        return;
    }
    if (fFirstPersonOverride) {
        FinishTransition();
        return;
    }

    // The blending brain follows the avatar when the camera it heads for
    // does (or the script override does).
    voCameraBrain1* overrideBrain = fPythonOverride ? fPythonOverride->GetBrain() : nullptr;
    const bool avatar =
        IsAvatarBrain(overrideBrain) || (IsAvatarBrain(nextBrain) && !fPythonOverride);
    voCameraBrain1* blend = nullptr;
    if (avatar) {
        auto* avatarBrain = new voCameraBrain1_Avatar;
        if (nextBrain) {
            if (auto* nextAvatar = voCameraBrain1_Avatar::ConvertNoRef(nextBrain))
                avatarBrain->SetOffset(nextAvatar->GetOffset());
            avatarBrain->SetPOAOffset(nextBrain->GetPOAOffset());
            for (int bit : {voCameraBrain1::kMaintainLOS, voCameraBrain1::kWorldspacePOA,
                            voCameraBrain1::kWorldspacePos})
                avatarBrain->SetFlag(bit, nextBrain->HasFlag(bit));
            avatarBrain->SetSubject(nextBrain->GetSubject());
        }
        blend = avatarBrain;
    } else {
        blend = new voCameraBrain1;
    }
    blend->SetFlag(voCameraBrain1::kIsTransitionCamera);
    blend->SetAccel(rule.fAccel);
    blend->SetDecel(rule.fDecel);
    blend->SetVelocity(rule.fVelocity);

    if (nextBrain) {
        next->SetFrom(nextBrain->GetGoal());
        next->SetAt(nextBrain->GetPOAGoal());
    }
    blend->SetGoal(next->GetFrom());
    blend->SetPOAGoal(next->GetAt());

    voCameraModifier1* trans = fTransitionCamera.Get();
    if (voCameraBrain1* old = trans->GetBrain()) {
        // A blend over a blend keeps its speed, so the view does not jerk.
        blend->SetCurSpeeds(old->GetCurCamSpeed(), old->GetCurViewSpeed());
        trans->SetBrain(nullptr);
        old->UnRef();
    } else if (fPrevCam) {
        trans->SetFrom(fPrevCam->GetFrom());
        trans->SetAt(fPrevCam->GetAt());
        if (voSceneObject* target = trans->GetTarget()) {
            crMatrix44 l2w, w2l;
            l2w.Make(trans->GetFrom(), fPrevCam->GetAt(), crVector3(0.f, 0.f, 1.f));
            l2w.GetInverse(&w2l);
            target->SetTransform(l2w, w2l);
        }
        if (fPrevCam->GetInSubLastUpdate())
            trans->SetLastSub(fPrevCam->GetLastSubPos(), fPrevCam->GetLastSubPOA());
    }
    if (rule.fCutPos) {
        if (nextBrain)
            nextBrain->SetFlag(voCameraBrain1::kCutPosOnce);
        blend->SetFlag(voCameraBrain1::kCutPos);
    }
    if (rule.fCutPOA) {
        blend->SetFlag(voCameraBrain1::kCutPOA);
        if (nextBrain)
            nextBrain->SetFlag(voCameraBrain1::kCutPOAOnce);
    }
    trans->SetBrain(blend);

    if (fPrevCam && next->GetFOVh() != fPrevCam->GetFOVh()) {
        const float d = rule.fCutPos ? Dist(trans->GetAt(), next->GetAt())
                                     : Dist(trans->GetFrom(), next->GetFrom());
        // With nothing to travel the field of view simply follows the
        // camera once it is in control; a zero duration has no rate.
        if (d > 0.f && blend->GetVelocity() > 0.f)
            blend->SetFOVGoal(next->GetFOVw(), next->GetFOVh(), d / blend->GetVelocity());
    }
    StartInterpPanLimits();
    fTransPos = 2;
}

void voVirtualCam1::FinishTransition() {
    if (fTransitionCamera) {
        if (voCameraBrain1* brain = fTransitionCamera->GetBrain()) {
            fTransitionCamera->SetBrain(nullptr);
            brain->UnRef();
        }
    }
    fTransPos = 0;
}

void voVirtualCam1::ClearStack() {
    fCameraStack.clear();
    if (voCameraModifier1* cam = IDefaultCamera())
        PushCamera(cam, false);
}

void voVirtualCam1::PushThirdPerson() {
    if (!fThirdPersonCam) {
        FirstPersonOverride();
        return;
    }
    ClearStack();
    SetFlag(kCutNextTrans);
    SetFlag(kRender);
    PushCamera(fThirdPersonCam, false);
}

void voVirtualCam1::RebuildStack(const voKey& key) {
    if (fCameraStack.size() == 1 && fCameraStack.front() == IDefaultCamera())
        fCameraStack.clear();
    voCameraModifier1* cam = nullptr;
    if (key) {
        crKeyedObject* obj = key->ObjectIsLoaded();
        if (voSceneObject* so = voSceneObject::ConvertNoRef(obj)) {
            for (size_t i = 0; i < so->GetNumModifiers() && !cam; ++i)
                cam = voCameraModifier1::ConvertNoRef(so->GetModifier(i));
        } else {
            cam = voCameraModifier1::ConvertNoRef(obj);
        }
    }
    if (cam)
        AddCameraToStack(cam);
    else
        PushThirdPerson();
    if (!HasFlag(kFirstPersonAtLinkOut))
        IShowLocalAvatar();
    fForceCutOnce = true;
}

void voVirtualCam1::Reset() {
    fPythonOverride = nullptr;
    fFirstPersonOverride = nullptr;
    fCamerasLoaded.clear();
    fCameraStack.clear();
    AddCameraToStack(fDriveCamera.Get());
    if (voCameraModifier1* cam = IDefaultCamera())
        PushCamera(cam, false);
    if (fThirdPersonCam)
        PushCamera(fThirdPersonCam, false);
    ClearFlag(kRender);
    fRetainedFY = fX = fY = 0.5f;
    for (int bit : {kAvatarWalking, kUnPanCamera, kInterpPanLimits, kResponderForced3rd,
                    kScriptsDisabled1st, kFalling, kFirstPersonEnabled})
        ClearFlag(bit);
}

void voVirtualCam1::FirstPersonOverride() {
    if (!HasFlag(kRender))
        return;
    if (fFirstPersonOverride) {
        fFirstPersonOverride->Pop();
        fFirstPersonOverride = nullptr;
        if (voCameraModifier1* top = GetTopCamera()) {
            top->Push(IRecenter());
            if (voCameraBrain1* brain = top->GetBrain()) {
                brain->SetFlag(voCameraBrain1::kCutPosOnce);
                brain->SetFlag(voCameraBrain1::kCutPOAOnce);
            }
            if (top == GetCurrentCamera())
                SetFOV(top->GetFOVw(), top->GetFOVh());
            top->Push(IRecenter());
        }
        ITellInputThirdPerson(true);
        IFreezeForFirstPerson();
        fRetainedFY = fY;
        fX = fY = 0.5f;
        return;
    }
    voCameraModifier1* fp = HasFlag(kFirstPersonEnabled) ? IDefaultCamera() : nullptr;
    if (!fp)
        return;
    fFirstPersonOverride = fp;
    if (voCameraModifier1* top = GetTopCamera())
        top->Pop();
    fp->Push(IRecenter());
    SetFOV(fp);
    ITellInputThirdPerson(false);
    FinishTransition();
    fY = fRetainedFY;
}

void voVirtualCam1::IPythonOverridePush(voCameraMsg* msg, bool cut) {
    if (!IAcceptsTriggerer(msg))
        return;
    const voKey& key = msg->GetNewCam();
    voCameraModifier1* cam = key ? voCameraModifier1::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
    if (!cam)
        return;
    if (fPythonOverride) {
        fPythonOverride->Pop();
        if (IsFirstPersonBrain(fPythonOverride->GetBrain()))
            IFreezeForFirstPerson();
    }
    fPythonOverride = cam;
    // Held like a stack entry, so that an override that goes is forgotten.
    crResMgr* mgr = crgResMgr::ResMgr();
    if (cam->GetKey() && GetKey() && mgr) {
        mgr->AddViaNotify(cam->GetKey(),
                          new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefCamera),
                          voRefFlags::kPassiveRef);
    }
    if (fFirstPersonOverride)
        ITellInputThirdPerson(true);
    cam->Push(IRecenter());
    StartTransition(DefaultRule(cam, cut));
    SetFOV(cam);
    ClearFlag(kFirstPersonEnabled);
}

void voVirtualCam1::IPythonOverridePop(voCameraMsg* msg) {
    if (!IAcceptsTriggerer(msg))
        return;
    if (fPythonOverride) {
        fPythonOverride->Pop();
        FinishTransition();
        if (IsFirstPersonBrain(fPythonOverride->GetBrain()) && !fFirstPersonOverride)
            IFreezeForFirstPerson();
        if (voCameraModifier1* top = GetTopCamera()) {
            if (voCameraBrain1* brain = top->GetBrain()) {
                brain->SetFlag(voCameraBrain1::kCutPosOnce);
                brain->SetFlag(voCameraBrain1::kCutPOAOnce);
            }
        }
        fX = fY = 0.5f;
    }
    fPythonOverride = nullptr;
    SetFlag(kFirstPersonEnabled);
    voCameraModifier1* below = fFirstPersonOverride ? fFirstPersonOverride : GetTopCamera();
    if (below) {
        SetFOV(below);
        below->Push(IRecenter());
    }
    StartInterpPanLimits();
    if (fFirstPersonOverride)
        ITellInputThirdPerson(false);
}

bool voVirtualCam1::IMakeBuiltInCamera(int fixedKey, voSceneObject* subject, bool firstPerson) {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr || !subject || !subject->GetKey())
        return false;
    const auto id = static_cast<voFixedKeyId>(fixedKey);
    const voKey existing = mgr->FindKey(voUoid(id));
    voCameraModifier1* cam =
        existing ? voCameraModifier1::ConvertNoRef(existing->ObjectIsLoaded()) : nullptr;
    if (cam) {
        voCameraBrain1* brain = cam->GetBrain();
        voSceneObject* current = brain ? brain->GetSubject() : nullptr;
        if (current == subject)
            return false;
        auto* ref =
            new voGenRefMsg(cam->GetKey(), voRefMsg::kOnReplace, 0, voCameraBrain1::kRefSubject);
        ref->SetOldRef(current);
        mgr->AddViaNotify(subject->GetKey(), ref, voRefFlags::kPassiveRef);
        return false;
    }

    // The fixed key takes the camera's first reference.
    cam = new voCameraModifier1;
    if (!cam->RegisterAs(id)) {
        cam->UnRef();
        return false;
    }
    voCameraBrain1_Avatar* brain =
        firstPerson ? new voCameraBrain1_FirstPerson(cam) : new voCameraBrain1_Avatar(cam);
    fBuiltInBrains.emplace_back(brain, crStealRef);
    mgr->AddViaNotify(
        subject->GetKey(),
        new voGenRefMsg(cam->GetKey(), voRefMsg::kOnCreate, 0, voCameraBrain1::kRefSubject),
        voRefFlags::kPassiveRef);
    if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
        dispatch->RegisterForExactType(voEvalMsg::Index(), cam->GetKey());
        dispatch->RegisterForExactType(voCameraMsg::Index(), cam->GetKey());
    }
    cam->SetFOVw(90.f);
    SetFOV(cam);
    cam->SetFOVh(66.7f);
    SetFOV(cam);
    brain->SetXPanLimit(kFirstPersonPitch);
    brain->SetZPanLimit(kFirstPersonPitch);
    if (firstPerson) {
        brain->SetOffset(crVector3(0.f, 0.f, 5.5f));
        brain->SetPOAOffset(crVector3(0.f, -10.f, 5.5f));
        brain->SetFlag(voCameraBrain1::kCutPos);
        brain->SetFlag(voCameraBrain1::kCutPOA);
        PushCamera(cam, false);
    } else {
        brain->SetPOAOffset(crVector3(0.f, 0.f, 5.5f));
        brain->SetOffset(crVector3(0.f, 15.f, 10.f));
        brain->SetVelocity(20.f);
        brain->SetAccel(5.f);
        brain->SetDecel(10.f);
        brain->SetFlag(voCameraBrain1::kCutPOA);
        brain->SetFlag(voCameraBrain1::kMaintainLOS);
        PushCamera(cam, false);
        fThirdPersonCam = cam;
    }
    return true;
}

void voVirtualCam1::ICreateDefaultCameras(voCameraMsg* msg) {
    const voNetClientApp* app = voNetClientApp::GetInstance();
    voSceneObject* subject = msg->GetSubject();
    if (!app || !subject || voSceneObject::ConvertNoRef(app->GetLocalPlayer()) != subject)
        return;
    // The same subject once more: the first-person camera already follows
    // it and so does the rest.
    voCameraModifier1* fp = IDefaultCamera();
    if (fp && fp->GetBrain() && fp->GetBrain()->GetSubject() == subject)
        return;
    IMakeBuiltInCamera(kDefaultCameraMod1_KEY, subject, true);
    IMakeBuiltInCamera(kBuiltIn3rdPersonCamera_KEY, subject, false);
}

// ---------------------------------------------------------------------------
// Field of view

void voVirtualCam1::SetFOV(float w, float h) {
    fFOVh = h;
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
    if (!fInstance || !cam || cam != fInstance->GetCurrentCamera())
        return;
    SetFOV(cam->GetFOVw(), cam->GetFOVh());
}

void voVirtualCam1::Refresh() {
    if (!fInstance || !fInstance->fPipe)
        return;
    voPipeline* pipe = fInstance->fPipe;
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
    if (HasFlag(kUnPanCamera))
        return;
    SetFlag(kUnPanCamera);
    const float dx = 0.5f - fX, dy = 0.5f - fY;
    if (HasFlag(kFalling)) {
        fXUnPanRate = dx * 2.f;
        fZUnPanRate = dy * 2.f;
    } else {
        fXUnPanRate = dx / fPanResponseTime;
        fZUnPanRate = dy / fPanResponseTime;
    }
}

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
    fZPanInterpRate = fZPanLimitGoal - fZPanLimit;
    SetFlag(kInterpPanLimits);
}

// ---------------------------------------------------------------------------
// The frame

void voVirtualCam1::IUpdate() {
    if (!HasFlag(kRender))
        return;

    for (voCameraModifier1* cam :
         {fDriveCamera.Get(), fPythonOverride, fFirstPersonOverride, fTransitionCamera.Get()}) {
        if (cam)
            cam->Update();
    }

    if (fTransPos == 2 && fTransitionCamera) {
        voCameraModifier1* target = fPythonOverride ? fPythonOverride : GetTopCamera();
        voCameraBrain1* transBrain = fTransitionCamera->GetBrain();
        if (target && transBrain) {
            const float posDist =
                (target->GetFrom() - fTransitionCamera->GetFrom()).MagnitudeSquared();
            const float poaDist =
                (transBrain->GetPOAGoal() - fTransitionCamera->GetAt()).MagnitudeSquared();
            if (posDist <= 0.0001f && poaDist <= 0.0001f &&
                !transBrain->HasFlag(voCameraBrain1::kAnimateFOV)) {
                fTransitionCamera->SetBrain(nullptr);
                transBrain->UnRef();
                fTransPos = 0;
            } else {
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
        if (!std::all_of(fCameraStack.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         fCameraStack.end(), [cam](voCameraModifier1* c) { return c == cam; }))
            continue;
        if (fTransPos == 2 && cam == top)
            continue;
        if (fForceCutOnce) {
            if (voCameraBrain1* brain = cam->GetBrain()) {
                brain->SetFlag(voCameraBrain1::kCutPosOnce);
                brain->SetFlag(voCameraBrain1::kCutPOAOnce);
            }
        }
        cam->Update();
    }
    fForceCutOnce = false;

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
    if (fFadeCounter > 0) {
        --fFadeCounter;
        if (fFadeCounter == 0 && !fFirstPersonOverride)
            IShowLocalAvatar(); // after first person
    }
    IOutputView();
}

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
    fOutputPos = cur->GetFrom();
    fOutputPOA = cur->GetAt();

    const float dt = crTimer::GetDelSysSeconds();
    if (!fFirstPersonOverride) {
        if (HasFlag(kInterpPanLimits)) {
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
    if (!centred) {
        fY = std::clamp(fY, 0.f, 1.f);
        fX = std::clamp(fX, 0.f, 1.f);
    }
    const bool pan = fFirstPersonOverride || (!centred && (fXPanLimit != 0.f || fZPanLimit != 0.f));
    if (pan) {
        const crVector3 kZ(0.f, 0.f, 1.f);
        crVector3 d = fOutputPOA - fOutputPos;
        d.Normalize();
        const crVector3 u = (kZ % d) % d;
        crMatrix44 m;
        m.Make(fOutputPos, fOutputPOA, u);
        float yaw, pitch;
        if (fFirstPersonOverride) {
            yaw = kPi;
            pitch = kPi - 2.f * (fY - 0.5f) * kFirstPersonPitch;
        } else {
            yaw = kPi - 2.f * (fX - 0.5f) * fXPanLimit;
            pitch = kPi - 2.f * (fY - 0.5f) * fZPanLimit;
        }
        const crMatrix44 yawMat = AxisRotation(-Column(m, 2), yaw);
        const crMatrix44 pitchMat = AxisRotation(-Column(m, 0), pitch);
        m = pitchMat * (yawMat * m);
        fOutputPOA = fOutputPos - Column(m, 1) * kPanLookDist;
    }

    crVector3 up;
    voSceneObject* target = cur->GetTarget();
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
    return !triggerer || triggerer == local;
}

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
        if (StayInFirstPersonForever || HasFlag(kScriptsForced3rd))
            return;
        if (fFirstPersonOverride) {
            SetFlag(kResponderForced3rd);
            FirstPersonOverride();
            SetFOV(GetTopCamera());
        }
        ClearFlag(kFirstPersonEnabled);
        return;
    }
    if (msg->Cmd(voCameraMsg::kResponderUndoThirdPerson)) {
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
    if (code >= 0)
        fMoveFlags.SetBit(static_cast<uint32_t>(code), on);
    if (code == S_SET_FREELOOK && on)
        ClearFlag(kUnPanCamera);
    if (code == B_CONTROL_MOVE_FORWARD || code == B_CONTROL_MOVE_BACKWARD ||
        code == B_CONTROL_ROTATE_LEFT || code == B_CONTROL_ROTATE_RIGHT) {
        if (!HasMoveFlag(S_SET_FREELOOK))
            StartUnPan();
        if (code == B_CONTROL_MOVE_FORWARD || code == B_CONTROL_MOVE_BACKWARD)
            SetFlag(kAvatarWalking, on);
    }
    if (code == S_SET_FIRST_PERSON_MODE && on) {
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
    if (fDriveCamera)
        fDriveCamera->MsgReceive(msg);
}

bool voVirtualCam1::MsgReceive(voMessage* msg) {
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
                if (std::find(keys.begin(), keys.end(), GetKey()) == keys.end())
                    keys.push_back(GetKey());
            }
            return true;
        }
    }
    if (voAvatarBehaviorNotifyMsg* behavior = voAvatarBehaviorNotifyMsg::ConvertNoRef(msg)) {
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
        SetFlag(kCutNextTrans);
        SetFlag(kRender);
        return true;
    }
    if (voCameraMsg* cam = voCameraMsg::ConvertNoRef(msg)) {
        IHandleCameraMsg(cam);
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            IRemoveFromStack(ref->GetRef());
            return true;
        }
    }
    return crKeyedObject::MsgReceive(msg);
}
