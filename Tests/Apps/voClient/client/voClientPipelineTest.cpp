// Pipeline creation: mode search, graphics defaults, texture quality, the
// initial view and the fallback, over the fake enumerator (null pipeline)
// and over the real OpenGL enumerator on Mesa under Xvfb.
#include "ClientTestSupport.h"

#include "support/XvfbServer.h"
#include "vfDisplayHelpers/voX11DisplayHelper.h"
#include "vfGLPipeline/voGLPipeline.h"
#include "vfPython/koMisc.h"
#include "vfPython/voPythonFileMod.h"
#include "voDrawable/voAccessGeometry.h"
#include "voFile/voEncryptedStream.h"
#include "voGImage/voBitmap.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline/voNullPipeline.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace clienttest;
namespace fs = std::filesystem;

// A null pipeline that reports that it failed.
class FailedPipeline : public voNullPipeline {
public:
    using voNullPipeline::voNullPipeline;
    // A text that is not empty is the whole failure. Everything else still behaves like the null
    // pipeline, so a test sees the client's reaction to the error alone.
    ST::string GetErrorString() override { return "no device context"; }
};

// A client whose first fFailures pipelines report an error.
class FailingClient : public voClient {
public:
    // Calls are counted from 1, so with fFailures at 1 the first pipeline fails and the second is
    // the client's own; at 2 both fail.
    voPipeline* ICreatePipeline(const crG3DDeviceModeRecord& devMode) override {
        ++fCalls;
        if (fCalls <= fFailures)
            return new FailedPipeline(nullptr, 0, &devMode);
        return voClient::ICreatePipeline(devMode);
    }
    // Static because MakeClientOf is given no arguments: the number has to be in place before the
    // client exists. It outlives the client, so a test sets it before making one, while fCalls
    // starts at 0 with the new object.
    inline static int fFailures = 0;
    int fCalls = 0;
};

class ClientPipeline : public ClientTest {
protected:
    // A client over one fake device, its settings files written already.
    voClient* MakeOverFake(bool shaders = true) {
        // The assignment replaces whatever devices an earlier round left. It comes before the
        // client is made, because making the client already writes the settings files.
        FakeDevices() = {FakeDevice(shaders)};
        return MakeClient();
    }
    // A reference to the process-wide start parameters. InitPipeline reads them and also writes
    // back to them (clamped quality, restored defaults), so a test sets them before the call and
    // checks them after it.
    static voPipeline::PipelineParams& Initial() { return voPipeline::fInitialPipeParams; }
};

TEST_F(ClientPipeline, WindowedTakesTheInitialSizeWithoutSearchingModes) {
    voClient* client = MakeOverFake();
    // A marker in place of real settings: if InitPipeline wrote the file, the marker would be
    // gone. It has to follow the making of the client, which writes this file itself.
    WriteFile(InitFile("graphics.ini"), "kept\r\n");
    Initial().Windowed = true;
    Initial().Width = 640;
    Initial().Height = 480;
    // InitPipeline returns true on failure, so false is the good result here and in the tests
    // below.
    ASSERT_FALSE(client->InitPipeline(0));
    voPipeline* pipe = client->GetPipeline();
    ASSERT_NE(pipe, nullptr);
    EXPECT_NE(voNullPipeline::ConvertNoRef(pipe), nullptr);
    EXPECT_EQ(pipe->Width(), 640u);
    EXPECT_EQ(pipe->Height(), 480u);
    EXPECT_EQ(ReadFile(InitFile("graphics.ini")), "kept\r\n");
    EXPECT_TRUE(Initial().Windowed);
}

