// The game-session net message classes: one table row per class for the
// factory, the class tree, the embedded records, the defaults and both
// round trips; the worked byte examples; and refusals of cut records and of
// counts larger than the bytes that follow.

#include "NetMsgTestSupport.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnMessage/voEnableMsg.h"
#include "voNetMessage/voNetMessageCreatable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

using namespace test;

namespace {

// The two sets of default flags that constructors leave behind, apart from zero. The rows name one
// of them as defaultFlags.
constexpr uint32_t kSys = voNetMessage::kIsSystemMessage | voNetMessage::kNeedsReliableSend;
constexpr uint32_t kRel = voNetMessage::kNeedsReliableSend;

voUoid Uoid(const char* name, uint32_t seq = 0x21) {
    voUoid uoid(voLocation(seq), 0x0001, name);
    // Every id made here has object id 4 and class index 1; only the name and the location differ
    // between callers.
    uoid.SetObjectID(4);
    return uoid;
}

// The payload of a game message: an engine message as the manager writes it.
void CarryEnableMsg(voNetMsgStreamHelper* stream) {
    // The bytes must come from the resource manager's writer, because the carried message is later
    // read back as a creatable. This needs a current manager, so call it only from tests that use
    // the NetMsgClasses fixture.
    crRef<voEnableMsg> carried(new voEnableMsg(voEnableMsg::kEnable, voEnableMsg::kDrawable),
                               crStealRef);
    crRAMStream out;
    crgResMgr::ResMgr()->WriteCreatable(&out, carried.Get());
    // Copying also sets the stream type to the class index of the carried message. AsString later
    // turns that type into the class name.
    stream->CopyStream(&out);
}

void FillGameMessage(voNetMessage* m) {
    // The conversion also accepts derived classes, so the directed and load-clone rows call this
    // first and then add their own fields.
    auto* msg = voNetMsgGameMessage::ConvertNoRef(m);
    CarryEnableMsg(msg->StreamInfo());
    voUnifiedTime when;
    // A delivery time that is set travels as nine bytes instead of one, so the round trips and the
    // cuts cover the longer form.
    when.SetSecs(5);
    msg->SetDeliveryTime(when);
}

void FillMember(voNetMsgMemberInfoHelper* member, const char* name) {
    member->SetFlags(0x3);
    member->SetAvatarUoid(Uoid("Avatar", 0x30));
    // The client identity is a record nested inside the member record. Giving it an id, a name and
    // a build type puts content at the deepest level that the cut tests reach.
    member->GetClientGuid()->SetPlayerID(1234);
    member->GetClientGuid()->SetPlayerName(name);
    member->GetClientGuid()->SetBuildType(2);
}

// What the tests expect of one class. Bases and records are kept apart because GetInterface
// answers both, but with different objects: the message itself for a base, an embedded record for
// the others.
struct ClassRow {
    uint16_t index;
    const char* name;
    bool abstract;
    std::vector<uint16_t> bases;   // its own index and every ancestor's up to voNetMessage
    std::vector<uint16_t> records; // indices answered with an embedded record
    bool broadcast;
    uint32_t defaultFlags;
    // Null where there is nothing to set. The two state classes are null as well, because Filled
    // sends them to FillState.
    std::function<void(voNetMessage*)> fill; // fields set away from their defaults
};

// Built once, on first use, and shared by all tests. The order matters: the test of deep failures
// takes rows 5 and 18 by position, so a new row belongs at the end unless those numbers are
// changed too.
const std::vector<ClassRow>& Rows() {
    static const std::vector<ClassRow> rows = {
        {0x25E, "voNetMessage", true, {0x25E}, {}, false, 0, nullptr},
        {0x2B2, "voNetMsgServerToClient", false, {0x2B2, 0x25E}, {}, false, kSys, nullptr},
        {0x264,
         "voNetMsgGroupOwner",
         false,
         {0x264, 0x2B2, 0x25E},
         {},
         false,
         kSys,
         [](voNetMessage* m) {
             auto& groups = voNetMsgGroupOwner::ConvertNoRef(m)->GetGroups();
             // One group is owned and one is not, so a flag that was dropped or stuck would change
             // the bytes of the round trip.
             groups.push_back({voNetGroupId(voLocation(0x21), 1), true});
             groups.push_back({voNetGroupId(voLocation(0x22)), false});
         }},
        {0x2B8,
         "voNetMsgInitialAgeStateSent",
         false,
         {0x2B8, 0x2B2, 0x25E},
         {},
         false,
         kSys,
         [](voNetMessage* m) {
             voNetMsgInitialAgeStateSent::ConvertNoRef(m)->SetNumInitialSDLStates(17);
         }},
        {0x2AE,
         "voNetMsgMembersList",
         false,
         {0x2AE, 0x2B2, 0x25E},
         {0x2B0},
         false,
         kSys,
         [](voNetMessage* m) {
             auto* list = voNetMsgMembersList::ConvertNoRef(m)->MemberListInfo();
             for (const char* name : {"Ann", "Bo"}) {
                 // The record is handed to the list and not released here.
                 auto* member = new voNetMsgMemberInfoHelper;
                 FillMember(member, name);
                 list->AddMember(member);
             }
         }},
        {0x2B1,
         "voNetMsgMemberUpdate",
         false,
         {0x2B1, 0x2B2, 0x25E},
         {0x2AF},
         true,
         kSys,
         [](voNetMessage* m) {
             auto* msg = voNetMsgMemberUpdate::ConvertNoRef(m);
             FillMember(msg->MemberInfo(), "Cy");
             msg->SetAddingMember(true);
         }},
        {0x263, "voNetMsgRoomsList", true, {0x263, 0x25E}, {}, false, 0, nullptr},
        {0x218,
         "voNetMsgPagingRoom",
         false,
         {0x218, 0x263, 0x25E},
         {},
         false,
         kSys,
         [](voNetMessage* m) {
             auto* msg = voNetMsgPagingRoom::ConvertNoRef(m);
             msg->AddRoom(voLocation(0x10021), "Lobby");
             // The second room carries location flags of 4, so the flags word of a location is
             // covered with a value other than zero.
             msg->AddRoom(voLocation(0x10022, 4), "Garden");
             msg->SetPageFlags(voNetMsgPagingRoom::kPagingOut |
                               voNetMsgPagingRoom::kFinalRoomInAge);
         }},
        {0x265,
         "voNetMsgGameStateRequest",
         false,
         {0x265, 0x263, 0x25E},
         {},
         false,
         kSys,
         [](voNetMessage* m) {
             voNetMsgGameStateRequest::ConvertNoRef(m)->AddRoom(voLocation(0x40), "Hall");
         }},
        {0x268, "voNetMsgObject", true, {0x268, 0x25E}, {0x272}, false, 0, nullptr},
        {0x27B,
         "voNetMsgStreamedObject",
         true,
         {0x27B, 0x268, 0x25E},
         {0x272, 0x271},
         false,
         0,
         nullptr},
        {0x27C,
         "voNetMsgSharedState",
         true,
         {0x27C, 0x27B, 0x268, 0x25E},
         {0x272, 0x271},
         false,
         kRel,
         nullptr},
        {0x27D,
         "voNetMsgTestAndSet",
         false,
         {0x27D, 0x27C, 0x27B, 0x268, 0x25E},
         {0x272, 0x271},
         false,
         kRel,
         [](voNetMessage* m) {
             auto* msg = voNetMsgTestAndSet::ConvertNoRef(m);
             msg->ObjectInfo()->SetUoid(Uoid("Lever"));
             // Only five bytes, as the counterpart to the 600 bytes of FillState: a short stream
             // next to one that gets deflated.
             const Bytes state = {0x12, 0x34, 1, 2, 3};
             msg->StreamInfo()->SetStreamBuf(state.data(), uint32_t(state.size()));
             msg->SetLockRequest(true);
         }},
        {0x2CD,
         "voNetMsgSDLState",
         false,
         {0x2CD, 0x27B, 0x268, 0x25E},
         {0x272, 0x271},
         false,
         kRel,
         nullptr},
        {0x329,
         "voNetMsgSDLStateBCast",
         false,
         {0x329, 0x2CD, 0x27B, 0x268, 0x25E},
         {0x272, 0x271},
         true,
         kRel,
         nullptr},
        {0x27E,
         "voNetMsgGetSharedState",
         false,
         {0x27E, 0x268, 0x25E},
         {0x272},
         false,
         kRel,
         [](voNetMessage* m) {
             auto* msg = voNetMsgGetSharedState::ConvertNoRef(m);
             msg->ObjectInfo()->SetUoid(Uoid("Lever"));
             msg->SetSharedStateName("TrigState");
         }},
        {0x286,
         "voNetMsgObjStateRequest",
         false,
         {0x286, 0x268, 0x25E},
         {0x272},
         false,
         kSys,
         [](voNetMessage* m) {
             voNetMsgObjStateRequest::ConvertNoRef(m)->ObjectInfo()->SetUoid(Uoid("Door"));
         }},
        {0x26C, "voNetMsgStream", true, {0x26C, 0x25E}, {0x271}, false, 0, nullptr},
        {0x26B,
         "voNetMsgGameMessage",
         false,
         {0x26B, 0x26C, 0x25E},
         {0x271},
         true,
         kRel,
         FillGameMessage},
        {0x32E,
         "voNetMsgGameMessageDirected",
         false,
         {0x32E, 0x26B, 0x26C, 0x25E},
         {0x271, 0x2C7},
         true,
         kRel,
         [](voNetMessage* m) {
             FillGameMessage(m);
             auto* msg = voNetMsgGameMessageDirected::ConvertNoRef(m);
             msg->Receivers()->AddReceiverPlayerID(5);
             msg->Receivers()->AddReceiverPlayerID(6);
         }},
        {0x3B3,
         "voNetMsgLoadClone",
         false,
         {0x3B3, 0x26B, 0x26C, 0x25E},
         {0x271, 0x272},
         true,
         kRel,
         [](voNetMessage* m) {
             FillGameMessage(m);
             auto* msg = voNetMsgLoadClone::ConvertNoRef(m);
             voUoid clone = Uoid("Clone");
             // The clone ids make this object id longer than the plain ones of the other rows, so
             // its optional part is written, read and cut as well.
             clone.SetClone(1234, 3);
             msg->ObjectInfo()->SetUoid(clone);
             msg->SetIsPlayer(false);
             msg->SetIsLoading(false);
             msg->SetIsInitialState(true);
         }},
        {0x279,
         "voNetMsgVoice",
         false,
         {0x279, 0x25E},
         {0x2C7},
         true,
         0,
         [](voNetMessage* m) {
             auto* msg = voNetMsgVoice::ConvertNoRef(m);
             msg->SetVoiceFlags(5);
             msg->SetNumFrames(3);
             // Built with an explicit length and passed with its size. The voice data is raw
             // bytes, and no terminator marks its end.
             const std::string data(40, '\xEE');
             msg->SetVoiceData(data.data(), data.size());
             msg->Receivers()->AddReceiverPlayerID(8);
         }},
        {0x3AC,
         "voNetMsgRelevanceRegions",
         false,
         {0x3AC, 0x25E},
         {},
         false,
         kRel,
         [](voNetMessage* m) {
             auto* msg = voNetMsgRelevanceRegions::ConvertNoRef(m);
             crBitVector in, care;
             in.SetBit(1);
             // Bit 33 lies in the second 32-bit word (33 = 32 + 1), so this set travels as two
             // words and the other as one.
             in.SetBit(33);
             care.SetBit(2);
             msg->SetRegionsImIn(in);
             msg->SetRegionsICareAbout(care);
         }},
        {0x3B4,
         "voNetMsgPlayerPage",
         false,
         {0x3B4, 0x25E},
         {},
         false,
         kRel,
         [](voNetMessage* m) {
             auto* msg = voNetMsgPlayerPage::ConvertNoRef(m);
             msg->SetUnload(true);
             msg->SetUoid(Uoid("Avatar", 0x30));
         }},
        {0x2C8,
         "voNetMsgListenListUpdate",
         false,
         {0x2C8, 0x25E},
         {0x2C7},
         true,
         0,
         [](voNetMessage* m) {
             auto* msg = voNetMsgListenListUpdate::ConvertNoRef(m);
             msg->SetAdding(true);
             msg->Receivers()->AddReceiverPlayerID(9);
         }},
        {0x29D,
         "voNetMsgObjectUpdateFilter",
         false,
         {0x29D, 0x25E},
         {0x29C},
         false,
         0,
         [](voNetMessage* m) {
             auto* msg = voNetMsgObjectUpdateFilter::ConvertNoRef(m);
             for (const char* name : {"A", "B"}) {
                 // The helpers are handed over to the object list, as the members are in the
                 // members list row.
                 auto* helper = new voNetMsgObjectHelper;
                 helper->SetUoid(Uoid(name));
                 msg->ObjectListInfo()->AddObject(helper);
             }
             msg->SetMaxUpdateFreq(2.5f);
         }},
        {0x2AD, "voNetMsgMembersListReq", false, {0x2AD, 0x25E}, {}, false, kSys, nullptr},
    };
    return rows;
}

// The state messages: an object, a state record long enough to be deflated,
// and all three flags away from their defaults.
void FillState(voNetMessage* m) {
    // Serves voNetMsgSDLStateBCast too, since that class derives from voNetMsgSDLState.
    auto* msg = voNetMsgSDLState::ConvertNoRef(m);
    msg->ObjectInfo()->SetUoid(Uoid("Bulb"));
    Bytes state(600);
    for (size_t i = 0; i < state.size(); ++i)
        state[i] = uint8_t(i % 7);
    msg->StreamInfo()->SetStreamBuf(state.data(), uint32_t(state.size()));
    msg->SetIsInitialState(true);
    // This flag is true by default, unlike the initial-state flag, so false is the value that
    // proves it travels.
    msg->SetPersistOnServer(false);
    msg->SetIsAvatarState(true);
}

// A message of the row's class with the header and the row's fields set.
crRef<voNetMessage> Filled(const ClassRow& row) {
    // Make gives null for an abstract class and the next line uses the result, so callers skip
    // abstract rows first.
    crRef<voNetMessage> msg = Make(row.index);
    msg->SetPlayerID(1234);
    msg->SetHasTransactionID(true);
    // Player, transaction and time make the header 22 bytes long: index 2, flags 4, time 8,
    // transaction 4 and player 4. A test that cuts a record at a fixed length relies on this sum.
    msg->SetTransactionID(7);
    voUnifiedTime sent;
    sent.SetSecs(1700000000);
    sent.SetMicros(250000);
    msg->SetTimeSent(sent);
    // Tested ahead of row.fill, which is null for these two classes. Without this branch they
    // would go out with no object and no state.
    if (row.index == voNetMsgSDLStateIDX || row.index == voNetMsgSDLStateBCastIDX)
        FillState(msg.Get());
    else if (row.fill)
        row.fill(msg.Get());
    return msg;
}

// Each test gets a new fixture object, and with it a manager that exists before the body runs and
// goes away after it.
class NetMsgClasses : public ::testing::Test {
protected:
    TestResMgrScope fMgr; // carries the engine messages of game messages
};

TEST_F(NetMsgClasses, EachClassIsMadeByItsIndexAndAnswersItsBasesAndRecords) {
    // The union of all message and record indices. Asking every message for each of them also
    // catches a class that answers an index it should not.
    std::set<uint16_t> allIndices;
    for (const ClassRow& row : Rows()) {
        allIndices.insert(row.index);
        allIndices.insert(row.records.begin(), row.records.end());
    }
    for (const ClassRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(voFactory::GetNameOfClass(row.index), row.name);
        // The base comes first and the class in question second. The list begins with the class
        // itself, so a class counts as derived from itself.
        for (uint16_t base : row.bases)
            EXPECT_TRUE(voFactory::DerivesFrom(base, row.index)) << base;
        // An embedded record is reachable through GetInterface but is no ancestor, so the two ways
        // of asking must disagree here.
        for (uint16_t record : row.records)
            EXPECT_FALSE(voFactory::DerivesFrom(record, row.index)) << record;

        // The name and the class tree are checked before this point because they work for abstract
        // classes too. Such classes have an entry in the factory but cannot be made.
        crRef<voNetMessage> msg = Make(row.index);
        if (row.abstract) {
            EXPECT_EQ(msg.Get(), nullptr);
            continue;
        }
        ASSERT_NE(msg.Get(), nullptr);
        EXPECT_EQ(msg->ClassIndex(), row.index);
        EXPECT_STREQ(msg->ClassName(), row.name);
        EXPECT_EQ(msg->GetFlags(), row.defaultFlags);
        EXPECT_EQ(msg->NeedsBroadcast(), row.broadcast);
        EXPECT_EQ(msg->ValidationSchemeID(), 1);
        for (uint16_t index : allIndices) {
            const bool isBase = std::count(row.bases.begin(), row.bases.end(), index) != 0;
            const bool isRecord = std::count(row.records.begin(), row.records.end(), index) != 0;
            voCreatable* answer = msg->GetInterface(index);
            EXPECT_EQ(answer, msg->GetConstInterface(index));
            // A base must give back the very same object. A record must be a different object that
            // names the asked index as its own class, and any other index must give null.
            if (isBase) {
                EXPECT_EQ(answer, msg.Get()) << index;
            } else if (isRecord) {
                ASSERT_NE(answer, nullptr) << index;
                EXPECT_NE(answer, msg.Get());
                EXPECT_EQ(answer->ClassIndex(), index);
            } else {
                EXPECT_EQ(answer, nullptr) << index;
            }
        }
    }
}

TEST_F(NetMsgClasses, ExactlySevenClassesAskForBroadcast) {
    std::vector<std::string> broadcast;
    for (const ClassRow& row : Rows()) {
        crRef<voNetMessage> msg = Make(row.index);
        // Abstract classes make a null message, which is passed over here.
        if (msg && msg->NeedsBroadcast())
            broadcast.push_back(row.name);
    }
    // Sorted so that the comparison does not depend on the order of the rows.
    std::sort(broadcast.begin(), broadcast.end());
    EXPECT_EQ(broadcast, (std::vector<std::string>{
                             "voNetMsgGameMessage", "voNetMsgGameMessageDirected",
                             "voNetMsgListenListUpdate", "voNetMsgLoadClone",
                             "voNetMsgMemberUpdate", "voNetMsgSDLStateBCast", "voNetMsgVoice"}));
}

TEST_F(NetMsgClasses, RecordClassesAnswerOnlyTheirOwnIndex) {
    // Six of these appear as embedded records in the rows; 0x351 appears in none and is checked
    // only here.
    for (uint16_t index : {0x271, 0x272, 0x29C, 0x2AF, 0x2B0, 0x2C7, 0x351}) {
        SCOPED_TRACE(index);
        voCreatable* record = voFactory::Create(uint16_t(index));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetInterface(uint16_t(index)), record);
        EXPECT_EQ(record->GetInterface(voNetMessageIDX), nullptr);
        EXPECT_FALSE(voFactory::DerivesFrom(voNetMessageIDX, uint16_t(index)));
        // Create hands back a plain pointer with a reference that the caller must drop, as no
        // crRef holds it.
        record->UnRef();
    }
}

