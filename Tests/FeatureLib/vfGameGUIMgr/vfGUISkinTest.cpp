// GUI skins: records with fewer and more than fourteen elements, the
// written form, refusals, and the texture arriving and going by its
// reference message.
#include "GUITestSupport.h"

#include "support/RecordBytes.h"
#include "support/UserData.h"
#include "vfGameGUIMgr/vfGUISkin.h"
#include "voGImage/voMipmap.h"

namespace {

// Tests build skin records byte by byte with this helper, have a vfGUISkin read them, and compare
// its margins, rectangles, texture and written bytes with what went in. The fixture's ReadSkin
// puts the skin's own key in front of each body and fills the elements with a marker beforehand,
// so a test can tell a rectangle read as empty from one never touched. Loading on request is off,
// so a texture key stays a pending request until a test delivers the image itself in a reference
// message.
class Rec : public test::BasicKeyedBytes<Rec> {
public:
    using BasicKeyedBytes::BasicKeyedBytes;
    // Rectangle i of a record: (i, 2i, 3i, 4i) plus 1.
    Rec& Rects(uint32_t count, uint32_t from = 0) {
        // The values follow the element's index, so a misplaced rectangle shows up: i = 2 gives 3,
        // 5, 7, 9. Each rectangle takes 8 bytes.
        for (uint32_t i = from; i < from + count; ++i)
            U16(uint16_t(i + 1))
                .U16(uint16_t(2 * i + 1))
                .U16(uint16_t(3 * i + 1))
                .U16(uint16_t(4 * i + 1));
        return *this;
    }
};

class GUISkinTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        // Must come before any skin is read; otherwise the texture could load during the read and
        // the null texture and pending request could not be checked.
        fMgr->fLoadOnRequest = false;
        fTextureKey = fMgr->AddKey("SkinTexture", voMipmap::Index());
    }
    void TearDown() override {
        // The key handle is let go while the resource manager still exists; the base teardown
        // comes after it.
        fTextureKey = voKey();
        TestResMgrFixture::TearDown();
    }
    // A skin read from a record of its own key and then body, its elements
    // set to 9s before; the key in the record takes the object, as the page
    // reader's does.
    vfGUISkin* ReadSkin(const std::vector<uint8_t>& body, const char* name = "Skin") {
        const voKey key = fMgr->AddKey(name, vfGUISkin::Index());
        auto* skin = new vfGUISkin;
        // 9 is neither the 0 of an empty rectangle nor, for element 5, the 6 that Rects would give
        // its fX.
        for (uint32_t i = 0; i < vfGUISkin::kNumElements; ++i)
            skin->SetElement(i, 9, 9, 9, 9);
        crRAMStream s;
        test::Fill(s, Rec(fMgr).Key(key).Raw(body).Get());
        skin->Read(&s, fMgr);
        EXPECT_EQ(skin->GetKey(), key);
        return skin;
    }
    static void ExpectRect(const vfSRect& r, uint32_t i) {
        EXPECT_EQ(r.fX, i + 1) << i;
        EXPECT_EQ(r.fY, 2 * i + 1) << i;
        EXPECT_EQ(r.fWidth, 3 * i + 1) << i;
        EXPECT_EQ(r.fHeight, 4 * i + 1) << i;
    }
    static void ExpectEmpty(const vfSRect& r, uint32_t i) {
        EXPECT_EQ(r.fX + r.fY + r.fWidth + r.fHeight, 0) << i;
    }

    voKey fTextureKey;
};

TEST_F(GUISkinTest, ThreeElementsLeaveTheRestEmptyAndTwentyStopAtFourteen) {
    vfGUISkin* few =
        ReadSkin(Rec(fMgr).U16(3).U16(5).U32(3).Rects(3).Key(fTextureKey).Get(), "Few");
    EXPECT_EQ(few->GetItemMargin(), 3);
    EXPECT_EQ(few->GetBorderMargin(), 5);
    for (uint32_t i = 0; i < 3; ++i)
        ExpectRect(few->GetElement(i), i);
    for (uint32_t i = 3; i < vfGUISkin::kNumElements; ++i)
        ExpectEmpty(few->GetElement(i), i);
    // An index past the last element yields an empty rectangle, not a read outside the array.
    ExpectEmpty(few->GetElement(99), 99);
    EXPECT_EQ(few->GetTexture(), nullptr) << "not loaded yet";

    // Written back: always fourteen, the texture's key although it has not
    // loaded.
    crRAMStream out;
    few->Write(&out, fMgr);
    // Three rectangles were read, so the other 14 - 3 = 11 are written as 11 * 8 = 88 zero bytes.
    EXPECT_EQ(test::StreamBytes(out), Rec(fMgr)
                                          .Key(few->GetKey())
                                          .U16(3)
                                          .U16(5)
                                          .U32(14)
                                          .Rects(3)
                                          .Raw(std::vector<uint8_t>(11 * 8, 0))
                                          .Key(fTextureKey)
                                          .Get());

    const size_t before = test::RefusalLines().size();
    vfGUISkin* many =
        ReadSkin(Rec(fMgr).U16(1).U16(2).U32(20).Rects(20).Key(fTextureKey).Get(), "Many");
    // Surplus elements are no error: the six past the fourteenth are read over without a refusal
    // line.
    EXPECT_EQ(test::RefusalLines().size(), before);
    for (uint32_t i = 0; i < vfGUISkin::kNumElements; ++i)
        ExpectRect(many->GetElement(i), i);
    // The texture key after the surplus rectangles read right: it is asked
    // for.
    bool asked = false;
    for (int i = 0; i < fTextureKey->GetNumNotifyCreated(); ++i) {
        auto* ref = voGenRefMsg::ConvertNoRef(fTextureKey->GetNotifyCreated(i));
        // The list may hold other kinds of message, for which the conversion gives null, so one
        // matching entry is enough.
        asked |=
            ref && ref->GetType() == vfGUISkin::kRefMipmap && ref->GetReceiver(0) == many->GetKey();
    }
    EXPECT_TRUE(asked);
    crRAMStream manyOut;
    many->Write(&manyOut, fMgr);
    EXPECT_EQ(test::StreamBytes(manyOut),
              Rec(fMgr).Key(many->GetKey()).U16(1).U16(2).U32(14).Rects(14).Key(fTextureKey).Get());
}

