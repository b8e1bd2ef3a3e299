// Notify messages: every event kind in the plain and versioned records, the
// adders' replacement rules, copies, the avatar key, the local-player rule of
// versioned reading, and the refusal of malformed records.
#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"

#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voNotifyMsg.h"
#include "voNetApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

using namespace test;

namespace {

// Expected record bytes, field by field, without the engine's stream code.
// Keys are those of TestResMgr::MakeKey: page 33, class 0, object id 0.
class Rec : public BasicBytes<Rec> {
public:
    using BasicBytes::Key;
    // Declaring Key here hides the base's overloads, so the using line above is what lets the body
    // call the four-argument form. It returns Rec& so that calls can be chained.
    Rec& Key(const std::string& name) { return Key(33, 0, 0, name); }
};

// Keys the rows name: "Alpha" and "Bravo".
struct Keys {
    voKey a;
    voKey b;
};

// The flags a newly made notify message carries. The expected records have to name them, since
// they are part of the base record.
constexpr uint32_t kNotifyFlags = voMessage::kLocalPropagate | voMessage::kNetPropagate;

// The head every row's message carries before its one record.
Rec Head() {
    // After the base record come the type, the state and the id. StreamsPlainAndVersioned sets the
    // same values on its message, and 0.5 and 7 differ from the defaults, so a field that was not
    // stored would show.
    return Rec().Base(kNotifyFlags).I32(voNotifyMsg::kVarNotification).F32(0.5f).I32(7);
}
// The same head in versioned form. The content word 0xF has one bit each for type, state, id and
// the event records, so the record count has to follow directly after this head.
Rec VHead() {
    return Rec()
        .VBase(kNotifyFlags)
        .Bits({0xF})
        .I32(voNotifyMsg::kVarNotification)
        .F32(0.5f)
        .I32(7);
}

class NotifyMsgTest : public testing::Test {
protected:
    // Runs before each test, once fMgr exists. The names must match those the expected records
    // spell out, because a key read from a stream is looked up by its name.
    void SetUp() override {
        fKeys.a = fMgr->MakeKey("Alpha");
        fKeys.b = fMgr->MakeKey("Bravo");
    }

    // Goes through the class factory, as a message that arrives in a stream does, so it also
    // checks that the class index is registered. ConvertNoRef adds no reference, and the crRef
    // takes over the one that the factory returned.
    crRef<voNotifyMsg> Fresh() {
        crRef<voNotifyMsg> msg(voNotifyMsg::ConvertNoRef(voFactory::Create(voNotifyMsgIDX)),
                               crStealRef);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_NE(msg.Get(), nullptr);
        return msg;
    }
    // For well-formed records: it demands that reading uses up each byte. The malformed records
    // below are read by hand instead, because refusal may leave bytes behind.
    crRef<voNotifyMsg> ReadPlain(const Rec& rec) {
        crRAMStream stream;
        Fill(stream, rec.Get());
        crRef<voNotifyMsg> msg = Fresh();
        msg->Read(&stream, &*fMgr);
        EXPECT_EQ(stream.GetSizeLeft(), 0u);
        return msg;
    }
    // The versioned twin of ReadPlain, with the same demand that nothing is left over.
    crRef<voNotifyMsg> ReadVersioned(const Rec& rec) {
        crRAMStream stream;
        Fill(stream, rec.Get());
        crRef<voNotifyMsg> msg = Fresh();
        msg->ReadVersion(&stream, &*fMgr);
        EXPECT_EQ(stream.GetSizeLeft(), 0u);
        return msg;
    }
    // Writes into a stream of its own on each call, so the result holds this message alone and can
    // be compared with a Rec from the first byte.
    std::vector<uint8_t> Plain(voNotifyMsg* msg) {
        crRAMStream stream;
        msg->Write(&stream, &*fMgr);
        return StreamBytes(stream);
    }
    std::vector<uint8_t> Versioned(voNotifyMsg* msg) {
        crRAMStream stream;
        msg->WriteVersion(&stream, &*fMgr);
        return StreamBytes(stream);
    }

