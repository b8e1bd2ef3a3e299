// What a drawable does with its messages, with transforms of its entries,
// and with the visibility manager's sets.
#include "DrawableTestSupport.h"

#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnMessage/voDISpansMsg.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voSpaceTree.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline/voFogEnvironment.h"
#include "voScene/voVisMgr.h"
#include "voScene/voVisRegion.h"
#include "voSurface/crGMaterial.h"

#include <gtest/gtest.h>

namespace drawtest {
namespace {

using Indices = std::vector<uint32_t>;

// Drives one keyed voDrawableSpans through the reference, render and device messages, the
// transforms, the properties and the visibility sets that reach it at run time, and checks what
// they leave in its spans, its space tree and its bounds. The fixture loads a fresh drawable under
// a key for each test, and Ref passes a reference message straight to it, without the manager.
// Tests append spans first and then address them by span number or by the entry number that Append
// returned. Leaf i of the space tree belongs to span i, which is how the tree checks find their
// node.
class DrawableMsgTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        fDrawable = fMgr->AddLoaded<voDrawableSpans>("Drawable", &fKey);
    }
    void TearDown() override {
        fKey = nullptr; // key handles go before the manager's records
        test::TestResMgrFixture::TearDown();
    }

    // Delivers a reference message as the key of the referenced object would.
    bool Ref(crKeyedObject* obj, uint8_t context, int32_t which, int8_t type) {
        // crStealRef makes the crRef take over the reference that new created, so the message is
        // freed on return. The result is that of MsgReceive, which lets a test tell a handled type
        // from an unhandled one.
        crRef<voGenRefMsg> msg(new voGenRefMsg(fKey, context, which, type), crStealRef);
        msg->SetRef(obj);
        return fDrawable->MsgReceive(msg.Get());
    }

    voDrawableSpans* fDrawable = nullptr;
    voKey fKey;
};

// The fog is put on spans 0 and 2 and another fog on span 1. Each leaving message clears one span,
// so two are needed before the fog is gone everywhere.
TEST_F(DrawableMsgTest, FogLeavingClearsTheFirstSpanThatHasIt) {
    voDrawableSpans& d = *fDrawable;
    Append(d, {1, 2, 3});
    auto* fog = fMgr->AddLoaded<voFogEnvironment>("Fog");
    auto* other = fMgr->AddLoaded<voFogEnvironment>("Other");
    // For a fog reference the index is the span number, and the create, request and replace
    // contexts all set the pointer in the same way.
    EXPECT_TRUE(Ref(fog, voRefMsg::kOnCreate, 0, voDrawable::kMsgFogEnviron));
    EXPECT_TRUE(Ref(other, voRefMsg::kOnRequest, 1, voDrawable::kMsgFogEnviron));
    EXPECT_TRUE(Ref(fog, voRefMsg::kOnReplace, 2, voDrawable::kMsgFogEnviron));
    // Index 7 with only three spans must be ignored without writing past the list, yet the message
    // still counts as handled.
    EXPECT_TRUE(Ref(fog, voRefMsg::kOnCreate, 7, voDrawable::kMsgFogEnviron))
        << "a span past the list is no span";
    EXPECT_EQ(d.GetSpan(0)->fFogEnvironment, fog);
    EXPECT_EQ(d.GetSpan(1)->fFogEnvironment, other);
    EXPECT_EQ(d.GetSpan(2)->fFogEnvironment, fog);

    // The index is -1 here, so the span has to be found by the fog pointer it holds. The search
    // stops at span 0, and span 2 is cleared by the next message.
    EXPECT_TRUE(Ref(fog, voRefMsg::kOnDestroy, -1, voDrawable::kMsgFogEnviron));
    EXPECT_EQ(d.GetSpan(0)->fFogEnvironment, nullptr);
    EXPECT_EQ(d.GetSpan(2)->fFogEnvironment, fog) << "only the first one";
    EXPECT_TRUE(Ref(fog, voRefMsg::kOnRemove, -1, voDrawable::kMsgFogEnviron));
    EXPECT_EQ(d.GetSpan(2)->fFogEnvironment, nullptr);
    EXPECT_EQ(d.GetSpan(1)->fFogEnvironment, other);
}

