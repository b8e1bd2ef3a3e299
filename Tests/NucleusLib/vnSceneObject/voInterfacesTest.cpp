// The draw, simulation and audio interfaces: what they hand their drawables,
// physical and audible, their records, and the sound and audio-system
// commands.

#include "SceneTestSupport.h"

namespace {

using namespace scenetest;
using Bytes = std::vector<uint8_t>;

// A keyed object that keeps the messages it receives (one reference each).
class Listener : public crKeyedObject {
public:
    // The stored crRef keeps the message alive after its sender has let go of it, so a test can
    // still look at it later. The base class still gets the message, and its answer is what the
    // caller sees.
    bool MsgReceive(voMessage* msg) override {
        fMsgs.emplace_back(msg);
        return crKeyedObject::MsgReceive(msg);
    }
    // Messages are kept in order of arrival, so index 0 is the first one received.
    std::vector<crRef<voMessage>> fMsgs;
};

// ---- Draw interface ----

class DrawInterfaceTest : public SceneFixture {
protected:
    // The draw interface gets a key but no object here. Each test first chooses a record, and
    // Load() then makes the interface from it. The owner, the drawables and the regions are loaded
    // from the start.
    void SetUp() override {
        SceneFixture::SetUp();
        fSo = fMgr->AddLoaded<voSceneObject>("Obj");
        fDrawKey = fMgr->AddKey("ObjDraw", voDrawInterfaceIDX);
        fD1 = fMgr->AddLoaded<TestDrawable>("Drawable1");
        fD2 = fMgr->AddLoaded<TestDrawable>("Drawable2");
        fRegion1 = fMgr->AddLoaded<TestGeneric>("Region1");
        fRegion2 = fMgr->AddLoaded<TestGeneric>("Region2");
    }
    void TearDown() override {
        // The handle is dropped by hand because C++ destroys members only after TearDown has
        // returned, which would be later than the base class's own teardown.
        fDrawKey = nullptr;
        SceneFixture::TearDown();
    }

    // A draw record: owned by fSo, no properties, the drawables with their
    // span-set indices, the regions.
    Bytes DrawRecord(std::vector<std::pair<uint32_t, crKeyedObject*>> drawables,
                     std::vector<crKeyedObject*> regions) {
        Rec b(fMgr);
        // The last zero is the number of property words, so none follow it and the drawable count
        // comes next.
        b.Key(fDrawKey).U32(0).Key(fSo->GetKey()).U32(0);
        // The count comes first, then each pair with the index before the key. For {{7, fD1}, {9,
        // fD2}} that is 2, 7, Drawable1, 9, Drawable2.
        b.U32(static_cast<uint32_t>(drawables.size()));
        for (auto& [index, drawable] : drawables)
            b.U32(index).Key(drawable->GetKey());
        b.U32(static_cast<uint32_t>(regions.size()));
        for (crKeyedObject* region : regions)
            b.Key(region->GetKey());
        return b.Get();
    }

    // The owner, already loaded, takes the interface through the owner
    // reference of its record.
    voDrawInterface* Load(const Bytes& record) {
        // The record and the factory for its class have to be in place before Load asks for the
        // key.
        fMgr->SetRecord(fDrawKey, record, PageResMgr::FactoryMaker(voDrawInterfaceIDX));
        EXPECT_TRUE(fMgr->Load(fDrawKey));
        auto* draw = voDrawInterface::ConvertNoRef(fDrawKey->ObjectIsLoaded());
        // The link runs both ways, so both ends are checked: the interface names its owner, and
        // the owner's draw slot holds the interface.
        EXPECT_EQ(draw->GetOwner(), fSo);
        EXPECT_EQ(fSo->GetDrawInterface(), draw);
        return draw;
    }

