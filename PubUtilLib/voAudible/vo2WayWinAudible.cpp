/*
 * Adds voice playback and microphone recording to an avatar's ordinary sounds. Init creates the
 * voice parts and activates them; from then on transforms and velocities go to the plain sounds
 * first and then to the voice player. Received speech goes straight to the voice player, while
 * messages drive the recorder: frame evaluations update it and the push-to-talk control opens or
 * closes its microphone. The voice parts are created separately, so the methods check for each one
 * before using it.
 */
#include "voAudible/vo2WayWinAudible.h"

#include "crResMgr.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voTimeMsg.h"
#include "voAudio/voSound.h"
#include "voAudio/voVoicePlayer.h"
#include "voAudio/voVoiceRecorder.h"
#include "voAudio/voVoiceSound.h"
#include "voDispatchBase.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voStatusLog/voStatusLog.h"

vo2WayWinAudible::vo2WayWinAudible() = default;

vo2WayWinAudible::~vo2WayWinAudible() {
    // Deactivation comes before the resets because it still uses both voice parts: it stops the
    // player's sound and uses the recorder's presence to decide whether to withdraw from control
    // events.
    DeActivate();
    fVoicePlayer.reset();
    fVoiceRecorder.reset();
}

void vo2WayWinAudible::Init(bool isLocal) {
    // Parts that already exist are kept when Init is called again.
    if (!fVoicePlayer)
        fVoicePlayer = std::make_unique<voVoicePlayer>();
    if (!fVoiceRecorder && isLocal)
        fVoiceRecorder = std::make_unique<voVoiceRecorder>();
    Activate();
}

void vo2WayWinAudible::Activate() {
    if (fActive)
        return;
    IForSounds(-1, [](voSound* s) { s->Activate(false); });
    // The flag is set only where a voice part exists. A call made before Init activates the plain
    // sounds but leaves the flag clear, so the call from Init still gets through.
    if (fVoicePlayer) {
        fVoicePlayer->GetSoundPtr()->Activate(false);
        fActive = true;
    }
    if (fVoiceRecorder) {
        // The input system delivers control events (push-to-talk) to the
        // interfaces that asked for them.
        auto* msg = new voCmdIfaceModMsg;
        msg->SetSender(GetKey());
        msg->SetCmd(voCmdIfaceModMsg::kAdd);
        msg->Send();
        fActive = true;
    }
}

void vo2WayWinAudible::DeActivate() {
    if (!fActive)
        return;
    IForSounds(-1, [](voSound* s) { s->DeActivate(); });
    if (fVoicePlayer) {
        // Deactivating a device sound also frees its device buffers.
        fVoicePlayer->GetSoundPtr()->DeActivate();
        fActive = false;
    }
    if (fVoiceRecorder) {
        // Counterpart of the kAdd message in Activate, sent under the same key.
        auto* msg = new voCmdIfaceModMsg;
        msg->SetSender(GetKey());
        msg->SetCmd(voCmdIfaceModMsg::kRemove);
        msg->Send();
        fActive = false;
    }
}

voAudible& vo2WayWinAudible::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l, int index) {
    voWinAudible::SetTransform(l2w, w2l, index);
    if (fVoicePlayer) {
        // Column 3 of the matrix is the avatar's position, and the height is added to z only: an
        // origin of (10, 20, 5) puts the voice at (10, 20, 11.33). The facing is column 1 negated,
        // so an identity matrix gives (0, -1, 0).
        fVoicePlayer->SetPosition(
            crPoint3(l2w.fMap[0][3], l2w.fMap[1][3], l2w.fMap[2][3] + kVoiceHeight));
        // The device sound hands a source it holds the direction as (x, z, -y).
        fVoicePlayer->SetOrientation(crVector3(-l2w.fMap[0][1], -l2w.fMap[1][1], -l2w.fMap[2][1]));
    }
    return *this;
}

void vo2WayWinAudible::SetVelocity(const crVector3& vel, int index) {
    voWinAudible::SetVelocity(vel, index);
    // The voice sound keeps the velocity; its source gets none.
    if (fVoicePlayer)
        fVoicePlayer->SetVelocity(vel);
}

void vo2WayWinAudible::PlayNetworkedSpeech(const void* data, uint32_t size, int numFrames,
                                           uint8_t flags) {
    if (!fVoicePlayer)
        return;
    const voVoiceSound* sound = fVoicePlayer->GetSoundPtr();
    // This must be read before the data is handed over, because that call can itself start the
    // sound.
    const bool wasPlaying = sound->IsPlaying();
    fVoicePlayer->PlaybackVoiceMessage(data, size, numFrames, flags);
    // One line whenever a player's voice sets in on this avatar (the sound
    // stops after a silence), not one per packet.
    if (!wasPlaying && sound->IsPlaying())
        voStatusLog::AddLineSF("voice.log", "Playing voice on {}",
                               fSceneObj ? fSceneObj->GetUoid().StringIze() : ST::string("?"));
}

bool vo2WayWinAudible::MsgReceive(voMessage* msg) {
    if (voEvalMsg* eval = voEvalMsg::ConvertNoRef(msg)) {
        // With a recorder the evaluation ends here and the base class does not see it; without one
        // it falls through to the base class.
        if (fVoiceRecorder) {
            fVoiceRecorder->Update(eval->DelSeconds());
            return true;
        }
    }
    if (voControlEventMsg* control = voControlEventMsg::ConvertNoRef(msg)) {
        if (control->GetControlCode() == S_PUSH_TO_TALK && fVoiceRecorder)
            fVoiceRecorder->SetMicOpen(control->ControlActivated());
        return true;
    }
    return voWinAudible::MsgReceive(msg);
}

void vo2WayWinAudible::Read(crStream* stream, crResMgr* mgr) {
    voWinAudible::Read(stream, mgr);
    // Registration needs a key to deliver to. It does not depend on a recorder, which Init may
    // create later and whose Update runs only from these messages.
    if (GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
    }
}
