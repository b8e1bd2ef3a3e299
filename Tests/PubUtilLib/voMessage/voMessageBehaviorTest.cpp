// Behaviour of the message classes beyond their plain records: record quirks
// read from hand-made bytes, refused records, carried objects and the small
// operations the classes offer.

#include "MsgTestSupport.h"
#include "RenderPhysicsMsgSupport.h"
#include "support/UserData.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voMessageCreatable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace test;

namespace {

// A stand-in avatar: a keyed object that answers for the avatar class.
class TestArmatureBase : public crKeyedObject {
public:
    static bool HasBaseClass(uint16_t hBase) {
        return hBase == voArmatureModIDX || crKeyedObject::HasBaseClass(hBase);
    }
};
inline constexpr uint16_t TestArmatureIDX = 0x0504;
class TestArmature : public TestArmatureBase {
    VO_CREATABLE(TestArmature, TestArmatureBase)
};

TEST(ClientMsg, KeepsRoomsInOrderAndWritesNothing) {
    voClientMsg msg(voClientMsg::kLoadRoom);
    msg.AddRoomLoc(voLocation(0x21));
    msg.AddRoomLoc(voLocation(0x30, voLocation::kLocalOnly));
    ASSERT_EQ(msg.GetNumRoomLocs(), 2u);
    EXPECT_EQ(msg.GetRoomLoc(0), voLocation(0x21));
    EXPECT_EQ(msg.GetRoomLoc(1), voLocation(0x30, voLocation::kLocalOnly));
    EXPECT_EQ(msg.GetClientMsgFlag(), voClientMsg::kLoadRoom);
    EXPECT_TRUE(WriteOf(&msg).empty());
}

TEST(ControlEventMsg, AnyNonZeroActivatedWordReadsAsActivated) {
    auto msg = ReadFrom<voControlEventMsg>(
        Bytes().Base(0x810).I32(0).I32(3).U32(0x100).F32(1.0f).Pt(0, 0, 0).MsgStr(""));
    EXPECT_TRUE(msg->ControlActivated());
    EXPECT_EQ(msg->GetControlCode(), 3);
}

TEST(ControlEventMsg, VersionedRecordWithOnlyTheCodeBitLeavesTheRest) {
    auto msg = ReadFrom<voControlEventMsg>(
        Bytes().VBase(0x810).Bits({0x1}).I32(1).Bits({0x1}).I32(42), true);
    EXPECT_EQ(msg->GetEvent(), 1);
    EXPECT_EQ(msg->GetControlCode(), 42);
    EXPECT_FALSE(msg->ControlActivated());
    EXPECT_EQ(msg->GetPct(), 1.0f);
    EXPECT_EQ(msg->GetTurnToPt(), crPoint3());
    EXPECT_TRUE(msg->GetCmdString().empty());
}

TEST(InputEventMsg, VersionedRecordWithoutTheEventBitKeepsTheEvent) {
    auto msg = ReadFrom<voMouseEventMsg>(Bytes().VBase(0x801).Bits({}), true);
    EXPECT_EQ(msg->GetEvent(), -1);
}

TEST(AvatarInputStateMsg, CodeMapHoldsTheTwelveMovementControls) {
    EXPECT_EQ(voAvatarInputStateMsg::fMapSize, 12u);
    for (int32_t code : {3, 4, 9, 10, 5, 6, 14, 2, 84, 13, 79, 83})
        EXPECT_TRUE(voAvatarInputStateMsg::IsCodeInMap(code)) << code;
    for (int32_t code : {0, 1, 7, 8, 80, -1})
        EXPECT_FALSE(voAvatarInputStateMsg::IsCodeInMap(code)) << code;
}

TEST(AnimCmdMsg, GoToPercentGrowsTheCommandsAndDoesNotChangeTime) {
    voAnimCmdMsg msg;
    EXPECT_FALSE(msg.Cmd(voAnimCmdMsg::kGoToPercent));
    msg.SetCmd(voAnimCmdMsg::kGoToPercent);
    EXPECT_FALSE(msg.CmdChangesAnimTime());
    // Base record, no callbacks, then one command word.
    const auto bytes = WriteOf(&msg);
    const auto head = Bytes().Base().U32(0).Bits({1u << 26}).Get();
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(Hex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size())), Hex(head));

    voAnimCmdMsg play;
    play.SetCmd(voAnimCmdMsg::kPlayToPercentage);
    EXPECT_TRUE(play.CmdChangesAnimTime());
    for (int cmd : {voAnimCmdMsg::kSetLooping, voAnimCmdMsg::kSetSpeed, voAnimCmdMsg::kRunForward,
                    voAnimCmdMsg::kAddCallbacks}) {
        voAnimCmdMsg other;
        other.SetCmd(cmd);
        EXPECT_FALSE(other.CmdChangesAnimTime()) << cmd;
    }
    for (int cmd : {voAnimCmdMsg::kContinue, voAnimCmdMsg::kStop, voAnimCmdMsg::kGoToTime,
                    voAnimCmdMsg::kToggleState, voAnimCmdMsg::kGoToLoopEnd,
                    voAnimCmdMsg::kFastForward, voAnimCmdMsg::kPlayToTime}) {
        voAnimCmdMsg other;
        other.SetCmd(cmd);
        EXPECT_TRUE(other.CmdChangesAnimTime()) << cmd;
    }
}

