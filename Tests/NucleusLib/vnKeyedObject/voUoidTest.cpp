#include "vnKeyedObject/voUoid.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnKeyedObject/voFixedKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(const voUoid& uoid) {
    crRAMStream stream;
    uoid.Write(&stream);
    return Bytes(stream.GetData(), stream.GetData() + stream.GetEOF());
}

voUoid Make(const voLocation& loc, uint16_t cls, uint32_t id, const char* name,
            const voLoadMask& mask = voLoadMask::kAlways, uint32_t player = 0, uint16_t clone = 0) {
    voUoid uoid(loc, cls, ST::string(name), mask);
    uoid.SetObjectID(id);
    uoid.SetClone(player, clone);
    return uoid;
}

struct RecordCase {
    const char* what;
    voUoid written;
    Bytes bytes;
    voUoid readBack; // differs from `written` only where the load mask loses its high nibbles
};

std::vector<RecordCase> RecordCases() {
    const voLocation page(0x21);
    const voLoadMask mask(0x12, 0x34);
    const voLoadMask maskBack(0xF2, 0xF4);
    return {
        {"plain",
         Make(page, 0x0002, 4, "Ab"),
         {0x00, 0x21, 0, 0, 0, 0, 0, 0x02, 0x00, 0x04, 0, 0, 0, 0x02, 0xF0, 0xBE, 0x9D},
         Make(page, 0x0002, 4, "Ab")},
        {"clone",
         Make(page, 0x0002, 4, "Ab", voLoadMask::kAlways, 7, 5),
         {0x01, 0x21, 0,    0,    0,    0,    0,    0x02, 0x00, 0x04, 0,    0,   0,
          0x02, 0xF0, 0xBE, 0x9D, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00},
         Make(page, 0x0002, 4, "Ab", voLoadMask::kAlways, 7, 5)},
        {"load mask",
         Make(page, 0x0002, 4, "Ab", mask),
         {0x02, 0x21, 0, 0, 0, 0, 0, 0x24, 0x02, 0x00, 0x04, 0, 0, 0, 0x02, 0xF0, 0xBE, 0x9D},
         Make(page, 0x0002, 4, "Ab", maskBack)},
        {"load mask and clone",
         Make(page, 0x0002, 4, "Ab", mask, 0x01020304, 0x0506),
         {0x03, 0x21, 0,    0,    0,    0,    0,    0x24, 0x02, 0x00, 0x04, 0,    0,
          0,    0x02, 0xF0, 0xBE, 0x9D, 0x06, 0x05, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01},
         Make(page, 0x0002, 4, "Ab", maskBack, 0x01020304, 0x0506)},
        {"reserved page, empty name",
         Make(voLocation(0xFF000001, voLocation::kReserved | voLocation::kBuiltIn), 0x00A8,
              0x01000000, ""),
         {0x00, 0x01, 0x00, 0x00, 0xFF, 0x0C, 0x00, 0xA8, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0xF0},
         Make(voLocation(0xFF000001, voLocation::kReserved | voLocation::kBuiltIn), 0x00A8,
              0x01000000, "")},
        // A player id without a clone id is not a clone: nothing of it is stored.
        {"player id alone",
         Make(page, 0x0002, 4, "Ab", voLoadMask::kAlways, 9, 0),
         {0x00, 0x21, 0, 0, 0, 0, 0, 0x02, 0x00, 0x04, 0, 0, 0, 0x02, 0xF0, 0xBE, 0x9D},
         Make(page, 0x0002, 4, "Ab")},
    };
}

TEST(voUoidRecord, WritesAndReadsTheByteVectors) {
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Written(c.written), c.bytes);

        crRAMStream stream;
        stream.Write(static_cast<uint32_t>(c.bytes.size()), c.bytes.data());
        stream.Rewind();
        voUoid read = Make(voLocation(5, 1), 9, 9, "junk", voLoadMask(1, 1), 3, 3);
        ASSERT_TRUE(read.Read(&stream));
        EXPECT_EQ(read, c.readBack) << read.StringIze().c_str();
        EXPECT_EQ(read.GetLoadMask(), c.readBack.GetLoadMask());
        EXPECT_TRUE(stream.AtEnd());
    }
}

TEST(voUoidRecord, TruncatedRecordIsRefusedWithoutReadingPastTheEnd) {
    // Every prefix of a record with all optional parts ends inside a part
    // that the reader needs.
    const RecordCase full = RecordCases()[3];
    for (size_t cut = 0; cut < full.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        crReadOnlyStream stream(static_cast<int>(cut), full.bytes.data());
        voUoid read;
        EXPECT_FALSE(read.Read(&stream));
        EXPECT_LE(stream.GetPosition(), cut);
    }
}

