// The modifier bases: target slots of the single and multiple kinds,
// evaluation messages, the target helpers and the records.

#include "NucleusLib/vnSceneObject/SceneTestSupport.h"

namespace {

using namespace scenetest;
using Bytes = std::vector<uint8_t>;

class ModifierTest : public SceneFixture {
protected:
    void SetUp() override {
        // The base SetUp runs first because the lines below already use fMgr.
        SceneFixture::SetUp();
        fA = fMgr->AddLoaded<voSceneObject>("A");
        fB = fMgr->AddLoaded<voSceneObject>("B");
    }

    voSceneObject* fA = nullptr;
    voSceneObject* fB = nullptr;
};

TEST_F(ModifierTest, SingleModifierKeepsTheLastTarget) {
    auto* mod = fMgr->AddLoaded<TestSingleMod>("Mod");
    EXPECT_EQ(mod->GetNumTargets(), 1u) << "one slot, even empty";
    EXPECT_EQ(mod->GetTarget(0), nullptr);

    fA->AddModifier(mod);
    // The second attachment overwrites the slot without A having let go, so from here on the
    // modifier knows just B.
    fB->AddModifier(mod);
    EXPECT_EQ(mod->GetTarget(), fB);
    EXPECT_EQ(mod->GetTarget(5), fB) << "any index names the one slot";

    // Letting go of the first empties the slot although B still holds it.
    fA->RemoveModifier(mod);
    EXPECT_EQ(mod->GetTarget(), nullptr);
    EXPECT_EQ(fB->GetNumModifiers(), 1u);
}

TEST_F(ModifierTest, MultiModifierListsEveryAttachment) {
    auto* mod = fMgr->AddLoaded<TestMultiMod>("Mod");
    EXPECT_EQ(mod->GetNumTargets(), 0u);
    fA->AddModifier(mod);
    // Attaching the same object twice takes two slots: A, A, B counts as three targets, listed in
    // the order of attachment.
    fA->AddModifier(mod);
    fB->AddModifier(mod);
    ASSERT_EQ(mod->GetNumTargets(), 3u);
    EXPECT_EQ(mod->GetTarget(0), fA);
    EXPECT_EQ(mod->GetTarget(1), fA);
    EXPECT_EQ(mod->GetTarget(2), fB);
    // Three targets fill the indices 0 to 2. Index 3 is one past the end and gives null, where the
    // single kind would still answer with its slot.
    EXPECT_EQ(mod->GetTarget(3), nullptr);

    // One call takes out one entry, so A is still at index 0 afterwards.
    mod->RemoveTarget(fA);
    ASSERT_EQ(mod->GetNumTargets(), 2u);
    EXPECT_EQ(mod->GetTarget(0), fA);
    // Removing an object that was never a target leaves the list as it was.
    mod->RemoveTarget(fMgr->AddLoaded<voSceneObject>("Stranger"));
    EXPECT_EQ(mod->GetNumTargets(), 2u);
}

TEST_F(ModifierTest, EvaluationMessagesPassAllDirtyBits) {
    auto* mod = fMgr->AddLoaded<TestSingleMod>("Mod");
    const double secs = 12.5;
    const float delta = 0.25f;
    // Stamped now (not at its frame time, which may lie ahead of the clock).
    auto* eval = new voEvalMsg(voKey(), mod->GetKey(), &secs, &delta);
    // The modifier is not registered for this message type yet, so the message has to arrive
    // through the receiver key given above.
    eval->SetBCastFlag(voMessage::kBCastByExactType, false);
    eval->SetTimeStamp(0);
    eval->Send();
    // 4294967295 is 0xFFFFFFFF, a dirty mask with all 32 bits set.
    EXPECT_EQ(mod->fLog.Count("IEval(4294967295)"), 1u);
    EXPECT_EQ(mod->fLastSecs, 12.5);

    // Registered modifiers get every frame's evaluation broadcast.
    fMgr->GetDispatch()->RegisterForExactType(voEvalMsg::Index(), mod->GetKey());
    // No receiver key this time: the message reaches the modifier through the registration, and
    // the count goes from 1 to 2.
    auto* frame = new voEvalMsg(voKey(), voKey(), &secs, &delta);
    frame->SetTimeStamp(0);
    frame->Send();
    EXPECT_EQ(mod->fLog.Count("IEval(4294967295)"), 2u);

    // Anything else goes on to the synchronised object.
    crRef<voSingleModMsg> other(new voSingleModMsg, crStealRef);
    // The qualified name calls voModifier's own MsgReceive and bypasses any override in the test
    // class.
    EXPECT_FALSE(static_cast<voModifier*>(mod)->voModifier::MsgReceive(other.Get()));
}

TEST_F(ModifierTest, TargetHelpersFindTheTargetsParts) {
    auto* mod = fMgr->AddLoaded<TestMultiMod>("Mod");
    auto* coord = fMgr->AddLoaded<voCoordinateInterface>("ACoord");
    auto* audio = fMgr->AddLoaded<voAudioInterface>("AAudio");
    auto* light = fMgr->AddLoaded<TestLight>("ALight");
    // All three parts go to A. B stays bare, so that target 1 can show the null result of an
    // object without them.
    LinkInterface(fA, coord);
    LinkInterface(fA, audio);
    LinkInterface(fA, light);
    fA->AddModifier(mod);
    fB->AddModifier(mod);

    EXPECT_EQ(mod->IGetTargetCoordinateInterface(0), coord);
    EXPECT_EQ(mod->IGetTargetAudioInterface(0), audio);
    // The lookup goes by class index: the light is found as voLightInfoIDX although it was made as
    // a TestLight, and an index that none of A's parts answers to gives null.
    EXPECT_EQ(mod->IGetTargetGenericInterface(0, voLightInfoIDX), light);
    EXPECT_EQ(mod->IGetTargetGenericInterface(0, TestGenericIDX), nullptr);
    EXPECT_EQ(mod->IGetTargetCoordinateInterface(1), nullptr) << "B has none";
    EXPECT_EQ(mod->IGetTargetAudioInterface(7), nullptr) << "no such target";
}

TEST_F(ModifierTest, RecordsCarryTheFlags) {
    auto* single = fMgr->AddLoaded<TestSingleMod>("Single");
    single->SetFlag(1);
    // Flag 40 falls into the second 32-bit word: 40 - 32 = 8, and 1 << 8 is the 0x100 expected
    // below. Flag 1 is set and cleared again, so the first word has to be 0.
    single->SetFlag(40);
    single->ClearFlag(1);
    auto* multi = fMgr->AddLoaded<TestMultiMod>("Multi");
    multi->SetFlag(3);

    crRAMStream s;
    single->Write(&s, fMgr);
    crRAMStream key;
    // The manager writes the key here too, so the expected bytes do not depend on how a key is
    // laid out.
    fMgr->WriteKey(&key, single->GetKey());
    Bytes expected = test::StreamBytes(key);
    for (uint32_t word : {0u, 2u, 0u, 0x100u}) // sync flags 0; two words, bit 40
        for (int i = 0; i < 4; ++i)
            expected.push_back(static_cast<uint8_t>(word >> (8 * i)));
    EXPECT_EQ(test::StreamBytes(s), expected);

    // Read back into fresh objects on the same keys.
    crRAMStream m;
    multi->Write(&m, fMgr);
    // Copied before UnloadAll, since single and multi must not be used after it.
    const voKey singleKey = single->GetKey(), multiKey = multi->GetKey();
    fMgr->UnloadAll();
    s.Rewind();
    m.Rewind();
    auto* single2 = new TestSingleMod; // its key takes it over
    single2->Read(&s, fMgr);
    auto* multi2 = new TestMultiMod;
    multi2->Read(&m, fMgr);
    EXPECT_EQ(single2->GetKey(), singleKey);
    EXPECT_TRUE(single2->HasFlag(40));
    EXPECT_FALSE(single2->HasFlag(1));
    EXPECT_EQ(multi2->GetKey(), multiKey);
    EXPECT_TRUE(multi2->HasFlag(3));
}

TEST_F(ModifierTest, OversizedFlagVectorIsRefused) {
    const voKey key = fMgr->AddKey("Broken", TestSingleModIDX);
    crRAMStream s;
    fMgr->WriteKey(&s, key);
    s.WriteLE32(0);          // sync flags
    s.WriteLE32(0x10000000); // flag words: far more than the record holds
    // This one word has bit 0 set. HasFlag(0) staying false at the end shows that nothing of the
    // refused vector was taken over.
    s.WriteLE32(1);
    s.Rewind();
    // Compared as a difference, so refusals logged earlier do not disturb the count.
    const size_t before = RefusalLines().size();
    auto* mod = new TestSingleMod;
    mod->Read(&s, fMgr);
    EXPECT_EQ(RefusalLines().size(), before + 1);
    EXPECT_FALSE(mod->HasFlag(0));
}

TEST_F(ModifierTest, TheBasesAreAbstract) {
    for (uint16_t index : {voModifierIDX, voSingleModifierIDX, voMultiModifierIDX})
        EXPECT_EQ(voFactory::Create(index), nullptr) << index;
    EXPECT_STREQ(voFactory::GetNameOfClass(voSingleModifierIDX), "voSingleModifier");
    EXPECT_STREQ(voFactory::GetNameOfClass(voMultiModifierIDX), "voMultiModifier");
    // The base comes first and the derived class second. The single and multiple kinds are
    // siblings below voModifier, hence the false in the last check.
    EXPECT_TRUE(voFactory::DerivesFrom(voModifierIDX, voMultiModifierIDX));
    EXPECT_TRUE(voFactory::DerivesFrom(voSynchedObjectIDX, voSingleModifierIDX));
    EXPECT_FALSE(voFactory::DerivesFrom(voSingleModifierIDX, voMultiModifierIDX));
}

} // namespace
