/*
 * Loads a sound completely when constructed and then serves reads from memory. The cursor never
 * passes the buffer size, which keeps the subtractions in Read and NumBytesLeft from wrapping.
 */
#include "voAudioCore/voBufferedFileReader.h"

#include <cstring>

voBufferedFileReader::voBufferedFileReader(const voFileName& path,
                                           voAudioCore::ChannelSelect whichChannel) {
    // The uncompressed reader is asked for, so a compressed sound is first decoded into its cache
    // file and loaded from there.
    auto inner = CreateReader(path, whichChannel, kStreamWAV);
    if (!inner || !inner->IsValid())
        return;
    fHeader = inner->GetHeader();
    const uint32_t wanted = inner->GetDataSize();
    uint32_t got = ReadBounded(inner.get(), wanted, &fBuffer);
    if (got != wanted) {
        // A short read keeps nothing: the reader is invalid.
        fBuffer.clear();
        return;
    }
    fBufferSize = got;
    fValid = true;
}

float voBufferedFileReader::GetLengthInSecs() {
    if (fHeader.fAvgBytesPerSec == 0)
        return 0.f;
    return float(fBufferSize) / float(fHeader.fAvgBytesPerSec);
}

void voBufferedFileReader::Close() {
    fBuffer.clear();
    fBuffer.shrink_to_fit();
    fBufferSize = 0;
    fCursor = 0;
    fValid = false;
}

bool voBufferedFileReader::SetPosition(uint32_t position) {
    // The end itself is a valid position; a refused one leaves the cursor where it was.
    if (position > fBufferSize)
        return false;
    fCursor = position;
    return true;
}

bool voBufferedFileReader::Read(uint32_t numBytes, void* buffer) {
    uint32_t left = fBufferSize - fCursor;
    uint32_t n = numBytes < left ? numBytes : left;
    // An empty vector may have a null data pointer, which memcpy must not be given. A request past
    // the end copies what is left and returns false.
    if (n)
        std::memcpy(buffer, fBuffer.data() + fCursor, n);
    fCursor += n;
    return n == numBytes;
}
