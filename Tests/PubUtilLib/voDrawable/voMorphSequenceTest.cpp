// The morph sequence: weights eased in on render messages, weights for
// meshes waiting for them to attach, the global layer 0, span look-ups
// through the instance draw interface, and the vertex work.
#include "DrawableTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/GameClock.h"
#include "support/TestResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voInstanceDrawInterface.h"
#include "voDrawable/voMorphDelta.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voSharedMesh.h"
#include "voMessage/voMatRefMsg.h"
#include "voMessage/voRenderMsg.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace drawtest {
namespace {

// x of the first vertex of span idx of the drawable (open views count
// vertices across the whole vertex buffer).
float FirstX(voDrawableSpans* draw, uint32_t idx) {
    voAccessSpan acc;
    voAccessGeometry::Instance()->IOpen(draw, idx, acc, false, true, false);
    EXPECT_EQ(acc.GetType(), voAccessSpan::kTri);
    const auto* vs = dynamic_cast<const voVertexSpan*>(draw->GetSpan(idx));
    const float x = acc.AccessVtx().Position(vs ? vs->fVStartIdx : 0).fX;
    voAccessGeometry::Instance()->Close(acc);
    return x;
}

// A target that moves vertex 0 of span 0 by offset.
voMorphDelta Delta(const crVector3& offset) {
    voMorphDelta d;
    d.SetNumSpans(1);
    d.AllocDeltas(0, 1, 0);
    d.GetSpan(0).fDeltas[0].fIdx = 0;
    d.GetSpan(0).fDeltas[0].fPos = offset;
    return d;
}

class MorphSequenceTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        voAccessGeometry::Init(nullptr);
        fSeq = fMgr->AddLoaded<voMorphSequence>("Morphs", &fSeqKey);
    }
    void TearDown() override {
        voAccessGeometry::DeInit();
        fSeqKey = nullptr;
        test::TestResMgrFixture::TearDown();
    }

    // Sends a render message through the dispatcher, as a frame does.
    void Frame() {
        auto* msg = new voRenderMsg;
        msg->SetBCastFlag(voMessage::kBCastByExactType);
        msg->Send();
    }

    // A mesh of one span whose data set has the given delta counts.
    voSharedMesh* Mesh(const char* name, std::vector<uint32_t> deltas, uint8_t flags = 0) {
        auto* set = fMgr->AddLoaded<voMorphDataSet>(ST::format("{}Set", name));
        for (uint32_t n : deltas) {
            set->fMorphs.emplace_back();
            for (uint32_t d = 0; d < n; ++d)
                set->fMorphs.back().AddDelta(Delta({2.f, 0.f, 0.f}));
        }
        auto* mesh = fMgr->AddLoaded<voSharedMesh>(name);
        mesh->fSpans.emplace_back(MakeGeo(1.f, 4, 0.f));
        mesh->fMorphSet = set;
        mesh->fFlags = flags;
        return mesh;
    }

    voMorphSequence* fSeq = nullptr;
    voKey fSeqKey;
};

