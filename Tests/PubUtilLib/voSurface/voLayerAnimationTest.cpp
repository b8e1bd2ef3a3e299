// Animated layers: records, channel ownership, the evaluation step, the
// link fade and the layer driven by an age state variable.

#include "LayerAnimTestSupport.h"

#include "vnMessage/voSDLNotificationMsg.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voLinkEffectsMgr.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voSDL/voSimpleStateVariable.h"

#include <cmath>

namespace {

using namespace layeranimtest;

class LayerAnimationTest : public LayerAnimFixture {};

TEST_F(LayerAnimationTest, ARecordClaimsTheChannelsOfItsControllers) {
    auto* anim = fMgr->AddLoaded<voLayerAnimation>("Glow");
    anim->SetOpacityCtl(ScalarTrack({{0.f, 50.f}, {2.f, 50.f}}));
    anim->SetAmbientColorCtl(nullptr);
    anim->GetTimeConvert().SetFlags(voAnimTimeConvert::kStopped);

    voLayerAnimation* read = Reload(anim);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetOwnedChannels(), uint32_t{voLayerInterface::kOpacity});
    EXPECT_NE(read->GetOpacityCtl(), nullptr);
    EXPECT_EQ(read->GetAmbientColorCtl(), nullptr);
    EXPECT_FLOAT_EQ(read->GetLength(), 2.f);
    // The read ends with an evaluation: an opacity key of 50 shows 0.5.
    EXPECT_FLOAT_EQ(read->GetOpacity(), 0.5f);
    // And with a glue of the layer's own.
    ASSERT_NE(read->GetSDLModifier(), nullptr);
    EXPECT_EQ(read->GetSDLModifier()->GetLayerAnimation(), read);
    EXPECT_EQ(read->GetSDLModifier()->GetStateOwnerKey(), read->GetKey());
    ASSERT_NE(read->GetSDLModifier()->GetStateCache(), nullptr);
    EXPECT_EQ(read->GetSDLModifier()->GetStateCache()->GetDescriptor(), Find("Layer"));

    // The written record reads back to the same bytes.
    const std::vector<uint8_t> bytes = Record(read);
    voLayerAnimation* again = Reload(read);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Record(again), bytes);
}

TEST_F(LayerAnimationTest, AnEntryThatIsNotAControllerLeavesItsChannelUnowned) {
    auto* anim = fMgr->AddLoaded<voLayerAnimation>("Odd");
    // A time converter where the opacity controller belongs.
    crRAMStream s;
    anim->voLayerInterface::Write(&s, fMgr);
    auto* notCtl = new voAnimTimeConvert;
    for (int i = 0; i < 6; ++i)
        fMgr->WriteCreatable(&s, i == 4 ? notCtl : nullptr);
    notCtl->UnRef();
    anim->GetTimeConvert().Write(&s, fMgr);
    fMgr->SetRecord(anim->GetKey(), test::StreamBytes(s),
                    test::TestResMgr::FactoryMaker(voLayerAnimation::Index()));
    voKey key = anim->GetKey();
    test::Imp(key)->UnRegister();
    ASSERT_TRUE(fMgr->Load(key));
    auto* read = voLayerAnimation::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetOpacityCtl(), nullptr);
    EXPECT_EQ(read->GetOwnedChannels(), 0u);
    EXPECT_EQ(read->GetLength(), 0.f);
}

