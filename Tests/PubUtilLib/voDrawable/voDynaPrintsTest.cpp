// Prints: footprints under a test avatar's foot bones on generated ground,
// their fading after the foot leaves water, shots that leave marks and
// burst particles where they land, and print shapes that announce
// themselves to decal managers.
#include "DecalTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/GameClock.h"
#include "vnMessage/voTimeMsg.h"
#include "voDispatchBase.h"
#include "voDrawable/voActivePrintShape.h"
#include "voDrawable/voDynaBulletMgr.h"
#include "voDrawable/voDynaFootMgr.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voDynaDecalEnableMsg.h"
#include "voMessage/voReplaceGeometryMsg.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleSystem.h"
#include "vogDispatch.h"

namespace decaltest {
namespace {

class FootTest : public DecalFixture {
protected:
    void SetUp() override {
        DecalFixture::SetUp();
        fGround = MakeGround("Ground");
        // The right foot's print bone stands half a unit above the ground.
        fFoot = MakeShapeObject("RFoot", crPoint3(1.3f, 1.1f, 0.5f), &fShape);
        fAvatar = fMgr->AddLoaded<voArmatureMod>("Avatar");
        fAvatar->AddBoneMapping(voArmatureMod::kRFootPrint, fFoot);
        fNotify = fMgr->AddLoaded<test::RecordingReceiver>("Notify");
        fFootMgr = fMgr->AddLoaded<voDynaFootMgr>("Feet");
        fFootMgr->AddTarget(fGround);
        fFootMgr->AddNotify(fNotify->GetKey());
    }
    bool Step(bool left = false) {
        voAvatarFootMsg msg(fAvatar->GetKey(), fAvatar, fFootMgr->GetKey(), left);
        return fFootMgr->MsgReceive(&msg);
    }
    voDynaDecalInfo& Info() {
        return fFootMgr->IGetDecalInfo(reinterpret_cast<uintptr_t>(fShape), fShape->GetKey());
    }

