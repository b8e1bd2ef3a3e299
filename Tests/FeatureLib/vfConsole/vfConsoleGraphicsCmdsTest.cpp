// The graphics, movie and quality command files: their groups as
// registered, the shadow limits and initial pipeline parameters, the
// pipeline commands on the shared pipeline (and without one), the client
// settings through a test client, the movie broadcasts as a recording
// receiver sees them, and the default "audio.ini" and "graphics.ini" run
// through a console engine.
#include "vfConsole/vfConsoleGraphicsCmds.h"
#include "ConsoleTestClient.h"
#include "support/RecordingPipeline.h"
#include "support/RecordingReceiver.h"
#include "support/TempDir.h"
#include "support/TestResMgr.h"
#include "vfCamera/voDynamicCamMap.h"
#include "vfConsole/vfConsole.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "voAudio/vogAudioSys.h"
#include "voDispatchBase.h"
#include "voMessage/voMovieMsg.h"
#include "voPipeDebugFlags.h"
#include "voPipeline/voFogEnvironment.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowMaster.h"
#include "voSurface/voShaderTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

// Feeds console lines to the command engine and checks three results: whether the line ran, what
// it printed, and what it changed in globals, in a client or on a pipeline. RunLine gives each
// line a new engine, and Print collects the replies in gPrinted, which tests empty before a line
// whose reply they compare. Much of the state is process-wide, so GraphicsCmdsTest saves and
// restores it, while a test that needs a pipeline or a client makes one locally. Several case
// tables are sequences: a row can start from what the row above left behind, so reordering rows
// changes the expected values.
VF_CONSOLE_USE_FILE(Graphics)
VF_CONSOLE_USE_FILE(Nav)
VF_CONSOLE_USE_FILE(Audio)

namespace {

// Shared by the tests below and only ever appended to by Print. A test that compares it whole must
// clear it first, or replies from an earlier line would still be there.
std::vector<std::string> gPrinted;
void Print(const ST::string& line) {
    gPrinted.emplace_back(line.c_str());
}
using Lines = std::vector<std::string>;

// The engine lives for one line, so no error state carries over to the next call. The result tells
// whether the engine accepted and ran the line, not whether the command had an effect: a refused
// movie name or a missing pipeline still gives true, which is why tests look at gPrinted and the
// changed state as well.
bool RunLine(const std::string& line) {
    vfConsoleEngine engine;
    return engine.RunCommand(ST::string(line), Print);
}

// The shared pipeline over an empty device, keeping the gamma it is given.
class GammaPipeline : public voEmptyDevicePipeline<test::NullDevice> {
public:
    GammaPipeline() : voEmptyDevicePipeline(nullptr) {}
    using voEmptyDevicePipeline::SetGamma;
    using voEmptyDevicePipeline::SetGamma10;

    // Keeps just the latest colour, replacing the one before, whereas the table overloads append
    // to fRamps. Declaring any SetGamma here would hide the base's other overloads of that name,
    // hence the using declarations above.
    bool SetGamma(float r, float g, float b) override {
        fGamma = {r, g, b};
        return true;
    }
    // The entries are copied, so a recorded ramp stays valid after the caller's table is gone.
    // Exactly 256 entries are read from the red pointer, and the caller must supply that many. The
    // flag compares addresses, not contents: three separate tables with equal values would give
    // false.
    bool SetGamma(const uint16_t* r, const uint16_t* g, const uint16_t* b) override {
        fRamps.push_back({std::vector<uint16_t>(r, r + 256), g == r && b == r});
        return true;
    }
    // The same record for a ten-bit table, which has 2^10 = 1024 entries. The length of fEntries
    // is how a test tells which of the two table calls was made.
    bool SetGamma10(const uint16_t* r, const uint16_t* g, const uint16_t* b) override {
        fRamps.push_back({std::vector<uint16_t>(r, r + 1024), g == r && b == r});
        return true;
    }
    // Answers from f10Bit, so one test can run the same command against both kinds of device.
    bool Supports10BitGamma() const override { return f10Bit; }

