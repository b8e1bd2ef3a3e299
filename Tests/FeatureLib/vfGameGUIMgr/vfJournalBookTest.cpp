// Journal books on a "BkBook" style dialog with the style's controls: page
// layout read back from 512 x 512 text maps drawn with the block font (each
// glyph a 4 x 4 cell whose alpha is its character code), link rectangles,
// the cover's and the movies' layers, and the book's operations and events
// with clicks fed through the real input chain and GUI manager.
#include "GUIEditTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/DisplayRecord.h"
#include "support/RecordingReceiver.h"
#include "vfGameGUIMgr/vfBookData.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"
#include "vfGameGUIMgr/vfJournalBook.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vfSurface/voLayerAVI.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voInputCore/voInputInterface.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tags = vfJournalDlgProc;
using Event = std::pair<uint32_t, uint32_t>; // book event, link id

constexpr uint32_t kGreen = 0xFF00FF00;

class JournalBookTest : public guitest::GUIEditFixture {
protected:
    void SetUp() override {
        GUIEditFixture::SetUp();
        fDlg->SetName("BkBook");

        // The cover below the pages, the page click maps side by side: the
        // left page covers screen x 0 to 0.5 and y 0.25 to 0.75, the right
        // page x 0.5 to 1.
        fCover = Square<vfGUICheckBoxCtrl>("Cover", 0.f, -8.f, 10.f, 1.f);
        fCover->SetTagID(Tags::kTagBookCover);
        fLeft = Square<vfGUIClickMapCtrl>("LeftPage", -5.f, 0.f, 10.f, 5.f);
        fLeft->SetTagID(Tags::kTagLeftPageBtn);
        fRight = Square<vfGUIClickMapCtrl>("RightPage", 5.f, 0.f, 10.f, 5.f);
        fRight->SetTagID(Tags::kTagRightPageBtn);
        fTurn = fMgr->AddLoaded<vfGUICheckBoxCtrl>("TurnPage");
        fTurn->SetTagID(Tags::kTagTurnPageCtrl);
        fWidth = fMgr->AddLoaded<vfGUIProgressCtrl>("Width");
        fWidth->SetTagID(Tags::kTagWidthCBDummy);
        fHeight = fMgr->AddLoaded<vfGUIProgressCtrl>("Height");
        fHeight->SetTagID(Tags::kTagHeightCBDummy);
        std::vector<vfGUIControlMod*> ctrls = {fCover, fLeft, fRight, fTurn, fWidth, fHeight};
        for (uint32_t tag = Tags::kTagLeftDTMap; tag <= Tags::kTagTurnBackDTMap; ++tag)
            ctrls.push_back(Display(tag, 512));
        ctrls.push_back(Display(Tags::kTagCoverLayer, 0));
        Adopt(ctrls);
        fCtrls = ctrls;

        fCoverAnim = new test::RecordingReceiver;
        fMgr->MakeKey("CoverAnim", fCoverAnim);
        fCoverAnim->fOnReceive = [this](voMessage* msg) {
            if (auto* cmd = voAnimCmdMsg::ConvertNoRef(msg))
                fAnimCmds.emplace_back(cmd);
        };
        fCover->SetAnimationKeys({fCoverAnim->GetKey()}, "CoverOpen");
        fScript = new test::RecordingReceiver;
        fMgr->MakeKey("Script", fScript);
        fScript->fOnReceive = [this](voMessage* msg) {
            auto* notify = voNotifyMsg::ConvertNoRef(msg);
            for (size_t i = 0; notify && i < notify->GetEventCount(); ++i) {
                if (auto* e = dynamic_cast<proBookEventData*>(notify->GetEventRecord(i)))
                    fEvents.emplace_back(e->fEvent, e->fLinkID);
                EXPECT_FALSE(notify->HasBCastFlag(voMessage::kNetPropagate));
            }
        };

        vfJournalBook::SingletonInit();
        fStyle = vfJournalBook::GetBookGUI("BkBook");
        ASSERT_NE(fStyle, nullptr);
        Report();
        ASSERT_EQ(fStyle->Dialog(), fDlg);
    }
    // The dialog's report, as the GUI manager's notify handler sends it.
    void Report() {
        crRef<vfGUINotifyMsg> loaded(new vfGUINotifyMsg, crStealRef);
        loaded->SetSender(fDlg->GetKey());
        loaded->fEvent = vfGUINotifyMsg::kDialogLoaded;
        fStyle->MsgReceive(loaded.Get());
    }
    void TearDown() override {
        fBooks.clear();
        fImages.clear();
        Process();
        vfJournalBook::SingletonShutdown();
        fAnimCmds.clear();
        Process();
        GUIEditFixture::TearDown();
    }

    // A dynamic display with the tag, a material and (with size) a text map
    // of size x size with alpha, read from its record as a page gives it.
    vfGUIDynDisplayCtrl* Display(uint32_t tag, uint32_t size) {
        const std::string name = "Display" + std::to_string(tag);
        auto* material = fMgr->AddLoaded<crGMaterial>((name + "Mat").c_str());
        crKeyedObject* entry = nullptr;
        if (size) {
            auto* map = fMgr->AddLoaded<voDynamicTextMap>((name + "Map").c_str());
            map->Create(size, size, true);
            entry = map;
        } else {
            entry = fMgr->AddLoaded<voLayer>((name + "Layer").c_str());
        }
        // The record of a fresh display, whose three key lists are empty,
        // with the lists put in; read before the display has its key, so
        // the entries are then handed over as their references would be.
        crRef<vfGUIDynDisplayCtrl> display(new vfGUIDynDisplayCtrl, crStealRef);
        const std::vector<voKey> entryKeys{entry->GetKey()};
        test::ReadDisplayRecord(display.Get(), fMgr, size ? entryKeys : std::vector<voKey>{},
                                size ? std::vector<voKey>{} : entryKeys, {material->GetKey()});
        display->Ref();
        fMgr->MakeKey(name.c_str(), display.Get());
        display->SetTagID(tag);
        Hand(display.Get(), entry,
             size ? vfGUIDynDisplayCtrl::kRefTextMap : vfGUIDynDisplayCtrl::kRefLayer);
        Hand(display.Get(), material, vfGUIDynDisplayCtrl::kRefMaterial);
        EXPECT_NE(display->GetMaterial(0), nullptr);
        return display.Get();
    }
    void Hand(vfGUIDynDisplayCtrl* display, crKeyedObject* obj, int8_t type) {
        crRef<voGenRefMsg> ref(new voGenRefMsg(display->GetKey(), voRefMsg::kOnCreate, 0, type),
                               crStealRef);
        ref->SetRef(obj);
        display->MsgReceive(ref.Get());
    }
    voDynamicTextMap* Map(uint32_t tag) { return fStyle->GetDTMap(tag); }

