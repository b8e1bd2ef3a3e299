// Light animation modifiers writing their controllers into real lights on a
// scene object of the test scene.

#include "NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "support/GameClock.h"
#include "vnMessage/voTimeMsg.h"

#include "vfAnimation/vfAnimationCreatable.h"
#include "voGLight/voGLightCreatable.h"
#include "voGLight/voLightInfo.h"
#include "voInterp/voController.h"
#include "voInterp/voInterpCreatable.h"
#include "voMessage/voAvatarMsgCreatable.h"
#include "voModifier/voModifierCreatable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using scenetest::Rec;

// A controller that holds one point value over 0..len seconds.
voController* PointCtl(float x, float y, float z, float len = 1.f) {
    // Both keys hold the same value, so every time between them gives that value, and the frame of
    // the second key sets the length. The cast drops any fraction of a frame. The caller receives
    // the reference made by new and has to pass it on or release it.
    auto* leaf = new voLeafController;
    leaf->AllocKeys(2, crKeyFrame::kPoint3KeyFrame);
    auto& keys = *leaf->GetKeys<crPoint3Key>();
    keys[0].fValue = crPoint3(x, y, z);
    keys[1].fFrame = static_cast<uint16_t>(len * crKeyFrame::kFramesPerSecond);
    keys[1].fValue = crPoint3(x, y, z);
    return leaf;
}

// A controller that holds one scalar over 0..len seconds.
voController* ScalarCtl(float v, float len = 1.f) {
    // Works like the point version. Tests that check animation lengths pass a longer len, such as
    // 3 or 4 seconds, to make one controller outlast the others.
    auto* leaf = new voLeafController;
    leaf->AllocKeys(2, crKeyFrame::kScalarKeyFrame);
    auto& keys = *leaf->GetKeys<crScalarKey>();
    keys[0].fValue = v;
    keys[1].fFrame = static_cast<uint16_t>(len * crKeyFrame::kFramesPerSecond);
    keys[1].fValue = v;
    return leaf;
}

// Hands a controller made with new to a setter taking its own reference.
template <class Setter>
void Give(Setter set, voController* c) {
    set(c);
    // The setter must run first: it takes its own reference, and only then can the one from new be
    // dropped without destroying the controller.
    c->UnRef(nullptr);
}

class LightModTest : public scenetest::SceneFixture {
protected:
    // A scene object carrying a light of kind L.
    template <class L>
    L* LitObject(const char* name, voSceneObject** soOut) {
        // The light is linked to the object as an interface, which is how a modifier finds it when
        // the object becomes its target. The object is handed back through soOut because tests
        // need both.
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        auto* light = fMgr->AddLoaded<L>(std::string(name) + "Light");
        LinkInterface(so, light);
        *soOut = so;
        return light;
    }

    // Evaluates mod at animation time t (its converter held stopped there).
    static void ApplyAt(voSimpleModifier* mod, float t) {
        // The converter is stopped so that the time set here is the one evaluated, whatever the
        // game clock says. Calling this twice with the same t applies nothing the second time, so
        // a test that expects a new write has to pass another time.
        mod->GetTimeConvert().SetFlags(voAnimTimeConvert::kStopped);
        mod->GetTimeConvert().SetCurrentAnimTime(t, true);
        mod->IEval(test::GameClock::Now(), 0.f, 0);
    }
};

TEST_F(LightModTest, ClassQueriesFollowTheStoredHierarchy) {
    struct Case {
        voCreatable* obj;
        std::vector<uint16_t> answers;
        std::vector<uint16_t> refuses;
    };
    // Each reference takes over the one made by new, and the references outlive the table of raw
    // pointers below.
    crRef<voLightModifier> light(new voLightModifier, crStealRef);
    crRef<voOmniModifier> omni(new voOmniModifier, crStealRef);
    crRef<voSpotModifier> spot(new voSpotModifier, crStealRef);
    crRef<voLtdDirModifier> ltd(new voLtdDirModifier, crStealRef);
    // The part of the hierarchy that all four modifiers share. The light class numbers are written
    // out, so the test fails if a class changes its number.
    const std::vector<uint16_t> chain = {0x72,
                                         voSimpleModifier::Index(),
                                         voModifier::Index(),
                                         voSynchedObject::Index(),
                                         crKeyedObject::Index(),
                                         voReceiver::Index()};
    // The list is taken by value, so adding a number extends a copy and leaves the shared chain as
    // it was for the next case.
    auto with = [&](std::vector<uint16_t> v, uint16_t idx) {
        v.push_back(idx);
        return v;
    };
    // The three derived kinds are siblings: each answers to its own number and to the chain, and
    // refuses the numbers of the other two. The plain light modifier refuses all three.
    const Case cases[] = {
        {light.Get(), chain, {0x73, 0x74, 0x75}},
        {omni.Get(), with(chain, 0x73), {0x74, 0x75}},
        {spot.Get(), with(chain, 0x74), {0x73, 0x75}},
        {ltd.Get(), with(chain, 0x75), {0x73, 0x74}},
    };
    for (const Case& c : cases) {
        for (uint16_t idx : c.answers)
            EXPECT_NE(c.obj->GetInterface(idx), nullptr) << c.obj->ClassName() << " " << idx;
        for (uint16_t idx : c.refuses)
            EXPECT_EQ(c.obj->GetInterface(idx), nullptr) << c.obj->ClassName() << " " << idx;
    }
    // The factory knows them the same way.
    EXPECT_TRUE(voSpotModifier::HasBaseClass(0x72));
    EXPECT_FALSE(voSpotModifier::HasBaseClass(0x73));
}