    struct Ramp {
        std::vector<uint16_t> fEntries;
        bool fSameForAll; // one table for red, green and blue
    };
    std::vector<float> fGamma;
    // In call order, so the index is the number of ramp commands run before. Adding one may move
    // the elements, so a reference into the vector must not be kept across a further command.
    std::vector<Ramp> fRamps;
    bool f10Bit = false;
};

// The reflection flags are kept from subclasses only.
struct CamMapFlags : voDynamicCamMap {
    using voDynamicCamMap::fFlags;
};

using TestClient = test::ConsoleTestClient;

// Follows the group's own linked list from its head, so a comparison with the result checks the
// order as well as the names. The group must not be null.
std::vector<std::string> CommandNames(const vfConsoleCmdGroup* group) {
    std::vector<std::string> out;
    for (const vfConsoleCmd* c = group->GetFirstCommand(); c; c = c->GetNext())
        out.emplace_back(c->GetName().c_str());
    return out;
}
std::vector<std::string> GroupNames(const vfConsoleCmdGroup* group) {
    std::vector<std::string> out;
    for (const vfConsoleCmdGroup* g = group->GetFirstSubGroup(); g; g = g->GetNext())
        out.emplace_back(g->GetName().c_str());
    return out;
}

// ---- Registration ----

TEST(vfConsoleGraphicsCmdsTest, TheGroupsAndCommandsAsRegistered) {
    vfConsoleCmdGroup* base = vfConsoleCmdGroup::GetBaseGroup();
    // The groups of these files and the network file, in the base group's
    // order; groups of files this program does not link fit in between.
    const std::vector<std::string> order = {"Listener", "Audio",    "Quality", "Movie",
                                            "Nav",      "Graphics", "Net"};
    // Two filtered lists are compared: this one holds the wanted names in the order the base group
    // has them, the other the existing names in the order wanted. A group that is not linked, such
    // as Net, drops out of both, so only the relative order is checked here. The loop after it
    // then demands six of the seven by name, leaving Net optional.
    std::vector<std::string> present;
    for (const std::string& name : GroupNames(base))
        if (std::find(order.begin(), order.end(), name) != order.end())
            present.push_back(name);
    std::vector<std::string> expected;
    for (const std::string& name : order)
        if (base->FindSubGroupNoCase(name.c_str()))
            expected.push_back(name);
    EXPECT_EQ(present, expected);
    for (const char* name : {"Listener", "Audio", "Quality", "Movie", "Nav", "Graphics"})
        EXPECT_NE(base->FindSubGroupNoCase(name), nullptr) << name;

    vfConsoleCmdGroup* graphics = base->FindSubGroupNoCase("Graphics");
    EXPECT_EQ(GroupNames(graphics), (Lines{"Renderer", "Shadow"}));
    EXPECT_EQ(
        CommandNames(graphics),
        (Lines{"EnablePlanarReflections", "EnableVSync", "AnisotropicLevel", "AntiAliasAmount",
               "TextureQuality", "Windowed", "ColorDepth", "Height", "Width"}));
    vfConsoleCmdGroup* shadow = graphics->FindSubGroupNoCase("Shadow");
    EXPECT_EQ(CommandNames(shadow), (Lines{"Blur", "VisibleDistance", "MaxDist", "MaxSize", "Apply",
                                           "Show", "Toggle", "Disable", "Enable"}));
    vfConsoleCmdGroup* renderer = graphics->FindSubGroupNoCase("Renderer");
    EXPECT_EQ(GroupNames(renderer), (Lines{"Fog"}));
    EXPECT_EQ(CommandNames(renderer), (Lines{"SetYon", "Gamma2", "Gamma", "SetClearColor"}));
    vfConsoleCmdGroup* fog = renderer->FindSubGroupNoCase("Fog");
    EXPECT_EQ(fog->GetFullName(), "Graphics.Renderer.Fog");
    EXPECT_EQ(CommandNames(fog), (Lines{"SetDefExp2", "SetDefExp", "SetDefLinear", "SetDefColor"}));

    EXPECT_EQ(CommandNames(base->FindSubGroupNoCase("Nav")), (Lines{"PageInNode"}));
    EXPECT_EQ(CommandNames(base->FindSubGroupNoCase("Movie")),
              (Lines{"FadeOut", "FadeIn", "Volume", "Color", "Alpha", "Scale", "Move", "Resume",
                     "Pause", "Stop", "Start"}));
    EXPECT_EQ(CommandNames(base->FindSubGroupNoCase("Quality")), (Lines{"Cap", "Level"}));

    // A signature shows how a command takes its arguments. "[...]" stands for a free tail: MaxSize
    // has nothing but that and so runs with no value, while Gamma needs one float before it.
    struct Sig {
        const vfConsoleCmdGroup* group;
        const char* name;
        const char* signature;
    };
    const Sig sigs[] = {
        {shadow, "MaxSize", "MaxSize [...]"},
        {renderer, "Gamma", "Gamma [float g], [...]"},
        {graphics, "EnablePlanarReflections", "EnablePlanarReflections [bool]"},
        {fog, "SetDefLinear", "SetDefLinear [float start], [float end], [float density]"},
        {base->FindSubGroupNoCase("Movie"), "FadeIn",
         "FadeIn [string filename], [float secs], [float r], [float g], [float b], [float a]"},
    };
    for (const Sig& s : sigs) {
        const vfConsoleCmd* cmd = s.group->FindCommandNoCase(s.name);
        // Stops the test here, because the next line dereferences the command.
        ASSERT_NE(cmd, nullptr) << s.name;
        EXPECT_EQ(cmd->GetSignature(), s.signature);
    }
}

// ---- Shadows and the initial parameters (no pipeline needed) ----

class GraphicsCmdsTest : public testing::Test {
protected:
    // Takes a copy of each global that the commands below write, so that a test can set them
    // freely and the next one still starts from the same values.
    void SetUp() override {
        gPrinted.clear();
        fParams = voPipeline::fInitialPipeParams;
        fSize = voShadowMaster::GetGlobalMaxSize();
        fDist = voShadowMaster::GetGlobalMaxDist();
        fVis = voShadowMaster::GetGlobalShadowQuality();
        fBlur = voShadowMaster::GetGlobalMaxBlur();
        // CamMapFlags only opens access to the static member of voDynamicCamMap. There is one set
        // of flags, and saving or writing it through this name acts on the flags the commands
        // change.
        fCamFlags = CamMapFlags::fFlags;
    }
    void TearDown() override {
        // The pipelines are locals of the test bodies and are already destroyed when this runs, so
        // the shared pointer must be dropped. The test that runs commands without a pipeline also
        // asserts that it starts out null.
        vfConsole::fPipeline = nullptr;
        voPipeline::fInitialPipeParams = fParams;
        voShadowMaster::SetGlobalMaxSize(fSize);
        voShadowMaster::SetGlobalMaxDist(fDist);
        voShadowMaster::SetGlobalShadowQuality(fVis);
        voShadowMaster::SetGlobalMaxBlur(fBlur);
        // Shadow casting is not saved in SetUp but simply switched on, so each test of this
        // fixture leaves it enabled whatever it was before.
        voShadowCaster::EnableShadowCast();
        CamMapFlags::fFlags = fCamFlags;
    }

