/*
 * Reads and writes cache files: a 16-byte format header followed by raw samples up to the end of
 * the file. An open handle marks a usable object, so failures while opening close it again, and
 * later reads and writes then deliver nothing.
 */
#include "voAudioCore/voCachedFileReader.h"

#include "CoreLib/voFileSystem.h"

#include <climits>

// The channel is ignored, because the path already names a file that holds just the wanted
// channel.
voCachedFileReader::voCachedFileReader(const voFileName& path, voAudioCore::ChannelSelect)
    : fFilename(path) {
    fFileHandle = voFileSystem::Open(path, "rb");
    if (!fFileHandle)
        return;
    uint8_t head[voWAVHeader::kSize];
    // Stays -1 if the header cannot be read or the seek fails, so those cases are refused by the
    // size check below.
    long end = -1;
    if (std::fread(head, 1, sizeof(head), fFileHandle) == sizeof(head)) {
        fHeader.FromBytes(head);
        if (std::fseek(fFileHandle, 0, SEEK_END) == 0)
            end = std::ftell(fFileHandle);
    }
    if (end < long(voWAVHeader::kSize) || end - long(voWAVHeader::kSize) > long(UINT32_MAX) ||
        !fHeader.IsPlayablePCM() ||
        std::fseek(fFileHandle, long(voWAVHeader::kSize), SEEK_SET) != 0) {
        Close();
        return;
    }
    // The header stores no length, so it comes from the file size: 116 bytes on disk mean 100
    // bytes of samples.
    fDataLength = static_cast<uint32_t>(end - long(voWAVHeader::kSize));
}

voCachedFileReader::~voCachedFileReader() {
    Close();
}

float voCachedFileReader::GetLengthInSecs() {
    if (fHeader.fAvgBytesPerSec == 0)
        return 0.f;
    return float(fDataLength) / float(fHeader.fAvgBytesPerSec);
}

uint32_t voCachedFileReader::NumBytesLeft() {
    // SetPosition accepts positions beyond the data, so the comparison is needed to keep the
    // subtraction from wrapping.
    return fCurPosition < fDataLength ? fDataLength - fCurPosition : 0;
}

void voCachedFileReader::Close() {
    if (fFileHandle) {
        std::fclose(fFileHandle);
        fFileHandle = nullptr;
    }
}

bool voCachedFileReader::SetPosition(uint32_t position) {
    if (!fFileHandle)
        return false;
    fCurPosition = position;
    // Positions count sample bytes, so 4096 lies at file offset 4112.
    return std::fseek(fFileHandle, long(voWAVHeader::kSize) + long(position), SEEK_SET) == 0;
}

bool voCachedFileReader::Read(uint32_t numBytes, void* buffer) {
    if (!fFileHandle)
        return false;
    uint32_t got = static_cast<uint32_t>(std::fread(buffer, 1, numBytes, fFileHandle));
    fCurPosition += got;
    return got == numBytes;
}

// Any file still open is closed first, and "wb" empties an existing file at the path.
bool voCachedFileReader::OpenForWriting(const voFileName& path, const voWAVHeader& header) {
    Close();
    fHeader = header;
    fDataLength = 0;
    fCurPosition = 0;
    fFilename = path;
    fFileHandle = voFileSystem::Open(path, "wb");
    if (!fFileHandle)
        return false;
    uint8_t head[voWAVHeader::kSize];
    header.ToBytes(head);
    if (std::fwrite(head, 1, sizeof(head), fFileHandle) != sizeof(head))
        Close();
    return fFileHandle != nullptr;
}

uint32_t voCachedFileReader::Write(uint32_t numBytes, const void* buffer) {
    if (!fFileHandle)
        return 0;
    uint32_t wrote = static_cast<uint32_t>(std::fwrite(buffer, 1, numBytes, fFileHandle));
    // Counts only the bytes fwrite accepted, so the length stays right after a short write.
    fDataLength += wrote;
    fCurPosition += wrote;
    return wrote;
}
