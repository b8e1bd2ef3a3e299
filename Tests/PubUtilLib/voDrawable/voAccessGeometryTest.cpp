// Geometry access: the channel views of icicles (interleaved and separate
// colours, with and without texture coordinates) and of source spans, the
// snapshot in place of the live channels, device copies marked dirty only
// for writing, and the read-only views of a draw interface.
#include "DrawableTestSupport.h"

#include "CoreLib/crStream.h"
#include "crGDeviceRef.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voAccessSnapShot.h"
#include "voDrawable/voDrawableSpans.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Rec : test::BasicKeyedBytes<Rec> {
    using BasicKeyedBytes::BasicKeyedBytes;
};

constexpr uint32_t kVerts = 5;

// A strip of kVerts vertices with normals, colours and numUVs texture
// coordinates; vertex i sits at (i + base, 2i, 3), its colour is
// 0xFF000000 + 256 x base + i and its first coordinate (i, 0.5, 0).
uint32_t Color(float base, uint32_t i) {
    return 0xFF000000u + (static_cast<uint32_t>(base) << 8) + i;
}

voGeometrySpan* MakeGeo(uint32_t numUVs, float base = 0.f) {
    auto* geo = new voGeometrySpan;
    geo->BeginCreate(nullptr, crMatrix44(), static_cast<uint8_t>(numUVs));
    std::vector<crPoint3> pos, uvws;
    std::vector<crVector3> norms;
    std::vector<uint32_t> colors;
    for (uint32_t i = 0; i < kVerts; ++i) {
        pos.emplace_back(base + float(i), 2.f * float(i), 3.f);
        norms.emplace_back(0.f, 0.f, 1.f);
        colors.push_back(Color(base, i));
        for (uint32_t u = 0; u < numUVs; ++u)
            uvws.emplace_back(float(i), 0.5f, float(u));
    }
    geo->AddVertexArray(kVerts, pos.data(), norms.data(), colors.data(),
                        numUVs ? uvws.data() : nullptr, numUVs);
    for (uint16_t t = 0; t + 2u < kVerts; ++t) {
        geo->AddIndex(t);
        geo->AddIndex(static_cast<uint16_t>(t + 1));
        geo->AddIndex(static_cast<uint16_t>(t + 2));
    }
    geo->EndCreate();
    return geo;
}

float ReadFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}
uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

class AccessTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        voAccessGeometry::Init(nullptr);
        fDrawable = fMgr->AddLoaded<voDrawableSpans>("Drawable");
    }
    void TearDown() override {
        voAccessGeometry::DeInit();
        test::TestResMgrFixture::TearDown();
    }
    // Appends one span made from geo (kept as its source span too).
    uint32_t Append(voGeometrySpan* geo) {
        std::vector<voGeometrySpan*> spans{geo};
        return fDrawable->AppendDISpans(spans, voDrawable::kAllIndices, false);
    }
    // Every vertex the triangles name reads back as the maker wrote it.
    static void ExpectVertices(const voAccessSpan& acc, float base, uint32_t numUVs) {
        const voAccessTriSpan& tri = acc.fAccess;
        ASSERT_EQ(acc.fType, voAccessSpan::kTri);
        ASSERT_EQ(tri.fNumTris, kVerts - 2);
        for (uint32_t k = 0; k < tri.fNumTris * 3; ++k) {
            const uint16_t v = tri.fTris[k];
            const uint32_t i = k / 3 + k % 3; // the strip's own vertex number
            SCOPED_TRACE(i);
            EXPECT_EQ(tri.Position(v), crPoint3(base + float(i), 2.f * float(i), 3.f));
            EXPECT_FLOAT_EQ(ReadFloat(tri.Channel(voAccessVtxSpan::kNormal, v) + 8), 1.f);
            ASSERT_NE(tri.Channel(voAccessVtxSpan::kDiffuse, v), nullptr);
            EXPECT_EQ(ReadU32(tri.Channel(voAccessVtxSpan::kDiffuse, v)), Color(base, i));
            if (numUVs) {
                EXPECT_FLOAT_EQ(ReadFloat(tri.Channel(voAccessVtxSpan::kUVW, v)), float(i));
                EXPECT_FLOAT_EQ(ReadFloat(tri.Channel(voAccessVtxSpan::kUVW, v) + 4), 0.5f);
            }
        }
    }

    voDrawableSpans* fDrawable = nullptr;
};