    voPipeline::PipelineParams fParams;
    uint32_t fSize = 0;
    // fVis holds the global shadow quality, the value that "Graphics.Shadow.VisibleDistance" sets.
    float fDist = 0.f, fVis = 0.f, fBlur = 0.f;
    uint8_t fCamFlags = 0;
};

// A size is rounded down to a power of two and held between 32 and 512: 300 becomes 256, 1000
// would be 512, and 16 is raised to 32. A negative value ends at the upper limit, as a very large
// unsigned number would. The reply repeats the number asked for, not the one stored, so 300 is
// printed although 256 is kept.
TEST_F(GraphicsCmdsTest, ShadowMapSizesArePowersOfTwoWithinTheLimits) {
    struct Case {
        const char* line;
        uint32_t stored;
        const char* printed;
    };
    const Case cases[] = {
        {"Graphics.Shadow.MaxSize 300", 256, "Max shadowmap size 300"},
        {"Graphics.Shadow.MaxSize 1000", 512, "Max shadowmap size 1000"},
        {"Graphics.Shadow.MaxSize 16", 32, "Max shadowmap size 16"},
        {"Graphics.Shadow.MaxSize 0", 32, "Max shadowmap size 0"},
        {"Graphics.Shadow.MaxSize -1", 512, "Max shadowmap size -1"},
        {"Graphics.Shadow.MaxSize 128", 128, "Max shadowmap size 128"},
        {"Graphics.Shadow.MaxSize 33 extra words", 32, "Max shadowmap size 33"},
        // Without a value: the current size, unchanged.
        {"Graphics.Shadow.MaxSize", 32, "Max shadowmap size 32"},
    };
    // The rows run in order on one global. The last one gives no value and expects 32 because the
    // row before it rounded 33 down to that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gPrinted.clear();
        EXPECT_TRUE(RunLine(c.line));
        EXPECT_EQ(voShadowMaster::GetGlobalMaxSize(), c.stored);
        EXPECT_EQ(gPrinted, (Lines{c.printed}));
    }
    // Calls the rounding directly, without the console's number parsing. The first value has only
    // its top and bottom bits set and is negative as an int32_t; 63 and 64 stand on either side of
    // a rounding step.
    EXPECT_EQ(vfConsoleGraphicsCmds::ShadowMapSize(int32_t(0x80000001)), 512u);
    EXPECT_EQ(vfConsoleGraphicsCmds::ShadowMapSize(63), 32u);
    EXPECT_EQ(vfConsoleGraphicsCmds::ShadowMapSize(64), 64u);
}

