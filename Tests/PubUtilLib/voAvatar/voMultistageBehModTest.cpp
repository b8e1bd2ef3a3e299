// The multistage behaviour modifier: the seek and the generic brain a
// trigger sends to the avatar, the stage copies each brain gets, loop-count
// changes of the templates, triggers that must change nothing, and the
// modifier's record.
#include "AvatarTestSupport.h"

#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvTaskSeek.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voTriggerMsg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace avtest;

namespace {

using S = voAnimStage;
using Brain = voAvBrainGeneric;

// A brain that keeps the seek and push-brain messages its avatar receives,
// in order, and takes over every pushed brain.
class CatchBrain : public TestBrain {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* push = voAvPushBrainMsg::ConvertNoRef(msg)) {
            fOrder.push_back("push");
            fPushes.emplace_back(push);
            fBrains.emplace_back(push->GetBrain<Brain>());
            return true;
        }
        if (auto* seek = voAvSeekMsg::ConvertNoRef(msg)) {
            fOrder.push_back("seek");
            fSeeks.emplace_back(seek);
            return true;
        }
        return TestBrain::MsgReceive(msg);
    }
    std::vector<std::string> fOrder;
    std::vector<crRef<voAvSeekMsg>> fSeeks;
    std::vector<crRef<voAvPushBrainMsg>> fPushes;
    std::vector<crRef<Brain>> fBrains;
};

// The human brain with its task queue in view.
class QueueProbe : public voAvBrainHuman {
public:
    std::vector<std::string> Queued() const {
        std::vector<std::string> out;
        if (GetCurrentTask())
            out.push_back(GetCurrentTask()->ClassName());
        for (voAvTask* task : fTaskQueue)
            out.push_back(task->ClassName());
        return out;
    }
};

// Template stages of those names, each with distinct rules.
std::unique_ptr<voAnimStageVec> Stages(const std::vector<std::string>& names) {
    auto out = std::make_unique<voAnimStageVec>();
    for (const std::string& name : names)
        out->push_back(new S(name.c_str(), S::kNotifyAdvance, S::kForwardKey, S::kBackAuto,
                             S::kAdvanceOnMove, S::kRegressAuto,
                             static_cast<int32_t>(out->size()) + 1));
    return out;
}

class MultistageBehModTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        fTarget = MakeObject("LadderTop");
        fMod = fMgr->AddLoaded<voMultistageBehMod>("LadderTopBehavior");
        LinkModifier(fTarget, fMod);
        fArm = AddArmature("Avatar", &fAvatar);
        fBrain = new CatchBrain;
        fArm->PushBrain(fBrain); // the stack owns it
        fLogic = fMgr->AddKey("LadderLogic");
    }
    void TearDown() override {
        fBrain = nullptr;
        fLogic = nullptr;
        ArmatureFixture::TearDown();
    }

    // A notify message from the logic modifier naming the avatar as its
    // picker (null: naming nobody).
    crRef<voNotifyMsg> Notify(const voKey& avatar, bool fromOtherClient = false) {
        crRef<voNotifyMsg> msg(new voNotifyMsg(fLogic, fMod->GetKey()), crStealRef);
        if (avatar)
            msg->AddPickEvent(avatar, fTarget->GetKey(), true, crPoint3(0, 0, 0));
        msg->SetBCastFlag(voMessage::kNetNonLocal, fromOtherClient);
        return msg;
    }
    bool Trigger(const voKey& avatar, bool fromOtherClient = false) {
        return fMod->MsgReceive(Notify(avatar, fromOtherClient).Get());
    }
    bool SetLoops(uint8_t stage, uint8_t loops, bool command = true) {
        crRef<voMultistageModMsg> msg(new voMultistageModMsg(voKey(), fMod->GetKey()), crStealRef);
        msg->SetCommand(voMultistageModMsg::kSetLoopCount, command);
        msg->SetStageNum(stage);
        msg->SetNumLoops(loops);
        return fMod->MsgReceive(msg.Get());
    }
    S* Template(size_t i) const { return (*fMod->GetStages())[i]; }

    std::vector<uint8_t> Write(voCreatable* obj) {
        crRAMStream s;
        obj->Write(&s, fMgr);
        return test::StreamBytes(s);
    }
    void Read(voCreatable* obj, const std::vector<uint8_t>& bytes) {
        crRAMStream s;
        test::Fill(s, bytes);
        obj->Read(&s, fMgr);
    }
    // The single-modifier record with no key and no flags.
    std::vector<uint8_t> Head() { return scenetest::Rec(fMgr).Synched(voKey()).U32(0).Get(); }

    voSceneObject* fTarget = nullptr;
    voMultistageBehMod* fMod = nullptr;
    voSceneObject* fAvatar = nullptr;
    voArmatureMod* fArm = nullptr;
    CatchBrain* fBrain = nullptr;
    voKey fLogic; // the notify messages' sender
};

