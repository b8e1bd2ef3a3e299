// The book mark-up compiler: sources compiled to their chunk lists and book
// settings, images found through the resource manager, malformed tags read
// as text and movie names that leave the movie folder refused.
#include "GUITestSupport.h"

#include "vfGameGUIMgr/vfBookSource.h"
#include "voCreatableIndex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Chunk = vfEsHTMLChunk;

// Compiles short mark-up strings through one vfBookSource and checks the chunk list, cover data
// and page settings it leaves there. The resource manager double knows a single image key, Img, so
// a tag naming Img finds its image while one naming Missing does not. Compile runs the compiler;
// At and Describe then read the result. Most tests compile several sources in a row into the same
// object and read indices from 0 again, so they also rely on a new compile replacing what the last
// one left.
class BookSourceTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        // The tests compare image keys and never look at a mipmap, so asking for the key need not
        // load one.
        fMgr->fLoadOnRequest = false;
        fImageKey = fMgr->AddKey(voUoid(test::TestResMgr::kTestLoc, voMipmapIDX, "Img"));
    }
    void TearDown() override {
        // The chunks and the cover hold keys, and fBook lives until the fixture is destroyed. They
        // are let go here, while the resource manager still exists.
        fBook.IFreeSource();
        fBook.fCoverMipKey = voKey();
        fImageKey = voKey();
        TestResMgrFixture::TearDown();
    }
    // The location passed is the one Img was registered under in SetUp.
    void Compile(const char* source) {
        EXPECT_TRUE(fBook.ICompileSource(source, test::TestResMgr::kTestLoc));
    }
    // Kind and text of every chunk of a list, as "kind:text" joined by "|".
    static std::string Describe(const vfBookSource::ChunkList& list) {
        std::string out;
        for (const auto& chunk : list) {
            // A chunk adds at least its kind and a colon, so the string is empty just before the
            // first one, and a chunk without text still shows up. Two texts around a page break
            // read "1:Hello|3:|1:World".
            if (!out.empty())
                out += "|";
            out += std::to_string(chunk->fType) + ":" + std::string(chunk->fText.view());
        }
        return out;
    }
    // An index past the end throws and fails the test instead of reading beyond the list. Take the
    // reference again after a new Compile, as the tests do.
    const Chunk& At(size_t i) const { return *fBook.fHTMLSource.at(i); }

    vfBookSource fBook;
    voKey fImageKey;
};

TEST_F(BookSourceTest, SourcesCompileToTheirChunks) {
    struct Case {
        const char* source;
        const char* chunks; // kinds and texts of fHTMLSource
        uint32_t lastFlags; // flags of the last chunk, or ~0 to skip
    };
    // The flags show alignment: 1 is centred, 3 is right, and 2 is what text gets without a
    // paragraph tag. In the row with both right and center the centring goes with the missing
    // image, so the text after it has 3, as the "r" before it had; with no earlier text the result
    // is 2.
    const Case cases[] = {
        {"", "", ~0u},
        {"Hello<pb>World", "1:Hello|3:|1:World", 2},
        {"<pb>World", "3:|1:World", ~0u},
        {"<P ALIGN=CENTER>x", "1:x", 1},
        {"<p align=center>x", "1:x", 1},
        {"<p align>x", "1:>x", 2},
        {"<p align=>x", "1:>x", 2},
        {"<p align=\"center>x", "1:x", 1},
        {"<p align=\"right\">x", "1:x", 3},
        {"a</a>b", "1:a</a>b", 2},
        {"a < b", "1:a < b", 2},
        {"<p align=right>r<p align=center><img src=Missing>text", "1:r|1:text", 3},
        {"<p align=center><img src=Missing>text", "1:text", 2},
        {"<p", "1:<p", 2},
        {"x<pb", "1:x<pb", 2},
        {"<pb >tail", "3:|1:tail", 2},
        {"<p align=center", "", ~0u},
        {"<unknown>z", "1:<unknown>z", 2},
        {"<a name=intro>z", "11:#intro|1:z", 2},
        {"<editable>", "3:", ~0u},
    };
    for (const Case& c : cases) {
        Compile(c.source);
        EXPECT_EQ(Describe(fBook.fHTMLSource), c.chunks) << c.source;
        // An empty source has a first page as well, so the page starts are one entry of 0 in each
        // case.
        ASSERT_EQ(fBook.fPageStarts, std::vector<uint32_t>{0}) << c.source;
        // Calling back() on an empty list is undefined, so flags are read only when the source
        // left a chunk.
        if (c.lastFlags != ~0u && !fBook.fHTMLSource.empty()) {
            EXPECT_EQ(fBook.fHTMLSource.back()->fFlags, c.lastFlags) << c.source;
        }
    }
    EXPECT_TRUE(fBook.fCoverDecals.empty());
}

