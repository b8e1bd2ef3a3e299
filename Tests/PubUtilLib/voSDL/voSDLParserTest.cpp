#include "SDLTestSupport.h"

#include "voSDL/voVarDescriptor.h"

using namespace sdltest;

namespace {

// Every variable type, nested descriptions, defaults and options.
const char* const kFullText = R"(# Parts of a machine
STATEDESC Gear
{
    VERSION 1
    VAR int teeth[1] DEFAULT=12
}

STATEDESC Machine
{
    VERSION 7
    VAR int       count[1]      DEFAULT=3 DISPLAYOPTION=red
    VAR float     speed[2]      DEFAULT=1.5
    VAR bool      running[1]    DEFAULT=true DEFAULTOPTION=vault
    VAR string32  label[1]      DEFAULT=idle DISPLAYOPTION=hidden
    VAR voKey     owner[1]
    VAR creatable payload[1]
    VAR message   note[1]
    VAR double    energy[1]     DEFAULT=2.25
    VAR time      started[1]
    VAR byte      level[1]      DEFAULT=0x10
    VAR short     offset[1]     DEFAULT=-2
    VAR ageTimeOfDay clock[1]
    VAR vector3   axis[1]       DEFAULT=(1,0,0)
    VAR point3    where[1]
    VAR rgb       glow[1]       DEFAULT=(1, 0.5,0)
    VAR rgba      paint[1]      DEFAULT=(1,1,1,1)
    VAR quaternion turn[1]
    VAR rgb8      lamp[1]
    VAR rgba8     lens[3]
    VAR $Gear     gears[2]
    VAR int       history[]
}
)";

} // namespace

class voSDLParser : public SDLTest {};

TEST_F(voSDLParser, EveryTypeNestingDefaultAndOptionParses) {
    Parse(kFullText, "machine.sdl");

    const voStateDescriptor* gear = Find("Gear", 1);
    const voStateDescriptor* machine = Find("machine"); // name without case, newest
    ASSERT_NE(gear, nullptr);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->GetName(), "Machine");
    EXPECT_EQ(machine->GetVersion(), 7);
    EXPECT_EQ(machine->GetFilename(), voFileName::Join(fDir, "machine.sdl"));
    ASSERT_EQ(machine->GetNumVars(), 21);

    struct Expect {
        const char* fName;
        voVarDescriptor::Type fType;
        int fCount;
        const char* fDefault;
    };
    const Expect expects[] = {
        {"count", voVarDescriptor::kInt, 1, "3"},
        {"speed", voVarDescriptor::kFloat, 2, "1.5"},
        {"running", voVarDescriptor::kBool, 1, "true"},
        {"label", voVarDescriptor::kString32, 1, "idle"},
        {"owner", voVarDescriptor::kKey, 1, ""},
        {"payload", voVarDescriptor::kCreatable, 1, ""},
        {"note", voVarDescriptor::kCreatable, 1, ""},
        {"energy", voVarDescriptor::kDouble, 1, "2.25"},
        {"started", voVarDescriptor::kTime, 1, ""},
        {"level", voVarDescriptor::kByte, 1, "0x10"},
        {"offset", voVarDescriptor::kShort, 1, "-2"},
        {"clock", voVarDescriptor::kAgeTimeOfDay, 1, ""},
        {"axis", voVarDescriptor::kVector3, 1, "(1,0,0)"},
        {"where", voVarDescriptor::kPoint3, 1, ""},
        {"glow", voVarDescriptor::kRGB, 1, "(1,0.5,0)"},
        {"paint", voVarDescriptor::kRGBA, 1, "(1,1,1,1)"},
        {"turn", voVarDescriptor::kQuaternion, 1, ""},
        {"lamp", voVarDescriptor::kRGB8, 1, ""},
        {"lens", voVarDescriptor::kRGBA8, 3, ""},
        {"gears", voVarDescriptor::kStateDescriptor, 2, ""},
        {"history", voVarDescriptor::kInt, 0, ""},
    };
    for (int i = 0; i < machine->GetNumVars(); ++i) {
        const voVarDescriptor* var = machine->GetVar(i);
        const Expect& e = expects[i];
        SCOPED_TRACE(e.fName);
        EXPECT_EQ(var->GetName(), e.fName);
        EXPECT_EQ(var->GetType(), e.fType);
        EXPECT_EQ(var->GetCount(), e.fCount);
        EXPECT_EQ(var->GetDefault(), e.fDefault);
        EXPECT_EQ(machine->FindVar(ST::string(e.fName).to_upper()), var);
    }

    EXPECT_EQ(machine->FindVar("count")->GetDisplayOptions(), "red");
    EXPECT_FALSE(machine->FindVar("count")->IsInternal());
    EXPECT_TRUE(machine->FindVar("label")->IsInternal());
    EXPECT_TRUE(machine->FindVar("running")->IsAlwaysNew());
    EXPECT_TRUE(machine->FindVar("history")->IsVariableLength());
    EXPECT_FALSE(machine->FindVar("lens")->IsVariableLength());
    EXPECT_EQ(machine->FindVar("lens")->GetAsSimpleVarDescriptor()->GetAtomicCount(), 4);

    const voSDVarDescriptor* gears = machine->FindVar("gears")->GetAsSDVarDescriptor();
    ASSERT_NE(gears, nullptr);
    EXPECT_EQ(gears->GetStateDescriptor(), gear);
    EXPECT_EQ(machine->FindVar("nothing"), nullptr);
    EXPECT_TRUE(fNetApp.fLines.empty());
}

