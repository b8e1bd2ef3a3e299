// What the receivers themselves refuse: a message that another player set
// off on this client (sent while that player's message was delivered, so it
// carries kNetNonLocal) or that rode inside one and is sent on later (it
// keeps kNetCreatedRemotely) never acts on the local player's avatar, brains,
// outfit, camera, input, sounds, detectors or links; each refusal is one
// line, and the same message of this client's own still acts. The generic
// brain obeys another client only for the behaviour that client drives.
#include "RemoteClientFixture.h"

#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "voAvatar/voAvBrainClimb.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voAvatar/voAvBrainDrive.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainRideAnimatedPhysical.h"
#include "voAvatar/voAvBrainSwim.h"
#include "voAvatar/voMovementStrategy.h"
#include "voMessage/voAIMsg.h"
#include "voMessage/voActivatorMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voClimbMsg.h"
#include "voMessage/voClothingMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voLoadAgeMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voNetCommonConstants.h"

#include <cctype>
#include <functional>

namespace test {
namespace {

// How another player's doing reaches a receiver.
constexpr uint32_t kCascade = voMessage::kNetNonLocal | voMessage::kNetStartCascade;
constexpr uint32_t kCarried = voMessage::kNetCreatedRemotely;

enum class Where { kNet, kAvatar };

struct Case {
    const char* name;
    std::function<void(RemoteClientTest&)> setUp; // puts the receiver in place
    std::function<voMessage*(RemoteClientTest&)> make;
    std::function<std::string(RemoteClientTest&)> state;
    uint32_t remoteFlags;
    Where where;
    const char* line;
};

std::string Str(bool b) {
    return b ? "yes" : "no";
}

voMessage* To(voMessage* msg, const voKey& key) {
    msg->AddReceiver(key);
    return msg;
}

template <class Brain>
Brain* TopBrain(RemoteClientTest& t) {
    return Brain::ConvertNoRef(t.fArmature->GetCurrentBrain());
}

std::function<void(RemoteClientTest&)> Push(std::function<voArmatureBrain*()> make) {
    return [make](RemoteClientTest& t) { t.fArmature->PushBrain(make()); };
}

std::string Refused(const char* cls) {
    return std::string(cls) + ": refused from another client on the local avatar";
}

// Kept for the lines the table names.
const std::string kClimb = Refused("voClimbMsg");
const std::string kSwim = Refused("voSwimMsg");
const std::string kRide = Refused("voRideAnimatedPhysMsg");
const std::string kLOS = Refused("voLOSHitMsg");
const std::string kControl = Refused("voControlEventMsg");
const std::string kEnable = Refused("voEnableMsg");
const std::string kSubWorld = Refused("voSubWorldMsg");
const std::string kClothes = Refused("voLoadClothingMsg");
const std::string kLinkDone = Refused("voLinkInDoneMsg");
const std::string kInput = Refused("voAvatarInputStateMsg");
const std::string kTint = Refused("voClothingMsg");

std::vector<Case> Cases() {
    using C = voClimbMsg;
    return {
        {"human climb start", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             return new C(voKey(), t.fArmature->GetKey(), C::kStartClimbing, C::kUp, true);
         },
         [](RemoteClientTest& t) { return std::to_string(t.fArmature->GetBrainCount()); }, kCascade,
         Where::kAvatar, kClimb.c_str()},
        {"human swim start", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             return new voSwimMsg(voKey(), t.fArmature->GetKey(), true, voKey());
         },
         [](RemoteClientTest& t) { return std::to_string(t.fArmature->GetBrainCount()); }, kCarried,
         Where::kAvatar, kSwim.c_str()},
        {"human riding", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             return new voRideAnimatedPhysMsg(voKey(), t.fArmature->GetKey(), true, voKey());
         },
         [](RemoteClientTest& t) { return Str(t.fHuman->GetWalkingStrategy()->IsRiding()); },
         kCascade, Where::kAvatar, kRide.c_str()},
        {"climb enable", Push([] { return new voAvBrainClimb; }),
         [](RemoteClientTest& t) -> voMessage* {
             return new C(voKey(), t.fArmature->GetKey(), C::kEnableClimb, C::kLeft, false);
         },
         [](RemoteClientTest& t) {
             return std::to_string(TopBrain<voAvBrainClimb>(t)->GetAllowedDirections());
         },
         kCascade, Where::kAvatar, kClimb.c_str()},
        {"climb fall-off", Push([] { return new voAvBrainClimb; }),
         [](RemoteClientTest& t) -> voMessage* {
             return new C(voKey(), t.fArmature->GetKey(), C::kFallOff, C::kCenter, true);
         },
         [](RemoteClientTest& t) {
             return std::to_string(TopBrain<voAvBrainClimb>(t)->GetCurMode());
         },
         kCarried, Where::kAvatar, kClimb.c_str()},
        {"climb line of sight", Push([] { return new voAvBrainClimb; }),
         [](RemoteClientTest& t) -> voMessage* {
             auto* hit = new voLOSHitMsg;
             hit->fRequestID = C::kUp;
             return To(hit, t.fArmature->GetKey());
         },
         [](RemoteClientTest& t) {
             return std::to_string(TopBrain<voAvBrainClimb>(t)->GetPhysicallyBlockedDirections());
         },
         kCascade, Where::kAvatar, kLOS.c_str()},
        {"swim end", Push([] { return new voAvBrainSwim; }),
         [](RemoteClientTest& t) -> voMessage* {
             return new voSwimMsg(voKey(), t.fArmature->GetKey(), false, voKey());
         },
         [](RemoteClientTest& t) {
             return std::to_string(int(TopBrain<voAvBrainSwim>(t)->GetMode()));
         },
         kCascade, Where::kAvatar, kSwim.c_str()},
        {"swim surface probe", Push([] { return new voAvBrainSwim; }),
         [](RemoteClientTest& t) -> voMessage* {
             auto* hit = new voLOSHitMsg;
             hit->fRequestID = TopBrain<voAvBrainSwim>(t)->GetSurfaceProbe()->GetRequestID();
             hit->fDistance = 1.f;
             return To(hit, t.fArmature->GetKey());
         },
         [](RemoteClientTest& t) {
             return std::to_string(TopBrain<voAvBrainSwim>(t)->GetSurfaceDistance());
         },
         kCascade, Where::kAvatar, kLOS.c_str()},
        {"ride end", Push([] { return new voAvBrainRideAnimatedPhysical; }),
         [](RemoteClientTest& t) -> voMessage* {
             return new voRideAnimatedPhysMsg(voKey(), t.fArmature->GetKey(), false, voKey());
         },
         [](RemoteClientTest& t) {
             return std::to_string(int(TopBrain<voAvBrainRideAnimatedPhysical>(t)->GetMode()));
         },
         kCascade, Where::kAvatar, kRide.c_str()},
        {"drive toggle", Push([] { return new voAvBrainDrive; }),
         [](RemoteClientTest& t) -> voMessage* {
             auto* ctrl = new voControlEventMsg;
             ctrl->SetControlCode(B_CONTROL_TOGGLE_PHYSICAL);
             ctrl->SetControlActivated(true);
             return To(ctrl, t.fArmature->GetKey());
         },
         [](RemoteClientTest& t) { return Str(TopBrain<voAvBrainDrive>(t) != nullptr); }, kCascade,
         Where::kAvatar, kControl.c_str()},
        {"physics off", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             auto* off = new voEnableMsg;
             off->SetCmd(voEnableMsg::kPhysical);
             off->SetCmd(voEnableMsg::kDisable);
             return To(off, t.fArmature->GetKey());
         },
         [](RemoteClientTest& t) { return Str(t.fArmature->IsPhysicsEnabled()); }, kCascade,
         Where::kAvatar, kEnable.c_str()},
        {"sub-world", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             return new voSubWorldMsg(voKey(), t.fArmature->GetKey(), t.fSpeaker->GetKey());
         },
         [](RemoteClientTest& t) { return Str(bool(t.fArmature->GetController()->GetSubworld())); },
         kCascade, Where::kAvatar, kSubWorld.c_str()},
        {"clothing file", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             return To(new voLoadClothingMsg(voFileName("EveWears")), t.fArmature->GetKey());
         },
         [](RemoteClientTest& t) {
             return t.fOutfit->GetClothingFile().AsString().to_std_string();
         },
         kCarried, Where::kAvatar, kClothes.c_str()},
        {"linked in", nullptr,
         [](RemoteClientTest& t) { return To(new voLinkInDoneMsg, t.fArmature->GetKey()); },
         [](RemoteClientTest& t) { return Str(t.fArmature->IsLinkedIn()); }, kCascade,
         Where::kAvatar, kLinkDone.c_str()},
        {"input state", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             auto* state = new voAvatarInputStateMsg;
             state->SetState(1); // forward
             return To(state, t.fArmature->GetKey());
         },
         [](RemoteClientTest& t) { return Str(t.fArmature->GetInputFlag(B_CONTROL_MOVE_FORWARD)); },
         kCascade, Where::kAvatar, kInput.c_str()},
        {"skin tint", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             auto* tint = new voClothingMsg;
             tint->fCommands = voClothingMsg::kTintSkin;
             tint->fColor = crColorRGBA(0.f, 0.f, 1.f, 1.f);
             return To(tint, t.fOutfit->GetKey());
         },
         [](RemoteClientTest& t) { return std::to_string(t.fOutfit->GetSkinTint().b); }, kCascade,
         Where::kAvatar, kTint.c_str()},
        {"third person", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             auto* cam = new voCameraMsg;
             cam->SetCmd(voCameraMsg::kResponderSetThirdPerson);
             return To(cam, t.fCamera->GetKey());
         },
         [](RemoteClientTest& t) {
             return Str(t.fCamera->HasFlag(voVirtualCam1::kFirstPersonEnabled));
         },
         kCarried, Where::kNet, "voCameraMsg: refused from another client"},
        {"clicking off", nullptr,
         [](RemoteClientTest&) -> voMessage* {
             return new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kDisableClickables);
         },
         [](RemoteClientTest& t) { return Str(t.fInput->IsClickEnabled()); }, kCarried, Where::kNet,
         "voInputIfaceMgrMsg: refused from another client"},
        {"sound", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             auto* play = new voSoundMsg;
             play->SetCmd(voSoundMsg::kPlay);
             play->fIndex = 0;
             return To(play, t.fSpeaker->GetKey());
         },
         [](RemoteClientTest& t) { return std::to_string(t.fAudible->fPlayed.size()); }, kCarried,
         Where::kNet, "voSoundMsg: refused from another client"},
        {"detector", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             auto* act = new voActivatorMsg;
             act->SetTriggerType(voActivatorMsg::kPickedTrigger);
             act->SetSender(t.fDetector);
             act->fPickedObj = t.fLogic->GetKey();
             return To(act, t.fLogic->GetKey());
         },
         [](RemoteClientTest& t) { return Str(t.fActivator->Satisfied()); }, kCarried, Where::kNet,
         "voActivatorMsg: refused from another client"},
        {"link trigger for the local avatar", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             auto* trigger = new voLinkEffectsTriggerMsg;
             trigger->SetLinkKey(t.fAvatar->GetKey());
             return To(trigger, t.fEffects->GetKey());
         },
         [](RemoteClientTest& t) { return std::to_string(t.fEffects->GetNumLinks()); }, kCarried,
         Where::kNet, "Refused a link trigger for the local avatar from another client"},
        {"original-book link carried in", nullptr,
         [](RemoteClientTest& t) -> voMessage* {
             return To(LinkTo("Teledahn", voNetCommon::LinkingRules::kOriginalBook),
                       t.fNet->GetKey());
         },
         CurrentLinkAge, kCarried, Where::kNet,
         "Link refused: another player's link to Teledahn uses linking rule 1"},
    };
}

