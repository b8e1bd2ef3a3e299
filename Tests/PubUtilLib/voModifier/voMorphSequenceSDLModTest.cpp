// Morph weights through a "MorphSequence" state record: one byte per layer
// of two opposite targets, for the own layers and each saved shared mesh.
#include "GlueTestSupport.h"

#include "support/TestResMgr.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voDrawableCreatable.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voInstanceDrawInterface.h"
#include "voDrawable/voMorphDelta.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voMorphSequenceSDLMod.h"
#include "voDrawable/voSharedMesh.h"
#include "voMessage/voMatRefMsg.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"

#include <cmath>
#include <vector>

namespace {

using namespace gluetest;

// Checks the state modifier that a morph sequence brings to its scene object: weights are written
// to a state record, records are applied as weights again, and the modifier comes and goes with
// the target. The fixture joins an object, a draw interface and a sequence; Layers and Mesh give
// them morph layers, Bytes reads a written record and Fill makes one to apply. Own layers travel
// under a nil mesh key, shared meshes under their own. SetUp parses the descriptors first, since
// the tests make their records by descriptor name.
const char* const kMorphText = R"(
STATEDESC MorphSet
{
    VERSION 1
    VAR voKey mesh[1]
    VAR byte  weights[]
}
STATEDESC MorphSequence
{
    VERSION 1
    VAR $MorphSet morphs[]
}
STATEDESC MorphSequenceX
{
    VERSION 1
    VAR $MorphSet morphs[]
}
STATEDESC MorphSeq
{
    VERSION 1
    VAR $MorphSet morphs[]
}
)";

class MorphGlueTest : public GlueFixture {
protected:
    // The base fixture goes first, as the rest works on its manager. No state modifier is added by
    // hand: giving the sequence a target through AddModifier is what makes Glue() return one.
    void SetUp() override {
        GlueFixture::SetUp();
        Parse(kMorphText);
        fObj = fMgr->AddLoaded<voSceneObject>("Avatar");
        fDI = fMgr->AddLoaded<voInstanceDrawInterface>("AvatarDI");
        fObj->SetDrawInterface(fDI);
        fSeq = fMgr->AddLoaded<voMorphSequence>("Morphs");
        fObj->AddModifier(fSeq);
        auto* draw = fMgr->AddLoaded<voDrawableSpans>("Instance");
        // crStealRef makes ref take over the new message's first reference, so the message is
        // released when SetUp returns.
        crRef<voSwapSpansRefMsg> ref(
            new voSwapSpansRefMsg(fDI->GetKey(), voRefMsg::kOnCreate, -1, -1), crStealRef);
        ref->SetRef(draw);
        fDI->MsgReceive(ref.Get());
    }
    // Needs a live fObj, so a test that destroys the object has to put another one holding fSeq in
    // its place.
    void TearDown() override {
        fObj->RemoveModifier(fSeq);
        GlueFixture::TearDown();
    }

    // Null while the sequence has no target, which is why tests assert it before using it.
    voMorphSequenceSDLMod* Glue() const {
        return voMorphSequenceSDLMod::ConvertNoRef(fSeq->GetSDLMod());
    }

    // Replaces the layers with one per number, each holding that many empty deltas: {2, 3} gives a
    // layer of two and a layer of three.
    static void Layers(std::vector<voMorphArray>& layers, std::vector<uint32_t> deltas) {
        layers.clear();
        for (uint32_t n : deltas) {
            layers.emplace_back();
            for (uint32_t d = 0; d < n; ++d)
                layers.back().AddDelta(voMorphDelta());
        }
    }

    // The morph layers sit in a data set of their own, loaded as the mesh name plus "Set", and the
    // mesh only points to it.
    voSharedMesh* Mesh(const char* name, std::vector<uint32_t> deltas, uint8_t flags = 0) {
        auto* set = fMgr->AddLoaded<voMorphDataSet>(ST::format("{}Set", name));
        Layers(set->fMorphs, deltas);
        auto* mesh = fMgr->AddLoaded<voSharedMesh>(name);
        mesh->fMorphSet = set;
        mesh->fFlags = flags;
        return mesh;
    }

    // Returns the weight bytes of entry i, widened to int so that they compare and print as
    // numbers. The mesh key is fetched only if the caller passes a place for it.
    static std::vector<int> Bytes(const voStateDataRecord& rec, int i, voKey* key = nullptr) {
        const voStateDataRecord* nested = rec.FindSDVar("morphs")->GetStateDataRecord(i);
        if (key)
            nested->FindVar("mesh")->Get(key);
        voSimpleStateVariable* w = nested->FindVar("weights");
        std::vector<int> out;
        for (int j = 0; j < w->GetCount(); ++j) {
            uint8_t b = 0;
            w->Get(&b, j);
            out.push_back(b);
        }
        return out;
    }