TEST_F(GUISkinTest, CountsPastTheBytesAndCutKeysAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // False for the cut texture key, which comes after the rectangles: by then they have been
        // read.
        bool elementsKept; // refused before the elements were read
    };
    // 0x20000000 rectangles of 8 bytes make 2^32 bytes, which wraps to 0 in 32 bits, so a check on
    // a 32-bit product would let this count through. Only 16 bytes follow it.
    for (const Case& c : {Case{"a count past the bytes left",
                               Rec(fMgr).U16(0).U16(0).U32(0x20000000).Rects(2).Get(), true},
                          Case{"margins cut short", Rec(fMgr).U16(0).Get(), true},
                          Case{"the texture key cut short",
                               Rec(fMgr).U16(0).U16(0).U32(1).Rects(1).U8(1).U8(0).Get(), false}}) {
        SCOPED_TRACE(c.what);
        const size_t before = test::RefusalLines().size();
        vfGUISkin* skin = ReadSkin(c.bytes, c.what);
        // One line per refused record, neither none nor several.
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
        if (c.elementsKept) {
            EXPECT_EQ(skin->GetElement(5).fX, 9) << "the elements are left as they were";
        }
    }
}

TEST_F(GUISkinTest, ATextureThatGoesLeavesTheRectanglesAndMargins) {
    vfGUISkin* skin = ReadSkin(Rec(fMgr).U16(4).U16(6).U32(14).Rects(14).Key(fTextureKey).Get());
    // This handle keeps the image alive through all four messages, so the pointer comparisons stay
    // valid after the skin drops it.
    crRef<voMipmap> texture(new voMipmap(8, 8, voMipmap::kARGB32Config, 1), crStealRef);
    const auto ref = [&](uint8_t context) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(skin->GetKey(), context, -1, vfGUISkin::kRefMipmap),
                               crStealRef);
        msg->SetRef(texture.Get());
        EXPECT_TRUE(skin->MsgReceive(msg.Get()));
    };
    // Order matters: create and replace each set the texture, so that the remove or destroy after
    // it has something to clear.
    ref(voRefMsg::kOnCreate);
    EXPECT_EQ(skin->GetTexture(), texture.Get());
    ref(voRefMsg::kOnRemove);
    EXPECT_EQ(skin->GetTexture(), nullptr);
    ref(voRefMsg::kOnReplace);
    EXPECT_EQ(skin->GetTexture(), texture.Get());
    ref(voRefMsg::kOnDestroy);
    EXPECT_EQ(skin->GetTexture(), nullptr);
    EXPECT_EQ(skin->GetItemMargin(), 4);
    EXPECT_EQ(skin->GetBorderMargin(), 6);
    for (uint32_t i = 0; i < vfGUISkin::kNumElements; ++i)
        ExpectRect(skin->GetElement(i), i);
    // A reference that is not an image gives none.
    auto* other = fMgr->AddLoaded<vfGUISkin>("NotAnImage");
    // The texture is already null after the destroy, so the check below shows that an object of
    // another class is not taken up.
    crRef<voGenRefMsg> msg(new voGenRefMsg(skin->GetKey(), voRefMsg::kOnCreate, -1, 0), crStealRef);
    msg->SetRef(other);
    skin->MsgReceive(msg.Get());
    EXPECT_EQ(skin->GetTexture(), nullptr);
    // Interfaces: a keyed object and a receiver.
    EXPECT_NE(skin->GetInterface(crKeyedObjectIDX), nullptr);
    EXPECT_NE(skin->GetInterface(voReceiverIDX), nullptr);
    EXPECT_EQ(vfGUISkin::Index(), 0x00C6);
}

} // namespace