TEST(AvOneShotMsg, ReaderKeepsTheSecondAnimationName) {
    auto msg = ReadFrom<voAvOneShotMsg>(Bytes()
                                            .Base()
                                            .U8(0)
                                            .Cam()
                                            .F32(1.0f)
                                            .U8(1)
                                            .Safe("First")
                                            .U16(0)
                                            .U8(0)
                                            .U8(2)
                                            .NoKey()
                                            .Safe("Second")
                                            .U8(0)
                                            .U8(1));
    EXPECT_EQ(msg->fAnimName, ST::string("Second"));
    EXPECT_EQ(msg->fSeekPoint, CamKey());
    EXPECT_TRUE(msg->fReversible);
}

// A brain carried by a push message that no avatar takes goes with the
// message (the leak checker would notice otherwise); a brain that takes it
// keeps its own reference.
TEST(AvatarMsgs, APushedBrainGoesWithItsMessageUnlessTaken) {
    auto unread = ReadFrom<voAvPushBrainMsg>(Bytes().Base().U8(0).U16(TestBrainIDX).U32(9));
    ASSERT_NE(unread->GetBrain<TestBrain>(), nullptr);

    crRef<TestBrain> taken;
    {
        auto push = ReadFrom<voAvPushBrainMsg>(Bytes().Base().U8(0).U16(TestBrainIDX).U32(4));
        taken = crRef<TestBrain>(push->GetBrain<TestBrain>());
    }
    ASSERT_NE(taken.Get(), nullptr);
    EXPECT_EQ(taken->fValue, 4u);
}

// A nested creatable of the wrong class reads as nothing and is released
// (the leak checker would notice otherwise); the rest of the record still
// reads.
TEST(AvatarMsgs, CarriedObjectsOfTheWrongClassReadAsNone) {
    auto push = ReadFrom<voAvPushBrainMsg>(
        Bytes().Base().U8(1).U16(TestPlainIDX).U32(5).U16(TestPlainIDX).U32(6));
    EXPECT_EQ(push->GetTask<TestTask>(), nullptr);
    EXPECT_EQ(push->GetBrain<TestBrain>(), nullptr);

    auto task = ReadFrom<voAvTaskMsg>(Bytes().Base().U8(1).U16(TestBrainIDX).U32(5));
    EXPECT_EQ(task->GetTask<TestTask>(), nullptr);

    auto unknown = ReadFrom<voAvTaskMsg>(Bytes().Base().U8(1).U16(0x8000));
    EXPECT_EQ(unknown->GetTask<TestTask>(), nullptr);

    auto coop = ReadFrom<voAvCoopMsg>(
        Bytes().Base().U8(1).U16(TestTaskIDX).U32(5).U32(9).U16(1).U16(voAvCoopMsg::kStartNew));
    EXPECT_EQ(coop->GetCoordinator<TestCoordinator>(), nullptr);
    EXPECT_EQ(coop->fInitiatorID, 9u);
    EXPECT_EQ(coop->fCommand, voAvCoopMsg::kStartNew);
}