TEST(voUoidRecord, NameCutShortReadsAsEmpty) {
    // Length word says 10 bytes, only 2 follow.
    const Bytes bytes = {0x00, 0x21, 0, 0, 0,    0,    0,    0x02, 0x00,
                         0x04, 0,    0, 0, 0x0A, 0xF0, 0xBE, 0x9D};
    crRAMStream stream;
    stream.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    stream.Rewind();
    voUoid read;
    read.SetObjectName(ST::string("old"));
    EXPECT_TRUE(read.Read(&stream));
    EXPECT_TRUE(read.GetObjectName().empty());
    EXPECT_EQ(read.GetObjectID(), 4u);
}

// A name that is not UTF-8 ("A" then a lone 0xFF, stored inverted) cannot
// be held: both forms refuse the record without throwing, and the stream
// form marks the stream failed so that whoever reads the record holding the
// id refuses it too.
TEST(voUoidRecord, NameNotUtf8IsRefusedWithoutThrowing) {
    const Bytes bytes = {0x00, 0x21, 0, 0, 0,    0,    0,    0x02, 0x00,
                         0x04, 0,    0, 0, 0x02, 0xF0, 0xBE, 0x00};
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "checked form" : "stream form");
        crRAMStream stream;
        stream.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        stream.Rewind();
        crCheckedReader reader(&stream);
        voUoid read;
        bool ok = true;
        EXPECT_NO_THROW(ok = checked ? read.Read(&reader) : read.Read(&stream));
        EXPECT_FALSE(ok);
        if (!checked) {
            EXPECT_TRUE(stream.ReadFailed());
        }
    }
}

