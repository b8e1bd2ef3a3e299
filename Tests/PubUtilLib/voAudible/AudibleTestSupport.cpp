/*
 * Supplies status replies, sound keys and audible records; a record stores sounds only as keys, so
 * each sound comes from the maker registered on its key.
 */
#include "AudibleTestSupport.h"

#include "vnMessage/voSoundMsg.h"

namespace audibletest {

voSoundMsg* DeviceNoteSound::GetStatus(voSoundMsg* asking) {
    // Addressed to the request's sender, or to an empty key when the request is null; returned,
    // not sent.
    auto* reply = new voSoundMsg(GetKey(), asking ? asking->GetSender() : voKey(), nullptr);
    reply->SetCmd(voSoundMsg::kStatusReply);
    reply->fPlaying = IsPlaying();
    return reply;
}

voKey SoundKey(test::TestResMgr& mgr, const char* name) {
    voKey key = mgr.AddKey(name);
    mgr.SetMaker(key, [] { return new DeviceNoteSound; });
    return key;
}

DeviceNoteSound* SoundOf(const voKey& key) {
    // An object of another class also gives null.
    return key ? dynamic_cast<DeviceNoteSound*>(key->ObjectIsLoaded()) : nullptr;
}

void SetAudibleRecord(test::TestResMgr& mgr, const voKey& self, uint16_t classIdx,
                      const std::vector<voKey>& sounds, const voKey& node) {
    crRAMStream out;
    mgr.WriteKey(&out, self);
    // Two sounds give count 2, two keys, then the node.
    out.WriteLE32(static_cast<uint32_t>(sounds.size()));
    for (const voKey& key : sounds)
        mgr.WriteKey(&out, key);
    mgr.WriteKey(&out, node);
    std::vector<uint8_t> bytes(out.GetEOF());
    // Writing left the position at the end.
    out.Rewind();
    out.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    mgr.SetRecord(self, std::move(bytes), test::TestResMgr::FactoryMaker(classIdx));
}

} // namespace audibletest