TEST_F(ClientPipeline, FullScreenTakesTheMatchingModeOrRestoresTheDefaults) {
    struct Case {
        int width, height;
        bool offered;
        uint32_t pipeWidth, pipeHeight;
    };
    // The fake device offers 1024 x 768, so the first case gets a pipeline of that size. Nothing
    // matches 1234 x 777, so the second ends at 800 x 600 with the default settings.
    for (const Case& c : {Case{1024, 768, true, 1024, 768}, Case{1234, 777, false, 800, 600}}) {
        SCOPED_TRACE(c.width);
        voClient* client = MakeOverFake();
        WriteFile(InitFile("graphics.ini"), "kept\r\n");
        // The parameters are static and keep the values of the round before, so a fresh set is
        // assigned before this round's own values go in.
        Initial() = voPipeline::PipelineParams();
        Initial().Windowed = false;
        Initial().Width = c.width;
        Initial().Height = c.height;
        Initial().AntiAliasingAmount = 4;
        Initial().AnisotropicLevel = 8;
        Initial().VSync = true;
        ASSERT_FALSE(client->InitPipeline(0));
        voPipeline* pipe = client->GetPipeline();
        ASSERT_NE(pipe, nullptr);
        EXPECT_EQ(pipe->Width(), c.pipeWidth);
        EXPECT_EQ(pipe->Height(), c.pipeHeight);
        // The defaults are compared field by field and not with literals, since they can depend on
        // the device found when the client is made.
        const voPipeline::PipelineParams& def = voPipeline::fDefaultPipeParams;
        if (c.offered) {
            EXPECT_EQ(ReadFile(InitFile("graphics.ini")), "kept\r\n");
            EXPECT_EQ(Initial().AntiAliasingAmount, 4);
            EXPECT_TRUE(Initial().VSync);
        } else {
            EXPECT_EQ(ReadFile(InitFile("graphics.ini")), GraphicsIni(def));
            EXPECT_EQ(Initial().Windowed, def.Windowed);
            EXPECT_EQ(Initial().AntiAliasingAmount, def.AntiAliasingAmount);
            EXPECT_EQ(Initial().AnisotropicLevel, def.AnisotropicLevel);
            EXPECT_EQ(Initial().TextureQuality, def.TextureQuality);
            EXPECT_EQ(Initial().VSync, def.VSync);
            // The size that failed stays.
            EXPECT_EQ(Initial().Width, 1234);
            EXPECT_EQ(Initial().Height, 777);
        }
        // The next round makes a client of its own, so this one goes first.
        DropClient();
    }
}

// The chop count is 2 minus the quality after clamping to 0..2: 5 becomes 2 and chops 0, -3
// becomes 0 and chops 2, 1 chops 1. The value -1 is not clamped but means no choice yet: it
// becomes 2 with shaders and 1 without, and leaves the chop count alone.
TEST_F(ClientPipeline, TextureQualityIsClampedAndSetsTheChopCount) {
    // Outside the 0..2 that a clamped quality can give, so finding it afterwards proves that the
    // count was not set.
    constexpr int kUnchanged = 7;
    struct Case {
        int quality;
        bool shaders;
        int expected;
        int chop;
    };
    const Case cases[] = {
        {-1, true, 2, kUnchanged}, {-1, false, 1, kUnchanged}, {5, true, 2, 0}, {-3, true, 0, 2},
        {1, true, 1, 1},           {2, false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quality << (c.shaders ? " shaders" : ""));
        voClient* client = MakeOverFake(c.shaders);
        // Windowed keeps the mode search out of the test; a failed search would put the default
        // texture quality in place of the one under test.
        Initial().Windowed = true;
        Initial().TextureQuality = c.quality;
        // The chop count is global and survives the client, so it is set again in every round.
        voBitmap::SetGlobalLevelChopCount(kUnchanged);
        ASSERT_FALSE(client->InitPipeline(0));
        EXPECT_EQ(Initial().TextureQuality, c.expected);
        EXPECT_EQ(voBitmap::GetGlobalLevelChopCount(), c.chop);
        DropClient();
    }
}

