// The creatable list helper (kept record, compression, refused records) and
// the client identity record.

#include "voNetCommon/voCreatableListHelper.h"
#include "support/RecordBytes.h"
#include "support/UserData.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voGenericVar.h"
#include "vnNetCommon/voCreatableStream.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voClientGuid.h"
#include "voNetCommon/voNetCommonConstants.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

using namespace test;
using Bytes = ExpectedBytes;

namespace {

std::vector<uint8_t> WriteOf(voCreatable& record) {
    crRAMStream stream;
    record.Write(&stream, nullptr);
    return StreamBytes(stream);
}

// A generic value holding a text, as an item the helper owns.
voCreatableGenericValue* TextValue(const ST::string& text, bool any = false) {
    auto* value = new voCreatableGenericValue;
    if (any)
        value->Value().SetAny(text);
    else
        value->Value().SetString(text);
    return value;
}

// ---- items ----

TEST(CreatableListHelper, IntsStringsAndRemoval) {
    voCreatableListHelper list;
    list.AddInt(voNetCommon::kIntArg1, 7);
    EXPECT_EQ(list.GetInt(voNetCommon::kIntArg1), 7);
    EXPECT_EQ(list.GetInt(voNetCommon::kIntArg2), 0); // missing

    list.AddString(voNetCommon::kAgeFilename, "Minkata");
    EXPECT_EQ(list.GetString(voNetCommon::kAgeFilename), ST::string("Minkata"));

    // kAny texts parse with C prefixes; anything that is no generic value
    // gives 0.
    list.AddItem(20, TextValue("0x10", true), true);
    list.AddItem(21, TextValue("  -017zz", true), true);
    list.AddItem(22, TextValue("none", true), true);
    list.AddItem(23, new voAgeLinkStruct, true);
    EXPECT_EQ(list.GetInt(20), 16);
    EXPECT_EQ(list.GetInt(21), -15);
    EXPECT_EQ(list.GetInt(22), 0);
    EXPECT_EQ(list.GetInt(23), 0);

    // Replacing an id releases the owned item (the sanitizer sees a leak
    // otherwise); a borrowed item survives its removal.
    list.AddInt(voNetCommon::kIntArg1, 8);
    EXPECT_EQ(list.GetInt(voNetCommon::kIntArg1), 8);
    voCreatableGenericValue borrowed;
    borrowed.Value().SetInt(3);
    list.AddItem(30, &borrowed, false);
    EXPECT_EQ(list.GetInt(30), 3);
    list.RemoveItem(30);
    list.RemoveItem(31); // unknown: nothing
    EXPECT_FALSE(list.ItemExists(30));
    EXPECT_EQ(borrowed.RefCnt(), 1u);
    EXPECT_EQ(list.GetNumItems(), 6u);
}

// ---- records ----

TEST(CreatableListHelper, FreshListWritesSevenBytesAndKeepsThem) {
    voCreatableListHelper list;
    EXPECT_EQ(Hex(WriteOf(list)), "01 02 00 00 00 00 00");
    // Later writes repeat the kept record whatever changed since.
    list.AddInt(voNetCommon::kAgeLinkNode, 5);
    EXPECT_EQ(Hex(WriteOf(list)), "01 02 00 00 00 00 00");
}

TEST(CreatableListHelper, SmallBlockStaysPlainInIdOrder) {
    voCreatableListHelper list;
    list.AddInt(voNetCommon::kAgeLinkNode, 0x1234);
    list.AddString(voNetCommon::kAgeFilename, "Er");
    // Block: count, then id 12 (a text value) before id 17 (an integer).
    const Bytes block = Bytes()
                            .U16(2)
                            .U16(12)
                            .U16(voCreatableGenericValueIDX)
                            .U8(voGenericType::kString)
                            .Safe("Er")
                            .U16(17)
                            .U16(voCreatableGenericValueIDX)
                            .U8(voGenericType::kInt)
                            .U32(0x1234);
    const Bytes expected =
        Bytes().U8(0x01).U32(static_cast<uint32_t>(block.Get().size())).Raw(block.Get());
    EXPECT_EQ(Hex(WriteOf(list)), Hex(expected.Get()));

    voCreatableListHelper read;
    crRAMStream stream;
    ASSERT_TRUE(read.ReadChecked(&Fill(stream, expected), nullptr));
    EXPECT_EQ(read.GetNumItems(), 2u);
    EXPECT_EQ(read.GetInt(17), 0x1234);
    EXPECT_EQ(read.GetString(12), ST::string("Er"));
}

// A list whose item block is exactly blockSize bytes: integer items of 9
// bytes each (id, class, kind, value), then one text item of 7 bytes plus its
// length to make up the rest.
voCreatableListHelper* FillLarge(voCreatableListHelper& list, size_t blockSize) {
    uint16_t id = 0;
    size_t size = 2;
    while (size + 9 + 7 <= blockSize) {
        list.AddInt(id++, 1000);
        size += 9;
    }
    list.AddString(id, ST::string(std::string(blockSize - size - 7, 'a')));
    return &list;
}

TEST(CreatableListHelper, LargeBlockIsCompressedAndReadsBack) {
    voCreatableListHelper list;
    FillLarge(list, 300);
    const std::vector<uint8_t> written = WriteOf(list);
    ASSERT_GE(written.size(), 9u);
    EXPECT_EQ(written[0], 0x03);
    EXPECT_EQ(Hex({written.begin() + 1, written.begin() + 5}), "2c 01 00 00"); // 300
    const uint32_t compressedSize =
        written[5] | (written[6] << 8) | (written[7] << 16) | (uint32_t(written[8]) << 24);
    EXPECT_EQ(written.size(), 9u + compressedSize);
    EXPECT_LT(compressedSize, 300u);

    // The compressed bytes are a zlib stream of the plain block.
    std::vector<uint8_t> inflated(300);
    uLongf inflatedSize = inflated.size();
    ASSERT_EQ(uncompress(inflated.data(), &inflatedSize, written.data() + 9, compressedSize), Z_OK);
    EXPECT_EQ(inflatedSize, 300u);
    EXPECT_EQ(inflated[0] | (inflated[1] << 8), static_cast<int>(list.GetNumItems()));

    voCreatableListHelper read;
    crRAMStream stream;
    stream.Write(static_cast<uint32_t>(written.size()), written.data());
    stream.Rewind();
    ASSERT_TRUE(read.ReadChecked(&stream, nullptr));
    EXPECT_EQ(read.GetFlags(), 0x01);
    ASSERT_EQ(read.GetNumItems(), list.GetNumItems());
    for (const auto& [id, item] : list.GetItems()) {
        SCOPED_TRACE(id);
        EXPECT_EQ(read.GetString(id), list.GetString(id));
    }
    // Written again, the read list gives the same block, compressed anew.
    EXPECT_EQ(Hex(WriteOf(read)), Hex(written));
}

TEST(CreatableListHelper, ThresholdAndWantCompression) {
    // A block of exactly the threshold stays plain.
    voCreatableListHelper atThreshold;
    FillLarge(atThreshold, 255);
    std::vector<uint8_t> written = WriteOf(atThreshold);
    EXPECT_EQ(written[0], 0x01);
    EXPECT_EQ(written.size(), 5u + 255u);

    // Without the wish, even a large block is plain, with flags 0.
    voCreatableListHelper plain;
    plain.SetWantCompression(false);
    FillLarge(plain, 600);
    written = WriteOf(plain);
    EXPECT_EQ(written[0], 0x00);
    EXPECT_EQ(written.size(), 5u + 600u);

    // A block that does not shrink stays plain: random bytes in a stream item.
    voCreatableListHelper noisy;
    auto* bytes = new voCreatableStream;
    uint32_t seed = 12345;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245 + 12345;
        bytes->GetStream()->WriteByte(static_cast<uint8_t>(seed >> 16));
    }
    noisy.AddItem(1, bytes, true);
    written = WriteOf(noisy);
    EXPECT_EQ(written[0], 0x01);
    EXPECT_EQ(written.size(), 5u + 2u + 4u + 4u + 400u);
}

