// Text boxes and dynamic displays: the text read back from the text map's
// pixels, drawn with a block font whose glyphs carry their character codes
// (the language parts of a fixed text, a localization path's translation,
// an unknown or empty path, Latin-1 bytes in a stored text), the record's
// refusals, and a dynamic display's entries arriving after its record.
#include "../../PubUtilLib/voGImage/FontTestSupport.h"
#include "GUITestSupport.h"

#include "support/TempDir.h"
#include "support/UserData.h"
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"
#include "vfGameGUIMgr/vfGUITextBoxMod.h"
#include "vfLocalizationMgr/vfLocalizationMgr.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voFontCache.h"
#include "voResMgr/voLocalization.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <algorithm>

namespace {

class Rec : public test::BasicKeyedBytes<Rec> {
public:
    using BasicKeyedBytes::BasicKeyedBytes;
    // A control record without key, flags, handler, text map, scheme,
    // sounds or skin.
    Rec& Control() { return NoKey().U32(0).Bits({}).U32(0).U8(1).U32(0).U8(0).U8(0).U8(0).NoKey(); }
};

class GUITextBoxTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        voLocalization::SetLanguage(voLocalization::kEnglish);
        voFontCache* cache = new voFontCache;
        cache->Ref();
        fCache = crRef<voFontCache>(cache, crStealRef);
        // Printable ASCII and Latin-1 up to é, each glyph filled with its code.
        fonttest::FontSpec spec = fonttest::BlockFontSpec("Block", 12);
        for (int c = 127; c <= 0xE9; ++c)
            spec.glyphs.push_back(fonttest::SolidGlyph(4, 4, 3, static_cast<uint8_t>(c)));
        fFont = fonttest::KeyedFont(fMgr, fonttest::BuildV2F(spec), "Block-12");
        crRef<voGenRefMsg> ref(new voGenRefMsg(fCache->GetKey(), voRefMsg::kOnCreate, 0, -1),
                               crStealRef);
        ref->SetRef(fFont.Get());
        fCache->MsgReceive(ref.Get());
    }
    void TearDown() override {
        voLocalization::SetLanguage(voLocalization::kEnglish);
        vfLocalizationMgr::Shutdown();
        // The keys go with the resource manager: the handles first.
        fMap = nullptr;
        fFont = nullptr;
        fCache = nullptr;
        GUIFixture::TearDown();
    }

    // A text box drawing into a 64 x 16 map with alpha, its text in the
    // map's alpha channel: a transparent background and block-RGB text.
    vfGUITextBoxMod* Box(const char* name = "Box") {
        return Attach(fMgr->AddLoaded<vfGUITextBoxMod>(name));
    }
    vfGUITextBoxMod* Attach(vfGUITextBoxMod* box) {
        fMap = crRef<voDynamicTextMap>(new voDynamicTextMap, crStealRef);
        fMap->Create(64, 16, true);
        box->SetDynTextMap(nullptr, fMap.Get());
        crRef<vfGUIColorScheme> scheme(new vfGUIColorScheme, crStealRef);
        scheme->fFontFace = "Block";
        scheme->fFontSize = 12;
        scheme->fForeColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
        scheme->fBackColor = crColorRGBA(0.f, 0.f, 0.f, 0.f);
        box->SetColorScheme(scheme);
        box->SetFlag(vfGUIControlMod::kXparentBgnd);
        box->IPostSetUpDynTextMap();
        return box;
    }
    // The text on the first line, inside the 4-pixel margin.
    std::string Shown() const { return fonttest::CellLine(fMap.Get(), 5, 4); }

    std::string Loc(const std::string& elements) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<localizations><age name=\"Tak\">"
               "<set name=\"Box\">" +
               elements + "</set></age></localizations>\n";
    }

    crRef<voFontCache> fCache;
    crRef<voFont> fFont;
    crRef<voDynamicTextMap> fMap;
};

TEST_F(GUITextBoxTest, TheFixedTextShowsTheCurrentLanguagesPart) {
    vfGUITextBoxMod* box = Box();
    EXPECT_TRUE(box->HasFlag(vfGUIControlMod::kIntangible));
    EXPECT_FALSE(fMap->GetFontAntiAliasRGB()) << "a transparent background draws no RGB smoothing";
    EXPECT_TRUE(fMap->GetFontBlockRGB());
    struct Case {
        voLocalization::Language lang;
        const char* shown;
    };
    for (const Case& c :
         {Case{voLocalization::kFrench, "Ouvrir"}, Case{voLocalization::kGerman, "Open"},
          Case{voLocalization::kEnglish, "Open"}}) {
        voLocalization::SetLanguage(c.lang);
        box->SetText("$En$Open$Fr$Ouvrir");
        EXPECT_EQ(Shown(), c.shown) << c.lang;
    }
    // No tags: English for everyone. Empty: a cleared map.
    voLocalization::SetLanguage(voLocalization::kFrench);
    box->SetText("Plain");
    EXPECT_EQ(Shown(), "Plain");
    box->SetText("");
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(box->GetText(), "");
}