TEST(AvCoopMsg, CarriesItsCoordinatorAsACreatable) {
    voAvCoopMsg msg;
    msg.fCommand = voAvCoopMsg::kStartNew;
    crRef<TestCoordinator> coordinator(new TestCoordinator, crStealRef);
    coordinator->fValue = 0xABCD;
    msg.SetCoordinator(coordinator.Get());

    const Bytes expected =
        Bytes().Base().U8(1).U16(TestCoordinatorIDX).U32(0xABCD).U32(0).U16(0).U16(1);
    EXPECT_EQ(Hex(WriteOf(&msg)), Hex(expected.Get()));

    auto read = ReadFrom<voAvCoopMsg>(expected);
    ASSERT_NE(read->GetCoordinator<TestCoordinator>(), nullptr);
    EXPECT_EQ(read->GetCoordinator<TestCoordinator>()->fValue, 0xABCDu);

    // The message holds the coordinator it read until someone takes it over;
    // one left in it goes with the message.
    crRef<TestCoordinator> taken(read->TakeCoordinator<TestCoordinator>(), crStealRef);
    EXPECT_EQ(read->GetCoordinator<TestCoordinator>(), nullptr);
    EXPECT_EQ(taken->RefCnt(), 1);
    EXPECT_EQ(coordinator->RefCnt(), 2);
    msg.SetCoordinator(nullptr);
    EXPECT_EQ(coordinator->RefCnt(), 1);
}

TEST(AvCoopMsg, IsAddressedToTheAvatarManagersFixedKey) {
    ScopedResMgr scoped; // the manager's key goes with the test
    {
        voAvCoopMsg before(voAvCoopMsg::kGuestAccepted, 5, 6);
        EXPECT_EQ(before.GetNumReceivers(), 0u);
    }
    voKey mgrKey = scoped.Get().AddKey(voUoid(kAvatarMgr_KEY));
    voAvCoopMsg msg(voAvCoopMsg::kGuestAccepted, 5, 6);
    ASSERT_EQ(msg.GetNumReceivers(), 1u);
    EXPECT_EQ(msg.GetReceiver(0), mgrKey);
    EXPECT_FALSE(msg.GetSender());
    EXPECT_EQ(msg.fInitiatorID, 5u);
    EXPECT_EQ(msg.fInitiatorSerial, 6u);
    EXPECT_EQ(msg.GetCoordinator<TestCoordinator>(), nullptr);
}

TEST(CountedCarriers, HoldOneReferenceUntilDestroyed) {
    crRef<TestCounted> iface(new TestCounted, crStealRef);
    crRef<TestCounted> callbacks(new TestCounted, crStealRef);
    {
        crRef<voInputIfaceMgrMsg> mgrMsg(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kAddInterface),
                                         crStealRef);
        mgrMsg->SetIFace(iface.Get());
        EXPECT_EQ(iface->RefCnt(), 2);
        EXPECT_EQ(mgrMsg->GetIFace<TestCounted>(), iface.Get());

        crRef<voAvOneShotMsg> oneShot(new voAvOneShotMsg, crStealRef);
        oneShot->SetCallbacks(callbacks.Get());
        oneShot->SetCallbacks(callbacks.Get()); // same object: still one reference
        EXPECT_EQ(callbacks->RefCnt(), 2);
        EXPECT_EQ(oneShot->GetCallbacks<TestCounted>(), callbacks.Get());
    }
    EXPECT_EQ(iface->RefCnt(), 1);
    EXPECT_EQ(callbacks->RefCnt(), 1);
}

