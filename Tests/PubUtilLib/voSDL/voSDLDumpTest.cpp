#include "SDLTestSupport.h"

#include <cstdio>

using namespace sdltest;

namespace {

const char* const kDumpText = R"(
STATEDESC Leaf { VERSION 1 VAR int n[1] }
STATEDESC Dump
{
    VERSION 1
    VAR rgb      glow[1]
    VAR bool     flags[3]
    VAR int      count[1]
    VAR short    sh[1]
    VAR byte     by[1]
    VAR double   d[1]
    VAR string32 label[1]
    VAR voKey    owner[1]
    VAR time     when[1]
    VAR int      empty[]
    VAR $Leaf    leaves[]
}
)";

class voSDLDumpTest : public SDLTest {
protected:
    void SetUp() override {
        SDLTest::SetUp();
        Parse(kDumpText);
    }

    static std::vector<std::string> StreamLines(voStateVariable* var, bool dirtyOnly, int level) {
        crRAMStream stream;
        var->DumpToStream(&stream, dirtyOnly, level);
        const std::string text(reinterpret_cast<const char*>(stream.GetData()), stream.GetEOF());
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(text.substr(start, nl - start));
        EXPECT_EQ(start, text.size()); // every line ends with a line feed
        return lines;
    }
};

} // namespace

TEST_F(voSDLDumpTest, ElementTexts) {
    voStateDataRecord rec("Dump");
    const float glow[3] = {1.f, 0.5f, 0.f};
    rec.FindVar("glow")->Set(glow);
    rec.FindVar("flags")->Set(true, 1);
    rec.FindVar("count")->Set(-3);
    rec.FindVar("sh")->Set(int16_t(-4));
    rec.FindVar("by")->Set(uint8_t(200));
    rec.FindVar("d")->Set(2.25);
    rec.FindVar("label")->Set("Big Door");
    voSDL::SetGameTimeOffset(10.0);
    rec.FindVar("when")->Set(110.5);

    struct Case {
        const char* fVar;
        int fIndex;
        const char* fText;
    };
    const Case cases[] = {
        {"glow", 0, "(1.000,0.500,0.000)"},
        {"flags", 0, "false"},
        {"flags", 1, "true"},
        {"count", 0, "-3"},
        {"sh", 0, "-4"},
        {"by", 0, "200"},
        {"d", 0, "2.250"},
        {"label", 0, "Big Door"},
        {"owner", 0, "other"},
        {"when", 0, "110.500"}, // with the game-time offset
        {"count", 1, ""},       // no such element
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fVar);
        EXPECT_EQ(rec.FindVar(c.fVar)->GetAsString(c.fIndex), c.fText);
    }
}

TEST_F(voSDLDumpTest, BoolArrayDumpsAHeaderAndOneLinePerElement) {
    voStateDataRecord rec("Dump");
    voSimpleStateVariable* flags = rec.FindVar("flags");
    flags->Set(true, 2);
    const std::vector<std::string> lines = StreamLines(flags, false, 1);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "   SimpleVar, name:flags[3]");
    EXPECT_EQ(lines[1], "   \tVar:0 value:false ts:0 dirty:1");
    EXPECT_EQ(lines[2], "   \tVar:1 value:false ts:0 dirty:1");
    EXPECT_EQ(lines[3], "   \tVar:2 value:true ts:0 dirty:1");

    // One element continues the header line; dirty-only leaves the flag out.
    voSimpleStateVariable* count = rec.FindVar("count");
    count->Set(5);
    voUnifiedTime stamp;
    stamp.SetSecs(86400);
    count->TimeStamp(stamp);
    const std::vector<std::string> one = StreamLines(count, true, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], "SimpleVar, name:count[1] value:5 ts:" + stamp.Format("%c").to_std_string());

    // A time element shows its game time, its own time and the stamp.
    voSimpleStateVariable* when = rec.FindVar("when");
    when->Set(100.0);
    const std::vector<std::string> timeLines = StreamLines(when, true, 0);
    ASSERT_EQ(timeLines.size(), 1u);
    voUnifiedTime hundred;
    hundred.SetSecs(100);
    EXPECT_EQ(timeLines[0], "SimpleVar, name:when[1] gameTime:100.000 pst:" +
                                hundred.PrintWMillis().to_std_string() +
                                " ts:" + voUnifiedTime().Format("%c").to_std_string());

    // An empty variable-length variable: the header alone.
    EXPECT_EQ(StreamLines(rec.FindVar("empty"), false, 0),
              std::vector<std::string>{"SimpleVar, name:empty[0]"});
}