    // These raw pointers hold no reference. A test that unregisters one of the objects and wants
    // to use it afterwards must take its own crRef first.
    voSceneObject* fSo = nullptr;
    voKey fDrawKey;
    TestDrawable* fD1 = nullptr;
    TestDrawable* fD2 = nullptr;
    TestGeneric* fRegion1 = nullptr;
    TestGeneric* fRegion2 = nullptr;
};

TEST_F(DrawInterfaceTest, EmptyRecordLeavesBothListsEmpty) {
    voDrawInterface* draw = Load(DrawRecord({}, {}));
    EXPECT_EQ(draw->GetNumDrawables(), 0u);
    EXPECT_EQ(draw->GetNumRegions(), 0u);
    // With nothing in the lists, writing still produces a zero count for each, so the bytes match
    // the input.
    EXPECT_EQ(Record(draw), DrawRecord({}, {}));
}

TEST_F(DrawInterfaceTest, DrawablesAndRegionsArriveAndApply) {
    const Bytes record = DrawRecord({{7, fD1}, {9, fD2}}, {fRegion1, fRegion2});
    // Set before Load, so that it covers the requests made while the record is being read.
    fMgr->fLoadOnRequest = true;
    voDrawInterface* draw = Load(record);
    ASSERT_EQ(draw->GetNumDrawables(), 2u);
    EXPECT_EQ(draw->GetDrawable(0), fD1);
    // The mesh index is the number stored in the record, not the position in the list: position 0
    // carries 7 and position 1 carries 9.
    EXPECT_EQ(draw->GetDrawableMeshIndex(0), 7u);
    EXPECT_EQ(draw->GetDrawable(1), fD2);
    EXPECT_EQ(draw->GetDrawableMeshIndex(1), 9u);
    ASSERT_EQ(draw->GetNumRegions(), 2u);
    // Each region reached each drawable's span set.
    EXPECT_EQ(fD1->fLog.Count("SetDISpanVisSet(7,Region1,1)"), 1u);
    // The logged arguments are the span-set index, the region's name and 1 for on. The index
    // differs per drawable, so Region2 arrives with 7 at fD1 and with 9 at fD2.
    EXPECT_EQ(fD1->fLog.Count("SetDISpanVisSet(7,Region2,1)"), 1u);
    EXPECT_EQ(fD2->fLog.Count("SetDISpanVisSet(9,Region2,1)"), 1u);
    // Equal bytes show that the arrival of the references neither added entries nor changed the
    // order of either list.
    EXPECT_EQ(Record(draw), record) << "a region count of 2 again";

    // Properties and transforms go to each span set.
    draw->SetProperty(voObjInterface::kDisable, false);
    // The entry holds span set 9, the property number of kDisable, which is 0, and the new state,
    // 0 for off.
    EXPECT_EQ(fD2->fLog.Count("SetProperty(9,0,0)"), 1u);
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(1, 2, 3));
    draw->SetTransform(m, m);
    EXPECT_EQ(fD1->fLog.Count("SetTransform(7)"), 1u);
    draw->SetProperty(voObjInterface::kDisable, true);
    draw->SetTransform(m, m);
    // The log is not cleared in between, so the one entry counted here is from the call before
    // disabling.
    EXPECT_EQ(fD1->fLog.Count("SetTransform(7)"), 1u) << "disabled: no transforms";

    // A region that goes away is taken off every drawable.
    test::Imp(fRegion1->GetKey())->UnRegister();
    // The closing 0 switches the region off for span set 7, the counterpart of the 1 logged when
    // it arrived.
    EXPECT_EQ(fD1->fLog.Count("SetDISpanVisSet(7,Region1,0)"), 1u);
    // A region is erased from its list, so the count falls from 2 to 1. A drawable that goes away
    // leaves an empty slot instead.
    EXPECT_EQ(draw->GetNumRegions(), 1u);
}

TEST_F(DrawInterfaceTest, RemovingADrawableKeepsTheListLength) {
    fMgr->fLoadOnRequest = true;
    voDrawInterface* draw = Load(DrawRecord({{7, fD1}, {9, fD2}}, {fRegion1}));
    // Taken before the key is unregistered, so that the drawable outlives its removal and its log
    // can still be read at the end.
    crRef<TestDrawable> keep(fD1);
    test::Imp(fD1->GetKey())->UnRegister();
    ASSERT_EQ(draw->GetNumDrawables(), 2u);
    // Slot 0 is emptied rather than erased, which keeps fD2 at position 1. Code that walks the
    // list by index therefore has to expect null drawables.
    EXPECT_EQ(draw->GetDrawable(0), nullptr);
    EXPECT_EQ(draw->GetDrawableMeshIndex(0), voDrawInterface::kNoSpanSet);
    EXPECT_EQ(draw->GetDrawable(1), fD2);

    // Empty slots take no region and no release message.
    fD2->fLog.Clear();
    // Region2 joins the Region1 that came from the record, which gives the two regions counted
    // after the release.
    draw->ISetVisRegion(fRegion2, true);
    EXPECT_EQ(fD2->fLog.Count("SetDISpanVisSet(9,Region2,1)"), 1u);
    draw->ReleaseData();
    EXPECT_EQ(fD2->fLog.Count("DISpans(1,9)"), 1u) << "removing span set 9";
    EXPECT_EQ(draw->GetNumDrawables(), 0u);
    EXPECT_EQ(draw->GetNumRegions(), 2u) << "the regions stay";
    // The removed drawable gets no release message, because its slot was already empty when
    // ReleaseData ran.
    EXPECT_EQ(keep->fLog.Count("DISpans"), 0u);
}