// A stage name containing "adder" anywhere, in that case, makes a ladder
// brain; the brain plays copies of every template.
TEST_F(MultistageBehModTest, BrainTypeFollowsTheStageNames) {
    const struct {
        std::vector<std::string> names;
        Brain::BrainType type;
    } cases[] = {
        {{"LadderUpOn", "LadderUp", "LadderUpOff"}, Brain::kLadder},
        {{"climbladderup"}, Brain::kLadder},
        {{"Wave", "MaleLadderDown"}, Brain::kLadder},
        {{"LADDERUPON", "LADDERUP", "LADDERUPOFF"}, Brain::kGeneric},
        {{"SitDown", "SitIdle", "SitStand"}, Brain::kGeneric},
        {{"Ladde", "rUp"}, Brain::kGeneric},
        {{}, Brain::kGeneric},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.names.empty() ? "no stages" : k.names[0]);
        fMod->Init(Stages(k.names), false, false, false, nullptr);
        fBrain->fBrains.clear();
        EXPECT_TRUE(Trigger(fAvatar->GetKey()));
        ASSERT_EQ(fBrain->fBrains.size(), 1u);
        const Brain* brain = fBrain->fBrains[0].Get();
        EXPECT_EQ(brain->GetType(), k.type);
        ASSERT_EQ(brain->GetNumStages(), k.names.size());
        for (size_t i = 0; i < k.names.size(); ++i)
            EXPECT_EQ(brain->GetStage(i)->GetAnimName(), k.names[i].c_str());
    }
}

// The avatar is first sent to the modifier's target, then given the brain,
// with every setting as the trigger makes it.
TEST_F(MultistageBehModTest, TriggerSeeksThenPushesTheBrain) {
    for (bool flags : {false, true}) {
        SCOPED_TRACE(flags);
        fMod->Init(Stages({"SitDown", "SitIdle"}), !flags, flags, flags, nullptr);
        fBrain->fOrder.clear();
        fBrain->fSeeks.clear();
        fBrain->fPushes.clear();
        fBrain->fBrains.clear();
        EXPECT_TRUE(Trigger(fAvatar->GetKey()));
        EXPECT_EQ(fBrain->fOrder, (std::vector<std::string>{"seek", "push"}));
        ASSERT_EQ(fBrain->fSeeks.size(), 1u);
        ASSERT_EQ(fBrain->fBrains.size(), 1u);

        const voAvSeekMsg* seek = fBrain->fSeeks[0].Get();
        EXPECT_FALSE(seek->GetSender());
        ASSERT_EQ(seek->GetNumReceivers(), 1u);
        EXPECT_EQ(seek->GetReceiver(0), fArm->GetKey());
        EXPECT_EQ(seek->fSeekPoint, fTarget->GetKey());
        EXPECT_EQ(seek->fDuration, 1.f);
        EXPECT_EQ(seek->fSmartSeek, flags);
        EXPECT_EQ(seek->fAlignType, kAlignHandle);
        EXPECT_TRUE(seek->fAnimName.empty());
        EXPECT_FALSE(seek->fNoSeek);
        EXPECT_EQ(seek->fFlags, voAvSeekMsg::kSeekFlagForce3rdPersonOnStart);
        EXPECT_FALSE(seek->GetFinishCallbackKey());
        EXPECT_FALSE(seek->HasBCastFlag(voMessage::kNetPropagate));

        const voAvPushBrainMsg* push = fBrain->fPushes[0].Get();
        EXPECT_EQ(push->GetSender(), fMod->GetKey());
        ASSERT_EQ(push->GetNumReceivers(), 1u);
        EXPECT_EQ(push->GetReceiver(0), fArm->GetKey());
        EXPECT_EQ(push->GetTask(), nullptr);
        EXPECT_FALSE(push->HasBCastFlag(voMessage::kNetPropagate));

        const Brain* brain = fBrain->fBrains[0].Get();
        EXPECT_EQ(brain->GetMode(), Brain::kEntering);
        EXPECT_EQ(brain->GetRecipient(), fLogic);
        EXPECT_EQ(brain->GetCurStageNum(), 0);
        EXPECT_EQ(brain->GetType(), Brain::kGeneric);
        EXPECT_EQ(brain->GetExitFlags(), static_cast<uint32_t>(Brain::kExitNormal));
        EXPECT_TRUE(brain->GetForward());
        EXPECT_EQ(brain->GetStartMessage(), nullptr);
        EXPECT_EQ(brain->GetEndMessage(), nullptr);
        EXPECT_EQ(brain->GetReverseFBControlsOnRelease(), flags);
        EXPECT_EQ(brain->GetFadeIn(), 6.f);
        EXPECT_EQ(brain->GetFadeOut(), 0.f);
        EXPECT_EQ(brain->GetMoveMode(), Brain::kMoveRelative);
        EXPECT_EQ(brain->GetBodyUsage(), voAGAnim::kBodyUnknown);
    }
}