TEST_F(LayerAnimationTest, EvaluationComputesOwnedChannelsOncePerTime) {
    voLayer* base = MakeLayer("Base");
    base->SetOpacity(0.3f);
    base->SetPreshadeColor(crColorRGBA(0.1f, 0.2f, 0.3f, 1.f));
    auto* anim = fMgr->AddLoaded<voLayerAnimation>("Anim");
    anim->SetOpacityCtl(ScalarTrack({{0.f, 0.f}, {1.f, 100.f}}));
    anim->GetTimeConvert().SetEnd(1.f);
    anim->Attach(base);

    struct Step {
        double secs;
        uint32_t ignore;
        uint32_t dirty;
    };
    // The converter runs from its start at world time 0.
    const Step steps[] = {
        {0.25, 0, voLayerInterface::kOpacity},
        {0.25, 0, 0},                         // same world time: only the underlay's bits
        {0.5, voLayerInterface::kOpacity, 0}, // ignored: not recomputed, not reported
        {0.75, 0, voLayerInterface::kOpacity},
    };
    anim->GetTimeConvert().Start(0.0);
    float shown = -1.f;
    for (const Step& step : steps) {
        const float before = anim->GetOpacity();
        EXPECT_EQ(anim->Eval(step.secs, 0, step.ignore), step.dirty) << step.secs;
        if (step.dirty == 0) {
            EXPECT_EQ(anim->GetOpacity(), before) << step.secs;
        } else {
            shown = anim->GetOpacity();
            EXPECT_NEAR(shown, step.secs, 1e-4) << step.secs;
        }
    }
    EXPECT_NEAR(shown, 0.75f, 1e-4);
    // Channels the animation does not own show the underlay's values.
    EXPECT_EQ(anim->GetPreshadeColor(), base->GetPreshadeColor());
    EXPECT_FLOAT_EQ(base->GetOpacity(), 0.3f);
}

TEST_F(LayerAnimationTest, PassThroughCopiesTheUnderlayOrNothingWithoutOne) {
    for (bool withUnderlay : {true, false}) {
        auto* made = fMgr->AddLoaded<voLayerAnimation>(withUnderlay ? "Over" : "Alone");
        made->SetOpacityCtl(ScalarTrack({{0.f, 80.f}, {1.f, 80.f}}));
        voLayerAnimation* anim = Reload(made); // with its glue
        ASSERT_NE(anim, nullptr);
        EXPECT_FLOAT_EQ(anim->GetOpacity(), 0.8f);

        voLayer* base = nullptr;
        if (withUnderlay) {
            base = MakeLayer("Under");
            base->SetOpacity(0.25f);
            anim->Attach(base);
            // The layer below claims the opacity: this one passes it
            // through once.
            base->ClaimChannels(voLayerInterface::kOpacity);
        } else {
            // Without a layer below, only a received state can ask for it.
            auto* rec = new voStateDataRecord("Layer");
            rec->FindVar("passThruChannels")->Set(static_cast<int>(voLayerInterface::kOpacity));
            auto* msg = new voSDLModifierStateMsg("Layer", voSDLModifierMsg::kRecv);
            msg->SetState(rec, true);
            msg->SetTimeStamp(0);
            msg->Send(anim->GetKey());
        }
        ASSERT_EQ(anim->GetPassThruChannels(), uint32_t{voLayerInterface::kOpacity});

        // Passed through: the underlay's value, or, without one, nothing is
        // copied and the channel keeps its value.
        EXPECT_EQ(anim->Eval(100.0, 0, 0), 0u) << withUnderlay;
        EXPECT_FLOAT_EQ(anim->GetOpacity(), base ? 0.25f : 0.8f) << withUnderlay;
        EXPECT_EQ(anim->GetPassThruChannels(), 0u) << "cleared after each evaluation";
    }
}

TEST_F(LayerAnimationTest, AnAnimationCommandClaimsTheChannelsAndRecomputes) {
    voLayer* base = MakeLayer("Base");
    auto* anim = fMgr->AddLoaded<voLayerAnimation>("Anim");
    auto* over = fMgr->AddLoaded<voLayerAnimation>("Over");
    anim->SetOpacityCtl(ScalarTrack({{0.f, 0.f}, {1.f, 100.f}}));
    over->SetRuntimeColorCtl(nullptr);
    anim->Attach(base);
    over->Attach(anim);
    anim->GetTimeConvert().SetEnd(1.f);
    anim->GetTimeConvert().SetFlags(voAnimTimeConvert::kStopped);

    crRef<voAnimCmdMsg> cmd(new voAnimCmdMsg, crStealRef);
    cmd->SetCmd(voAnimCmdMsg::kGoToBegin);
    EXPECT_TRUE(anim->MsgReceive(cmd.Get()));
    EXPECT_EQ(over->GetPassThruChannels() & voLayerInterface::kOpacity,
              uint32_t{voLayerInterface::kOpacity})
        << "the layer above passes the driven channel through";
    EXPECT_EQ(anim->GetPassThruChannels(), 0u);
    EXPECT_EQ(anim->Eval(5.0, 0, 0), uint32_t{voLayerInterface::kOpacity});
}

