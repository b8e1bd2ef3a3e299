// Age descriptions: reading ".age" text (keys, numbers in the C library's
// manner, page entries), computing page locations, and the plain-name check
// that guards the files named after an age.
#include "voAgeDescription/voAgeDescription.h"

#include "CoreLib/crStream.h"
#include "support/TempDir.h"
#include "voFile/voEncryptedStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs one text through Read. The stream has to be rewound after writing, or Read would start at
// its end. The length comes from the string, so bytes that are not valid text get through as well.
voAgeDescription ReadText(const std::string& text) {
    crRAMStream stream;
    stream.Write(static_cast<uint32_t>(text.size()), text.data());
    stream.Rewind();
    voAgeDescription desc;
    EXPECT_TRUE(desc.Read(&stream));
    EXPECT_TRUE(stream.AtEnd()) << "read to the end";
    return desc;
}

TEST(AgeDescriptionTest, DefaultsSurviveCommentsAndBlankLines) {
    // Mixes both kinds of line ending with a line of white space only. The last comment looks like
    // a page entry but must not add a page.
    const voAgeDescription desc = ReadText("# a comment\r\n\r\n   \t\n#Page=Hidden\n\n");
    EXPECT_TRUE(desc.GetAgeName().empty());
    EXPECT_EQ(desc.GetNumPages(), 0u);
    EXPECT_EQ(desc.GetStart().GetSecs(), 0);
    EXPECT_EQ(desc.GetStart().GetMicros(), 0u);
    EXPECT_EQ(desc.GetStart().GetMode(), voUnifiedTime::kLocal);
    EXPECT_FLOAT_EQ(desc.GetDayLength(), 24.0f);
    EXPECT_EQ(desc.GetMaxCapacity(), -1);
    EXPECT_EQ(desc.GetLingerTime(), 180);
    EXPECT_EQ(desc.GetSequencePrefix(), 0);
    EXPECT_EQ(desc.GetReleaseVersion(), 0u);
    EXPECT_FALSE(voAgeDescription().Read(nullptr));
}

