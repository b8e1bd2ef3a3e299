// voX11DisplayHelper: the display-mode helper of the X11 client.
//
// Keeps an X display connection of its own, separate from the client
// window's, and the full-screen modes of that display: the XRandR sizes of
// screen 0 that are at least 800 x 600, with the default screen's root
// depth, largest first and without repeats; without XRandR, the screen's
// current size alone. The list is rebuilt whenever the helper takes a new
// connection.
//
// The helper owns its connection, also one handed to it through
// GetSupportedDisplayModes, and closes it when it goes. It calls X through
// run-time bindings of its own; a call whose library or function is missing
// is skipped. Used on one thread at a time (the loader thread during device
// enumeration); no locks.
#pragma once

#include "vfDisplayHelpers/voDisplayHelper.h"
#include "vfDisplayHelpers/voX11Types.h"

#include <cstddef>
#include <vector>

class voX11DisplayHelper : public voDisplayHelper {
public:
    // No connection and no modes until DefaultDisplay opens one.
    voX11DisplayHelper() = default;
    // Closes the connection when there is one.
    ~voX11DisplayHelper() override;

    // Never filled: nothing in the client asks for it.
    const voDisplayMode& DesktopDisplayMode() override { return fDesktopDisplayMode; }
    // Takes display as the helper's connection when it is another one (the
    // helper owns it from then on, closing the old one) and gives a copy of
    // the mode list. The depth is not used.
    std::vector<voDisplayMode> GetSupportedDisplayModes(crDisplayHndl display,
                                                        int colorDepth = 32) override;
    // The helper's connection, opening the default display on first use.
    crDisplayHndl DefaultDisplay() override;

    // The modes that a screen of the given root depth offers for its XRandR
    // sizes: those of at least 800 x 600, largest first, repeats removed.
    static std::vector<voDisplayMode> ModesFromSizes(const voX11::XRRScreenSize* sizes,
                                                     size_t count, int32_t depth);

private:
    // Makes display the current connection (closing the old one) and
    // rebuilds the mode list when it is not null.
    void ITakeDisplay(voX11::Display* display);
    void SetCurrentScreen(voX11::Display* display);

    voX11::Display* fCurrentDisplay = nullptr; // owned
    voDisplayMode fDesktopDisplayMode;
    std::vector<voDisplayMode> fDisplayModes;
};
