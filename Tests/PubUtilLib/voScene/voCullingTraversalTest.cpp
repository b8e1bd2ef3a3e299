// Culling in the frame's traversal: the frustum leaves out what the view
// does not see, occluders read from pages hide what lies behind them, the
// occluders are ranked and capped before their polygons are sorted and
// cut, visibility regions choose the occluders that take part, and the
// pipeline answers whether a scene object is seen.
#include "SceneTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/CullPolys.h"
#include "support/RecordingPipeline.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voScene/voOccluder.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voVisMgr.h"
#include "voScene/voVisRegion.h"

#include <algorithm>

namespace scenetest {
namespace {

// A drawable and the spans of one Render call.
struct Drawn {
    voDrawable* fDrawable;
    std::vector<int16_t> fSpans;
    bool operator==(const Drawn&) const = default;
};

std::vector<Drawn> RendersOf(const test::RecordingPipeline& pipe) {
    std::vector<Drawn> out;
    for (const auto& c : pipe.Renders())
        out.push_back({c.fDrawable, c.fSpans});
    return out;
}

class CullingTraversalTest : public SceneTest {
protected:
    // A 90 degree view from eye along +z, depth 1 to 1000.
    void LookFrom(const crPoint3& eye) {
        crMatrix44 w2c, c2w;
        w2c.MakeTranslateMat(crVector3(-eye.fX, -eye.fY, -eye.fZ));
        c2w.MakeTranslateMat(crVector3(eye));
        fPipe.SetFOV(90.f, 90.f);
        fPipe.SetDepth(1.f, 1000.f);
        fPipe.SetWorldToCamera(w2c, c2w);
        fPipe.RefreshMatrices();
    }

    // An occluder of the node with the given polygons.
    voOccluder* Occluder(voSceneNode* node, const std::string& name,
                         std::vector<voCullPoly> polys) {
        auto* occ = Make<voOccluder>(name);
        occ->SetPolyList(polys);
        occ->ComputeFromPolys();
        occ->ISetSceneNode(node->GetKey());
        return occ;
    }

    // The polygons handed to the pipeline, as (occluder, polygon index).
    std::vector<std::pair<voOccluder*, size_t>>
    Submitted(const std::vector<voOccluder*>& occluders) const {
        std::vector<std::pair<voOccluder*, size_t>> out;
        for (const voCullPoly* poly : fPipe.fSubmittedPolys) {
            for (voOccluder* occ : occluders) {
                const std::vector<voCullPoly>& list = occ->GetWorldPolyList();
                for (size_t i = 0; i < list.size(); ++i) {
                    if (&list[i] == poly)
                        out.push_back({occ, i});
                }
            }
        }
        return out;
    }