// Spans added but not yet optimised keep their geometry as source spans,
// whose material and fog are plain pointers: when the material's and the
// fog's pages go first, the source spans let go of them too, and the build
// that follows takes none.
TEST_F(DrawableMsgTest, SourceSpansForgetAMaterialAndAFogThatGoFirst) {
    voDrawableSpans& d = *fDrawable;
    voKey matKey, fogKey;
    auto* mat = fMgr->AddLoaded<crGMaterial>("Mat", &matKey);
    auto* fog = fMgr->AddLoaded<voFogEnvironment>("Fog", &fogKey);
    // The drawable takes over these raw geometry spans, and Optimize deletes them, so the test
    // must not use geo after that. It reads the sources back through GetSourceSpan instead.
    voGeometrySpan* geo = MakeGeo(1);
    geo->fMaterial = mat;
    geo->fFogEnviron = fog;
    std::vector<voGeometrySpan*> spans{geo, MakeGeo(2)};
    d.AddDISpans(spans);
    // Only the fog's reference is made by hand. The material gets none here, so its pointer can be
    // cleared below only if AddDISpans made that reference itself.
    fMgr->AddViaNotify(fogKey,
                       new voGenRefMsg(fKey, voRefMsg::kOnCreate, 0, voDrawable::kMsgFogEnviron),
                       voRefFlags::kActiveRef);
    ASSERT_EQ(d.GetSubMaterial(0), mat);
    ASSERT_EQ(d.GetSpan(0)->fFogEnvironment, fog);

    // Unregistering both keys before Optimize is the point of the test: the sources still hold
    // pointers that would otherwise be read by the build.
    test::Imp(matKey)->UnRegister();
    test::Imp(fogKey)->UnRegister();
    EXPECT_EQ(d.GetSubMaterial(0), nullptr);
    EXPECT_EQ(d.GetSpan(0)->fFogEnvironment, nullptr);
    // Both source spans stay in place and just lose the two pointers, since their geometry is
    // still needed for packing.
    ASSERT_EQ(d.GetNumSourceSpans(), 2u);
    EXPECT_EQ(d.GetSourceSpan(0)->fMaterial, nullptr);
    EXPECT_EQ(d.GetSourceSpan(0)->fFogEnviron, nullptr);

    // The build makes the final spans from the sources, so a pointer forgotten in a source would
    // reappear here as a dangling one.
    d.Optimize();
    ASSERT_EQ(d.GetNumSpans(), 2u);
    EXPECT_EQ(d.GetSubMaterial(0), nullptr);
    EXPECT_EQ(d.GetSpan(0)->fFogEnvironment, nullptr);
}

