// The message records: the stream record with its compression, the object,
// member and receiver records and their lists; exact bytes, refusals of
// cut records and of counts larger than the bytes that follow.

#include "voNetMessage/voNetMsgHelpers.h"
#include "NetMsgTestSupport.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

#include <random>

using namespace test;

namespace {

// Writes the record into a fresh stream and returns all the bytes. The record is taken by
// non-const reference because Poke can change it: a stream helper deflates its own buffer and a
// member list strips its guids, and tests look at the record afterwards to see that.
template <class Record>
Bytes PokeOf(Record& record, uint32_t options = 0) {
    crRAMStream out;
    record.Poke(&out, options);
    return StreamBytes(out);
}

// Returns what Peek returns: the number of bytes read, or 0 when the record is refused. The stream
// is exactly as long as the given bytes, so a count or length that claims more has nothing behind
// it.
template <class Record>
int PeekOf(Record& record, const Bytes& bytes, uint32_t options = 0) {
    crReadOnlyStream in(static_cast<int>(bytes.size()), bytes.data());
    return record.Peek(&in, options);
}

// len bytes that deflate well, starting with the stream type 0x026B.
Bytes Compressible(size_t len) {
    // The text repeats every 12 characters, so its terminating zero is never copied and deflate
    // finds long matches. The length must be at least 2, as the first two bytes are then
    // overwritten with the type, low byte first.
    Bytes bytes(len);
    for (size_t i = 0; i < len; ++i)
        bytes[i] = static_cast<uint8_t>("net message "[i % 12]);
    bytes[0] = 0x6B;
    bytes[1] = 0x02;
    return bytes;
}

Bytes Random(size_t len) {
    // The fixed seed makes every run use the same bytes, so the outcome of trying to deflate them
    // cannot vary between runs.
    std::mt19937 gen(1234);
    Bytes bytes(len);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(gen());
    return bytes;
}

// Copies the buffer as the helper holds it at that moment: deflated bytes after a compressing
// Poke, plain ones after an inflating Peek.
Bytes BufferOf(const voNetMsgStreamHelper& helper) {
    return Bytes(helper.GetStreamBuf(), helper.GetStreamBuf() + helper.GetStreamLen());
}

// ---- stream record ----

TEST(NetMsgStreamHelper, ShortStreamsTravelPlain) {
    // 200 bytes, and exactly the threshold of 255: never compressed.
    for (size_t len : {size_t(200), size_t(255)}) {
        SCOPED_TRACE(len);
        voNetMsgStreamHelper helper;
        const Bytes payload = Compressible(len);
        helper.SetStreamBuf(payload.data(), uint32_t(len));
        // The record is a 32-bit uncompressed size, a type byte, a 32-bit length and then the
        // stream. The 9 bytes of fields make a 200-byte payload a 209-byte record. A size of 0
        // goes with a stream that was not deflated.
        const Bytes expected = ExpectedBytes().U32(0).U8(0).U32(uint32_t(len)).Raw(payload).Get();
        EXPECT_EQ(Hex(PokeOf(helper)), Hex(expected));
        EXPECT_EQ(helper.GetCompressionType(), voNetMessage::kCompressionNone);
    }
}

TEST(NetMsgStreamHelper, LongStreamsAreDeflatedAfterTheirTypeAndInflatedWhenPeeked) {
    const Bytes payload = Compressible(1000);
    voNetMsgStreamHelper helper;
    helper.SetStreamBuf(payload.data(), 1000);
    const Bytes bytes = PokeOf(helper);
    EXPECT_EQ(helper.GetCompressionType(), voNetMessage::kCompressionZlib);
    EXPECT_EQ(helper.GetUncompressedSize(), 1000u);
    EXPECT_LT(helper.GetStreamLen(), 1000u);
    // An assertion rather than an expectation, because the lines below index up to byte 10: the
    // type byte sits at 4, after the size, and the stream itself starts at 9.
    ASSERT_GE(bytes.size(), 11u);
    EXPECT_EQ(bytes[4], voNetMessage::kCompressionZlib);
    EXPECT_EQ(bytes[9], 0x6B); // the stream type stays readable
    EXPECT_EQ(bytes[10], 0x02);
    // Poking again writes the same bytes: the helper stays compressed.
    EXPECT_EQ(PokeOf(helper), bytes);

    voNetMsgStreamHelper plain;
    // The result counts the bytes taken from the record, deflated as they are, and not the 1000
    // bytes they inflate to.
    EXPECT_EQ(PeekOf(plain, bytes), int(bytes.size()));
    EXPECT_EQ(plain.GetCompressionType(), voNetMessage::kCompressionNone);
    EXPECT_EQ(plain.GetStreamType(), 0x026B);
    EXPECT_EQ(BufferOf(plain), payload);

    voNetMsgStreamHelper kept;
    // On reading, this option leaves the block deflated, so type and length match those of the
    // sender's helper.
    EXPECT_EQ(PeekOf(kept, bytes, voNetMessage::kDontCompress), int(bytes.size()));
    EXPECT_EQ(kept.GetCompressionType(), voNetMessage::kCompressionZlib);
    EXPECT_EQ(kept.GetStreamLen(), helper.GetStreamLen());

    voNetMsgStreamHelper skipped;
    // Skipping still consumes the whole record, so whatever follows it in a message would be read
    // from the right place. The stream type is picked up even though no buffer is kept.
    EXPECT_EQ(PeekOf(skipped, bytes, voNetMessage::kSkipStream), int(bytes.size()));
    EXPECT_EQ(skipped.GetStreamBuf(), nullptr);
    EXPECT_EQ(skipped.GetStreamType(), 0x026B);
}

TEST(NetMsgStreamHelper, StreamsThatDoNotShrinkOrMustNotBeCompressedStayPlain) {
    struct Case {
        const char* name;
        Bytes payload;
        uint8_t startType;
        uint32_t options;
        uint8_t endType;
        uint32_t uncompressedSize;
    };
    // Each payload is above the 255-byte threshold, so length alone does not keep it plain. The
    // random one is tried and does not shrink, which leaves the failed type and its size of 300.
    // The other two are not tried, and their size stays 0.
    const Case cases[] = {
        {"random", Random(300), voNetMessage::kCompressionNone, 0, voNetMessage::kCompressionFailed,
         300},
        {"marked never", Compressible(2000), voNetMessage::kCompressionDont, 0,
         voNetMessage::kCompressionDont, 0},
        {"poked without compression", Compressible(2000), voNetMessage::kCompressionNone,
         voNetMessage::kDontCompress, voNetMessage::kCompressionNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voNetMsgStreamHelper helper;
        helper.SetStreamBuf(c.payload.data(), uint32_t(c.payload.size()));
        helper.SetCompressionType(c.startType);
        const Bytes expected = ExpectedBytes()
                                   .U32(c.uncompressedSize)
                                   .U8(c.endType)
                                   .U32(uint32_t(c.payload.size()))
                                   .Raw(c.payload)
                                   .Get();
        EXPECT_EQ(PokeOf(helper, c.options), expected);
    }
}

TEST(NetMsgStreamHelper, VersionedFormCarriesTheFieldsAsTheyAre) {
    const Bytes payload = Compressible(1000);
    voNetMsgStreamHelper helper;
    helper.SetStreamBuf(payload.data(), 1000);
    // Called for its side effect on the helper; the returned bytes are not needed.
    PokeOf(helper); // now deflated
    crRAMStream out;
    helper.WriteVersion(&out, nullptr);
    const Bytes bytes = StreamBytes(out);
    // Only the two leading little-endian words, 1 and 15, are pinned byte for byte. The fields
    // after them are checked by reading them back.
    EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.begin() + 8)), "01 00 00 00 0f 00 00 00");

    voNetMsgStreamHelper back;
    crReadOnlyStream in(int(bytes.size()), bytes.data());
    // Unlike Peek without options, this read does not inflate: the type stays zlib and the buffer
    // equals the sender's deflated one.
    EXPECT_TRUE(back.IReadVersion(&in));
    EXPECT_EQ(back.GetCompressionType(), voNetMessage::kCompressionZlib);
    EXPECT_EQ(back.GetUncompressedSize(), 1000u);
    EXPECT_EQ(BufferOf(back), BufferOf(helper));
}

