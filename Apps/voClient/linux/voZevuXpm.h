// Zevu_xpm: the picture on the loading splash, a 32 x 32 image in XPM form
// (256 colours, two characters per pixel; the first colour is "Gray", the
// splash background). Constant data; the X pixmap library reads it.
#pragma once

#include <cstddef>

constexpr size_t kZevuXpmLines = 1 + 256 + 32; // header, colours, rows
extern const char* const Zevu_xpm[kZevuXpmLines];
