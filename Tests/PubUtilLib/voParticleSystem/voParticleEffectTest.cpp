// Convex volumes, bound interfaces and the collision, fade volume and
// follow-system effects, applied to an emitter's particles through the view
// effects are given.
#include "voParticleSystem/voParticleEffect.h"

#include "CoreLib/crRefCnt.h"
#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voParticleSystem/voBoundInterface.h"
#include "voParticleSystem/voConvexVolume.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voPipeline/voNullPipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The box [-1, 1]^3 as six local planes (n, d): each face passes through
// d x n.
std::vector<crPlane3> UnitBox() {
    return {{{1, 0, 0}, 1},  {{-1, 0, 0}, 1}, {{0, 1, 0}, 1},
            {{0, -1, 0}, 1}, {{0, 0, 1}, 1},  {{0, 0, -1}, 1}};
}

crMatrix44 Translate(float x, float y, float z) {
    crMatrix44 m;
    m.fMap[0][3] = x;
    m.fMap[1][3] = y;
    m.fMap[2][3] = z;
    m.NotIdentity();
    return m;
}

TEST(ConvexVolume, WorldPlanesFollowTheTransform) {
    voConvexVolume vol;
    vol.SetLocalPlanes(UnitBox());
    // Before any transform every world plane is zero: nothing is inside.
    EXPECT_FALSE(vol.IsInside(crPoint3(0, 0, 0)));
    vol.Update(crMatrix44());
    EXPECT_TRUE(vol.IsInside(crPoint3(0, 0, 0)));
    vol.Update(Translate(10, 0, 0));
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(vol.GetWorldPlane(i).fD, -1.f - vol.GetWorldPlane(i).fN.fX * 10.f) << i;
    struct Case {
        crPoint3 p;
        bool inside;
    } cases[] = {{{10, 0, 0}, true},  {{0, 0, 0}, false},      {{10.5f, 0.9f, -0.9f}, true},
                 {{11, 0, 0}, false}, {{11.01f, 0, 0}, false}, {{9.5f, 0, 1.5f}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(vol.IsInside(c.p), c.inside) << c.p.fX << " " << c.p.fY << " " << c.p.fZ;

    // A volume of no planes changes nothing on update.
    voConvexVolume none;
    none.Update(Translate(1, 2, 3));
    EXPECT_EQ(none.GetNumPlanes(), 0u);
}

class ParticleEffectTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        fSO = fMgr->AddLoaded<voSceneObject>("so");
        auto* bi = fMgr->AddLoaded<voBoundInterface>("bi");
        auto* vol = new voConvexVolume;
        vol->SetLocalPlanes(UnitBox());
        vol->Update(crMatrix44());
        bi->SetVolume(vol);
        fMgr->AddViaNotify(
            bi->GetKey(),
            new voObjRefMsg(fSO->GetKey(), voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
            voRefFlags::kActiveRef);
        fSys.Init(1, 1, 100, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        fEm = new voParticleEmitter;
        fEm->Init(&fSys, 16, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 1, 1, 1), nullptr);
        fSys.AddEmitter(fEm);
    }
    void Add(crPoint3 p, crVector3 v = crVector3(0, 0, 0)) {
        fEm->AddParticle(p, v, 0, 1, 1, 1, 1, -1, crPoint3(), 0, 0);
    }
    voEffectTargetInfo Info() {
        voEffectTargetInfo info = fEm->GetTargetInfo();
        info.fNumValidParticles = fEm->GetNumValidParticles();
        info.fFirstNewParticle = info.fNumValidParticles;
        info.fContext.fSystem = &fSys;
        return info;
    }
    template <class T>
    T* Effect(const char* name) {
        T* e = fMgr->AddLoaded<T>(name);
        crRef<voGenRefMsg> msg(new voGenRefMsg(e->GetKey(), voRefMsg::kOnCreate, 0, 0), crStealRef);
        msg->SetRef(fSO);
        EXPECT_TRUE(e->MsgReceive(msg.Get()));
        e->PrepareEffect(Info());
        EXPECT_NE(e->GetVolume(), nullptr);
        return e;
    }
    crPoint3 Pos(uint32_t i) const { return fEm->GetParticleArray()[i].fPos; }
    crVector3 Vel(uint32_t i) const { return fEm->GetParticleExts()[i].fVelocity; }

    voSceneObject* fSO = nullptr;
    voParticleSystem fSys;
    voParticleEmitter* fEm = nullptr;
};

// Points on a face count as inside for beat and bounce (moved by 0) and as
// outside for die; at equal distance beat takes the earlier face.
TEST_F(ParticleEffectTest, CollisionEffectsTreatFacesAsThePartSays) {
    auto* beat = Effect<voParticleCollisionEffectBeat>("beat");
    auto* die = Effect<voParticleCollisionEffectDie>("die");
    struct Case {
        crPoint3 p;
        crPoint3 beaten;
        bool dies;
    } cases[] = {
        {{0.5f, 0, 0}, {1, 0, 0}, true},
        {{1, 0, 0}, {1, 0, 0}, false},            // on a face
        {{0.5f, 0.5f, 0}, {1, 0.5f, 0}, true},    // +x listed before +y
        {{2, 0, 0}, {2, 0, 0}, false},            // outside
        {{0, -0.75f, 0.1f}, {0, -1, 0.1f}, true}, // nearest is -y
    };
    for (const Case& c : cases) {
        fEm->IClearParticles();
        Add(c.p);
        EXPECT_EQ(die->ApplyEffect(Info(), 0), c.dies) << c.p.fX << "," << c.p.fY;
        EXPECT_FALSE(beat->ApplyEffect(Info(), 0));
        EXPECT_EQ(Pos(0), c.beaten) << c.p.fX << "," << c.p.fY;
    }
}

TEST_F(ParticleEffectTest, BounceReflectsWithBounceAndFriction) {
    auto* bounce = Effect<voParticleCollisionEffectBounce>("bounce");
    struct Case {
        float bounce, friction;
        crVector3 v, expect;
    } cases[] = {
        {1, 0, {2, 1, 0}, {-2, 1, 0}},       // perfect reflection off +x
        {0, 1, {2, 1, 0}, {0, 0, 0}},        // stops on the face
        {0.5f, 0.5f, {-2, 4, 0}, {1, 2, 0}}, // whichever way v points
    };
    for (const Case& c : cases) {
        fEm->IClearParticles();
        Add(crPoint3(0.75f, 0, 0), c.v);
        bounce->SetBounce(c.bounce);
        bounce->SetFriction(c.friction);
        EXPECT_FALSE(bounce->ApplyEffect(Info(), 0));
        EXPECT_EQ(Pos(0), crPoint3(1, 0, 0));
        EXPECT_EQ(Vel(0), c.expect) << c.bounce << " " << c.friction;
    }
}

TEST_F(ParticleEffectTest, DieWithoutPlanesRemovesEveryParticleAsAConstraint) {
    auto* die = Effect<voParticleCollisionEffectDie>("die");
    auto* bi =
        voBoundInterface::ConvertNoRef(fSO->GetVolatileGenericInterface(voBoundInterface::Index()));
    bi->GetVolume()->SetLocalPlanes({});
    for (int i = 0; i < 3; ++i)
        Add(crPoint3(float(i) * 5.f, 0, 0));
    fSys.IAddEffect(die, voParticleSystem::kEffectConstraint);
    fEm->IUpdateParticles(0.1f);
    EXPECT_EQ(fEm->GetNumValidParticles(), 0u);
    fSys.IRemoveEffect(die);
}

class CameraPipeline : public voNullPipeline {
public:
    CameraPipeline() : voNullPipeline(nullptr, 0, nullptr) {}
    crPoint3 GetViewPositionWorld() const override { return fPos; }
    crVector3 GetViewDirWorld() const override { return fDir; }
    crPoint3 fPos{0, 0, 0};
    crVector3 fDir{1, 0, 0};
};

TEST_F(ParticleEffectTest, FadeVolumeWrapsAndFadesAroundTheCamera) {
    CameraPipeline pipe;
    auto* fade = fMgr->AddLoaded<voParticleFadeVolumeEffect>("fade");
    fade->SetLength(100.f);
    Add(crPoint3(-10, 0, 500));
    Add(crPoint3(50, 0, 0));
    voEffectTargetInfo info = Info();
    info.fContext.fPipeline = &pipe;
    fade->PrepareEffect(info);
    EXPECT_EQ(fade->GetMin().fX, 0.f);
    EXPECT_EQ(fade->GetMax().fX, 200.f);
    EXPECT_EQ(fade->GetMin().fY, -100.f);
    EXPECT_EQ(fade->GetMax().fY, 100.f);
    EXPECT_FALSE(fade->ApplyEffect(info, 0));
    EXPECT_FALSE(fade->ApplyEffect(info, 1));
    EXPECT_NEAR(Pos(0).fX, 190.f, 1e-4);
    EXPECT_EQ(Pos(0).fZ, 500.f); // z ignored
    // Alpha 255 x 0.2, truncated; the colour bits stay.
    EXPECT_EQ(fEm->GetParticleArray()[0].fColor >> 24, 51u);
    EXPECT_EQ(fEm->GetParticleArray()[0].fColor & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(fEm->GetParticleArray()[1].fColor, 0xFFFFFFFFu);

    // With z treated, a far z wraps into the box as well.
    fade->SetIgnoreZ(false);
    fade->PrepareEffect(info);
    fade->ApplyEffect(info, 0);
    EXPECT_GE(Pos(0).fZ, fade->GetMin().fZ);
    EXPECT_LE(Pos(0).fZ, fade->GetMax().fZ);
}

TEST_F(ParticleEffectTest, FollowSystemLeavesStillObjectsAloneAndAlwaysReportsTrue) {
    fSys.AddTarget(fSO);
    voParticleFollowSystemEffect follow;
    Add(crPoint3(1, 2, 3));
    voEffectTargetInfo info = Info();
    follow.PrepareEffect(info);
    EXPECT_TRUE(follow.ApplyEffect(info, 0));
    follow.EndEffect(info);
    EXPECT_EQ(Pos(0), crPoint3(1, 2, 3));
    fSys.RemoveTarget(fSO);
}

// When the object moves between steps, the particles older than the step
// move with it, as if fixed in its old frame; new ones stay where they were
// made. The first emitter's step records the new place, so a second emitter
// sharing the effect sees no move.
TEST_F(ParticleEffectTest, FollowSystemCarriesOldParticlesAlongWithTheObject) {
    auto* ci = fMgr->AddLoaded<voCoordinateInterface>("coord");
    fSO->ISetCoordinateInterface(ci);
    auto place = [&](const crMatrix44& l2w) {
        crMatrix44 w2l;
        l2w.GetInverse(&w2l);
        ci->SetTransform(l2w, w2l);
        ci->FlushTransform();
    };
    fSys.AddTarget(fSO);
    auto* other = new voParticleEmitter;
    other->Init(&fSys, 4, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 1, 1, 1), nullptr);
    other->AddParticle(crPoint3(0, 1, 0), crVector3(), 0, 1, 1, 1, 1, -1, crPoint3(), 0, 0);
    auto infoOf = [&](voParticleEmitter* em, uint32_t firstNew) {
        voEffectTargetInfo info = em->GetTargetInfo();
        info.fNumValidParticles = em->GetNumValidParticles();
        info.fFirstNewParticle = firstNew;
        info.fContext.fSystem = &fSys;
        return info;
    };
    voParticleFollowSystemEffect follow;
    auto step = [&] {
        for (auto [em, firstNew] : {std::pair{fEm, 1u}, std::pair{other, 1u}}) {
            const voEffectTargetInfo info = infoOf(em, firstNew);
            follow.PrepareEffect(info);
            for (uint32_t i = 0; i < info.fNumValidParticles; ++i)
                EXPECT_TRUE(follow.ApplyEffect(info, i));
            follow.EndEffect(info);
        }
    };
    Add(crPoint3(1, 2, 3));
    Add(crPoint3(5, 5, 5)); // made this step
    place(Translate(1, 0, 0));
    step();
    // From the identity nothing is carried.
    EXPECT_EQ(Pos(0), crPoint3(1, 2, 3));

    // A quarter turn about z, then 3 along x.
    crMatrix44 turn = Translate(3, 0, 0);
    turn.fMap[0][0] = 0;
    turn.fMap[0][1] = -1;
    turn.fMap[1][0] = 1;
    turn.fMap[1][1] = 0;
    place(turn);
    step();
    EXPECT_EQ(Pos(0), crPoint3(1, 0, 3));
    EXPECT_EQ(Pos(1), crPoint3(5, 5, 5));
    EXPECT_EQ(other->GetParticleArray()[0].fPos, crPoint3(0, 1, 0));

    // Standing still, nothing moves again.
    step();
    EXPECT_EQ(Pos(0), crPoint3(1, 0, 3));
    other->UnRef();
    fSys.RemoveTarget(fSO);
    fSO->ISetCoordinateInterface(nullptr);
}

TEST_F(ParticleEffectTest, EffectAndVolumeRecordsEndAsWritten) {
    // The effects' own fields close their records.
    auto* bounce = Effect<voParticleCollisionEffectBounce>("bounce");
    bounce->SetBounce(0.25f);
    bounce->SetFriction(0.75f);
    auto* fade = fMgr->AddLoaded<voParticleFadeVolumeEffect>("fade");
    fade->SetLength(42.f);
    fade->SetIgnoreZ(false);
    auto tail = [&](crKeyedObject* obj, size_t n) {
        crRAMStream out;
        obj->Write(&out, fMgr);
        const std::vector<uint8_t> bytes = test::StreamBytes(out);
        return std::vector<uint8_t>(bytes.end() - long(n), bytes.end());
    };
    EXPECT_EQ(tail(bounce, 8), test::ExpectedBytes().F32(0.25f).F32(0.75f).Get());
    EXPECT_EQ(tail(fade, 5), test::ExpectedBytes().F32(42.f).U8(0).Get());

    // A convex volume streams as a creatable and comes back whole.
    voConvexVolume vol;
    vol.SetLocalPlanes(UnitBox());
    crRAMStream out;
    fMgr->WriteCreatable(&out, &vol);
    const std::vector<uint8_t> bytes = test::StreamBytes(out);
    out.Rewind();
    crRef<voConvexVolume> back(voConvexVolume::ConvertNoRef(fMgr->ReadCreatable(&out)), crStealRef);
    ASSERT_NE(back.Get(), nullptr);
    EXPECT_EQ(back->GetNumPlanes(), 6u);
    crRAMStream again;
    fMgr->WriteCreatable(&again, back.Get());
    EXPECT_EQ(test::StreamBytes(again), bytes);

    // A plane count beyond the record is refused without allocating.
    crRAMStream bad;
    bad.WriteLE32(0x7FFFFFFF);
    bad.Rewind();
    back->Read(&bad, fMgr);
    EXPECT_EQ(back->GetNumPlanes(), 0u);
}

// A system's wind multiplier scales every wind; 0 stops them all.
TEST_F(ParticleEffectTest, WindMultiplierZeroStopsEveryWind) {
    auto* local = fMgr->AddLoaded<voParticleLocalWind>("local");
    auto* uniform = fMgr->AddLoaded<voParticleUniformWind>("uniform");
    for (voParticleWindEffect* wind :
         std::initializer_list<voParticleWindEffect*>{local, uniform}) {
        wind->SetStrength(10.f);
        wind->SetConstancy(1.f);
        wind->SetRefDirection(crVector3(1, 0, 0));
    }
    double secs = 0.0;
    for (float mult : {1.f, 0.f}) {
        secs += 1.0;
        fSys.SetWindMult(mult);
        fEm->IClearParticles();
        Add(crPoint3(0, 0, 0));
        voEffectTargetInfo info = Info();
        info.fContext.fSecs = secs; // a new context time: the wind updates
        info.fContext.fDelSecs = 0.1f;
        fSys.SetContext(info.fContext);
        for (voParticleWindEffect* wind :
             std::initializer_list<voParticleWindEffect*>{local, uniform}) {
            wind->PrepareEffect(info);
            wind->ApplyEffect(info, 0);
        }
        if (mult == 0.f)
            EXPECT_EQ(Vel(0), crVector3(0, 0, 0));
        else
            EXPECT_GT(Vel(0).MagnitudeSquared(), 0.f);
    }
}

// Around a goal the particles orbit, even slots one way and odd the other.
TEST_F(ParticleEffectTest, FlockParticlesZeroAndOneOrbitOppositeWays) {
    auto* flock = fMgr->AddLoaded<voParticleFlockEffect>("flock");
    flock->SetMaxParticles(2);
    flock->SetInfluence(1e9f, 1e9f, 1.f, 1.f); // no matching or repulsion
    flock->SetGoal(1.f, 1.f, 100.f, 200.f, 100.f, 100.f);
    // Both immortal, both 1 unit from the goal at the origin on +x.
    Add(crPoint3(1, 0, 0), crVector3(1, 0, 0));
    Add(crPoint3(1, 0, 0), crVector3(1, 0, 0));
    voEffectTargetInfo info = Info();
    info.fContext.fDelSecs = 0.1f;
    flock->PrepareEffect(info);
    flock->ApplyEffect(info, 0);
    flock->ApplyEffect(info, 1);
    // dir to the goal is (-1, 0, 0): even turns to (0, -1), odd to (0, 1).
    EXPECT_LT(Vel(0).fY, 0.f);
    EXPECT_GT(Vel(1).fY, 0.f);
    EXPECT_FLOAT_EQ(Vel(0).fY, -Vel(1).fY);
}

} // namespace
