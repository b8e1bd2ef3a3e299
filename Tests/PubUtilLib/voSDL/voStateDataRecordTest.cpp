/*
 * Pins down the byte layout of state records and the rules for writing and reading them. Tests
 * assemble the expected bytes by hand, compare them with what a record writes, then often feed the
 * same bytes to another record and inspect its values, flags and time stamps. A body runs in a
 * fixed order: record flags, format byte, the simple variables that are written, then the nested
 * ones. Within it, each variable's block starts with notification info and save flags, which tell
 * the reader whether a time stamp and a value follow. Since positions in a description serve as
 * indices in the stream, the descriptions and the literal bytes must change together.
 */
#include "SDLTestSupport.h"

#include "vnFactory/voFactory.h"
#include "voSDL/voSDLCreatableStub.h"

using namespace sdltest;

namespace {

// The order of the variables is part of the expected bytes. In Things, thing is index 0, when is
// 1, label is 2 and list is 3, and several tests write those numbers directly. Moving a line, or
// adding one to a description whose variables are all used, changes the bytes that are expected.
const char* const kRecordText = R"(
STATEDESC Body
{
    VERSION 1
    VAR int    a[1]
    VAR float  b[1]
}
STATEDESC Defaults
{
    VERSION 1
    VAR int    fixed[1] DEFAULT=5
    VAR int    list[]   DEFAULT=5
    VAR ageTimeOfDay tod[1]
}
STATEDESC Sub
{
    VERSION 1
    VAR int x[1]
}
STATEDESC Outer
{
    VERSION 1
    VAR $Sub fixed[2]
    VAR $Sub list[]
}
STATEDESC Things
{
    VERSION 1
    VAR creatable thing[1]
    VAR time      when[1]
    VAR string32  label[1]
    VAR int       list[]
}
)";

class voStateDataRecordTest : public SDLTest {
protected:
    void SetUp() override {
        SDLTest::SetUp();
        Parse(kRecordText);
    }

    // Reads body bytes into a fresh record of the description.
    static bool ReadInto(voStateDataRecord& rec, const Bytes& bytes, uint32_t options = 0,
                         float timeConvert = 0.f) {
        auto stream = StreamOf(bytes);
        // The options come before the time shift in this helper, but after it in Read.
        return rec.Read(stream.get(), timeConvert, options);
    }
};

// Bytes of a simple int variable block with an empty hint.
Bytes IntBlock(uint8_t saveFlags, int32_t value) {
    Bytes out;
    AppendNoHint(out);
    // For flags 0x10 and value 7 the block is the empty hint, then 10, then 07 00 00 00. In the
    // save flags 0x04 means a time stamp follows, 0x08 same as default, 0x10 dirty, and 0x20 asks
    // the reader to stamp the value.
    Append(out, {saveFlags});
    AppendLE32(out, static_cast<uint32_t>(value));
    return out;
}

} // namespace

// The header names the description and its version so that a reader can pick a descriptor before
// it touches the body. Layout: two flag bytes, the name, two version bytes.
TEST_F(voStateDataRecordTest, StreamHeaderBytesAndReading) {
    voStateDataRecord rec("Body");
    crRAMStream stream;
    rec.WriteStreamHeader(&stream);
    Bytes expected;
    AppendLE16(expected, 0x8000);
    AppendSafeString(expected, "Body");
    AppendLE16(expected, 1);
    EXPECT_EQ(StreamBytes(stream), expected);

    // With an object id.
    const voUoid owner(voLocation(33), 7, "Lever");
    crRAMStream withId;
    rec.WriteStreamHeader(&withId, &owner);
    withId.Rewind();
    ST::string name;
    // Starts at a value no header can yield, so a reader that left it alone would be noticed.
    int version = -2;
    voUoid readOwner;
    ASSERT_TRUE(voStateDataRecord::ReadStreamHeader(&withId, &name, &version, &readOwner));
    EXPECT_EQ(name, "Body");
    EXPECT_EQ(version, 1);
    EXPECT_EQ(readOwner, owner);
    EXPECT_TRUE(withId.AtEnd());

    // Without the format bit: refused after the two flag bytes.
    auto old = StreamOf({0x00, 0x00, 0xF1, 0x00});
    // Filled beforehand to show that a refused read empties the name instead of leaving the
    // caller's old one.
    name = "x";
    EXPECT_FALSE(voStateDataRecord::ReadStreamHeader(old.get(), &name, &version));
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(old->GetPosition(), 2u);

    // A version of 0xFFFF reads as 65535.
    Bytes big;
    AppendLE16(big, 0x8000);
    AppendSafeString(big, "Body");
    AppendLE16(big, 0xFFFF);
    auto bigStream = StreamOf(big);
    ASSERT_TRUE(voStateDataRecord::ReadStreamHeader(bigStream.get(), &name, &version));
    // The two version bytes are taken as unsigned; a signed reading would give -1.
    EXPECT_EQ(version, 65535);

    // Cut anywhere: refused.
    for (size_t n = 0; n < expected.size(); ++n) {
        auto cut = StreamOf(Bytes(expected.begin(), expected.begin() + static_cast<ptrdiff_t>(n)));
        EXPECT_FALSE(voStateDataRecord::ReadStreamHeader(cut.get(), &name, &version)) << n;
    }
}