// ---------------------------------------------------------------------------
// Link fades

class LinkAnimationTest : public LayerAnimFixture {
protected:
    void SetUp() override {
        LayerAnimFixture::SetUp();
        fAvatar = fMgr->AddLoaded<test::RecordingReceiver>("Avatar");
        fLink = fMgr->AddLoaded<voLayerLinkAnimation>("Fade");
        fLink->SetOpacityCtl(ScalarTrack({{0.f, 0.f}, {1.f, 100.f}}));
        fLink->SetLinkKey(fAvatar->GetKey());
        fLink->GetTimeConvert().SetEnd(1.f);
        fLink->GetTimeConvert().SetFlags(voAnimTimeConvert::kStopped);
    }

    void CameraFade(bool out) {
        crRef<voCameraTargetFadeMsg> msg(new voCameraTargetFadeMsg, crStealRef);
        msg->SetSubjectKey(fAvatar->GetKey());
        msg->SetFadeOut(out);
        EXPECT_TRUE(fLink->MsgReceive(msg.Get()));
    }

    size_t OpacityCallbacks() const { return fAvatar->Count(voAvatarOpacityCallbackMsg::Index()); }

    test::RecordingReceiver* fAvatar = nullptr;
    voLayerLinkAnimation* fLink = nullptr;
};

TEST_F(LinkAnimationTest, ACameraFadeClimbsAtRateTenAndStopsAtTheLength) {
    const double t0 = crTimer::GetSysSeconds();
    CameraFade(true); // evaluates the chain now: the next step counts from t0
    ASSERT_EQ(fLink->GetFadeFlags(), voLayerLinkAnimation::kFadeCamera);
    const size_t atStart = OpacityCallbacks();

    struct Step {
        double dt;
        float time;
    };
    const Step steps[] = {{0.0625, 0.625f}, {0.125, 1.f}, {0.25, 1.f}};
    for (const Step& step : steps) {
        fLink->Eval(t0 + step.dt, 0, 0);
        EXPECT_NEAR(fLink->GetTimeConvert().CurrentAnimTime(), step.time, 1e-5) << step.dt;
        EXPECT_NEAR(fLink->GetOpacity(), step.time, 1e-4) << step.dt;
    }
    EXPECT_EQ(OpacityCallbacks(), atStart + 1) << "only the step that started from 0";

    // Fading back in: rate 10 down to 0, one more callback at the end.
    CameraFade(false);
    EXPECT_EQ(fLink->GetFadeFlags(), 0);
    fLink->Eval(t0 + 0.0625, 0, 0);
    EXPECT_NEAR(fLink->GetTimeConvert().CurrentAnimTime(), 0.375f, 1e-5);
    fLink->Eval(t0 + 0.125, 0, 0);
    EXPECT_EQ(fLink->GetTimeConvert().CurrentAnimTime(), 0.f);
    EXPECT_EQ(OpacityCallbacks(), atStart + 2);
}

TEST_F(LinkAnimationTest, GoalsAndRatesFollowTheFirstReason) {
    struct Case {
        uint8_t flag;
        float afterTenth; // animation time 0.1 s after the fade began
    };
    const Case cases[] = {
        {voLayerLinkAnimation::kFadeLinking, 0.1f}, // rate 1 to the length
        {voLayerLinkAnimation::kFadeCamera, 1.f},   // rate 10 to the length
        {voLayerLinkAnimation::kFadeIFace, 0.4f},   // rate 10 to 0.4 of it
        {voLayerLinkAnimation::kFadeQSA, 0.4f},
        {voLayerLinkAnimation::kFadeLinkPrep, 1.f}, // jumps to the length
    };
    for (const Case& c : cases) {
        auto* layer = fMgr->AddLoaded<voLayerLinkAnimation>("Case");
        layer->SetOpacityCtl(ScalarTrack({{0.f, 0.f}, {1.f, 100.f}}));
        layer->GetTimeConvert().SetEnd(1.f);
        const double t0 = crTimer::GetSysSeconds();
        layer->SetFadeFlag(c.flag, true);
        layer->Eval(t0 + 0.1, 0, 0);
        EXPECT_NEAR(layer->GetTimeConvert().CurrentAnimTime(), c.afterTenth, 1e-5) << int(c.flag);
    }
}

