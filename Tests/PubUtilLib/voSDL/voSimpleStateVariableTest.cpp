/*
 * Checks how a single typed variable stores, converts, compares and clears values, and how it
 * reads them back. Most tests parse one shared description, build a record from it, fetch a
 * variable by name and drive its setters and getters, then look at the used flag, the dirty flag
 * and the time stamp beside the value. A description has to be parsed before a record of it is
 * made, because a record finds its descriptor by name. The game-time offset and the manager's
 * network application are shared beyond a single record, so tests that change them put them back.
 * Key tests run on a second fixture that also brings up a resource manager.
 */
#include "SDLTestSupport.h"

#include "support/NetAppDouble.h"
#include "support/TestResMgr.h"
#include "voUnifiedTime/voClientUnifiedTime.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace sdltest;

namespace {

// The tests lean on these counts: i and v have two elements, so index 1 is valid and 2 is not,
// list starts empty because its brackets are, and v alone has a default.
// RecordFindsVariablesWithoutCase expects 13 variables, so adding or removing a line here means
// changing that number too.
const char* const kValuesText = R"(
STATEDESC Values
{
    VERSION 1
    VAR int      i[2]
    VAR short    sh[1]
    VAR byte     by[1]
    VAR bool     b[1]
    VAR float    f[1]
    VAR double   d[1]
    VAR time     t[1]
    VAR string32 s[1]
    VAR voKey    k[1]
    VAR vector3  v[2]   DEFAULT=(1, 2.5,3)
    VAR rgb8     c[1]
    VAR ageTimeOfDay tod[1]
    VAR int      list[]
}
)";

class voSimpleStateVariableTest : public SDLTest {
protected:
    void SetUp() override {
        SDLTest::SetUp();
        Parse(kValuesText);
        // Has to follow Parse: a record made for an unknown name ends up with a null descriptor,
        // which the assertion below would stop on.
        fRec = std::make_unique<voStateDataRecord>("Values");
        ASSERT_NE(fRec->GetDescriptor(), nullptr);
    }
    void TearDown() override {
        // The record is let go while the environment it was built in still stands, so its
        // destructor runs before the base fixture is torn down.
        fRec.reset();
        SDLTest::TearDown();
    }
    // Gives null for a name that kValuesText lacks, and the tests use the result unchecked, so the
    // names they pass must match the description.
    voSimpleStateVariable* Var(const char* name) { return fRec->FindVar(name); }

    std::unique_ptr<voStateDataRecord> fRec;
};

} // namespace