TEST_F(MorphSequenceTest, PendingTargetsAreEasedInAtTwiceTheFrameTime) {
    fSeq->GetMorphs().resize(1);
    fSeq->GetMorphs()[0].AddDelta(Delta({1, 0, 0}));
    fSeq->GetMorphs()[0].AddDelta(Delta({1, 0, 0}));

    // A layer past the own layers marks dirty and is dropped.
    fSeq->SetWeight(1, 0, 1.f);
    EXPECT_TRUE(fSeq->GetMorphFlags() & voMorphSequence::kDirty);
    EXPECT_TRUE(fSeq->GetPendingTargets().empty());

    // Frames of 0.125 s game time: a raw step of 2 s at a time scale of
    // 1/16 is taken whole (a hitch), not smoothed.
    test::GameClock clock;
    struct ScaleScope {
        ScaleScope() { crTimer::SetTimeScale(0.0625f); }
        ~ScaleScope() { crTimer::SetTimeScale(1.f); }
    };
    auto scale = std::make_unique<ScaleScope>();
    fSeq->SetWeight(0, 0, 1.f);
    fSeq->SetWeight(0, 1, -0.125f);
    fSeq->SetWeight(0, 7, 1.f); // no such delta: dropped on the first frame
    ASSERT_EQ(fSeq->GetPendingTargets().size(), 3u);
    const float expect[][2] = {{0.25f, -0.125f}, {0.5f, -0.125f}, {0.75f, -0.125f}, {1.f, -0.125f}};
    for (size_t f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        clock.Advance(2.0);
        ASSERT_FLOAT_EQ(crTimer::GetDelSysSeconds(), 0.125f);
        Frame();
        EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 0), expect[f][0]);
        EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 1), expect[f][1]);
        EXPECT_EQ(fSeq->GetPendingTargets().size(), f < 3 ? 1u : 0u);
    }
    scale.reset();
    // The frame after the last step finds nothing to do and stops listening.
    Frame();
    EXPECT_FALSE(fSeq->GetMorphFlags() & voMorphSequence::kDirty);
    fSeq->SetWeight(0, 0, 1.f);
    fSeq->SetWeight(0, 0, 1.f); // already there: removed on the next frame
    Frame();
    EXPECT_TRUE(fSeq->GetPendingTargets().empty()) << "a change registers it again";
}

TEST_F(MorphSequenceTest, WeightsWaitForTheirMeshAndLayerZeroIsShared) {
    voSharedMesh* body = Mesh("Body", {2, 2});
    voSharedMesh* face = Mesh("Face", {2, 3}, voSharedMesh::kLayer0GlobalToMod);
    voSharedMesh* hat = Mesh("Hat", {2});
    voSharedMesh* bare = fMgr->AddLoaded<voSharedMesh>("Bare");

    fSeq->SetWeight(1, 1, 0.5f, body->GetKey());
    fSeq->SetWeight(9, 1, 0.5f, body->GetKey()); // beyond the data set: lost on attach
    EXPECT_FALSE(fSeq->GetMorphFlags() & voMorphSequence::kDirty) << "not before it attaches";
    ASSERT_EQ(fSeq->GetPendingStates().size(), 1u);

    fSeq->AddSharedMesh(bare); // no data set: ignored
    fSeq->AddSharedMesh(body);
    fSeq->AddSharedMesh(body); // once only
    EXPECT_TRUE(fSeq->GetMorphFlags() & voMorphSequence::kDirty);
    EXPECT_TRUE(fSeq->GetPendingStates().empty());
    ASSERT_EQ(fSeq->GetSharedMeshes().size(), 1u);
    EXPECT_FLOAT_EQ(fSeq->GetWeight(1, 1, body->GetKey()), 0.5f);
    EXPECT_EQ(fSeq->GetNumLayers(body->GetKey()), 2u);
    EXPECT_EQ(fSeq->GetNumDeltas(1, face->GetKey()), 0u) << "not attached: the own layers";

    fSeq->SetWeight(0, 0, 0.25f, face->GetKey()); // waits
    fSeq->AddSharedMesh(face);
    EXPECT_EQ(fSeq->GetGlobalLayerRef(), 1);
    EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 0, body->GetKey()), 0.25f) << "layer 0 copied on attach";
    fSeq->AddSharedMesh(hat);
    EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 0, hat->GetKey()), 0.25f) << "copied to a later mesh";

    fSeq->SetWeight(0, 1, 0.75f, face->GetKey());
    fSeq->SetWeight(1, 2, 0.5f, face->GetKey());
    fSeq->SetWeight(1, 5, 0.5f, face->GetKey()); // out of range: ignored
    for (voSharedMesh* m : {body, hat})
        EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 1, m->GetKey()), 0.75f);
    EXPECT_FLOAT_EQ(fSeq->GetWeight(1, 1, body->GetKey()), 0.5f) << "other layers stay";

    // Removing the global mesh leaves none global; removing the rest stops
    // the broadcasts.
    fSeq->RemoveSharedMesh(face);
    EXPECT_EQ(fSeq->GetGlobalLayerRef(), -1);
    EXPECT_EQ(fSeq->GetSharedMeshes().size(), 2u);
    fSeq->SetWeight(0, 0, 0.f, body->GetKey());
    EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 0, hat->GetKey()), 0.25f);
    fSeq->SetWeight(0, 0, 0.5f, face->GetKey()); // waits again
    fSeq->AddSharedMesh(face);
    EXPECT_EQ(fSeq->GetGlobalLayerRef(), 2);
    for (voSharedMesh* m : {body, hat})
        EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 0, m->GetKey()), 0.5f);
}

