// The graphics command file: the groups Graphics, Graphics.Shadow,
// Graphics.Renderer and Graphics.Renderer.Fog (see vfConsoleGraphicsCmds.cpp).
//
// A program that wants these commands names the file once:
//     VF_CONSOLE_USE_FILE(Graphics)
#pragma once

#include <cstddef>
#include <cstdint>

namespace vfConsoleGraphicsCmds {

// The shadow map size Graphics.Shadow.MaxSize stores for a requested one:
// taken as unsigned, lowered to a power of two, within 32 to 512.
uint32_t ShadowMapSize(int32_t requested);

// The gamma ramp of Graphics.Renderer.Gamma2: count entries that bend from
// the straight line (g 0) towards a quarter sine (g 1), each within 0 to
// 65535. Single precision throughout.
void BuildGammaRamp(float g, uint16_t* ramp, size_t count);

} // namespace vfConsoleGraphicsCmds
