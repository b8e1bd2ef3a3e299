// The X11 client window against a private Xvfb: what it creates, and how X
// input (sent with XTest or XSendEvent) reaches the input devices.
#include "X11WindowFixture.h"

#include "vfDisplayHelpers/voX11DisplayHelper.h"
#include "vnInputCore/voControlEventCodes.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace windowtest {
namespace {

using Log = std::vector<std::string>;

// ---- Creation -----------------------------------------------------------------------

TEST_F(WindowFixture, CreatesTheMainWindow) {
    XSync(WindowDisplay(), False); // creation leaves its last requests buffered
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(fX, Win(), &name));
    EXPECT_STREQ(name, "Zel Live");
    XFree(name);

    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(fX, Win(), &attributes));
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
    EXPECT_EQ(attributes.border_width, 0);
    EXPECT_EQ(attributes.c_class, InputOutput);
    EXPECT_EQ(attributes.depth, DefaultDepth(fX, DefaultScreen(fX)));
    // The field joins what all clients have selected on the window, so a test connection that
    // selected input here would change the value too.
    EXPECT_EQ(attributes.all_event_masks, 0x2807FL);
    EXPECT_EQ(attributes.map_state, IsUnmapped); // shown later

    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(fX, Win(), &root, &parent, &children, &count));
    EXPECT_EQ(parent, DefaultRootWindow(fX));
    if (children)
        XFree(children);

    Atom* protocols = nullptr;
    int protocolCount = 0;
    ASSERT_TRUE(XGetWMProtocols(fX, Win(), &protocols, &protocolCount));
    ASSERT_EQ(protocolCount, 1);
    // True means look the atom up without making it: if the name had not been interned before,
    // this would give None and the comparison would fail.
    EXPECT_EQ(protocols[0], XInternAtom(fX, "WM_DELETE_WINDOW", True));
    XFree(protocols);

    EXPECT_NE(fWindow->GetDisplayHandle(), nullptr);
    EXPECT_EQ(fWindow->GetWindowSize().fWidth, 800);
    EXPECT_EQ(fWindow->GetWindowSize().fHeight, 600);
}

TEST_F(WindowFixture, PreInitInstallsTheDisplayHelper) {
    auto* helper = dynamic_cast<voX11DisplayHelper*>(voDisplayHelper::GetInstance());
    ASSERT_NE(helper, nullptr);
    EXPECT_NE(helper->DefaultDisplay(), nullptr);
    // The helper keeps a connection of its own.
    EXPECT_NE(helper->DefaultDisplay(), fWindow->GetDisplayHandle());
    fWindow.reset();
    EXPECT_EQ(voDisplayHelper::GetInstance(), nullptr);
}

TEST_F(WindowFixture, ShowMapsTheWindowOnBlack) {
    ShowAndFocus(); // the server paints the background as it maps the window
    // XGetImage fails with BadMatch unless the window is viewable and the area lies on the screen,
    // so the window has to be shown first. The points are two opposite corners and the centre; 799
    // and 599 are the last column and row.
    XImage* image = XGetImage(fX, Win(), 0, 0, 800, 600, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long black = BlackPixel(fX, DefaultScreen(fX));
    for (auto [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}})
        EXPECT_EQ(XGetPixel(image, x, y), black) << x << "," << y;
    XDestroyImage(image);
}

// ---- Keys ---------------------------------------------------------------------------