TEST_F(LinkAnimationTest, InterfaceFadesAreIgnoredWhileDisabled) {
    auto iface = [&](bool enable, bool disable, bool out) {
        crRef<voIfaceFadeAvatarMsg> msg(new voIfaceFadeAvatarMsg, crStealRef);
        msg->SetSubjectKey(fAvatar->GetKey());
        if (enable)
            msg->Enable();
        if (disable)
            msg->Disable();
        msg->SetFadeOut(out);
        EXPECT_TRUE(fLink->MsgReceive(msg.Get()));
    };
    iface(false, false, true);
    EXPECT_EQ(fLink->GetFadeFlags(), voLayerLinkAnimation::kFadeIFace);
    iface(false, true, false); // disable: the fade goes
    EXPECT_EQ(fLink->GetFadeFlags(), 0);
    iface(false, false, true); // ignored while disabled
    EXPECT_EQ(fLink->GetFadeFlags(), 0);
    iface(true, false, false);
    iface(false, false, true);
    EXPECT_EQ(fLink->GetFadeFlags(), voLayerLinkAnimation::kFadeIFace);

    // Messages about another avatar change nothing.
    crRef<voCameraTargetFadeMsg> other(new voCameraTargetFadeMsg, crStealRef);
    other->SetSubjectKey(fMgr->AddKey("Someone"));
    other->SetFadeOut(true);
    EXPECT_TRUE(fLink->MsgReceive(other.Get()));
    EXPECT_EQ(fLink->GetFadeFlags(), voLayerLinkAnimation::kFadeIFace);
}

constexpr uint16_t TestLinkMgrIDX = 0x0522;

// A link-effects manager with one link under way.
class TestLinkMgr : public voLinkEffectsMgr {
    VO_CREATABLE(TestLinkMgr, voLinkEffectsMgr)
public:
    voLinkEffectsTriggerMsg* IFindLinkTriggerMsg(const voKey& linkKey) override {
        return linkKey == fTrigger->GetLinkKey() ? fTrigger.Get() : nullptr;
    }
    crRef<voLinkEffectsTriggerMsg> fTrigger{new voLinkEffectsTriggerMsg, crStealRef};
};

TEST_F(LinkAnimationTest, LinkMessagesSetTheFadeAndCountTheEffectIn) {
    auto* linkMgr = fMgr->AddLoaded<TestLinkMgr>("LinkMgr");
    linkMgr->fTrigger->SetLinkKey(fAvatar->GetKey());
    auto* stranger = fMgr->AddLoaded<test::RecordingReceiver>("Stranger");

    struct Case {
        bool ours;          // the message names this layer's avatar
        bool fromManager;   // sent by the link-effects manager (else by another object)
        uint32_t linkFlags; // voLinkEffectBCMsg bits
        uint8_t fades;      // the fade reasons afterwards
        int effects;        // the trigger's effect count afterwards
    };
    const Case cases[] = {
        {true, true, voLinkEffectBCMsg::kLeavingAge | voLinkEffectBCMsg::kSendCallback,
         voLayerLinkAnimation::kFadeLinking, 1},
        {true, true, voLinkEffectBCMsg::kLeavingAge, voLayerLinkAnimation::kFadeLinking, 1},
        {true, false, voLinkEffectBCMsg::kSendCallback, 0, 1}, // not a manager: fades only
        {true, true, voLinkEffectBCMsg::kSendCallback, 0, 2},  // arriving: no linking fade
        {false, true, voLinkEffectBCMsg::kLeavingAge | voLinkEffectBCMsg::kSendCallback, 0, 2},
    };
    for (const Case& c : cases) {
        // Every case starts in the preparation fade.
        crRef<voLinkEffectPrepBCMsg> prep(new voLinkEffectPrepBCMsg, crStealRef);
        prep->fLinkKey = fAvatar->GetKey();
        EXPECT_TRUE(fLink->MsgReceive(prep.Get()));
        ASSERT_NE(fLink->GetFadeFlags() & voLayerLinkAnimation::kFadeLinkPrep, 0);

        crRef<voLinkEffectBCMsg> link(new voLinkEffectBCMsg, crStealRef);
        link->fLinkKey = c.ours ? fAvatar->GetKey() : stranger->GetKey();
        link->SetLinkFlag(c.linkFlags);
        link->SetSender(c.fromManager ? linkMgr->GetKey() : stranger->GetKey());
        EXPECT_TRUE(fLink->MsgReceive(link.Get()));
        const uint8_t expected =
            c.ours ? c.fades : uint8_t(c.fades | voLayerLinkAnimation::kFadeLinkPrep);
        EXPECT_EQ(fLink->GetFadeFlags(), expected) << c.linkFlags;
        EXPECT_EQ(linkMgr->fTrigger->fEffects, c.effects) << c.linkFlags;
        if (!c.ours)
            fLink->SetFadeFlag(voLayerLinkAnimation::kFadeLinkPrep, false);
    }
}

