// Visibility regions and the visibility manager: index registration, the
// evaluation at the viewer over soft-volume regions, the process-wide
// manager under its fixed key, and regions read back from a page.
#include "SceneTestSupport.h"

#include "PubUtilLib/voIntersect/VolumeTestSupport.h"
#include "support/UserData.h"
#include "voIntersect/voSoftVolume.h"
#include "voScene/voVisMgr.h"
#include "voScene/voVisRegion.h"

namespace scenetest {
namespace {

std::vector<int> Bits(const crBitVector& bits) {
    std::vector<int> out;
    for (uint32_t i = 0; i < bits.GetSize(); ++i) {
        if (bits.IsBitSet(i))
            out.push_back(static_cast<int>(i));
    }
    return out;
}

// Managers and regions outside any page; the index pools are shared by the
// process, so every region here unregisters before the test ends.
TEST(VisMgrIndices, RegistrationHandsOutTheLowestFreeIndex) {
    crRef<voVisMgr> mgr(new voVisMgr, crStealRef);
    EXPECT_EQ(mgr->GetMaxSet(), 1);
    EXPECT_EQ(mgr->GetMaxNot(), -1);
    crRef<voVisRegion> a(new voVisRegion, crStealRef), b(new voVisRegion, crStealRef),
        c(new voVisRegion, crStealRef), n(new voVisRegion, crStealRef);
    n->SetProperty(voVisRegion::kIsNot, true);

    a->SetVisMgr(mgr.Get());
    b->SetVisMgr(mgr.Get());
    n->SetVisMgr(mgr.Get());
    EXPECT_EQ(a->GetIndex(), 2);
    EXPECT_EQ(b->GetIndex(), 3);
    EXPECT_EQ(n->GetIndex(), 2) << "the not pool is its own";
    EXPECT_EQ(mgr->GetMaxNot(), 2);

    a->SetVisMgr(nullptr);
    c->SetVisMgr(mgr.Get());
    EXPECT_EQ(c->GetIndex(), 2);
    EXPECT_EQ(mgr->GetMaxSet(), 3) << "the maximum is never lowered";
    EXPECT_EQ(mgr->GetRegions(), (std::vector<voVisRegion*>{b.Get(), c.Get()}));
    EXPECT_EQ(mgr->GetNotRegions(), (std::vector<voVisRegion*>{n.Get()}));
}

class VisMgrTest : public SceneTest {
protected:
    // A region registered with fVis around a sphere (or everywhere).
    voVisRegion* Region(const std::string& name, const crPoint3* center, float radius,
                        std::initializer_list<int> props = {}) {
        auto* region = Make<voVisRegion>(name);
        for (int p : props)
            region->SetProperty(p, true);
        if (center) {
            auto* soft = Make<voSoftVolumeSimple>(name + "Volume");
            soft->SetVolume(isecttest::MakeSphere(*center, radius).Get());
            soft->SetDistance(0.5f);
            region->SetRegion(soft);
        }
        region->SetVisMgr(fVis.Get());
        return region;
    }

    crRef<voVisMgr> fVis{new voVisMgr, crStealRef};
};

TEST_F(VisMgrTest, EvalGivesTheSetsOfTheRegionsHoldingTheViewer) {
    const crPoint3 here(0, 0, 0), far(100, 0, 0);
    fVis->Eval(here);
    EXPECT_EQ(Bits(fVis->GetVisSet()), (std::vector<int>{0})) << "no regions";
    EXPECT_TRUE(Bits(fVis->GetVisNot()).empty());

    voVisRegion* inside = Region("Inside", &here, 5);
    voVisRegion* outside = Region("Outside", &far, 5);
    voVisRegion* disabled = Region("Disabled", &here, 5, {voVisRegion::kDisable});
    voVisRegion* everywhere = Region("Everywhere", nullptr, 0);
    voVisRegion* notHere = Region("NotHere", &here, 5, {voVisRegion::kIsNot});
    voVisRegion* notThere = Region("NotThere", &far, 5, {voVisRegion::kIsNot});
    const int in = inside->GetIndex(), all = everywhere->GetIndex();
    (void)disabled;

    fVis->Eval(here);
    EXPECT_EQ(Bits(fVis->GetVisSet()), (std::vector<int>{0, in, all}));
    EXPECT_EQ(Bits(fVis->GetVisNot()), (std::vector<int>{notHere->GetIndex()}));

    // A region that turns the normal set off while the viewer is in it.
    voVisRegion* character = Region("Character", &here, 5, {voVisRegion::kDisableNormal});
    fVis->Eval(here);
    EXPECT_EQ(Bits(fVis->GetVisSet()), (std::vector<int>{1, in, all, character->GetIndex()}));
    fVis->Eval(far);
    EXPECT_EQ(Bits(fVis->GetVisSet()), (std::vector<int>{0, outside->GetIndex(), all}));

    // Forced bits last for one evaluation.
    fVis->GetOffBitSet().SetBit(static_cast<uint32_t>(all));
    fVis->GetOnBitNot().SetBit(9);
    fVis->Eval(far);
    EXPECT_EQ(Bits(fVis->GetVisSet()), (std::vector<int>{0, outside->GetIndex()}));
    EXPECT_EQ(Bits(fVis->GetVisNot()), (std::vector<int>{notThere->GetIndex(), 9}));
    fVis->Eval(far);
    EXPECT_EQ(Bits(fVis->GetVisSet()), (std::vector<int>{0, outside->GetIndex(), all}));
}

TEST_F(VisMgrTest, ReferencesSetTheVolumeAndTheManager) {
    voVisRegion* region = Region("Region", nullptr, 0);
    auto* soft = Make<voSoftVolumeSimple>("Soft");
    auto* other = Make<voSceneNode>("NotARegion");
    auto send = [region](crKeyedObject* ref, uint8_t context, int8_t type) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(region->GetKey(), context, 0, type), crStealRef);
        msg->SetRef(ref);
        return region->MsgReceive(msg.Get());
    };
    EXPECT_TRUE(send(soft, voRefMsg::kOnCreate, voVisRegion::kRefRegion));
    EXPECT_EQ(region->GetRegion(), soft);
    EXPECT_TRUE(send(other, voRefMsg::kOnCreate, voVisRegion::kRefRegion));
    EXPECT_EQ(region->GetRegion(), nullptr) << "not a region: counts as everywhere";

