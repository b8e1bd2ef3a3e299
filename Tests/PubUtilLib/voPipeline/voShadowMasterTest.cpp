// Shadow masters: the record, and whole casts through the render and
// shadow-cast messages with a real light interface on the master's scene
// object and a pipeline whose shadow queue takes the slaves; the size,
// power and fade rules as tables over the viewer's distance.
#include "voPipeline/voShadowMaster.h"

#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "support/RecordingPipeline.h"
#include "support/TestResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voSpan.h"
#include "voGLight/voGLightCreatable.h"
#include "voGLight/voLightInfo.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowSlave.h"
#include "voScene/voVisMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

// A directional light of a chosen strength.
class FixedLight : public voDirectionalLightInfo {
public:
    void GetStrengthAndScale(const crBounds3Ext&, float& strength, float& scale) override {
        strength = fStrength;
        scale = 1.f;
    }
    float fStrength = 1.f;
};

// A caster whose one span's world bounds are set by the test.
class BoxCaster : public voShadowCaster {
public:
    void SetBox(const crPoint3& lo, const crPoint3& hi) {
        fSpan.fWorldBounds.Reset(&lo);
        fSpan.fWorldBounds.Union(&hi);
        fSpans = {DrawSpan{nullptr, &fSpan, 0}};
        fMaxOpacity = 1.f;
    }
    void ClearSpans() { fSpans.clear(); }
    voSpan fSpan;
};

// Sees everything from the origin along +Z.
class ViewPipeline : public test::RecordingPipeline {
public:
    ViewPipeline() { SetViewTransform(voViewTransform()); }
    bool TestVisibleWorld(const crBounds3Ext&) override { return fVisible; }
    using vo3DPipelineBase::TestVisibleWorld;
    void ClearShadows() { IClearShadowSlaves(); }
    bool fVisible = true;
};

class ShadowMasterTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        // The viewer stands in the normal set, where the light is seen.
        voGlobalVisMgr::Init();
        voGlobalVisMgr::Instance()->Eval(crPoint3(0.f, 0.f, 0.f));
        voKey lampKey;
        auto* lamp = fMgr->AddLoaded<voSceneObject>("Lamp", &lampKey);
        fLampKey = lampKey;
        fLight = fMgr->AddLoaded<FixedLight>("Light");
        Attach(lampKey, fLight);
        fMaster = fMgr->AddLoaded<voDirectShadowMaster>("Master");
        Attach(lampKey, fMaster);
        ASSERT_EQ(fMaster->GetOwner(), lamp);
        fCaster = fMgr->AddLoaded<BoxCaster>("Caster");
        // Held as a page holds it: the shadow queue's own hold on the
        // caster ends every frame.
        fCaster->GetKey()->RefObject(voRefFlags::kActiveRef);
        Box(100.f);
    }
    void TearDown() override {
        voShadowMaster::SetGlobalShadowQuality(1.f);
        voShadowMaster::SetGlobalMaxSize(512);
        voShadowMaster::SetGlobalMaxDist(160.f);
        fPipe.ClearShadows(); // the queue holds the caster
        fLampKey = voKey();
        voGlobalVisMgr::DeInit();
        TestResMgrFixture::TearDown();
    }
    void Attach(const voKey& so, voObjInterface* oi) {
        fMgr->AddViaNotify(oi->GetKey(),
                           new voObjRefMsg(so, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                           voRefFlags::kActiveRef);
    }
    // A unit box whose near side lies `near` units in front of the viewer.
    void Box(float near) {
        fCaster->SetBox(crPoint3(-0.5f, -0.5f, near), crPoint3(0.5f, 0.5f, near + 1.f));
    }
    // One frame: the render message, then one cast. The slave made, or null.
    voShadowSlave* Frame() {
        fPipe.ClearShadows();
        crRef<voRenderMsg> render(new voRenderMsg(&fPipe), crStealRef);
        EXPECT_TRUE(fMaster->MsgReceive(render.Get()));
        EXPECT_EQ(fMaster->GetLightInfo(), fLight) << "the owner's light is found";
        crRef<voShadowCastMsg> cast(new voShadowCastMsg(voKey(), fCaster, &fPipe), crStealRef);
        EXPECT_TRUE(fMaster->MsgReceive(cast.Get()));
        const auto& queue = fPipe.GetShadowQueue();
        return queue.empty() ? nullptr : queue.back();
    }

    ViewPipeline fPipe;
    voKey fLampKey;
    FixedLight* fLight = nullptr;
    voDirectShadowMaster* fMaster = nullptr;
    BoxCaster* fCaster = nullptr;
};