TEST_F(AccessTest, IciclesWithInterleavedColours) {
    for (uint32_t numUVs : {0u, 1u, 2u}) {
        SCOPED_TRACE(numUVs);
        // A second span in the same buffer, so that indices are buffer-wide.
        Append(MakeGeo(numUVs, 100.f));
        const uint32_t entry = Append(MakeGeo(numUVs, 10.f * float(numUVs)));
        const uint32_t spanIdx = fDrawable->GetDISpans(entry)[0];

        voAccessSpan acc;
        voAccessGeometry::Instance()->IOpen(fDrawable, spanIdx, acc, true, true, true);
        ExpectVertices(acc, 10.f * float(numUVs), numUVs);
        const voAccessTriSpan& tri = acc.fAccess;
        const uint8_t* pos = tri.fChannels[voAccessVtxSpan::kPosition];
        EXPECT_EQ(tri.fChannels[voAccessVtxSpan::kNormal] - pos, 12);
        EXPECT_EQ(tri.fChannels[voAccessVtxSpan::kDiffuse] - pos, 24);
        EXPECT_EQ(tri.fChannels[voAccessVtxSpan::kSpecular] - pos, 28);
        EXPECT_EQ(tri.fStrides[voAccessVtxSpan::kDiffuse],
                  tri.fStrides[voAccessVtxSpan::kPosition]);
        EXPECT_EQ(tri.fStrides[voAccessVtxSpan::kPosition], 32 + 12 * numUVs);
        EXPECT_EQ(tri.fNumUVWsPerVert, numUVs);
        if (numUVs) {
            EXPECT_EQ(tri.fChannels[voAccessVtxSpan::kUVW] - pos, 32);
        } else {
            EXPECT_EQ(tri.fChannels[voAccessVtxSpan::kUVW], nullptr);
        }
        EXPECT_EQ(tri.fChannels[voAccessVtxSpan::kWeight], nullptr);
        EXPECT_EQ(tri.fNumVerts, kVerts);
        const voSpan* span = fDrawable->GetSpan(spanIdx);
        EXPECT_EQ(acc.fLocalToWorld, &span->fLocalToWorld);
        EXPECT_EQ(acc.fWorldBounds, &span->fWorldBounds);
        EXPECT_EQ(acc.fWaterHeight, nullptr);
        voAccessGeometry::Instance()->Close(acc);
    }
}

// Colours kept beside the vertices: 8-byte records, and the texture
// coordinates follow the normal at once. The span starts part-way into its
// cell, behind another one's vertices, so its colours must be found at the
// same place in the colour records as its vertices in the cell.
TEST_F(AccessTest, IciclesWithSeparateColours) {
    Append(MakeGeo(1, 100.f));
    voGBufferGroup* group = fDrawable->GetBufferGroup(0);
    std::unique_ptr<voGeometrySpan> before(MakeGeo(1, 50.f)), geo(MakeGeo(1, 7.f));
    voIcicle ic;
    uint32_t vb = 0, cell = 0, offset = 0;
    ASSERT_TRUE(group->ReserveVertStorage(2 * kVerts, &vb, &cell, &offset,
                                          voGBufferGroup::kReserveSeparated));
    group->StuffToVertStorage(before.get(), vb, cell, offset, voGBufferGroup::kReserveSeparated);
    group->StuffToVertStorage(geo.get(), vb, cell, offset + kVerts,
                              voGBufferGroup::kReserveSeparated);
    ASSERT_FALSE(group->GetCell(vb, cell).IsInterleaved());
    ic.fGroupIdx = 0;
    ic.fVBufferIdx = vb;
    ic.fCellIdx = cell;
    ic.fCellOffset = offset + kVerts;
    ic.fVStartIdx = ic.fCellOffset;
    for (uint32_t c = 0; c < cell; ++c)
        ic.fVStartIdx += group->GetCell(vb, c).fLength;
    ic.fVLength = kVerts;
    uint32_t ib = 0, ibStart = 0;
    uint16_t* idx = nullptr;
    ASSERT_TRUE(group->ReserveIndexStorage(geo->fNumIndices, &ib, &ibStart, &idx));
    for (uint32_t k = 0; k < geo->fNumIndices; ++k)
        idx[k] = static_cast<uint16_t>(geo->fIndexData[k] + ic.fVStartIdx);
    ic.fIBufferIdx = ib;
    ic.fIStartIdx = ibStart;
    ic.fILength = geo->fNumIndices;

    voAccessSpan acc;
    voAccessGeometry::IAccessSpanFromIcicle(acc, fDrawable, &ic);
    ExpectVertices(acc, 7.f, 1);
    const voAccessTriSpan& tri = acc.fAccess;
    EXPECT_EQ(tri.fStrides[voAccessVtxSpan::kDiffuse], 8);
    EXPECT_EQ(tri.fStrides[voAccessVtxSpan::kSpecular], 8);
    EXPECT_EQ(tri.fChannels[voAccessVtxSpan::kUVW] - tri.fChannels[voAccessVtxSpan::kNormal], 12);
    EXPECT_EQ(tri.fStrides[voAccessVtxSpan::kPosition], 36) << "the stride without colours";
}