    // A keyed image of one colour.
    voKey Image(const char* name, uint32_t w, uint32_t h, uint32_t color = kGreen) {
        auto* mip = new voMipmap(w, h, voMipmap::kARGB32Config, 1);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                imgtest::SetPixel(mip->GetImage(), mip->GetRowBytes(), x, y, color);
        fImages[name] = fMgr->MakeKey(name, mip);
        return fImages[name];
    }

    // A book on the style, keyed "Book", its images found by name among
    // the test's images.
    vfJournalBook* Book(const std::string& source, bool withCallback = true,
                        const voKey& cover = voKey()) {
        crRef<vfJournalBook> book(new vfJournalBook(ST::string(source.c_str()), cover,
                                                    withCallback ? fScript->GetKey() : voKey()),
                                  crStealRef);
        book->Ref();
        fMgr->MakeKey(("Book" + std::to_string(fBooks.size())).c_str(), book.Get());
        book->SetMipmapLookup([this](const ST::string& name, const voLocation&) {
            auto it = fImages.find(std::string(name.c_str()));
            return it == fImages.end() ? voKey() : it->second;
        });
        book->SetGUI(""); // compiles again, now finding the images
        fBooks.push_back(book);
        return book.Get();
    }

    // Runs the callbacks of the cover animation commands sent so far, as
    // the cover's animation would at its end.
    void FinishCoverAnims() {
        std::vector<crRef<voAnimCmdMsg>> cmds;
        cmds.swap(fAnimCmds);
        for (auto& cmd : cmds) {
            for (size_t i = 0; i < cmd->GetNumCallbacks(); ++i)
                cmd->GetCallback(i)->SendAndKeep();
        }
        Process();
    }
    void ShowOpen(vfJournalBook* book) {
        book->Show(true);
        Process();
        FinishCoverAnims();
    }

    // The n characters of row y of a map from x on, one for each 4-pixel
    // glyph cell.
    static std::string Row(voDynamicTextMap* map, uint32_t y, uint32_t x = 16, uint32_t n = 10) {
        std::string cells;
        map->IsValid(); // a purged map has its pixels made again
        for (uint32_t i = 0; i < n; ++i)
            cells += fonttest::AlphaRow(map, y, x + 4 * i, 1);
        return cells;
    }
    // The rows of a map that hold any text.
    static std::vector<uint32_t> TextRows(voDynamicTextMap* map) {
        std::vector<uint32_t> rows;
        map->IsValid();
        for (uint32_t y = 0; y < map->GetHeight(); ++y) {
            if (fonttest::AlphaRow(map, y).find_first_not_of('.') != std::string::npos)
                rows.push_back(y);
        }
        return rows;
    }
    // Clicks page pixel (x, y) of the left or right page.
    void ClickPage(bool right, int x, int y) {
        Click((right ? 0.5f : 0.f) + (float(x) + 0.5f) / 1024.f,
              0.25f + (float(y) + 0.5f) / 1024.f);
    }

    vfBookData* fStyle = nullptr;
    vfGUICheckBoxCtrl* fCover = nullptr;
    vfGUICheckBoxCtrl* fTurn = nullptr;
    vfGUIClickMapCtrl* fLeft = nullptr;
    vfGUIClickMapCtrl* fRight = nullptr;
    vfGUIProgressCtrl* fWidth = nullptr;
    vfGUIProgressCtrl* fHeight = nullptr;
    test::RecordingReceiver* fCoverAnim = nullptr;
    test::RecordingReceiver* fScript = nullptr;
    std::vector<crRef<voAnimCmdMsg>> fAnimCmds;
    std::vector<Event> fEvents;
    std::map<std::string, voKey> fImages;
    std::vector<crRef<vfJournalBook>> fBooks;
    std::vector<vfGUIControlMod*> fCtrls;
};

const std::string kFont = "<font face=Block size=12>";

// Words of five letters and a space: 24 pixels of the block font each, 20
// to a line of 480.
std::string Words(int count, char letter = 'a') {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(5, static_cast<char>(letter + i % 20)) + " ";
    return text;
}

TEST_F(JournalBookTest, TheStyleTakesItsControlsByTag) {
    EXPECT_EQ(fStyle->CoverButton(), fCover);
    EXPECT_EQ(fStyle->TurnPageButton(), fTurn);
    EXPECT_EQ(fStyle->LeftPageMap(), fLeft);
    EXPECT_EQ(fStyle->RightPageMap(), fRight);
    EXPECT_NE(fStyle->CoverMaterial(), nullptr);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(fStyle->PageMaterial(i), nullptr) << i;
    EXPECT_FALSE(fTurn->IsEnabled());
    EXPECT_TRUE(fLeft->HasFlag(vfGUIClickMapCtrl::kReportHovering));
    EXPECT_TRUE(fRight->HasFlag(vfGUIClickMapCtrl::kReportDragging));
    EXPECT_FALSE(fStyle->IsEditable()) << "no edit controls";
    EXPECT_EQ(dynamic_cast<vfJournalDlgProc*>(fDlg->GetHandler()) != nullptr, true);
}

// ---- Layout ---------------------------------------------------------------------

