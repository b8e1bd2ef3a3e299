#include "voNetMessage/voNetMsgVoice.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnMessage/voMessage.h"

namespace {

// The voice data as a message string: u16 count, then that many bytes;
// longer data sends the low 16 bits of its length and that many bytes.
void PokeData(crStream* stream, const std::string& data) {
    const auto len = static_cast<uint16_t>(data.size());
    stream->WriteLE16(len);
    if (len)
        stream->Write(len, data.data());
}

// False when the count or the bytes are cut short. (A count larger than the
// bytes left is refused rather than read as empty data: the receivers that
// follow would otherwise be read from the voice bytes.)
bool PeekData(crStream* stream, std::string* data) {
    crCheckedReader in(stream);
    uint16_t len = 0;
    if (!in.LE16(&len) || !in.Fits(len, 1))
        return false;
    data->resize(len);
    return len == 0 || in.Bytes(len, data->data());
}

} // namespace

// ===========================================================================
// voNetMsgVoice

int voNetMsgVoice::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMessage::IPokeBuffer(stream, peekOptions);
    stream->WriteByte(fFlags);
    stream->WriteByte(fNumFrames);
    PokeData(stream, fVoiceData);
    return fReceivers.Poke(stream, peekOptions);
}

int voNetMsgVoice::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMessage::IPeekBuffer(stream, peekOptions))
        return 0;
    crCheckedReader in(stream);
    if (!in.Byte(&fFlags) || !in.Byte(&fNumFrames) || !PeekData(stream, &fVoiceData))
        return IRefuse("the voice record is cut short");
    return fReceivers.Peek(stream, peekOptions);
}

void voNetMsgVoice::IWriteVer(crStream* stream, crResMgr* mgr) {
    voNetMessage::IWriteVer(stream, mgr);
    IWriteContentBits(stream, {kReceivers, kVoiceFlags, kVoiceData});
    stream->WriteByte(fFlags);
    PokeData(stream, fVoiceData);
}

bool voNetMsgVoice::IReadVer(crStream* stream, crResMgr* mgr) {
    crBitVector bits;
    if (!voNetMessage::IReadVer(stream, mgr) || !IReadContentBits(stream, &bits))
        return false;
    crCheckedReader in(stream);
    uint16_t frameSize = 0; // retired: read and dropped
    if (bits.IsBitSet(kDead_FrameSize) && !in.LE16(&frameSize))
        return IRefuseVer("the voice record is cut short");
    if (bits.IsBitSet(kVoiceFlags) && !in.Byte(&fFlags))
        return IRefuseVer("the voice record is cut short");
    if (bits.IsBitSet(kVoiceData) && !PeekData(stream, &fVoiceData))
        return IRefuseVer("the voice record is cut short");
    return true;
}

ST::string voNetMsgVoice::AsString() const {
    return ST::format("len={}", fVoiceData.size());
}

// ===========================================================================
// voNetMsgListenListUpdate

int voNetMsgListenListUpdate::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMessage::IPokeBuffer(stream, peekOptions);
    stream->WriteBool(fAdding);
    return fReceivers.Poke(stream, peekOptions);
}

int voNetMsgListenListUpdate::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMessage::IPeekBuffer(stream, peekOptions))
        return 0;
    uint8_t adding = 0;
    if (!crCheckedReader(stream).Byte(&adding))
        return IRefuse("the listen-list update is cut short");
    fAdding = adding != 0;
    return fReceivers.Peek(stream, peekOptions);
}
