// What a scene object does with its parts: routing enable messages by the
// interface types they name, passing messages on to modifiers and children,
// moving between scene nodes, evaluating modifiers, finding parts by class,
// net groups, releasing data, and linking and unlinking interfaces.

#include "SceneTestSupport.h"

namespace {

using namespace scenetest;

// A scene object with every kind of part; the draw, simulation and audio
// interfaces sit over doubles that note what reaches them.
class SceneObjectTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        fSo = fMgr->AddLoaded<voSceneObject>("Obj");
        fCoord = fMgr->AddLoaded<voCoordinateInterface>("ObjCoord");
        fDraw = fMgr->AddLoaded<voDrawInterface>("ObjDraw");
        fSim = fMgr->AddLoaded<voSimulationInterface>("ObjSim");
        fAudio = fMgr->AddLoaded<voAudioInterface>("ObjAudio");
        fDrawable = fMgr->AddLoaded<TestDrawable>("ObjDrawable");
        fPhysical = fMgr->AddLoaded<TestPhysical>("ObjPhysical");
        fAudible = fMgr->AddLoaded<TestAudible>("ObjAudible");
        fGeneric = fMgr->AddLoaded<TestGeneric>("ObjGeneric");
        fOther = fMgr->AddLoaded<TestOtherGeneric>("ObjOther");
        fLight = fMgr->AddLoaded<TestLight>("ObjLight");
        fLight2 = fMgr->AddLoaded<TestLight>("ObjLight2");
        fMod1 = fMgr->AddLoaded<TestSingleMod>("ObjMod1");
        fMod2 = fMgr->AddLoaded<TestMultiMod>("ObjMod2");
        for (voObjInterface* iface : std::initializer_list<voObjInterface*>{
                 fCoord, fDraw, fSim, fAudio, fGeneric, fOther, fLight, fLight2})
            LinkInterface(fSo, iface);
        LinkModifier(fSo, fMod1);
        LinkModifier(fSo, fMod2);
        fMgr->AddViaNotify(
            fDrawable->GetKey(),
            new voIntRefMsg(fDraw->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kDrawable),
            voRefFlags::kActiveRef);
        fMgr->AddViaNotify(
            fPhysical->GetKey(),
            new voIntRefMsg(fSim->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kPhysical, 0),
            voRefFlags::kActiveRef);
        fMgr->AddViaNotify(
            fAudible->GetKey(),
            new voIntRefMsg(fAudio->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
            voRefFlags::kActiveRef);
        ClearLogs();
    }

    void ClearLogs() {
        for (CallLog* log :
             {&fDrawable->fLog, &fPhysical->fLog, &fAudible->fLog, &fGeneric->fLog, &fOther->fLog,
              &fLight->fLog, &fLight2->fLog, &fMod1->fLog, &fMod2->fLog})
            log->Clear();
    }

    voSceneObject* fSo = nullptr;
    voCoordinateInterface* fCoord = nullptr;
    voDrawInterface* fDraw = nullptr;
    voSimulationInterface* fSim = nullptr;
    voAudioInterface* fAudio = nullptr;
    TestDrawable* fDrawable = nullptr;
    TestPhysical* fPhysical = nullptr;
    TestAudible* fAudible = nullptr;
    TestGeneric* fGeneric = nullptr;
    TestOtherGeneric* fOther = nullptr;
    TestLight* fLight = nullptr;
    TestLight* fLight2 = nullptr;
    TestSingleMod* fMod1 = nullptr;
    TestMultiMod* fMod2 = nullptr;
};

TEST_F(SceneObjectTest, PartsAreLinkedBothWays) {
    EXPECT_EQ(fSo->GetCoordinateInterface(), fCoord);
    EXPECT_EQ(fSo->GetDrawInterface(), fDraw);
    EXPECT_EQ(fSo->GetSimulationInterface(), fSim);
    EXPECT_EQ(fSo->GetAudioInterface(), fAudio);
    ASSERT_EQ(fSo->GetNumGenerics(), 4u);
    EXPECT_EQ(fSo->GetGeneric(0), fGeneric);
    EXPECT_EQ(fSo->GetGeneric(2), fLight);
    for (voObjInterface* iface :
         std::initializer_list<voObjInterface*>{fCoord, fDraw, fSim, fAudio, fGeneric, fLight})
        EXPECT_EQ(iface->GetOwner(), fSo) << iface->ClassName();
    EXPECT_EQ(fMod1->GetTarget(), fSo);
    EXPECT_EQ(fDraw->GetDrawable(0), fDrawable);
    EXPECT_EQ(fSim->GetPhysical(), fPhysical);
    EXPECT_EQ(fAudio->GetAudible(), fAudible);
}