TEST(AgeDescriptionTest, ValuesTable) {
    // One line of input with the values of all six fields after it, so a row also shows that the
    // line changed nothing else.
    struct Case {
        const char* line;
        double dayLength;
        int64_t start;
        int maxCapacity;
        int lingerTime;
        int32_t prefix;
        uint32_t release;
    };
    // Defaults: day 24, start 0, capacity -1, linger 180, prefix 0, release 0.
    const Case cases[] = {
        {"dayLength=12.5", 12.5, 0, -1, 180, 0, 0},      // keys ignore case
        {" DayLength=12.5", 24, 0, -1, 180, 0, 0},       // a leading space: unknown key
        {"DayLength =12.5", 24, 0, -1, 180, 0, 0},       // the key is not trimmed
        {"DayLength=", 0, 0, -1, 180, 0, 0},             // empty value: 0
        {"DayLength=  7.25xyz", 7.25, 0, -1, 180, 0, 0}, // white space, trailing junk
        {"StartDateTime=12345678901234", 24, 1234567890, -1, 180, 0, 0}, // first ten characters
        {"StartDateTime=-42", 24, -42, -1, 180, 0, 0},
        {"MaxCapacity=70000", 24, 0, 4464, 180, 0, 0}, // low 16 bits
        {"MaxCapacity=abc", 24, 0, 0, 180, 0, 0},      // no digits: 0
        {"LingerTime=-5", 24, 0, -1, -5, 0, 0},
        {"SequencePrefix=-2", 24, 0, -1, 180, -2, 0},
        {"sequenceprefix=+300", 24, 0, -1, 180, 300, 0},
        {"ReleaseVersion=4294967295", 24, 0, -1, 180, 0, 0xFFFFFFFF},
        {"ReleaseVersion=7=8", 24, 0, -1, 180, 0, 7}, // split at the first "="
        {"Unknown=5", 24, 0, -1, 180, 0, 0},
        {"NoEqualsSign", 24, 0, -1, 180, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const voAgeDescription desc = ReadText(std::string(c.line) + "\n");
        EXPECT_FLOAT_EQ(desc.GetDayLength(), static_cast<float>(c.dayLength));
        EXPECT_EQ(desc.GetStart().GetSecs(), c.start);
        // Only the low 16 bits are kept: 70000 - 65536 = 4464.
        EXPECT_EQ(desc.GetMaxCapacity(), c.maxCapacity);
        EXPECT_EQ(desc.GetLingerTime(), c.lingerTime);
        EXPECT_EQ(desc.GetSequencePrefix(), c.prefix);
        EXPECT_EQ(desc.GetReleaseVersion(), c.release);
    }
}

TEST(AgeDescriptionTest, PageEntries) {
    // Numbers follow the C prefixes, so 0x10 is 16 and 010 is 8. Pool's tokens lose the spaces
    // around them, the third one, 0x1F2, is cut to 0xF2, and the fourth is ignored. The line with
    // nothing but commas adds no page.
    const voAgeDescription desc = ReadText("Page=Cave,0x10,1\n"
                                           "Page=Cave,010\n"
                                           "page=Garden\n"
                                           "Page=  Pool , 3 ,, 0x1F2 , extra\r\n"
                                           "Page=Lake,-1\n"
                                           "Page=Moor,4294967295,8\n"
                                           "Page=,,\n"
                                           "Page=Tower\tTop,2\n");
    struct Expect {
        const char* name;
        uint32_t suffix;
        uint8_t flags;
    };
    const Expect expected[] = {
        {"Cave", 16, 1},      {"Cave", 8, 0}, // octal
        {"Garden", 2, 0},                     // no suffix: its index
        {"Pool", 3, 0xF2},                    // empty tokens dropped, flags cut to 8 bits
        {"Lake", 4, 0},                       // -1 means no suffix
        {"Moor", 5, 8},                       // so does 4294967295
        {"Tower\tTop", 2, 0},                 // tabs do not separate
    };
    // Fatal on a mismatch, because the loop below indexes the pages by the expected count.
    ASSERT_EQ(desc.GetNumPages(), std::size(expected)) << "a page line without a token is ignored";
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(desc.GetPages()[i].GetName(), expected[i].name);
        // A page without a suffix gets the number of pages before it: Garden is the third entry
        // and gets 2, Lake the fifth and gets 4. Repeated names count too, since both Cave lines
        // stay in the list.
        EXPECT_EQ(desc.GetPages()[i].GetSeqSuffix(), expected[i].suffix);
        EXPECT_EQ(desc.GetPages()[i].GetFlags(), expected[i].flags);
    }
    EXPECT_TRUE(desc.GetPages()[0].HasFlag(voAgePage::kPreventAutoLoad));
}

TEST(AgeDescriptionTest, SixthPageWithoutSuffixIsFive) {
    // The suffix comes from the position alone: five pages stand before Garden, so it gets 5.
    std::string text;
    for (const char* name : {"A", "B", "C", "D", "E", "Garden"})
        text += std::string("Page=") + name + "\n";
    const voAgeDescription desc = ReadText(text);
    ASSERT_EQ(desc.GetNumPages(), 6u);
    EXPECT_EQ(desc.GetPages()[5].GetSeqSuffix(), 5u);
}

TEST(AgeDescriptionTest, InvalidTextLinesAreSkipped) {
    // The bytes ff and fe cannot occur in UTF-8. Only the line that holds them is dropped, and the
    // lines after it are still read.
    const voAgeDescription desc = ReadText("Page=Bad\xff\xfe\nPage=Good,1\nDayLength=3\n");
    ASSERT_EQ(desc.GetNumPages(), 1u);
    EXPECT_EQ(desc.GetPages()[0].GetName(), "Good");
    EXPECT_FLOAT_EQ(desc.GetDayLength(), 3.0f);
}

