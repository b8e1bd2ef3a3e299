// Camera messages: voCameraMsg carries commands to the virtual camera and the
// camera modifiers (switch, push or pop a camera, transitions and cuts,
// region cameras and points of attention, field of view and zoom, script
// overrides) together with the camera settings that some commands set;
// voCameraTargetFadeMsg and voIfaceFadeAvatarMsg ask the layer animations of
// an avatar to fade it out or in.
//
// The subject and the pipeline a camera message points to are borrowed and
// never streamed; neither is the configuration's camera type. On streams the
// configuration's offset follows its speeds and angles, although it is
// declared before them.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voPipeline;
class voSceneObject;

// The settings a camera command can change.
struct voCameraConfig {
    int32_t fType = 0; // not streamed
    crPoint3 fOffset;
    float fAccel = 0.f; // third person
    float fDecel = 0.f;
    float fVel = 0.f;
    float fFPAccel = 0.f; // first person
    float fFPDecel = 0.f;
    float fFPVel = 0.f;
    float fFOVw = 0.f; // field of view, width and height
    float fFOVh = 0.f;
    bool fWorldspace = false; // the offset is in world space
};

class voCameraMsg : public voMessage {
    VO_CREATABLE(voCameraMsg, voMessage)
public:
    // Command bits (fCmd).
    enum ModCmds {
        kSetSubject = 0,
        kCameraMod = 1,
        kSetAsPrimary = 2,
        kTransitionTo = 3,
        kPush = 4,
        kPop = 5,
        kEntering = 6,
        kCut = 7,
        kResetOnEnter = 8,
        kResetOnExit = 9,
        kChangeParams = 10,
        kWorldspace = 11,
        kCreateNewDefaultCam = 12,
        kRegionPushCamera = 13,
        kRegionPopCamera = 14,
        kRegionPushPOA = 15,
        kRegionPopPOA = 16,
        kFollowLocalPlayer = 17,
        kResponderTrigger = 18,
        kSetFOV = 19,
        kAddFOVKeyframe = 20,
        kStartZoomIn = 21,
        kStartZoomOut = 22,
        kStopZoom = 23,
        kSetAnimated = 24,
        kPythonOverridePush = 25,
        kPythonOverridePop = 26,
        kPythonOverridePushCut = 27,
        kPythonSetFirstPersonOverrideEnable = 28,
        kPythonUndoFirstPerson = 29,
        kUpdateCameras = 30,
        kResponderSetThirdPerson = 31,
        kResponderUndoThirdPerson = 32,
        kNonPhysOn = 33,
        kNonPhysOff = 34,
        kResetPanning = 35,
        kRefreshFOV = 36,
        kNumCmds = 37,
    };

    voCameraMsg() = default;
    voCameraMsg(const voKey& sender, const voKey& receiver, const double* timeStamp = nullptr)
        : voMessage(sender, receiver, timeStamp) {}

    // Commands
    bool Cmd(int n) const { return fCmd.IsBitSet(n); }
    void SetCmd(int n) { fCmd.SetBit(n); }
    void ClearCmd() { fCmd.Clear(); }
    void ClearCmd(int n) { fCmd.ClearBit(n); }

    // The camera concerned and the object that caused the command.
    const voKey& GetNewCam() const { return fNewCam; }
    void SetNewCam(const voKey& cam) { fNewCam = cam; }
    const voKey& GetTriggerer() const { return fTriggerer; }
    void SetTriggerer(const voKey& triggerer) { fTriggerer = triggerer; }

    double GetTransTime() const { return fTransTime; }
    void SetTransTime(double seconds) { fTransTime = seconds; }
    bool GetActivated() const { return fActivated; }
    void SetActivated(bool activated) { fActivated = activated; }

    // Borrowed pointers, valid for the delivery only.
    voSceneObject* GetSubject() const { return fSubject; }
    void SetSubject(voSceneObject* subject) { fSubject = subject; }
    voPipeline* GetPipeline() const { return fPipe; }
    void SetPipeline(voPipeline* pipe) { fPipe = pipe; }

    // The settings, changed in place.
    voCameraConfig& GetConfig() { return fConfig; }
    const voCameraConfig& GetConfig() const { return fConfig; }

    // A new message with every field of this one, base fields included; the
    // caller holds its one reference. A sender that sends one stored message
    // again and again sends a copy each time, so that a send still waiting
    // in the dispatcher keeps the command bits it was sent with.
    voCameraMsg* Copy() const;

    // Record: base record, command bits, f64 transition time, bool
    // activated, new camera key, triggerer key, the configuration's eight
    // floats, its offset, bool world space.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voKey fNewCam;
    voKey fTriggerer;
    double fTransTime = 0.0;
    voSceneObject* fSubject = nullptr; // borrowed; not streamed
    voPipeline* fPipe = nullptr;       // borrowed; not streamed
    voCameraConfig fConfig;
    bool fActivated = false;
    crBitVector fCmd;
};

class voCameraTargetFadeMsg : public voMessage {
    VO_CREATABLE(voCameraTargetFadeMsg, voMessage)
public:
    voCameraTargetFadeMsg() = default;

    // The avatar to fade.
    const voKey& GetSubjectKey() const { return fSubject; }
    void SetSubjectKey(const voKey& subject) { fSubject = subject; }
    // True fades out, false fades in.
    bool FadeOut() const { return fFadeOut; }
    void SetFadeOut(bool fadeOut) { fFadeOut = fadeOut; }

    // Record: base record, subject key, bool fade out.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voKey fSubject;
    bool fFadeOut = false;
};

class voIfaceFadeAvatarMsg : public voMessage {
    VO_CREATABLE(voIfaceFadeAvatarMsg, voMessage)
public:
    voIfaceFadeAvatarMsg() = default;

    // The avatar to fade.
    const voKey& GetSubjectKey() const { return fSubject; }
    void SetSubjectKey(const voKey& subject) { fSubject = subject; }
    // True fades out, false fades in; acted on only while fading is enabled.
    bool FadeOut() const { return fFadeOut; }
    void SetFadeOut(bool fadeOut) { fFadeOut = fadeOut; }
    // Switch interface fading on, or off (which also clears the fade).
    void Enable() { fEnable = true; }
    void Disable() { fDisable = true; }
    bool GetEnable() const { return fEnable; }
    bool GetDisable() const { return fDisable; }

    // Record: base record, subject key, bool fade out, bool enable, bool
    // disable.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voKey fSubject;
    bool fFadeOut = false;
    bool fEnable = false;
    bool fDisable = false;
};
