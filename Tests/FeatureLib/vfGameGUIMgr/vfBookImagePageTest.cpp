// Book images kept in an age's own page: the page is written by the page
// writer and read back by the real resource manager, the age loader holds
// the age the player is in, and the book finds its images there only while
// a network client runs.
#include "GUITestSupport.h"

#include "support/NetAppDouble.h"
#include "support/PageResMgr.h"
#include "vfGameGUIMgr/vfBookSource.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voAgeLoader/voAgeLoaderCreatable.h"
#include "voCreatableIndex.h"
#include "voDispatchBase.h"
#include "voGImage/voMipmap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

using Chunk = vfEsHTMLChunk;

class BookImagePageTest : public test::PageResMgrFixture {
protected:
    // The age's page: prefix 9, suffix 1.
    static constexpr voLocation kDock = voLocation((9u << 16) + 33 + 1);

    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kDock, "Harbour", "Dock"));
        std::vector<voKey> keys;
        for (const char* name : {"DockSignImage", "DockCoverImage"})
            keys.push_back(
                fMgr->NewKey(name, new voMipmap(4, 4, voMipmap::kARGB32Config, 1), kDock));
        const std::string path = WritePageFile(keys, kDock, "Harbour", "Dock");
        for (const voKey& key : keys)
            fMgr->Unload(key);
        keys.clear();
        Process();
        ASSERT_TRUE(fMgr->AddSinglePage(path.c_str()));
        std::ofstream(fDir / "Harbour.age") << "SequencePrefix=9\nPage=Dock,1\n";

        fLoader = new voAgeLoader;
        voAgeLoader::SetInstance(fLoader);
        fLoader->Init();
    }
    void TearDown() override {
        fBook.IFreeSource();
        fBook.fCoverMipKey = voKey();
        fApp.reset();
        fLoader->Shutdown();
        voAgeLoader::SetInstance(nullptr);
        Process();
        PageResMgrFixture::TearDown();
    }
    static void Process() { crgResMgr::Dispatch()->MsgQueueProcess(); }

    // The name of the one image the source kept, or "" when it was dropped.
    std::string ImageOf(const char* source) {
        fBook.ICompileSource(source, voLocation::kGlobalFixedLoc);
        if (fBook.fHTMLSource.size() != 1 || fBook.fHTMLSource[0]->fType != Chunk::kImage)
            return "";
        return fBook.fHTMLSource[0]->fImageKey->GetName().c_str();
    }

    voAgeLoader* fLoader = nullptr; // owned by its fixed key
    std::optional<test::NetAppScope> fApp;
    vfBookSource fBook;
};

TEST_F(BookImagePageTest, ANetworkClientFindsImagesOfTheCurrentAge) {
    // No age loaded and no network client: the age's page is not searched.
    EXPECT_EQ(ImageOf("<img src=SignImage>"), "");
    fApp.emplace();
    EXPECT_EQ(ImageOf("<img src=SignImage>"), "") << "no current age yet";

    ST::string error;
    ASSERT_TRUE(fLoader->LoadAge("Harbour", &error)) << error.c_str();
    // Part of the name is enough there; an exact name is found too.
    EXPECT_EQ(ImageOf("<img src=SignImage>"), "DockSignImage");
    EXPECT_EQ(ImageOf("<img src=DockSignImage>"), "DockSignImage");
    EXPECT_EQ(ImageOf("<img src=Nothing>"), "");
    fBook.ICompileSource("<cover src=CoverImage>", voLocation::kGlobalFixedLoc);
    ASSERT_TRUE(fBook.fCoverMipKey);
    EXPECT_EQ(fBook.fCoverMipKey->GetName(), "DockCoverImage");
    EXPECT_TRUE(fBook.fCoverFromHTML);

    // Without the network client the age is not searched, loaded or not.
    fApp.reset();
    EXPECT_EQ(ImageOf("<img src=SignImage>"), "");
}

} // namespace