TEST_F(LinkAnimationTest, TheRecordKeepsTheLinkKeyAndLeavingFlag) {
    fLink->SetLeavingAge(false);
    voLayerLinkAnimation* read = Reload(fLink);
    fLink = nullptr;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetLinkKey(), fAvatar->GetKey());
    EXPECT_FALSE(read->GetLeavingAge());
    EXPECT_FALSE(read->DirtySynchState("Layer", 0)) << "a link fade never sends state";
}

// ---------------------------------------------------------------------------
// A layer positioned by an age state variable

constexpr uint16_t AgeGlueIDX = 0x0521;

const char* const kAgeText = R"(
STATEDESC Garden
{
    VERSION 1
    VAR float doorPos[1]
}
)";

class AgeGlue : public voSDLModifier {
    VO_CREATABLE(AgeGlue, voSDLModifier)
public:
    const char* GetSDLName() const override { return "Garden"; }

protected:
    void IPutCurrentStateIn(voStateDataRecord*) override {}
    void ISetCurrentStateFrom(const voStateDataRecord*) override {}
};

TEST_F(LayerAnimationTest, AStateDrivenLayerFollowsAFloatOfTheAgeRecord) {
    Parse(kAgeText, "garden.sdl");
    crRef<AgeGlue> age(new AgeGlue, crStealRef);
    age->AddTarget(nullptr);
    voSimpleStateVariable* door = age->GetStateCache()->FindVar("doorPos");
    door->Set(0.5f);
    fApp->fAgeSDLModifier = age.Get();

    auto* anim = fMgr->AddLoaded<voLayerSDLAnimation>("Door");
    anim->SetOpacityCtl(ScalarTrack({{0.f, 0.f}, {2.f, 100.f}}));
    anim->SetVarName("DOORPOS");
    EXPECT_EQ(anim->Eval(1.0, 0, 0), uint32_t{voLayerInterface::kOpacity});
    EXPECT_NEAR(anim->GetOpacity(), 0.5f, 1e-4) << "0.5 of a 2 s track";
    ASSERT_EQ(door->GetChangeNotifiers().size(), 1u);
    EXPECT_EQ(door->GetChangeNotifiers()[0].fKeys, std::vector<voKey>{anim->GetKey()});

    // A change notice evaluates the chain at once, which shows the new
    // value; a later frame at that value computes nothing.
    door->Set(1.f);
    EXPECT_NEAR(anim->GetOpacity(), 0.5f, 1e-4);
    crRef<voSDLNotificationMsg> notice(new voSDLNotificationMsg, crStealRef);
    EXPECT_TRUE(anim->MsgReceive(notice.Get()));
    EXPECT_NEAR(anim->GetOpacity(), 1.f, 1e-4);
    EXPECT_EQ(anim->Eval(2.0, 0, 0), 0u);

    // A layer that goes leaves no receiver behind on the variable.
    auto* gone = fMgr->AddLoaded<voLayerSDLAnimation>("Gone");
    gone->SetOpacityCtl(ScalarTrack({{0.f, 0.f}, {2.f, 100.f}}));
    gone->SetVarName("doorPos");
    gone->Eval(1.0, 0, 0);
    const voKey goneKey = gone->GetKey();
    ASSERT_EQ(door->GetChangeNotifiers()[0].fKeys.size(), 2u);
    test::Imp(goneKey)->UnRegister();
    ASSERT_EQ(door->GetChangeNotifiers().size(), 1u);
    EXPECT_EQ(door->GetChangeNotifiers()[0].fKeys, std::vector<voKey>{anim->GetKey()});

    // A name the age does not have evaluates at time 0, and is not looked
    // for again.
    auto* lost = fMgr->AddLoaded<voLayerSDLAnimation>("Lost");
    lost->SetOpacityCtl(ScalarTrack({{0.f, 20.f}, {2.f, 100.f}}));
    lost->SetVarName("missing");
    lost->Eval(1.0, 0, 0);
    EXPECT_NEAR(lost->GetOpacity(), 0.2f, 1e-4);

    fApp->fAgeSDLModifier = nullptr;
}