// The font in force at a paragraph takes each property from the nearest
// font change before it that sets that property, else the default; a page
// start anywhere in the source finds it so.
TEST_F(JournalBookTest, EachFontPropertyComesFromTheNearestChangeThatSetsIt) {
    vfJournalBook* book = Book("plain\n"
                               "<font face=Block size=12>one\n"
                               "<font color=ff0000>two\n"
                               "<font style=b>three\n"
                               "<font face=Other>four\n");
    struct Expected {
        const char* face;
        uint8_t size;
        uint8_t flags;
        crColorRGBA color;
    };
    const crColorRGBA black(0.f, 0.f, 0.f, 1.f), red(1.f, 0.f, 0.f, 1.f);
    const std::map<std::string, Expected> expected = {
        {"plain", {"Arial", 24, 0, black}},
        {"one", {"Block", 12, 0, black}},
        {"two", {"Block", 12, 0, red}},
        {"three", {"Block", 12, voDynamicTextMap::kFontBold, red}},
        {"four", {"Other", 12, voDynamicTextMap::kFontBold, red}},
    };
    size_t seen = 0;
    for (size_t i = 0; i < book->fHTMLSource.size(); ++i) {
        const vfEsHTMLChunk& chunk = *book->fHTMLSource[i];
        if (chunk.fType != vfEsHTMLChunk::kParagraph)
            continue;
        const std::string text(chunk.fText.c_str());
        const auto it = expected.find(text.substr(0, text.find('\n')));
        ASSERT_NE(it, expected.end()) << text;
        SCOPED_TRACE(it->first);
        ST::string face;
        uint8_t size = 0, flags = 0;
        crColorRGBA color;
        int16_t spacing = 1;
        book->IFindFontProps(static_cast<uint32_t>(i), face, size, flags, color, spacing);
        EXPECT_EQ(face, ST::string(it->second.face));
        EXPECT_EQ(size, it->second.size);
        EXPECT_EQ(flags, it->second.flags);
        EXPECT_EQ(color, it->second.color);
        EXPECT_EQ(spacing, 0);
        ++seen;
    }
    EXPECT_EQ(seen, expected.size());
}

TEST_F(JournalBookTest, NoChunkStartsOnceYReachesTheBottomOfTheFrame) {
    // One line a paragraph (each after a line feed): with margins of 16 the
    // page takes lines while their top is above 512 - 16 - 16, not 512 - 16.
    std::string source = kFont + "L100";
    for (int i = 1; i < 200; ++i)
        source += "<p>\nL" + std::to_string(100 + i);
    vfJournalBook* book = Book(source);
    ShowOpen(book);
    std::vector<uint32_t> tops;
    for (uint32_t y : TextRows(Map(Tags::kTagLeftDTMap))) {
        if (Row(Map(Tags::kTagLeftDTMap), y, 16, 1) == "L" && (tops.empty() || y > tops.back() + 3))
            tops.push_back(y);
    }
    ASSERT_GE(tops.size(), 3u);
    EXPECT_EQ(tops.front(), 16u);
    const uint32_t step = tops[1] - tops[0];
    // Each chunk starts on the line before its text: the last one to start
    // below 480 is the one at 476, whose line is at 480; a bottom of
    // 512 - 16 would have taken three lines more.
    EXPECT_EQ(step, 4u);
    EXPECT_EQ(tops.back(), 480u);
    EXPECT_EQ(book->fPageStarts[1], 1 + tops.size()) << "the font change, then the lines";
    // The next page starts with the next line, after its line feed.
    EXPECT_EQ(Row(Map(Tags::kTagRightDTMap), 16 + step, 16, 4),
              "L" + std::to_string(100 + tops.size()));
}

TEST_F(JournalBookTest, ALongParagraphSplitsWhereDrawingStopped) {
    const std::string text = Words(3000);
    vfJournalBook* book = Book(kFont + text);
    ASSERT_EQ(book->fHTMLSource.size(), 2u);
    ShowOpen(book);

    const std::vector<uint32_t> rows = TextRows(Map(Tags::kTagLeftDTMap));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 16u);
    EXPECT_LT(rows.back(), 496u) << "one paragraph is drawn down to the bottom margin";
    EXPECT_GE(rows.back(), 480u);
    EXPECT_EQ(Row(Map(Tags::kTagLeftDTMap), 16, 16, 12), "aaaaa.bbbbb.");

    // The paragraph was cut where drawing stopped: the tail is the next
    // chunk and starts the right page.
    ASSERT_EQ(book->fHTMLSource.size(), 3u);
    const ST::string head = book->fHTMLSource[1]->fText;
    const ST::string tail = book->fHTMLSource[2]->fText;
    EXPECT_EQ(std::string((head + tail).c_str()), text);
    EXPECT_GT(tail.size(), 0u);
    ASSERT_GE(book->fPageStarts.size(), 3u);
    EXPECT_EQ(book->fPageStarts[1], 2u);
    std::string tailStart(tail.c_str(), 6);
    std::replace(tailStart.begin(), tailStart.end(), ' ', '.');
    EXPECT_EQ(Row(Map(Tags::kTagRightDTMap), 16, 16, 6), tailStart);
}

TEST_F(JournalBookTest, ImagesAreAlignedInTheFrameAndMoveOnWhenTooTall) {
    Image("Wide", 300, 20);
    Image("Tall", 40, 600);
    vfJournalBook* book = Book(kFont + "<img src=Wide align=center><img src=Wide align=right>"
                                       "<img src=Wide align=left><img src=Tall>");
    ShowOpen(book);
    voDynamicTextMap* left = Map(Tags::kTagLeftDTMap);
    // Centred: 256 - 150; right: 512 - 16 - 300; left: the margin.
    const struct { uint32_t y, x; } starts[] = {{16, 106}, {36, 196}, {56, 16}};
    for (const auto& s : starts) {
        EXPECT_EQ(imgtest::Pixel(left, s.x, s.y), kGreen) << s.y;
        EXPECT_NE(imgtest::Pixel(left, s.x - 1, s.y), kGreen) << s.y;
        EXPECT_EQ(imgtest::Pixel(left, s.x + 299, s.y), kGreen) << s.y;
        EXPECT_NE(imgtest::Pixel(left, s.x + 300, s.y), kGreen) << s.y;
    }
    // The tall image does not fit below them; alone on the next page it is
    // taller than a page and is skipped, which ends the book.
    EXPECT_EQ(book->fPageStarts[1], 4u);
    EXPECT_EQ(book->LastPage(), 1u);
    EXPECT_TRUE(TextRows(Map(Tags::kTagRightDTMap)).empty());
}

