// The graphics command file: the group Graphics with its sub-groups Shadow,
// Renderer and Renderer.Fog.
//
// The Graphics commands write the initial pipeline parameters, which the
// client reads when it makes its pipeline ("graphics.ini" runs them before
// that); the shadow switches and limits are process-wide settings of the
// shadow code. The debug, gamma, yon and fog commands act on the console's
// pipeline and the clear colour on the client: while either does not exist
// yet (the init folder's files run first) those commands do nothing.
//
// A program that wants these commands names the file once:
//     VF_CONSOLE_USE_FILE(Graphics)
#include "vfConsole/vfConsoleGraphicsCmds.h"

#include "vfCamera/voDynamicCamMap.h"
#include "vfConsole/vfConsole.h"
#include "vfConsole/vfConsoleClient.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "voPipeDebugFlags.h"
#include "voPipeline.h"
#include "voPipeline/voFogEnvironment.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowMaster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

uint32_t vfConsoleGraphicsCmds::ShadowMapSize(int32_t requested) {
    uint32_t size = uint32_t(requested);
    // Not a power of two: the largest one below it.
    if (size != 0 && (size & (size - 1)) != 0)
        size = uint32_t(1) << (31 - std::countl_zero(size));
    return std::clamp(size, uint32_t(32), uint32_t(512));
}

void vfConsoleGraphicsCmds::BuildGammaRamp(float g, uint16_t* ramp, size_t count) {
    if (count == 0)
        return;
    ramp[0] = 0;
    const float last = float(count - 1);
    for (size_t i = 1; i < count; ++i) {
        const float t = float(i) / last;
        float v = t + g * (std::sin(t * std::numbers::pi_v<float> / 2.f) - t);
        v = std::clamp(v, 0.f, 1.f);
        ramp[i] = uint16_t(v * 65535.f + 0.5f);
    }
}

namespace {

const char* IShadowState() {
    return voShadowCaster::ShadowCastDisabled() ? "Shadows Disabled" : "Shadows Enabled";
}

// Inverts a pipeline debug flag; its new state.
bool IToggleDebugFlag(voPipeline* pipe, uint32_t flag) {
    const bool on = !pipe->IsDebugFlagSet(flag);
    pipe->SetDebugFlag(flag, on);
    return on;
}

// Fog off, its range and density cleared; the colour stays.
void ITurnFogOff(voFogEnvironment& fog) {
    fog.Set(0.f, 0.f, 0.f);
    fog.Clear();
}

// Each default-fog command changes a copy of the view's default fog and
// hands it back; without a pipeline there is nothing to change.
template <class Change>
void IChangeDefaultFog(Change change) {
    voPipeline* pipe = vfConsole::fPipeline;
    if (!pipe)
        return;
    voFogEnvironment fog(pipe->GetDefaultFogEnviron());
    change(fog);
    pipe->SetDefaultFogEnviron(&fog);
}

// The setters of one fog kind: a density of zero or less turns the fog off
// instead.
template <class Set>
void ISetDefaultFog(float density, Set set) {
    IChangeDefaultFog([&](voFogEnvironment& fog) {
        if (density > 0.f)
            set(fog);
        else
            ITurnFogOff(fog);
    });
}

} // namespace

VF_CONSOLE_FILE(Graphics, kConsoleOrderGraphics)

VF_CONSOLE_GROUP(Graphics)

// ---- Shadows ----

VF_CONSOLE_SUBGROUP(Graphics, Shadow)

VF_CONSOLE_CMD(Graphics_Shadow, Enable, "bool enable", "Enable shadows.") {
    if (params[0].AsBool())
        voShadowCaster::EnableShadowCast();
    else
        voShadowCaster::DisableShadowCast();
    PrintString(IShadowState());
}

VF_CONSOLE_CMD(Graphics_Shadow, Disable, "", "Disable shadows.") {
    voShadowCaster::DisableShadowCast();
    PrintString(IShadowState());
}

VF_CONSOLE_CMD(Graphics_Shadow, Toggle, "", "Toggle shadows.") {
    voShadowCaster::ToggleShadowCast();
    PrintString(IShadowState());
}