TEST_F(voSDLParser, CountsAndVariableLength) {
    Parse("STATEDESC Counts { VERSION 1\n"
          "VAR int a[] VAR int b[0] VAR int c VAR int d[3] VAR int e(5)\n}\n");
    const voStateDescriptor* desc = Find("Counts", 1);
    ASSERT_NE(desc, nullptr);
    struct {
        const char* fName;
        int fCount;
        bool fVariable;
    } cases[] = {{"a", 0, true}, {"b", 0, true}, {"c", 0, true}, {"d", 3, false}, {"e", 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fName);
        const voVarDescriptor* var = desc->FindVar(c.fName);
        ASSERT_NE(var, nullptr);
        EXPECT_EQ(var->GetCount(), c.fCount);
        EXPECT_EQ(var->IsVariableLength(), c.fVariable);
    }
}

// Every count is kept as written, however large; only a negative count
// (which has no meaning) makes the variable variable-length.
TEST_F(voSDLParser, CountsAreKeptExceptNegativeOnes) {
    Parse("STATEDESC Big { VERSION 1\nVAR int neg[-2] VAR int big[9999] VAR int "
          "ok[9998]\n}\n");
    const voStateDescriptor* desc = Find("Big", 1);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->FindVar("neg")->GetCount(), 0);
    EXPECT_TRUE(desc->FindVar("neg")->IsVariableLength());
    EXPECT_EQ(desc->FindVar("big")->GetCount(), 9999);
    EXPECT_FALSE(desc->FindVar("big")->IsVariableLength());
    EXPECT_EQ(desc->FindVar("ok")->GetCount(), 9998);
    EXPECT_TRUE(fNetApp.Has("Bad count -2 of SDL var neg"));
    EXPECT_FALSE(fNetApp.Has("Bad count 9999"));
}