// ---- Enable routing: one row per combination of command bits ----

struct EnableCase {
    std::string name;
    std::vector<int> cmds;
    std::vector<uint16_t> types;
    bool withoutSimulation = false;
    // How often each part saw the message.
    int draw, sim, audio, generic, other, light, light2, mods;
};

void PrintTo(const EnableCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<EnableCase> EnableCases() {
    using E = voEnableMsg;
    return {
        {"Drawable", {E::kDisable, E::kDrawable}, {}, false, 1, 0, 0, 0, 0, 1, 0, 0},
        {"Physical", {E::kDisable, E::kPhysical}, {}, false, 0, 1, 0, 0, 0, 0, 0, 0},
        {"PhysicalWithoutSimulationGoesToModifiers",
         {E::kDisable, E::kPhysical},
         {},
         true,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         1},
        {"Audible", {E::kEnable, E::kAudible}, {}, false, 0, 0, 1, 0, 0, 0, 0, 0},
        {"All", {E::kDisable, E::kAll}, {}, false, 1, 1, 1, 1, 1, 1, 1, 0},
        {"AllWithoutSimulation", {E::kDisable, E::kAll}, {}, true, 1, 0, 1, 1, 1, 1, 1, 1},
        {"AllAndDrawableReachDrawTwice",
         {E::kDisable, E::kAll, E::kDrawable},
         {},
         false,
         2,
         1,
         1,
         1,
         1,
         2,
         1,
         0},
        {"ByType", {E::kDisable, E::kByType}, {TestGenericIDX}, false, 0, 0, 0, 1, 0, 0, 0, 0},
        {"ByBaseType", {E::kDisable, E::kByType}, {voLightInfoIDX}, false, 0, 0, 0, 0, 0, 1, 1, 0},
        {"ByTwoMatchingTypesOnce",
         {E::kDisable, E::kByType},
         {TestGenericIDX, voObjInterfaceIDX},
         false,
         0,
         0,
         0,
         1,
         1,
         1,
         1,
         0},
        {"ByTypeIsIgnoredWithAll",
         {E::kDisable, E::kByType, E::kAll},
         {TestGenericIDX},
         false,
         1,
         1,
         1,
         1,
         1,
         1,
         1,
         0},
        {"NoPartNamed", {E::kDisable}, {}, false, 0, 0, 0, 0, 0, 0, 0, 0},
    };
}

class EnableRoutingTest : public SceneObjectTest,
                          public ::testing::WithParamInterface<EnableCase> {};

TEST_P(EnableRoutingTest, ReachesThePartsItNames) {
    const EnableCase& c = GetParam();
    if (c.withoutSimulation)
        fSo->SetSimulationInterface(nullptr);
    auto* msg = new voEnableMsg;
    for (int cmd : c.cmds)
        msg->SetCmd(cmd);
    for (uint16_t type : c.types)
        msg->AddType(type);
    msg->Send(fSo->GetKey());

    // The real interfaces show it through what they do with kDisable.
    EXPECT_EQ(fDrawable->fLog.Count("SetProperty(4294967295,0,"), static_cast<size_t>(c.draw));
    EXPECT_EQ(fPhysical->fLog.Count("SetProperty(0,"), static_cast<size_t>(c.sim));
    EXPECT_EQ(fAudible->fLog.Count("SetProperty(0,"), static_cast<size_t>(c.audio));
    EXPECT_EQ(fGeneric->fLog.Count("MsgReceive(voEnableMsg)"), static_cast<size_t>(c.generic));
    EXPECT_EQ(fOther->fLog.Count("MsgReceive(voEnableMsg)"), static_cast<size_t>(c.other));
    EXPECT_EQ(fLight->fLog.Count("MsgReceive(voEnableMsg)"), static_cast<size_t>(c.light));
    EXPECT_EQ(fLight2->fLog.Count("MsgReceive(voEnableMsg)"), static_cast<size_t>(c.light2));
    EXPECT_EQ(fMod1->fLog.Count("MsgReceive(voEnableMsg)"), static_cast<size_t>(c.mods));
    EXPECT_EQ(fMod2->fLog.Count("MsgReceive(voEnableMsg)"), static_cast<size_t>(c.mods));
}

INSTANTIATE_TEST_SUITE_P(Commands, EnableRoutingTest, ::testing::ValuesIn(EnableCases()),
                         [](const ::testing::TestParamInfo<EnableCase>& info) {
                             return info.param.name;
                         });

TEST_F(SceneObjectTest, EnableSetsTheDisableBitsOfEachInterface) {
    (new voEnableMsg(voEnableMsg::kDisable, voEnableMsg::kAll))->Send(fSo->GetKey());
    EXPECT_TRUE(fDraw->GetProperty(voObjInterface::kDisable));
    EXPECT_TRUE(fSim->GetProperty(voObjInterface::kDisable));
    EXPECT_TRUE(fSim->GetProperty(voSimulationInterface::kPinned)) << "pinned with disable";
    EXPECT_TRUE(fAudio->GetProperty(voObjInterface::kDisable));
    EXPECT_TRUE(fGeneric->GetProperty(voObjInterface::kDisable));

    (new voEnableMsg(voEnableMsg::kEnable, voEnableMsg::kPhysical))->Send(fSo->GetKey());
    EXPECT_FALSE(fSim->GetProperty(voObjInterface::kDisable));
    EXPECT_FALSE(fSim->GetProperty(voSimulationInterface::kPinned));
    EXPECT_TRUE(fDraw->GetProperty(voObjInterface::kDisable));
}

// ---- The common tail ----

TEST_F(SceneObjectTest, FlaggedMessagesReachModifiersAndChildren) {
    voSceneObject* child = fMgr->AddLoaded<voSceneObject>("Child");
    LinkInterface(child, fMgr->AddLoaded<voCoordinateInterface>("ChildCoord"));
    auto* childMod = fMgr->AddLoaded<TestSingleMod>("ChildMod");
    LinkModifier(child, childMod);
    LinkChild(fSo, child);
    ASSERT_EQ(fCoord->GetNumChildren(), 1u);

    auto send = [&](uint32_t flags) {
        auto* msg = new voSingleModMsg;
        msg->SetBCastFlag(flags);
        msg->Send(fSo->GetKey());
    };
    send(voMessage::kPropagateToModifiers);
    EXPECT_EQ(fMod1->fLog.Count("MsgReceive(voSingleModMsg)"), 1u);
    EXPECT_EQ(fMod2->fLog.Count("MsgReceive(voSingleModMsg)"), 1u);
    EXPECT_EQ(childMod->fLog.Count("MsgReceive"), 0u);

    // To the children, whose own tails pass it on to their modifiers.
    send(voMessage::kPropagateToChildren | voMessage::kPropagateToModifiers);
    EXPECT_EQ(fMod1->fLog.Count("MsgReceive(voSingleModMsg)"), 2u);
    EXPECT_EQ(childMod->fLog.Count("MsgReceive(voSingleModMsg)"), 1u);

    // Neither flag: nobody else.
    send(0);
    EXPECT_EQ(fMod1->fLog.Count("MsgReceive(voSingleModMsg)"), 2u);

    // Time messages are handled without the tail.
    for (voMessage* msg :
         {static_cast<voMessage*>(new voEvalMsg), static_cast<voMessage*>(new voTransformMsg),
          static_cast<voMessage*>(new voDelayedTransformMsg)}) {
        msg->SetBCastFlag(voMessage::kPropagateToModifiers);
        msg->Send(fSo->GetKey());
    }
    EXPECT_EQ(fMod1->fLog.Count("MsgReceive"), 2u);
}

TEST_F(SceneObjectTest, MessagesGoToTheirParts) {
    // Sound messages to the audio interface.
    auto* sound = new voSoundMsg;
    sound->SetCmd(voSoundMsg::kPlay);
    sound->Send(fSo->GetKey());
    EXPECT_EQ(fAudible->fLog.Count("Play(-1)"), 1u);

    // Simulation messages (and their subclasses) to the physical.
    (new voSimulationMsg(voKey(), fSo->GetKey(), nullptr))->Send();
    EXPECT_EQ(fPhysical->fLog.Count("MsgReceive(simulation)"), 1u);

    // A warp to the coordinate interface (and so to every part at the frame).
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(4, 5, 6));
    (new voWarpMsg(voKey(), voKey(), voWarpMsg::kFlushTransform, m))->Send(fSo->GetKey());
    EXPECT_NEAR(fSo->GetLocalToWorld().fMap[0][3], 4.f, 1e-6);
    EXPECT_EQ(fPhysical->fLog.Count("ClearLinearVelocity"), 0u);
}