TEST(voUoid, EqualityComparesEveryFieldButTheItinerantFlag) {
    const voUoid base =
        Make(voLocation(0x21, voLocation::kLocalOnly), 2, 4, "Name", voLoadMask(0x10, 0x20), 7, 5);
    struct Case {
        const char* what;
        voUoid other;
        bool equal;
    };
    const Case cases[] = {
        {"same", base, true},
        {"itinerant flag",
         Make(voLocation(0x21, voLocation::kLocalOnly | voLocation::kItinerant), 2, 4, "Name",
              voLoadMask(0x10, 0x20), 7, 5),
         true},
        {"other flag",
         Make(voLocation(0x21, voLocation::kLocalOnly | voLocation::kVolatile), 2, 4, "Name",
              voLoadMask(0x10, 0x20), 7, 5),
         false},
        {"page",
         Make(voLocation(0x22, voLocation::kLocalOnly), 2, 4, "Name", voLoadMask(0x10, 0x20), 7, 5),
         false},
        {"name case",
         Make(voLocation(0x21, voLocation::kLocalOnly), 2, 4, "name", voLoadMask(0x10, 0x20), 7, 5),
         false},
        {"name length",
         Make(voLocation(0x21, voLocation::kLocalOnly), 2, 4, "Name ", voLoadMask(0x10, 0x20), 7,
              5),
         false},
        {"class",
         Make(voLocation(0x21, voLocation::kLocalOnly), 3, 4, "Name", voLoadMask(0x10, 0x20), 7, 5),
         false},
        {"object id",
         Make(voLocation(0x21, voLocation::kLocalOnly), 2, 5, "Name", voLoadMask(0x10, 0x20), 7, 5),
         false},
        {"load mask",
         Make(voLocation(0x21, voLocation::kLocalOnly), 2, 4, "Name", voLoadMask(0x10, 0x21), 7, 5),
         false},
        {"clone id",
         Make(voLocation(0x21, voLocation::kLocalOnly), 2, 4, "Name", voLoadMask(0x10, 0x20), 7, 6),
         false},
        {"clone player",
         Make(voLocation(0x21, voLocation::kLocalOnly), 2, 4, "Name", voLoadMask(0x10, 0x20), 8, 5),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(base == c.other, c.equal);
        EXPECT_EQ(base != c.other, !c.equal);
    }
}

TEST(voUoid, DefaultAndInvalidate) {
    voUoid uoid = Make(voLocation(0x21), 2, 4, "Name", voLoadMask(1, 2), 7, 5);
    uoid.Invalidate();
    EXPECT_EQ(uoid, voUoid());
    EXPECT_EQ(uoid.GetLocation(), voLocation::kInvalidLoc);
    EXPECT_EQ(uoid.GetLoadMask(), voLoadMask::kAlways);
    EXPECT_FALSE(uoid.IsClone());
    EXPECT_EQ(voUoid().StringIze(), "(S:0xffffffff F:0x0 I:0 N: C:[0,0])");
    EXPECT_EQ(Make(voLocation(0x21, 4), 2, 9, "Door", voLoadMask::kAlways, 7, 5).StringIze(),
              "(S:0x21 F:0x4 I:9 N:Door C:[7,5])");
}

TEST(voLocation, ConstantsEqualityAndText) {
    EXPECT_EQ(voLocation(), voLocation::kInvalidLoc);
    EXPECT_EQ(voLocation::kInvalidLoc.GetSequenceNumber(), 0xFFFFFFFFu);
    EXPECT_EQ(voLocation::kGlobalServerLoc.GetSequenceNumber(), 0xFF000000u);
    EXPECT_EQ(voLocation::kGlobalServerLoc.GetFlags(), voLocation::kReserved);
    EXPECT_EQ(voLocation::kNormalStartLoc.GetSequenceNumber(), 33u);
    EXPECT_EQ(voLocation(33, voLocation::kItinerant), voLocation::kNormalStartLoc);
    EXPECT_NE(voLocation(33, voLocation::kBuiltIn), voLocation::kNormalStartLoc);
    // Hexadecimal with "0x", but a zero is written as "0".
    const std::pair<voLocation, const char*> texts[] = {{voLocation(0x21, 0x10), "S0x21F0x10"},
                                                        {voLocation(0x10021, 0), "S0x10021F0"},
                                                        {voLocation(0, 0), "S0F0"},
                                                        {voLocation(0, 8), "S0F0x8"},
                                                        {voLocation::kInvalidLoc, "S0xffffffffF0"}};
    for (const auto& [location, text] : texts)
        EXPECT_EQ(location.StringIze(), text);

    crRAMStream stream;
    voLocation(0x01020304, 0x0506).Write(&stream);
    const Bytes expect = {0x04, 0x03, 0x02, 0x01, 0x06, 0x05};
    EXPECT_EQ(Bytes(stream.GetData(), stream.GetData() + stream.GetEOF()), expect);
    stream.Rewind();
    voLocation read;
    read.Read(&stream);
    EXPECT_EQ(read, voLocation(0x01020304, 0x0506));
}

TEST(voLoadMask, UseAndMatchingTheCurrentMachine) {
    EXPECT_FALSE(voLoadMask().IsUsed());
    EXPECT_TRUE(voLoadMask(0xFF, 0xFE).IsUsed());
    EXPECT_EQ(voLoadMask(0x12, 0x34).GetMask(), 0x3412);

    const uint8_t quality = voLoadMask::GetGlobalQuality();
    const uint8_t cap = voLoadMask::GetGlobalCapability();

    voLoadMask::SetGlobalQuality(2);    // bit 0x4
    voLoadMask::SetGlobalCapability(5); // clamped to 1
    EXPECT_EQ(voLoadMask::GetGlobalQuality(), 0x4);
    EXPECT_EQ(voLoadMask::GetGlobalCapability(), 1);
    EXPECT_TRUE(voLoadMask(0x00, 0x04).MatchesCurrent());
    EXPECT_FALSE(voLoadMask(0x04, 0x03).MatchesCurrent());
    voLoadMask::SetGlobalCapability(0);
    EXPECT_TRUE(voLoadMask(0x04, 0x03).MatchesCurrent());
    EXPECT_TRUE(voLoadMask::kAlways.MatchesCurrent());

    voLoadMask::SetGlobalQuality(quality == 0 ? 0 : __builtin_ctz(quality));
    voLoadMask::SetGlobalCapability(cap);
}

TEST(voFixedKey, TableRowsAndTheirUniqueIds) {
    for (int i = 0; i <= kLast_Fixed_KEY; ++i)
        EXPECT_EQ(voFixedKeySeeds[i].feFixedKey, i);

    struct Row {
        voFixedKeyId id;
        const char* name;
        uint16_t cls;
    };
    const Row rows[] = {
        {kFirst_Fixed_KEY, "kFirst_Fixed_KEY", 0x0001},
        {kLOSObject_KEY, "kLOSObject_KEY", 0x00F8},
        {kGameGUIDynamicDlg_KEY, "kGameGUIDynamicDlg_KEY", 0x0000},
        {kVirtualCamera1_KEY, "kVirtualCamera_KEY", 0x009A},
        {kTakGUIGlue_KEY, "kTakGUIGlue_KEY", 0x034F},
        {kTransitionCamera_KEY, "kTransitionCamera_KEY", 0x009B},
        {kConfirmationMgr_KEY, "kConfirmationMgr_KEY", 0x013D},
        {kLast_Fixed_KEY, "kLast_Fixed_KEY", 0x0001},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const voUoid uoid(r.id);
        EXPECT_EQ(uoid.GetObjectName(), r.name);
        EXPECT_EQ(uoid.GetClassType(), r.cls);
        EXPECT_EQ(uoid.GetLocation(), voLocation::kGlobalFixedLoc);
        EXPECT_EQ(uoid.GetObjectID(), 0u);
        EXPECT_FALSE(uoid.IsClone());
        EXPECT_FALSE(uoid.GetLoadMask().IsUsed());
    }
}

} // namespace