TEST_F(AccessTest, SourceSpansAndOtherDrawables) {
    std::unique_ptr<voGeometrySpan> geo(MakeGeo(2, 4.f));
    geo->fProps |= voGeometrySpan::kWaterHeight;
    geo->fWaterHeight = 1.5f;
    voAccessSpan acc;
    voAccessGeometry::IAccessSpanFromSourceSpan(acc, geo.get());
    const voAccessTriSpan& tri = acc.fAccess;
    const uint32_t size = voGeometrySpan::GetVertexSize(geo->fFormat);
    EXPECT_EQ(acc.fType, voAccessSpan::kTri);
    EXPECT_EQ(tri.fNumTris, kVerts - 2);
    EXPECT_EQ(tri.fStrides[voAccessVtxSpan::kPosition], size);
    EXPECT_EQ(tri.fChannels[voAccessVtxSpan::kNormal] - tri.fChannels[voAccessVtxSpan::kPosition],
              12);
    EXPECT_EQ(tri.fChannels[voAccessVtxSpan::kUVW] - tri.fChannels[voAccessVtxSpan::kPosition], 24);
    EXPECT_EQ(tri.fNumUVWsPerVert, 2);
    ASSERT_NE(acc.fWaterHeight, nullptr);
    EXPECT_EQ(*acc.fWaterHeight, 1.5f);
    for (uint32_t i = 0; i < kVerts; ++i)
        EXPECT_EQ(tri.Position(i), crPoint3(4.f + float(i), 2.f * float(i), 3.f));
    if (!geo->fDiffuseRGBA.empty()) {
        EXPECT_EQ(tri.fStrides[voAccessVtxSpan::kDiffuse], 4);
        EXPECT_EQ(ReadU32(tri.Channel(voAccessVtxSpan::kDiffuse, 3)) & 0xFF, 3u);
    }

    // Without texture coordinates there is no texture channel.
    std::unique_ptr<voGeometrySpan> bare(MakeGeo(0));
    voAccessSpan bareAcc;
    voAccessGeometry::IAccessSpanFromSourceSpan(bareAcc, bare.get());
    EXPECT_EQ(bareAcc.fAccess.fChannels[voAccessVtxSpan::kUVW], nullptr);
    EXPECT_EQ(bareAcc.fAccess.fNumUVWsPerVert, 0);
    EXPECT_EQ(bareAcc.fWaterHeight, nullptr);

    // Not a drawable spans, and span indices past the end: nothing.
    voAccessSpan none;
    voAccessGeometry::Instance()->IOpen(nullptr, 0, none, true, true, true);
    EXPECT_EQ(none.fType, voAccessSpan::kUndefined);
    voAccessGeometry::Instance()->IOpen(fDrawable, 0, none, true, true, true);
    EXPECT_EQ(none.fType, voAccessSpan::kUndefined) << "an empty drawable";
}