// ---- Scene nodes ----

TEST_F(SceneObjectTest, MovingToAnotherSceneNode) {
    voSceneObject* child = fMgr->AddLoaded<voSceneObject>("Child");
    LinkInterface(child, fMgr->AddLoaded<voCoordinateInterface>("ChildCoord"));
    LinkChild(fSo, child);
    const voKey node1 = fMgr->AddKey("Node1", voSceneNodeIDX);
    const voKey node2 = fMgr->AddKey("Node2", voSceneNodeIDX);
    voKeyImp* soKey = test::Imp(fSo->GetKey());
    const uint16_t requestsBefore = soKey->GetNumNotifyCreated();

    fSo->SetSceneNode(node1);
    EXPECT_EQ(fSo->GetSceneNode(), node1);
    EXPECT_EQ(child->GetSceneNode(), node1) << "the transform subtree moves along";
    EXPECT_EQ(fDrawable->fNode, node1);
    EXPECT_EQ(fPhysical->fNode, node1);
    EXPECT_EQ(fAudible->fNode, node1);
    // The node asks for an active reference to the object.
    ASSERT_EQ(soKey->GetNumNotifyCreated(), requestsBefore + 1);
    voRefMsg* request = soKey->GetNotifyCreated(requestsBefore);
    EXPECT_TRUE(voNodeRefMsg::ConvertNoRef(request));
    EXPECT_EQ(request->GetReceiver(0), node1);
    EXPECT_EQ(request->GetContext(), voRefMsg::kOnRequest);

    // The same node again sends nothing.
    fDrawable->fLog.Clear();
    fSo->SetSceneNode(node1);
    EXPECT_EQ(soKey->GetNumNotifyCreated(), requestsBefore + 1);
    EXPECT_EQ(fDrawable->fLog.Count("SetSceneNode"), 0u);

    // Another node: the old one lets go, the new one asks.
    fSo->SetSceneNode(node2);
    ASSERT_EQ(soKey->GetNumNotifyCreated(), requestsBefore + 1);
    EXPECT_EQ(soKey->GetNotifyCreated(requestsBefore)->GetReceiver(0), node2);
    EXPECT_EQ(child->GetSceneNode(), node2);

    // A node-change message does the same.
    (new voNodeChangeMsg(voKey(), fSo->GetKey(), node1, nullptr))->Send();
    EXPECT_EQ(fSo->GetSceneNode(), node1);
    EXPECT_EQ(child->GetSceneNode(), node1);
}

