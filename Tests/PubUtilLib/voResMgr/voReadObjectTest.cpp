// Reading objects from pages through the real resource manager: key and
// creatable stream forms, loads queued during a read, reference requests and
// their delivery, clones, refused records, the progress function, read
// timing and the logging levels. Also the key behaviour (first and last
// handle, references, destruction sequence) that the keys' own tests check
// with a test double, here against real pages.
#include "ResMgrTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/UserData.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voTimeMsg.h"
#include "vnTimer/crTimer.h"

#include <filesystem>

namespace restest {
namespace {

class ReadObjectTest : public ResMgrTest {
protected:
    voKey Find(const char* name, const voLocation& loc = kTestLoc) {
        return fMgr->FindKey(NameUoid(name, loc));
    }
    ResTestObject* Load(const char* name) {
        const voKey key = Find(name);
        return key ? static_cast<ResTestObject*>(ResTestObject::ConvertNoRef(key->VerifyLoaded()))
                   : nullptr;
    }
    static std::vector<std::string> ReadOrder() {
        std::vector<std::string> names;
        for (const ST::string& n : ResTestObject::gReadOrder)
            names.push_back(n.c_str());
        return names;
    }
};

TEST_F(ReadObjectTest, KeyAndCreatableStreamForms) {
    const std::string path = WritePage({{"A"}});
    fMgr->AddSinglePage(path.c_str());
    const voKey a = Find("A");

    crRAMStream s;
    fMgr->WriteKey(&s, voKey());
    fMgr->WriteCreatable(&s, nullptr);
    EXPECT_EQ(s.GetEOF(), 3u);
    EXPECT_EQ(s.GetData()[0], 0);
    EXPECT_EQ(s.GetData()[1], 0x00);
    EXPECT_EQ(s.GetData()[2], 0x80);

    // Any non-zero presence byte means a key follows.
    crRAMStream k;
    k.WriteByte(2);
    a->GetUoid().Write(&k);
    k.Rewind();
    EXPECT_EQ(fMgr->ReadKey(&k), a);

    // No object for 0x8000, for an index past the table and for a class
    // without a creator; nothing more is read.
    for (uint16_t index : {uint16_t(0x8000), uint16_t(0x0700), uint16_t(voClientIDX)}) {
        crRAMStream c;
        c.WriteLE16(index);
        c.WriteLE32(0xDEADBEEF);
        c.Rewind();
        EXPECT_EQ(fMgr->ReadCreatable(&c), nullptr) << index;
        EXPECT_EQ(c.GetPosition(), 2u) << index;
    }
    crRAMStream cut;
    cut.WriteByte(1);
    cut.Rewind();
    EXPECT_EQ(fMgr->ReadCreatable(&cut), nullptr);
    cut.Rewind();
    EXPECT_FALSE(fMgr->ReadKey(&cut)) << "a presence byte without its identity";

    // A creatable round trip.
    crRAMStream msg;
    auto* ref = new voGenRefMsg(a, voRefMsg::kOnRequest, 5, 2);
    fMgr->WriteCreatable(&msg, ref);
    ref->UnRef();
    msg.Rewind();
    voCreatable* back = fMgr->ReadCreatable(&msg);
    ASSERT_TRUE(voGenRefMsg::ConvertNoRef(back));
    EXPECT_EQ(voGenRefMsg::ConvertNoRef(back)->GetWhich(), 5);
    EXPECT_EQ(voGenRefMsg::ConvertNoRef(back)->GetReceiver(0), a);
    back->UnRef();

    // A creatable whose record is cut short throws out of its reader; the
    // half-read object is released (the leak checker watches) and, read on
    // its own, the record is refused with one line instead of the exception.
    crRAMStream whole;
    auto* full = new voGenRefMsg(a, voRefMsg::kOnRequest, 5, 2);
    fMgr->WriteCreatable(&whole, full);
    full->UnRef();
    const std::vector<uint8_t> bytes(whole.GetData(), whole.GetData() + whole.GetEOF() - 1);
    crReadOnlyStream shortened(static_cast<int>(bytes.size()), bytes.data());
    const size_t refusalsBefore = test::RefusalLines().size();
    voCreatable* refused = nullptr;
    EXPECT_NO_THROW(refused = fMgr->ReadCreatable(&shortened));
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(test::RefusalLines().size(), refusalsBefore + 1);
}

// A keyed creatable read from a stream is a fresh object; one whose record
// names a key that already holds an object would push that object off the
// key without the key giving back its reference, and it would never go.
// The stream's copy is refused and the loaded object stays on its key.
TEST_F(ReadObjectTest, AStreamedKeyedCreatableMayNotTakeALoadedKey) {
    const std::string path = WritePage({{"A", 7}});
    fMgr->AddSinglePage(path.c_str());
    ResTestObject* a = Load("A");
    ASSERT_NE(a, nullptr);
    crRAMStream s;
    fMgr->WriteCreatable(&s, a);
    s.Rewind();

    const int live = ResTestObject::gLive;
    const size_t refusalsBefore = test::RefusalLines().size();
    EXPECT_EQ(fMgr->ReadCreatable(&s), nullptr);
    EXPECT_EQ(test::RefusalLines().size(), refusalsBefore + 1);
    EXPECT_EQ(Find("A")->ObjectIsLoaded(), a);
    EXPECT_EQ(ResTestObject::gLive, live);

    // Once the key is free again the same record reads and takes it.
    fMgr->Unload(Find("A"));
    ASSERT_EQ(Find("A")->ObjectIsLoaded(), nullptr);
    s.Rewind();
    voCreatable* back = fMgr->ReadCreatable(&s);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Find("A")->ObjectIsLoaded(), back);
    EXPECT_EQ(static_cast<ResTestObject*>(back)->fValue, 7u);
    back->UnRef(); // the stream's reference; the key keeps its own
}

TEST_F(ReadObjectTest, ReadingAnObjectLoadsWhatItRefersToDepthFirst) {
    // A -> B, C; B -> D.
    const std::string path = WritePage({{"A", 1, {1, 2}}, {"B", 2, {3}}, {"C", 3}, {"D", 4}});
    fMgr->AddSinglePage(path.c_str());

    ResTestObject* a = Load("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ReadOrder(), (std::vector<std::string>{"A", "B", "D", "C"}));
    ResTestObject* b = ObjectOf(Find("B"));
    ResTestObject* c = ObjectOf(Find("C"));
    ResTestObject* d = ObjectOf(Find("D"));
    ASSERT_TRUE(b && c && d);
    EXPECT_EQ(a->fValue, 1u);
    EXPECT_EQ(d->fValue, 4u);

    // Each requester heard once, with the object and its slot.
    ASSERT_EQ(a->fReceived.size(), 2u);
    EXPECT_EQ(a->fReceived[0].fContext, voRefMsg::kOnCreate);
    EXPECT_EQ(a->fReceived[0].fWhich, 0);
    EXPECT_EQ(a->fReceived[0].fRef, b);
    EXPECT_EQ(a->fReceived[1].fWhich, 1);
    EXPECT_EQ(a->fReceived[1].fRef, c);
    ASSERT_EQ(b->fReceived.size(), 1u);
    EXPECT_EQ(b->fReceived[0].fRef, d);
    EXPECT_TRUE(c->fReceived.empty());

    // The references keep the targets: unloading the requester gives them
    // up, and objects nobody else refers to destroy themselves.
    const int live = ResTestObject::gLive;
    fMgr->Unload(Find("A"));
    EXPECT_EQ(ResTestObject::gLive, live - 4);
    EXPECT_FALSE(Find("D")->ObjectIsLoaded());
}

TEST_F(ReadObjectTest, LongChainOfReferencesLoadsWithoutNesting) {
    // Each object refers to the next: reading the first reads them all, in
    // chain order, and every requester hears of its target.
    constexpr int kCount = 500;
    std::vector<std::string> names;
    std::vector<ObjDesc> descs;
    for (int i = 0; i < kCount; ++i)
        names.push_back(ST::format("N{}", i).c_str());
    for (int i = 0; i < kCount; ++i)
        descs.emplace_back(names[i].c_str(), i,
                           i + 1 < kCount ? std::vector<int>{i + 1} : std::vector<int>{});
    fMgr->AddSinglePage(WritePage(descs).c_str());

    ASSERT_NE(Load("N0"), nullptr);
    EXPECT_EQ(ResTestObject::gReadOrder.size(), size_t(kCount));
    EXPECT_EQ(ResTestObject::gReadOrder.back(), "N499");
    ResTestObject* last = ObjectOf(Find("N499"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->fValue, 499u);
    EXPECT_EQ(ObjectOf(Find("N498"))->fReceived.size(), 1u);
}

TEST_F(ReadObjectTest, RequestsWaitForTheirTarget) {
    const std::string path = WritePage({{"A"}, {"B"}, {"R"}});
    fMgr->AddSinglePage(path.c_str());
    ResTestObject* r = Load("R");
    ASSERT_NE(r, nullptr);

    // Passive: registered, nothing loaded; delivered when the target loads.
    auto* passive = new voGenRefMsg(Find("R"), voRefMsg::kOnCreate, 7, 0);
    EXPECT_TRUE(fMgr->AddViaNotify(Find("A"), passive, voRefFlags::kPassiveRef));
    EXPECT_FALSE(Find("A")->ObjectIsLoaded());
    EXPECT_TRUE(r->fReceived.empty());
    ResTestObject* a = Load("A");
    ASSERT_EQ(r->fReceived.size(), 1u);
    EXPECT_EQ(r->fReceived[0].fWhich, 7);
    EXPECT_EQ(r->fReceived[0].fRef, a);

    // Active: the target is loaded at once and the answer comes straight
    // away.
    auto* active = new voGenRefMsg(Find("R"), voRefMsg::kOnCreate, 8, 0);
    EXPECT_TRUE(fMgr->AddViaNotify(Find("B"), active, voRefFlags::kActiveRef));
    ASSERT_NE(ObjectOf(Find("B")), nullptr);
    ASSERT_EQ(r->fReceived.size(), 2u);
    EXPECT_EQ(r->fReceived[1].fWhich, 8);

    // The form without a key takes the object the message carries.
    auto* carried = new voGenRefMsg(Find("R"), voRefMsg::kOnCreate, 9, 0);
    carried->SetRef(a);
    EXPECT_TRUE(fMgr->AddViaNotify(carried, voRefFlags::kPassiveRef));
    EXPECT_EQ(r->fReceived.back().fWhich, 9);

    // Null keys and objects refuse (and release) the message.
    EXPECT_FALSE(fMgr->AddViaNotify(voKey(), new voRefMsg, voRefFlags::kActiveRef));
    EXPECT_FALSE(fMgr->AddViaNotify(new voRefMsg, voRefFlags::kActiveRef));
    EXPECT_FALSE(fMgr->SendRef(voKey(), new voRefMsg, voRefFlags::kActiveRef));
    EXPECT_FALSE(
        fMgr->SendRef(static_cast<crKeyedObject*>(nullptr), new voRefMsg, voRefFlags::kActiveRef));
}

TEST_F(ReadObjectTest, SendRefDeliversStraightToTheReceivers) {
    const std::string path = WritePage({{"T"}, {"U"}, {"R1"}, {"R2"}, {"Passive"}});
    fMgr->AddSinglePage(path.c_str());
    ResTestObject* r1 = Load("R1");
    ResTestObject* r2 = Load("R2");
    ResTestObject* t = Load("T");

    // Loaded target: each loaded receiver hears once, at once, in the
    // requester's own context.
    auto* msg = new voGenRefMsg(Find("R1"), voRefMsg::kOnRequest, 3, 0);
    msg->AddReceiver(Find("R2"));
    EXPECT_TRUE(fMgr->SendRef(Find("T"), msg, voRefFlags::kActiveRef));
    ASSERT_EQ(r1->fReceived.size(), 1u);
    EXPECT_EQ(r1->fReceived[0].fContext, voRefMsg::kOnRequest);
    EXPECT_EQ(r1->fReceived[0].fRef, t);
    ASSERT_EQ(r2->fReceived.size(), 1u);
    EXPECT_EQ(r2->fReceived[0].fRef, t);
    EXPECT_EQ(Find("T")->GetNumNotifyCreated(), 1u) << "the request stays on the key";

    // An active request loads its target first.
    auto* load = new voGenRefMsg(Find("R1"), voRefMsg::kOnRequest, 4, 0);
    EXPECT_TRUE(fMgr->SendRef(Find("U"), load, voRefFlags::kActiveRef));
    ResTestObject* u = ObjectOf(Find("U"));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(r1->fReceived.back().fRef, u);
    EXPECT_EQ(r1->fReceived.back().fWhich, 4);

    // Passive and not loaded: recorded, not delivered.
    const size_t heard = r1->fReceived.size();
    auto* later = new voGenRefMsg(Find("R1"), voRefMsg::kOnRequest, 5, 0);
    EXPECT_FALSE(fMgr->SendRef(Find("Passive"), later, voRefFlags::kPassiveRef));
    EXPECT_FALSE(Find("Passive")->ObjectIsLoaded());
    EXPECT_EQ(Find("Passive")->GetNumNotifyCreated(), 1u);
    EXPECT_EQ(r1->fReceived.size(), heard);
}

TEST_F(ReadObjectTest, PassiveReferenceInARecordStillLoadsItsTarget) {
    const std::string path = WritePage({{"A", 0, {}, {1}}, {"B"}});
    fMgr->AddSinglePage(path.c_str());
    ResTestObject* a = Load("A");
    ResTestObject* b = ObjectOf(Find("B"));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->fReceived.size(), 1u);
    EXPECT_EQ(a->fReceived[0].fRef, b);
}

TEST_F(ReadObjectTest, ClonesReadTheirOriginalsRecord) {
    const std::string path = WritePage({{"A", 5, {1}}, {"B", 6}});
    fMgr->AddSinglePage(path.c_str());
    const voKey a = Find("A");
    const voKey b = Find("B");

    voKey clone = fMgr->CloneKey(a);
    ASSERT_TRUE(clone);
    ASSERT_TRUE(clone->VerifyLoaded());
    ResTestObject* copy = ObjectOf(clone);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->fValue, 5u);
    EXPECT_FALSE(a->ObjectIsLoaded()) << "the original is not read";
    EXPECT_EQ(copy->GetKey(), clone);

    // Keys in the clone's record become clones of the same id.
    ASSERT_EQ(copy->fRefKeys.size(), 1u);
    const voKey bClone = copy->fRefKeys[0];
    EXPECT_EQ(Imp(bClone)->GetCloneOwner(), b);
    EXPECT_EQ(bClone->GetUoid().GetCloneID(), clone->GetUoid().GetCloneID());
    ASSERT_NE(ObjectOf(bClone), nullptr);
    EXPECT_EQ(ObjectOf(bClone)->fValue, 6u);
    ASSERT_EQ(copy->fReceived.size(), 1u);
    EXPECT_EQ(copy->fReceived[0].fRef, ObjectOf(bClone));
    EXPECT_FALSE(b->ObjectIsLoaded());

    // The current clone values are back to 0: a plain key reads as itself.
    crRAMStream s;
    fMgr->WriteKey(&s, b);
    s.Rewind();
    EXPECT_EQ(fMgr->ReadKey(&s), b);

    // Reading the clone again finds the existing clone of B.
    fMgr->Unload(clone);
    ASSERT_TRUE(clone->VerifyLoaded());
    EXPECT_EQ(ObjectOf(clone)->fRefKeys[0], bClone);
}

TEST_F(ReadObjectTest, KeyReferenceToAMissingCloneMakesIt) {
    const std::string path = WritePage({{"B"}});
    fMgr->AddSinglePage(path.c_str());
    const voKey b = Find("B");
    voUoid cloneUoid = b->GetUoid();
    cloneUoid.SetClone(7, 3);

    crRAMStream s;
    s.WriteByte(1);
    cloneUoid.Write(&s);
    fMgr->WriteKey(&s, b);
    s.Rewind();
    const voKey clone = fMgr->ReadKey(&s);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetUoid().GetCloneID(), 3);
    EXPECT_EQ(clone->GetUoid().GetClonePlayerID(), 7u);
    EXPECT_EQ(Imp(b)->GetClone(7, 3), clone);
    EXPECT_EQ(fMgr->ReadKey(&s), b) << "clone values back to 0";
}

