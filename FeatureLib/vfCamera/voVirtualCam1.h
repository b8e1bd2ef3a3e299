// voVirtualCam1: the one object that decides, every frame, where the
// player's view is and hands it to the pipeline.
//
// It keeps a stack of scene cameras (bottom first, the same camera may stand
// in it more than once), chooses the camera in control, lets the player pan
// the view around that camera's line of sight and, once a frame (a camera
// message with kUpdateCameras), updates the cameras and hands view and field
// of view to the pipeline. The client makes the one instance (fInstance),
// gives it the pipeline and registers it for its messages.
//
// It owns the drive camera (no key) and the transition camera (under the
// fixed key kTransitionCamera_KEY) with their brains; it does not own the
// cameras of its stack, on each of which it holds a passive reference so
// that a camera that goes also leaves the stack. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crRefCnt.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <vector>

class voCameraBrain1;
class voCameraBrain1_Drive;
class voCameraModifier1;
struct CamTrans;
class voCameraMsg;
class voControlEventMsg;
class voDebugInputInterface;
class voMouseEventMsg;
class voPipeline;
class voSceneObject;

class voVirtualCam1 : public crKeyedObject {
    VO_CREATABLE(voVirtualCam1, crKeyedObject)
public:
    // Bit numbers of fFlags.
    enum {
        kSetFOV = 0,
        kCutNextTrans = 1,
        kRender = 2,
        kRegionIgnore = 3,
        kFirstPersonEnabled = 4,
        kResponderForced3rd = 5,
        kScriptsForced3rd = 6,
        kScriptsDisabled1st = 7,
        kAvatarWalking = 8,
        kUnPanCamera = 9,
        kInterpPanLimits = 10,
        kFalling = 11,
        kFirstPersonAtLinkOut = 12,
        kJustLinkedIn = 13,
        kFirstPersonUserSelected = 14,
    };
    // Actions (kRefCamera is the reference type of the stack's references).
    enum { kPush = 0, kPop = 1, kReplacement = 2, kBackgroundPop = 3, kRefCamera = 4 };

    // Process-wide settings.
    inline static float fFOVw = 45.f;
    inline static float fFOVh = 33.75f;
    inline static float fAspectRatio = 4.f / 3.f;
    inline static bool fUseAccelOverride = true;
    inline static float fAccel = 50.f;
    inline static float fDecel = 50.f;
    inline static float fVel = 100.f;
    static constexpr float fFallTimerDelay = 0.25f;
    static constexpr float fPanResponseTime = 3.f;
    // How far the first-person view may pitch either way (radians).
    static constexpr float kFirstPersonPitch = 0.872f;
    inline static bool WalkPan3rdPerson = false;
    inline static bool StayInFirstPersonForever = false;

    voVirtualCam1();
    ~voVirtualCam1() override;

    static voVirtualCam1* Instance() { return fInstance; }

    // ---- Cameras ----
    // The camera in control, or null.
    voCameraModifier1* GetCurrentCamera() const;
    voCameraModifier1* GetDriveCamera() const { return fDriveCamera.Get(); }
    voCameraModifier1* GetTransitionCamera() const { return fTransitionCamera.Get(); }
    int GetTransPos() const { return fTransPos; }
    // Appends without any transition or Push.
    void AddCameraToStack(voCameraModifier1* cam);
    size_t GetNumCameras() const { return fCameraStack.size(); }
    voCameraModifier1* GetCameraNumber(size_t i) const { return fCameraStack[i]; }
    voCameraModifier1* GetTopCamera() const {
        return fCameraStack.empty() ? nullptr : fCameraStack.back();
    }
    // ---- Giving and taking control ----
    // Gives control to a camera, blending or cutting by its transition rule
    // for the camera on top; with bDefault it becomes the only entry.
    void PushCamera(voCameraModifier1* cam, bool bDefault);
    // Takes a camera off the stack; the last entry is never removed.
    void PopCamera(voCameraModifier1* cam);
    // Blends (or cuts) to the camera at the top by the rule.
    void StartTransition(const CamTrans& rule);
    void FinishTransition();
    // Empties the stack and pushes the first-person camera.
    void ClearStack();
    // Empties the stack and pushes the built-in third-person camera.
    void PushThirdPerson();
    // After a link: the stack holds the camera the key names (or the
    // third-person camera) and the next update cuts.
    void RebuildStack(const voKey& key);
    // What camera regions ask for: overrides gone, drive camera at the
    // bottom, the built-in cameras pushed over it.
    void Reset();
    // Toggles between first person and the camera on the stack.
    void FirstPersonOverride();
    voCameraModifier1* GetThirdPersonCamera() const { return fThirdPersonCam; }
    voCameraModifier1* GetPrevCamera() const { return fPrevCam; }

    const std::vector<voSceneObject*>& GetCamerasLoaded() const { return fCamerasLoaded; }
    void AddCameraLoaded(voSceneObject* so) { fCamerasLoaded.push_back(so); }
    // Removes every entry of the object.
    void RemoveCameraLoaded(voSceneObject* so);
    voCameraModifier1* GetPythonOverride() const { return fPythonOverride; }
    voCameraModifier1* GetFirstPersonOverride() const { return fFirstPersonOverride; }

    // ---- Field of view ----
    // w is given for a 4:3 window and widened for the current aspect ratio.
    static void SetFOV(float w, float h);
    // Follows the camera's field of view when it is the one in control.
    static void SetFOV(voCameraModifier1* cam);
    // Aspect ratio from the pipeline, the current camera's field of view,
    // then both handed to the pipeline.
    static void Refresh();
    void SetOutputFOV();