    test::RecordingPipeline fPipe;
};

// Spans with tag t lie at x = 10t .. 10t + 3, z = t: seen from (35, 0, -50)
// the tags up to 6 are in view and tag 40 is far to the right.
TEST_F(CullingTraversalTest, TheFrustumLeavesOutWhatTheViewDoesNotSee) {
    LookFrom({35, 0, -50});
    voSceneNode* node = MakeNode("Node");
    voDrawableSpans* seen = MakeDrawable("Seen", {1, 2, 3});
    voDrawableSpans* half = MakeDrawable("Half", {40, 4});
    voDrawableSpans* gone = MakeDrawable("Gone", {40});
    for (voDrawableSpans* d : {seen, half, gone})
        d->SetSceneNode(node->GetKey());
    voPageTreeMgr mgr;
    mgr.AddNode(node);

    EXPECT_EQ(mgr.Render(&fPipe), 4);
    EXPECT_EQ(RendersOf(fPipe), (std::vector<Drawn>{{seen, {0, 1, 2}}, {half, {1}}}));
    for (const auto& call : fPipe.Only("PreRender"))
        EXPECT_NE(call.fDrawable, gone) << "its leaf in the node's tree is culled";
    EXPECT_TRUE(fPipe.Only("SubmitOccluders").empty()) << "no occluders, no call";

    // Turned round, the view sees nothing at all.
    LookFrom({35, 0, 500});
    fPipe.fCalls.clear();
    EXPECT_EQ(mgr.Render(&fPipe), 0);
    EXPECT_EQ(fPipe.Sequence(), (std::vector<std::string>{"BeginVisMgr", "EndVisMgr"}));
}

// A drawable of a room the frame passed by moves into view: whoever asks
// the room next sees it there, the next frame as a direct collection from
// the room, which must look at its drawables again.
TEST_F(CullingTraversalTest, ADrawableMovedIntoViewIsSeenByTheNextCollection) {
    for (const bool throughTheManager : {true, false}) {
        SCOPED_TRACE(throughTheManager ? "the next frame" : "collected from the room");
        LookFrom({35, 0, -50});
        voSceneNode* near = MakeNode(throughTheManager ? "Near1" : "Near2");
        voSceneNode* far = MakeNode(throughTheManager ? "Far1" : "Far2");
        voDrawableSpans* seen = MakeDrawable(throughTheManager ? "Seen1" : "Seen2", {1});
        voDrawableSpans* mover = MakeDrawable(throughTheManager ? "Mover1" : "Mover2", {40});
        seen->SetSceneNode(near->GetKey());
        mover->SetSceneNode(far->GetKey());
        voPageTreeMgr mgr;
        mgr.AddNode(near);
        mgr.AddNode(far);
        fPipe.fCalls.clear();
        ASSERT_EQ(mgr.Render(&fPipe), 1);
        ASSERT_EQ(RendersOf(fPipe), (std::vector<Drawn>{{seen, {0}}}));

        // From x = 400 to x = 10, next to the span that is seen.
        crMatrix44 l2w, w2l;
        l2w.MakeTranslateMat(crVector3(-390.f, 0.f, 0.f));
        w2l.MakeTranslateMat(crVector3(390.f, 0.f, 0.f));
        mover->SetTransform(voDrawable::kAllIndices, l2w, w2l);
        mover->SetTransform(0, l2w, w2l);

        fPipe.fCalls.clear();
        if (throughTheManager) {
            EXPECT_EQ(mgr.Render(&fPipe), 2);
            EXPECT_EQ(RendersOf(fPipe), (std::vector<Drawn>{{seen, {0}}, {mover, {0}}}));
        } else {
            std::vector<voDrawVisList> collected;
            far->CollectForRender(&fPipe, collected, nullptr);
            ASSERT_EQ(collected.size(), 1u);
            EXPECT_EQ(collected[0].fDrawable, mover);
            voSceneNode::RecycleDrawList(collected);
        }
        mgr.Reset();
    }
}

// A room written with the page writer: its occluder joins the node when it
// is read and hides the span behind it.
TEST_F(CullingTraversalTest, AnOccluderReadFromAPageHidesWhatLiesBehindIt) {
    const voLocation loc(0x190);
    fMgr->CreatePage(loc, "SceneAge", "Walled");
    voSceneNode* node = MakeNode("Node", loc);
    voDrawableSpans* d = MakeDrawable("Drawable", {1, 2, 3}, 0, 0, loc);
    Attach(node, d, voNodeRefMsg::kGeneric);
    auto* occ = Make<voOccluder>("Wall", loc);
    // Facing the eye at (35, 0, -50), 30 ahead: its shadow holds the span
    // of tag 1 and reaches neither of the others.
    occ->SetPolyList({test::Square({15, 0, -20}, 10)});
    occ->ComputeFromPolys();
    occ->ISetSceneNode(node->GetKey());
    ASSERT_TRUE(WritePage({node->GetKey(), d->GetKey(), occ->GetKey()}, loc, "Walled"));

    auto* readNode = Load<voSceneNode>(loc, "Node");
    auto* readD = Load<voDrawableSpans>(loc, "Drawable");
    auto* readOcc = Load<voOccluder>(loc, "Wall");
    ASSERT_TRUE(readNode && readD && readOcc);
    readD->SetSceneNode(readNode->GetKey());
    ASSERT_EQ(readNode->GetOccluders(), (std::vector<voOccluder*>{readOcc}));

    LookFrom({35, 0, -50});
    voPageTreeMgr mgr;
    mgr.AddNode(readNode);
    EXPECT_EQ(mgr.Render(&fPipe), 2);
    EXPECT_EQ(RendersOf(fPipe), (std::vector<Drawn>{{readD, {1, 2}}}));
    EXPECT_EQ(fPipe.fSubmittedPolys,
              (std::vector<const voCullPoly*>{&readOcc->GetWorldPolyList()[0]}));
    EXPECT_EQ(fPipe.Sequence().front(), "BeginVisMgr");
    EXPECT_EQ(fPipe.Sequence()[1], "SubmitOccluders") << "before anything is harvested";
    EXPECT_TRUE(mgr.GetOccluders().size() == 1);

    // Out of its node's pool, the wall hides nothing from the next view.
    Deliver(readNode, readOcc, voRefMsg::kOnDestroy, voNodeRefMsg::kOccluder);
    LookFrom({35, 0, -50});
    fPipe.fCalls.clear();
    EXPECT_EQ(mgr.Render(&fPipe), 3);
    EXPECT_EQ(RendersOf(fPipe), (std::vector<Drawn>{{readD, {0, 1, 2}}}));
}

// 1000 occluders of one square each, plus one tiny square nearer than all:
// ranked by priority over distance it comes last and is cut by the limit of
// 1000 occluders; of the rest the 300 nearest polygons are handed over,
// nearest first.
TEST_F(CullingTraversalTest, OccludersAreRankedAndCapped) {
    LookFrom({0, 0, 0});
    voSceneNode* node = MakeNode("Node");
    std::vector<voOccluder*> occluders;
    for (int i = 0; i < 1000; ++i) {
        const crPoint3 c(static_cast<float>(i % 40 - 20) * 1.5f,
                         static_cast<float>((i / 40) % 25 - 12) * 1.5f,
                         40.f + static_cast<float>(i) * 0.1f);
        occluders.push_back(
            Occluder(node, ST::format("Occ{}", i).c_str(), {test::Square(c, 0.2f)}));
    }
    voOccluder* tiny = Occluder(node, "Tiny", {test::Square({0, 0, 20}, 0.005f)});
    voPageTreeMgr mgr;
    mgr.AddNode(node);
    mgr.Render(&fPipe);
    ASSERT_EQ(mgr.GetOccluders().size(), 1001u);

    std::vector<voOccluder*> nearest = occluders;
    std::stable_sort(nearest.begin(), nearest.end(), [](voOccluder* a, voOccluder* b) {
        return a->GetWorldPolyList()[0].fCenter.MagnitudeSquared() <
               b->GetWorldPolyList()[0].fCenter.MagnitudeSquared();
    });
    nearest.resize(voPageTreeMgr::kMaxCullPolys);
    std::vector<std::pair<voOccluder*, size_t>> want;
    for (voOccluder* occ : nearest)
        want.push_back({occ, 0});
    std::vector<voOccluder*> all = occluders;
    all.push_back(tiny);
    EXPECT_EQ(Submitted(all), want);

    // With fewer occluders than the limit the tiny one takes part, nearest.
    fPipe.fCalls.clear();
    for (size_t i = 1; i < occluders.size(); ++i)
        Deliver(node, occluders[i], voRefMsg::kOnDestroy, voNodeRefMsg::kOccluder);
    mgr.Render(&fPipe);
    EXPECT_EQ(Submitted(all),
              (std::vector<std::pair<voOccluder*, size_t>>{{tiny, 0}, {occluders[0], 0}}));
}

// Which polygons of a ranked occluder reach the pipeline: an occluder
// counts from its front, or from either side when two-sided; a hole only
// from behind.
TEST_F(CullingTraversalTest, PolygonsSeenFromTheWrongSideAreDropped) {
    LookFrom({0, 0, 0});
    voSceneNode* node = MakeNode("Node");
    voOccluder* occ =
        Occluder(node, "Occ",
                 {
                     test::Square({-10, 0, 30}, 1),                            // 0 front
                     test::Square({-5, 0, 30}, 1, voCullPoly::kNone, true),    // 1 back
                     test::Square({0, 0, 30}, 1, voCullPoly::kTwoSided, true), // 2 back, two-sided
                     test::Square({5, 0, 30}, 1, voCullPoly::kHole, true),     // 3 hole from behind
                     test::Square({10, 0, 30}, 1, voCullPoly::kHole),          // 4 hole from front
                 });
    voPageTreeMgr mgr;
    mgr.AddNode(node);
    mgr.Render(&fPipe);
    std::vector<std::pair<voOccluder*, size_t>> got = Submitted({occ});
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<voOccluder*, size_t>>{{occ, 0}, {occ, 2}, {occ, 3}}));
}