TEST_F(GUITextBoxTest, JustificationFollowsTheFlags) {
    vfGUITextBoxMod* box = Box();
    box->SetText("Hi");
    EXPECT_EQ(fMap->GetJustify(), voDynamicTextMap::kLeftJustify);
    EXPECT_EQ(fonttest::AlphaRow(fMap.Get(), 5, 0, 12), "....HHHHiiii");
    box->SetFlag(vfGUITextBoxMod::kRightJustify);
    box->Refresh();
    EXPECT_EQ(fMap->GetJustify(), voDynamicTextMap::kRightJustify);
    EXPECT_EQ(fonttest::AlphaRow(fMap.Get(), 5, 52, 12), "HHHHiiii....") << "ends at width - 4";
    box->SetFlag(vfGUITextBoxMod::kCenterJustify);
    box->Refresh();
    EXPECT_EQ(fMap->GetJustify(), voDynamicTextMap::kCenter);
}

TEST_F(GUITextBoxTest, APathShowsItsTranslationOrNothing) {
    test::TempDir dir;
    dir.WriteFile("Tak.loc", Loc("<element name=\"Open\"><translation language=\"English\">"
                                 "Open it</translation></element>"));
    vfLocalizationMgr::Initialize(dir.Path().c_str());
    ASSERT_TRUE(vfLocalizationMgr::InstanceValid());

    vfGUITextBoxMod* box = Box();
    box->SetText("Fixed");
    box->SetUseLocalizationPath(true);
    box->SetLocalizationPath("Tak.Box.Open");
    box->Refresh();
    EXPECT_EQ(Shown(), "Open it");
    // An unknown path draws nothing; the fixed text does not stand in.
    box->SetLocalizationPath("Tak.Box.Missing");
    box->Refresh();
    EXPECT_EQ(Shown(), "");
    // An empty path shows the fixed text.
    box->SetLocalizationPath("");
    box->Refresh();
    EXPECT_EQ(Shown(), "Fixed");
}

TEST_F(GUITextBoxTest, StoredLatin1BytesReadAsTheirCharacters) {
    // The stored text is one byte 0xE9: not UTF-8, so Latin-1 é.
    const std::vector<uint8_t> bytes = Rec(fMgr).Control().U32(1).U8(0xE9).U8(0).Get();
    // Records are read into objects without a key, as the page reader does.
    crRef<vfGUITextBoxMod> held(new vfGUITextBoxMod, crStealRef);
    crRAMStream s;
    test::Fill(s, bytes);
    held->Read(&s, fMgr);
    vfGUITextBoxMod* box = Attach(held.Get());
    EXPECT_EQ(box->GetText(), ST::string("\xC3\xA9"));
    box->Refresh();
    EXPECT_EQ(fonttest::AlphaRow(fMap.Get(), 5, 4, 1), "\xE9");
    // Written back as UTF-8.
    crRAMStream out;
    box->Write(&out, fMgr);
    const std::vector<uint8_t> written = test::StreamBytes(out);
    // The text's part of the record, after the control record.
    ASSERT_GE(written.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(written.end() - 7, written.end()),
              (std::vector<uint8_t>{2, 0, 0, 0, 0xC3, 0xA9, 0}));
}

TEST_F(GUITextBoxTest, RecordsPastTheirBytesOrWithBrokenPathsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* textAfter;
    };
    const std::vector<Case> cases = {
        {"text longer than the record", Rec(fMgr).Control().U32(0xFFFFFFF0).Raw("ab").Get(),
         "kept"},
        {"a lone surrogate in the path",
         Rec(fMgr).Control().U32(1).Raw("x").U8(1).WSafe(u"A\xD800").Get(), "x"},
        {"a path cut short", Rec(fMgr).Control().U32(1).Raw("y").U8(1).U16(0xF005).Get(), "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crRef<vfGUITextBoxMod> box(new vfGUITextBoxMod, crStealRef);
        box->SetText("kept");
        const size_t before = test::RefusalLines().size();
        crRAMStream s;
        test::Fill(s, c.bytes);
        box->Read(&s, fMgr);
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
        EXPECT_EQ(box->GetText(), c.textAfter);
        EXPECT_FALSE(box->IsUsingLocalizationPath());
    }
    // A stored length of 0 leaves the text; the path is read.
    crRef<vfGUITextBoxMod> box(new vfGUITextBoxMod, crStealRef);
    box->SetText("kept");
    crRAMStream s;
    test::Fill(s, Rec(fMgr).Control().U32(0).U8(1).WSafe(u"Tak.Box.Open").Get());
    box->Read(&s, fMgr);
    EXPECT_EQ(box->GetText(), "kept");
    EXPECT_TRUE(box->IsUsingLocalizationPath());
    EXPECT_EQ(box->GetLocalizationPath(), "Tak.Box.Open");
}