TEST_F(ClientPipeline, TheInitialViewAndTheGeometryAccessFollowThePipeline) {
    voClient* client = MakeOverFake();
    // Red beforehand makes the black checked below a result of InitPipeline and not a leftover.
    client->SetClearColor(crColorRGBA(1, 0, 0, 1));
    Initial().Windowed = true;
    Initial().Width = 800;
    Initial().Height = 600;
    ASSERT_FALSE(client->InitPipeline(0));
    voPipeline* pipe = client->GetPipeline();
    float fovX = 0, fovY = 0;
    pipe->GetFOV(fovX, fovY);
    // The vertical angle follows from the horizontal one and the size of the view: 60 * 600 / 800
    // = 45.
    EXPECT_FLOAT_EQ(fovX, 60.f);
    EXPECT_FLOAT_EQ(fovY, 45.f);
    EXPECT_EQ(client->GetClearColor(), crColorRGBA(0, 0, 0, 1));
    ASSERT_NE(voAccessGeometry::Instance(), nullptr);
    EXPECT_EQ(voAccessGeometry::Instance()->GetPipe(), pipe);

    // Shutdown lets every holder go before the pipeline does.
    EndClient();
    EXPECT_EQ(client->GetPipeline(), nullptr);
    EXPECT_EQ(voAccessGeometry::Instance(), nullptr);
}

// The script functions and a script modifier that a render message handed
// the pipeline hold it no longer once the client has deleted it.
TEST_F(ClientPipeline, TheScriptsLetGoOfThePipelineBeforeItGoes) {
    voClient* client = MakeOverFake();
    Initial().Windowed = true;
    ASSERT_FALSE(client->InitPipeline(0));
    voPipeline* pipe = client->GetPipeline();
    ASSERT_NE(pipe, nullptr);
    koMisc::SetPipeline(pipe); // as the end of start-up hands it over
    // crStealRef takes over the reference the object was created with, so the modifier goes with
    // this variable. It outlives the client, which is why a pointer left in it would dangle.
    crRef<voPythonFileMod> mod(new voPythonFileMod, crStealRef);
    crRef<voMessage> render(new voRenderMsg(pipe), crStealRef);
    mod->MsgReceive(render.Get());
    // Without this check the null at the end would prove nothing, as the modifier might never have
    // held the pipeline.
    ASSERT_EQ(mod->GetPipeline(), pipe);

    EndClient();
    EXPECT_EQ(client->GetPipeline(), nullptr);
    EXPECT_EQ(koMisc::fPipeline, nullptr);
    EXPECT_EQ(mod->GetPipeline(), nullptr);
}

// With one failure the second pipeline is good and InitPipeline returns false. With two, the
// fallback fails as well: the result is true, no third pipeline is tried, and neither a pipeline
// nor the geometry access remains.
TEST_F(ClientPipeline, AnErrorRestoresTheDefaultsAndFallsBackOnce) {
    for (int failures : {1, 2}) {
        SCOPED_TRACE(failures);
        FakeDevices() = {FakeDevice(true)};
        FailingClient::fFailures = failures;
        auto* client = MakeClientOf<FailingClient>();
        WriteFile(InitFile("graphics.ini"), "kept\r\n");
        // Windowed again, so that the restored defaults can come from the pipeline's error and not
        // from a failed mode search.
        Initial().Windowed = true;
        Initial().VSync = true;
        const bool failed = client->InitPipeline(0);
        EXPECT_EQ(client->fCalls, 2) << "one more pipeline, no more";
        // The file is rewritten in both rounds, even when the fallback succeeds.
        EXPECT_EQ(ReadFile(InitFile("graphics.ini")), GraphicsIni(voPipeline::fDefaultPipeParams));
        EXPECT_EQ(Initial().VSync, voPipeline::fDefaultPipeParams.VSync);
        if (failures == 1) {
            EXPECT_FALSE(failed);
            ASSERT_NE(client->GetPipeline(), nullptr);
            EXPECT_TRUE(client->GetPipeline()->GetErrorString().empty());
        } else {
            EXPECT_TRUE(failed);
            EXPECT_EQ(client->GetPipeline(), nullptr);
            EXPECT_EQ(voAccessGeometry::Instance(), nullptr);
        }
        DropClient();
    }
}

