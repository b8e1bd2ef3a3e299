/*
 * Plays, stops and adjusts the impact and slide sounds of a surface by sending animation commands
 * to the sound keys. The other surface's group number is the index into each list, and the Has
 * checks guard every lookup, so a group without a sound is passed over silently. Read replaces
 * both lists, and Write stores them in the same order.
 */
#include "voPhysX/voPhysicalSndGroup.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// Sent at once, to the sound alone, from no one.
void SendCmd(const voKey& sound, int cmd, float speed = 0.f) {
    auto* msg = new voAnimCmdMsg(voKey(), sound);
    msg->SetCmd(cmd);
    // The speed argument is used by this command alone; the others leave the message's own value.
    if (cmd == voAnimCmdMsg::kSetSpeed)
        msg->fSpeed = speed;
    msg->Send();
}

// A key in a record takes at least its presence byte.
constexpr uint32_t kMinKeyBytes = 1;

} // namespace

void voPhysicalSndGroup::PlayImpactSound(uint32_t against) {
    if (HasImpactSound(against))
        SendCmd(fImpactSounds[against], voAnimCmdMsg::kContinue);
}

void voPhysicalSndGroup::PlaySlideSound(uint32_t against) {
    if (!HasSlideSound(against))
        return;
    SendCmd(fSlideSounds[against], voAnimCmdMsg::kContinue);
    // One flag serves the whole group, whichever slide sound was started; stopping a slide sound
    // clears it.
    fPlayingSlideSound = true;
}

void voPhysicalSndGroup::StopSlideSound(uint32_t against) {
    if (!HasSlideSound(against))
        return;
    SendCmd(fSlideSounds[against], voAnimCmdMsg::kStop);
    fPlayingSlideSound = false;
}

void voPhysicalSndGroup::SetSlideSoundVolume(uint32_t against, float volume) {
    if (HasSlideSound(against))
        SendCmd(fSlideSounds[against], voAnimCmdMsg::kSetSpeed, volume);
}

void voPhysicalSndGroup::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    // Emptied first, so reading again does not append to old keys and a refused record leaves no
    // sounds.
    fImpactSounds.clear();
    fSlideSounds.clear();
    crCheckedReader in(stream);
    if (!in.LE32(&fGroup)) {
        voStatusLog::RefuseRecord(ClassName(), "record cut short");
        return;
    }
    // Impact sounds come first, then slide sounds, each list behind its own count, as Write lays
    // them out.
    for (std::vector<voKey>* list : {&fImpactSounds, &fSlideSounds}) {
        uint32_t count = 0;
        // The count is checked against the bytes left before reserve, so a damaged count cannot
        // ask for a huge allocation: 1000 keys with 10 bytes left is refused.
        if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
            voStatusLog::RefuseRecord(ClassName(), "sound count larger than the record");
            // A bad second count also drops the impact sounds already read.
            fImpactSounds.clear();
            fSlideSounds.clear();
            return;
        }
        list->reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            list->push_back(mgr->ReadKey(stream));
    }
}

void voPhysicalSndGroup::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    stream->WriteLE32(fGroup);
    for (const std::vector<voKey>* list : {&fImpactSounds, &fSlideSounds}) {
        stream->WriteLE32(uint32_t(list->size()));
        for (const voKey& key : *list)
            mgr->WriteKey(stream, key);
    }
}

bool voPhysicalSndGroup::MsgReceive(voMessage* msg) {
    // A self-destruct gives up the group's own reference; nothing else is
    // for it.
    return crKeyedObject::MsgReceive(msg);
}
