// The client's message screen: the outgoing class table and its checks,
// the incoming rules over carried messages, brains and tasks, the safe
// console commands and the sender rules.
#include "voNetClient/voNetClientMsgScreener.h"

#include "NetClientMgrFixture.h"
#include "vnFactory/voFactory.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voAttachMsg.h"
#include "vnMessage/voAudioSysMsg.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voCreatableIndex.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voConsoleMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voNetClient/voNetClientMsgScreenerClasses.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetCommon/voNetCommRecords.h"

#include <algorithm>

#include <functional>
#include <string>

namespace test {
namespace {

// Builds a default-constructed object and hands its first reference to the returned crRef. With
// crStealRef no second reference is added, so the object dies with its last holder instead of
// leaking.
template <class T>
crRef<T> Make() {
    return crRef<T>(new T, crStealRef);
}

// Does what Make does for an object built with constructor arguments. In calls such as
// SetTask(Own(...).Get()) the temporary crRef lives until the end of the full expression, so the
// setter sees a live object and must take its own reference to keep it.
template <class T>
crRef<T> Own(T* obj) {
    return crRef<T>(obj, crStealRef);
}

// The defaults give an activated console command, the form that can pass the screen when its text
// is safe. A case then changes one argument at a time, the activation or the control code, so a
// refusal can be traced to that argument.
crRef<voControlEventMsg> Command(const std::string& text, bool activated = true,
                                 int32_t code = B_CONTROL_CONSOLE_COMMAND) {
    auto msg = Make<voControlEventMsg>();
    msg->SetControlCode(code);
    msg->SetControlActivated(activated);
    msg->SetCmdString(ST::string(text.c_str()));
    return msg;
}

// Builds a Tak message from its command. The flags are assigned after construction, so a zero
// argument also clears whatever the constructor may have set there.
crRef<vfTakMsg> Tak(uint8_t command, uint32_t flags = 0) {
    crRef<vfTakMsg> msg(new vfTakMsg(command), crStealRef);
    msg->fFlags = flags;
    return msg;
}

// An avatar manager that knows one armature: the local player's.
class OneAvatarMgr : public voAvatarMgr {
public:
    // The test on key comes first so that a null key finds nothing even while fPlayer is null too;
    // the comparison alone would then match and return the armature.
    voArmatureMod* FindAvatar(const voKey& key) const override {
        return key && key == fPlayer ? fArmature : nullptr;
    }
    // The key of the player's scene object, not of the armature. The armature has a key of its
    // own, and the tests use both to name the local avatar.
    voKey fPlayer;
    voArmatureMod* fArmature = nullptr;
};

// Sets up a net client with a local player, that player's armature and a second object standing
// for somebody else's avatar. The tests call the screener of this net client and read its verdicts
// both from the return value and from its log.
class ScreenerTest : public NetClientMgrTest {
protected:
    void SetUp() override {
        // The base fixture goes first because fMgr and fNet, used right below, come from it.
        NetClientMgrTest::SetUp();
        fPlayer = fMgr->AddLoaded<RecordingReceiver>("Me")->GetKey();
        fNet->SetLocalPlayerKey(fPlayer);
        // The armature is loaded as an object separate from "Me"; the two are tied together only
        // through fAvatars, which answers the player's key with this armature.
        fArmature = fMgr->AddLoaded<voArmatureMod>("MyArmature");
        fAvatars.fPlayer = fPlayer;
        fAvatars.fArmature = fArmature;
        // The manager is installed as a plain pointer to a member of this fixture, so TearDown has
        // to take it out again before the fixture is destroyed.
        voAvatarMgr::SetInstance(&fAvatars);
        fOther = fMgr->AddLoaded<RecordingReceiver>("Other")->GetKey();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: first the global avatar manager, then the
        // keys, and the base fixture last, so no key held here outlives the objects' teardown.
        voAvatarMgr::SetInstance(nullptr);
        fAvatars.fPlayer = nullptr;
        fPlayer = nullptr;
        fOther = nullptr;
        NetClientMgrTest::TearDown();
    }

    voNetClientMsgScreener& Screen() { return fNet->GetScreener(); }
    // Counts the log lines that contain the given text. The count covers the whole log of the test
    // so far, so an expected number is a running total and depends on where the check stands among
    // the screening calls.
    size_t ScreenLines(const std::string& part) const {
        return logtest::Peek::LinesWith(
                   dynamic_cast<const voStatusLog*>(fNet->GetScreener().GetLog()), part)
            .size();
    }