    TestResMgrScope fMgr; // first: every key below goes before it
    Keys fKeys;
};

// ---- one row per event kind ----

struct KindCase {
    // Becomes part of the gtest test name, so it must be unique and may hold only letters, digits
    // and underscores.
    std::string name;
    // Used twice: as the type word in the expected bytes and as the value the added record must
    // report.
    int32_t type;
    // Must leave exactly one record in the message, since the test looks at index 0 and expects a
    // count of 1.
    std::function<void(voNotifyMsg&, const Keys&)> add;
    Rec plain;     // the kind's fields after the type word
    Rec versioned; // the kind's versioned fields (content bits, then fields)
    // On the record read back; null for the kind that never reads back.
    std::function<void(const proEventData*, const Keys&)> check;
};

// Failures name the row, not its bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

// The cast is not checked at run time, so a row's check has to name the class that belongs to the
// row's type.
template <class T>
const T* As(const proEventData* ed) {
    return static_cast<const T*>(ed);
}

// gtest calls this while it sets up the suite, before any fixture or manager exists. The rows
// therefore cannot hold keys: the lambdas get them as an argument, and the expected bytes name
// them as strings.
std::vector<KindCase> KindCases() {
    std::vector<KindCase> cases;
    // Content bits 0x7 stand for three fields: enter, hitter and hittee. Two different keys are
    // used so that swapping hitter and hittee would be noticed.
    cases.push_back({"Collision", proEventData::kCollision,
                     [](voNotifyMsg& m, const Keys& k) { m.AddCollisionEvent(true, k.a, k.b); },
                     Rec().U8(1).Key("Alpha").Key("Bravo"),
                     Rec().Bits({0x7}).U8(1).Key("Alpha").Key("Bravo"),
                     [](const proEventData* ed, const Keys& k) {
                         EXPECT_TRUE(As<proCollisionEventData>(ed)->fEnter);
                         EXPECT_EQ(As<proCollisionEventData>(ed)->fHitter, k.a);
                         EXPECT_EQ(As<proCollisionEventData>(ed)->fHittee, k.b);
                     }});
    // Four bits for four fields: the hit point has a single bit although it is stored as three
    // floats. Its coordinates differ so that a change of order would show.
    cases.push_back({"Picked", proEventData::kPicked,
                     [](voNotifyMsg& m, const Keys& k) {
                         m.AddPickEvent(k.a, k.b, true, crPoint3(1.f, 2.f, 3.f));
                     },
                     Rec().Key("Alpha").Key("Bravo").U8(1).F32(1.f).F32(2.f).F32(3.f),
                     Rec().Bits({0xF}).Key("Alpha").Key("Bravo").U8(1).F32(1.f).F32(2.f).F32(3.f),
                     [](const proEventData* ed, const Keys& k) {
                         auto* p = As<proPickedEventData>(ed);
                         EXPECT_EQ(p->fPicker, k.a);
                         EXPECT_EQ(p->fPicked, k.b);
                         EXPECT_TRUE(p->fEnabled);
                         EXPECT_EQ(p->fHitPoint, crPoint3(1.f, 2.f, 3.f));
                     }});
    cases.push_back({"ControlKey", proEventData::kControlKey,
                     [](voNotifyMsg& m, const Keys&) { m.AddControlKeyEvent(84, true); },
                     Rec().I32(84).U8(1), Rec().Bits({0x3}).I32(84).U8(1),
                     [](const proEventData* ed, const Keys&) {
                         EXPECT_EQ(As<proControlKeyEventData>(ed)->fControlKey, 84);
                         EXPECT_TRUE(As<proControlKeyEventData>(ed)->fDown);
                     }});
    // Name, data type, number and key are all stored whatever the data type is. A float variable
    // therefore still ends with an empty key.
    cases.push_back({"Variable", proEventData::kVariable,
                     [](voNotifyMsg& m, const Keys&) { m.AddVariableEvent("Door", 2.5f); },
                     Rec().Safe("Door").I32(proEventData::kFloat).F32(2.5f).NoKey(),
                     Rec().Bits({0xF}).Safe("Door").I32(proEventData::kFloat).F32(2.5f).NoKey(),
                     [](const proEventData* ed, const Keys&) {
                         auto* v = As<proVariableEventData>(ed);
                         EXPECT_EQ(v->fName, ST::string("Door"));
                         EXPECT_EQ(v->fDataType, proEventData::kFloat);
                         EXPECT_EQ(v->fNumber.f, 2.5f);
                         EXPECT_FALSE(v->fKey);
                     }});
    cases.push_back({"Facing", proEventData::kFacing,
                     [](voNotifyMsg& m, const Keys& k) { m.AddFacingEvent(k.a, k.b, 0.75f, true); },
                     Rec().Key("Alpha").Key("Bravo").F32(0.75f).U8(1),
                     Rec().Bits({0xF}).Key("Alpha").Key("Bravo").F32(0.75f).U8(1),
                     [](const proEventData* ed, const Keys& k) {
                         auto* f = As<proFacingEventData>(ed);
                         EXPECT_EQ(f->fFacer, k.a);
                         EXPECT_EQ(f->fFacee, k.b);
                         EXPECT_EQ(f->dot, 0.75f);
                         EXPECT_TRUE(f->enabled);
                     }});
    // The adder takes the container first; the record stores the contained
    // object first.
    cases.push_back({"Contained", proEventData::kContained,
                     [](voNotifyMsg& m, const Keys& k) { m.AddContainerEvent(k.b, k.a, true); },
                     Rec().Key("Alpha").Key("Bravo").U8(1),
                     Rec().Bits({0x7}).Key("Alpha").Key("Bravo").U8(1),
                     [](const proEventData* ed, const Keys& k) {
                         EXPECT_EQ(As<proContainedEventData>(ed)->fContained, k.a);
                         EXPECT_EQ(As<proContainedEventData>(ed)->fContainer, k.b);
                         EXPECT_TRUE(As<proContainedEventData>(ed)->fEntering);
                     }});
    // The adder's argument goes into the second field, fActivate. The first, fActive, is stored as
    // 1 even though false was passed.
    cases.push_back({"Activate", proEventData::kActivate,
                     [](voNotifyMsg& m, const Keys&) { m.AddActivateEvent(false); },
                     Rec().U8(1).U8(0), Rec().Bits({0x3}).U8(1).U8(0),
                     [](const proEventData* ed, const Keys&) {
                         EXPECT_TRUE(As<proActivateEventData>(ed)->fActive);
                         EXPECT_FALSE(As<proActivateEventData>(ed)->fActivate);
                     }});
    // The callback's own event number is apart from the record's type.
    cases.push_back({"Callback", proEventData::kCallback,
                     [](voNotifyMsg& m, const Keys&) { m.AddCallbackEvent(5); }, Rec().I32(5),
                     Rec().Bits({0x1}).I32(5),
                     [](const proEventData* ed, const Keys&) {
                         EXPECT_EQ(As<proCallbackEventData>(ed)->fEventType, 5);
                         EXPECT_EQ(ed->fEventType, proEventData::kCallback);
                     }});
    cases.push_back({"ResponderState", proEventData::kResponderState,
                     [](voNotifyMsg& m, const Keys&) { m.AddResponderStateEvent(3); }, Rec().I32(3),
                     Rec().Bits({0x1}).I32(3),
                     [](const proEventData* ed, const Keys&) {
                         EXPECT_EQ(As<proResponderStateEventData>(ed)->fState, 3);
                     }});
    // The stage event is stored as a 32-bit word; kAdvanceNextStage has the value 3 in the record.
    cases.push_back({"MultiStage", proEventData::kMultiStage,
                     [](voNotifyMsg& m, const Keys& k) {
                         m.AddMultiStageEvent(2, proEventData::kAdvanceNextStage, k.a);
                     },
                     Rec().I32(2).I32(3).Key("Alpha"), Rec().Bits({0x7}).I32(2).I32(3).Key("Alpha"),
                     [](const proEventData* ed, const Keys& k) {
                         auto* s = As<proMultiStageEventData>(ed);
                         EXPECT_EQ(s->fStage, 2);
                         EXPECT_EQ(s->fEvent, proEventData::kAdvanceNextStage);
                         EXPECT_EQ(s->fAvatar, k.a);
                     }});
    cases.push_back({"Spawned", proEventData::kSpawned,
                     [](voNotifyMsg& m, const Keys& k) { m.AddSpawnedEvent(k.a, k.b); },
                     Rec().Key("Alpha").Key("Bravo"), Rec().Bits({0x3}).Key("Alpha").Key("Bravo"),
                     [](const proEventData* ed, const Keys& k) {
                         EXPECT_EQ(As<proSpawnedEventData>(ed)->fSpawner, k.a);
                         EXPECT_EQ(As<proSpawnedEventData>(ed)->fSpawnee, k.b);
                     }});
    // A drag is the type word alone and reads back as an empty slot.
    cases.push_back({"ClickDrag", proEventData::kClickDrag,
                     [](voNotifyMsg& m, const Keys& k) { m.AddClickDragEvent(k.a, k.b, 0.5f); },
                     Rec(), Rec(), nullptr});
    // All six bytes of the two numbers differ, so a wrong byte order or a wrong width cannot give
    // the expected record by chance.
    cases.push_back({"Coop", proEventData::kCoop,
                     [](voNotifyMsg& m, const Keys&) { m.AddCoopEvent(0x01020304, 0x0506); },
                     Rec().U32(0x01020304).U16(0x0506),
                     Rec().Bits({0x3}).U32(0x01020304).U16(0x0506),
                     [](const proEventData* ed, const Keys&) {
                         EXPECT_EQ(As<proCoopEventData>(ed)->fID, 0x01020304u);
                         EXPECT_EQ(As<proCoopEventData>(ed)->fSerial, 0x0506);
                     }});
    // The offerer is a key, while the offeree is stored as a plain number, so just one key has to
    // be looked up on reading.
    cases.push_back({"OfferLinkingBook", proEventData::kOfferLinkingBook,
                     [](voNotifyMsg& m, const Keys& k) { m.AddOfferBookEvent(k.a, 9, 42); },
                     Rec().Key("Alpha").I32(9).I32(42),
                     Rec().Bits({0x7}).Key("Alpha").I32(9).I32(42),
                     [](const proEventData* ed, const Keys& k) {
                         auto* o = As<proOfferLinkingBookEventData>(ed);
                         EXPECT_EQ(o->offerer, k.a);
                         EXPECT_EQ(o->targetAge, 9);
                         EXPECT_EQ(o->offeree, 42);
                     }});
    cases.push_back({"Book", proEventData::kBook,
                     [](voNotifyMsg& m, const Keys&) { m.AddBookEvent(4, 77); },
                     Rec().U32(4).U32(77), Rec().Bits({0x3}).U32(4).U32(77),
                     [](const proEventData* ed, const Keys&) {
                         EXPECT_EQ(As<proBookEventData>(ed)->fEvent, 4u);
                         EXPECT_EQ(As<proBookEventData>(ed)->fLinkID, 77u);
                     }});
    // Uses Bravo, so a reader that fell back on the first key would fail the check.
    cases.push_back({"ClimbingBlockerHit", proEventData::kClimbingBlockerHit,
                     [](voNotifyMsg& m, const Keys& k) { m.AddHitClimbingBlockerEvent(k.b); },
                     Rec().Key("Bravo"), Rec().Bits({0x1}).Key("Bravo"),
                     [](const proEventData* ed, const Keys& k) {
                         EXPECT_EQ(As<proClimbingBlockerHitEventData>(ed)->fBlockerKey, k.b);
                     }});
    return cases;
}

// Joins the fixture with the row parameter, so each row runs as a test of its own with a new
// manager and new keys.
class NotifyKindTest : public NotifyMsgTest, public testing::WithParamInterface<KindCase> {};

TEST_P(NotifyKindTest, StreamsPlainAndVersioned) {
    const KindCase& c = GetParam();
    crRef<voNotifyMsg> made(new voNotifyMsg, crStealRef);
    made->SetType(voNotifyMsg::kVarNotification);
    made->SetState(0.5f);
    made->fID = 7;
    c.add(*made, fKeys);
    // ASSERT, because the next lines go through record 0 and make no sense if the adder added
    // none.
    ASSERT_EQ(made->GetEventCount(), 1u);
    ASSERT_NE(made->GetEventRecord(0), nullptr);
    EXPECT_EQ(made->GetEventRecord(0)->fEventType, c.type);

    // What a message with no records left writes.
    const Rec emptyPlain = Head().U32(0);
    const Rec emptyVersioned = VHead().U32(0);

    // Plain: count, type word, the kind's fields.
    const Rec plain = Head().U32(1).I32(c.type).Add(c.plain);
    // The writer is compared with bytes built without the engine, and the reader is then fed those
    // same bytes rather than the writer's output. A mistake made alike in writing and reading
    // therefore cannot cancel itself out.
    EXPECT_EQ(Plain(made.Get()), plain.Get());
    crRef<voNotifyMsg> read = ReadPlain(plain);
    EXPECT_EQ(read->fType, voNotifyMsg::kVarNotification);
    EXPECT_EQ(read->fState, 0.5f);
    EXPECT_EQ(read->fID, 7);
    ASSERT_EQ(read->GetEventCount(), 1u);
    if (c.check) {
        ASSERT_NE(read->GetEventRecord(0), nullptr);
        c.check(read->GetEventRecord(0), fKeys);
        // Writing the message again catches fields that the row's check does not look at.
        EXPECT_EQ(Plain(read.Get()), plain.Get());
    } else {
        // The slot still counts, so GetEventCount gives 1 while the record is null.
        EXPECT_EQ(read->GetEventRecord(0), nullptr);
        EXPECT_EQ(Plain(read.Get()), emptyPlain.Get());
    }

    // Versioned: the frame bits (type only), the type, the kind's content
    // bits with every bit of its enumeration, the fields.
    const Rec versioned = VHead().U32(1).Bits({0x1}).I32(c.type).Add(c.versioned);
    // There are two layers of bits per record: the frame's word 0x1 says that a type follows, and
    // the kind's own word then says which of its fields follow.
    EXPECT_EQ(Versioned(made.Get()), versioned.Get());
    crRef<voNotifyMsg> vread = ReadVersioned(versioned);
    // Versioned reading can change the flags when the record is about the local player's avatar.
    // No row sets up a local player, so the flags must come back as stored.
    EXPECT_EQ(vread->GetAllBCastFlags(), kNotifyFlags);
    ASSERT_EQ(vread->GetEventCount(), 1u);
    if (c.check) {
        ASSERT_NE(vread->GetEventRecord(0), nullptr);
        c.check(vread->GetEventRecord(0), fKeys);
        // A record read from full content bits must write full content bits again, so the two byte
        // strings have to match.
        EXPECT_EQ(Versioned(vread.Get()), versioned.Get());
    } else {
        EXPECT_EQ(vread->GetEventRecord(0), nullptr);
        EXPECT_EQ(Versioned(vread.Get()), emptyVersioned.Get());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, NotifyKindTest, testing::ValuesIn(KindCases()),
                         [](const testing::TestParamInfo<KindCase>& info) {
                             // Without this function gtest would number the rows; with it a
                             // failure shows the kind, as in StreamsPlainAndVersioned/Picked.
                             return info.param.name;
                         });

// ---- construction and the empty message ----

TEST_F(NotifyMsgTest, ConstructionAndEmptyRecords) {
    crRef<voNotifyMsg> made = Fresh();
    EXPECT_EQ(made->GetAllBCastFlags(), kNotifyFlags);
    EXPECT_EQ(made->fType, voNotifyMsg::kActivator);
    EXPECT_EQ(made->GetEventCount(), 0u);
    // kActivator is stored as 0, and state, id and record count are 0 too, so what remains of an
    // empty message is its flags and a fixed number of zero bytes.
    EXPECT_EQ(Plain(made.Get()), Rec().Base(kNotifyFlags).I32(0).F32(0.f).I32(0).U32(0).Get());
    // All four content bits are set although the fields hold their defaults: the writer does not
    // leave a field out because of its value.
    EXPECT_EQ(Versioned(made.Get()),
              Rec().VBase(kNotifyFlags).Bits({0xF}).I32(0).F32(0.f).I32(0).U32(0).Get());

    // The addressed form appends its receiver even when it is empty, and is
    // stamped 0 rather than now.
    crRef<voNotifyMsg> addressed(new voNotifyMsg(fKeys.a, voKey()), crStealRef);
    EXPECT_EQ(addressed->GetSender(), fKeys.a);
    // The empty receiver occupies a slot, so the count is 1 even though nobody can be reached
    // through it.
    ASSERT_EQ(addressed->GetNumReceivers(), 1u);
    EXPECT_FALSE(addressed->GetReceiver(0));
    EXPECT_EQ(addressed->GetTimeStamp(), 0.0);
    EXPECT_EQ(addressed->GetAllBCastFlags(), kNotifyFlags);
}

// ---- adders ----

TEST_F(NotifyMsgTest, AddersReplaceOnlyWhereTheyMust) {
    crRef<voNotifyMsg> msg(new voNotifyMsg, crStealRef);
    // Casts without a check, so it may be used just for an index that holds a collision record.
    auto hitterAt = [&](size_t i) {
        return static_cast<proCollisionEventData*>(msg->GetEventRecord(i))->fHitter;
    };

    // Collisions replace only when asked to: the first one goes.
    msg->AddCollisionEvent(true, fKeys.a, voKey(), false);
    msg->AddCollisionEvent(true, fKeys.b, voKey(), false);
    ASSERT_EQ(msg->GetEventCount(), 2u);
    // The list is [a, b] before this call. With the last argument true the first collision is
    // taken out and the new one goes to the end, which gives [b, empty]: still 2 records, and b
    // has moved to index 0.
    msg->AddCollisionEvent(false, voKey(), voKey(), true);
    ASSERT_EQ(msg->GetEventCount(), 2u);
    EXPECT_EQ(hitterAt(0), fKeys.b);
    EXPECT_FALSE(hitterAt(1));

    // [pick A, variable V] + pick B gives [variable V, pick B].
    msg->ClearEvents();
    msg->AddPickEvent(fKeys.a, voKey(), true, crPoint3());
    msg->AddVariableEvent("V", int32_t(3));
    // Picks replace without being asked. The new record is appended rather than put in the old
    // one's place, so the variable moves to index 0; code that keeps an index across an adder call
    // would be looking at another record.
    msg->AddPickEvent(fKeys.b, voKey(), false, crPoint3());
    ASSERT_EQ(msg->GetEventCount(), 2u);
    EXPECT_EQ(msg->GetEventRecord(0)->fEventType, proEventData::kVariable);
    EXPECT_EQ(static_cast<proPickedEventData*>(msg->GetEventRecord(1))->fPicker, fKeys.b);

    // Variables, multi-stage, spawned and co-op records accumulate.
    msg->ClearEvents();
    msg->AddVariableEvent("x", 1.f);
    // No value is given, which makes a variable of the kind kNull, still a record of its own.
    msg->AddVariableEvent("y");
    msg->AddMultiStageEvent(1, proEventData::kEnterStage, fKeys.a);
    msg->AddMultiStageEvent(2, proEventData::kEnterStage, fKeys.a);
    msg->AddSpawnedEvent(fKeys.a, fKeys.b);
    msg->AddSpawnedEvent(fKeys.b, fKeys.a);
    msg->AddCoopEvent(1, 1);
    msg->AddCoopEvent(2, 2);
    EXPECT_EQ(msg->GetEventCount(), 8u);
    // The order of the calls above gives x 0, y 1, the two stages 2 and 3, then the spawned
    // records at 4 and 5. The search returns the lower one.
    EXPECT_EQ(msg->FindEventRecord(proEventData::kSpawned),
              msg->GetEventRecord(4)); // the first of its type
    EXPECT_EQ(msg->FindEventRecord(proEventData::kBook), nullptr);
}

TEST_F(NotifyMsgTest, AddEventCopiesThroughTheAdders) {
    crRef<voNotifyMsg> msg(new voNotifyMsg, crStealRef);

    proContainedEventData contained;
    contained.fContainer = fKeys.b;
    contained.fContained = fKeys.a;
    contained.fEntering = true;
    // The record lives on the stack, so the message must make its own copy: keeping the pointer
    // would end in a delete of a local variable.
    msg->AddEvent(&contained);
    ASSERT_EQ(msg->GetEventCount(), 1u);
    auto* copy = static_cast<proContainedEventData*>(msg->GetEventRecord(0));
    EXPECT_NE(copy, &contained);
    EXPECT_EQ(copy->fContainer, fKeys.b);
    EXPECT_EQ(copy->fContained, fKeys.a);
    EXPECT_TRUE(copy->fEntering);

    // A copied collision replaces, as the one-only adder does.
    proCollisionEventData hit;
    hit.fHitter = fKeys.a;
    msg->AddCollisionEvent(true, fKeys.b, voKey(), false);
    // The list is [contained, collision by b] here. The copy takes out b's collision and appends
    // its own, so the count stays at 2 and index 1 now has a as its hitter.
    msg->AddEvent(&hit);
    ASSERT_EQ(msg->GetEventCount(), 2u);
    EXPECT_EQ(static_cast<proCollisionEventData*>(msg->GetEventRecord(1))->fHitter, fKeys.a);

    // A variable without a value kind adds nothing; a drag adds a drag.
    proVariableEventData notta;
    notta.fName = "n";
    notta.fDataType = proEventData::kNotta;
    // kNotta selects none of the variable adders, so the call leaves the count at 2.
    msg->AddEvent(&notta);
    EXPECT_EQ(msg->GetEventCount(), 2u);
    proVariableEventData keyed;
    keyed.fName = "k";
    keyed.fDataType = proEventData::kKey;
    keyed.fKey = fKeys.b;
    // The data type decides which value is copied; with kKey it is fKey, and the number plays no
    // part.
    msg->AddEvent(&keyed);
    ASSERT_EQ(msg->GetEventCount(), 3u);
    EXPECT_EQ(static_cast<proVariableEventData*>(msg->GetEventRecord(2))->fKey, fKeys.b);
    proClickDragEventData drag;
    drag.animPos = 0.25f;
    msg->AddEvent(&drag);
    ASSERT_EQ(msg->GetEventCount(), 4u);
    // A drag can be held and copied in memory with its fields, although its stored record has none
    // of them.
    EXPECT_EQ(static_cast<proClickDragEventData*>(msg->GetEventRecord(3))->animPos, 0.25f);
}

TEST_F(NotifyMsgTest, AvatarKeyComesFromTheFirstAvatarRecord) {
    crRef<voNotifyMsg> msg(new voNotifyMsg, crStealRef);
    EXPECT_FALSE(msg->GetAvatarKey());
    // An activate record names no avatar and has to be passed over. The multi-stage record after
    // it supplies a, and the later collision by b is not reached.
    msg->AddActivateEvent(true);
    msg->AddMultiStageEvent(1, proEventData::kEnterStage, fKeys.a);
    msg->AddCollisionEvent(true, fKeys.b, voKey(), false);
    EXPECT_EQ(msg->GetAvatarKey(), fKeys.a);

    // An empty key of the first such record wins over a later pick.
    msg->ClearEvents();
    // Only the hittee is set, so the key that stands for the avatar, the hitter, is empty. The
    // search stops at the first record of a fitting kind, not at the first key that is set.
    msg->AddCollisionEvent(true, voKey(), fKeys.b, false);
    msg->AddPickEvent(fKeys.a, voKey(), true, crPoint3());
    EXPECT_FALSE(msg->GetAvatarKey());
}

// ---- empty slots ----

TEST_F(NotifyMsgTest, DragBetweenTwoRecordsReadsBackAsAnEmptySlot) {
    crRef<voNotifyMsg> msg(new voNotifyMsg, crStealRef);
    msg->AddActivateEvent(true);
    msg->AddClickDragEvent(fKeys.a, fKeys.b, 1.f);
    msg->AddResponderStateEvent(4);

    // The drag's type word is followed directly by the next record's type word. A reader that
    // expected fields after it would take the responder record for them and lose its place.
    const Rec plain = Rec()
                          .Base(kNotifyFlags)
                          .I32(0)
                          .F32(0.f)
                          .I32(0)
                          .U32(3)
                          .I32(proEventData::kActivate)
                          .U8(1)
                          .U8(1)
                          .I32(proEventData::kClickDrag)
                          .I32(proEventData::kResponderState)
                          .I32(4);
    EXPECT_EQ(Plain(msg.Get()), plain.Get());
    crRef<voNotifyMsg> read = ReadPlain(plain);
    // The empty slot is kept, so the responder record stays at index 2 and loops over the records
    // have to allow for null.
    ASSERT_EQ(read->GetEventCount(), 3u);
    EXPECT_EQ(read->GetEventRecord(0)->fEventType, proEventData::kActivate);
    EXPECT_EQ(read->GetEventRecord(1), nullptr);
    EXPECT_EQ(read->GetEventRecord(2)->fEventType, proEventData::kResponderState);
    // Both this search and GetAvatarKey below walk across the null slot at index 1 to get their
    // answer.
    EXPECT_EQ(read->FindEventRecord(proEventData::kResponderState), read->GetEventRecord(2));
    EXPECT_FALSE(read->GetAvatarKey());
    // Written again, the count names the records that follow.
    crRAMStream rewritten;
    // If the count were still 3, the reader would look for a third record after the last byte. It
    // has to be 2, the number of records that were really written.
    read->Write(&rewritten, &*fMgr);
    rewritten.Rewind();
    crRef<voNotifyMsg> twice = Fresh();
    twice->Read(&rewritten, &*fMgr);
    EXPECT_EQ(rewritten.GetSizeLeft(), 0u);
    EXPECT_EQ(twice->GetEventCount(), 2u);

    // Versioned, the same; a record whose frame lacks the type bit is empty
    // too and nothing more of it is read.
    crRef<voNotifyMsg> vread = ReadVersioned(Rec()
                                                 .VBase(kNotifyFlags)
                                                 .Bits({0xF})
                                                 .I32(0)
                                                 .F32(0.f)
                                                 .I32(0)
                                                 .U32(3)
                                                 .Bits({0x1})
                                                 .I32(proEventData::kClickDrag)
                                                 .Bits({})
                                                 .Bits({0x1})
                                                 .I32(proEventData::kResponderState)
                                                 .Bits({0x1})
                                                 .I32(4));
    ASSERT_EQ(vread->GetEventCount(), 3u);
    EXPECT_EQ(vread->GetEventRecord(0), nullptr);
    EXPECT_EQ(vread->GetEventRecord(1), nullptr);
    // Finding the value 4 here shows that the reader was still in step after the two empty
    // records: the drag without fields and the frame without bits.
    EXPECT_EQ(static_cast<proResponderStateEventData*>(vread->GetEventRecord(2))->fState, 4);
}

// ---- partial versioned records ----

TEST_F(NotifyMsgTest, VersionedFieldsWithClearBitsAreLeftAlone) {
    // Collision content word 0x5: enter and hittee only.
    crRef<voNotifyMsg> msg = ReadVersioned(Rec()
                                               .VBase(kNotifyFlags)
                                               .Bits({0x8})
                                               .U32(1)
                                               .Bits({0x1})
                                               .I32(proEventData::kCollision)
                                               .Bits({0x5})
                                               .U8(1)
                                               .Key("Bravo"));
    // The head's content word is 0x8, records only. The type was not in the record, so it keeps
    // the value that a new message has.
    EXPECT_EQ(msg->fType, voNotifyMsg::kActivator);
    ASSERT_EQ(msg->GetEventCount(), 1u);
    auto* hit = static_cast<proCollisionEventData*>(msg->GetEventRecord(0));
    EXPECT_TRUE(hit->fEnter);
    // In 0x5 the middle bit, 0x2, is clear, so no hitter was stored and the next key in the stream
    // belongs to the hittee. Treating it as the hitter would put Bravo in the wrong field.
    EXPECT_FALSE(hit->fHitter);
    EXPECT_EQ(hit->fHittee, fKeys.b);

    // Without the records bit the records already there stay.
    crRef<voNotifyMsg> kept(new voNotifyMsg, crStealRef);
    // The record is added before reading. The list may be cleared only when the content bits
    // announce a new one; here 0x2 announces the state alone.
    kept->AddActivateEvent(true);
    crRAMStream stream;
    Fill(stream, Rec().VBase(kNotifyFlags).Bits({0x2}).F32(3.f).Get());
    kept->ReadVersion(&stream, &*fMgr);
    EXPECT_EQ(kept->fState, 3.f);
    EXPECT_EQ(kept->GetEventCount(), 1u);
}

TEST_F(NotifyMsgTest, VariableWithoutANumberWritesZeroAndSkipsFourBytes) {
    crRef<voNotifyMsg> msg(new voNotifyMsg, crStealRef);
    msg->AddVariableEvent("k", fKeys.a);
    msg->AddVariableEvent("n");
    // The number slot is four zero bytes for both the key variable and the one without a value,
    // and the key slot is there in both as well. The layout is the same for each data type, so a
    // reader can step over the parts it does not use.
    const Rec plain = Rec()
                          .Base(kNotifyFlags)
                          .I32(0)
                          .F32(0.f)
                          .I32(0)
                          .U32(2)
                          .I32(proEventData::kVariable)
                          .Safe("k")
                          .I32(proEventData::kKey)
                          .U32(0)
                          .Key("Alpha")
                          .I32(proEventData::kVariable)
                          .Safe("n")
                          .I32(proEventData::kNull)
                          .U32(0)
                          .NoKey();
    EXPECT_EQ(Plain(msg.Get()), plain.Get());

    // Stored bytes in the number slot of a key variable are dropped.
    Rec stored = Rec()
                     .Base(kNotifyFlags)
                     .I32(0)
                     .F32(0.f)
                     .I32(0)
                     .U32(1)
                     .I32(proEventData::kVariable)
                     .Safe("k")
                     .I32(proEventData::kKey)
                     .U32(0xDEADBEEF)
                     .Key("Alpha");
    crRef<voNotifyMsg> read = ReadPlain(stored);
    auto* v = static_cast<proVariableEventData*>(read->GetEventRecord(0));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->fKey, fKeys.a);
    // The four bytes are skipped, not stored: the number stays 0. They still have to be consumed,
    // or the key after them would be read from the wrong place.
    EXPECT_EQ(v->fNumber.i, 0);
}

// ---- the local player's own avatar ----

TEST_F(NotifyMsgTest, VersionedNotifyAboutTheLocalAvatarStartsALocalCascade) {
    crRef<NetAppDouble> app(new NetAppDouble, crStealRef);
    app->fLocalPlayer = fKeys.a;
    // The instance is shared by the whole process, so it is set just for this test and cleared
    // again at its end.
    voNetApp::SetInstance(app.Get());

    // Sets the two bits that the rule clears, net-propagate and non-local, and also the sent bit,
    // which it must leave alone.
    const uint32_t sentFlags = kNotifyFlags | voMessage::kNetNonLocal | voMessage::kNetSent;
    // Sends one pick through a versioned write and read and returns the flags that come out. The
    // picker is the record's avatar key, so the argument decides whether the message is about the
    // local player.
    auto readBack = [&](const voKey& picker) {
        crRef<voNotifyMsg> out(new voNotifyMsg, crStealRef);
        out->SetAllBCastFlags(sentFlags);
        out->AddPickEvent(picker, fKeys.b, true, crPoint3());
        crRAMStream stream;
        out->WriteVersion(&stream, &*fMgr);
        stream.Rewind();
        crRef<voNotifyMsg> in = Fresh();
        in->ReadVersion(&stream, &*fMgr);
        return in->GetAllBCastFlags();
    };
    // For the local player's avatar, net-propagate and non-local are cleared and start-cascade is
    // set. The sent and local-propagate bits stay, so the message is still delivered on this
    // machine.
    EXPECT_EQ(readBack(fKeys.a),
              (sentFlags & ~(voMessage::kNetPropagate | voMessage::kNetNonLocal)) |
                  voMessage::kNetStartCascade);
    // With b as the picker the avatar is not the local player's, and the flags come back exactly
    // as they were sent.
    EXPECT_EQ(readBack(fKeys.b), sentFlags);

    // The plain record never changes the flags.
    crRef<voNotifyMsg> out(new voNotifyMsg, crStealRef);
    out->SetAllBCastFlags(sentFlags);
    out->AddPickEvent(fKeys.a, fKeys.b, true, crPoint3());
    crRAMStream stream;
    out->Write(&stream, &*fMgr);
    stream.Rewind();
    crRef<voNotifyMsg> in = Fresh();
    in->Read(&stream, &*fMgr);
    EXPECT_EQ(in->GetAllBCastFlags(), sentFlags);

    // Takes the instance away before app goes out of scope, so that no later test finds this local
    // player. The checks above are all EXPECT, which do not leave the test early, so this line is
    // reached.
    voNetApp::SetInstance(nullptr);
}

// ---- malformed records ----

TEST_F(NotifyMsgTest, MalformedRecordsAreRefusedAndLeaveAnInertMessage) {
    struct Case {
        const char* name;
        bool versioned;
        Rec record;
        // The part of the log line after the common prefix, which the loop puts in front.
        const char* logged;
    };
    // Both heads are complete and valid, so each row that adds to one fails at the part it adds
    // and not before it.
    const Rec plainHead = Rec().Base(kNotifyFlags).I32(0).F32(0.f).I32(0);
    const Rec versionedHead = Rec().VBase(kNotifyFlags).Bits({0xF}).I32(0).F32(0.f).I32(0);
    // A safe string kept as stored (first byte below 0x80): "A\xFF", not UTF-8.
    const Rec badName = Rec().U16(0xF002).U8(0x41).U8(0xFF);
    // Counts are checked against the bytes that are left: 0x40000000, which is 1073741824, and
    // 1000 each have four bytes after them. Record numbers in the log start at 1. In the last row
    // the first record is valid and the second fails, so the records already read have to be
    // dropped too.
    const Case cases[] = {
        {"plain count", false, Rec().Add(plainHead).U32(0x40000000).U32(7),
         "event record count 1073741824 exceeds"},
        {"versioned count", true, Rec().Add(versionedHead).U32(1000).U32(1),
         "event record count 1000 exceeds"},
        {"versioned content bits", true, Rec().VBase(kNotifyFlags).U32(0x10000000),
         "content bit vector longer"},
        {"record frame bits", true, Rec().Add(versionedHead).U32(1).U32(0x10000000).U32(0),
         "event record 1 of 1 is malformed"},
        {"kind content bits", true,
         Rec().Add(versionedHead).U32(1).Bits({0x1}).I32(proEventData::kPicked).U32(0x10000000),
         "event record 1 of 1 is malformed"},
        {"variable name", false,
         Rec()
             .Add(plainHead)
             .U32(2)
             .I32(proEventData::kActivate)
             .U8(1)
             .U8(1)
             .I32(proEventData::kVariable)
             .Add(badName)
             .I32(proEventData::kInt)
             .I32(1)
             .NoKey(),
         "event record 2 of 2 is malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crRAMStream stream;
        Fill(stream, c.record.Get());
        crRef<voNotifyMsg> msg = Fresh();
        // The message gets a receiver and a record before reading. Together with its default
        // flags, which are not 0, this shows that refusal clears the old contents instead of
        // leaving them as they were.
        msg->AddReceiver(fKeys.a);
        msg->AddActivateEvent(true);
        c.versioned ? msg->ReadVersion(&stream, &*fMgr) : msg->Read(&stream, &*fMgr);
        EXPECT_EQ(msg->GetAllBCastFlags(), 0u);
        EXPECT_EQ(msg->GetNumReceivers(), 0u);
        // Covers both the record added above and, in the last row, the activate record that had
        // been read before the failure.
        EXPECT_EQ(msg->GetEventCount(), 0u);
        EXPECT_NE(ResourcesLog().find(std::string("voNotifyMsg: record dropped: ") + c.logged),
                  std::string::npos)
            << ResourcesLog();
    }
}

} // namespace