// A copy has every rule of its template and the template's trigger, also
// one that has gone since; its playing state starts fresh whatever the
// template's.
TEST_F(MultistageBehModTest, CopiesCarryTheRulesAndStartFresh) {
    auto stages = Stages({"LadderUpOn", "LadderUp"});
    auto* other = fMgr->AddLoaded<voMultistageBehMod>("OtherBehavior");
    (*stages)[0]->SetMod(other);
    test::Imp(other->GetKey())->UnRegister(); // the other trigger goes
    S* tmpl = (*stages)[1];
    tmpl->SetAdvanceTo(true, 0);
    tmpl->SetRegressTo(true, 1);
    tmpl->SetReverseOnIdle(true);
    tmpl->SetMod(fMod);
    tmpl->SetLoopValue(2);
    tmpl->SetLocalTime(0.5f);
    tmpl->SetLength(3.f);
    tmpl->SetDone(true);
    fMod->Init(std::move(stages), false, false, false, nullptr);

    EXPECT_TRUE(Trigger(fAvatar->GetKey()));
    ASSERT_EQ(fBrain->fBrains.size(), 1u);
    const S* copy = fBrain->fBrains[0]->GetStage(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, tmpl);
    EXPECT_EQ(copy->GetAnimName(), "LadderUp");
    EXPECT_EQ(copy->GetNotify(), S::kNotifyAdvance);
    EXPECT_EQ(copy->GetForwardType(), S::kForwardKey);
    EXPECT_EQ(copy->GetBackType(), S::kBackAuto);
    EXPECT_EQ(copy->GetAdvanceType(), S::kAdvanceOnMove);
    EXPECT_EQ(copy->GetRegressType(), S::kRegressAuto);
    EXPECT_EQ(copy->GetNumLoops(), 2);
    EXPECT_TRUE(copy->GetDoAdvanceTo());
    EXPECT_EQ(copy->GetAdvanceTo(), 0u);
    EXPECT_TRUE(copy->GetDoRegressTo());
    EXPECT_EQ(copy->GetRegressTo(), 1u);
    EXPECT_TRUE(copy->GetReverseOnIdle());
    EXPECT_EQ(copy->GetMod(), fMod);
    EXPECT_EQ(copy->GetLoopValue(), 0);
    EXPECT_EQ(copy->GetLocalTime(), 0.f);
    EXPECT_EQ(copy->GetLength(), 0.f);
    EXPECT_FALSE(copy->IsDone());
    EXPECT_EQ(fBrain->fBrains[0]->GetStage(0)->GetMod(), other);
}

