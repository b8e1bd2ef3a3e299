// The GUI records: the colour scheme against its bytes, the stored handlers,
// the tag table, and dialog and control records read back byte for byte,
// with every cut, every count past the bytes and nesting past the bound
// refused with one line.
#include "GUITestSupport.h"

#include "CoreLib/crNestingGuard.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"
#include "vfGameGUIMgr/vfGUIColorScheme.h"
#include "vfGameGUIMgr/vfGUIDragBarCtrl.h"
#include "vfGameGUIMgr/vfGUIDraggableMod.h"
#include "vfGameGUIMgr/vfGUIKnobCtrl.h"
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"
#include "vfGameGUIMgr/vfGUIRadioGroupCtrl.h"
#include "vfGameGUIMgr/vfGUITag.h"
#include "vfGameGUIMgr/vfGUITextBoxMod.h"
#include "vfGameGUIMgr/vfGUIUpDownPairMod.h"
#include "vnFactory/voFactory.h"
#include "voNestedCreatable.h"

#include <functional>
#include <memory>

namespace {

using guitest::TestGUICtrl;

// The class passes itself to its base as the template argument, so that inherited calls such as
// F32 and U32 return Rec& and can be chained with Color, Scheme and Unkeyed in any order. The
// calls append, so the order of a chain is the order of the bytes in the record.
class Rec : public test::BasicKeyedBytes<Rec> {
public:
    using BasicKeyedBytes::BasicKeyedBytes;
    Rec& Color(float r, float g, float b, float a) { return F32(r).F32(g).F32(b).F32(a); }
    // The default scheme.
    Rec& Scheme() {
        // Four colours of sixteen bytes make 64, the transparency word takes bytes 64 to 67, and
        // the face takes 17: two bytes of length and the fifteen of its text. Size and flags close
        // the record at bytes 85 and 86, 87 in all. Tests that patch single bytes count on these
        // offsets.
        return Color(1, 1, 1, 1)
            .Color(0, 0, 0, 1)
            .Color(1, 1, 1, 1)
            .Color(0, 0, 1, 1)
            .U32(0)
            .Safe("Times New Roman")
            .U8(10)
            .U8(0);
    }
    // The single-modifier record of an object without a key or flags.
    Rec& Unkeyed() { return NoKey().U32(0).Bits({}); }
};

// Gives the tests the two halves of a round trip: Written turns an object into bytes, and
// RefusalsReading turns bytes into an object and counts the complaints. Both work with the
// fixture's manager, so keys written by one are looked up in the same place by the other.
class GUIRecordTest : public test::TestResMgrFixture {
protected:
    template <class T>
    std::vector<uint8_t> Written(T& obj) {
        crRAMStream s;
        obj.Write(&s, fMgr);
        return test::StreamBytes(s);
    }
    // Reads bytes into a fresh object of class T; the refusal lines it
    // wrote.
    template <class T>
    size_t RefusalsReading(const std::vector<uint8_t>& bytes, crRef<T>* out = nullptr) {
        // Refusal lines pile up in one list, so only the growth during this read counts. Leaving
        // out the second argument means that T can't be deduced and the caller must name it.
        const size_t before = test::RefusalLines().size();
        crRef<T> obj(new T, crStealRef);
        crRAMStream s;
        test::Fill(s, bytes);
        obj->Read(&s, fMgr);
        // The object is handed out after a refusal too, which lets tests check what a refused read
        // left in it.
        if (out)
            *out = obj;
        return test::RefusalLines().size() - before;
    }
    Rec R() { return Rec(fMgr); }
};

// ---- Colour scheme ----------------------------------------------------------

TEST_F(GUIRecordTest, DefaultSchemeWritesItsEightySevenBytes) {
    vfGUIColorScheme scheme;
    crRAMStream s;
    scheme.Write(&s);
    const std::vector<uint8_t> expected = R().Scheme().Get();
    ASSERT_EQ(expected.size(), 87u);
    EXPECT_EQ(test::Hex(s), test::Hex(expected));

    vfGUIColorScheme back;
    // The default face is already Times New Roman, so the check after the read would pass without
    // any read. Another face beforehand makes it prove that Read stored the value.
    back.fFontFace = "Arial";
    // Writing leaves the position at the end of the stream, and Read would find nothing there.
    s.Rewind();
    ASSERT_TRUE(back.Read(&s));
    EXPECT_EQ(back.fFontFace, ST::string("Times New Roman"));
    EXPECT_EQ(back.fFontSize, 10);
    EXPECT_EQ(back.fFontFlags, 0);
    EXPECT_FALSE(back.fTransparent);
    EXPECT_EQ(back.fSelBackColor, crColorRGBA(0, 0, 1, 1));
}

// Transparency is a whole word in the stream but a bool in memory. A stored 2 counts as true, and
// the bool can only give back 1, so this is the one byte that differs after the round trip.
TEST_F(GUIRecordTest, TransparencyTwoReadsTrueAndWritesOne) {
    Rec in = R().Color(1, 0, 0, 1).Color(0, 1, 0, 1).Color(0, 0, 1, 1).Color(1, 1, 0, 0.5f);
    in.U32(2).Safe("Mono").U8(12).U8(vfGUIColorScheme::kFontBold | vfGUIColorScheme::kFontShadowed);
    crRAMStream s;
    test::Fill(s, in);
    vfGUIColorScheme scheme;
    ASSERT_TRUE(scheme.Read(&s));
    EXPECT_TRUE(scheme.fTransparent);
    EXPECT_TRUE(scheme.IsBold());
    EXPECT_FALSE(scheme.IsItalic());
    EXPECT_TRUE(scheme.IsShadowed());

    crRAMStream out;
    scheme.Write(&out);
    std::vector<uint8_t> expected = in.Get();
    // The word follows four colours of sixteen bytes, and its low byte comes first, so changing
    // this byte alone turns 2 into 1.
    expected[64] = 1; // the transparency word
    EXPECT_EQ(test::Hex(out), test::Hex(expected));
}

TEST_F(GUIRecordTest, SchemeCutShortOrWithABadFaceChangesNothing) {
    const std::vector<uint8_t> whole = R().Scheme().Get();
    // Tries each length from 0 to 86. The size comes after the colours, the word and the face, so
    // even a cut that loses only the flags byte must leave the whole scheme alone: Read has to
    // take in all fields before it stores one.
    for (size_t length = 0; length < whole.size(); ++length) {
        crRAMStream s;
        test::Fill(s, std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)));
        vfGUIColorScheme scheme;
        // The record holds size 10, so 33 survives only if Read assigned nothing.
        scheme.fFontSize = 33;
        EXPECT_FALSE(scheme.Read(&s)) << length;
        EXPECT_EQ(scheme.fFontSize, 33) << length;
    }
    std::vector<uint8_t> bad = whole;
    bad[68] = static_cast<uint8_t>(0xF0 | 1); // a face of one byte ...
    bad[69] = 0x00;
    bad[70] = static_cast<uint8_t>(~0xC3); // ... that begins a character and ends
    // Drops bytes 71 to 84, the other fourteen of the fifteen in the old face, so that the size
    // and the flags directly follow the single byte left.
    bad.erase(bad.begin() + 71, bad.begin() + 85);
    crRAMStream s;
    test::Fill(s, bad);
    vfGUIColorScheme scheme;
    EXPECT_FALSE(scheme.Read(&s));
    EXPECT_EQ(scheme.fFontFace, ST::string("Times New Roman"));
}