    crRef<voVisMgr> second(new voVisMgr, crStealRef);
    EXPECT_TRUE(send(second.Get(), voRefMsg::kOnCreate, voVisRegion::kRefVisMgr));
    EXPECT_EQ(region->GetVisMgr(), second.Get());
    EXPECT_TRUE(fVis->GetRegions().empty()) << "left the first manager";
    EXPECT_EQ(second->GetRegions(), (std::vector<voVisRegion*>{region}));
    EXPECT_TRUE(send(other, voRefMsg::kOnCreate, voVisRegion::kRefVisMgr));
    EXPECT_EQ(region->GetVisMgr(), nullptr);
    EXPECT_TRUE(second->GetRegions().empty());
}

// The manager's reference leaves while the manager stays (the region's
// page lets go of it): the region leaves the manager's lists before it
// forgets the manager, so the manager's next evaluation and its end touch
// nothing of a region that has gone since.
TEST_F(VisMgrTest, ARegionLeavesTheManagerWhenItsReferenceLeaves) {
    voVisRegion* region = Region("Region", nullptr, 0);
    voVisRegion* notRegion = Region("NotRegion", nullptr, 0, {voVisRegion::kIsNot});
    const int index = region->GetIndex();
    for (voVisRegion* r : {region, notRegion}) {
        crRef<voGenRefMsg> msg(
            new voGenRefMsg(r->GetKey(), voRefMsg::kOnRemove, 0, voVisRegion::kRefVisMgr),
            crStealRef);
        msg->SetRef(fVis.Get());
        EXPECT_TRUE(r->MsgReceive(msg.Get()));
        EXPECT_EQ(r->GetVisMgr(), nullptr);
    }
    EXPECT_TRUE(fVis->GetRegions().empty());
    EXPECT_TRUE(fVis->GetNotRegions().empty());

    // Its index is free again, and the regions going first leave nothing
    // behind for the manager to read.
    voVisRegion* next = Region("Next", nullptr, 0);
    EXPECT_EQ(next->GetIndex(), index);
    for (voVisRegion* r : {region, notRegion})
        fMgr->Unload(voKey(r->GetKey())); // a copy: the object's own goes with it
    fVis->Eval(crPoint3(0, 0, 0));
    EXPECT_EQ(Bits(fVis->GetVisSet()), (std::vector<int>{0, index}));
    EXPECT_TRUE(Bits(fVis->GetVisNot()).empty());
}

// The process-wide manager lives under its fixed key; regions made while
// it exists start with it, and one read from a page registers with it.
TEST_F(VisMgrTest, TheGlobalManagerAndRegionsReadFromAPage) {
    voGlobalVisMgr::Init();
    voVisMgr* global = voGlobalVisMgr::Instance();
    ASSERT_NE(global, nullptr);
    const voKey fixed = fMgr->FindKey(voUoid(kGlobalVisMgr_KEY));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->ObjectIsLoaded(), global);

    const crPoint3 here(0, 0, 0);
    const voLocation loc(0x170);
    fMgr->CreatePage(loc, "SceneAge", "Regions");
    auto* region = Make<voVisRegion>("Region", loc);
    EXPECT_EQ(region->GetVisMgr(), global);
    auto* soft = Make<voSoftVolumeSimple>("Soft", loc);
    soft->SetVolume(isecttest::MakeSphere(here, 5).Get());
    region->SetRegion(soft);
    region->SetProperty(voVisRegion::kDisableNormal, true);
    ASSERT_TRUE(WritePage({region->GetKey(), soft->GetKey()}, loc, "Regions"));
    EXPECT_TRUE(global->GetRegions().empty()) << "the unloaded region left";

    auto* read = Load<voVisRegion>(loc, "Region");
    ASSERT_NE(read, nullptr);
    ASSERT_NE(Load<voSoftVolumeSimple>(loc, "Soft"), nullptr) << test::ResourcesLog();
    EXPECT_EQ(read->GetVisMgr(), global);
    ASSERT_EQ(global->GetRegions(), (std::vector<voVisRegion*>{read}));
    EXPECT_TRUE(read->DisableNormal());
    EXPECT_TRUE(read->ReplaceNormal());
    ASSERT_NE(read->GetRegion(), nullptr);
    global->Eval(here);
    EXPECT_EQ(Bits(global->GetVisSet()), (std::vector<int>{1, read->GetIndex()}));

    const voKey readKey = read->GetKey(); // the unload ends the region and its own handle
    fMgr->Unload(readKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    // The region's reference to the manager was its last active one: the
    // manager still serves until the client ends it.
    ASSERT_EQ(voGlobalVisMgr::Instance(), global);
    global->Eval(here);
    EXPECT_EQ(Bits(global->GetVisSet()), (std::vector<int>{0}));
    voGlobalVisMgr::DeInit();
    EXPECT_EQ(voGlobalVisMgr::Instance(), nullptr);
    const voKey after = fMgr->FindKey(voUoid(kGlobalVisMgr_KEY));
    EXPECT_TRUE(!after || !after->ObjectIsLoaded());
}

} // namespace
} // namespace scenetest
