// Messages that member 50 of the session sends this client through the game
// server, read by the real incoming handler and screen: each case is
// refused with one line and leaves this client as it was; where the engine
// sends the same message on this client itself, it still works.
#include "RemoteClientFixture.h"

#include "CoreLib/crMatrix44.h"
#include "vnMessage/voAttachMsg.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voSetNetGroupIDMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "voAvatar/voMovementStrategy.h"
#include "voMessage/voActivatorMsg.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voClimbMsg.h"
#include "voMessage/voClothingMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voLoadAgeMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voMessage/voResPatcherMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voMessage/voSynchStateMsg.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voNetCommonConstants.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

#include <cctype>
#include <functional>

namespace test {
namespace {

// The logs a refusal line is looked for in.
enum class Where { kScreen, kNet, kAvatar };

// One case: the message, what it would change on this client (as text), the
// line that refuses it, and whether this client's own copy of it acts.
struct Case {
    const char* name;
    std::function<voMessage*(RemoteClientTest&)> make;
    std::function<std::string(RemoteClientTest&)> state;
    Where where;
    const char* line;
    bool localWorks;
    // Feeds the case from Eve in its own way (a state record, say) instead
    // of as a game message.
    std::function<void(RemoteClientTest&)> remote = nullptr;
    // Undoes what the local copy left in process-wide state.
    std::function<void()> undo = nullptr;
    // What still works in place of this client's own copy: the same record
    // as the server's initial state, the same clone load from its owner.
    std::function<void(RemoteClientTest&)> works = nullptr;
};

std::string Num(size_t n) {
    return std::to_string(n);
}

voMessage* To(voMessage* msg, const voKey& key) {
    msg->AddReceiver(key);
    return msg;
}

// What a receiver registered for the class by type has been given.
std::function<std::string(RemoteClientTest&)> Delivered(uint16_t index) {
    return [index](RemoteClientTest& t) { return Num(t.fClient->Count(index)); };
}

// The client stand-in hears every message of the class.
voMessage* Heard(RemoteClientTest& t, voMessage* msg) {
    crgResMgr::Dispatch()->RegisterForType(msg->ClassIndex(), t.fClient->GetKey());
    return msg;
}

using Rules = voNetCommon::LinkingRules::Rules;

// What a "Clothing" record changes on the local avatar: the blue of its skin,
// the accessories it wears and the link-in animation it plays at the next
// link-in.
std::string Look(RemoteClientTest& t) {
    const voKey anim = t.fArmature->GetLinkInAnimKey();
    return std::to_string(t.fOutfit->GetSkinTint().b) + " " + Num(t.fOutfit->GetItemList().size()) +
           " " + (anim ? anim->GetName().to_std_string() : std::string("no link-in"));
}

// The link-in animation that Eve's record names.
voKey EveLinkIn(RemoteClientTest& t) {
    const voUoid uoid(TestResMgr::kTestLoc, crKeyedObjectIDX, "EveLinkIn");
    const voKey known = t.fMgr->FindKey(uoid);
    return known ? known : t.fMgr->AddKey(uoid);
}

// A "Clothing" record for uoid, a blue skin and Eve's link-in animation, as
// the game server hands it on: from sender (0: the server names none), as
// initial age state or as a change, read by the incoming handler.
void ReceiveClothingRecord(RemoteClientTest& t, const voUoid& uoid, uint32_t sender, bool initial) {
    voStateDataRecord rec("Clothing");
    voSDStateVariable* appearance = rec.FindSDVar(voClothingSDLModifier::kStrAppearance);
    ASSERT_NE(appearance, nullptr);
    if (appearance->GetCount() == 0)
        appearance->Resize(1);
    const uint8_t blue[3] = {0, 0, 255};
    appearance->GetStateDataRecord(0)->FindVar(voClothingSDLModifier::kStrSkinTint)->Set(blue);
    rec.FindVar(voClothingSDLModifier::kStrLinkInAnim)->Set(EveLinkIn(t));
    crRAMStream stream;
    rec.WriteStreamHeader(&stream);
    ASSERT_TRUE(rec.Write(&stream, 0.f, 0));
    stream.Rewind();
    voNetMsgSDLState msg;
    msg.StreamInfo()->CopyStream(&stream);
    msg.ObjectInfo()->SetUoid(uoid);
    msg.SetIsInitialState(initial);
    if (sender)
        msg.SetPlayerID(sender);
    crRAMStream wire;
    msg.PokeBuffer(&wire);
    wire.Rewind();
    voNetMsgSDLState got;
    ASSERT_NE(got.PeekBuffer(&wire), 0);
    t.fNet->GetMsgHandler().ReceiveMsg(&got);
}

// A member's information as the member list and updates carry it.
void FillMember(voNetMsgMemberInfoHelper* info, uint32_t id, uint8_t level, const voUoid& avatar) {
    info->GetClientGuid()->SetPlayerID(id);
    info->GetClientGuid()->SetPlayerName(ST::format("Player {}", id));
    info->GetClientGuid()->SetQSALevel(level);
    info->SetAvatarUoid(avatar);
}

// A member update for id at level with avatar, adding or removing, from
// sender (0: the server's own, which names nobody).
void ReceiveMemberUpdate(RemoteClientTest& t, uint32_t id, uint8_t level, const voUoid& avatar,
                         bool adding, uint32_t sender) {
    voNetMsgMemberUpdate update;
    update.SetAddingMember(adding);
    FillMember(update.MemberInfo(), id, level, avatar);
    if (sender)
        update.SetPlayerID(sender);
    t.Receive(update);
}

// The member list: each member's id, staff level and avatar.
std::string Members(RemoteClientTest& t) {
    std::string out;
    const voNetTransport& members = t.fNet->GetTransport();
    for (size_t i = 0; i < members.GetNumMembers(); ++i) {
        const voNetTransportMember* m = members.GetMember(i);
        const voKey& avatar = m->GetAvatarKey();
        out += std::to_string(m->GetPlayerID()) + ":" + std::to_string(m->GetQSALevel()) + ":" +
               (avatar ? avatar->GetName().to_std_string() : std::string("-")) + " ";
    }
    return out;
}

// Eve names herself staff with this client's avatar as hers, and adds
// member 70, who never joined.
std::function<void(RemoteClientTest&)> StaffUpdate(uint32_t sender) {
    return [sender](RemoteClientTest& t) {
        ReceiveMemberUpdate(t, RemoteClientTest::kEve, 3, t.fAvatar->GetKey()->GetUoid(), true,
                            sender);
    };
}

// A member list of member 70 alone, from sender.
std::function<void(RemoteClientTest&)> MemberList(uint32_t sender) {
    return [sender](RemoteClientTest& t) {
        voNetMsgMembersList list;
        auto* info = new voNetMsgMemberInfoHelper; // the list owns it
        FillMember(info, 70, 0, voUoid());
        list.MemberListInfo()->AddMember(info);
        if (sender)
            list.SetPlayerID(sender);
        t.Receive(list);
    };
}

// Whether this client owns an age object whose group nobody named.
std::string Owner(RemoteClientTest& t) {
    const voUoid door(voLocation(0x33001, 0), voSceneObject::Index(), "Door");
    return std::to_string(t.fNet->IsLocallyOwned(door));
}

// A group-owner message that takes the age's group away, from sender.
std::function<void(RemoteClientTest&)> NotOwner(uint32_t sender) {
    return [sender](RemoteClientTest& t) {
        voNetMsgGroupOwner owner;
        owner.GetGroups().push_back({voNetGroup::kNetGroupUnknown, false});
        if (sender)
            owner.SetPlayerID(sender);
        t.Receive(owner);
    };
}

// The count of initial state records that a joining client awaits.
std::string InitialCount(RemoteClientTest& t) {
    return std::to_string(t.fNet->GetRequiredNumInitialSDLStates());
}

// The initial-state count of 40, from sender, while this client joins.
std::function<void(RemoteClientTest&)> InitialStateCount(uint32_t sender) {
    return [sender](RemoteClientTest& t) {
        t.fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
        t.fNet->SetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount);
        voNetMsgInitialAgeStateSent sent;
        sent.SetNumInitialSDLStates(40);
        if (sender)
            sent.SetPlayerID(sender);
        t.Receive(sent);
    };
}

// The pending-load pass of a client in the game, and what it sent delivered.
void ApplyPending(RemoteClientTest& t) {
    t.fNet->SetFlagsBit(voNetClientApp::kPlayingGame);
    t.fNet->ICheckPendingStateLoad(0);
    RemoteClientTest::Pump();
}

// That record for the local avatar, received and applied.
std::function<void(RemoteClientTest&)> ClothingRecord(uint32_t sender, bool initial) {
    return [sender, initial](RemoteClientTest& t) {
        ReceiveClothingRecord(t, t.fAvatar->GetKey()->GetUoid(), sender, initial);
        ApplyPending(t);
    };
}

// The server's own record for the local avatar in the age's initial state,
// while this client joins, applied once the game starts.
void ServerInitialClothingRecord(RemoteClientTest& t) {
    t.fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
    ReceiveClothingRecord(t, t.fAvatar->GetKey()->GetUoid(), 0, true);
    t.fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState, false);
    ApplyPending(t);
}