TEST_F(GUITextBoxTest, ADynamicDisplaysEntriesArriveAfterItsRecord) {
    fMgr->fLoadOnRequest = false;
    const voKey map0 = fMgr->AddKey("Map0", voDynamicTextMap::Index());
    const voKey map1 = fMgr->AddKey("Map1", voDynamicTextMap::Index());
    const voKey mat = fMgr->AddKey("Mat", crGMaterial::Index());
    const std::vector<uint8_t> bytes =
        Rec(fMgr).Control().U32(2).Key(map0).Key(map1).U32(0).U32(1).Key(mat).Get();
    crRef<vfGUIDynDisplayCtrl> held(new vfGUIDynDisplayCtrl, crStealRef);
    vfGUIDynDisplayCtrl* display = held.Get();
    EXPECT_TRUE(display->HasFlag(vfGUIControlMod::kIntangible));
    crRAMStream s;
    test::Fill(s, bytes);
    display->Read(&s, fMgr);
    EXPECT_EQ(display->GetNumMaps(), 2u);
    EXPECT_EQ(display->GetNumLayers(), 0u);
    EXPECT_EQ(display->GetNumMaterials(), 1u);
    EXPECT_EQ(display->GetMap(0), nullptr);
    EXPECT_EQ(display->GetMaterial(0), nullptr);
    EXPECT_EQ(display->GetMap(7), nullptr) << "past the list";

    // The second map arrives, then goes.
    crRef<voDynamicTextMap> second(new voDynamicTextMap, crStealRef);
    crRef<voGenRefMsg> arrive(new voGenRefMsg(display->GetKey(), voRefMsg::kOnCreate, 1,
                                              vfGUIDynDisplayCtrl::kRefTextMap),
                              crStealRef);
    arrive->SetRef(second.Get());
    EXPECT_TRUE(display->MsgReceive(arrive.Get()));
    EXPECT_EQ(display->GetMap(1), second.Get());
    crRef<voGenRefMsg> go(new voGenRefMsg(display->GetKey(), voRefMsg::kOnRemove, 1,
                                          vfGUIDynDisplayCtrl::kRefTextMap),
                          crStealRef);
    go->SetRef(second.Get());
    display->MsgReceive(go.Get());
    EXPECT_EQ(display->GetMap(1), nullptr);
    // An index past the list changes nothing.
    crRef<voGenRefMsg> far(new voGenRefMsg(display->GetKey(), voRefMsg::kOnCreate, 5,
                                           vfGUIDynDisplayCtrl::kRefMaterial),
                           crStealRef);
    display->MsgReceive(far.Get());
    EXPECT_EQ(display->GetNumMaterials(), 1u);

    // Written back with every key, loaded or not.
    crRAMStream out;
    display->Write(&out, fMgr);
    EXPECT_EQ(test::StreamBytes(out), bytes);
}

// The last key of a list whose name is not UTF-8 refuses the record with one
// line, as any key before it would.
TEST_F(GUITextBoxTest, ADynamicDisplaysLastKeyThatCannotBeReadRefusesTheRecord) {
    fMgr->fLoadOnRequest = false;
    const voKey mat = fMgr->AddKey("Mat", crGMaterial::Index());
    std::vector<uint8_t> bytes = Rec(fMgr).Control().U32(0).U32(0).U32(1).Key(mat).Get();
    // Names are stored bit-inverted: 0x00 reads as 0xFF, never UTF-8.
    const uint8_t stored[] = {uint8_t(~'M'), uint8_t(~'a'), uint8_t(~'t')};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(stored), std::end(stored));
    ASSERT_NE(at, bytes.end());
    *(at + 1) = 0x00;
    crRef<vfGUIDynDisplayCtrl> display(new vfGUIDynDisplayCtrl, crStealRef);
    crRAMStream s;
    test::Fill(s, bytes);
    const size_t linesBefore = test::RefusalLines().size();
    display->Read(&s, fMgr);
    const std::vector<std::string> lines = test::RefusalLines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_NE(lines.back().find("vfGUIDynDisplayCtrl"), std::string::npos) << lines.back();
}
} // namespace