TEST_F(DrawInterfaceTest, BoundsUniteTheDrawables) {
    fMgr->fLoadOnRequest = true;
    voDrawInterface* draw = Load(DrawRecord({{7, fD1}, {9, fD2}}, {}));
    const crPoint3 a(0, 0, 0), b(1, 1, 1), c(5, -2, 3);
    // Resetting to one point and adding the second gives fD1 a box from (0,0,0) to (1,1,1).
    fD1->fWorldBounds.Reset(&a);
    fD1->fWorldBounds.Union(&b);
    // Bounds of a single point, which lies outside the first box on every axis.
    fD2->fWorldBounds.Reset(&c);
    const crBounds3Ext bounds = draw->GetWorldBounds();
    EXPECT_EQ(bounds.GetType(), kBoundsNormal);
    // The union runs from (0,-2,0) to (5,1,3). The two values checked both come from fD2's point,
    // so a result built from fD1 alone would fail.
    EXPECT_FLOAT_EQ(bounds.GetMins().fY, -2.f);
    EXPECT_FLOAT_EQ(bounds.GetMaxs().fX, 5.f);
    // With no drawables there is nothing to unite, and the bounds stay of the empty type rather
    // than becoming a box at the origin.
    EXPECT_EQ(voDrawInterface().GetWorldBounds().GetType(), kBoundsEmpty);
}

// ---- Simulation interface ----

class SimulationInterfaceTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        fSo = fMgr->AddLoaded<voSceneObject>("Obj");
        fSim = fMgr->AddLoaded<voSimulationInterface>("ObjSim");
        fPhysical = fMgr->AddLoaded<TestPhysical>("ObjPhysical");
        LinkInterface(fSo, fSim);
        // The physical is not set directly. A reference message of kind kPhysical, addressed to
        // the simulation interface, hands it over.
        fMgr->AddViaNotify(
            fPhysical->GetKey(),
            new voIntRefMsg(fSim->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kPhysical, 0),
            voRefFlags::kActiveRef);
        // Tests compare the log by length and position, so calls left by the linking have to be
        // out of it.
        fPhysical->fLog.Clear();
    }

    voSceneObject* fSo = nullptr;
    voSimulationInterface* fSim = nullptr;
    TestPhysical* fPhysical = nullptr;
};

TEST_F(SimulationInterfaceTest, WarpWithZeroVelocityStopsTheBodyAfterMovingIt) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(0, 0, 9));
    // The message goes straight to the interface, so its sender and receiver keys can be null.
    // crStealRef takes over the reference that came with new, and the temporary gives it up at the
    // end of the statement.
    fSim->MsgReceive(
        crRef<voMessage>(new voWarpMsg(voKey(), voKey(), voWarpMsg::kZeroVelocity, m), crStealRef)
            .Get());
    // Exactly two calls, the move first and the stop second. The assertion also guards the two
    // index accesses that follow.
    ASSERT_EQ(fPhysical->fLog.fCalls.size(), 2u);
    EXPECT_EQ(fPhysical->fLog.fCalls[0], "SetTransform(0)");
    EXPECT_EQ(fPhysical->fLog.fCalls[1], "ClearLinearVelocity");
    // Row 2, column 3 holds the z part of the translation, here 9.
    EXPECT_FLOAT_EQ(fPhysical->fLastL2W.fMap[2][3], 9.f);

    fPhysical->fLog.Clear();
    // The same warp without kZeroVelocity moves the body and leaves its velocity alone.
    fSim->MsgReceive(crRef<voMessage>(new voWarpMsg(m), crStealRef).Get());
    EXPECT_EQ(fPhysical->fLog.Count("ClearLinearVelocity"), 0u);
}

