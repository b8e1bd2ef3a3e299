// The net message header: its poke form byte by byte, the protocol version
// check, the versioned form, the text form, and refusals of cut records.

#include "NetMsgTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/UserData.h"
#include "voNetMessage/voNetMessage.h"
#include "voNetMessage/voNetMsgServerToClient.h"

#include <gtest/gtest.h>

#include <string>

using namespace test;

namespace {

// The sixteen bytes all differ, so a swapped or shifted byte shows up in the poke form. The text
// test expects this same lower-case spelling back.
const voUUID kAcct("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");

// A message with no fields of its own, its flags cleared.
crRef<voNetMsgServerToClient> Bare() {
    crRef<voNetMsgServerToClient> msg(new voNetMsgServerToClient, crStealRef);
    // The constructor raises kIsSystemMessage and kNeedsReliableSend. Clearing whatever is set
    // leaves a zero flags word, so the expected bytes in the tests hold only the flags a test
    // raises itself.
    msg->SetBit(msg->GetFlags(), false);
    return msg;
}

// Every presence flag, with values that are told apart by their bytes.
void SetAllPresent(voNetMessage& msg) {
    // Set in an order unlike the wire order: the wire order is fixed.
    msg.SetHasAcctUUID(true);
    msg.SetAcctUUID(kAcct);
    // SetPlayerID raises its own presence flag, and so does SetTimeSent below. The other fields
    // are each paired with a separate call for their flag.
    msg.SetPlayerID(0x11223344);
    msg.SetBit(voNetMessage::kHasVersion);
    msg.SetVersion(12, 6);
    msg.SetHasTransactionID(true);
    msg.SetTransactionID(0x55667788);
    msg.SetHasContext(true);
    msg.SetContext(0x99AABBCC);
    voUnifiedTime sent;
    sent.SetSecs(0x100000005LL); // beyond 32 bits: only the low word travels
    sent.SetMicros(250000);
    msg.SetTimeSent(sent);
}

// Compared with the whole flags word, so a setter that raised one bit too many fails as surely as
// one that raised too few.
constexpr uint32_t kAllPresent = voNetMessage::kHasTimeSent | voNetMessage::kHasContext |
                                 voNetMessage::kHasTransactionID | voNetMessage::kHasPlayerID |
                                 voNetMessage::kHasAcctUUID | voNetMessage::kHasVersion;

TEST(NetMessageHeader, FlagsZeroPokesClassIndexAndFourZeroBytes) {
    auto msg = Bare();
    // The index 0x2B2 goes out low byte first, then the four bytes of the flags word. No optional
    // field follows, which makes six bytes the shortest header.
    EXPECT_EQ(Hex(Poke(*msg)), "b2 02 00 00 00 00");
    // Poking leaves the peek status alone; it stays zero until the message is read.
    EXPECT_EQ(msg->GetPeekStatus(), 0u);
}

// The 44 bytes are index 2, flags 4, version 2, time 8, context 4, transaction 4, player 4 and
// account 16. The version comes straight after the flags, so a reader can refuse a record before
// it reads any other field.
TEST(NetMessageHeader, AllPresenceFlagsPokeFortyFourBytesInWireOrder) {
    auto msg = Bare();
    SetAllPresent(*msg);
    ASSERT_EQ(msg->GetFlags(), kAllPresent);
    const Bytes expected = ExpectedBytes()
                               .U16(0x2B2)
                               .U32(kAllPresent)
                               .U8(12)
                               .U8(6)
                               .U32(5)
                               .U32(250000)
                               .U32(0x99AABBCC)
                               .U32(0x55667788)
                               .U32(0x11223344)
                               .Raw(Bytes(kAcct.fData, kAcct.fData + 16))
                               .Get();
    const Bytes bytes = Poke(*msg);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(Hex(bytes), Hex(expected));

    // Read back: every field, the seconds as the unsigned low word.
    auto back = Bare();
    // Peek returns the number of bytes consumed, so 44 also says that nothing was left over.
    EXPECT_EQ(Peek(*back, bytes), 44);
    EXPECT_EQ(back->GetPeekStatus(), voNetMessage::kFullyPeeked);
    EXPECT_EQ(back->GetBytesRead(), 44u);
    EXPECT_EQ(back->GetFlags(), kAllPresent);
    EXPECT_EQ(back->GetTimeSent().GetSecs(), 5);
    EXPECT_EQ(back->GetTimeSent().GetMicros(), 250000u);
    EXPECT_EQ(back->GetContext(), 0x99AABBCCu);
    EXPECT_EQ(back->GetTransactionID(), 0x55667788u);
    EXPECT_EQ(back->GetPlayerID(), 0x11223344u);
    EXPECT_EQ(back->GetAcctUUID(), kAcct);
    EXPECT_EQ(back->GetVersionMajor(), 12);
    EXPECT_EQ(back->GetVersionMinor(), 6);

    // A time sent whose seconds fill the low word reads back unsigned.
    voUnifiedTime late;
    // As a signed 32-bit value 0xFFFFFFF0 would be -16. Expecting the large positive number back
    // shows that the low word is widened without a sign.
    late.SetSecs(0xFFFFFFF0LL);
    msg->SetTimeSent(late);
    EXPECT_EQ(Peek(*back, Poke(*msg)), 44);
    EXPECT_EQ(back->GetTimeSent().GetSecs(), 0xFFFFFFF0LL);
}

// A version that is present must be 12.6 whatever the options say. A missing version is accepted
// unless the reader passes kWantVersion.
TEST(NetMessageHeader, OnlyVersionTwelveSixIsTaken) {
    struct Case {
        bool hasVersion;
        uint8_t major, minor;
        uint32_t options;
        bool taken;
    };
    const Case cases[] = {
        {true, 12, 6, 0, true},
        {true, 12, 6, voNetMessage::kWantVersion, true},
        {true, 12, 7, 0, false},
        {true, 11, 6, 0, false},
        {true, 12, 5, voNetMessage::kWantVersion, false},
        {false, 0, 0, 0, true},
        {false, 0, 0, voNetMessage::kWantVersion, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "version " << int(c.major) << "." << int(c.minor)
                                          << " options " << c.options);
        auto msg = Bare();
        msg->SetBit(voNetMessage::kHasVersion, c.hasVersion);
        // SetVersion does not raise kHasVersion. If it did, the row with no version and no options
        // would send 0.0 and be refused.
        msg->SetVersion(c.major, c.minor);
        msg->SetPlayerID(42);
        const Bytes bytes = Poke(*msg);
        auto back = Bare();
        const int result = Peek(*back, bytes, c.options);
        EXPECT_EQ(result, c.taken ? int(bytes.size()) : 0);
        // Without the flag no version bytes travel, so there is nothing to compare.
        if (c.hasVersion) {
            // A refused version stays in the object; nothing after it is read.
            EXPECT_EQ(back->GetVersionMajor(), c.major);
            EXPECT_EQ(back->GetVersionMinor(), c.minor);
        }
        // The player id follows the version on the wire, so a zero here shows that reading stopped
        // at the refusal.
        EXPECT_EQ(back->GetPlayerID(), c.taken ? 42u : 0u);
    }
}

TEST(NetMessageHeader, TheClassIndexOnTheWireIsNotConsulted) {
    // 0x218 is the index of voNetMsgPagingRoom, yet a voNetMsgServerToClient reads the record. The
    // two bytes are skipped and counted (2 + 4 + 4 = 10) but not compared, so the caller must have
    // made the right class beforehand.
    const Bytes bytes = ExpectedBytes().U16(0x218).U32(voNetMessage::kHasPlayerID).U32(9).Get();
    auto msg = Bare();
    EXPECT_EQ(Peek(*msg, bytes), 10);
    EXPECT_EQ(msg->GetPlayerID(), 9u);
}

TEST(NetMessageHeader, VersionedFormLeavesOutTheAccount) {
    auto msg = Bare();
    SetAllPresent(*msg);
    // The six low bits of 0x3F stand for the six parts that follow: flags, version, time, context,
    // transaction and player.
    const Bytes expected = ExpectedBytes()
                               .Bits({0x3F})
                               .U32(kAllPresent)
                               .U8(12)
                               .U8(6)
                               .U32(5)
                               .U32(250000)
                               .U32(0x99AABBCC)
                               .U32(0x55667788)
                               .U32(0x11223344)
                               .Get();
    const Bytes bytes = WriteVer(*msg);
    EXPECT_EQ(Hex(bytes), Hex(expected));

    auto back = Bare();
    ReadVer(*back, bytes);
    EXPECT_EQ(back->GetFlags(), kAllPresent);
    // The flags word travels unchanged, so the account bit is still set although no account was
    // sent. After a versioned read that flag does not promise a usable id.
    EXPECT_TRUE(back->GetHasAcctUUID());
    EXPECT_TRUE(back->GetAcctUUID().IsNull());
    EXPECT_EQ(back->GetTimeSent().GetSecs(), 5);
    EXPECT_EQ(back->GetContext(), 0x99AABBCCu);
    EXPECT_EQ(back->GetTransactionID(), 0x55667788u);
    EXPECT_EQ(back->GetPlayerID(), 0x11223344u);
    EXPECT_EQ(back->GetVersionMajor(), 12);

    // A field whose content bit is missing is not read, even when flagged.
    const Bytes noPlayer = ExpectedBytes().Bits({0x01}).U32(voNetMessage::kHasPlayerID).Get();
    auto partial = Bare();
    ReadVer(*partial, noPlayer);
    EXPECT_TRUE(partial->GetHasPlayerID());
    EXPECT_EQ(partial->GetPlayerID(), 0u);
}

TEST(NetMessageHeader, TextFormNamesPlayerTransactionAccountAndVersion) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(voNetMessage&);
        std::string text;
    };
    const Case cases[] = {
        {"player and transaction",
         [](voNetMessage& m) {
             m.SetPlayerID(5);
             m.SetHasTransactionID(true);
             m.SetTransactionID(7);
         },
         "p:5,x:7"},
        {"version only",
         [](voNetMessage& m) {
             m.SetBit(voNetMessage::kHasVersion);
             m.SetVersion(12, 6);
         },
         "v:12.6"},
        {"time and context never show",
         [](voNetMessage& m) {
             m.SetTimeSent(voUnifiedTime(3.0));
             m.SetHasContext(true);
             m.SetContext(4);
         },
         ""},
        {"account",
         [](voNetMessage& m) {
             m.SetHasAcctUUID(true);
             m.SetAcctUUID(kAcct);
         },
         "a:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto msg = Bare();
        c.set(*msg);
        // One side is a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(msg->AsString().c_str(), c.text);
    }
}