// ---- Stored handlers ---------------------------------------------------------

TEST_F(GUIRecordTest, ConsoleHandlerWritesKindCountAndText) {
    vfGUIConsoleCmdProc proc("App.Quit");
    crRAMStream s;
    vfGUICtrlProcWriteableObject::Write(&proc, &s);
    // Kind 1, then a count of 8, then the eight characters of the command without a closing zero:
    // sixteen bytes in all, both numbers low byte first.
    EXPECT_EQ(test::Hex(s), "01 00 00 00 08 00 00 00 41 70 70 2e 51 75 69 74");

    s.Rewind();
    vfGUICtrlProcWriteableObject* back = nullptr;
    ASSERT_TRUE(vfGUICtrlProcWriteableObject::Read(&s, "Test", &back));
    // The handler comes back with a count of zero, so nobody owns it yet. The unique_ptr deletes
    // it at the end of the test, which is right only as long as no reference is taken on it.
    std::unique_ptr<vfGUICtrlProcWriteableObject> owned(back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetType(), vfGUICtrlProcWriteableObject::kConsoleCmd);
    EXPECT_EQ(back->GetRefCnt(), 0u) << "a handler starts with no holder";
    EXPECT_EQ(static_cast<vfGUIConsoleCmdProc*>(back)->GetCommand(), ST::string("App.Quit"));
}