TEST(AgeDescriptionTest, PageLocationsTable) {
    // For prefixes of 0 and up the number is (prefix << 16) + suffix + 33, so 7 and 3 give 458752
    // + 36 = 458788. The two rows with a negative prefix fit 0xFF000001 - ((-prefix << 16) +
    // suffix) instead: -2 and 1 give 0xFEFE0000.
    struct Case {
        int32_t prefix;
        const char* page;
        uint32_t suffix;
        const char* asked;
        uint32_t seq;
        uint16_t flags;
    };
    const Case cases[] = {
        {7, "Garden", 3, "Garden", 458788, 0},
        {7, "BuiltIn", 0, "BuiltIn", 458785, voLocation::kBuiltIn},
        {7, "builtin", 0, "builtin", 458785, voLocation::kBuiltIn},
        {7, "BuiltIns", 0, "BuiltIns", 458785, 0}, // seven characters only
        {0, "Room", 0, "Room", 33, 0},
        {-2, "Room", 1, "Room", 0xFEFE0000, voLocation::kReserved},
        {-1, "BuiltIn", 0, "BuiltIn", 0xFEFF0001, voLocation::kReserved}, // no built-in flag
        {7, "Garden", 3, "garden", voLocation::kInvalidLocIdx, 0},        // names compare exactly
        {7, "Garden", 3, "Gard", voLocation::kInvalidLocIdx, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " / " + c.asked);
        // Every page is written with flags 4, so a page flag that leaked into the location would
        // show in each row that finds its page.
        const voAgeDescription desc =
            ReadText("SequencePrefix=" + std::to_string(c.prefix) + "\nPage=" + c.page + "," +
                     std::to_string(c.suffix) + ",4\n");
        const voLocation loc = desc.CalcPageLocation(c.asked);
        EXPECT_EQ(loc.GetSequenceNumber(), c.seq);
        EXPECT_EQ(loc.GetFlags(), c.flags) << "page flags never enter the location";
    }
    // Without any pages no name can be found, and the result is the invalid location.
    EXPECT_EQ(voAgeDescription().CalcPageLocation("Any"), voLocation::kInvalidLoc);

    // The first page of a name counts.
    const voAgeDescription twice = ReadText("SequencePrefix=1\nPage=A,1\nPage=A,2\n");
    EXPECT_EQ(twice.CalcPageLocation("A").GetSequenceNumber(), 65536u + 1 + 33);
}

TEST(AgeDescriptionTest, AppendPageAndCopies) {
    voAgeDescription desc;
    desc.SetAgeName("Garden");
    desc.AppendPage("One");
    desc.AppendPage("Two", 9, voAgePage::kIsVolatile);
    desc.AppendPage("Three");
    // The copy is independent: the page appended to it next leaves the original with three pages.
    voAgeDescription copy = desc;
    copy.AppendPage("Four");
    EXPECT_EQ(copy.GetAgeName(), "Garden");
    ASSERT_EQ(desc.GetNumPages(), 3u);
    EXPECT_EQ(copy.GetNumPages(), 4u);
    EXPECT_EQ(desc.GetPages()[0].GetSeqSuffix(), 0u);
    EXPECT_EQ(desc.GetPages()[1].GetSeqSuffix(), 9u);
    // An explicit suffix does not shift the numbering, so the third page gets 2 and not 10.
    EXPECT_EQ(desc.GetPages()[2].GetSeqSuffix(), 2u);
    // Each copy finds its own pages, the first of a name.
    copy.AppendPage("One", 40);
    // Addresses are compared, not names, so the later page "One" with suffix 40 cannot pass for
    // the first one.
    EXPECT_EQ(copy.FindPage("One"), &copy.GetPages()[0]);
    EXPECT_EQ(copy.FindPage("Four"), &copy.GetPages()[3]);
    EXPECT_EQ(desc.FindPage("Four"), nullptr);
    EXPECT_EQ(desc.FindPage("two"), nullptr);
}