// A record refused for a key reference that cannot be read takes with it
// every key record made while it was read: a clone of a key nobody knows is
// made on the spot (ReadKey, through ReRegister) and must go with the
// record, along with the request it made.
TEST_F(ReadObjectTest, KeysMadeForARefusedRecordGoWithIt) {
    const std::string path = WritePage({{"A"}});
    fMgr->AddSinglePage(path.c_str());
    const voKey a = Find("A");
    ASSERT_TRUE(a);
    voUoid unknownClone = NameUoid("Nobody", voLocation(0x4242));
    unknownClone.SetClone(7, 3);
    crRAMStream s;
    s.WriteLE16(ResTestObject::Index());
    fMgr->WriteKey(&s, a);
    s.WriteLE32(5); // value
    s.WriteByte(2); // references
    s.WriteByte(0); // active
    s.WriteByte(1);
    unknownClone.Write(&s);
    s.WriteByte(0);
    s.WriteByte(1); // a presence byte, then the record ends
    const std::vector<uint8_t> bytes(s.GetData(), s.GetData() + s.GetEOF());

    const size_t adopted = voOwnerlessKeys::GetNumAdopted();
    const int live = ResTestObject::gLive;
    const size_t refusalsBefore = test::RefusalLines().size();
    crReadOnlyStream view(static_cast<int>(bytes.size()), bytes.data());
    EXPECT_EQ(fMgr->ReadCreatable(&view), nullptr);
    EXPECT_TRUE(view.ReadFailed());
    EXPECT_EQ(test::RefusalLines().size(), refusalsBefore + 1);
    EXPECT_EQ(ResTestObject::gLive, live);
    EXPECT_EQ(a->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), adopted) << "the clone record went";
    EXPECT_FALSE(fMgr->FindKey(unknownClone));
}

