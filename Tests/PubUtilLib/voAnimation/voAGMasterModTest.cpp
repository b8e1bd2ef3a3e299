// The animation master with its instances and channel modifiers, in a
// scene linked as a page links it: a door root holding the master and a
// hinge child holding the channel modifier, clips of key-frame controllers,
// and frames of evaluation messages on the game clock.

#include "AnimTestSupport.h"

#include "support/UserData.h"
#include "vnKeyedObject/voMsgForwarder.h"
#include "voAnimation/voScalarChannel.h"
#include "voInterp/voAnimTimeConvert.h"

#include <cmath>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using namespace animtest;

class MasterTest : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        fDoor = MakeObject("Door");
        fHinge = MakeObject("Hinge", fDoor);
        fHingeMod = AddChannelMod(fHinge, "Hinge");
    }

    voSceneObject* fDoor = nullptr;
    voSceneObject* fHinge = nullptr;
    voAGModifier* fHingeMod = nullptr;
};

// A door's clip, played by a command, moves the hinge through the master,
// the channel modifier and its applicator under evaluation messages, and the
// master stops evaluating once the clip has ended.
TEST_F(MasterTest, ACommandPlaysTheDoorsClipUntilItEnds) {
    voATCAnim* open = DoorClip("DoorOpen", "Hinge");
    voAGMasterMod* master = AddMaster(fDoor, {open});
    ASSERT_EQ(master->GetNumAnimations(), 1u);
    EXPECT_EQ(master->GetAnimInstance(0)->GetBlend(), 1.f) << "the only clip starts at full weight";
    ASSERT_NE(master->GetSDLModifier(), nullptr);
    EXPECT_EQ(fDoor->GetModifier(1), master->GetSDLModifier()) << "the glue joins the object";

    // The target's first evaluation applies the stopped clip at its start.
    Frame(0.25);
    EXPECT_EQ(X(fHinge), 0.f);
    EXPECT_EQ(EvalRegistrations(), 0u) << "nothing plays";

    Command(master, "DoorOpen", voAnimCmdMsg::kContinue);
    EXPECT_EQ(EvalRegistrations(), 1u) << "the start callback registers the master";
    const struct {
        double step;
        float x;
    } frames[] = {{0.25, 2.5f}, {0.25, 5.f}, {0.25, 7.5f}, {0.5, 10.f}};
    for (const auto& f : frames) {
        Frame(f.step);
        EXPECT_NEAR(X(fHinge), f.x, 1e-3f);
    }
    EXPECT_TRUE(master->GetAnimInstance(0)->IsFinished());
    EXPECT_EQ(EvalRegistrations(), 0u) << "the stop callback unregisters it";

    // Later frames reach nothing: the hinge stays even when moved by hand.
    fHinge->GetVolatileCoordinateInterface()->SetLocalToParent(Translate(-3.f), Translate(3.f));
    Frame(0.25);
    Frame(0.25);
    EXPECT_EQ(X(fHinge), -3.f);
}

// A clip that nobody commands: one master with two private clips attaches
// the earliest at full weight and the other at none.
TEST_F(MasterTest, TheEarliestPrivateClipStartsAtFullWeight) {
    const struct {
        float startA, startB;
        bool autoB;
        float initialB;
        float blendA, blendB;
    } cases[] = {
        {0.f, 0.5f, false, -1.f, 1.f, 0.f}, {0.5f, 0.f, false, -1.f, 0.f, 1.f},
        {0.f, 0.f, false, -1.f, 1.f, 0.f},  // equal starts: the earlier index
        {0.f, 0.5f, false, 0.7f, 0.f, 1.f}, // an initial time wins over the start
        {0.f, 0.5f, true, -1.f, 0.f, 1.f},  // auto-start wins over everything
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string tag = std::to_string(n++);
        voSceneObject* root = MakeObject("Root" + tag);
        voATCAnim* a = DoorClip(("A" + tag).c_str(), "Hinge");
        voATCAnim* b = DoorClip(("B" + tag).c_str(), "Hinge");
        a->SetStart(c.startA);
        b->SetStart(c.startB);
        b->SetAutoStart(c.autoB);
        b->SetInitial(c.initialB);
        voAGMasterMod* master = AddMaster(root, {a, b});
        ASSERT_EQ(master->GetNumAnimations(), 2u);
        EXPECT_EQ(master->GetAnimInstance(0)->GetBlend(), c.blendA);
        EXPECT_EQ(master->GetAnimInstance(1)->GetBlend(), c.blendB);
    }
}