// Enough pages to regrow the page-name index several times, each name
// listed again later and in other letter cases: every look-up still gives
// the first page of exactly that name, and names never listed stay unfound.
TEST(AgeDescriptionTest, FirstPageOfEachNameAcrossManyPages) {
    // The suffix tells which listing was found. First listings use 0 to 2999, the immediate
    // repeats start at 3000 and the late ones at 6000. Room0, for instance, is listed with 0, 3000
    // and 6000, and only 0 is right.
    constexpr uint32_t kNames = 3000;
    voAgeDescription desc;
    for (uint32_t i = 0; i < kNames; ++i) {
        const ST::string name = ST::string("Room") + std::to_string(i).c_str();
        desc.AppendPage(name, i);
        if (i % 7 == 0)
            desc.AppendPage(name, kNames + i); // a repeat right away
    }
    for (uint32_t i = 0; i < kNames; i += 3)
        desc.AppendPage(ST::string("Room") + std::to_string(i).c_str(), 2 * kNames + i);
    // The late repeats end at 8997, so 9000 and up are free for these. The empty name is looked up
    // like any other, and its first listing counts as well.
    desc.AppendPage("ROOM1", 9000);
    desc.AppendPage("", 9001);
    desc.AppendPage("", 9002);

    for (uint32_t i = 0; i < kNames; ++i) {
        const ST::string name = ST::string("Room") + std::to_string(i).c_str();
        const voAgePage* page = desc.FindPage(name);
        ASSERT_NE(page, nullptr) << name.c_str();
        EXPECT_EQ(page->GetName(), name);
        EXPECT_EQ(page->GetSeqSuffix(), i) << name.c_str();
    }
    ASSERT_NE(desc.FindPage("ROOM1"), nullptr);
    EXPECT_EQ(desc.FindPage("ROOM1")->GetSeqSuffix(), 9000u);
    ASSERT_NE(desc.FindPage(""), nullptr);
    EXPECT_EQ(desc.FindPage("")->GetSeqSuffix(), 9001u);
    // Each is a near miss: another letter case, a bare prefix, one number past the end, and an
    // extra zero.
    for (const char* absent : {"room1", "ROOM2", "Room", "Room3000", "Room00"})
        EXPECT_EQ(desc.FindPage(absent), nullptr) << absent;

    // A copy's index points into the copy's own pages.
    const voAgeDescription copy = desc;
    // The pointer difference is the page's index in the original, and the copy must return its own
    // page at that same index.
    EXPECT_EQ(copy.FindPage("Room2999"),
              &copy.GetPages()[desc.FindPage("Room2999") - desc.GetPages().data()]);
}

TEST(AgeDescriptionTest, PlainAgeNames) {
    struct Case {
        const char* name;
        bool plain;
    };
    // A name is refused when it is empty or holds a slash, a backslash or two dots in a row,
    // wherever they stand. Single dots and spaces are allowed.
    const Case cases[] = {
        {"Garden", true},     {"City Ruins", true},  {"a.b", true},         {"", false},
        {"../Garden", false}, {"dat/Garden", false}, {"..\\Garden", false}, {"Gar\\den", false},
        {"Gar..den", false},  {"..", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voAgeDescription::IsPlainAgeName(c.name), c.plain) << c.name;
}

TEST(AgeDescriptionTest, EncipheredFileReadsLikePlainText) {
    const std::string text = "SequencePrefix=12\nPage=Hall,2\nDayLength=30\n";
    test::TempDir dir;
    const std::string plain = dir.WriteFile("plain.age", text);
    crRAMStream source;
    source.Write(static_cast<uint32_t>(text.size()), text.data());
    // The cipher step reads the source from its current position, so it has to be at the start
    // again after the write.
    source.Rewind();
    ASSERT_TRUE(voEncryptedStream().IWriteEncypted(&source, (dir / "Hall.age").c_str()));

    // Both files go through the same open call, which shows that it accepts plain text as well as
    // enciphered files.
    for (const std::string& path : {plain, dir / "Hall.age"}) {
        SCOPED_TRACE(path);
        std::unique_ptr<crStream> stream = voEncryptedStream::OpenEncryptedFile(path.c_str());
        ASSERT_TRUE(stream);
        voAgeDescription desc;
        desc.Read(stream.get());
        EXPECT_EQ(desc.GetSequencePrefix(), 12);
        EXPECT_FLOAT_EQ(desc.GetDayLength(), 30.0f);
        // 12 << 16 is 786432, and with the suffix 2 and the offset 33 the page gets 786467.
        EXPECT_EQ(desc.CalcPageLocation("Hall"), voLocation((12u << 16) + 2 + 33));
    }
}

} // namespace
