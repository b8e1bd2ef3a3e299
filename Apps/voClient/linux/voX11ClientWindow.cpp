/*
 * Runs the client's X11 window: it binds the X libraries at run time, opens one display connection
 * and turns its events into input and notices for the host. PreInit has to come first, since it
 * turns on Xlib's thread support; CreateClientWindow then opens the connection that the main
 * window, the splash and the event loop share. ProcessEvents drains the queue through HandleEvent,
 * which passes keys to IHandleKey and pointer events to ISendMouse, and both reach the input
 * devices through the host's input manager. DeInit and the destructor can each close the
 * connection, and fClosed keeps that from happening twice.
 */
#include "Apps/voClient/linux/voX11ClientWindow.h"

#include "Apps/voClient/linux/voX11KeyCodes.h"
#include "Apps/voClient/linux/voZevuXpm.h"
#include "CoreLib/crOptionalCall.h"
#include "CoreLib/crRefCnt.h"
#include "CoreLib/voProduct.h"
#include "vfDisplayHelpers/voX11DisplayHelper.h"
#include "vnInputCore/voControlEventCodes.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voInputEventMsg.h"

#include <cstring>

namespace {

using namespace voX11;

// ---- X bindings ---------------------------------------------------------------
// Bound before main from the plain library names; CoreLib's optional calls
// try the versioned run-time names first.

#define VO_X11_CALL(lib, name, signature) const crOptionalCall<signature> name(lib, #name)

// A binding can be tested like a pointer to learn whether its function was found. Where a call
// returns something, value_or names the result to go on with when the function is absent.
VO_X11_CALL("libX11.so", XAllocNamedColor,
            XStatus(Display*, Colormap, const char*, XColor*, XColor*));
VO_X11_CALL("libX11.so", XChangeProperty,
            int(Display*, Window, Atom, Atom, int, int, const unsigned char*, int));
VO_X11_CALL("libX11.so", XCloseDisplay, int(Display*));
VO_X11_CALL("libX11.so", XCreateFontSet, XFontSet(Display*, const char*, char***, int*, char**));
VO_X11_CALL("libX11.so", XCreateGC, GC(Display*, Drawable, unsigned long, void*));
VO_X11_CALL("libX11.so", XCreateSimpleWindow,
            Window(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                   unsigned long));
VO_X11_CALL("libX11.so", XCreateWindow,
            Window(Display*, Window, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual*,
                   unsigned long, XSetWindowAttributes*));
VO_X11_CALL("libX11.so", XDestroyWindow, int(Display*, Window));
VO_X11_CALL("libX11.so", XDrawString, int(Display*, Drawable, GC, int, int, const char*, int));
VO_X11_CALL("libX11.so", XFilterEvent, XBool(XEvent*, Window));
VO_X11_CALL("libX11.so", XFreeGC, int(Display*, GC));
VO_X11_CALL("libX11.so", XFreeStringList, void(char**));
VO_X11_CALL("libX11.so", XFlush, int(Display*));
VO_X11_CALL("libX11.so", XInitThreads, XStatus());
VO_X11_CALL("libX11.so", XInternAtom, Atom(Display*, const char*, XBool));
VO_X11_CALL("libX11.so", XLoadQueryFont, XFontStruct*(Display*, const char*));
VO_X11_CALL("libX11.so", XLookupString, int(XKeyEvent*, char*, int, KeySym*, void*));
VO_X11_CALL("libX11.so", XMapWindow, int(Display*, Window));
VO_X11_CALL("libX11.so", XNextEvent, int(Display*, XEvent*));
VO_X11_CALL("libX11.so", XOpenDisplay, Display*(const char*));
VO_X11_CALL("libX11.so", XPending, int(Display*));
VO_X11_CALL("libX11.so", XPutImage,
            int(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned));
VO_X11_CALL("libX11.so", XRaiseWindow, int(Display*, Window));
VO_X11_CALL("libX11.so", XRefreshKeyboardMapping, int(XMappingEvent*));
VO_X11_CALL("libX11.so", XResizeWindow, int(Display*, Window, unsigned, unsigned));
VO_X11_CALL("libX11.so", XSelectInput, int(Display*, Window, long));
VO_X11_CALL("libX11.so", XSetBackground, int(Display*, GC, unsigned long));
VO_X11_CALL("libX11.so", XSetForeground, int(Display*, GC, unsigned long));
VO_X11_CALL("libX11.so", XSetFont, int(Display*, GC, Font));
VO_X11_CALL("libX11.so", XSetWMProtocols, XStatus(Display*, Window, Atom*, int));
VO_X11_CALL("libX11.so", XStoreName, int(Display*, Window, const char*));
VO_X11_CALL("libX11.so", XSync, int(Display*, XBool));
VO_X11_CALL("libX11.so", XTextWidth, int(XFontStruct*, const char*, int));
VO_X11_CALL("libX11.so", Xutf8DrawString,
            void(Display*, Drawable, XFontSet, GC, int, int, const char*, int));
VO_X11_CALL("libXfixes.so", XFixesHideCursor, void(Display*, Window));
VO_X11_CALL("libXfixes.so", XFixesShowCursor, void(Display*, Window));
VO_X11_CALL("libXpm.so", XpmCreateImageFromData, int(Display*, char**, XImage**, XImage**, void*));

// The headers offer these as macros that read the display record; the
// libraries export them as functions too.
VO_X11_CALL("libX11.so", XDefaultScreen, int(Display*));
VO_X11_CALL("libX11.so", XRootWindow, Window(Display*, int));
VO_X11_CALL("libX11.so", XBlackPixel, unsigned long(Display*, int));
VO_X11_CALL("libX11.so", XWhitePixel, unsigned long(Display*, int));
VO_X11_CALL("libX11.so", XDisplayWidth, int(Display*, int));
VO_X11_CALL("libX11.so", XDisplayHeight, int(Display*, int));
VO_X11_CALL("libX11.so", XDefaultColormap, Colormap(Display*, int));
// What the splash borrows from the server and the libraries goes back.
VO_X11_CALL("libX11.so", XFreeFont, int(Display*, XFontStruct*));
VO_X11_CALL("libX11.so", XFreeFontSet, void(Display*, XFontSet));
VO_X11_CALL("libX11.so", XDestroyImage, int(XImage*));

#undef VO_X11_CALL

constexpr XBool kFalse = 0;
constexpr XBool kTrue = 1;

// kStructureNotifyMask brings the kConfigureNotify reports that keep fWindowSize current. Client
// messages and keyboard mapping changes have no mask bit and arrive regardless.
constexpr long kMainWindowEvents = kKeyPressMask | kKeyReleaseMask | kButtonPressMask |
                                   kButtonReleaseMask | kEnterWindowMask | kLeaveWindowMask |
                                   kPointerMotionMask | kExposureMask | kStructureNotifyMask;
// The 120 is the size in tenths of a point, so 12 points, and the last two fields limit the match
// to Latin-1 fonts.
constexpr const char* kSplashFont = "-*-*-medium-r-normal--*-120-*-*-*-*-iso8859-1";
constexpr const char* kSplashFallbackFont = "fixed";
// The character set stays open here, because a font set gathers fonts for each character set the
// locale needs.
constexpr const char* kSplashFontSet = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";
// Most characters XLookupString may give for one press.
constexpr int kMaxTypedBytes = 6;

// The _MOTIF_WM_HINTS record, 32-bit format (longs): decorations are given,
// and they are the border only.
constexpr long kMotifHintsDecorations = 2;
constexpr long kMotifDecorBorder = 2;

} // namespace