// A command that moves a clip's time gives it the channels it shares; a
// speed change alone moves no blend; a command naming nothing is ignored.
TEST_F(MasterTest, CommandsThatMoveTimeTakeOverSharedChannels) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    voATCAnim* close = DoorClip("Close", "Hinge", 10.f, 0.f);
    voATCAnim* lamp = fMgr->AddLoaded<voATCAnim>("Lamp");
    lamp->SetName("Lamp");
    lamp->SetAutoStart(false);
    lamp->AddApplicator(PositionApp("Lamp", XTrack({{0.f, 0.f}, {1.f, 1.f}})));
    voAGMasterMod* master = AddMaster(fDoor, {open, close, lamp});
    voAGAnimInstance* openI = master->FindAnimInstance("open");
    voAGAnimInstance* closeI = master->FindAnimInstance("CLOSE");
    voAGAnimInstance* lampI = master->FindAnimInstance("Lamp");
    ASSERT_TRUE(openI && closeI && lampI);
    openI->SetBlend(1.f);
    closeI->SetBlend(0.6f);
    lampI->SetBlend(0.3f);

    Command(master, "Close", voAnimCmdMsg::kSetSpeed);
    EXPECT_EQ(closeI->GetBlend(), 0.6f) << "a speed change moves no blend";

    Command(master, "Close", voAnimCmdMsg::kGoToBegin);
    EXPECT_EQ(openI->GetBlend(), 0.f) << "shares the hinge";
    EXPECT_EQ(closeI->GetBlend(), 1.f);
    EXPECT_EQ(lampI->GetBlend(), 0.3f) << "drives another channel";

    Command(master, "Missing", voAnimCmdMsg::kGoToBegin);
    EXPECT_EQ(closeI->GetBlend(), 1.f);

    // The whole-object clip answers an empty name.
    voATCAnim* entire = DoorClip("(Entire Animation)", "Hinge");
    voAGAnimInstance* entireI = master->AttachAnimationBlended(entire, 0.f);
    Command(master, "", voAnimCmdMsg::kGoToEnd);
    EXPECT_EQ(entireI->GetBlend(), 1.f);
    EXPECT_EQ(closeI->GetBlend(), 0.f);
}

// A blend fade from 1 at rate 2 ends after half a second; with detach the
// instance goes in that frame and the master's state is marked dirty.
TEST_F(MasterTest, AFadeAndDetachRemovesTheInstanceAndDirtiesTheState) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    voAGMasterMod* master = AddMaster(fDoor, {open});
    Frame(0.25);
    fApp->fOwned = voSynchedObject::kYes;

    for (float rate : {2.f, -2.f}) {
        SCOPED_TRACE(rate);
        // The clip goes when its last instance lets go of it.
        voATCAnim* swing = DoorClip("Swing", "Hinge", 2.f, 2.f);
        voAGAnimInstance* a = master->AttachAnimationBlended(swing, 1.f);
        voAGAnimInstance* b = master->AttachAnimationBlended(swing, 1.f);
        EXPECT_EQ(master->FindAnimInstance("Swing"), a) << "the earlier of two";
        a->FadeAndDetach(0.f, rate);
        b->FadeAndDetach(0.f, rate);
        master->IRegForEval(true);

        voSynchedObject::PushSynchDisabled(false);
        std::vector<voSynchedObject::StateDefn> none;
        voSynchedObject::ClearDirtyState(none);
        Frame(0.25);
        EXPECT_EQ(a->GetBlend(), 0.5f);
        EXPECT_EQ(master->GetNumAnimations(), 3u);
        EXPECT_EQ(voSynchedObject::GetNumDirtyStates(), 0u);
        Frame(0.25);
        voSynchedObject::PopSynchDisabled();

        EXPECT_EQ(master->GetNumAnimations(), 1u) << "both removed in the same frame";
        ASSERT_EQ(voSynchedObject::GetNumDirtyStates(), 1u);
        EXPECT_EQ(voSynchedObject::GetDirtyState(0).fObjKey, fDoor->GetKey());
        EXPECT_EQ(voSynchedObject::GetDirtyState(0).fSDLName, ST::string("AGMaster"));
        master->IRegForEval(false);
    }
}

