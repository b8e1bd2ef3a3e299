/*
 * Opens a Vorbis stream in the constructor, describes it with a 16-bit PCM header and decodes
 * bytes on demand. fOggFile is both the decoder state and the sign of validity: failures pass
 * through IError, which clears it, and the methods here test it before they touch the decoder. The
 * play position lives in the decoder alone, so NumBytesLeft asks for it instead of keeping a
 * count.
 */
#include "voAudioCore/voOGGCodec.h"

#include "CoreLib/voFileSystem.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

voOGGCodec::voOGGCodec(const voFileName& path, voAudioCore::ChannelSelect whichChannel)
    : fFilename(path), fWhichChannel(whichChannel) {
    FILE* file = voFileSystem::Open(path, "rb");
    if (!file)
        return;
    fOggFile = std::make_unique<OggVorbis_File>();
    // On success the decoder takes over the FILE, and the default callbacks let ov_clear close it;
    // closing it here as well would close it twice.
    int result = ov_open_callbacks(file, fOggFile.get(), nullptr, 0, OV_CALLBACKS_DEFAULT);
    if (result < 0) {
        // A failed open leaves the file to the caller.
        std::fclose(file);
        fOggFile.reset();
        return;
    }
    vorbis_info* info = ov_info(fOggFile.get(), -1);
    // The limits also keep the header sums in range: at most 4 bytes a frame times 1000000 frames
    // a second fits in 32 bits.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0 ||
        info->rate > 1000000) {
        IError(0, "unsupported stream");
        return;
    }
    fHeader.fFormatTag = voWAVHeader::kPCMFormatTag;
    fHeader.fNumChannels = static_cast<uint16_t>(info->channels);
    fHeader.fNumSamplesPerSec = static_cast<uint32_t>(info->rate);
    fHeader.fBitsPerSample = 16;
    fHeader.fBlockAlign = static_cast<uint16_t>(info->channels * 2);
    fHeader.fAvgBytesPerSec = fHeader.fBlockAlign * fHeader.fNumSamplesPerSec;

    // The stated total comes from the stream's last granule position; a
    // size that does not fit the 32-bit stream sizes is refused.
    ogg_int64_t frames = ov_pcm_total(fOggFile.get(), -1);
    // 44100 stereo frames give 44099 * 4 = 176396 bytes. Zero frames give 0 instead of wrapping
    // below zero, and a negative total, which the library returns for a stream it cannot seek, is
    // refused below.
    uint64_t size = frames > 0 ? uint64_t(frames - 1) * fHeader.fBlockAlign : 0;
    if (frames < 0 || size > UINT32_MAX) {
        IError(0, "stream too long");
        return;
    }
    fDataSize = static_cast<uint32_t>(size);

    if (fWhichChannel != voAudioCore::kAll && fHeader.fNumChannels == 2) {
        fFakeHeader = fHeader.HalvedForChannel();
        fChannelAdjust = 2;
        fChannelOffset = fWhichChannel == voAudioCore::kRight ? 1 : 0;
    } else {
        // fChannelAdjust keeps its default of 1, so a mono stream is delivered whole even when a
        // channel was asked for.
        fFakeHeader = fHeader;
    }
    SetPosition(0);
}

voOGGCodec::~voOGGCodec() {
    Close();
}

// Frees the decoder state, so a caller must return at once and not use fOggFile again.
void voOGGCodec::IError(int /*code*/, const char* /*text*/) {
    // Decoder errors are not logged; the reader just stops being valid.
    Close();
}

void voOGGCodec::Close() {
    if (fOggFile) {
        ov_clear(fOggFile.get());
        fOggFile.reset();
    }
}

float voOGGCodec::GetLengthInSecs() {
    if (!fOggFile)
        return 0.f;
    double total = ov_time_total(fOggFile.get(), -1);
    return total > 0 ? float(total) : 0.f;
}

uint32_t voOGGCodec::NumBytesLeft() {
    if (!fOggFile)
        return 0;
    ogg_int64_t at = ov_pcm_tell(fOggFile.get());
    if (at < 0)
        return 0;
    // The decoder counts frames, not bytes. At frame 1000 of a 176396-byte stereo stream with one
    // channel selected, (176396 - 4000) / 2 = 86198 bytes are left.
    uint64_t done = uint64_t(at) * fHeader.fBlockAlign;
    if (done >= fDataSize)
        return 0;
    return static_cast<uint32_t>((fDataSize - done) / fChannelAdjust);
}

bool voOGGCodec::SetPosition(uint32_t position) {
    if (!fOggFile || !ov_seekable(fOggFile.get()))
        return false;
    // A delivered frame and a stream frame cover the same moment, so dividing by the delivered
    // align gives the frame to seek to, rounded down: byte 7 at 2 bytes a frame goes to frame 3.
    int result = ov_pcm_seek(fOggFile.get(), position / fFakeHeader.fBlockAlign);
    if (result != 0) {
        IError(result, "seek");
        return false;
    }
    return true;
}

bool voOGGCodec::Read(uint32_t numBytes, void* buffer) {
    if (!fOggFile)
        return false;
    char* out = static_cast<char*>(buffer);
    int section = 0;
    if (fChannelAdjust == 1) {
        uint32_t delivered = 0;
        // ov_read may return less than asked for, often just one packet's worth, so the request is
        // filled in a loop. The end of the stream (0) is treated like an error here: it closes the
        // reader, so requests should stay within what is left.
        while (delivered < numBytes) {
            uint32_t want = numBytes - delivered;
            long got = ov_read(fOggFile.get(), out + delivered,
                               int(want > 0x10000 ? 0x10000 : want), 0, 2, 1, &section);
            if (got <= 0) {
                IError(int(got), "read");
                return false;
            }
            delivered += uint32_t(got);
        }
        return true;
    }

    if (numBytes == 0)
        return true;
    const uint32_t half = fFakeHeader.fBlockAlign;
    const uint32_t frame = half * 2;
    const uint32_t skip = fChannelOffset ? half : 0;
    char scratch[4096];
    uint32_t delivered = 0;
    while (delivered < numBytes) {
        // Twice the missing bytes must be decoded, since half of each frame is dropped. A request
        // for 4096 bytes wants 8192, is capped at 4096 and so yields at most 2048 delivered bytes
        // per pass.
        uint64_t want = uint64_t(numBytes - delivered) * fChannelAdjust;
        if (want > sizeof(scratch))
            want = sizeof(scratch);
        long got = ov_read(fOggFile.get(), scratch, int(want), 0, 2, 1, &section);
        if (got < 0) {
            IError(int(got), "read");
            return false;
        }
        if (got == 0)
            return false; // the stream ended before the request was filled
        for (long i = 0; i + long(frame) <= got && delivered < numBytes; i += frame) {
            uint32_t n = numBytes - delivered < half ? numBytes - delivered : half;
            std::memcpy(out + delivered, scratch + i + skip, n);
            delivered += n;
        }
    }
    return true;
}
