// The opacity modifiers over real drawables: which layers get fade layers,
// how the line-of-sight fade moves through its states as generated geometry
// blocks the view and the camera moves, the distance fade's ramps and
// reference point, and both records.
#include "PubUtilLib/voSurface/SurfaceTestSupport.h"

#include "crGMatState.h"
#include "support/GameClock.h"
#include "support/RecordingPipeline.h"
#include "vfSurface/voDistOpacityMod.h"
#include "vfSurface/voFadeOpacityLay.h"
#include "vfSurface/voFadeOpacityMod.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voVisLOSMgr.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace surfacetest;

namespace {

// An avatar whose simulated position the test sets.
class TestAvatar : public voArmatureMod {
public:
    voSceneObject* FindBone(uint32_t) const override { return nullptr; }
    void GetPositionAndRotationSim(crPoint3* position, crQuat*) override { *position = fPos; }
    std::vector<voKey>& GetNotifyKeys() override { return fNotifyKeys; }
    voKey GetControllerSubworld() const override { return {}; }

    crPoint3 fPos;
    std::vector<voKey> fNotifyKeys;
};

// The scene: a camera on the z axis looking along +z (90 degrees, depth 1
// to 1000), a target at the origin whose spans the test chooses, and a box
// between them that the test puts into the page tree or takes out.
class OpacityModTest : public SurfaceFixture {
protected:
    void SetUp() override {
        SurfaceFixture::SetUp();
        voAccessGeometry::Init(&fPipe);
        voVisLOSMgr::Instance()->Init(&fPipe, &fPages);
        fPipe.SetFOV(90.f, 90.f);
        fPipe.SetDepth(1.f, 1000.f);
        Camera(crPoint3(0, 0, -10));
    }
    void TearDown() override {
        fPages.Reset();
        voVisLOSMgr::Instance()->DeInit();
        voAccessGeometry::DeInit();
        SurfaceFixture::TearDown();
    }

    // The camera at `at`, looking along +z, or along -z when turned.
    void Camera(const crPoint3& at, bool turned = false) {
        crMatrix44 c2w;
        c2w.Reset();
        if (turned) {
            c2w.fMap[0][0] = -1.f;
            c2w.fMap[2][2] = -1.f;
            c2w.NotIdentity();
        }
        c2w.SetTranslate(at);
        crMatrix44 w2c;
        c2w.GetInverse(&w2c);
        fPipe.SetWorldToCamera(w2c, c2w);
        fPipe.RefreshMatrices();
    }

    // A plain layer with the given Z and misc words.
    voLayer* Layer(const char* name, uint32_t zFlags = 0, uint32_t miscFlags = 0) {
        voLayer* layer = MakeLayer(name);
        layer->SetZFlags(zFlags);
        layer->SetMiscFlags(miscFlags);
        return layer;
    }
    crGMaterial* Material(const char* name, const std::vector<voLayerInterface*>& layers) {
        auto* mat = Make<crGMaterial>(name);
        for (voLayerInterface* layer : layers)
            mat->SetLayer(layer, -1);
        return mat;
    }
    crGMaterial* OnePassMaterial(const char* name) {
        return Material(name, {Layer(ST::format("{}_L0", name).c_str())});
    }

    // A target at the origin with one generated triangle (around x = cx,
    // in the plane z = 0) per material, each in a drawable of its own.
    voSceneObject* Target(const std::vector<crGMaterial*>& mats, float cx = 0.f) {
        // Drawables before the interface, the interface before the object:
        // the fixture's manager unloads the newest first.
        std::vector<std::pair<voDrawableSpans*, uint32_t>> drawables;
        for (crGMaterial* mat : mats) {
            const crPoint3 pos[] = {{cx - 1, -1, 0}, {cx + 1, -1, 0}, {cx, 1, 0}};
            const uint16_t idx[] = {0, 1, 2};
            std::vector<uint32_t> entry;
            voDrawableSpans* d = voDrawableGenerator::GenerateDrawable(
                3, pos, nullptr, nullptr, 0, nullptr, true, nullptr, 3, idx, mat, crMatrix44(),
                false, &entry);
            EXPECT_NE(d, nullptr);
            EXPECT_EQ(entry.size(), 1u);
            if (d && !entry.empty())
                drawables.emplace_back(d, entry[0]);
        }
        auto* di = Make<voDrawInterface>("TargetDI");
        for (uint32_t i = 0; i < drawables.size(); ++i) {
            di->ICheckDrawableIndex(i);
            di->ISetDrawableIndex(i, drawables[i].second);
            di->ISetDrawable(i, drawables[i].first);
        }
        auto* so = Make<voSceneObject>("Target");
        LinkInterface(so, di);
        return so;
    }