VF_CONSOLE_CMD(Graphics_Shadow, Show, "", "Show shadows.") {
    if (voPipeline* pipe = vfConsole::fPipeline) {
        const bool on = IToggleDebugFlag(pipe, voPipeDbg::kFlagShowShadowBounds);
        PrintString(ST::format("Shadow bounds now {}", on ? "visible" : "invisible"));
    }
}

VF_CONSOLE_CMD(Graphics_Shadow, Apply, "", "Toggles applying shadows (they are still computed).") {
    if (voPipeline* pipe = vfConsole::fPipeline) {
        const bool on = IToggleDebugFlag(pipe, voPipeDbg::kFlagNoShadowApply);
        PrintString(ST::format("Shadow apply now {}", on ? "disabled" : "enabled"));
    }
}

// The "..." commands take their value from the first word, when there is
// one, and otherwise only report the setting.
VF_CONSOLE_CMD(Graphics_Shadow, MaxSize, "...", "Max shadowmap size.") {
    if (numParams < 1) {
        PrintString(ST::format("Max shadowmap size {}", voShadowMaster::GetGlobalMaxSize()));
        return;
    }
    const int32_t requested = params[0].AsInt();
    voShadowMaster::SetGlobalMaxSize(vfConsoleGraphicsCmds::ShadowMapSize(requested));
    PrintString(ST::format("Max shadowmap size {}", requested));
}

VF_CONSOLE_CMD(Graphics_Shadow, MaxDist, "...", "Max shadowmap vis distance.") {
    float dist = voShadowMaster::GetGlobalMaxDist();
    if (numParams > 0) {
        dist = params[0].AsFloat();
        voShadowMaster::SetGlobalMaxDist(dist);
    }
    PrintString(ST::format("Max shadowmap vis dist {f}", dist));
}

VF_CONSOLE_CMD(Graphics_Shadow, VisibleDistance, "...", "Shadow quality (0 to 1).") {
    float quality = voShadowMaster::GetGlobalShadowQuality();
    if (numParams > 0) {
        quality = params[0].AsFloat();
        voShadowMaster::SetGlobalShadowQuality(std::clamp(quality, 0.f, 1.f));
    }
    PrintString(ST::format("Shadow quality {f}", quality));
}

VF_CONSOLE_CMD(Graphics_Shadow, Blur, "...", "Max shadowmap blur size.") {
    float blur = voShadowMaster::GetGlobalMaxBlur();
    if (numParams > 0) {
        blur = params[0].AsFloat();
        voShadowMaster::SetGlobalMaxBlur(blur);
    }
    PrintString(ST::format("Max shadowmap Blur {f}", blur));
}

// ---- The view ----

VF_CONSOLE_SUBGROUP(Graphics, Renderer)

VF_CONSOLE_CMD(Graphics_Renderer, SetClearColor, "float r, float g, float b",
               "Sets the global clear color") {
    vfConsoleClient* client = vfConsoleClient::Instance();
    if (!client)
        return;
    const crColorRGBA color(params[0].AsFloat(), params[1].AsFloat(), params[2].AsFloat(), 1.f);
    client->SetClearColor(color);
    if (voPipeline* pipe = client->GetPipeline())
        pipe->SetClear(&color, nullptr);
}

VF_CONSOLE_CMD(Graphics_Renderer, Gamma, "float g, ...", "Set gamma value (g or (r,g,b))") {
    voPipeline* pipe = vfConsole::fPipeline;
    if (!pipe)
        return;
    const float first = params[0].AsFloat();
    if (numParams == 1) {
        pipe->SetGamma(first);
        return;
    }
    const float green = params[1].AsFloat();
    const float blue = numParams > 2 ? params[2].AsFloat() : first;
    pipe->SetGamma(first, green, blue);
}

VF_CONSOLE_CMD(Graphics_Renderer, Gamma2, "float g", "Set gamma value (alternative ramp)") {
    voPipeline* pipe = vfConsole::fPipeline;
    if (!pipe)
        return;
    const float g = params[0].AsFloat();
    if (pipe->Supports10BitGamma()) {
        uint16_t ramp[1024];
        vfConsoleGraphicsCmds::BuildGammaRamp(g, ramp, std::size(ramp));
        pipe->SetGamma10(ramp);
    } else {
        uint16_t ramp[256];
        vfConsoleGraphicsCmds::BuildGammaRamp(g, ramp, std::size(ramp));
        pipe->SetGamma(ramp);
    }
}