TEST_F(MorphSequenceTest, FindsItsMeshesThroughTheSlotsAndMorphsThem) {
    auto* draw = fMgr->AddLoaded<voDrawableSpans>("Instance");
    auto* di = fMgr->AddLoaded<voInstanceDrawInterface>("AvatarDI");
    auto* so = fMgr->AddLoaded<voSceneObject>("Avatar");
    so->SetDrawInterface(di);
    so->AddModifier(fSeq);
    ASSERT_EQ(fSeq->GetTarget(), so);
    crRef<voSwapSpansRefMsg> ref(new voSwapSpansRefMsg(di->GetKey(), voRefMsg::kOnCreate, -1, -1),
                                 crStealRef);
    ref->SetRef(draw);
    di->MsgReceive(ref.Get());

    voSharedMesh* meshes[] = {Mesh("A", {1}), Mesh("B", {1}), Mesh("C", {1})};
    for (voSharedMesh* m : meshes)
        di->AddSharedMesh(m, nullptr, false, 0, false); // attaches it to the sequence too
    ASSERT_EQ(fSeq->GetSharedMeshes().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(fSeq->GetSharedMeshes()[i].fCurrDraw, draw);

    fSeq->SetWeight(0, 0, 0.5f, meshes[2]->GetKey());
    di->RemoveSharedMesh(meshes[0]);
    ASSERT_EQ(fSeq->GetSharedMeshes().size(), 2u);
    EXPECT_TRUE(fSeq->GetMorphFlags() & voMorphSequence::kDirtyIndices) << "told by the broadcast";
    Frame();
    EXPECT_FALSE(fSeq->GetMorphFlags() & voMorphSequence::kDirtyIndices);
    // C now sits in slot 1; its vertex 0 moved by half the offset, from the
    // mesh's own pristine copy.
    const auto& c = fSeq->GetSharedMeshes()[1];
    ASSERT_EQ(c.fCurrIdx.size(), 1u);
    EXPECT_EQ(c.fCurrIdx,
              std::vector<int32_t>(draw->GetDISpans(di->GetDrawableMeshIndex(1)).fIndices.begin(),
                                   draw->GetDISpans(di->GetDrawableMeshIndex(1)).fIndices.end()));
    EXPECT_FLOAT_EQ(FirstX(draw, static_cast<uint32_t>(c.fCurrIdx[0])), 1.f);
    // The other mesh's vertices are untouched.
    const auto& b = fSeq->GetSharedMeshes()[0];
    EXPECT_FLOAT_EQ(FirstX(draw, static_cast<uint32_t>(b.fCurrIdx[0])), 0.f);

    // A second frame resets before applying: the offset is not added twice.
    fSeq->SetWeight(0, 0, 0.5f, meshes[2]->GetKey());
    Frame();
    EXPECT_FLOAT_EQ(FirstX(draw, static_cast<uint32_t>(c.fCurrIdx[0])), 1.f);

    // Reference messages attach and detach meshes; FindMorphMods finds the
    // sequence on its object.
    std::vector<voMorphSequence*> found;
    voMorphSequence::FindMorphMods(so, found);
    EXPECT_EQ(found, std::vector<voMorphSequence*>{fSeq});
    struct Case {
        uint8_t context;
        size_t attached;
    };
    for (const Case& k : {Case{voRefMsg::kOnRemove, 1}, Case{voRefMsg::kOnRequest, 2},
                          Case{voRefMsg::kOnDestroy, 1}, Case{voRefMsg::kOnCreate, 2}}) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(fSeqKey, k.context, -1, -1), crStealRef);
        msg->SetRef(meshes[1]);
        EXPECT_TRUE(fSeq->MsgReceive(msg.Get()));
        EXPECT_EQ(fSeq->GetSharedMeshes().size(), k.attached);
    }
    so->RemoveModifier(fSeq);
}

