// The X11 display-mode helper: the mode list rules on their own, then the
// helper against a private Xvfb whose XRandR sizes the test sets up.
#include "vfDisplayHelpers/voX11DisplayHelper.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// Last: the X headers define plain macros (None, Bool, Status...).
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

// Pairs each size with the same depth, in the given order, to spell out expected lists briefly.
std::vector<voDisplayMode> Modes(std::initializer_list<std::pair<int, int>> sizes, int32_t depth) {
    std::vector<voDisplayMode> modes;
    for (auto [w, h] : sizes)
        modes.emplace_back(w, h, depth);
    return modes;
}

// Turns a list into text such as "1024x768x24 800x600x24 ". Equal texts mean the same modes in the
// same order, and a failure prints both lists in full.
std::string Describe(const std::vector<voDisplayMode>& modes) {
    std::string text;
    for (const voDisplayMode& m : modes)
        text += std::to_string(m.Width) + "x" + std::to_string(m.Height) + "x" +
                std::to_string(m.ColorDepth) + " ";
    return text;
}

// Equality includes the depth, while the order goes by area alone: 1024 * 768 = 786432 beats 800 *
// 600 = 480000 despite the lower depth. 1200 * 768 and 1280 * 720 are both 921600, so unequal
// modes can be unordered, and sorting by area need not bring copies of a mode together.
TEST(voDisplayMode, EqualityAndOrder) {
    EXPECT_EQ(voDisplayMode(800, 600, 24), voDisplayMode(800, 600, 24));
    EXPECT_FALSE(voDisplayMode(800, 600, 24) == voDisplayMode(800, 600, 32));
    EXPECT_TRUE(voDisplayMode(1024, 768, 16) > voDisplayMode(800, 600, 32));
    // Same area: neither is greater.
    EXPECT_FALSE(voDisplayMode(1200, 768, 24) > voDisplayMode(1280, 720, 24));
    EXPECT_FALSE(voDisplayMode(1280, 720, 24) > voDisplayMode(1200, 768, 24));
}

TEST(voX11DisplayHelper, ModesFromSizesFiltersSortsAndDropsRepeats) {
    struct Case {
        const char* name;
        std::vector<XRRScreenSize> sizes;
        std::vector<voDisplayMode> expected;
    };
    // A size is dropped when either side is below 800 by 600, and the rest are sorted by falling
    // area. In the last case the order of first appearance survives the tie. The two zeros in each
    // record are the physical size in millimetres, which these cases leave unset.
    const Case cases[] = {
        {"desktop sizes",
         {{1280, 720, 0, 0},
          {1920, 1080, 0, 0},
          {640, 480, 0, 0},
          {800, 600, 0, 0},
          {1280, 1024, 0, 0},
          {1024, 768, 0, 0}},
         Modes({{1920, 1080}, {1280, 1024}, {1280, 720}, {1024, 768}, {800, 600}}, 24)},
        {"repeats", {{1024, 768, 0, 0}, {1024, 768, 0, 0}}, Modes({{1024, 768}}, 24)},
        {"limits", {{799, 600, 0, 0}, {800, 599, 0, 0}, {800, 600, 0, 0}}, Modes({{800, 600}}, 24)},
        {"all too small", {{640, 480, 0, 0}, {320, 200, 0, 0}}, {}},
        {"none", {}, {}},
        // Equal areas between two copies of the same size still collapse.
        {"equal areas",
         {{1280, 720, 0, 0}, {1200, 768, 0, 0}, {1280, 720, 0, 0}},
         Modes({{1280, 720}, {1200, 768}}, 24)},
    };
    for (const Case& c : cases) {
        // The helper takes the engine's own record type, while the table uses the library's. The
        // cast relies on the two having the same layout and size, which the voX11Types test
        // checks.
        const auto* sizes = reinterpret_cast<const voX11::XRRScreenSize*>(c.sizes.data());
        EXPECT_EQ(Describe(voX11DisplayHelper::ModesFromSizes(sizes, c.sizes.size(), 24)),
                  Describe(c.expected))
            << c.name;
    }
}

// ---- Against a server -----------------------------------------------------------

// Adds modes to the server's only output. They last as long as the
// connection that made them, so the fixture keeps it open.
class DisplayHelperServerTest : public ::testing::Test {
protected:
    // Runs first in a test, because the screen size differs between tests. The fixture's own
    // connection is opened by explicit name and is separate from the one a helper opens.
    void Start(const std::string& screen) {
        fServer.emplace(screen);
        ASSERT_TRUE(fServer->Running());
        fServer->Export();
        fDisplay = XOpenDisplay(fServer->DisplayName().c_str());
        ASSERT_NE(fDisplay, nullptr);
    }
    // The connection is closed while the server still runs, because Xlib ends the process by
    // default when a connection breaks. The null check covers a Start that failed early.
    void TearDown() override {
        if (fDisplay)
            XCloseDisplay(fDisplay);
        fServer.reset();
    }