// Rate 0 acts at once; an amplitude fade leaves an unused amplitude alone
// and cancels a pending detach.
TEST_F(MasterTest, FadesThatActAtOnceOrCancel) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    voAGMasterMod* master = AddMaster(fDoor, {});
    voAGAnimInstance* now = master->AttachAnimationBlended(DoorClip("Gone", "Hinge"), 1.f);
    now->FadeAndDetach(0.f, 0.f);
    EXPECT_EQ(master->GetNumAnimations(), 0u) << "removed immediately";

    voAGAnimInstance* instance = master->AttachAnimationBlended(open, 1.f);
    instance->Fade(0.5f, 1.f, voAGAnimInstance::kFadeAmp);
    EXPECT_TRUE(instance->ProcessFade(1.f));
    EXPECT_EQ(instance->GetAmplitude(), -1.f) << "amplitude unused";

    instance->FadeAndDetach(0.f, 1.f);
    EXPECT_TRUE(instance->IsFadeDetach());
    instance->Fade(0.5f, 1.f, voAGAnimInstance::kFadeAmp);
    EXPECT_FALSE(instance->IsFadeDetach());
    EXPECT_TRUE(instance->ProcessFade(2.f));
    EXPECT_EQ(instance->GetBlend(), 0.f);
    EXPECT_EQ(master->GetNumAnimations(), 1u) << "the blend reached 0 without a detach";
}

// Blends crossing 0 or 1 mark the trees for recompiling; others do not.
TEST_F(MasterTest, SetBlendRecompilesOnlyAcrossZeroOrOne) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    voAGMasterMod* master = AddMaster(fDoor, {});
    voAGAnimInstance* instance = master->AttachAnimationBlended(open, 0.5f);
    const struct {
        float from, to;
        bool recompile;
    } cases[] = {{0.5f, 0.7f, false}, {0.5f, 1.f, true},   {1.f, 0.5f, true},
                 {0.f, 0.2f, true},   {0.5f, 0.5f, false}, {1.f, 1.f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        instance->SetBlend(c.from);
        master->SetNeedCompile(false);
        EXPECT_EQ(instance->SetBlend(c.to), c.to);
        EXPECT_EQ(master->GetNeedCompile(), c.recompile);
    }
}

// Blend and time commands: a fade to a blend, and a time set for every
// instance with a converter whatever the name says.
TEST_F(MasterTest, AGCommandsFadeBlendsAndSetTimes) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    voATCAnim* close = DoorClip("Close", "Hinge", 10.f, 0.f);
    voAGMasterMod* master = AddMaster(fDoor, {open, close});

    auto* fade = new voAGCmdMsg(voKey(), master->GetKey());
    fade->SetAnimName("Close");
    fade->SetCmd(voAGCmdMsg::kSetBlend);
    fade->fBlend = 1.f;
    fade->fBlendRate = 4.f;
    fade->Send();
    voAGAnimInstance* closeI = master->FindAnimInstance("Close");
    EXPECT_TRUE(closeI->IsFadingBlend());
    EXPECT_FALSE(closeI->IsFadeDetach());

    auto* jump = new voAGCmdMsg(voKey(), master->GetKey());
    jump->SetAnimName("Nothing");
    jump->SetCmd(voAGCmdMsg::kSetAnimTime);
    jump->SetCmd(voAGCmdMsg::kSetBlend);
    jump->fAnimTime = 0.75f;
    jump->Send();
    for (size_t i = 0; i < master->GetNumAnimations(); ++i)
        EXPECT_EQ(master->GetAnimInstance(i)->GetTimeConvert()->CurrentAnimTime(), 0.75f);
}

// Detaching takes exactly the instance's nodes back out of the trees, and
// removing the target detaches everything and takes the glue off.
TEST_F(MasterTest, DetachingRestoresTheTreesAndRemovingTheTargetEmptiesThem) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    voATCAnim* close = DoorClip("Close", "Hinge", 10.f, 0.f);
    voAGMasterMod* master = AddMaster(fDoor, {open});
    Frame(0.25);
    ASSERT_EQ(fHingeMod->GetNumApplicators(), 1u);
    voAGChannel* alone = fHingeMod->GetApplicator(size_t{0})->GetChannel();

    voAGAnimInstance* closeI = master->AttachAnimationBlended(close, 1.f);
    EXPECT_EQ(closeI->GetNumDetachChannels(), 1u);
    EXPECT_NE(fHingeMod->GetApplicator(size_t{0})->GetChannel(), alone) << "now a blend";
    master->DetachAnimation(closeI);
    EXPECT_EQ(fHingeMod->GetApplicator(size_t{0})->GetChannel(), alone);
    EXPECT_EQ(master->GetNumAnimations(), 1u);

    voAGMasterSDLModifier* glue = master->GetSDLModifier();
    fDoor->RemoveModifier(master);
    EXPECT_EQ(master->GetNumAnimations(), 0u);
    EXPECT_EQ(fHingeMod->GetNumApplicators(), 0u) << "the applicator left without a channel";
    EXPECT_EQ(master->GetSDLModifier(), nullptr);
    for (size_t i = 0; i < fDoor->GetNumModifiers(); ++i)
        EXPECT_NE(fDoor->GetModifier(i), glue);
}

