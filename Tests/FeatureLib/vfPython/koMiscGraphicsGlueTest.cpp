// Python code calling the engine module's graphics functions, with a script
// modifier from an engine-written page asking for the captures: the default
// fog of a real pipeline, the console commands for gamma and the clear
// colour, the client messages, the display queries, planar reflections,
// capture requests and screenshots as JPEG files the JPEG reader opens.
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/TempDir.h"
#include "support/UserData.h"
#include "vfPython/koMisc.h"
#include "vfPython/pyKey.h"

#include "CoreLib/voFileSystem.h"
#include "vfCamera/voDynamicCamMap.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voFogEnvironment.h"
#include "voPipeline/voNullPipeline.h"
#include "voPipeline/voRenderRequest.h"
#include "voPipeline/voRenderTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

namespace fs = std::filesystem;

using Case = test::ScriptCase;
constexpr auto Check = test::CheckScript;

// The null pipeline with a desktop and display modes, as a device that
// reports them would have: the real null pipeline reports none.
class ModesPipeline : public voNullPipeline {
public:
    explicit ModesPipeline(const crG3DDeviceModeRecord* record)
        : voNullPipeline(nullptr, 0, record) {
        fDesktopParams = voDisplayMode(1920, 1080, 24);
    }
    void GetSupportedDisplayModes(std::vector<voDisplayMode>* res, int colorDepth) override {
        if (colorDepth == 32)
            *res = {voDisplayMode(1024, 768, 32), voDisplayMode(800, 600, 32)};
    }
};

std::string Fog(const voFogEnvironment& fog) {
    float start = 0, end = 0, density = 0;
    crColorRGBA color;
    fog.GetParameters(&start, &end, &density, &color);
    return ST::format("{} {} {} {} ({} {} {} {})", fog.GetType(), start, end, density, color.r,
                      color.g, color.b, color.a)
        .c_str();
}

class GraphicsTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport sys\n"));
        const voKey camera = AddSceneObject("Camera");
        AddScriptMod("cPyCapture", "xUtility", {}, {camera});
        WritePages();
        ASSERT_NE(LoadObject("Camera"), nullptr);
        ASSERT_EQ(test::ExecScript("gi = sys.modules['CameracPyCapture'].glue_inst\nu = gi.key\n"),
                  "");

        fClient = new test::RecordingReceiver;
        fClient->RegisterAs(kClient_KEY); // the key holds it
        fClient->fOnReceive = [this](voMessage* msg) {
            if (auto* client = voClientMsg::ConvertNoRef(msg)) {
                const voClientMsg::GraphicsSettings& g = client->GetGraphicsSettings();
                fSeen.push_back(ST::format("client {} {}x{}x{} {} {} {} {}",
                                           client->GetClientMsgFlag(), g.fWidth, g.fHeight,
                                           g.fColorDepth, g.fWindowed, g.fNumAASamples,
                                           g.fMaxAnisoSamples, g.fVSync)
                                    .c_str());
            } else if (auto* req = voRenderRequestMsg::ConvertNoRef(msg)) {
                const voRenderTarget* target = req->Request()->GetRenderTarget();
                fSeen.push_back(ST::format("capture {}x{} for {}", target->GetWidth(),
                                           target->GetHeight(), req->GetSender()->GetName())
                                    .c_str());
            }
        };
        fConsole = new test::RecordingReceiver;
        fConsoleKey = fMgr->NewKey("Console", fConsole, kScriptLoc);
        fKeys.push_back(fConsoleKey);
        fConsole->fOnReceive = [this](voMessage* msg) {
            if (auto* ev = voControlEventMsg::ConvertNoRef(msg))
                fSeen.push_back(ST::format("{#x} {} {}", ev->GetAllBCastFlags(),
                                           ev->GetControlCode(), ev->GetCmdString())
                                    .c_str());
        };
        crgResMgr::Dispatch()->RegisterForType(voControlEventMsg::Index(), fConsoleKey);
        fSavedDefaults = voPipeline::fDefaultPipeParams;
    }
    void TearDown() override {
        koMisc::fPipeline = nullptr;
        voPipeline::fDefaultPipeParams = fSavedDefaults;
        voDynamicCamMap::SetReflectionsEnabled(true);
        EXPECT_TRUE(test::RunScript("u = gi = None\n"));
        crgResMgr::Dispatch()->UnRegisterForType(voControlEventMsg::Index(), fConsoleKey);
        fConsoleKey = voKey();
        fClient->UnRegisterAs(kClient_KEY);
        crgResMgr::Dispatch()->MsgQueueProcess();
        ScriptPageFixture::TearDown();
    }
    std::vector<std::string> Seen() {
        crgResMgr::Dispatch()->MsgQueueProcess();
        return std::exchange(fSeen, {});
    }

    crG3DDeviceModeRecord fRecord;
    test::RecordingReceiver* fClient = nullptr;
    test::RecordingReceiver* fConsole = nullptr;
    voKey fConsoleKey;
    std::vector<std::string> fSeen;
    voPipeline::PipelineParams fSavedDefaults;
};