TEST_F(BookSourceTest, EditableTagSwitchesTheBookToEditing) {
    Compile("x");
    // Without the tag the last page keeps the highest 32-bit value; the editable tag sets it to 0.
    EXPECT_EQ(fBook.fLastPage, 0xFFFFFFFFu);
    Compile("<editable>x");
    EXPECT_TRUE(fBook.IsEditing());
    EXPECT_EQ(fBook.fLastPage, 0u);
}

TEST_F(BookSourceTest, LinksAndImages) {
    // The 0x prefix makes the number hexadecimal, so 0x10 gives event 16. The link also gets a
    // blue colour that the source does not name.
    Compile("<a link=0x10>");
    EXPECT_EQ(At(0).fEventID, 16u);
    EXPECT_EQ(At(0).fFlags, uint32_t(Chunk::kCanLink | Chunk::kValidEvent));
    EXPECT_FLOAT_EQ(At(0).fColor.b, 1.f);

    // A link that is not a number still leaves a chunk, but with event 0 and neither link flag, so
    // it cannot be followed.
    Compile("<a link=abc>");
    EXPECT_EQ(At(0).fEventID, 0u);
    EXPECT_EQ(At(0).fFlags, 0u);

    Compile("<a name=intro>");
    EXPECT_EQ(At(0).fType, Chunk::kTextLink);
    EXPECT_EQ(At(0).fText, "#intro");
    EXPECT_EQ(At(0).fFlags & Chunk::kCanLink, 0u);

    // An image takes the link it stands in; a bare <a> ends the link.
    Compile("<a link=5><img src=Img><a><img src=Img><img src=Missing>");
    // Five tags give four chunks because the missing image adds none. The assertion also guards
    // the indices 1 and 3 used below.
    ASSERT_EQ(Describe(fBook.fHTMLSource), "11:|2:|11:|2:");
    EXPECT_EQ(At(1).fImageKey, fImageKey);
    EXPECT_EQ(At(1).fEventID, 5u);
    EXPECT_EQ(At(1).fFlags & (Chunk::kCanLink | Chunk::kValidEvent),
              uint32_t(Chunk::kCanLink | Chunk::kValidEvent));
    EXPECT_EQ(At(3).fFlags & Chunk::kCanLink, 0u);

    Compile("<img src=Img align=right pos=10,20 blend=alpha glow=2,0.2,0.9 resize=no>");
    const Chunk& img = At(0);
    // The whole flag word is compared: pos brings kFloating and glow brings kGlowing, while
    // resize=no goes into a field of its own. The three glow numbers are the period, the lowest
    // and the highest opacity.
    EXPECT_EQ(img.fFlags,
              uint32_t(Chunk::kRight | Chunk::kFloating | Chunk::kBlendAlpha | Chunk::kGlowing));
    EXPECT_EQ(img.fAbsoluteX, 10);
    EXPECT_EQ(img.fAbsoluteY, 20);
    EXPECT_FLOAT_EQ(img.fSFXTime, 2.f);
    EXPECT_FLOAT_EQ(img.fMinOpacity, 0.2f);
    EXPECT_FLOAT_EQ(img.fMaxOpacity, 0.9f);
    EXPECT_TRUE(img.fNoResizeImg);

    // With a single number after pos, x is 7 and y stays 0.
    Compile("<img src=Img pos=7 opacity=0.5>");
    EXPECT_EQ(At(0).fAbsoluteX, 7);
    EXPECT_EQ(At(0).fAbsoluteY, 0);
    EXPECT_FLOAT_EQ(At(0).fCurrOpacity, 0.5f);
    EXPECT_TRUE(At(0).fFlags & Chunk::kTranslucent);
}

