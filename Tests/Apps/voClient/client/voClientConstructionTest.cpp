// The client's creatable identity, what is registered before main, and the
// constructor: default settings files and the init folder's console files.
#include "ClientTestSupport.h"

#include "vfConsole/vfConsoleClient.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "vnFactory/voFactory.h"
#include "vnTimer/crTimer.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voAudio/vogAudioSys.h"
#include "voFile/voEncryptedStream.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetClientMsgScreener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace clienttest;
namespace fs = std::filesystem;

// The class indices are written as literals here, so a class that gets renumbered fails this test
// even when the code still agrees with itself. The index has a name but no object behind it:
// asking the factory to create one must give null, not a second client.
TEST(ClientRegistration, TheFactoryKnowsTheClientButMakesNone) {
    EXPECT_STREQ(voFactory::GetNameOfClass(91), "voClient");
    EXPECT_EQ(voFactory::Create(91), nullptr);
    // Known through its creator: the class and its two bases.
    EXPECT_TRUE(voFactory::DerivesFrom(91, 91));
    // The base goes first and the class being asked about second, so these two lines ask whether 2
    // and 539 are bases of 91. Index 1 is the counter-example, so a query that answered true to
    // everything would fail.
    EXPECT_TRUE(voFactory::DerivesFrom(2, 91));
    EXPECT_TRUE(voFactory::DerivesFrom(539, 91));
    EXPECT_FALSE(voFactory::DerivesFrom(1, 91));
}

TEST(ClientRegistration, SafeConsoleCommandsIgnoreCaseButNotLength) {
    for (const char* name : {"Nav.PageInNode", "nav.pageinnode", "NAV.PAGEINNODE"})
        EXPECT_TRUE(kSafeConsoleCommandNames.contains(ST::string(name))) << name;
    // Near misses of a listed name: cut at a word, one letter short, and the group alone. A
    // comparison that stopped at the shorter string would accept all three.
    for (const char* name : {"Nav.PageIn", "Nav.PageInNod", "Nav"})
        EXPECT_FALSE(kSafeConsoleCommandNames.contains(ST::string(name))) << name;
    // Pins the size of the whole list, so adding or removing a safe command has to be matched
    // here.
    EXPECT_EQ(kSafeConsoleCommandNames.size(), 10u);
}

using ClientConstruction = ClientTest;

TEST_F(ClientConstruction, AnswersAsItselfAndItsTwoBasesOnly) {
    voClient* client = MakeClient();
    for (uint16_t index : {uint16_t(91), uint16_t(2), uint16_t(539)}) {
        EXPECT_EQ(client->GetInterface(index), client) << index;
        EXPECT_EQ(static_cast<const voClient*>(client)->GetConstInterface(index), client) << index;
    }
    for (uint16_t index : {uint16_t(1), uint16_t(0), uint16_t(0x4B)})
        EXPECT_EQ(client->GetInterface(index), nullptr) << index;
    EXPECT_STREQ(client->ClassName(), "voClient");
    EXPECT_EQ(client->ClassIndex(), 91);
}

// FakeDevices() is empty in this test, so the defaults derive from a record without modes, which
// is why width and height are 0. The expected values are spelled out by hand instead of being read
// back from the pipeline's own defaults.
TEST_F(ClientConstruction, FirstStartWithoutDeviceWritesDefaultsFromTheEmptyRecord) {
    voClient* client = MakeClient();

    EXPECT_EQ(ReadFile(InitFile("audio.ini")), DefaultAudioIni());
    voPipeline::PipelineParams expected;
    expected.Width = 0;
    expected.Height = 0;
    expected.ColorDepth = 32;
    expected.Windowed = false;
    expected.AntiAliasingAmount = 2; // the empty record has one anisotropic sample
    expected.AnisotropicLevel = 0;
    expected.TextureQuality = 1;
    expected.VideoQuality = 1;
    expected.Shadows = 1;
    expected.PlanarReflections = 1;
    expected.VSync = false;
    EXPECT_EQ(ReadFile(InitFile("graphics.ini")), GraphicsIni(expected));
    EXPECT_FALSE(voEncryptedStream::IsEncryptedFile(InitFile("graphics.ini").c_str()));

    // The rest of the constructor's work.
    EXPECT_EQ(voClient::GetInstance(), client);
    EXPECT_EQ(vfConsoleClient::Instance(), client);
    EXPECT_NE(client->GetConsoleEngine(), nullptr);
    EXPECT_NE(voNetClientMgr::GetInstance(), nullptr);
    EXPECT_NE(voAgeLoader::GetInstance(), nullptr);
    EXPECT_TRUE(crTimer::IsRealTime());
    EXPECT_EQ(crTimer::GetTimeClamp(), 0.f);
    EXPECT_EQ(client->GetClampCap(), -1);
    EXPECT_EQ(client->GetQuality(), 1); // graphics.ini's Quality.Level
    EXPECT_EQ(client->GetClearColor(), crColorRGBA(0, 0, 0, 1));
    EXPECT_FALSE(client->GetDone());
}