// ---- Attach messages ----

TEST_F(SceneObjectTest, AttachingAnObjectWithoutCoordinateInterfaceDoesNothing) {
    voSceneObject* loose = fMgr->AddLoaded<voSceneObject>("Loose");
    const uint16_t before = test::Imp(loose->GetKey())->GetNumNotifyCreated();
    (new voAttachMsg(fSo->GetKey(), loose, voRefMsg::kOnRequest, voKey()))->Send();
    EXPECT_EQ(fCoord->GetNumChildren(), 0u);
    EXPECT_EQ(test::Imp(loose->GetKey())->GetNumNotifyCreated(), before)
        << "no child reference asked for";
}

// A page may name an object as its own child, or an ancestor as the child
// of one of its descendants: such a link would close the hierarchy into a
// loop that every walk up or down the tree spins in, so it is refused, also
// when it comes as an attach (which leaves the old parent alone then).
TEST_F(SceneObjectTest, ChildLinksThatCloseALoopAreRefused) {
    auto object = [this](const std::string& name) {
        auto* so = fMgr->AddLoaded<voSceneObject>(ST::string(name.c_str()));
        LinkInterface(so,
                      fMgr->AddLoaded<voCoordinateInterface>(ST::string((name + "Coord").c_str())));
        return so;
    };
    voSceneObject* top = object("Top");
    voSceneObject* mid = object("Mid");
    voSceneObject* low = object("Low");
    LinkChild(top, mid);
    LinkChild(mid, low);

    LinkChild(low, top); // the root under its grandchild
    LinkChild(mid, mid); // an object under itself
    (new voAttachMsg(low->GetKey(), mid, voRefMsg::kOnRequest, voKey()))->Send();

    const voCoordinateInterface* topCI = top->GetCoordinateInterface();
    const voCoordinateInterface* midCI = mid->GetCoordinateInterface();
    const voCoordinateInterface* lowCI = low->GetCoordinateInterface();
    EXPECT_EQ(topCI->GetParent(), nullptr);
    ASSERT_EQ(topCI->GetNumChildren(), 1u);
    EXPECT_EQ(topCI->GetChild(0), midCI);
    EXPECT_EQ(midCI->GetParent(), topCI);
    ASSERT_EQ(midCI->GetNumChildren(), 1u);
    EXPECT_EQ(midCI->GetChild(0), lowCI);
    EXPECT_EQ(lowCI->GetNumChildren(), 0u);
}