TEST_F(voSimpleStateVariableTest, SetConvertsBetweenIntegerTypesAsTheTablesSay) {
    struct Case {
        const char* fVar;
        std::function<bool(voSimpleStateVariable*)> fSet;
        bool fAccepted;
        int fExpect; // read back through the int getter (bool through its own)
    };
    // Integers narrow by keeping the low bits: 300 - 256 = 44 in a byte, 70000 - 65536 = 4464 in a
    // short, and -1 in a byte reads back as 255. A bool takes int and byte but neither short nor
    // float, and an int takes no bool, float or text. Even float and double do not mix on the way
    // in.
    const Case cases[] = {
        {"i", [](auto* v) { return v->Set(int16_t(-1)); }, true, -1},
        {"i", [](auto* v) { return v->Set(uint8_t(200)); }, true, 200},
        {"i", [](auto* v) { return v->Set(-7); }, true, -7},
        {"by", [](auto* v) { return v->Set(300); }, true, 44},
        {"by", [](auto* v) { return v->Set(int16_t(-1)); }, true, 255},
        {"sh", [](auto* v) { return v->Set(70000); }, true, 4464},
        {"sh", [](auto* v) { return v->Set(uint8_t(255)); }, true, 255},
        {"b", [](auto* v) { return v->Set(7); }, true, 1},
        {"b", [](auto* v) { return v->Set(uint8_t(0)); }, true, 0},
        {"b", [](auto* v) { return v->Set(int16_t(1)); }, false, 0},
        {"b", [](auto* v) { return v->Set(1.0f); }, false, 0},
        {"i", [](auto* v) { return v->Set(true); }, false, 0},
        {"i", [](auto* v) { return v->Set(1.5f); }, false, 0},
        {"f", [](auto* v) { return v->Set(1.5); }, false, 0},
        {"s", [](auto* v) { return v->Set(3); }, false, 0},
        {"i", [](auto* v) { return v->Set("3"); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fVar);
        // A fresh record for each case, so that the used and dirty flags checked below can only
        // come from this one set.
        voStateDataRecord rec("Values");
        voSimpleStateVariable* var = rec.FindVar(c.fVar);
        EXPECT_EQ(c.fSet(var), c.fAccepted);
        EXPECT_EQ(var->IsUsed(), c.fAccepted);
        EXPECT_EQ(var->IsDirty(), c.fAccepted);
        // A refused set must leave both flags clear. There is no stored value to compare, so the
        // rest is for accepted cases.
        if (!c.fAccepted)
            continue;
        if (var->GetVarDescriptor()->GetType() == voVarDescriptor::kBool) {
            bool b = false;
            ASSERT_TRUE(var->Get(&b));
            EXPECT_EQ(b, c.fExpect != 0);
        } else {
            int value = 0;
            ASSERT_TRUE(var->Get(&value));
            EXPECT_EQ(value, c.fExpect);
        }
        EXPECT_TRUE(var->GetTimeStamp().AtEpoch()); // a set never stamps
    }
}

TEST_F(voSimpleStateVariableTest, IndexOutsideTheCountIsRefusedWithADebugLine) {
    voSimpleStateVariable* i = Var("i");
    // i has two elements, so 1 is the last valid index. The two refused sets that follow must not
    // disturb the 5 stored here, which is read back at the end.
    EXPECT_TRUE(i->Set(5, 1));
    EXPECT_FALSE(i->Set(5, 2));
    EXPECT_FALSE(i->Set(5, -1));
    int out[1] = {0};
    EXPECT_FALSE(i->Get(out, 2));
    // The refused calls report through the application's debug output as well as by returning
    // false, and the text is matched as it stands.
    EXPECT_TRUE(fNetApp.Has("DBG: SDL var. Validation failed: idx < fVar.GetCount()"));
    ASSERT_TRUE(i->Get(out, 1));
    EXPECT_EQ(out[0], 5);
}

TEST_F(voSimpleStateVariableTest, FloatDoubleAndTimeGetters) {
    voSimpleStateVariable* d = Var("d");
    ASSERT_TRUE(d->Set(2.75));
    float f = 0;
    double dd = 0;
    // Reading is looser than writing: a double can be read as a float, although setting a float
    // variable from a double is refused. There is still no getter from double to int.
    ASSERT_TRUE(d->Get(&f));
    ASSERT_TRUE(d->Get(&dd));
    EXPECT_FLOAT_EQ(f, 2.75f);
    EXPECT_DOUBLE_EQ(dd, 2.75);
    int i = 0;
    EXPECT_FALSE(d->Get(&i));

    // A time is stored as calendar time: the game-time offset goes on the
    // way in and comes back on the way out.
    voSDL::SetGameTimeOffset(100.0);
    voSimpleStateVariable* t = Var("t");
    // With the offset at 100 the value stored is 1100.25 - 100 = 1000.25. Reading adds the offset
    // in force at that moment, so the same stored value gives 1100.25 now and 1000.25 once the
    // offset is 0.
    ASSERT_TRUE(t->Set(1100.25));
    ASSERT_TRUE(t->Get(&dd));
    EXPECT_NEAR(dd, 1100.25, 1e-6);
    voSDL::SetGameTimeOffset(0.0);
    ASSERT_TRUE(t->Get(&dd));
    EXPECT_NEAR(dd, 1000.25, 1e-6);
    ASSERT_TRUE(t->Get(&f));
    // Floats near 1000 are about 0.00006 apart, hence a wider tolerance than for the doubles.
    EXPECT_NEAR(f, 1000.25f, 1e-3);
    // The offset is the client unified time's, which the client fixes on
    // its first frame.
    voClientUnifiedTime::SetSysTimeOffset(100.0);
    ASSERT_TRUE(t->Get(&dd));
    EXPECT_NEAR(dd, 1100.25, 1e-6);
    // The offset is not part of the record and would outlive this test, so it goes back to 0.
    voClientUnifiedTime::SetSysTimeOffset(0.0);
}

TEST_F(voSimpleStateVariableTest, ArraysTakeEveryComponentOfAnElement) {
    voSimpleStateVariable* v = Var("v");
    const float in[3] = {4.f, 5.f, 6.f};
    // The index counts elements, not components: one call moves three floats into the second
    // vector, so the caller's array must hold three.
    ASSERT_TRUE(v->Set(in, 1));
    float out[3] = {};
    ASSERT_TRUE(v->Get(out, 1));
    EXPECT_EQ(out[2], 6.f);
    // Int getters do not convert float components. The call is refused on the type, and the cast
    // serves only to pick that overload.
    EXPECT_FALSE(v->Get(reinterpret_cast<int*>(out), 1));

    voSimpleStateVariable* c = Var("c");
    const uint8_t rgb[3] = {1, 2, 3};
    ASSERT_TRUE(c->Set(rgb));
    uint8_t back[3] = {};
    ASSERT_TRUE(c->Get(back));
    EXPECT_EQ(back[1], 2);
    int wide[3] = {};
    // Byte components widen to int one by one, so the destination needs three ints, not three
    // bytes.
    ASSERT_TRUE(c->Get(wide));
    EXPECT_EQ(wide[2], 3);
    EXPECT_FALSE(c->Set(in));

    // The age time of day takes no float arrays.
    EXPECT_FALSE(Var("tod")->Set(in));
    // Reading the time of day as a float works even though setting it does not.
    EXPECT_TRUE(Var("tod")->Get(out));
}

TEST_F(voSimpleStateVariableTest, TextIsCutAt32BytesOnACharacterBoundary) {
    voSimpleStateVariable* s = Var("s");
    const std::string forty(40, 'x');
    ASSERT_TRUE(s->Set(forty.c_str()));
    // 32 bytes of text and a terminator. The slot itself can be completely full with no room for a
    // zero, so the getter has to add one.
    char buffer[33];
    ASSERT_TRUE(s->Get(buffer));
    EXPECT_EQ(std::string(buffer), std::string(32, 'x'));

    // 31 ASCII bytes and a two-byte character would end one byte past the
    // slot: the whole character goes.
    const std::string straddle = std::string(31, 'a') + "\xC3\xA9" + "tail";
    // The set succeeds although text is lost; a caller is not told about the cut. Here 31 + 2 = 33
    // bytes exceed the 32 available, so 31 remain.
    ASSERT_TRUE(s->Set(straddle.c_str()));
    ST::string text;
    ASSERT_TRUE(s->Get(&text));
    EXPECT_EQ(text, ST::string(std::string(31, 'a')));

    // 30 + 2 = 32 bytes fill the slot exactly, so the two-byte character stays whole.
    const std::string fits = std::string(30, 'b') + "\xC3\xA9";
    ASSERT_TRUE(s->Set(fits.c_str()));
    ASSERT_TRUE(s->Get(&text));
    EXPECT_EQ(text.size(), 32u);

    // The cast picks the text overload, which refuses a null pointer instead of storing an empty
    // text.
    EXPECT_FALSE(s->Set(static_cast<const char*>(nullptr)));
}

TEST_F(voSimpleStateVariableTest, DefaultsGoToEveryElementAndMarkTheValueSet) {
    voSimpleStateVariable* v = Var("v");
    EXPECT_FALSE(v->IsUsed());
    // The argument decides about the time stamp only. With false the value is set and marked used
    // and dirty but the stamp stays at the epoch; with true it gets a stamp as well.
    v->SetFromDefaults(false);
    EXPECT_TRUE(v->IsUsed());
    EXPECT_TRUE(v->IsDirty());
    EXPECT_TRUE(v->GetTimeStamp().AtEpoch());
    for (int e = 0; e < 2; ++e) {
        float out[3] = {};
        ASSERT_TRUE(v->Get(out, e));
        EXPECT_EQ(out[0], 1.f);
        EXPECT_EQ(out[1], 2.5f);
        EXPECT_EQ(out[2], 3.f);
    }
    v->SetFromDefaults(true);
    EXPECT_FALSE(v->GetTimeStamp().AtEpoch());

    // No default: untouched and not marked.
    voSimpleStateVariable* i = Var("i");
    i->SetFromDefaults(true);
    EXPECT_FALSE(i->IsUsed());
    EXPECT_TRUE(i->GetTimeStamp().AtEpoch());
}

TEST_F(voSimpleStateVariableTest, DefaultTextsByAtomicType) {
    struct Case {
        const char* fType;
        const char* fDefault;
        std::function<void(voSimpleStateVariable*)> fCheck;
    };
    // Integer defaults follow the C prefixes: 0x10 is 16 and 010 is octal, so 8. A bool takes true
    // and false in any of the cases shown, or a number, where non-zero is true. A default string32
    // keeps 31 bytes, one fewer than Set does. Each bool check starts from the opposite value, so
    // a getter that wrote nothing would fail.
    const Case cases[] = {
        {"bool", "TRUE",
         [](auto* v) {
             bool b = false;
             v->Get(&b);
             EXPECT_TRUE(b);
         }},
        {"bool", "False",
         [](auto* v) {
             bool b = true;
             v->Get(&b);
             EXPECT_FALSE(b);
         }},
        {"bool", "0x2",
         [](auto* v) {
             bool b = false;
             v->Get(&b);
             EXPECT_TRUE(b);
         }},
        {"int", "0x10",
         [](auto* v) {
             int i = 0;
             v->Get(&i);
             EXPECT_EQ(i, 16);
         }},
        {"int", "010",
         [](auto* v) {
             int i = 0;
             v->Get(&i);
             EXPECT_EQ(i, 8);
         }},
        {"int", "-3",
         [](auto* v) {
             int i = 0;
             v->Get(&i);
             EXPECT_EQ(i, -3);
         }},
        {"byte", "300",
         [](auto* v) {
             int i = 0;
             v->Get(&i);
             EXPECT_EQ(i, 44);
         }},
        {"short", "-2",
         [](auto* v) {
             int i = 0;
             v->Get(&i);
             EXPECT_EQ(i, -2);
         }},
        {"double", "2.25",
         [](auto* v) {
             double d = 0;
             v->Get(&d);
             EXPECT_EQ(d, 2.25);
         }},
        {"string32", "0123456789012345678901234567890123456789",
         [](auto* v) {
             ST::string s;
             v->Get(&s);
             EXPECT_EQ(s, "0123456789012345678901234567890"); // 31 bytes
         }},
        {"time", "12.5", [](auto* v) { EXPECT_TRUE(v->IsUsed()); }},
    };
    // Numbers the descriptions Def0, Def1 and so on, so that each case gets a description of its
    // own and does not pick up the default of an earlier one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(ST::format("{} {}", c.fType, c.fDefault).c_str());
        const ST::string name = ST::format("Def{}", n++);
        Parse(ST::format("STATEDESC {} {{ VERSION 1 VAR {} x[1] DEFAULT={} }}\n", name, c.fType,
                         c.fDefault)
                  .to_std_string(),
              ST::format("{}.sdl", name).c_str());
        voStateDataRecord rec(name);
        ASSERT_NE(rec.GetDescriptor(), nullptr);
        rec.SetFromDefaults(false);
        // x is the only variable of the description, so index 0 is always the one under test.
        c.fCheck(rec.GetVar(0));
    }
}

