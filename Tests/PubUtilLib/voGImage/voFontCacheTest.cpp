// The font cache: registration, finding fonts by face, size and flags, the
// reference messages that add and remove fonts, and loading a font folder.
#include "FontTestSupport.h"

#include "CoreLib/crUNIXStream.h"
#include "support/TempDir.h"
#include "support/UserData.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voFontCache.h"

#include <gtest/gtest.h>

#include <map>

using namespace fonttest;

class voFontCacheTest : public testing::Test {
protected:
    voFontCacheTest() {
        // The fixed key holds the constructor's reference; the handle its own.
        voFontCache* cache = new voFontCache;
        cache->Ref();
        fCache = crRef<voFontCache>(cache, crStealRef);
    }

    crRef<voFont> AddFont(const char* name, const std::string& face, uint8_t size, uint32_t flags) {
        crRef<voFont> font =
            KeyedFont(mgr.Get(), BuildV2F(BlockFontSpec(face, size, flags, 'a', 'b')), name);
        Deliver(font.Get(), voRefMsg::kOnCreate);
        fFonts[name] = font;
        return font;
    }

    // A reference message for the cache, as a font's key sends it.
    bool Deliver(voFont* font, uint8_t context) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(fCache->GetKey(), context, 0, -1), crStealRef);
        msg->SetRef(font);
        return fCache->MsgReceive(msg.Get());
    }

    test::TestResMgrScope mgr;
    crRef<voFontCache> fCache;
    std::map<std::string, crRef<voFont>> fFonts;
};

TEST_F(voFontCacheTest, RegistersUnderItsFixedKeyAsTheInstance) {
    EXPECT_EQ(voFontCache::GetInstance(), fCache.Get());
    ASSERT_TRUE(fCache->GetKey());
    EXPECT_EQ(fCache->GetKey()->GetName(), ST::string("kFontCache_KEY"));
    EXPECT_EQ(fCache->GetKey()->ObjectIsLoaded(), fCache.Get());
    EXPECT_EQ(fCache->GetNumFonts(), 0u);
}

TEST_F(voFontCacheTest, AFontCacheRecordFromAStreamLeavesTheRegisteredCacheInPlace) {
    // A record naming the class (as a peer's stream can) makes a second
    // cache, which must not take the fixed key or the instance from the first.
    crRAMStream record;
    mgr->WriteCreatable(&record, fCache.Get());
    record.Rewind();
    {
        crRef<voCreatable> read(mgr->ReadCreatable(&record), crStealRef);
        ASSERT_TRUE(read);
        auto* cache = voFontCache::ConvertNoRef(read.Get());
        ASSERT_NE(cache, nullptr);
        EXPECT_FALSE(cache->GetKey());
        EXPECT_EQ(record.GetPosition(), record.GetEOF()) << "the key record is read";
    }
    EXPECT_EQ(voFontCache::GetInstance(), fCache.Get());
    ASSERT_TRUE(fCache->GetKey());
    EXPECT_EQ(fCache->GetKey()->ObjectIsLoaded(), fCache.Get());
}

TEST(voFontCacheInstanceTest, DestructionClearsTheInstance) {
    {
        crRef<voFontCache> cache(new voFontCache, crStealRef); // no resource manager: no key
        EXPECT_EQ(voFontCache::GetInstance(), cache.Get());
        EXPECT_FALSE(cache->GetKey());
    }
    EXPECT_EQ(voFontCache::GetInstance(), nullptr);
}

TEST_F(voFontCacheTest, FindsTheNearestFontOfTheFaceAndFlags) {
    AddFont("Sans-10", "Sans", 10, 0);
    AddFont("Sans-12", "Sans", 12, 0);
    AddFont("SansBold-12", "Sans", 12, voFont::kFlagBold);
    AddFont("Mono-8", "Mono", 8, 0);

    struct Case {
        const char* face;
        int size;
        uint32_t flags;
        const char* expected; // null: no font
    };
    const Case cases[] = {
        {"Sans", 10, 0, "Sans-10"},
        {"sans", 11, 0, "Sans-10"}, // equal distance: the earlier one
        {"SANS", 12, 0, "Sans-12"},
        {"Sans", 40, 0, "Sans-12"},
        {"Sans", 12, voFont::kFlagBold, "SansBold-12"},
        {"Sans", 6, voFont::kFlagBold, "SansBold-12"},
        {"Sans", 12, voFont::kFlagItalic, "Sans-12"}, // no italic: plain
        {"Sans", 12, voFont::kFlagBold | voFont::kFlagItalic, "Sans-12"},
        {"Sans Serif", 10, voFont::kFlagBold, "SansBold-12"}, // first word
        {"Mono Bold Oblique", 9, 0, "Mono-8"},
        {"San", 10, 0, nullptr}, // another length never matches
        {"Sansa", 10, 0, nullptr},
        {"Serif Sans", 10, 0, nullptr},
        {"", 10, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ST::format("{} {} {}", c.face, c.size, c.flags).c_str());
        voFont* found = fCache->GetFont(c.face, c.size, c.flags);
        if (!c.expected)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, fFonts[c.expected].Get());
    }
}