// Two records that each ask for the other and are then refused: each is
// read once, and the load ends, though neither object ever exists.
TEST_F(ReadObjectTest, RecordsRefusedAfterAskingForEachOtherAreReadOnce) {
    const std::string path = WritePage({{"A", 0xA1A1A1A1, {1}}, {"B", 0xB2B2B2B2, {0}}});
    // Each record claims one reference more than it holds, so its read runs
    // off its end after asking for the other object.
    std::string bytes = test::TempDir::ReadFile(path);
    for (const char* value : {"\xA1\xA1\xA1\xA1", "\xB2\xB2\xB2\xB2"}) {
        const size_t at = bytes.find(value);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(bytes[at + 4], 1);
        bytes[at + 4] = 2;
    }
    fDir.WriteFile(std::filesystem::path(path).filename().string(), bytes);
    fMgr->AddSinglePage(path.c_str());

    EXPECT_EQ(Load("A"), nullptr);
    EXPECT_EQ(ReadOrder(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(Find("B")->ObjectIsLoaded());
}

TEST_F(ReadObjectTest, KeysWithoutARecordAreNeverRead) {
    const std::string path = WritePage({{"A"}});
    fMgr->AddSinglePage(path.c_str());
    const voKey runTime = fMgr->NewKey("RunTime", nullptr, kTestLoc);
    ASSERT_TRUE(runTime);
    EXPECT_EQ(Imp(runTime)->GetStartPos(), voKeyImp::kUnknownPos);
    EXPECT_FALSE(fMgr->ReadObject(Imp(runTime)));
    EXPECT_EQ(runTime->VerifyLoaded(), nullptr);
}

TEST_F(ReadObjectTest, ObjectsForOtherMachinesAreNotRead) {
    voRegistryPageNode* node = fMgr->CreatePage(kTestLoc, "TestAge", "Room");
    ASSERT_NE(node, nullptr);
    const voKey a = fMgr->NewKey("A", new ResTestObject, kTestLoc);
    const voKey hidden = fMgr->NewKey("Hidden", new ResTestObject, kTestLoc, voLoadMask(0, 0));
    ObjectOf(a)->fTargets.push_back({hidden, false});
    voPageWriter writer(fMgr, voPageInfo(kTestLoc, "TestAge", "Room"));
    writer.AddObject(a);
    writer.AddObject(hidden);
    ASSERT_TRUE(writer.WriteFile(PagePath("TestAge", "Room").c_str()));
    ObjectOf(a)->fTargets.clear();
    fMgr->Unload(a);
    fMgr->Unload(hidden);
    fMgr->AddSinglePage(PagePath("TestAge", "Room").c_str());

    ResTestObject* read = Load("A");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->fRefKeys.size(), 1u);
    EXPECT_FALSE(read->fRefKeys[0]) << "the reference to it is dropped";
    EXPECT_EQ(Load("Hidden"), nullptr);
}

// Damaged records: the read fails, the log says why, and the requester is
// never told "created" without an object.
TEST_F(ReadObjectTest, RefusedRecordsTable) {
    // A refers to B. B's record: class (2), key reference (17), value (4),
    // reference count (1).
    enum Patch { kRecordClass, kRecordKeyID, kIndexLength, kBothClasses };
    struct Case {
        const char* what;
        Patch patch;
        const char* logged;
        bool requestKept; // still waiting on B afterwards
    };
    const Case cases[] = {
        {"record of another class", kRecordClass, "where the key says", true},
        {"record naming another key", kRecordKeyID, "does not name its own key", true},
        {"record shorter than its contents", kIndexLength, "record refused", false},
        {"class without a creator", kBothClasses, "Unable to read creatable", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        voResMgrSettings::Get().SetLoggingLevel(3);
        const std::string path = WritePage({{"A", 0, {1}}, {"B"}});
        std::string bytes = test::TempDir::ReadFile(path);
        uint32_t bStart = 0;
        uint32_t indexStart = 0;
        {
            voRegistryPageNode probe(path.c_str());
            probe.LoadKeys();
            bStart = probe.IGetKeyList(ResTestObjectIDX)->GetKeyByID(2)->GetStartPos();
            indexStart = probe.GetPageInfo().GetIndexStart();
        }
        auto poke16 = [&](size_t at, uint16_t v) {
            bytes[at] = char(v & 0xFF);
            bytes[at + 1] = char(v >> 8);
        };
        switch (c.patch) {
        case kRecordClass:
            poke16(bStart, ResTestOtherIDX);
            break;
        case kRecordKeyID:
            bytes[bStart + 2 + 1 + 1 + 6 + 2] = 1; // object id 2 -> 1
            break;
        case kIndexLength:
            bytes[indexStart + 39 + 20] = 20; // B's record length 24 -> 20
            break;
        case kBothClasses:
            poke16(bStart, voClientIDX);
            poke16(indexStart + 4, voClientIDX);      // the entry's class
            poke16(indexStart + 15 + 7, voClientIDX); // A's key
            poke16(indexStart + 39 + 7, voClientIDX); // B's key
            break;
        }
        fDir.WriteFile(std::filesystem::path(path).filename().string(), bytes);
        fMgr->AddSinglePage(path.c_str());

        const uint16_t cls = c.patch == kBothClasses ? uint16_t(voClientIDX) : ResTestObjectIDX;
        const voKey b = fMgr->FindKey(NameUoid("B", kTestLoc, cls));
        ASSERT_TRUE(b) << ResourcesLog();
        if (c.patch == kBothClasses) {
            EXPECT_FALSE(fMgr->ReadObject(Imp(b)));
        } else {
            ResTestObject* a = Load("A");
            ASSERT_NE(a, nullptr);
            for (const ResTestObject::Received& r : a->fReceived)
                EXPECT_NE(r.fContext, voRefMsg::kOnCreate) << "no object was created";
            EXPECT_FALSE(fMgr->ReadObject(Imp(b)));
            EXPECT_EQ(b->GetNumNotifyCreated(), c.requestKept ? 1u : 0u);
        }
        EXPECT_FALSE(b->ObjectIsLoaded());
        EXPECT_NE(ResourcesLog().find(c.logged), std::string::npos);

        StopManager();
        std::filesystem::remove(path);
        StartManager();
    }
}

TEST_F(ReadObjectTest, ProgressFunctionAndReadTiming) {
    const std::string path = WritePage({{"A", 0, {1}}, {"B"}});
    fMgr->AddSinglePage(path.c_str());
    std::vector<std::string> progressed;
    fMgr->SetProgressBarProc(
        [&](const voKey& key) { progressed.push_back(key->GetName().c_str()); });
    fMgr->LogReadTimes(true);

    ASSERT_NE(Load("A"), nullptr);
    EXPECT_EQ(progressed, (std::vector<std::string>{"A", "B"}));
    const std::string timings = test::TempDir::ReadFile(
        voFileName::Join(voFileSystem::GetLogPath(), "readtimings.0.log").AsString().c_str());
    EXPECT_NE(timings.find("A, ResTestObject, "), std::string::npos);
    EXPECT_NE(timings.find("B, ResTestObject, 24, "), std::string::npos);
}

TEST_F(ReadObjectTest, LoggingLevelsSelectTheLines) {
    const std::string path = WritePage({{"A"}, {"B"}, {"C"}});
    fMgr->AddSinglePage(path.c_str());

    const size_t before = ResourcesLog().size();
    ASSERT_NE(Load("A"), nullptr);
    EXPECT_EQ(ResourcesLog().size(), before) << "level 0 writes nothing";

    voResMgrSettings::Get().SetLoggingLevel(3);
    ASSERT_NE(Load("B"), nullptr);
    std::string log = ResourcesLog().substr(before);
    EXPECT_NE(log.find("   Reading object ResTestObject::B"), std::string::npos);
    EXPECT_EQ(log.find("is not a clone"), std::string::npos) << "a level 4 line";

    voResMgrSettings::Get().SetLoggingLevel(4);
    ASSERT_NE(Load("C"), nullptr);
    log = ResourcesLog().substr(before);
    EXPECT_NE(log.find("   ...Opening page data stream for location S0x100F0..."),
              std::string::npos);
    EXPECT_NE(log.find("   ...is not a clone"), std::string::npos);
    EXPECT_NE(log.find("   ...Read complete for object ResTestObject::C"), std::string::npos);
}

TEST_F(ReadObjectTest, UnloadDetachesAndForgetsRegistrations) {
    const std::string path = WritePage({{"R"}, {"T"}});
    fMgr->AddSinglePage(path.c_str());
    ResTestObject* r = Load("R");
    auto* msg = new voGenRefMsg(Find("R"), voRefMsg::kOnCreate, 0, 0);
    fMgr->AddViaNotify(Find("T"), msg, voRefFlags::kActiveRef);
    ASSERT_NE(ObjectOf(Find("T")), nullptr);
    auto* dispatch = static_cast<voDispatch*>(fMgr->Dispatch());
    const size_t registered = dispatch->GetNumRegistered(voTimeMsgIDX);
    dispatch->RegisterForExactType(voTimeMsgIDX, Find("T"));
    EXPECT_EQ(dispatch->GetNumRegistered(voTimeMsgIDX), registered + 1);

    EXPECT_TRUE(fMgr->Unload(Find("T")));
    EXPECT_EQ(dispatch->GetNumRegistered(voTimeMsgIDX), registered);
    EXPECT_FALSE(Find("T")->ObjectIsLoaded());
    EXPECT_EQ(r->fReceived.back().fContext, voRefMsg::kOnDestroy);
    EXPECT_FALSE(fMgr->Unload(voKey()));
}

} // namespace
} // namespace restest