// Scripts play a registered clip once; it detaches itself when it stops.
TEST_F(MasterTest, PlaySimpleAnimPlaysOnceAndDetaches) {
    DoorClip("Knock", "Hinge");
    voAGMasterMod* master = AddMaster(fDoor, {});
    master->PlaySimpleAnim("Missing");
    EXPECT_EQ(master->GetNumAnimations(), 0u);
    master->PlaySimpleAnim("Knock");
    ASSERT_EQ(master->GetNumAnimations(), 1u);
    master->PlaySimpleAnim("Knock");
    EXPECT_EQ(master->GetNumAnimations(), 1u) << "already attached";

    Frame(0.5);
    EXPECT_NEAR(X(fHinge), 5.f, 1e-3f);
    Frame(0.75);
    EXPECT_EQ(master->GetNumAnimations(), 0u);
    EXPECT_EQ(EvalRegistrations(), 0u);
}

// The channel modifier: replacing its transform applicator keeps the tree,
// and a missing channel modifier skips the applicator but attaches the rest.
TEST_F(MasterTest, ChannelModifierApplicators) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    open->AddApplicator(PositionApp("Nowhere", XTrack({{0.f, 0.f}, {1.f, 1.f}})));
    voAGMasterMod* master = AddMaster(fDoor, {open});
    EXPECT_EQ(master->GetChannelMod("Nowhere"), nullptr);
    EXPECT_EQ(master->GetChannelMod("hinge"), fHingeMod);
    ASSERT_EQ(fHingeMod->GetNumApplicators(), 1u);

    auto* transform = fMgr->AddLoaded<voAGModifier>("Frame");
    auto* first = new voMatrixChannelApplicator(new voMatrixConstant("Frame", {}), "Frame");
    voAGChannel* tree = first->GetChannel();
    transform->SetApplicator(first);
    auto* replacement = new voMatrixDifferenceApp;
    transform->SetApplicator(replacement);
    ASSERT_EQ(transform->GetNumApplicators(), 1u);
    EXPECT_EQ(transform->GetApplicator(kAGPinTransform), replacement);
    EXPECT_EQ(replacement->GetChannel(), tree);
    replacement->SetChannel(nullptr);
    tree->UnRef();
}

} // namespace

namespace {

// The age's state glue as the network client manager holds it: its cached
// record has the level's global variables.
class AgeGlue : public voSDLModifier {
public:
    const char* GetSDLName() const override { return "AgeGlobals"; }

protected:
    void IPutCurrentStateIn(voStateDataRecord*) override {}
    void ISetCurrentStateFrom(const voStateDataRecord*) override {}
};

// A level-global clip takes its time from the age's state variable, bound
// at the master's first evaluation; without the variable it stays put.
TEST_F(MasterTest, AGlobalClipFollowsTheAgeVariable) {
    Parse("STATEDESC AgeGlobals\n{\n    VERSION 1\n    VAR float tideLevel[1]\n}\n", "age.sdl");
    voSceneObject* age = MakeObject("Age");
    crRef<AgeGlue> ageGlue(new AgeGlue, crStealRef);
    age->AddModifier(ageGlue.Get());
    ASSERT_NE(ageGlue->GetStateCache(), nullptr);
    fApp->fAgeSDLModifier = ageGlue.Get();

    auto make = [&](const char* name, const char* var) {
        auto* clip = fMgr->AddLoaded<voAgeGlobalAnim>(name);
        clip->SetName(name);
        clip->SetEnd(1.f);
        clip->SetGlobalVarName(var);
        clip->AddApplicator(PositionApp("Hinge", XTrack({{0.f, 0.f}, {1.f, 10.f}})));
        return clip;
    };
    voAGMasterMod* master = AddMaster(fDoor, {make("Tide", "tideLevel")});
    voSceneObject* other = MakeObject("Other");
    voSceneObject* otherHinge = MakeObject("OtherHinge", other);
    AddChannelMod(otherHinge, "Hinge");
    AddMaster(other, {make("Unbound", "noSuchVariable")});

    ageGlue->GetStateCache()->FindVar("tideLevel")->Set(0.5f);
    Frame(0.25);
    EXPECT_NEAR(X(fHinge), 5.f, 1e-3f);
    EXPECT_EQ(X(otherHinge), 0.f);
    EXPECT_TRUE(master->HasRunningAnims()) << "the variable may change at any time";

    ageGlue->GetStateCache()->FindVar("tideLevel")->Set(0.75f);
    Frame(0.25);
    EXPECT_NEAR(X(fHinge), 7.5f, 1e-3f);

    fApp->fAgeSDLModifier = nullptr;
    age->RemoveModifier(ageGlue.Get());
}

} // namespace

