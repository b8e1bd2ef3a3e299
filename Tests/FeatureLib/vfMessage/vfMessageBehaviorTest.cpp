// What the feature messages promise beyond their records: the Tak message's
// defaults and exact-type delivery, the GUI message's name cut, the clothing
// message without an item, the marker id that only a capture carries, and
// the references the score messages hold.

#include "FeatMsgTestSupport.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vfMessage/vfMessageCreatable.h"
#include "vnDispatch/voDispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace featmsg;
using test::RecordingReceiver;

namespace {

// ---- vfTakMsg ----

TEST(vfTakMsgTest, DefaultsToNoCommandAndReachesOnlyExactTypeReceivers) {
    crRef<vfTakMsg> plain(new vfTakMsg, crStealRef);
    EXPECT_EQ(plain->fCommand, 63);
    EXPECT_EQ(plain->fCommand, vfTakMsg::kNoCommand);
    EXPECT_EQ(plain->fFlags, 0u);
    EXPECT_TRUE(plain->fUser.empty());
    EXPECT_TRUE(plain->fString.empty());
    EXPECT_EQ(plain->fPlayerID, 0u);
    EXPECT_EQ(plain->fDelay, 0.f);
    EXPECT_EQ(plain->fValue, 0);
    crRef<vfTakMsg> command(new vfTakMsg(vfTakMsg::kEnterChatMode), crStealRef);
    EXPECT_EQ(command->fCommand, vfTakMsg::kEnterChatMode);
    EXPECT_EQ(command->GetAllBCastFlags(), plain->GetAllBCastFlags());
    EXPECT_TRUE(plain->HasBCastFlag(voMessage::kBCastByExactType));

    // Registered for exactly this class; for another class; named as an
    // explicit receiver of the message.
    auto* exact = new RecordingReceiver;
    auto* other = new RecordingReceiver;
    auto* named = new RecordingReceiver;
    voKey exactKey = Mgr().MakeKey("TakListener", exact);
    voKey otherKey = Mgr().MakeKey("GUIListener", other);
    voKey namedKey = Mgr().MakeKey("Named", named);
    voDispatch* dispatch = Mgr().GetDispatch();
    dispatch->RegisterForExactType(vfTakMsgIDX, exactKey);
    dispatch->RegisterForExactType(vfGameGUIMsgIDX, otherKey);

    auto* sent = new vfTakMsg;
    sent->AddReceiver(namedKey);
    sent->Send();
    EXPECT_EQ(exact->Count(vfTakMsgIDX), 1u);
    EXPECT_EQ(other->fReceived.size(), 0u);
    EXPECT_EQ(named->fReceived.size(), 0u);

    // The receivers stay with their keys until the manager goes.
    dispatch->UnRegisterAll(exactKey);
    dispatch->UnRegisterAll(otherKey);
}

// ---- vfGameGUIMsg ----

TEST(vfGameGUIMsgTest, NameIsCutAtACharacterBoundaryWithin127Bytes) {
    const std::string e = "\xC3\xA9";        // two bytes
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    std::string twoByte;
    for (int i = 0; i < 63; ++i)
        twoByte += e;
    struct Case {
        const char* name;
        std::string sent;
        std::string arrives;
    };
    const Case cases[] = {
        {"130 characters", std::string(130, 'd'), std::string(127, 'd')},
        {"exactly 127 bytes", std::string(127, 'd'), std::string(127, 'd')},
        {"128 bytes", std::string(128, 'd'), std::string(127, 'd')},
        {"empty", "", ""},
        // 126 bytes of two-byte characters, then one of three bytes that
        // would end at byte 129: it goes whole.
        {"three-byte character across the limit", twoByte + euro, twoByte},
        // 63 two-byte characters and a third byte would make 127 bytes; one
        // more two-byte character would split at byte 127.
        {"two-byte character across the limit", "d" + twoByte + e, "d" + twoByte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crRef<vfGameGUIMsg> out(new vfGameGUIMsg, crStealRef);
        out->fString = ST::string(c.sent);
        out->fAge = "Lobby";
        const std::vector<uint8_t> bytes = WriteOf(out.Get());
        crRef<vfGameGUIMsg> in(new vfGameGUIMsg, crStealRef);
        EXPECT_TRUE(ReadInto(in.Get(), bytes));
        EXPECT_EQ(in->fString.to_std_string(), c.arrives);
        EXPECT_EQ(in->fAge, ST::string("Lobby"));
        EXPECT_NE(in->GetAllBCastFlags(), 0u);
    }
}

// A peer's name field is taken up to its first zero, and never beyond 127
// bytes even when the field has no zero at all; a name that is not UTF-8 is
// refused with a log line instead of ending the read with an exception.
TEST(vfGameGUIMsgTest, PeerNameFieldsAreBoundedAndChecked) {
    struct Case {
        const char* name;
        std::vector<uint8_t> field; // 128 bytes
        bool accepted;
        std::string arrives;
    };
    std::vector<uint8_t> full(128, 'x');
    std::vector<uint8_t> early(128, 'y');
    early[3] = 0;
    std::vector<uint8_t> notUTF8(128, 0);
    notUTF8[0] = 'A';
    notUTF8[1] = 0xFF;
    const Case cases[] = {
        {"no zero in the field", full, true, std::string(127, 'x')},
        {"zero after three bytes", early, true, "yyy"},
        {"not UTF-8", notUTF8, false, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes record;
        record.Base(voMessage::kLocalPropagate | voMessage::kBCastByExactType).U8(0);
        record.Raw(c.field).Safe("Lobby");
        const size_t refusalsBefore = test::RefusalLines().size();
        crRef<vfGameGUIMsg> in(new vfGameGUIMsg, crStealRef);
        in->fString = "old";
        ReadInto(in.Get(), record.Get());
        EXPECT_EQ(in->fString.to_std_string(), c.arrives);
        EXPECT_EQ(in->GetAllBCastFlags() != 0, c.accepted);
        EXPECT_EQ(test::RefusalLines().size(), refusalsBefore + (c.accepted ? 0 : 1));
    }
}

// ---- voClothingMsg ----

TEST(voClothingMsgTest, WithoutAnItemWritesAZeroByteAndNoKey) {
    crRef<voClothingMsg> out(new voClothingMsg, crStealRef);
    out->fCommands = voClothingMsg::kTintSkin;
    const std::vector<uint8_t> expected = Bytes()
                                              .Base()
                                              .U32(voClothingMsg::kTintSkin)
                                              .U8(0)
                                              .F32(1.f)
                                              .F32(1.f)
                                              .F32(1.f)
                                              .F32(1.f)
                                              .U8(0)
                                              .U8(0)
                                              .F32(0.f)
                                              .Get();
    EXPECT_EQ(test::Hex(WriteOf(out.Get())), test::Hex(expected));

    // A receiver that had an item before the read has none after it.
    crRef<voClothingMsg> in(new voClothingMsg, crStealRef);
    in->fItemKey = ItemKey();
    EXPECT_TRUE(ReadInto(in.Get(), expected));
    EXPECT_FALSE(in->fItemKey);
    EXPECT_EQ(in->fCommands, static_cast<uint32_t>(voClothingMsg::kTintSkin));

    // The versioned form says so the same way: the has-item byte alone.
    const std::vector<uint8_t> versioned = WriteOf(out.Get(), true);
    const std::vector<uint8_t> vexpected = Bytes()
                                               .VBase()
                                               .Bits({0x7})
                                               .U32(voClothingMsg::kTintSkin)
                                               .U8(0)
                                               .F32(1.f)
                                               .F32(1.f)
                                               .F32(1.f)
                                               .F32(1.f)
                                               .Get();
    EXPECT_EQ(test::Hex(versioned), test::Hex(vexpected));
}

// A versioned record that leaves fields out keeps the receiver's values for
// them.
TEST(voClothingMsgTest, VersionedRecordReadsOnlyThePresentFields) {
    crRef<voClothingMsg> in(new voClothingMsg, crStealRef);
    in->fCommands = voClothingMsg::kRetry;
    in->fItemKey = ItemKey();
    in->fLayer = 5;
    const std::vector<uint8_t> colourOnly =
        Bytes().VBase().Bits({0x4}).F32(0.f).F32(0.5f).F32(1.f).F32(1.f).Get();
    EXPECT_TRUE(ReadInto(in.Get(), colourOnly, true));
    EXPECT_EQ(in->fCommands, static_cast<uint32_t>(voClothingMsg::kRetry));
    EXPECT_EQ(in->fItemKey, ItemKey());
    EXPECT_EQ(in->fColor.g, 0.5f);
    EXPECT_EQ(in->fLayer, 5);
}

// ---- vfMarkerMsg ----

TEST(vfMarkerMsgTest, OnlyACaptureCarriesTheMarkerId) {
    struct Case {
        const char* name;
        uint8_t type;
        std::vector<uint8_t> record;
        uint32_t idAfterRead; // the receiver starts with id 99
    };
    const uint32_t flags = voMessage::kLocalPropagate | voMessage::kBCastByExactType;
    const Case cases[] = {
        {"captured", vfMarkerMsg::kMarkerCaptured, Bytes().Base(flags).U8(0).U32(42).Get(), 42},
        {"another type", 1, Bytes().Base(flags).U8(1).Get(), 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crRef<vfMarkerMsg> out(new vfMarkerMsg, crStealRef);
        out->fType = c.type;
        out->fMarkerID = 42;
        EXPECT_EQ(test::Hex(WriteOf(out.Get())), test::Hex(c.record));
        crRef<vfMarkerMsg> in(new vfMarkerMsg, crStealRef);
        in->fMarkerID = 99;
        EXPECT_TRUE(ReadInto(in.Get(), c.record));
        EXPECT_EQ(in->fType, c.type);
        EXPECT_EQ(in->fMarkerID, c.idAfterRead);
    }
}

// ---- score messages ----

// A counted score that notes when it goes.
class CountedScore : public vfGameScore {
public:
    explicit CountedScore(int* gone) : fGone(gone) {}
    ~CountedScore() override { ++*fGone; }

private:
    int* fGone;
};

TEST(vfGameScoreMsgTest, MessagesHoldOneReferenceOnEachScoreTheyCarry) {
    int gone = 0;
    auto* a = new CountedScore(&gone); // this test's reference
    auto* b = new CountedScore(&gone);
    {
        crRef<vfGameScoreListMsg> list(
            new vfGameScoreListMsg(static_cast<ENetError>(0), {a, b, a}, 7, "Pellets"), crStealRef);
        crRef<vfGameScoreTransferMsg> transfer(
            new vfGameScoreTransferMsg(static_cast<ENetError>(0), a, b), crStealRef);
        crRef<vfGameScoreUpdateMsg> update(new vfGameScoreUpdateMsg(static_cast<ENetError>(0), b),
                                           crStealRef);
        EXPECT_EQ(a->RefCnt(), 1 + 2 + 1);
        EXPECT_EQ(b->RefCnt(), 1 + 1 + 1 + 1);
        ASSERT_EQ(list->fScores.size(), 3u);
        EXPECT_EQ(list->fScores[2].Get(), a);
        EXPECT_EQ(list->fOwnerId, 7u);
        EXPECT_EQ(list->fName, ST::string("Pellets"));
        EXPECT_EQ(transfer->fSource.Get(), a);
        EXPECT_EQ(transfer->fDestination.Get(), b);
    }
    EXPECT_EQ(a->RefCnt(), 1);
    EXPECT_EQ(b->RefCnt(), 1);
    a->UnRef();
    b->UnRef();
    EXPECT_EQ(gone, 2);
}

} // namespace