TEST_F(voStateDataRecordTest, BodyWithEveryVariableUsedHasNoIndices) {
    voStateDataRecord rec("Body");
    rec.FindVar("a")->Set(7);
    rec.FindVar("b")->Set(1.5f);
    rec.SetFlags(voStateDataRecord::kVolatile);

    Bytes expected;
    AppendLE16(expected, 1); // record flags
    Append(expected, {6});   // format
    // The count equals the number of variables in the description, which is how the reader knows
    // that no indices follow and that the blocks come in description order. Counts and indices
    // take one byte in a description this small.
    Append(expected, {2});   // simple count
    Bytes a = IntBlock(0x10, 7);
    expected.insert(expected.end(), a.begin(), a.end());
    AppendNoHint(expected);
    Append(expected, {0x10});
    AppendFloat(expected, 1.5f);
    // The nested count is written even when the description has no nested records, and a body
    // without it would be incomplete.
    Append(expected, {0}); // nested count
    EXPECT_EQ(BodyBytes(rec), expected);

    voStateDataRecord back("Body");
    ASSERT_TRUE(ReadInto(back, expected));
    EXPECT_EQ(back.GetFlags(), voStateDataRecord::kVolatile);
    int i = 0;
    float f = 0;
    ASSERT_TRUE(back.FindVar("a")->Get(&i));
    ASSERT_TRUE(back.FindVar("b")->Get(&f));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(back.FindVar("a")->IsUsed());
    // The stream's 0x10 is read but not taken over, so by default a value that arrives does not
    // look like a local change.
    EXPECT_FALSE(back.FindVar("a")->IsDirty()); // without kKeepDirty
}

TEST_F(voStateDataRecordTest, OneUnusedVariableMakesEveryWrittenOneCarryItsIndex) {
    voStateDataRecord rec("Body");
    rec.FindVar("b")->Set(2.f);
    Bytes expected;
    AppendLE16(expected, 0);
    // One of two variables is written, so the count no longer matches the description and b has to
    // carry its index, 1.
    Append(expected, {6, 1, 1}); // format, count 1, index 1
    AppendNoHint(expected);
    Append(expected, {0x10});
    AppendFloat(expected, 2.f);
    Append(expected, {0});
    EXPECT_EQ(BodyBytes(rec), expected);

    // Reading merges: variables the stream does not name keep their values.
    voStateDataRecord held("Body");
    // a is set before the read and is not in the stream. The reader must touch only what the
    // stream names, or a partial update would wipe the rest of the state.
    held.FindVar("a")->Set(11);
    ASSERT_TRUE(ReadInto(held, expected));
    int i = 0;
    held.FindVar("a")->Get(&i);
    EXPECT_EQ(i, 11);
}

// Index 299 does not fit in a byte. The width follows from the number of variables in the
// description, which both sides know, and not from the count actually written: the count here is
// only 1 and still takes two bytes.
TEST_F(voStateDataRecordTest, ThreeHundredVariablesUseTwoByteCountsAndIndices) {
    std::string text = "STATEDESC Wide { VERSION 1\n";
    for (int i = 0; i < 300; ++i)
        text += "VAR int v" + std::to_string(i) + "[1]\n";
    text += "}\n";
    Parse(text, "wide.sdl");
    voStateDataRecord rec("Wide");
    ASSERT_EQ(rec.GetNumVars(), 300);
    rec.GetVar(299)->Set(1);

    Bytes expected;
    AppendLE16(expected, 0);
    Append(expected, {6});
    AppendLE16(expected, 1);   // count
    // 299 is 0x012B, so the bytes are 2B 01.
    AppendLE16(expected, 299); // index
    Bytes block = IntBlock(0x10, 1);
    expected.insert(expected.end(), block.begin(), block.end());
    // The wider format applies to the nested count as well, even though it is 0.
    AppendLE16(expected, 0); // nested count
    EXPECT_EQ(BodyBytes(rec), expected);

    voStateDataRecord back("Wide");
    ASSERT_TRUE(ReadInto(back, expected));
    EXPECT_TRUE(back.GetVar(299)->IsUsed());
    EXPECT_EQ(back.GetNumUsedVars(), 1);
}

