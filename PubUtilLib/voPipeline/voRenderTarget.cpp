#include "voPipeline/voRenderTarget.h"

voRenderTarget::voRenderTarget(uint16_t flags, uint16_t width, uint16_t height, uint8_t bitDepth)
    : fWidth(width), fHeight(height) {
    SetFlags(flags);
    fPixelSize = bitDepth;
}
