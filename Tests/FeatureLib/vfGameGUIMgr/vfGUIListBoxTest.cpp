// List boxes read back from their text map's pixels, drawn in a block font
// whose glyphs carry their character codes: rows, the cut last row and the
// scroll range, the scroll control's positions and handler, grids and
// columns; selection by clicks, shift and ctrl, drags, the wheel, double
// clicks and keys, fed as synthetic events through the real input layer
// (keyboard and mouse devices, the input manager, the input interface
// manager, the GUI manager and its input layer, the dialog); the
// notifications of additions, removals and clears, locked or not; the
// record; and the scroll control, the skin and dragged elements going
// before the list box or after it.
#include "ListTestSupport.h"

#include "support/RecordBytes.h"
#include "support/UserData.h"
#include "vfGameGUIMgr/vfGUIListBoxMod.h"
#include "vfGameGUIMgr/vfGUIListElement.h"
#include "vfGameGUIMgr/vfGUISkin.h"
#include "vfGameGUIMgr/vfGUIUpDownPairMod.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfGameUIInputInterface.h"
#include "vnMessage/voTimeMsg.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voInputEventMsg.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voInputIfaceMgrMsg.h"

#include <memory>

namespace {

using guitest::NotingCtrlProc;
using listtest::At;
using listtest::RGB;

// Row r of the list's own font starts at y 4 + 10 r; the element's first
// character shows one pixel further in.
constexpr uint32_t RowY(int r) {
    return static_cast<uint32_t>(4 + 10 * r);
}

class GUIListBoxTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        fFont = std::make_unique<listtest::TallFont>(fMgr);
        fList = Make("List");
    }
    void TearDown() override {
        fMaps.clear();
        fFont->Release();
        GUIFixture::TearDown();
    }

    // A list box on a square in the middle of the screen (0.4 .. 0.6 on
    // both axes) in the dialog, drawing into a 100 x 100 map, with a
    // handler that notes its calls; its text map is not set up yet.
    vfGUIListBoxMod* Make(const char* name, std::initializer_list<int> flags = {}) {
        auto* list = Square<vfGUIListBoxMod>(name, 0, 0, 10, 2, flags);
        std::vector<vfGUIControlMod*> ctrls(fAdopted.begin(), fAdopted.end());
        ctrls.push_back(list);
        fAdopted.push_back(list);
        Adopt(ctrls);
        fMaps.push_back(listtest::Map(100, 100));
        list->SetDynTextMap(nullptr, fMaps.back().Get());
        list->SetColorScheme(listtest::AlphaScheme());
        list->SetFlag(vfGUIControlMod::kXparentBgnd);
        list->SetHandler(new NotingCtrlProc(&fLog));
        return list;
    }
    // The control base's set-up of the text map: the list is ready.
    static void Ready(vfGUIListBoxMod* list) {
        list->IPostSetUpDynTextMap();
        list->IUpdate();
    }
    voDynamicTextMap* MapOf(vfGUIListBoxMod* list) { return list->GetDynTextMap(); }
    // Elements "A", "B", ... (one glyph each).
    static void Fill(vfGUIListBoxMod* list, int count, int first = 0) {
        for (int i = first; i < first + count; ++i)
            list->AddElement(new vfGUIListText(std::string(1, char('A' + i))));
    }
    // A value control attached as the list's scroll control, as its
    // reference message attaches it.
    vfGUIUpDownPairMod* Scroll(vfGUIListBoxMod* list, const char* name = "Scroll") {
        auto* scroll = fMgr->AddLoaded<vfGUIUpDownPairMod>(name);
        RefToList(list, scroll, voRefMsg::kOnCreate);
        return scroll;
    }
    static void RefToList(vfGUIListBoxMod* list, crKeyedObject* obj, uint8_t context,
                          int8_t type = vfGUIListBoxMod::kRefScrollCtrl) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(list->GetKey(), context, -1, type), crStealRef);
        msg->SetRef(obj);
        EXPECT_TRUE(list->MsgReceive(msg.Get()));
    }
    // The first character of each row the map shows, top to bottom.
    std::string Rows(vfGUIListBoxMod* list, int count) {
        std::string rows;
        for (int r = 0; r < count; ++r)
            rows.push_back(At(MapOf(list), 5, RowY(r) + 1));
        return rows;
    }
    static std::vector<int> Selected(vfGUIListBoxMod* list) {
        std::vector<int> out;
        for (uint16_t i = 0; i < list->GetNumElements(); ++i) {
            if (list->GetElement(i)->IsSelected())
                out.push_back(i);
        }
        return out;
    }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> out;
        out.swap(fLog);
        return out;
    }

    std::unique_ptr<listtest::TallFont> fFont;
    std::vector<crRef<voDynamicTextMap>> fMaps;
    std::vector<vfGUIControlMod*> fAdopted;
    vfGUIListBoxMod* fList = nullptr;
    std::vector<std::string> fLog;
};

// ---- Drawing, rows and scrolling --------------------------------------------------