TEST_F(NetMsgClasses, IndicesWithoutAClassMakeNothing) {
    // Several of these lie right beside indices in use: 607 and 608 follow voNetMessage at 606,
    // and 691 follows voNetMsgServerToClient at 690. An entry registered one off would be caught
    // here.
    for (uint16_t index : {607, 608, 614, 658, 691, 714, 851, 1070, 1157})
        EXPECT_EQ(voFactory::Create(index), nullptr) << index;
}

// The round trips compare written bytes and not single fields: write, read into a new message,
// write again. A field that is written but not read back shows up as soon as its value differs
// from the default, which is why Filled moves the fields away from their defaults.
TEST_F(NetMsgClasses, EveryClassRoundTripsInPokeAndVersionedForm) {
    for (const ClassRow& row : Rows()) {
        if (row.abstract)
            continue;
        SCOPED_TRACE(row.name);
        // Poke form, through PeekBuffer and through the creatable reader.
        crRef<voNetMessage> msg = Filled(row);
        const Bytes bytes = Poke(*msg);
        crRef<voNetMessage> back = Make(row.index);
        ASSERT_EQ(Peek(*back, bytes), int(bytes.size()));
        EXPECT_EQ(Hex(Poke(*back)), Hex(bytes));
        EXPECT_EQ(back->AsString(), msg->AsString());

        crRef<voNetMessage> viaCreatable = Make(row.index);
        crReadOnlyStream in(int(bytes.size()), bytes.data());
        // Read returns no count, so the stream position has to show that the whole record was
        // consumed.
        viaCreatable->Read(&in, fMgr.Get());
        EXPECT_EQ(in.GetPosition(), bytes.size());

        // Versioned form.
        crRef<voNetMessage> fresh = Filled(row);
        const Bytes ver = WriteVer(*fresh, fMgr.Get());
        crRef<voNetMessage> verBack = Make(row.index);
        ReadVer(*verBack, ver, fMgr.Get());
        // Compared with the first versioned form and not with the poke form, because the versioned
        // form leaves some fields out, such as the receivers.
        EXPECT_EQ(Hex(WriteVer(*verBack, fMgr.Get())), Hex(ver));
    }
}