    void AddModes(std::initializer_list<std::pair<unsigned, unsigned>> sizes) {
        Window root = DefaultRootWindow(fDisplay);
        XRRScreenResources* res = XRRGetScreenResources(fDisplay, root);
        ASSERT_NE(res, nullptr);
        ASSERT_GE(res->noutput, 1);
        int n = 0;
        for (auto [w, h] : sizes) {
            // The counter restarts with each call, but the size is part of the name too, as in
            // "test0_1600x1200".
            std::string name =
                "test" + std::to_string(n++) + "_" + std::to_string(w) + "x" + std::to_string(h);
            XRRModeInfo info{};
            info.width = w;
            info.height = h;
            // With no blanking the totals equal the visible size, so the clock of 60 * w * h works
            // out to 60 Hz. For 800x600 that is 28800000.
            info.hTotal = w;
            info.vTotal = h;
            info.dotClock = 60UL * w * h;
            // The record only points at the name, so the string has to live until XRRCreateMode
            // has sent it.
            info.name = name.data();
            info.nameLength = static_cast<unsigned>(name.size());
            RRMode mode = XRRCreateMode(fDisplay, root, &info);
            XRRAddOutputMode(fDisplay, res->outputs[0], mode);
        }
        XRRFreeScreenResources(res);
        // Xlib buffers requests. Waiting here until the server has handled them ensures that
        // another connection opened next sees the new modes.
        XSync(fDisplay, False);
    }

    std::optional<test::XvfbServer> fServer;
    Display* fDisplay = nullptr;
};

TEST_F(DisplayHelperServerTest, DefaultDisplayListsTheXRandRSizes) {
    Start("2048x1536x24");
    // The modes are added before the helper connects. The starting size is in the expected list as
    // well, and the last three sizes fall below the 800x600 limit.
    AddModes({{1920, 1080},
              {1280, 1024},
              {1280, 720},
              {1024, 768},
              {800, 600},
              {640, 480},
              {799, 600},
              {800, 599}});

    voX11DisplayHelper helper;
    EXPECT_TRUE(helper.GetSupportedDisplayModes(nullptr).empty()); // nothing open yet

    crDisplayHndl display = helper.DefaultDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(helper.DefaultDisplay(), display); // opened once
    const auto expected =
        Modes({{2048, 1536}, {1920, 1080}, {1280, 1024}, {1280, 720}, {1024, 768}, {800, 600}}, 24);
    EXPECT_EQ(Describe(helper.GetSupportedDisplayModes(display)), Describe(expected));
    // The depth asked for changes nothing.
    EXPECT_EQ(Describe(helper.GetSupportedDisplayModes(display, 16)), Describe(expected));
    // The desktop mode stays a default-constructed one even with a display open.
    EXPECT_EQ(helper.DesktopDisplayMode(), voDisplayMode());
}

TEST_F(DisplayHelperServerTest, AnotherDisplayReplacesTheConnectionAndTheList) {
    // Xvfb accepts modes up to its starting size.
    Start("2048x1536x16");
    voX11DisplayHelper helper;
    crDisplayHndl first = helper.DefaultDisplay();
    ASSERT_NE(first, nullptr);
    // The depth in the list is the screen's own, 16 here, and not a fixed 24.
    EXPECT_EQ(Describe(helper.GetSupportedDisplayModes(first)),
              Describe(Modes({{2048, 1536}}, 16)));

    AddModes({{1600, 1200}, {800, 600}});
    // The helper takes this connection over and closes its own.
    Display* second = XOpenDisplay(fServer->DisplayName().c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Describe(helper.GetSupportedDisplayModes(second)),
              Describe(Modes({{2048, 1536}, {1600, 1200}, {800, 600}}, 16)));
    EXPECT_EQ(helper.DefaultDisplay(), second);

    // Handing it null drops the connection; the list stays until the next
    // connection, which DefaultDisplay then opens afresh.
    EXPECT_EQ(helper.GetSupportedDisplayModes(nullptr).size(), 3u);
    ASSERT_NE(helper.DefaultDisplay(), nullptr);
    EXPECT_EQ(helper.GetSupportedDisplayModes(helper.DefaultDisplay()).size(), 3u);
}

// A working connection and an empty mode list can go together, so callers can't take a non-null
// display as proof that there are modes.
TEST_F(DisplayHelperServerTest, SmallScreenGivesNoModes) {
    Start("640x480x24");
    voX11DisplayHelper helper;
    ASSERT_NE(helper.DefaultDisplay(), nullptr);
    EXPECT_TRUE(helper.GetSupportedDisplayModes(helper.DefaultDisplay()).empty());
}

TEST(voX11DisplayHelperNoServer, WithoutDisplayThereIsNothing) {
    std::optional<std::string> old;
    // The value is copied, because the pointer from getenv may no longer be valid once the
    // environment changes.
    if (const char* value = std::getenv("DISPLAY"))
        old = value;
    unsetenv("DISPLAY");
    {
        voX11DisplayHelper helper;
        EXPECT_EQ(helper.DefaultDisplay(), nullptr);
        // Asked twice to show that a failed open can be repeated with the same result.
        EXPECT_EQ(helper.DefaultDisplay(), nullptr);
        EXPECT_TRUE(helper.GetSupportedDisplayModes(nullptr).empty());
    }
    if (old)
        setenv("DISPLAY", old->c_str(), 1);
}

TEST(voDisplayHelper, CurrentInstance) {
    EXPECT_EQ(voDisplayHelper::GetInstance(), nullptr);
    voX11DisplayHelper helper;
    voDisplayHelper::SetInstance(&helper);
    EXPECT_EQ(voDisplayHelper::GetInstance(), &helper);
    // The instance is a plain pointer to a local object here, so it is cleared before the helper
    // goes out of scope. The first check above likewise depends on earlier tests having cleared
    // it.
    voDisplayHelper::SetInstance(nullptr);
    EXPECT_EQ(voDisplayHelper::GetInstance(), nullptr);
}

} // namespace