// A description whose fresh record would take more memory than the bound
// (counts of nested descriptions multiply) or nest deeper than the bound is
// dropped with an error line; the descriptions around it are kept.
TEST_F(voSDLParser, DescriptionsPastTheSizeOrDepthBoundAreDropped) {
    std::string text =
        "STATEDESC Leaf { VERSION 1\nVAR int v[1]\n}\n"
        "STATEDESC Mid { VERSION 1\nVAR $Leaf leaves[250]\n}\n"
        // 250 x 250 leaves, each a record of its own: past the bound.
        "STATEDESC Wide { VERSION 1\nVAR int first[1]\nVAR $Mid mids[250]\nVAR int after[1]\n}\n"
        "STATEDESC Values { VERSION 1\nVAR int many[2000000000]\n}\n"
        "STATEDESC List { VERSION 1\nVAR $Mid mids[]\n}\n"
        "STATEDESC Fine { VERSION 1\nVAR $Mid mids[10]\n}\n";
    // A chain of descriptions, each holding a list of the one before.
    text += "STATEDESC D1 { VERSION 1\nVAR int v[1]\n}\n";
    for (int i = 2; i <= voSDL::kMaxNestingDepth + 1; i++)
        text += "STATEDESC D" + std::to_string(i) + " { VERSION 1\nVAR $D" + std::to_string(i - 1) +
                " inner[]\n}\n";
    Parse(text.c_str());

    for (const char* name : {"Leaf", "Mid", "List", "Fine"})
        EXPECT_NE(Find(name, 1), nullptr) << name;
    // Ten records of Mid and a little more.
    EXPECT_GT(Find("Fine", 1)->GetRecordSize(), 10u * Find("Mid", 1)->GetRecordSize());
    EXPECT_LT(Find("Fine", 1)->GetRecordSize(), 11u * Find("Mid", 1)->GetRecordSize());
    EXPECT_GE(Find("Fine", 1)->GetRecordSize(), RecordHeap(Find("Fine", 1)));
    EXPECT_EQ(Find("Wide", 1), nullptr);
    EXPECT_EQ(Find("Values", 1), nullptr);
    EXPECT_TRUE(fNetApp.Has("SDL descriptor Wide version 1 is too large or nested too deep at var "
                            "mids"));
    EXPECT_TRUE(fNetApp.Has("SDL descriptor Values version 1"));

    const std::string deepest = "D" + std::to_string(voSDL::kMaxNestingDepth);
    ASSERT_NE(Find(deepest.c_str(), 1), nullptr);
    EXPECT_EQ(Find(deepest.c_str(), 1)->GetNestingDepth(), voSDL::kMaxNestingDepth);
    const std::string tooDeep = "D" + std::to_string(voSDL::kMaxNestingDepth + 1);
    EXPECT_EQ(Find(tooDeep.c_str(), 1), nullptr);
}

// Every variable of a fresh record is built, also a list or one without
// elements, and copies its descriptor's texts: both count in the size, so
// nesting records of many empty lists, or of variables with long texts,
// cannot build past the bound either. A description naming itself as a
// nested type is reported; the variable has no nested description.
TEST_F(voSDLParser, EveryVariableAndItsTextsCountInTheRecordSize) {
    std::string text = "STATEDESC Lists { VERSION 1\n";
    for (int i = 0; i < 40; ++i)
        text += "VAR int l" + std::to_string(i) + "[]\n";
    text += "}\n"
            "STATEDESC Bunch { VERSION 1\nVAR $Lists each[40]\n}\n"
            // 40 x 40 records of 40 variables each, about 16 MB: past the
            // bound.
            "STATEDESC Crowd { VERSION 1\nVAR $Bunch each[40]\n}\n";
    const std::string option(32, 'd');
    text += "STATEDESC Noted { VERSION 1\nVAR int a[1]";
    for (int i = 0; i < 8; ++i)
        text += " DISPLAYOPTION=" + option;
    text += "\n}\n"
            // 7,000 records with copies of 263 bytes of display options:
            // past the bound.
            "STATEDESC Notes { VERSION 1\nVAR $Noted n[7000]\n}\n"
            "STATEDESC Self { VERSION 1\nVAR $Self again[2]\nVAR int after[1]\n}\n";
    Parse(text.c_str());

    ASSERT_NE(Find("Lists", 1), nullptr);
    // A variable with no elements still takes its object and its place.
    EXPECT_GE(Find("Lists", 1)->GetRecordSize(), RecordHeap(Find("Lists", 1)));
    EXPECT_GT(Find("Lists", 1)->GetRecordSize(), 40u * sizeof(void*));
    ASSERT_NE(Find("Bunch", 1), nullptr);
    EXPECT_GT(Find("Bunch", 1)->GetRecordSize(), 40u * Find("Lists", 1)->GetRecordSize());
    EXPECT_GE(Find("Bunch", 1)->GetRecordSize(), RecordHeap(Find("Bunch", 1)));
    EXPECT_EQ(Find("Crowd", 1), nullptr);
    EXPECT_TRUE(fNetApp.Has("SDL descriptor Crowd version 1 is too large or nested too deep"));
    ASSERT_NE(Find("Noted", 1), nullptr);
    // The variable's own copy of the options counts.
    EXPECT_GT(Find("Noted", 1)->GetRecordSize(), 8u * 32u + 7u);
    EXPECT_GE(Find("Noted", 1)->GetRecordSize(), RecordHeap(Find("Noted", 1)));
    EXPECT_EQ(Find("Notes", 1), nullptr);
    EXPECT_TRUE(fNetApp.Has("SDL descriptor Notes version 1 is too large or nested too deep"));

    const voStateDescriptor* self = Find("Self", 1);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->FindVar("again")->GetAsSDVarDescriptor()->GetStateDescriptor(), nullptr);
    EXPECT_NE(self->FindVar("after"), nullptr);
    EXPECT_TRUE(fNetApp.Has("SDL descriptor Self version 1 nests itself at var again"));
}