TEST(NetMessageHeader, EveryCutHeaderIsRefusedWithALogLine) {
    auto msg = Bare();
    SetAllPresent(*msg);
    const Bytes bytes = Poke(*msg);
    for (size_t len = 0; len < bytes.size(); ++len) {
        SCOPED_TRACE(len);
        // The log is shared by the whole program, so the test counts the lines added and not the
        // total.
        const size_t before = RefusalLines().size();
        // A fresh message for each cut, so that zero bytes read cannot be left over from the round
        // before.
        auto back = Bare();
        EXPECT_EQ(Peek(*back, Bytes(bytes.begin(), bytes.begin() + long(len))), 0);
        EXPECT_EQ(back->GetBytesRead(), 0u);
        EXPECT_EQ(RefusalLines().size(), before + 1);
    }
}

TEST(NetMessageHeader, SentThroughTheNetworkApplicationAsItsPokeForm) {
    NetAppScope app;
    Bytes seen;
    // The bytes are taken inside the callback, while SendMsg runs, so they show the message as it
    // was handed over.
    app->fOnNetMessage = [&seen](voNetMessage* sent) { seen = Poke(*sent); };
    auto msg = Bare();
    msg->SetPlayerID(77);
    EXPECT_EQ(app->SendMsg(msg.Get()), 0);
    ASSERT_EQ(app->fNetSent.size(), 1u);
    EXPECT_EQ(app->fNetSent[0], msg.Get());
    // The flags bytes 00 10 00 00 are 0x1000, the player flag raised by SetPlayerID, and 4d is 77.
    EXPECT_EQ(Hex(seen), "b2 02 00 10 00 00 4d 00 00 00");
}

} // namespace