TEST_F(LightModTest, SpotModifierWritesColoursAttenuationAndHalfConesInRadians) {
    voSceneObject* so = nullptr;
    voSpotLightInfo* light = LitObject<voSpotLightInfo>("Lamp", &so);
    auto* mod = fMgr->AddLoaded<voSpotModifier>("LampMod");
    Give([&](voController* c) { mod->SetColorCtl(c); }, PointCtl(1.f, 0.5f, 0.25f));
    Give([&](voController* c) { mod->SetSpecularCtl(c); }, PointCtl(0.f, 0.f, 0.f));
    Give([&](voController* c) { mod->SetInnerCtl(c); }, ScalarCtl(90.f));
    // The only controller here that lasts 3 seconds, so it decides the longest animation length
    // checked at the end.
    Give([&](voController* c) { mod->SetOuterCtl(c); }, ScalarCtl(120.f, 3.f));
    // Attenuation animates only its linear part; the others keep fInitAtten.
    auto* atten = new voCompoundController;
    // The leaf is passed straight in, without Give, so the compound controller is left with the
    // reference made by new. The X and Z parts have no controller.
    atten->SetYController(ScalarCtl(0.5f));
    Give([&](voController* c) { mod->SetAttenCtl(c); }, atten);
    // The 7 is there to be replaced: the light should end with 1 and 0.25 from here and with 0.5
    // from the Y controller.
    mod->SetInitAtten(crPoint3(1.f, 7.f, 0.25f));
    // White specular turns the property on first, so that finding it off after the black
    // controller has been applied proves the modifier cleared it.
    light->SetSpecular(crColorRGBA(1.f, 1.f, 1.f));
    ASSERT_TRUE(light->GetProperty(voLightInfo::kLPHasSpecular));

    mod->AddTarget(so);
    ASSERT_EQ(mod->GetLight(), light);
    ApplyAt(mod, 0.5f);

    EXPECT_EQ(light->GetDiffuse(), crColorRGBA(1.f, 0.5f, 0.25f, 1.f));
    EXPECT_FALSE(light->GetProperty(voLightInfo::kLPHasSpecular)) << "black specular";
    // The controllers hold full cone angles in degrees and the light takes half angles in radians.
    // 90 degrees becomes 45, or 0.785398, and 120 becomes 60, or 1.047198.
    EXPECT_NEAR(light->GetSpotInner(), 0.785398f, 1e-6f);
    EXPECT_NEAR(light->GetSpotOuter(), 1.047198f, 1e-6f);
    EXPECT_EQ(light->GetConstantAttenuation(), 1.f);
    EXPECT_EQ(light->GetLinearAttenuation(), 0.5f);
    EXPECT_EQ(light->GetQuadraticAttenuation(), 0.25f);

    EXPECT_TRUE(mod->HasAnima());
    // The result is the larger of the argument and the longest controller: 0 gives the outer
    // cone's 3 seconds, while 5 is already longer and comes back unchanged.
    EXPECT_EQ(mod->MaxAnimLength(0.f), 3.f);
    EXPECT_EQ(mod->MaxAnimLength(5.f), 5.f);
    mod->IClearCtls();
    EXPECT_FALSE(mod->HasAnima());
}