TEST(AIMsg, FindsOnlyALoadedAvatarBehindTheSender) {
    voKey empty = Mgr().AddKey("NotLoaded");
    EXPECT_EQ(voAIMsg::FindLoadedArmature(voKey()), nullptr);
    EXPECT_EQ(voAIMsg::FindLoadedArmature(empty), nullptr);

    voKey plainKey = Mgr().AddKey("Plain");
    auto* plain = new crKeyedObject; // the key takes over this reference
    plain->SetKey(plainKey);
    EXPECT_EQ(voAIMsg::FindLoadedArmature(plainKey), nullptr);

    voKey avatarKey = Mgr().AddKey("Creature");
    auto* avatar = new TestArmature;
    avatar->SetKey(avatarKey);
    EXPECT_EQ(voAIMsg::FindLoadedArmature(avatarKey), avatar);

    static_cast<voKeyImp*>(plainKey.GetKeyData())->UnRegister();
    static_cast<voKeyImp*>(avatarKey.GetKeyData())->UnRegister();
}

TEST(ClimbMsg, ReleaseAndStartClimbingShareTheirValue) {
    EXPECT_EQ(voClimbMsg::kRelease, voClimbMsg::kStartClimbing);
    voClimbMsg msg(voKey(), voKey(), voClimbMsg::kStartClimbing, voClimbMsg::kLeft, true);
    auto read = ReadFrom<voClimbMsg>(Bytes().Base().U32(8).U32(4).U8(1).NoKey());
    EXPECT_EQ(read->fCommand, msg.fCommand);
    EXPECT_EQ(read->fDirection, voClimbMsg::kLeft);
}

// A copy is a message of its own with every field of the original, the base
// fields included; changing one leaves the other as it was.
TEST(CameraMsg, CopyCarriesEveryFieldAndStandsAlone) {
    crRef<voCameraMsg> msg(new voCameraMsg(AvatarKey(), CamKey()), crStealRef);
    msg->SetTimeStamp(12.5);
    msg->SetBCastFlag(voMessage::kNetPropagate);
    msg->AddNetReceiver(42);
    msg->SetCmd(voCameraMsg::kRegionPushCamera);
    msg->SetCmd(voCameraMsg::kCut);
    msg->SetNewCam(CamKey());
    msg->SetTriggerer(AvatarKey());
    msg->SetTransTime(1.5);
    msg->SetActivated(true);
    msg->GetConfig().fOffset = crPoint3(1.f, 2.f, 3.f);
    msg->GetConfig().fFOVw = 60.f;
    msg->GetConfig().fWorldspace = true;
    int subjectStandIn = 0;
    msg->SetSubject(reinterpret_cast<voSceneObject*>(&subjectStandIn));

    crRef<voCameraMsg> copy(msg->Copy(), crStealRef);
    ASSERT_NE(copy.Get(), msg.Get());
    EXPECT_EQ(copy->RefCnt(), 1);
    EXPECT_EQ(copy->GetSender(), AvatarKey());
    EXPECT_EQ(copy->GetReceivers(), std::vector<voKey>{CamKey()});
    EXPECT_EQ(copy->GetTimeStamp(), 12.5);
    EXPECT_EQ(copy->GetAllBCastFlags(), msg->GetAllBCastFlags());
    ASSERT_NE(copy->GetNetReceivers(), nullptr);
    EXPECT_EQ(*copy->GetNetReceivers(), std::vector<uint32_t>{42});
    EXPECT_TRUE(copy->Cmd(voCameraMsg::kRegionPushCamera));
    EXPECT_TRUE(copy->Cmd(voCameraMsg::kCut));
    EXPECT_EQ(copy->GetNewCam(), CamKey());
    EXPECT_EQ(copy->GetTriggerer(), AvatarKey());
    EXPECT_EQ(copy->GetTransTime(), 1.5);
    EXPECT_TRUE(copy->GetActivated());
    EXPECT_EQ(copy->GetConfig().fOffset, crPoint3(1.f, 2.f, 3.f));
    EXPECT_EQ(copy->GetConfig().fFOVw, 60.f);
    EXPECT_TRUE(copy->GetConfig().fWorldspace);
    EXPECT_EQ(copy->GetSubject(), msg->GetSubject());

    copy->SetCmd(voCameraMsg::kEntering);
    EXPECT_FALSE(msg->Cmd(voCameraMsg::kEntering));
}