class RefusedByTheReceiver : public RemoteClientTest, public testing::WithParamInterface<Case> {
protected:
    size_t Lines(Where where, const std::string& part) const {
        return where == Where::kNet ? NetLogLines(part).size() : AvatarLines(part).size();
    }
    size_t AllRefusals() const {
        return NetLogLines("efused").size() + AvatarLines("refused").size();
    }
};

TEST_P(RefusedByTheReceiver, OneLineAndNothingChanges) {
    const Case& c = GetParam();
    if (c.setUp)
        c.setUp(*this);
    const std::string before = c.state(*this);
    const size_t lines = Lines(c.where, c.line);
    const size_t all = AllRefusals();

    voMessage* msg = c.make(*this);
    msg->SetBCastFlag(c.remoteFlags);
    FromHere(msg);
    EXPECT_EQ(c.state(*this), before) << "another player's doing changed this client";
    EXPECT_EQ(Lines(c.where, c.line), lines + 1) << c.line;
    EXPECT_EQ(AllRefusals(), all + 1) << "one line";

    FromHere(c.make(*this));
    EXPECT_NE(c.state(*this), before) << "this client's own message did nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedByTheReceiver, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return CaseTestName(info.param.name);
                         });

// A creature's goals come from the scripts of the client that runs it; a
// goal read from the network (another player's) is refused with one line.
TEST_F(RemoteClientTest, ACreatureTakesNoGoalFromTheNetwork) {
    voSceneObject* so = Object("Creature");
    auto* creature = fMgr->AddLoaded<voArmatureMod>("CreatureArmature");
    LinkModifier(so, creature);
    auto* brain = new voAvBrainCritter;
    creature->PushBrain(brain);
    auto goal = [&] {
        auto* msg = new voAIGoToGoalMsg;
        msg->AddReceiver(creature->GetKey());
        msg->Goal(crPoint3(3, 4, 0));
        msg->AvoidingAvatars(false);
        return msg;
    };
    const size_t lines = AvatarLines("voAIGoToGoalMsg: refused from another client").size();
    voMessage* remote = goal();
    remote->SetBCastFlag(kCarried);
    FromHere(remote);
    EXPECT_EQ(brain->CurrentGoal().fX, 0.f);
    EXPECT_EQ(AvatarLines("voAIGoToGoalMsg: refused from another client").size(), lines + 1);
    FromHere(goal());
    EXPECT_EQ(brain->CurrentGoal().fX, 3.f);
}