TEST_F(JournalBookTest, LinkRectanglesFollowTheLinesAndThePage) {
    Image("Small", 30, 10);
    // "xxxx" then a link of 45 words: the first line's rest (19 words), a
    // full line (20) and the last.
    vfJournalBook* book =
        Book(kFont + "xxxx<a link=7>" + Words(45, 'k') + "<a>after<pb>" + "<img src=Small link=9>");
    ShowOpen(book);
    std::vector<vfJournalVisibleLink> links = book->VisibleLinks();
    ASSERT_EQ(links.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(links[size_t(i)].fChunk->fEventID, 7u);
    const auto& r0 = links[0].fLinkRect;
    const auto& r1 = links[1].fLinkRect;
    const auto& r2 = links[2].fLinkRect;
    EXPECT_EQ(r0.fX, 16 + 16) << "from the indent";
    EXPECT_EQ(r0.fX + r0.fWidth, 512 - 16) << "to the right margin";
    EXPECT_EQ(r1.fX, 16);
    EXPECT_EQ(r1.fWidth, 512 - 32);
    EXPECT_GT(r1.fY, r0.fY);
    EXPECT_EQ(r2.fX, 16);
    EXPECT_GT(r2.fY, r1.fY);
    EXPECT_GT(r2.fWidth, 0);
    EXPECT_LT(r2.fWidth, 512 - 32);
    // The image link of the right page: x across both pages.
    EXPECT_EQ(links[3].fChunk->fEventID, 9u);
    EXPECT_EQ(links[3].fLinkRect.fX, 512 + 16);
    EXPECT_EQ(links[3].fLinkRect.fY, 16);
    EXPECT_EQ(links[3].fLinkRect.fWidth, 30);
    EXPECT_EQ(links[3].fLinkRect.fHeight, 10);
}

TEST_F(JournalBookTest, PageBreaksAndTheLastPage) {
    vfJournalBook* book = Book(kFont + "one<pb><pb>three<pb>");
    EXPECT_EQ(book->LastPage(), 0xFFFFFFFFu) << "unknown until measured";
    book->IRecalcPageStarts(0xFFFFFFFF);
    // Two breaks in a row give an empty page 1; the last break ends page 2,
    // the last one.
    EXPECT_EQ(book->LastPage(), 2u);
    const std::vector<uint32_t> expected = {0, 3, 4, 6};
    EXPECT_EQ(book->fPageStarts, expected);
}

TEST_F(JournalBookTest, CoverAndMovieLayersAreKeyedAfterTheBook) {
    const voKey cover = Image("Cover", 64, 64);
    Image("Decal", 16, 16);
    vfJournalBook* book = Book(
        kFont + "<decal src=Decal align=center><movie src=m.webm oncover=yes>text", true, cover);
    book->Show(false);
    crGMaterial* material = fStyle->CoverMaterial();
    ASSERT_EQ(material->GetNumLayers(), 2u);
    const std::string base(material->GetLayer(0)->GetKeyName().c_str());
    const std::string decal(material->GetLayer(1)->GetKeyName().c_str());
    EXPECT_TRUE(std::regex_match(base, std::regex("Book0_[0-9]+"))) << base;
    EXPECT_TRUE(std::regex_match(decal, std::regex("Book0_[0-9]+_d"))) << decal;
    auto* baseLayer = voLayer::ConvertNoRef(material->GetLayer(0));
    ASSERT_NE(baseLayer, nullptr);
    EXPECT_EQ(baseLayer->GetTexture(), cover->ObjectIsLoaded());
    EXPECT_EQ(baseLayer->GetTransform().fMap[1][1], -1.f) << "flipped in v";

    // No movie decodes here: its layers were made under the book's name
    // and given up, and the movie has no layer.
    bool madeMovie = false;
    const voLocation loc = book->GetKey()->GetUoid().GetLocation();
    for (int n = 0; n < 64 && !madeMovie; ++n) {
        const voKey m =
            fMgr->FindKey(voUoid(loc, voLayerAVI::Index(), ST::format("Book0_{}_m", n)));
        const voKey ml = fMgr->FindKey(voUoid(loc, voLayer::Index(), ST::format("Book0_{}_ml", n)));
        madeMovie = m && ml;
    }
    EXPECT_TRUE(madeMovie);
    EXPECT_FALSE(book->GetMovie(0));
    EXPECT_TRUE(book->LoadedMovies().empty());

    // Showing again replaces the cover's layers.
    book->Show(false);
    EXPECT_EQ(material->GetNumLayers(), 2u);
}

// ---- Books ------------------------------------------------------------------------

TEST_F(JournalBookTest, ShownClosedTheCoverClickOpensOnPagesZeroAndOne) {
    vfJournalBook* book = Book(kFont + "P0<pb>P1<pb>P2");
    book->Show(false);
    EXPECT_TRUE(fCover->IsEnabled());
    EXPECT_FALSE(fStyle->CurrentlyOpen());
    ASSERT_EQ(fAnimCmds.size(), 1u);
    EXPECT_TRUE(fAnimCmds[0]->Cmd(voAnimCmdMsg::kGoToBegin));
    EXPECT_EQ(fAnimCmds[0]->GetAnimName(), ST::string("CoverOpen"));
    FinishCoverAnims();
    EXPECT_TRUE(fDlg->IsVisible());
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyShow, 0}}));
    EXPECT_TRUE(TextRows(Map(Tags::kTagLeftDTMap)).empty()) << "no page drawn while closed";
    fEvents.clear();

    Click(0.5f, 0.9f); // the cover
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyOpen, 0}}));
    EXPECT_TRUE(fStyle->CurrentlyOpen());
    EXPECT_FALSE(fCover->IsEnabled());
    EXPECT_EQ(Row(Map(Tags::kTagLeftDTMap), 17, 16, 2), "P0");
    EXPECT_EQ(Row(Map(Tags::kTagRightDTMap), 17, 16, 2), "P1");
}

TEST_F(JournalBookTest, OpenAndGoToPage) {
    std::string source = kFont;
    for (int p = 0; p < 8; ++p)
        source += "P" + std::to_string(p) + "<pb>";
    vfJournalBook* book = Book(source);
    book->Show(false);
    FinishCoverAnims();
    book->Open(3);
    EXPECT_EQ(book->GetCurrentPage(), 3u);
    EXPECT_EQ(Row(Map(Tags::kTagLeftDTMap), 17, 16, 2), "P3");
    EXPECT_EQ(Row(Map(Tags::kTagRightDTMap), 17, 16, 2), "P4");
    book->GoToPage(3);
    EXPECT_EQ(book->GetCurrentPage(), 2u);
    EXPECT_EQ(Row(Map(Tags::kTagLeftDTMap), 17, 16, 2), "P2");
    EXPECT_EQ(Row(Map(Tags::kTagRightDTMap), 17, 16, 2), "P3");
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyShow, 0},
                                           {vfJournalBook::kNotifyOpen, 0}}));
}

