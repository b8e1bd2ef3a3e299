#include "SDLTestSupport.h"

#include "support/TestResMgr.h"
#include "vnMessage/voSDLNotificationMsg.h"

using namespace sdltest;

namespace {

const char* const kVersion1 = R"(
STATEDESC Part { VERSION 1 VAR int size[1] }
STATEDESC Conv
{
    VERSION 1
    VAR int      n[1]
    VAR float    up[1]
    VAR float    down[1]
    VAR string32 yes[1]
    VAR string32 maybe[1]
    VAR string32 num[1]
    VAR rgba8    color[1]
    VAR vector3  dir[1]
    VAR int      arr[2]
    VAR int      dropped[1]
    VAR int      unused[1]
    VAR int      list[]
    VAR $Part    parts[]
}
)";

const char* const kVersion2 = R"(
STATEDESC Part { VERSION 2 VAR float size[1] VAR int extra[1] DEFAULT=1 }
STATEDESC Conv
{
    VERSION 2
    VAR float    n[1]
    VAR int      up[1]
    VAR int      down[1]
    VAR bool     yes[1]
    VAR bool     maybe[1] DEFAULT=true
    VAR int      num[1]
    VAR rgb      color[1]
    VAR point3   dir[1]
    VAR int      arr[4]   DEFAULT=9
    VAR int      added[1] DEFAULT=4
    VAR int      unused[1] DEFAULT=6
    VAR short    list[]
    VAR $Part    parts[]
}
)";

class voSDLConvertTest : public SDLTest {
protected:
    // Parses version 1 only, builds a filled record of it, then parses
    // version 2 in a later file.
    std::unique_ptr<voStateDataRecord> MakeOld() {
        Parse(kVersion1, "a.sdl");
        auto rec = std::make_unique<voStateDataRecord>("Conv", 1);
        rec->FindVar("n")->Set(3);
        rec->FindVar("up")->Set(2.5f);
        rec->FindVar("down")->Set(-2.5f);
        rec->FindVar("yes")->Set("TRUE");
        rec->FindVar("maybe")->Set("yes");
        rec->FindVar("num")->Set("42 apples");
        const uint8_t color[4] = {255, 128, 0, 255};
        rec->FindVar("color")->Set(color);
        const float dir[3] = {0.f, 1.f, 2.f};
        rec->FindVar("dir")->Set(dir);
        rec->FindVar("arr")->Set(1, 0);
        rec->FindVar("arr")->Set(2, 1);
        rec->FindVar("dropped")->Set(8);
        rec->FindVar("list")->Alloc(2);
        rec->FindVar("list")->Set(70000, 1);
        voSDStateVariable* parts = rec->FindSDVar("parts");
        parts->Resize(2);
        parts->GetStateDataRecord(1)->FindVar("size")->Set(5);
        AddFile("b.sdl", kVersion2);
        voSDLMgr::GetInstance()->Init();
        return rec;
    }
};

} // namespace