TEST_F(ClientConstruction, DetectedDeviceGivesItsModeAndShaderQuality) {
    for (bool shaders : {true, false}) {
        SCOPED_TRACE(shaders ? "pixel shaders" : "no pixel shaders");
        // An existing settings file is kept, so the second pass would read the first pass's values
        // unless both files go. On the first pass there is nothing to remove, which fs::remove
        // reports by its result without throwing.
        fs::remove(InitFile("audio.ini"));
        fs::remove(InitFile("graphics.ini"));
        FakeDevices() = {FakeDevice(shaders)};
        MakeClient();
        const std::string graphics = ReadFile(InitFile("graphics.ini"));
        // This shows only that the file matches the defaults in memory. The literal searches below
        // pin the values themselves, since a wrong default would appear on both sides here.
        EXPECT_EQ(graphics, GraphicsIni(voPipeline::fDefaultPipeParams));
        // The fake device offers 640 x 480, 800 x 600 and 1024 x 768, so taking simply the first
        // or the last mode would fail.
        EXPECT_NE(graphics.find("Graphics.Width 800\r\nGraphics.Height 600\r\n"),
                  std::string::npos);
        const std::string quality = shaders ? "2" : "1";
        EXPECT_NE(graphics.find("Graphics.TextureQuality " + quality + "\r\nQuality.Level " +
                                quality + "\r\n"),
                  std::string::npos);
        // The client must be gone before the next pass, which needs a fresh construction to detect
        // the other device.
        DropClient();
    }
}

// Presence alone decides whether defaults are written: an empty file and even a folder of that
// name both count as existing.
TEST_F(ClientConstruction, ExistingFilesStayWhateverTheyHold) {
    WriteFile(InitFile("audio.ini"), "");
    fs::create_directory(InitFile("graphics.ini"));
    MakeClient();
    EXPECT_TRUE(fs::is_regular_file(InitFile("audio.ini")));
    EXPECT_EQ(fs::file_size(InitFile("audio.ini")), 0u);
    EXPECT_TRUE(fs::is_directory(InitFile("graphics.ini")));
}

TEST_F(ClientConstruction, EveryIniOfTheInitFolderRunsOnceInEitherForm) {
    fs::create_directory(InitFile("audio.ini")); // a folder is no file to run
    WriteEnciphered(InitFile("graphics.ini"), "ClientTest.Ran graphics\r\n");
    // The raw bytes are kept, not the deciphered text, so rewriting the same settings in another
    // form would also be noticed.
    const std::string enciphered = ReadFile(InitFile("graphics.ini"));
    WriteFile(InitFile("general.ini"), "ClientTest.Ran general\r\n");
    WriteFile(InitFile("keys.ini"), "ClientTest.Ran keys\r\n");
    WriteFile(InitFile("notes.txt"), "ClientTest.Ran notes\r\n");

    MakeClient();

    std::vector<std::string> ran = RanFiles();
    // The order in which a folder lists its files is unspecified, so the names are sorted before
    // comparing. Duplicates survive sorting, so a file run twice would still show.
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<std::string>{"general", "graphics", "keys"}));
    EXPECT_EQ(ReadFile(InitFile("graphics.ini")), enciphered) << "never rewritten on construction";
    EXPECT_TRUE(fs::is_directory(InitFile("audio.ini")));
}

TEST_F(ClientConstruction, WrittenDefaultsRunInTheSameStart) {
    // Only the graphics file is missing; its lines run right after it is
    // written, with every command group of the client present.
    WriteFile(InitFile("audio.ini"), "ClientTest.Ran audio\r\n");
    voClient* client = MakeClient();
    ASSERT_TRUE(fs::is_regular_file(InitFile("graphics.ini")));
    EXPECT_EQ(RanFiles(), (std::vector<std::string>{"audio"}));
    EXPECT_EQ(client->GetConsoleEngine()->GetErrorMsg(), "");
    EXPECT_EQ(client->GetQuality(), 1) << "the file's Quality.Level line ran";
}

TEST_F(ClientConstruction, BothDefaultFilesRunToTheirLastLine) {
    // The last lines of the two files, set the other way first.
    vogAudioSys::SetEnableSubtitles(false);
    // The fixture puts the pipeline parameters back after the test. The audio cutoff and mute
    // state are process-wide too, so this test saves them itself and restores them at its end.
    voPipeline::fInitialPipeParams.VSync = true;
    const uint8_t cutoff = vogAudioSys::GetPriorityCutoff();
    const bool muted = vogAudioSys::IsMuted();

    voClient* client = MakeClient();
    ASSERT_EQ(ReadFile(InitFile("audio.ini")), DefaultAudioIni());
    const vfConsoleEngine* engine = client->GetConsoleEngine();
    EXPECT_EQ(engine->GetErrorMsg(), "");
    EXPECT_EQ(engine->GetLastErrorLine(), "");
    EXPECT_TRUE(vogAudioSys::AreSubtitlesEnabled()) << "Audio.EnableSubtitles 1";
    EXPECT_FALSE(voPipeline::fInitialPipeParams.VSync) << "Graphics.EnableVSync false";
    EXPECT_EQ(vogAudioSys::GetPriorityCutoff(), 6);

    vogAudioSys::SetPriorityCutoff(cutoff);
    vogAudioSys::SetMuted(muted);
}

TEST_F(ClientConstruction, DestructionClearsTheProcessWideViews) {
    MakeClient();
    // Shutdown comes first, while the test's own reference still keeps the object alive.
    // DropClient then releases that reference, and only after the destructor has run are both
    // static pointers expected to be null.
    EndClient();
    DropClient();
    EXPECT_EQ(voClient::GetInstance(), nullptr);
    EXPECT_EQ(vfConsoleClient::Instance(), nullptr);
}

} // namespace
