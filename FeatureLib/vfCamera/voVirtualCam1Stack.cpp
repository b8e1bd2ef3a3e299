// The virtual camera's stack of cameras, the transitions between them and
// the overrides (first person, scripts) that stand in for the top of the
// stack; the per-frame update, the field of view and the messages are in
// voVirtualCam1.cpp.
#include "vfCamera/voVirtualCam1.h"

#include "CoreLib/crMatrix44.h"
#include "crResMgr.h"
#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voCameraBrain1_Avatar.h"
#include "vfCamera/voCameraBrain1_Drive.h"
#include "vfCamera/voCameraModifier1.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voMessage/voCameraMsg.h"
#include "voNetApp.h"

#include <algorithm>
#include <optional>

namespace {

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
        // A later rule naming no camera overwrites an earlier one, while a rule naming the other
        // camera ends the search. With rules for (none, X, none), coming from X gives the second
        // and coming from Y the third. When other is null only rules naming no camera can match.
        if (!rule.fTransTo)
            any = rule;
        else if (otherKey && rule.fTransTo == otherKey)
            return rule;
    }
    return any;
}

// The virtual camera's own rule toward cam: animated or cut.
CamTrans DefaultRule(const voCameraModifier1* cam, bool cut) {
    // With cut set, position and POA both jump, which StartTransition turns into an immediate
    // switch with no blend. Otherwise both glide with 60 for every speed and acceleration.
    CamTrans rule;
    rule.fTransTo = cam->GetKey();
    rule.fCutPos = rule.fCutPOA = cut;
    rule.fAccel = rule.fDecel = rule.fVelocity = 60.f;
    rule.fPOAAccel = rule.fPOADecel = rule.fPOAVelocity = 60.f;
    return rule;
}

} // namespace

// ---------------------------------------------------------------------------
// Cameras