TEST_F(GUIRecordTest, StoredHandlerKinds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t kind; // 0: no handler
        uint32_t consumed;
    };
    // Each entry ends in a word, 0xAAAA, that isn't part of the handler. An unknown kind reads as
    // no handler and still succeeds, and a count of zero or below gives a console handler and
    // takes no text. Reading too much or too little would show as a position other than the one
    // listed: 4 for a bare kind, 8 for kind and count.
    const Case cases[] = {
        {"none", test::ExpectedBytes().U32(0).U32(0xAAAA).Get(), 0, 4},
        {"unknown kind 7", test::ExpectedBytes().U32(7).U32(0xAAAA).Get(), 0, 4},
        {"script", test::ExpectedBytes().U32(2).U32(0xAAAA).Get(), 2, 4},
        {"close", test::ExpectedBytes().U32(3).U32(0xAAAA).Get(), 3, 4},
        {"empty command", test::ExpectedBytes().U32(1).U32(0).U32(0xAAAA).Get(), 1, 8},
        {"negative count", test::ExpectedBytes().U32(1).I32(-5).U32(0xAAAA).Get(), 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crRAMStream s;
        test::Fill(s, c.bytes);
        vfGUICtrlProcWriteableObject* h = nullptr;
        ASSERT_TRUE(vfGUICtrlProcWriteableObject::Read(&s, "Test", &h));
        std::unique_ptr<vfGUICtrlProcWriteableObject> owned(h);
        EXPECT_EQ(h ? h->GetType() : 0u, c.kind);
        EXPECT_EQ(s.GetPosition(), c.consumed) << "the following fields stay in place";
    }
}

TEST_F(GUIRecordTest, BadStoredHandlersAreRefusedWithOneLine) {
    // Each entry breaks a different step of the read. In the third the count claims nine bytes
    // where three follow; in the last 0xC3 calls for a continuation byte between 0x80 and 0xBF,
    // and 0x28 isn't one.
    const std::vector<std::vector<uint8_t>> bad = {
        test::ExpectedBytes().U8(1).Get(),                          // kind cut short
        test::ExpectedBytes().U32(1).U16(3).Get(),                  // count cut short
        test::ExpectedBytes().U32(1).U32(9).Raw("App").Get(),       // text past the bytes left
        test::ExpectedBytes().U32(1).U32(0x7FFFFFFF).Get(),         // a huge count
        test::ExpectedBytes().U32(1).U32(2).U8(0xC3).U8(0x28).Get() // not UTF-8
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        const size_t before = test::RefusalLines().size();
        crRAMStream s;
        test::Fill(s, bad[i]);
        // A pointer that is neither null nor usable, so the check below shows that a failed Read
        // itself sets the result to null. It must never be followed.
        vfGUICtrlProcWriteableObject* h = reinterpret_cast<vfGUICtrlProcWriteableObject*>(1);
        EXPECT_FALSE(vfGUICtrlProcWriteableObject::Read(&s, "Holder", &h));
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
    }
}

// ---- Tag table ---------------------------------------------------------------

TEST(GUITagTest, TheTableWalksThirtyEntriesToIdZero) {
    int count = 0;
    uint32_t highest = 0;
    // The walk has no other limit than the entry with id 0, so the table must keep that entry at
    // its end.
    for (const vfGUITag* tag = gGUITags; tag->fID != 0; ++tag) {
        ++count;
        highest = std::max(highest, tag->fID);
        EXPECT_NE(std::string(tag->fName), "");
    }
    EXPECT_EQ(count, 30);
    // Thirty entries reach up to id 35, so the ids have gaps and an id can't serve as an index
    // into the table.
    EXPECT_EQ(highest, 35u);
    // kNumGUITagEntries takes in the closing entry as well, whose name is empty, unlike those the
    // walk passes.
    EXPECT_STREQ(gGUITags[kNumGUITagEntries - 1].fName, "");
    EXPECT_EQ(gGUITags[8].fID, kTakYesNoDlg);
    EXPECT_STREQ(gGUITags[8].fName, "Tak Yes/No Dialog");
}

// ---- Dialog and control records -----------------------------------------------

// A dialog with every field set, its keys naming objects that never load.
// keys gets the keys of the render modifier, the two controls, the receiver
// and the scene node.
crRef<vfGUIDialogMod> FullDialog(test::TestResMgr* mgr, std::vector<voKey>* keys = nullptr) {
    crRef<vfGUIDialogMod> dlg(new vfGUIDialogMod, crStealRef);
    dlg->SetFlag(vfGUIDialogMod::kModal);
    dlg->SetName("TakYesNo");
    const std::vector<voKey> made = {
        mgr->AddKey("Render", voPostEffectMod::Index()), mgr->AddKey("Yes", TestGUICtrl::Index()),
        mgr->AddKey("No", TestGUICtrl::Index()), mgr->AddKey("Script"), mgr->AddKey("Node")};
    dlg->SetRenderModKey(made[0]);
    // The null key in the middle holds its place: the record must count three controls, not two,
    // and a reader must not close the gap.
    dlg->SetControlKeys({made[1], voKey(), made[2]});
    dlg->SetTagID(kTakYesNoDlg);
    dlg->SetProcReceiver(made[3]);
    dlg->SetVersion(7);
    dlg->GetColorScheme()->fFontFace = "Sans";
    dlg->GetColorScheme()->fFontSize = 14;
    dlg->SetSceneNodeKey(made[4]);
    // The order is that of the list above, and the test that builds its expected bytes from
    // keys[0] to keys[4] depends on it.
    if (keys)
        *keys = made;
    return dlg;
}

