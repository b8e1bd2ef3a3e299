// Occluders: records through a page (static and mobile), the priority from
// the polygons' area, visibility-region references, the world polygons of a
// mobile occluder, and records whose counts the bytes cannot hold.
#include "SceneTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/CullPolys.h"
#include "support/UserData.h"
#include "voScene/voOccluder.h"
#include "voScene/voVisMgr.h"
#include "voScene/voVisRegion.h"

#include <functional>

namespace scenetest {
namespace {

// Turns a bit set into an ascending list of its set indices, so tests can compare it with a
// literal such as {0, 3} and a failure prints the indices. No bits set gives an empty list.
std::vector<int> Bits(const crBitVector& bits) {
    std::vector<int> out;
    for (uint32_t i = 0; i < bits.GetSize(); ++i) {
        if (bits.IsBitSet(i))
            out.push_back(static_cast<int>(i));
    }
    return out;
}

// Compares floats exactly, so it fits polygons that were stored, read back or left alone, not ones
// that went through rounding. The size check returns from this helper only, which keeps the loop
// in range; the calling test carries on after a mismatch.
void ExpectSamePolys(const std::vector<voCullPoly>& got, const std::vector<voCullPoly>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].fFlags, want[i].fFlags);
        EXPECT_EQ(got[i].fVerts, want[i].fVerts);
        EXPECT_EQ(got[i].fNorm, want[i].fNorm);
        EXPECT_EQ(got[i].fDist, want[i].fDist);
        EXPECT_EQ(got[i].fCenter, want[i].fCenter);
        EXPECT_EQ(got[i].fRadius, want[i].fRadius);
    }
}

crMatrix44 Translation(const crVector3& v) {
    crMatrix44 m;
    m.MakeTranslateMat(v);
    return m;
}

// The visibility manager is process-wide, so every test gets a fresh one. It has to exist before a
// test hands Instance() to a region, and it goes down before the base fixture does.
class OccluderTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        voGlobalVisMgr::Init();
    }
    void TearDown() override {
        voGlobalVisMgr::DeInit();
        SceneTest::TearDown();
    }

    // A region message about ref to the occluder.
    static bool Ref(voOccluder* occ, crKeyedObject* ref, uint8_t context) {
        // The message goes straight to MsgReceive, without the dispatcher, so its effect and
        // return value can be checked at once. crStealRef takes over the reference that new
        // created, and the message is released on return.
        crRef<voGenRefMsg> msg(
            new voGenRefMsg(occ->GetKey(), context, 0, voOccluder::kRefVisRegion), crStealRef);
        msg->SetRef(ref);
        return occ->MsgReceive(msg.Get());
    }

    // The squares have sides of 2 and 0.5, hence areas of 4 and 0.25. The hole counts towards the
    // priority like any other polygon, which gives 4.25 in the round trip below.
    const std::vector<voCullPoly> fPolys = {
        test::Square({0, 0, 10}, 1, voCullPoly::kTwoSided),
        test::Square({0, 0, 10.5f}, 0.25f, voCullPoly::kHole, true),
    };
};