// ---- Queries ----

TEST_F(SceneObjectTest, TransformsWithoutCoordinateInterfaceAreTheIdentity) {
    voSceneObject* bare = fMgr->AddLoaded<voSceneObject>("Bare");
    crMatrix44 l2w = bare->GetLocalToWorld();
    EXPECT_TRUE(l2w.fFlags & crMatrix44::kIsIdent);
    EXPECT_TRUE(bare->GetWorldToLocal().fFlags & crMatrix44::kIsIdent);
    EXPECT_TRUE(bare->GetLocalToParent().fFlags & crMatrix44::kIsIdent);
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(1, 1, 1));
    bare->SetTransform(m, m); // nothing to take it
    EXPECT_TRUE(bare->GetLocalToWorld().fFlags & crMatrix44::kIsIdent);
}

TEST_F(SceneObjectTest, PartsByClass) {
    EXPECT_EQ(fSo->GetModifierByType(voSingleModifierIDX), fMod1);
    EXPECT_EQ(fSo->GetModifierByType(voMultiModifierIDX), fMod2);
    EXPECT_EQ(fSo->GetModifierByType(voModifierIDX), fMod1) << "the first that derives";
    EXPECT_EQ(fSo->GetModifierByType(voSceneObjectIDX), nullptr);
    EXPECT_EQ(fSo->GetVolatileGenericInterface(voLightInfoIDX), fLight);
    EXPECT_EQ(fSo->GetVolatileGenericInterface(TestOtherGenericIDX), fOther);
    EXPECT_EQ(fSo->GetVolatileGenericInterface(voDrawInterfaceIDX), nullptr)
        << "standard interfaces are not generics";
}

TEST_F(SceneObjectTest, EvalRunsEveryModifier) {
    fSo->IAddModifier(nullptr, 4); // a null modifier changes nothing
    fSo->IAddModifier(fMod1, 5);   // positions beyond the end grow the list with nulls
    EXPECT_EQ(fSo->GetNumModifiers(), 6u);
    EXPECT_EQ(fSo->GetModifier(3), nullptr);

    EXPECT_FALSE(fSo->Eval(2.0, 0.5f));
    EXPECT_EQ(fMod1->fLog.Count("IEval(4294967295)"), 2u);
    EXPECT_EQ(fMod2->fLog.Count("IEval(4294967295)"), 1u);
    fMod2->fEvalResult = true;
    EXPECT_TRUE(fSo->Eval(3.0, 0.5f));
    EXPECT_EQ(fMod2->fLastSecs, 3.0);

    EXPECT_TRUE(fSo->IsFinal());
    fMod2->fFinal = false;
    EXPECT_FALSE(fSo->IsFinal());

    // Removing takes the first occurrence and tells the modifier.
    fSo->RemoveModifier(fMod1);
    EXPECT_EQ(fSo->GetNumModifiers(), 5u);
    EXPECT_EQ(fSo->GetModifier(4), fMod1);
    EXPECT_EQ(fMod1->GetTarget(), nullptr);
}

// ---- Net groups ----