TEST_F(NetMsgClasses, EveryCutRecordPeeksAsZero) {
    for (const ClassRow& row : Rows()) {
        if (row.abstract)
            continue;
        SCOPED_TRACE(row.name);
        crRef<voNetMessage> msg = Filled(row);
        const Bytes bytes = Poke(*msg);
        // Every length from zero up to one byte short. The full length is covered by the round
        // trip, so together they show that no class accepts a record with its last byte missing.
        for (size_t len = 0; len < bytes.size(); ++len) {
            crRef<voNetMessage> back = Make(row.index);
            EXPECT_EQ(Peek(*back, Bytes(bytes.begin(), bytes.begin() + long(len))), 0) << len;
        }
    }
}

TEST_F(NetMsgClasses, CountsLargerThanTheRecordArePeekedAsZeroWithALogLine) {
    struct Case {
        const char* name;
        uint16_t index;
        Bytes bytes;
    };
    // Zero flags mean no optional header fields, so the class's own data starts at byte 6 in each
    // case.
    const auto header = [](uint16_t index) { return ExpectedBytes().U16(index).U32(0); };
    // Each count or length claims far more than the few bytes behind it. The region case also
    // tests the arithmetic: 0x40000000 words of four bytes are 2^32 bytes, which is 0 in 32 bits,
    // so a size multiplied out in 32 bits would seem to fit.
    const Case cases[] = {
        {"rooms", voNetMsgPagingRoomIDX, header(0x218).U32(0xFFFFFFFF).U8(0).Get()},
        {"room name", voNetMsgPagingRoomIDX,
         header(0x218).U32(1).U32(0x21).U16(0).U16(0xFFFF).Raw("Lob").U8(4).Get()},
        {"groups", voNetMsgGroupOwnerIDX, header(0x264).U32(0x10000000).U32(0).Get()},
        {"members", voNetMsgMembersListIDX, header(0x2AE).U16(0x7FFF).U32(0).Get()},
        {"objects", voNetMsgObjectUpdateFilterIDX, header(0x29D).U16(0x7FFF).U32(0).Get()},
        {"receivers", voNetMsgListenListUpdateIDX, header(0x2C8).U8(1).U8(200).U32(0).Get()},
        {"voice data", voNetMsgVoiceIDX, header(0x279).U8(5).U8(1).U16(0xFFFF).U8(0).Get()},
        {"region words", voNetMsgRelevanceRegionsIDX, header(0x3AC).U32(0x40000000).U32(0).Get()},
        {"stream", voNetMsgGameMessageIDX, header(0x26B).U32(0).U8(0).U32(0x7FFFFFFF).U8(0).Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = RefusalLines().size();
        crRef<voNetMessage> msg = Make(c.index);
        EXPECT_EQ(Peek(*msg, c.bytes), 0);
        // Exactly one line per refusal: a failure noticed in a nested record must not be logged
        // again on its way out.
        EXPECT_EQ(RefusalLines().size(), before + 1);
    }
}

TEST_F(NetMsgClasses, FailuresDeepInsideARecordAreRefusalsNotCrashes) {
    // An object name that is not UTF-8 (stored as is: the first byte has no
    // top bit set).
    const Bytes badName = ExpectedBytes()
                              .U16(0x3B4)
                              .U32(0)
                              .U8(0)
                              .U8(0)
                              .U32(0x21)
                              .U16(0)
                              .U16(1)
                              .U32(4)
                              .U16(0xF002)
                              .U8(0x3C)
                              .U8(0xD7)
                              .Get();
    // 0xD7 opens a two-byte UTF-8 sequence, but the name ends there. The lengths are all in order,
    // so only the check of the text itself can refuse this record.
    size_t before = RefusalLines().size();
    crRef<voNetMessage> page = Make(voNetMsgPlayerPageIDX);
    EXPECT_EQ(Peek(*page, badName), 0);
    EXPECT_EQ(RefusalLines().size(), before + 1);

    // A shared-state name that is not UTF-8.
    crRef<voNetMsgGetSharedState> get(new voNetMsgGetSharedState, crStealRef);
    get->SetSharedStateName("Trig");
    Bytes getBytes = Poke(*get);
    // The name fills the last 32 bytes of the record, so this offset is its first letter, the T of
    // Trig.
    getBytes[getBytes.size() - 32] = 0xC3; // a lead byte followed by 'r'
    before = RefusalLines().size();
    crRef<voNetMsgGetSharedState> getBack(new voNetMsgGetSharedState, crStealRef);
    EXPECT_EQ(Peek(*getBack, getBytes), 0);
    // The refused name does not reach the message, which keeps its empty default.
    EXPECT_EQ(getBack->GetSharedStateName(), "");
    EXPECT_EQ(RefusalLines().size(), before + 1);

    // A member record cut inside the client identity: the read-only view
    // throws, the message refuses.
    crRef<voNetMessage> update = Filled(Rows()[5]);
    const Bytes bytes = Poke(*update);
    before = RefusalLines().size();
    crRef<voNetMessage> back = Make(voNetMsgMemberUpdateIDX);
    EXPECT_EQ(Peek(*back, Bytes(bytes.begin(), bytes.begin() + 30)), 0);
    EXPECT_EQ(RefusalLines().size(), before + 1);

    // Versioned game messages: one whose carried message is cut short, and
    // one whose carried record is not a message at all.
    crRef<voNetMessage> game = Filled(Rows()[18]);
    // Guards the position in the table: if the rows are reordered, the test stops here and does
    // not go on with another class.
    ASSERT_STREQ(game->ClassName(), "voNetMsgGameMessage");
    const Bytes ver = WriteVer(*game, fMgr.Get());
    for (size_t cut : {size_t(2), size_t(6)}) {
        SCOPED_TRACE(cut);
        before = RefusalLines().size();
        crRef<voNetMessage> verBack = Make(voNetMsgGameMessageIDX);
        ReadVer(*verBack, Bytes(ver.begin(), ver.end() - long(cut)), fMgr.Get());
        // ReadVer gives no result to check, so the log has to show the refusal. The number of
        // lines may depend on where the cut falls, hence more than before and not exactly one.
        EXPECT_GT(RefusalLines().size(), before);
    }
    crRef<voNetMsgGameMessage> empty(new voNetMsgGameMessage, crStealRef);
    Bytes notAMessage = WriteVer(*empty, fMgr.Get());
    // With no carried message the versioned form ends in 0x8000 where a class index would stand.
    // The assertion makes sure that these two bytes are the ones removed next.
    ASSERT_EQ(Hex(Bytes(notAMessage.end() - 2, notAMessage.end())), "00 80");
    notAMessage.resize(notAMessage.size() - 2);
    // Puts the index of voNetMsgObjectHelper in their place. The factory can make that class, so
    // the refusal must come from the check that the carried record is a message.
    notAMessage = ExpectedBytes().Raw(notAMessage).U16(voNetMsgObjectHelperIDX).U32(0).Get();
    before = RefusalLines().size();
    crRef<voNetMessage> verBack = Make(voNetMsgGameMessageIDX);
    ReadVer(*verBack, notAMessage, fMgr.Get());
    EXPECT_EQ(RefusalLines().size(), before + 1);
}

TEST_F(NetMsgClasses, WorkedPagingRoomPokesItsThirtySixBytes) {
    crRef<voNetMsgPagingRoom> msg(new voNetMsgPagingRoom, crStealRef);
    voUnifiedTime sent;
    sent.SetSecs(1700000000);
    sent.SetMicros(250000);
    msg->SetTimeSent(sent);
    msg->SetPlayerID(1234);
    msg->AddRoom(voLocation(0x00010021, 0), "Lobby");
    msg->SetPageFlags(voNetMsgPagingRoom::kRequestState);
    // The two default flags give 0x60000, the time sent adds 0x1 and the player id 0x1000. Both
    // were raised by their setters.
    ASSERT_EQ(msg->GetFlags(), 0x61001u);
    // The header takes 18 bytes, the room count 4, the room 13 (location 4 + 2, name length 2,
    // five letters) and the page flags 1, which makes 36. The name has no terminator, so its
    // length word alone says where the page flags start.
    EXPECT_EQ(Hex(Poke(*msg)), "18 02 01 10 06 00 00 f1 53 65 90 d0 03 00 d2 04 00 00 01 00 00 00 "
                               "21 00 01 00 00 00 05 00 4c 6f 62 62 79 04");
    EXPECT_EQ(msg->AsString(), "pageFlags:04, paging in, requestingState:yes, resetting=false");
}

TEST_F(NetMsgClasses, GameMessageDeliveryTimeIsOneByteOrNine) {
    crRef<voNetMsgGameMessage> msg(new voNetMsgGameMessage, crStealRef);
    // Fifteen bytes: the index, the flags word 0x40000 for reliable sending, and nine zero bytes
    // for an empty stream record. The delivery time comes after the stream.
    const std::string head = "6b 02 00 00 04 00 00 00 00 00 00 00 00 00 00";
    EXPECT_EQ(Hex(Poke(*msg)), head + " 00");
    voUnifiedTime when;
    when.SetSecs(5);
    msg->SetDeliveryTime(when);
    // The byte 01 says that a time follows: 5 seconds in four bytes, then the microseconds in
    // four.
    EXPECT_EQ(Hex(Poke(*msg)), head + " 01 05 00 00 00 00 00 00 00");

    // A zero flag leaves the delivery time as it was.
    crRef<voNetMsgGameMessage> back(new voNetMsgGameMessage, crStealRef);
    voUnifiedTime earlier;
    earlier.SetSecs(9);
    back->SetDeliveryTime(earlier);
    crRef<voNetMsgGameMessage> zero(new voNetMsgGameMessage, crStealRef);
    EXPECT_GT(Peek(*back, Poke(*zero)), 0);
    // A message object that is read into twice can therefore still hold the delivery time of the
    // first record.
    EXPECT_EQ(back->GetDeliveryTime().GetSecs(), 9);

    // The text names the carried message's class.
    CarryEnableMsg(msg->StreamInfo());
    // The leading space separates the header text from the class name. The header text is empty
    // here, as no player, transaction, account or version is set.
    EXPECT_EQ(msg->AsString(), " voEnableMsg");
    // The name is looked up by the stream type and not in the stream data. A type without a class
    // gives a question mark, though the carried bytes are still there.
    msg->StreamInfo()->SetStreamType(-1);
    EXPECT_EQ(msg->AsString(), " ?");
}

TEST_F(NetMsgClasses, FieldOrderAndFixedWidthsOfTheSmallerMessages) {
    // The unload byte comes before the avatar's id.
    crRef<voNetMsgPlayerPage> page(new voNetMsgPlayerPage, crStealRef);
    page->SetBit(page->GetFlags(), false);
    page->SetUnload(true);
    // The header without optional fields takes six bytes, so index 6 is the first byte of the
    // class's own data.
    EXPECT_EQ(Poke(*page)[6], 1);

    // Care-about regions come before the regions the avatar is in.
    crRef<voNetMsgRelevanceRegions> regions(new voNetMsgRelevanceRegions, crStealRef);
    regions->SetBit(regions->GetFlags(), false);
    crBitVector in, care;
    in.SetBit(0);
    care.SetBit(1);
    regions->SetRegionsImIn(in);
    regions->SetRegionsICareAbout(care);
    // Each set is a word count followed by its words: first 1 and 0x2 for bit 1 of the care-about
    // set, then 1 and 0x1 for bit 0 of the other. The text below names them in the opposite order.
    EXPECT_EQ(Hex(Poke(*regions)),
              "ac 03 00 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 01 00 00 00");
    EXPECT_EQ(regions->AsString(), "rgnsImIn:0x1 , rgnsICareAbout:0x2 , ");

    // A room list without rooms is a zero count; reading it leaves both lists empty.
    crRef<voNetMsgGameStateRequest> request(new voNetMsgGameStateRequest, crStealRef);
    const Bytes empty = Poke(*request);
    EXPECT_EQ(Hex(Bytes(empty.begin() + 6, empty.end())), "00 00 00 00");
    crRef<voNetMsgGameStateRequest> requestBack(new voNetMsgGameStateRequest, crStealRef);
    // Six header bytes and the four of the count. A count of zero is a valid record and not a
    // refusal, which would return 0.
    EXPECT_EQ(Peek(*requestBack, empty), 10);
    EXPECT_EQ(requestBack->GetNumRooms(), 0u);

    // The shared-state name always fills its 32 bytes.
    crRef<voNetMsgGetSharedState> get(new voNetMsgGetSharedState, crStealRef);
    get->SetSharedStateName("TrigState");
    const Bytes getBytes = Poke(*get);
    crRef<voNetMsgGetSharedState> getBack(new voNetMsgGetSharedState, crStealRef);
    EXPECT_EQ(Peek(*getBack, getBytes), int(getBytes.size()));
    EXPECT_EQ(getBack->GetSharedStateName(), "TrigState");
    get->SetSharedStateName("");
    // An empty name takes as much room as a long one, so the field has a fixed place and size in
    // the record.
    EXPECT_EQ(Poke(*get).size(), getBytes.size());
}

TEST_F(NetMsgClasses, VoiceDataBeyondSixtyFourKilobytesSendsItsLowSixteenBits) {
    crRef<voNetMsgVoice> voice(new voNetMsgVoice, crStealRef);
    // The size is 65539, or 0x10003, and the length field has only 16 bits, so 3 is what remains.
    std::string data(65536 + 3, 'v');
    voice->SetVoiceData(data.data(), data.size());
    const Bytes bytes = Poke(*voice);
    // Bytes 6 and 7 are the voice flags and the frame count, so the length starts at 8.
    EXPECT_EQ(Hex(Bytes(bytes.begin() + 8, bytes.begin() + 10)), "03 00");
    // Header 6, flags and frames 2, length 2, three data bytes and the receiver count 1. The data
    // is cut to the same low bits as the length, so the record stays readable, while the text
    // below still gives the full size.
    EXPECT_EQ(bytes.size(), 6u + 2 + 2 + 3 + 1);
    EXPECT_EQ(voice->AsString(), "len=65539");
}

TEST_F(NetMsgClasses, StateMessageOfAnotherVersionIsRefusedBeforeItsFlags) {
    crRef<voNetMsgSDLState> msg(new voNetMsgSDLState, crStealRef);
    msg->SetBit(voNetMessage::kHasVersion);
    msg->SetVersion(12, 5);
    // Set only so that a reader that went on past the refused version would leave a trace in the
    // other message.
    msg->SetIsInitialState(true);
    const Bytes bytes = Poke(*msg);
    crRef<voNetMsgSDLState> back(new voNetMsgSDLState, crStealRef);
    EXPECT_EQ(Peek(*back, bytes), 0);
    EXPECT_FALSE(back->IsInitialState());
    // True is the default, so together with the line above this shows that the state flags were
    // not touched.
    EXPECT_TRUE(back->GetPersistOnServer());
}

TEST_F(NetMsgClasses, VersionedFormsCarryNoReceivers) {
    crRef<voNetMsgGameMessageDirected> directed(new voNetMsgGameMessageDirected, crStealRef);
    FillGameMessage(directed.Get());
    directed->Receivers()->AddReceiverPlayerID(5);
    crRef<voNetMsgGameMessageDirected> directedBack(new voNetMsgGameMessageDirected, crStealRef);
    // A receiver on the reading side shows that the read neither brings the 5 across nor clears
    // the list that was there.
    directedBack->Receivers()->AddReceiverPlayerID(77);
    ReadVer(*directedBack, WriteVer(*directed, fMgr.Get()), fMgr.Get());
    ASSERT_EQ(directedBack->Receivers()->GetNumReceivers(), 1u);
    EXPECT_EQ(directedBack->Receivers()->GetReceiverPlayerID(0), 77u);
    EXPECT_EQ(directedBack->StreamInfo()->GetStreamType(), voEnableMsgIDX);

    crRef<voNetMsgVoice> voice(new voNetMsgVoice, crStealRef);
    voice->Receivers()->AddReceiverPlayerID(5);
    voice->SetNumFrames(4);
    voice->SetVoiceFlags(3);
    crRef<voNetMsgVoice> voiceBack(new voNetMsgVoice, crStealRef);
    // No manager is passed, as a voice message carries no engine message.
    ReadVer(*voiceBack, WriteVer(*voice));
    EXPECT_EQ(voiceBack->Receivers()->GetNumReceivers(), 0u);
    // The frame count stays behind like the receivers, while the voice flags below do arrive.
    EXPECT_EQ(voiceBack->GetNumFrames(), 0);
    EXPECT_EQ(voiceBack->GetVoiceFlags(), 3);
}

TEST_F(NetMsgClasses, WritingMoreReceiversThanOneByteCountsFailsTheMessage) {
    crRef<voNetMsgListenListUpdate> msg(new voNetMsgListenListUpdate, crStealRef);
    // One byte counts up to 255. With 256 receivers the count would wrap to 0 and the ids behind
    // it would be taken for other data.
    for (uint32_t id = 0; id < 256; ++id)
        msg->Receivers()->AddReceiverPlayerID(id);
    crRAMStream out;
    // Zero is the failure result here as it is for reading, so a caller must check it before using
    // what is in the stream.
    EXPECT_EQ(msg->PokeBuffer(&out), 0);
}

} // namespace