TEST_F(voSDLParser, DisplayAndDefaultOptions) {
    Parse("STATEDESC Opts { VERSION 1\n"
          "VAR int a[1] DISPLAYOPTION=red DISPLAYOPTION=HIDDEN\n"
          "VAR int b[1] DEFAULTOPTION=VAULT\n"
          "VAR int c[1] DEFAULTOPTION=other DISPLAYOPTION=blue\n"
          "VAR rgba d[1] DEFAULT=(1, 2,3 ,4) DEFAULT=(5,6,7,8)\n"
          "}\n");
    const voStateDescriptor* desc = Find("Opts", 1);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->FindVar("a")->GetDisplayOptions(), "red,HIDDEN");
    EXPECT_TRUE(desc->FindVar("a")->IsInternal());
    EXPECT_TRUE(desc->FindVar("b")->IsAlwaysNew());
    EXPECT_FALSE(desc->FindVar("c")->IsAlwaysNew());
    EXPECT_FALSE(desc->FindVar("c")->IsInternal());
    EXPECT_EQ(desc->FindVar("c")->GetDisplayOptions(), "blue");
    // A DEFAULT takes as many tokens as the atomic count; a later one wins.
    EXPECT_EQ(desc->FindVar("d")->GetDefault(), "(5,6,7,8)");
}

TEST_F(voSDLParser, DuplicateInALaterFileDropsTheRestOfThatFile) {
    AddFile("a.sdl", "STATEDESC Door { VERSION 1 VAR int open[1] }\n");
    AddFile("b.sdl", "STATEDESC Window { VERSION 1 VAR int open[1] }\n"
                     "STATEDESC Door { VERSION 1 VAR int shut[1] }\n"
                     "STATEDESC Lamp { VERSION 1 VAR int lit[1] }\n");
    voSDLMgr::GetInstance()->Init();

    ASSERT_NE(Find("Door", 1), nullptr);
    EXPECT_NE(Find("Door", 1)->FindVar("open"), nullptr);
    EXPECT_NE(Find("Window", 1), nullptr);
    EXPECT_EQ(Find("Lamp"), nullptr);
    EXPECT_EQ(voSDLMgr::GetInstance()->GetDescriptors().size(), 2u);
    EXPECT_TRUE(fNetApp.Has(
        ST::format("ERR: Found duplicate SDL descriptor for Door version 1.\nFailed to parse file: "
                   "{}/b.sdl",
                   fDir)
            .c_str()));
}

TEST_F(voSDLParser, FindDescriptorByNameAndVersion) {
    AddFile("a.sdl", "STATEDESC door { VERSION 3 VAR int a[1] }\n");
    AddFile("b.sdl", "STATEDESC Door { VERSION 5 VAR int a[1] }\n");
    voSDLMgr::GetInstance()->Init();

    ASSERT_NE(Find("DOOR", -1), nullptr);
    EXPECT_EQ(Find("DOOR", -1)->GetVersion(), 5);
    ASSERT_NE(Find("door", 3), nullptr);
    EXPECT_EQ(Find("door", 3)->GetVersion(), 3);
    EXPECT_EQ(Find("door", 4), nullptr);
    EXPECT_EQ(Find("", -1), nullptr);
    EXPECT_EQ(Find("window", -1), nullptr);
}