TEST_F(voStateDataRecordTest, SameAsDefaultAndVariableLengthBlocks) {
    voStateDataRecord rec("Defaults");
    rec.FindVar("fixed")->Set(5);
    voSimpleStateVariable* list = rec.FindVar("list");
    // SetUsed marks the variable for writing without making it dirty, which is why its save flags
    // are 0x00 below while those of fixed include 0x10.
    list->SetUsed(true); // empty, but used

    Bytes expected;
    AppendLE16(expected, 0);
    Append(expected, {6, 2}); // two of three used: indices follow
    // Index 0, for fixed. Its value equals the default 5, so the block ends after the save flags
    // and the reader has to supply the value from its own description.
    Append(expected, {0});
    AppendNoHint(expected);
    Append(expected, {0x08 | 0x10}); // same as default, dirty; no value
    Append(expected, {1});
    AppendNoHint(expected);
    Append(expected, {0x00});
    // A variable-length block gives its element count in four bytes ahead of the elements. With a
    // count of 0 nothing follows, and the reader still marks the list as used.
    AppendLE32(expected, 0); // variable length: never same as default
    Append(expected, {0});
    EXPECT_EQ(BodyBytes(rec), expected);

    // A same-as-default block sets the reader's value from the defaults.
    voStateDataRecord back("Defaults");
    // Holds 9 beforehand, so that the 5 read back must have been put there by the same-as-default
    // flag.
    back.FindVar("fixed")->Set(9);
    ASSERT_TRUE(ReadInto(back, expected));
    int i = 0;
    back.FindVar("fixed")->Get(&i);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(back.FindVar("list")->GetCount(), 0);
    EXPECT_TRUE(back.FindVar("list")->IsUsed());
}

TEST_F(voStateDataRecordTest, AgeTimeOfDayWritesNoValue) {
    voStateDataRecord rec("Defaults");
    // The age time of day takes no value from Set; a read block makes it used.
    Bytes block;
    // No notification info, then the dirty flag, and nothing more. An ordinary variable would need
    // value bytes here; for the time of day the block is complete.
    Append(block, {0, 0x10});
    voSimpleStateVariable* tod = rec.FindVar("tod");
    auto stream = StreamOf(block);
    ASSERT_TRUE(tod->ReadData(stream.get(), 0.f, 0));
    EXPECT_TRUE(tod->IsUsed());

    crRAMStream out;
    ASSERT_TRUE(tod->WriteData(&out, 0.f, voSDL::kSkipNotificationInfo));
    // Zero equals a fresh variable without defaults: same as default.
    EXPECT_EQ(StreamBytes(out), (Bytes{0, 0x08}));
}

TEST_F(voStateDataRecordTest, SaveFlagsFollowTheWriteOptions) {
    struct Case {
        uint32_t fOptions;
        bool fDirty;   // the variable's own dirty flag
        int fValue;    // 5 is its default
        uint8_t fSave; // expected save-flags byte
    };
    // With no options the variable's own dirty flag is copied. kDontWriteDirtyFlag suppresses it,
    // but kMakeDirty still wins over that. kDirtyNonDefaults goes by the value: 7 becomes dirty,
    // while 5 is only marked as same as default. kTimeStampOnRead leaves the stamping to the
    // reader and so writes no stamp, whereas the last two options put one in the stream.
    const Case cases[] = {
        {0, true, 7, 0x10},
        {0, false, 7, 0x00},
        {voSDL::kDontWriteDirtyFlag, true, 7, 0x00},
        {voSDL::kDontWriteDirtyFlag | voSDL::kMakeDirty, false, 7, 0x10},
        {voSDL::kDirtyNonDefaults, false, 7, 0x10},
        {voSDL::kDirtyNonDefaults, false, 5, 0x08},
        {voSDL::kDirtyNonDefaults | voSDL::kDontWriteDirtyFlag, true, 5, 0x08},
        {voSDL::kTimeStampOnRead, false, 7, 0x20},
        {voSDL::kWriteTimeStamps, false, 7, 0x04},
        {voSDL::kTimeStampOnWrite, false, 7, 0x04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fOptions);
        voStateDataRecord rec("Defaults");
        voSimpleStateVariable* var = rec.FindVar("fixed");
        var->Set(c.fValue);
        // Has to come after Set, which marks the variable dirty by itself.
        var->SetDirty(c.fDirty);
        crRAMStream out;
        ASSERT_TRUE(var->WriteData(&out, 0.f, c.fOptions | voSDL::kSkipNotificationInfo));
        const Bytes bytes = StreamBytes(out);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 0); // skipped notification info
        // The save flags are the second byte only because skipped notification info shrinks to a
        // single zero byte.
        EXPECT_EQ(bytes[1], c.fSave);
    }
}