TEST_F(JournalBookTest, PageTurnsAndTheLastSpread) {
    vfJournalBook* book = Book(kFont + "P0<pb>P1<pb>P2<pb>P3");
    ShowOpen(book);
    fEvents.clear();
    book->NextPage();
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyNextPage, 0}}));
    EXPECT_TRUE(fStyle->CurrentlyTurning());
    EXPECT_EQ(Row(Map(Tags::kTagTurnFrontDTMap), 17, 16, 2), "P1") << "the old right page";
    EXPECT_EQ(Row(Map(Tags::kTagTurnBackDTMap), 17, 16, 2), "P2");
    book->NextPage(); // during a turn: nothing
    EXPECT_EQ(book->GetCurrentPage(), 2u);

    // The turn's end, as the turning page's animation reports it.
    crRef<voEventCallbackMsg> end(new voEventCallbackMsg(fStyle->GetKey(),
                                                         voEventCallbackMsg::kStop, 0, 0.f, 0,
                                                         vfBookData::kFlipForwardEnd),
                                  crStealRef);
    fStyle->MsgReceive(end.Get());
    EXPECT_FALSE(fStyle->CurrentlyTurning());
    EXPECT_EQ(Row(Map(Tags::kTagLeftDTMap), 17, 16, 2), "P2");
    EXPECT_EQ(Row(Map(Tags::kTagRightDTMap), 17, 16, 2), "P3");

    fEvents.clear();
    book->NextPage(); // the last spread
    EXPECT_TRUE(fEvents.empty());
    EXPECT_EQ(book->GetCurrentPage(), 2u);
    EXPECT_FALSE(fStyle->CurrentlyTurning());

    // Turning not allowed: neither way turns.
    book->AllowPageTurning(false);
    book->PreviousPage();
    EXPECT_TRUE(fEvents.empty());
    book->AllowPageTurning(true);
    book->PreviousPage();
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyPreviousPage, 0}}));
    EXPECT_EQ(book->GetCurrentPage(), 0u);
}

TEST_F(JournalBookTest, WithTurningNotAllowedOnlyLinksTakeClicks) {
    vfJournalBook* book = Book(kFont + "<a link=12>go<a> x<pb>1<pb>2<pb>3");
    ShowOpen(book);
    book->AllowPageTurning(false);
    fEvents.clear();
    ClickPage(true, 200, 200); // the right page, outside any link
    book->NextPage();
    EXPECT_TRUE(fEvents.empty());
    EXPECT_EQ(book->GetCurrentPage(), 0u);
    ClickPage(false, 18, 17); // on "go"
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyImageLink, 12}}));
    EXPECT_FALSE(fStyle->CurrentlyTurning());
}

TEST_F(JournalBookTest, ACheckBoxImageClickedTwiceChecksAndUnchecks) {
    Image("Box", 32, 32, 0xFFFFFFFF);
    vfJournalBook* book = Book(kFont + "<img src=Box check=00ff00,ff0000 link=5>");
    ShowOpen(book);
    ASSERT_EQ(book->VisibleLinks().size(), 1u);
    fEvents.clear();
    ClickPage(false, 30, 30);
    ClickPage(false, 30, 30);
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyImageLink, 5},
                                           {vfJournalBook::kNotifyCheckUnchecked, 5}}));
    EXPECT_EQ(fStyle->CurSFXPages(), vfBookData::kLeftSide) << "its colour fades";
    EXPECT_EQ(book->GetCurrentPage(), 0u);
}

TEST_F(JournalBookTest, ALinkToAnAnchorTurnsToItsSpread) {
    vfJournalBook* book = Book(kFont + "<a href=#Intro>go<a> x<pb>1<pb>2<pb>3<pb><a name=intro>4");
    EXPECT_EQ(book->IFindAnchor("#Intro"), book->IFindAnchor("#intro"));
    EXPECT_GE(book->IFindAnchor("#INTRO"), 0);
    EXPECT_LT(book->IFindAnchor("#Intr"), 0);
    ShowOpen(book);
    fEvents.clear();
    ClickPage(false, 18, 17); // on "go"
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyNextPage, 0}}));
    EXPECT_EQ(book->GetCurrentPage(), 4u);
    EXPECT_EQ(Row(Map(Tags::kTagTurnBackDTMap), 17, 16, 1), "4");

    // A click outside any link on the left page turns back; during the
    // turn page clicks do nothing.
    fEvents.clear();
    ClickPage(false, 200, 300);
    EXPECT_TRUE(fEvents.empty()) << "a turn runs";
}

TEST_F(JournalBookTest, SetGUIWithAnUnknownStyleUsesBkBook) {
    vfJournalBook* book = Book(kFont + Words(3000));
    ShowOpen(book);
    ASSERT_EQ(book->fHTMLSource.size(), 3u) << "split by layout";
    book->SetGUI("NoSuchStyle");
    EXPECT_EQ(book->GetCurBookGUI(), ST::string("BkBook"));
    EXPECT_EQ(book->fHTMLSource.size(), 2u) << "compiled again";
    EXPECT_EQ(book->fPageStarts, std::vector<uint32_t>{0});
}

TEST_F(JournalBookTest, ABookWithoutACallbackKeySendsNothing) {
    vfJournalBook* book = Book(kFont + "P0<pb>P1<pb>P2<pb>P3", false);
    book->Show(false);
    FinishCoverAnims();
    book->Open(0);
    book->NextPage();
    book->CloseAndHide();
    Process();
    EXPECT_TRUE(fEvents.empty());
    EXPECT_TRUE(fScript->fReceived.empty());
}

TEST_F(JournalBookTest, CloseAndHideAndTheOutsideOfTheBook) {
    vfJournalBook* book = Book(kFont + "P0");
    ShowOpen(book);
    fEvents.clear();
    book->Close(); // shown open: cannot be closed
    EXPECT_TRUE(fEvents.empty());
    book->CloseAndHide();
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyHide, 0}}));
    EXPECT_FALSE(fDlg->IsVisible());
    EXPECT_EQ(fStyle->CurBook(), nullptr);
    book->Hide(); // not current: nothing
    EXPECT_EQ(fEvents.size(), 1u);
}