    // A record of one nested entry for key with the given bytes.
    static void Fill(voStateDataRecord& rec, const voKey& key, std::vector<uint8_t> bytes) {
        voSDStateVariable* morphs = rec.FindSDVar("morphs");
        // The entry has to be allocated before it can be fetched and filled; the same goes for the
        // weights below.
        morphs->Alloc(1);
        voStateDataRecord* nested = morphs->GetStateDataRecord(0);
        nested->FindVar("mesh")->Set(key);
        voSimpleStateVariable* w = nested->FindVar("weights");
        w->Alloc(static_cast<int>(bytes.size()));
        for (size_t j = 0; j < bytes.size(); ++j)
            w->Set(bytes[j], static_cast<int>(j));
    }

    voSceneObject* fObj = nullptr;
    voInstanceDrawInterface* fDI = nullptr;
    voMorphSequence* fSeq = nullptr;
};

TEST_F(MorphGlueTest, MadeWithTheTargetAndMarksAvatarState) {
    ASSERT_NE(Glue(), nullptr);
    EXPECT_STREQ(Glue()->GetSDLName(), "MorphSequence");
    EXPECT_EQ(Glue()->GetTarget(), fObj);
    EXPECT_FALSE(Glue()->GetIsAvatar());
}

// Unloading destroys the object while its sequence stays: the sequence
// loses its target while the object is still walking its list of modifiers,
// the state modifier included, so that modifier must outlive the walk. A
// later target gets one again.
TEST_F(MorphGlueTest, DestroyingTheTargetFirstKeepsTheStateModifierForTheWalk) {
    ASSERT_NE(Glue(), nullptr);
    // Index 0 is the sequence itself, so index 1 shows that the modifier was added behind it.
    EXPECT_EQ(fObj->GetModifier(1), Glue()) << "the glue follows the sequence";

    test::Imp(fObj->GetKey())->UnRegister();
    // UnRegister has destroyed the object, so the pointer is dropped at once; TearDown uses the
    // one assigned below.
    fObj = nullptr;
    EXPECT_EQ(fSeq->GetTarget(), nullptr);
    EXPECT_EQ(Glue(), nullptr);

    fObj = fMgr->AddLoaded<voSceneObject>("Other");
    fObj->AddModifier(fSeq);
    ASSERT_NE(Glue(), nullptr);
    EXPECT_EQ(Glue()->GetTarget(), fObj);
    EXPECT_EQ(fObj->GetModifier(1), Glue());
}

// Each pair of weights becomes one byte, and each byte two weights again.
TEST_F(MorphGlueTest, PairsOfWeightsTravelAsOneByte) {
    Layers(fSeq->GetMorphs(), {2, 2, 2, 2, 3});
    struct Case {
        float w0, w1;
        int byte;
        float back0, back1;
    };
    // A byte holds (w0 - w1 + 1) / 2 * 255, cut to a whole number. Weights 0.5 and 0 give 191.25,
    // so 191; back, 191 / 255 * 2 - 1 is 127/255 for the first weight. Both at zero give 127, just
    // under the middle, which returns as 1/255 on the second weight.
    const Case cases[] = {
        {1.f, 0.f, 255, 1.f, 0.f},
        {0.f, 1.f, 0, 0.f, 1.f},
        {0.f, 0.f, 127, 0.f, 1.f / 255.f},
        {0.5f, 0.f, 191, 127.f / 255.f, 0.f},
    };
    for (uint32_t l = 0; l < 4; ++l) {
        fSeq->GetMorphs()[l].SetWeight(0, cases[l].w0);
        fSeq->GetMorphs()[l].SetWeight(1, cases[l].w1);
    }
    // A full weight on the three-target layer shows that its byte stays 0 because the layer is
    // passed over, not because it is at rest.
    fSeq->GetMorphs()[4].SetWeight(0, 1.f);
    voStateDataRecord rec("MorphSequence");
    Glue()->IPutCurrentStateIn(&rec);
    ASSERT_EQ(rec.FindSDVar("morphs")->GetCount(), 1) << "only the own layers";
    voKey key;
    const std::vector<int> bytes = Bytes(rec, 0, &key);
    EXPECT_FALSE(key);
    ASSERT_EQ(bytes.size(), 5u);
    for (size_t l = 0; l < 4; ++l)
        EXPECT_EQ(bytes[l], cases[l].byte) << l;
    EXPECT_EQ(bytes[4], 0) << "a layer of three targets is not written";

    // Reading back: own layers become targets eased in later, from the last
    // layer down, delta 1 before delta 0; the three-target layer is left.
    rec.FindSDVar("morphs")->GetStateDataRecord(0)->FindVar("weights")->Set(uint8_t(200), 4);
    Glue()->ISetCurrentStateFrom(&rec);
    const auto& targets = fSeq->GetPendingTargets();
    ASSERT_EQ(targets.size(), 8u);
    for (size_t t = 0; t < targets.size(); ++t) {
        // Two targets per layer: t = 0 and 1 belong to layer 3, t = 6 and 7 to layer 0, with delta
        // 1 at each even t.
        const size_t l = 3 - t / 2;
        const bool second = t % 2 == 0;
        EXPECT_EQ(targets[t].fLayer, l);
        EXPECT_EQ(targets[t].fDelta, second ? 1 : 0);
        EXPECT_FLOAT_EQ(targets[t].fWeight, second ? cases[l].back1 : cases[l].back0)
            << "layer " << l;
    }
}