TEST_F(BookSourceTest, CheckBoxColours) {
    // The values of check are the colour when on, the colour when off and the starting state. The
    // check attribute also takes away the kGlowing flag that glow set before it.
    Compile("<img src=Img glow=1 check=00ff00,ff0000,1>");
    const Chunk& on = At(0);
    EXPECT_EQ(on.fFlags & (Chunk::kActAsCB | Chunk::kChecked | Chunk::kGlowing),
              uint32_t(Chunk::kActAsCB | Chunk::kChecked));
    EXPECT_FLOAT_EQ(on.fCurrColor.g, 1.f);
    EXPECT_FLOAT_EQ(on.fCurrColor.r, 0.f);
    EXPECT_FLOAT_EQ(on.fOffColor.r, 1.f);
    EXPECT_FLOAT_EQ(on.fOnColor.a, 1.f);

    // Without a third value the box starts unchecked and shows the off colour. Eight digits put
    // alpha first, so 80 gives 128/255; six digits mean full alpha.
    Compile("<img src=Img check=00ff00,80ff0000>");
    const Chunk& off = At(0);
    EXPECT_EQ(off.fFlags & Chunk::kChecked, 0u);
    EXPECT_FLOAT_EQ(off.fCurrColor.r, 1.f);
    EXPECT_FLOAT_EQ(off.fCurrColor.a, 128.f / 255.f);
}

TEST_F(BookSourceTest, FontChanges) {
    Compile("<font color=ff0000>");
    EXPECT_EQ(At(0).fType, Chunk::kFontChange);
    EXPECT_EQ(At(0).fFlags, uint32_t(Chunk::kFontColor));
    EXPECT_FLOAT_EQ(At(0).fColor.r, 1.f);
    EXPECT_FLOAT_EQ(At(0).fColor.g, 0.f);
    EXPECT_FLOAT_EQ(At(0).fColor.a, 1.f);

    Compile("<font color=#ff0000>");
    EXPECT_FLOAT_EQ(At(0).fColor.r, 0.f);
    EXPECT_FLOAT_EQ(At(0).fColor.a, 1.f);

    // Order matters here: a style replaces the flags gathered so far, so a colour before it loses
    // its flag, while a colour after it is added to kFontBold.
    Compile("<font color=ff0000 style=b>");
    EXPECT_EQ(At(0).fFlags, uint32_t(Chunk::kFontBold));
    Compile("<font style=b color=ff0000 face=Sans size=300 spacing=-4>");
    EXPECT_EQ(At(0).fFlags, uint32_t(Chunk::kFontBold | Chunk::kFontColor | Chunk::kFontSpacing));
    EXPECT_EQ(At(0).fText, "Sans");
    // The size is kept in one byte, so 300 is stored as 44.
    EXPECT_EQ(At(0).fFontSize, 300 & 0xFF);
    EXPECT_EQ(At(0).fLineSpacing, -4);
    Compile("<font style=bold>");
    EXPECT_EQ(At(0).fFlags, uint32_t(Chunk::kFontRegular));
}

