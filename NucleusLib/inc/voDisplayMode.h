// voDisplayMode: one display mode, as the display-mode helper reports it,
// the graphics device records keep it and the renderer interface hands it out
// (the desktop mode, the supported full-screen modes). It lives with the
// nucleus interfaces because the renderer interface uses it.
//
// A plain value. Two modes are equal when all three fields are; one mode is
// greater than another when it covers more pixels (the depth does not
// count), which orders mode lists from the largest screen down.
#pragma once

#include <cstdint>

struct voDisplayMode {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ColorDepth = 0; // bits per pixel

    voDisplayMode() = default;
    voDisplayMode(int32_t width, int32_t height, int32_t colorDepth)
        : Width(width), Height(height), ColorDepth(colorDepth) {}

    int64_t Area() const { return int64_t(Width) * Height; }

    bool operator==(const voDisplayMode& other) const {
        return Width == other.Width && Height == other.Height && ColorDepth == other.ColorDepth;
    }
    bool operator>(const voDisplayMode& other) const { return Area() > other.Area(); }
};