TEST_F(voSDLConvertTest, ConvertingCarriesValuesOverToTheNewTypes) {
    auto rec = MakeOld();
    rec->SetFlags(voStateDataRecord::kVolatile);
    const voUoid owner(voLocation(33), 2, "Lamp");
    rec->SetAssocObject(owner);
    voUnifiedTime stamp;
    stamp.SetSecs(1234);
    rec->FindVar("n")->TimeStamp(stamp);
    rec->FindVar("up")->SetDirty(false);

    ASSERT_TRUE(rec->ConvertTo(Find("Conv", 2)));
    EXPECT_EQ(rec->GetDescriptor(), Find("Conv", 2));
    EXPECT_EQ(rec->GetFlags(), voStateDataRecord::kVolatile);
    EXPECT_EQ(rec->GetAssocObject(), owner);

    float f = 0;
    int i = 0;
    bool b = false;
    ASSERT_TRUE(rec->FindVar("n")->Get(&f));
    EXPECT_EQ(f, 3.f);
    EXPECT_EQ(rec->FindVar("n")->GetTimeStamp(), stamp); // time stamps survive
    EXPECT_TRUE(rec->FindVar("n")->IsDirty());
    ASSERT_TRUE(rec->FindVar("up")->Get(&i));
    EXPECT_EQ(i, 3);                             // 2.5 + 0.5, cut toward zero
    EXPECT_FALSE(rec->FindVar("up")->IsDirty()); // dirty flags survive
    ASSERT_TRUE(rec->FindVar("down")->Get(&i));
    EXPECT_EQ(i, -2);
    ASSERT_TRUE(rec->FindVar("yes")->Get(&b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(rec->FindVar("maybe")->Get(&b)); // "yes" has no truth value
    EXPECT_TRUE(b);                              // the new default stays
    ASSERT_TRUE(rec->FindVar("num")->Get(&i));
    EXPECT_EQ(i, 42);

    float color[3] = {};
    ASSERT_TRUE(rec->FindVar("color")->Get(color));
    EXPECT_FLOAT_EQ(color[0], 1.f);
    EXPECT_NEAR(color[1], 0.502f, 1e-3);
    EXPECT_FLOAT_EQ(color[2], 0.f);

    float dir[3] = {};
    ASSERT_TRUE(rec->FindVar("dir")->Get(dir)); // same components: kept
    EXPECT_EQ(dir[2], 2.f);

    // A larger fixed count keeps the held elements; new ones get defaults.
    int arr[1];
    const int expectArr[4] = {1, 2, 9, 9};
    ASSERT_EQ(rec->FindVar("arr")->GetCount(), 4);
    for (int e = 0; e < 4; ++e) {
        ASSERT_TRUE(rec->FindVar("arr")->Get(arr, e));
        EXPECT_EQ(arr[0], expectArr[e]) << e;
    }

    // Dropped goes, added gets its default and its name is logged.
    EXPECT_EQ(rec->FindVar("dropped"), nullptr);
    ASSERT_TRUE(rec->FindVar("added")->Get(&i));
    EXPECT_EQ(i, 4);
    EXPECT_TRUE(fNetApp.Has("ERR: Failed to find SDL var added"));

    // A variable the old record never held takes its defaults, not zeros.
    ASSERT_TRUE(rec->FindVar("unused")->Get(&i));
    EXPECT_EQ(i, 6);

    // A variable-length variable keeps the old count.
    ASSERT_EQ(rec->FindVar("list")->GetCount(), 2);
    ASSERT_TRUE(rec->FindVar("list")->Get(&i, 1));
    EXPECT_EQ(i, 4464); // 70000 cut to 16 bits

    // Nested records are converted too.
    voSDStateVariable* parts = rec->FindSDVar("parts");
    ASSERT_EQ(parts->GetCount(), 2);
    voStateDataRecord* part = parts->GetStateDataRecord(1);
    EXPECT_EQ(part->GetDescriptor(), Find("Part", 2));
    ASSERT_TRUE(part->FindVar("size")->Get(&f));
    EXPECT_EQ(f, 5.f);
    EXPECT_TRUE(part->FindVar("size")->IsDirty());
    ASSERT_TRUE(part->FindVar("extra")->Get(&i));
    EXPECT_EQ(i, 1);
}

TEST_F(voSDLConvertTest, ConvertToTheSameVersionOrNothingChangesNothing) {
    auto rec = MakeOld();
    EXPECT_FALSE(rec->ConvertTo(nullptr));
    EXPECT_EQ(rec->GetDescriptor(), Find("Conv", 1));
    EXPECT_TRUE(rec->ConvertTo(Find("Conv", 1)));
    EXPECT_EQ(rec->FindVar("dropped")->GetCount(), 1);
}

TEST_F(voSDLConvertTest, ReadingAnOldRecordConvertsItToTheNewest) {
    auto rec = MakeOld();
    crRAMStream stream;
    rec->WriteStreamHeader(&stream);
    ASSERT_TRUE(rec->Write(&stream));
    stream.Rewind();

    ST::string name;
    int version = 0;
    ASSERT_TRUE(voStateDataRecord::ReadStreamHeader(&stream, &name, &version));
    EXPECT_EQ(version, 1);
    voStateDataRecord read(voSDLMgr::GetInstance()->FindDescriptor(name, version));
    ASSERT_TRUE(read.Read(&stream, 0.f, voSDL::kKeepDirty));
    EXPECT_EQ(read.GetDescriptor(), Find("Conv", 2));
    float f = 0;
    ASSERT_TRUE(read.FindVar("n")->Get(&f));
    EXPECT_EQ(f, 3.f);

    // The record was dumped before and after.
    bool pre = false, post = false;
    for (const ST::string& line : fDebugLog.fLines) {
        pre = pre || line == "PreConvert";
        post = post || line == "PostConvert";
    }
    EXPECT_TRUE(pre);
    EXPECT_TRUE(post);
}

TEST_F(voSDLConvertTest, ForceConvertConvertsAtTheNewestVersion) {
    Parse(kVersion1);
    voStateDataRecord rec("Conv");
    rec.FindVar("n")->Set(1);
    crRAMStream stream;
    ASSERT_TRUE(rec.Write(&stream));

    voStateDataRecord plain("Conv");
    stream.Rewind();
    ASSERT_TRUE(plain.Read(&stream));
    EXPECT_TRUE(fDebugLog.fLines.empty());

    voStateDataRecord forced("Conv");
    stream.Rewind();
    ASSERT_TRUE(forced.Read(&stream, 0.f, voSDL::kForceConvert));
    EXPECT_FALSE(fDebugLog.fLines.empty());
    int i = 0;
    ASSERT_TRUE(forced.FindVar("n")->Get(&i));
    EXPECT_EQ(i, 1);
}

TEST_F(voSDLConvertTest, CopyFromMakesAnEqualRecord) {
    Parse(kVersion1);
    voStateDataRecord rec("Conv");
    rec.FindVar("n")->Set(5);
    rec.FindVar("list")->Alloc(3);
    rec.FindVar("list")->Set(7, 2);
    rec.FindSDVar("parts")->Resize(1);
    rec.FindSDVar("parts")->GetStateDataRecord(0)->FindVar("size")->Set(2);
    rec.SetFlags(voStateDataRecord::kVolatile);

    voStateDataRecord copy;
    copy.CopyFrom(rec, voSDL::kKeepDirty);
    EXPECT_EQ(copy.GetDescriptor(), rec.GetDescriptor());
    EXPECT_EQ(copy.GetFlags(), voStateDataRecord::kVolatile);
    EXPECT_TRUE(copy.IsEqualTo(rec));
    EXPECT_TRUE(copy.FindVar("n")->IsDirty());
    EXPECT_FALSE(copy.FindVar("up")->IsUsed());
}

class voSDLMergeTest : public SDLTest {
protected:
    void SetUp() override {
        SDLTest::SetUp();
        Parse(R"(
STATEDESC Item { VERSION 1 VAR int v[1] }
STATEDESC State
{
    VERSION 1
    VAR int   a[1]
    VAR float f[1]
    VAR $Item items[]
}
STATEDESC Other { VERSION 1 VAR int a[1] VAR float f[1] VAR $Item items[] }
)",
              "a.sdl");
    }
};

TEST_F(voSDLMergeTest, UsedValuesAreMergedAndOthersKept) {
    voStateDataRecord held("State");
    held.FindVar("a")->Set(1);
    held.FindVar("f")->Set(1.f);

    voStateDataRecord incoming("State");
    incoming.FindVar("f")->Set(2.f);
    incoming.FindSDVar("items")->Resize(2);
    incoming.FindSDVar("items")->GetStateDataRecord(1)->FindVar("v")->Set(9);

    ASSERT_TRUE(held.UpdateFrom(incoming));
    int i = 0;
    float f = 0;
    held.FindVar("a")->Get(&i);
    held.FindVar("f")->Get(&f);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(f, 2.f);
    ASSERT_EQ(held.FindSDVar("items")->GetCount(), 2);
    held.FindSDVar("items")->GetStateDataRecord(1)->FindVar("v")->Get(&i);
    EXPECT_EQ(i, 9);
}

TEST_F(voSDLMergeTest, DirtyOnlyLeavesUsedButCleanValues) {
    voStateDataRecord held("State");
    held.FindVar("a")->Set(1);
    held.FindVar("f")->Set(1.f);

    voStateDataRecord incoming("State");
    incoming.FindVar("a")->Set(5);
    incoming.FindVar("a")->SetDirty(false);
    incoming.FindVar("f")->Set(3.f);

    ASSERT_TRUE(held.UpdateFrom(incoming, voSDL::kDirtyOnly));
    int i = 0;
    float f = 0;
    held.FindVar("a")->Get(&i);
    held.FindVar("f")->Get(&f);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(f, 3.f);
}

TEST_F(voSDLMergeTest, MergeRefusesOtherDescriptionsAndFailedConversions) {
    voStateDataRecord held("State");
    held.FindVar("a")->Set(1);

    voStateDataRecord other("Other");
    other.FindVar("a")->Set(2);
    EXPECT_FALSE(held.UpdateFrom(other));

    voStateDataRecord empty;
    EXPECT_FALSE(held.UpdateFrom(empty));
    EXPECT_FALSE(empty.UpdateFrom(held));

    // Same name and version but another layout (a description the manager
    // never saw): every index is checked, nothing is merged.
    voStateDescriptor stray("State", 1);
    auto var = std::make_unique<voSimpleVarDescriptor>();
    var->SetType("int");
    var->SetName("a");
    stray.AddVar(std::move(var));
    voStateDataRecord strayRec(&stray);
    strayRec.FindVar("a")->Set(3);
    EXPECT_FALSE(held.UpdateFrom(strayRec));

    // Same names, a variable of another layout: that variable is not copied.
    voStateDescriptor odd("State", 1);
    for (const char* type : {"int", "double"}) {
        auto v = std::make_unique<voSimpleVarDescriptor>();
        v->SetType(type);
        v->SetName(type[0] == 'i' ? "a" : "f");
        odd.AddVar(std::move(v));
    }
    auto items = std::make_unique<voSDVarDescriptor>(Find("Item"));
    items->SetType("$Item");
    items->SetName("items");
    items->SetCount(0);
    items->SetVariableLength(true);
    odd.AddVar(std::move(items));
    voStateDataRecord oddRec(&odd);
    oddRec.FindVar("a")->Set(4);
    oddRec.FindVar("f")->Set(4.0);
    EXPECT_TRUE(held.UpdateFrom(oddRec));
    int i = 0;
    held.FindVar("a")->Get(&i);
    EXPECT_EQ(i, 4);
    EXPECT_FALSE(held.FindVar("f")->IsUsed());

    int a = 0;
    held.FindVar("a")->Get(&a);
    EXPECT_EQ(a, 4);
    EXPECT_TRUE(fNetApp.Has("Refusing to merge SDL desc Other into desc State"));
}

TEST_F(voSDLMergeTest, MergeConvertsToTheIncomingVersion) {
    AddFile("b.sdl", "STATEDESC State { VERSION 2 VAR double f[1] VAR int a[1] }\n");
    voSDLMgr::GetInstance()->Init();
    voStateDataRecord held("State", 1);
    held.FindVar("a")->Set(1);
    held.FindVar("f")->Set(1.5f);

    voStateDataRecord incoming("State", 2);
    incoming.FindVar("a")->Set(2);
    ASSERT_TRUE(held.UpdateFrom(incoming));
    EXPECT_EQ(held.GetDescriptor(), Find("State", 2));
    double d = 0;
    int i = 0;
    held.FindVar("f")->Get(&d);
    held.FindVar("a")->Get(&i);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(i, 2);
}

// Change notices go through the real dispatcher to real keyed objects.
class voSDLNoticeTest : public test::TestResMgrFixture, public SDLEnv {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        Begin();
        Parse("STATEDESC Gauge { VERSION 1 VAR float level[1] VAR string32 name[1] }\n");
    }
    void TearDown() override {
        End();
        test::TestResMgrFixture::TearDown();
    }

    // Merges a record whose level is `to` into one whose level is `from`.
    void Merge(voStateDataRecord& held, float from, float to) {
        held.FindVar("level")->Set(from);
        voStateDataRecord incoming("Gauge");
        incoming.FindVar("level")->Set(to);
        incoming.FindVar("level")->GetNotificationInfo().SetHintString("hint");
        ASSERT_TRUE(held.UpdateFrom(incoming));
    }

    static size_t Notices(const test::RecordingReceiver* obj) {
        return obj->Count(voSDLNotificationMsg::Index());
    }
};

