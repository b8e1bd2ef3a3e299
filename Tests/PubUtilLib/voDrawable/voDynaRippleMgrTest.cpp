// Ripples, wakes, torpedo trails and puddles: when a body part or print
// shape ripples, where the cutting box goes, the three decals of a shot,
// puddles under a test avatar's feet, the wave set's shader kinds, and the
// records of the family.
#include "DecalTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/GameClock.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "voDrawable/voDynaFootMgr.h"
#include "voDrawable/voDynaPuddleMgr.h"
#include "voDrawable/voDynaRippleMgr.h"
#include "voDrawable/voDynaTorpedoMgr.h"
#include "voDrawable/voDynaWakeMgr.h"
#include "voDrawable/voWaveSet7.h"
#include "voInterp/voAnimPath.h"
#include "voInterp/voInterpCreatable.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voDynaDecalEnableMsg.h"
#include "voMessage/voReplaceGeometryMsg.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voShader.h"

#include <cmath>

namespace decaltest {
namespace {

class RippleTest : public DecalFixture {
protected:
    void SetUp() override {
        DecalFixture::SetUp();
        fWater = MakeGround("Water", 8, 16.f);
        // A hand just above the water.
        fHand = MakeShapeObject("Hand", crPoint3(0.5f, 0.5f, 0.1f), &fShape);
        fAvatar = fMgr->AddLoaded<voArmatureMod>("Avatar");
        fAvatar->AddBoneMapping(12, fHand);
    }

    void MoveTo(voSceneObject* so, const crPoint3& p) {
        crMatrix44 m = Translate(p), inv;
        m.GetInverse(&inv);
        so->GetVolatileCoordinateInterface()->SetTransform(m, inv);
        so->GetVolatileCoordinateInterface()->FlushTransform();
    }
    // One armature update of the avatar, straight to the manager.
    void Update(voDynaDecalMgr* mgr, bool invisible = false) {
        voArmatureUpdateMsg msg(fAvatar->GetKey(), true, true, fAvatar);
        msg.SetInvis(invisible);
        mgr->MsgReceive(&msg);
    }
    static crPoint3 BoxCentre(const voDynaDecalMgr* mgr) {
        return mgr->GetCutter()->GetWorldBounds().GetCenter();
    }
    static float Flat(const crPoint3& a, const crPoint3& b) {
        return std::hypot(a.fX - b.fX, a.fY - b.fY);
    }

