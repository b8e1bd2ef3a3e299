// The blower: the first frame's push from the oscillators, the cap on the
// frame time, the spring back to rest, the kicks far from rest, and the
// record.
#include "NucleusLib/vnSceneObject/SceneTestSupport.h"

#include "CoreLib/crFastMath.h"
#include "CoreLib/crStream.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voModifier/voBlower.h"
#include "voModifier/voModifierCreatable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace scenetest;

class BlowerTest : public SceneFixture {
protected:
    voSceneObject* Place(float x, float y, float z) {
        const std::string name = "Obj" + std::to_string(++fNum);
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>(name + "Coord");
        LinkInterface(so, ci);
        crMatrix44 m, inv;
        m.MakeTranslateMat(crVector3(x, y, z));
        m.GetInverse(&inv);
        ci->SetTransform(m, inv);
        ci->FlushTransform();
        return so;
    }
    voBlower* Blower(voSceneObject* so, uint32_t seed = 7) {
        voBlower::Random().SetSeed(seed);
        auto* b = fMgr->AddLoaded<voBlower>("Blower" + std::to_string(++fNum));
        b->SetTarget(so);
        return b;
    }
    // The wind strength the oscillators give after t seconds.
    static float Force(const voBlower& b, float t) {
        float s = 0.f, a = t;
        for (const voBlower::Oscillator& o : b.GetOscillators()) {
            a = b.GetMasterFrequency() * o.fFrequency * a + o.fPhase;
            float theta = std::fmod(a, 6.2831855f);
            if (theta < 0.f)
                theta += 6.2831855f;
            s += (crFastMath::CosInRange(theta) + b.GetBias()) * o.fPower;
        }
        return std::max(0.f, b.GetMasterPower() * s);
    }
    static crPoint3 LocalPos(voSceneObject* so) {
        return crPoint3(so->GetCoordinateInterface()->GetLocalToParent().GetTranslate());
    }
    int fNum = 0;
};

TEST_F(BlowerTest, TheFirstPushIsTheWindTimesTheSquaredFrameTime) {
    for (float delta : {0.05f, 0.1f, 0.5f}) {
        SCOPED_TRACE(delta);
        voSceneObject* so = Place(1, 2, 3);
        voBlower* b = Blower(so);
        ASSERT_EQ(b->GetOscillators().size(), 5u);
        ASSERT_TRUE(b->IEval(0.0, delta, 0));
        const float dt = std::min(delta, 0.1f);
        EXPECT_EQ(b->GetAccumTime(), dt);
        const float f = Force(*b, dt);
        const crVector3 want = b->GetDirection() * (f * dt * dt);
        EXPECT_NEAR(b->GetCurrDel().fX, want.fX, 1e-5f);
        EXPECT_NEAR(b->GetCurrDel().fY, want.fY, 1e-5f);
        EXPECT_EQ(b->GetCurrDel().fZ, 0.f);
        // Horizontal heading of unit length (approximately).
        EXPECT_NEAR(b->GetDirection().Magnitude(), 1.f, 0.01f);
        // The object moved by it.
        const crPoint3 moved = LocalPos(so);
        EXPECT_NEAR(moved.fX, 1 + want.fX, 1e-5f);
        EXPECT_NEAR(moved.fY, 2 + want.fY, 1e-5f);
        // The inverse still matches.
        const crPoint3 back = so->GetCoordinateInterface()->GetParentToLocal() * moved;
        EXPECT_NEAR(crVector3(back.fX, back.fY, back.fZ).Magnitude(), 0.f, 1e-4f);
    }
}

TEST_F(BlowerTest, WithoutWindTheSpringPullsBackAndFarOffItKicks) {
    // No power: no wind and no kicks, only the spring.
    voSceneObject* so = Place(0, 0, 0);
    voBlower* b = Blower(so);
    b->SetMasterPower(0.f);
    crMatrix44 m, inv;
    m.MakeTranslateMat(crVector3(0.5f, 0, 0));
    m.GetInverse(&inv);
    so->GetVolatileCoordinateInterface()->SetLocalToParent(m, inv);
    so->GetVolatileCoordinateInterface()->FlushTransform();
    ASSERT_TRUE(b->IEval(0.0, 0.1f, 0));
    EXPECT_NEAR(b->GetCurrDel().fX, 0.01f * 20.f * -0.5f, 1e-6f);
    EXPECT_NEAR(b->GetCurrDel().fY, 0.f, 1e-6f);

    // Far from rest (beyond half the recent maximum) the kicks add to the
    // wind in proportion to the distance: the push then differs from the
    // wind and spring alone.
    voSceneObject* far = Place(0, 0, 0);
    voBlower* kicked = Blower(far);
    crMatrix44 f, finv;
    f.MakeTranslateMat(crVector3(0, 0, 8));
    f.GetInverse(&finv);
    far->GetVolatileCoordinateInterface()->SetLocalToParent(f, finv);
    far->GetVolatileCoordinateInterface()->FlushTransform();
    ASSERT_TRUE(kicked->IEval(0.0, 0.1f, 0));
    const float springZ = 0.01f * 20.f * -8.f;
    // The vertical part is the spring plus a kick of at most 20 x 1 x 0.1 x
    // 100 = 200 per unit of random draw.
    EXPECT_NE(kicked->GetCurrDel().fZ, springZ);
    EXPECT_LE(std::fabs(kicked->GetCurrDel().fZ - springZ), 0.01f * 200.f + 1e-4f);
    EXPECT_NEAR(kicked->GetMaxOffsetDist(), 8.f * 0.999f, 1e-4f);
}

TEST_F(BlowerTest, NothingMovesWithoutATarget) {
    auto* b = fMgr->AddLoaded<voBlower>("Lonely");
    EXPECT_FALSE(b->IEval(0.0, 0.1f, 0));
    EXPECT_EQ(b->GetCurrDel(), crVector3());
}

TEST_F(BlowerTest, TheRecordKeepsFourSettings) {
    crRef<voBlower> b(new voBlower, crStealRef);
    b->SetMasterPower(3.f);
    b->SetDirectRate(4.f);
    b->SetImpulseRate(5.f);
    b->SetSpringKonst(6.f);
    b->SetMasterFrequency(9.f); // not stored
    crRAMStream s;
    b->Write(&s, fMgr);
    s.Rewind();
    crRef<voBlower> back(new voBlower, crStealRef);
    back->Read(&s, fMgr);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(back->GetMasterPower(), 3.f);
    EXPECT_EQ(back->GetDirectRate(), 4.f);
    EXPECT_EQ(back->GetImpulseRate(), 5.f);
    EXPECT_EQ(back->GetSpringKonst(), 6.f);
    EXPECT_EQ(back->GetMasterFrequency(), 2.f);
    EXPECT_EQ(back->GetBias(), 0.25f);
}

} // namespace
