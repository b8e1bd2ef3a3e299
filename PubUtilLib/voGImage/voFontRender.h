// Limits and number helpers shared by the font's layout and glyph code.
//
// The render state keeps positions and sizes in 16 bits, so every size a
// font brings along must fit there (cell width, glyph heights, baselines,
// kerning), and every position computed from them saturates to 16 bits.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace voFontRender {

inline constexpr int32_t kMaxRenderValue = std::numeric_limits<int16_t>::max();

inline int16_t Sat16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// Truncates a kerning value (or a cell width with its kerning) towards 0; a
// value that is not a number counts as 0.
inline int32_t Trunc(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(
        std::clamp(value, -double(kMaxRenderValue), double(kMaxRenderValue)));
}

} // namespace voFontRender