TEST_F(GUIRecordTest, DialogRecordMatchesItsFieldsAndReadsBack) {
    // With loading off, the keys in the record stay names without objects. The read must keep them
    // as keys, as the last check of the test needs them written out again.
    fMgr->fLoadOnRequest = false;
    std::vector<voKey> keys;
    crRef<vfGUIDialogMod> dlg = FullDialog(fMgr, &keys);
    const std::vector<uint8_t> bytes = Written(*dlg);

    std::vector<uint8_t> name(128, 0);
    // The name field is always 128 bytes wide, whatever the length of the name. Here eight are
    // used and the zeros after them are part of the record.
    std::memcpy(name.data(), "TakYesNo", 8);
    Rec scheme = R();
    scheme.Color(1, 1, 1, 1).Color(0, 0, 0, 1).Color(1, 1, 1, 1).Color(0, 0, 1, 1);
    scheme.U32(0).Safe("Sans").U8(14).U8(0);
    // Spells out the order of the fields by hand, so a change made alike in Write and Read, which
    // a round trip would not notice, still fails here. The count of 3 includes the empty slot,
    // which is written as a null key.
    const std::vector<uint8_t> expected = R().NoKey()
                                              .U32(0)
                                              .Bits({1})
                                              .Key(keys[0])
                                              .Raw(name)
                                              .U32(3)
                                              .Key(keys[1])
                                              .NoKey()
                                              .Key(keys[2])
                                              .U32(kTakYesNoDlg)
                                              .Key(keys[3])
                                              .U32(7)
                                              .Add(scheme)
                                              .Key(keys[4])
                                              .Get();
    EXPECT_EQ(test::Hex(bytes), test::Hex(expected));

    crRef<vfGUIDialogMod> back;
    ASSERT_EQ(RefusalsReading(bytes, &back), 0u);
    EXPECT_EQ(back->GetName(), ST::string("TakYesNo"));
    EXPECT_EQ(back->GetNumControls(), 3u);
    EXPECT_EQ(back->GetTagID(), uint32_t(kTakYesNoDlg));
    EXPECT_EQ(back->GetVersion(), 7u);
    EXPECT_TRUE(back->HasFlag(vfGUIDialogMod::kModal));
    EXPECT_EQ(back->GetColorScheme()->fFontFace, ST::string("Sans"));
    // The record has no handler field, only the receiver's key. Reading must build the handler
    // from that key, even though the receiver isn't loaded.
    EXPECT_NE(back->GetHandler(), nullptr) << "the receiver gets a notify handler";
    EXPECT_EQ(Written(*back), bytes) << "keys not loaded yet are written again";
}

TEST_F(GUIRecordTest, DialogNameIsCutAtACharacterBoundary) {
    crRef<vfGUIDialogMod> dlg(new vfGUIDialogMod, crStealRef);
    // 126 ASCII bytes and a two-byte character would end past byte 127.
    dlg->SetName(ST::string(std::string(126, 'a') + "\xC3\xA9" + "tail"));
    const std::vector<uint8_t> bytes = Written(*dlg);
    crRef<vfGUIDialogMod> back;
    ASSERT_EQ(RefusalsReading(bytes, &back), 0u);
    EXPECT_EQ(back->GetName(), ST::string(std::string(126, 'a')));

    dlg->SetName(ST::string(std::string(200, 'b')));
    ASSERT_EQ(RefusalsReading(Written(*dlg), &back), 0u);
    // With one byte per character the cut can use the full room: 127 of the 200 letters and a
    // closing zero fill the 128 bytes.
    EXPECT_EQ(back->GetName().size(), 127u);
}