TEST_F(SceneObjectTest, NetGroupFollowsTheTransformHierarchy) {
    voSceneObject* child = fMgr->AddLoaded<voSceneObject>("Child");
    LinkInterface(child, fMgr->AddLoaded<voCoordinateInterface>("ChildCoord"));
    voSceneObject* grandChild = fMgr->AddLoaded<voSceneObject>("GrandChild");
    LinkInterface(grandChild, fMgr->AddLoaded<voCoordinateInterface>("GrandChildCoord"));
    LinkChild(fSo, child);
    LinkChild(child, grandChild);
    voSceneObject* bare = fMgr->AddLoaded<voSceneObject>("Bare");

    const voNetGroupId group(voLocation(0x44), 0);
    fSo->SetNetGroup(group);
    EXPECT_EQ(fSo->GetNetGroup(), group);
    EXPECT_EQ(child->GetNetGroup(), group);
    EXPECT_EQ(grandChild->GetNetGroup(), group);

    // A constant group stops the walk there.
    const voNetGroupId fixed(voLocation(0x55), 0);
    child->SetNetGroupConstant(fixed);
    EXPECT_EQ(grandChild->GetNetGroup(), fixed);
    fSo->SetNetGroup(group);
    EXPECT_EQ(child->GetNetGroup(), fixed);
    EXPECT_EQ(grandChild->GetNetGroup(), fixed);

    // Without a coordinate interface the group is just stored.
    bare->SetNetGroup(group);
    EXPECT_EQ(bare->GetNetGroup(), group);
}

// ---- Data release and unlinking ----

TEST_F(SceneObjectTest, ReleaseDataReachesEveryInterface) {
    fSo->ReleaseData();
    EXPECT_EQ(fAudible->fLog.Count("SetSceneNode(null)"), 1u);
    EXPECT_EQ(fGeneric->fLog.Count("ReleaseData"), 1u);
    EXPECT_EQ(fLight->fLog.Count("ReleaseData"), 1u);
    EXPECT_EQ(fDraw->GetNumDrawables(), 0u);
}

TEST_F(SceneObjectTest, AnInterfaceThatGoesAwayLeavesItsSlot) {
    test::Imp(fDraw->GetKey())->UnRegister();
    EXPECT_EQ(fSo->GetDrawInterface(), nullptr);
    test::Imp(fGeneric->GetKey())->UnRegister();
    ASSERT_EQ(fSo->GetNumGenerics(), 3u);
    EXPECT_EQ(fSo->GetGeneric(0), fOther);
    test::Imp(fCoord->GetKey())->UnRegister();
    EXPECT_EQ(fSo->GetCoordinateInterface(), nullptr);
    test::Imp(fMod1->GetKey())->UnRegister();
    ASSERT_EQ(fSo->GetNumModifiers(), 1u);
    EXPECT_EQ(fSo->GetModifier(0), fMod2);
}

TEST_F(SceneObjectTest, ReplacingAStandardInterface) {
    auto* draw2 = fMgr->AddLoaded<voDrawInterface>("ObjDraw2");
    LinkInterface(fSo, draw2);
    EXPECT_EQ(fSo->GetDrawInterface(), draw2);
    EXPECT_EQ(fDraw->GetOwner(), nullptr) << "the old one lost its owner";
    EXPECT_EQ(draw2->GetOwner(), fSo);

    fSo->SetAudioInterface(nullptr);
    EXPECT_EQ(fSo->GetAudioInterface(), nullptr);
    EXPECT_EQ(fAudio->GetOwner(), nullptr);
    EXPECT_FALSE(fAudio->IsRegisteredForAudioSys());
}

TEST_F(SceneObjectTest, DestructionUnlinksEveryPart) {
    // The parts lose their last active reference with the object and go
    // too: keep them to look at.
    std::vector<crRef<voCreatable>> keep;
    for (voCreatable* part : std::initializer_list<voCreatable*>{fCoord, fDraw, fSim, fAudio,
                                                                 fGeneric, fLight, fMod1, fMod2})
        keep.emplace_back(part);
    test::Imp(fSo->GetKey())->UnRegister();
    for (voObjInterface* iface :
         std::initializer_list<voObjInterface*>{fCoord, fDraw, fSim, fAudio, fGeneric, fLight})
        EXPECT_EQ(iface->GetOwner(), nullptr) << iface->ClassName();
    EXPECT_EQ(fMod1->GetTarget(), nullptr);
    EXPECT_EQ(fMod2->GetNumTargets(), 0u);
}

} // namespace
