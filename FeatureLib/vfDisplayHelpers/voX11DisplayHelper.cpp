#include "vfDisplayHelpers/voX11DisplayHelper.h"

#include "vfDisplayHelpers/voX11Calls.h"

#include <algorithm>

namespace {

using voX11::Display;
using namespace voX11Calls;

// Full-screen modes smaller than this are of no use to the client.
constexpr int kMinWidth = 800;
constexpr int kMinHeight = 600;

} // namespace

voX11DisplayHelper::~voX11DisplayHelper() {
    if (fCurrentDisplay)
        XCloseDisplay(fCurrentDisplay);
}

crDisplayHndl voX11DisplayHelper::DefaultDisplay() {
    if (fCurrentDisplay)
        return fCurrentDisplay;
    if (!XOpenDisplay)
        return nullptr;
    ITakeDisplay(XOpenDisplay(nullptr).value_or(nullptr));
    return fCurrentDisplay;
}

std::vector<voDisplayMode> voX11DisplayHelper::GetSupportedDisplayModes(crDisplayHndl display,
                                                                        int colorDepth) {
    (void)colorDepth;
    auto* x11Display = static_cast<Display*>(display);
    if (x11Display != fCurrentDisplay)
        ITakeDisplay(x11Display);
    return fDisplayModes;
}

void voX11DisplayHelper::ITakeDisplay(Display* display) {
    if (fCurrentDisplay)
        XCloseDisplay(fCurrentDisplay);
    fCurrentDisplay = display;
    if (fCurrentDisplay)
        SetCurrentScreen(fCurrentDisplay);
}

void voX11DisplayHelper::SetCurrentScreen(Display* display) {
    fDisplayModes.clear();
    const int screen = XDefaultScreen(display).value_or(0);
    const int32_t depth = XDefaultDepth(display, screen).value_or(0);

    if (XRRSizes) {
        int count = 0;
        const voX11::XRRScreenSize* sizes = XRRSizes(display, 0, &count).value_or(nullptr);
        if (sizes && count > 0)
            fDisplayModes = ModesFromSizes(sizes, static_cast<size_t>(count), depth);
        return;
    }

    // Without XRandR the screen's current size is the one mode, whatever it is.
    const int width = XDisplayWidth(display, screen).value_or(0);
    const int height = XDisplayHeight(display, screen).value_or(0);
    fDisplayModes.emplace_back(width, height, depth);
}

std::vector<voDisplayMode> voX11DisplayHelper::ModesFromSizes(const voX11::XRRScreenSize* sizes,
                                                              size_t count, int32_t depth) {
    std::vector<voDisplayMode> modes;
    for (size_t i = 0; i < count; ++i) {
        if (sizes[i].width >= kMinWidth && sizes[i].height >= kMinHeight)
            modes.emplace_back(sizes[i].width, sizes[i].height, depth);
    }
    // Largest area first; equal areas are ordered by width so that repeats
    // always end up next to each other and are removed.
    std::sort(modes.begin(), modes.end(), [](const voDisplayMode& a, const voDisplayMode& b) {
        if (a > b || b > a)
            return a > b;
        return a.Width > b.Width;
    });
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    return modes;
}