    voSceneObject* fWater = nullptr;
    voSceneObject* fHand = nullptr;
    voPrintShape* fShape = nullptr;
    voArmatureMod* fAvatar = nullptr; // the real armature, its bones mapped by id
};

TEST_F(RippleTest, StillPartsRippleAfterARestAndMovingOnesAtOnce) {
    test::GameClock clock;
    auto* mgr = fMgr->AddLoaded<voDynaRippleMgr>("Ripples");
    mgr->AddTarget(fWater);
    auto* notify = fMgr->AddLoaded<test::RecordingReceiver>("Notify");
    mgr->AddNotify(notify->GetKey());
    EXPECT_EQ(mgr->GetPartIDs(), (std::vector<uint32_t>{12, 40, 60, 4, 9}));

    // The first update always ripples (nothing was known of the part).
    Update(mgr);
    ASSERT_EQ(mgr->GetDecals().size(), 1u);
    EXPECT_EQ(notify->Count(voDynaDecalEnableMsg::Index()), 1u);
    // Scattered by up to 0.5 about the part, raised by a quarter height.
    EXPECT_LE(Flat(BoxCentre(mgr), crPoint3(0.5f, 0.5f, 0.f)), 0.5f + 1e-4f);

    // Within 1.5 s of rest a still part never ripples: the draw is below 1.
    clock.Advance(1.0);
    Update(mgr);
    Update(mgr);
    EXPECT_EQ(mgr->GetDecals().size(), 1u);
    EXPECT_EQ(notify->Count(voDynaDecalEnableMsg::Index()), 2u) << "the inactive notice";

    // After a long rest it does.
    clock.Advance(1e6);
    Update(mgr);
    EXPECT_EQ(mgr->GetDecals().size(), 2u);

    // Moved more than 2 units: at once, with the smaller scatter.
    MoveTo(fHand, crPoint3(3.f, 0.5f, 0.1f));
    Update(mgr);
    ASSERT_EQ(mgr->GetDecals().size(), 3u);
    EXPECT_LE(Flat(BoxCentre(mgr), crPoint3(3.f, 0.5f, 0.f)), 0.15f + 1e-4f);
    // The box: the shape's larger side by the scale, its height deep.
    EXPECT_FLOAT_EQ(mgr->GetCutter()->GetLengthU(), 1.f);
    EXPECT_FLOAT_EQ(mgr->GetCutter()->GetLengthW(), 1.f);

    // An invisible avatar is passed over.
    MoveTo(fHand, crPoint3(-3.f, 0.5f, 0.1f));
    Update(mgr, true);
    EXPECT_EQ(mgr->GetDecals().size(), 3u);

    // A ripple-shape message ripples its shape in the same way.
    voRippleShapeMsg announce(mgr->GetKey(), fShape);
    EXPECT_TRUE(mgr->MsgReceive(&announce));
    EXPECT_EQ(mgr->GetDecals().size(), 4u);
}

TEST_F(RippleTest, RipplesShrinkFromTheirInitialToTheirFinalScale) {
    auto* mgr = fMgr->AddLoaded<voDynaRippleMgr>("Ripples");
    mgr->AddTarget(fWater);
    mgr->SetTiming(1.f, 5.f, 10.f);
    mgr->SetUVWs(crVector3(4.f, 2.f, 1.f), crVector3(2.f, 1.f, 1.f));
    EXPECT_TRUE(mgr->IRippleFromShape(fShape, true));
    ASSERT_EQ(mgr->GetDecals().size(), 1u);
    const auto* ripple = dynamic_cast<const voDynaRipple*>(mgr->GetDecals()[0].get());
    ASSERT_NE(ripple, nullptr);
    EXPECT_FLOAT_EQ(ripple->fC1U, 4.f);
    EXPECT_FLOAT_EQ(ripple->fC2U, (4.f - 2.f) / (2.f * 10.f));
    EXPECT_FLOAT_EQ(ripple->fC1V, 2.f);
    EXPECT_FLOAT_EQ(ripple->fC2V, (2.f - 1.f) / (10.f * 1.f));
    EXPECT_FALSE(mgr->IRippleFromShape(nullptr, true));
}

TEST_F(RippleTest, WakesFollowTheirSourceAndTrailBehindIt) {
    test::GameClock clock;
    auto* mgr = fMgr->AddLoaded<voDynaWakeMgr>("Wakes");
    mgr->AddTarget(fWater);
    mgr->SetScale(crVector3(1.f, 0.5f, 1.f));

    EXPECT_TRUE(mgr->IRippleFromShape(fShape, false)) << "the first call cuts";
    ASSERT_EQ(mgr->GetDecals().size(), 1u);
    EXPECT_NE(dynamic_cast<const voDynaWake*>(mgr->GetDecals()[0].get()), nullptr);
    // Not immersed: the default direction; shifted back by half the length
    // times (1 - scale y) along it.
    const crPoint3 c = BoxCentre(mgr);
    EXPECT_NEAR(c.fY, 0.5f + 0.5f * 1.f * 0.5f, 0.05f * 0.5f + 1e-4f);
    EXPECT_FLOAT_EQ(mgr->GetCutter()->GetLengthU(), 0.5f);
    EXPECT_FLOAT_EQ(mgr->GetCutter()->GetLengthV(), 0.5f);

    // Still, at once: nothing; more than a unit on: at once.
    EXPECT_FALSE(mgr->IRippleFromShape(fShape, false));
    MoveTo(fHand, crPoint3(2.f, 0.5f, 0.1f));
    EXPECT_TRUE(mgr->IRippleFromShape(fShape, false));
    EXPECT_EQ(mgr->GetDecals().size(), 2u);

    // Immersed: its velocity turns the wake (here along +x).
    voDynaDecalInfo& info =
        mgr->IGetDecalInfo(reinterpret_cast<uintptr_t>(fShape), fShape->GetKey());
    info.fFlags |= voDynaDecalInfo::kImmersed;
    clock.Advance(0.5);
    const crVector3 dir = mgr->IGetDirection(info, crPoint3(12.f, 0.5f, 0.1f));
    EXPECT_NEAR(dir.fX, 20.f / std::sqrt(401.f), 1e-3f);
    EXPECT_NEAR(dir.fY, 1.f / std::sqrt(401.f), 1e-3f);
}

TEST_F(RippleTest, AShotCutsThreeDecalsTheFirstOnTheMidpoint) {
    auto* mgr = fMgr->AddLoaded<voDynaTorpedoMgr>("Torpedoes");
    mgr->AddTarget(fWater);
    mgr->SetPartyTime(2.f);
    voBulletMsg shot;
    shot.FireShot(crPoint3(1.f, 1.f, 5.f), crVector3(0.f, 0.f, -1.f), 0.5f, 10.f);
    EXPECT_TRUE(mgr->MsgReceive(&shot));
    ASSERT_EQ(mgr->GetDecals().size(), 3u);
    EXPECT_FLOAT_EQ(mgr->GetPartyTime(), 2.f) << "restored after the shot";
    // The first decal lies about the midpoint at full size: every vertex
    // within half the box of it.
    // The box's sides turn with the random up direction, so its corners lie
    // within half its diagonal.
    const voDynaDecal& first = *mgr->GetDecals()[0];
    ASSERT_GT(first.fNumVerts, 0u);
    for (uint32_t i = 0; i < first.fNumVerts; ++i)
        EXPECT_LE(Flat(first.fVtxBase[i].fPos, crPoint3(1.f, 1.f, 0.f)),
                  0.25f * std::sqrt(2.f) + 1e-4f);
    // The others are smaller, within the radius of the path.
    EXPECT_LE(mgr->GetCutter()->GetLengthU(), 0.5f * 0.75f + 1e-5f);
    EXPECT_GE(mgr->GetCutter()->GetLengthU(), 0.5f * 0.25f - 1e-5f);
    EXPECT_LE(Flat(BoxCentre(mgr), crPoint3(1.f, 1.f, 0.f)), 0.5f * std::sqrt(2.f) + 1e-4f);

    // Stop and spray are accepted and do nothing.
    for (auto cmd : {voBulletMsg::kStop, voBulletMsg::kSpray}) {
        voBulletMsg other;
        other.FireShot(crPoint3(1.f, 1.f, 5.f), crVector3(0.f, 0.f, -1.f), 0.5f, 10.f);
        other.SetCmd(cmd);
        EXPECT_TRUE(mgr->MsgReceive(&other));
    }
    EXPECT_EQ(mgr->GetDecals().size(), 3u);
}

// Update and foot messages wait in the queue after their armature sent
// them; when the avatar is unloaded meanwhile, they reach the managers
// pointing at an armature that is gone and must leave no mark.
TEST_F(RippleTest, MessagesOutlivingTheirArmatureMakeNothing) {
    fAvatar->AddBoneMapping(voArmatureMod::kRFootPrint, fHand);
    auto* ripples = fMgr->AddLoaded<voDynaRippleMgr>("Ripples");
    auto* puddles = fMgr->AddLoaded<voDynaPuddleMgr>("Puddles");
    auto* prints = fMgr->AddLoaded<voDynaFootMgr>("Prints");
    const struct {
        const char* name;
        voDynaDecalMgr* mgr;
        crRef<voMessage> msg;
    } cases[] = {
        {"update to ripples", ripples,
         crRef<voMessage>(new voArmatureUpdateMsg(fAvatar->GetKey(), true, true, fAvatar),
                          crStealRef)},
        {"foot to puddles", puddles,
         crRef<voMessage>(new voAvatarFootMsg(fAvatar->GetKey(), fAvatar, voKey(), false),
                          crStealRef)},
        {"foot to prints", prints,
         crRef<voMessage>(new voAvatarFootMsg(fAvatar->GetKey(), fAvatar, voKey(), false),
                          crStealRef)},
    };
    for (const auto& c : cases)
        c.mgr->AddTarget(fWater);
    test::Imp(fAvatar->GetKey())->UnRegister(); // the avatar goes; its key stays
    fAvatar = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.mgr->MsgReceive(c.msg.Get()));
        EXPECT_TRUE(c.mgr->GetDecals().empty());
    }
}