voX11ClientWindow::voX11ClientWindow() = default;

// Members are destroyed after this body, so the helper is withdrawn while it still exists. A
// different helper installed in the meantime stays in place.
voX11ClientWindow::~voX11ClientWindow() {
    if (fDisplayHelper && voDisplayHelper::GetInstance() == fDisplayHelper.get())
        voDisplayHelper::SetInstance(nullptr);
    // DeInit leaves fXDisplay set after closing it, so only fClosed stops a second close of the
    // same connection here.
    if (fXDisplay && !fClosed)
        XCloseDisplay(fXDisplay); // also destroys the windows
    if (gWindow == this)
        gWindow = nullptr;
}

// ---- Start-up and shutdown ------------------------------------------------------

bool voX11ClientWindow::PreInit() {
    // Without this function no connection can ever be opened, so start-up stops before anything
    // else is set up.
    if (!XOpenDisplay)
        return false;
    // Thread support must be on before any connection opens: the loader
    // thread creates the pipeline on this window's display.
    if (XInitThreads().value_or(0) == 0)
        return false;

    // A helper from an earlier call is held until the function returns, so the new one is
    // registered before the old one is destroyed.
    std::unique_ptr<voX11DisplayHelper> previous = std::move(fDisplayHelper);
    fDisplayHelper = std::make_unique<voX11DisplayHelper>();
    voDisplayHelper::SetInstance(fDisplayHelper.get());
    return true;
}