// The first row sets a known state, so the toggles after it do not depend on how shadows were
// before the test. For the limits, a row with a value is followed by one without, which prints
// what was really stored.
TEST_F(GraphicsCmdsTest, ShadowSwitchesAndLimits) {
    struct Case {
        const char* line;
        const char* printed;
    };
    // VisibleDistance is kept between 0 and 1, but its reply echoes the argument: 1.5 prints
    // 1.500000 and the next read gives 1.000000. In the same way -2 is printed as given, yet the
    // quality read after the table is 0. MaxDist and Blur come back as they were set.
    const Case cases[] = {
        {"Graphics.Shadow.Enable false", "Shadows Disabled"},
        {"Graphics.Shadow.Toggle", "Shadows Enabled"},
        {"Graphics.Shadow.Toggle", "Shadows Disabled"},
        {"Graphics.Shadow.Enable 1", "Shadows Enabled"},
        {"Graphics.Shadow.Disable", "Shadows Disabled"},
        {"Graphics.Shadow.MaxDist 80.5", "Max shadowmap vis dist 80.500000"},
        {"Graphics.Shadow.MaxDist", "Max shadowmap vis dist 80.500000"},
        {"Graphics.Shadow.VisibleDistance 1.5", "Shadow quality 1.500000"},
        {"Graphics.Shadow.VisibleDistance", "Shadow quality 1.000000"},
        {"Graphics.Shadow.VisibleDistance -2", "Shadow quality -2.000000"},
        {"Graphics.Shadow.Blur 3", "Max shadowmap Blur 3.000000"},
        {"Graphics.Shadow.Blur", "Max shadowmap Blur 3.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gPrinted.clear();
        EXPECT_TRUE(RunLine(c.line));
        EXPECT_EQ(gPrinted, (Lines{c.printed}));
    }
    EXPECT_TRUE(voShadowCaster::ShadowCastDisabled());
    EXPECT_EQ(voShadowMaster::GetGlobalMaxDist(), 80.5f);
    EXPECT_EQ(voShadowMaster::GetGlobalShadowQuality(), 0.f);
    EXPECT_EQ(voShadowMaster::GetGlobalMaxBlur(), 3.f);
}

// These commands need no pipeline, because they only fill the static parameters. None of them
// prints a reply, as the last check confirms.
TEST_F(GraphicsCmdsTest, TheInitialPipelineParameters) {
    for (const char* line : {"Graphics.Width 1280", "Graphics.Height 720", "Graphics.ColorDepth 16",
                             "Graphics.Windowed true", "Graphics.TextureQuality 5",
                             "Graphics.AntiAliasAmount 4", "Graphics.AnisotropicLevel -3",
                             "Graphics.EnableVSync 1", "Graphics.EnablePlanarReflections 0"})
        EXPECT_TRUE(RunLine(line)) << line;
    // A reference to the global, not a copy, so the check after the second TextureQuality line
    // sees the new value without fetching it again.
    const voPipeline::PipelineParams& p = voPipeline::fInitialPipeParams;
    EXPECT_EQ(p.Width, 1280);
    EXPECT_EQ(p.Height, 720);
    EXPECT_EQ(p.ColorDepth, 16);
    EXPECT_TRUE(p.Windowed);
    // Texture quality is clamped to 0 through 2, so 5 is stored as 2 and, further down, -1 as 0.
    // The anisotropic level gets no such clamp.
    EXPECT_EQ(p.TextureQuality, 2);
    EXPECT_EQ(p.AntiAliasingAmount, 4);
    EXPECT_EQ(p.AnisotropicLevel, -3) << "stored as given";
    EXPECT_TRUE(p.VSync);
    // Turning reflections off clears the enabled bit and leaves the capable bit, which has to be
    // set when the test starts. Turning them on again from there gives both bits, the full mask.
    EXPECT_EQ(CamMapFlags::fFlags, voDynamicCamMap::kReflectionCapable);
    EXPECT_TRUE(RunLine("Graphics.TextureQuality -1"));
    EXPECT_EQ(p.TextureQuality, 0);
    EXPECT_TRUE(RunLine("Graphics.EnablePlanarReflections true"));
    EXPECT_EQ(CamMapFlags::fFlags, voDynamicCamMap::kReflectionMask);
    // With no bits set beforehand, the command must add the enabled bit alone. If it wrote the
    // whole mask, a device without the capability would be marked as capable.
    CamMapFlags::fFlags = 0;
    EXPECT_TRUE(RunLine("Graphics.EnablePlanarReflections true"));
    EXPECT_EQ(CamMapFlags::fFlags, voDynamicCamMap::kReflectionEnabled) << "other bits stay";
    EXPECT_TRUE(gPrinted.empty());
}

// ---- On the pipeline ----

TEST_F(GraphicsCmdsTest, PipelineCommandsWithoutAPipelineDoNothing) {
    // Both must be null for the lines below to prove anything. A pipeline or client left over from
    // another test would make the commands act and reply.
    ASSERT_EQ(vfConsole::fPipeline, nullptr);
    ASSERT_EQ(vfConsoleClient::Instance(), nullptr);
    for (const char* line :
         {"Graphics.Shadow.Show", "Graphics.Shadow.Apply", "Graphics.Renderer.Gamma 1.2",
          "Graphics.Renderer.Gamma2 0", "Graphics.Renderer.SetYon 500",
          "Graphics.Renderer.SetClearColor 1 0 0", "Graphics.Renderer.Fog.SetDefColor 1 1 1",
          "Graphics.Renderer.Fog.SetDefLinear 1 2 3", "Graphics.Renderer.Fog.SetDefExp 1 2",
          "Graphics.Renderer.Fog.SetDefExp2 1 2"})
        EXPECT_TRUE(RunLine(line)) << line;
    EXPECT_TRUE(gPrinted.empty());

    // A client without its pipeline yet takes the clear colour alone.
    TestClient client;
    // Making the test client is enough for the command to reach it, since the line names no
    // target. The command takes three components and sets alpha to 1 itself.
    EXPECT_TRUE(RunLine("Graphics.Renderer.SetClearColor 0.25 0.5 0.75"));
    EXPECT_EQ(client.fClearColor, crColorRGBA(0.25f, 0.5f, 0.75f, 1.f));
}

TEST_F(GraphicsCmdsTest, DebugFlagsGammaAndYon) {
    GammaPipeline pipe;
    vfConsole::fPipeline = &pipe;

    struct Case {
        const char* line;
        const char* printed;
    };
    // Show appears twice and so ends switched off, while Apply appears once and stays switched.
    // The flag behind Apply is a negative one: "apply now disabled" means kFlagNoShadowApply is
    // set.
    const Case cases[] = {
        {"Graphics.Shadow.Show", "Shadow bounds now visible"},
        {"Graphics.Shadow.Apply", "Shadow apply now disabled"},
        {"Graphics.Shadow.Show", "Shadow bounds now invisible"},
        {"Graphics.Renderer.SetYon 500", "Yon set to 500.0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gPrinted.clear();
        EXPECT_TRUE(RunLine(c.line));
        EXPECT_EQ(gPrinted, (Lines{c.printed}));
    }
    EXPECT_FALSE(pipe.IsDebugFlagSet(voPipeDbg::kFlagShowShadowBounds));
    EXPECT_TRUE(pipe.IsDebugFlagSet(voPipeDbg::kFlagNoShadowApply));
    float hither = 0.f, yon = 0.f;
    pipe.GetDepth(hither, yon);
    EXPECT_EQ(yon, 500.f);
    // SetYon has to pass the near distance back unchanged along with the new far one. The word
    // after 12.25 is dropped without an error.
    const float oldHither = hither;
    EXPECT_TRUE(RunLine("Graphics.Renderer.SetYon 12.25 ignored"));
    pipe.GetDepth(hither, yon);
    EXPECT_EQ(hither, oldHither) << "the near distance stays";
    EXPECT_EQ(yon, 12.25f);

    struct Gamma {
        const char* line;
        std::vector<float> rgb;
    };
    // With one value all three channels get it. With two, the second goes to green and blue
    // follows red, so 1.2 1.4 gives 1.2, 1.4, 1.2. Three set one channel each, and a fourth is
    // ignored.
    const Gamma gammas[] = {
        {"Graphics.Renderer.Gamma 1.2", {1.2f, 1.2f, 1.2f}},
        {"Graphics.Renderer.Gamma 1.2 1.4", {1.2f, 1.4f, 1.2f}},
        {"Graphics.Renderer.Gamma 1.2 1.4 1.6", {1.2f, 1.4f, 1.6f}},
        {"Graphics.Renderer.Gamma 2 1 0.5 9", {2.f, 1.f, 0.5f}},
    };
    for (const Gamma& g : gammas) {
        // Emptied first, so a command that never reached the pipeline would fail the comparison
        // instead of matching an old value.
        pipe.fGamma.clear();
        EXPECT_TRUE(RunLine(g.line)) << g.line;
        EXPECT_EQ(pipe.fGamma, g.rgb) << g.line;
    }
}

// Gamma2 builds a whole table and hands it to the pipeline, one per command, so fRamps[n] below
// belongs to the n-th Gamma2 line counted from zero.
TEST_F(GraphicsCmdsTest, GammaRampsOf256And1024Entries) {
    GammaPipeline pipe;
    vfConsole::fPipeline = &pipe;

    EXPECT_TRUE(RunLine("Graphics.Renderer.Gamma2 0"));
    ASSERT_EQ(pipe.fRamps.size(), 1u);
    // A copy on purpose: it is compared again after later commands have added to fRamps, which may
    // move the elements.
    const auto linear = pipe.fRamps[0];
    EXPECT_TRUE(linear.fSameForAll);
    ASSERT_EQ(linear.fEntries.size(), 256u);
    // The straight ramp is exact in integers, since 65535 / 255 = 257. Entry 1 is 257 and entry
    // 255 is 65535.
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(linear.fEntries[i], 257 * i) << i;

    // One bends to a quarter sine; far beyond it every entry is clamped.
    EXPECT_TRUE(RunLine("Graphics.Renderer.Gamma2 1"));
    const auto sine = pipe.fRamps[1].fEntries;
    EXPECT_EQ(sine[0], 0);
    EXPECT_EQ(sine[255], 65535);
    // Entry 128 lies at t = 0.502. The sine there is about 0.709, which scales to roughly 46480,
    // against 257 * 128 = 32896 on the straight ramp. Adding 0.5 before the cast rounds to the
    // nearest integer instead of cutting off.
    const float t = 128.f / 255.f;
    EXPECT_EQ(sine[128], uint16_t(std::sin(t * std::numbers::pi_v<float> / 2.f) * 65535.f + 0.5f));
    EXPECT_GT(sine[128], linear.fEntries[128]);
    // At entry 128 the sine is above the straight line, so a large positive amount drives the
    // entry over the top and a large negative one below zero. Both must stop at the ends of the
    // range, because a plain cast to 16 bits would not hold such values.
    EXPECT_TRUE(RunLine("Graphics.Renderer.Gamma2 40"));
    EXPECT_EQ(pipe.fRamps[2].fEntries[128], 65535);
    EXPECT_TRUE(RunLine("Graphics.Renderer.Gamma2 -40"));
    EXPECT_EQ(pipe.fRamps[3].fEntries[128], 0);

    // From here the command has to choose the 1024-entry table. The reference taken below is valid
    // because no further command runs in this test.
    pipe.f10Bit = true;
    EXPECT_TRUE(RunLine("Graphics.Renderer.Gamma2 0"));
    const auto& ten = pipe.fRamps[4];
    ASSERT_EQ(ten.fEntries.size(), 1024u);
    EXPECT_TRUE(ten.fSameForAll);
    EXPECT_EQ(ten.fEntries[0], 0);
    EXPECT_EQ(ten.fEntries[1023], 65535);
    // 65535 / 1023 is not a whole number, so the expected entry uses the rounding formula. Entry
    // 341 is a third of the way along: 65535 / 3 = 21845.
    EXPECT_EQ(ten.fEntries[341], uint16_t(341.f / 1023.f * 65535.f + 0.5f));
}

TEST_F(GraphicsCmdsTest, DefaultFogCommandsChangeACopyOfTheViewsFog) {
    GammaPipeline pipe;
    vfConsole::fPipeline = &pipe;
    // Reads the fog back from the pipeline on each call, so a command that altered its copy
    // without storing it would be noticed. The type goes first, as a float, to let one vector
    // comparison cover everything.
    auto fog = [&] {
        float start = 0.f, end = 0.f, density = 0.f;
        crColorRGBA color;
        pipe.GetDefaultFogEnviron().GetParameters(&start, &end, &density, &color);
        return std::vector<float>{float(pipe.GetDefaultFogEnviron().GetType()),
                                  start,
                                  end,
                                  density,
                                  color.r,
                                  color.g,
                                  color.b,
                                  color.a};
    };
    struct Case {
        const char* line;
        std::vector<float> fog; // type, start, end, density, r, g, b, a
    };
    // The rows build on each other. The type is 0 for linear, 1 for exp and 2 for exp2; a density
    // of zero or less gives 3 with start, end and density all zero. The colour survives every
    // change of type, and a colour change keeps the distances, as the third row shows with 10, 100
    // and 0.5. The exp commands take only an end, so their start is 0.
    const Case cases[] = {
        {"Graphics.Renderer.Fog.SetDefColor 0.5 0.25 1", {3, 0, 0, 0, 0.5f, 0.25f, 1, 1}},
        {"Graphics.Renderer.Fog.SetDefLinear 10 100 0.5", {0, 10, 100, 0.5f, 0.5f, 0.25f, 1, 1}},
        {"Graphics.Renderer.Fog.SetDefColor 1 0 0", {0, 10, 100, 0.5f, 1, 0, 0, 1}},
        {"Graphics.Renderer.Fog.SetDefLinear 10 100 0", {3, 0, 0, 0, 1, 0, 0, 1}},
        {"Graphics.Renderer.Fog.SetDefExp2 500 0.01", {2, 0, 500, 0.01f, 1, 0, 0, 1}},
        {"Graphics.Renderer.Fog.SetDefExp 250 0.02", {1, 0, 250, 0.02f, 1, 0, 0, 1}},
        {"Graphics.Renderer.Fog.SetDefExp 250 -1", {3, 0, 0, 0, 1, 0, 0, 1}},
        {"Graphics.Renderer.Fog.SetDefExp2 250 0", {3, 0, 0, 0, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(RunLine(c.line)) << c.line;
        EXPECT_EQ(fog(), c.fog) << c.line;
    }
    EXPECT_TRUE(gPrinted.empty());
}

TEST_F(GraphicsCmdsTest, TheClearColourGoesToTheClientAndItsPipeline) {
    GammaPipeline pipe;
    TestClient client;
    // The shared vfConsole::fPipeline stays null in this test, so the colour can reach the
    // pipeline only through the client.
    client.fPipeline = &pipe;
    EXPECT_TRUE(RunLine("Graphics.Renderer.SetClearColor 0.1 0.2 0.3"));
    EXPECT_EQ(client.fClearColor, crColorRGBA(0.1f, 0.2f, 0.3f, 1.f));
    EXPECT_EQ(pipe.GetClearColor(), crColorRGBA(0.1f, 0.2f, 0.3f, 1.f));
}

// ---- Quality ----

TEST(vfConsoleQualityCmdsTest, QualityLevelAndCapabilityClamp) {
    {
        // Before the client exists nothing of it changes, and no reply.
        gPrinted.clear();
        // This test has no fixture, so it relies on no client being installed at this point. Both
        // lines still count as run, although there is nothing for them to change.
        EXPECT_TRUE(RunLine("Quality.Level 1"));
        EXPECT_TRUE(RunLine("Quality.Cap 4"));
        EXPECT_TRUE(gPrinted.empty());
    }
    TestClient client;
    struct Case {
        const char* line;
        int32_t quality, cap;
        const char* printed;
    };
    // Each row gives the full client state after it, so a Level line must leave the cap alone and
    // a Cap line the quality. Level is held between 0 and 3, turning 7 into 3 and -2 into 0. The
    // cap reads -1 until a Cap line sets it. The last row keeps the cap at 2 and only its reply
    // shows the number given.
    const Case cases[] = {
        {"Quality.Level 7", 3, -1, "Quality slider to 3"},
        {"Quality.Level -2", 0, -1, "Quality slider to 0"},
        {"Quality.Level 1", 1, -1, "Quality slider to 1"},
        {"Quality.Cap -5", 1, 0, "Graphics capability clamped to 0"},
        {"Quality.Cap 2", 1, 2, "Graphics capability clamped to 2"},
        {"Quality.Cap 666", 1, 2, "Graphics capability clamped to 666"},
    };
    // This setting is process-wide and expected to be on after the table, so the earlier value is
    // kept and put back at the end.
    const bool loadFromFile = voShaderTable::LoadFromFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gPrinted.clear();
        EXPECT_TRUE(RunLine(c.line));
        EXPECT_EQ(client.fQuality, c.quality);
        EXPECT_EQ(client.fClampCap, c.cap);
        EXPECT_EQ(gPrinted, (Lines{c.printed}));
    }
    EXPECT_TRUE(voShaderTable::LoadFromFile());
    voShaderTable::SetLoadFromFile(loadFromFile);
}

// ---- Movies ----

class MovieCmdsTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        // The base fixture has to come first: the manager and dispatcher used in the next lines
        // are fetched through crgResMgr.
        test::TestResMgrFixture::SetUp();
        gPrinted.clear();
        auto* mgr = static_cast<test::TestResMgr*>(crgResMgr::ResMgr());
        fReceiver = mgr->AddLoaded<test::RecordingReceiver>("movies", &fKey);
        crgResMgr::Dispatch()->RegisterForType(voMovieMsg::Index(), fKey);
        // Copies the values out into a Sent, so the checks need nothing from the message once the
        // handler has returned. Messages of other types are skipped.
        fReceiver->fOnReceive = [this](voMessage* msg) {
            if (auto* movie = voMovieMsg::ConvertNoRef(msg)) {
                Sent s;
                s.fName = movie->GetFileName().c_str();
                s.fCmd = movie->GetCmd();
                s.fCenter = {movie->GetCenterX(), movie->GetCenterY()};
                s.fScale = {movie->GetScaleX(), movie->GetScaleY()};
                const crColorRGBA c = movie->GetColor();
                s.fColor = {c.r, c.g, c.b, c.a};
                const crColorRGBA in = movie->GetFadeInColor();
                const crColorRGBA out = movie->GetFadeOutColor();
                s.fFade = {movie->GetFadeInSecs(),  in.r,  in.g,  in.b,  in.a,
                           movie->GetFadeOutSecs(), out.r, out.g, out.b, out.a};
                s.fVolume = movie->GetVolume();
                s.fBroadcast = movie->HasBCastFlag(voMessage::kBCastByType);
                fSent.push_back(s);
            }
        };
    }
    void TearDown() override {
        // Lets go of the receiver's key before the base fixture takes down the manager that it
        // came from.
        fKey = voKey();
        test::TestResMgrFixture::TearDown();
    }

    struct Sent {
        std::string fName;
        uint16_t fCmd = 0;
        // fFade holds ten numbers: fade-in seconds and its r, g, b, a, then the same five for
        // fade-out. "FadeIn m.webm 2 1 0.5 0.25 1" fills the first half and leaves the second at
        // zero.
        std::vector<float> fCenter, fScale, fColor, fFade;
        float fVolume = 0.f;
        bool fBroadcast = false;
    };
    test::RecordingReceiver* fReceiver = nullptr;
    voKey fKey;
    std::vector<Sent> fSent;
};

TEST_F(MovieCmdsTest, EachCommandBroadcastsOneMovieMessage) {
    using V = std::vector<float>;
    // What a message carries where the command sets nothing. Each row compares all fields, so a
    // command that also touched, say, the scale while moving the movie would fail.
    const V center0{0, 0}, scale1{1, 1}, white{1, 1, 1, 1}, noFade{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* line;
        uint16_t cmd;
        V center, scale, color, fade;
        float volume;
        const char* printed;
    };
    const Case cases[] = {
        {"Movie.Start avi/intro.webm", voMovieMsg::kStart, center0, scale1, white, noFade, 1,
         "avi/intro.webm now playing"},
        {"Movie.Stop AVI/Intro.webm", voMovieMsg::kStop, center0, scale1, white, noFade, 1,
         "AVI/Intro.webm now stopping"},
        {"Movie.Pause m.webm", voMovieMsg::kPause, center0, scale1, white, noFade, 1,
         "m.webm now pausing"},
        {"Movie.Resume m.webm", voMovieMsg::kResume, center0, scale1, white, noFade, 1,
         "m.webm now resuming"},
        {"Movie.Move m.webm 0.5 -0.25",
         voMovieMsg::kMove,
         {0.5f, -0.25f},
         scale1,
         white,
         noFade,
         1,
         "m.webm now at 0.5,-0.25"},
        {"Movie.Scale m.webm 2 3",
         voMovieMsg::kScale,
         center0,
         {2, 3},
         white,
         noFade,
         1,
         "m.webm now scaled to 2,3"},
        {"Movie.Alpha m.webm 0.5",
         voMovieMsg::kOpacity,
         center0,
         scale1,
         {1, 1, 1, 0.5f},
         noFade,
         1,
         "m.webm opacity now at 0.5"},
        {"Movie.Color m.webm 0.5 0.25 0",
         voMovieMsg::kColor,
         center0,
         scale1,
         {0.5f, 0.25f, 0, 1},
         noFade,
         1,
         "m.webm now tinted to 0.5,0.25,0"},
        {"Movie.Volume m.webm 0.75", voMovieMsg::kVolume, center0, scale1, white, noFade, 0.75f,
         "m.webm volume now at 0.75"},
        {"Movie.FadeIn m.webm 2 1 0.5 0.25 1", voMovieMsg::kFadeIn, center0, scale1, white,
         V{2, 1, 0.5f, 0.25f, 1, 0, 0, 0, 0, 0}, 1,
         "m.webm now fading from 1,0.5,0.25,1 over 2 secs"},
        {"Movie.FadeOut m.webm 3 0 0 0 1", voMovieMsg::kFadeOut, center0, scale1, white,
         V{0, 0, 0, 0, 0, 3, 0, 0, 0, 1}, 1, "m.webm now fading to 0,0,0,1 over 3 secs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fSent.clear();
        gPrinted.clear();
        EXPECT_TRUE(RunLine(c.line));
        // Exactly one message, and it must have arrived by the time RunLine returns. The assertion
        // also guards the index below.
        ASSERT_EQ(fSent.size(), 1u);
        const Sent& s = fSent[0];
        EXPECT_EQ(s.fCmd, c.cmd);
        EXPECT_EQ(s.fCenter, c.center);
        EXPECT_EQ(s.fScale, c.scale);
        EXPECT_EQ(s.fColor, c.color);
        EXPECT_EQ(s.fFade, c.fade);
        EXPECT_EQ(s.fVolume, c.volume);
        EXPECT_TRUE(s.fBroadcast);
        EXPECT_EQ(gPrinted, (Lines{c.printed}));
    }
}

// Parent steps are covered at the start of a name, in the middle and with backslashes, along with
// absolute and network paths. A refusal is an ordinary reply, not an engine error: the line still
// returns true and prints one message.
TEST_F(MovieCmdsTest, NamesThatLeaveTheMovieFolderAreRefused) {
    for (const char* name :
         {"../x", "avi/../../etc/passwd", "/etc/passwd", "\\\\host\\share", "avi\\..\\x", "\"\""}) {
        SCOPED_TRACE(name);
        for (const char* cmd : {"Movie.Start", "Movie.Stop", "Movie.Alpha", "Movie.FadeOut"}) {
            std::string line = std::string(cmd) + " " + name;
            // These two commands need more arguments than the name. Supplying valid ones makes
            // sure that the name is what gets refused and not an incomplete line.
            if (std::string(cmd) == "Movie.Alpha")
                line += " 0.5";
            else if (std::string(cmd) == "Movie.FadeOut")
                line += " 1 0 0 0 1";
            gPrinted.clear();
            EXPECT_TRUE(RunLine(line)) << line;
            ASSERT_EQ(gPrinted.size(), 1u) << line;
            EXPECT_NE(gPrinted[0].find("Refused movie name"), std::string::npos) << gPrinted[0];
        }
    }
    // fSent is not cleared inside the loops, so this covers every name with every command: a
    // single broadcast among them would fail it.
    EXPECT_TRUE(fSent.empty());
}

// ---- The default settings files ----

std::string IntLine(const char* command, int value) {
    // Lines end in a carriage return and a line feed, so running the files also checks that the
    // engine copes with both. The command text may include a first argument, as in
    // "Audio.SetChannelVolume SoundFX".
    return std::string(command) + " " + std::to_string(value) + "\r\n";
}
std::string BoolLine(const char* command, bool value) {
    // Writes the words true and false, where some other switches in these files are written as 0
    // or 1 through IntLine. The commands have to accept both forms.
    return std::string(command) + (value ? " true\r\n" : " false\r\n");
}

TEST_F(GraphicsCmdsTest, TheDefaultSettingsFilesRunToTheirLastLine) {
    const std::string audio = BoolLine("Audio.Initialize", true) + BoolLine("Audio.UseEAX", false) +
                              IntLine("Audio.SetPriorityCutoff", 6) + IntLine("Audio.MuteAll", 0) +
                              IntLine("Audio.SetChannelVolume SoundFX", 1) +
                              IntLine("Audio.SetChannelVolume BgndMusic", 1) +
                              IntLine("Audio.SetChannelVolume Ambience", 1) +
                              IntLine("Audio.SetChannelVolume NPCVoice", 1) +
                              IntLine("Audio.EnableVoiceRecording", 1) +
                              IntLine("Audio.EnableSubtitles", 1);
    // Builds the default and the windowed file from the same lines, so the two differ only in size
    // and in the Windowed value.
    auto graphics = [](int width, int height, bool windowed) {
        return IntLine("Graphics.Width", width) + IntLine("Graphics.Height", height) +
               IntLine("Graphics.ColorDepth", 32) + BoolLine("Graphics.Windowed", windowed) +
               IntLine("Graphics.AntiAliasAmount", 2) + IntLine("Graphics.AnisotropicLevel", 0) +
               IntLine("Graphics.TextureQuality", 1) + IntLine("Quality.Level", 1) +
               IntLine("Graphics.Shadow.Enable", 1) +
               IntLine("Graphics.EnablePlanarReflections", 1) +
               BoolLine("Graphics.EnableVSync", false);
    };
    test::TempDir dir;
    const std::string audioPath = dir.WriteFile("audio.ini", audio);
    const std::string defaultsPath = dir.WriteFile("graphics.ini", graphics(1024, 768, false));
    const std::string windowedPath = dir.WriteFile("windowed.ini", graphics(640, 480, true));

    // Muted beforehand, so that the later check proves "Audio.MuteAll 0" really cleared it.
    vogAudioSys::SetMuted(true);
    // One engine runs all three files, unlike RunLine. The error text is checked after each file,
    // because a line that failed would leave its message there.
    vfConsoleEngine engine;
    EXPECT_TRUE(engine.ExecuteFile(voFileName(audioPath.c_str())));
    EXPECT_EQ(engine.GetLastErrorLine(), "");
    EXPECT_EQ(engine.GetErrorMsg(), "");
    EXPECT_EQ(vogAudioSys::GetPriorityCutoff(), 6);
    EXPECT_FALSE(vogAudioSys::IsMuted());
    EXPECT_EQ(vogAudioSys::GetChannelVolume(vogAudioSys::kNPCVoice), 1.f);

    // The audio file needed no client. The graphics files contain Quality.Level, which changes
    // nothing unless a client exists, so it has to be made before they run.
    TestClient client;
    EXPECT_TRUE(engine.ExecuteFile(voFileName(defaultsPath.c_str())));
    EXPECT_EQ(engine.GetErrorMsg(), "");
    EXPECT_EQ(voPipeline::fInitialPipeParams.Width, 1024);
    EXPECT_FALSE(voPipeline::fInitialPipeParams.Windowed);
    EXPECT_EQ(client.fQuality, 1);

    // Run after the full-screen defaults, so the smaller size and the windowed flag must replace
    // what the first file stored.
    EXPECT_TRUE(engine.ExecuteFile(voFileName(windowedPath.c_str())));
    EXPECT_EQ(engine.GetErrorMsg(), "");
    const voPipeline::PipelineParams& p = voPipeline::fInitialPipeParams;
    EXPECT_EQ(p.Width, 640);
    EXPECT_EQ(p.Height, 480);
    EXPECT_TRUE(p.Windowed);
    EXPECT_EQ(p.ColorDepth, 32);
    EXPECT_EQ(p.AntiAliasingAmount, 2);
    EXPECT_EQ(p.TextureQuality, 1);
    EXPECT_FALSE(p.VSync);
    EXPECT_FALSE(voShadowCaster::ShadowCastDisabled());
    EXPECT_TRUE(voDynamicCamMap::ReflectionsOn());
    vogAudioSys::SetMuted(true);
}

} // namespace