// Eve's record for the local avatar flagged as the age's initial state
// while this client joins.
void InitialClothingRecordWhileJoining(RemoteClientTest& t) {
    t.fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
    ReceiveClothingRecord(t, t.fAvatar->GetKey()->GetUoid(), RemoteClientTest::kEve, true);
    t.fNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState, false);
    ApplyPending(t);
}

// The avatar of member 60, a clone keyed with 60's id.
voUoid AdaLook() {
    voUoid uoid(TestResMgr::kTestLoc, voSceneObject::Index(), "AdaLook");
    uoid.SetClone(60, 1);
    return uoid;
}

// Eve's record for the local avatar that waits: it arrives before the game
// has started, while this client does not know the avatar as its player's
// yet and the server has given the page's group to another member; it is
// applied once the avatar is known.
void WaitingClothingRecord(RemoteClientTest& t) {
    t.fNet->SetLocalPlayerKey(voKey());
    t.fNet->SetIsOwner(false);
    ReceiveClothingRecord(t, t.fAvatar->GetKey()->GetUoid(), RemoteClientTest::kEve, false);
    EXPECT_EQ(t.fNet->GetNumPendingLoads(), 1u) << "the record waits";
    t.fNet->SetLocalPlayerKey(t.fAvatar->GetKey());
    ApplyPending(t);
}