// Fails only when no connection can be opened. A missing window still gives true and leaves
// fXWindow at 0, which the methods that use the window check first.
bool voX11ClientWindow::CreateClientWindow() {
    if (!XOpenDisplay) {
        fXDisplay = nullptr;
        return false;
    }
    fXDisplay = XOpenDisplay(nullptr).value_or(nullptr); // DISPLAY decides
    if (!fXDisplay)
        return false;
    // Clears the mark an earlier DeInit may have left; with it still set, ProcessEvents would
    // ignore the new connection and nothing would close it.
    fClosed = false;

    const int screen = XDefaultScreen(fXDisplay).value_or(0);
    XSetWindowAttributes attributes{};
    // Where both are given, X lets the background pixel override the pixmap, so the server fills
    // exposed areas with black.
    attributes.background_pixmap = kNone;
    attributes.background_pixel = XBlackPixel(fXDisplay, screen).value_or(0);
    attributes.event_mask = kMainWindowEvents;
    // The null visual means "copy from parent", as the depth does, so both come from the root
    // window. The size is 800 by 600 unless fWindowSize has changed before. X ids fit in 32 bits,
    // so the cast loses nothing.
    fXWindow = static_cast<uint32_t>(
        XCreateWindow(fXDisplay, XRootWindow(fXDisplay, screen).value_or(kNone), fWindowSize.fX,
                      fWindowSize.fY, static_cast<unsigned>(fWindowSize.fWidth),
                      static_cast<unsigned>(fWindowSize.fHeight), 0, kCopyFromParent, kInputOutput,
                      nullptr, kCWBackPixmap | kCWBackPixel | kCWEventMask, &attributes)
            .value_or(kNone));
    // Xlib hands out window ids itself and reports a server's refusal later, as an error event, so
    // 0 here means that the call could not be made.
    if (fXWindow == 0)
        return true; // without a window there is nothing to name; the run goes on

    XStoreName(fXDisplay, fXWindow, voProduct::LongName()); // the window carries the product's name
    // Announces that the client handles closing itself. Otherwise a window manager typically cuts
    // the connection on a close, and the program would end without its shutdown; now the request
    // comes as a client message to HandleEvent.
    Atom deleteWindow = XInternAtom(fXDisplay, "WM_DELETE_WINDOW", kFalse).value_or(kNone);
    XSetWMProtocols(fXDisplay, fXWindow, &deleteWindow, 1);
    return true;
}

void voX11ClientWindow::ShowClientWindow() {
    if (!fXDisplay || fXWindow == 0)
        return;
    XMapWindow(fXDisplay, fXWindow);
    XRaiseWindow(fXDisplay, fXWindow);
    // Sends the two requests at once instead of leaving them in Xlib's buffer until some later
    // call flushes it.
    XFlush(fXDisplay);
}

// Leaves fWindowSize alone: the window manager may choose another size, and the one that counts
// comes back as a kConfigureNotify event. The windowed flag has no effect.
void voX11ClientWindow::ResizeClientWindow(uint16_t width, uint16_t height, bool windowed) {
    (void)windowed;
    if (!fXDisplay || fXWindow == 0)
        return;
    XResizeWindow(fXDisplay, fXWindow, width, height);
    // Waits until the server has handled the resize. kFalse keeps the queued events, so the size
    // report is still there for ProcessEvents.
    XSync(fXDisplay, kFalse);
}

// Closes the connection at most once. fXDisplay keeps its old value afterwards, so fClosed, not
// the pointer, tells whether the connection is open.
void voX11ClientWindow::DeInit() {
    if (!fXDisplay || fClosed)
        return;
    if (fXWindow != 0)
        XDestroyWindow(fXDisplay, fXWindow);
    if (XCloseDisplay) {
        XCloseDisplay(fXDisplay);
        fClosed = true;
    }
}