TEST_F(LightModTest, TheSameAnimationTimeTwiceAppliesNothing) {
    voSceneObject* so = nullptr;
    voOmniLightInfo* light = LitObject<voOmniLightInfo>("Bulb", &so);
    auto* mod = fMgr->AddLoaded<voOmniModifier>("BulbMod");
    Give([&](voController* c) { mod->SetAmbientCtl(c); }, PointCtl(0.2f, 0.2f, 0.2f));
    mod->AddTarget(so);
    ApplyAt(mod, 0.25f);
    EXPECT_EQ(light->GetAmbient(), crColorRGBA(0.2f, 0.2f, 0.2f, 1.f));
    // Changing the light behind the modifier's back makes a skipped write visible: 0.9 survives
    // the repeated time 0.25, and 0.2 returns once the time moves to 0.5.
    light->SetAmbient(crColorRGBA(0.9f, 0.9f, 0.9f));
    ApplyAt(mod, 0.25f);
    EXPECT_EQ(light->GetAmbient(), crColorRGBA(0.9f, 0.9f, 0.9f)) << "unchanged time";
    ApplyAt(mod, 0.5f);
    EXPECT_EQ(light->GetAmbient(), crColorRGBA(0.2f, 0.2f, 0.2f, 1.f));
}

TEST_F(LightModTest, ALightOfAnotherKindLeavesTheTypedStepsOut) {
    // A spot modifier on a plain point light: colours apply, the cone is
    // skipped. A limited-directional modifier on it applies colours only.
    voSceneObject* so = nullptr;
    voOmniLightInfo* light = LitObject<voOmniLightInfo>("Bulb", &so);
    auto* spot = fMgr->AddLoaded<voSpotModifier>("SpotMod");
    Give([&](voController* c) { spot->SetColorCtl(c); }, PointCtl(0.f, 1.f, 0.f));
    Give([&](voController* c) { spot->SetInnerCtl(c); }, ScalarCtl(45.f));
    spot->AddTarget(so);
    ApplyAt(spot, 0.5f);
    EXPECT_EQ(light->GetDiffuse(), crColorRGBA(0.f, 1.f, 0.f, 1.f));

    // This modifier writes blue over the green left by the spot modifier, so the colour check
    // shows that it ran even though its width has nowhere to go on a point light.
    auto* ltd = fMgr->AddLoaded<voLtdDirModifier>("BoxMod");
    Give([&](voController* c) { ltd->SetColorCtl(c); }, PointCtl(0.f, 0.f, 1.f));
    Give([&](voController* c) { ltd->SetWidthCtl(c); }, ScalarCtl(3.f));
    ltd->AddTarget(so);
    ApplyAt(ltd, 0.5f);
    EXPECT_EQ(light->GetDiffuse(), crColorRGBA(0.f, 0.f, 1.f, 1.f));

    // Removing the target empties the light pointers: nothing more applies.
    spot->RemoveTarget(nullptr);
    // Removal compares the object it is given with the current target, so naming a different one,
    // here null, must leave the light pointer alone.
    EXPECT_EQ(spot->GetLight(), light) << "another object named: the light stays";
    spot->AddTarget(so);
    spot->RemoveTarget(so);
    EXPECT_EQ(spot->GetLight(), nullptr);
}

// The light's page goes while the target stays: the next evaluation of
// each kind of modifier reaches nothing of the light that went.
TEST_F(LightModTest, ALightThatGoesFirstIsNotWrittenAgain) {
    voSceneObject* so = nullptr;
    voSpotLightInfo* light = LitObject<voSpotLightInfo>("Lamp", &so);
    auto* omni = fMgr->AddLoaded<voOmniModifier>("OmniMod");
    auto* spot = fMgr->AddLoaded<voSpotModifier>("SpotMod");
    auto* ltd = fMgr->AddLoaded<voLtdDirModifier>("BoxMod");
    auto* plain = fMgr->AddLoaded<voLightModifier>("PlainMod");
    // One modifier of each kind shares the lamp, all with the same green, so the diffuse check
    // does not depend on which of them wrote last.
    voLightModifier* mods[] = {omni, spot, ltd, plain};
    for (voLightModifier* mod : mods) {
        Give([&](voController* c) { mod->SetColorCtl(c); }, PointCtl(0.f, 1.f, 0.f));
        mod->AddTarget(so);
    }
    // Controllers for the kind-specific steps are set as well, so that evaluation after the light
    // has gone also goes through the typed light pointers and not just the colour step.
    Give([&](voController* c) { omni->SetAttenCtl(c); }, PointCtl(1.f, 2.f, 3.f));
    Give([&](voController* c) { spot->SetInnerCtl(c); }, ScalarCtl(45.f));
    for (voLightModifier* mod : mods)
        ApplyAt(mod, 0.25f);
    EXPECT_EQ(light->GetDiffuse(), crColorRGBA(0.f, 1.f, 0.f, 1.f));

    test::Imp(voKey(light->GetKey()))->UnRegister();
    for (voLightModifier* mod : mods) {
        // The time has to differ from the earlier 0.25. With the same time the evaluation would be
        // skipped and would never come near the light that went.
        ApplyAt(mod, 0.5f);
        EXPECT_EQ(mod->GetLight(), nullptr);
    }
}