TEST_F(WindowFixture, KeysReachTheDevicesAsHidCodesThenCharacters) {
    ShowAndFocus();
    // An entry of expected is a key code with v for a press or ^ for a release. A character stands
    // between the two, quoted when printable and as # with its number otherwise, such as #13 for
    // Enter.
    struct Case {
        const char* name;
        std::vector<std::pair<KeySym, bool>> keys;
        Log expected;
    };
    // The codes are those of the key table: the 0 key has X code 19, less 8 gives 11, and entry 11
    // holds 39. Return and keypad Enter have different codes, 158 and 88, but the same character
    // 13. Print, Shift and Left produce no character entry.
    const Case cases[] = {
        {"letter", {{XK_a, true}, {XK_a, false}}, {"4v", "4 'a'", "4^"}},
        {"digit zero", {{XK_0, true}, {XK_0, false}}, {"39v", "39 '0'", "39^"}},
        {"shifted letter",
         {{XK_Shift_L, true}, {XK_a, true}, {XK_a, false}, {XK_Shift_L, false}},
         {"225v", "4v", "4 'A'", "4^", "225^"}},
        {"enter", {{XK_Return, true}, {XK_Return, false}}, {"158v", "158 #13", "158^"}},
        {"print screen", {{XK_Print, true}, {XK_Print, false}}, {"154v", "154^"}},
        {"escape", {{XK_Escape, true}, {XK_Escape, false}}, {"41v", "41 #27", "41^"}},
        {"cursor keys",
         {{XK_Left, true}, {XK_Left, false}, {XK_KP_Enter, true}, {XK_KP_Enter, false}},
         {"80v", "80^", "88v", "88 #13", "88^"}},
    };
    for (const Case& c : cases) {
        // The host's counter runs on through all cases, so each case compares against its starting
        // value. Every press counts once and a release not at all: the shifted letter has four key
        // events but two presses.
        const int introQuits = fHost.fIntroQuits;
        int presses = 0;
        for (auto [keysym, down] : c.keys) {
            Key(keysym, down);
            presses += down ? 1 : 0;
        }
        Sync();
        ASSERT_TRUE(PumpUntilLogHas(c.expected.size())) << c.name;
        EXPECT_EQ(fHost.TakeLog(), c.expected) << c.name;
        EXPECT_EQ(fHost.fIntroQuits - introQuits, presses) << c.name;
    }
    EXPECT_EQ(fHost.fQuits, 0);
}

TEST_F(WindowFixture, EveryTypedByteFollowsAsACharacter) {
    ShowAndFocus();
    // A key bound to a longer text on the window's own connection: each
    // byte becomes one character event, at most six of them.
    XRebindKeysym(WindowDisplay(), XK_F5, nullptr, 0, reinterpret_cast<const unsigned char*>("ab"),
                  2);
    XRebindKeysym(WindowDisplay(), XK_F6, nullptr, 0,
                  reinterpret_cast<const unsigned char*>("abcdefgh"), 8);
    // XRebindKeysym changes only the text that Xlib returns on that connection. The server and the
    // key codes are untouched, so F5 still arrives as 62 and F6 as 63.
    Tap(XK_F5);
    Sync();
    ASSERT_TRUE(PumpUntilLogHas(4));
    EXPECT_EQ(fHost.TakeLog(), (Log{"62v", "62 'a'", "62 'b'", "62^"}));

    Tap(XK_F6);
    Sync();
    // Eight entries are the press, six characters and the release; g and h of the bound text are
    // dropped.
    ASSERT_TRUE(PumpUntilLogHas(8));
    EXPECT_EQ(fHost.TakeLog(),
              (Log{"63v", "63 'a'", "63 'b'", "63 'c'", "63 'd'", "63 'e'", "63 'f'", "63^"}));
}

TEST_F(WindowFixture, QEndsTheRunAndOnlyItsReleaseIsDelivered) {
    ShowAndFocus();
    struct Case {
        const char* name;
        std::optional<KeySym> modifier;
        const char* code; // the modifier's key code
    };
    const Case cases[] = {
        {"plain", std::nullopt, ""}, {"ctrl", XK_Control_L, "224"}, {"shift", XK_Shift_L, "225"}};
    int quits = 0;
    for (const auto& [name, modifier, modifierCode] : cases) {
        const int introQuits = fHost.fIntroQuits;
        if (modifier)
            Key(*modifier, true);
        Tap(XK_q);
        if (modifier)
            Key(*modifier, false);
        Sync();

        bool quit = false;
        // The Q press is not logged, so a plain tap leaves one entry. With a modifier its own
        // press and release come on top, which makes three.
        const size_t expected = modifier ? 3 : 1;
        // The wait itself ends on the number of log entries; quit receives whether a quit was
        // reported on the way.
        ASSERT_TRUE(PumpUntil([&] { return fHost.fLog.size() >= expected; }, &quit)) << name;
        EXPECT_TRUE(quit) << name;
        EXPECT_EQ(fHost.fQuits, ++quits) << name;
        Log log = fHost.TakeLog();
        if (modifier) {
            const std::string code = modifierCode;
            EXPECT_EQ(log, (Log{code + "v", "20^", code + "^"})) << name;
        } else {
            EXPECT_EQ(log, (Log{"20^"})) << name;
        }
        // The Q press does not end the intro on its own; only the modifier does.
        EXPECT_EQ(fHost.fIntroQuits - introQuits, modifier ? 1 : 0) << name;
    }
}