TEST_F(voStateDataRecordTest, TimeStampsOnWriteAndOnRead) {
    voStateDataRecord rec("Body");
    voSimpleStateVariable* a = rec.FindVar("a");
    a->Set(3);
    voUnifiedTime stamp;
    stamp.SetSecs(1000);
    stamp.SetMicros(250);
    a->TimeStamp(stamp);

    Bytes expected;
    AppendNoHint(expected);
    // 0x04 announces the eight stamp bytes that follow, seconds and then microseconds, ahead of
    // the value. A reader that ignored the flag would take 1000 for the value.
    Append(expected, {0x10 | 0x04});
    AppendLE32(expected, 1000);
    AppendLE32(expected, 250);
    AppendLE32(expected, 3);
    crRAMStream out;
    ASSERT_TRUE(a->WriteData(&out, 0.f, voSDL::kWriteTimeStamps));
    EXPECT_EQ(StreamBytes(out), expected);

    // kTimeStampOnWrite stamps the variable itself.
    crRAMStream now;
    ASSERT_TRUE(a->WriteData(&now, 0.f, voSDL::kTimeStampOnWrite));
    // Writing with this option changes the variable that is written: the current time replaces the
    // stamp of 1000 seconds, so a write is not always free of side effects.
    EXPECT_GT(a->GetTimeStamp().GetSecs(), 1000);

    // The reader takes the stream's time stamp.
    voStateDataRecord back("Body");
    auto in = StreamOf(expected);
    // No read option is needed for this; the 0x04 in the save flags alone makes the reader take
    // the stamp.
    ASSERT_TRUE(back.FindVar("a")->ReadData(in.get(), 0.f, 0));
    EXPECT_EQ(back.FindVar("a")->GetTimeStamp(), stamp);

    // A dirty value that asks to be stamped on arrival gets the current
    // time, unless the manager disallows it.
    Bytes want;
    AppendNoHint(want);
    // 0x20 carries no time of its own, so the value follows the flags directly and the stamp comes
    // from the reader's clock.
    Append(want, {0x10 | 0x20});
    AppendLE32(want, 4);
    voStateDataRecord stamped("Body");
    auto wantStream = StreamOf(want);
    ASSERT_TRUE(stamped.FindVar("a")->ReadData(wantStream.get(), 0.f, voSDL::kTimeStampOnRead));
    EXPECT_FALSE(stamped.FindVar("a")->GetTimeStamp().AtEpoch());

    // The manager's flag overrides both the request in the stream and the reader's option. The
    // value is still read; only the stamp stays at the epoch.
    voSDLMgr::GetInstance()->SetBehaviorFlags(voSDL::kDisallowTimeStamping);
    voStateDataRecord unstamped("Body");
    auto wantStream2 = StreamOf(want);
    ASSERT_TRUE(unstamped.FindVar("a")->ReadData(wantStream2.get(), 0.f, voSDL::kTimeStampOnRead));
    EXPECT_TRUE(unstamped.FindVar("a")->GetTimeStamp().AtEpoch());
}

TEST_F(voStateDataRecordTest, OlderValueNeverReplacesANewerOne) {
    voStateDataRecord held("Body");
    voUnifiedTime newer;
    newer.SetSecs(2000);
    held.FindVar("a")->Set(1);
    held.FindVar("a")->TimeStamp(newer);

    // An older a, then b: a keeps its value, b is still read.
    voStateDataRecord incoming("Body");
    voUnifiedTime older;
    older.SetSecs(1000);
    incoming.FindVar("a")->Set(99);
    incoming.FindVar("a")->TimeStamp(older);
    incoming.FindVar("b")->Set(4.f);
    incoming.FindVar("b")->TimeStamp(older);
    // Without this option the blocks would hold no stamps and the reader would have nothing to
    // compare.
    const Bytes bytes = BodyBytes(incoming, voSDL::kWriteTimeStamps);

    ASSERT_TRUE(ReadInto(held, bytes));
    int i = 0;
    float f = 0;
    held.FindVar("a")->Get(&i);
    held.FindVar("b")->Get(&f);
    // 1000 is older than 2000, so 99 is dropped, yet its bytes still have to be consumed or b
    // would be read from the wrong place. b was never stamped in the held record, so for it a
    // stamp of 1000 is newer and 4 is taken.
    EXPECT_EQ(i, 1);
    EXPECT_EQ(held.FindVar("a")->GetTimeStamp(), newer);
    EXPECT_EQ(f, 4.f);
}