TEST_F(OccluderTest, RecordsRoundTripThroughAPage) {
    for (const bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "mobile" : "static");
        // Both passes use the same object names, so each needs a location of its own to keep the
        // keys apart.
        const voLocation loc(mobile ? 0x181 : 0x180);
        const std::string page = mobile ? "Mobile" : "Static";
        fMgr->CreatePage(loc, "SceneAge", page.c_str());
        voSceneNode* node = MakeNode("Node", loc);
        voOccluder* occ =
            mobile ? Make<voMobileOccluder>("Occ", loc) : Make<voOccluder>("Occ", loc);
        voVisRegion* region = Make<voVisRegion>("Region", loc);
        region->SetVisMgr(voGlobalVisMgr::Instance());
        occ->SetPolyList(fPolys);
        const crMatrix44 l2w = Translation({5, 0, 0}), w2l = Translation({-5, 0, 0});
        // Both kinds receive the transform, but only the mobile one may show it after reading; the
        // static one has to stay centred on x = 0.
        occ->SetTransform(l2w, w2l);
        occ->ComputeFromPolys();
        occ->ISetSceneNode(node->GetKey());
        EXPECT_EQ(node->GetOccluders(), (std::vector<voOccluder*>{occ})) << "joined the node";
        EXPECT_TRUE(Ref(occ, region, voRefMsg::kOnCreate));
        const float priority = occ->GetPriority();
        EXPECT_FLOAT_EQ(priority, 2 * 2 + 0.5f * 0.5f);
        ASSERT_TRUE(WritePage({node->GetKey(), occ->GetKey(), region->GetKey()}, loc, page));

        voSceneNode* readNode = Load<voSceneNode>(loc, "Node");
        voVisRegion* readRegion = Load<voVisRegion>(loc, "Region");
        voOccluder* read =
            mobile ? Load<voMobileOccluder>(loc, "Occ") : Load<voOccluder>(loc, "Occ");
        ASSERT_NE(readNode, nullptr);
        ASSERT_NE(readRegion, nullptr);
        ASSERT_NE(read, nullptr);
        ExpectSamePolys(read->GetLocalPolyList(), fPolys);
        // An exact comparison is right here: the priority is a field of the record, so the float
        // comes back unchanged.
        EXPECT_EQ(read->GetPriority(), priority);
        EXPECT_EQ(read->GetSceneNode(), readNode->GetKey());
        EXPECT_EQ(readNode->GetOccluders(), (std::vector<voOccluder*>{read}));
        EXPECT_EQ(read->GetVisRegions(), (std::vector<voVisRegion*>{readRegion}));
        // The expected index comes from the region that was read, so the test does not rely on a
        // region keeping its index across a write and a read.
        EXPECT_EQ(Bits(read->GetVisSet()), (std::vector<int>{readRegion->GetIndex()}))
            << "a region that replaces the normal set";

        const crBounds3Ext& bounds = read->GetWorldBounds();
        ASSERT_EQ(bounds.GetType(), kBoundsNormal);
        // A mobile occluder's world polygons follow its stored transform.
        const float shift = mobile ? 5.f : 0.f;
        EXPECT_NEAR(bounds.GetCenter().fX, shift, 1e-4f);
        const std::vector<voCullPoly>& world = read->GetWorldPolyList();
        ASSERT_EQ(world.size(), 2u);
        EXPECT_EQ(world[0].fVerts[0], crPoint3(-1 + shift, -1, 10));
        EXPECT_EQ(world[0].fCenter, crPoint3(shift, 0, 10));
    }
}

// In the bent quad, (v0, v1, v2) and (v1, v2, v3) each have area 2, giving 4. A fan would add (v0,
// v2, v3) with area 4 and give 6, so the case tells the two methods apart. For the squares and the
// triangle the result equals the true area.
TEST_F(OccluderTest, PriorityIsHalfTheAreaOfConsecutiveTriples) {
    const struct {
        const char* name;
        std::vector<voCullPoly> polys;
        float priority;
    } cases[] = {
        {"a unit square", {test::Square({0.5f, 0.5f, 0}, 0.5f)}, 1.f},
        {"a triangle", {test::MakeCullPoly({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}})}, 6.f},
        {"two squares", {test::Square({0, 0, 0}, 1), test::Square({0, 0, 5}, 0.5f)}, 5.f},
        // Triples (v0, v1, v2), (v1, v2, v3): the bent quad's second triple
        // is not the fan's (v0, v2, v3).
        {"consecutive triples, not a fan",
         {test::MakeCullPoly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 4, 0}})},
         2.f + 2.f},
        {"fewer than three vertices", {test::MakeCullPoly({{0, 0, 0}, {1, 0, 0}})}, 0.f},
        {"no polygons", {}, 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool mobile : {false, true}) {
            // These occluders have no key and are not held by the resource manager; the reference
            // alone owns them and frees them at the end of each pass.
            crRef<voOccluder> occ(mobile ? new voMobileOccluder : new voOccluder, crStealRef);
            occ->SetPolyList(c.polys);
            occ->ComputeFromPolys();
            EXPECT_FLOAT_EQ(occ->GetPriority(), c.priority);
        }
    }
}