TEST_F(SimulationInterfaceTest, PropertiesAndSceneNodeReachThePhysical) {
    fSim->SetProperty(voSimulationInterface::kPassive, true);
    // The property is passed on by number with its state: kPassive is 5, and 1 means on.
    EXPECT_EQ(fPhysical->fLog.Count("SetProperty(5,1)"), 1u);
    const voKey node = fMgr->AddKey("Node", voSceneNodeIDX);
    // The node is set on the owner only. It gets to the physical by way of the simulation
    // interface, and a bare key is enough, as no node object exists.
    fSo->SetSceneNode(node);
    EXPECT_EQ(fPhysical->fNode, node);
}

TEST_F(SimulationInterfaceTest, ReleaseDataGivesUpThePhysical) {
    fSim->ReleaseData();
    EXPECT_EQ(fSim->GetPhysical(), nullptr) << "the physical went and said so";
}

TEST_F(SimulationInterfaceTest, RecordReadBack) {
    // Sets a property so that the record carries something that a freshly made interface would not
    // have.
    fSim->SetProperty(voSimulationInterface::kPhysAnim, true);
    // The record and the keys are copied while the objects are loaded; after UnloadAll the
    // fixture's pointers must not be used.
    const Bytes record = Record(fSim);
    const voKey simKey = fSim->GetKey();
    const voKey soKey = fSo->GetKey();
    const voKey physKey = fPhysical->GetKey();
    fMgr->SetRecord(soKey, Record(fSo), PageResMgr::FactoryMaker(voSceneObjectIDX));
    fMgr->UnloadAll();
    fMgr->SetRecord(simKey, record, PageResMgr::FactoryMaker(voSimulationInterfaceIDX));

    fMgr->fLoadOnRequest = true;
    ASSERT_TRUE(fMgr->Load(simKey));
    auto* sim = voSimulationInterface::ConvertNoRef(simKey->ObjectIsLoaded());
    EXPECT_TRUE(sim->GetProperty(voSimulationInterface::kPhysAnim));
    EXPECT_EQ(sim->GetPhysical(), nullptr) << "the physical's key has no page record";
    // The physical is made by hand under its old key. NotifyCreated then announces it, which
    // answers the request that the interface left on the key when its record was read.
    auto* physical = new TestPhysical;
    physical->SetKey(physKey);
    test::Imp(physKey)->NotifyCreated();
    EXPECT_EQ(sim->GetPhysical(), physical);
    ASSERT_TRUE(fMgr->Load(soKey));
    EXPECT_EQ(sim->GetOwner(), soKey->ObjectIsLoaded());
    // The same bytes again show that the property, the owner and the physical's key all came back.
    EXPECT_EQ(Record(sim), record);
}

// ---- Audio interface ----

class AudioInterfaceTest : public SceneFixture {
protected:
    // The audible is loaded but not attached, so each test decides what happens before
    // AttachAudible(). The interface already belongs to the scene object at this point.
    void SetUp() override {
        SceneFixture::SetUp();
        fSo = fMgr->AddLoaded<voSceneObject>("Obj");
        fAudio = fMgr->AddLoaded<voAudioInterface>("ObjAudio");
        fAudible = fMgr->AddLoaded<TestAudible>("ObjAudible");
        fListener = fMgr->AddLoaded<Listener>("Listener");
        LinkInterface(fSo, fAudio);
    }

    void AttachAudible() {
        // An active reference of kind kAudible, sent to the audio interface, is what makes the
        // audible its own.
        fMgr->AddViaNotify(
            fAudible->GetKey(),
            new voIntRefMsg(fAudio->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
            voRefFlags::kActiveRef);
    }

    // Builds one message carrying all the given commands and a fixed set of values. The caller
    // owns its reference: Send() uses it up, while SendAndKeep() leaves it to be released with
    // UnRef().
    voSoundMsg* Sound(std::initializer_list<int> cmds, int index = 2) {
        auto* msg = new voSoundMsg(fListener->GetKey(), fSo->GetKey(), nullptr);
        for (int cmd : cmds)
            msg->SetCmd(cmd);
        msg->fIndex = index;
        msg->fTime = 1.25;
        msg->fVolume = 0.5f;
        msg->fNameStr = 42;
        msg->fFadeType = voSoundMsg::kLogarithmic;
        return msg;
    }

    voSceneObject* fSo = nullptr;
    voAudioInterface* fAudio = nullptr;
    TestAudible* fAudible = nullptr;
    Listener* fListener = nullptr;
};

// The commands of a case all go into a single message, and calls is the complete log expected from
// it, in order.
struct SoundCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    std::string name;
    std::vector<int> cmds;
    std::vector<std::string> calls;
};

// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// SoundCase. Failures then show the name instead of raw bytes.
void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<SoundCase> SoundCases() {
    using S = voSoundMsg;
    // In the expected calls, 2 is the sound index and 42 the name string. Time and volume are
    // logged in hundredths: 1.25 gives 125 and 0.5 gives 50.
    return {
        {"Play", {S::kPlay}, {"Play(2)"}},
        {"Stop", {S::kStop}, {"Stop(2)"}},
        {"SynchedPlay", {S::kSynchedPlay}, {"SynchedPlay(2)"}},
        {"Looping", {S::kSetLooping}, {"SetLooping(1,2)"}},
        {"NotLooping", {S::kUnSetLooping}, {"SetLooping(0,2)"}},
        {"GoToTime", {S::kGoToTime}, {"SetTime(125,2)"}},
        {"Callbacks", {S::kAddCallbacks, S::kRemoveCallbacks}, {"AddCallbacks", "RemoveCallbacks"}},
        {"Status", {S::kGetStatus}, {"GetStatus"}},
        {"Volume", {S::kSetVolume}, {"SetVolume(50,2)"}},
        {"TalkIcon", {S::kSetTalkIcon, S::kClearTalkIcon}, {"SetTalkIcon(2,42)", "ClearTalkIcon"}},
        {"FadeIn", {S::kSetFadeIn}, {"SetFadeIn(1,50,2)"}},
        {"FadeOut", {S::kSetFadeOut}, {"SetFadeOut(1,50,2)"}},
        {"FastForward",
         {S::kFastForwardPlay, S::kFastForwardToggle},
         {"FastForwardPlay(2)", "FastForwardToggle(2)"}},
        // Taken in a fixed order whatever the bit numbers.
        {"StopSeekPlayInThatOrder",
         {S::kPlay, S::kGoToTime, S::kStop},
         {"Stop(2)", "SetTime(125,2)", "Play(2)"}},
        {"CallbacksBeforeEverything", {S::kPlay, S::kAddCallbacks}, {"AddCallbacks", "Play(2)"}},
        {"ToggleStartsAStoppedSound", {S::kToggleState}, {"Play(2)"}},
        {"NothingForUnknownBits", {S::kSetBegin, S::kIsLocalOnly, S::kSelectFromGroup}, {}},
    };
}