// Entry a holds spans 0 and 1, entry b holds span 2, and the matrix entry holds no spans. The rows
// run on the same drawable without a reset, so each expects the state left by all rows before it
// and their order matters.
TEST_F(DrawableMsgTest, PermanentLightsPerSpanAndPerEntry) {
    voDrawableSpans& d = *fDrawable;
    const uint32_t a = Append(d, {1, 2});
    const uint32_t b = Append(d, {3});
    const size_t matrices = d.NewDIMatrixIndex();
    // One object serves as light and as projector: the message type decides which of a span's two
    // lists it goes into.
    auto* light = new TestLight;
    fMgr->MakeKey("Light", light);

    // fWhich is a span number for kMsgPermaLight and kMsgPermaProj, but an entry number for the
    // two types ending in DI.
    struct Case {
        const char* fName;
        uint8_t fContext;
        int32_t fWhich;
        int8_t fType;
        std::vector<size_t> fLights; // per span after the message
        std::vector<size_t> fProjs;
    };
    // Adding twice does not list a light twice. Span 1 has the light from the first row, so adding
    // it to all of entry a gives 1, 1, 0 and not 1, 2, 0. The same holds for the projector that
    // span 2 has before entry b gets it. The negative and the matrix-only entry change nothing.
    const Case cases[] = {
        {"light on span 1",
         voRefMsg::kOnCreate,
         1,
         voDrawable::kMsgPermaLight,
         {0, 1, 0},
         {0, 0, 0}},
        {"projector on span 2",
         voRefMsg::kOnCreate,
         2,
         voDrawable::kMsgPermaProj,
         {0, 1, 0},
         {0, 0, 1}},
        {"light on entry a",
         voRefMsg::kOnRequest,
         static_cast<int32_t>(a),
         voDrawable::kMsgPermaLightDI,
         {1, 1, 0},
         {0, 0, 1}},
        {"negative entry",
         voRefMsg::kOnCreate,
         -1,
         voDrawable::kMsgPermaLightDI,
         {1, 1, 0},
         {0, 0, 1}},
        {"matrix-only entry",
         voRefMsg::kOnCreate,
         static_cast<int32_t>(matrices),
         voDrawable::kMsgPermaProjDI,
         {1, 1, 0},
         {0, 0, 1}},
        {"projector on entry b",
         voRefMsg::kOnCreate,
         static_cast<int32_t>(b),
         voDrawable::kMsgPermaProjDI,
         {1, 1, 0},
         {0, 0, 1}},
        {"light leaves entry a",
         voRefMsg::kOnRemove,
         static_cast<int32_t>(a),
         voDrawable::kMsgPermaLightDI,
         {0, 0, 0},
         {0, 0, 1}},
        {"projector leaves span 2",
         voRefMsg::kOnDestroy,
         2,
         voDrawable::kMsgPermaProj,
         {0, 0, 0},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        EXPECT_TRUE(Ref(light, c.fContext, c.fWhich, c.fType));
        for (uint32_t s = 0; s < 3; ++s) {
            // The argument picks the list: false for lights, true for projectors.
            EXPECT_EQ(d.GetSpan(s)->GetPermaLights(false).size(), c.fLights[s]) << s;
            EXPECT_EQ(d.GetSpan(s)->GetPermaLights(true).size(), c.fProjs[s]) << s;
            // The property bit has to follow the light list in both directions, so a bit left set
            // after the light leaves entry a fails here. Projectors do not count towards it.
            EXPECT_EQ((d.GetSpan(s)->fProps & voSpan::kPropHasPermaLights) != 0, c.fLights[s] > 0);
        }
    }
}

TEST_F(DrawableMsgTest, RefMessagesOfOtherTypesGoToTheKeyedObject) {
    Append(*fDrawable, {1});
    auto* fog = fMgr->AddLoaded<voFogEnvironment>("Fog");
    // False means that nobody took the message. That differs from a handled type that has no
    // effect, which returns true as in the case below.
    EXPECT_FALSE(Ref(fog, voRefMsg::kOnCreate, 0, voDrawable::kMsgDISpans));
    EXPECT_FALSE(Ref(fog, voRefMsg::kOnCreate, 0, 9));
    // A handled type with another context changes nothing.
    EXPECT_TRUE(Ref(fog, 0x20, 0, voDrawable::kMsgFogEnviron));
    EXPECT_EQ(fDrawable->GetSpan(0)->fFogEnvironment, nullptr);
}

TEST_F(DrawableMsgTest, RemovingTheOnlyEntryReleasesTheDrawableFromItsNode) {
    voKey node;
    // The recording receiver takes the place of a scene node and counts the messages it gets by
    // class index, so the request made by SetSceneNode can be seen.
    auto* nodeObj = fMgr->AddLoaded<test::RecordingReceiver>("Node", &node);
    const uint32_t entry = Append(*fDrawable, {1, 2});
    fDrawable->SetSceneNode(node);
    ASSERT_EQ(nodeObj->Count(voNodeRefMsg::Index()), 1u) << "the node was asked to add it";
    EXPECT_EQ(fDrawable->GetSceneNode(), node);

    // With the flag, the spans go and the drawable stays.
    crRef<voDISpansMsg> leave(new voDISpansMsg(fKey, voDISpansMsg::kRemovingSpan,
                                               static_cast<int32_t>(entry),
                                               voDISpansMsg::kLeaveEmptyDrawable),
                              crStealRef);
    // The flag decides the outcome, because this is the drawable's only entry: with it the spans
    // are removed and the drawable remains loaded and usable for the next Append.
    EXPECT_TRUE(fDrawable->MsgReceive(leave.Get()));
    EXPECT_EQ(fDrawable->GetNumSpans(), 0u);
    ASSERT_EQ(fKey->ObjectIsLoaded(), fDrawable);

    // Without it, the only entry's spans stay and the node lets go of the
    // drawable, which then goes with its last user.
    const uint32_t again = Append(*fDrawable, {3});
    crRef<voDISpansMsg> last(
        new voDISpansMsg(fKey, voDISpansMsg::kRemovingSpan, static_cast<int32_t>(again), 0),
        crStealRef);
    EXPECT_TRUE(fDrawable->MsgReceive(last.Get()));
    // Messages sent by the removal may still be queued, so the queue is run before looking. From
    // here on fDrawable may point to a deleted object, and only the key is asked.
    fMgr->GetDispatch()->MsgQueueProcess();
    EXPECT_EQ(fKey->ObjectIsLoaded(), nullptr);
}

TEST_F(DrawableMsgTest, DeviceAndGeometryMessagesClearReadiness) {
    Append(*fDrawable, {1});
    EXPECT_TRUE(fDrawable->IsRegisteredForRecreate()) << "registered when the key was set";
    // Both messages carry a null pipeline, since clearing the flag needs no device. The buffers
    // are handed over again by the next PrepForRender.
    crRef<voDeviceRecreateMsg> recreate(new voDeviceRecreateMsg(nullptr), crStealRef);
    EXPECT_TRUE(fDrawable->MsgReceive(recreate.Get()));
    EXPECT_FALSE(fDrawable->IsReadyToRender());
    crRef<voPipeGeoMakeMsg> make(new voPipeGeoMakeMsg(nullptr, false), crStealRef);
    EXPECT_TRUE(fDrawable->MsgReceive(make.Get()));
    EXPECT_FALSE(fDrawable->IsReadyToRender());
}

TEST_F(DrawableMsgTest, RenderMessagePlacesSkinnedSpansByTheirBones) {
    voDrawableSpans& d = *fDrawable;
    std::vector<voGeometrySpan*> spans{MakeGeo(1, 4, 0, 0, 3), MakeGeo(2, 4, 0, 0, 2), MakeGeo(3)};
    d.AppendDISpans(spans);
    // Reserves four palette slots in a row and returns the number of the first, so bone k of a
    // span whose fBaseMatrix is base uses slot base + k.
    const uint32_t base = d.AppendDIMatrixSpans(4);
    // A matrix-only entry that moves palette slot base + 1 by +100 in x.
    const size_t palette = d.NewDIMatrixIndex();
    // For a matrix-only entry fIndices holds palette slots and not span numbers, so SetTransform
    // on it writes matrices and moves no span directly.
    d.GetDISpans(static_cast<uint32_t>(palette)).fIndices = {base + 1};
    crMatrix44 bone, boneInv;
    bone.MakeTranslateMat(crVector3(100, 0, 0));
    boneInv.MakeTranslateMat(crVector3(-100, 0, 0));
    d.SetTransform(static_cast<uint32_t>(palette), bone, boneInv);
    EXPECT_EQ(d.GetPaletteLocalToWorld(base + 1).fMap[0][3], 100.f);
    EXPECT_EQ(d.GetPaletteWorldToLocal(base + 1).fMap[0][3], -100.f);
    // The neighbouring slot must be untouched: one index in the entry means one matrix written.
    EXPECT_EQ(d.GetPaletteLocalToWorld(base + 2).fMap[0][3], 0.f);

    // Both bone indices name slot base + 1, the one that moved, so the whole box shifts by 100,
    // from 0 to 3 up to 100 to 103. Nothing has changed in the span's own transform.
    d.GetSpan(0)->fBaseMatrix = base;
    d.GetSpan(0)->fMaxBoneIdx = 1;
    d.GetSpan(0)->fPenBoneIdx = 1;
    d.GetSpan(1)->fBaseMatrix = base;
    // Bit 5 names no span, as there are only three. It is set to see that the render message
    // clears stray bits while it sets bit 0 for the skinned span.
    d.SetBlendingSpanVectorBit(5, true);

    crRef<voRenderMsg> render(new voRenderMsg(nullptr), crStealRef);
    EXPECT_TRUE(d.MsgReceive(render.Get()));
    // Span 0 (x from 0 to 3 in local space) now lies at x 100 to 103.
    EXPECT_EQ(d.GetSpan(0)->fWorldBounds.GetMins().fX, 100.f);
    EXPECT_EQ(d.GetSpan(0)->fWorldBounds.GetMaxs().fX, 103.f);
    // Span 1 has bone indices 0: its own transform.
    EXPECT_EQ(d.GetSpan(1)->fWorldBounds.GetMins().fX, 0.f);
    EXPECT_EQ(d.GetSpan(1)->fWorldBounds.GetMaxs().fX, 3.f);
    EXPECT_FALSE(d.GetBlendingSpanVector().IsBitSet(5)) << "changed bits are given back";
    EXPECT_TRUE(d.GetBlendingSpanVector().IsBitSet(0));
    // The leaf followed.
    voSpaceTree* tree = d.GetSpaceTree();
    EXPECT_EQ(tree->GetNode(0).GetWorldBounds().GetMins().fX, 100.f);
}

TEST_F(DrawableMsgTest, TransformsFarOutHideTheSpanAndDisableItsLeaf) {
    voDrawableSpans& d = *fDrawable;
    const uint32_t a = Append(d, {1});
    Append(d, {2});
    // The tree is fetched before the first transform, so that SetTransform has an existing tree to
    // update. The pointer is compared again at the end.
    voSpaceTree* tree = d.GetSpaceTree();

    struct Case {
        float fX;
        bool fNoDraw;   // after the transform
        bool fDisabled; // the leaf
        float fLeafMinX;
    };
    // x of span 1's box is 10 to 13 in local space.
    const Case cases[] = {
        {5.f, false, false, 15.f},
        {200000.f, true, true, 15.f}, // hidden; the leaf keeps its old box
        {-50.f, true, true, -40.f},   // back in range: moved, still hidden
    };
    // Each transform replaces the last one and does not add to it: 10 + 5 gives 15, and 10 - 50
    // gives -40 even after the move to 200000. The hidden state does carry over, so coming back
    // into range does not show the span again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fX);
        crMatrix44 l2w, w2l;
        l2w.MakeTranslateMat(crVector3(c.fX, 0, 0));
        w2l.MakeTranslateMat(crVector3(-c.fX, 0, 0));
        d.SetTransform(a, l2w, w2l);
        EXPECT_EQ((d.GetSpan(0)->fProps & voSpan::kPropNoDraw) != 0, c.fNoDraw);
        EXPECT_EQ(tree->GetNode(0).IsDisabled(), c.fDisabled);
        EXPECT_EQ(tree->GetNode(0).GetWorldBounds().GetMins().fX, c.fLeafMinX);
        EXPECT_EQ(d.GetLocalToWorld(0).fMap[0][3], c.fX);
        EXPECT_EQ(d.GetSpan(1)->fLocalToWorld.fMap[0][3], 0.f) << "the other entry stays";
    }
    EXPECT_EQ(d.GetSpaceTree(), tree) << "the tree is kept and its leaves moved";
}