// ---- Loading splash ---------------------------------------------------------------

void voX11ClientWindow::ShowLoadingSplashScreen() {
    // One splash at a time: a non-zero id means that one is up already.
    if (fSplashScreen != 0 || !fXDisplay)
        return;

    const int screen = XDefaultScreen(fXDisplay).value_or(0);
    const unsigned long black = XBlackPixel(fXDisplay, screen).value_or(0);
    // White stands in when the server has no "gray" to give.
    unsigned long gray = XWhitePixel(fXDisplay, screen).value_or(0);
    // The server fills in the closest colour it can show and the exact one by definition; only the
    // first has an allocated pixel to draw with.
    XColor screenColor{}, exactColor{};
    if (XAllocNamedColor(fXDisplay, XDefaultColormap(fXDisplay, screen).value_or(kNone), "gray",
                         &screenColor, &exactColor)
            .value_or(0) != 0)
        gray = screenColor.pixel;

    // These are the sizes of the whole X screen, which can span several monitors, and the splash
    // is centred on that area.
    const int screenWidth = XDisplayWidth(fXDisplay, screen).value_or(0);
    const int screenHeight = XDisplayHeight(fXDisplay, screen).value_or(0);
    fSplashScreen = static_cast<uint32_t>(
        XCreateSimpleWindow(fXDisplay, XRootWindow(fXDisplay, screen).value_or(kNone),
                            (screenWidth - kSplashWidth) / 2, (screenHeight - kSplashHeight) / 2,
                            kSplashWidth, kSplashHeight, 0, black, gray)
            .value_or(kNone));
    // Without a window no exposure would ever come to end the wait below.
    if (fSplashScreen == 0)
        return;

    // Ask the window manager for a splash: its window type, and a border as
    // the only decoration.
    const Atom windowType = XInternAtom(fXDisplay, "_NET_WM_WINDOW_TYPE", kFalse).value_or(kNone);
    const Atom splashType =
        XInternAtom(fXDisplay, "_NET_WM_WINDOW_TYPE_SPLASH", kFalse).value_or(kNone);
    if (windowType != kNone && splashType != kNone) {
        // Xlib takes 32-bit property data as an array of longs even where a long has 64 bits, so
        // the element type must stay long. The count at the end is in elements, not bytes.
        const long type[1] = {static_cast<long>(splashType)};
        XChangeProperty(fXDisplay, fSplashScreen, windowType, kAtomType, 32, kPropModeReplace,
                        reinterpret_cast<const unsigned char*>(type), 1);
    }
    // Only a window manager that knows the Motif hints has made this atom;
    // naming no property at all would be an error that ends the program.
    const Atom motifHints = XInternAtom(fXDisplay, "_MOTIF_WM_HINTS", kTrue).value_or(kNone);
    if (motifHints != kNone) {
        // The fields are flags, functions, decorations, input mode and status. The zeros have no
        // effect, because the flags declare only the decorations as given.
        const long hints[5] = {kMotifHintsDecorations, 0, kMotifDecorBorder, 0, 0};
        XChangeProperty(fXDisplay, fSplashScreen, motifHints, kAtomType, 32, kPropModeReplace,
                        reinterpret_cast<const unsigned char*>(hints), 5);
    }

    // Exposures are asked for before the window is mapped: in the other order the first kExpose
    // could be missed, and the loop below would wait for it without end.
    XSelectInput(fXDisplay, fSplashScreen, kExposureMask);
    XMapWindow(fXDisplay, fSplashScreen);
    XFlush(fXDisplay);

    // Drawing before the first exposure would be lost. Whatever else comes
    // first is dropped: the main window is not shown yet.
    if (XNextEvent) {
        // XNextEvent blocks, so the method returns only after an exposure. Testing the type alone
        // is enough, since a main window that is not mapped gets no exposures.
        XEvent event{};
        do {
            XNextEvent(fXDisplay, &event);
        } while (event.type != kExpose);
    }

    IDrawSplash(gray, black);
}