class SoundCommandTest : public AudioInterfaceTest,
                         public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundCommandTest, ReachesTheAudible) {
    // Attaching makes calls on the audible as well, so the log is cleared after it and not before.
    AttachAudible();
    fAudible->fLog.Clear();
    std::vector<int> cmds = GetParam().cmds;
    // Addressed to the scene object, so the message has to pass through the object's audio
    // interface to reach the audible.
    auto* msg = new voSoundMsg(fListener->GetKey(), fSo->GetKey(), nullptr);
    for (int cmd : cmds)
        msg->SetCmd(cmd);
    msg->fIndex = 2;
    msg->fTime = 1.25;
    msg->fVolume = 0.5f;
    msg->fNameStr = 42;
    msg->fFadeType = voSoundMsg::kLogarithmic;
    msg->Send();
    // Comparing the whole log also catches extra calls, and lets an empty list stand for a command
    // that must reach nothing.
    EXPECT_EQ(fAudible->fLog.fCalls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Commands, SoundCommandTest, ::testing::ValuesIn(SoundCases()),
                         [](const ::testing::TestParamInfo<SoundCase>& info) {
                             // Yields names such as
                             // Commands/SoundCommandTest.ReachesTheAudible/Play in place of bare
                             // numbers.
                             return info.param.name;
                         });

TEST_F(AudioInterfaceTest, ToggleStopsAPlayingSound) {
    AttachAudible();
    fAudible->fPlaying = true;
    fAudible->fLog.Clear();
    Sound({voSoundMsg::kToggleState})->Send();
    EXPECT_EQ(fAudible->fLog.fCalls, std::vector<std::string>{"Stop(2)"});
    // The audible stopped on the first toggle, so the same command now starts it.
    Sound({voSoundMsg::kToggleState})->Send();
    EXPECT_EQ(fAudible->fLog.Count("Play(2)"), 1u);
}

TEST_F(AudioInterfaceTest, NumberOfSoundsIsAnsweredWithANewMessage) {
    AttachAudible();
    voSoundMsg* request = Sound({voSoundMsg::kGetNumSounds}, 1);
    // Keeps the test's reference, because the request is examined after the reply has arrived.
    request->SendAndKeep();
    ASSERT_EQ(fListener->fMsgs.size(), 1u);
    auto* reply = voSoundMsg::ConvertNoRef(fListener->fMsgs[0].Get());
    ASSERT_NE(reply, nullptr);
    EXPECT_NE(reply, request);
    // In the reply fIndex carries the number of sounds, 3, while in the request it was the sound
    // index 1. The two differ, so an untouched copy of the request would be noticed.
    EXPECT_EQ(reply->fIndex, 3);
    EXPECT_TRUE(reply->Cmd(voSoundMsg::kGetNumSounds));
    // The request was addressed to the scene object, yet the answer comes from its audio
    // interface.
    EXPECT_EQ(reply->GetSender(), fAudio->GetKey());
    EXPECT_EQ(request->fIndex, 1) << "the request is left as it was";
    request->UnRef();
}

TEST_F(AudioInterfaceTest, SoundMessageWithoutAudibleIsNotHandled) {
    // One message is used for both attempts, so the reference is held here instead of being used
    // up by Send(). The direct call also gives access to the return value.
    crRef<voSoundMsg> msg(Sound({voSoundMsg::kPlay}), crStealRef);
    EXPECT_FALSE(fAudio->MsgReceive(msg.Get()));
    AttachAudible();
    EXPECT_TRUE(fAudio->MsgReceive(msg.Get()));
}

TEST_F(AudioInterfaceTest, AudibleArrivalPingsTheAudioSystem) {
    // The listener must be registered before the audible arrives, since the ping is sent during
    // the attachment.
    fMgr->GetDispatch()->RegisterForExactType(voAudioSysMsg::Index(), fListener->GetKey());
    EXPECT_TRUE(fAudio->IsRegisteredForAudioSys());
    AttachAudible();
    ASSERT_EQ(fListener->fMsgs.size(), 1u);
    auto* ping = voAudioSysMsg::ConvertNoRef(fListener->fMsgs[0].Get());
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->GetAudFlag(), voAudioSysMsg::kPing);
    EXPECT_EQ(ping->GetSender(), fAudio->GetKey());
    // The new audible was told its object.
    EXPECT_EQ(fAudible->fObject, fSo->GetKey());
}

TEST_F(AudioInterfaceTest, AudioSystemCommands) {
    // Linked before the activation, whose expected log includes a transform for the audible.
    LinkInterface(fSo, fMgr->AddLoaded<voCoordinateInterface>("ObjCoord"));
    AttachAudible();
    fAudible->fLog.Clear();
    // No receiver is named, so the message goes to whatever is registered for its type.
    auto broadcast = [](int cmd) { (new voAudioSysMsg(cmd))->Send(); };

    // The first activation initialises the audible (owned locally: no
    // network), then places it where its object is.
    broadcast(voAudioSysMsg::kActivate);
    EXPECT_EQ(fAudible->fLog.fCalls,
              (std::vector<std::string>{"Init(1)", "Activate", "SetTransform(-1)"}));
    broadcast(voAudioSysMsg::kDeActivate);
    broadcast(voAudioSysMsg::kMuteAll);
    broadcast(voAudioSysMsg::kUnmuteAll);
    broadcast(voAudioSysMsg::kChannelVolChanged);
    broadcast(voAudioSysMsg::kSetVol); // not the interface's concern
    // The log runs on from the activation, so this is the whole sequence. kChannelVolChanged is
    // passed to the audible as a message, whereas kSetVol leaves no entry.
    EXPECT_EQ(fAudible->fLog.fCalls,
              (std::vector<std::string>{"Init(1)", "Activate", "SetTransform(-1)", "DeActivate",
                                        "SetMuted(1,-1)", "SetMuted(0,-1)",
                                        "MsgReceive(voAudioSysMsg)"}));

    // Proxy drawing goes to the audible; without one it is still handled.
    crRef<voProxyDrawMsg> proxy(
        new voProxyDrawMsg(voProxyDrawMsg::kCreate | voProxyDrawMsg::kAudible), crStealRef);
    EXPECT_FALSE(fAudio->MsgReceive(proxy.Get())) << "the audible's answer";
    EXPECT_EQ(fAudible->fLog.Count("MsgReceive(voProxyDrawMsg)"), 1u);
    // Has no key, no owner and no audible, so the true comes from the interface itself.
    voAudioInterface bare;
    EXPECT_TRUE(bare.MsgReceive(proxy.Get()));
}