TEST_F(GUIRecordTest, DialogRecordsCutAtEveryByteAreRefusedWithOneLineEach) {
    fMgr->fLoadOnRequest = false;
    crRef<vfGUIDialogMod> dlg = FullDialog(fMgr);
    const std::vector<uint8_t> bytes = Written(*dlg);
    for (size_t length = 0; length < bytes.size(); ++length) {
        // Exactly one line is expected wherever the cut falls. If it falls inside a part, such as
        // the colour scheme, the part and the dialog must not both report it.
        EXPECT_EQ(RefusalsReading<vfGUIDialogMod>(
                      {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length)}),
                  1u)
            << length << " of " << bytes.size();
        // Stops at the first bad length, as one broken field would otherwise fail at each length
        // after it too.
        if (HasFailure())
            return;
    }
}

TEST_F(GUIRecordTest, DialogControlCountPastTheBytesIsRefused) {
    // Everything up to the count, then a count no record could hold.
    const std::vector<uint8_t> bytes =
        R().Unkeyed().NoKey().Raw(std::vector<uint8_t>(128, 0)).U32(0x40000000).NoKey().Get();
    crRef<vfGUIDialogMod> back;
    // The count claims 0x40000000 controls, and a single byte follows it. Even a null key takes
    // one byte, so a count above the bytes left can't be true and must be refused before room is
    // made for that many keys.
    EXPECT_EQ(RefusalsReading(bytes, &back), 1u);
    EXPECT_EQ(back->GetNumControls(), 0u);
}

TEST_F(GUIRecordTest, DialogNameThatIsNotUTF8IsRefused) {
    std::vector<uint8_t> name(128, 0);
    name[0] = 0xC3;
    name[1] = 0x28;
    const std::vector<uint8_t> bytes =
        R().Unkeyed().NoKey().Raw(name).U32(0).U32(0).NoKey().U32(0).Scheme().NoKey().Get();
    EXPECT_EQ(RefusalsReading<vfGUIDialogMod>(bytes), 1u);
    name[0] = 'O';
    name[1] = 'K';
    std::vector<uint8_t> good = bytes;
    // The name starts at byte 10: one byte for the null key, four for the zero word, four for the
    // empty set of flags and one for the null render modifier. Only the name is replaced, so the
    // clean read that follows shows that the name alone caused the refusal.
    std::copy(name.begin(), name.end(), good.begin() + 1 + 4 + 4 + 1);
    crRef<vfGUIDialogMod> back;
    EXPECT_EQ(RefusalsReading(good, &back), 0u);
    EXPECT_EQ(back->GetName(), ST::string("OK"));
}

// A control with every field set, its keys naming objects that never load.
crRef<TestGUICtrl> FullControl(test::TestResMgr* mgr) {
    crRef<TestGUICtrl> ctrl(new TestGUICtrl, crStealRef);
    ctrl->SetFlag(vfGUIControlMod::kInheritProcFromDlg);
    // Set although the control gets no proxy. The flag tells a reader that a proxy key follows, so
    // Write must drop it here, and the read-back test checks that it did.
    ctrl->SetFlag(vfGUIControlMod::kHasProxy);
    ctrl->SetTagID(kTakYesBtn);
    ctrl->SetVisible(false);
    ctrl->ISetHandler(new vfGUIConsoleCmdProc("Game.Yes"), false);
    crRef<vfGUIColorScheme> scheme(new vfGUIColorScheme, crStealRef);
    scheme->fTransparent = true;
    ctrl->SetColorScheme(scheme);
    // Slot 1 is passed over, so the list has an unset entry between two set ones.
    ctrl->SetSoundIndex(0, 2);
    ctrl->SetSoundIndex(2, 1);
    (void)mgr;
    return ctrl;
}

class GUIControlRecordTest : public GUIRecordTest {
protected:
    // A control record as it stands in a page, naming a text layer and map,
    // a proxy and a skin that never load.
    std::vector<uint8_t> PageControlBytes() {
        // Both tests of this fixture rely on this call to turn loading off; neither does it for
        // itself. The keys below must stay unloaded when the record is read.
        fMgr->fLoadOnRequest = false;
        const uint32_t flags =
            (1u << vfGUIControlMod::kInheritProcFromDlg) | (1u << vfGUIControlMod::kHasProxy);
        // The bytes with value 1 before the layer key and before the scheme say that those parts
        // follow; a 0 there leaves them out. The byte 3 counts the sounds, four bytes each. The
        // proxy key stands in the record only because the flags hold kHasProxy, while the skin key
        // is there in any case, null if need be.
        return R()
            .NoKey()
            .U32(0)
            .Bits({flags})
            .U32(kTakYesBtn)
            .U8(0)
            .U32(1)
            .U32(8)
            .Raw("Game.Yes")
            .U8(1)
            .Key(fMgr->AddKey("Layer", voLayerIDX))
            .Key(fMgr->AddKey("Map", voDynamicTextMapIDX))
            .U8(1)
            .Scheme()
            .U8(3)
            .I32(2)
            .I32(0)
            .I32(1)
            .Key(fMgr->AddKey("Proxy", voSceneObject::Index()))
            .Key(fMgr->AddKey("Skin", vfGUISkinIDX))
            .Get();
    }
};

