/*
 * Checks how a variable descriptor gets its type from a name, how its fields are copied, and how
 * it is written to a stream and read back. SetType turns a name into a type, an atomic type and an
 * atomic count, and the later tests start from descriptors set up that way. The stream tests pin
 * the exact bytes Write produces, then feed Read good, wrongly versioned and shortened data.
 * Descriptors and streams are made anew inside each test, so no descriptor state passes between
 * them.
 */
#include "SDLTestSupport.h"

#include "voSDL/voVarDescriptor.h"

using namespace sdltest;

namespace {

// One row of the type table: a name given to SetType and the values the descriptor must report
// afterwards.
struct TypeCase {
    const char* fName;
    voVarDescriptor::Type fType;
    voVarDescriptor::Type fAtomicType;
    // How many atomic values make up one element: rgba is 4 floats, while rgba8 is 4 bytes.
    int fAtomicCount;
};

// Rows that differ just in case, such as int and INT, show that case is ignored. QUATx shows that
// a quaternion name may carry a tail, and message yields the same type as creatable.
const TypeCase kTypeCases[] = {
    {"int", voVarDescriptor::kInt, voVarDescriptor::kInt, 1},
    {"INT", voVarDescriptor::kInt, voVarDescriptor::kInt, 1},
    {"float", voVarDescriptor::kFloat, voVarDescriptor::kFloat, 1},
    {"bool", voVarDescriptor::kBool, voVarDescriptor::kBool, 1},
    {"string32", voVarDescriptor::kString32, voVarDescriptor::kString32, 1},
    {"voKey", voVarDescriptor::kKey, voVarDescriptor::kKey, 1},
    {"VOKEY", voVarDescriptor::kKey, voVarDescriptor::kKey, 1},
    {"creatable", voVarDescriptor::kCreatable, voVarDescriptor::kCreatable, 1},
    {"message", voVarDescriptor::kCreatable, voVarDescriptor::kCreatable, 1},
    {"double", voVarDescriptor::kDouble, voVarDescriptor::kDouble, 1},
    {"time", voVarDescriptor::kTime, voVarDescriptor::kTime, 1},
    {"byte", voVarDescriptor::kByte, voVarDescriptor::kByte, 1},
    {"short", voVarDescriptor::kShort, voVarDescriptor::kShort, 1},
    {"ageTimeOfDay", voVarDescriptor::kAgeTimeOfDay, voVarDescriptor::kAgeTimeOfDay, 1},
    {"vector3", voVarDescriptor::kVector3, voVarDescriptor::kFloat, 3},
    {"Point3", voVarDescriptor::kPoint3, voVarDescriptor::kFloat, 3},
    {"rgb", voVarDescriptor::kRGB, voVarDescriptor::kFloat, 3},
    {"rgba", voVarDescriptor::kRGBA, voVarDescriptor::kFloat, 4},
    {"quaternion", voVarDescriptor::kQuaternion, voVarDescriptor::kFloat, 4},
    {"QUATx", voVarDescriptor::kQuaternion, voVarDescriptor::kFloat, 4},
    {"rgb8", voVarDescriptor::kRGB8, voVarDescriptor::kByte, 3},
    {"RGBA8", voVarDescriptor::kRGBA8, voVarDescriptor::kByte, 4},
    {"Rgba8", voVarDescriptor::kRGBA8, voVarDescriptor::kByte, 4},
    {"rgba8", voVarDescriptor::kRGBA8, voVarDescriptor::kByte, 4},
};

} // namespace

TEST(voVarDescriptor, TypeNamesGiveTypeAtomicTypeAndCount) {
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(c.fName);
        voSimpleVarDescriptor var;
        // A refused name ends the whole test here, so the rows after it are not tried.
        ASSERT_TRUE(var.SetType(c.fName));
        EXPECT_EQ(var.GetType(), c.fType);
        EXPECT_EQ(var.GetAtomicType(), c.fAtomicType);
        EXPECT_EQ(var.GetAtomicCount(), c.fAtomicCount);
        // The string comes back as it was given, not normalised: INT stays INT although its type
        // equals that of int.
        EXPECT_EQ(var.GetTypeString(), c.fName);
    }
}

TEST(voVarDescriptor, UnknownTypeNamesAreRefusedAndChangeNothing) {
    // Near misses: qua is too short for the quaternion match that accepts QUATx, and vector3x
    // shows that a tail is not accepted on other names such as vector3.
    for (const char* name : {"", "qua", "vector3x", "integer", "rgba9", "point"}) {
        SCOPED_TRACE(name);
        voSimpleVarDescriptor var;
        EXPECT_FALSE(var.SetType(name));
        EXPECT_EQ(var.GetType(), voVarDescriptor::kNone);
        EXPECT_EQ(var.GetAtomicType(), voVarDescriptor::kNone);
        // The count of a descriptor without a type is 1, not 0.
        EXPECT_EQ(var.GetAtomicCount(), 1);
        EXPECT_TRUE(var.GetTypeString().empty());
    }
}

TEST(voVarDescriptor, DollarNameIsANestedTypeOnlyForTheBase) {
    voSimpleVarDescriptor simple;
    // False does not mean unchanged here: unlike an unknown name, a dollar name still sets the
    // type to kStateDescriptor before the simple descriptor refuses it.
    EXPECT_FALSE(simple.SetType("$Door"));
    EXPECT_EQ(simple.GetType(), voVarDescriptor::kStateDescriptor);
    EXPECT_EQ(simple.GetAtomicType(), voVarDescriptor::kNone);

    voSDVarDescriptor nested;
    EXPECT_TRUE(nested.SetType("$Door"));
    EXPECT_EQ(nested.GetType(), voVarDescriptor::kStateDescriptor);
    EXPECT_EQ(nested.GetTypeString(), "$Door");
}