namespace {

// The master's and the channel modifier's records read back as written:
// the private clips and the group's forwarder arrive by reference.
TEST_F(MasterTest, RecordsReadBackAsWritten) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    voATCAnim* close = DoorClip("Close", "Hinge");
    auto* forwarder = fMgr->AddLoaded<voMsgForwarder>("Group");
    const voKey key = fMgr->AddKey("Leader", voAGMasterMod::Index());
    const std::vector<uint8_t> record = scenetest::Rec(fMgr)
                                            .Synched(key)
                                            .U32(3)
                                            .Raw("old")
                                            .U32(2)
                                            .Key(open->GetKey())
                                            .Key(close->GetKey())
                                            .U8(1)
                                            .U8(1)
                                            .Key(forwarder->GetKey())
                                            .Get();
    fMgr->SetRecord(key, record, test::TestResMgr::FactoryMaker(voAGMasterMod::Index()));
    ASSERT_TRUE(fMgr->Load(key));
    auto* master = voAGMasterMod::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(master->GetNumPrivateAnimations(), 2u);
    EXPECT_EQ(master->GetPrivateAnim(1), close);
    EXPECT_TRUE(master->GetIsGrouped());
    EXPECT_TRUE(master->GetIsGroupMaster());
    EXPECT_EQ(master->GetMsgForwarder(), forwarder);
    // The legacy name is not kept.
    std::vector<uint8_t> expected = record;
    const std::vector<uint8_t> head = scenetest::Rec(fMgr).Synched(key).Get();
    expected.erase(expected.begin() + static_cast<ptrdiff_t>(head.size()),
                   expected.begin() + static_cast<ptrdiff_t>(head.size() + 7));
    expected.insert(expected.begin() + static_cast<ptrdiff_t>(head.size()), {0, 0, 0, 0});
    EXPECT_EQ(test::Hex(Record(master)), test::Hex(expected));

    // A private clip count the record cannot hold is refused.
    const voKey bad = fMgr->AddKey("Bad", voAGMasterMod::Index());
    const size_t refusals = test::RefusalLines().size();
    fMgr->SetRecord(bad, scenetest::Rec(fMgr).Synched(bad).U32(0).U32(1000).U8(0).Get(),
                    test::TestResMgr::FactoryMaker(voAGMasterMod::Index()));
    fMgr->Load(bad);
    EXPECT_EQ(test::RefusalLines().size(), refusals + 1);

    // The channel modifier: the single-modifier record and its name.
    auto* mod = fMgr->AddLoaded<voAGModifier>("Bone");
    mod->SetChannelName("Bone01");
    const std::vector<uint8_t> modRecord = Record(mod);
    EXPECT_EQ(test::Hex(modRecord),
              test::Hex(scenetest::Rec(fMgr).Synched(mod->GetKey()).U32(0).Safe("Bone01").Get()));
}

// A clip's converter starts at its initial time, or at its start when the
// initial time is -1.
TEST_F(MasterTest, ConvertersStartAtTheInitialTimeOrTheStart) {
    const struct {
        float start, initial, expected;
    } cases[] = {{0.5f, -1.f, 0.5f}, {0.5f, 0.7f, 0.7f}, {0.f, -1.f, 0.f}};
    voAGMasterMod* master = AddMaster(fDoor, {});
    int n = 0;
    for (const auto& c : cases) {
        voATCAnim* clip = DoorClip(("Clip" + std::to_string(n++)).c_str(), "Hinge");
        clip->SetStart(c.start);
        clip->SetInitial(c.initial);
        voAGAnimInstance* instance = master->AttachAnimationBlended(clip, 0.f);
        EXPECT_EQ(instance->GetTimeConvert()->CurrentAnimTime(), c.expected);
        EXPECT_EQ(instance->GetTimeConvert()->GetBegin(), c.start);
        EXPECT_TRUE(instance->IsFinished()) << "not auto-start: stopped";
    }
}