TEST_F(voSDLNoticeTest, NoticesFollowTheNotifiersDeltas) {
    voKey fineKey, coarseKey;
    test::RecordingReceiver* fine = fMgr->AddLoaded("fine", &fineKey);
    test::RecordingReceiver* coarse = fMgr->AddLoaded("coarse", &coarseKey);
    voStateDataRecord held("Gauge");
    voSimpleStateVariable* level = held.FindVar("level");
    level->AddStateChangeNotification(voStateChangeNotifier(0.5f, fineKey));
    level->AddStateChangeNotification(voStateChangeNotifier(10.f, coarseKey));
    voStateChangeNotifier::fCurrentPlayerID = 77;

    // 1.0 to 1.6: over the first delta, so the later notifier hears too.
    fine->fOnReceive = [&](voMessage* msg) {
        if (auto* n = voSDLNotificationMsg::ConvertNoRef(msg)) {
            EXPECT_EQ(n->fVar, level);
            EXPECT_EQ(n->fSDLName, "Gauge");
            EXPECT_EQ(n->fPlayerID, 77);
            EXPECT_EQ(n->fHintString, "hint");
            EXPECT_EQ(n->fDelta, 0.5f);
        }
    };
    Merge(held, 1.0f, 1.6f);
    EXPECT_EQ(Notices(fine), 1u);
    EXPECT_EQ(Notices(coarse), 1u);
    float f = 0;
    level->Get(&f);
    EXPECT_EQ(f, 1.6f);

    // 1.0 to 1.4: under both deltas.
    Merge(held, 1.0f, 1.4f);
    EXPECT_EQ(Notices(fine), 1u);
    EXPECT_EQ(Notices(coarse), 1u);

    // No change: nothing either.
    Merge(held, 2.0f, 2.0f);
    EXPECT_EQ(Notices(fine), 1u);
    voStateChangeNotifier::fCurrentPlayerID = 0;
}