TEST_F(AudioInterfaceTest, ActivationInitialisesTheAudibleOnce) {
    // A fresh interface whose audible arrived without a scene node call.
    auto* audio = fMgr->AddLoaded<voAudioInterface>("Audio2");
    auto* audible = fMgr->AddLoaded<TestAudible>("Audible2");
    auto* msg = new voIntRefMsg(audio->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible);
    fMgr->AddViaNotify(audible->GetKey(), msg, voRefFlags::kActiveRef);
    ASSERT_EQ(audio->GetAudible(), audible);
    EXPECT_FALSE(audio->IsAudibleInited()) << "no owner, no scene node";
    // kActivate reaches interfaces registered for it: this one has no owner,
    // so it is handed the message directly.
    crRef<voAudioSysMsg> activate(new voAudioSysMsg(voAudioSysMsg::kActivate), crStealRef);
    audio->MsgReceive(activate.Get());
    // The second activation activates the audible again but must not initialise it again.
    audio->MsgReceive(activate.Get());
    EXPECT_EQ(audible->fLog.Count("Init(1)"), 1u) << "owned locally without a network";
    EXPECT_EQ(audible->fLog.Count("Activate"), 2u);
    EXPECT_TRUE(audio->IsAudibleInited());
}

TEST_F(AudioInterfaceTest, LocalPlayerSoundsInitialiseAsLocal) {
    test::NetAppScope app;
    // With a network application present, ownership and the local player's key come from it. fSo
    // is made the local player, so its audible is expected to get Init(1).
    app->fOwned = voSynchedObject::kYes;
    app->fLocalPlayer = fSo->GetKey();
    AttachAudible();
    EXPECT_EQ(fAudible->fLog.Count("Init"), 0u) << "waits for the scene node";
    const voKey node = fMgr->AddKey("Node", voSceneNodeIDX);
    fSo->SetSceneNode(node);
    EXPECT_EQ(fAudible->fLog.Count("Init(1)"), 1u);

    // Another object's audible, there before its interface joins the object.
    auto* other = fMgr->AddLoaded<voSceneObject>("Other");
    auto* audio = fMgr->AddLoaded<voAudioInterface>("OtherAudio");
    auto* audible = fMgr->AddLoaded<TestAudible>("OtherAudible");
    fMgr->AddViaNotify(
        audible->GetKey(),
        new voIntRefMsg(audio->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
        voRefFlags::kActiveRef);
    // Joining an object is enough to initialise this audible, without any scene node. The argument
    // is 0 because the object is not the local player, although it counts as owned.
    LinkInterface(other, audio);
    EXPECT_EQ(audible->fLog.Count("Init(0)"), 1u);
    // One object gets its first node and the other a second one; neither may initialise an audible
    // that has been initialised already.
    other->SetSceneNode(node);
    fSo->SetSceneNode(fMgr->AddKey("Node2", voSceneNodeIDX));
    EXPECT_EQ(audible->fLog.Count("Init"), 1u) << "once per interface";
    EXPECT_EQ(fAudible->fLog.Count("Init"), 1u);
}

TEST_F(AudioInterfaceTest, RegistrationFollowsTheOwner) {
    // Taken as a baseline, so that the later count can show that exactly one registration went
    // away.
    const size_t registered = fMgr->GetDispatch()->GetNumRegistered(voAudioSysMsg::Index());
    EXPECT_TRUE(fAudio->IsRegisteredForAudioSys());
    AttachAudible();
    // Taking the interface off its object ends its registration and tells the audible, which the
    // interface still holds, that it has no object any more.
    fSo->SetAudioInterface(nullptr);
    EXPECT_FALSE(fAudio->IsRegisteredForAudioSys());
    EXPECT_EQ(fMgr->GetDispatch()->GetNumRegistered(voAudioSysMsg::Index()), registered - 1);
    EXPECT_EQ(fAudible->fLog.Count("SetSceneObject(null)"), 1u);
    fAudible->fLog.Clear();
    (new voAudioSysMsg(voAudioSysMsg::kMuteAll))->Send();
    // The audible is still there, but the broadcast no longer reaches the interface that would
    // pass it on.
    EXPECT_EQ(fAudible->fLog.Count("SetMuted"), 0u);
}

} // namespace
