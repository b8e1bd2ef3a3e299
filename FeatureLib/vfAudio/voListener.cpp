/*
 * Gathers facing, position and velocity in IEval and passes them on only as a complete set.
 * MsgReceive steers this by switching the three ratios between 0 and 1 and by keeping fVCam
 * current. The camera pointer takes a round trip: a voSetListenerMsg makes ISetRef ask for a
 * reference, and the voGenRefMsg that answers it sets fVCam. Until then the camera cannot serve as
 * a source.
 */
#include "vfAudio/voListener.h"

#include "crResMgr.h"
#include "vfCamera/voVirtualCam1.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAudio/vogAudioSys.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voMessage/voListenerMsg.h"
#include "voNetApp.h"

namespace {

// The height of an avatar's ears above its feet.
constexpr float kEarHeight = 6.33f;

} // namespace

bool voListener::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;

    // Stays null while there is no client, no local player or no loaded player object; the camera
    // can still supply facing and position then.
    voSceneObject* refObject = nullptr;
    if (const voNetClientApp* app = voNetClientApp::GetConstInstance()) {
        if (voKey player = app->GetLocalPlayerKey())
            refObject = voSceneObject::ConvertNoRef(player->ObjectIsLoaded());
    }
    if (!refObject && !fVCam)
        return true;
    const voCoordinateInterface* ci = refObject ? refObject->GetCoordinateInterface() : nullptr;

    // Facing: the object looks down its -Y axis with +Z up.
    bool haveFacing = false;
    crVector3 dir, up;
    // The ratios select and do not blend: this class sets them to exactly 0 or 1, so comparing
    // floats for equality works. A chosen source that is missing is not replaced by the other one.
    if (fFacingRatio == 1.f && ci) {
        const crMatrix44& m = ci->GetLocalToWorld();
        // Column 1 of the matrix is the object's Y axis in the world and column 2 its Z axis; an
        // identity matrix gives dir = (0, -1, 0) and up = (0, 0, 1).
        dir = crVector3(-m.fMap[0][1], -m.fMap[1][1], -m.fMap[2][1]);
        up = crVector3(m.fMap[0][2], m.fMap[1][2], m.fMap[2][2]);
        haveFacing = true;
    } else if (fFacingRatio != 1.f && fVCam) {
        dir = fVCam->GetCameraPOA() - fVCam->GetCameraPos();
        up = fVCam->GetCameraUp();
        haveFacing = true;
    }

    bool havePos = false;
    crPoint3 pos;
    if (fPosRatio == 1.f && ci) {
        const crMatrix44& m = ci->GetLocalToWorld();
        // The height is added along the world's Z axis, however the object is tilted: feet at z =
        // 10 put the ears at 16.33.
        pos = crPoint3(m.fMap[0][3], m.fMap[1][3], m.fMap[2][3] + kEarHeight);
        havePos = true;
    } else if (fPosRatio != 1.f && fVCam) {
        pos = fVCam->GetCameraPos();
        havePos = true;
    }

    // Velocity comes only from the avatar's controller; without it the
    // listener is left where it was.
    if (fVelRatio != 1.f || !refObject)
        return true;
    // Reached only with a velocity ratio of 1. It starts at 0, so nothing is passed on until a
    // voSetListenerMsg without kVCam names kVelocity.
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    const voArmatureMod* avatar = avatars ? avatars->GetLocalAvatar() : nullptr;
    crVector3 vel;
    if (!avatar || !avatar->GetControllerLinearVelocity(vel))
        return true;

    // Tested before anything is handed over, so the audio system does not get a new velocity
    // beside an old position or facing.
    if (!haveFacing || !havePos)
        return true;

    auto* msg = new voListenerMsg;
    msg->SetPosition(pos);
    msg->SetDirection(dir);
    msg->SetUp(up);
    msg->SetVelocity(vel);
    msg->SetBCastFlag(voMessage::kBCastByExactType);
    // The audio system is updated before the message goes out, so whoever receives it finds the
    // new state already in place.
    vogAudioSys::SetListenerOrientation(dir, up);
    vogAudioSys::SetListenerPos(pos);
    vogAudioSys::SetListenerVelocity(vel);
    msg->Send();
    return true;
}