    // An opaque two-sided box of generated geometry spanning x and y from -3 to 3
    // and z from -6 to -2, in a scene node of its own; not yet in the tree.
    voSceneNode* Blocker() {
        auto* mat = Make<crGMaterial>("BoxMat");
        if (auto* layer = voLayer::ConvertNoRef(mat->MakeBaseLayer()))
            layer->SetMiscFlags(crGMatState::kMiscTwoSided);
        voDrawableSpans* box = voDrawableGenerator::GenerateBoxDrawable(
            crPoint3(-3, -3, -6), crVector3(6, 0, 0), crVector3(0, 6, 0), crVector3(0, 0, 4), mat,
            crMatrix44());
        EXPECT_NE(box, nullptr);
        auto* node = Make<voSceneNode>("BoxNode");
        if (box) {
            box->SetRenderLevel(voRenderLevel(voRenderLevel::kOpaqueMajorLevel, 0));
            box->SetSceneNode(node->GetKey());
        }
        return node;
    }

    template <class Mod>
    Mod* Attach(voSceneObject* so, const char* name = "Mod") {
        auto* mod = Make<Mod>(name);
        LinkModifier(so, mod);
        return mod;
    }

    // Links as a page's reference messages do, so that the links also come
    // undone when objects go.
    void LinkInterface(voSceneObject* so, voObjInterface* iface) {
        fMgr->AddViaNotify(
            iface->GetKey(),
            new voObjRefMsg(so->GetKey(), voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
            voRefFlags::kActiveRef);
    }
    void LinkModifier(voSceneObject* so, voModifier* mod) {
        fMgr->AddViaNotify(
            mod->GetKey(),
            new voObjRefMsg(so->GetKey(), voRefMsg::kOnCreate, -1, voObjRefMsg::kModifier),
            voRefFlags::kActiveRef);
    }

    // One frame's render message, broadcast as the client sends it.
    void Render() { (new voRenderMsg(&fPipe))->Send(); }

    static float Scale(const voFadeOpacityLay* lay) { return lay->GetOpacity(); }

    test::RecordingPipeline fPipe;
    voPageTreeMgr fPages;
    test::GameClock fClock;
};

// ---- Choosing layers ----

// Each modifier, made fresh on a fresh target.
template <class Mod>
class LayerChoiceTest : public OpacityModTest {};
using BothMods = testing::Types<voFadeOpacityMod, voDistOpacityMod>;
TYPED_TEST_SUITE(LayerChoiceTest, BothMods);

TYPED_TEST(LayerChoiceTest, TheFirstLayerOfEachPassGetsAFadeLayer) {
    // Two passes: 0 and 1 (which only continues it), then 2 (restarts) and
    // 3 (continues).
    voLayer* l0 = this->Layer("L0");
    voLayer* l1 = this->Layer("L1", crGMatState::kZNoZWrite);
    voLayer* l2 = this->Layer("L2", crGMatState::kZNoZWrite, crGMatState::kMiscRestartPassHere);
    voLayer* l3 = this->Layer("L3", crGMatState::kZNoZWrite);
    crGMaterial* mat = this->Material("Mat", {l0, l1, l2, l3});
    voSceneObject* so = this->Target({mat});
    auto* mod = this->template Attach<TypeParam>(so);
    EXPECT_FALSE(mod->IsSetup());

    this->Render();
    ASSERT_TRUE(mod->IsSetup());
    const std::vector<voFadeOpacityLay*>& lays = mod->GetFadeLays();
    ASSERT_EQ(lays.size(), 2u);
    EXPECT_EQ(lays[0]->GetUnderLay(), l0);
    EXPECT_EQ(lays[1]->GetUnderLay(), l2);
    ASSERT_EQ(mat->GetNumLayers(), 4u);
    EXPECT_EQ(mat->GetLayer(0), lays[0]);
    EXPECT_EQ(mat->GetLayer(1), l1);
    EXPECT_EQ(mat->GetLayer(2), lays[1]);
    EXPECT_EQ(mat->GetLayer(3), l3);
    // Keyed after the layer below, in its page.
    EXPECT_EQ(lays[0]->GetKey()->GetName(), l0->GetKey()->GetName());
    EXPECT_EQ(lays[0]->GetKey()->GetUoid().GetLocation(), l0->GetKey()->GetUoid().GetLocation());

    // Further frames make none.
    this->Render();
    EXPECT_EQ(mod->GetFadeLays().size(), 2u);
    EXPECT_EQ(mat->GetNumLayers(), 4u);

    // A fade layer that goes leaves the list; other reference messages to
    // it change nothing.
    crRef<voGenRefMsg> gone(
        new voGenRefMsg(mod->GetKey(), voRefMsg::kOnRemove, 0, TypeParam::kRefFadeLay), crStealRef);
    gone->SetRef(lays[0]);
    voFadeOpacityLay* second = lays[1];
    EXPECT_TRUE(mod->MsgReceive(gone.Get()));
    ASSERT_EQ(mod->GetFadeLays().size(), 1u);
    EXPECT_EQ(mod->GetFadeLays()[0], second);
}

TYPED_TEST(LayerChoiceTest, ANewTargetGetsItsOwnFadeLayers) {
    crGMaterial* first = this->OnePassMaterial("First");
    crGMaterial* second = this->OnePassMaterial("Second");
    voSceneObject* so = this->Target({first});
    auto* mod = this->template Attach<TypeParam>(so);
    this->Render();
    ASSERT_EQ(mod->GetFadeLays().size(), 1u);

    voSceneObject* other = this->Target({second});
    mod->SetTarget(other);
    EXPECT_FALSE(mod->IsSetup());
    this->Render();
    ASSERT_EQ(mod->GetFadeLays().size(), 1u);
    EXPECT_EQ(second->GetLayer(0), mod->GetFadeLays()[0]);
}

// Two spans of one material: the line-of-sight fade works span by span and
// stacks a second fade layer over the first, the distance fade collects the
// layers first and makes one.
TEST_F(OpacityModTest, SpansSharingAMaterial) {
    crGMaterial* mat = OnePassMaterial("Shared");
    voLayerInterface* base = mat->GetLayer(0);
    auto* fade = Attach<voFadeOpacityMod>(Target({mat, mat}));
    Render();
    const std::vector<voFadeOpacityLay*>& lays = fade->GetFadeLays();
    ASSERT_EQ(lays.size(), 2u);
    EXPECT_EQ(lays[0]->GetUnderLay(), base);
    EXPECT_EQ(lays[1]->GetUnderLay(), lays[0]);
    EXPECT_EQ(mat->GetLayer(0), lays[1]);

    // Both are scaled, so the material shows the square.
    fPages.AddNode(Blocker());
    fClock.Advance(0.5);
    Render(); // blocked while fully visible: the fade down starts
    fClock.Advance(0.5);
    Render();
    EXPECT_NEAR(fade->GetOpCurrent(), 0.5f, 1e-4);
    lays[1]->Eval(1.0, 0, 0);
    EXPECT_NEAR(lays[1]->voLayerInterface::GetOpacity(), 0.25f, 1e-4);

    crGMaterial* other = OnePassMaterial("Other");
    voLayerInterface* otherBase = other->GetLayer(0);
    auto* dist = Attach<voDistOpacityMod>(Target({other, other}), "Dist");
    Render();
    ASSERT_EQ(dist->GetFadeLays().size(), 1u);
    EXPECT_EQ(dist->GetFadeLays()[0]->GetUnderLay(), otherBase);
    EXPECT_EQ(other->GetLayer(0), dist->GetFadeLays()[0]);
}

TEST_F(OpacityModTest, NothingIsMadeWithoutTargetOrDrawInterface) {
    auto* bare = Make<voSceneObject>("Bare");
    auto* fade = Attach<voFadeOpacityMod>(bare, "Fade");
    auto* dist = Attach<voDistOpacityMod>(bare, "Dist");
    auto* loose = Make<voFadeOpacityMod>("Loose");
    Render();
    EXPECT_FALSE(fade->IsSetup());
    EXPECT_FALSE(dist->IsSetup());
    EXPECT_FALSE(loose->IsSetup());
}

// ---- The line-of-sight fade ----

class FadeTest : public OpacityModTest {
protected:
    void SetUp() override {
        OpacityModTest::SetUp();
        fMat = OnePassMaterial("Mat");
        fTarget = Target({fMat});
        fMod = Attach<voFadeOpacityMod>(fTarget);
        fBlocker = Blocker();
    }
    void Block(bool on) {
        if (on)
            fPages.AddNode(fBlocker);
        else
            fPages.RemoveNode(fBlocker);
    }
    // A frame after `secs` seconds.
    void Frame(double secs) {
        fClock.Advance(secs);
        Render();
    }
    void ExpectState(voFadeOpacityMod::FadeState state, float opacity) {
        EXPECT_EQ(fMod->GetFade(), state);
        EXPECT_NEAR(fMod->GetOpCurrent(), opacity, 1e-4);
        ASSERT_EQ(fMod->GetFadeLays().size(), 1u);
        EXPECT_NEAR(Scale(fMod->GetFadeLays()[0]), opacity, 1e-4);
    }