TEST(NetMsgStreamHelper, MalformedRecordsAreRefusedBeforeAnythingIsSized) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Bytes deflated = [] {
        voNetMsgStreamHelper helper;
        const Bytes payload = Compressible(1000);
        helper.SetStreamBuf(payload.data(), 1000);
        return PokeOf(helper);
    }();
    // Only the stated size changes, from 1000 to 0xFFFFFFFF. The block behind it is still valid,
    // so a refusal must come from the size.
    Bytes hugeSize = deflated;
    hugeSize[0] = hugeSize[1] = hugeSize[2] = 0xFF; // stated size ~4 GB
    hugeSize[3] = 0xFF;
    // The first record has two of the four length bytes, 7 bytes where the fields need 9. The
    // second claims 0xFFFFFFF0 bytes with one present. The third delivers its one byte, but a
    // stream type takes two.
    const Case cases[] = {
        {"cut inside the fields", ExpectedBytes().U32(0).U8(0).U16(5).Get()},
        {"length beyond the record", ExpectedBytes().U32(0).U8(0).U32(0xFFFFFFF0).U8(1).Get()},
        {"one byte, shorter than the stream type", ExpectedBytes().U32(0).U8(0).U32(1).U8(7).Get()},
        {"stated size no block inflates to", hugeSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refusal lines pile up over the cases, so each case compares with the count just before
        // it and expects exactly one more.
        const size_t before = RefusalLines().size();
        voNetMsgStreamHelper helper;
        EXPECT_EQ(PeekOf(helper, c.bytes), 0);
        EXPECT_EQ(RefusalLines().size(), before + 1);
    }
    // An empty stream is a record of its own: type unchanged, no buffer.
    voNetMsgStreamHelper empty;
    // The 9 bytes of fields are consumed, which sets an accepted empty stream apart from a
    // refusal, whose result is 0.
    EXPECT_EQ(PeekOf(empty, ExpectedBytes().U32(0).U8(0).U32(0).Get()), 9);
    EXPECT_EQ(empty.GetStreamType(), -1);
}