TEST_F(GUIListBoxTest, RowsFillTheVisibleHeightAndTheRangeLetsTheLastRowsFit) {
    vfGUIUpDownPairMod* scroll = Scroll(fList);
    Fill(fList, 30);
    EXPECT_TRUE(Selected(fList).empty());
    // Not drawn before the text map is set up.
    EXPECT_EQ(At(MapOf(fList), 5, 5), '.');
    Ready(fList);
    ASSERT_NE(scroll->GetHandler(), nullptr);
    EXPECT_FALSE(scroll->HasFlag(vfGUIControlMod::kInheritProcFromDlg));
    EXPECT_EQ(scroll->GetStep(), 1.f);

    EXPECT_EQ(Rows(fList, 10), "ABCDEFGHI.");
    const auto& bounds = fList->GetElementBounds();
    ASSERT_EQ(bounds.size(), 30u);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(bounds[r].fTop, int(RowY(r))) << r;
        EXPECT_EQ(bounds[r].fBottom, int(RowY(r)) + 9) << r;
        EXPECT_EQ(bounds[r].fLeft, 0);
        EXPECT_EQ(bounds[r].fRight, 99) << "a row is as wide as the map";
    }
    EXPECT_EQ(bounds[8].fTop, 84);
    EXPECT_EQ(bounds[8].fBottom, 91) << "the last row is cut to 8";
    EXPECT_EQ(At(MapOf(fList), 5, 91), 'I');
    EXPECT_EQ(At(MapOf(fList), 5, 92), '.');
    EXPECT_TRUE(bounds[9].IsEmpty());
    EXPECT_EQ(At(MapOf(fList), 4, 5), 'A') << "text starts 4 pixels in";
    EXPECT_EQ(At(MapOf(fList), 3, 5), '.');

    // Rows 21 to 29 fill 90 of the 92 usable pixels: the top row runs 0 .. 21.
    EXPECT_EQ(scroll->GetMin(), 0.f);
    EXPECT_EQ(scroll->GetMax(), 21.f);
    EXPECT_EQ(scroll->GetCurrValue(), 21.f) << "the maximum shows the first row";
    EXPECT_EQ(fList->GetScrollRange(), 21);
    EXPECT_EQ(fList->GetScrollPos(), 21);

    fList->ScrollToBegin();
    EXPECT_EQ(fList->GetTopRow(), 21);
    EXPECT_EQ(Rows(fList, 9), std::string("VWXYZ[\\]^"));
    fList->ScrollToEnd();
    EXPECT_EQ(Rows(fList, 3), "ABC");
    fList->SetScrollPos(11);
    EXPECT_EQ(fList->GetTopRow(), 10);
    EXPECT_EQ(Rows(fList, 1), "K");
    fList->SetScrollPos(22); // outside the range: only a redraw
    EXPECT_EQ(fList->GetScrollPos(), 11);
    EXPECT_EQ(Rows(fList, 1), "K");
    EXPECT_TRUE(TakeLog().size() == 30) << "30 additions";

    // The scroll control moved by its own buttons: the list follows and
    // reports it; a value that names the same top row reports nothing.
    scroll->SetCurrValue(5.f);
    scroll->DoSomething();
    EXPECT_EQ(fList->GetTopRow(), 16);
    EXPECT_EQ(Rows(fList, 1), "Q");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Ext(List,0)"}));
    scroll->SetCurrValue(5.4f);
    scroll->DoSomething();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(GUIListBoxTest, WithoutAScrollControlTheTopRowStaysTheFirst) {
    Fill(fList, 30);
    Ready(fList);
    EXPECT_EQ(fList->GetScrollPos(), 0);
    EXPECT_EQ(fList->GetScrollRange(), 0);
    fList->SetScrollPos(5);
    fList->ScrollToBegin();
    EXPECT_EQ(fList->GetTopRow(), 0);
    EXPECT_EQ(Rows(fList, 2), "AB");
}