// The scene object the local avatar stands on as its child (a moving
// platform, say), made and attached on first use.
voKey AvatarsParent(RemoteClientTest& t) {
    const voCoordinateInterface* ci = t.fAvatar->GetCoordinateInterface();
    if (const voCoordinateInterface* parent = ci ? ci->GetParent() : nullptr)
        return parent->GetOwnerKey();
    voSceneObject* platform = t.Object("Platform");
    RemoteClientTest::FromHere(
        new voAttachMsg(platform->GetKey(), t.fAvatar, voRefMsg::kOnRequest, voKey()));
    EXPECT_EQ(t.fAvatar->GetCoordinateInterface()->GetParent(), platform->GetCoordinateInterface());
    return platform->GetKey();
}

// A change of the speaker's net group to group.
std::function<voMessage*(RemoteClientTest&)> SpeakersGroup(const voNetGroupId& group) {
    return [group](RemoteClientTest& t) -> voMessage* {
        auto* change = new voSetNetGroupIDMsg;
        change->fId = group;
        return To(change, t.fSpeaker->GetKey());
    };
}
std::string SpeakersGroupNow(RemoteClientTest& t) {
    return std::to_string(t.fSpeaker->GetNetGroup().Room().GetSequenceNumber());
}

// The remote players this client knows.
std::string RemotePlayers(RemoteClientTest& t) {
    return Num(t.fNet->GetNumRemotePlayers());
}