TEST_F(voStateDataRecordTest, OlderVariableLengthValueLeavesTheHeldElements) {
    voStateDataRecord held("Things");
    voSimpleStateVariable* list = held.FindVar("list");
    list->Alloc(3);
    for (int i = 0; i < 3; ++i)
        list->Set(i + 1, i);
    voUnifiedTime newer;
    newer.SetSecs(2000);
    // The stamp goes on last because Alloc puts it back to the epoch.
    list->TimeStamp(newer);

    voStateDataRecord incoming("Things");
    incoming.FindVar("list")->Alloc(1);
    incoming.FindVar("list")->Set(42, 0);
    voUnifiedTime older;
    older.SetSecs(1000);
    incoming.FindVar("list")->TimeStamp(older);
    incoming.FindVar("label")->Set("after");
    ASSERT_TRUE(ReadInto(held, BodyBytes(incoming, voSDL::kWriteTimeStamps)));

    // The incoming count of 1 must not be applied before the stamps are compared, since Alloc
    // would already have cleared the three held elements.
    ASSERT_EQ(list->GetCount(), 3);
    int value = 0;
    list->Get(&value, 2);
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(list->IsUsed());
    ST::string label;
    // Every variable is judged by its own stamp, so refusing the list does not hold back the label
    // from the same body.
    held.FindVar("label")->Get(&label);
    EXPECT_EQ(label, "after");

    // A newer one replaces the elements and the count.
    voUnifiedTime newest;
    newest.SetSecs(3000);
    incoming.FindVar("list")->TimeStamp(newest);
    ASSERT_TRUE(ReadInto(held, BodyBytes(incoming, voSDL::kWriteTimeStamps)));
    ASSERT_EQ(list->GetCount(), 1);
    list->Get(&value, 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(list->GetTimeStamp(), newest);
}

TEST_F(voStateDataRecordTest, DirtyFlagOnReadFollowsTheReadOptions) {
    voStateDataRecord dirty("Defaults");
    dirty.FindVar("fixed")->Set(7);
    const Bytes bytes = BodyBytes(dirty);
    voStateDataRecord clean("Defaults");
    clean.FindVar("fixed")->Set(5);
    clean.FindVar("fixed")->SetDirty(false);
    // Still written although it is clean, since a plain write goes by the used flag. The two
    // bodies differ in their save flags: 0x10 and a value of 7 in the first, 0x08 and no value
    // here.
    const Bytes defaultBytes = BodyBytes(clean);

    struct Case {
        const Bytes* fBytes;
        uint32_t fOptions;
        bool fDirty;
    };
    // By default a read leaves the variable clean. kKeepDirty takes the flag from the stream,
    // kMakeDirty sets it whatever the stream says, and kDirtyNonDefaults decides by value, so 7 is
    // dirty and the default 5 is not.
    const Case cases[] = {
        {&bytes, 0, false},
        {&bytes, voSDL::kKeepDirty, true},
        {&defaultBytes, voSDL::kKeepDirty, false},
        {&defaultBytes, voSDL::kMakeDirty, true},
        {&bytes, voSDL::kDirtyNonDefaults, true},
        {&defaultBytes, voSDL::kDirtyNonDefaults, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fOptions);
        voStateDataRecord rec("Defaults");
        ASSERT_TRUE(ReadInto(rec, *c.fBytes, c.fOptions));
        EXPECT_TRUE(rec.FindVar("fixed")->IsUsed());
        EXPECT_EQ(rec.FindVar("fixed")->IsDirty(), c.fDirty);
    }
}

TEST_F(voStateDataRecordTest, HintTravelsInTheNotificationBlock) {
    voStateDataRecord rec("Body");
    rec.FindVar("a")->Set(1);
    rec.FindVar("a")->GetNotificationInfo().SetHintString("opened by lever");
    const Bytes bytes = BodyBytes(rec);

    voStateDataRecord back("Body");
    ASSERT_TRUE(ReadInto(back, bytes));
    EXPECT_EQ(back.FindVar("a")->GetNotificationInfo().GetHintString(), "opened by lever");

    voStateDataRecord skipped("Body");
    // On reading, the option drops the hint but still has to step over its bytes, because the
    // writer did include them.
    ASSERT_TRUE(ReadInto(skipped, bytes, voSDL::kSkipNotificationInfo));
    EXPECT_TRUE(skipped.FindVar("a")->GetNotificationInfo().GetHintString().empty());

    // Written without the block: one zero byte.
    Bytes expected;
    AppendLE16(expected, 0);
    // Format 6, count 1, index 0, the zero byte in place of the hint, save flags, the value 1 in
    // four bytes, and a nested count of 0.
    Append(expected, {6, 1, 0, 0, 0x10, 1, 0, 0, 0, 0});
    EXPECT_EQ(BodyBytes(rec, voSDL::kSkipNotificationInfo), expected);
}

TEST_F(voStateDataRecordTest, NestedRecordsBytes) {
    voStateDataRecord rec("Outer");
    voSDStateVariable* fixed = rec.FindSDVar("fixed");
    voSDStateVariable* list = rec.FindSDVar("list");
    ASSERT_EQ(fixed->GetCount(), 2);
    ASSERT_EQ(list->GetCount(), 0);
    // Setting a value inside record 1 is enough to make that record, the nested variable and the
    // outer record count as used. Record 0 stays unused.
    fixed->GetStateDataRecord(1)->FindVar("x")->Set(4);
    list->Resize(1);
    list->GetStateDataRecord(0)->FindVar("x")->Set(9);

    // Builds a complete body for one Sub record, with record flags, format byte and nested count
    // of its own. x is the only variable and is used, so it needs no index.
    auto subBody = [](int32_t x) {
        Bytes b;
        AppendLE16(b, 0);
        Append(b, {6, 1});
        Bytes block = IntBlock(0x10, x);
        b.insert(b.end(), block.begin(), block.end());
        Append(b, {0});
        return b;
    };
    Bytes expected;
    AppendLE16(expected, 0);
    Append(expected, {6, 0, 2}); // no simple variables, both nested used
    AppendNoHint(expected);
    // The index rule applies here too: one of the two records is written, so its index goes in
    // front of it. No size is written because the description fixes it at 2.
    Append(expected, {0, 1, 1}); // flags byte, one written record, its index 1
    Bytes sub4 = subBody(4);
    expected.insert(expected.end(), sub4.begin(), sub4.end());
    AppendNoHint(expected);
    Append(expected, {0});
    // A list states its size first, since the reader must resize before it can fill any record.
    // The separate count of written records that follows is 1 of 1, so no index is needed.
    AppendLE32(expected, 1); // records in the list
    Append(expected, {1});   // written, no indices
    Bytes sub9 = subBody(9);
    expected.insert(expected.end(), sub9.begin(), sub9.end());
    EXPECT_EQ(BodyBytes(rec), expected);

    voStateDataRecord back("Outer");
    ASSERT_TRUE(ReadInto(back, expected));
    ASSERT_EQ(back.FindSDVar("list")->GetCount(), 1);
    int x = 0;
    back.FindSDVar("list")->GetStateDataRecord(0)->FindVar("x")->Get(&x);
    EXPECT_EQ(x, 9);
    back.FindSDVar("fixed")->GetStateDataRecord(1)->FindVar("x")->Get(&x);
    EXPECT_EQ(x, 4);
    // Only record 1 was in the stream, so record 0 is left as it was made.
    EXPECT_FALSE(back.FindSDVar("fixed")->GetStateDataRecord(0)->IsUsed());
    // The values in rec are dirty and those in back are not, so this equality does not depend on
    // the dirty flag.
    EXPECT_TRUE(rec.IsEqualTo(back));
}

TEST_F(voStateDataRecordTest, NestedListTooLongForByteIndicesIsRefusedWhole) {
    voStateDataRecord rec("Outer");
    voSDStateVariable* list = rec.FindSDVar("list");
    list->Resize(300);
    // One used record among 300 has to be written with an index, and an index of a nested record
    // is a single byte, which ends at 255.
    list->GetStateDataRecord(280)->FindVar("x")->Set(1); // index 280 needs two bytes
    crRAMStream out;
    // A byte from earlier output. It must survive alone, which shows that the check comes before
    // the first byte of the record and leaves the caller's stream usable.
    out.WriteByte(0xAB);
    EXPECT_FALSE(rec.Write(&out));
    EXPECT_EQ(StreamBytes(out), Bytes{0xAB}); // nothing of the record was written

    // Alloc clears the used flag, so record 280 drops out of the write. The list keeps its 300
    // records; what matters is the index of those written, and 20 fits.
    list->GetStateDataRecord(280)->FindVar("x")->Alloc(); // unused again
    list->GetStateDataRecord(20)->FindVar("x")->Set(1);
    EXPECT_TRUE(rec.Write(&out));
}

TEST_F(voStateDataRecordTest, CreatableWithoutCreatorPassesThroughByteForByte) {
    constexpr uint16_t kUnknownClass = 0x0123;
    // The test means something only while no creator is registered for this class, so that is
    // checked first.
    ASSERT_EQ(voFactory::Create(kUnknownClass), nullptr);
    for (uint16_t classIndex : {kUnknownClass, uint16_t(0x7000)}) {
        SCOPED_TRACE(classIndex);
        Bytes body;
        AppendLE16(body, 0);
        Append(body, {6, 1, 0}); // one of four: index 0
        AppendNoHint(body);
        Append(body, {0x10});
        AppendLE16(body, classIndex);
        // The length lets a reader step over an object it cannot make. The five bytes after it are
        // kept as they are and written back with the same class and length.
        AppendLE32(body, 5);
        Append(body, {1, 2, 3, 4, 5});
        Append(body, {0});

        voStateDataRecord rec("Things");
        // kKeepDirty is needed for the round trip: without it the variable would be clean and the
        // save flags would be written as 0x00 instead of 0x10.
        ASSERT_TRUE(ReadInto(rec, body, voSDL::kKeepDirty));
        voCreatable* thing = rec.FindVar("thing")->GetCreatable();
        ASSERT_NE(thing, nullptr);
        EXPECT_STREQ(thing->ClassName(), "SDLCreatable");
        EXPECT_EQ(thing->ClassIndex(), classIndex);
        EXPECT_EQ(BodyBytes(rec), body);
    }
}

TEST_F(voStateDataRecordTest, CreatableWithCreatorIsMadeAndNoneKeepsIt) {
    Bytes body;
    AppendLE16(body, 0);
    Append(body, {6, 1, 0});
    AppendNoHint(body);
    Append(body, {0x10});
    AppendLE16(body, voStateDataRecord::Index()); // a registered class
    // The reader moves on by this length, not by what the object consumed. Otherwise the first 7
    // would be taken for the nested count.
    AppendLE32(body, 3);
    Append(body, {7, 7, 7}); // its reader takes none of it: the rest is skipped
    Append(body, {0});

    voStateDataRecord rec("Things");
    ASSERT_TRUE(ReadInto(rec, body));
    voCreatable* thing = rec.FindVar("thing")->GetCreatable();
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->ClassIndex(), voStateDataRecord::Index());

    // "No object" in the stream leaves the held one.
    Bytes none;
    AppendLE16(none, 0);
    Append(none, {6, 1, 0});
    AppendNoHint(none);
    Append(none, {0x10});
    // The value 0x8000 stands for no object, and neither a length nor data follows it.
    AppendLE16(none, 0x8000);
    Append(none, {0});
    ASSERT_TRUE(ReadInto(rec, none));
    // The same pointer as before: the held object is neither replaced nor deleted.
    EXPECT_EQ(rec.FindVar("thing")->GetCreatable(), thing);
}

