// The loader thread against the real resource manager and client: what it
// builds with and without "resource.dat", the server settings it applies,
// and the two halves of the shutdown.
#include "Apps/voClient/voClientLoader.h"
#include "Apps/voClient/voClient.h"
#include "support/TempDir.h"
#include "voAudio/voVoiceRecorder.h"
#include "voNetClient/voNetClientMgr.h"
#include "voResMgr/voResManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs each test in a working directory of its own.
class ClientLoader : public testing::Test {
protected:
    void SetUp() override {
        fOld = fs::current_path();
        fs::current_path(fDir.Path());
    }
    void TearDown() override {
        fs::current_path(fOld);
        EXPECT_EQ(crgResMgr::ResMgr(), nullptr) << "the loader's shutdown lets the manager go";
    }
    // "resource.dat" of the current version without entries.
    void WriteResourceDat() {
        const char bytes[] = {0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0, 0, 0, 0, 0};
        fDir.WriteFile("resource.dat", std::string(bytes, sizeof(bytes)));
    }

    test::TempDir fDir;
    fs::path fOld;
};

TEST_F(ClientLoader, WithoutResourceDatItInstallsTheManagerAndMakesNoClient) {
    voClientLoader loader;
    loader.Init();
    loader.Wait();
    EXPECT_TRUE(loader.IsInited());
    EXPECT_FALSE(loader);
    EXPECT_EQ(loader.GetClient(), nullptr);
    EXPECT_NE(dynamic_cast<voResManager*>(crgResMgr::ResMgr()), nullptr);
    EXPECT_EQ(crgResMgr::ResMgr()->RefCnt(), 1) << "the global holds the only reference";

    // Something else still holds the manager: only the global's reference
    // goes, and the global with it.
    crRef<crResMgr> held(crgResMgr::ResMgr());
    loader.ShutdownStart(); // no client: ends normally
    loader.ShutdownEnd();
    EXPECT_EQ(crgResMgr::ResMgr(), nullptr);
    EXPECT_EQ(held->RefCnt(), 1);
}

TEST_F(ClientLoader, AManagerHeldByNoOneElseIsShutDown) {
    voClientLoader loader;
    loader.Init();
    loader.Wait();
    loader.ShutdownEnd();
    EXPECT_EQ(crgResMgr::ResMgr(), nullptr);
}

TEST_F(ClientLoader, ItAppliesTheServerSettingsToTheClientItBuilds) {
    const struct {
        vfServerIni::VoiceCodec codec;
        bool singlePlayer;
        uint8_t flags;
    } cases[] = {
        {vfServerIni::kUnspecified, false, 5},
        {vfServerIni::kSpeex, true, 3},
        {vfServerIni::kOpus, false, 5},
    };
    WriteResourceDat();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.codec));
        voVoiceRecorder::SetVoiceFlags(5);
        voClientLoader loader;
        loader.fServerIni.fVoiceCodec = c.codec;
        loader.fServerIni.fSinglePlayerMode = c.singlePlayer;
        loader.Init();
        loader.Wait();
        ASSERT_NE(loader.GetClient(), nullptr);
        EXPECT_EQ(voVoiceRecorder::VoiceFlags(), c.flags);
        ASSERT_NE(voNetClientMgr::GetInstance(), nullptr);
        EXPECT_EQ(voNetClientMgr::GetInstance()->GetFlagsBit(voNetClientMgr::kSinglePlayerMode),
                  c.singlePlayer);
        loader.ShutdownStart();
        EXPECT_TRUE(loader.GetClient()->GetDone());
        EXPECT_FALSE(loader);
        loader.ShutdownEnd();
        EXPECT_EQ(loader.GetClient(), nullptr);
    }
}

} // namespace
