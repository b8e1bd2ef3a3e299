#include "vfMoviePlayer/voMovieFrame.h"

#include "voGImage/voMipmap.h"

#include <vpx/vp8dx.h>

#include <climits>
#include <cstring>

namespace {

// MSB-first bits of a VP9 frame's uncompressed header. Reading past the end
// fails the read, as the decoder fails such a frame before it allocates.
class voHeaderBits {
public:
    voHeaderBits(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

    bool Read(int count, uint32_t& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (fBit >= fSize * 8)
                return false;
            value = (value << 1) | ((fData[fBit / 8] >> (7 - fBit % 8)) & 1u);
            ++fBit;
        }
        return true;
    }
    bool Skip(int count) {
        uint32_t ignored = 0;
        return Read(count, ignored);
    }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fBit = 0;
};

bool ISyncCode(voHeaderBits& bits) {
    uint32_t code = 0;
    return bits.Read(24, code) && code == 0x498342;
}

// The bit depth, colour space and subsampling of key frames (and of
// intra-only frames past profile 0); false where the decoder refuses them.
bool IColorConfig(voHeaderBits& bits, uint32_t profile) {
    if (profile >= 2 && !bits.Skip(1))
        return false;
    uint32_t space = 0;
    if (!bits.Read(3, space))
        return false;
    const bool fullChroma = profile == 1 || profile == 3;
    constexpr uint32_t kSRGB = 7;
    if (space == kSRGB)
        return fullChroma && bits.Skip(1); // 4:4:4 only, then a reserved bit
    return bits.Skip(1) && (!fullChroma || bits.Skip(3));
}

bool IFrameSize(voHeaderBits& bits, uint32_t& width, uint32_t& height) {
    uint32_t w = 0, h = 0;
    if (!bits.Read(16, w) || !bits.Read(16, h))
        return false;
    width = w + 1;
    height = h + 1;
    return true;
}

// The frames of one block as (offset, size): those of its superframe index,
// which sits at its end between two equal marker bytes, as the decoder
// reads it; without one, the whole block as one frame.
std::vector<std::pair<size_t, size_t>> ISplit(const uint8_t* data, size_t size, bool& indexed) {
    std::vector<std::pair<size_t, size_t>> frames;
    indexed = false;
    if (size > 0) {
        const uint8_t marker = data[size - 1];
        if ((marker & 0xE0) == 0xC0) {
            const size_t count = (marker & 0x7) + 1;
            const size_t magnitude = ((marker >> 3) & 0x3) + 1;
            const size_t indexSize = 2 + magnitude * count;
            if (size >= indexSize && data[size - indexSize] == marker) {
                indexed = true;
                const uint8_t* x = data + size - indexSize + 1;
                size_t offset = 0;
                for (size_t i = 0; i < count; ++i) {
                    size_t frame = 0;
                    for (size_t j = 0; j < magnitude; ++j)
                        frame |= size_t(*x++) << (j * 8);
                    // The decoder stops at a frame that does not fit.
                    if (frame > size - indexSize - offset)
                        break;
                    frames.emplace_back(offset, frame);
                    offset += frame;
                }
                return frames;
            }
        }
    }
    frames.emplace_back(0, size);
    return frames;
}

} // namespace

voVPXMovieFrame::voVPXMovieFrame(const vpx_image_t* image) : fImage(image) {
    for (int i = 0; i < 4; ++i)
        fStrides[i] = image->stride[i];
}

size_t VPX::MaxFrameBuffer(uint64_t width, uint64_t height) {
    if (!voMipmap::IsSizeAcceptable(width, height))
        return 0;
    // The decoder's 4:2:0 layout: rows padded to 8 pixels, a border on every
    // side (32 pixels in the decoder; 160, its encoder's, leaves room for
    // another build), rows aligned to 32 bytes, then a little for its own
    // alignment of the planes.
    constexpr uint64_t kBorder = 160;
    const uint64_t w = (width + 7) & ~uint64_t(7), h = (height + 7) & ~uint64_t(7);
    const uint64_t stride = (w + 2 * kBorder + 31) & ~uint64_t(31);
    const uint64_t luma = (h + 2 * kBorder) * stride;
    const uint64_t chroma = (h / 2 + kBorder) * (stride / 2);
    return size_t(luma + 2 * chroma + 4096);
}

std::unique_ptr<VPX> VPX::Create(uint64_t width, uint64_t height) {
    std::unique_ptr<VPX> vpx(new VPX);
    if (vpx_codec_dec_init(&vpx->fCodec, vpx_codec_vp9_dx(), nullptr, 0) != VPX_CODEC_OK)
        return nullptr; // nothing to destroy: the context was never made
    vpx->fWidth = width;
    vpx->fHeight = height;
    vpx->fMaxBuffer = MaxFrameBuffer(width, height);
    if (vpx_codec_set_frame_buffer_functions(&vpx->fCodec, IGetBuffer, IReleaseBuffer, vpx.get()) !=
        VPX_CODEC_OK)
        return nullptr;
    return vpx;
}

VPX::~VPX() {
    vpx_codec_destroy(&fCodec); // releases every buffer it holds first
}