TEST_F(GUIControlRecordTest, ControlRecordReadsBackWithUnloadedKeys) {
    const std::vector<uint8_t> withFlags = PageControlBytes();
    crRef<TestGUICtrl> back;
    ASSERT_EQ(RefusalsReading(withFlags, &back), 0u);
    EXPECT_EQ(back->GetTagID(), uint32_t(kTakYesBtn));
    EXPECT_FALSE(back->IsVisible());
    EXPECT_TRUE(back->HasFlag(vfGUIControlMod::kInheritProcFromDlg))
        << "a stored handler leaves the inherit flag as stored";
    ASSERT_NE(back->GetHandler(), nullptr);
    // A new handler starts at zero, so a count of one means that the control is its one holder and
    // will release it.
    EXPECT_EQ(back->GetHandler()->GetRefCnt(), 1u);
    EXPECT_EQ(back->GetSoundIndices(), (std::vector<int32_t>{2, 0, 1}));
    // The proxy never loaded, yet its flag and key are written back: what counts for Write is the
    // key, not a loaded object.
    EXPECT_EQ(Written(*back), withFlags);

    // And a control made in code writes what it reads.
    crRef<TestGUICtrl> made = FullControl(fMgr);
    const std::vector<uint8_t> madeBytes = Written(*made);
    crRef<TestGUICtrl> again;
    ASSERT_EQ(RefusalsReading(madeBytes, &again), 0u);
    EXPECT_EQ(Written(*again), madeBytes);
    EXPECT_FALSE(again->HasFlag(vfGUIControlMod::kHasProxy)) << "no proxy, no proxy flag";
}

TEST_F(GUIControlRecordTest, ControlRecordsCutAtEveryByteAreRefusedWithOneLineEach) {
    const std::vector<uint8_t> bytes = PageControlBytes();
    for (size_t length = 0; length < bytes.size(); ++length) {
        // The record has its optional parts filled in, so the cuts also fall inside the command
        // text, the keys, the scheme and the sound list, and each of them must lead to a single
        // line.
        EXPECT_EQ(RefusalsReading<TestGUICtrl>(
                      {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length)}),
                  1u)
            << length << " of " << bytes.size();
        if (HasFailure())
            return;
    }
}

TEST_F(GUIRecordTest, ControlSoundCountPastTheBytesIsRefused) {
    const std::vector<uint8_t> bytes =
        R().Unkeyed().U32(0).U8(1).U32(0).U8(0).U8(0).U8(200).I32(1).NoKey().Get();
    crRef<TestGUICtrl> back;
    // Two hundred sounds of four bytes need 800 bytes, and five are left: one sound and the null
    // skin key. The list must stay empty and not keep the one sound that could be read.
    EXPECT_EQ(RefusalsReading(bytes, &back), 1u);
    EXPECT_TRUE(back->GetSoundIndices().empty());
}

TEST_F(GUIRecordTest, HandlersPastTheNestingBoundAreRefusedOnce) {
    // Written before the levels below are taken, so that the nesting affects the reads alone.
    const std::vector<uint8_t> bytes = Written(*FullControl(fMgr));
    // The control sits as deep as the bound allows: its handler is one too
    // many.
    std::vector<std::unique_ptr<crNestingGuard>> levels;
    // Each guard counts as one level for as long as it lives, so they are kept in the vector
    // through the first read. With kMaxCreatableNesting of them in place, the next level asked for
    // is refused, and that is the handler's.
    for (int i = 0; i < kMaxCreatableNesting; ++i)
        levels.push_back(
            std::make_unique<crNestingGuard>(voCreatableNesting(), kMaxCreatableNesting));
    crRef<TestGUICtrl> back;
    EXPECT_EQ(RefusalsReading(bytes, &back), 1u);
    EXPECT_EQ(back->GetHandler(), nullptr);
    levels.clear();
    // The same bytes now read well, which shows that the refusal came from the depth and not from
    // the record, and that a refused level leaves nothing behind in the counter.
    EXPECT_EQ(RefusalsReading(bytes, &back), 0u) << "the bound clears with the outermost level";
    EXPECT_NE(back->GetHandler(), nullptr);
}

} // namespace