    OneAvatarMgr fAvatars;
    voKey fPlayer, fOther;
    voArmatureMod* fArmature = nullptr;
};

// Runs one message per case through the outgoing screen and then checks the log. Seven of the
// cases are refused, by class or by a closer look at the content, and the log lines must tell
// these two kinds of refusal apart.
TEST_F(ScreenerTest, OutgoingClassTable) {
    struct Case {
        const char* what;
        // A maker instead of a finished message, so that a message exists just for its own check.
        // The conversion to crRef<voMessage> inside takes a new reference, since the typed crRef
        // it comes from is a temporary.
        std::function<crRef<voMessage>()> make;
        bool allowed;
    };
    // The three command cases differ in one property each: activated, released, and a control code
    // one below the console command's. The three Tak cases likewise vary the command and then the
    // admin flag.
    const std::vector<Case> cases = {
        {"notify", [] { return crRef<voMessage>(Make<voNotifyMsg>().Get()); }, true},
        {"load clone", [] { return crRef<voMessage>(Make<voLoadCloneMsg>().Get()); }, true},
        {"console", [] { return crRef<voMessage>(Make<voConsoleMsg>().Get()); }, false},
        {"attach", [] { return crRef<voMessage>(Make<voAttachMsg>().Get()); }, false},
        // A subclass of a screened class is not that class.
        {"push brain", [] { return crRef<voMessage>(Make<voAvPushBrainMsg>().Get()); }, false},
        {"command", [] { return crRef<voMessage>(Command("Nav.PageInNode x").Get()); }, true},
        {"released command",
         [] { return crRef<voMessage>(Command("Nav.PageInNode x", false).Get()); }, false},
        {"other control",
         [] { return crRef<voMessage>(Command("", true, B_CONTROL_CONSOLE_COMMAND - 1).Get()); },
         false},
        {"chat", [] { return crRef<voMessage>(Tak(vfTakMsg::kHACKChatMsg).Get()); }, true},
        {"non-chat", [] { return crRef<voMessage>(Tak(vfTakMsg::kTakOKDialog).Get()); }, false},
        {"admin chat",
         [] { return crRef<voMessage>(Tak(vfTakMsg::kHACKChatMsg, vfTakMsg::kAdminMsg).Get()); },
         false},
    };
    // The message returned by make() is a temporary that lasts until the whole comparison is done,
    // so the raw pointer stays valid during the screening.
    for (const Case& c : cases)
        EXPECT_EQ(Screen().AllowOutgoingMessage(c.make().Get()), c.allowed) << c.what;
    // A refusal writes two lines, one with the direction and the kind of refusal and one with the
    // reason. An illegal class is marked [Illegal Message], whereas a listed class with bad
    // content is marked [Validation Failed].
    EXPECT_EQ(ScreenLines("Rejected: (Outgoing) voConsoleMsg [Illegal Message]"), 1u);
    EXPECT_EQ(ScreenLines("Message voConsoleMsg was rejected, reason:Illegal msg class, age:"), 1u);
    // Comparing the two counts shows that the outgoing reason lines name the local client, without
    // fixing how many refusals the table holds.
    EXPECT_EQ(ScreenLines("client:local"), ScreenLines("was rejected"));
    // The two are the released command and the other control code; the activated command passed
    // and left no such line.
    EXPECT_EQ(ScreenLines("Rejected: (Outgoing) voControlEventMsg [Validation Failed]"), 2u);
    EXPECT_EQ(ScreenLines("reason:Non-chat Tak msg"), 1u);
    // The admin case carries the chat command, so it gets past the non-chat check and is refused
    // for its flag. That is why the line above still counts one.
    EXPECT_EQ(ScreenLines("reason:Must be a QSA to send an Admin Tak msg"), 1u);
}

// Covers three ways an outgoing message is judged beyond its class: by the callbacks it carries,
// by its receivers, and by an avatar key stored in the message itself.
TEST_F(ScreenerTest, OutgoingMessagesMustReferToTheLocalAvatar) {
    auto anim = Make<voAnimCmdMsg>();
    EXPECT_TRUE(Screen().AllowOutgoingMessage(anim.Get()));
    // The same message is changed and screened again. A notify message may go out on its own, so
    // the refusal comes from having a callback at all and not from the callback's class.
    anim->AddCallback(Make<voNotifyMsg>().Get());
    EXPECT_FALSE(Screen().AllowOutgoingMessage(anim.Get()));
    EXPECT_EQ(ScreenLines("reason:msg has callbacks"), 1u);

    auto task = Make<voAvTaskMsg>();
    EXPECT_FALSE(Screen().AllowOutgoingMessage(task.Get())) << "no receiver names no avatar";
    // The receiver here is the armature's key, while the interface message below uses the scene
    // object's key; both count as the local avatar.
    task->AddReceiver(fArmature->GetKey());
    EXPECT_TRUE(Screen().AllowOutgoingMessage(task.Get()));
    auto theirs = Make<voAvTaskMsg>();
    theirs->AddReceiver(fOther);
    EXPECT_FALSE(Screen().AllowOutgoingMessage(theirs.Get()));
    // Two at this point: the task without a receiver and the one sent to Other. The refusal of the
    // interface message comes later and is not part of this total.
    EXPECT_EQ(ScreenLines("reason:msg must refer to local avatar, age:"), 2u);
    // The reason line also names the receiver. The task without one cannot add to this count,
    // which leaves the one sent to Other.
    EXPECT_EQ(ScreenLines("msgRcvr:Other"), 1u);

    // This message gets no receiver in any of the three checks, so the avatar key alone decides:
    // empty passes, Other is refused, the player passes.
    auto iface = Make<voInputIfaceMgrMsg>();
    EXPECT_TRUE(Screen().AllowOutgoingMessage(iface.Get())) << "an empty avatar key is ours";
    iface->SetAvKey(fOther);
    EXPECT_FALSE(Screen().AllowOutgoingMessage(iface.Get()));
    iface->SetAvKey(fPlayer);
    EXPECT_TRUE(Screen().AllowOutgoingMessage(iface.Get()));
}

// A step of the player's own avatar, a warp forced to the network, goes out
// without a line; a warp that moves anything else is refused. Another
// client's warp moves the avatar it was sent for, never the local one.
TEST_F(ScreenerTest, AWarpOfTheLocalAvatarGoesOutAndAnotherClientsWarpOfItIsRefused) {
    // Builds a warp with the flags of a forced network send and any number of receivers; an empty
    // list gives the case without a receiver.
    const auto warp = [](std::vector<voKey> receivers) {
        auto msg = Make<voWarpMsg>();
        msg->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetForce);
        for (const voKey& key : receivers)
            msg->AddReceiver(key);
        return msg;
    };
    EXPECT_TRUE(Screen().AllowOutgoingMessage(warp({fPlayer}).Get()));
    // This has to stand before the refusals below, since they write voWarpMsg into the same log
    // and the count would no longer be zero.
    EXPECT_EQ(ScreenLines("voWarpMsg"), 0u) << "a step logs nothing";
    EXPECT_FALSE(Screen().AllowOutgoingMessage(warp({}).Get())) << "no receiver";
    EXPECT_FALSE(Screen().AllowOutgoingMessage(warp({fOther}).Get()));
    // One receiver that is not the local avatar is enough to refuse the message, even when the
    // local avatar is among the receivers as well.
    EXPECT_FALSE(Screen().AllowOutgoingMessage(warp({fPlayer, fOther}).Get()));
    EXPECT_EQ(ScreenLines("Rejected: (Outgoing) voWarpMsg [Validation Failed]"), 3u);
    EXPECT_EQ(ScreenLines("reason:msg must refer to local avatar"), 3u);

