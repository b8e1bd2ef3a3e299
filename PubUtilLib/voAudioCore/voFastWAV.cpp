/*
 * Parses a RIFF/WAVE file once, in the constructor, then serves byte reads from its data chunk.
 * IOpen fills the offsets, sizes and headers that later calls rely on; a failure there ends in
 * Close, and a null fFileHandle is what marks the reader invalid. Callers count bytes of the
 * delivered stream while fCurrDataPos counts bytes of the file's interleaved data, so SetPosition,
 * Read and NumBytesLeft convert through fChannelAdjust.
 */
#include "voAudioCore/voFastWAV.h"

#include "CoreLib/crByteOrder.h"
#include "CoreLib/voFileSystem.h"

#include <climits>
#include <cstring>

voFastWAV::voFastWAV(const voFileName& path, voAudioCore::ChannelSelect whichChannel)
    : fFilename(path), fWhichChannel(whichChannel) {
    if (!IOpen())
        Close();
}

voFastWAV::~voFastWAV() {
    Close();
}

uint32_t voFastWAV::IRead(uint32_t numBytes, void* buffer) {
    return static_cast<uint32_t>(std::fread(buffer, 1, numBytes, fFileHandle));
}

bool voFastWAV::IOpen() {
    fFileHandle = voFileSystem::Open(fFilename, "rb");
    if (!fFileHandle)
        return false;

    uint8_t riff[12];
    if (IRead(12, riff) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    fChunkStart = 12;

    voRIFFChunk chunk;
    if (!ISeekToChunk("fmt ", &chunk))
        return false;
    uint8_t fmt[voWAVHeader::kSize];
    // A longer format chunk is accepted, but only its first kSize bytes are read; the search for
    // the data chunk starts again from fChunkStart, so the unread rest does not matter.
    if (chunk.fSize < voWAVHeader::kSize || IRead(voWAVHeader::kSize, fmt) != voWAVHeader::kSize)
        return false;
    fHeader.FromBytes(fmt);
    if (!fHeader.IsPlayablePCM())
        return false;

    if (!ISeekToChunk("data", &chunk))
        return false;
    long start = std::ftell(fFileHandle);
    if (start < 0 || std::fseek(fFileHandle, 0, SEEK_END) != 0)
        return false;
    long end = std::ftell(fFileHandle);
    if (end < start || end > long(UINT32_MAX))
        return false;
    fDataStartPos = static_cast<uint32_t>(start);
    uint32_t present = static_cast<uint32_t>(end - start);
    uint32_t size = chunk.fSize < present ? chunk.fSize : present;
    // The negated block align is a mask that rounds down to whole frames when the align is a power
    // of two: 1003 bytes at 4 bytes a frame become 1000.
    fDataSize = size & (0u - uint32_t(fHeader.fBlockAlign));

    // A channel of a mono file is the file itself.
    if (fWhichChannel != voAudioCore::kAll && fHeader.fNumChannels == 2) {
        fFakeHeader = fHeader.HalvedForChannel();
        fChannelAdjust = 2;
        fChannelOffset = fWhichChannel == voAudioCore::kRight ? 1 : 0;
    } else {
        fFakeHeader = fHeader;
        fChannelAdjust = 1;
        fChannelOffset = 0;
    }
    return SetPosition(0);
}

// Starts from the first chunk on each call, so the chunks may come in any order. The walk ends
// because each step moves at least 8 bytes on and a short header read at the end of the file gives
// false.
bool voFastWAV::ISeekToChunk(const char id[4], voRIFFChunk* chunk) {
    // Kept in 64 bits, as a stated size near 4 GB would wrap a 32-bit position. A 5-byte chunk at
    // 12 puts the next one at 12 + 8 + 5 + 1 = 26.
    uint64_t pos = fChunkStart;
    for (;;) {
        if (pos > uint64_t(LONG_MAX) || std::fseek(fFileHandle, long(pos), SEEK_SET) != 0)
            return false;
        uint8_t head[8];
        if (IRead(8, head) != 8)
            return false;
        std::memcpy(chunk->fID, head, 4);
        chunk->fSize = crByteOrder::GetLE32(head + 4);
        if (std::memcmp(chunk->fID, id, 4) == 0)
            return true;
        // Chunks are padded to an even length.
        pos += 8 + uint64_t(chunk->fSize) + (chunk->fSize & 1);
    }
}

float voFastWAV::GetLengthInSecs() {
    if (fFakeHeader.fAvgBytesPerSec == 0)
        return 0.f;
    return float(GetDataSize()) / float(fFakeHeader.fAvgBytesPerSec);
}

uint32_t voFastWAV::NumBytesLeft() {
    if (fCurrDataPos >= fDataSize)
        return 0;
    return (fDataSize - fCurrDataPos) / fChannelAdjust;
}

// Reopens after Close without parsing again: the offsets and headers found by IOpen are reused,
// and reading restarts at the first delivered byte.
void voFastWAV::Open() {
    if (fFileHandle)
        return;
    fFileHandle = voFileSystem::Open(fFilename, "rb");
    if (fFileHandle)
        SetPosition(0);
}

void voFastWAV::Close() {
    if (fFileHandle) {
        std::fclose(fFileHandle);
        fFileHandle = nullptr;
    }
}

bool voFastWAV::SetPosition(uint32_t position) {
    if (!fFileHandle)
        return false;
    // Right channel of 16-bit stereo, position 6: 4 * 1 / 2 + 6 * 2 = 14, which is the right half
    // of the frame starting at 12.
    uint64_t pos = uint64_t(fHeader.fBlockAlign) * fChannelOffset / fChannelAdjust +
                   uint64_t(position) * fChannelAdjust;
    if (pos > UINT32_MAX)
        return false;
    fCurrDataPos = static_cast<uint32_t>(pos);
    uint64_t filePos = uint64_t(fDataStartPos) + fCurrDataPos;
    return filePos <= uint64_t(LONG_MAX) && std::fseek(fFileHandle, long(filePos), SEEK_SET) == 0;
}

bool voFastWAV::Read(uint32_t numBytes, void* buffer) {
    if (!fFileHandle)
        return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (fChannelAdjust == 1) {
        uint32_t got = IRead(numBytes, out);
        fCurrDataPos += got;
        return got == numBytes;
    }

    // One sample of the selected channel, then skip the other's.
    const uint32_t sampleSize = fHeader.fBlockAlign / fChannelAdjust;
    uint8_t scratch[32];
    uint32_t limit = numBytes;
    // The right channel starts half a frame in, so its last sample ends the data with nothing
    // after it to skip. With 8 data bytes at 4 a frame, Read(4) from position 2 gives 4 * 2 + 2 =
    // 10 > 8: the loop stops after 2 bytes and the tail below reads the last 2.
    if (uint64_t(fDataSize) < uint64_t(numBytes) * fChannelAdjust + fCurrDataPos)
        limit = numBytes >= sampleSize ? numBytes - sampleSize : 0;
    uint32_t delivered = 0;
    while (delivered < limit && limit - delivered >= sampleSize) {
        if (IRead(sampleSize, out + delivered) != sampleSize)
            return false;
        if (IRead(sampleSize, scratch) != sampleSize)
            return false;
        delivered += sampleSize;
        fCurrDataPos += sampleSize * fChannelAdjust;
    }
    if (delivered < numBytes) {
        // The last sample of the stream has no partner to skip.
        uint32_t rest = numBytes - delivered;
        if (rest > sampleSize || IRead(rest, out + delivered) != rest)
            return false;
        fCurrDataPos += rest;
    }
    return true;
}
