// Voice chat between clients: encoded voice for a list of listeners, and
// the changes to a player's listen list.
#pragma once

#include "voNetMessage/voNetMessage.h"
#include "voNetMessage/voNetMsgHelpers.h"

#include <cstdint>
#include <string>

class voNetMsgVoice : public voNetMessage {
    VO_NETMSG_CREATABLE(voNetMsgVoice, voNetMessage)
    VO_NETMSG_VERSIONED
public:
    enum ContentFlags { kDead_FrameSize = 0, kReceivers, kVoiceFlags, kVoiceData };

    // After the header: u8 voice flags, u8 frame count, the voice bytes as
    // a message string (u16 count: data beyond 65535 bytes is not sent),
    // the receivers.
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;
    ST::string AsString() const override;
    bool NeedsBroadcast() const override { return true; }

    // The codec of the data (3 Speex, 5 Opus); separate from the header's
    // flag word.
    uint8_t GetVoiceFlags() const { return fFlags; }
    void SetVoiceFlags(uint8_t flags) { fFlags = flags; }
    uint8_t GetNumFrames() const { return fNumFrames; }
    void SetNumFrames(uint8_t frames) { fNumFrames = frames; }
    const std::string& GetVoiceData() const { return fVoiceData; }
    void SetVoiceData(const void* data, size_t len) {
        fVoiceData.assign(static_cast<const char*>(data), len);
    }
    voNetMsgReceiversListHelper* Receivers() { return &fReceivers; }
    const voNetMsgReceiversListHelper* Receivers() const { return &fReceivers; }

protected:
    const voCreatable* IEmbeddedRecord(uint16_t index) const {
        return index == voNetMsgReceiversListHelperIDX ? &fReceivers : nullptr;
    }
    // The receivers and the frame count are not part of the versioned form.
    bool IReadVer(crStream* stream, crResMgr* mgr);
    void IWriteVer(crStream* stream, crResMgr* mgr);

private:
    uint8_t fFlags = 0;     // codec of the data
    uint8_t fNumFrames = 0; // encoded frames in the data
    std::string fVoiceData; // the encoded voice
    voNetMsgReceiversListHelper fReceivers;
};

// A player added to or removed from the listen list.
class voNetMsgListenListUpdate : public voNetMessage {
    VO_NETMSG_CREATABLE(voNetMsgListenListUpdate, voNetMessage)
public:
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;
    bool NeedsBroadcast() const override { return true; }

    voNetMsgReceiversListHelper* Receivers() { return &fReceivers; }
    const voNetMsgReceiversListHelper* Receivers() const { return &fReceivers; }
    bool GetAdding() const { return fAdding; }
    void SetAdding(bool adding) { fAdding = adding; }

protected:
    const voCreatable* IEmbeddedRecord(uint16_t index) const {
        return index == voNetMsgReceiversListHelperIDX ? &fReceivers : nullptr;
    }

private:
    voNetMsgReceiversListHelper fReceivers;
    bool fAdding = false; // true: add; false: remove
};
