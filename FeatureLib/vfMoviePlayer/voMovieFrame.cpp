#include "vfMoviePlayer/voMovieFrame.h"

#include "voGImage/voMipmap.h"

#include <vpx/vp8dx.h>

#include <climits>

voVPXMovieFrame::voVPXMovieFrame(const vpx_image_t* image) : fImage(image) {
    for (int i = 0; i < 4; ++i)
        fStrides[i] = image->stride[i];
}

std::unique_ptr<VPX> VPX::Create() {
    std::unique_ptr<VPX> vpx(new VPX);
    if (vpx_codec_dec_init(&vpx->codec, vpx_codec_vp9_dx(), nullptr, 0) != VPX_CODEC_OK)
        return nullptr; // nothing to destroy: the context was never made
    return vpx;
}

VPX::~VPX() {
    vpx_codec_destroy(&codec);
}

bool VPX::StatedSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    vpx_codec_stream_info_t info{};
    info.sz = sizeof(info);
    if (size > UINT_MAX ||
        vpx_codec_peek_stream_info(vpx_codec_vp9_dx(), data, unsigned(size), &info) !=
            VPX_CODEC_OK ||
        info.w == 0)
        return false;
    width = info.w;
    height = info.h;
    return true;
}

std::unique_ptr<voMovieFrame> VPX::Decode(const uint8_t* data, size_t size, uint64_t width,
                                          uint64_t height) {
    if (size > UINT_MAX || !voMipmap::IsSizeAcceptable(width, height))
        return nullptr;
    uint32_t statedW = 0, statedH = 0;
    if (StatedSize(data, size, statedW, statedH) && (statedW != width || statedH != height))
        return nullptr;
    if (vpx_codec_decode(&codec, data, unsigned(size), nullptr, 0) != VPX_CODEC_OK) {
        (void)vpx_codec_error_detail(&codec);
        return nullptr;
    }
    vpx_codec_iter_t iter = nullptr;
    const vpx_image_t* image = vpx_codec_get_frame(&codec, &iter);
    if (!image || image->fmt != VPX_IMG_FMT_I420)
        return nullptr;
    return std::make_unique<voVPXMovieFrame>(image);
}
