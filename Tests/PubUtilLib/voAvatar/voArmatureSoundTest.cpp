// Where an avatar read with an effects manager finds its footstep and link
// sound objects: the page of its body, else the page "Audio" of
// "GlobalAvatars", else nowhere. Runs over the engine's resource manager,
// whose pages the key finder searches.
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/RecordBytes.h"
#include "support/TempDir.h"
#include "support/UserData.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voResMgr/voResMgrSettings.h"

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

class ArmatureSoundTest : public testing::Test {
protected:
    void SetUp() override {
        voResMgrSettings::Get().SetLoadPagesOnInit(false);
        fMgr = new voResManager(voFileName(fDir.Path().c_str()));
        crgResMgr::Init(fMgr);
        fMgr->UnRef(); // the facade holds it
    }
    void TearDown() override {
        for (size_t i = fKeys.size(); i-- > 0;)
            fMgr->Unload(fKeys[i]);
        fKeys.clear();
        fEffects = voKey();
        crgResMgr::Shutdown();
    }

    // A page with the two sound scene objects.
    std::pair<voKey, voKey> SoundPage(const char* age, const char* page, uint32_t seq) {
        const voLocation loc(seq);
        fMgr->CreatePage(loc, age, page);
        fKeys.push_back(fMgr->NewKey("FootstepSoundObject", new voSceneObject, loc));
        fKeys.push_back(fMgr->NewKey("LinkSoundSource", new voSceneObject, loc));
        return {fKeys[fKeys.size() - 2], fKeys.back()};
    }

    // An avatar read from a record that names an effects manager and the
    // body's age and page.
    crRef<voArmatureMod> ReadAvatar(const char* age, const char* page) {
        const voLocation loc(0x40);
        if (!fEffects) {
            fMgr->CreatePage(loc, "Bench", "Effects");
            fEffects = fMgr->NewKey("Effects", new test::RecordingReceiver, loc);
            fKeys.push_back(fEffects);
        }
        crRAMStream s;
        test::Fill(s, scenetest::Rec(fMgr)
                          .NoKey()
                          .U32(0) // synchronised object
                          .U32(0)
                          .U32(0)
                          .U8(0)
                          .U8(0)   // master
                          .NoKey() // mesh
                          .Safe("Root")
                          .U32(0)
                          .U8(0)
                          .I32(0) // no brains, no outfit
                          .U8(1)
                          .Key(fEffects)
                          .F32(6)
                          .F32(2)
                          .Safe("Male")
                          .Safe(age)
                          .Safe(page));
        crRef<voArmatureMod> arm(new voArmatureMod, crStealRef);
        arm->Read(&s, fMgr);
        EXPECT_TRUE(s.AtEnd());
        return arm;
    }

    test::TempDir fDir;
    voResManager* fMgr = nullptr;
    voKey fEffects;
    std::vector<voKey> fKeys;
};

TEST_F(ArmatureSoundTest, BodyPageFirstThenGlobalAvatarsAudio) {
    // Neither page: the keys stay null.
    crRef<voArmatureMod> none = ReadAvatar("Body", "Steps");
    EXPECT_FALSE(none->GetFootSoundSOKey());
    EXPECT_FALSE(none->GetLinkSoundSOKey());

    const auto [globalFoot, globalLink] = SoundPage("GlobalAvatars", "Audio", 0x41);
    crRef<voArmatureMod> fallback = ReadAvatar("Body", "Steps");
    EXPECT_EQ(fallback->GetFootSoundSOKey(), globalFoot);
    EXPECT_EQ(fallback->GetLinkSoundSOKey(), globalLink);

    const auto [bodyFoot, bodyLink] = SoundPage("Body", "Steps", 0x42);
    crRef<voArmatureMod> own = ReadAvatar("Body", "Steps");
    EXPECT_EQ(own->GetFootSoundSOKey(), bodyFoot);
    EXPECT_EQ(own->GetLinkSoundSOKey(), bodyLink);
}

} // namespace