    crGMaterial* fMat = nullptr;
    voSceneObject* fTarget = nullptr;
    voFadeOpacityMod* fMod = nullptr;
    voSceneNode* fBlocker = nullptr;
};

TEST_F(FadeTest, TheFirstCheckJumps) {
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        Block(blocked);
        fMod->SetTarget(fTarget); // set up again at the next frame
        Frame(0.5);
        ExpectState(blocked ? voFadeOpacityMod::kDown : voFadeOpacityMod::kUp, blocked ? 0.f : 1.f);
        Block(false);
    }
}

TEST_F(FadeTest, BlockedFadesDownAndClearFadesUp) {
    Frame(0.5);
    ExpectState(voFadeOpacityMod::kUp, 1.f);

    Block(true);
    Frame(0.5);
    ExpectState(voFadeOpacityMod::kFadeDown, 1.f);
    EXPECT_DOUBLE_EQ(fMod->GetStart(), test::GameClock::Now());
    Frame(0.25);
    ExpectState(voFadeOpacityMod::kFadeDown, 0.75f);
    Frame(0.5);
    ExpectState(voFadeOpacityMod::kFadeDown, 0.25f);
    Frame(0.5);
    ExpectState(voFadeOpacityMod::kDown, 0.f);
    Frame(0.5);
    ExpectState(voFadeOpacityMod::kDown, 0.f);

    Block(false);
    Frame(0.5);
    ExpectState(voFadeOpacityMod::kFadeUp, 0.f);
    Frame(2.5);
    ExpectState(voFadeOpacityMod::kFadeUp, 0.5f);
    Frame(2.75);
    ExpectState(voFadeOpacityMod::kUp, 1.f);
}

// Reversing half way carries on from the opacity reached, at the speed of
// the new direction.
TEST_F(FadeTest, ReversingContinuesFromTheCurrentOpacity) {
    Frame(0.5);
    Block(true);
    Frame(0.5);
    Frame(0.6);
    ExpectState(voFadeOpacityMod::kFadeDown, 0.4f);

    Block(false);
    Render(); // the same moment: only the direction turns
    ExpectState(voFadeOpacityMod::kFadeUp, 0.4f);
    EXPECT_NEAR(fMod->GetStart(), test::GameClock::Now() - 2.0, 1e-4);
    Frame(1.0);
    ExpectState(voFadeOpacityMod::kFadeUp, 0.6f);

    // And back down from 0.6 with a fade-down time of 2: 0.8 s "already
    // spent".
    fMod->SetFadeDown(2.f);
    Block(true);
    Render();
    ExpectState(voFadeOpacityMod::kFadeDown, 0.6f);
    EXPECT_NEAR(fMod->GetStart(), test::GameClock::Now() - 0.8, 1e-4);
}

TEST_F(FadeTest, ACameraThatJumpsMoreThanThreeUnitsJumps) {
    const struct {
        float move;
        bool jumps;
    } cases[] = {{2.f, false}, {3.f, false}, {4.f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        Block(false);
        Camera(crPoint3(0, 0, -10));
        fMod->SetTarget(fTarget);
        Frame(0.5);
        Block(true);
        Frame(0.5);
        Frame(0.5);
        ExpectState(voFadeOpacityMod::kFadeDown, 0.5f);

        Camera(crPoint3(0, 0, -10 - c.move));
        Frame(0.25);
        if (c.jumps) {
            ExpectState(voFadeOpacityMod::kDown, 0.f);
        } else {
            ExpectState(voFadeOpacityMod::kFadeDown, 0.25f);
        }
    }
}

// While the target is out of view nothing fades; the next check in view
// jumps.
TEST_F(FadeTest, OutOfViewWaitsAndThenJumps) {
    Frame(0.5);
    Block(true);
    Frame(0.5);
    Frame(0.5);
    ExpectState(voFadeOpacityMod::kFadeDown, 0.5f);

    Camera(crPoint3(0, 0, -10), true); // looking away
    Frame(0.25);
    ExpectState(voFadeOpacityMod::kImmediate, 0.5f);
    Frame(2.0);
    ExpectState(voFadeOpacityMod::kImmediate, 0.5f);

    Camera(crPoint3(0, 0, -10));
    Frame(0.25);
    ExpectState(voFadeOpacityMod::kDown, 0.f);
}

// A fade time of 0 switches at once rather than dividing 0 by 0.
TEST_F(FadeTest, AFadeOfLengthZeroSwitchesAtOnce) {
    fMod->SetFadeDown(0.f);
    fMod->SetFadeUp(0.f);
    Frame(0.5);
    Block(true);
    Frame(0.5);
    ExpectState(voFadeOpacityMod::kDown, 0.f);
    Block(false);
    Frame(0.5);
    ExpectState(voFadeOpacityMod::kUp, 1.f);
}

// The line of sight runs to the target's origin, or with kBoundsCenter to
// the centre of its drawn bounds.
TEST_F(OpacityModTest, BoundsCentreFlagMovesTheEnd) {
    // Geometry around x = 20 of a target placed at the origin, seen from
    // z = -30: the box hides the origin but not the geometry.
    Camera(crPoint3(0, 0, -30));
    voSceneObject* so = Target({OnePassMaterial("Mat")}, 20.f);
    auto* mod = Attach<voFadeOpacityMod>(so);
    fPages.AddNode(Blocker());
    for (bool centre : {false, true}) {
        SCOPED_TRACE(centre);
        if (centre)
            mod->SetFlag(voFadeOpacityMod::kBoundsCenter);
        mod->SetTarget(so);
        fClock.Advance(0.5);
        Render();
        EXPECT_EQ(mod->GetFade(), centre ? voFadeOpacityMod::kUp : voFadeOpacityMod::kDown);
    }
}

// ---- The distance fade ----

class DistTest : public OpacityModTest {
protected:
    // A distance modifier read from its record, attached to a target at
    // the origin.
    voDistOpacityMod* Load(bool trackCamera, float nearTrans, float nearOpaq, float farOpaq,
                           float farTrans) {
        const voKey key = fMgr->AddKey("Dist", voDistOpacityMod::Index());
        Rec rec(fMgr);
        rec.Synched(key);
        if (trackCamera)
            rec.U32(1).U32(1u << voDistOpacityMod::kTrackCamera);
        else
            rec.U32(1).U32(1u << voDistOpacityMod::kTrackAvatar);
        rec.F32(nearTrans).F32(nearOpaq).F32(farOpaq).F32(farTrans);
        auto* mod = LoadFrom<voDistOpacityMod>(key, rec.Get());
        EXPECT_NE(mod, nullptr);
        if (mod)
            LinkModifier(Target({OnePassMaterial("Mat")}), mod);
        return mod;
    }
    void AvatarAt(TestAvatar* avatar, float x, bool local = true) {
        avatar->fPos = crPoint3(x, 0, 0);
        (new voArmatureUpdateMsg(avatar->GetKey(), local, true, avatar))->Send();
    }
    static float Opacity(voDistOpacityMod* mod) {
        return mod->GetFadeLays().empty() ? -1.f : Scale(mod->GetFadeLays()[0]);
    }
};

TEST_F(DistTest, OpacityRampsByTheLocalAvatarsDistance) {
    voDistOpacityMod* mod = Load(false, 10, 20, 40, 60);
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->GetNearTransparent(), 10.f);
    EXPECT_EQ(mod->GetNearOpaque(), 20.f);
    EXPECT_EQ(mod->GetFarOpaque(), 40.f);
    EXPECT_EQ(mod->GetFarTransparent(), 60.f);

    // No avatar yet: measured from the origin, where the target stands.
    Render();
    EXPECT_EQ(Opacity(mod), 0.f);

    auto* avatar = fMgr->AddLoaded<TestAvatar>("Avatar");
    const struct {
        float dist, opacity;
    } cases[] = {{5, 0},  {10, 0},    {15, 0.5f}, {20, 1},    {30, 1},
                 {40, 1}, {50, 0.5f}, {60, 0},    {60.5f, 0}, {70, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dist);
        AvatarAt(avatar, c.dist);
        EXPECT_EQ(mod->GetRefPos().fX, c.dist);
        Render();
        EXPECT_NEAR(Opacity(mod), c.opacity, 1e-6);
    }

    // Another player's avatar moves nothing.
    AvatarAt(avatar, 30);
    AvatarAt(avatar, 5, false);
    EXPECT_EQ(mod->GetRefPos().fX, 30.f);
    Render();
    EXPECT_EQ(Opacity(mod), 1.f);
}

TEST_F(DistTest, TrackingTheCamera) {
    voDistOpacityMod* mod = Load(true, 10, 20, 40, 60);
    ASSERT_NE(mod, nullptr);
    Camera(crPoint3(0, 0, -50));
    Render();
    EXPECT_EQ(mod->GetRefPos().fZ, -50.f);
    EXPECT_NEAR(Opacity(mod), 0.5f, 1e-6);
}

// ---- Records ----

TEST_F(OpacityModTest, FadeRecordCarriesTheFadeTimes) {
    auto* mod = Make<voFadeOpacityMod>("Fade");
    EXPECT_EQ(mod->GetFadeUp(), 5.f);
    EXPECT_EQ(mod->GetFadeDown(), 1.f);
    EXPECT_EQ(mod->GetFade(), voFadeOpacityMod::kImmediate);
    EXPECT_EQ(mod->GetOpCurrent(), 1.f);
    mod->SetFlag(voFadeOpacityMod::kBoundsCenter);
    mod->SetFadeUp(2.5f);
    mod->SetFadeDown(0.75f);
    auto body = [&](const voKey& key) {
        Rec rec(fMgr);
        rec.Synched(key).U32(1).U32(2).F32(2.5f).F32(0.75f);
        return rec.Get();
    };
    EXPECT_EQ(test::Hex(Record(mod)), test::Hex(body(mod->GetKey())));

    const voKey key = fMgr->AddKey("Read", voFadeOpacityMod::Index());
    auto* read = LoadFrom<voFadeOpacityMod>(key, body(key));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->HasFlag(voFadeOpacityMod::kBoundsCenter));
    EXPECT_EQ(read->GetFadeUp(), 2.5f);
    EXPECT_EQ(read->GetFadeDown(), 0.75f);
}