// ---------------------------------------------------------------------------
// Default fog

TEST_F(GraphicsTest, FogFunctionsEditThePipelinesDefaultFog) {
    // Without a pipeline the calls change nothing and raise nothing.
    Check({{"VtFogSetDefLinear(1, 2, 3)", "None"}, {"VtFogSetDefColor(vtColor())", "None"}});

    voNullPipeline pipe(nullptr, 0, &fRecord);
    koMisc::fPipeline = &pipe;
    voFogEnvironment start(1.f, 2.f, 0.3f, crColorRGBA(0.25f, 0.5f, 0.75f, 0.5f));
    pipe.SetDefaultFogEnviron(&start);
    struct Step {
        std::string fCall;
        std::string fFog; // type start end density (colour)
    };
    const std::vector<Step> steps = {
        {"gi.linearFog(10, 100, 0)", "3 0 0 0 (0.25 0.5 0.75 0.5)"},
        {"VtFogSetDefLinear(10, 100, 0.25)", "0 10 100 0.25 (0.25 0.5 0.75 0.5)"},
        {"VtFogSetDefExp(100, -1)", "3 0 0 0 (0.25 0.5 0.75 0.5)"},
        {"VtFogSetDefExp(100, 0.5)", "1 0 100 0.5 (0.25 0.5 0.75 0.5)"},
        {"VtFogSetDefColor(vtColor(1, 0.5, 0.125, 0.2))", "1 0 100 0.5 (1 0.5 0.125 1)"},
        {"VtFogSetDefExp2(50, 0.125)", "2 0 50 0.125 (1 0.5 0.125 1)"},
        {"VtFogSetDefExp2(50, 0)", "3 0 0 0 (1 0.5 0.125 1)"},
        {"VtFogSetDefLinear(5, 6, 1)", "0 5 6 1 (1 0.5 0.125 1)"},
        // Refused arguments change nothing.
        {"VtFogSetDefExp(1.0, 2.0, 3.0)", "0 5 6 1 (1 0.5 0.125 1)"},
        {"VtFogSetDefExp2('a', 1)", "0 5 6 1 (1 0.5 0.125 1)"},
        {"VtFogSetDefColor(vtPoint3())", "0 5 6 1 (1 0.5 0.125 1)"},
        {"VtFogSetDefLinear(1, 2)", "0 5 6 1 (1 0.5 0.125 1)"},
    };
    for (const Step& step : steps) {
        test::EvalScript(step.fCall);
        EXPECT_EQ(Fog(pipe.GetDefaultFogEnviron()), step.fFog) << step.fCall;
    }
    Check({
        {"VtFogSetDefColor(1)", "TypeError: VtFogSetDefColor expects a vtColor object"},
        {"VtFogSetDefLinear(1, 2)", "TypeError: VtFogSetDefLinear expects three floats"},
        {"VtFogSetDefExp(1.0, 2.0, 3.0)", "TypeError: VtFogSetDefExp expects two floats"},
        {"VtFogSetDefExp2('a', 1)", "TypeError: VtFogSetDefExp2 expects two floats"},
    });
}