TEST_F(voStateDataRecordTest, TimesAreShiftedByTheTimeOffset) {
    voStateDataRecord rec("Things");
    // With no game-time offset, Set stores 1000.5 unchanged, so the shift seen in the bytes comes
    // from the write alone.
    voSDL::SetGameTimeOffset(0.0);
    rec.FindVar("when")->Set(1000.5);
    Bytes shifted = BodyBytes(rec, voSDL::kSkipNotificationInfo, 10.25f);
    // header (2+1), count, index, notif 0, flags, then the time
    ASSERT_EQ(shifted.size(), 3u + 1 + 1 + 1 + 1 + 8 + 1);
    // The time starts at byte 7, after 3 + 1 + 1 + 1 + 1 bytes. 1000.5 + 10.25 = 1010.75, stored
    // as 1010 seconds and 750000 microseconds, four bytes each with the lowest first. Two bytes
    // are enough to rebuild 1010 and three for 750000.
    const uint8_t* t = &shifted[7];
    EXPECT_EQ(t[0] | (t[1] << 8), 1010);
    EXPECT_EQ(t[4] | (t[5] << 8) | (t[6] << 16), 750000);

    voStateDataRecord back("Things");
    // The reader passes the opposite shift, so 1010.75 - 10.25 gives 1000.5 again.
    ASSERT_TRUE(ReadInto(back, shifted, voSDL::kSkipNotificationInfo, -10.25f));
    double when = 0;
    back.FindVar("when")->Get(&when);
    EXPECT_NEAR(when, 1000.5, 1e-6);
}