    voSceneObject* fGround = nullptr;
    voSceneObject* fFoot = nullptr;
    voPrintShape* fShape = nullptr;
    voArmatureMod* fAvatar = nullptr; // the real armature, its bones mapped by id
    test::RecordingReceiver* fNotify = nullptr;
    voDynaFootMgr* fFootMgr = nullptr;
};

TEST_F(FootTest, AFootMessageCutsAPrintUnderTheFootBone) {
    test::GameClock clock;
    EXPECT_TRUE(Step());
    ASSERT_EQ(fFootMgr->GetDecals().size(), 1u);
    const voDynaDecal& d = *fFootMgr->GetDecals()[0];
    // The shape is 0.5 wide and 1 long; the box lies under the bone.
    for (uint32_t i = 0; i < d.fNumVerts; ++i) {
        EXPECT_NEAR(d.fVtxBase[i].fPos.fX, 1.3f, 0.25f + 1e-5f);
        EXPECT_NEAR(d.fVtxBase[i].fPos.fY, 1.1f, 0.5f + 1e-5f);
    }
    EXPECT_EQ(fFootMgr->GetCutter()->GetLengthW(), 2.f);
    EXPECT_EQ(Info().fLastTime, clock.Now());
    EXPECT_EQ(Info().fLastPos, crPoint3(1.3f, 1.1f, 0.5f));
    EXPECT_NE(Info().fFlags & voDynaDecalInfo::kActive, 0u);
    EXPECT_EQ(fNotify->Count(voDynaDecalEnableMsg::Index()), 1u);

    // The left foot has no print bone: accepted, nothing happens.
    EXPECT_TRUE(Step(true));
    EXPECT_EQ(fFootMgr->GetDecals().size(), 1u);

    // Lifted off the ground, the foot prints nothing and says so once.
    crMatrix44 up = Translate(crPoint3(1.3f, 1.1f, 5.f)), inv;
    up.GetInverse(&inv);
    fFoot->GetVolatileCoordinateInterface()->SetTransform(up, inv);
    fFoot->GetVolatileCoordinateInterface()->FlushTransform();
    EXPECT_TRUE(Step());
    EXPECT_TRUE(Step());
    EXPECT_EQ(fFootMgr->GetDecals().size(), 1u);
    EXPECT_EQ(Info().fFlags & voDynaDecalInfo::kActive, 0u);
    EXPECT_EQ(fNotify->Count(voDynaDecalEnableMsg::Index()), 2u);
}

TEST_F(FootTest, WetPrintsFadeAfterLeavingWater) {
    test::GameClock clock;
    fFootMgr->SetWaitOnEnable(true);
    fFootMgr->SetIntensity(0.8f);

    // In the water: full strength, and the wet time follows each print.
    voDynaDecalEnableMsg in(fFootMgr->GetKey(), fAvatar->GetKey(), clock.Now(), 10.f, false,
                            voArmatureMod::kRFootPrint, true);
    fFootMgr->MsgReceive(&in);
    clock.Advance(1.0);
    EXPECT_TRUE(Step());
    ASSERT_EQ(fFootMgr->GetDecals().size(), 1u);
    EXPECT_FLOAT_EQ(fFootMgr->GetDecals()[0]->fInitAtten, 0.8f);
    EXPECT_EQ(Info().fWetTime, clock.Now());

    // Out of the water with a wet length of 10: half strength 5 s later.
    voDynaDecalEnableMsg out(fFootMgr->GetKey(), fAvatar->GetKey(), clock.Now(), 10.f, true,
                             voArmatureMod::kRFootPrint, true);
    out.SetWetLength(10.f);
    fFootMgr->MsgReceive(&out);
    clock.Advance(5.0);
    EXPECT_TRUE(Step());
    ASSERT_EQ(fFootMgr->GetDecals().size(), 2u);
    EXPECT_NEAR(fFootMgr->GetDecals()[1]->fInitAtten, 0.4f, 1e-5f);

    // Dry after 10 s: no print, yet the foot still counts as printing.
    clock.Advance(5.5);
    EXPECT_TRUE(Step());
    EXPECT_EQ(fFootMgr->GetDecals().size(), 2u);
    EXPECT_EQ(fFootMgr->GetInitAtten(), 0.f);
    EXPECT_NE(Info().fFlags & voDynaDecalInfo::kActive, 0u);
}

// ---- Bullets -----------------------------------------------------------------------------

TEST_F(DecalFixture, ShotsLeaveMarksAndBurstWhereTheyLand) {
    test::GameClock clock;
    voSceneObject* ground = MakeGround("Ground");
    auto* sys = fMgr->AddLoaded<voParticleSystem>("Sparks");
    sys->Init(1, 1, 100, 2, nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* emitter = new voParticleEmitter;
    emitter->Init(sys, 10, 0, 0, crColorRGBA(1.f, 1.f, 1.f, 1.f), nullptr);
    emitter->SetTimeToLive(-1.f); // idle
    ASSERT_TRUE(sys->AddEmitter(emitter));
    auto* mgr = fMgr->AddLoaded<voDynaBulletMgr>("Bullets");
    mgr->AddTarget(ground);
    mgr->AddParticleSystem(sys);
    mgr->SetScale(crVector3(2.f, 2.f, 1.f));
    const uintptr_t self = reinterpret_cast<uintptr_t>(mgr);

    // From 10 above, straight down, range 20: the box is centred 10 along
    // the shot, on the ground.
    voBulletMsg shot;
    shot.SetCmd(voBulletMsg::kShot);
    shot.FireShot(crPoint3(0.3f, 0.1f, 10.f), crVector3(0.f, 0.f, -1.f), 0.25f, 20.f, 3.f);
    EXPECT_TRUE(mgr->MsgReceive(&shot));
    crBounds3Ext box = mgr->GetCutter()->GetWorldBounds();
    const crPoint3 centre = box.GetCenter();
    EXPECT_NEAR(centre.fX, 0.3f, 1e-4f);
    EXPECT_NEAR(centre.fY, 0.1f, 1e-4f);
    EXPECT_NEAR(centre.fZ, 0.f, 1e-4f);
    EXPECT_EQ(mgr->GetCutter()->GetLengthW(), 20.f);
    EXPECT_EQ(mgr->GetCutter()->GetLengthU(), 0.5f);
    EXPECT_EQ(mgr->GetDecals().size(), 1u);
    EXPECT_EQ(mgr->IGetDecalInfo(self, mgr->GetKey()).fLastTime, clock.Now());
    // The party time came with the shot; the idle emitter bursts at the hit.
    EXPECT_EQ(mgr->GetPartyTime(), 3.f);
    EXPECT_EQ(emitter->GetTimeToLive(), 3.f);
    EXPECT_NEAR(emitter->GetLocalToWorld().fMap[2][3], 0.f, 1e-4f);
    EXPECT_NEAR(emitter->GetLocalToWorld().fMap[0][3], 0.3f, 1e-4f);

    // A shot that ends in front of the ground marks nothing.
    const double before = clock.Now();
    clock.Advance(1.0);
    shot.FireShot(crPoint3(0.3f, 0.1f, 10.f), crVector3(0.f, 0.f, -1.f), 0.25f, 5.f);
    mgr->MsgReceive(&shot);
    EXPECT_EQ(mgr->GetDecals().size(), 1u);
    EXPECT_EQ(mgr->IGetDecalInfo(self, mgr->GetKey()).fLastTime, before);

    // Stops, sprays and enable messages are accepted and do nothing.
    voBulletMsg stop;
    EXPECT_TRUE(mgr->MsgReceive(&stop));
    voDynaDecalEnableMsg enable(mgr->GetKey(), ground->GetKey(), 1.0, 1.f, false, 0, false);
    EXPECT_TRUE(mgr->MsgReceive(&enable));
    EXPECT_EQ(mgr->GetDecals().size(), 1u);
}

// ---- Active print shapes -----------------------------------------------------------------

TEST_F(DecalFixture, ActivePrintShapesAnnounceThemselves) {
    auto* shape = fMgr->AddLoaded<voActivePrintShape>("Hull");
    std::vector<std::pair<std::string, const voPrintShape*>> seen;
    auto listen = [&](const char* name) {
        auto* r = fMgr->AddLoaded<test::RecordingReceiver>(name);
        r->fOnReceive = [&seen, name](voMessage* msg) {
            if (auto* m = voRippleShapeMsg::ConvertNoRef(msg))
                seen.emplace_back(name, m->GetShape());
        };
        return r;
    };
    auto* a = listen("A");
    auto* b = listen("B");
    auto* any = listen("Any");
    vogDispatch::Dispatch()->RegisterForExactType(voRippleShapeMsg::Index(), any->GetKey());

    voEvalMsg eval;
    // No managers named: one broadcast to whoever registered for the type.
    shape->MsgReceive(&eval);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "Any");
    EXPECT_EQ(seen[0].second, shape);

    // Two managers: one message to each, none broadcast.
    seen.clear();
    shape->AddDecalMgr(a->GetKey());
    shape->AddDecalMgr(b->GetKey());
    shape->MsgReceive(&eval);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "A");
    EXPECT_EQ(seen[1].first, "B");
    EXPECT_EQ(seen[1].second, shape);

