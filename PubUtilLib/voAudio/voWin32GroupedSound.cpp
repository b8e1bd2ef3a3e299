#include "voAudio/voWin32GroupedSound.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnMessage/voSoundMsg.h"
#include "voAudio/voDSoundBuffer.h"
#include "voAudio/voSoundEvent.h"
#include "voAudio/vogAudioSys.h"
#include "voStatusLog/voStatusLog.h"

#include <AL/al.h>

#include <algorithm>
#include <cstring>

// ---- Record ----

bool voWin32GroupedSound::IRead(crStream* stream, crResMgr* mgr) {
    fStartPositions.clear();
    fVolumes.clear();
    if (!voSound::IRead(stream, mgr))
        return false;
    crCheckedReader in(stream);
    uint16_t count = 0;
    if (!in.Byte(&fChannelSelect) || !in.LE16(&count))
        return false;
    // Each sub-sound takes 8 bytes of the record: a count beyond what is
    // left is refused before anything is made.
    if (!in.Fits(count, 8))
        return false;
    fStartPositions.resize(count);
    fVolumes.resize(count);
    for (uint16_t i = 0; i < count; ++i) {
        if (!in.LE32(&fStartPositions[i]) || !in.Float(&fVolumes[i]))
            return false;
    }
    for (size_t i = 1; i < fStartPositions.size(); ++i) {
        if (fStartPositions[i] < fStartPositions[i - 1]) {
            voStatusLog::RefuseRecord(
                ClassName(), ST::format("{}: start positions not ascending", GetKeyName()));
            fFailed = true;
            break;
        }
    }
    return true;
}

void voWin32GroupedSound::IWrite(crStream* stream, crResMgr* mgr) {
    voSound::IWrite(stream, mgr);
    stream->WriteByte(fChannelSelect);
    stream->WriteLE16(uint16_t(fStartPositions.size()));
    for (size_t i = 0; i < fStartPositions.size(); ++i) {
        stream->WriteLE32(fStartPositions[i]);
        stream->WriteLEFloat(fVolumes[i]);
    }
}

void voWin32GroupedSound::SetPositionArray(uint16_t count, const uint32_t* starts,
                                           const float* volumes) {
    fStartPositions.assign(starts, starts + count);
    fVolumes.assign(volumes, volumes + count);
}

// ---- Sub-sounds ----

bool voWin32GroupedSound::IPositionsFit(uint32_t dataLength, uint32_t blockAlign) {
    const char* fault = nullptr;
    for (size_t i = 0; i < fStartPositions.size() && !fault; ++i) {
        if (i > 0 && fStartPositions[i] < fStartPositions[i - 1])
            fault = "start positions not ascending";
        else if (fStartPositions[i] > dataLength)
            fault = "start position beyond the data";
        else if (blockAlign && fStartPositions[i] % blockAlign != 0)
            fault = "start position not on a whole frame";
    }
    if (!fault)
        return true;
    voStatusLog::RefuseRecord(ClassName(), ST::format("{}: {}", GetKeyName(), fault));
    fFailed = true;
    return false;
}

uint32_t voWin32GroupedSound::IGetSoundbyteLength(uint16_t index) const {
    if (index >= fStartPositions.size())
        return 0;
    if (index + 1u == fStartPositions.size()) {
        const uint32_t length = fDataBuffer ? fDataBuffer->GetDataLength() : 0;
        return length > fStartPositions[index] ? length - fStartPositions[index] : 0;
    }
    return fStartPositions[index + 1] - fStartPositions[index];
}

double voWin32GroupedSound::GetLength() {
    if (!fDataBuffer || fCurrentSound >= fStartPositions.size())
        return 0.0;
    return GetSoundLength(int16_t(fCurrentSound));
}

float voWin32GroupedSound::GetSoundLength(int16_t index) {
    const uint32_t perSec = fDataBuffer ? fDataBuffer->GetHeader().fAvgBytesPerSec : 0;
    if (!perSec)
        return 0.f;
    return float(IGetSoundbyteLength(uint16_t(index))) / float(perSec);
}

void* voWin32GroupedSound::IGetDataPointer() const {
    if (!fDataBuffer || !fDataBuffer->GetData() || fCurrentSound >= fStartPositions.size())
        return nullptr;
    return fDataBuffer->GetData() + fStartPositions[fCurrentSound];
}

uint32_t voWin32GroupedSound::IGetDataLength() const {
    return fDataBuffer ? fCurrentSoundLength : 0;
}