int VPX::IGetBuffer(void* priv, size_t minSize, vpx_codec_frame_buffer_t* fb) {
    VPX* self = static_cast<VPX*>(priv);
    if (minSize > self->fMaxBuffer)
        return -1; // a picture larger than the track's: the decoder refuses the frame
    for (const auto& buffer : self->fBuffers) {
        if (!buffer->fInUse && buffer->fSize >= minSize) {
            buffer->fInUse = true;
            fb->data = buffer->fData.get();
            fb->size = buffer->fSize;
            fb->priv = buffer.get();
            return 0;
        }
    }
    // The decoder holds at most its references and its work buffers; it
    // asks for more only when it leaks one.
    if (self->fBuffers.size() >= VP9_MAXIMUM_REF_BUFFERS + VPX_MAXIMUM_WORK_BUFFERS)
        return -1;
    auto buffer = std::make_unique<Buffer>();
    // Zeroed, as the decoder requires; every buffer has the track's size, so
    // one made for a smaller request still serves any later one.
    buffer->fData.reset(new uint8_t[self->fMaxBuffer]());
    buffer->fSize = self->fMaxBuffer;
    buffer->fInUse = true;
    fb->data = buffer->fData.get();
    fb->size = buffer->fSize;
    fb->priv = buffer.get();
    self->fBuffers.push_back(std::move(buffer));
    return 0;
}

int VPX::IReleaseBuffer(void*, vpx_codec_frame_buffer_t* fb) {
    if (Buffer* buffer = static_cast<Buffer*>(fb->priv))
        buffer->fInUse = false; // kept: the last picture may still point into it
    return 0;
}

bool VPX::StatedSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    voHeaderBits bits(data, size);
    uint32_t marker = 0, low = 0, high = 0;
    if (!bits.Read(2, marker) || marker != 2 || !bits.Read(1, low) || !bits.Read(1, high))
        return false;
    const uint32_t profile = (high << 1) | low;
    if (profile == 3 && !bits.Skip(1))
        return false;
    uint32_t showExisting = 0, interFrame = 0, show = 0, resilient = 0;
    if (!bits.Read(1, showExisting) || showExisting) // shows a reference as it is
        return false;
    if (!bits.Read(1, interFrame) || !bits.Read(1, show) || !bits.Read(1, resilient))
        return false;
    if (!interFrame)
        return ISyncCode(bits) && IColorConfig(bits, profile) && IFrameSize(bits, width, height);
    uint32_t intraOnly = 0;
    if (!show && !bits.Read(1, intraOnly))
        return false;
    if (!resilient && !bits.Skip(2)) // the frame context reset
        return false;
    if (intraOnly)
        return ISyncCode(bits) && (profile == 0 || IColorConfig(bits, profile)) && bits.Skip(8) &&
               IFrameSize(bits, width, height);
    // The references refreshed, then three references with their sign bias;
    // the first reference flagged gives the size, else the frame states one.
    if (!bits.Skip(8 + 3 * 4))
        return false;
    for (int i = 0; i < 3; ++i) {
        uint32_t found = 0;
        if (!bits.Read(1, found) || found)
            return false;
    }
    return IFrameSize(bits, width, height);
}

bool VPX::StatesOtherSize(const uint8_t* data, size_t size, uint64_t width, uint64_t height,
                          uint32_t& statedW, uint32_t& statedH) {
    bool indexed = false;
    for (const auto& [offset, frame] : ISplit(data, size, indexed)) {
        uint32_t w = 0, h = 0;
        if (StatedSize(data + offset, frame, w, h) && (w != width || h != height)) {
            statedW = w;
            statedH = h;
            return true;
        }
    }
    return false;
}

std::unique_ptr<voMovieFrame> VPX::Decode(const uint8_t* data, size_t size) {
    if (size == 0 || size > UINT_MAX - 8 || !voMipmap::IsSizeAcceptable(fWidth, fHeight))
        return nullptr;
    uint32_t statedW = 0, statedH = 0;
    if (StatesOtherSize(data, size, fWidth, fHeight, statedW, statedH))
        return nullptr;
    bool indexed = false;
    (void)ISplit(data, size, indexed);
    if (!indexed) {
        // Without an index the decoder goes on to whatever frame follows the
        // first, unchecked; an index of one frame makes it stop there.
        constexpr uint8_t kOneFrameOfFourBytes = 0xC0 | (3 << 3);
        fFramed.assign(data, data + size);
        fFramed.push_back(kOneFrameOfFourBytes);
        for (int i = 0; i < 4; ++i)
            fFramed.push_back(uint8_t(size >> (8 * i)));
        fFramed.push_back(kOneFrameOfFourBytes);
        data = fFramed.data();
        size = fFramed.size();
    }
    if (vpx_codec_decode(&fCodec, data, unsigned(size), nullptr, 0) != VPX_CODEC_OK) {
        (void)vpx_codec_error_detail(&fCodec);
        return nullptr;
    }
    vpx_codec_iter_t iter = nullptr;
    const vpx_image_t* image = vpx_codec_get_frame(&fCodec, &iter);
    if (!image || image->fmt != VPX_IMG_FMT_I420)
        return nullptr;
    return std::make_unique<voVPXMovieFrame>(image);
}