// The manager's index of names follows what it holds: a description removed
// (as the parser drops one past the bounds) is no longer found, the other
// versions of its name still are, and the newest is worked out again.
TEST_F(voSDLParser, FoundDescriptionsFollowRemovals) {
    Parse("STATEDESC Gate { VERSION 2 VAR int a[1] }\n"
          "STATEDESC gate { VERSION 9 VAR int a[1] }\n"
          "STATEDESC Fence { VERSION 1 VAR int a[1] }\n");
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    mgr->RemoveDescriptor(Find("GATE", 9));
    EXPECT_EQ(Find("gate", 9), nullptr);
    ASSERT_NE(Find("GATE", -1), nullptr);
    EXPECT_EQ(Find("GATE", -1)->GetVersion(), 2);
    mgr->RemoveDescriptor(Find("Gate", 2));
    EXPECT_EQ(Find("Gate", -1), nullptr);
    EXPECT_EQ(Find("Gate", 2), nullptr);
    ASSERT_NE(Find("fence", 1), nullptr);
    EXPECT_EQ(mgr->GetDescriptors().size(), 1u);
}

// Variables are found by name without ASCII case through the description's
// index; where a name is written twice the first variable of it is found,
// by the description and by its records, each in its own list (simple and
// nested variables in the order they were written).
TEST_F(voSDLParser, VariablesAreFoundByNameTheFirstOfANameWins) {
    Parse("STATEDESC Part { VERSION 1 VAR int n[1] DEFAULT=4 }\n"
          "STATEDESC Whole { VERSION 1\n"
          "VAR int first[1] DEFAULT=1\n"
          "VAR $Part parts[2]\n"
          "VAR int Twice[1] DEFAULT=2\n"
          "VAR $Part more[1]\n"
          "VAR float twice[1] DEFAULT=3\n"
          "VAR $Part Nested[3]\n"
          "VAR $Part nested[1]\n"
          "}\n");
    const voStateDescriptor* desc = Find("Whole", 1);
    ASSERT_NE(desc, nullptr);
    int index = -1;
    ASSERT_NE(desc->FindVar("TWICE", &index), nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(desc->FindVar("twice")->GetCount(), 1);
    EXPECT_EQ(desc->FindVar("NESTED", &index)->GetCount(), 3);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(desc->FindVar("missing"), nullptr);

    voStateDataRecord rec(desc);
    rec.SetFromDefaults(false);
    int value = 0;
    ASSERT_NE(rec.FindVar("TWICE"), nullptr);
    EXPECT_TRUE(rec.FindVar("TWICE")->Get(&value));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(rec.FindVar("First"), rec.GetVar(0));
    ASSERT_NE(rec.FindSDVar("more"), nullptr);
    EXPECT_EQ(rec.FindSDVar("more")->GetCount(), 1);
    EXPECT_EQ(rec.FindSDVar("nested")->GetCount(), 3);
    // A name of the other kind is not found in a list.
    EXPECT_EQ(rec.FindVar("parts"), nullptr);
    EXPECT_EQ(rec.FindSDVar("first"), nullptr);
    EXPECT_TRUE(fNetApp.Has("Failed to find SDL var parts"));
}

TEST_F(voSDLParser, NestedTypeFindsOnlyWhatWasParsedBefore) {
    Parse("STATEDESC Car { VERSION 1 VAR $Wheel wheels[4] VAR $Car trailer[] }\n"
          "STATEDESC Wheel { VERSION 1 VAR float pressure[1] }\n"
          "STATEDESC Bike { VERSION 1 VAR $wheel wheels[2] }\n");
    const voStateDescriptor* car = Find("Car", 1);
    const voStateDescriptor* bike = Find("Bike", 1);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(bike, nullptr);
    EXPECT_EQ(car->FindVar("wheels")->GetAsSDVarDescriptor()->GetStateDescriptor(), nullptr);
    // A description never nests itself: its records would never end.
    EXPECT_EQ(car->FindVar("trailer")->GetAsSDVarDescriptor()->GetStateDescriptor(), nullptr);
    EXPECT_EQ(bike->FindVar("wheels")->GetAsSDVarDescriptor()->GetStateDescriptor(),
              Find("Wheel", 1));

    // Records of the incomplete description still build.
    voStateDataRecord rec(car);
    ASSERT_EQ(rec.GetNumSDVars(), 2);
    EXPECT_EQ(rec.GetSDVar(0)->GetCount(), 4);
    EXPECT_EQ(rec.GetSDVar(0)->GetStateDataRecord(0)->GetDescriptor(), nullptr);
}

TEST_F(voSDLParser, ClosingBraceAsLastByteAndVariablesAfterIt) {
    // The final "}" is the file's last byte and is not delivered as a token:
    // the end of the file closes the description all the same.
    Parse("STATEDESC Last { VERSION 2 VAR int a[1] }\nVAR int b[1]\n}", "last.sdl");
    const voStateDescriptor* desc = Find("Last", 2);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->GetFilename(), voFileName::Join(fDir, "last.sdl"));
    EXPECT_EQ(desc->GetNumVars(), 2);
    EXPECT_NE(desc->FindVar("b"), nullptr);
}

