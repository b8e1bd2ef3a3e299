#include "vfGameGUIMgr/vfBookSFX.h"

#include "vfGameGUIMgr/vfBookSource.h"

#include <cmath>

namespace {

constexpr float kColorStep = 0.1f;

// True when value moved towards target.
bool StepTowards(float& value, float target) {
    if (value == target)
        return false;
    if (std::fabs(target - value) <= kColorStep)
        value = target;
    else
        value += target > value ? kColorStep : -kColorStep;
    return true;
}

} // namespace

bool vfBookGlowStep(vfEsHTMLChunk& chunk, float elapsed) {
    const float period = chunk.fSFXTime;
    // A period of 0 or less would never leave the fold below (or divide by
    // zero): such an image simply stays at its brightest.
    if (!(period > 0.f) || !std::isfinite(elapsed)) {
        chunk.fCurrOpacity = chunk.fMaxOpacity;
        return false;
    }
    // The fold walks whole periods off the elapsed time, each one turning
    // the fade around; done as one division so that a tiny period from the
    // mark-up costs no more than a long one.
    double d = elapsed;
    bool odd = false;
    if (d > period) {
        const double periods = std::ceil(d / period) - 1.0;
        if (periods < 9007199254740992.0) {
            d -= periods * period;
            odd = std::fmod(periods, 2.0) != 0.0;
        } else {
            d = std::fmod(d, double(period));
        }
        if (d <= 0.0)
            d += period;
    }
    if (odd)
        d = period - d;
    chunk.fCurrOpacity = chunk.fMaxOpacity -
                         (chunk.fMaxOpacity - chunk.fMinOpacity) * static_cast<float>(d / period);
    return true;
}

bool vfBookCheckColorStep(vfEsHTMLChunk& chunk) {
    const crColorRGBA& target =
        (chunk.fFlags & vfEsHTMLChunk::kChecked) ? chunk.fOnColor : chunk.fOffColor;
    crColorRGBA& c = chunk.fCurrColor;
    bool moved = StepTowards(c.r, target.r);
    moved |= StepTowards(c.g, target.g);
    moved |= StepTowards(c.b, target.b);
    moved |= StepTowards(c.a, target.a);
    return moved;
}