TEST_F(voSimpleStateVariableTest, EqualityRules) {
    voStateDataRecord a("Values"), b("Values");
    // Two variables that were never set compare equal.
    EXPECT_TRUE(*a.FindVar("s") == *b.FindVar("s"));
    a.FindVar("s")->Set("Door");
    b.FindVar("s")->Set("dOOR");
    EXPECT_TRUE(*a.FindVar("s") == *b.FindVar("s")); // texts without case

    a.FindVar("f")->Set(std::numeric_limits<float>::quiet_NaN());
    b.FindVar("f")->Set(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(*a.FindVar("f") == *b.FindVar("f")); // NaN is never equal

    // The counts are 2 and 0 here, and that alone makes the two lists unequal. Once both have two
    // fresh elements they match.
    a.FindVar("list")->Alloc(2);
    EXPECT_FALSE(*a.FindVar("list") == *b.FindVar("list")); // counts differ
    b.FindVar("list")->Alloc(2);
    EXPECT_TRUE(*a.FindVar("list") == *b.FindVar("list"));

    // Different layouts are simply unequal.
    EXPECT_FALSE(*a.FindVar("i") == *a.FindVar("f"));
    EXPECT_FALSE(*a.FindVar("v") == *a.FindVar("c"));
}

TEST_F(voSimpleStateVariableTest, AllocClearsFlagsAndTimeStamp) {
    voSimpleStateVariable* list = Var("list");
    EXPECT_EQ(list->GetCount(), 0);
    list->Alloc(3);
    ASSERT_EQ(list->GetCount(), 3);
    ASSERT_TRUE(list->Set(9, 2));
    list->TimeStampNow();
    // Alloc starts the variable over instead of resizing it: the count drops from 3 to 1, and the
    // flags and stamp left by Set and TimeStampNow are gone. Code that wants a stamp must
    // therefore apply it after Alloc.
    list->Alloc(1);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_FALSE(list->IsUsed());
    EXPECT_FALSE(list->IsDirty());
    EXPECT_TRUE(list->GetTimeStamp().AtEpoch());
    // Starts at -1 so that the 0 below must have come from the new element.
    int value = -1;
    ASSERT_TRUE(list->Get(&value, 0));
    EXPECT_EQ(value, 0);
}

TEST_F(voSimpleStateVariableTest, RecordFindsVariablesWithoutCase) {
    EXPECT_EQ(fRec->FindVar("LIST"), Var("list"));
    EXPECT_TRUE(fRec->FindVar("LIST")->IsNamed("List"));
    // A missing variable is an ordinary null result, but it also logs an error, so probing for
    // optional names is not silent.
    EXPECT_EQ(fRec->FindVar("missing"), nullptr);
    EXPECT_TRUE(fNetApp.Has("ERR: Failed to find SDL var missing"));
    EXPECT_EQ(fRec->GetNumVars(), 13);
    EXPECT_EQ(fRec->GetNumSDVars(), 0);
    // An unknown description still yields a record object; the null descriptor is the only sign of
    // it.
    EXPECT_EQ(voStateDataRecord("NoSuchDesc").GetDescriptor(), nullptr);
}

// An age time of day is the client's clock when it is read, and keeps the
// last reading: a record read (which carries no value for it) leaves it, and
// without a network client the kept value is what Get gives.
TEST_F(voSimpleStateVariableTest, AgeTimeOfDayComesFromTheNetworkClient) {
    voSimpleStateVariable* tod = Var("tod");
    float out = -1.f;
    ASSERT_TRUE(tod->Get(&out));
    EXPECT_EQ(out, 0.f); // the manager's application is no network client

    test::NetAppDouble client; // its age clock is the test's
    voSDLMgr::GetInstance()->SetNetApp(&client);
    client.fAgeTimeOfDay = 0.25f;
    // This read does more than return the clock: it also leaves 0.25 in the variable, which the
    // rest of the test depends on.
    ASSERT_TRUE(tod->Get(&out));
    EXPECT_EQ(out, 0.25f);
    tod->SetUsed(true);

    // A record from a peer that names the time of day (its own reading
    // makes it differ from the default, so the block carries no value).
    voStateDataRecord sent("Values");
    client.fAgeTimeOfDay = 0.75f;
    // Called for its side effect. The reading puts 0.75 into the sent variable; without it the
    // value would be 0 and the block would be marked as same as default.
    ASSERT_TRUE(sent.FindVar("tod")->Get(&out));
    sent.FindVar("tod")->SetUsed(true);
    crRAMStream body;
    ASSERT_TRUE(sent.Write(&body));
    body.Rewind();
    // The client is detached before the next read, since with it attached Get would return the
    // clock and hide what the record read left behind.
    voSDLMgr::GetInstance()->SetNetApp(&fNetApp);
    ASSERT_TRUE(fRec->Read(&body));
    ASSERT_TRUE(tod->Get(&out));
    EXPECT_EQ(out, 0.25f);

    voSDLMgr::GetInstance()->SetNetApp(&client);
    client.fAgeTimeOfDay = 0.5f;
    ASSERT_TRUE(tod->Get(&out));
    EXPECT_EQ(out, 0.5f);
    // The manager was given the address of a local object, so it has to be pointed elsewhere
    // before that object goes out of scope.
    voSDLMgr::GetInstance()->SetNetApp(&fNetApp);
}

// Stacks the description environment on top of a resource manager, because a key can only be
// turned back into an object through the manager. Set-up brings the manager up first and tear-down
// runs in the reverse order.
class voSimpleStateVariableKeys : public test::TestResMgrFixture, public SDLEnv {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        Begin();
        Parse(kValuesText);
    }
    void TearDown() override {
        End();
        test::TestResMgrFixture::TearDown();
    }
};

