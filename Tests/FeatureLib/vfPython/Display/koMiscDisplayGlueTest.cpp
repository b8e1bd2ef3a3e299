// Python code saving screenshots from the OpenGL pipeline of a device
// enumerated under a private Xvfb with Mesa, with a script modifier from an
// engine-written page loaded: the JPEG files the reader opens, written at
// the quality the script asked for or at 75.
#include "support/ScriptPage/ScriptPage.h"
#include "support/TempDir.h"
#include "support/UserData.h"
#include "support/XvfbServer.h"
#include "vfPython/koMisc.h"

#include "CoreLib/voFileSystem.h"
#include "vfDisplayHelpers/voX11DisplayHelper.h"
#include "vfGLPipeline/voPipelineMaker.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"
#include "voPipeline.h"
#include "voPipeline/crG3DDeviceSelector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

// Nothing reads the pointer; the call in its initialiser is what counts, and it runs before the
// tests start.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

namespace fs = std::filesystem;

struct PipeDeleter {
    void operator()(voPipeline* pipe) const { delete pipe; }
};

// Loads a page whose Camera object carries an xUtility script and publishes the script's instance
// to Python as si, through which the test takes its screenshots.
class DisplayTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport sys\n"));
        const voKey camera = AddSceneObject("Camera");
        AddScriptMod("cPyShots", "xUtility", {}, {camera});
        WritePages();
        ASSERT_NE(LoadObject("Camera"), nullptr);
        // The script's module is named after the scene object and the modifier together, and it
        // exists once the object has been loaded.
        ASSERT_EQ(test::ExecScript("si = sys.modules['CameracPyShots'].glue_inst\n"), "");
    }
    void TearDown() override {
        // A failed assertion can leave the test before its own reset; the pipeline is destroyed by
        // then, and the static pointer would dangle.
        koMisc::fPipeline = nullptr;
        // Drops Python's reference to the script instance before the base class tears the page
        // down.
        EXPECT_TRUE(test::RunScript("si = None\n"));
        ScriptPageFixture::TearDown();
    }
};

TEST_F(DisplayTest, ScreenshotsOfTheOpenGLPipelineAreJPEGsAtTheirQuality) {
    // Declared first and therefore destroyed last, after the helper and the pipeline that use its
    // display.
    test::XvfbServer xvfb("1024x768x24");
    ASSERT_TRUE(xvfb.Running());
    xvfb.Export();
    voX11DisplayHelper helper;
    voDisplayHelper::SetInstance(&helper);
    const crDisplayHndl display = helper.DefaultDisplay();
    ASSERT_NE(display, nullptr);
    crRef<crG3DDeviceSelector> sel(new crG3DDeviceSelector, crStealRef);
    sel->Enumerate(display);
    sel->RemoveUnusableDevModes(true);
    // The helper is a local object, so the global pointer to it is cleared as soon as the
    // enumeration is done.
    voDisplayHelper::SetInstance(nullptr);
    const crG3DDeviceRecord* gl = nullptr;
    for (const crG3DDeviceRecord& rec : sel->GetDeviceRecords()) {
        // Removing unusable modes can leave a device with none, and the first mode is taken below
        // without another check.
        if (rec.GetG3DDeviceType() == crG3DDeviceSelector::kDevTypeOpenGL &&
            !rec.GetModes().empty())
            gl = &rec;
    }
    ASSERT_NE(gl, nullptr) << "Mesa offers an OpenGL device";
    const crG3DDeviceModeRecord chosen(*gl, gl->GetModes()[0]);
    std::unique_ptr<voPipeline, PipeDeleter> pipe(voMakePipeline(display, 0, chosen));
    ASSERT_NE(pipe, nullptr);
    // A pipeline object can exist and still have failed to start, so a non-null pointer is not
    // enough.
    ASSERT_EQ(pipe->GetErrorString(), ST::string());
    EXPECT_EQ(pipe->ClassIndex(), 0x04A5) << "the OpenGL pipeline";
    // This pointer is borrowed; pipe keeps the ownership.
    koMisc::fPipeline = pipe.get();

    const fs::path user = voFileSystem::GetUserDataPath().AsString().c_str();
    voJPEG& jpeg = voJPEG::Instance();
    struct Shot {
        const char* fCall;
        const char* fFile;
        uint8_t fQuality;
    };
    // Qualities 0 and 101 fall back to 75, while 50 is used as given.
    for (const Shot& shot : {Shot{"si.screenshot('gl0.jpg', 320, 240, 0)", "gl0.jpg", 75},
                             Shot{"si.screenshot('gl101.jpg', 320, 240, 101)", "gl101.jpg", 75},
                             Shot{"si.screenshot('gl50.jpg', 320, 240, 50)", "gl50.jpg", 50}}) {
        SCOPED_TRACE(shot.fCall);
        EXPECT_EQ(test::EvalScript(shot.fCall), "None");
        EXPECT_EQ(jpeg.GetWriteQuality(), shot.fQuality);
        const fs::path file = user / shot.fFile;
        crRef<voMipmap> read(jpeg.ReadFromFile(file.c_str()), crStealRef);
        ASSERT_TRUE(read) << voJPEG::GetLastError().c_str();
        EXPECT_EQ(read->GetWidth(), 320u);
        EXPECT_EQ(read->GetHeight(), 240u);

        // The device draws nothing: the picture is the blank one, encoded at
        // that quality.
        crRef<voMipmap> blank(new voMipmap(320, 240, voMipmap::kARGB32Config, 1), crStealRef);
        // The reference goes through the same encoder at the expected quality, so comparing the
        // files byte for byte checks the picture and the quality together.
        jpeg.SetWriteQuality(shot.fQuality);
        const fs::path reference = user / "reference.jpg";
        ASSERT_TRUE(jpeg.WriteToFile(reference.c_str(), blank.Get()));
        EXPECT_EQ(test::TempDir::ReadFile(file.string()),
                  test::TempDir::ReadFile(reference.string()));
    }
    // Cleared before the pipeline is deleted, so that script code never finds a dead one.
    koMisc::fPipeline = nullptr;
    pipe.reset();
}

} // namespace