voCameraModifier1* voVirtualCam1::GetCurrentCamera() const {
    // The tests run in order of precedence: a drive camera on top beats both overrides, the script
    // override beats first person, and either override hides a running blend. SetFOV for a camera
    // takes effect only for the one returned here, so callers change the override pointers before
    // they call it.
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

// Calls neither Push nor Pop on any camera; that is left to the caller. A null camera is ignored,
// so Reset can pass the drive camera without testing it.
void voVirtualCam1::AddCameraToStack(voCameraModifier1* cam) {
    if (!cam)
        return;
    fCameraStack.push_back(cam);
    if (voCameraBrain1* brain = cam->GetBrain()) {
        // The walk-pan control may already be held when the camera joins the stack, so its state
        // is copied to the brain here.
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
        // Runs whether or not an entry was found above, because a script or first-person override
        // need not stand in the stack at all.
        if (cam && *held == cam)
            *held = nullptr;
    }
}

// Returns null when the key is null or names neither a camera nor an object carrying one. For a
// scene object the order of its modifiers decides which camera is found.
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

// Looked up by its fixed key on each call instead of being cached, so the camera is found as soon
// as it is registered and the answer is null while it is not loaded.
voCameraModifier1* voVirtualCam1::IDefaultCamera() {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return nullptr;
    const voKey key = mgr->FindKey(voUoid(kDefaultCameraMod1_KEY));
    return key ? voCameraModifier1::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

// SetFaded tells whether the new camera took the fade over. If it did not, a fade-in is broadcast
// for the subject of the old camera, which would otherwise stay faded out.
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

// The order matters: the rule is picked against the old top, the drive camera is retired, fade and
// free look are handed over, the old camera gets Pop and the new one Push, and only then does the
// transition start. The camera has to be on the stack before StartTransition, which heads for
// whatever is on top.
void voVirtualCam1::PushCamera(voCameraModifier1* cam, bool bDefault) {
    if (!cam)
        return;
    voCameraModifier1* prev = GetTopCamera();
    // Pushing the camera already in place adds a second entry without Pop, Push or transition, so
    // that one later pop still leaves it on the stack.
    if (cam == prev) {
        AddCameraToStack(cam);
        return;
    }
    // Chosen before the drive camera is taken off below, so a rule that names the drive camera can
    // still match.
    std::optional<CamTrans> rule = ChooseRule(cam, prev);
    if (rule && rule->fIgnore)
        return;
    // PopCamera refuses to remove the last entry. After Reset the stack is just the drive camera,
    // so it stays at the bottom and the new camera goes over it; with other cameras beneath, it is
    // removed and the one below becomes the top.
    if (prev && prev == fDriveCamera.Get())
        PopCamera(prev);

    // The drive camera takes over directly: no blend, no rule and no change to the field of view.
    if (IsDriveBrain(cam->GetBrain())) {
        if (voCameraModifier1* top = GetTopCamera())
            top->Pop();
        cam->Push(IRecenter());
        AddCameraToStack(cam);
        return;
    }
    // Read again, because popping the drive camera may have changed the top.
    voCameraModifier1* top = GetTopCamera();
    if (!top) {
        cam->Push(IRecenter());
        AddCameraToStack(cam);
        return;
    }

    voCameraBrain1* topBrain = top->GetBrain();
    voCameraBrain1* camBrain = cam->GetBrain();
    // Free look is a state of the brain, so it has to be carried over or it would end with the
    // change of camera.
    if (topBrain && camBrain && topBrain->HasMoveFlag(S_SET_FREELOOK))
        camBrain->SetMoveFlag(S_SET_FREELOOK);
    // A faded subject is handed on; failing that, leaving a first-person camera holds back output
    // for two frames before the avatar is shown again.
    if (top->GetFaded() && !fFirstPersonOverride)
        IHandOverFade(top, cam);
    else if (top == IDefaultCamera() || IsFirstPersonBrain(topBrain))
        IFreezeForFirstPerson();
    top->Pop();
    cam->Push(IRecenter());

    if (HasFlag(kCutNextTrans)) {
        // Dropping the blend puts the new camera straight in control, and the two one-time flags
        // set below make its brain jump to its goal instead of gliding there.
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
        // Set before StartTransition, which takes the starting position and the old field of view
        // from fPrevCam.
        fPrevCam = top;
        AddCameraToStack(cam);
        StartTransition(*rule);
    } else if (IsAvatarBrain(topBrain) || IsAvatarBrain(camBrain)) {
        fPrevCam = top;
        AddCameraToStack(cam);
        StartTransition(DefaultRule(cam, false));
    } else {
        // fPrevCam is left as it is here, since a full cut returns from StartTransition before
        // reading it.
        AddCameraToStack(cam);
        StartTransition(DefaultRule(cam, true));
    }
    // The stack is emptied only after the transition has been set up from the old top.
    if (bDefault) {
        fCameraStack.clear();
        AddCameraToStack(cam);
    }
    // While a blend runs the transition camera is in control, so this changes nothing; the blend
    // carries its own field of view goal.
    SetFOV(GetTopCamera());
}

// With fewer than two entries nothing happens at all, not even the camera's Pop. This guarantees
// that a top camera remains after the removal further down, where next is used without a test.
void voVirtualCam1::PopCamera(voCameraModifier1* cam) {
    if (!cam || fCameraStack.size() < 2)
        return;
    voCameraBrain1* camBrain = cam->GetBrain();
    const bool freelook = camBrain && camBrain->HasMoveFlag(S_SET_FREELOOK);
    cam->Pop();

    // Removes the top entry without searching, so the drive camera has to be on top, as PushCamera
    // checks before it calls.
    if (IsDriveBrain(camBrain)) {
        fCameraStack.pop_back();
        if (voCameraModifier1* top = GetTopCamera())
            top->Push(IRecenter());
        return;
    }
    if (IsFirstPersonBrain(camBrain))
        IFreezeForFirstPerson();
    // A camera below the top leaves without a transition, since the top keeps control. The lowest
    // matching entry goes: popping A from (A, B, A, C) leaves (B, A, C).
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
    // The blend back starts from the camera that has just left, so it is remembered before
    // StartTransition runs.
    fPrevCam = cam;
    if (std::optional<CamTrans> rule = ChooseRule(next, cam))
        StartTransition(*rule);
    else if (IsAvatarBrain(nextBrain) || IsAvatarBrain(camBrain))
        StartTransition(DefaultRule(next, false));
    else
        StartTransition(DefaultRule(next, true));
    // After a cut fTransPos is 0 and the new top sets the field of view at once; during a blend
    // the transition camera is in charge of it.
    if (fTransPos != 2)
        SetFOV(GetTopCamera());
}

// Builds a temporary brain for the transition camera that travels to the top of the stack. Without
// a top camera or a transition camera nothing changes. A blend already running is either ended or
// replaced, never stacked.
void voVirtualCam1::StartTransition(const CamTrans& rule) {
    voCameraModifier1* next = GetTopCamera();
    if (!next || !fTransitionCamera)
        return;
    voCameraBrain1* nextBrain = next->GetBrain();
    // An animated camera is cut to whatever the rule says. The pan limits are then taken from the
    // new brain directly.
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
    // The first-person view stays in front of the stack, so a change beneath it needs no blend and
    // one still running is dropped.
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
        // The offsets, flags and subject are copied so that the blend aims at the same moving
        // place as the camera it leads to, not at a spot the avatar has since left.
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

    // The target camera may still be on its way to its goal, so it is placed there first and the
    // blend heads for the final position. Without a brain its present position serves.
    if (nextBrain) {
        next->SetFrom(nextBrain->GetGoal());
        next->SetAt(nextBrain->GetPOAGoal());
    }
    blend->SetGoal(next->GetFrom());
    blend->SetPOAGoal(next->GetAt());

    voCameraModifier1* trans = fTransitionCamera.Get();
    // With a blend running, the transition camera also keeps its position, so the new blend starts
    // where the view is now and not at fPrevCam. The old brain is detached before its reference is
    // given up, so the camera never points at a released brain.
    if (voCameraBrain1* old = trans->GetBrain()) {
        // A blend over a blend keeps its speed, so the view does not jerk.
        blend->SetCurSpeeds(old->GetCurCamSpeed(), old->GetCurViewSpeed());
        trans->SetBrain(nullptr);
        old->UnRef();
    } else if (fPrevCam) {
        trans->SetFrom(fPrevCam->GetFrom());
        trans->SetAt(fPrevCam->GetAt());
        // The scene object carrying the transition camera is moved to the same starting place,
        // looking at the old POA with z up.
        if (voSceneObject* target = trans->GetTarget()) {
            crMatrix44 l2w, w2l;
            l2w.Make(trans->GetFrom(), fPrevCam->GetAt(), crVector3(0.f, 0.f, 1.f));
            l2w.GetInverse(&w2l);
            target->SetTransform(l2w, w2l);
        }
        if (fPrevCam->GetInSubLastUpdate())
            trans->SetLastSub(fPrevCam->GetLastSubPos(), fPrevCam->GetLastSubPOA());
    }
    // At most one of the two cuts can be set here, since a full cut returned above. With fCutPos
    // alone the position jumps and the POA still glides. The next camera's own brain gets the
    // one-time flag for the same half.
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
        // Measures the half that still glides. From (0, 0, 0) to (30, 40, 0) the distance is 50,
        // so at a velocity of 25 the field of view takes 50 / 25 = 2 to change.
        const float d = rule.fCutPos ? Dist(trans->GetAt(), next->GetAt())
                                     : Dist(trans->GetFrom(), next->GetFrom());
        // With nothing to travel the field of view simply follows the
        // camera once it is in control; a zero duration has no rate.
        if (d > 0.f && blend->GetVelocity() > 0.f)
            blend->SetFOVGoal(next->GetFOVw(), next->GetFOVh(), d / blend->GetVelocity());
    }
    StartInterpPanLimits();
    // Set last: from here on GetCurrentCamera yields the transition camera, which now has its
    // brain, position and goal.
    fTransPos = 2;
}

// Can be called with no blend running. The brain was made with new in StartTransition, and UnRef
// gives up that reference.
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
    // The stack is empty at this point, so PushCamera adds the camera without a transition and
    // leaves a pending kCutNextTrans untouched.
    if (voCameraModifier1* cam = IDefaultCamera())
        PushCamera(cam, false);
}