// ---- Control class records -----------------------------------------------------

namespace controls {

using Maker = std::function<crRef<vfGUIControlMod>(test::TestResMgr*)>;

// Pairs a name for the failure trace with a function that builds the control. The building waits
// until the test calls make with its own manager.
struct ControlCase {
    const char* what;
    Maker make;
};

// Returns the base type so that all makers have the same signature. A maker that needs the real
// class converts the pointer back without taking a reference, which holds good while its crRef
// lives.
template <class T>
crRef<vfGUIControlMod> Fresh() {
    return crRef<vfGUIControlMod>(new T, crStealRef);
}

// One control for each class, with the fields of its own class set where it has some. A class
// added here gets the round trip and all the cuts without further code.
std::vector<ControlCase> Cases() {
    return {
        {"button",
         [](test::TestResMgr* mgr) {
             auto c = Fresh<vfGUIButtonMod>();
             auto* b = vfGUIButtonMod::ConvertNoRef(c.Get());
             b->SetAnimationKeys({mgr->AddKey("BPress"), mgr->AddKey("BPress2")}, "Press");
             b->SetMouseOverAnimKeys({mgr->AddKey("BOver")}, "Over");
             b->SetNotifyType(vfGUIButtonMod::kNotifyOnUpAndDown);
             b->SetDraggableKey(mgr->AddKey("BDrag", vfGUIDraggableMod::Index()));
             b->SetSoundIndex(1, 4);
             return c;
         }},
        {"check box",
         [](test::TestResMgr* mgr) {
             auto c = Fresh<vfGUICheckBoxCtrl>();
             auto* b = vfGUICheckBoxCtrl::ConvertNoRef(c.Get());
             b->SetAnimationKeys({mgr->AddKey("CTick")}, "Tick");
             b->SetChecked(true);
             return c;
         }},
        {"radio group",
         [](test::TestResMgr* mgr) {
             auto c = Fresh<vfGUIRadioGroupCtrl>();
             auto* g = vfGUIRadioGroupCtrl::ConvertNoRef(c.Get());
             // These are loaded check boxes, not bare keys as in the other cases, so joining the
             // group can give them handlers; the test takes those off again when it is done.
             for (const char* name : {"R0", "R1", "R2"})
                 g->AddControl(mgr->AddLoaded<vfGUICheckBoxCtrl>(name));
             // Minus one is no index of a box, so the default is an empty selection, which goes
             // with the flag set next.
             g->SetDefaultValue(-1);
             g->SetFlag(vfGUIRadioGroupCtrl::kAllowNoSelection);
             return c;
         }},
        {"click map", [](test::TestResMgr*) { return Fresh<vfGUIClickMapCtrl>(); }},
        {"drag bar", [](test::TestResMgr*) { return Fresh<vfGUIDragBarCtrl>(); }},
        {"draggable", [](test::TestResMgr*) { return Fresh<vfGUIDraggableMod>(); }},
        {"knob",
         [](test::TestResMgr* mgr) {
             auto c = Fresh<vfGUIKnobCtrl>();
             auto* k = vfGUIKnobCtrl::ConvertNoRef(c.Get());
             k->SetRange(-1.f, 9.f);
             k->SetStep(0.5f);
             k->SetAnimationKeys({mgr->AddKey("KTurn")}, "Turn");
             // The six numbers all differ, so a read that swapped two of them would write other
             // bytes back.
             k->SetAnimRange(crPoint3(1, 2, 3), crPoint3(4, 5, 6));
             return c;
         }},
        {"up/down pair",
         [](test::TestResMgr* mgr) {
             auto c = Fresh<vfGUIUpDownPairMod>();
             auto* p = vfGUIUpDownPairMod::ConvertNoRef(c.Get());
             p->SetRange(0.f, 5.f);
             p->SetStep(1.f);
             for (auto [name, type] : {std::pair("PUp", vfGUIUpDownPairMod::kRefUpControl),
                                       std::pair("PDown", vfGUIUpDownPairMod::kRefDownControl)}) {
                 // The pair gets its buttons through reference messages, and the type in the
                 // message tells it which of the two has arrived. MsgReceive is called directly,
                 // so the button is in place before the next pass of the loop.
                 crRef<voGenRefMsg> ref(new voGenRefMsg(voKey(), voRefMsg::kOnCreate, -1, type),
                                        crStealRef);
                 ref->SetRef(mgr->AddLoaded<vfGUIButtonMod>(name));
                 p->MsgReceive(ref.Get());
             }
             return c;
         }},
        {"progress bar",
         [](test::TestResMgr* mgr) {
             auto c = Fresh<vfGUIProgressCtrl>();
             auto* p = vfGUIProgressCtrl::ConvertNoRef(c.Get());
             p->SetRange(0.f, 100.f);
             p->SetAnimationKeys({mgr->AddKey("PFill"), mgr->AddKey("PFill2")}, "Fill");
             return c;
         }},
        {"text box",
         [](test::TestResMgr*) {
             auto c = Fresh<vfGUITextBoxMod>();
             auto* t = vfGUITextBoxMod::ConvertNoRef(c.Get());
             // The last character takes two bytes, so the text has more bytes than characters and
             // a length that mixed up the two would spoil the fields after it.
             t->SetText("$En$Open$Fr$Ouvrir \xC3\xA9");
             t->SetUseLocalizationPath(true);
             t->SetLocalizationPath("Tak.YesNoDialog.OKButton");
             return c;
         }},
    };
}

} // namespace controls