VF_CONSOLE_CMD(Graphics_Renderer, SetYon, "float yon, ...", "Sets the view yon") {
    voPipeline* pipe = vfConsole::fPipeline;
    if (!pipe)
        return;
    const float yon = params[0].AsFloat();
    float hither = 0.f, oldYon = 0.f;
    pipe->GetDepth(hither, oldYon);
    pipe->SetDepth(hither, yon);
    pipe->RefreshMatrices();
    PrintString(ST::format("Yon set to {4.1f}.", yon));
}

// ---- Default fog: each command changes a copy of the view's default fog
// and hands it back ----

VF_CONSOLE_SUBGROUP(Graphics_Renderer, Fog)

VF_CONSOLE_CMD(Graphics_Renderer_Fog, SetDefColor, "float r, float g, float b",
               "Sets the default fog color") {
    IChangeDefaultFog([&](voFogEnvironment& fog) {
        fog.SetColor(
            crColorRGBA(params[0].AsFloat(), params[1].AsFloat(), params[2].AsFloat(), 1.f));
    });
}

VF_CONSOLE_CMD(Graphics_Renderer_Fog, SetDefLinear, "float start, float end, float density",
               "Sets the default fog to linear") {
    ISetDefaultFog(params[2].AsFloat(), [&](voFogEnvironment& fog) {
        fog.Set(params[0].AsFloat(), params[1].AsFloat(), params[2].AsFloat());
    });
}

VF_CONSOLE_CMD(Graphics_Renderer_Fog, SetDefExp, "float end, float density",
               "Sets the default fog to linear") {
    ISetDefaultFog(params[1].AsFloat(), [&](voFogEnvironment& fog) {
        fog.SetExp(voFogEnvironment::kExpFog, params[0].AsFloat(), params[1].AsFloat());
    });
}

VF_CONSOLE_CMD(Graphics_Renderer_Fog, SetDefExp2, "float end, float density",
               "Sets the default fog to exp^2") {
    ISetDefaultFog(params[1].AsFloat(), [&](voFogEnvironment& fog) {
        fog.SetExp(voFogEnvironment::kExp2Fog, params[0].AsFloat(), params[1].AsFloat());
    });
}

// ---- The parameters the next pipeline is made with ----

VF_CONSOLE_CMD(Graphics, Width, "int w", "Initializes width") {
    voPipeline::fInitialPipeParams.Width = params[0].AsInt();
}

VF_CONSOLE_CMD(Graphics, Height, "int h", "Initializes height") {
    voPipeline::fInitialPipeParams.Height = params[0].AsInt();
}

VF_CONSOLE_CMD(Graphics, ColorDepth, "int colordepth", "Initializes color depth") {
    voPipeline::fInitialPipeParams.ColorDepth = params[0].AsInt();
}

VF_CONSOLE_CMD(Graphics, Windowed, "bool w", "Initialize Windowed Mode") {
    voPipeline::fInitialPipeParams.Windowed = params[0].AsBool();
}

VF_CONSOLE_CMD(Graphics, TextureQuality, "int quality", "Initialize texture quality") {
    voPipeline::fInitialPipeParams.TextureQuality = std::clamp(params[0].AsInt(), 0, 2);
}

VF_CONSOLE_CMD(Graphics, AntiAliasAmount, "int aa", "Init AA Level") {
    voPipeline::fInitialPipeParams.AntiAliasingAmount = params[0].AsInt();
}

VF_CONSOLE_CMD(Graphics, AnisotropicLevel, "int l", "Init Aniso Level") {
    voPipeline::fInitialPipeParams.AnisotropicLevel = params[0].AsInt();
}

VF_CONSOLE_CMD(Graphics, EnableVSync, "bool b", "Init VerticalSync") {
    voPipeline::fInitialPipeParams.VSync = params[0].AsBool();
}

VF_CONSOLE_CMD(Graphics, EnablePlanarReflections, "bool",
               "Enable the draw and update of planar reflections") {
    voDynamicCamMap::SetReflectionsEnabled(params[0].AsBool());
}