// The occluders that take part follow the visibility manager's sets at the
// viewer: an occluder in a region the viewer is not in, or in an "is not"
// region the viewer is in, contributes nothing.
TEST_F(CullingTraversalTest, VisibilityRegionsChooseTheOccluders) {
    LookFrom({0, 0, 0});
    crRef<voVisMgr> vis(new voVisMgr, crStealRef);
    auto region = [&](const std::string& name, bool isNot, bool disabled) {
        auto* r = Make<voVisRegion>(name);
        r->SetProperty(voVisRegion::kIsNot, isNot);
        r->SetProperty(voVisRegion::kDisable, disabled);
        r->SetVisMgr(vis.Get()); // no volume: it holds every viewer
        return r;
    };
    voVisRegion* here = region("Here", false, false);
    voVisRegion* off = region("Off", false, true);
    voVisRegion* notHere = region("NotHere", true, false);

    voSceneNode* node = MakeNode("Node");
    auto occluder = [&](const std::string& name, float x, voVisRegion* r) {
        voOccluder* occ = Occluder(node, name, {test::Square({x, 0, 30}, 1)});
        if (r) {
            crRef<voGenRefMsg> msg(
                new voGenRefMsg(occ->GetKey(), voRefMsg::kOnCreate, 0, voOccluder::kRefVisRegion),
                crStealRef);
            msg->SetRef(r);
            occ->MsgReceive(msg.Get());
        }
        return occ;
    };
    voOccluder* normal = occluder("Normal", -10, nullptr);
    voOccluder* inHere = occluder("InHere", -5, here);
    voOccluder* inOff = occluder("InOff", 0, off);
    voOccluder* excluded = occluder("Excluded", 5, notHere);

    voPageTreeMgr mgr;
    mgr.SetVisMgr(vis.Get());
    mgr.AddNode(node);
    mgr.Render(&fPipe);
    EXPECT_EQ(mgr.GetOccluders(), (std::vector<voOccluder*>{normal, inHere}));
    std::vector<std::pair<voOccluder*, size_t>> got = Submitted({normal, inHere, inOff, excluded});
    std::sort(got.begin(), got.end());
    std::vector<std::pair<voOccluder*, size_t>> want = {{normal, 0}, {inHere, 0}};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

// An occluder that hid a span stops hiding it in the very next frame once
// it no longer takes part, with the camera where it was: the frame without
// occluder polygons hands the pipeline the empty list, once.
TEST_F(CullingTraversalTest, AnOccluderThatGoesStopsHidingAtOnce) {
    enum class Change { kRegionOff, kMovedBehindTheEye, kUnloaded };
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"its visibility region switched off", Change::kRegionOff},
        {"a mobile occluder moved behind the eye", Change::kMovedBehindTheEye},
        {"unloaded", Change::kUnloaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = ST::format("{}", static_cast<int>(c.change)).c_str();
        crRef<voVisMgr> vis(new voVisMgr, crStealRef);
        voSceneNode* node = MakeNode("Node" + tag);
        voDrawableSpans* d = MakeDrawable("Drawable" + tag, {1, 2, 3});
        d->SetSceneNode(node->GetKey());
        // Facing the eye at (35, 0, -50), 30 ahead: its shadow holds the
        // span of tag 1 only.
        voOccluder* occ = c.change == Change::kMovedBehindTheEye
                              ? Make<voMobileOccluder>("Wall" + tag)
                              : Make<voOccluder>("Wall" + tag);
        occ->SetPolyList({test::Square({15, 0, -20}, 10)});
        occ->ComputeFromPolys();
        occ->ISetSceneNode(node->GetKey());
        crgResMgr::Dispatch()->MsgQueueProcess();
        voVisRegion* region = nullptr;
        if (c.change == Change::kRegionOff) {
            region = Make<voVisRegion>("Region" + tag);
            region->SetVisMgr(vis.Get()); // no volume: it holds every viewer
            crRef<voGenRefMsg> msg(
                new voGenRefMsg(occ->GetKey(), voRefMsg::kOnCreate, 0, voOccluder::kRefVisRegion),
                crStealRef);
            msg->SetRef(region);
            occ->MsgReceive(msg.Get());
        }

        LookFrom({35, 0, -50});
        voPageTreeMgr mgr;
        mgr.SetVisMgr(vis.Get());
        mgr.AddNode(node);
        fPipe.fCalls.clear();
        ASSERT_EQ(mgr.Render(&fPipe), 2);
        EXPECT_EQ(RendersOf(fPipe), (std::vector<Drawn>{{d, {1, 2}}}));

        switch (c.change) {
        case Change::kRegionOff:
            region->SetProperty(voVisRegion::kDisable, true);
            break;
        case Change::kMovedBehindTheEye: {
            // Its plane now has the eye behind it; its bounds stay as read.
            crMatrix44 l2w, w2l;
            l2w.MakeTranslateMat(crVector3(0, 0, -100));
            w2l.MakeTranslateMat(crVector3(0, 0, 100));
            occ->SetTransform(l2w, w2l);
            break;
        }
        case Change::kUnloaded: {
            const voKey key = occ->GetKey(); // a copy: the occluder goes
            fMgr->Unload(key);
            crgResMgr::Dispatch()->MsgQueueProcess();
            ASSERT_TRUE(node->GetOccluders().empty());
            break;
        }
        }

        fPipe.fCalls.clear();
        EXPECT_EQ(mgr.Render(&fPipe), 3);
        EXPECT_EQ(RendersOf(fPipe), (std::vector<Drawn>{{d, {0, 1, 2}}}));
        EXPECT_EQ(fPipe.Only("SubmitOccluders").size(), 1u);
        EXPECT_TRUE(fPipe.fSubmittedPolys.empty());

        // Once cleared, frames without occluders leave the pipeline alone.
        fPipe.fCalls.clear();
        EXPECT_EQ(mgr.Render(&fPipe), 3);
        EXPECT_TRUE(fPipe.Only("SubmitOccluders").empty());
    }
}