// ---- refused records ----

struct RefusedCase {
    std::string name;
    uint16_t index;
    bool versioned;
    Bytes record;
};

class RefusedRecordTest : public ::testing::TestWithParam<RefusedCase> {};

// A count that the bytes left cannot hold is refused before anything is
// allocated, and text fields read as UTF-8 (or UTF-16 for the wide form) that
// do not decode are refused the same way: one line in "resources.log", the
// message left inert (no receivers, no broadcast flags), and no exception
// out of Read.
TEST_P(RefusedRecordTest, IsLoggedAndLeavesTheMessageInert) {
    const RefusedCase& c = GetParam();
    crRef<voCreatable> created(voFactory::Create(c.index), crStealRef);
    voMessage* msg = voMessage::ConvertNoRef(created.Get());
    ASSERT_NE(msg, nullptr);
    msg->AddReceiver(CamKey());
    const size_t before = RefusalLines().size();

    crRAMStream stream;
    Fill(stream, c.record.Get());
    if (c.versioned)
        EXPECT_NO_THROW(msg->ReadVersion(&stream, &Mgr()));
    else
        EXPECT_NO_THROW(msg->Read(&stream, &Mgr()));
    EXPECT_EQ(msg->GetAllBCastFlags(), 0u);
    EXPECT_EQ(msg->GetNumReceivers(), 0u);
    const std::vector<std::string> lines = RefusalLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().find(msg->ClassName()), std::string::npos) << lines.back();
}

constexpr uint32_t kHuge = 0x40000000;