TEST_F(voSimpleStateVariableKeys, KeysAreStoredAsUniqueIdsAndFoundAgain) {
    voKey door = fMgr->AddKey("Door");
    voStateDataRecord rec("Values");
    voSimpleStateVariable* k = rec.FindVar("k");

    voKey out;
    ASSERT_TRUE(k->Get(&out));
    EXPECT_FALSE(out); // an invalid stored id reads as a null key

    ASSERT_TRUE(k->Set(door));
    voUoid stored;
    // Reading the same variable as an id gives what is stored, without looking anything up;
    // reading it as a key does the lookup.
    ASSERT_TRUE(k->Get(&stored));
    EXPECT_EQ(stored, door->GetUoid());
    ASSERT_TRUE(k->Get(&out));
    EXPECT_EQ(out, door);
    EXPECT_FALSE(k->Set(3));

    // A null key is a valid value to set, unlike a null text pointer, and it clears the earlier
    // key.
    ASSERT_TRUE(k->Set(voKey()));
    ASSERT_TRUE(k->Get(&out));
    EXPECT_FALSE(out);

    // An id that the resource manager does not know reads as a null key.
    crRAMStream block;
    block.WriteByte(0); // no notification info
    block.WriteByte(0); // save flags
    voUoid(voLocation(40), 5, "Nobody").Write(&block);
    block.Rewind();
    ASSERT_TRUE(k->ReadData(&block, 0.f, voSDL::kSkipNotificationInfo));
    // The unknown id is kept in full and can still be read as an id; only the lookup to a key
    // comes back null, and that Get still returns true.
    ASSERT_TRUE(k->Get(&stored));
    EXPECT_EQ(stored.GetObjectName(), "Nobody");
    // Preloaded with a real key, so that the null below shows that Get overwrote it.
    out = door;
    ASSERT_TRUE(k->Get(&out));
    EXPECT_FALSE(out);
}