TEST_F(MorphGlueTest, SavedMeshesAreTheInstancedOnesNotFlaggedAway) {
    voSharedMesh* body = Mesh("Body", {2});
    voSharedMesh* skin = Mesh("Skin", {2}, voSharedMesh::kDontSaveMorphState);
    fDI->AddSharedMesh(body, nullptr, false, 0, false);
    fDI->AddSharedMesh(skin, nullptr, false, 0, false);
    ASSERT_EQ(fSeq->GetSharedMeshes().size(), 2u);
    fSeq->SetWeight(0, 0, 1.f, body->GetKey());

    voStateDataRecord rec("MorphSequence");
    Glue()->IPutCurrentStateIn(&rec);
    ASSERT_EQ(rec.FindSDVar("morphs")->GetCount(), 1) << "no own layers, no nil key";
    voKey key;
    EXPECT_EQ(Bytes(rec, 0, &key), std::vector<int>{255});
    EXPECT_EQ(key, body->GetKey());

    struct Case {
        const char* desc;
        voKey key;
        bool changes;
    };
    voSharedMesh* stranger = Mesh("Stranger", {2}); // not instanced here
    // Both a longer and a shorter descriptor name are ignored, so the name must match in full. The
    // case that changes the weights has to stay last: the loop resets only delta 0, and the 1 it
    // leaves on delta 1 would fail a later case.
    const Case cases[] = {
        {"MorphSequenceX", body->GetKey(), false},    {"MorphSeq", body->GetKey(), false},
        {"MorphSequence", fDI->GetKey(), false}, // not a shared mesh
        {"MorphSequence", stranger->GetKey(), false}, {"MorphSequence", body->GetKey(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desc << " " << c.key->GetName().c_str());
        fSeq->SetWeight(0, 0, 0.25f, body->GetKey());
        voStateDataRecord in(c.desc);
        // Byte 0 stands for weights 0 and 1, so an applied record moves both deltas away from the
        // 0.25 and 0 set before.
        Fill(in, c.key, {0});
        Glue()->ISetCurrentStateFrom(&in);
        EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 0, body->GetKey()), c.changes ? 0.f : 0.25f);
        EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 1, body->GetKey()), c.changes ? 1.f : 0.f);
        // Weights for an instanced mesh take effect at once, and entries that are ignored leave
        // nothing waiting either.
        EXPECT_TRUE(fSeq->GetPendingStates().empty());
    }
}

// The using declaration makes IApplyModFlags callable from the test.
struct FlagsProbe : voMorphSequenceSDLMod {
    using voMorphSequenceSDLMod::IApplyModFlags;
};

TEST(MorphGlueFlags, AvatarStateIsNotKeptOnTheServer) {
    FlagsProbe glue;
    // Without the avatar mark the caller's flags come back unchanged; with it, two more are added
    // to them.
    EXPECT_EQ(glue.IApplyModFlags(0x1), 0x1u);
    glue.SetIsAvatar(true);
    EXPECT_EQ(glue.IApplyModFlags(0x1),
              0x1u | voSynchedObject::kDontPersistOnServer | voSynchedObject::kIsAvatarState);
}

} // namespace
