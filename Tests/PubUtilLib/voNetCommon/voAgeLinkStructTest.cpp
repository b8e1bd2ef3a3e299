// The age info, spawn point and age link records: their exact bytes, the
// flag rules that decide which parts are present, the comparison of age
// instances and the conversion of the two retired spawn-point forms.

#include "voNetCommon/voAgeLinkStruct.h"
#include "support/RecordBytes.h"
#include "support/UserData.h"
#include "vnFactory/voFactory.h"
#include "voNetCommon/voAgeInfoStruct.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace test;
using Bytes = ExpectedBytes;

namespace {

// The 16 stored bytes of a UUID, in the engine's byte order.
std::vector<uint8_t> StoredBytes(const voUUID& uuid) {
    // The bytes are copied from memory unchanged, so expectations follow whatever order voUUID
    // keeps; the tests check where a UUID stands in a record, not how its text is parsed.
    return std::vector<uint8_t>(uuid.fData, uuid.fData + 16);
}

// All sixteen bytes of kGuidA differ, so a misplaced byte shows in the hex comparison. kGuidB only
// has to be different and not nil, since a nil UUID counts as none.
const voUUID kGuidA("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
const voUUID kGuidB("00000000-0000-0000-0000-000000000001");

// Writing can change the record: an age info recomputes its flags on the way. Check flags before
// calling this if the state left by a setter is what matters.
std::vector<uint8_t> WriteOf(voCreatable& record) {
    crRAMStream stream;
    record.Write(&stream, nullptr);
    return StreamBytes(stream);
}

// ---- age info ----

TEST(AgeInfoStruct, FreshRecordWritesOneZeroByte) {
    voAgeInfoStruct info;
    EXPECT_EQ(info.GetAgeLanguage(), -1);
    EXPECT_EQ(Hex(WriteOf(info)), "00");
}

TEST(AgeInfoStruct, EveryPartInFlagOrder) {
    voAgeInfoStruct info;
    info.SetAgeFilename("Teledahn");
    info.SetAgeInstanceName("Teledahn");
    info.SetAgeInstanceGuid(kGuidA);
    info.SetAgeUserDefinedName("Sam's");
    info.SetAgeSequenceNumber(7);
    // Each accented letter takes two bytes here and one on the stream, so 13 bytes in memory
    // become 11 written ones, and the length in front must count the 11.
    info.SetAgeDescription("Sam's (\xC3\xA9t\xC3\xA9)"); // Latin-1 on the stream
    info.SetAgeLanguage(3);

    // 0x7F has the seven low bits set, one for each of the seven parts that follow the flag byte.
    const Bytes expected = Bytes()
                               .U8(0x7F)
                               .MsgStr("Teledahn")
                               .MsgStr("Teledahn")
                               .Raw(StoredBytes(kGuidA))
                               .MsgStr("Sam's")
                               .U32(7)
                               .MsgStr("Sam's (\xE9t\xE9)")
                               .U32(3);
    EXPECT_EQ(Hex(WriteOf(info)), Hex(expected.Get()));

    voAgeInfoStruct read;
    crRAMStream stream;
    read.Read(&Fill(stream, expected), nullptr);
    // Nothing left over shows that the reader consumed exactly what the writer produced; a part
    // read too short would shift whatever follows this record in a larger stream.
    EXPECT_EQ(stream.GetSizeLeft(), 0u);
    EXPECT_EQ(read.GetFlags(), 0x7F);
    EXPECT_EQ(read.GetAgeDescription(), ST::string("Sam's (\xC3\xA9t\xC3\xA9)"));
    EXPECT_EQ(read.GetAgeInstanceGuid(), kGuidA);
    EXPECT_EQ(read.GetAgeSequenceNumber(), 7);
    EXPECT_EQ(read.GetAgeLanguage(), 3);
    EXPECT_EQ(Hex(WriteOf(read)), Hex(expected.Get()));
}

// Setters and UpdateFlags treat "none" differently. A setter given an empty value drops the flag
// but leaves the old content behind, and the next recomputation finds that content and raises the
// flag again. To remove a part for good, the record has to be cleared.
TEST(AgeInfoStruct, EmptySetterOnlyClearsTheFlagUntilTheNextUpdate) {
    voAgeInfoStruct info;
    info.SetAgeFilename("Garden");
    info.SetAgeFilename("");
    EXPECT_EQ(info.GetAgeFilename(), ST::string("Garden"));
    EXPECT_FALSE(info.HasAgeFilename());
    // Any write recomputes the flags from the contents.
    EXPECT_EQ(Hex(WriteOf(info)), Hex(Bytes().U8(0x01).MsgStr("Garden").Get()));
    EXPECT_TRUE(info.HasAgeFilename());

    // Sequence number 0 and language -1 mean "none": only the flag goes.
    info.SetAgeSequenceNumber(5);
    info.SetAgeSequenceNumber(0);
    EXPECT_FALSE(info.HasAgeSequenceNumber());
    EXPECT_EQ(info.GetAgeSequenceNumber(), 5);
    // The cast turns -1 into 0xFFFFFFFF, the unsigned form of the "no language" value.
    info.SetAgeLanguage(static_cast<uint32_t>(-1));
    EXPECT_FALSE(info.HasAgeLanguage());
    // A nil UUID is stored and flagged, but a write drops the flag again.
    info.SetAgeInstanceGuid(voUUID());
    EXPECT_TRUE(info.HasAgeInstanceGuid());
    info.UpdateFlags();
    EXPECT_FALSE(info.HasAgeInstanceGuid());
}

// Reading merges into the record instead of replacing it. The stream carries only flag 0x01, yet
// the flags end as 0x03, because the instance name set beforehand keeps its bit 0x02. Code that
// wants just the stream's parts must start from a fresh or cleared record.
TEST(AgeInfoStruct, ReadKeepsPartsTheStreamDoesNotCarry) {
    voAgeInfoStruct info;
    info.SetAgeInstanceName("Bevin");
    crRAMStream stream;
    info.Read(&Fill(stream, Bytes().U8(0x01).MsgStr("Neighborhood")), nullptr);
    EXPECT_EQ(info.GetAgeFilename(), ST::string("Neighborhood"));
    EXPECT_EQ(info.GetAgeInstanceName(), ST::string("Bevin"));
    EXPECT_TRUE(info.HasAgeInstanceName());
    EXPECT_EQ(info.GetFlags(), 0x03);
}

TEST(AgeInfoStruct, ClearAndCopyFrom) {
    voAgeInfoStruct info;
    info.SetAgeFilename("City");
    info.SetAgeLanguage(2);
    voAgeInfoStruct copy;
    copy.CopyFrom(&info);
    EXPECT_TRUE(copy.IsEqualTo(&info));
    // The flags are compared separately because IsEqualTo accepts a language that only one side
    // has, so it would not notice a copy that lost the language.
    EXPECT_EQ(copy.GetFlags(), info.GetFlags());
    copy.CopyFrom(&copy); // a copy from itself changes nothing
    EXPECT_EQ(copy.GetAgeFilename(), ST::string("City"));
    copy.Clear();
    EXPECT_EQ(copy.GetFlags(), 0);
    EXPECT_TRUE(copy.GetAgeFilename().empty());
    // The cleared value is -1 and not 0, because 0 is a language of its own.
    EXPECT_EQ(copy.GetAgeLanguage(), -1);
}

// One row of the comparison table: fill receives two fresh records and sets only what the row is
// about, so parts it leaves alone are absent on both sides.
struct EqualCase {
    const char* name;
    std::function<void(voAgeInfoStruct&, voAgeInfoStruct&)> fill;
    bool equal;
};

TEST(AgeInfoStruct, IsEqualToTable) {
    // The rows show an order of precedence. UUIDs present on both sides settle the result over the
    // names; with a UUID on one side at most, the names decide. Text is compared without regard to
    // case, and a language counts only when both sides have one.
    const EqualCase cases[] = {
        {"names differing in letter case",
         [](voAgeInfoStruct& a, voAgeInfoStruct& b) {
             a.SetAgeFilename("AgeOne");
             b.SetAgeFilename("ageone");
         },
         true},
        {"different names",
         [](voAgeInfoStruct& a, voAgeInfoStruct& b) {
             a.SetAgeFilename("AgeOne");
             b.SetAgeFilename("AgeTwo");
         },
         false},
        {"different UUIDs whatever the names",
         [](voAgeInfoStruct& a, voAgeInfoStruct& b) {
             a.SetAgeFilename("AgeOne");
             b.SetAgeFilename("AgeOne");
             a.SetAgeInstanceGuid(kGuidA);
             b.SetAgeInstanceGuid(kGuidB);
         },
         false},
        {"equal UUIDs whatever the names",
         [](voAgeInfoStruct& a, voAgeInfoStruct& b) {
             a.SetAgeFilename("AgeOne");
             b.SetAgeFilename("AgeTwo");
             a.SetAgeInstanceGuid(kGuidA);
             b.SetAgeInstanceGuid(kGuidA);
         },
         true},
        {"only one UUID: the names decide",
         [](voAgeInfoStruct& a, voAgeInfoStruct& b) {
             a.SetAgeFilename("AgeOne");
             b.SetAgeFilename("AgeTwo");
             // The second record has no UUID, so the comparison falls back to the file names,
             // which differ. If a missing UUID were treated as a match, this pair would wrongly
             // come out equal.
             a.SetAgeInstanceGuid(kGuidA);
         },
         false},
        {"descriptions never count",
         [](voAgeInfoStruct& a, voAgeInfoStruct& b) {
             a.SetAgeDescription("one");
             b.SetAgeDescription("two");
         },
         true},
        {"a language on one side only",
         [](voAgeInfoStruct& a, voAgeInfoStruct&) { a.SetAgeLanguage(3); }, true},
        {"different languages",
         [](voAgeInfoStruct& a, voAgeInfoStruct& b) {
             // Language 0 must count as present: if it meant "none", only one side would have a
             // language and the records would be equal, as in the row above.
             a.SetAgeLanguage(3);
             b.SetAgeLanguage(0);
         },
         false},
        {"different sequence numbers",
         [](voAgeInfoStruct& a, voAgeInfoStruct& b) {
             a.SetAgeSequenceNumber(4);
             b.SetAgeSequenceNumber(5);
         },
         false},
        {"user-defined names differing in case",
         [](voAgeInfoStruct& a, voAgeInfoStruct& b) {
             a.SetAgeUserDefinedName("SAM'S");
             b.SetAgeUserDefinedName("sam's");
         },
         true},
    };
    for (const EqualCase& c : cases) {
        SCOPED_TRACE(c.name);
        voAgeInfoStruct a, b;
        c.fill(a, b);
        EXPECT_EQ(a.IsEqualTo(&b), c.equal);
        // The comparison is repeated with the sides swapped, which matters for rows where only one
        // record has the part.
        EXPECT_EQ(b.IsEqualTo(&a), c.equal);
    }
}

// ---- age link and spawn point ----

// The fixed bytes of a fresh link: flags 0x23, an empty age info, rule 0 and
// the default spawn point in the current form.
Bytes FreshLinkBytes() {
    // 0x23 is 0x20 for the spawn point plus 0x01 and 0x02 for the age info and the rule. The
    // vector has one word, 0x7, whose three bits announce title, name and camera stack, so the
    // empty stack is still written as a zero length.
    return Bytes()
        .U16(0x0023)
        .U8(0x00)
        .U8(0x00)
        .Bits({0x7})
        .MsgStr("Default")
        .MsgStr("LinkInPointDefault")
        .MsgStr("");
}

// An owner's name takes only an apostrophe after a final s of either case.
TEST(AgeInfoStruct, OwnerNamesArePossessives) {
    struct Case {
        const char* player;
        const char* userName;
        const char* description;
    };
    // The empty name has no last letter to look at and takes the ordinary ending, which leaves
    // just 's.
    const Case cases[] = {
        {"Marcus", "Marcus'", "Marcus' Relto"},
        {"CHRIS", "CHRIS'", "CHRIS' Relto"},
        {"Elena", "Elena's", "Elena's Relto"},
        {"", "'s", "'s Relto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        EXPECT_EQ(voAgeInfoStruct::OwnerUserDefinedName(c.player), c.userName);
        // The description is the user-defined name, a space and the age name, so both results must
        // follow the same possessive rule.
        EXPECT_EQ(voAgeInfoStruct::OwnerDescription(c.player, "Relto"), c.description);
    }
}

TEST(AgeLinkStruct, FreshLinkWritesFortyThreeBytes) {
    voAgeLinkStruct link;
    const std::vector<uint8_t> written = WriteOf(link);
    // 2 flag bytes, 1 for the empty age info, 1 for the rule, 8 for the vector (count and word),
    // then 2 + 7, 2 + 18 and 2 + 0 for the texts: 43.
    EXPECT_EQ(written.size(), 43u);
    EXPECT_EQ(Hex(written), Hex(FreshLinkBytes().Get()));
}

TEST(AgeLinkStruct, EveryPartRoundTrips) {
    voAgeLinkStruct link;
    link.GetAgeInfo()->SetAgeFilename("Relto");
    link.SetLinkingRules(voNetCommon::LinkingRules::kOwnedBook);
    link.SetSpawnPoint(voSpawnPointInfo("Cleft", "LinkInPointCleft", "CamStack"));
    // Only the flag is set, not the value behind it. The flag alone makes the writer emit the
    // byte, which is therefore 0 in the expected record.
    link.SetFlag(voAgeLinkStruct::kHasAmQSA);
    link.SetParentAgeFilename("Neighborhood");

    // 0x0073 is the 0x0023 of a fresh link plus 0x10 and 0x40, the two bits added by the QSA flag
    // and the parent age file name.
    const Bytes expected = Bytes()
                               .U16(0x0073)
                               .U8(0x01)
                               .MsgStr("Relto")
                               .U8(3)
                               .Bits({0x7})
                               .MsgStr("Cleft")
                               .MsgStr("LinkInPointCleft")
                               .MsgStr("CamStack")
                               .U8(0)
                               .MsgStr("Neighborhood");
    EXPECT_EQ(Hex(WriteOf(link)), Hex(expected.Get()));

    voAgeLinkStruct read;
    crRAMStream stream;
    EXPECT_TRUE(read.ReadChecked(&Fill(stream, expected), nullptr));
    EXPECT_EQ(stream.GetSizeLeft(), 0u);
    EXPECT_EQ(read.GetFlags(), 0x0073);
    EXPECT_EQ(read.GetLinkingRules(), voNetCommon::LinkingRules::kOwnedBook);
    EXPECT_EQ(read.SpawnPoint(), voSpawnPointInfo("Cleft", "LinkInPointCleft", "CamStack"));
    EXPECT_EQ(read.GetParentAgeFilename(), ST::string("Neighborhood"));
    EXPECT_TRUE(read.GetAgeInfo()->IsEqualTo(link.GetAgeInfo()));
    EXPECT_EQ(Hex(WriteOf(read)), Hex(expected.Get()));
}

// One stored record in a retired form and the spawn point it must become, starting from a link
// whose camera stack is "Kept".
struct RetiredFormCase {
    const char* name;
    Bytes record;
    voSpawnPointInfo expected;
};

// The retired forms read into the current one and leave the stream just past
// their texts; written back, the link uses the current form.
TEST(AgeLinkStruct, RetiredSpawnPointFormsConvert) {
    // Flag 0x0004 brings a single text that serves as both title and name, except that exactly
    // "LinkInPointDefault" gets the title "Default"; it says nothing about the camera stack, which
    // stays. Flag 0x0008 brings title and name separately and empties the stack.
    const RetiredFormCase cases[] = {
        {"oldest form, default name", Bytes().U16(0x0004).MsgStr("LinkInPointDefault"),
         voSpawnPointInfo("Default", "LinkInPointDefault", "Kept")},
        {"oldest form, name is case-sensitive", Bytes().U16(0x0004).MsgStr("linkinpointdefault"),
         voSpawnPointInfo("linkinpointdefault", "linkinpointdefault", "Kept")},
        {"second form: title and name, stack emptied",
         Bytes().U16(0x0008).MsgStr("Gallery").MsgStr("LinkInPointGallery"),
         voSpawnPointInfo("Gallery", "LinkInPointGallery", "")},
    };
    for (const RetiredFormCase& c : cases) {
        SCOPED_TRACE(c.name);
        voAgeLinkStruct link;
        // A stack that is neither empty nor the default lets the cases tell "left alone" from
        // "emptied".
        link.SpawnPoint().SetCameraStack("Kept");
        crRAMStream stream;
        Bytes record = c.record;
        record.U8(0xAA); // not part of the record
        EXPECT_TRUE(link.ReadChecked(&Fill(stream, record), nullptr));
        // The one byte left is the 0xAA added above, so the conversion did not read beyond its own
        // texts.
        EXPECT_EQ(stream.GetSizeLeft(), 1u);
        // The retired bit is replaced by 0x0020. The bits for age info and rule that a fresh link
        // carries are gone too, since the stream's flags take the place of the old ones; the
        // rewritten record therefore holds the spawn point alone.
        EXPECT_EQ(link.GetFlags(), 0x0020);
        EXPECT_EQ(link.SpawnPoint(), c.expected);

        const Bytes current = Bytes()
                                  .U16(0x0020)
                                  .Bits({0x7})
                                  .MsgStr(c.expected.GetTitle().c_str())
                                  .MsgStr(c.expected.GetName().c_str())
                                  .MsgStr(c.expected.GetCameraStack().c_str());
        EXPECT_EQ(Hex(WriteOf(link)), Hex(current.Get()));
    }
}

TEST(AgeLinkStruct, SpawnPointVectorDecidesWhatFollows) {
    // No words: nothing follows, the spawn point stays.
    voAgeLinkStruct link;
    crRAMStream stream;
    EXPECT_TRUE(link.ReadChecked(&Fill(stream, Bytes().U16(0x0020).Bits({}).U8(0xAA)), nullptr));
    EXPECT_EQ(stream.GetSizeLeft(), 1u);
    EXPECT_EQ(link.SpawnPoint(), kDefaultSpawnPoint);

    // Only the name bit.
    crRAMStream nameOnly;
    // The same link is used again, so the title still holds "Default" from before; bit 0x2
    // replaces the name and nothing else.
    EXPECT_TRUE(
        link.ReadChecked(&Fill(nameOnly, Bytes().U16(0x0020).Bits({0x2}).MsgStr("Dock")), nullptr));
    EXPECT_EQ(link.SpawnPoint(), voSpawnPointInfo("Default", "Dock"));

    // A word count the record cannot hold is refused, with a log line.
    crRAMStream refused;
    // 0x40000000 words of 4 bytes are 2^32 bytes, which wraps to 0 in 32 bits. The count must be
    // checked against the bytes left without that overflow, or it would look like an empty vector.
    EXPECT_FALSE(link.ReadChecked(&Fill(refused, Bytes().U16(0x0020).U32(0x40000000)), nullptr));
    EXPECT_NE(ResourcesLog().find("voAgeLinkStruct: record dropped"), std::string::npos);
}

TEST(AgeLinkStruct, ClearCopyFromAndSetters) {
    voAgeLinkStruct link;
    link.SetParentAgeFilename("Ahnonay");
    link.SetLinkingRules(voNetCommon::LinkingRules::kChildAgeBook);
    link.GetAgeInfo()->SetAgeFilename("Cathedral");

    voAgeLinkStruct copy;
    copy.CopyFrom(&link);
    // Comparing written bytes covers the parts the flags announce in one step, including the
    // nested age info.
    EXPECT_EQ(Hex(WriteOf(copy)), Hex(WriteOf(link)));

    // A null record clears, and clearing keeps the parent age file name.
    copy.CopyFrom(nullptr);
    EXPECT_EQ(copy.GetFlags(), 0);
    EXPECT_EQ(copy.GetParentAgeFilename(), ST::string("Ahnonay"));
    EXPECT_EQ(copy.GetLinkingRules(), voNetCommon::LinkingRules::kBasicLink);
    EXPECT_EQ(copy.SpawnPoint(), kDefaultSpawnPoint);
    EXPECT_TRUE(copy.GetAgeInfo()->GetAgeFilename().empty());
    // Only the two flag bytes are written although the parent name is still stored. Unlike an age
    // info, a link does not rebuild its flags from its contents when written; otherwise the kept
    // name would reappear here.
    EXPECT_EQ(Hex(WriteOf(copy)), "00 00");

    // An empty parent name only clears the flag; a rule outside the list is
    // kept as it is.
    link.SetParentAgeFilename("");
    EXPECT_FALSE(link.HasParentAgeFilename());
    EXPECT_EQ(link.GetParentAgeFilename(), ST::string("Ahnonay"));
    link.SetLinkingRules(42);
    EXPECT_EQ(link.GetLinkingRules(), 42);
}

TEST(AgeRecords, FactoryMakesThemAndTheyAnswerOnlyTheirOwnIndex) {
    for (uint16_t index : {voAgeInfoStructIDX, voAgeLinkStructIDX}) {
        crRef<voCreatable> made(voFactory::Create(index), crStealRef);
        // This has to be an ASSERT: the lines below dereference the pointer, so a failed creation
        // must end the test.
        ASSERT_NE(made.Get(), nullptr);
        EXPECT_EQ(made->ClassIndex(), index);
        EXPECT_EQ(made->GetInterface(index), made.Get());
        // The sum of both indices minus the current one is the other index, so each record is
        // asked for its sibling's class and must answer null.
        EXPECT_EQ(made->GetInterface(voAgeInfoStructIDX + voAgeLinkStructIDX - index), nullptr);
    }
    EXPECT_STREQ(voFactory::GetNameOfClass(voAgeLinkStructIDX), "voAgeLinkStruct");
}

} // namespace