TEST_F(ClientPipeline, NoDeviceIsAFailure) {
    voClient* client = MakeClient();
    EXPECT_TRUE(client->InitPipeline(0));
    EXPECT_EQ(client->GetPipeline(), nullptr);
    FakeDevices() = {FakeDevice(true)};
    // Now a device exists, but the requested type rules it out. The other tests pass 0, which
    // accepts the fake device.
    EXPECT_TRUE(client->InitPipeline(crG3DDeviceSelector::kDevTypeOpenGL)) << "none of that type";
    EXPECT_EQ(client->GetPipeline(), nullptr);
}

// The real enumerator and the OpenGL pipeline on Mesa.
using ClientPipelineOnMesa = ClientPipeline;

// Installs the X11 display helper while it lives; the display connection
// goes before the server does.
class HelperScope {
public:
    HelperScope() { voDisplayHelper::SetInstance(&fHelper); }
    // The destructor's body runs before fHelper is destroyed, so the global pointer never refers
    // to a dead helper.
    ~HelperScope() { voDisplayHelper::SetInstance(nullptr); }

private:
    voX11DisplayHelper fHelper;
};

TEST_F(ClientPipelineOnMesa, WindowedAndMissingFullScreenModes) {
    test::XvfbServer xvfb("1024x768x24");
    ASSERT_TRUE(xvfb.Running());
    xvfb.Export();
    // Declared after the server and therefore destroyed before it. The clients go earlier still,
    // at the end of their blocks.
    HelperScope helper;

    {
        voClient* client = MakeClient();
        // Detected from the OpenGL device's chosen mode.
        EXPECT_GT(voPipeline::fDefaultPipeParams.Width, 0);
        Initial().Windowed = true;
        Initial().Width = 640;
        Initial().Height = 480;
        // The text that making the client left in the file; the windowed start must not change it.
        const std::string written = ReadFile(InitFile("graphics.ini"));
        ASSERT_FALSE(client->InitPipeline(0));
        voPipeline* pipe = client->GetPipeline();
        ASSERT_NE(pipe, nullptr);
        EXPECT_NE(voGLPipeline::ConvertNoRef(pipe), nullptr);
        EXPECT_EQ(pipe->Width(), 640u);
        EXPECT_EQ(pipe->Height(), 480u);
        EXPECT_EQ(ReadFile(InitFile("graphics.ini")), written);
        DropClient();
    }
    {
        // An enciphered file is rewritten enciphered.
        WriteEnciphered(InitFile("graphics.ini"), "Graphics.Width 1234\r\n");
        voClient* client = MakeClient();
        // Drops the windowed 640 x 480 of the first block. No mode has the size set next, so the
        // defaults are written to the file.
        Initial() = voPipeline::PipelineParams();
        Initial().Width = 1234;
        Initial().Height = 777;
        ASSERT_FALSE(client->InitPipeline(0));
        ASSERT_NE(client->GetPipeline(), nullptr);
        EXPECT_NE(voGLPipeline::ConvertNoRef(client->GetPipeline()), nullptr);
        EXPECT_TRUE(voEncryptedStream::IsEncryptedFile(InitFile("graphics.ini").c_str()));
        EXPECT_EQ(ReadEither(InitFile("graphics.ini")),
                  GraphicsIni(voPipeline::fDefaultPipeParams));
        // The file now holds the default size, while the parameters in memory keep the size that
        // was asked for.
        EXPECT_EQ(Initial().Width, 1234);
        EXPECT_EQ(Initial().Height, 777);
        DropClient();
    }
}

} // namespace