TEST(voVarDescriptor, CopyFromTakesTheSharedFieldsOnly) {
    voSimpleVarDescriptor from;
    from.SetType("rgb8");
    from.SetName("tint");
    from.SetDefault("1,2,3");
    from.SetCount(4);
    from.SetDisplayOptions("red");
    from.SetInternal(true);
    from.SetAlwaysNew(true);

    voSimpleVarDescriptor to;
    to.CopyFrom(&from);
    EXPECT_EQ(to.GetName(), "tint");
    EXPECT_EQ(to.GetDefault(), "1,2,3");
    EXPECT_EQ(to.GetCount(), 4);
    EXPECT_EQ(to.GetType(), voVarDescriptor::kRGB8);
    EXPECT_EQ(to.GetTypeString(), "rgb8");
    EXPECT_EQ(to.GetDisplayOptions(), "red");
    EXPECT_TRUE(to.IsInternal());
    EXPECT_TRUE(to.IsAlwaysNew());
    EXPECT_FALSE(to.IsVariableLength());
    // The atomic fields are the copier's business.
    EXPECT_EQ(to.GetAtomicType(), voVarDescriptor::kNone);
    // The source holds kByte and 3 from rgb8, yet the copy keeps the values of a new descriptor.
    EXPECT_EQ(to.GetAtomicCount(), 1);
}

class voVarDescriptorStream : public SDLTest {};

TEST_F(voVarDescriptorStream, SimpleDescriptorRoundTripsWithItsLayout) {
    voSimpleVarDescriptor var;
    var.SetType("rgba8");
    var.SetName("color");
    var.SetCount(2);
    var.SetDefault("(1,2,3,4)");
    var.SetDisplayOptions("red,hidden");
    var.SetInternal(true);

    crRAMStream stream;
    var.Write(&stream);

    Bytes expected;
    // The format version comes first, and Read checks it.
    Append(expected, {3});
    AppendSafeString(expected, "color");
    // Display options are stored as a plain 16-bit length, 10 for "red,hidden", followed by the
    // raw characters, unlike the name and the default, which are safe strings.
    AppendLE16(expected, 10);
    for (char c : std::string("red,hidden"))
        expected.push_back(static_cast<uint8_t>(c));
    AppendLE32(expected, 2);
    Append(expected, {voVarDescriptor::kRGBA8});
    AppendSafeString(expected, "(1,2,3,4)");
    AppendLE32(expected, voVarDescriptor::kInternal);
    // The simple descriptor's own part comes last: atomic count as 16 bits, then atomic type as
    // one byte.
    AppendLE16(expected, 4);
    Append(expected, {voVarDescriptor::kByte});
    EXPECT_EQ(StreamBytes(stream), expected);

    // Writing leaves the position at the end, so reading needs a rewind first.
    stream.Rewind();
    voSimpleVarDescriptor back;
    ASSERT_TRUE(back.Read(&stream));
    EXPECT_EQ(back.GetName(), "color");
    EXPECT_EQ(back.GetType(), voVarDescriptor::kRGBA8);
    EXPECT_EQ(back.GetAtomicType(), voVarDescriptor::kByte);
    EXPECT_EQ(back.GetAtomicCount(), 4);
    EXPECT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetDefault(), "(1,2,3,4)");
    EXPECT_EQ(back.GetDisplayOptions(), "red,hidden");
    EXPECT_TRUE(back.IsInternal());
}

TEST_F(voVarDescriptorStream, NestedDescriptorFindsItsDescriptionByExactVersion) {
    // The description must be known before the read, because the stream identifies it and Read
    // looks it up.
    Parse("STATEDESC Wheel { VERSION 2 VAR int spokes[1] }\n");
    voSDVarDescriptor var(Find("Wheel", 2));
    var.SetType("$Wheel");
    var.SetName("wheels");

    crRAMStream stream;
    var.Write(&stream);
    stream.Rewind();
    voSDVarDescriptor back;
    ASSERT_TRUE(back.Read(&stream));
    // The new descriptor was given no description, so this pointer can come just from the lookup
    // during Read.
    EXPECT_EQ(back.GetStateDescriptor(), Find("Wheel", 2));
    EXPECT_EQ(back.GetType(), voVarDescriptor::kStateDescriptor);
}

TEST_F(voVarDescriptorStream, OtherFormatByteIsRefusedWithAWarning) {
    crRAMStream stream;
    stream.WriteByte(4);
    stream.Rewind();
    voSimpleVarDescriptor var;
    EXPECT_FALSE(var.Read(&stream));
    // A stream of one byte would fail as too short anyway; the warning proves that the version
    // caused the refusal.
    EXPECT_TRUE(
        fNetApp.Has("WRN: SDL VarDescriptor version mismatch, read 4, should be 3 - ignoring"));
}

TEST_F(voVarDescriptorStream, DescriptorCutShortIsRefused) {
    voSimpleVarDescriptor var;
    var.SetType("int");
    var.SetName("count");
    crRAMStream stream;
    var.Write(&stream);
    const Bytes all = StreamBytes(stream);
    // Tries each proper prefix, from the empty stream to one byte short; the full length is left
    // out because it must succeed.
    for (size_t n = 0; n < all.size(); ++n) {
        auto cut = StreamOf(Bytes(all.begin(), all.begin() + static_cast<ptrdiff_t>(n)));
        voSimpleVarDescriptor back;
        EXPECT_FALSE(back.Read(cut.get())) << n;
    }
}