TEST_F(BookSourceTest, BookSettings) {
    // The scales hold the part taken away: a width of 0.8 is stored as 0.2. A second book tag in
    // the same source leaves the width of the first alone.
    Compile("<book width=0.8 height=0.9>");
    EXPECT_FLOAT_EQ(fBook.fWidthScale, 1.f - 0.8f);
    EXPECT_FLOAT_EQ(fBook.fHeightScale, 1.f - 0.9f);
    EXPECT_TRUE(fBook.fHTMLSource.empty());
    Compile("<book width=0.5><book height=0.25>");
    EXPECT_FLOAT_EQ(fBook.fWidthScale, 0.5f);
    EXPECT_FLOAT_EQ(fBook.fHeightScale, 0.75f);
    Compile("<book>");
    EXPECT_FLOAT_EQ(fBook.fWidthScale, 0.f);
    EXPECT_FLOAT_EQ(fBook.fHeightScale, 0.f);

    Compile("<margin top=1 left=0x10 bottom=3 right=4>");
    EXPECT_EQ(fBook.fPageTMargin, 1u);
    EXPECT_EQ(fBook.fPageLMargin, 16u);
    EXPECT_EQ(fBook.fPageBMargin, 3u);
    EXPECT_EQ(fBook.fPageRMargin, 4u);

    // The cover that is not found comes last and must not replace the key, tint or flag set by the
    // first one.
    Compile("<cover src=Img tint=00ff00><cover src=Missing>");
    EXPECT_EQ(fBook.fCoverMipKey, fImageKey);
    EXPECT_TRUE(fBook.fCoverFromHTML);
    EXPECT_TRUE(fBook.fTintCover);
    EXPECT_FLOAT_EQ(fBook.fCoverTint.g, 1.f);

    Compile("<decal src=Img tint=yes><decal src=Missing>");
    ASSERT_EQ(fBook.fCoverDecals.size(), 1u);
    EXPECT_EQ(fBook.fCoverDecals[0]->fType, Chunk::kDecal);
    EXPECT_TRUE(fBook.fCoverDecals[0]->fTintDecal);
}

TEST_F(BookSourceTest, MoviesKeepTheirOrdinals) {
    // The index counts movie tags, not chunks. The first gets 0 and the cover movie 1, although
    // they land in different lists; a tag without src adds no chunk but uses up a number too.
    Compile("<movie src=a.webm loop=no><movie src=b.webm oncover=yes><movie align=left>");
    ASSERT_EQ(Describe(fBook.fHTMLSource), "9:a.webm");
    EXPECT_EQ(At(0).fMovieIndex, 0);
    EXPECT_FALSE(At(0).fLoopMovie);
    ASSERT_EQ(Describe(fBook.fCoverDecals), "9:b.webm");
    EXPECT_EQ(fBook.fCoverDecals[0]->fMovieIndex, 1);
    Compile("<movie align=left><movie src=c.webm>");
    EXPECT_EQ(At(0).fMovieIndex, 1);

    // Names outside the movie folder are dropped but still count.
    for (const char* bad :
         {"<movie src=../x.webm>", "<movie src=/tmp/x.webm>", "<movie src=a/../../x.webm>",
          "<movie src=\\x.webm>", "<movie src=C:x.webm>"}) {
        // The good movie that follows shows that the refused one was counted: it has index 1
        // although it is the sole chunk.
        Compile((std::string(bad) + "<movie src=ok.webm>").c_str());
        ASSERT_EQ(Describe(fBook.fHTMLSource), "9:ok.webm") << bad;
        EXPECT_EQ(At(0).fMovieIndex, 1) << bad;
    }
    // Two dots inside a longer name do not leave the folder, so this name is kept.
    Compile("<movie src=sub/x..y.webm>");
    EXPECT_EQ(Describe(fBook.fHTMLSource), "9:sub/x..y.webm");
}

} // namespace

namespace {

// A source handed over with bytes that are not UTF-8 compiles like any
// other: its pieces keep the bytes as they came.
TEST_F(BookSourceTest, BytesThatAreNotUTF8AreKept) {
    // The brackets end the hex escapes, which would otherwise take in any hex digits that follow.
    const char raw[] = "\xff<pb>\xc3<font face=\xfe>";
    // The size leaves out the closing zero, and assume_valid keeps the string class from checking
    // or replacing the bytes.
    fBook.ICompileSource(ST::string(raw, sizeof(raw) - 1, ST::assume_valid),
                         test::TestResMgr::kTestLoc);
    ASSERT_EQ(fBook.fHTMLSource.size(), 4u);
    EXPECT_EQ(At(0).fText.view(), "\xff");
    EXPECT_EQ(At(3).fText.view(), "\xfe");
}

} // namespace