INSTANTIATE_TEST_SUITE_P(
    Counts, RefusedRecordTest,
    ::testing::Values(
        RefusedCase{"ReceiverCount", voCursorChangeMsgIDX, false, Bytes().NoKey().U32(kHuge)},
        RefusedCase{"CameraCommands", voCameraMsgIDX, false, Bytes().Base().U32(kHuge)},
        RefusedCase{"FakeOutCommands", voFakeOutMsgIDX, false, Bytes().Base().U32(kHuge)},
        RefusedCase{"AGCommands", voAGCmdMsgIDX, false, Bytes().Base().U32(kHuge)},
        RefusedCase{"AnimCallbacks", voAnimCmdMsgIDX, false, Bytes().Base().U32(kHuge)},
        RefusedCase{"AnimCommands", voAnimCmdMsgIDX, false, Bytes().Base().U32(0).U32(kHuge)},
        RefusedCase{"InputContentBits", voKeyEventMsgIDX, true, Bytes().VBase().U32(kHuge)},
        RefusedCase{"ControlContentBits", voControlEventMsgIDX, true,
                    Bytes().VBase().Bits({1}).I32(0).U32(kHuge)},
        RefusedCase{"InputStateContentBits", voAvatarInputStateMsgIDX, true,
                    Bytes().VBase().U32(kHuge)},
        RefusedCase{"BrainGenericContentBits", voAvBrainGenericMsgIDX, true,
                    Bytes().VBase().U32(kHuge)}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// ---- text that is not Unicode ----

// "a" and then a byte that never occurs in UTF-8.
const std::string kBadUtf8("a\xFF");

// An animation command without callbacks, one command bit, seven floats and
// the two names.
Bytes AnimCmdBody(const std::string& animName, const std::string& loopName) {
    Bytes body = Bytes().Base().U32(0).Bits({1});
    for (int i = 0; i < 7; ++i)
        body.F32(0);
    return body.Safe(animName).Safe(loopName);
}

Bytes SeekBody(const std::string& animName) {
    return Bytes()
        .Base()
        .U8(0)   // no task
        .NoKey() // no seek point: a position and a look-at follow
        .Pt(0, 0, 0)
        .Pt(0, 0, 1)
        .F32(1.f) // duration
        .U8(0)    // smart seek
        .Safe(animName)
        .U16(0)   // alignment
        .U8(0)    // no seek
        .U8(0)    // flags
        .NoKey(); // finish key
}

INSTANTIATE_TEST_SUITE_P(
    Text, RefusedRecordTest,
    ::testing::Values(
        RefusedCase{"AnimCmdAnimName", voAnimCmdMsgIDX, false, AnimCmdBody(kBadUtf8, "")},
        RefusedCase{"AnimCmdLoopName", voAnimCmdMsgIDX, false, AnimCmdBody("walk", kBadUtf8)},
        RefusedCase{"AGCmdAnimName", voAGCmdMsgIDX, false,
                    Bytes().Base().Bits({1}).F32(0).F32(0).F32(0).F32(0).Safe(kBadUtf8)},
        RefusedCase{"AIBrainText", voAIMsgIDX, false, Bytes().Base().Safe(kBadUtf8)},
        RefusedCase{"AISubclassStopsAfterTheBase", voAIGoToGoalMsgIDX, false,
                    Bytes().Base().Safe(kBadUtf8)},
        RefusedCase{"InputIfaceSpawnPoint", voInputIfaceMgrMsgIDX, false,
                    Bytes().Base().U8(1).U32(2).Safe("Age").Safe("AgeFile").Safe(kBadUtf8)},
        RefusedCase{"SeekAnimName", voAvSeekMsgIDX, false, SeekBody(kBadUtf8)},
        RefusedCase{"OneShotAnimName", voAvOneShotMsgIDX, false,
                    Cat({SeekBody("walk"), Bytes().Safe(kBadUtf8).U8(0).U8(0)})},
        RefusedCase{"DynamicTextLoneSurrogate", voDynamicTextMsgIDX, false,
                    Cat({Bytes().Base().U16(0x2).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0),
                         Color(0, 0, 0, 0), Color(1, 1, 1, 1), WStr({u'a', char16_t(0xD800), u'b'}),
                         Bytes().NoKey().U32(0).U32(0).U16(0)})}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// A base record that is refused ends the reading: the fields of the derived
// record are not taken from the bytes that follow.
TEST(RefusedRecord, CallbackCountRefusedStopsTheDerivedFields) {
    const Bytes record = Bytes().Base().U32(0x40000000).Bits({0x4}).F32(7.f).F32(8.f);
    auto anim = ReadFrom<voAnimCmdMsg>(record);
    EXPECT_EQ(anim->GetNumReceivers(), 0u);
    EXPECT_FALSE(anim->Cmd(2));
    EXPECT_EQ(anim->fBegin, 0.f);
    EXPECT_EQ(anim->fEnd, 0.f);
}

TEST(RefusedRecord, LinkCallbackStopsAfterARefusedBase) {
    // The refused receiver count is followed by bytes that read as a key.
    auto msg = ReadFrom<voLinkCallbackMsg>(Bytes().NoKey().U32(0x40000000).Cam());
    EXPECT_EQ(msg->GetNumReceivers(), 0u);
    EXPECT_FALSE(msg->fLinkKey);
    // A whole record still reads its key.
    auto whole =
        ReadFrom<voLinkCallbackMsg>(Bytes().Base().F32(1.f).U16(0).U16(0).U16(0).U16(0).Cam());
    EXPECT_EQ(whole->fLinkKey, CamKey());
}

// A nested record cut short throws out of its reader; the half-read object
// must not leak (the leak checker watches), and the outer read still fails.
TEST(RefusedRecord, NestedCallbackCutShortIsReleased) {
    crRef<voAnimCmdMsg> outer(new voAnimCmdMsg, crStealRef);
    const Bytes record = Bytes().Base().U32(1).U16(voEventCallbackMsgIDX).Base().NoKey();
    crReadOnlyStream stream(static_cast<int>(record.Get().size()), record.Get().data());
    EXPECT_ANY_THROW(outer->Read(&stream, &Mgr()));
    EXPECT_EQ(outer->GetNumCallbacks(), 0u);
}

} // namespace