TEST_F(voSDLNoticeTest, ZeroDeltaHearsEveryChangeAndTheDebuggerIsTold) {
    voKey key;
    test::RecordingReceiver* any = fMgr->AddLoaded("any", &key);
    voStateDataRecord held("Gauge");
    held.FindVar("name")->AddStateChangeNotification(voStateChangeNotifier(0.f, key));
    held.FindVar("name")->Set("old");
    fDebugLog.fDebugging = true;

    voStateDataRecord incoming("Gauge");
    incoming.FindVar("name")->Set("new");
    ASSERT_TRUE(held.UpdateFrom(incoming));
    EXPECT_EQ(Notices(any), 1u);
    ASSERT_FALSE(fDebugLog.fLines.empty());
    EXPECT_EQ(fDebugLog.fLines.back(),
              "Var name did  send notification difference. Has 1 notifiers with 1 recipients.");

    // Texts compare without case: no notice for a change of case.
    incoming.FindVar("name")->Set("NEW");
    ASSERT_TRUE(held.UpdateFrom(incoming));
    EXPECT_EQ(Notices(any), 1u);
    EXPECT_EQ(fDebugLog.fLines.back(),
              "Var name did NOT send notification difference. Has 1 notifiers with 0 recipients.");
}

// A record converted to another version keeps the listeners of its
// variables: a change after the conversion still reaches them, whether the
// variable held a value before or not.
TEST_F(voSDLNoticeTest, NotifiersSurviveAConversion) {
    Parse("STATEDESC Gauge { VERSION 2 VAR float level[1] VAR string32 name[1] VAR int more[1] }\n",
          "gauge2.sdl");
    voKey levelKey, nameKey;
    test::RecordingReceiver* levelHears = fMgr->AddLoaded("levelHears", &levelKey);
    test::RecordingReceiver* nameHears = fMgr->AddLoaded("nameHears", &nameKey);
    voStateDataRecord held("Gauge", 1);
    held.FindVar("level")->AddStateChangeNotification(voStateChangeNotifier(0.f, levelKey));
    held.FindVar("name")->AddStateChangeNotification(voStateChangeNotifier(0.f, nameKey));
    held.FindVar("level")->Set(1.f); // "name" stays unused

    ASSERT_TRUE(held.ConvertTo(Find("Gauge", 2)));
    EXPECT_EQ(held.FindVar("level")->GetChangeNotifiers().size(), 1u);
    EXPECT_EQ(held.FindVar("more")->GetChangeNotifiers().size(), 0u);

    voStateDataRecord incoming("Gauge", 2);
    incoming.FindVar("level")->Set(3.f);
    incoming.FindVar("name")->Set("changed");
    ASSERT_TRUE(held.UpdateFrom(incoming));
    EXPECT_EQ(Notices(levelHears), 1u);
    EXPECT_EQ(Notices(nameHears), 1u);
}
