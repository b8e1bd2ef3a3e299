/*
 * Checks the tagged value type, the named variable built on it and its creatable wrapper at byte
 * level. A table pairs each kind with its exact record and text, and one loop writes, reads back
 * and compares every row. Further tests cover unknown kinds, truncated records, Reset and
 * conversions at the edges of their ranges. The last two show the value record inside a larger
 * one: after a name in voGenericVar, and bare in voCreatableGenericValue.
 */
#include "NetTestSupport.h"
#include "support/RecordBytes.h"
#include "support/UserData.h"

#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voGenericVar.h"
#include "vnNetCommon/vnNetCommonCreatable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

using nettest::ReadView;
using test::RefusalLines;
using test::StreamBytes;
using Bytes_t = std::vector<uint8_t>;

namespace {

Bytes_t WriteValue(const voGenericType& value) {
    crRAMStream stream;
    value.Write(&stream);
    return StreamBytes(stream);
}

// One row of the table: set puts the value into a fresh object, and bytes is the whole record,
// including the leading kind byte. A new kind needs its setter, record and text here to be covered
// by the round trip.
struct ValueCase {
    const char* name;
    std::function<void(voGenericType&)> set;
    uint8_t type;
    Bytes_t bytes;
    const char* text; // ToString of the value
};

// Multi-byte values go low byte first. For "ab" the kind byte 3 is followed by the length word
// 0xF002, then 'a' (0x61) inverted to 0x9E and 'b' (0x62) inverted to 0x9D.
const std::vector<ValueCase>& ValueCases() {
    static const std::vector<ValueCase> cases = {
        {"none", [](voGenericType&) {}, voGenericType::kNone, {0xFF}, ""},
        {"int",
         [](voGenericType& v) { v.SetInt(-2); },
         voGenericType::kInt,
         {0x00, 0xFE, 0xFF, 0xFF, 0xFF},
         "-2"},
        {"float",
         [](voGenericType& v) { v.SetFloat(1.5f); },
         voGenericType::kFloat,
         {0x01, 0x00, 0x00, 0xC0, 0x3F},
         "1.5"},
        {"bool",
         [](voGenericType& v) { v.SetBool(true); },
         voGenericType::kBool,
         {0x02, 0x01},
         "true"},
        // Safe string: length word with the top four bits set, bytes inverted.
        {"string",
         [](voGenericType& v) { v.SetString("ab"); },
         voGenericType::kString,
         {0x03, 0x02, 0xF0, 0x9E, 0x9D},
         "ab"},
        {"char", [](voGenericType& v) { v.SetChar('x'); }, voGenericType::kChar, {0x04, 0x78}, "x"},
        {"any",
         [](voGenericType& v) { v.SetAny("z"); },
         voGenericType::kAny,
         {0x05, 0x01, 0xF0, 0x85},
         "z"},
        {"uint",
         [](voGenericType& v) { v.SetUInt(0xDEADBEEF); },
         voGenericType::kUInt,
         {0x06, 0xEF, 0xBE, 0xAD, 0xDE},
         "3735928559"},
        {"double",
         [](voGenericType& v) { v.SetDouble(2.0); },
         voGenericType::kDouble,
         {0x07, 0, 0, 0, 0, 0, 0, 0, 0x40},
         "2"},
    };
    return cases;
}

} // namespace

TEST(voGenericType, EachKindWritesItsRecordAndReadsItBack) {
    for (const ValueCase& c : ValueCases()) {
        SCOPED_TRACE(c.name);
        voGenericType value;
        c.set(value);
        EXPECT_EQ(WriteValue(value), c.bytes);

        ReadView view(c.bytes);
        voGenericType back;
        back.SetInt(99); // whatever it held before
        ASSERT_TRUE(back.Read(view.Get()));
        // Nothing may be left over, or whatever follows this value in a longer record would be
        // read from the wrong place.
        EXPECT_EQ(view->GetSizeLeft(), 0u);
        EXPECT_EQ(back.GetType(), c.type);
        EXPECT_EQ(back.ToString(), ST::string(c.text));
    }
}

TEST(voGenericType, UnknownKindCarriesOnlyItsKindByte) {
    // Kind 9 is read successfully although it has no row in the table. The 0xAA after it stays
    // unread, which is why one byte is left.
    ReadView view({0x09, 0xAA});
    voGenericType value;
    ASSERT_TRUE(value.Read(view.Get()));
    EXPECT_EQ(value.GetType(), 9);
    EXPECT_EQ(view->GetSizeLeft(), 1u);
    EXPECT_EQ(WriteValue(value), Bytes_t{0x09});
}

