#include "voDrawable/voSharedMesh.h"

#include "CoreLib/crStream.h"
#include "support/TestResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voMorphDelta.h"
#include "voDrawable/voPrintShape.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<voGeometrySpan> MakeGeo(float x) {
    auto geo = std::make_unique<voGeometrySpan>();
    geo->BeginCreate(nullptr, crMatrix44(), 1);
    const crPoint3 pos[3] = {{x, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const crPoint3 uvw[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    geo->AddVertexArray(3, pos, nullptr, nullptr, uvw, 1);
    for (uint16_t idx : {0, 1, 2})
        geo->AddIndex(idx);
    geo->EndCreate();
    return geo;
}

std::vector<uint8_t> Bytes(crRAMStream& s) {
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetEOF());
}

class SharedMeshTest : public test::TestResMgrFixture {};

// A mesh of two spans without a data set writes a nil key in its place and
// reads back spans, no data set and both flag bits.
TEST_F(SharedMeshTest, RoundTripsWithoutDataSet) {
    crRef<voSharedMesh> mesh(new voSharedMesh, crStealRef);
    EXPECT_EQ(mesh->fFlags, 0);
    EXPECT_EQ(mesh->fMorphSet, nullptr);
    mesh->fSpans.push_back(MakeGeo(0.f));
    mesh->fSpans.push_back(MakeGeo(5.f));
    mesh->fFlags = voSharedMesh::kDontSaveMorphState | voSharedMesh::kLayer0GlobalToMod;
    crRAMStream out;
    mesh->Write(&out, fMgr);
    EXPECT_EQ(out.GetData()[out.GetEOF() - 1], 0x03);

    out.Rewind();
    crRef<voSharedMesh> copy(new voSharedMesh, crStealRef);
    copy->Read(&out, fMgr);
    EXPECT_TRUE(out.AtEnd());
    ASSERT_EQ(copy->fSpans.size(), 2u);
    EXPECT_EQ(copy->fSpans[1]->Position(0), crPoint3(5.f, 0.f, 0.f));
    EXPECT_EQ(copy->fMorphSet, nullptr);
    EXPECT_EQ(copy->fFlags, 0x03);

    // Once read, the record is stable (a span built in memory may still
    // differ from its read-back form in bits of its own).
    crRAMStream again;
    copy->Write(&again, fMgr);
    EXPECT_EQ(again.GetEOF(), out.GetEOF());
    again.Rewind();
    crRef<voSharedMesh> third(new voSharedMesh, crStealRef);
    third->Read(&again, fMgr);
    crRAMStream last;
    third->Write(&last, fMgr);
    EXPECT_EQ(Bytes(last), Bytes(again));
}

// The data set is written as its key reference, where the nil key stands
// without one.
TEST_F(SharedMeshTest, WritesTheDataSetKey) {
    auto* set = new voMorphDataSet;
    fMgr->NewKey("Layers", set, test::TestResMgr::kTestLoc, voLoadMask()); // the key holds it
    crRef<voSharedMesh> mesh(new voSharedMesh, crStealRef);
    mesh->fMorphSet = set;
    crRAMStream withSet, expected;
    mesh->Write(&withSet, fMgr);
    fMgr->WriteKey(&expected, crKeyedObject::ConvertNoRef(mesh.Get())); // the mesh's own (nil) key
    expected.WriteLE32(0u);
    fMgr->WriteKey(&expected, set->GetKey());
    expected.WriteByte(0);
    EXPECT_EQ(Bytes(withSet), Bytes(expected));
}

// Data-set references set, clear and replace the mesh's data set and are
// handled; references of other objects are left to the keyed-object handler.
TEST_F(SharedMeshTest, DataSetReferences) {
    crRef<voMorphDataSet> a(new voMorphDataSet, crStealRef), b(new voMorphDataSet, crStealRef);
    crRef<voSharedMesh> mesh(new voSharedMesh, crStealRef), other(new voSharedMesh, crStealRef);
    struct Step {
        uint8_t context;
        crKeyedObject* ref;
        voMorphDataSet* expected;
        bool handled;
    } steps[] = {
        {voRefMsg::kOnCreate, a.Get(), a.Get(), true},
        {voRefMsg::kOnRemove, a.Get(), nullptr, true},
        {voRefMsg::kOnRequest, a.Get(), a.Get(), true},
        {voRefMsg::kOnReplace, b.Get(), b.Get(), true},
        {voRefMsg::kOnCreate, other.Get(), b.Get(), false},
        {voRefMsg::kOnDestroy, b.Get(), nullptr, true},
    };
    for (const Step& s : steps) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(voKey(), s.context, -1, -1), crStealRef);
        msg->SetRef(s.ref);
        EXPECT_EQ(mesh->MsgReceive(msg.Get()), s.handled) << int(s.context);
        EXPECT_EQ(mesh->fMorphSet, s.expected) << int(s.context);
    }
}