// The avatar applies its animations itself, outside any message delivery:
// a clip that ends during that call detaches itself only once the trees are
// no longer being evaluated.
TEST_F(MasterTest, AClipEndingDuringADirectApplicationDetachesAfterIt) {
    DoorClip("Knock", "Hinge");
    voAGMasterMod* master = AddMaster(fDoor, {});
    Frame(0.25);
    master->PlaySimpleAnim("Knock");
    ASSERT_EQ(master->GetNumAnimations(), 1u);
    const double now = fClock.Advance(1.5);
    master->ApplyAnimations(now, 1.5f);
    EXPECT_EQ(master->GetNumAnimations(), 0u);
    EXPECT_NEAR(X(fHinge), 10.f, 1e-3f) << "the last application wrote the end";
    EXPECT_EQ(fHingeMod->GetNumApplicators(), 0u);
}

} // namespace

namespace {

// Unloading destroys the target before its modifiers: the master loses its
// target while the object is still walking its list of modifiers, glue
// included, so the glue must outlive that walk.
TEST_F(MasterTest, DestroyingTheTargetFirst) {
    AddMaster(fDoor, {DoorClip("Open", "Hinge")});
    ASSERT_EQ(fHingeMod->GetNumApplicators(), 1u);
    // The object's key held the master too: both go, the glue last.
    test::Imp(fDoor->GetKey())->UnRegister();
    fDoor = nullptr;
    EXPECT_EQ(fHingeMod->GetNumApplicators(), 0u) << "the clip detached with the target";
}

} // namespace

namespace {

// A converter stopped by a direct call, outside any message delivery: its
// stop callback detaches the instance while the converter is still sending,
// so the converter must outlive its own callbacks.
TEST_F(MasterTest, AStopOutsideDeliveryDetachesSafely) {
    DoorClip("Knock", "Hinge");
    voAGMasterMod* master = AddMaster(fDoor, {});
    master->PlaySimpleAnim("Knock");
    ASSERT_EQ(master->GetNumAnimations(), 1u);
    master->GetAnimInstance(0)->GetTimeConvert()->Stop();
    EXPECT_EQ(master->GetNumAnimations(), 0u);
    EXPECT_EQ(fHingeMod->GetNumApplicators(), 0u);
    Frame(0.25); // releases what the detach kept
}

} // namespace

namespace {

// The master's page goes first while the hinge's stays: the hinge's tree
// must not keep nodes that read the instances' blends and converters, which
// went with the master. A master loaded again then plays on that tree.
TEST_F(MasterTest, DestroyingTheMasterFirstTakesItsNodesOutOfTheTrees) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    voATCAnim* close = DoorClip("Close", "Hinge", 10.f, 0.f);
    voAGMasterMod* master = AddMaster(fDoor, {open, close});
    Frame(0.25);
    ASSERT_EQ(fHingeMod->GetNumApplicators(), 1u);
    Command(master, "Open", voAnimCmdMsg::kContinue);
    Frame(0.25);

    test::Imp(master->GetKey())->UnRegister();
    EXPECT_EQ(fHingeMod->GetNumApplicators(), 0u) << "the clips detached with the master";
    fHingeMod->Apply(fClock.Advance(0.25)); // the next frame reads nothing of the master

    voAGMasterMod* again = AddMaster(fDoor, {DoorClip("Again", "Hinge")});
    Command(again, "Again", voAnimCmdMsg::kContinue);
    Frame(0.25);
    EXPECT_NEAR(X(fHinge), 2.5f, 1e-3f);
}

// A time channel keeps its converter for as long as a tree holds it, even
// when the instance that made the converter has let go of it.
TEST(ATCChannel, KeepsItsConverterAlive) {
    auto* atc = new voAnimTimeConvert;
    atc->SetBegin(0.f);
    atc->SetEnd(1.f);
    atc->SetCurrentAnimTime(0.5f, false);
    atc->Stop();
    crRef<voATCChannel> channel(new voATCChannel(atc), crStealRef);
    atc->UnRef(); // the instance's reference
    // The channel answers from the converter it keeps.
    EXPECT_EQ(channel->GetConvert(), atc);
    EXPECT_EQ(channel->IsStoppedAt(10.0), atc->IsStoppedAt(10.0));
    EXPECT_EQ(channel->Value(10.0, true), atc->WorldToAnimTimeNoUpdate(10.0));
}

} // namespace