    // The fields are, in order, whether the sender is a known member, the staff level and the
    // sender's avatar key. This one is an ordinary player whose avatar is Other.
    const voNetClientMsgScreener::Sender member{true, 0, fOther};
    EXPECT_FALSE(Screen().AllowIncomingMessage(warp({fPlayer}).Get(), &member));
    // The armature's key is tried besides the scene object's, since a warp addressed to either one
    // would reach the local avatar.
    EXPECT_FALSE(Screen().AllowIncomingMessage(warp({fArmature->GetKey()}).Get(), &member));
    EXPECT_EQ(ScreenLines("Rejected: (Incoming) voWarpMsg"), 2u);
    EXPECT_TRUE(Screen().AllowIncomingMessage(warp({fOther}).Get(), &member))
        << "the sender's own avatar";
}

// Checks the text filter by itself, without a message around it. A text passes when its command is
// on the safe list and its characters and length are within bounds; arguments may be absent.
TEST_F(ScreenerTest, SafeConsoleCommands) {
    // Pins the length of the list, so that adding or removing a safe command also means a
    // deliberate change here.
    EXPECT_EQ(kSafeConsoleCommandNames.size(), 10u);
    struct Case {
        std::string text;
        bool safe;
    };
    // Names match without regard to case. A semicolon, a slash or a non-ASCII byte refuses an
    // otherwise safe command, while the dot in 1000.5 is accepted. The last two cases mark the
    // length limit: "Nav.PageInNode " has 15 characters, so 113 more make 128, which passes, and
    // 114 more make 129, which does not.
    const std::vector<Case> cases = {
        {"nav.pageinnode Page01", true},
        {"Nav.PageOutNode", true},
        {"GRAPHICS.RENDERER.SETYON 1000.5", true},
        {"Graphics.Renderer.Fog.SetDefColor 0.1 0.2 0.3", true},
        {"Nav.PageInNode Page01;Console.Quit", false},
        {"Nav.PageInNode ../x", false},
        {"Nav.PageInNode a/b", false},
        {"Nav.PageInNode caf\xc3\xa9", false},
        {"Console.Quit", false},
        {"", false},
        {"Nav.PageInNode " + std::string(128 - 15, 'a'), true},
        {"Nav.PageInNode " + std::string(129 - 15, 'a'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voNetClientMsgScreener::IIsConsoleCommandSafe(ST::string(c.text.c_str())), c.safe)
            << c.text;
}

// All calls here leave out the sender, so the results rest on the class and content of the
// message. The rules are not the mirror image of the outgoing ones: an attach message is refused
// going out but accepted coming in.
TEST_F(ScreenerTest, IncomingClassRules) {
    // No message at all counts as allowed, so a caller cannot take true as proof that there is a
    // message to use.
    EXPECT_TRUE(Screen().AllowIncomingMessage(nullptr));
    EXPECT_TRUE(Screen().AllowIncomingMessage(Make<voAttachMsg>().Get()));
    EXPECT_TRUE(Screen().AllowIncomingMessage(Make<voNotifyMsg>().Get()));
    EXPECT_FALSE(Screen().AllowIncomingMessage(Make<voAudioSysMsg>().Get()));
    EXPECT_FALSE(Screen().AllowIncomingMessage(Make<voConsoleMsg>().Get()));
    EXPECT_FALSE(Screen().AllowIncomingMessage(Make<voGenRefMsg>().Get()));
    EXPECT_FALSE(Screen().AllowIncomingMessage(Make<voKeyEventMsg>().Get()));
    EXPECT_TRUE(Screen().AllowIncomingMessage(Tak(vfTakMsg::kHACKChatMsg).Get()));
    EXPECT_FALSE(Screen().AllowIncomingMessage(Tak(vfTakMsg::kTakOKDialog).Get()));
    EXPECT_TRUE(Screen().AllowIncomingMessage(Command("nav.pageinnode Page01").Get()));
    // The command itself is the one accepted just above; the added ";x" alone turns the verdict.
    EXPECT_FALSE(Screen().AllowIncomingMessage(Command("nav.pageinnode Page01;x").Get()));
    EXPECT_FALSE(Screen().AllowIncomingMessage(Command("nav.pageinnode Page01", false).Get()));
    EXPECT_FALSE(Screen().AllowIncomingMessage(Command("Console.Quit").Get()));
    // The refused "Console.Quit" command does not add to this count, because it travels in a
    // control event message and is logged under that class.
    EXPECT_EQ(ScreenLines("Rejected: (Incoming) voConsoleMsg"), 1u);
}

// Shows that the screen looks inside a message: callbacks, a clone's trigger, an avatar task, the
// brain in that task, and the start and end messages of a generic brain. One bad part refuses the
// whole message.
TEST_F(ScreenerTest, IncomingCarriedMessagesBrainsAndTasksAreScreened) {
    auto anim = Make<voAnimCmdMsg>();
    anim->AddCallback(Make<voNotifyMsg>().Get());
    EXPECT_TRUE(Screen().AllowIncomingMessage(anim.Get()));
    // The earlier notify callback stays in place, so the message now holds a good and a bad one.
    // The refusal shows that the check does not stop at the first callback.
    anim->AddCallback(Make<voConsoleMsg>().Get());
    EXPECT_FALSE(Screen().AllowIncomingMessage(anim.Get()));

    auto clone = Make<voLoadCloneMsg>();
    clone->SetTriggerMsg(Make<voConsoleMsg>().Get());
    EXPECT_FALSE(Screen().AllowIncomingMessage(clone.Get()));

    // The messages hold references of their own on what they carry.
    auto task = Make<voAvTaskMsg>();
    // A brain task is accepted here with a human brain; the tasks below keep the same outer
    // message and replace just the task, so a change of verdict comes from the new task.
    task->SetTask(Own(new voAvTaskBrain(new voAvBrainHuman)).Get());
    EXPECT_TRUE(Screen().AllowIncomingMessage(task.Get()));
    task->SetTask(Own(new voAvTask).Get());
    EXPECT_FALSE(Screen().AllowIncomingMessage(task.Get())) << "the base task";
    // The start message is a harmless notify and the end message a console message, so the refusal
    // shows that the second of the two is looked at as well.
    task->SetTask(
        Own(new voAvTaskBrain(new voAvBrainGeneric({}, new voNotifyMsg, new voConsoleMsg, voKey(),
                                                   0, 0.f, 0.f, voAvBrainGeneric::kMoveNormal)))
            .Get());
    EXPECT_FALSE(Screen().AllowIncomingMessage(task.Get())) << "a generic brain's end message";

    // No client pushes a brain by a push-brain message over the network (a
    // brain travels as a brain task), whatever the brain.
    auto push = Make<voAvPushBrainMsg>();
    // The human brain is the one that passed inside a brain task above, so the refusal is due to
    // the carrying message and not to the brain.
    push->SetBrain(Own(new voAvBrainHuman).Get());
    EXPECT_FALSE(Screen().AllowIncomingMessage(push.Get()));
    // Here the console message is the start message and there is no end message, which covers the
    // other position on its own.
    task->SetTask(
        Own(new voAvTaskBrain(new voAvBrainGeneric({}, new voConsoleMsg, nullptr, voKey(), 0, 0.f,
                                                   0.f, voAvBrainGeneric::kMoveNormal)))
            .Get());
    EXPECT_FALSE(Screen().AllowIncomingMessage(task.Get())) << "a generic brain's start message";
}

// Screens each message four times: without a sender, from a non-member, from an ordinary member
// and from a staff member. Staff messages need the last, link messages need a member, a notify
// message passes from anyone, and the two client messages pass from no one.
TEST_F(ScreenerTest, IncomingSenderRules) {
    // The staff level of 5 is there on purpose: a level counts for nothing unless the sender is
    // also a member, so the staff messages must still be refused.
    const voNetClientMsgScreener::Sender stranger{false, 5, {}};
    const voNetClientMsgScreener::Sender player{true, 0, {}};
    const voNetClientMsgScreener::Sender staff{true, 1, {}};
    struct Case {
        const char* what;
        crRef<voMessage> msg;
        bool none, fromStranger, fromPlayer, fromStaff;
    };
    // The messages are built once and kept in the table, because the same object goes through all
    // four checks.
    const std::vector<Case> cases = {
        {"ban linking", crRef<voMessage>(Make<voQSABanLinkingMsg>().Get()), false, false, false,
         true},
        {"silence", crRef<voMessage>(Make<voQSASilencePlayerMsg>().Get()), false, false, false,
         true},
        {"invisible", crRef<voMessage>(Make<voQSAInvisibleMsg>().Get()), false, false, false, true},
        {"admin tak", crRef<voMessage>(Tak(vfTakMsg::kHACKChatMsg, vfTakMsg::kAdminMsg).Get()),
         false, false, false, true},
        {"link", crRef<voMessage>(Make<voLinkToAgeMsg>().Get()), false, false, true, true},
        {"linking mgr", crRef<voMessage>(Make<voLinkingMgrMsg>().Get()), false, false, true, true},
        {"client", crRef<voMessage>(Make<voClientMsg>().Get()), false, false, false, false},
        {"net client mgr", crRef<voMessage>(Make<voNetClientMgrMsg>().Get()), false, false, false,
         false},
        {"notify", crRef<voMessage>(Make<voNotifyMsg>().Get()), true, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Screen().AllowIncomingMessage(c.msg.Get()), c.none) << c.what;
        EXPECT_EQ(Screen().AllowIncomingMessage(c.msg.Get(), &stranger), c.fromStranger) << c.what;
        EXPECT_EQ(Screen().AllowIncomingMessage(c.msg.Get(), &player), c.fromPlayer) << c.what;
        EXPECT_EQ(Screen().AllowIncomingMessage(c.msg.Get(), &staff), c.fromStaff) << c.what;
    }
    // Nesting does not hide a staff message.
    auto anim = Make<voAnimCmdMsg>();
    // The callback is judged with the sender of the outer message; this player may not send a
    // silence message directly either.
    anim->AddCallback(Make<voQSASilencePlayerMsg>().Get());
    EXPECT_FALSE(Screen().AllowIncomingMessage(anim.Get(), &player));
}

// A pseudo-link from another client moves only the sending player's own
// avatar: never the local player's, never a third player's, also when it
// rides inside another message.
TEST_F(ScreenerTest, APseudoLinkFromAnotherClientMovesOnlyTheSendersAvatar) {
    voNetClientMsgScreener::Sender sender{true, 0, {}};
    sender.fAvatarKey = fOther;
    auto link = [](const voKey& avatar) {
        auto msg = Make<voPseudoLinkEffectMsg>();
        msg->fAvatarKey = avatar;
        return msg;
    };
    EXPECT_TRUE(Screen().AllowIncomingMessage(link(fOther).Get(), &sender));
    EXPECT_FALSE(Screen().AllowIncomingMessage(link(fPlayer).Get(), &sender)) << "the local one";
    EXPECT_FALSE(Screen().AllowIncomingMessage(link(voKey()).Get(), &sender));
    EXPECT_FALSE(Screen().AllowIncomingMessage(link(fOther).Get())) << "no known sender";
    // The avatar key matches the link's, so the missing membership is what refuses it.
    const voNetClientMsgScreener::Sender stranger{false, 0, fOther};
    EXPECT_FALSE(Screen().AllowIncomingMessage(link(fOther).Get(), &stranger)) << "no member";
    // Both keys are empty here and would compare equal. An empty key must not count as a match, or
    // a sender without an avatar could pass a link that names none.
    const voNetClientMsgScreener::Sender noAvatar{true, 0, {}};
    EXPECT_FALSE(Screen().AllowIncomingMessage(link(voKey()).Get(), &noAvatar));

    auto anim = Make<voAnimCmdMsg>();
    anim->AddCallback(link(fPlayer).Get());
    EXPECT_FALSE(Screen().AllowIncomingMessage(anim.Get(), &sender));
}

} // namespace
} // namespace test

// ---------------------------------------------------------------------------
// The list of classes that come from the network

namespace test {
namespace {

// Every class that a sender of this engine flags for the network (the
// network-propagation flag, set by the class or by its sender), with the
// sender, and the one that only rides inside such a message.
struct Sent {
    uint16_t index;
    // Free text that appears in the failure message of the table test; no check depends on it.
    const char* sender;
};
// This table is the expected side of a comparison made in both directions. A class that newly goes
// over the network needs an entry here and a row in the screener's list, since either one alone
// makes the test below fail.
const Sent kSentByTheEngine[] = {
    {voNotifyMsg::Index(), "logic modifiers, responders, vtNotify, stages, seats, ladders"},
    {voEventCallbackMsgIDX, "callbacks of the owning client"},
    {voLoadCloneMsg::Index(), "VtCloneKey, clone spawning"},
    {voLoadAvatarMsg::Index(), "the avatar manager"},
    {voWarpMsgIDX, "the human brain's climb start, vtPhysics warp with net force"},
    {voAvTaskMsg::Index(), "talk animation, simple multistage behaviours, personal link"},
    {voAvSeekMsg::Index(), "turning toward a point, cooperative one-shots"},
    {voAvOneShotMsg::Index(), "cooperative one-shots"},
    {voAvatarInputStateMsgIDX, "the local avatar's input state"},
    {voAvBrainGenericMsgIDX, "vtAvatar stage functions with net force"},
    {voMultistageModMsgIDX, "VtSetBehaviorLoopCount with net force"},
    {voAvCoopMsgIDX, "the coop coordinator and brain"},
    {voClothingMsgIDX, "outfit changes"},
    {voEnableMsgIDX, "enable with net force"},
    {voSubWorldMsgIDX, "sub-world regions, enterSubWorld"},
    {voSetNetGroupIDMsgIDX, "line-of-sight ownership"},
    {voBulletMsgIDX, "bullets"},
    {voDynamicTextMsgIDX, "vtDynamicMap"},
    {voLinkToAgeMsg::Index(), "the linking manager's dispatch"},
    {voLinkingMgrMsg::Index(), "LinkToPlayersAge"},
    {voLinkEffectsTriggerMsg::Index(), "the age joiner and leaver"},
    {voPseudoLinkEffectMsg::Index(), "VtFakeLinkAvatarToObject, console"},
    {voInputIfaceMgrMsg::Index(), "avatar clickability, link offers"},
    {voParticleTransferMsgIDX, "VtTransferParticlesToObject"},
    {voParticleKillMsgIDX, "VtKillParticles"},
    {voParticleUpdateMsgIDX, "vtParticle with net force"},
    {voAnimCmdMsg::Index(), "vtAnimation with net force, light animation"},
    {voControlEventMsg::Index(), "VtConsoleNet, key-map commands"},
    {vfTakMsg::Index(), "VtSendRTChat"},
    {voQSACommunicationMsgIDX, "VtSendChatToQSA"},
    {voAttachMsgIDX, "VtAttachObject with net force"},
    {voClimbEventMsgIDX, "the climb brain's fall-off"},
    {voImpulseMsgIDX, "vtPhysics impulse"},
    {voDampMsgIDX, "vtPhysics damp"},
    {voLinearVelocityMsgIDX, "vtPhysics setLinearVelocity"},
    {voAngularVelocityMsgIDX, "vtPhysics setAngularVelocity"},
    {voQSAInvisibleMsgIDX, "staff"},
    {voQSABanLinkingMsgIDX, "staff"},
    {voQSASilencePlayerMsgIDX, "staff"},
};

// First looks up each entry of the table in the screener's list, then walks the list and looks for
// each row in the table. Together the loops catch a missing row as well as a surplus one.
TEST_F(ScreenerTest, EveryClassTheEngineSendsIsOnTheList) {
    for (const Sent& sent : kSentByTheEngine) {
        const voNetworkMessageClass* row = voFindNetworkMessageClass(sent.index);
        // An ASSERT and not an EXPECT, because the next check reads through the pointer.
        ASSERT_NE(row, nullptr) << voFactory::GetNameOfClass(sent.index) << ", sent by "
                                << sent.sender;
        EXPECT_EQ(row->fCarriage, voNetworkMessageClass::kSent)
            << voFactory::GetNameOfClass(sent.index);
    }
    // The clothing load is not in the table above, as it travels inside another message, so its
    // row and its carried-only mark are checked apart.
    const voNetworkMessageClass* clothes = voFindNetworkMessageClass(voLoadClothingMsgIDX);
    ASSERT_NE(clothes, nullptr) << "an avatar load's trigger";
    EXPECT_EQ(clothes->fCarriage, voNetworkMessageClass::kCarriedOnly);

    // Each row is a message class the factory makes, with its sender named,
    // and is one of the above: the list holds nothing no client sends.
    for (const voNetworkMessageClass& row : voNetworkMessageClasses()) {
        const char* name = voFactory::GetNameOfClass(row.fClassIndex);
        ASSERT_NE(name, nullptr) << row.fClassIndex;
        // The base class comes first and the class to test second.
        EXPECT_TRUE(voFactory::DerivesFrom(voMessage::Index(), row.fClassIndex)) << name;
        EXPECT_NE(std::string(row.fSentBy), "") << name;
        const bool sent = std::any_of(std::begin(kSentByTheEngine), std::end(kSentByTheEngine),
                                      [&](const Sent& s) { return s.index == row.fClassIndex; });
        // A row missing from the table is accepted only when it is marked carried-only; a row
        // marked as sent needs an entry there.
        EXPECT_TRUE(sent || row.fCarriage == voNetworkMessageClass::kCarriedOnly) << name;
    }
}

// Takes a member's messages through the finer incoming rules: the exact class, the fixed keys a
// class may be sent to, and whatever would act on the local avatar. Most refusals have an accepted
// counterpart that differs in a single point.
TEST_F(ScreenerTest, IncomingOnlyListedClassesTheirFixedKeysAndNoPartOfTheLocalAvatar) {
    const voNetClientMsgScreener::Sender member{true, 0, fOther};
    // Takes over the reference of a freshly made message and releases it on return, so callers can
    // pass a plain new but must not use the pointer afterwards.
    const auto allowed = [&](voMessage* msg) {
        crRef<voMessage> held(msg, crStealRef);
        return Screen().AllowIncomingMessage(msg, &member);
    };
    // Classes that stay within one process, and a subclass of a listed one.
    EXPECT_FALSE(allowed(new voClientMsg));
    EXPECT_FALSE(allowed(new voAvPushBrainMsg)) << "a subclass of a listed class";
    // A carried-only class is refused on its own and passes inside.
    EXPECT_FALSE(allowed(new voLoadClothingMsg(voFileName("x"))));
    // The same kind of clothing message that was just refused is now the trigger of an avatar load
    // addressed to the net client, and the whole passes.
    auto* avatar = new voLoadAvatarMsg;
    avatar->SetTriggerMsg(Own(new voLoadClothingMsg(voFileName("x"))).Get());
    avatar->AddReceiver(fNet->GetKey());
    EXPECT_TRUE(allowed(avatar));

    // Fixed keys: only those the class's row names.
    EXPECT_TRUE(allowed(new voLinkToAgeMsg)) << "no receiver";
    // The net client's key is accepted for a link, and so is having no receiver; the client's key,
    // tried next, is not.
    auto* link = new voLinkToAgeMsg;
    link->AddReceiver(fNet->GetKey());
    EXPECT_TRUE(allowed(link));
    auto* toClient = new voLinkToAgeMsg;
    toClient->AddReceiver(fClient->GetKey());
    EXPECT_FALSE(allowed(toClient)) << "the client is no receiver of links";
    // A notify message without receivers passes elsewhere in these tests, so the client's key as
    // receiver is what refuses this one.
    auto* notifyClient = new voNotifyMsg;
    notifyClient->AddReceiver(fClient->GetKey());
    EXPECT_FALSE(allowed(notifyClient));

    // The local avatar: its scene object and its armature.
    for (const voKey& mine : {fPlayer, fArmature->GetKey()}) {
        auto* enable = new voEnableMsg;
        enable->AddReceiver(mine);
        EXPECT_FALSE(allowed(enable));
        // The same message sent to Other shows that enabling as such is allowed and that the
        // receiver made the difference.
        auto* theirs = new voEnableMsg;
        theirs->AddReceiver(fOther);
        EXPECT_TRUE(allowed(theirs));
        // Stage messages are the generic brain's to judge.
        auto* stage = new voAvBrainGenericMsg;
        stage->AddReceiver(mine);
        EXPECT_TRUE(allowed(stage));
    }
    // The key given first is Other's, and the local avatar appears only as the object the message
    // refers to. The refusal shows that this reference is checked too and not just the key.
    auto* attach =
        new voAttachMsg(fOther, fPlayer->ObjectIsLoaded(), voRefMsg::kOnRequest, voKey());
    EXPECT_FALSE(allowed(attach)) << "attaching the local avatar";

    // Input-manager commands: only those other clients send, and never
    // about the local avatar.
    EXPECT_FALSE(allowed(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kDisableClickables)));
    EXPECT_FALSE(allowed(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kSetOfferBookMode)));
    EXPECT_TRUE(allowed(new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kNotifyOfferAccepted)));
    // The command is the same as in the refused message below; only the avatar key differs, Other
    // here and the local player there.
    auto* clickable = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kGUIDisableAvatarClickable);
    clickable->SetAvKey(fOther);
    EXPECT_TRUE(allowed(clickable));
    auto* mineClickable = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kGUIDisableAvatarClickable);
    mineClickable->SetAvKey(fPlayer);
    EXPECT_FALSE(allowed(mineClickable));
}