// A peer's stream may state a size that its block does inflate to and still
// ask for more than any message needs (zeros deflate about a thousand to
// one): one message inflates to at most the ceiling, and a stream past it is
// refused with a line, not inflated.
TEST(NetMsgStreamHelper, NoMessageInflatesPastTheCeiling) {
    const uint32_t ceiling = voNetMsgStreamHelper::kMaxInflatedSize;
    struct Case {
        uint32_t len;
        bool inflated;
    } cases[] = {{ceiling, true}, {ceiling + 1, false}, {2 * ceiling, false}};
    // The limit is inclusive: a stream of exactly the ceiling is inflated, and one byte more is
    // refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        Bytes payload(c.len, 0);
        payload[0] = 0x6B;
        payload[1] = 0x02;
        voNetMsgStreamHelper helper;
        helper.SetStreamBuf(payload.data(), c.len);
        const Bytes bytes = PokeOf(helper);
        // If the payload travelled plain, the read below would never reach the inflating path and
        // the case would prove nothing.
        ASSERT_EQ(helper.GetCompressionType(), voNetMessage::kCompressionZlib);
        ASSERT_LT(bytes.size(), size_t(c.len / 500)) << "within the ratio a block allows";

        const size_t before = RefusalLines().size();
        voNetMsgStreamHelper read;
        if (c.inflated) {
            EXPECT_EQ(PeekOf(read, bytes), int(bytes.size()));
            EXPECT_EQ(read.GetCompressionType(), voNetMessage::kCompressionNone);
            EXPECT_EQ(read.GetStreamLen(), c.len);
            EXPECT_EQ(RefusalLines().size(), before);
        } else {
            EXPECT_EQ(PeekOf(read, bytes), 0);
            EXPECT_NE(read.GetStreamLen(), c.len) << "nothing was inflated";
            EXPECT_EQ(RefusalLines().size(), before + 1);
        }
    }
}

// ---- object records ----