std::vector<Case> Cases() {
    return {
        // Messages that never leave a process.
        {"state tracking",
         [](RemoteClientTest&) -> voMessage* { return new voSynchEnableMsg(true, true); },
         [](RemoteClientTest&) {
             return std::string(voSynchedObject::GetSynchDisabled() ? "off" : "on");
         },
         Where::kScreen, "Rejected: (Incoming) voSynchEnableMsg", true, nullptr,
         [] { voSynchedObject::PopSynchDisabled(); }},
        {"warp of the local avatar",
         [](RemoteClientTest& t) -> voMessage* {
             crMatrix44 there;
             there.MakeTranslateMat(crVector3(5, 0, 0));
             return new voWarpMsg(voKey(), t.fAvatar->GetKey(), voWarpMsg::kFlushTransform, there);
         },
         [](RemoteClientTest& t) {
             return std::to_string(t.fAvatar->GetLocalToWorld().GetTranslate().fX);
         },
         Where::kScreen, "Rejected: (Incoming) voWarpMsg", true},
        {"initial age state loaded",
         [](RemoteClientTest& t) { return Heard(t, new voInitialAgeStateLoadedMsg); },
         Delivered(voInitialAgeStateLoadedMsg::Index()), Where::kScreen,
         "Rejected: (Incoming) voInitialAgeStateLoadedMsg", true},
        {"rooms added", [](RemoteClientTest& t) { return Heard(t, new voAgeLoaded2Msg); },
         Delivered(voAgeLoaded2Msg::Index()), Where::kScreen,
         "Rejected: (Incoming) voAgeLoaded2Msg", true},
        {"update finished",
         [](RemoteClientTest& t) { return Heard(t, new voResPatcherMsg(true, "")); },
         Delivered(voResPatcherMsg::Index()), Where::kScreen,
         "Rejected: (Incoming) voResPatcherMsg", true},
        {"age loaded", [](RemoteClientTest& t) { return Heard(t, new voAgeLoadedMsg); },
         Delivered(voAgeLoadedMsg::Index()), Where::kScreen, "Rejected: (Incoming) voAgeLoadedMsg",
         true},
        {"joined", [](RemoteClientTest& t) { return Heard(t, new voNetCommLinkToAgeMsg); },
         Delivered(voNetCommLinkToAgeMsg::Index()), Where::kScreen,
         "Rejected: (Incoming) voNetCommLinkToAgeMsg", true},

        // Link effects, linking, state records, staff chat.
        {"link-in trigger naming the local avatar",
         [](RemoteClientTest& t) -> voMessage* {
             auto* trigger = new voLinkEffectsTriggerMsg;
             trigger->SetLinkKey(t.fAvatar->GetKey());
             trigger->SetLeavingAge(false);
             trigger->SetBCastFlag(voMessage::kNetPropagate);
             return To(trigger, t.fEffects->GetKey());
         },
         [](RemoteClientTest& t) { return Num(t.fEffects->GetNumLinks()); }, Where::kNet,
         "Refused a link trigger for the local avatar from another client", true},
        {"original-book link",
         [](RemoteClientTest& t) -> voMessage* {
             return To(LinkTo("Teledahn", Rules::kOriginalBook), t.fNet->GetKey());
         },
         CurrentLinkAge, Where::kNet,
         "Link refused: another player's link to Teledahn uses linking rule 1", true},
        {"state record of an unknown description", nullptr,
         [](RemoteClientTest& t) {
             return std::string(t.fNet->GetFlagsBit(voNetClientApp::kDisabled) ? "off" : "on") +
                    Num(t.fNet->GetNumPendingLoads());
         },
         Where::kNet, "SDL descriptor Nobody missing", false,
         [](RemoteClientTest& t) {
             // A record's header naming a description this client lacks.
             crRAMStream stream;
             stream.WriteLE16(voSDL::kAddedVarLengthIO);
             stream.WriteSafeString("Nobody");
             stream.WriteLE16(1);
             stream.Rewind();
             voNetMsgSDLState msg;
             msg.StreamInfo()->CopyStream(&stream);
             msg.SetPlayerID(RemoteClientTest::kEve);
             t.fNet->GetMsgHandler().ReceiveMsg(&msg);
         }},
        // State records and clone loads: another member never speaks for
        // this client's avatar, and loads clones in its own name only.
        {"clothing record for the local avatar", nullptr, Look, Where::kNet,
         "Refused state Clothing for", true, ClothingRecord(RemoteClientTest::kEve, false), nullptr,
         ServerInitialClothingRecord},
        {"clothing record flagged initial while playing", nullptr, Look, Where::kNet,
         "Refused state Clothing for", true, ClothingRecord(RemoteClientTest::kEve, true), nullptr,
         ServerInitialClothingRecord},
        {"clothing record for the local avatar in the initial state", nullptr, Look, Where::kNet,
         "Refused state Clothing for", true, InitialClothingRecordWhileJoining, nullptr,
         ServerInitialClothingRecord},
        {"state record for a third member's avatar", nullptr,
         [](RemoteClientTest& t) { return Num(t.fNet->GetNumPendingLoads()); }, Where::kNet,
         "Refused state Clothing for", true,
         [](RemoteClientTest& t) {
             t.AddMember(60, "Ada", voKey());
             ReceiveClothingRecord(t, AdaLook(), RemoteClientTest::kEve, false);
         },
         nullptr, [](RemoteClientTest& t) { ReceiveClothingRecord(t, AdaLook(), 60, false); }},

        // What only the server sends: member lists and updates, group
        // ownership, the initial-state count.
        {"member update naming itself staff", nullptr, Members, Where::kNet,
         "Refused voNetMsgMemberUpdate from player 50", true, StaffUpdate(RemoteClientTest::kEve),
         nullptr, StaffUpdate(0)},
        {"member update removing a member", nullptr, Members, Where::kNet,
         "Refused voNetMsgMemberUpdate from player 50", true,
         [](RemoteClientTest& t) {
             ReceiveMemberUpdate(t, RemoteClientTest::kEve, 0, voUoid(), false,
                                 RemoteClientTest::kEve);
         },
         nullptr,
         [](RemoteClientTest& t) {
             ReceiveMemberUpdate(t, RemoteClientTest::kEve, 0, voUoid(), false, 0);
         }},
        {"member list", nullptr, Members, Where::kNet, "Refused voNetMsgMembersList from player 50",
         true, MemberList(RemoteClientTest::kEve), nullptr, MemberList(0)},
        {"group owner", nullptr, Owner, Where::kNet, "Refused voNetMsgGroupOwner from player 50",
         true, NotOwner(RemoteClientTest::kEve), nullptr, NotOwner(0)},
        {"initial-state count", nullptr, InitialCount, Where::kNet,
         "Refused voNetMsgInitialAgeStateSent from player 50", true,
         InitialStateCount(RemoteClientTest::kEve), nullptr, InitialStateCount(0)},
        {"clothing record that waits for the local avatar", nullptr, Look, Where::kNet,
         "Refused state Clothing for", false, WaitingClothingRecord},
        {"clone load in another member's name", nullptr, RemotePlayers, Where::kNet,
         "Refused clone load", true,
         [](RemoteClientTest& t) {
             t.AddMember(60, "Ada", voKey());
             CloneLoad(t, AvatarClone(t, "AdaAvatar", 60), 60, RemoteClientTest::kEve);
         },
         nullptr,
         [](RemoteClientTest& t) {
             CloneLoad(t, AvatarClone(t, "EveClone", RemoteClientTest::kEve),
                       RemoteClientTest::kEve, RemoteClientTest::kEve);
         }},
        {"clone load in this client's name", nullptr, RemotePlayers, Where::kNet,
         "Refused clone load", false,
         [](RemoteClientTest& t) {
             CloneLoad(t, AvatarClone(t, "MyClone", RemoteClientTest::kMe), RemoteClientTest::kMe,
                       RemoteClientTest::kEve);
         }},
        {"avatar load of an age object", nullptr, RemotePlayers, Where::kNet, "Refused clone load",
         false,
         [](RemoteClientTest& t) {
             CloneLoad(t, t.fMgr->AddKey("AgeDoor", voSceneObject::Index()), RemoteClientTest::kEve,
                       RemoteClientTest::kEve);
         }},
        {"clone keyed with another member's id", nullptr, RemotePlayers, Where::kNet,
         "Refused clone load", false,
         [](RemoteClientTest& t) {
             t.AddMember(60, "Ada", voKey());
             CloneLoad(t, AvatarClone(t, "AdaKeyed", 60), RemoteClientTest::kEve,
                       RemoteClientTest::kEve);
         }},
        {"staff chat from a player",
         [](RemoteClientTest& t) -> voMessage* {
             auto* qsa = new voQSACommunicationMsg;
             qsa->SetType(voQSACommunicationMsg::kChat);
             qsa->SetMessageText("This is staff speaking");
             return Heard(t, qsa);
         },
         Delivered(voQSACommunicationMsg::Index()), Where::kScreen,
         "Rejected: (Incoming) voQSACommunicationMsg", false},

        // The local avatar, camera, input and sounds.
        {"climb start",
         [](RemoteClientTest& t) -> voMessage* {
             return new voClimbMsg(voKey(), t.fArmature->GetKey(), voClimbMsg::kStartClimbing,
                                   voClimbMsg::kUp, true, t.fSpeaker->GetKey());
         },
         [](RemoteClientTest& t) { return Num(t.fArmature->GetBrainCount()); }, Where::kScreen,
         "Rejected: (Incoming) voClimbMsg", true},
        {"swim start",
         [](RemoteClientTest& t) -> voMessage* {
             return new voSwimMsg(voKey(), t.fArmature->GetKey(), true, voKey());
         },
         [](RemoteClientTest& t) { return Num(t.fArmature->GetBrainCount()); }, Where::kScreen,
         "Rejected: (Incoming) voSwimMsg", true},
        {"physics off",
         [](RemoteClientTest& t) -> voMessage* {
             auto* off = new voEnableMsg;
             off->SetCmd(voEnableMsg::kPhysical);
             off->SetCmd(voEnableMsg::kDisable);
             return To(off, t.fArmature->GetKey());
         },
         [](RemoteClientTest& t) { return std::to_string(t.fArmature->IsPhysicsEnabled()); },
         Where::kScreen, "Rejected: (Incoming) voEnableMsg", true},
        {"hidden",
         [](RemoteClientTest& t) -> voMessage* {
             auto* off = new voEnableMsg;
             off->SetCmd(voEnableMsg::kDrawable);
             off->SetCmd(voEnableMsg::kDisable);
             return To(off, t.fArmature->GetKey());
         },
         [](RemoteClientTest& t) { return std::to_string(t.fArmature->IsDrawEnabled()); },
         Where::kScreen, "Rejected: (Incoming) voEnableMsg", true},
        {"hidden with the platform it stands on",
         [](RemoteClientTest& t) -> voMessage* {
             auto* off = new voEnableMsg;
             off->SetCmd(voEnableMsg::kDrawable);
             off->SetCmd(voEnableMsg::kDisable);
             off->SetBCastFlag(voMessage::kPropagateToChildren);
             off->SetBCastFlag(voMessage::kPropagateToModifiers);
             return To(off, AvatarsParent(t));
         },
         [](RemoteClientTest& t) { return std::to_string(t.fArmature->IsDrawEnabled()); },
         Where::kScreen, "Rejected: (Incoming) voEnableMsg", true},
        {"sub-world",
         [](RemoteClientTest& t) -> voMessage* {
             return new voSubWorldMsg(voKey(), t.fArmature->GetKey(), t.fSpeaker->GetKey());
         },
         [](RemoteClientTest& t) {
             const voKey world = t.fArmature->GetController()->GetSubworld();
             return world ? world->GetName().to_std_string() : std::string("main");
         },
         Where::kScreen, "Rejected: (Incoming) voSubWorldMsg", true},
        {"link-out effect on the local avatar",
         [](RemoteClientTest& t) -> voMessage* {
             auto* bc = new voLinkEffectBCMsg;
             bc->fLinkKey = t.fAvatar->GetKey();
             bc->SetLinkFlag(voLinkEffectBCMsg::kLeavingAge);
             return To(bc, t.fArmature->GetKey());
         },
         [](RemoteClientTest& t) { return std::to_string(t.fArmature->IsMidLink()); },
         Where::kScreen, "Rejected: (Incoming) voLinkEffectBCMsg", true},
        {"linked in",
         [](RemoteClientTest& t) { return To(new voLinkInDoneMsg, t.fArmature->GetKey()); },
         [](RemoteClientTest& t) { return std::to_string(t.fArmature->IsLinkedIn()); },
         Where::kScreen, "Rejected: (Incoming) voLinkInDoneMsg", true},
        {"riding",
         [](RemoteClientTest& t) -> voMessage* {
             return new voRideAnimatedPhysMsg(voKey(), t.fArmature->GetKey(), true, voKey());
         },
         [](RemoteClientTest& t) {
             return std::to_string(t.fHuman->GetWalkingStrategy()->IsRiding());
         },
         Where::kScreen, "Rejected: (Incoming) voRideAnimatedPhysMsg", true},
        {"skin tint",
         [](RemoteClientTest& t) -> voMessage* {
             auto* tint = new voClothingMsg;
             tint->fCommands = voClothingMsg::kTintSkin;
             tint->fColor = crColorRGBA(0.f, 0.f, 1.f, 1.f);
             return To(tint, t.fOutfit->GetKey());
         },
         [](RemoteClientTest& t) { return std::to_string(t.fOutfit->GetSkinTint().b); },
         Where::kAvatar, "voClothingMsg: refused from another client on the local avatar", true},
        {"clothing file",
         [](RemoteClientTest& t) -> voMessage* {
             return To(new voLoadClothingMsg(voFileName("EveWears")), t.fArmature->GetKey());
         },
         [](RemoteClientTest& t) {
             return t.fOutfit->GetClothingFile().AsString().to_std_string();
         },
         Where::kScreen, "Rejected: (Incoming) voLoadClothingMsg", true},
        {"third person",
         [](RemoteClientTest& t) -> voMessage* {
             auto* cam = new voCameraMsg;
             cam->SetCmd(voCameraMsg::kResponderSetThirdPerson);
             return To(cam, t.fCamera->GetKey());
         },
         [](RemoteClientTest& t) {
             return std::to_string(t.fCamera->HasFlag(voVirtualCam1::kFirstPersonEnabled));
         },
         Where::kScreen, "Rejected: (Incoming) voCameraMsg", true},
        {"override camera for the local player",
         [](RemoteClientTest& t) -> voMessage* {
             auto* cam = new voCameraMsg;
             cam->SetCmd(voCameraMsg::kPythonOverridePush);
             cam->SetNewCam(t.fPushable->GetKey());
             cam->SetTriggerer(t.fAvatar->GetKey());
             return To(cam, t.fCamera->GetKey());
         },
         [](RemoteClientTest& t) {
             return std::to_string(t.fCamera->GetPythonOverride() == t.fPushable);
         },
         Where::kScreen, "Rejected: (Incoming) voCameraMsg", true},
        {"clicking off",
         [](RemoteClientTest&) -> voMessage* {
             return new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kDisableClickables);
         },
         [](RemoteClientTest& t) { return std::to_string(t.fInput->IsClickEnabled()); },
         Where::kScreen, "Rejected: (Incoming) voInputIfaceMgrMsg", true},
        {"sound",
         [](RemoteClientTest& t) -> voMessage* {
             auto* play = new voSoundMsg;
             play->SetCmd(voSoundMsg::kPlay);
             play->fIndex = 0;
             return To(play, t.fSpeaker->GetKey());
         },
         [](RemoteClientTest& t) { return Num(t.fAudible->fPlayed.size()); }, Where::kScreen,
         "Rejected: (Incoming) voSoundMsg", true},
        {"net group of an age object", SpeakersGroup(voNetGroup::kNetGroupRemotePlayer),
         SpeakersGroupNow, Where::kScreen, "Rejected: (Incoming) voSetNetGroupIDMsg", true},
        {"remote physicals for what is no physical",
         SpeakersGroup(voNetGroup::kNetGroupRemotePhysicals), SpeakersGroupNow, Where::kScreen,
         "Rejected: (Incoming) voSetNetGroupIDMsg", true},
        {"detector",
         [](RemoteClientTest& t) -> voMessage* {
             auto* act = new voActivatorMsg;
             act->SetTriggerType(voActivatorMsg::kPickedTrigger);
             act->SetSender(t.fDetector);
             act->fPickedObj = t.fLogic->GetKey();
             return To(act, t.fLogic->GetKey());
         },
         [](RemoteClientTest& t) { return std::to_string(t.fActivator->Satisfied()); },
         Where::kScreen, "Rejected: (Incoming) voActivatorMsg", true},
    };
}