// Two triggers build two brains with their own copies; a loop count set
// between them reaches only the second.
TEST_F(MultistageBehModTest, EachTriggerGetsItsOwnCopies) {
    fMod->Init(Stages({"LadderUpOn", "LadderUp", "LadderUpOff"}), false, false, false, nullptr);
    EXPECT_TRUE(Trigger(fAvatar->GetKey()));
    EXPECT_TRUE(SetLoops(1, 7));
    EXPECT_TRUE(Trigger(fAvatar->GetKey()));
    ASSERT_EQ(fBrain->fBrains.size(), 2u);
    const Brain* first = fBrain->fBrains[0].Get();
    const Brain* second = fBrain->fBrains[1].Get();
    ASSERT_EQ(first->GetNumStages(), 3u);
    ASSERT_EQ(second->GetNumStages(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(first->GetStage(i), second->GetStage(i));
        EXPECT_NE(first->GetStage(i), Template(i));
        EXPECT_NE(second->GetStage(i), Template(i));
    }
    EXPECT_EQ(first->GetStage(1)->GetNumLoops(), 2);
    EXPECT_EQ(second->GetStage(1)->GetNumLoops(), 7);
    EXPECT_EQ(Template(1)->GetNumLoops(), 7);
    // The other stages stay as they were.
    EXPECT_EQ(second->GetStage(0)->GetNumLoops(), 1);
    EXPECT_EQ(second->GetStage(2)->GetNumLoops(), 3);
}

// The loop count always becomes the new one; the current loop follows only
// when the new count is at least it. Anything else changes nothing.
TEST_F(MultistageBehModTest, SetLoopCount) {
    const struct {
        const char* name;
        uint8_t stage, loops;
        bool command;
        int32_t wantLoops, wantCurrent;
    } cases[] = {
        {"to zero keeps the loop", 0, 0, true, 0, 2},
        {"to five sets both", 0, 5, true, 5, 5},
        {"to the current loop sets both", 0, 2, true, 2, 2},
        {"to one keeps the loop", 0, 1, true, 1, 2},
        {"past the last stage", 1, 5, true, 9, 2},
        {"the highest stage number", 255, 5, true, 9, 2},
        {"without the command bit", 0, 5, false, 9, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fMod->Init(Stages({"Climb"}), false, false, false, nullptr);
        Template(0)->SetNumLoops(9);
        Template(0)->SetLoopValue(2);
        EXPECT_TRUE(SetLoops(k.stage, k.loops, k.command));
        EXPECT_EQ(Template(0)->GetNumLoops(), k.wantLoops);
        EXPECT_EQ(Template(0)->GetLoopValue(), k.wantCurrent);
    }
    // Without a list there is nothing to change.
    fMod->Init(nullptr, false, false, false, nullptr);
    EXPECT_TRUE(SetLoops(0, 5));
    EXPECT_EQ(fMod->GetStages(), nullptr);
}

// A trigger that cannot reach an armature and a seek point, or that another
// client relayed for the local player, is taken and sends nothing.
TEST_F(MultistageBehModTest, TriggersThatChangeNothing) {
    test::NetAppScope net;
    net->fLocalPlayer = fAvatar->GetKey();
    voSceneObject* plain = MakeObject("NoArmature");
    auto* unloaded = fMgr->AddLoaded<voSceneObject>("Unloaded");
    const voKey unloadedKey = unloaded->GetKey();
    test::Imp(unloadedKey)->UnRegister(); // the key stays, its object goes

    fMod->Init(Stages({"LadderUp"}), false, false, false, nullptr);
    const struct {
        const char* name;
        voKey avatar;
        bool fromOtherClient;
    } cases[] = {
        {"no avatar", voKey(), false},
        {"not loaded", unloadedKey, false},
        {"no armature", plain->GetKey(), false},
        {"the local player from another client", fAvatar->GetKey(), true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(Trigger(k.avatar, k.fromOtherClient));
    }
    EXPECT_TRUE(fBrain->fOrder.empty());

    // No stage list, or no seek point.
    fMod->Init(nullptr, false, false, false, nullptr);
    EXPECT_TRUE(Trigger(fAvatar->GetKey()));
    crRef<voMultistageBehMod> loose(
        new voMultistageBehMod(Stages({"LadderUp"}), false, false, false, nullptr), crStealRef);
    EXPECT_TRUE(loose->MsgReceive(Notify(fAvatar->GetKey()).Get()));
    EXPECT_TRUE(fBrain->fOrder.empty());

    // The same trigger from this client acts.
    fMod->Init(Stages({"LadderUp"}), false, false, false, nullptr);
    EXPECT_TRUE(Trigger(fAvatar->GetKey()));
    EXPECT_EQ(fBrain->fOrder, (std::vector<std::string>{"seek", "push"}));
}

// Another client's trigger for its own player moves this client's copy of
// that avatar.
TEST_F(MultistageBehModTest, OtherClientsTriggerMovesItsOwnAvatar) {
    test::NetAppScope net;
    net->fLocalPlayer = MakeObject("LocalPlayer")->GetKey();
    fMod->Init(Stages({"LadderUp"}), false, false, false, nullptr);
    EXPECT_TRUE(Trigger(fAvatar->GetKey(), true));
    EXPECT_EQ(fBrain->fOrder, (std::vector<std::string>{"seek", "push"}));
}

// The pushed brain plays its copies on the avatar: a stage's notification
// goes to whoever triggered, in the trigger's name, over the network as the
// trigger's flags say when it goes.
TEST_F(MultistageBehModTest, PushedBrainNotifiesInTheTriggersName) {
    test::NetAppScope net;
    DoorClip("MaleClimb", "Door");
    auto* logic = fMgr->AddLoaded<test::RecordingReceiver>("ClimbLogic");
    std::vector<crRef<voNotifyMsg>> heard;
    logic->fOnReceive = [&heard](voMessage* msg) {
        if (auto* notify = voNotifyMsg::ConvertNoRef(msg))
            heard.emplace_back(notify);
    };
    auto stages = std::make_unique<voAnimStageVec>();
    stages->push_back(new S("Climb", S::kNotifyEnter));
    stages->back()->SetMod(fMod); // as a read record does
    fMod->Init(std::move(stages), false, false, false, nullptr);

    crRef<voNotifyMsg> click(new voNotifyMsg(logic->GetKey(), fMod->GetKey()), crStealRef);
    click->AddPickEvent(fAvatar->GetKey(), fTarget->GetKey(), true, crPoint3(0, 0, 0));
    EXPECT_TRUE(fMod->MsgReceive(click.Get()));
    ASSERT_EQ(fBrain->fBrains.size(), 1u);
    Brain* brain = fBrain->fBrains[0].Get();
    brain->Ref(); // one for the stack
    fArm->PushBrain(brain);
    fMod->SetNetProp(false); // after the trigger: read as the notification goes
    fMod->SetNetForce(true);

    for (int frame = 0; frame < 10 && heard.empty(); ++frame)
        ASSERT_TRUE(brain->Apply(fClock.Advance(0.1), 0.1f));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]->GetSender(), fMod->GetKey());
    EXPECT_EQ(heard[0]->GetAvatarKey(), fAvatar->GetKey());
    EXPECT_FALSE(heard[0]->HasBCastFlag(voMessage::kNetPropagate));
    EXPECT_TRUE(heard[0]->HasBCastFlag(voMessage::kNetForce));
    logic->fOnReceive = nullptr; // heard goes before the receiver
}

// Through the avatar's human brain a trigger queues the seek (walking for
// a smart seek) and then the brain.
TEST_F(MultistageBehModTest, HumanBrainQueuesSeekAndBrain) {
    voSceneObject* so = nullptr;
    voArmatureMod* arm = AddArmature("Walker", &so);
    auto* human = new QueueProbe;
    arm->PushBrain(human); // the stack owns it
    const struct {
        bool smart;
        std::vector<std::string> tasks;
    } cases[] = {{false, {"voAvSeekTask", "voAvTaskBrain"}},
                 {true, {"voAvTaskSeek", "voAvTaskBrain"}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.smart);
        human->LeaveAge(); // empties the queue
        fMod->Init(Stages({"SitDown"}), false, k.smart, false, nullptr);
        EXPECT_TRUE(Trigger(so->GetKey()));
        EXPECT_EQ(human->Queued(), k.tasks);
    }
}

// Other messages go to the modifier base: an evaluation is taken.
TEST_F(MultistageBehModTest, OtherMessagesGoToTheBase) {
    crRef<voEvalMsg> eval(new voEvalMsg, crStealRef);
    EXPECT_TRUE(fMod->MsgReceive(eval.Get()));
    EXPECT_TRUE(fMod->IEval(0.0, 0.f, 0));
    EXPECT_TRUE(fBrain->fOrder.empty());
}

// Init takes the list and the flags; receivers are copied only when given.
// The network flags are not part of Init and keep their defaults.
TEST_F(MultistageBehModTest, InitKeepsReceiversUnlessGiven) {
    const std::vector<voKey> receivers{fLogic, fTarget->GetKey()};
    crRef<voMultistageBehMod> mod(
        new voMultistageBehMod(Stages({"A", "B"}), true, true, true, &receivers), crStealRef);
    ASSERT_NE(mod->GetStages(), nullptr);
    EXPECT_EQ(mod->GetStages()->size(), 2u);
    EXPECT_TRUE(mod->GetFreezePhys());
    EXPECT_TRUE(mod->GetSmartSeek());
    EXPECT_TRUE(mod->GetReverseFBControlsOnRelease());
    EXPECT_EQ(mod->GetReceivers(), receivers);
    EXPECT_TRUE(mod->NetProp());
    EXPECT_FALSE(mod->NetForce());

    mod->Init(Stages({"C"}), false, false, false, nullptr);
    EXPECT_EQ(mod->GetStages()->size(), 1u);
    EXPECT_FALSE(mod->GetFreezePhys());
    EXPECT_EQ(mod->GetReceivers(), receivers);
    const std::vector<voKey> none;
    mod->Init(nullptr, false, false, false, &none);
    EXPECT_EQ(mod->GetStages(), nullptr);
    EXPECT_TRUE(mod->GetReceivers().empty());
}

// The record field by field: flag bytes read as true whatever their
// non-zero value and write back as 1; each stage read points at the
// modifier; the network flags are not stored.
TEST_F(MultistageBehModTest, RecordRoundTrip) {
    const auto stage = [](test::ExpectedBytes& b, const char* name, uint32_t loops) {
        b.Safe(name).U8(S::kNotifyEnter).U32(S::kForwardAuto).U32(S::kBackNone);
        b.U32(S::kAdvanceAuto).U32(S::kRegressNone).U32(loops);
        b.U8(1).U32(2).U8(0).U32(0);
    };
    const auto record = [&](uint8_t freeze, uint8_t smart, uint8_t reverse) {
        test::ExpectedBytes b;
        b.Raw(Head()).U8(freeze).U8(smart).U8(reverse).U32(2);
        stage(b, "LadderUpOn", 0);
        stage(b, "LadderUp", 0xFFFFFFFF);
        b.U32(2).Raw(scenetest::Rec(fMgr).Key(fLogic).Key(voKey()).Get());
        return b.Get();
    };
    const struct {
        uint8_t freeze, smart, reverse;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 7, 0}, {0, 0, 0x80}, {0xFF, 2, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.freeze) << int(k.smart) << int(k.reverse));
        crRef<voMultistageBehMod> mod(new voMultistageBehMod, crStealRef);
        mod->SetNetProp(false);
        mod->SetNetForce(true);
        Read(mod.Get(), record(k.freeze, k.smart, k.reverse));
        EXPECT_EQ(mod->GetFreezePhys(), k.freeze != 0);
        EXPECT_EQ(mod->GetSmartSeek(), k.smart != 0);
        EXPECT_EQ(mod->GetReverseFBControlsOnRelease(), k.reverse != 0);
        ASSERT_NE(mod->GetStages(), nullptr);
        ASSERT_EQ(mod->GetStages()->size(), 2u);
        for (const S* s : *mod->GetStages())
            EXPECT_EQ(s->GetMod(), mod.Get());
        EXPECT_EQ((*mod->GetStages())[1]->GetNumLoops(), -1);
        EXPECT_EQ((*mod->GetStages())[1]->GetAdvanceTo(), 2u);
        EXPECT_EQ(mod->GetReceivers(), (std::vector<voKey>{fLogic, voKey()}));
        EXPECT_EQ(Write(mod.Get()), record(k.freeze ? 1 : 0, k.smart ? 1 : 0, k.reverse ? 1 : 0));
        EXPECT_FALSE(mod->NetProp());
        EXPECT_TRUE(mod->NetForce());
    }
}