// Span counts beyond the record are refused before anything is made.
TEST_F(SharedMeshTest, RefusesSpanCountsBeyondTheRecord) {
    crRef<voSharedMesh> mesh(new voSharedMesh, crStealRef);
    crRAMStream s;
    fMgr->WriteKey(&s, voKey());
    s.WriteLE32(0x7FFFFFFFu);
    s.WriteLE32(0u);
    s.Rewind();
    mesh->fSpans.push_back(MakeGeo(1.f));
    mesh->Read(&s, fMgr);
    EXPECT_TRUE(mesh->fSpans.empty());
}

TEST(SharedMeshBCMsgTest, IsALocalExactTypeBroadcast) {
    crRef<voSharedMeshBCMsg> msg(new voSharedMeshBCMsg, crStealRef);
    EXPECT_TRUE(msg->HasBCastFlag(voMessage::kBCastByExactType));
    EXPECT_TRUE(msg->HasBCastFlag(voMessage::kLocalPropagate));
    EXPECT_TRUE(msg->fIsAdding);
    EXPECT_EQ(msg->fDraw, nullptr);
    crRAMStream s;
    msg->Write(&s, nullptr);
    EXPECT_EQ(s.GetEOF(), 0u);
}

// ---- print shapes ----

class PrintShapeTest : public test::TestResMgrFixture {};

TEST_F(PrintShapeTest, StartsAtHalfOneOneAndRoundTrips) {
    crRef<voPrintShape> shape(new voPrintShape, crStealRef);
    EXPECT_EQ(shape->GetWidth(), 0.5f);
    EXPECT_EQ(shape->GetLength(), 1.f);
    EXPECT_EQ(shape->GetHeight(), 1.f);
    EXPECT_EQ(shape->GetNumProperties(), 1);

    crRAMStream base;
    shape->voObjInterface::Write(&base, fMgr);
    const uint32_t baseLen = base.GetEOF();
    base.WriteLEFloat(0.3f);
    base.WriteLEFloat(0.8f);
    base.WriteLEFloat(2.f);
    base.Rewind();

    crRef<voPrintShape> copy(new voPrintShape, crStealRef);
    copy->Read(&base, fMgr);
    EXPECT_EQ(copy->GetWidth(), 0.3f);
    EXPECT_EQ(copy->GetLength(), 0.8f);
    EXPECT_EQ(copy->GetHeight(), 2.f);

    crRAMStream out;
    copy->Write(&out, fMgr);
    EXPECT_EQ(out.GetEOF(), baseLen + 12);
    EXPECT_EQ(Bytes(out), Bytes(base));
}

// A record cut inside the size keeps the sizes the shape had.
TEST_F(PrintShapeTest, CutSizeLeavesTheShapeAsItWas) {
    crRef<voPrintShape> shape(new voPrintShape, crStealRef);
    crRAMStream s;
    shape->voObjInterface::Write(&s, fMgr);
    s.WriteLEFloat(0.3f);
    s.WriteLEFloat(0.8f);
    s.Rewind();
    shape->Read(&s, fMgr);
    EXPECT_EQ(shape->GetWidth(), 0.5f);
    EXPECT_EQ(shape->GetLength(), 1.f);
}

} // namespace
