// Damaged pages: a bounded, deterministic sweep over every truncation of a
// small page and a few hundred seeded byte flips. Each damaged page is read
// in every way the manager reads pages (header, key index, every object and
// what it refers to, lookups by name) by a fresh manager; nothing may crash,
// leak or read outside the file (the sanitizers watch), and the faults that
// make a page unusable must be logged.
#include "ResMgrTestSupport.h"

#include <filesystem>
#include <random>

namespace restest {
namespace {

class PageCorruptionTest : public ResMgrTest {
protected:
    void SetUp() override {
        ResMgrTest::SetUp();
        voResMgrSettings::Get().SetLoadPagesOnInit(false);
        // A small page with references in both directions, a passive one, a
        // second class and a localized name.
        const std::string path = WritePage({{"A", 1, {1, 2}},
                                            {"B", 2, {2}, {0}},
                                            {"C_eng", 3},
                                            {"D", 4, {4}},
                                            {"O", 0, {}, {}, true}});
        fPage = test::TempDir::ReadFile(path);
        std::filesystem::remove(path);
        Restart();
    }

    void Restart() {
        StopManager();
        StartManager();
    }

    // Reads everything the damaged page offers, then checks that nothing
    // outlived the manager.
    void Exercise(const std::string& bytes) {
        const std::string path = fDir.WriteFile("Sweep_District_Page.vrp", bytes);
        const int live = ResTestObject::gLive;

        voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
        ASSERT_NE(page, nullptr);
        const voLocation loc = page->GetPageInfo().GetLocation();
        for (const char* name : {"A", "B", "C_eng", "D"})
            (void)fMgr->FindKey(NameUoid(name, loc));
        voLocalization::SetLanguage(voLocalization::kFrench);
        (void)fMgr->FindKey(NameUoid("C_eng", loc));
        voLocalization::SetLanguage(voLocalization::kEnglish);
        fMgr->LoadPageKeys(page);
        for (const voKey& key : AllKeys())
            (void)key->VerifyLoaded();

        Restart();
        std::filesystem::remove(path);
        EXPECT_EQ(ResTestObject::gLive, live) << "objects leaked";
        EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u) << "key records leaked";
    }

    std::string fPage; // the undamaged page
};

TEST_F(PageCorruptionTest, UndamagedPageReadsCompletely) {
    const std::string path = fDir.WriteFile("Sweep_District_Page.vrp", fPage);
    voRegistryPageNode* page = fMgr->AddSinglePage(path.c_str());
    EXPECT_EQ(page->GetPageCondition(), voRegistryPageNode::kPageOk);
    const voKey a = fMgr->FindKey(NameUoid("A"));
    ASSERT_TRUE(a && a->VerifyLoaded());
    for (const char* name : {"B", "C_eng"})
        EXPECT_TRUE(fMgr->FindKey(NameUoid(name))->ObjectIsLoaded()) << name;
    EXPECT_FALSE(fMgr->FindKey(NameUoid("D"))->ObjectIsLoaded()) << "nothing refers to D";
    ASSERT_TRUE(fMgr->FindKey(NameUoid("D"))->VerifyLoaded());
    EXPECT_TRUE(fMgr->FindKey(NameUoid("O", kTestLoc, ResTestOtherIDX))->ObjectIsLoaded());
}

TEST_F(PageCorruptionTest, EveryTruncationIsRefusedAndLogged) {
    for (size_t length = 0; length < fPage.size(); ++length) {
        SCOPED_TRACE(ST::format("first {} of {} bytes", length, fPage.size()).c_str());
        const size_t logBefore = ResourcesLog().size();
        {
            const std::string path =
                fDir.WriteFile("Probe_District_Page.vrp", fPage.substr(0, length));
            const voRegistryPageNode probe(path.c_str());
            EXPECT_EQ(probe.GetPageCondition(), voRegistryPageNode::kPageCorrupt);
            std::filesystem::remove(path);
        }
        EXPECT_GT(ResourcesLog().size(), logBefore) << "a truncated page is logged";
        Exercise(fPage.substr(0, length));
        if (HasFatalFailure())
            return;
    }
}

TEST_F(PageCorruptionTest, SeededByteFlips) {
    std::mt19937 random(0x5EED);
    std::uniform_int_distribution<size_t> where(0, fPage.size() - 1);
    std::uniform_int_distribution<int> mask(1, 255);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = fPage;
        // One flip in most rounds, a few in some.
        const int flips = round % 5 == 4 ? 3 : 1;
        std::string what;
        for (int f = 0; f < flips; ++f) {
            const size_t at = where(random);
            const int bits = mask(random);
            bytes[at] = static_cast<char>(bytes[at] ^ bits);
            what += ST::format("{}^{02x} ", at, bits).c_str();
        }
        SCOPED_TRACE(ST::format("round {}: {}", round, what.c_str()).c_str());
        Exercise(bytes);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace restest