TEST_F(DrawableMsgTest, EntriesThatDoNotTransformStillResetTheWorldBounds) {
    voDrawableSpans& d = *fDrawable;
    const uint32_t a = Append(d, {1});
    // The flag belongs to the entry, so it blocks the move of its spans but not the recalculation
    // of the drawable's bounds.
    d.GetDISpans(a).fFlags |= voDISpanIndex::kDontTransformSpans;
    crMatrix44 l2w;
    l2w.MakeTranslateMat(crVector3(50, 0, 0));
    // The box starts at x = 10, so moving the drawable as a whole by 50 puts its minimum at 60.
    d.SetTransform(voDrawable::kAllIndices, l2w, crMatrix44());
    EXPECT_EQ(d.GetWorldBounds().GetMins().fX, 60.f) << "all: the drawable's own bounds move";

    // The span does not move, but the world bounds are taken anew from the tree's root, where the
    // leaf still starts at 10. The 60 from the call before is lost.
    d.SetTransform(a, l2w, crMatrix44());
    EXPECT_EQ(d.GetSpan(0)->fLocalToWorld.fMap[0][3], 0.f);
    EXPECT_EQ(d.GetWorldBounds().GetMins().fX, 10.f) << "from the tree's root";
}

TEST_F(DrawableMsgTest, NativePropertiesPerEntry) {
    voDrawableSpans& d = *fDrawable;
    const uint32_t a = Append(d, {1, 2});
    const uint32_t b = Append(d, {3});
    const size_t m = d.NewDIMatrixIndex();
    voSpaceTree* tree = d.GetSpaceTree();

    d.SetNativeProperty(voDrawable::kAllIndices, voSpan::kPropNoDraw, true);
    EXPECT_FALSE(d.GetNativeProperty(voDrawable::kAllIndices, voSpan::kPropNoDraw))
        << "all as the index does nothing";
    d.SetNativeProperty(a, voSpan::kPropNoDraw, true);
    EXPECT_TRUE(d.GetNativeProperty(a, voSpan::kPropNoDraw));
    EXPECT_FALSE(d.GetNativeProperty(b, voSpan::kPropNoDraw));
    // Reading with all as the index is true although entry b lacks the property, so one entry that
    // has it is enough. Setting with the same index was ignored above.
    EXPECT_TRUE(d.GetNativeProperty(voDrawable::kAllIndices, voSpan::kPropNoDraw));
    // An entry without spans has nothing that could carry the property, so the answer is false.
    EXPECT_FALSE(d.GetNativeProperty(static_cast<uint32_t>(m), voSpan::kPropNoDraw));
    EXPECT_TRUE(tree->GetNode(0).IsDisabled());
    EXPECT_TRUE(tree->GetNode(1).IsDisabled());
    EXPECT_FALSE(tree->GetNode(2).IsDisabled());
    // Property 0 acts on the same leaves as kPropNoDraw: turning it off enables leaf 0 again.
    d.SetProperty(a, 0, false);
    EXPECT_FALSE(d.GetProperty(a, 0));
    EXPECT_FALSE(tree->GetNode(0).IsDisabled());
}