void voVirtualCam1::PushThirdPerson() {
    if (!fThirdPersonCam) {
        FirstPersonOverride();
        return;
    }
    // Leaves the first-person camera at the bottom with the third-person one over it, reached by a
    // cut. Setting kRender also lets FirstPersonOverride act again.
    ClearStack();
    SetFlag(kCutNextTrans);
    SetFlag(kRender);
    PushCamera(fThirdPersonCam, false);
}

void voVirtualCam1::RebuildStack(const voKey& key) {
    // A lone first-person camera is what ClearStack leaves behind, so it is dropped to keep it
    // from ending up beneath the linked camera. Any other stack stays.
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
    // The camera is appended without Push or transition; fForceCutOnce below makes the next update
    // jump to it.
    if (cam)
        AddCameraToStack(cam);
    else
        PushThirdPerson();
    // A player who linked out in first person keeps the avatar hidden.
    if (!HasFlag(kFirstPersonAtLinkOut))
        IShowLocalAvatar();
    fForceCutOnce = true;
}

void voVirtualCam1::Reset() {
    fPythonOverride = nullptr;
    fFirstPersonOverride = nullptr;
    fCamerasLoaded.clear();
    fCameraStack.clear();
    // The drive camera goes in first. Being the only entry, it survives the next push, so with
    // both built-in cameras present the stack reads drive, first person, third person.
    AddCameraToStack(fDriveCamera.Get());
    if (voCameraModifier1* cam = IDefaultCamera())
        PushCamera(cam, false);
    if (fThirdPersonCam)
        PushCamera(fThirdPersonCam, false);
    // Until kRender is set again, FirstPersonOverride ignores its calls.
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
        // Cleared before the test against GetCurrentCamera below, which would otherwise still
        // return the override. If a script override is in control, the field of view is left to
        // it.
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
        // The vertical pan is saved before both pans are centred at 0.5, and comes back on the
        // next entry into first person; the horizontal pan is not kept.
        fRetainedFY = fY;
        fX = fY = 0.5f;
        return;
    }
    // Entering is refused while kFirstPersonEnabled is clear, as it is from the push of a script
    // override until its pop.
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
    // The key has to name the camera modifier itself; unlike in ICameraOf, a scene object carrying
    // one is not accepted. An override already in place is only replaced once the new camera is
    // known.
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
    // The override is not put on the stack, so cameras pushed meanwhile collect beneath it and the
    // top one shows when it is popped.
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
    // Cleared before SetFOV, which follows the camera below only once the override is no longer in
    // control. This part also runs when there was no override to pop.
    fPythonOverride = nullptr;
    SetFlag(kFirstPersonEnabled);
    // A first-person override comes back ahead of the stack, in the same precedence as in
    // GetCurrentCamera.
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
    // A camera that exists is never made twice or pushed again: if its subject differs, the old
    // one is swapped for the new one through a replace reference, and the result is false either
    // way.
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
    // The list takes over the reference from new, so no extra one is added and the brain lives as
    // long as its entry here.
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
    // Both built-in cameras get this limit on both axes: 0.872 radians is about 50 degrees.
    brain->SetXPanLimit(kFirstPersonPitch);
    brain->SetZPanLimit(kFirstPersonPitch);
    if (firstPerson) {
        brain->SetOffset(crVector3(0.f, 0.f, 5.5f));
        brain->SetPOAOffset(crVector3(0.f, -10.f, 5.5f));
        // These are the lasting cut flags, not the one-time ones, so the first-person view does
        // not trail behind the avatar.
        brain->SetFlag(voCameraBrain1::kCutPos);
        brain->SetFlag(voCameraBrain1::kCutPOA);
        PushCamera(cam, false);
    } else {
        // The camera sits 15 away and 10 up and looks at a point 5.5 up, so it looks down by 4.5
        // over 15, about 17 degrees. Only the POA is cut; the position follows with the speeds
        // below.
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
    // Only the local player's own avatar gets built-in cameras; a message about another subject is
    // ignored.
    const voNetClientApp* app = voNetClientApp::GetInstance();
    voSceneObject* subject = msg->GetSubject();
    if (!app || !subject || voSceneObject::ConvertNoRef(app->GetLocalPlayer()) != subject)
        return;
    // The same subject once more: the first-person camera already follows
    // it and so does the rest.
    voCameraModifier1* fp = IDefaultCamera();
    if (fp && fp->GetBrain() && fp->GetBrain()->GetSubject() == subject)
        return;
    // First person is made first, so that the third-person camera is pushed over it and ends up in
    // control.
    IMakeBuiltInCamera(kDefaultCameraMod1_KEY, subject, true);
    IMakeBuiltInCamera(kBuiltIn3rdPersonCamera_KEY, subject, false);
}