// A cast waits in the dispatcher until the frame's render message has gone
// round; a caster whose page goes meanwhile is not reached through it.
TEST_F(ShadowMasterTest, ACastWhoseCasterWentFirstCastsNothing) {
    ASSERT_NE(Frame(), nullptr);
    fPipe.ClearShadows();
    crRef<voRenderMsg> render(new voRenderMsg(&fPipe), crStealRef);
    EXPECT_TRUE(fMaster->MsgReceive(render.Get()));
    crRef<voShadowCastMsg> cast(new voShadowCastMsg(voKey(), fCaster, &fPipe), crStealRef);
    cast->SetSender(fCaster->GetKey()); // as the caster sends it

    test::Imp(fCaster->GetKey())->UnRegister();
    fCaster = nullptr;
    EXPECT_TRUE(fMaster->MsgReceive(cast.Get()));
    EXPECT_TRUE(fPipe.GetShadowQueue().empty());
}

TEST_F(ShadowMasterTest, WeakShadowsAreDroppedOrStretched) {
    Box(0.f);
    struct Case {
        float strength;
        float power; // negative: no slave
    } cases[] = {{0.19f, -1.f}, {0.2f, 0.1f}, {0.25f, 0.2f}, {0.3f, 0.3f}, {0.8f, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        fLight->fStrength = c.strength;
        voShadowSlave* slave = Frame();
        if (c.power < 0.f) {
            EXPECT_EQ(slave, nullptr);
            continue;
        }
        ASSERT_NE(slave, nullptr);
        EXPECT_NEAR(slave->fPower, c.power, 1e-5f);
        EXPECT_TRUE(fLight->GetSlaveBits().IsBitSet(slave->fIndex));
        EXPECT_EQ(slave->fCaster, fCaster);
    }
}

TEST_F(ShadowMasterTest, MapSizeHalvesEveryFiftyUnitsWithinTheLimits) {
    struct Case {
        float near;
        float quality;
        bool limitRes;
        uint32_t globalMax;
        uint32_t size;
    } cases[] = {
        {0.f, 1.f, false, 512, 256},  {120.f, 1.f, false, 512, 64}, {500.f, 1.f, false, 512, 32},
        {0.f, 1.f, true, 512, 128},   {0.f, 1.f, true, 64, 64},     {0.f, 0.5f, false, 512, 128},
        {49.f, 1.f, false, 512, 256}, {50.f, 1.f, false, 512, 128},
    };
    voShadowMaster::SetGlobalMaxDist(0.f); // no fading here
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.near << " q" << c.quality << " limit " << c.limitRes
                                        << " max " << c.globalMax);
        voShadowMaster::SetGlobalShadowQuality(c.quality);
        voShadowMaster::SetGlobalMaxSize(c.globalMax);
        fCaster->SetLimitRes(c.limitRes);
        Box(c.near);
        voShadowSlave* slave = Frame();
        ASSERT_NE(slave, nullptr);
        EXPECT_EQ(slave->fWidth, c.size);
        EXPECT_EQ(slave->fHeight, c.size);
        EXPECT_GE(slave->fPriority, 0.f);
    }
}

TEST_F(ShadowMasterTest, ShadowsFadeBetweenNearAndFar) {
    struct Case {
        float near;
        float maxDist, globalMaxDist;
        float power; // negative: dropped
    } cases[] = {
        {100.f, 0.f, 160.f, 1.f},                            // before near (120): untouched
        {140.f, 0.f, 160.f, 0.5f},                           // half way from 120 to 160
        {156.f, 0.f, 160.f, 0.1f},                           // nearly gone
        {162.f, 0.f, 160.f, -1.f},                           // past far: gone
        {200.f, 0.f, 160.f, -1.f}, {70.f, 80.f, -1.f, 0.5f}, // own maximum alone: far 80, near 60
        {70.f, 80.f, 160.f, 0.5f},                           // the smaller of the two
        {900.f, 0.f, 0.f, 1.f},                              // neither: no fading
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.near << " own " << c.maxDist << " global " << c.globalMaxDist);
        fMaster->SetMaxDist(c.maxDist);
        voShadowMaster::SetGlobalMaxDist(c.globalMaxDist);
        Box(c.near);
        voShadowSlave* slave = Frame();
        if (c.power < 0.f) {
            EXPECT_EQ(slave, nullptr);
            continue;
        }
        ASSERT_NE(slave, nullptr);
        // The direction to the slave is normalised the fast way.
        EXPECT_NEAR(slave->fPower, c.power, 0.02f);
    }
}