TEST_F(voFontCacheTest, EqualDistancesGoToTheFontThatArrivedFirst) {
    AddFont("Sans-12", "Sans", 12, 0);
    AddFont("Sans-10", "Sans", 10, 0);
    EXPECT_EQ(fCache->GetFont("sans", 11, 0), fFonts["Sans-12"].Get());
}

TEST_F(voFontCacheTest, FirstWordThenPlainFlags) {
    AddFont("Sans-10", "Sans", 10, 0);
    EXPECT_EQ(fCache->GetFont("Sans Serif", 12, voFont::kFlagBold), fFonts["Sans-10"].Get());
}

TEST_F(voFontCacheTest, ReferenceMessagesAddAndRemoveFonts) {
    crRef<voFont> sans = AddFont("Sans-10", "Sans", 10, 0);
    EXPECT_TRUE(Deliver(sans.Get(), voRefMsg::kOnRequest));
    EXPECT_TRUE(Deliver(sans.Get(), voRefMsg::kOnReplace));
    EXPECT_EQ(fCache->GetNumFonts(), 3u);

    // Any other context removes the font's first entry only.
    EXPECT_TRUE(Deliver(sans.Get(), voRefMsg::kOnRemove));
    EXPECT_EQ(fCache->GetNumFonts(), 2u);
    EXPECT_TRUE(Deliver(sans.Get(), voRefMsg::kOnDestroy));
    EXPECT_EQ(fCache->GetFont("Sans", 10, 0), sans.Get());
    EXPECT_TRUE(Deliver(sans.Get(), voRefMsg::kOnDestroy));
    EXPECT_EQ(fCache->GetNumFonts(), 0u);
    EXPECT_EQ(fCache->GetFont("Sans", 10, 0), nullptr);

    // A message that is not a font reference is not the cache's.
    EXPECT_TRUE(Deliver(nullptr, voRefMsg::kOnCreate));
    EXPECT_EQ(fCache->GetNumFonts(), 0u);
    crRef<voRefMsg> plain(new voRefMsg(fCache->GetKey(), voRefMsg::kOnCreate), crStealRef);
    EXPECT_FALSE(fCache->MsgReceive(plain.Get()));
}

TEST_F(voFontCacheTest, LoadsTheFontFilesOfAFolder) {
    test::TempDir dir;
    auto writeFont = [&](const std::string& file, const std::string& face, uint8_t size) {
        crRef<voFont> font = ReadFont(BuildV2F(BlockFontSpec(face, size, 0, 'a', 'c')));
        crUNIXStream out;
        ASSERT_TRUE(out.Open((dir / file).c_str(), "wb"));
        font->WriteRaw(&out);
    };
    writeFont("sans.v2f", "Sans", 12);
    writeFont("Mono-8.v2f", "Mono", 8);
    writeFont("notes.txt", "Notes", 10); // not a font file by its name
    std::vector<uint8_t> broken = BuildV2F(BlockFontSpec("Broken", 9));
    broken.resize(broken.size() - 7);
    dir.WriteFile("broken.v2f", std::string(broken.begin(), broken.end()));

    const size_t refusals = test::RefusalLines().size();
    fCache->LoadCustomFonts(dir.Path().string().c_str());

    EXPECT_EQ(fCache->GetNumFonts(), 2u);
    // The damaged file leaves refusal lines only: the font's and the cache's
    // naming the file.
    const std::vector<std::string> lines = test::RefusalLines();
    ASSERT_EQ(lines.size(), refusals + 2);
    EXPECT_NE(lines[refusals].find("voFont: record dropped"), std::string::npos);
    EXPECT_NE(lines[refusals + 1].find("voFontCache: record dropped"), std::string::npos);
    EXPECT_NE(lines[refusals + 1].find("broken.v2f"), std::string::npos);
    voFont* sans = fCache->GetFont("Sans", 12, 0);
    voFont* mono = fCache->GetFont("Mono", 8, 0);
    ASSERT_NE(sans, nullptr);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(fCache->GetFont("Notes", 10, 0), nullptr);
    EXPECT_EQ(fCache->GetFont("Broken", 9, 0), nullptr);

    // Each got a key of its face and size in the global fixed location.
    ASSERT_TRUE(sans->GetKey());
    EXPECT_EQ(sans->GetKey()->GetName(), ST::string("Sans-12"));
    EXPECT_EQ(sans->GetKey()->GetUoid().GetLocation(), voLocation::kGlobalFixedLoc);
    EXPECT_EQ(sans->GetKey()->GetUoid().GetClassType(), voFont::Index());
    EXPECT_EQ(mono->GetKey()->GetName(), ST::string("Mono-8"));
    EXPECT_EQ(sans->GetNumChars(), 3u);

    // A missing folder loads nothing.
    fCache->LoadCustomFonts((dir / "missing").c_str());
    EXPECT_EQ(fCache->GetNumFonts(), 2u);
}