TEST_F(JournalBookTest, HugeMarginsAndUnequalPageMapsFinishCleanly) {
    vfJournalBook* book =
        Book(kFont + "<margin top=300 bottom=300 left=300 right=300>" + Words(50) + "<pb>x");
    ShowOpen(book);
    book->IFlipToAnchor("#none"); // measures the whole book
    EXPECT_EQ(book->LastPage(), 0u) << "nothing fits, and nothing follows endlessly";
    EXPECT_TRUE(TextRows(Map(Tags::kTagLeftDTMap)).empty());

    // A turning page's map of another size: page copies leave it alone.
    auto* front =
        vfGUIDynDisplayCtrl::ConvertNoRef(fDlg->GetControlFromTag(Tags::kTagTurnFrontDTMap));
    auto* small = fMgr->AddLoaded<voDynamicTextMap>("SmallMap");
    small->Create(256, 256, true);
    Hand(front, small, vfGUIDynDisplayCtrl::kRefTextMap);
    ASSERT_EQ(Map(Tags::kTagTurnFrontDTMap), small);
    Image("Big", 400, 300);
    vfJournalBook* other =
        Book(kFont + "P0<pb>P1<img src=Big align=right><pb>P2<pb>P3<img src=Big pos=200,200>");
    other->Show(true);
    FinishCoverAnims();
    small->ClearToColor(crColorRGBA(0.f, 0.f, 0.f, float('z') / 255.f));
    other->NextPage();
    EXPECT_EQ(Row(small, 17, 16, 2), "zz") << "not copied";
    // Pages drawn into the small map stay inside it.
    crRef<voEventCallbackMsg> end(new voEventCallbackMsg(fStyle->GetKey(),
                                                         voEventCallbackMsg::kStop, 0, 0.f, 0,
                                                         vfBookData::kFlipForwardEnd),
                                  crStealRef);
    fStyle->MsgReceive(end.Get());
    other->PreviousPage(); // draws page 1 into the turning page's front
    EXPECT_EQ(Row(small, 17, 16, 2), "P1");
    other->IRenderPage(3, Tags::kTagTurnFrontDTMap);
    EXPECT_EQ(Row(small, 17, 16, 2), "P3");
    vfJournalBook::ICopyPage(Map(Tags::kTagLeftDTMap), small);
    vfJournalBook::ICopyPage(small, Map(Tags::kTagLeftDTMap));
    EXPECT_EQ(Row(small, 17, 16, 2), "P3") << "neither way";
    EXPECT_EQ(Row(Map(Tags::kTagLeftDTMap), 17, 16, 2), "P2");
}

TEST_F(JournalBookTest, SizeAndTheStyleGoingFirst) {
    vfJournalBook* book = Book(kFont + "P0");
    book->SetBookSize(0.8f, 0.9f);
    EXPECT_EQ(book->fWidthScale, 1.f - 0.8f);
    EXPECT_EQ(book->fHeightScale, 1.f - 0.9f);
    fWidth->SetRange(0.f, 1.f);
    fHeight->SetRange(0.f, 1.f);
    ShowOpen(book);
    EXPECT_EQ(fWidth->GetCurrValue(), 1.f - 0.8f);
    EXPECT_EQ(fHeight->GetCurrValue(), 1.f - 0.9f);
    // The registry lets every style go while the book is shown; the book
    // then works without one.
    vfJournalBook::SingletonShutdown();
    Process();
    EXPECT_EQ(vfJournalBook::GetBookGUI("BkBook"), nullptr);
    book->NextPage();
    book->Hide();
    book->GoToPage(2);
}

TEST_F(JournalBookTest, AStyleEditsWithAllFourEditControlsChained) {
    std::vector<vfGUIMultiLineEditCtrl*> edits;
    for (uint32_t i = 0; i < 4; ++i) {
        auto* edit = fMgr->AddLoaded<vfGUIMultiLineEditCtrl>(("Edit" + std::to_string(i)).c_str());
        edit->SetTagID(Tags::kTagLeftEditCtrl + i);
        edits.push_back(edit);
    }
    std::vector<vfGUIControlMod*> ctrls = fCtrls;
    ctrls.insert(ctrls.end(), edits.begin(), edits.begin() + 3);
    Adopt(ctrls);
    Report();
    EXPECT_FALSE(fStyle->IsEditable()) << "three of four";
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(edits[size_t(i)]->IsEnabled()) << i;
        EXPECT_FALSE(edits[size_t(i)]->IsVisible()) << i;
    }
    vfJournalBook* book = Book(kFont + "text");
    book->SetEditable(true);
    EXPECT_FALSE(book->AreEditing());

    ctrls.push_back(edits[3]);
    Adopt(ctrls);
    Report();
    ASSERT_TRUE(fStyle->IsEditable());
    EXPECT_EQ(edits[0]->GetNext(), edits[1]);
    EXPECT_EQ(edits[2]->GetNext(), edits[3]);
    // The wish to edit is applied when the style can.
    book->SetGUI("BkBook");
    EXPECT_TRUE(book->AreEditing());
    EXPECT_EQ(book->LastPage(), 0u);
    EXPECT_TRUE(edits[0]->IsVisible());
    EXPECT_TRUE(edits[1]->IsEnabled());
    EXPECT_FALSE(edits[2]->IsVisible());
    book->SetEditableText("Dear diary");
    EXPECT_EQ(book->GetEditableText(), ST::string("Dear diary"));

    // The mark-up's own tag switches a new book to editing as it compiles.
    vfJournalBook* tagged = Book("<editable>");
    EXPECT_TRUE(tagged->AreEditing());
    EXPECT_EQ(tagged->LastPage(), 0u);

    // On an editable style the font and margin tags reach the edit controls.
    Book("<font face=Block size=12 style=bi color=ff0000><margin top=3 left=4 bottom=5 right=6>");
    for (vfGUIMultiLineEditCtrl* edit : edits) {
        EXPECT_EQ(edit->GetFontFace(), ST::string("Block"));
        EXPECT_EQ(edit->GetFontSize(), 12u);
        EXPECT_EQ(edit->GetFontStyle(), 3u);
        EXPECT_EQ(edit->GetFontColor(), crColorRGBA(1.f, 0.f, 0.f, 1.f));
        int t, l, b, r;
        edit->GetMargins(t, l, b, r);
        EXPECT_EQ(std::vector<int>({t, l, b, r}), std::vector<int>({3, 4, 5, 6}));
    }
}