bool voWin32GroupedSound::LoadSound(bool is3D) {
    if (!ICanLoad())
        return false;
    bool result = false;
    if (!IPreLoad(&result))
        return result;

    voWAVHeader format = fDataBuffer->GetHeader();
    const uint32_t dataLength = fDataBuffer->GetDataLength();
    if (!IPositionsFit(dataLength, format.fBlockAlign))
        return false;
    SetProperty(kPropIs3DSound, is3D);

    uint32_t size = 0;
    for (size_t i = 0; i < fStartPositions.size(); ++i)
        size = std::max(size, IGetSoundbyteLength(uint16_t(i)));
    if (format.fBlockAlign)
        size -= size % format.fBlockAlign;
    if (is3D && format.fNumChannels > 1) {
        const uint16_t channels = format.fNumChannels;
        size /= channels;
        format.fBlockAlign /= channels;
        format.fAvgBytesPerSec /= channels;
        format.fNumChannels = 1;
    }
    fNumDestChannels = uint8_t(format.fNumChannels);
    fNumDestBytesPerSample = uint8_t(format.fBlockAlign);

    fDSoundBuffer =
        new voDSoundBuffer(size, format, is3D, IsPropertySet(kPropLooping), true, false);
    IRefreshEAXSettings(true);
    // A stop frees the device buffer when loading on demand, so the next
    // play loads again: keep the sub-sound selected before, or the first.
    // Selecting here does not stop the sound, which would free the new buffer.
    ISelect(fCurrentSound < fStartPositions.size() ? fCurrentSound : 0);

    const bool hasName = fDataBuffer->GetFileName().IsValid();
    const ST::string fileName = hasName ? fDataBuffer->GetFileName().AsString() : ST::string();
    const ST::string text = ST::format("   Grouped {} {} allocated ({} msec).",
                                       hasName ? "file" : "buffer", fileName, 0);
    IPrintDbgMessage(text.c_str());
    if (!GetKeyName().contains("Footstep"))
        voStatusLog::AddLineSF("audioTimes.log", "{} ({})", text, GetKeyName());

    fTotalBytes = size;
    // The sub-sounds are copied to the device as they are selected, so the
    // sample data stays in memory.
    return true;
}

void voWin32GroupedSound::IFillCurrentSound(int16_t index) {
    if (!fDSoundBuffer && vogAudioSys::IsInitialized())
        LoadSound(IsPropertySet(kPropIs3DSound));
    Stop();
    if (index == -1)
        return;
    ISelect(uint16_t(index));
}

void voWin32GroupedSound::ISelect(uint16_t index) {
    fCurrentSound = index;
    if (fCurrentSound >= fStartPositions.size()) {
        fCurrentSound = kNoSound;
        return;
    }
    fCurrentSoundLength = IGetSoundbyteLength(fCurrentSound);
    if (fDataBuffer) {
        const uint32_t perSec = fDataBuffer->GetHeader().fAvgBytesPerSec;
        SetLength(perSec ? double(fCurrentSoundLength / perSec) : 0.0);
    }
    SetVolume(fVolumes[fCurrentSound]);

    // The selected sub-sound's bytes go to the device buffer now.
    const auto* data = static_cast<const uint8_t*>(IGetDataPointer());
    if (fDSoundBuffer && data) {
        const voWAVHeader& head = fDataBuffer->GetHeader();
        uint32_t bytes = IGetDataLength();
        std::vector<uint8_t> mono;
        if (fNumDestChannels == 1 && head.fNumChannels > 1) {
            mono = IOneChannel(data, bytes, head);
            data = mono.data();
            bytes = uint32_t(mono.size());
        }
        bytes = std::min(bytes, fDSoundBuffer->GetBufferSize());
        if (!fDSoundBuffer->FillBuffer(data, bytes, fDSoundBuffer->GetBufferDesc()))
            voStatusLog::AddLineSF("audio.log", "Could not fill grouped sound {}", GetKeyName());
    }
}

void voWin32GroupedSound::IDerivedActuallyPlay() {
    if (!fReallyPlaying) {
        fDSoundBuffer->Play();
        fReallyPlaying = true;
    }
    if (voSoundEvent* event = IFindEvent(voSoundEvent::kStart))
        event->SendCallbacks();
}

bool voWin32GroupedSound::MsgReceive(voMessage* msg) {
    if (auto* sound = voSoundMsg::ConvertNoRef(msg)) {
        if (sound->Cmd(voSoundMsg::kSelectFromGroup)) {
            IFillCurrentSound(int16_t(sound->fIndex));
            return true;
        }
        if (sound->Cmd(voSoundMsg::kPlay)) {
            Play();
            return true;
        }
    }
    return voWin32StaticSound::MsgReceive(msg);
}