// A multistage behaviour whose script runs on one client alone (net force)
// moves every client's copy of the brain through its stages: the local
// player's generic brain follows another client's stage message when it
// speaks for the object the behaviour reports to, and refuses it otherwise.
TEST_F(RemoteClientTest, TheGenericBrainFollowsOnlyTheClientThatDrivesItsBehaviour) {
    const voKey driver = fMgr->AddKey("BehaviourScript");
    voAnimStageVec stages;
    for (const char* anim : {"Enter", "Idle", "Exit"})
        stages.push_back(new voAnimStage(anim, 0));
    auto* brain = new voAvBrainGeneric(std::move(stages), nullptr, nullptr, driver,
                                       voAvBrainGeneric::kExitNormal, 0.f, 0.f,
                                       voAvBrainGeneric::kMoveStandstill);
    fArmature->PushBrain(brain);
    auto gotoStage = [&](const voKey& sender, int32_t stage) {
        return new voAvBrainGenericMsg(sender, fArmature->GetKey(), voAvBrainGenericMsg::kGotoStage,
                                       stage, false, 0.f, false, true, 0.f);
    };
    const std::string refused = Refused("voAvBrainGenericMsg");

    // Through the game server from Eve: a sender that is not the driver.
    FromPlayer(kEve, gotoStage(fEveAvatar, 2));
    EXPECT_EQ(brain->GetCurStageNum(), 0);
    EXPECT_EQ(AvatarLines(refused).size(), 1u);
    FromPlayer(kEve, gotoStage(voKey(), 2));
    EXPECT_EQ(brain->GetCurStageNum(), 0);
    EXPECT_EQ(AvatarLines(refused).size(), 2u);

    // The driver's stage change, from the client that runs its script.
    FromPlayer(kEve, gotoStage(driver, 1));
    EXPECT_EQ(brain->GetCurStageNum(), 1);
    EXPECT_EQ(AvatarLines(refused).size(), 2u);

    // This client's own stage changes, from anyone.
    FromHere(gotoStage(voKey(), 2));
    EXPECT_EQ(brain->GetCurStageNum(), 2);
}

} // namespace
} // namespace test