TEST_F(ShadowMasterTest, GatesThatMakeNoSlave) {
    Box(10.f);
    struct Case {
        const char* name;
        std::function<void(bool)> set; // on: the gate closes; off: undone
    } cases[] = {
        {"light disabled", [this](bool on) { fLight->SetProperty(voLightInfo::kDisable, on); }},
        {"out of view", [this](bool on) { fPipe.fVisible = !on; }},
        {"viewer outside the normal set",
         [this](bool on) {
             voVisMgr* vis = voGlobalVisMgr::Instance();
             if (on)
                 vis->GetOnBitSet().Clear(); // for one evaluation
             vis->Eval(crPoint3(0.f, 0.f, 0.f));
         }},
        {"no spans",
         [this](bool on) {
             if (on)
                 fCaster->ClearSpans();
             else
                 Box(10.f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(true);
        if (std::string(c.name) == "no spans") {
            // A render message would refill nothing here: cast straight on.
            fPipe.ClearShadows();
            crRef<voShadowCastMsg> cast(new voShadowCastMsg(voKey(), fCaster, &fPipe), crStealRef);
            fMaster->MsgReceive(cast.Get());
            EXPECT_TRUE(fPipe.GetShadowQueue().empty());
        } else {
            EXPECT_EQ(Frame(), nullptr);
        }
        c.set(false);
        EXPECT_NE(Frame(), nullptr) << "undone";
    }
}

TEST_F(ShadowMasterTest, TheMastersLoadMaskMustHoldTheQualityBit) {
    // Loaded only at the top quality (bit 3).
    const voKey key = fMgr->AddKey(voUoid(test::TestResMgr::kTestLoc, voDirectShadowMaster::Index(),
                                          "Picky", voLoadMask(0x8, 0x8)));
    auto* picky = new voDirectShadowMaster; // the key takes the reference
    picky->SetKey(key);
    Attach(fLampKey, picky);
    voDirectShadowMaster* plain = fMaster;
    fMaster = picky;
    Box(10.f);
    struct Case {
        float quality;
        bool slave;
    } cases[] = {{1.f, true}, {0.77f, true}, {0.76f, false}, {0.5f, false}, {0.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        voShadowMaster::SetGlobalShadowQuality(c.quality);
        EXPECT_EQ(Frame() != nullptr, c.slave);
    }
    fMaster = plain;
}

TEST_F(ShadowMasterTest, SlavesAreReusedFrameToFrameAndBoundTheCaster) {
    Box(10.f);
    fMaster->SetAttenDist(5.f);
    voShadowSlave* first = Frame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Frame(), first) << "the pool hands out the same slave again";
    EXPECT_NE(first->fIsect, nullptr);
    // The slave's bounds hold the caster and reach the fade distance along
    // the light.
    EXPECT_LE(first->fWorldBounds.GetMins().fZ, 10.f + 1e-4f);
    EXPECT_GE(first->fWorldBounds.GetMaxs().fZ, 11.f - 1e-4f);
    EXPECT_TRUE(first->fView.GetOrthogonal());
}

// The depth ramps: light-space depth mapped to 0 at the caster's nearest
// point and 1 at the fade end, carried into world space by the slave's
// world-to-light matrix; the caster's ramp starts 1/128 further on. Both
// kinds of master, with the light on the world axes and turned off them,
// checked against the full matrix products.
TEST_F(ShadowMasterTest, DepthRampsFollowEachSlavesLightSpace) {
    auto* point = fMgr->AddLoaded<voPointShadowMaster>("PointMaster");
    Attach(fLampKey, point);
    struct Case {
        const char* name;
        voShadowMaster* master;
        float turnX, turnZ;
        crVector3 lightPos;
    };
    const Case cases[] = {
        {"directional on the axes", fMaster, 0.f, 0.f, crVector3(0.f, 0.f, 0.f)},
        {"directional turned", fMaster, 0.7f, -1.2f, crVector3(3.f, -4.f, 20.f)},
        {"point on the axes", point, 0.f, 0.f, crVector3(0.f, 0.f, 0.f)},
        {"point turned and moved", point, 0.4f, 2.1f, crVector3(-6.f, 8.f, 30.f)},
    };
    auto near = [](const crMatrix44& a, const crMatrix44& b) { return a.Compare(b, 1e-4f); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crMatrix44 l2w, w2l;
        if (c.turnX != 0.f || c.turnZ != 0.f) {
            crMatrix44 rx, rz;
            rx.SetRotate(0, c.turnX);
            rz.SetRotate(2, c.turnZ);
            l2w = rz * rx;
            l2w.SetTranslate(c.lightPos);
            l2w.NotIdentity();
            l2w.GetInverse(&w2l);
            w2l.NotIdentity();
        }
        fLight->SetTransform(l2w, w2l);
        Box(10.f);
        c.master->SetAttenDist(5.f);

        fPipe.ClearShadows();
        crRef<voRenderMsg> render(new voRenderMsg(&fPipe), crStealRef);
        c.master->MsgReceive(render.Get());
        crRef<voShadowCastMsg> cast(new voShadowCastMsg(voKey(), fCaster, &fPipe), crStealRef);
        c.master->MsgReceive(cast.Get());
        ASSERT_EQ(fPipe.GetShadowQueue().size(), 1u);
        const voShadowSlave* slave = fPipe.GetShadowQueue().back();

        crMatrix44 roundTrip = slave->fLightToWorld * slave->fWorldToLight;
        EXPECT_TRUE(near(roundTrip, crMatrix44())) << "light-to-world undoes world-to-light";
        if (c.master == fMaster) {
            // Looking down the light: its z axis flipped, the rest kept.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(slave->fWorldToLight.fMap[i][j],
                                (i == 2 ? -1.f : 1.f) * fLight->GetWorldToLight().fMap[i][j],
                                1e-5f);
        }

        crBounds3Ext lightBox = slave->fCasterWorldBounds;
        lightBox.Transform(&slave->fWorldToLight);
        const float m = lightBox.GetMins().fZ;
        const float delta = lightBox.GetCenter().fZ + slave->fAttenDist - m;
        ASSERT_GT(delta, 0.f);
        crMatrix44 ramp;
        for (auto& row : ramp.fMap)
            std::fill(std::begin(row), std::end(row), 0.f);
        ramp.NotIdentity();
        ramp.fMap[0][2] = 1.f / delta;
        ramp.fMap[0][3] = -m / delta;
        EXPECT_TRUE(near(slave->fRcvLUT, ramp * slave->fWorldToLight));
        ramp.fMap[0][3] += 1.f / 128.f;
        // A caster drawn in camera space takes the ramp through the light's
        // matrix; one drawn in light space takes the ramp alone.
        EXPECT_TRUE(
            near(slave->fCastLUT, slave->CastInCameraSpace() ? ramp * slave->fWorldToLight : ramp));

        // In world space: 0 at the caster's nearest light-space point, 1 at
        // the fade end.
        const crPoint3 lc = lightBox.GetCenter();
        const crPoint3 nearest = slave->fLightToWorld * crPoint3(lc.fX, lc.fY, m);
        const crPoint3 fadeEnd =
            slave->fLightToWorld * crPoint3(lc.fX, lc.fY, lc.fZ + slave->fAttenDist);
        EXPECT_NEAR((slave->fRcvLUT * nearest).fX, 0.f, 1e-4f);
        EXPECT_NEAR((slave->fRcvLUT * fadeEnd).fX, 1.f, 1e-4f);
    }
}

class ShadowMasterRecord : public test::TestResMgrFixture {};

TEST_F(ShadowMasterRecord, RoundTripsRegistersAndRefusesAShortRecord) {
    voKey key;
    auto* written = fMgr->AddLoaded<voPointShadowMaster>("Master", &key);
    written->SetAttenDist(3.f);
    written->SetMaxDist(90.f);
    written->SetMinDist(2.f);
    written->SetMaxSize(128);
    written->SetMinSize(64);
    written->SetPower(0.75f);
    written->SetProperty(voShadowMaster::kSelfShadow, true);
    crRAMStream s;
    written->Write(&s, fMgr);
    const std::vector<uint8_t> bytes = test::StreamBytes(s);
    fMgr->UnloadAll();

    for (size_t cut : {size_t(0), size_t(1), size_t(12)}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> rec(bytes.begin(), bytes.end() - cut);
        fMgr->SetRecord(key, rec, test::TestResMgr::FactoryMaker(voPointShadowMaster::Index()));
        ASSERT_TRUE(fMgr->Load(key));
        auto* read = voPointShadowMaster::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(read, nullptr);
        const auto casts = fMgr->GetDispatch()->GetRegistered(voShadowCastMsg::Index());
        const auto renders = fMgr->GetDispatch()->GetRegistered(voRenderMsg::Index());
        if (cut == 0) {
            EXPECT_EQ(read->GetAttenDist(), 3.f);
            EXPECT_EQ(read->GetMaxDist(), 90.f);
            EXPECT_EQ(read->GetMinDist(), 2.f);
            EXPECT_EQ(read->GetMaxSize(), 128u);
            EXPECT_EQ(read->GetMinSize(), 64u);
            EXPECT_EQ(read->GetPower(), 0.75f);
            EXPECT_TRUE(read->GetProperty(voShadowMaster::kSelfShadow));
            EXPECT_EQ(casts, std::vector<voKey>{key});
            EXPECT_EQ(renders, std::vector<voKey>{key});
        } else {
            // Refused: it hears nothing.
            EXPECT_TRUE(casts.empty());
            EXPECT_TRUE(renders.empty());
        }
        fMgr->UnloadAll();
        // Destruction unregisters.
        EXPECT_TRUE(fMgr->GetDispatch()->GetRegistered(voShadowCastMsg::Index()).empty());
    }
}

} // namespace