TEST_F(JournalBookTest, EditingTurnsThePagesOfTheEditChain) {
    std::vector<vfGUIMultiLineEditCtrl*> edits;
    std::vector<vfGUIControlMod*> ctrls = fCtrls;
    for (uint32_t i = 0; i < 4; ++i) {
        auto* edit = fMgr->AddLoaded<vfGUIMultiLineEditCtrl>(("Edit" + std::to_string(i)).c_str());
        edit->SetTagID(Tags::kTagLeftEditCtrl + i);
        GiveMap(edit, 64, 32); // eight lines of the block font
        edits.push_back(edit);
        ctrls.push_back(edit);
    }
    Adopt(ctrls);
    Report();
    ASSERT_TRUE(fStyle->IsEditable());
    vfJournalBook* book = Book("<editable>");
    ASSERT_TRUE(book->AreEditing());
    ShowOpen(book);
    std::string text;
    for (int line = 0; line < 40; ++line)
        text += "line" + std::to_string(line) + " ";
    book->SetEditableText(text.c_str());
    EXPECT_EQ(book->GetEditableText(), ST::string(text.c_str()));
    ASSERT_FALSE(edits[1]->ShowingEndOfBuffer());
    const int32_t rightLast = edits[1]->GetLastVisibleLine();

    fEvents.clear();
    book->NextPage();
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyNextPage, 0}}));
    EXPECT_EQ(book->GetCurrentPage(), 2u);
    EXPECT_EQ(edits[0]->GetNext(), edits[2]) << "left, turning front, turning back, right";
    EXPECT_EQ(edits[2]->GetNext(), edits[3]);
    EXPECT_EQ(edits[3]->GetNext(), edits[1]);

    crRef<voEventCallbackMsg> end(new voEventCallbackMsg(fStyle->GetKey(),
                                                         voEventCallbackMsg::kStop, 0, 0.f, 0,
                                                         vfBookData::kFlipForwardEnd),
                                  crStealRef);
    fStyle->MsgReceive(end.Get());
    EXPECT_FALSE(fStyle->CurrentlyTurning());
    EXPECT_EQ(edits[0]->GetNext(), edits[1]) << "left and right again";
    EXPECT_GT(rightLast, 0);
    EXPECT_EQ(edits[0]->GetScrollPosition(), rightLast) << "the left page goes on from the right";
    EXPECT_TRUE(edits[0]->IsVisible());
    EXPECT_FALSE(edits[2]->IsVisible());
    EXPECT_FALSE(edits[3]->IsVisible());

    // Back again: the chain's first control starts one spread earlier.
    fEvents.clear();
    book->PreviousPage();
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyPreviousPage, 0}}));
    EXPECT_EQ(book->GetCurrentPage(), 0u);
}

TEST_F(JournalBookTest, TimeMessagesGlowTheImagesOfEachSideInTurn) {
    Image("Glow", 8, 8);
    vfJournalBook* book = Book(kFont + "<img src=Glow glow=2,0.2,1>");
    ShowOpen(book);
    EXPECT_EQ(fStyle->CurSFXPages(), vfBookData::kLeftSide);
    vfEsHTMLChunk& glow = *book->fHTMLSource[1];
    std::vector<float> left;
    for (double t : {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0}) {
        crRef<voTimeMsg> time(new voTimeMsg, crStealRef);
        time->SetSeconds(t);
        const float before = glow.fCurrOpacity;
        fStyle->MsgReceive(time.Get());
        if (t == double(int(t)))
            left.push_back(glow.fCurrOpacity);
        else
            EXPECT_EQ(glow.fCurrOpacity, before) << "the right side's turn";
    }
    ASSERT_EQ(left.size(), 4u);
    EXPECT_NEAR(left[0], 1.f, 1e-5);
    EXPECT_NEAR(left[1], 0.6f, 1e-5);
    EXPECT_NEAR(left[2], 0.2f, 1e-5);
    EXPECT_NEAR(left[3], 0.6f, 1e-5);
    EXPECT_EQ(fStyle->CurSFXPages(), vfBookData::kLeftSide) << "a glow goes on";
    book->Hide();
}

TEST_F(JournalBookTest, PageCursorsFollowLinksAndTurns) {
    using Cursor = voInputInterface::Cursors;
    vfJournalBook* book = Book(kFont + "<a link=3>go<a> x<pb>1<pb>2<pb>3");
    ShowOpen(book);
    MouseTo(0.5f + 200.f / 1024.f, 0.5f); // the right page, no link
    EXPECT_EQ(fRight->IGetDesiredCursor(), uint32_t(Cursor::kCursorRight));
    MouseTo(18.f / 1024.f, 0.25f + 17.5f / 1024.f); // on "go"
    EXPECT_EQ(fLeft->IGetDesiredCursor(), uint32_t(Cursor::kCursorPoised));
    MouseTo(200.f / 1024.f, 0.5f);
    EXPECT_EQ(fLeft->IGetDesiredCursor(), uint32_t(Cursor::kCursorUp)) << "nothing before page 0";
    book->GoToPage(2);
    MouseTo(210.f / 1024.f, 0.5f);
    EXPECT_EQ(fLeft->IGetDesiredCursor(), uint32_t(Cursor::kCursorLeft));
    MouseTo(0.5f + 210.f / 1024.f, 0.5f);
    EXPECT_EQ(fRight->IGetDesiredCursor(), uint32_t(Cursor::kCursorUp)) << "the last spread";
}

TEST_F(JournalBookTest, PreviousPageOnTheFirstSpreadClosesABookShownClosed) {
    vfJournalBook* book = Book(kFont + "P0<pb>P1");
    book->Show(false);
    FinishCoverAnims();
    book->Open(0);
    fEvents.clear();
    book->PreviousPage();
    EXPECT_EQ(fEvents, (std::vector<Event>{{vfJournalBook::kNotifyClose, 0}}));
    EXPECT_FALSE(fStyle->CurrentlyOpen());
    EXPECT_TRUE(fCover->IsEnabled());
    EXPECT_FALSE(fStyle->CurrentlyTurning());

    // Shown open, the first spread stays.
    book->Hide();
    ShowOpen(book);
    fEvents.clear();
    book->PreviousPage();
    EXPECT_TRUE(fEvents.empty());
    EXPECT_TRUE(fStyle->CurrentlyOpen());
}