void voListener::ISetRef(const voKey& key, bool binding, int type) {
    // A reference links two keys, so without the source's key or the listener's own there is
    // nothing to bind or release.
    if (!key || !GetKey())
        return;
    if (binding) {
        // The type travels in the message and comes back with it, which is how MsgReceive tells
        // the camera from a sound source.
        auto* msg = new voGenRefMsg(GetKey(), voRefMsg::kOnReplace, -1, static_cast<int8_t>(type));
        crgResMgr::SendRef(key, msg, voRefFlags::kPassiveRef);
    } else {
        GetKey()->Release(key);
    }
}

bool voListener::MsgReceive(voMessage* msg) {
    if (voSetListenerMsg* set = voSetListenerMsg::ConvertNoRef(msg)) {
        const uint8_t type = set->GetType();
        // The type is a set of bits: one of them chooses the source and the others name the
        // quantities, so one message can switch several.
        if (type & voSetListenerMsg::kVCam) {
            if (type & voSetListenerMsg::kPosition)
                fPosRatio = 0.f;
            if (type & voSetListenerMsg::kVelocity)
                fVelRatio = 0.f;
            if (type & voSetListenerMsg::kFacing)
                fFacingRatio = 0.f;
            if (fPosRatio == 1.f && fVelRatio == 1.f && fFacingRatio == 1.f) {
                if (fVCam)
                    ISetRef(fVCam->GetKey(), false, kRefVCam);
            } else if (!fVCam) {
                // The pointer is not taken from the instance here, only requested. With no camera
                // yet nothing is asked for, and a later kVCam message tries again.
                if (voVirtualCam1* cam = voVirtualCam1::Instance())
                    ISetRef(cam->GetKey(), true, kRefVCam);
            }
        } else {
            if (type & voSetListenerMsg::kPosition)
                fPosRatio = 1.f;
            if (type & voSetListenerMsg::kVelocity)
                fVelRatio = 1.f;
            if (type & voSetListenerMsg::kFacing)
                fFacingRatio = 1.f;
            if (fPosRatio > 0.f || fVelRatio > 0.f || fFacingRatio > 0.f)
                ISetRef(set->GetSrcKey(), set->IsBinding(), kRefObject);
        }
        return true;
    }

    if (const voEvalMsg* eval = voEvalMsg::ConvertNoRef(msg)) {
        IEval(eval->DSeconds(), eval->DelSeconds(), 0);
        // Runs once, after the first IEval. On a fresh listener position and facing are already at
        // 0, so what these messages add is the request for the camera in the kVCam branch.
        if (fInitMe) {
            // Position and facing follow the camera until told otherwise.
            (new voSetListenerMsg(voSetListenerMsg::kVCam | voSetListenerMsg::kFacing, voKey(),
                                  true))
                ->Send();
            (new voSetListenerMsg(voSetListenerMsg::kVCam | voSetListenerMsg::kPosition, voKey(),
                                  true))
                ->Send();
            fInitMe = false;
        }
        return true;
    }

    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() == kRefVCam) {
            const uint8_t context = ref->GetContext();
            if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
                fVCam = voVirtualCam1::ConvertNoRef(ref->GetRef());
            } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
                // The comparison keeps a late notice about an earlier camera from clearing the
                // pointer to its successor.
                if (ref->GetRef() == fVCam)
                    fVCam = nullptr;
            }
            // Checked after every camera reference message, so a reference that converts to null
            // mutes the audio just as a destroyed camera does.
            if ((fPosRatio < 1.f || fVelRatio < 1.f || fFacingRatio < 1.f) && !fVCam)
                vogAudioSys::SetMuted(true);
        }
        // The object reference only keeps the source loaded.
        return true;
    }

    return voSingleModifier::MsgReceive(msg);
}