TEST_F(DrawableMsgTest, PerEntryBoundsShareOneScratchObject) {
    voDrawableSpans& d = *fDrawable;
    const uint32_t a = Append(d, {1});
    const uint32_t b = Append(d, {2});
    // The returned reference points into the drawable and holds only until the next call for world
    // bounds of an entry. Copy the box if two are needed at once.
    const crBounds3Ext& first = d.GetWorldBounds(a);
    EXPECT_EQ(first.GetMins().fX, 10.f);
    const crBounds3Ext& second = d.GetWorldBounds(b);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.GetMins().fX, 20.f) << "overwritten by the second call";
    // Local bounds use another object, so a local and a world box can be held side by side.
    EXPECT_NE(&d.GetLocalBounds(a), &first);
    const size_t m = d.NewDIMatrixIndex();
    // An entry without spans must give an empty box and not what the last call left in the shared
    // object.
    EXPECT_EQ(d.GetWorldBounds(static_cast<uint32_t>(m)).GetType(), kBoundsEmpty);
}

// A manager whose sets a test chooses.
class TestVisMgr : public voVisMgr {
public:
    // Writes the two sets directly, so no region is evaluated against a viewer. Clearing first
    // makes each call replace the state and not add to it.
    void Set(std::initializer_list<uint32_t> vis, std::initializer_list<uint32_t> notVis) {
        fVisSet.Clear();
        fVisNot.Clear();
        for (uint32_t b : vis)
            fVisSet.SetBit(b);
        for (uint32_t b : notVis)
            fVisNot.SetBit(b);
    }
};