// Without shared meshes the own layers go onto every span of the target's
// drawables, on top of the vertex data as it stands.
TEST_F(MorphSequenceTest, OwnLayersMoveTheTargetsSpans) {
    auto* draw = fMgr->AddLoaded<voDrawableSpans>("Body");
    const uint32_t entry = Append(*draw, {1.f});
    auto* di = fMgr->AddLoaded<voDrawInterface>("BodyDI");
    di->ICheckDrawableIndex(0);
    di->ISetDrawableIndex(0, entry);
    di->ISetDrawable(0, draw);
    auto* so = fMgr->AddLoaded<voSceneObject>("Body");
    so->SetDrawInterface(di);
    so->AddModifier(fSeq);

    auto x0 = [&](uint32_t span) { return FirstX(draw, span); };
    const float before = x0(0);
    fSeq->GetMorphs().resize(1);
    voMorphDelta d;
    d.SetNumSpans(1);
    d.AllocDeltas(0, 1, 0);
    d.GetSpan(0).fDeltas[0].fPos = crVector3(2.f, 0.f, 0.f);
    d.SetWeight(0.5f);
    fSeq->GetMorphs()[0].AddDelta(d);
    fSeq->SetWeight(1, 0, 0.f); // no such layer, but marks the sequence dirty
    Frame();
    EXPECT_FLOAT_EQ(x0(0), before + 1.f);
    Frame(); // clean: no second application
    EXPECT_FLOAT_EQ(x0(0), before + 1.f);
    so->RemoveModifier(fSeq);
    EXPECT_EQ(fSeq->GetSDLMod(), nullptr);
}

TEST_F(MorphSequenceTest, RecordHoldsLayersAndMeshKeys) {
    fSeq->GetMorphs().resize(2);
    fSeq->GetMorphs()[1].AddDelta(Delta({1, 2, 3}));
    voSharedMesh* mesh = Mesh("A", {1});
    fSeq->AddSharedMesh(mesh);
    fSeq->SetWeight(0, 0, 1.f, fMgr->AddLoaded<voSharedMesh>("Waiting")->GetKey());
    crRAMStream out;
    fSeq->Write(&out, fMgr);

    const voKey key = fMgr->AddKey("Copy", voMorphSequence::Index());
    // The record names the original's key; rewrite it under the copy's.
    crRAMStream head;
    fMgr->WriteKey(&head, fSeqKey);
    std::vector<uint8_t> bytes;
    crRAMStream copyKey;
    fMgr->WriteKey(&copyKey, key);
    bytes.assign(copyKey.GetData(), copyKey.GetData() + copyKey.GetEOF());
    bytes.insert(bytes.end(), out.GetData() + head.GetEOF(), out.GetData() + out.GetEOF());
    fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(voMorphSequence::Index()));
    ASSERT_TRUE(fMgr->Load(key));
    auto* copy = voMorphSequence::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetMorphs().size(), 2u);
    EXPECT_EQ(copy->GetMorphs()[1].GetNumDeltas(), 1u);
    ASSERT_EQ(copy->GetSharedMeshes().size(), 1u) << "the waiting state is not written";
    EXPECT_EQ(copy->GetSharedMeshes()[0].fMesh, mesh);
}

} // namespace
} // namespace drawtest