TEST_F(WindowFixture, AllPendingEventsAreHandledInOneCall) {
    ShowAndFocus();
    Tap(XK_a);
    Tap(XK_q);
    Tap(XK_b);
    // The single call below can only handle what has already arrived, so all three taps must be
    // queued on the window's connection before it.
    ASSERT_TRUE(WaitForMarker());

    // The quit from Q in the middle neither stops the processing nor gets lost: B's events after
    // it are still delivered, and the call returns true at the end.
    EXPECT_TRUE(fWindow->ProcessEvents());
    EXPECT_EQ(fHost.TakeLog(), (Log{"4v", "4 'a'", "4^", "20^", "5v", "5 'b'", "5^"}));
    EXPECT_EQ(fHost.fQuits, 1);
    EXPECT_EQ(XPending(WindowDisplay()), 0);
    // Nothing more: the next call reports no quit.
    EXPECT_FALSE(fWindow->ProcessEvents());
}

TEST_F(WindowFixture, KeyCodesOutsideTheTableAreDeliveredAsZero) {
    // The server sends any key code it is given in a synthetic event.
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = fX;
    event.xkey.window = Win();
    event.xkey.root = DefaultRootWindow(fX);
    // X key codes start at 8, so 3 cannot come from a key. The table lookup gives 0 for it, and
    // the press and release are delivered with that code, without a character.
    event.xkey.keycode = 3;
    event.xkey.same_screen = True;
    XSendEvent(fX, Win(), False, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(fX, Win(), False, KeyReleaseMask, &event);
    Sync();
    ASSERT_TRUE(PumpUntilLogHas(2));
    EXPECT_EQ(fHost.TakeLog(), (Log{"0v", "0^"}));
}

// ---- Close request ----------------------------------------------------------------

TEST_F(WindowFixture, CloseRequestEndsTheRun) {
    auto send = [&](Atom type, long datum) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = Win();
        event.xclient.message_type = type;
        // Format 32 makes Xlib take the payload from data.l, whose elements are longs; the first
        // one names the protocol.
        event.xclient.format = 32;
        event.xclient.data.l[0] = datum;
        // An empty mask sends the event to the client that created the window, whatever input it
        // selected.
        XSendEvent(fX, Win(), False, NoEventMask, &event);
        Sync();
        // ProcessEvents is called once after each send, so the message has to be in the window's
        // queue by then.
        ASSERT_TRUE(WaitQueued(1));
    };
    const Atom protocols = XInternAtom(fX, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(fX, "WM_DELETE_WINDOW", False);
    const Atom takeFocus = XInternAtom(fX, "WM_TAKE_FOCUS", False);

    // A message counts as a close request only if both its type and its first datum match. The
    // first message has the right type with another protocol, the second the right datum under
    // another type.
    send(protocols, static_cast<long>(takeFocus));
    EXPECT_FALSE(fWindow->ProcessEvents());
    send(XInternAtom(fX, "SOMETHING_ELSE", False), static_cast<long>(deleteWindow));
    EXPECT_FALSE(fWindow->ProcessEvents());
    EXPECT_EQ(fHost.fQuits, 0);

    send(protocols, static_cast<long>(deleteWindow));
    EXPECT_TRUE(fWindow->ProcessEvents());
    EXPECT_EQ(fHost.fQuits, 1);
    EXPECT_TRUE(fHost.fLog.empty());
}

TEST_F(WindowFixture, MessagePumpProcessesTheWindowsEvents) {
    PumpMessageQueueProc(); // no window installed: nothing happens
    // PumpMessageQueueProc finds its window through this global, which does not own it: fWindow
    // still does.
    gWindow = fWindow.get();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Win();
    event.xclient.message_type = XInternAtom(fX, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(fX, "WM_DELETE_WINDOW", False));
    XSendEvent(fX, Win(), False, NoEventMask, &event);
    Sync();
    ASSERT_TRUE(WaitQueued(1));
    PumpMessageQueueProc();
    EXPECT_EQ(fHost.fQuits, 1);
    fWindow.reset();
    EXPECT_EQ(gWindow, nullptr); // a window going away uninstalls itself
}

// ---- Mouse --------------------------------------------------------------------------

TEST_F(WindowFixture, PointerMotionAndButtonsBecomeRawMouseMessages) {
    ShowAndFocus();
    XTestFakeMotionEvent(fX, DefaultScreen(fX), 400, 150, CurrentTime);
    Sync();
    // Showing the window and moving into it may log other positions first, so the wait looks for
    // the final entry and the checks read the last two.
    ASSERT_TRUE(
        PumpUntil([&] { return !fHost.fLog.empty() && fHost.fLog.back() == "y 150 0.25"; }));
    Log log = fHost.TakeLog();
    ASSERT_GE(log.size(), 2u);
    // The fraction is the position over the window size: 400 / 800 is 0.5 and 150 / 600 is 0.25.
    // Window and screen positions agree because the window sits at (0, 0) without a border.
    EXPECT_EQ(log[log.size() - 2], "x 400 0.5");
    // The real mouse device behind took the position.
    EXPECT_FLOAT_EQ(fHost.fMouse->GetCursorX(), 0.5f);
    EXPECT_FLOAT_EQ(fHost.fMouse->GetCursorY(), 0.25f);
    EXPECT_EQ(fHost.fMouse->GetWXPos(), 400);
    EXPECT_EQ(fHost.fMouse->GetWYPos(), 150);
    const int introQuits = fHost.fIntroQuits;
    EXPECT_EQ(introQuits, 0); // motion does not end the intro

    struct Case {
        unsigned button;
        int down;
        int up;
    };
    // X numbers the buttons left 1, middle 2, right 3. The wheel arrives as buttons 4 and 5, which
    // still send the position but a button value of 0.
    const Case cases[] = {
        {1, kLeftButtonDown, kLeftButtonUp},
        {3, kRightButtonDown, kRightButtonUp},
        {2, kMiddleButtonDown, kMiddleButtonUp},
        {4, 0, 0}, // wheel
        {5, 0, 0},
    };
    for (const Case& c : cases) {
        XTestFakeButtonEvent(fX, c.button, True, CurrentTime);
        XTestFakeButtonEvent(fX, c.button, False, CurrentTime);
        Sync();
        // Every press and every release gives x, y and then the button, so the position is up to
        // date before the button changes.
        ASSERT_TRUE(PumpUntilLogHas(6)) << c.button;
        EXPECT_EQ(fHost.TakeLog(), (Log{"x 400 0.5", "y 150 0.25", "b " + std::to_string(c.down),
                                        "x 400 0.5", "y 150 0.25", "b " + std::to_string(c.up)}))
            << c.button;
    }
    EXPECT_EQ(fHost.fIntroQuits, 10); // press and release alike
    EXPECT_EQ(fHost.fMouse->GetButtonState(), 0u);
}

TEST_F(WindowFixture, LeavingHidesTheEngineCursorAndEnteringShowsIt) {
    ShowAndFocus();
    XTestFakeMotionEvent(fX, DefaultScreen(fX), 100, 100, CurrentTime);
    Sync();
    ASSERT_TRUE(PumpUntil([&] { return !voMouseDevice::IsCursorHidden(); }));

    // The point is still on the 1024 by 768 screen but outside the 800 by 600 window, so the
    // pointer really leaves it.
    XTestFakeMotionEvent(fX, DefaultScreen(fX), 900, 700, CurrentTime); // beside the window
    Sync();
    ASSERT_TRUE(PumpUntil([&] { return voMouseDevice::IsCursorHidden(); }));

    XTestFakeMotionEvent(fX, DefaultScreen(fX), 10, 20, CurrentTime);
    Sync();
    ASSERT_TRUE(PumpUntil([&] { return !voMouseDevice::IsCursorHidden(); }));
    // No X error along the way: the connection is still good.
    XSync(WindowDisplay(), False);
}

// ---- Geometry ------------------------------------------------------------------------

TEST_F(WindowFixture, GeometryChangesResizeThePipeline) {
    fWindow->ResizeClientWindow(640, 480, true);
    // Only the server's report changes the stored size.
    EXPECT_EQ(fWindow->GetWindowSize().fWidth, 800);
    // The pump has to run here: the stored size and the pipeline's size follow when the server's
    // notification is handled.
    ASSERT_TRUE(PumpUntil([&] { return !fHost.fResizes.empty(); }));
    EXPECT_EQ(fHost.fResizes, (std::vector<std::pair<uint32_t, uint32_t>>{{640, 480}}));
    EXPECT_EQ(fWindow->GetWindowSize().fWidth, 640);
    EXPECT_EQ(fWindow->GetWindowSize().fHeight, 480);

    // A move keeps the size but resizes all the same.
    XMoveWindow(fX, Win(), 50, 60);
    Sync();
    ASSERT_TRUE(PumpUntil([&] { return fHost.fResizes.size() == 2; }));
    EXPECT_EQ(fHost.fResizes.back(), (std::pair<uint32_t, uint32_t>{640, 480}));
    EXPECT_EQ(fWindow->GetWindowSize().fX, 50);
    EXPECT_EQ(fWindow->GetWindowSize().fY, 60);

    // Fractions follow the new size.
    ShowAndFocus();
    // XTest takes screen positions, so the window's origin (50, 60) is added. Inside the window
    // that is 320 / 640 = 0.5 and 120 / 480 = 0.25; against the old height of 600 it would be 0.2.
    XTestFakeMotionEvent(fX, DefaultScreen(fX), 50 + 320, 60 + 120, CurrentTime);
    Sync();
    ASSERT_TRUE(
        PumpUntil([&] { return !fHost.fLog.empty() && fHost.fLog.back() == "y 120 0.25"; }));
}

// ---- Splash -------------------------------------------------------------------------

// Reads an atom-valued or 32-bit property as longs.
std::vector<long> Property(Display* x, Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The list stays empty when the property is missing, is not of type ATOM or does not have
    // 32-bit items, so an empty result does not tell these apart. At most 64 items are read.
    std::vector<long> values;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 64, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            // Xlib hands out 32-bit items as an array of C longs, even where a long has 64 bits,
            // so the data must be read as longs.
            const long* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

bool IsChildOfRoot(Display* x, Window window) {
    // The children of the root are listed instead of asking for the window itself, because a
    // request that names a destroyed window causes an X error, and Xlib's default handler ends the
    // program.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            found = found || children[i] == window;
        if (children)
            XFree(children);
    }
    return found;
}

TEST_F(WindowFixture, SplashIsCentredAndAsksForASplashWindow) {
    // A window manager that knows the Motif hints has made their atom.
    XInternAtom(fX, "_MOTIF_WM_HINTS", False);
    Sync();

    fWindow->ShowLoadingSplashScreen(); // returns once exposed
    const Window splash = fWindow->GetSplashScreen();
    ASSERT_NE(splash, 0u);
    XSync(WindowDisplay(), False); // all drawing done before the test looks

    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(fX, splash, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.x, (1024 - 315) / 2);
    EXPECT_EQ(attributes.y, (768 - 52) / 2);
    EXPECT_EQ(attributes.width, 315);
    EXPECT_EQ(attributes.height, 52);
    EXPECT_EQ(attributes.border_width, 0);

    EXPECT_EQ(Property(fX, splash, "_NET_WM_WINDOW_TYPE"),
              (std::vector<long>{
                  static_cast<long>(XInternAtom(fX, "_NET_WM_WINDOW_TYPE_SPLASH", True))}));
    EXPECT_EQ(Property(fX, splash, "_MOTIF_WM_HINTS"), (std::vector<long>{2, 0, 2, 0, 0}));

    // Gray background, the picture at (10, 10) and black text after it.
    XImage* image = XGetImage(fX, splash, 0, 0, 315, 52, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    XColor gray{};
    // XParseColor only finds the red, green and blue values; XAllocColor then supplies the pixel
    // value that the image can be compared with.
    ASSERT_TRUE(XParseColor(fX, DefaultColormap(fX, DefaultScreen(fX)), "gray", &gray));
    ASSERT_TRUE(XAllocColor(fX, DefaultColormap(fX, DefaultScreen(fX)), &gray));
    const unsigned long black = BlackPixel(fX, DefaultScreen(fX));
    EXPECT_EQ(XGetPixel(image, 2, 2), gray.pixel);
    EXPECT_EQ(XGetPixel(image, 310, 48), gray.pixel);
    // The picture's square is 32 by 32 pixels from (10, 10), 1024 in all. The text is searched
    // from column 62 on, so dark pixels of the picture do not count as ink.
    int pictureColours = 0, textInk = 0;
    for (int y = 10; y < 42; ++y)
        for (int x = 10; x < 42; ++x)
            pictureColours += XGetPixel(image, x, y) != gray.pixel ? 1 : 0;
    for (int y = 0; y < 52; ++y)
        for (int x = 62; x < 315; ++x)
            textInk += XGetPixel(image, x, y) == black ? 1 : 0;
    XDestroyImage(image);
    EXPECT_GT(pictureColours, 500); // the disc fills most of the square
    EXPECT_GT(textInk, 50);

    // A second show does nothing; hiding destroys the splash, once.
    fWindow->ShowLoadingSplashScreen();
    EXPECT_EQ(fWindow->GetSplashScreen(), splash);
    fWindow->HideLoadingSplashScreen();
    EXPECT_EQ(fWindow->GetSplashScreen(), 0u);
    // The destroy request may still be buffered on the window's connection; without this the other
    // connection could still find the splash.
    XSync(WindowDisplay(), False);
    EXPECT_FALSE(IsChildOfRoot(fX, splash));
    fWindow->HideLoadingSplashScreen();
    EXPECT_EQ(fWindow->GetSplashScreen(), 0u);
}

TEST_F(WindowFixture, SplashWithoutMotifHintsAtomSetsNoHints) {
    fWindow->ShowLoadingSplashScreen();
    ASSERT_NE(fWindow->GetSplashScreen(), 0u);
    // The atom is not made, and the window works on.
    EXPECT_EQ(XInternAtom(fX, "_MOTIF_WM_HINTS", True), static_cast<Atom>(None));
    EXPECT_EQ(Property(fX, fWindow->GetSplashScreen(), "_NET_WM_WINDOW_TYPE").size(), 1u);
    XSync(WindowDisplay(), False);
    fWindow->HideLoadingSplashScreen();
    EXPECT_FALSE(fWindow->ProcessEvents());
}

// ---- Shutdown -------------------------------------------------------------------------

TEST_F(WindowFixture, DeInitDestroysTheWindowAndClosesTheDisplay) {
    const Window window = Win();
    ASSERT_TRUE(IsChildOfRoot(fX, window));
    fWindow->DeInit();
    Sync();
    EXPECT_FALSE(IsChildOfRoot(fX, window));
    // The handles keep their values; the window handles nothing more.
    EXPECT_EQ(fWindow->GetWindowHandle(), window);
    EXPECT_FALSE(fWindow->ProcessEvents());
    fWindow->DeInit();
}

// ---- Without a display ----------------------------------------------------------------

TEST(voX11ClientWindowNoDisplay, CreationFailsCleanly) {
    // The value is copied because the pointer from getenv need not stay valid once the environment
    // is changed.
    std::optional<std::string> old;
    if (const char* value = std::getenv("DISPLAY"))
        old = value;
    unsetenv("DISPLAY");
    {
        // Declared before the window so that it is destroyed after it: the window is given a
        // pointer to this host.
        HostDouble host;
        voX11ClientWindow window;
        window.SetHost(&host);
        // Pre-initialisation needs only the X library, not a display.
        EXPECT_TRUE(window.PreInit());
        EXPECT_EQ(voDisplayHelper::GetInstance()->DefaultDisplay(), nullptr);
        // Without a connection the handles stay empty, and the calls below have to cope with that
        // instead of reaching for a display.
        EXPECT_FALSE(window.CreateClientWindow());
        EXPECT_EQ(window.GetDisplayHandle(), nullptr);
        EXPECT_EQ(window.GetWindowHandle(), 0u);
        window.ShowLoadingSplashScreen();
        EXPECT_EQ(window.GetSplashScreen(), 0u);
        window.HideLoadingSplashScreen();
        window.ResizeClientWindow(640, 480, true);
        window.ShowClientWindow();
        EXPECT_FALSE(window.ProcessEvents());
        window.DeInit();
        EXPECT_TRUE(host.fLog.empty());
    }
    // The inner block has ended by now, so the window's destruction has removed the helper.
    EXPECT_EQ(voDisplayHelper::GetInstance(), nullptr);
    // The environment belongs to the whole process, so tests that run later need DISPLAY back. If
    // it was not set before, it stays unset.
    if (old)
        setenv("DISPLAY", old->c_str(), 1);
}

} // namespace
} // namespace windowtest