TEST_F(voStateDataRecordTest, MalformedBodiesAreRefused) {
    voStateDataRecord good("Body");
    good.FindVar("a")->Set(1);
    const Bytes bytes = BodyBytes(good);

    Bytes wrongFormat = bytes;
    // Byte 2 is the format byte, right after the record flags. Any other version of the layout
    // could not be parsed, so it is refused there.
    wrongFormat[2] = 5;
    voStateDataRecord rec("Body");
    EXPECT_FALSE(ReadInto(rec, wrongFormat));

    // A record without a descriptor has no types to read the blocks by, so even a good body is
    // refused.
    voStateDataRecord empty;
    EXPECT_FALSE(ReadInto(empty, bytes));

    Bytes badIndex = bytes;
    // Byte 4 follows the flags (0 and 1), the format (2) and the count (3). Body has indices 0 and
    // 1, so 2 is the first one out of range.
    badIndex[4] = 2; // index of a simple variable that does not exist
    EXPECT_FALSE(ReadInto(rec, badIndex));
    EXPECT_TRUE(fNetApp.Has("ERR: Failed reading SDL, desc Body"));

    Bytes outer;
    AppendLE16(outer, 0);
    // No simple variables, then one nested variable of two, so an index follows, and 5 is beyond
    // the last valid one, 1.
    Append(outer, {6, 0, 1, 5}); // nested index 5 of 2
    voStateDataRecord nested("Outer");
    EXPECT_FALSE(ReadInto(nested, outer));
    EXPECT_TRUE(fNetApp.Has("ERR: Failed reading nested SDL, desc Outer"));

    // A variable-length count of 9999 or more.
    Bytes longList;
    AppendLE16(longList, 0);
    Append(longList, {6, 1, 3});
    Append(longList, {0, 0x10});
    AppendLE32(longList, 9999);
    voStateDataRecord things("Things");
    EXPECT_FALSE(ReadInto(things, longList));

    // Counts larger than the bytes left are refused before anything is made.
    Bytes manyStrings;
    AppendLE16(manyStrings, 0);
    Append(manyStrings, {6, 1, 3});
    Append(manyStrings, {0, 0x10});
    // 9998 is just under the limit, so the count itself passes. The int elements would need 9998 *
    // 4 = 39992 bytes and only four remain, so the read must fail before it allocates the list.
    AppendLE32(manyStrings, 9998);
    AppendLE32(manyStrings, 1);
    EXPECT_FALSE(ReadInto(things, manyStrings));
}

