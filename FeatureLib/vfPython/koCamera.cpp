/*
 * Steers the virtual camera in two ways. The commands build a message, address it to the key in
 * fTheCam and hand it to vogDispatch; the queries and switches resolve that key through ILoadedCam
 * at each call, then work on the current camera or on static members of voVirtualCam1. With no
 * key, Save and Restore fall back to a broadcast, RefreshFOV sends without a receiver, and the
 * other commands return before creating a message. The aspect ratio pair is static and needs
 * neither the key nor a koCamera.
 */
#include "vfPython/koCamera.h"

#include "crResMgr.h"
#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfCamera/voVirtualCam1.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "vogDispatch.h"

koCamera::koCamera() {
    if (crResMgr* mgr = crgResMgr::ResMgr())
        fTheCam = mgr->FindKey(voUoid(kVirtualCamera1_KEY));
}

namespace {

// A camera message of the default construction, from the sender.
voCameraMsg* INewCameraMsg(const voKey& sender) {
    auto* msg = new voCameraMsg;
    if (sender)
        msg->SetSender(sender);
    return msg;
}

void IRegionPush(const koCamera& self, const voKey& cam, bool trigger) {
    voCameraMsg* msg = INewCameraMsg(self.fSender);
    if (self.fTheCam)
        msg->AddReceiver(self.fTheCam);
    else
        msg->SetBCastFlag(voMessage::kBCastByType);
    if (trigger)
        msg->SetCmd(voCameraMsg::kResponderTrigger);
    // Commands accumulate in the message: Save sends kResponderTrigger together with
    // kRegionPushCamera, Restore sends kRegionPushCamera alone.
    msg->SetCmd(voCameraMsg::kRegionPushCamera);
    msg->SetNewCam(cam);
    vogDispatch::MsgSend(msg);
}

} // namespace

// ---- Camera stack, by message ----

void koCamera::Save(const voKey& cam) const {
    IRegionPush(*this, cam, true);
}

void koCamera::Restore(const voKey& cam) const {
    // Seeing neither kEntering nor kResponderTrigger, the camera pops it.
    IRegionPush(*this, cam, false);
}

void koCamera::Set(const voKey& cam, double time, bool save) const {
    if (!fTheCam)
        return;
    voCameraMsg* msg = INewCameraMsg(fSender);
    msg->SetCmd(voCameraMsg::kTransitionTo);
    // kPush joins kTransitionTo, so a saved transition carries both commands.
    if (save)
        msg->SetCmd(voCameraMsg::kPush);
    msg->SetNewCam(cam);
    msg->SetTransTime(time);
    msg->AddReceiver(fTheCam);
    vogDispatch::MsgSend(msg);
}

void koCamera::ControlKey(int32_t controlKey, bool activated) const {
    if (!fTheCam)
        return;
    auto* msg = new voControlEventMsg;
    if (fSender)
        msg->SetSender(fSender);
    msg->SetControlCode(controlKey);
    msg->SetControlActivated(activated);
    msg->AddReceiver(fTheCam);
    vogDispatch::MsgSend(msg);
}

void koCamera::SetEnableFirstPersonOverride(bool state) const {
    if (!fTheCam)
        return;
    voCameraMsg* msg = INewCameraMsg(fSender);
    msg->SetCmd(voCameraMsg::kPythonSetFirstPersonOverrideEnable);
    msg->SetActivated(state);
    msg->AddReceiver(fTheCam);
    vogDispatch::MsgSend(msg);
}

void koCamera::UndoFirstPerson() const {
    if (!fTheCam)
        return;
    voCameraMsg* msg = INewCameraMsg(fSender);
    msg->SetCmd(voCameraMsg::kPythonUndoFirstPerson);
    msg->AddReceiver(fTheCam);
    vogDispatch::MsgSend(msg);
}

void koCamera::RefreshFOV() const {
    // Without the camera's key the message reaches nobody.
    voCameraMsg* msg = INewCameraMsg(fSender);
    msg->SetCmd(voCameraMsg::kRefreshFOV);
    if (fTheCam)
        msg->AddReceiver(fTheCam);
    vogDispatch::MsgSend(msg);
}

// ---- Read and changed directly ----

voVirtualCam1* koCamera::ILoadedCam() const {
    // The lookup takes no reference, so the pointer is for use within the calling method and not
    // for keeping.
    return fTheCam ? voVirtualCam1::ConvertNoRef(fTheCam->ObjectIsLoaded()) : nullptr;
}

// A result of 0 stands for a missing link in the chain: no key, no loaded virtual camera or no
// current camera.
float koCamera::GetFOV() const {
    voVirtualCam1* vcam = ILoadedCam();
    voCameraModifier1* cur = vcam ? vcam->GetCurrentCamera() : nullptr;
    return cur ? cur->GetFOVh() : 0.f;
}

void koCamera::SetFOV(float fov, double time) const {
    voVirtualCam1* vcam = ILoadedCam();
    voCameraModifier1* cur = vcam ? vcam->GetCurrentCamera() : nullptr;
    // The goal goes to the current camera's brain, so a camera without one ignores the call.
    if (voCameraBrain1* brain = cur ? cur->GetBrain() : nullptr)
        brain->SetFOVGoal(0.f, fov, time);
}

// The static flag works in reverse: a smoother camera means the acceleration override is off.
// Passing true leaves fVel, fAccel and fDecel at their last values, while passing false rewrites
// them to 100, 50 and 50.
void koCamera::SetSmootherCam(bool state) const {
    if (!ILoadedCam())
        return;
    if (state) {
        voVirtualCam1::fUseAccelOverride = false;
    } else {
        voVirtualCam1::fUseAccelOverride = true;
        voVirtualCam1::fVel = 100.f;
        voVirtualCam1::fAccel = 50.f;
        voVirtualCam1::fDecel = 50.f;
    }
}

bool koCamera::IsSmootherCam() const {
    return ILoadedCam() && !voVirtualCam1::fUseAccelOverride;
}

// The loaded camera only gates the write. The flag is static, so it outlives that camera, though
// the getter reports false while none is loaded.
void koCamera::SetWalkAndVerticalPan(bool state) const {
    if (ILoadedCam())
        voVirtualCam1::WalkPan3rdPerson = state;
}

bool koCamera::IsWalkAndVerticalPan() const {
    return ILoadedCam() && voVirtualCam1::WalkPan3rdPerson;
}

void koCamera::SetStayInFirstPerson(bool state) const {
    if (ILoadedCam())
        voVirtualCam1::StayInFirstPersonForever = state;
}

bool koCamera::IsStayInFirstPerson() const {
    return ILoadedCam() && voVirtualCam1::StayInFirstPersonForever;
}

float koCamera::GetAspectRatio() {
    return voVirtualCam1::fAspectRatio;
}

// The ratio is stored even when there is no virtual camera; only the field of view update depends
// on a current camera.
void koCamera::SetAspectRatio(float aspect) {
    voVirtualCam1::fAspectRatio = aspect;
    // The output field of view follows the new ratio.
    voVirtualCam1* vcam = voVirtualCam1::Instance();
    if (voCameraModifier1* cur = vcam ? vcam->GetCurrentCamera() : nullptr)
        voVirtualCam1::SetFOV(cur->GetFOVw(), cur->GetFOVh());
}