// Staff talk to players, players answer staff: a player's staff message is
// refused, a staff member's passes, and a player's answer reaches only a
// staff member's client.
TEST_F(ScreenerTest, StaffMessagesNeedTheSendersStaffLevel) {
    const voNetClientMsgScreener::Sender player{true, 0, {}};
    const voNetClientMsgScreener::Sender staff{true, 1, {}};
    auto qsa = [](uint32_t type) {
        auto msg = Make<voQSACommunicationMsg>();
        msg->SetType(type);
        return msg;
    };
    EXPECT_FALSE(Screen().AllowIncomingMessage(qsa(voQSACommunicationMsg::kChat).Get(), &player));
    EXPECT_TRUE(Screen().AllowIncomingMessage(qsa(voQSACommunicationMsg::kChat).Get(), &staff));
    EXPECT_FALSE(
        Screen().AllowIncomingMessage(qsa(voQSACommunicationMsg::kReturnChatMsg).Get(), &player));
    // Raises the level of the local client, not of the sender. The answer from the same player,
    // refused just before, now passes.
    fNet->SetQSALevel(1);
    EXPECT_TRUE(
        Screen().AllowIncomingMessage(qsa(voQSACommunicationMsg::kReturnChatMsg).Get(), &player));
    // Being staff locally does not lend the sender any rights: a player's staff chat is still
    // refused.
    EXPECT_FALSE(Screen().AllowIncomingMessage(qsa(voQSACommunicationMsg::kChat).Get(), &player));
    // Puts the local level back to 0 so that the raised level does not reach beyond this test.
    fNet->SetQSALevel(0);
}

// The refusal lines name the age of the linking manager's current link.
TEST_F(ScreenerTest, RefusalLinesNameTheCurrentLinksAge) {
    voNetLinkingMgr::GetInstance()->GetAgeLink()->GetAgeInfo()->SetAgeFilename("Cleft");
    // A different name is set in the communication layer's age, so that finding "Cleft" in the
    // line proves which of the two sources was read.
    NetCommGetAge().ageDatasetName = "Elsewhere";
    EXPECT_FALSE(Screen().AllowOutgoingMessage(Make<voConsoleMsg>().Get()));
    EXPECT_EQ(ScreenLines("reason:Illegal msg class, age:Cleft, client:local"), 1u);
    // This age is shared state outside the fixture, so it is reset to a default value for the
    // tests that follow.
    NetCommGetAge() = NetCommAge();
}

} // namespace
} // namespace test