TEST_F(LightModTest, RecordsRoundTripAndAStoppedConverterWaitsForACommand) {
    voSceneObject* so = nullptr;
    LitObject<voSpotLightInfo>("Lamp", &so);
    // Written by the modifier's own writer, with a stopped converter.
    auto* source = fMgr->AddLoaded<voSpotModifier>("Source");
    Give([&](voController* c) { source->SetColorCtl(c); }, PointCtl(1.f, 1.f, 1.f));
    Give([&](voController* c) { source->SetOuterCtl(c); }, ScalarCtl(60.f));
    source->SetInitAtten(crPoint3(1.f, 0.f, 0.f));
    // The flag is stored in the record, so the modifier read back from it starts out stopped too.
    source->GetTimeConvert().SetFlags(voAnimTimeConvert::kStopped);
    crRAMStream bytes;
    source->Write(&bytes, fMgr);
    const auto record = test::StreamBytes(bytes);

    // Read back under the same key's place: a fresh object of the same key.
    fMgr->UnloadAll();
    auto* read = new voSpotModifier;
    crRAMStream in;
    in.Write(record.size(), record.data());
    in.Rewind();
    read->Read(&in, fMgr);
    // Reaching the end shows that the reader consumed exactly what the writer produced, with no
    // field missed or read twice.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(read->HasAnima());
    EXPECT_EQ(read->GetInitAtten(), crPoint3(1.f, 0.f, 0.f));
    crRAMStream out;
    read->Write(&out, fMgr);
    EXPECT_EQ(test::Hex(test::StreamBytes(out)), test::Hex(record));
    // A modifier whose converter is stopped does not sign up for evaluation messages on reading,
    // so none are registered.
    EXPECT_EQ(fMgr->GetDispatch()->GetNumRegistered(voEvalMsg::Index()), 0u);

    // A creatable that is not a controller reads as none.
    const voKey key = fMgr->AddKey("Odd", voLightModifier::Index());
    crRAMStream atcBytes;
    voAnimTimeConvert atc;
    atc.SetFlags(voAnimTimeConvert::kStopped);
    atc.Write(&atcBytes, fMgr);
    crRAMStream odd;
    // Everything that comes before the controllers: the key, a zero word and the time converter,
    // whose bytes are written separately first so that they can be placed in raw.
    const auto head = Rec(fMgr).Key(key).U32(0).Raw(test::StreamBytes(atcBytes)).Get();
    odd.Write(head.size(), head.data());
    fMgr->WriteCreatable(&odd, &atc); // the colour slot holds a converter
    fMgr->WriteCreatable(&odd, nullptr);
    fMgr->WriteCreatable(&odd, nullptr);
    odd.Rewind();
    auto* oddMod = new voLightModifier;
    oddMod->Read(&odd, fMgr);
    // The object of the wrong kind is still read in full before it is dropped. Otherwise the
    // stream would be out of step for the two empty slots after it.
    EXPECT_TRUE(odd.AtEnd());
    EXPECT_FALSE(oddMod->HasAnima());
}

TEST_F(LightModTest, DefaultAnimationLoopsOverTheLongestController) {
    auto* mod = fMgr->AddLoaded<voLtdDirModifier>("BoxMod");
    // The depth controller lasts 4 seconds and the colour controller 2, so both the end and the
    // loop end must come out as 4.
    Give([&](voController* c) { mod->SetDepthCtl(c); }, ScalarCtl(2.f, 4.f));
    Give([&](voController* c) { mod->SetColorCtl(c); }, PointCtl(1.f, 1.f, 1.f, 2.f));
    // Stopped beforehand, so that finding it running afterwards shows DefaultAnimation itself
    // started the converter.
    mod->GetTimeConvert().SetFlags(voAnimTimeConvert::kStopped);
    mod->DefaultAnimation();
    const voAnimTimeConvert& atc = mod->GetTimeConvert();
    EXPECT_TRUE(atc.IsLooped());
    EXPECT_FALSE(atc.IsStopped());
    EXPECT_EQ(atc.GetBegin(), 0.f);
    EXPECT_EQ(atc.GetLoopBegin(), 0.f);
    EXPECT_EQ(atc.GetEnd(), 4.f);
    EXPECT_EQ(atc.GetLoopEnd(), 4.f);
}

} // namespace