struct RefusedListCase {
    const char* name;
    Bytes record;
    const char* logText;
};

// Each refused record leaves the list empty (the old items are gone) and
// names the fault in the log.
TEST(CreatableListHelper, RefusedRecords) {
    // A compressed block whose stated size is much smaller than its data.
    std::vector<uint8_t> block(400, 0);
    block[0] = 0;
    std::vector<uint8_t> deflated(600);
    uLongf deflatedSize = deflated.size();
    ASSERT_EQ(compress(deflated.data(), &deflatedSize, block.data(), block.size()), Z_OK);
    deflated.resize(deflatedSize);

    const RefusedListCase cases[] = {
        {"header cut short", Bytes().U8(0x01).U16(0), "ends inside its header"},
        {"block larger than the bytes left", Bytes().U8(0x01).U32(0x7FFFFFFF).U16(0),
         "block size 2147483647 exceeds"},
        {"compressed size larger than the bytes left", Bytes().U8(0x03).U32(2).U32(0x40000000),
         "compressed size 1073741824 exceeds"},
        {"block size no deflate stream can give", Bytes().U8(0x03).U32(0xFFFFFFF0).U32(4).U32(0),
         "cannot come from 4 compressed bytes"},
        {"compressed block that does not inflate", Bytes().U8(0x03).U32(8).U32(3).U8(1).U8(2).U8(3),
         "does not inflate"},
        {"inflated block larger than stated",
         Bytes().U8(0x03).U32(10).U32(deflatedSize).Raw(deflated), "does not inflate"},
        {"count larger than the block", Bytes().U8(0x00).U32(2).U16(0xFFFF), "item count 65535"},
        {"item of a class the factory cannot make",
         Bytes().U8(0x00).U32(6).U16(1).U16(4).U16(0x0202), "cannot be made"},
        {"generic value cut short",
         Bytes().U8(0x00).U32(7).U16(1).U16(4).U16(voCreatableGenericValueIDX).U8(0),
         "item 4 of class 0x038c cannot be read"},
        {"item running past its block",
         Bytes().U8(0x00).U32(8).U16(1).U16(5).U16(voClientGuidIDX).U16(0x0002),
         "runs past its block"},
    };
    for (const RefusedListCase& c : cases) {
        SCOPED_TRACE(c.name);
        voCreatableListHelper list;
        list.AddInt(1, 1);
        crRAMStream stream;
        EXPECT_FALSE(list.ReadChecked(&Fill(stream, c.record), nullptr));
        EXPECT_EQ(list.GetNumItems(), 0u);
        EXPECT_NE(ResourcesLog().find(c.logText), std::string::npos) << ResourcesLog();
    }
}