TEST(NetMsgObjectHelper, SetFromKeyTakesTheWholeIdentityOfANamedKey) {
    TestResMgrScope mgr;
    voUoid uoid(voLocation(0x21, 4), 0x0001, "Door");
    uoid.SetObjectID(3);
    uoid.SetClone(9, 2);
    const voKey named = mgr->AddKey(uoid);
    voUoid unnamedId(voLocation(0x22), 0x0001, "");
    const voKey unnamed = mgr->AddKey(unnamedId);

    voNetMsgObjectHelper helper;
    // The refused keys come before the accepted one, so the comparison with a default uoid shows
    // that a refusal leaves the helper untouched.
    EXPECT_FALSE(helper.SetFromKey(voKey()));
    EXPECT_FALSE(helper.SetFromKey(unnamed));
    EXPECT_EQ(helper.GetUoid(), voUoid());
    EXPECT_TRUE(helper.SetFromKey(named));
    EXPECT_EQ(helper.GetUoid(), uoid);
    EXPECT_EQ(helper.GetObjectName(), "Door");
    EXPECT_EQ(helper.GetPageID(), voLocation(0x21, 4));

    voNetMsgObjectHelper back;
    EXPECT_GT(PeekOf(back, PokeOf(helper)), 0);
    EXPECT_EQ(back.GetUoid(), uoid);
}

TEST(NetMsgListHelpers, CountsBeyondTheRecordAreRefusedAndNegativeCountsReadEmpty) {
    voNetMsgObjectListHelper objects;
    EXPECT_EQ(PeekOf(objects, ExpectedBytes().U16(0x7FFF).U8(0).Get()), 0);
    EXPECT_EQ(objects.GetNumObjects(), 0u);
    // The 16-bit count is signed: 0x8001 is -32767, which reads as an empty list after 2 bytes,
    // while 0x7FFF is a real count that one following byte cannot satisfy.
    EXPECT_EQ(PeekOf(objects, ExpectedBytes().U16(0x8001).Get()), 2);
    EXPECT_EQ(objects.GetNumObjects(), 0u);

    voNetMsgMemberListHelper members;
    EXPECT_EQ(PeekOf(members, ExpectedBytes().U16(0x7FFF).U32(0).Get()), 0);
    EXPECT_EQ(PeekOf(members, ExpectedBytes().U16(0xFFFF).Get()), 2);
    EXPECT_EQ(members.GetNumMembers(), 0u);

    voNetMsgReceiversListHelper receivers;
    // Here the count is one unsigned byte, so 255 is not negative. It needs 255 x 4 = 1020 bytes
    // and only 4 follow.
    EXPECT_EQ(PeekOf(receivers, ExpectedBytes().U8(255).U32(1).Get()), 0);
    EXPECT_EQ(receivers.GetNumReceivers(), 0u);
}

TEST(NetMsgObjectListHelper, RoundTripsItsObjectsInOrder) {
    voNetMsgObjectListHelper list;
    for (const char* name : {"A", "Bee", "Sea"}) {
        auto* helper = new voNetMsgObjectHelper;
        helper->SetUoid(voUoid(voLocation(0x40), 2, name));
        list.AddObject(helper);
    }
    const Bytes bytes = PokeOf(list);
    // The low byte of the 16-bit count.
    EXPECT_EQ(bytes[0], 3);
    voNetMsgObjectListHelper back;
    EXPECT_EQ(PeekOf(back, bytes), int(bytes.size()));
    ASSERT_EQ(back.GetNumObjects(), 3u);
    EXPECT_EQ(back.GetObject(1)->GetObjectName(), "Bee");
    // Peeking again replaces the list rather than adding to it.
    EXPECT_EQ(PeekOf(back, bytes), int(bytes.size()));
    EXPECT_EQ(back.GetNumObjects(), 3u);
}

// ---- members ----

