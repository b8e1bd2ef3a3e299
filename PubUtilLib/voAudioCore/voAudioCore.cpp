/*
 * Converts the wave format header to and from its disk form, and checks and halves formats for the
 * sound readers.
 */
#include "voAudioCore/voAudioCore.h"

#include "CoreLib/crByteOrder.h"

using namespace crByteOrder;

void voWAVHeader::FromBytes(const uint8_t* in) {
    fFormatTag = GetLE16(in);
    fNumChannels = GetLE16(in + 2);
    fNumSamplesPerSec = GetLE32(in + 4);
    fAvgBytesPerSec = GetLE32(in + 8);
    fBlockAlign = GetLE16(in + 12);
    fBitsPerSample = GetLE16(in + 14);
}

void voWAVHeader::ToBytes(uint8_t* out) const {
    PutLE16(out, fFormatTag);
    PutLE16(out + 2, fNumChannels);
    PutLE32(out + 4, fNumSamplesPerSec);
    PutLE32(out + 8, fAvgBytesPerSec);
    PutLE16(out + 12, fBlockAlign);
    PutLE16(out + 14, fBitsPerSample);
}

bool voWAVHeader::IsPlayablePCM() const {
    if (fFormatTag != kPCMFormatTag)
        return false;
    if (fNumChannels != 1 && fNumChannels != 2)
        return false;
    if (fBitsPerSample != 8 && fBitsPerSample != 16)
        return false;
    // For example 2 channels of 16 bits need 2 * (16 / 8) = 4 bytes a frame.
    if (fBlockAlign != fNumChannels * (fBitsPerSample / 8))
        return false;
    return fNumSamplesPerSec != 0 && fAvgBytesPerSec != 0;
}

// Sample rate and sample width stay: 16-bit stereo at 44100 Hz goes from 176400 bytes a second and
// 4 a frame to 88200 and 2.
voWAVHeader voWAVHeader::HalvedForChannel() const {
    voWAVHeader half = *this;
    half.fNumChannels /= 2;
    half.fAvgBytesPerSec /= 2;
    half.fBlockAlign /= 2;
    return half;
}
