#include "vfMoviePlayer/voMovieFrame.h"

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

std::unique_ptr<voMovieFrame> VPX::Decode(const uint8_t* data, size_t size) {
    if (size > UINT_MAX)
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