TEST(CreatableListHelper, NestedAgeLinkTravelsAsAnItem) {
    voCreatableListHelper list;
    auto* link = new voAgeLinkStruct;
    link->GetAgeInfo()->SetAgeFilename("Jalak");
    list.AddItem(voNetCommon::kAgeLinkStruct, link, true);

    voCreatableListHelper read;
    crRAMStream stream;
    const std::vector<uint8_t> written = WriteOf(list);
    stream.Write(static_cast<uint32_t>(written.size()), written.data());
    stream.Rewind();
    ASSERT_TRUE(read.ReadChecked(&stream, nullptr));
    const auto* readLink = voAgeLinkStruct::ConvertNoRef(read.GetItem(voNetCommon::kAgeLinkStruct));
    ASSERT_NE(readLink, nullptr);
    EXPECT_EQ(readLink->GetAgeInfo()->GetAgeFilename(), ST::string("Jalak"));
}

// Lists nested in lists: the engine's writer nests them and the reader takes
// them back to the bound; deeper records are refused whole, however deep,
// with one line naming the bound, and cost neither stack nor a copy of the
// rest of the record per level.
TEST(CreatableListHelper, NestedListsUpToTheBound) {
    const auto nestedWritten = [](int levels) {
        auto* inner = new voCreatableListHelper;
        inner->AddInt(1, 42);
        for (int i = 1; i < levels; i++) {
            auto* outer = new voCreatableListHelper;
            outer->AddItem(7, inner, true);
            inner = outer;
        }
        const std::vector<uint8_t> bytes = WriteOf(*inner);
        inner->UnRef();
        return bytes;
    };
    {
        voCreatableListHelper read;
        crRAMStream stream;
        ASSERT_TRUE(read.ReadChecked(
            &Fill(stream, nestedWritten(voCreatableListHelper::kMaxNesting)), nullptr));
        EXPECT_TRUE(stream.AtEnd());
        const voCreatableListHelper* level = &read;
        for (int i = 1; i < voCreatableListHelper::kMaxNesting; i++) {
            level = voCreatableListHelper::ConvertNoRef(level->GetItem(7));
            ASSERT_NE(level, nullptr) << i;
        }
        EXPECT_EQ(level->GetInt(1), 42);
    }

    // Plain blocks written by hand, from the outside in: flags, block size,
    // one item (id 7, a list) and finally an empty list.
    const auto nestedByHand = [](int levels) {
        Bytes bytes;
        for (int i = 0; i < levels - 1; i++) {
            const uint32_t innerBytes = 7 + 11 * uint32_t(levels - 2 - i);
            bytes.U8(0).U32(6 + innerBytes).U16(1).U16(7).U16(voCreatableListHelperIDX);
        }
        bytes.U8(0).U32(2).U16(0);
        return bytes;
    };
    for (int levels : {voCreatableListHelper::kMaxNesting + 1, 100000}) {
        SCOPED_TRACE(levels);
        voCreatableListHelper read;
        crRAMStream stream;
        const size_t logBefore = ResourcesLog().size();
        EXPECT_FALSE(read.ReadChecked(&Fill(stream, nestedByHand(levels)), nullptr));
        EXPECT_EQ(read.GetNumItems(), 0u);
        const std::string log = ResourcesLog().substr(logBefore);
        EXPECT_NE(log.find("lists nest deeper than 16 levels"), std::string::npos) << log;
    }
    voCreatableListHelper read;
    crRAMStream stream;
    EXPECT_TRUE(read.ReadChecked(&Fill(stream, nestedByHand(3)), nullptr));
}