// Zero stages and zero receivers read back as empty lists, not as none; a
// modifier without a list writes a count of 0.
TEST_F(MultistageBehModTest, EmptyListsReadBackEmpty) {
    const std::vector<uint8_t> empty =
        test::ExpectedBytes().Raw(Head()).U8(0).U8(0).U8(0).U32(0).U32(0).Get();
    crRef<voMultistageBehMod> none(new voMultistageBehMod, crStealRef);
    EXPECT_EQ(none->GetStages(), nullptr);
    EXPECT_EQ(Write(none.Get()), empty);

    const std::vector<voKey> receivers{fLogic};
    crRef<voMultistageBehMod> mod(
        new voMultistageBehMod(Stages({"Old"}), false, false, false, &receivers), crStealRef);
    Read(mod.Get(), empty);
    ASSERT_NE(mod->GetStages(), nullptr);
    EXPECT_TRUE(mod->GetStages()->empty());
    EXPECT_TRUE(mod->GetReceivers().empty());
    EXPECT_EQ(Write(mod.Get()), empty);
}

// Counts beyond what the record holds (also those negative as signed
// numbers), a stage the stage reader refuses, and a record cut anywhere
// after the modifier part are refused: the modifier keeps no stages and
// its flags and receivers as they were.
TEST_F(MultistageBehModTest, BadRecordsAreRefused) {
    test::ExpectedBytes one;
    one.Safe("LadderUp").U8(0).U32(0).U32(0).U32(0).U32(0).U32(0).U8(0).U32(0).U8(0).U32(0);
    const std::vector<uint8_t> stageBytes = one.Get();
    const auto withStages = [&](uint32_t count, const std::vector<uint8_t>& stages) {
        return test::ExpectedBytes().Raw(Head()).U8(1).U8(1).U8(1).U32(count).Raw(stages);
    };
    test::ExpectedBytes badRule;
    badRule.Safe("X").U8(0).U32(S::kForwardMax).U32(0).U32(0).U32(0).U32(0);
    badRule.U8(0).U32(0).U8(0).U32(0);

    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"stage count negative", withStages(0x80000000u, stageBytes).U32(0).Get()},
        {"stage count all ones", withStages(0xFFFFFFFFu, stageBytes).U32(0).Get()},
        {"stage count past the end", withStages(1000, stageBytes).U32(0).Get()},
        {"receiver count negative", withStages(1, stageBytes).U32(0x80000000u).Get()},
        {"receiver count past the end", withStages(1, stageBytes).U32(40).U8(0).Get()},
        {"stage with an unknown rule", withStages(1, badRule.Get()).U32(0).Get()},
    };
    const std::vector<uint8_t> full = withStages(1, stageBytes).U32(1).U8(0).Get();
    for (size_t cut = Head().size(); cut < full.size(); ++cut)
        cases.emplace_back("cut at " + std::to_string(cut),
                           std::vector<uint8_t>(full.begin(), full.begin() + cut));

    const std::vector<voKey> receivers{fLogic};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        crRef<voMultistageBehMod> mod(
            new voMultistageBehMod(Stages({"Old"}), false, false, false, &receivers), crStealRef);
        Read(mod.Get(), bytes);
        EXPECT_EQ(mod->GetStages(), nullptr);
        EXPECT_FALSE(mod->GetFreezePhys());
        EXPECT_FALSE(mod->GetSmartSeek());
        EXPECT_EQ(mod->GetReceivers(), receivers);
    }
    // The whole record reads.
    crRef<voMultistageBehMod> mod(new voMultistageBehMod, crStealRef);
    Read(mod.Get(), full);
    ASSERT_NE(mod->GetStages(), nullptr);
    EXPECT_EQ(mod->GetStages()->size(), 1u);
    EXPECT_EQ(mod->GetReceivers().size(), 1u);
}

// Through the factory and the resource manager's creatable stream.
TEST_F(MultistageBehModTest, CreatableRoundTrip) {
    crRef<voMultistageBehMod> mod(
        new voMultistageBehMod(Stages({"LadderUpOn", "LadderUp"}), true, false, true, nullptr),
        crStealRef);
    crRAMStream out;
    fMgr->WriteCreatable(&out, mod.Get());
    out.Rewind();
    voCreatable* cre = fMgr->ReadCreatable(&out);
    ASSERT_NE(cre, nullptr);
    crRef<voMultistageBehMod> back(voMultistageBehMod::ConvertNoRef(cre), crStealRef);
    ASSERT_NE(back.Get(), nullptr);
    EXPECT_EQ(back->ClassIndex(), 0x00C1);
    ASSERT_NE(back->GetStages(), nullptr);
    EXPECT_EQ(back->GetStages()->size(), 2u);
    EXPECT_TRUE(back->GetFreezePhys());
    EXPECT_TRUE(back->GetReverseFBControlsOnRelease());
}

} // namespace
