// voMovieFrame: one decoded movie picture as planes and row strides.
// voVPXMovieFrame wraps libvpx's image, which the decoder owns and keeps
// valid until its next decode: a frame lives no longer than that.
// VPX owns one VP9 decoder context.
#pragma once

#include <cstdint>
#include <memory>

#include <vpx/vpx_decoder.h>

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
    // A decoder for VP9, or null when libvpx cannot make one.
    static std::unique_ptr<VPX> Create();
    ~VPX();
    VPX(const VPX&) = delete;
    VPX& operator=(const VPX&) = delete;

    // The picture decoded from one frame of a track of the stated size;
    // null when decoding fails or gives no I420 picture. A key frame that
    // states another size, or a size no image may have, is refused before
    // the decoder sees it: its picture would not be shown, and the decoder
    // would first allocate for whatever size the frame names.
    std::unique_ptr<voMovieFrame> Decode(const uint8_t* data, size_t size, uint64_t width,
                                         uint64_t height);
    // The size a key frame (or an intra-only one) states; false for any other
    // frame, which keeps the size of the last key frame.
    static bool StatedSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

    vpx_codec_ctx_t codec{};

private:
    VPX() = default;
};