// Draws what the available resources allow: no picture leaves centred text, no font leaves the
// picture alone, and no graphics context leaves the plain background.
void voX11ClientWindow::IDrawSplash(unsigned long grayPixel, unsigned long blackPixel) {
    XFontStruct* font = XLoadQueryFont(fXDisplay, kSplashFont).value_or(nullptr);
    if (!font)
        font = XLoadQueryFont(fXDisplay, kSplashFallbackFont).value_or(nullptr);

    GC gc = XCreateGC(fXDisplay, fSplashScreen, 0, nullptr).value_or(nullptr);
    if (!gc) {
        if (font)
            XFreeFont(fXDisplay, font);
        return;
    }
    // Only XDrawString relies on this font; Xutf8DrawString takes its fonts from the font set.
    if (font)
        XSetFont(fXDisplay, gc, font->fid);
    XSetForeground(fXDisplay, gc, blackPixel);
    XSetBackground(fXDisplay, gc, grayPixel);
    XSync(fXDisplay, kFalse);

    // The picture sits at the left, as far from the edges as from the top;
    // the text follows it, or is centred without it.
    int textX = 0;
    XImage* image = nullptr;
    // The -1 differs from kXpmSuccess, so an absent libXpm is treated like a picture that could
    // not be read, and image stays null.
    const int made =
        XpmCreateImageFromData(fXDisplay, const_cast<char**>(Zevu_xpm), &image, nullptr, nullptr)
            .value_or(-1);
    if (made == kXpmSuccess && image) {
        // Example: a picture 60 high in a splash 100 high gives a margin of 20. If it is 80 wide,
        // it covers 20 to 100 across, and the text starts at 80 + 3 * 20 = 140, two margins to its
        // right.
        const int margin = (kSplashHeight - image->height) / 2;
        XPutImage(fXDisplay, fSplashScreen, gc, image, 0, 0, margin, margin,
                  static_cast<unsigned>(image->width), static_cast<unsigned>(image->height));
        textX = image->width + 3 * margin;
    }
    // XPutImage has already copied the pixels into its request, so the client's image can go
    // before the drawing is flushed.
    if (image)
        XDestroyImage(image);

    const int textLength = static_cast<int>(std::strlen(kSplashText));
    // A textX of 0 marks that no picture was placed. Text 200 wide in a splash 400 wide then
    // starts at 100; when the width cannot be measured, the text starts at the middle.
    if (textX == 0) {
        if (XTextWidth && font)
            textX = (kSplashWidth - XTextWidth(font, kSplashText, textLength).value_or(0)) / 2;
        else
            textX = kSplashWidth / 2;
    }

    // The text needs a font's metrics for its baseline: without any font
    // the splash shows only its picture.
    if (font) {
        // X places text by its baseline, not its top. With ascent 10, descent 4 and a splash 100
        // high this gives 57, half the font's height below the middle.
        const int baseline = (font->ascent + font->descent + kSplashHeight) / 2;
        // The font set is tried first because it draws UTF-8 properly; XDrawString takes each byte
        // as one character. It steps in when the functions are absent or no font set can be made
        // for the locale.
        bool drawn = false;
        if (Xutf8DrawString && XCreateFontSet) {
            char** missing = nullptr;
            int missingCount = 0;
            char* defaultString = nullptr;
            XFontSet fontSet =
                XCreateFontSet(fXDisplay, kSplashFontSet, &missing, &missingCount, &defaultString)
                    .value_or(nullptr);
            // This lists the character sets without a font. It can be filled even when the font
            // set was made, and the caller has to free it; defaultString belongs to the font set
            // and must not be freed.
            if (missing)
                XFreeStringList(missing);
            if (fontSet) {
                Xutf8DrawString(fXDisplay, fSplashScreen, fontSet, gc, textX, baseline, kSplashText,
                                textLength);
                XFreeFontSet(fXDisplay, fontSet);
                drawn = true;
            }
        }
        if (!drawn)
            XDrawString(fXDisplay, fSplashScreen, gc, textX, baseline, kSplashText, textLength);
    }

    XFreeGC(fXDisplay, gc);
    // The main thread goes on to wait for the loader, so without this flush the drawing could sit
    // in Xlib's buffer during that wait.
    XFlush(fXDisplay);
    if (font)
        XFreeFont(fXDisplay, font);
}

void voX11ClientWindow::HideLoadingSplashScreen() {
    if (fSplashScreen == 0)
        return;
    if (fXDisplay)
        XDestroyWindow(fXDisplay, fSplashScreen);
    // Back to 0, so that a second call does nothing and a later ShowLoadingSplashScreen may create
    // a new splash.
    fSplashScreen = 0;
}