TEST_F(JournalBookTest, TheDialogGoingFirstLeavesTheStyleWithoutControls) {
    vfJournalBook* book = Book(kFont + "P0<pb>P1<pb>P2");
    ShowOpen(book);
    crRef<voGenRefMsg> gone(
        new voGenRefMsg(fStyle->GetKey(), voRefMsg::kOnDestroy, -1, vfBookData::kRefDialog),
        crStealRef);
    gone->SetRef(fDlg);
    fStyle->MsgReceive(gone.Get());
    EXPECT_EQ(fStyle->Dialog(), nullptr);
    EXPECT_EQ(fStyle->CoverButton(), nullptr);
    EXPECT_EQ(fStyle->GetDTMap(Tags::kTagLeftDTMap), nullptr);
    book->NextPage();
    book->GoToPage(2);
    book->CloseAndHide();
    EXPECT_EQ(fStyle->CurBook(), nullptr);
}

// A page may unload a control before its dialog: the style forgets it on its
// destroy notice and goes on with the others.
TEST_F(JournalBookTest, AControlGoingBeforeItsDialogIsForgotten) {
    vfJournalBook* book = Book(kFont + "P0<pb>P1<pb>P2<pb>P3");
    ShowOpen(book);
    for (vfGUIControlMod* ctrl : std::initializer_list<vfGUIControlMod*>{fCover, fTurn, fWidth})
        test::Imp(ctrl->GetKey())->UnRegister();
    fCover = fTurn = nullptr;
    fWidth = nullptr;
    Process();
    EXPECT_EQ(fStyle->CoverButton(), nullptr);
    EXPECT_EQ(fStyle->TurnPageButton(), nullptr);
    EXPECT_EQ(fStyle->WidthCtrl(), nullptr);
    EXPECT_EQ(fStyle->Dialog(), fDlg);
    EXPECT_EQ(fStyle->LeftPageMap(), fLeft);
    EXPECT_EQ(fStyle->HeightCtrl(), fHeight);

    // Turning, the turn's callbacks, sizing and closing touch what went.
    book->NextPage();
    EXPECT_TRUE(fStyle->CurrentlyTurning());
    for (int16_t user : {vfBookData::kFlipForwardBegin, vfBookData::kFlipForwardEnd}) {
        crRef<voEventCallbackMsg> cb(
            new voEventCallbackMsg(fStyle->GetKey(), voEventCallbackMsg::kStop, 0, 0.f, 0, user),
            crStealRef);
        fStyle->MsgReceive(cb.Get());
    }
    EXPECT_FALSE(fStyle->CurrentlyTurning());
    EXPECT_EQ(Row(Map(Tags::kTagLeftDTMap), 17, 16, 2), "P2");
    book->SetBookSize(0.5f, 0.5f);
    fStyle->SetCurrSize(0.5f, 0.5f);
    book->CloseAndHide();
    Process();
    EXPECT_EQ(fStyle->CurBook(), nullptr);
}

// ---- The registry ------------------------------------------------------------------

TEST_F(JournalBookTest, StartUpFindsTheStyleDialogThroughTheGUIManager) {
    vfJournalBook::SingletonShutdown();
    Process();
    // The dialog of the "GUI" age has arrived at the GUI manager, as the
    // client's start-up loads it before the book styles.
    crRef<voGenRefMsg> arrive(
        new voGenRefMsg(fGUI->GetKey(), voRefMsg::kOnCreate, -1, vfGameGUIMgr::kDlgModRef),
        crStealRef);
    arrive->SetRef(fDlg);
    fGUI->MsgReceive(arrive.Get());
    ASSERT_TRUE(fGUI->IsDialogLoaded("BkBook"));

    vfJournalBook::SingletonInit();
    Process();
    vfBookData* style = vfJournalBook::GetBookGUI("BkBook");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Dialog(), fDlg);
    EXPECT_EQ(style->CoverButton(), fCover);
    EXPECT_NE(dynamic_cast<vfJournalDlgProc*>(fDlg->GetHandler()), nullptr);
    fStyle = style;
    vfJournalBook* book = Book(kFont + "P0<pb>P1");
    ShowOpen(book);
    EXPECT_EQ(Row(Map(Tags::kTagRightDTMap), 17, 16, 2), "P1");

    vfJournalBook::SingletonShutdown();
    Process();
    EXPECT_EQ(vfJournalBook::GetBookGUI("BkBook"), nullptr);
    EXPECT_EQ(fGUI->GetNumDialogs(), 1u) << "the dialog stays the GUI manager's";
}

TEST_F(JournalBookTest, TheRegistryKeepsBkBook) {
    vfBookData* bk = vfJournalBook::GetBookGUI("BkBook");
    ASSERT_NE(bk, nullptr);
    ASSERT_TRUE(bk->GetKey());
    EXPECT_EQ(bk->GetKey()->GetName(), ST::string("BkBook"));
    EXPECT_EQ(bk->GetKey()->GetUoid().GetLocation(), fGUI->GetKey()->GetUoid().GetLocation());
    vfJournalBook::SingletonInit(); // again: nothing new
    EXPECT_EQ(vfJournalBook::GetBookGUI("BkBook"), bk);

    vfJournalBook::LoadGUI("BkOther");
    ASSERT_NE(vfJournalBook::GetBookGUI("BkOther"), nullptr);
    EXPECT_EQ(vfJournalBook::GetBookGUI("BkOther")->GetGUIName(), ST::string("BkOther"));
    vfJournalBook::UnloadGUI("BkBook");
    vfJournalBook::UnloadAllGUIs();
    Process();
    EXPECT_EQ(vfJournalBook::GetBookGUI("BkOther"), nullptr);
    EXPECT_EQ(vfJournalBook::GetBookGUI("BkBook"), bk);

    // A book naming a style that is not registered loads it.
    vfJournalBook* book = Book("x", true, voKey());
    (void)book;
    crRef<vfJournalBook> styled(
        new vfJournalBook("y", voKey(), voKey(), voLocation::kGlobalFixedLoc, "BkThird"),
        crStealRef);
    EXPECT_NE(vfJournalBook::GetBookGUI("BkThird"), nullptr);
    EXPECT_EQ(styled->GetCurBookGUI(), ST::string("BkThird"));

    vfJournalBook::SingletonShutdown();
    Process();
    EXPECT_EQ(vfJournalBook::GetBookGUI("BkBook"), nullptr);
    EXPECT_EQ(vfJournalBook::GetBookGUI("BkThird"), nullptr);
}

} // namespace