// ---------------------------------------------------------------------------
// Console commands and client messages

TEST_F(GraphicsTest, GammaAndClearColourGoToTheConsoleAndTheRestToTheClient) {
    EXPECT_EQ(test::ExecScript("gi.consoleSettings()\n"
                               "VtSetGamma2(2)\nVtFlashWindow()\nVtDisableRenderScene()\n"
                               "VtEnableRenderScene()\n"
                               "VtSetGraphicsOptions(1024, 768, 16, 1, 4, 8, 1)\n"
                               "VtSetGraphicsOptions(640, 480, 32, 0, 0, 0, 0)\n"),
              "");
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "0x811 40 Graphics.Renderer.SetClearColor 1.000000 0.500000 0.000000",
                          "0x811 40 Graphics.Renderer.Gamma2 1.5",
                          "0x811 40 Graphics.Renderer.Gamma2 2",
                          "client 12 800x600x32 false 0 0 false",
                          "client 8 800x600x32 false 0 0 false",
                          "client 9 800x600x32 false 0 0 false",
                          "client 10 1024x768x16 true 4 8 true",
                          "client 10 640x480x32 false 0 0 false",
                      }));

    constexpr const char* kOptions =
        "TypeError: VtSetGraphicsOptions expects a ints for width, height, colordepth, windowed, "
        "numAAsamples, numAnisoSamples";
    Check({
        {"VtSetGraphicsOptions(1024, 768, 16, 1, 4, 8)", kOptions},
        {"VtSetGraphicsOptions(1024, 768, 16, 1, 4, 8, 1.5)", kOptions},
        {"VtSetClearColor(1, 2)", "TypeError: VtSetClearColor expects three floats"},
        {"VtSetGamma2('x')", "TypeError: VtSetGamma2 expects a float"},
    });
    EXPECT_TRUE(Seen().empty()) << "refused calls send nothing";
}

// ---------------------------------------------------------------------------
// Display queries and reflections

TEST_F(GraphicsTest, DisplayQueriesReadThePipelineAndTheDefaults) {
    Check({
        {"(VtGetDesktopWidth(), VtGetDesktopHeight(), VtGetDesktopColorDepth())", "(0, 0, 0)"},
        {"VtGetSupportedDisplayModes()", "[]"},
        {"gi.displayParams()", "(800, 600, 0, 32, 0, 0, 2, 2, 0, 0)"},
    });
    voPipeline::fDefaultPipeParams.Windowed = true;
    voPipeline::fDefaultPipeParams.VSync = true;
    voPipeline::fDefaultPipeParams.PlanarReflections = 1;
    voPipeline::fDefaultPipeParams.Shadows = 1;
    EXPECT_EQ(test::EvalScript("gi.displayParams()"), "(800, 600, 1, 32, 0, 0, 2, 2, 1, 1)")
        << "ten numbers, VSync left out";

    ModesPipeline pipe(&fRecord);
    koMisc::fPipeline = &pipe;
    Check({
        {"(VtGetDesktopWidth(), VtGetDesktopHeight(), VtGetDesktopColorDepth())",
         "(1920, 1080, 24)"},
        {"VtGetSupportedDisplayModes()", "[(1024, 768), (800, 600)]"},
    });

    // The renderer sets the capable bit; scripts switch only the other one.
    ASSERT_TRUE(voDynamicCamMap::ReflectionsCapable());
    Check({
        {"VtSupportsPlanarReflections()", "True"},
        {"VtEnablePlanarReflections(0)", "None"},
        {"VtSupportsPlanarReflections()", "True"},
        {"VtEnablePlanarReflections(300)",
         "TypeError: VtEnablePlanarReflections expects a boolean"},
    });
    EXPECT_FALSE(voDynamicCamMap::ReflectionsOn());
    EXPECT_TRUE(voDynamicCamMap::ReflectionsCapable());
    EXPECT_EQ(test::EvalScript("VtEnablePlanarReflections(True)"), "None");
    EXPECT_TRUE(voDynamicCamMap::ReflectionsOn());
}

