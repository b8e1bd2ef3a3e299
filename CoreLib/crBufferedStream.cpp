/*
 * Serves file reads from a one-block cache, or straight into the caller's memory, and passes
 * writes directly to the C file. A refill reads from wherever the file stands, so Read, Skip and
 * Rewind have to keep the file offset, fPosition and fBufferLen in step. Open resets that state
 * and measures the length. Until the first Write the end is judged by that length, afterwards by
 * asking the file.
 */
#include "CoreLib/crBufferedStream.h"

#include <algorithm>
#include <cstring>

namespace {

// Works because the block size is a power of two: position 5000 splits into offset 904 and block
// start 4096.
constexpr uint32_t kBlockMask = crBufferedStream::kBufferSize - 1;

} // namespace

crBufferedStream::~crBufferedStream() {
    if (fRef)
        fclose(fRef);
}

bool crBufferedStream::Open(const voFileName& name, const char* mode) {
    // A second Open would otherwise lose the first file's handle for good.
    if (fRef) {
        fclose(fRef);
        fRef = nullptr;
    }
    fRef = fopen(name.AsString().c_str(), mode);
    if (!fRef)
        return false;
    fseek(fRef, 0, SEEK_END);
    fFileSize = IClampToStream(ftell(fRef));
    fseek(fRef, 0, SEEK_SET);
    fPosition = 0;
    fBufferLen = 0;
    fWriteBufferUsed = false;
    return true;
}

bool crBufferedStream::AtEnd() {
    if (!fWriteBufferUsed)
        return fPosition >= fFileSize;
    return !fRef || ILooksAtEnd(fRef);
}

uint32_t crBufferedStream::Read(uint32_t count, void* buffer) {
    if (!fRef || count == 0 || fPosition >= fFileSize)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t wanted = count;
    uint32_t done = 0;
    for (;;) {
        // Position 2000 with block 0 buffered and 100 bytes wanted: this pass copies 48, the
        // refill loads block 1, and the next pass copies 52.
        if (fBufferLen != 0) {
            const uint32_t offset = fPosition & kBlockMask;
            if (offset < fBufferLen) {
                const uint32_t n = std::min(fBufferLen - offset, wanted);
                std::memcpy(out + done, fBuffer + offset, n);
                done += n;
                wanted -= n;
                fPosition += n;
                if (offset + n == fBufferLen)
                    fBufferLen = 0;
            } else {
                // The buffer does not reach the position (the file came up
                // short); start over at the position's block.
                fBufferLen = 0;
                fseek(fRef, static_cast<long>(fPosition & ~kBlockMask), SEEK_SET);
            }
        } else if (wanted >= kBufferSize && (fPosition & kBlockMask) == 0) {
            // Whole blocks go straight into the caller's memory.
            const uint32_t n = wanted & ~kBlockMask;
            const uint32_t got = static_cast<uint32_t>(fread(out + done, 1, n, fRef));
            done += got;
            wanted -= got;
            fPosition += got;
        }

        // Checked before the refill, so a finished read does not load a block that nobody asked
        // for.
        if (wanted == 0 || fPosition >= fFileSize)
            break;
        fBufferLen = static_cast<uint32_t>(fread(fBuffer, 1, kBufferSize, fRef));
        // A refill that delivers nothing means the file is shorter than it was
        // at Open; trying again would never end.
        if (fBufferLen == 0)
            break;
    }
    return done;
}

uint32_t crBufferedStream::Write(uint32_t count, const void* buffer) {
    fWriteBufferUsed = true;
    if (!fRef)
        return 0;
    const uint32_t written = static_cast<uint32_t>(fwrite(buffer, 1, count, fRef));
    fPosition += written;
    return written;
}

void crBufferedStream::Skip(uint32_t delta) {
    if (!fRef)
        return;
    if (fWriteBufferUsed) {
        fseek(fRef, static_cast<long>(delta), SEEK_CUR);
        fPosition += delta;
        return;
    }
    // Summed in 64 bits, so a huge delta cannot wrap round and look like an offset inside the
    // buffer.
    const uint64_t offset = static_cast<uint64_t>(fPosition & kBlockMask) + delta;
    if (fBufferLen != 0 && offset < fBufferLen) {
        fPosition += delta;
        return;
    }
    fBufferLen = 0;
    fPosition += delta;
    // Seeks to the block start, not the position, because the next refill has to begin there: 100
    // plus 5000 seeks to 4096, and Read starts at offset 1004.
    fseek(fRef, static_cast<long>(fPosition & ~kBlockMask), SEEK_SET);
}

void crBufferedStream::Rewind() {
    if (!fRef)
        return;
    if (!fWriteBufferUsed && fPosition < kBufferSize && fBufferLen != 0) {
        // The buffer is block 0 and the file stands just after it.
        fPosition = 0;
        return;
    }
    fBufferLen = 0;
    fseek(fRef, 0, SEEK_SET);
    fPosition = 0;
}

void crBufferedStream::FastFwd() {
    if (!fRef)
        return;
    fseek(fRef, 0, SEEK_END);
    fBufferLen = 0;
    fPosition = IClampToStream(ftell(fRef));
}

void crBufferedStream::Truncate() {}

uint32_t crBufferedStream::GetEOF() {
    if (!fWriteBufferUsed)
        return fFileSize;
    return fRef ? IFileLength(fRef) : 0;
}