TEST_F(voSDLDumpTest, RecordDumpGoesToTheObjectDebugger) {
    voStateDataRecord rec("Dump");
    rec.SetFlags(voStateDataRecord::kVolatile);
    rec.FindVar("count")->Set(5);
    rec.FindVar("by")->Set(uint8_t(1));
    rec.FindVar("by")->SetDirty(false);
    voSDStateVariable* leaves = rec.FindSDVar("leaves");
    leaves->Resize(2);
    leaves->GetStateDataRecord(1)->FindVar("n")->Set(3);

    rec.DumpToObjectDebugger("Object Lamp SENDS SDL state", false, 0);
    char id[32];
    std::snprintf(id, sizeof(id), "%#zx", reinterpret_cast<size_t>(&rec));
    const voStateDataRecord* leaf = leaves->GetStateDataRecord(1);
    char leafId[32];
    std::snprintf(leafId, sizeof(leafId), "%#zx", reinterpret_cast<size_t>(leaf));
    const std::vector<ST::string> expected = {
        " ",
        "Object Lamp SENDS SDL state",
        ST::format("SDR({}), desc=Dump, showDirty=false, numVars=3, vol=1", id),
        "   SimpleVar, name:count[1] value:5 ts:0 dirty:1",
        "   SimpleVar, name:by[1] value:1 ts:0 dirty:0",
        "   SDVar, name:leaves dirtyOnly:false count:1",
        "       ",
        ST::format("      SDR({}), desc=Leaf, showDirty=false, numVars=1, vol=0", leafId),
        "         SimpleVar, name:n[1] value:3 ts:0 dirty:1",
    };
    EXPECT_EQ(fDebugLog.fLines, expected);

    // Dirty only, with the associated object's name.
    fDebugLog.fLines.clear();
    rec.SetAssocObject(voUoid(voLocation(33), 2, "Lamp"));
    rec.DumpToObjectDebugger(nullptr, true, 0);
    ASSERT_GE(fDebugLog.fLines.size(), 3u);
    EXPECT_EQ(fDebugLog.fLines[0], "Lamp");
    EXPECT_EQ(fDebugLog.fLines[1],
              ST::format("SDR({}), desc=Dump, showDirty=true, numVars=2, vol=1", id));
    EXPECT_EQ(fDebugLog.fLines[2], "   SimpleVar, name:count[1] value:5 ts:0");
}

TEST_F(voSDLDumpTest, WithoutAnObjectDebuggerNothingIsProduced) {
    voStateDataRecord rec("Dump");
    rec.FindVar("count")->Set(5);
    voSDL::SetObjectDebugLog(nullptr);
    rec.DumpToObjectDebugger("PreConvert");
    rec.FindVar("count")->DumpToObjectDebugger(false, 0);
    rec.FindSDVar("leaves")->DumpToObjectDebugger(false, 0);
    EXPECT_TRUE(fDebugLog.fLines.empty());
}

TEST_F(voSDLDumpTest, RecordStreamDumpWritesTheRecordLineAndVariables) {
    voStateDataRecord rec("Dump");
    rec.FindVar("count")->Set(5);
    crRAMStream stream;
    rec.DumpToStream(&stream, false, 0);
    const std::string text(reinterpret_cast<const char*>(stream.GetData()), stream.GetEOF());
    char id[32];
    std::snprintf(id, sizeof(id), "%#zx", reinterpret_cast<size_t>(&rec));
    EXPECT_EQ(text, std::string("SDR(") + id +
                        "), desc=Dump, showDirty=false, numVars=1, vol=0\n"
                        "   SimpleVar, name:count[1] value:5 ts:0 dirty:1\n"
                        "   SDVar, name:leaves dirtyOnly:false count:0\n");
}