class RefusedFromAnotherClient : public RemoteClientTest, public testing::WithParamInterface<Case> {
protected:
    size_t Lines(Where where, const std::string& part) const {
        switch (where) {
        case Where::kScreen:
            return ScreenLines(part).size();
        case Where::kNet:
            return NetLogLines(part).size();
        case Where::kAvatar:
            return AvatarLines(part).size();
        }
        return 0;
    }
    // Every refusal line of the three logs, for the count of lines a case
    // writes.
    size_t AllRefusals() const {
        return ScreenLines("Rejected:").size() + NetLogLines("refused").size() +
               NetLogLines("Refused").size() + NetLogLines("missing").size() +
               AvatarLines("refused").size();
    }
};

TEST_P(RefusedFromAnotherClient, OneLineAndNothingChanges) {
    const Case& c = GetParam();
    const std::string before = c.state(*this);
    const size_t lines = Lines(c.where, c.line);
    const size_t all = AllRefusals();
    if (c.remote)
        c.remote(*this);
    else
        FromPlayer(kEve, c.make(*this));
    EXPECT_EQ(c.state(*this), before) << "another player's message changed this client";
    EXPECT_EQ(Lines(c.where, c.line), lines + 1) << c.line;
    EXPECT_EQ(AllRefusals(), all + 1) << "one line";

    if (!c.localWorks)
        return;
    if (c.works)
        c.works(*this);
    else
        FromHere(c.make(*this));
    EXPECT_NE(c.state(*this), before) << "this client's own message did nothing";
    if (c.undo)
        c.undo();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedFromAnotherClient, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return CaseTestName(info.param.name);
                         });

} // namespace
} // namespace test