// Each record stops inside a different part: before the kind byte, within a fixed-size payload,
// within the length word, or within the text. The last one announces five characters and holds
// one. Each must return false and log exactly one line.
TEST(voGenericType, TruncatedRecordsAreRefusedWithoutReadingPastTheEnd) {
    const std::vector<std::pair<const char*, Bytes_t>> cases = {
        {"empty", {}},
        {"short int", {0x00, 0x01, 0x02}},
        {"short double", {0x07, 1, 2, 3, 4, 5, 6, 7}},
        {"short bool", {0x02}},
        {"string without its length", {0x03, 0x02}},
        {"string longer than the record", {0x03, 0x05, 0xF0, 0x9E}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const size_t before = RefusalLines().size();
        ReadView view(bytes); // throws on a read past the end
        voGenericType value;
        EXPECT_FALSE(value.Read(view.Get()));
        EXPECT_EQ(RefusalLines().size(), before + 1);
    }
}

// Reset depends on the kind: a number goes to zero but stays a double, while a string keeps its
// text.
TEST(voGenericType, ResetZeroesTheValueAndKeepsKindAndString) {
    voGenericType number;
    number.SetDouble(3.5);
    number.Reset();
    EXPECT_EQ(number.GetType(), voGenericType::kDouble);
    EXPECT_EQ(number.ToDouble(), 0.0);

    voGenericType text;
    text.SetString("keep");
    text.Reset();
    EXPECT_EQ(text.GetType(), voGenericType::kString);
    EXPECT_EQ(text.ToString(), ST::string("keep"));
}

TEST(voGenericType, ConversionsStayInRange) {
    voGenericType v;
    v.SetString("42");
    EXPECT_EQ(v.ToInt(), 42);
    EXPECT_EQ(v.ToDouble(), 42.0);
    v.SetString("not a number");
    EXPECT_EQ(v.ToInt(), 0);
    // Out-of-range numbers clamp to the nearest limit: 1e20 gives 2147483647, and -1 as unsigned
    // gives 0, not 4294967295. NaN has no nearest limit and gives 0.
    v.SetFloat(1e20f);
    EXPECT_EQ(v.ToInt(), std::numeric_limits<int32_t>::max());
    v.SetInt(-1);
    EXPECT_EQ(v.ToUInt(), 0u);
    v.SetDouble(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(v.ToInt(), 0);
    v.SetString("TRUE");
    EXPECT_TRUE(v.ToBool());
    v.SetInt(7);
    EXPECT_EQ(v.ToString(), ST::string("7"));
    EXPECT_TRUE(v.ToBool());
}

TEST(voGenericVar, RecordIsTheNameThenTheValue) {
    voGenericVar var;
    var.SetName("n");
    var.Value().SetBool(false);
    crRAMStream stream;
    var.Write(&stream);
    // The name is a safe string as well: length word 0xF001, then 'n' (0x6E) inverted to 0x91.
    // Kind 2 and the value 0 follow.
    EXPECT_EQ(StreamBytes(stream), (Bytes_t{0x01, 0xF0, 0x91, 0x02, 0x00}));

    ReadView view(StreamBytes(stream));
    voGenericVar back;
    ASSERT_TRUE(back.Read(view.Get()));
    EXPECT_EQ(back.GetName(), ST::string("n"));
    EXPECT_EQ(back.Value().GetType(), voGenericType::kBool);
    EXPECT_FALSE(back.Value().ToBool());

    // The name claims nine characters but one follows, so the read fails before it reaches a
    // value.
    ReadView badName({0x09, 0xF0, 0x91});
    EXPECT_FALSE(back.Read(badName.Get()));
}

TEST(voCreatableGenericValue, MadeByIndexAndStreamsTheBareValue) {
    voCreatable* made = voFactory::Create(voCreatableGenericValueIDX);
    ASSERT_NE(made, nullptr);
    auto* value = voCreatableGenericValue::ConvertNoRef(made);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Value().GetType(), voGenericType::kNone);
    // It answers only its own index.
    EXPECT_EQ(made->GetInterface(voCreatableGenericValueIDX), made);
    EXPECT_EQ(made->GetInterface(voReceiverIDX), nullptr);

    value->Value().SetInt(5);
    crRAMStream stream;
    value->Write(&stream, nullptr);
    // Kind 0 and the integer 5 only; unlike voGenericVar, no name comes first.
    EXPECT_EQ(StreamBytes(stream), (Bytes_t{0x00, 0x05, 0x00, 0x00, 0x00}));
    made->UnRef();
}