// A draw interface whose record names one drawable at a given span set;
// read back, it is an ordinary draw interface.
class DrawInterfaceRecord : public voDrawInterface {
public:
    void Write(crStream* s, crResMgr* mgr) override {
        voObjInterface::Write(s, mgr);
        s->WriteLE32(1);
        s->WriteLE32(fEntry);
        mgr->WriteKey(s, fDrawable);
        s->WriteLE32(0); // no regions
    }
    uint32_t fEntry = 0;
    voDrawable* fDrawable = nullptr;
};

// A scene object is seen when one of its drawn spans is in the current
// visibility sets and not wholly culled.
TEST_F(CullingTraversalTest, ASceneObjectIsSeenThroughItsSpans) {
    const voLocation loc(0x191);
    fMgr->CreatePage(loc, "SceneAge", "Objects");
    voDrawableSpans* d = MakeDrawable("Drawable", {}, 0, 0, loc);
    const uint32_t culledAndSeen = drawtest::Append(*d, {40, 2});
    const uint32_t culledOnly = drawtest::Append(*d, {41});
    const uint32_t noDraw = drawtest::Append(*d, {3});
    const uint32_t regionOnly = drawtest::Append(*d, {4});
    const struct {
        const char* name;
        uint32_t entry;
        bool seen;
    } cases[] = {
        {"one culled span and one seen", culledAndSeen, true},
        {"only a culled span", culledOnly, false},
        {"only a span that is not drawn", noDraw, false},
        {"only a span of a region the viewer is not in", regionOnly, false},
    };
    std::vector<voKey> keys = {d->GetKey()};
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto* so = Make<voSceneObject>(ST::format("Object{}", i).c_str(), loc);
        auto* di = Make<DrawInterfaceRecord>(ST::format("Draw{}", i).c_str(), loc);
        di->fEntry = cases[i].entry;
        di->fDrawable = d;
        so->SetDrawInterface(di);
        keys.push_back(so->GetKey());
        keys.push_back(di->GetKey());
    }
    ASSERT_TRUE(WritePage(keys, loc, "Objects"));

    voDrawableSpans* readD = Load<voDrawableSpans>(loc, "Drawable");
    ASSERT_NE(readD, nullptr);
    voSpan* regionSpan = readD->GetSpan(readD->GetDISpans(regionOnly)[0]);
    regionSpan->fVisSet.Clear();
    regionSpan->SetVisBit(5, true);
    readD->GetSpan(readD->GetDISpans(noDraw)[0])->fProps |= voSpan::kPropNoDraw;

    LookFrom({35, 0, -50});
    voGlobalVisMgr::Init();
    voGlobalVisMgr::Instance()->Eval(crPoint3(0, 0, 0));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto* so = Load<voSceneObject>(loc, ST::format("Object{}", i).c_str());
        auto* di = Load<voDrawInterface>(loc, ST::format("Draw{}", i).c_str());
        ASSERT_TRUE(so && di);
        ASSERT_EQ(so->GetDrawInterface(), di);
        ASSERT_EQ(di->GetDrawable(0), readD);
        ASSERT_EQ(di->GetDrawableMeshIndex(0), cases[i].entry);
        EXPECT_EQ(fPipe.TestVisibleWorld(so), cases[i].seen);
    }
    auto* bare = Make<voSceneObject>("Bare");
    EXPECT_FALSE(fPipe.TestVisibleWorld(bare)) << "no draw interface";
    voGlobalVisMgr::DeInit();
}

} // namespace
} // namespace scenetest