TEST_F(GUIRecordTest, ControlClassRecordsReadBackAndRefuseEveryCut) {
    fMgr->fLoadOnRequest = false;
    for (const controls::ControlCase& c : controls::Cases()) {
        SCOPED_TRACE(c.what);
        crRef<vfGUIControlMod> made = c.make(fMgr);
        const uint16_t cls = made->ClassIndex();
        const std::vector<uint8_t> bytes = Written(*made);
        // The second object comes from the factory by class index and not from the maker, so it
        // has nothing but defaults, and the test also fails if the class can't be created by its
        // index.
        crRef<vfGUIControlMod> back(vfGUIControlMod::ConvertNoRef(voFactory::Create(cls)),
                                    crStealRef);
        ASSERT_NE(back.Get(), nullptr);
        {
            const size_t before = test::RefusalLines().size();
            crRAMStream s;
            test::Fill(s, bytes);
            back->Read(&s, fMgr);
            EXPECT_EQ(test::RefusalLines().size(), before);
        }
        // Comparing bytes covers the fields of each class without naming them: a field that was
        // read wrongly or not at all comes out different, provided it was set to something other
        // than its default.
        EXPECT_EQ(Written(*back), bytes);
        for (size_t length = 0; length < bytes.size(); ++length) {
            const size_t before = test::RefusalLines().size();
            // Each cut gets a new object, so nothing left by a shorter cut can hide or cause a
            // refusal.
            crRef<vfGUIControlMod> cut(vfGUIControlMod::ConvertNoRef(voFactory::Create(cls)),
                                       crStealRef);
            crRAMStream s;
            test::Fill(s, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
            cut->Read(&s, fMgr);
            EXPECT_EQ(test::RefusalLines().size(), before + 1) << length << " of " << bytes.size();
            if (HasFailure())
                return;
        }
        // The reference in made ends with this pass of the loop, so the handlers on the two
        // buttons are removed while the pair still stands.
        if (auto* pair = vfGUIUpDownPairMod::ConvertNoRef(made.Get())) {
            pair->GetUpControl()->SetHandler(nullptr);
            pair->GetDownControl()->SetHandler(nullptr);
        }
        // The same for the boxes of a radio group. For the other classes both conversions give
        // null and nothing is done.
        if (auto* group = vfGUIRadioGroupCtrl::ConvertNoRef(made.Get())) {
            for (size_t i = 0; i < group->GetNumControls(); ++i)
                group->GetControl(i)->SetHandler(nullptr);
        }
    }
}

TEST_F(GUIRecordTest, KeyCountsPastTheBytesAreRefused) {
    // A check box whose animation key count no record could hold.
    const std::vector<uint8_t> box =
        R().Unkeyed().U32(0).U8(1).U32(0).U8(0).U8(0).U8(0).NoKey().U32(0x10000000).Get();
    crRef<vfGUICheckBoxCtrl> back;
    // The record ends with the count, so not one of the claimed keys is there. The head before it
    // is complete, which puts the refusal on the key count alone.
    EXPECT_EQ(RefusalsReading(box, &back), 1u);
    EXPECT_TRUE(back->GetAnimationKeys().empty());
    // The same head for a radio group, with the largest count a word can hold. Taken as a signed
    // number it would be -1 and slip past a check that only looks for too large a value.
    const std::vector<uint8_t> group =
        R().Unkeyed().U32(0).U8(1).U32(0).U8(0).U8(0).U8(0).NoKey().U32(0xFFFFFFFF).Get();
    crRef<vfGUIRadioGroupCtrl> g;
    EXPECT_EQ(RefusalsReading(group, &g), 1u);
    EXPECT_EQ(g->GetNumControls(), 0u);
}