TEST_F(RippleTest, PuddlesFormUnderAnAvatarsFeet) {
    voPrintShape* left = nullptr;
    voPrintShape* right = nullptr;
    fAvatar->AddBoneMapping(voArmatureMod::kLFootPrint,
                            MakeShapeObject("LFoot", crPoint3(-1.f, 0.f, 0.1f), &left));
    fAvatar->AddBoneMapping(voArmatureMod::kRFootPrint,
                            MakeShapeObject("RFoot", crPoint3(1.f, 0.f, 0.1f), &right));
    auto* mgr = fMgr->AddLoaded<voDynaPuddleMgr>("Puddles");
    mgr->AddTarget(fWater);
    EXPECT_EQ(mgr->GetPartIDs(), (std::vector<uint32_t>{9, 4}));

    // Every step ripples both feet, rested or not.
    for (int step = 0; step < 2; ++step) {
        voAvatarFootMsg foot(fAvatar->GetKey(), fAvatar, mgr->GetKey(), step == 0);
        EXPECT_TRUE(mgr->MsgReceive(&foot));
        EXPECT_EQ(mgr->GetDecals().size(), size_t(2 * (step + 1)));
    }
    // Right foot first (9), then the left (4).
    const voDynaDecal& r = *mgr->GetDecals()[0];
    const voDynaDecal& l = *mgr->GetDecals()[1];
    ASSERT_GT(r.fNumVerts, 0u);
    ASSERT_GT(l.fNumVerts, 0u);
    EXPECT_GT(r.fVtxBase[0].fPos.fX, 0.f);
    EXPECT_LT(l.fVtxBase[0].fPos.fX, 0.f);
}