TEST_F(OccluderTest, RegionReferencesFillTheVisibilitySets) {
    voOccluder* occ = Make<voOccluder>("Occ");
    EXPECT_EQ(Bits(occ->GetVisSet()), (std::vector<int>{0})) << "the normal set alone";
    voVisRegion* keep = Make<voVisRegion>("Keep");
    keep->SetProperty(voVisRegion::kReplaceNormal, false);
    voVisRegion* replace = Make<voVisRegion>("Replace");
    voVisRegion* isNot = Make<voVisRegion>("IsNot");
    isNot->SetProperty(voVisRegion::kIsNot, true);
    // Regions are registered before their indices are read below. Bits lists indices in ascending
    // order, so an expected set such as {k, r} also relies on keep, registered first, having the
    // lower index.
    for (voVisRegion* region : {keep, replace, isNot})
        region->SetVisMgr(voGlobalVisMgr::Instance());
    voSceneNode* notARegion = MakeNode("NotARegion");
    const int k = keep->GetIndex(), r = replace->GetIndex(), n = isNot->GetIndex();

    // The steps act on one occluder in turn, so each expected set is the running result and the
    // order matters. The replacing region takes out bit 0, and removing that region does not bring
    // it back: {k, r} becomes {k}, not {0, k}. Repeated, foreign and null references change
    // nothing.
    const struct {
        const char* name;
        crKeyedObject* ref;
        uint8_t context;
        std::vector<int> set, notSet;
    } steps[] = {
        {"a region that keeps the normal set", keep, voRefMsg::kOnCreate, {0, k}, {}},
        {"one that replaces it", replace, voRefMsg::kOnRequest, {k, r}, {}},
        {"the same again", replace, voRefMsg::kOnReplace, {k, r}, {}},
        {"an is-not region", isNot, voRefMsg::kOnCreate, {k, r}, {n}},
        {"not a region", notARegion, voRefMsg::kOnCreate, {k, r}, {n}},
        {"removing the replacing one", replace, voRefMsg::kOnRemove, {k}, {n}},
        {"removing it again", replace, voRefMsg::kOnDestroy, {k}, {n}},
        {"removing the is-not one", isNot, voRefMsg::kOnDestroy, {k}, {}},
        {"no object at all", nullptr, voRefMsg::kOnCreate, {k}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The message counts as handled even when its reference is null or not a region.
        EXPECT_TRUE(Ref(occ, step.ref, step.context));
        EXPECT_EQ(Bits(occ->GetVisSet()), step.set);
        EXPECT_EQ(Bits(occ->GetVisNot()), step.notSet);
    }
    // The region list must agree with the sets: the removed regions, the scene node and the null
    // reference have left no entry.
    EXPECT_EQ(occ->GetVisRegions(), (std::vector<voVisRegion*>{keep}));
}

TEST_F(OccluderTest, AMobileOccludersWorldPolygonsFollowItsTransform) {
    crRef<voMobileOccluder> occ(new voMobileOccluder, crStealRef);
    occ->SetPolyList(fPolys);
    const std::vector<voCullPoly> local = fPolys;

    // With the identity the world polygons must equal the local ones exactly, including the values
    // that are derived for the plane.
    occ->SetTransform(crMatrix44(), crMatrix44());
    ExpectSamePolys(occ->GetWorldPolyList(), local);

    // A quarter turn about y, then a move: +z faces +x afterwards.
    crMatrix44 l2w, w2l;
    // Maps (x, y, z) to (z + 100, y, -x), so the vertex (-1, -1, 10) lands on (110, -1, 1).
    l2w.Reset();
    l2w.fMap[0][0] = 0, l2w.fMap[0][2] = 1, l2w.fMap[2][0] = -1, l2w.fMap[2][2] = 0;
    l2w.fMap[0][3] = 100;
    // The entries were written directly after Reset, so the matrix has to be told that it no
    // longer holds the identity.
    l2w.NotIdentity();
    // The exact inverse, (x, y, z) to (-z, y, x - 100), which takes (110, -1, 1) back to (-1, -1,
    // 10). The two matrices must be changed together.
    w2l.Reset();
    w2l.fMap[0][0] = 0, w2l.fMap[0][2] = -1, w2l.fMap[2][0] = 1, w2l.fMap[2][2] = 0;
    w2l.fMap[2][3] = -100;
    w2l.NotIdentity();
    occ->SetTransform(l2w, w2l);
    const std::vector<voCullPoly>& world = occ->GetWorldPolyList();
    ASSERT_EQ(world.size(), local.size());
    for (size_t i = 0; i < world.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(world[i].fFlags, local[i].fFlags);
        for (size_t v = 0; v < world[i].fVerts.size(); ++v)
            EXPECT_EQ(world[i].fVerts[v], l2w * local[i].fVerts[v]);
        EXPECT_EQ(world[i].fCenter, l2w * local[i].fCenter);
        // A normal is turned but not moved, so the 100 does not appear: (0, 0, 1) becomes (1, 0,
        // 0).
        const crVector3 turned(local[i].fNorm.fZ, local[i].fNorm.fY, -local[i].fNorm.fX);
        EXPECT_NEAR(world[i].fNorm.fX, turned.fX, 1e-6f);
        EXPECT_NEAR(world[i].fNorm.fZ, turned.fZ, 1e-6f);
        // The distance depends on the move and cannot be copied from the local polygon. With a
        // local normal of +z the plane at z = 10 has distance -10; in the world the normal is +x,
        // the plane lies at x = 110 and the distance is -110.
        EXPECT_NEAR(world[i].fDist, -world[i].fNorm.InnerProduct(world[i].fVerts[0]), 1e-4f);
        // Every world vertex lies on the world plane, inside the sphere the
        // cull tree tests.
        for (const crPoint3& v : world[i].fVerts) {
            EXPECT_NEAR(world[i].fNorm.InnerProduct(v) + world[i].fDist, 0.f, 1e-4f);
            EXPECT_LE((v - world[i].fCenter).Magnitude(), world[i].fRadius + 1e-4f);
        }
        // Turning and moving keep lengths, so the radius carries over; a transform that scales
        // would break this expectation.
        EXPECT_EQ(world[i].fRadius, local[i].fRadius);
    }
    // The local polygons stay the source for each new transform. Were they overwritten, a second
    // SetTransform would add to the first.
    ExpectSamePolys(occ->GetLocalPolyList(), local);
}

// Hand-made records: the object-interface part, bounds, priority, then
// counts that the bytes left cannot hold, or a record cut short.
TEST_F(OccluderTest, RecordsWithImpossibleCountsAreRefused) {
    // Writes everything that precedes the polygons, in the order the reader takes it, with a
    // 16-bit polygon count that need not match what follows. A change to the record's layout has
    // to be made here too.
    auto head = [](crRAMStream& s, uint16_t polys) {
        s.WriteLE16(voOccluder::Index());
        s.WriteByte(0); // no key
        s.WriteLE32(0); // sync flags
        s.WriteByte(0); // no owner
        s.WriteLE32(0); // no property words
        crBounds3Ext bounds;
        bounds.MakeEmpty();
        bounds.Write(&s);
        s.WriteLEFloat(1.f);
        s.WriteLE16(polys);
    };
    // The count claimed (verts) and the vertices really written are separate, so a record can
    // promise more than it holds. Each vertex takes three floats, 12 bytes.
    auto poly = [](crRAMStream& s, uint32_t verts, uint32_t written) {
        s.WriteLE32(0);
        for (int i = 0; i < 8; ++i) // normal, distance, centre, radius
            s.WriteLEFloat(0.f);
        s.WriteLE32(verts);
        for (uint32_t i = 0; i < written * 3; ++i)
            s.WriteLEFloat(1.f);
    };
    const struct {
        const char* name;
        std::function<void(crRAMStream&)> write;
    } cases[] = {
        {"more polygons than bytes", [&](crRAMStream& s) { head(s, 0xFFFF); }},
        {"more vertices than bytes",
         [&](crRAMStream& s) {
             // Only 12 bytes follow a count that would need about 25 GB, so the count has to be
             // checked against the bytes left before memory is set aside for it.
             head(s, 1);
             poly(s, 0x7FFFFFFF, 1);
         }},
        {"more regions than bytes",
         [&](crRAMStream& s) {
             // The polygon part is complete here, so reading gets as far as the region count,
             // which has no bytes behind it.
             head(s, 1);
             poly(s, 3, 3);
             s.WriteByte(0); // no scene node
             s.WriteLE16(0xFFFF);
         }},
        {"a record cut inside a polygon",
         [&](crRAMStream& s) {
             // Two polygons are promised; the first is whole, the second ends after its flags.
             head(s, 2);
             poly(s, 3, 3);
             s.WriteLE32(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crRAMStream s;
        c.write(s);
        s.Rewind();
        // Refusals pile up over the cases, so the count is taken before each read and must grow by
        // exactly one.
        const size_t refusedBefore = test::RefusalLines().size();
        crRef<voCreatable> cre(fMgr->ReadCreatable(&s), crStealRef);
        auto* occ = voOccluder::ConvertNoRef(cre.Get());
        // A refused record still yields an occluder of the right class; only its contents are cut
        // back.
        ASSERT_NE(occ, nullptr);
        EXPECT_LE(occ->GetLocalPolyList().size(), 1u);
        // A failure among the polygons drops the whole list, even the complete first one of the
        // cut record. Only the region case may keep its polygon. The name is wrapped in
        // std::string so that text is compared, not pointers.
        if (std::string(c.name) != "more regions than bytes") {
            EXPECT_TRUE(occ->GetLocalPolyList().empty());
        }
        EXPECT_EQ(test::RefusalLines().size(), refusedBefore + 1) << test::ResourcesLog();
    }
}

} // namespace
} // namespace scenetest