// ---------------------------------------------------------------------------
// Captures and screenshots

TEST_F(GraphicsTest, CapturesAreQueuedAtTheAskedSizeWithinBounds) {
    EXPECT_EQ(test::ExecScript("VtStartScreenCapture(u)\nVtStartScreenCapture(u, 64, 32)\n"
                               "VtStartScreenCapture(u, 0, 10)\n"
                               "VtStartScreenCapture(u, 10, -5)\n"),
              "");
    EXPECT_EQ(Seen(), (std::vector<std::string>{"capture 800x600 for cPyCapture",
                                                "capture 64x32 for cPyCapture"}));
    constexpr const char* kError =
        "TypeError: VtStartScreenCapture expects a vtKey, and two optional unsigned 16-bit ints";
    Check({
        {"VtStartScreenCapture(None)", kError},
        {"VtStartScreenCapture(u, 70000, 10)", kError},
        {"VtStartScreenCapture(u, 1.5)", kError},
    });
    EXPECT_TRUE(Seen().empty());
}

TEST_F(GraphicsTest, ScreenshotsAreJPEGFilesAtTheirQualityInsideTheUserFolder) {
    const fs::path user = voFileSystem::GetUserDataPath().AsString().c_str();
    voJPEG& jpeg = voJPEG::Instance();
    // The same blank picture written by the writer itself at a quality.
    auto reference = [&jpeg, &user](uint32_t width, uint32_t height, uint8_t quality) {
        crRef<voMipmap> blank(new voMipmap(width, height, voMipmap::kARGB32Config, 1), crStealRef);
        jpeg.SetWriteQuality(quality);
        const fs::path path = user / "reference.jpg";
        EXPECT_TRUE(jpeg.WriteToFile(path.c_str(), blank.Get()));
        return test::TempDir::ReadFile(path.string());
    };

    // No pipeline: nothing is captured or written.
    EXPECT_EQ(test::EvalScript("gi.screenshot('none.jpg')"), "None");
    EXPECT_FALSE(fs::exists(user / "none.jpg"));

    voNullPipeline pipe(nullptr, 0, &fRecord);
    koMisc::fPipeline = &pipe;
    struct Shot {
        std::string fCall;
        std::string fFile;
        uint8_t fQuality; // 0: no file
        uint32_t fWidth, fHeight;
    };
    const std::vector<Shot> shots = {
        {"gi.screenshot('plain.jpg')", "plain.jpg", 75, 640, 480},
        {"gi.screenshot('q0.jpg', 64, 48, 0)", "q0.jpg", 75, 64, 48},
        {"gi.screenshot('q101.jpg', 64, 48, 101)", "q101.jpg", 75, 64, 48},
        {"gi.screenshot('q1.jpg', 64, 48, 1)", "q1.jpg", 1, 64, 48},
        {"gi.screenshot('q100.jpg', 64, 48, 100)", "q100.jpg", 100, 64, 48},
        {"gi.screenshot(b'bytes.jpg', 16, 16)", "bytes.jpg", 75, 16, 16},
        {"gi.screenshot('zero.jpg', 0, 48)", "zero.jpg", 0, 0, 0},
        {"gi.screenshot('neg.jpg', 64, -1)", "neg.jpg", 0, 0, 0},
        {"gi.screenshot('huge.jpg', 16385, 16)", "huge.jpg", 0, 0, 0},
        {"gi.screenshot('../out.jpg', 16, 16)", "../out.jpg", 0, 0, 0},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.fCall);
        EXPECT_EQ(test::EvalScript(shot.fCall), "None");
        const fs::path file = user / shot.fFile;
        if (!shot.fQuality) {
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        EXPECT_EQ(jpeg.GetWriteQuality(), shot.fQuality);
        EXPECT_EQ(voJPEG::GetLastError(), "Success");
        crRef<voMipmap> read(jpeg.ReadFromFile(file.c_str()), crStealRef);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetWidth(), shot.fWidth);
        EXPECT_EQ(read->GetHeight(), shot.fHeight);
        EXPECT_EQ(test::TempDir::ReadFile(file.string()),
                  reference(shot.fWidth, shot.fHeight, shot.fQuality))
            << "encoded at that quality";
    }
    Check({
        {"gi.screenshot(5)",
         "TypeError: VtSaveScreenShot expects a string, and three optional integers"},
        {"gi.screenshot('x.jpg', 'a')",
         "TypeError: VtSaveScreenShot expects a string, and three optional integers"},
    });
}