// The age record converts to another version of its description when a
// record of that version is merged into it: its variables are made anew. A
// layer that follows one of them must follow the new one, not the one that
// went.
const char* const kTwoVersionsText = R"(
STATEDESC Garden
{
    VERSION 1
    VAR float doorPos[1]
}
STATEDESC Garden
{
    VERSION 2
    VAR int gate[1]
    VAR float doorPos[1]
}
)";

TEST_F(LayerAnimationTest, AStateDrivenLayerFollowsItsVariableThroughAConversion) {
    Parse(kTwoVersionsText, "garden.sdl");
    crRef<AgeGlue> age(new AgeGlue, crStealRef);
    age->AddTarget(nullptr);
    ASSERT_EQ(age->GetStateCache()->GetDescriptor(), Find("Garden"));
    age->GetStateCache()->FindVar("doorPos")->Set(0.5f);
    fApp->fAgeSDLModifier = age.Get();

    auto* anim = fMgr->AddLoaded<voLayerSDLAnimation>("Door");
    anim->SetOpacityCtl(ScalarTrack({{0.f, 0.f}, {2.f, 100.f}}));
    anim->SetVarName("doorPos");
    anim->Eval(1.0, 0, 0);
    EXPECT_NEAR(anim->GetOpacity(), 0.5f, 1e-4);

    // A received record of the first version: the cache converts to it.
    auto* older = new voStateDataRecord(Find("Garden", 1));
    older->FindVar("doorPos")->Set(0.25f);
    crRef<voSDLModifierStateMsg> msg(new voSDLModifierStateMsg("Garden", voSDLModifierMsg::kRecv),
                                     crStealRef);
    msg->SetState(older, true);
    EXPECT_TRUE(age->MsgReceive(msg.Get()));
    ASSERT_EQ(age->GetStateCache()->GetDescriptor(), Find("Garden", 1));

    anim->Eval(2.0, 0, 0);
    EXPECT_NEAR(anim->GetOpacity(), 0.25f, 1e-4);

    fApp->fAgeSDLModifier = nullptr;
}

TEST_F(LayerAnimationTest, AStateDrivenLayerRecordKeepsItsVariableName) {
    auto* anim = fMgr->AddLoaded<voLayerSDLAnimation>("Door");
    anim->SetOpacityCtl(ScalarTrack({{0.f, 0.f}, {2.f, 100.f}}));
    anim->SetVarName("doorPos");
    voLayerSDLAnimation* read = Reload(anim);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetVarName(), "doorPos");
    EXPECT_EQ(read->GetOwnedChannels(), uint32_t{voLayerInterface::kOpacity});
}

} // namespace

VO_REGISTER_CREATABLE(AgeGlue);
VO_REGISTER_CREATABLE(TestLinkMgr);
