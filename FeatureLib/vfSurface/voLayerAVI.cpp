#include "vfSurface/voLayerAVI.h"

#include <cmath>
#include <limits>

voLayerAVI::voLayerAVI() : fAVIInfo(std::make_unique<AVIInfo>()) {}

voLayerAVI::~voLayerAVI() = default;

int32_t voLayerAVI::ISecsToFrame(float secs) {
    // A time from a damaged converter must not make an undefined cast.
    const double rounded = std::trunc(static_cast<double>(secs) + 0.5);
    if (!(rounded > std::numeric_limits<int32_t>::min()))
        return rounded < 0.0 ? std::numeric_limits<int32_t>::min() : 0;
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}