// ---------------------------------------------------------------------------
// Texts

TEST_F(GraphicsTest, ScriptsSeeTheExactDocstrings) {
    Check({
        {"[(f, getattr(sys.modules['Vosmar'], f).__doc__) for f in ('VtFogSetDefColor', "
         "'VtFogSetDefLinear', 'VtFogSetDefExp', 'VtFogSetDefExp2', 'VtSetGamma2', "
         "'VtDisableRenderScene', 'VtEnableRenderScene', 'VtGetDesktopWidth', "
         "'VtGetDesktopHeight', 'VtGetDesktopColorDepth', 'VtGetSupportedDisplayModes', "
         "'VtGetDefaultDisplayParams', 'VtSetGraphicsOptions', 'VtSetClearColor', "
         "'VtEnablePlanarReflections', 'VtSupportsPlanarReflections', 'VtSaveScreenShot', "
         "'VtStartScreenCapture')]",
         "[('VtFogSetDefColor', 'Params: color\\nSets default fog color'), ('VtFogSetDefLinear', "
         "'Params: start,end,density\\nSet linear fog values'), ('VtFogSetDefExp', 'Params: "
         "end,density\\nSet exp fog values'), ('VtFogSetDefExp2', 'Params: end,density\\nSet "
         "exp2 fog values'), ('VtSetGamma2', 'Params: gamma\\nSet the gamma with gamma2 rules'), "
         "('VtDisableRenderScene', 'UNKNOWN'), ('VtEnableRenderScene', 'UNKNOWN'), "
         "('VtGetDesktopWidth', 'Returns desktop width'), ('VtGetDesktopHeight', 'Returns "
         "desktop height'), ('VtGetDesktopColorDepth', 'Returns desktop ColorDepth'), "
         "('VtGetSupportedDisplayModes', 'Returns a list of supported resolutions'), "
         "('VtGetDefaultDisplayParams', 'Returns the default resolution and display settings'), "
         "('VtSetGraphicsOptions', 'Params: width, height, colordepth, windowed, numAAsamples, "
         "numAnisoSamples, VSync\\nSet the graphics options'), ('VtSetClearColor', 'Params: "
         "red,green,blue\\nSet the clear color'), ('VtEnablePlanarReflections', 'Params: "
         "on\\nEnables/disables planar reflections'), ('VtSupportsPlanarReflections', 'Type: () "
         "-> bool\\nReturns if planar reflections are supported'), ('VtSaveScreenShot', "
         "'Params: fileName,width=640,height=480,quality=75\\nTakes a screenshot with the "
         "specified filename, size, and quality'), ('VtStartScreenCapture', 'Params: "
         "selfKey,width=800,height=600\\nStarts a capture of the screen')]"},
    });
}

} // namespace