class WaveRippleTest : public RippleTest {
protected:
    void SetUp() override {
        RippleTest::SetUp();
        fWave = fMgr->AddLoaded<voWaveSet7>("Sea");
        fWave->SetWaterHeight(0.f);
        fRTMat = fMgr->AddLoaded<crGMaterial>("RipMat");
        fRTMat->AddLayerViaNotify(fMgr->AddLoaded<voLayer>("RipLay"));
    }
    template <class Mgr>
    Mgr* MakeMgr(const char* name) {
        auto* mgr = fMgr->AddLoaded<Mgr>(name);
        mgr->AddTarget(fWater);
        mgr->SetMaterials(nullptr, fRTMat);
        crRef<voGenRefMsg> ref(new voGenRefMsg(mgr->GetKey(), voRefMsg::kOnCreate, 0,
                                               voDynaRippleMgr::kRefWaveSetBase),
                               crStealRef);
        ref->SetRef(fWave);
        mgr->MsgReceive(ref.Get());
        return mgr;
    }

    voWaveSet7* fWave = nullptr;
    crGMaterial* fRTMat = nullptr;
};

TEST_F(WaveRippleTest, ShaderRipplesOnlyWhereTheShapeMeetsTheWater) {
    test::GameClock clock;
    auto* mgr = MakeMgr<voDynaRippleVSMgr>("SeaRipples");
    ASSERT_EQ(mgr->GetWaveSet(), fWave);
    mgr->SetTiming(1.f, 4.f, 8.f);

    EXPECT_TRUE(mgr->IRippleFromShape(fShape, true));
    ASSERT_EQ(mgr->GetDecals().size(), 1u);
    EXPECT_NE(dynamic_cast<const voDynaRippleVS*>(mgr->GetDecals()[0].get()), nullptr);
    // The material now carries the wave set's ripple shaders, made from
    // this manager's timing.
    EXPECT_EQ(fRTMat->GetLayer(0)->GetVertexShader(), fWave->GetRipVShader());
    EXPECT_FLOAT_EQ(fWave->GetRipVShader()->GetFloat(34, 2), 8.f);
    EXPECT_FLOAT_EQ(fWave->GetRipVShader()->GetFloat(35, 0), 1.f);

    // High above the water: nothing, and the last time stays.
    MoveTo(fHand, crPoint3(0.5f, 0.5f, 5.f));
    const double last =
        mgr->IGetDecalInfo(reinterpret_cast<uintptr_t>(fShape), fShape->GetKey()).fLastTime;
    clock.Advance(1.0);
    EXPECT_FALSE(mgr->IRippleFromShape(fShape, true));
    EXPECT_EQ(mgr->GetDecals().size(), 1u);
    EXPECT_EQ(mgr->IGetDecalInfo(reinterpret_cast<uintptr_t>(fShape), fShape->GetKey()).fLastTime,
              last);

    // Without a wave set nothing is made.
    crRef<voGenRefMsg> gone(
        new voGenRefMsg(mgr->GetKey(), voRefMsg::kOnRemove, 0, voDynaRippleMgr::kRefWaveSetBase),
        crStealRef);
    mgr->MsgReceive(gone.Get());
    EXPECT_EQ(mgr->GetWaveSet(), nullptr);
    MoveTo(fHand, crPoint3(0.5f, 0.5f, 0.1f));
    EXPECT_FALSE(mgr->IRippleFromShape(fShape, true));
}