// ---- Events -------------------------------------------------------------------------

bool voX11ClientWindow::ProcessEvents() {
    bool quit = false;
    // The XNextEvent test also guards the loop: without that function no event would ever leave
    // the queue, and XPending would report the same ones forever.
    if (!fXDisplay || fClosed || !XNextEvent)
        return false;
    // Every pending event is handled, also after a quit was asked for.
    while (XPending(fXDisplay).value_or(0) > 0) {
        XEvent event{};
        XNextEvent(fXDisplay, &event);
        // The filter has to see each event before any handling, or key presses that an input
        // method is composing into one character would also act as keys.
        if (XFilterEvent(&event, kNone).value_or(kFalse))
            continue; // the input method took it
        if (HandleEvent(event))
            quit = true;
    }
    return quit;
}

// Handles one event and returns true only when it asks to quit, which is a press of Q or the
// window manager's close request. Without a host the event is still taken, but nobody is notified.
bool voX11ClientWindow::HandleEvent(XEvent& event) {
    switch (event.type) {
    case kKeyPress:
    case kKeyRelease:
        return IHandleKey(event.xkey);

    case kButtonPress:
    case kButtonRelease: {
        const bool down = event.type == kButtonPress;
        int16_t button = 0; // the wheel and other buttons carry no flag
        // X numbers the buttons 1 left, 2 middle, 3 right. A wheel step comes as button 4 or 5 and
        // keeps the 0, yet it still ends the intro and sends a button message.
        switch (event.xbutton.button) {
        case 1:
            button = down ? kLeftButtonDown : kLeftButtonUp;
            break;
        case 3:
            button = down ? kRightButtonDown : kRightButtonUp;
            break;
        case 2:
            button = down ? kMiddleButtonDown : kMiddleButtonUp;
            break;
        default:
            break;
        }
        if (fHost)
            fHost->WindowQuitIntro();
        // Passing an address, even of a 0, makes ISendMouse add a button message; plain motion
        // passes null.
        ISendMouse(event.xbutton.x, event.xbutton.y, &button);
        return false;
    }

    case kMotionNotify:
        ISendMouse(event.xmotion.x, event.xmotion.y, nullptr);
        return false;

    case kEnterNotify:
        // The engine draws its own cursor over the window.
        voMouseDevice::ShowCursor(false);
        // Both functions must be there: a cursor hidden without the means to show it again would
        // stay hidden after the pointer has left.
        if (XFixesHideCursor && XFixesShowCursor) {
            XFixesHideCursor(fXDisplay, fXWindow);
            XFlush(fXDisplay);
        }
        return false;

    case kLeaveNotify:
        voMouseDevice::HideCursor(false);
        if (XFixesHideCursor && XFixesShowCursor) {
            XFixesShowCursor(fXDisplay, fXWindow);
            XFlush(fXDisplay);
        }
        return false;

    case kConfigureNotify: {
        // The size is stored before the host hears of it, and without a host too, because
        // ISendMouse scales pointer positions by it.
        const XConfigureEvent& configure = event.xconfigure;
        fWindowSize.fX = static_cast<int16_t>(configure.x);
        fWindowSize.fY = static_cast<int16_t>(configure.y);
        fWindowSize.fWidth = static_cast<int16_t>(configure.width);
        fWindowSize.fHeight = static_cast<int16_t>(configure.height);
        if (fHost)
            fHost->WindowResized(static_cast<uint32_t>(configure.width),
                                 static_cast<uint32_t>(configure.height));
        return false;
    }

    case kClientMessage:
        // Looked up once, at the first client message. kTrue finds existing names only, which is
        // enough: CreateClientWindow has made WM_DELETE_WINDOW, and XSetWMProtocols makes
        // WM_PROTOCOLS.
        if (!fHaveProtocolAtoms) {
            fHaveProtocolAtoms = true;
            fWMProtocols = XInternAtom(fXDisplay, "WM_PROTOCOLS", kTrue).value_or(kNone);
            fWMDeleteWindow = XInternAtom(fXDisplay, "WM_DELETE_WINDOW", kTrue).value_or(kNone);
        }
        // A close request is a WM_PROTOCOLS message whose first long is the WM_DELETE_WINDOW atom.
        // The kNone test keeps a failed lookup from matching a message of type 0.
        if (fWMProtocols != kNone && event.xclient.message_type == fWMProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == fWMDeleteWindow) {
            if (fHost)
                fHost->WindowQuitRequested();
            return true;
        }
        return false;

    case kMappingNotify:
        // Xlib caches the keyboard mapping; without this call XLookupString would go on giving the
        // old layout's characters.
        XRefreshKeyboardMapping(&event.xmapping);
        return false;

    default:
        return false;
    }
}