TEST_F(AccessTest, SnapshotsAndDirtyDeviceCopies) {
    Append(MakeGeo(1, 50.f)); // the span below does not start the buffer
    const uint32_t entry = Append(MakeGeo(1));
    const uint32_t spanIdx = fDrawable->GetDISpans(entry)[0];
    voGBufferGroup* group = fDrawable->GetBufferGroup(0);
    crRef<crGDeviceRef> vref(new crGDeviceRef, crStealRef), iref(new crGDeviceRef, crStealRef);
    group->SetVertexBufferRef(0, vref.Get());
    group->SetIndexBufferRef(0, iref.Get());

    const struct {
        bool readOnly, idxToo, vDirty, iDirty;
    } cases[] = {
        {true, true, false, false},
        {false, false, true, false},
        {false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.readOnly << c.idxToo);
        vref->SetDirty(false);
        iref->SetDirty(false);
        voAccessSpan acc;
        voAccessGeometry::Instance()->IOpen(fDrawable, spanIdx, acc, true, c.readOnly, c.idxToo);
        EXPECT_EQ(acc.fType, voAccessSpan::kTri);
        EXPECT_EQ(vref->IsDirty(), c.vDirty);
        EXPECT_EQ(iref->IsDirty(), c.iDirty);
        if (!c.readOnly) {
            EXPECT_FALSE(fDrawable->IsReadyToRender());
        }
    }

    // A snapshot of the positions stands in for them (offset 0), the other
    // channels stay live.
    auto snap = std::make_shared<voAccessSnapShot>();
    snap->fData = std::make_unique<uint8_t[]>(12 * 64);
    snap->fChannels[voAccessSnapShot::kPosition] = snap->fData.get();
    snap->fStrides[voAccessSnapShot::kPosition] = 12;
    snap->fChanSize[voAccessSnapShot::kPosition] = 12;
    fDrawable->GetSpan(spanIdx)->fSnapShot = snap;
    for (bool useSnap : {true, false}) {
        voAccessSpan acc;
        voAccessGeometry::Instance()->IOpen(fDrawable, spanIdx, acc, useSnap, true, false);
        const voAccessTriSpan& tri = acc.fAccess;
        EXPECT_EQ(tri.fChannels[voAccessVtxSpan::kPosition] == snap->fData.get(), useSnap);
        EXPECT_EQ(tri.fOffsets[voAccessVtxSpan::kPosition] == 0, useSnap);
        EXPECT_NE(tri.fChannels[voAccessVtxSpan::kNormal], nullptr);
    }
    fDrawable->GetSpan(spanIdx)->fSnapShot.reset();
    group->SetVertexBufferRef(0, nullptr);
    group->SetIndexBufferRef(0, nullptr);
}

// A draw interface gives one view per span of each of its span sets; a
// matrix-only set, or none, gives none. The interface is loaded from its
// record, the only way it learns its span-set indices.
TEST_F(AccessTest, ReadOnlyViewsOfADrawInterface) {
    const uint32_t entry = Append(MakeGeo(0));
    Append(MakeGeo(0, 20.f));
    std::vector<voGeometrySpan*> more{MakeGeo(0, 40.f)};
    fDrawable->AppendDISpans(more, entry, false);
    const uint32_t matrices = Append(MakeGeo(0, 60.f));
    fDrawable->GetDISpans(matrices).fFlags |= voDISpanIndex::kMatrixOnly;
    auto* so = fMgr->AddLoaded<voSceneObject>("Object");

    int n = 0;
    for (const auto& [set, count] : {std::pair{entry, 2u}, std::pair{matrices, 0u},
                                     std::pair{voDrawInterface::kNoSpanSet, 0u}}) {
        SCOPED_TRACE(set);
        const voKey key = fMgr->AddKey(ST::format("DI{}", n++), voDrawInterface::Index());
        Rec r(fMgr);
        r.Key(key).U32(0).Key(so->GetKey()).U32(0);
        r.U32(1).U32(set).Key(fDrawable->GetKey()).U32(0);
        fMgr->SetRecord(key, r.Get(), test::TestResMgr::FactoryMaker(voDrawInterface::Index()));
        ASSERT_TRUE(fMgr->Load(key));
        auto* di = voDrawInterface::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(di, nullptr);
        ASSERT_EQ(di->GetNumDrawables(), 1u);
        std::vector<voAccessSpan> accs;
        voAccessGeometry::Instance()->OpenRO(di, accs);
        EXPECT_EQ(accs.size(), count);
        for (voAccessSpan& acc : accs) {
            EXPECT_EQ(acc.fType, voAccessSpan::kTri);
            voAccessGeometry::Instance()->Close(acc);
        }
    }
    // The object goes before its parts, as a page unloads.
    test::Imp(so->GetKey())->UnRegister();
}

} // namespace