// ---- client identity ----

TEST(ClientGuid, PlayerIdAndNameOnly) {
    voClientGuid guid;
    guid.SetPlayerID(0x01020304);
    guid.SetPlayerName("Atrus");
    EXPECT_EQ(guid.GetFlags(), 0x0042);
    const Bytes expected = Bytes().U16(0x0042).U32(0x01020304).MsgStr("Atrus");
    EXPECT_EQ(Hex(WriteOf(guid)), Hex(expected.Get()));
}

TEST(ClientGuid, EveryPartInStreamOrder) {
    const voUUID account("11223344-5566-7788-99aa-bbccddeeff00");
    voClientGuid guid;
    guid.SetAccountUUID(account);
    guid.SetTempPlayerID(77);
    guid.SetQSALevel(2);
    guid.SetProtectedLogin(true);
    guid.SetBuildType(4);
    guid.SetPlayerName("Yeesha");
    guid.SetSrcAddr(0x0100007F);
    guid.SetSrcPort(14617);
    guid.SetReserved(true);
    guid.SetClientKey("k3y");
    EXPECT_EQ(guid.GetFlags(), 0x07FD);

    const Bytes expected = Bytes()
                               .U16(0x07FD)
                               .Raw(std::vector<uint8_t>(account.fData, account.fData + 16))
                               .U32(77)
                               .MsgStr("Yeesha")
                               .U8(2)
                               .U8(1)
                               .U8(4)
                               .U32(0x0100007F)
                               .U16(14617)
                               .U8(1)
                               .MsgStr("k3y");
    EXPECT_EQ(Hex(WriteOf(guid)), Hex(expected.Get()));

    voClientGuid read;
    crRAMStream stream;
    read.Read(&Fill(stream, expected), nullptr);
    EXPECT_EQ(stream.GetSizeLeft(), 0u);
    EXPECT_EQ(Hex(WriteOf(read)), Hex(expected.Get()));
    EXPECT_TRUE(read.HasTempPlayerID());
    EXPECT_FALSE(read.HasPlayerID());
    EXPECT_EQ(read.GetSrcPort(), 14617);
}

TEST(ClientGuid, SettersAndSharedPlayerIdField) {
    voClientGuid guid;
    guid.SetAccountUUID(voUUID()); // nil: no flag
    EXPECT_FALSE(guid.HasAccountUUID());
    guid.SetClientKey("key");
    guid.SetClientKey("");
    EXPECT_FALSE(guid.HasClientKey());
    EXPECT_TRUE(guid.GetClientKey().empty());

    // Flags 0x0006 carry one u32 into the one player-id field; the other
    // parts keep their values.
    guid.SetPlayerName("Kept");
    crRAMStream stream;
    guid.Read(&Fill(stream, Bytes().U16(0x0006).U32(99)), nullptr);
    EXPECT_EQ(stream.GetSizeLeft(), 0u);
    EXPECT_EQ(guid.GetPlayerID(), 99u);
    EXPECT_EQ(guid.GetPlayerName(), ST::string("Kept"));
    EXPECT_FALSE(guid.HasPlayerName());
}

} // namespace