TEST_F(GUIListBoxTest, GridsAndColumnsKeepTheElementsOwnSizes) {
    // Three elements 40 wide in a map 100 wide: rows {0, 1} and {2}.
    fList->SetFlag(vfGUIListBoxMod::kAllowMultipleElementsPerRow);
    for (const char* text : {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"})
        fList->AddElement(new vfGUIListText(text));
    Ready(fList);
    EXPECT_EQ(fList->GetWrapStarts(), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(At(MapOf(fList), 4, 5), 'a');
    EXPECT_EQ(At(MapOf(fList), 44, 5), 'b');
    EXPECT_EQ(At(MapOf(fList), 4, 15), 'c');
    EXPECT_EQ(fList->GetElementBounds()[1].fLeft, 40);
    EXPECT_EQ(fList->GetElementBounds()[1].fRight, 79);

    // Columns that scroll from left to right: x starts at 4, each as tall
    // as the map; the third is cut to 92 - 84.
    vfGUIListBoxMod* columns = Make("Columns", {vfGUIListBoxMod::kScrollLeftToRight});
    for (const char* text : {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc", "dddddddddd"})
        columns->AddElement(new vfGUIListText(text));
    Ready(columns);
    EXPECT_EQ(columns->GetWrapStarts(), (std::vector<uint32_t>{0, 1, 2, 3}));
    const auto& b = columns->GetElementBounds();
    EXPECT_EQ(b[0].fLeft, 4);
    EXPECT_EQ(b[1].fLeft, 44);
    EXPECT_EQ(b[2].fLeft, 84);
    EXPECT_EQ(b[2].fRight, 91);
    EXPECT_EQ(b[0].fBottom, 99);
    EXPECT_TRUE(b[3].IsEmpty());
    EXPECT_EQ(At(MapOf(columns), 8, 1), 'a');
    EXPECT_EQ(At(MapOf(columns), 48, 1), 'b');
}

TEST_F(GUIListBoxTest, ASelectionFromCodeScrollsIntoViewAndShowsItsFill) {
    Scroll(fList);
    Fill(fList, 30);
    Ready(fList);
    fList->SetSelection(25);
    EXPECT_EQ(fList->GetSelection(), -1) << "recorded only with kSingleSelect";
    EXPECT_EQ(Selected(fList), (std::vector<int>{25}));
    EXPECT_EQ(fList->GetTopRow(), 21) << "as deep as the range goes";
    EXPECT_EQ(RGB(MapOf(fList), 50, RowY(4) + 2), listtest::kSelRGB) << "row 25 is the fifth";
    EXPECT_EQ(RGB(MapOf(fList), 50, RowY(3) + 2), 0u);
    // Above the top row: it becomes the top row.
    fList->SetSelection(3);
    EXPECT_EQ(fList->GetTopRow(), 3);
    EXPECT_EQ(Rows(fList, 1), "D");
    EXPECT_EQ(RGB(MapOf(fList), 50, RowY(0) + 2), listtest::kSelRGB);
    // In view: nothing moves.
    fList->AddSelection(5);
    EXPECT_EQ(fList->GetTopRow(), 3);
    EXPECT_EQ(Selected(fList), (std::vector<int>{3, 5}));
    fList->RemoveSelection(3);
    fList->RemoveSelection(99);
    EXPECT_EQ(Selected(fList), (std::vector<int>{5}));
    EXPECT_TRUE(TakeLog().size() == 30) << "selection from code does not notify";

    // kSingleSelect records the selection and keeps one.
    fList->SetSelection(-1);
    fList->SetFlag(vfGUIListBoxMod::kSingleSelect);
    fList->SetSelection(7);
    fList->AddSelection(8);
    EXPECT_EQ(fList->GetSelection(), 8);
    EXPECT_EQ(Selected(fList), (std::vector<int>{8}));
    EXPECT_EQ(fList->FindString("J"), 9);
    EXPECT_EQ(fList->FindString("j"), -1);
    EXPECT_EQ(fList->FindString(""), -1);
}

// ---- Contents and notices -------------------------------------------------------------

TEST_F(GUIListBoxTest, LockedAdditionsSendNothingButAClearDoes) {
    Ready(fList);
    Fill(fList, 2);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Ext(List,1)", "Ext(List,1)"}));
    fList->LockList();
    Fill(fList, 3, 2);
    fList->RemoveElement(0);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(Rows(fList, 2), "AB") << "not drawn while locked";
    fList->ClearAllElements();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Ext(List,3)"}));
    EXPECT_TRUE(fList->IsLocked());
    EXPECT_EQ(fList->GetNumElements(), 0);
    fList->UnlockList();
    EXPECT_EQ(Rows(fList, 1), ".");

    Fill(fList, 5);
    TakeLog();
    fList->SetFlag(vfGUIListBoxMod::kSingleSelect);
    fList->SetSelection(3);
    fList->RemoveElement(1);
    EXPECT_EQ(fList->GetSelection(), 2) << "an element before it shifts it down";
    fList->RemoveElement(2);
    EXPECT_EQ(fList->GetSelection(), -1);
    fList->RemoveElement(40);
    EXPECT_EQ(fList->GetNumElements(), 3);
    EXPECT_EQ(fList->GetElement(40), nullptr);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Ext(List,2)", "Ext(List,2)"}));
    EXPECT_EQ(Rows(fList, 4), "ACE.");

    // A removed element leaves every tree node's branch.
    auto* node = new vfGUIListTreeRoot("N", true);
    auto* child = new vfGUIListText("c");
    fList->AddElement(node);
    node->AddChild(child);
    fList->AddElement(child);
    fList->RemoveElement(4);
    EXPECT_EQ(node->GetNumChildren(), 0u);
}

TEST_F(GUIListBoxTest, DestroyingAnEnabledListSendsItsClear) {
    std::vector<std::string> log;
    {
        crRef<vfGUIListBoxMod> list(new vfGUIListBoxMod, crStealRef);
        list->SetHandler(new NotingCtrlProc(&log));
        list->AddElement(new vfGUIListText("x"));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"Ext((unknown),1)", "Ext((unknown),3)"}));
}

TEST_F(GUIListBoxTest, TheScrollControlAndTheSkinMayGoFirstOrLast) {
    vfGUIUpDownPairMod* scroll = Scroll(fList);
    Fill(fList, 30);
    Ready(fList);
    RefToList(fList, scroll, voRefMsg::kOnDestroy);
    EXPECT_EQ(fList->GetScrollControl(), nullptr);
    EXPECT_EQ(fList->GetScrollPos(), 0);
    fList->SetScrollPos(3);
    EXPECT_EQ(Rows(fList, 1), "A");

    // The list goes while the scroll control still holds its handler: the
    // handler stays with the control and does nothing from then on.
    vfGUIUpDownPairMod* secondScroll = fMgr->AddLoaded<vfGUIUpDownPairMod>("SecondScroll");
    std::vector<std::string> log;
    {
        crRef<vfGUIListBoxMod> second(new vfGUIListBoxMod, crStealRef);
        second->SetHandler(new NotingCtrlProc(&log));
        RefToList(second.Get(), secondScroll, voRefMsg::kOnCreate);
        ASSERT_NE(secondScroll->GetHandler(), nullptr);
        EXPECT_EQ(secondScroll->GetHandler()->GetRefCnt(), 2u);
    }
    ASSERT_NE(secondScroll->GetHandler(), nullptr);
    EXPECT_EQ(secondScroll->GetHandler()->GetRefCnt(), 1u);
    secondScroll->SetCurrValue(1.f);
    secondScroll->DoSomething();
    EXPECT_EQ(log, (std::vector<std::string>{"Ext((unknown),3)"})) << "only the clear";
}

TEST_F(GUIListBoxTest, ElementsFollowTheListsSkinAndScheme) {
    auto* skin = fMgr->AddLoaded<vfGUISkin>("Skin");
    RefToList(fList, skin, voRefMsg::kOnCreate, vfGUIControlMod::kRefSkin);
    auto* node = new vfGUIListTreeRoot("N");
    fList->AddElement(node);
    EXPECT_EQ(node->GetSkin(), skin);
    EXPECT_EQ(node->GetColorScheme(), fList->GetColorScheme());
    RefToList(fList, skin, voRefMsg::kOnRemove, vfGUIControlMod::kRefSkin);
    EXPECT_EQ(node->GetSkin(), nullptr) << "the skin left the list: its elements let go";

    crRef<vfGUIColorScheme> other = listtest::AlphaScheme();
    fList->SetColorScheme(other);
    EXPECT_EQ(node->GetColorScheme(), other.Get());
}

// ---- The record -------------------------------------------------------------------------

class Rec : public test::BasicKeyedBytes<Rec> {
public:
    using BasicKeyedBytes::BasicKeyedBytes;
    // A control record without key, handler, text map, scheme, sounds or
    // skin, with the given flag bits.
    Rec& Control(std::initializer_list<uint32_t> flags = {}) {
        return NoKey().U32(0).Bits(flags).U32(0).U8(1).U32(0).U8(0).U8(0).U8(0).NoKey();
    }
};

TEST_F(GUIListBoxTest, TheRecordNamesItsScrollControlLoadedOrNot) {
    fMgr->fLoadOnRequest = false;
    const voKey scrollKey = fMgr->AddKey("LaterScroll", vfGUIUpDownPairMod::Index());
    for (const std::vector<uint8_t>& bytes :
         {Rec(fMgr).Control({1}).U8(1).Key(scrollKey).Get(), Rec(fMgr).Control({1}).U8(0).Get()}) {
        crRef<vfGUIListBoxMod> list(new vfGUIListBoxMod, crStealRef);
        crRAMStream in;
        test::Fill(in, bytes);
        list->Read(&in, fMgr);
        EXPECT_EQ(list->GetScrollControl(), nullptr);
        crRAMStream out;
        list->Write(&out, fMgr);
        EXPECT_EQ(test::StreamBytes(out), bytes);
        EXPECT_TRUE(list->HasFlag(vfGUIControlMod::kWantsInterest));
    }
    // kDisableSelection (bit 34, in the second word) takes the mouse
    // interest away that the stored flags give.
    crRef<vfGUIListBoxMod> list(new vfGUIListBoxMod, crStealRef);
    crRAMStream in;
    test::Fill(in, Rec(fMgr).Control({1, 1u << 2}).U8(0).Get());
    list->Read(&in, fMgr);
    EXPECT_TRUE(list->HasFlag(vfGUIListBoxMod::kDisableSelection));
    EXPECT_FALSE(list->HasFlag(vfGUIControlMod::kWantsInterest));

    for (const std::vector<uint8_t>& bytes :
         {Rec(fMgr).Control().Get(), Rec(fMgr).Control().U8(1).U8(1).U8(0).U32(33).Get()}) {
        crRef<vfGUIListBoxMod> cut(new vfGUIListBoxMod, crStealRef);
        crRAMStream s;
        test::Fill(s, bytes);
        const size_t before = test::RefusalLines().size();
        cut->Read(&s, fMgr);
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
    }
}

// ---- Through the real input layer ---------------------------------------------------

class GUIListBoxInputTest : public GUIListBoxTest {
protected:
    void SetUp() override {
        GUIListBoxTest::SetUp();
        fInterfaces = new voInputInterfaceMgr;
        fInterfaces->Init(); // its fixed key holds it
        Send(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kEnableClickables));
        fInput = crRef<voInputManager>(new voInputManager, crStealRef);
        auto keyboard = std::make_unique<voKeyboardDevice>();
        fKeyboard = keyboard.get();
        fInput->AddInputDevice(std::move(keyboard));
        auto mouse = std::make_unique<voMouseDevice>();
        fMouse = mouse.get();
        fInput->AddInputDevice(std::move(mouse));
        fGUI = crRef<vfGameGUIMgr>(new vfGameGUIMgr, crStealRef);
        fGUI->ShowDialog(fDlg, false);
        Process();
        ASSERT_NE(fGUI->GetInputConfig(), nullptr);
    }
    void TearDown() override {
        for (voKeyDef key : {KEY_SHIFT, KEY_CTRL})
            if (voKeyboardDevice::IsKeyHeld(key))
                fKeyboard->HandleKeyEvent(key, false, false, 0);
        Process();
        if (fGUI) {
            fGUI->HideDialog(fDlg);
            Process();
            fGUI = nullptr;
        }
        fInput = nullptr;
        fInterfaces->Shutdown();
        Process();
        GUIListBoxTest::TearDown();
    }
    static void Process() { crgResMgr::Dispatch()->MsgQueueProcess(); }
    static void Send(voMessage* msg) {
        msg->Send();
        Process();
    }
    // The screen point of a pixel of the list's map.
    crPoint3 Screen(vfGUIListBoxMod* list, float px, float py) {
        const crBounds3& b = list->GetBounds();
        const float w = b.GetMaxs().fX - b.GetMins().fX, h = b.GetMaxs().fY - b.GetMins().fY;
        return crPoint3(b.GetMins().fX + (px + 0.5f) / 99.f * w,
                        b.GetMins().fY + (py + 0.5f) / 99.f * h, 0.f);
    }
    // The window's raw pointer messages, then one frame.
    void Raw(const crPoint3& at, int buttons = -1) {
        crRef<voIMouseXEventMsg> x(new voIMouseXEventMsg, crStealRef);
        x->SetX(at.fX);
        x->SetWx(static_cast<int32_t>(at.fX * 1024));
        fInput->MsgReceive(x.Get());
        crRef<voIMouseYEventMsg> y(new voIMouseYEventMsg, crStealRef);
        y->SetY(at.fY);
        y->SetWy(static_cast<int32_t>(at.fY * 768));
        fInput->MsgReceive(y.Get());
        if (buttons >= 0) {
            crRef<voIMouseBEventMsg> b(new voIMouseBEventMsg, crStealRef);
            b->SetButton(static_cast<int16_t>(buttons));
            fInput->MsgReceive(b.Get());
        }
        crRef<voEvalMsg> eval(new voEvalMsg, crStealRef);
        fInput->MsgReceive(eval.Get());
        Process();
    }
    // A click at element row r (of the rows drawn, from the top).
    void Click(int r, vfGUIListBoxMod* list = nullptr) { ClickAt(list, 50.f, float(RowY(r) + 5)); }
    void ClickAt(vfGUIListBoxMod* list, float px, float py) {
        const crPoint3 at = Screen(list ? list : fList, px, py);
        Raw(at, kLeftButtonDown);
        Raw(at, kLeftButtonUp);
    }
    void Key(voKeyDef key, bool down) {
        fKeyboard->HandleKeyEvent(key, down, false, 0);
        Process();
    }
    void Tap(voKeyDef key) {
        Key(key, true);
        Key(key, false);
    }
    // A mouse event the devices do not make (wheel, double click), sent as
    // the window's layer would broadcast it.
    void MouseEvent(const crPoint3& at, int16_t button, float wheel = 0.f) {
        auto* msg = new voMouseEventMsg;
        msg->SetXPos(at.fX);
        msg->SetYPos(at.fY);
        msg->SetButton(button);
        msg->SetWheelDelta(wheel);
        Send(msg);
    }

    voInputInterfaceMgr* fInterfaces = nullptr;
    crRef<voInputManager> fInput;
    voKeyboardDevice* fKeyboard = nullptr;
    voMouseDevice* fMouse = nullptr;
    crRef<vfGameGUIMgr> fGUI;
};

TEST_F(GUIListBoxInputTest, PlainClicksSelectOneAndEmptySpaceMayKeepIt) {
    Fill(fList, 5);
    Ready(fList);
    TakeLog();
    Click(1);
    EXPECT_EQ(Selected(fList), (std::vector<int>{1}));
    EXPECT_EQ(fList->GetSelection(), 1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Do(List)"})) << "every release";
    EXPECT_EQ(RGB(MapOf(fList), 50, RowY(1) + 2), listtest::kSelRGB);
    Click(3);
    EXPECT_EQ(Selected(fList), (std::vector<int>{3}));
    EXPECT_EQ(RGB(MapOf(fList), 50, RowY(1) + 2), 0u);

    struct Case {
        bool forbid;
        std::vector<int> after;
        int selection;
    };
    for (const Case& c : {Case{true, {2}, 2}, Case{false, {}, -1}}) {
        SCOPED_TRACE(c.forbid);
        if (c.forbid)
            fList->SetFlag(vfGUIListBoxMod::kForbidNoSelection);
        else
            fList->ClearFlag(vfGUIListBoxMod::kForbidNoSelection);
        fList->SetSelection(2);
        fList->AddSelection(4);
        ClickAt(fList, 50.f, 80.f); // below the five rows
        EXPECT_EQ(Selected(fList), c.after);
        EXPECT_EQ(fList->GetSelection(), c.selection);
    }
}

TEST_F(GUIListBoxInputTest, ShiftRangesAndCtrlAdditions) {
    Fill(fList, 12);
    Ready(fList);
    struct Case {
        std::vector<int> before;
        std::vector<int> after;
    };
    for (const Case& c : {Case{{2, 3}, {2, 3, 4, 5}}, Case{{7, 9}, {5, 6, 7, 8, 9}},
                          Case{{0, 11}, {5, 6, 7, 8, 9, 10, 11}}, Case{{}, {5}}}) {
        fList->SetSelection(-1);
        for (int i : c.before)
            fList->AddSelection(i);
        Key(KEY_SHIFT, true);
        Click(5);
        Key(KEY_SHIFT, false);
        EXPECT_EQ(Selected(fList), c.after) << c.before.size();
    }
    // Ctrl adds; the recorded selection is the last one pressed.
    fList->SetSelection(1);
    Key(KEY_CTRL, true);
    Click(4);
    Click(6);
    Key(KEY_CTRL, false);
    EXPECT_EQ(Selected(fList), (std::vector<int>{1, 4, 6}));
    EXPECT_EQ(fList->GetSelection(), 6);
    // kSingleSelect: shift is a plain click.
    fList->SetFlag(vfGUIListBoxMod::kSingleSelect);
    Key(KEY_SHIFT, true);
    Click(8);
    Key(KEY_SHIFT, false);
    EXPECT_EQ(Selected(fList), (std::vector<int>{8}));
    // kHandsOffMultiSelect: a plain press adds.
    fList->ClearFlag(vfGUIListBoxMod::kSingleSelect);
    fList->SetFlag(vfGUIListBoxMod::kHandsOffMultiSelect);
    Click(2);
    EXPECT_EQ(Selected(fList), (std::vector<int>{2, 8}));
}

TEST_F(GUIListBoxInputTest, APlainDragMovesTheSelectionWithThePointer) {
    Fill(fList, 6);
    Ready(fList);
    Raw(Screen(fList, 50.f, RowY(1) + 5.f), kLeftButtonDown);
    EXPECT_EQ(fList->IGetDesiredCursor(), uint32_t(voInputInterface::kCursorClicked));
    Raw(Screen(fList, 50.f, RowY(3) + 5.f)); // a drag: the button is held
    EXPECT_EQ(Selected(fList), (std::vector<int>{3}));
    Raw(Screen(fList, 50.f, RowY(4) + 5.f), kLeftButtonUp);
    EXPECT_EQ(Selected(fList), (std::vector<int>{4}));
    EXPECT_EQ(fList->GetSelection(), 4);
    EXPECT_EQ(fList->IGetDesiredCursor(), uint32_t(voInputInterface::kCursorPoised));
    Raw(Screen(fList, 50.f, 90.f)); // hover below the rows
    EXPECT_EQ(fList->IGetDesiredCursor(), uint32_t(voInputInterface::kNullCursor));
}

// A drop target that notes the text of what it is given.
class NotingDropProc : public vfGUIDropTargetProc {
public:
    bool CanEat(vfGUIListElement*, vfGUIControlMod*) override { return true; }
    void Eat(vfGUIListElement* element, vfGUIControlMod*, vfGUIControlMod*) override {
        fEaten.push_back(std::string(static_cast<vfGUIListText*>(element)->GetText().c_str()));
    }
    std::vector<std::string> fEaten;
};

TEST_F(GUIListBoxInputTest, DraggedElementsThatTheListDeletesAreNotDropped) {
    auto* target = Square("Target", 5, 0, 10, 1); // screen 0.7 .. 0.8
    fAdopted.push_back(target);
    Adopt(fAdopted);
    auto* drop = new NotingDropProc;
    target->SetDropTargetHdlr(drop);
    fList->SetFlag(vfGUIListBoxMod::kDragAndDropCapable);
    Fill(fList, 4);
    Ready(fList);
    fList->SetSelection(0);
    fList->AddSelection(2);
    fList->AddSelection(3);

    Raw(Screen(fList, 50.f, RowY(2) + 5.f), kLeftButtonDown); // keeps 2 alone selected
    fList->AddSelection(0);
    Raw(Screen(fList, 50.f, RowY(2) + 6.f)); // the drag starts
    EXPECT_TRUE(fDlg->IsInDragMode());
    Raw(crPoint3(0.75f, 0.5f, 0.f)); // over the target
    fList->RemoveElement(2);         // a script takes one away meanwhile
    Raw(crPoint3(0.75f, 0.5f, 0.f), kLeftButtonUp);
    EXPECT_FALSE(fDlg->IsInDragMode());
    EXPECT_EQ(drop->fEaten, (std::vector<std::string>{"A"}));
    target->SetDropTargetHdlr(nullptr);
}

TEST_F(GUIListBoxInputTest, ArrowsWithNothingCurrentAndTheOtherKeys) {
    Fill(fList, 6);
    Ready(fList);
    fDlg->SetFocus(fList);
    TakeLog();
    Tap(KEY_DOWN);
    EXPECT_EQ(Selected(fList), (std::vector<int>{5})) << "down with nothing current: the last";
    EXPECT_EQ(fList->GetSelection(), 5);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Do(List)"}));
    Tap(KEY_DOWN);
    EXPECT_EQ(Selected(fList), (std::vector<int>{5})) << "at the end it stays";
    Tap(KEY_UP);
    Tap(KEY_UP);
    EXPECT_EQ(Selected(fList), (std::vector<int>{3}));
    Tap(KEY_HOME);
    EXPECT_EQ(Selected(fList), (std::vector<int>{0}));
    Tap(KEY_UP);
    EXPECT_EQ(Selected(fList), (std::vector<int>{0}));
    Tap(KEY_END);
    EXPECT_EQ(Selected(fList), (std::vector<int>{5}));

    vfGUIListBoxMod* fresh = Make("Fresh");
    Fill(fresh, 3);
    Ready(fresh);
    fDlg->SetFocus(fresh);
    Tap(KEY_UP);
    EXPECT_EQ(Selected(fresh), (std::vector<int>{0})) << "up with nothing current: the first";

    // Keys the list does not use, and none at all with kDisableKeyActions.
    EXPECT_FALSE(fresh->HandleKeyEvent(vfGUIEvents::kKeyDown, KEY_ENTER, 0));
    EXPECT_FALSE(fresh->HandleKeyEvent(vfGUIEvents::kKeyDown, KEY_A, 0));
    EXPECT_FALSE(fresh->HandleKeyEvent(vfGUIEvents::kKeyUp, KEY_DOWN, 0));
    EXPECT_TRUE(fresh->HandleKeyEvent(vfGUIEvents::kKeyRepeat, KEY_DOWN, 0));
    fresh->SetFlag(vfGUIListBoxMod::kDisableKeyActions);
    EXPECT_FALSE(fresh->HandleKeyEvent(vfGUIEvents::kKeyDown, KEY_DOWN, 0));
}

TEST_F(GUIListBoxInputTest, TheWheelMovesTheTopRow) {
    Scroll(fList);
    Fill(fList, 30);
    Ready(fList);
    fList->SetScrollPos(16); // top row 5
    const crPoint3 at = Screen(fList, 50.f, 50.f);
    MouseEvent(at, kWheelPos, 120.f);
    EXPECT_EQ(fList->GetScrollPos(), 17);
    EXPECT_EQ(fList->GetTopRow(), 4);
    EXPECT_EQ(Rows(fList, 1), "E");
    MouseEvent(at, kWheelNeg, -240.f);
    EXPECT_EQ(fList->GetTopRow(), 6);
}

TEST_F(GUIListBoxInputTest, ALockedListsNewElementsAreNotHitBeforeTheyAreDrawn) {
    Fill(fList, 3);
    Ready(fList);
    // The pointer comes over the list first: the list becomes interesting
    // (and redraws) now, not at the press.
    const crPoint3 at = Screen(fList, 50.f, RowY(5) + 5.f);
    Raw(at);
    EXPECT_TRUE(fList->IsInteresting());
    fList->LockList();
    Fill(fList, 5, 3);
    // A press on row 5: the rectangles of the last redraw end at row 2.
    Raw(at, kLeftButtonDown);
    EXPECT_TRUE(Selected(fList).empty());
    EXPECT_EQ(fList->GetSelection(), -1);
    // The press redrew the list, which ended the lock.
    EXPECT_FALSE(fList->IsLocked());
    EXPECT_EQ(Rows(fList, 8), "ABCDEFGH");
    Raw(at, kLeftButtonUp);
}

TEST_F(GUIListBoxInputTest, TreeNodesOpenByDoubleClickEnterAndTheirButton) {
    fList->SetFlag(vfGUIListBoxMod::kGrowLeavesAndProcessOxygen);
    auto* skin = fMgr->AddLoaded<vfGUISkin>("TreeSkin");
    skin->SetElement(vfGUISkin::kTreeButtonClosed, 0, 0, 6, 6);
    skin->SetElement(vfGUISkin::kTreeButtonOpen, 0, 0, 6, 6);
    RefToList(fList, skin, voRefMsg::kOnCreate, vfGUIControlMod::kRefSkin);
    auto* root = new vfGUIListTreeRoot("R");
    auto* inner = new vfGUIListTreeRoot("I");
    auto* leaf = new vfGUIListText("l");
    auto* after = new vfGUIListText("z");
    fList->LockList();
    fList->AddElement(root);
    root->AddChild(inner);
    fList->AddElement(inner);
    inner->AddChild(leaf);
    fList->AddElement(leaf);
    fList->AddElement(after);
    fList->UnlockList();
    Ready(fList);
    // Closed: R and z. The node's title follows its button (6 + 4).
    EXPECT_EQ(fList->GetWrapStarts(), (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(At(MapOf(fList), 14, RowY(0) + 1), 'R');
    EXPECT_EQ(At(MapOf(fList), 4, RowY(1) + 1), 'z');

    // A double click on R opens it: I appears indented by 16.
    MouseEvent(Screen(fList, 50.f, RowY(0) + 5.f), kLeftButtonDblClk);
    EXPECT_EQ(fList->GetWrapStarts(), (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(At(MapOf(fList), 16 + 14, RowY(1) + 1), 'I');
    EXPECT_EQ(fList->GetElementBounds()[1].fLeft, 16);

    // Enter on I (the keys' current element) opens it too.
    fDlg->SetFocus(fList);
    Tap(KEY_HOME);
    Tap(KEY_DOWN);
    EXPECT_EQ(fList->GetCurrClick(), 1);
    Tap(KEY_ENTER);
    EXPECT_TRUE(inner->IsShowingChildren());
    EXPECT_EQ(At(MapOf(fList), 32 + 4, RowY(2) + 1), 'l');
    // Down skips nothing now; closing R hides both levels, and up steps
    // over them.
    Tap(KEY_END);
    MouseEvent(Screen(fList, 50.f, RowY(0) + 5.f), kLeftButtonDblClk);
    EXPECT_EQ(fList->GetWrapStarts(), (std::vector<uint32_t>{0, 3}));
    Tap(KEY_UP);
    EXPECT_EQ(fList->GetCurrClick(), 0);

    // A click on R's button opens it again; a click on its title does not.
    ClickAt(fList, 5.f, RowY(0) + 5.f);
    EXPECT_EQ(fList->GetWrapStarts(), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(root->IsShowingChildren());
    ClickAt(fList, 40.f, RowY(0) + 5.f);
    EXPECT_TRUE(root->IsShowingChildren());
    // Outside tree mode a double click does nothing.
    fList->ClearFlag(vfGUIListBoxMod::kGrowLeavesAndProcessOxygen);
    MouseEvent(Screen(fList, 50.f, RowY(0) + 5.f), kLeftButtonDblClk);
    EXPECT_TRUE(root->IsShowingChildren());
}

} // namespace

namespace {

TEST_F(GUIListBoxInputTest, APassThroughListClaimsTheMouseOnlyOverAnElement) {
    fList->SetFlag(vfGUIListBoxMod::kAllowMousePassThrough);
    Fill(fList, 3);
    Ready(fList);
    crPoint3 over = Screen(fList, 50.f, RowY(1) + 5.f);
    crPoint3 empty = Screen(fList, 50.f, 80.f);
    EXPECT_TRUE(fList->FilterMousePosition(over));
    EXPECT_EQ(fList->GetCurrClick(), 1);
    EXPECT_FALSE(fList->FilterMousePosition(empty));
    EXPECT_EQ(fList->GetCurrClick(), -1);
    // Through the layer: the dialog hands the empty part to nobody.
    Raw(empty, kLeftButtonDown);
    EXPECT_EQ(fDlg->GetMousedCtrl(), nullptr);
    Raw(empty, kLeftButtonUp);
    Click(2);
    EXPECT_EQ(Selected(fList), (std::vector<int>{2}));
    fList->ClearFlag(vfGUIListBoxMod::kAllowMousePassThrough);
    EXPECT_TRUE(fList->FilterMousePosition(empty));
}

} // namespace

namespace {

// A closed node's hidden branch takes no room: a tall hidden picture under
// the last node does not shrink what the last rows may show.
TEST_F(GUIListBoxTest, AHiddenBranchTakesNoRoomInTheScrollRange) {
    fList->SetFlag(vfGUIListBoxMod::kGrowLeavesAndProcessOxygen);
    vfGUIUpDownPairMod* scroll = Scroll(fList);
    auto* image = new voMipmap(8, 90, voMipmap::kARGB32Config, 1);
    const voKey imageKey = fMgr->MakeKey("Tall", image);
    Fill(fList, 9);
    auto* node = new vfGUIListTreeRoot("N");
    fList->AddElement(node);
    auto* picture = new vfGUIListPicture(imageKey, false);
    node->AddChild(picture);
    fList->AddElement(picture);
    Ready(fList);
    EXPECT_EQ(fList->GetWrapStarts().size(), 10u);
    // Rows of 10: the last nine fit in 92, all ten do not.
    EXPECT_EQ(scroll->GetMax(), 1.f);
    node->ShowChildren(true);
    fList->UnlockList(); // lays out again
    EXPECT_EQ(scroll->GetMax(), 11.f) << "open, the picture (94 high) is a row of its own";
}

} // namespace