// Devices hear of a key in two ways: once per press or release with character 0, then, for a
// press, once more for each character it types. Shift with the A key gives the key with 0 and then
// the same key with 65, "A".
bool voX11ClientWindow::IHandleKey(XKeyEvent& event) {
    const bool down = event.type == kKeyPress;
    // The translation sees only the key code, so modifiers and the keyboard layout have no part in
    // which key this is.
    const voKeyDef key = voX11KeyCodeToHID(event.keycode);

    // Q ends the run whatever the modifiers; no device sees that press.
    if (down && key == KEY_Q) {
        if (fHost)
            fHost->WindowQuitRequested();
        return true;
    }
    if (down && fHost)
        fHost->WindowQuitIntro();

    // Asked for anew at each event, because the host gives null while it has no input manager. The
    // intro has been ended by then, so that works without one.
    voInputManager* input = fHost ? fHost->GetWindowInputManager() : nullptr;
    if (!input)
        return false;
    for (size_t i = 0; i < input->GetNumDevices(); ++i)
        input->GetDevice(i)->HandleKeyEvent(key, down, false, 0);

    if (!down || !XLookupString)
        return false;
    char typed[kMaxTypedBytes] = {};
    // The bytes are not null-terminated; count says how many there are. Keys that type nothing,
    // such as Shift, give 0, and the loop is skipped.
    const int count = XLookupString(&event, typed, kMaxTypedBytes, nullptr, nullptr).value_or(0);
    for (int c = 0; c < count && c < kMaxTypedBytes; ++c) {
        // XLookupString gives Latin-1, where a byte's value is also its Unicode code point. Going
        // through unsigned char keeps 0xE9 at 233; a signed char would turn it into a huge number.
        const char32_t character = static_cast<unsigned char>(typed[c]);
        // A device may change the list while handling a character.
        for (size_t i = 0; i < input->GetNumDevices(); ++i)
            input->GetDevice(i)->HandleKeyEvent(key, true, false, character);
    }
    return false;
}

// Sends the position first and the button last, so that a click arrives after the place where it
// happened. The coordinates are pixels within the window.
void voX11ClientWindow::ISendMouse(int x, int y, const int16_t* button) {
    voInputManager* input = fHost ? fHost->GetWindowInputManager() : nullptr;
    if (!input)
        return;

    // Raw messages go to the input manager directly, never through the
    // dispatcher; the mouse device turns them into mouse events.
    crRef<voIMouseXEventMsg> xMsg(new voIMouseXEventMsg, crStealRef);
    xMsg->SetEvent(-1);
    xMsg->SetWx(x);
    // Scales pixels to a fraction of the window: x 200 of 800 gives 0.25. While a button is held X
    // reports the pointer outside the window too, so values below 0 or above 1 occur: x -80 gives
    // -0.1.
    xMsg->SetX(static_cast<float>(x) / static_cast<float>(fWindowSize.fWidth));
    crRef<voIMouseYEventMsg> yMsg(new voIMouseYEventMsg, crStealRef);
    yMsg->SetEvent(-1);
    yMsg->SetWy(y);
    yMsg->SetY(static_cast<float>(y) / static_cast<float>(fWindowSize.fHeight));

    input->MsgReceive(xMsg.Get());
    input->MsgReceive(yMsg.Get());
    // Null means that no button was involved; a pointer to 0 means a button without a flag, and
    // that message is still sent.
    if (button) {
        crRef<voIMouseBEventMsg> bMsg(new voIMouseBEventMsg, crStealRef);
        bMsg->SetEvent(-1);
        bMsg->SetButton(*button);
        input->MsgReceive(bMsg.Get());
    }
}