TEST_F(DrawableMsgTest, VisibilityCacheIsRebuiltOnlyWhenTheManagerChanges) {
    voDrawableSpans& d = *fDrawable;
    const uint32_t a = Append(d, {1});
    const uint32_t b = Append(d, {2});
    Append(d, {3});
    TestVisMgr mgr;
    voVisRegion inside;
    voVisRegion hides;
    hides.SetProperty(voVisRegion::kIsNot, true);
    mgr.Register(&inside, false);
    mgr.Register(&hides, true);
    // w counts in the visible set and n in the hiding set. These are two separate bit vectors, so
    // the numbers must not be mixed or compared.
    const uint32_t w = static_cast<uint32_t>(inside.GetIndex());
    const uint32_t n = static_cast<uint32_t>(hides.GetIndex());

    // Entry a joins the region (and leaves the normal set); entry b is
    // also in the hiding region.
    d.SetDISpanVisSet(a, &inside, true);
    d.SetDISpanVisSet(b, &inside, true);
    d.SetDISpanVisSet(b, &hides, true);
    EXPECT_FALSE(d.GetSpan(0)->GetVisBit(voVisMgr::kNormal));
    EXPECT_TRUE(d.GetSpan(0)->GetVisBit(w));
    EXPECT_TRUE(d.GetSpan(1)->GetVisNotBit(n));
    // The drawable gathers the bits of its spans into sets of its own, one for visible and one for
    // hiding regions.
    EXPECT_TRUE(d.GetVisSet().IsBitSet(w));
    EXPECT_TRUE(d.GetVisNot().IsBitSet(n));

    // Viewer outside every region: only the normal span.
    mgr.Set({voVisMgr::kNormal}, {});
    // Spans 0 and 1 left the normal set when they joined the region, so they match nothing here.
    // Span 2 never joined one and still has the normal bit.
    d.SetVisSet(&mgr);
    voSpaceTree* tree = d.GetSpaceTree();
    EXPECT_EQ(tree->GetCache(), &d.GetVisCache());
    // The cache has one bit per tree node, not per span, so the root's bit is looked up by its
    // node number.
    const int32_t root = tree->GetRoot();
    EXPECT_FALSE(d.GetVisCache().IsBitSet(0));
    EXPECT_FALSE(d.GetVisCache().IsBitSet(1));
    EXPECT_TRUE(d.GetVisCache().IsBitSet(2));
    EXPECT_TRUE(d.GetVisCache().IsBitSet(static_cast<uint32_t>(root))) << "ancestors too";

    // Inside both regions: the hiding one wins for span 1.
    mgr.Set({voVisMgr::kNormal, w}, {n});
    // Span 1 matches through bit w but is also in hiding region n, which the manager now reports.
    // Span 0 has only w and is shown.
    d.SetVisSet(&mgr);
    EXPECT_TRUE(d.GetVisCache().IsBitSet(0));
    EXPECT_FALSE(d.GetVisCache().IsBitSet(1)) << "its visible set matches, but it is hidden";
    EXPECT_TRUE(d.GetVisCache().IsBitSet(2));

    // A span that changes without the manager changing leaves the cache as
    // it was ...
    d.SetDISpanVisSet(a, &hides, true);
    d.SetVisSet(&mgr);
    EXPECT_TRUE(d.GetVisCache().IsBitSet(0)) << "unchanged state: the cache stays";
    // ... until a new tree asks for a new cache.
    d.SetSpaceTree(nullptr);
    // Entry a is now in the hiding region as well, and the manager still reports n, so the rebuilt
    // cache drops span 0. Code that changes a span's sets has to drop the tree to see this at
    // once.
    d.SetVisSet(&mgr);
    EXPECT_FALSE(d.GetVisCache().IsBitSet(0));

    // A null manager takes the cache off the tree, so visibility sets no longer limit which nodes
    // are looked at.
    d.SetVisSet(nullptr);
    EXPECT_EQ(d.GetSpaceTree()->GetCache(), nullptr);
    // The regions are declared after mgr and are destroyed before it, so they are unregistered
    // first, each with the flag it was registered with.
    mgr.UnRegister(&inside, false);
    mgr.UnRegister(&hides, true);
}

} // namespace
} // namespace drawtest