TEST_F(voStateDataRecordTest, UsedAndDirtyListsAndDirtyOnlyWrites) {
    voStateDataRecord rec("Body");
    rec.FindVar("a")->Set(1);
    rec.FindVar("b")->Set(2.f);
    // b stays used but is no longer dirty, which separates the two lists. For the record as a
    // whole, one dirty variable is enough.
    rec.FindVar("b")->SetDirty(false);
    std::vector<voSimpleStateVariable*> used, dirty;
    EXPECT_EQ(rec.GetUsedVars(&used), 2);
    EXPECT_EQ(rec.GetDirtyVars(&dirty), 1);
    EXPECT_EQ(dirty[0], rec.FindVar("a"));
    EXPECT_TRUE(rec.IsUsed());
    EXPECT_TRUE(rec.IsDirty());

    Bytes expected;
    AppendLE16(expected, 0);
    // A dirty-only body looks just like one in which b was never used: count 1 and index 0. The
    // reader cannot tell the two apart and simply keeps its own b.
    Append(expected, {6, 1, 0});
    Bytes block = IntBlock(0x10, 1);
    expected.insert(expected.end(), block.begin(), block.end());
    Append(expected, {0});
    EXPECT_EQ(BodyBytes(rec, voSDL::kDirtyOnly), expected);
}

TEST_F(voStateDataRecordTest, TextFromPeersDecodesLeniently) {
    // A string32 and a hint whose bytes are not UTF-8.
    Bytes body;
    AppendLE16(body, 0);
    Append(body, {6, 1, 2}); // one of four: index 2, the label
    Append(body, {0x02, 0x00});
    AppendLE16(body, 0xF002);
    // The characters of this string are stored with their bits inverted: 0x9E becomes 0x61, the
    // letter a, and 0x00 becomes 0xFF, which can never occur in UTF-8.
    Append(body, {0x9E, 0x00}); // inverted: 'a', 0xFF
    Append(body, {0x10});
    Bytes label(32, 0);
    label[0] = 'o';
    label[1] = 'k';
    // A lead byte with a zero after it instead of its second half. The text ends at that zero, and
    // the lone byte turns into one replacement character, EF BF BD in UTF-8.
    label[2] = static_cast<uint8_t>(0xC3); // a character cut in half
    body.insert(body.end(), label.begin(), label.end());
    Append(body, {0});

    voStateDataRecord rec("Things");
    ASSERT_TRUE(ReadInto(rec, body));
    ST::string text;
    ASSERT_TRUE(rec.FindVar("label")->Get(&text));
    EXPECT_EQ(text, "ok\xEF\xBF\xBD");
    EXPECT_EQ(rec.FindVar("label")->GetNotificationInfo().GetHintString(), "a\xEF\xBF\xBD");
    // The conversion to text goes through the same lenient decoding, so printing a damaged label
    // gives the same result as reading it.
    EXPECT_EQ(rec.FindVar("label")->GetAsString(0), "ok\xEF\xBF\xBD");

    // The same for a header's description name.
    Bytes header;
    AppendLE16(header, 0x8000);
    AppendLE16(header, 0xF002);
    Append(header, {0x9E, 0x00}); // inverted: 'a', 0xFF
    AppendLE16(header, 1);
    auto stream = StreamOf(header);
    ST::string name;
    int version = 0;
    ASSERT_TRUE(voStateDataRecord::ReadStreamHeader(stream.get(), &name, &version));
    EXPECT_EQ(name, "a\xEF\xBF\xBD");

    // A key whose object name is not UTF-8 is a malformed record: refused,
    // never thrown.
    Parse("STATEDESC Keyed { VERSION 1 VAR voKey k[1] }\n", "keyed.sdl");
    Bytes keyBody;
    AppendLE16(keyBody, 0);
    // k is the only variable of Keyed, so there is no index: format, count, no notification info,
    // save flags, and then the id itself.
    Append(keyBody, {6, 1, 0, 0x10});
    Append(keyBody, {0});    // unique id: no clone ids, no load mask
    AppendLE32(keyBody, 40); // location
    AppendLE16(keyBody, 0);
    AppendLE16(keyBody, 5);        // class
    AppendLE32(keyBody, 1);        // object id
    AppendLE16(keyBody, 0xF002);   // name
    Append(keyBody, {0x9E, 0x3C}); // inverted: 'a', then half a character
    Append(keyBody, {0});
    voStateDataRecord keyed("Keyed");
    // Labels, hints and description names are repaired with replacement characters, but a damaged
    // object name makes the whole read fail. The failure has to arrive as a false return, so a
    // decoding exception must not escape from Read.
    EXPECT_FALSE(ReadInto(keyed, keyBody));
}