TEST_F(voSDLParser, HeaderWithoutVersionDropsTheRestOfTheFile) {
    Parse("STATEDESC Good { VERSION 1 VAR int a[1] }\n"
          "STATEDESC Bad { VAR int a[1] }\n"
          "STATEDESC Lost { VERSION 1 VAR int a[1] }\n");
    EXPECT_NE(Find("Good", 1), nullptr);
    EXPECT_EQ(Find("Bad"), nullptr);
    EXPECT_EQ(Find("Lost"), nullptr);
}

TEST_F(voSDLParser, VersionTokenTakesItsLeadingNumber) {
    AddFile("a.sdl", "STATEDESC A { VERSION 12abc VAR int x[1] }\n");
    AddFile("b.sdl", "STATEDESC B { VERSION abc VAR int x[1] }\n");
    AddFile("c.sdl", "STATEDESC C { VERSION");
    voSDLMgr::GetInstance()->Init();
    EXPECT_NE(Find("A", 12), nullptr);
    EXPECT_NE(Find("B", 0), nullptr);
    // The file ends where the version would be: kept with version -1.
    EXPECT_NE(Find("C", -1), nullptr);
}

TEST_F(voSDLParser, ListedNameWithoutStreamIsReportedAndSkipped) {
    ASSERT_TRUE(voStreamSource::GetInstance()->InsertFile(voFileName::Join(fDir, "a.sdl"),
                                                          std::unique_ptr<crStream>()));
    AddFile("b.sdl", "STATEDESC Fine { VERSION 1 VAR int a[1] }\n");
    voSDLMgr::GetInstance()->Init();
    EXPECT_TRUE(fNetApp.Has(ST::format("ERR: Error loading SDL file {}/a.sdl", fDir).c_str()));
    EXPECT_NE(Find("Fine", 1), nullptr);
}

TEST_F(voSDLParser, TokensOutsideDescriptionsAndBadTypesAreSkipped) {
    Parse("VAR int stray[1]\n"
          "STATEDESC T { VERSION 1\n"
          "VAR nonsense weird[1] DEFAULT=1\n"
          "VAR int fine[1]\n"
          "}\n");
    const voStateDescriptor* desc = Find("T", 1);
    ASSERT_NE(desc, nullptr);
    ASSERT_EQ(desc->GetNumVars(), 2);
    EXPECT_EQ(desc->FindVar("weird")->GetType(), voVarDescriptor::kNone);
    EXPECT_EQ(desc->FindVar("weird")->GetDefault(), "1");
    EXPECT_EQ(desc->FindVar("fine")->GetType(), voVarDescriptor::kInt);
}

TEST_F(voSDLParser, TextThatIsNotUtf8StillParses) {
    Parse("STATEDESC Odd { VERSION 1 VAR string32 name\xff[1] DEFAULT=\xfe\xfe }\n");
    const voStateDescriptor* desc = Find("Odd", 1);
    ASSERT_NE(desc, nullptr);
    ASSERT_EQ(desc->GetNumVars(), 1);
    EXPECT_EQ(desc->GetVar(0)->GetName(), "name\xEF\xBF\xBD");
}

TEST_F(voSDLParser, InitKeepsDescriptionsAndFindsNoFilesElsewhere) {
    Parse("STATEDESC Once { VERSION 1 VAR int a[1] }\n");
    voSDLMgr::GetInstance()->SetSDLDir("SDL_nowhere");
    voSDLMgr::GetInstance()->Init(voSDL::kDisallowTimeStamping);
    EXPECT_NE(Find("Once", 1), nullptr);
    EXPECT_FALSE(voSDLMgr::GetInstance()->AllowTimeStamping());
}
