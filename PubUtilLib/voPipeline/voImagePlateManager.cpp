/*
 * Draws plates in software by copying texels into fTarget. IDrawToDevice checks the target once
 * and walks the plate list; IDrawPlate then picks a picture, projects the plate's quad to a pixel
 * rectangle and blends it in row by row. Plates drawn later cover earlier ones, so the order of
 * the list decides the result. IDrawPlate uses fTarget without testing it and relies on its
 * caller's check.
 */
#include "voPipeline/voImagePlateManager.h"

#include "voGImage/voMipmap.h"
#include "voGImage/voPixel32.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <algorithm>
#include <cmath>

namespace {

// A 32-bit uncompressed image with pixels, or null.
const voMipmap* Drawable32(const voMipmap* mip) {
    // The size test matters to the sampling below: with a width or height of 0, the clamp to size
    // - 1 would wrap round to a huge index.
    if (!mip || !mip->GetImage() || mip->GetPixelSize() != 32 || mip->IsCompressed() ||
        mip->GetWidth() == 0 || mip->GetHeight() == 0)
        return nullptr;
    return mip;
}

// With a from 0 to 1 the result stays between dst and src, so it fits a byte: 100 towards 200 at
// 0.5 gives 150.
uint8_t Mix(uint8_t dst, uint8_t src, float a) {
    return static_cast<uint8_t>(std::lround(float(dst) + (float(src) - float(dst)) * a));
}

} // namespace

voImagePlateManager::voImagePlateManager(voPipeline* owner) : voPlateManager(owner) {}

voImagePlateManager::~voImagePlateManager() {
    SetTarget(nullptr);
}

void voImagePlateManager::SetTarget(voMipmap* target) {
    // The new reference is taken before the old one is dropped, so setting the current target
    // again cannot free it in between.
    if (target)
        target->Ref();
    if (fTarget)
        fTarget->UnRef();
    fTarget = target;
}

void voImagePlateManager::IDrawToDevice(voPipeline*) {
    if (!Drawable32(fTarget))
        return;
    for (const voPlate* plate = fPlates; plate; plate = plate->GetNext())
        if (plate->IsVisible())
            IDrawPlate(*plate);
}

void voImagePlateManager::IDrawPlate(const voPlate& plate) {
    const voMipmap* texture = nullptr;
    float opacity = plate.GetOpacity();
    // A material takes the place of the plate's own image and opacity. If it has no first layer,
    // texture stays null and the plate is skipped.
    if (crGMaterial* material = plate.GetMaterial()) {
        if (voLayerInterface* layer = material->GetLayer(0)) {
            texture = voMipmap::ConvertNoRef(layer->GetTexture());
            opacity = layer->GetOpacity();
        }
    } else {
        texture = plate.GetMipmap();
    }
    texture = Drawable32(texture);
    const crMatrix44& m = plate.GetTransform();
    const float depth = m.fMap[2][3];
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // values.
    if (!texture || !(depth > 0.0f) || !(opacity > 0.0f))
        return;

    // The unit quad's corners on the screen, in pixels (y down).
    const float sw = float(fTarget->GetWidth()), sh = float(fTarget->GetHeight());
    // Only scale and translation are read, so a rotated plate is still drawn as an upright
    // rectangle. Example: centre 0, scale 2 and depth 2 give hw 0.5; on a target 800 wide the quad
    // runs from 200 to 600.
    const float cx = m.fMap[0][3] / depth, cy = m.fMap[1][3] / depth;
    const float hw = std::fabs(m.fMap[0][0]) / depth * 0.5f,
                hh = std::fabs(m.fMap[1][1]) / depth * 0.5f;
    const float left = (cx - hw + 1.0f) * 0.5f * sw, right = (cx + hw + 1.0f) * 0.5f * sw;
    const float top = (cy - hh + 1.0f) * 0.5f * sh, bottom = (cy + hh + 1.0f) * 0.5f * sh;
    if (!(right > left) || !(bottom > top))
        return;

    // Pixel centres inside the quad.
    const int64_t x0 = std::max<int64_t>(0, int64_t(std::ceil(left - 0.5f)));
    const int64_t x1 = std::min<int64_t>(int64_t(sw), int64_t(std::ceil(right - 0.5f)));
    const int64_t y0 = std::max<int64_t>(0, int64_t(std::ceil(top - 0.5f)));
    const int64_t y1 = std::min<int64_t>(int64_t(sh), int64_t(std::ceil(bottom - 0.5f)));
    const float tw = float(texture->GetWidth()), th = float(texture->GetHeight());
    const float alphaScale = std::min(opacity, 1.0f) / 255.0f;
    for (int64_t y = y0; y < y1; ++y) {
        const float v = (float(y) + 0.5f - top) / (bottom - top);
        const uint32_t ty = std::min(uint32_t(v * th), texture->GetHeight() - 1);
        const uint8_t* srcRow = texture->GetImage() + size_t(ty) * texture->GetRowBytes();
        uint8_t* dstRow = fTarget->GetImage() + size_t(y) * fTarget->GetRowBytes();
        for (int64_t x = x0; x < x1; ++x) {
            const float u = (float(x) + 0.5f - left) / (right - left);
            // The fraction is taken at the pixel centre and truncated to a texel. The clamp
            // catches a product that rounds up to the full width.
            const uint32_t tx = std::min(uint32_t(u * tw), texture->GetWidth() - 1);
            const uint8_t* src = srcRow + size_t(tx) * 4;
            uint8_t* dst = dstRow + size_t(x) * 4;
            // Without the alpha flag the texel's fourth byte is ignored and the texel counts as
            // opaque.
            const bool srcAlpha = (texture->GetFlags() & voBitmap::kAlphaChannelFlag) != 0;
            const float a = (srcAlpha ? float(src[voPixel32::kA]) : 255.0f) * alphaScale;
            for (int c : {voPixel32::kB, voPixel32::kG, voPixel32::kR})
                dst[c] = Mix(dst[c], src[c], a);
            // Alpha moves towards 255, not towards the texel's alpha, so a translucent plate never
            // makes an opaque target less opaque.
            dst[voPixel32::kA] = Mix(dst[voPixel32::kA], 255, a);
        }
    }
}