    // Inside a running delivery the messages wait in the queue: each still
    // reaches its own manager.
    seen.clear();
    any->fOnReceive = [&](voMessage* msg) {
        if (voEvalMsg::ConvertNoRef(msg))
            shape->MsgReceive(msg);
        else if (auto* m = voRippleShapeMsg::ConvertNoRef(msg))
            seen.emplace_back("Any", m->GetShape());
    };
    auto* evalMsg = new voEvalMsg;
    evalMsg->AddReceiver(any->GetKey());
    evalMsg->Send();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "A");
    EXPECT_EQ(seen[1].first, "B");
    for (auto* r : {a, b, any})
        r->fOnReceive = nullptr;
}

TEST_F(DecalFixture, ActivePrintShapeRecord) {
    auto* shape = fMgr->AddLoaded<voActivePrintShape>("Hull");
    shape->SetWidth(2.f);
    auto* a = fMgr->AddLoaded<test::RecordingReceiver>("A");
    auto* b = fMgr->AddLoaded<test::RecordingReceiver>("B");
    shape->AddDecalMgr(a->GetKey());
    shape->AddDecalMgr(b->GetKey());
    crRAMStream out;
    shape->Write(&out, fMgr);

    const voKey key = fMgr->AddKey("Copy", voActivePrintShape::Index());
    crRAMStream head, copyHead;
    fMgr->WriteKey(&head, shape->GetKey());
    fMgr->WriteKey(&copyHead, key);
    std::vector<uint8_t> bytes(copyHead.GetData(), copyHead.GetData() + copyHead.GetEOF());
    bytes.insert(bytes.end(), out.GetData() + head.GetEOF(), out.GetData() + out.GetEOF());
    fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(voActivePrintShape::Index()));
    ASSERT_TRUE(fMgr->Load(key));
    auto* copy = voActivePrintShape::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 2.f);
    EXPECT_EQ(copy->GetDecalMgrs(), (std::vector<voKey>{a->GetKey(), b->GetKey()}));
    // It answers as every class of its chain.
    EXPECT_NE(copy->GetInterface(voPrintShape::Index()), nullptr);
    EXPECT_NE(copy->GetInterface(voObjInterface::Index()), nullptr);
    EXPECT_NE(copy->GetInterface(crKeyedObject::Index()), nullptr);
}

} // namespace
} // namespace decaltest