TEST(NetMsgMemberListHelper, KeyAndAccountNeverLeaveInAMemberList) {
    voNetMsgMemberListHelper list;
    auto* member = new voNetMsgMemberInfoHelper;
    member->SetFlags(0x10);
    member->SetAvatarUoid(voUoid(voLocation(0x50), 1, "Avatar"));
    voClientGuid* guid = member->GetClientGuid();
    guid->SetAccountUUID(voUUID("00000000-0000-0000-0000-000000000001"));
    guid->SetPlayerID(1234);
    guid->SetPlayerName("Ann");
    guid->SetClientKey("secret");
    // Each of the four setters raised one bit. Poking clears 0x0401, the account and the client
    // key, and 0x0443 becomes 0x0042, the player's ID and name.
    ASSERT_EQ(guid->GetFlags(), 0x0443);
    list.AddMember(member);

    const Bytes expected =
        ExpectedBytes().U16(1).U32(0x10).U16(0x0042).U32(1234).MsgStr("Ann").Get();
    const Bytes bytes = PokeOf(list);
    // Only the front of the record is compared; the avatar's uoid follows it and is checked
    // through the round trip.
    EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.begin() + long(expected.size()))), Hex(expected));
    // The caller's own guid is changed, so account and key are gone from the member after the
    // first Poke.
    EXPECT_EQ(guid->GetFlags(), 0x0042); // stripped in place

    voNetMsgMemberListHelper back;
    EXPECT_EQ(PeekOf(back, bytes), int(bytes.size()));
    ASSERT_EQ(back.GetNumMembers(), 1u);
    EXPECT_EQ(back.GetMember(0)->GetFlags(), 0x10u);
    EXPECT_EQ(back.GetMember(0)->GetClientGuid()->GetPlayerName(), "Ann");
    EXPECT_EQ(back.GetMember(0)->GetAvatarUoid().GetObjectName(), "Avatar");
}

// ---- receivers ----

TEST(NetMsgReceiversListHelper, PokesACountByteAndTheIds) {
    voNetMsgReceiversListHelper list;
    list.AddReceiverPlayerID(5);
    list.AddReceiverPlayerID(6);
    EXPECT_EQ(Hex(PokeOf(list)), "02 05 00 00 00 06 00 00 00");
    voNetMsgReceiversListHelper back;
    EXPECT_EQ(PeekOf(back, PokeOf(list)), 9);
    EXPECT_EQ(back.GetNumReceivers(), 2u);
    EXPECT_EQ(back.GetReceiverPlayerID(1), 6u);
    // Removal closes the gap: 6 moves from index 1 to index 0.
    EXPECT_TRUE(back.RemoveReceiverPlayerID(5));
    EXPECT_FALSE(back.RemoveReceiverPlayerID(5));
    EXPECT_EQ(back.GetReceiverPlayerID(0), 6u);
}

TEST(NetMsgReceiversListHelper, MoreThanTheCountByteSaysIsRefusedNotWrapped) {
    voNetMsgReceiversListHelper list;
    for (uint32_t id = 1; id <= 255; ++id)
        list.AddReceiverPlayerID(id);
    EXPECT_EQ(PokeOf(list).size(), 1u + 255 * 4);
    list.AddReceiverPlayerID(256);
    const size_t before = RefusalLines().size();
    crRAMStream out;
    // Poke is called directly because PokeOf drops its result. A 256th ID would wrap the count
    // byte to 0, so the list is refused before a single byte is written.
    EXPECT_EQ(list.Poke(&out, 0), 0);
    EXPECT_EQ(out.GetEOF(), 0u);
    EXPECT_EQ(RefusalLines().size(), before + 1);
}

// ---- creatable holder ----

TEST(NetMsgCreatableHelper, ReleasesOnlyWhatItWasToldItMade) {
    auto* borrowed = new voNetMsgObjectHelper;
    {
        voNetMsgCreatableHelper holder;
        holder.SetObject(borrowed);
        EXPECT_EQ(static_cast<voCreatable*>(holder), borrowed);
    }
    // Without the second argument the holder takes no ownership, so the creator's single reference
    // survives it.
    EXPECT_EQ(borrowed->RefCnt(), 1);
    // Raises the count to 2, so that the holder's release leaves 1 and the object can still be
    // queried.
    borrowed->Ref();
    {
        voNetMsgCreatableHelper holder;
        holder.SetObject(borrowed, true); // takes the extra reference
    }
    EXPECT_EQ(borrowed->RefCnt(), 1);
    borrowed->UnRef();
}

} // namespace
