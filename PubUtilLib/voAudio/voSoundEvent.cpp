/*
 * Keeps a reference-counted list of callback messages and sends them when asked. An ending flag
 * sits at the same index in a second list, so both must grow and shrink together. A message out of
 * repeats is sent once more, and the owner is then asked to remove it.
 */
#include "voAudio/voSoundEvent.h"

#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "voAudio/voSound.h"

voSoundEvent::~voSoundEvent() {
    for (voEventCallbackMsg* msg : fCallbacks)
        msg->UnRef();
}

void voSoundEvent::AddCallback(voEventCallbackMsg* msg) {
    msg->Ref();
    fCallbacks.push_back(msg);
    fCallbackEndingFlags.push_back(0);
}

// Drops the first match and the one reference AddCallback took, so a message added twice needs two
// calls.
bool voSoundEvent::RemoveCallback(voEventCallbackMsg* msg) {
    for (size_t i = 0; i < fCallbacks.size(); ++i) {
        if (fCallbacks[i] == msg) {
            fCallbacks.erase(fCallbacks.begin() + ptrdiff_t(i));
            fCallbackEndingFlags.erase(fCallbackEndingFlags.begin() + ptrdiff_t(i));
            msg->UnRef();
            return true;
        }
    }
    return false;
}

voSoundEvent::Types voSoundEvent::GetTypeFromCallbackMsg(const voEventCallbackMsg* msg) {
    switch (msg->GetEvent()) {
    case voEventCallbackMsg::kStart:
        return kStart;
    case voEventCallbackMsg::kTime:
        return kTime;
    case voEventCallbackMsg::kLoop:
        return kLoop;
    default: // kStop, kReverse and every event past kLoop
        return kStop;
    }
}

void voSoundEvent::SendCallbacks() {
    for (size_t j = fCallbacks.size(); j-- > 0;) {
        voEventCallbackMsg* msg = fCallbacks[j];
        // Only the owning client sends networked callbacks.
        if (msg->HasBCastFlag(voMessage::kNetPropagate) && fOwner && fOwner->IsLocallyOwned() != 1)
            continue;
        // Already sent for the last time and only waiting for its removal.
        if (fCallbackEndingFlags[j])
            continue;
        // A count of 2 gives three sends, at 2, 1 and 0, the last one with the removal request. A
        // negative count is never lowered, so it keeps repeating.
        if (msg->GetRepeats() != 0) {
            if (msg->GetRepeats() > 0)
                msg->SetRepeats(int16_t(msg->GetRepeats() - 1));
            msg->Ref();
            msg->Send(voKey(), true);
            continue;
        }
        // The last firing: send it, then ask the sound to drop the callback.
        voSoundMsg* remove = new voSoundMsg;
        if (fOwner)
            remove->AddReceiver(fOwner->GetKey());
        remove->SetBCastFlag(voMessage::kLocalPropagate, true);
        remove->SetCmd(voSoundMsg::kRemoveCallbacks);
        remove->AddCallback(msg);
        msg->Ref();
        msg->Send(voKey(), true);
        remove->Send(voKey(), true);
        fCallbackEndingFlags[j] = 0xFF;
    }
}
