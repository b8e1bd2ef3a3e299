// A cluster group in a real page: written by the page writer with its
// material and scene node, read back by the resource manager, and unpacked
// on the first evaluation into a drawable of the group's name and page that
// the scene node draws.
#include "CoreLib/crStream.h"
#include "support/ClusterTriangle.h"
#include "support/PageResMgr.h"
#include "support/UserData.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voDrawable/voClusterGroup.h"
#include "voDrawable/voDrawableSpans.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"
#include "voScene/voSceneNode.h"
#include "voSurface/crGMaterial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keys, page, file and both lookups use this one location, so a drawable made elsewhere fails the
// location check at the end.
const voLocation kLoc(0x150);

class ClusterGroupPageTest : public test::PageResMgrFixture {};

TEST_F(ClusterGroupPageTest, ReadsFromItsPageAndUnpacksOnTheFirstFrame) {
    ASSERT_TRUE(fMgr->CreatePage(kLoc, "GrassAge", "Meadow"));
    auto* group = new voClusterGroup;
    const voKey groupKey = fMgr->NewKey("Tufts", group, kLoc); // takes the reference
    auto* mat = new crGMaterial;
    const voKey matKey = fMgr->NewKey("TuftMat", mat, kLoc);
    auto* node = new voSceneNode;
    const voKey nodeKey = fMgr->NewKey("MeadowNode", node, kLoc);

    // Four instances of a three-vertex template, with one stored byte per vertex. The assigned
    // array must keep those three bytes, because the record holds no length for it.
    for (voSpanInstance* inst : test::AddTriangleCluster(group, 4))
        inst->fPosDelta = {2, 2, 2};
    group->AddCluster(0, 1.f); // no instances
    // The message goes straight to the group instead of through the manager. crStealRef hands the
    // new message's first reference to ref, so it is released at the end of the test.
    crRef<voGenRefMsg> ref(
        new voGenRefMsg(groupKey, voRefMsg::kOnCreate, -1, voClusterGroup::kRefMaterial),
        crStealRef);
    ref->SetRef(mat);
    group->MsgReceive(ref.Get());
    group->SetSceneNode(nodeKey);

    voPageInfo info;
    info.SetLocation(kLoc);
    info.SetAge("GrassAge");
    info.SetPage("Meadow");
    voPageWriter writer(fMgr, info);
    for (const voKey& key : {groupKey, matKey, nodeKey})
        ASSERT_TRUE(writer.AddObject(key));
    const std::string path = fDir / "GrassAge_District_Meadow.vrp";
    ASSERT_TRUE(writer.WriteFile(path.c_str()));
    // The objects must be gone from memory before the page is added. Otherwise the lookups below
    // could return the ones built above and the file would go untested.
    for (const voKey& key : {groupKey, matKey, nodeKey})
        fMgr->Unload(key);
    ASSERT_EQ(groupKey->ObjectIsLoaded(), nullptr);

    fMgr->AddSinglePage(path.c_str());
    const voKey found = fMgr->FindKey(voUoid(kLoc, voClusterGroup::Index(), "Tufts"));
    ASSERT_TRUE(found);
    fKeys.push_back(found);
    auto* loaded = voClusterGroup::ConvertNoRef(found->VerifyLoaded());
    ASSERT_NE(loaded, nullptr);
    // The cluster without instances is written and read like the other, so cluster indices survive
    // the trip.
    ASSERT_EQ(loaded->GetNumClusters(), 2u);
    EXPECT_EQ(loaded->GetCluster(0)->fInsts.size(), 4u);
    EXPECT_NE(loaded->GetMaterial(), nullptr);
    EXPECT_FALSE(loaded->IsUnPacked());

    // The room's scene node is loaded by then.
    const voKey nodeFound = fMgr->FindKey(voUoid(kLoc, voSceneNode::Index(), "MeadowNode"));
    ASSERT_TRUE(nodeFound);
    fKeys.push_back(nodeFound);
    auto* sceneNode = voSceneNode::ConvertNoRef(nodeFound->VerifyLoaded());
    ASSERT_NE(sceneNode, nullptr);

    // The message names no receiver. The broadcast by type finds the group, which registered
    // itself while it was read.
    auto* eval = new voEvalMsg;
    eval->SetBCastFlag(voMessage::kBCastByExactType);
    eval->Send();

    ASSERT_TRUE(loaded->IsUnPacked());
    const voKey drawKey = loaded->GetDrawable();
    ASSERT_TRUE(drawKey);
    fKeys.push_back(drawKey);
    EXPECT_EQ(drawKey->GetUoid().GetLocation(), kLoc);
    EXPECT_EQ(drawKey->GetUoid().GetClassType(), voDrawableSpans::Index());
    EXPECT_EQ(drawKey->GetName(), "Tufts");
    auto* d = voDrawableSpans::ConvertNoRef(drawKey->ObjectIsLoaded());
    ASSERT_NE(d, nullptr);
    // The empty cluster gets a span too, so span s belongs to cluster s.
    ASSERT_EQ(d->GetNumSpans(), 2u);
    EXPECT_EQ(d->GetMaterials().size(), 1u);
    EXPECT_EQ(d->GetMaterials()[0], loaded->GetMaterial());
    const auto& icicle = static_cast<const voIcicle&>(*d->GetSpan(0));
    // 4 instances times 3 vertices, and 4 instances times 1 triangle of 3 indices.
    EXPECT_EQ(icicle.fVLength, 12u);
    EXPECT_EQ(icicle.fILength, 12u);
    // The last instance's top vertex: (2, 1, 0) plus z offset 2 * 0.5, moved
    // by 30 along x.
    EXPECT_EQ(icicle.fWorldBounds.GetMaxs(), crPoint3(32.f, 1.f, 1.f));

    // The record stores the node only as a key. The drawable gets that key while unpacking, and
    // the node then lists the drawable in its pool.
    EXPECT_EQ(d->GetSceneNode(), nodeFound);
    EXPECT_EQ(sceneNode->GetDrawPool(), std::vector<voDrawable*>{d});
}

} // namespace