    // ---- Panning ----
    void StartUnPan();
    void StartInterpPanLimits();
    float GetXPan() const { return fX; }
    float GetYPan() const { return fY; }
    void SetPan(float x, float y) {
        fX = x;
        fY = y;
    }
    float GetXPanLimit() const { return fXPanLimit; }
    float GetZPanLimit() const { return fZPanLimit; }
    void SetPanLimits(float x, float z) {
        fXPanLimit = x;
        fZPanLimit = z;
    }

    // ---- Output ----
    void SetPipeline(voPipeline* pipe) { fPipe = pipe; }
    voPipeline* GetPipeline() const { return fPipe; }
    const crPoint3& GetCameraPos() const { return fOutputPos; }
    const crPoint3& GetCameraPOA() const { return fOutputPOA; }
    const crVector3& GetCameraUp() const { return fOutputUp; }

    // ---- Flags ----
    bool HasFlag(int bit) const { return fFlags.IsBitSet(static_cast<uint32_t>(bit)); }
    void SetFlag(int bit, bool on = true) { fFlags.SetBit(static_cast<uint32_t>(bit), on); }
    void ClearFlag(int bit) { fFlags.ClearBit(static_cast<uint32_t>(bit)); }
    bool HasMoveFlag(int bit) const { return fMoveFlags.IsBitSet(static_cast<uint32_t>(bit)); }
    void SetForceCutOnce(bool on) { fForceCutOnce = on; }
    bool GetForceCutOnce() const { return fForceCutOnce; }
    void SetFreezeCounter(int n) { fFreezeCounter = n; }
    void SetFadeCounter(int n) { fFadeCounter = n; }
    int GetFreezeCounter() const { return fFreezeCounter; }
    int GetFadeCounter() const { return fFadeCounter; }

    // ---- Messages ----
    bool MsgReceive(voMessage* msg) override;

private:
    void IUpdate();
    void IOutputView();
    // The enable message that shows the local player's avatar again.
    void IShowLocalAvatar();
    void IHandleCameraMsg(voCameraMsg* msg);
    void IHandleControlEvent(voControlEventMsg* msg);
    void IHandleMouse(voMouseEventMsg* msg);
    // A camera push, pop or override that names another player as its
    // triggerer, or that came from another client without naming ours, is
    // not ours to act on.
    bool IAcceptsTriggerer(const voCameraMsg* msg) const;
    // The camera a message names: a camera modifier, or the first one of a
    // scene object.
    static voCameraModifier1* ICameraOf(const voKey& key);
    void IRemoveFromStack(crKeyedObject* cam);
    // The camera registered as the first-person camera, or null.
    static voCameraModifier1* IDefaultCamera();
    bool IRecenter() const { return !HasFlag(kAvatarWalking); }
    // Leaving first person: two frames without output, then the avatar is
    // shown again.
    void IFreezeForFirstPerson() {
        fFreezeCounter = 2;
        fFadeCounter = 1;
    }
    // The camera taking control takes over the faded subject of the camera
    // losing it, or the subject is faded back in.
    void IHandOverFade(voCameraModifier1* from, voCameraModifier1* to);
    void IPythonOverridePush(voCameraMsg* msg, bool cut);
    void IPythonOverridePop(voCameraMsg* msg);
    void ICreateDefaultCameras(voCameraMsg* msg);
    // Makes (or re-aims) one built-in camera for the subject; true when it
    // was made.
    bool IMakeBuiltInCamera(int fixedKey, voSceneObject* subject, bool firstPerson);
    // Tells the avatar's input whether the view is in third person.
    void ITellInputThirdPerson(bool thirdPerson);

    voPipeline* fPipe = nullptr; // not owned
    crPoint3 fOutputPos{100.f, 100.f, 100.f};
    crPoint3 fOutputPOA;
    crVector3 fOutputUp;
    int fTransPos = 0; // 2 while the transition camera blends
    crRef<voDebugInputInterface> fCameraDriveInterface;
    std::vector<voCameraModifier1*> fCameraStack; // not owned; bottom first
    int fFreezeCounter = 0;
    int fFadeCounter = 0;
    crBitVector fFlags;
    std::vector<voSceneObject*> fCamerasLoaded; // not owned
    crBitVector fMoveFlags;                     // one bit per held control code
    float fX = 0.5f;
    float fY = 0.5f;
    float fXPanLimit = 0.f;
    float fZPanLimit = 0.f;
    float fXPanLimitGoal = 0.f;
    float fZPanLimitGoal = 0.f;
    float fXPanInterpRate = 0.f;
    float fZPanInterpRate = 0.f;
    float fXUnPanRate = 0.f;
    float fZUnPanRate = 0.f;
    float fRetainedFY = 0.5f;
    crRef<voCameraModifier1> fDriveCamera;
    crRef<voCameraModifier1> fTransitionCamera;
    crRef<voCameraBrain1_Drive> fDriveBrain;           // the drive camera's brain
    std::vector<crRef<voCameraBrain1>> fBuiltInBrains; // brains of the built-in cameras
    voCameraModifier1* fPythonOverride = nullptr;      // not owned
    voCameraModifier1* fFirstPersonOverride = nullptr; // not owned
    voCameraModifier1* fPrevCam = nullptr;             // not owned
    voCameraModifier1* fThirdPersonCam = nullptr;      // not owned
    bool fForceCutOnce = false;

    inline static voVirtualCam1* fInstance = nullptr;
};