TEST_F(OpacityModTest, DistRecordCarriesTheDistances) {
    const voKey key = fMgr->AddKey("Dist", voDistOpacityMod::Index());
    auto body = [&] {
        Rec rec(fMgr);
        rec.Synched(key).U32(1).U32(1).F32(1).F32(2).F32(3).F32(4);
        return rec.Get();
    };
    auto* read = LoadFrom<voDistOpacityMod>(key, body());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->HasFlag(voDistOpacityMod::kTrackAvatar));
    EXPECT_EQ(read->GetNearTransparent(), 1.f);
    EXPECT_EQ(read->GetFarTransparent(), 4.f);
    EXPECT_EQ(test::Hex(Record(read)), test::Hex(body()));
}

// A record cut short keeps the defaults and logs one refusal.
TEST_F(OpacityModTest, RecordsCutShortAreRefused) {
    struct Case {
        uint16_t classIdx;
        size_t floats;
    };
    for (const Case& c : {Case{voFadeOpacityMod::Index(), 2}, Case{voDistOpacityMod::Index(), 4}}) {
        SCOPED_TRACE(c.classIdx);
        const voKey key = fMgr->AddKey(ST::format("Cut{}", c.classIdx), c.classIdx);
        Rec rec(fMgr);
        rec.Synched(key).U32(0);
        for (size_t i = 0; i < c.floats; ++i)
            rec.F32(7.f);
        std::vector<uint8_t> bytes = rec.Get();
        bytes.resize(bytes.size() - 2);
        const size_t before = test::RefusalLines().size();
        fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(c.classIdx));
        ASSERT_TRUE(fMgr->Load(key));
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
        if (auto* fade = voFadeOpacityMod::ConvertNoRef(key->ObjectIsLoaded())) {
            EXPECT_EQ(fade->GetFadeUp(), 5.f);
            EXPECT_EQ(fade->GetFadeDown(), 1.f);
        } else {
            auto* dist = voDistOpacityMod::ConvertNoRef(key->ObjectIsLoaded());
            ASSERT_NE(dist, nullptr);
            EXPECT_EQ(dist->GetNearTransparent(), 0.f);
            EXPECT_EQ(dist->GetFarTransparent(), 0.f);
        }
    }
}

} // namespace