TEST_F(WaveRippleTest, ShaderTorpedoesNeedTheirMaterial) {
    auto* mgr = MakeMgr<voDynaTorpedoVSMgr>("SeaTorpedoes");
    voBulletMsg shot;
    shot.FireShot(crPoint3(1.f, 1.f, 5.f), crVector3(0.f, 0.f, -1.f), 0.5f, 10.f);
    EXPECT_TRUE(mgr->IHandleShot(&shot));
    EXPECT_EQ(mgr->GetDecals().size(), 3u);
    mgr->SetMaterials(nullptr, nullptr);
    EXPECT_FALSE(mgr->IHandleShot(&shot));
    EXPECT_EQ(mgr->GetDecals().size(), 3u);
}

// ---- Records ----

template <class Mgr>
std::vector<uint8_t> Written(Mgr* mgr, crResMgr* res) {
    crRAMStream out;
    mgr->Write(&out, res);
    return test::StreamBytes(out);
}

TEST_F(WaveRippleTest, RecordsReadBackAsWritten) {
    auto* ripple = fMgr->AddLoaded<voDynaRippleMgr>("R");
    ripple->SetUVWs(crVector3(3.f, 2.f, 1.f), crVector3(1.5f, 1.f, 1.f));
    auto* wake = fMgr->AddLoaded<voDynaWakeMgr>("W");
    wake->SetDefaultDir(crVector3(1.f, 0.f, 0.f));
    wake->SetWeights(0.25f, 2.f);
    auto* pathWake = fMgr->AddLoaded<voDynaWakeMgr>("WP");
    crRef<voAnimPath> path(new voAnimPath, crStealRef);
    pathWake->SetAnimPath(path.Get());
    auto* vs = MakeMgr<voDynaRippleVSMgr>("V");
    auto* torpedoVS = MakeMgr<voDynaTorpedoVSMgr>("TV");

    struct Case {
        voDynaDecalMgr* fMgr;
        uint16_t fClass;
    };
    for (const Case& c :
         {Case{ripple, voDynaRippleMgr::Index()}, Case{wake, voDynaWakeMgr::Index()},
          Case{pathWake, voDynaWakeMgr::Index()}, Case{vs, voDynaRippleVSMgr::Index()},
          Case{torpedoVS, voDynaTorpedoVSMgr::Index()}}) {
        SCOPED_TRACE(c.fMgr->GetKey()->GetName().c_str());
        const std::vector<uint8_t> bytes = Written(c.fMgr, fMgr);
        const voKey copy = fMgr->AddKey(c.fMgr->GetKey()->GetName() + "Copy", c.fClass);
        // The copy's record names its own key.
        crRAMStream renamed;
        fMgr->WriteKey(&renamed, copy);
        crRAMStream oldKey;
        fMgr->WriteKey(&oldKey, c.fMgr->GetKey());
        std::vector<uint8_t> rec = test::StreamBytes(renamed);
        rec.insert(rec.end(), bytes.begin() + std::ptrdiff_t(oldKey.GetEOF()), bytes.end());
        fMgr->SetRecord(copy, rec, test::TestResMgr::FactoryMaker(c.fClass));
        ASSERT_TRUE(fMgr->Load(copy));
        auto* read = voDynaDecalMgr::ConvertNoRef(copy->ObjectIsLoaded());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(test::Hex(Written(read, fMgr)), test::Hex(rec));
        if (auto* w = voDynaWakeMgr::ConvertNoRef(read)) {
            EXPECT_EQ(w->GetAnimPath() != nullptr, c.fMgr == pathWake);
        }
    }
}

} // namespace
} // namespace decaltest
