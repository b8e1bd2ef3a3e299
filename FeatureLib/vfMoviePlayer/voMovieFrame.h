// voMovieFrame: one decoded movie picture as planes and row strides.
// voVPXMovieFrame wraps libvpx's image, which the decoder owns and keeps
// valid until its next decode: a frame lives no longer than that.
// VPX owns one VP9 decoder context and the frame buffers it decodes into.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <vpx/vpx_decoder.h>
#include <vpx/vpx_frame_buffer.h>

class voMovieFrame {
public:
    enum Format { I420 = 0 };

    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual const int32_t* GetStrides() const = 0;
    virtual uint8_t* const* GetPlanes() const = 0;
    virtual Format GetFormat() const = 0;
    virtual ~voMovieFrame() = default;
};

class voVPXMovieFrame : public voMovieFrame {
public:
    explicit voVPXMovieFrame(const vpx_image_t* image);

    uint32_t GetWidth() const override { return fImage->d_w; }
    uint32_t GetHeight() const override { return fImage->d_h; }
    const int32_t* GetStrides() const override { return fStrides; }
    uint8_t* const* GetPlanes() const override { return fImage->planes; }
    Format GetFormat() const override { return I420; }

private:
    const vpx_image_t* fImage; // the decoder's image
    int32_t fStrides[4];       // the image's strides as signed 32-bit values
};

class VPX {
public:
    // A decoder for VP9 pictures of one track's size, or null when libvpx
    // cannot make one. The decoder's frame buffers come from this object,
    // none larger than a picture of that size needs with the decoder's
    // borders: a frame that asks for more is not decoded.
    static std::unique_ptr<VPX> Create(uint64_t width, uint64_t height);
    ~VPX();
    VPX(const VPX&) = delete;
    VPX& operator=(const VPX&) = delete;

    // The picture decoded from one block of the track; null when decoding
    // fails or gives no I420 picture. A block where any frame states a size
    // other than the track's, or a track size no image may have, is refused
    // before the decoder sees it: its picture would not be shown, and the
    // decoder would first allocate for whatever size the frame names. A
    // block without a superframe index is decoded as its first frame only.
    std::unique_ptr<voMovieFrame> Decode(const uint8_t* data, size_t size);

    // The size a VP9 frame's header states (a key frame, an intra-only frame
    // or an inter frame that gives its size rather than a reference's);
    // false for any other frame, which keeps a reference's size.
    static bool StatedSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);
    // The first size that a frame of the block (each frame of a superframe)
    // states other than width x height; false when there is none.
    static bool StatesOtherSize(const uint8_t* data, size_t size, uint64_t width, uint64_t height,
                                uint32_t& statedW, uint32_t& statedH);
    // The largest frame buffer the decoder is given for a track of this size.
    static size_t MaxFrameBuffer(uint64_t width, uint64_t height);

private:
    struct Buffer {
        std::unique_ptr<uint8_t[]> fData;
        size_t fSize = 0;
        bool fInUse = false;
    };

    VPX() = default;
    static int IGetBuffer(void* priv, size_t minSize, vpx_codec_frame_buffer_t* fb);
    static int IReleaseBuffer(void* priv, vpx_codec_frame_buffer_t* fb);

    vpx_codec_ctx_t fCodec{};
    uint64_t fWidth = 0, fHeight = 0;              // the track's size
    size_t fMaxBuffer = 0;                         // MaxFrameBuffer of that size
    std::vector<std::unique_ptr<Buffer>> fBuffers; // handed to the decoder and back; kept for reuse
    std::vector<uint8_t> fFramed;                  // a block without an index, given one
};
