// Wave sets: the record and its refusals, the state, references and the render pass.
#include "WaveSetFixture.h"

#include <gtest/gtest.h>

namespace drawtest {
namespace {

// ---- Record and state ----

// The record of a wave set with every optional part; the state's 60 floats
// count up from 1.
Rec Record(test::TestResMgr* mgr, const voKey& key, std::vector<voKey> shores,
           std::vector<voKey> decals, const voKey& env, const voKey* refObj,
           const std::vector<voKey>* buoys) {
    // Builds the bytes in the order the reader expects them, so a change to the wave set's stream
    // layout has to be repeated here.
    Rec r(mgr);
    // The flags come ahead of the optional parts and tell the reader which of them follow. A bit
    // depends on whether a pointer was passed, not on the key behind it, so a null reference key
    // can still be written as present.
    uint32_t flags = 0;
    if (refObj)
        flags |= 1u << voWaveSet7::kHasRefObject;
    if (buoys)
        flags |= 1u << voWaveSet7::kHasBuoys;
    r.Key(key).U32(0).U32(1).U32(flags).F32(12.5f);
    // Each float equals its position in the state, so a getter's expected value names its place in
    // the stream: the water height of 18 is the 18th float.
    for (int i = 1; i <= voFixedWaterState7::kNumFloats; ++i)
        r.F32(float(i));
    r.U32(uint32_t(shores.size()));
    for (const voKey& k : shores)
        r.Key(k);
    r.U32(uint32_t(decals.size()));
    for (const voKey& k : decals)
        r.Key(k);
    // The environment key is written in every record, even when it is null. The reference object
    // and the buoys follow only if their flags are set, in that order.
    r.Key(env);
    if (refObj)
        r.Key(*refObj);
    if (buoys) {
        r.U32(uint32_t(buoys->size()));
        for (const voKey& k : *buoys)
            r.Key(k);
    }
    return r;
}

// Loads a record, checks it through the getters, then writes the object out again and compares all
// bytes. It runs once without the optional parts and once with them.
TEST_F(WaveSetTest, RecordReadsAndWritesBackByteForByte) {
    auto* shore = fMgr->AddLoaded<voSceneObject>("Shore");
    auto* decal = fMgr->AddLoaded<voSceneObject>("Decal");
    auto* buoy = fMgr->AddLoaded<voSceneObject>("Float");
    auto* pole = fMgr->AddLoaded<voSceneObject>("Pole");
    auto* env = fMgr->AddLoaded<voMipmap>("Env");

    struct Case {
        const char* fName;
        bool fOptional;
    };
    for (const Case& c : {Case{"Plain", false}, Case{"Full", true}}) {
        SCOPED_TRACE(c.fName);
        const voKey key = fMgr->AddKey(c.fName, voWaveSet7::Index());
        const voKey pk = pole->GetKey();
        const std::vector<voKey> buoys{buoy->GetKey()};
        // The same shore key is given twice on purpose. If reading dropped the second one, the
        // written count and length would no longer match the record.
        const Rec rec =
            Record(fMgr, key, {shore->GetKey(), shore->GetKey()}, {decal->GetKey()}, env->GetKey(),
                   c.fOptional ? &pk : nullptr, c.fOptional ? &buoys : nullptr);
        // The record must be registered before Load, which makes the object from the class index
        // and reads these bytes into it.
        fMgr->SetRecord(key, rec.Get(), test::TestResMgr::FactoryMaker(voWaveSet7::Index()));
        ASSERT_TRUE(fMgr->Load(key));
        auto* ws = voWaveSet7::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(ws, nullptr);

        // The state settles at the values read, in stream order.
        EXPECT_FLOAT_EQ(ws->GetMaxLen(), 12.5f);
        EXPECT_FLOAT_EQ(ws->GetGeoMaxLength(), 1.f);
        EXPECT_FLOAT_EQ(ws->GetTexAngleDev(), 10.f);
        EXPECT_FLOAT_EQ(ws->GetRippleScale(), 11.f);
        EXPECT_FLOAT_EQ(ws->GetWaterHeight(), 18.f);
        EXPECT_FLOAT_EQ(ws->GetWaterOpacity(), 51.f);
        EXPECT_FLOAT_EQ(ws->GetEnvRadius(), 60.f);
        EXPECT_EQ(ws->GetShores().size(), 2u) << "the same shore twice is kept twice";
        EXPECT_EQ(ws->GetDecals().size(), 1u);
        EXPECT_EQ(ws->GetEnvMap(), env);
        EXPECT_EQ(ws->GetRefObj(), c.fOptional ? pole : nullptr);
        EXPECT_EQ(ws->GetBuoys().size(), c.fOptional ? 1u : 0u);

        crRAMStream out;
        ws->Write(&out, fMgr);
        // Equal bytes mean that the flags, the counts and the order of keys and floats all
        // survived the round trip.
        EXPECT_EQ(test::StreamBytes(out), rec.Get());
    }
}

// A wave set read from its page listens for the frame's messages: an
// evaluation broadcast floats the buoys the record named.
TEST_F(WaveSetTest, ReadWaveSetsFloatTheirBuoysOnEvaluation) {
    // Buoy hands back the physical that records impulses and returns the scene object through this
    // pointer. The record needs the latter's key.
    voSceneObject* obj = nullptr;
    // The record's water lies at height 18.
    BuoyPhysical* phys = Buoy("Float", {0.f, 0.f, 10.f}, {1.f, 2.f, 11.f}, &obj);
    const voKey key = fMgr->AddKey("Read", voWaveSet7::Index());
    const std::vector<voKey> buoys{obj->GetKey()};
    // Passing the address of a null key sets the reference object flag all the same. The reader
    // must therefore consume the null key before it reaches the buoys.
    const voKey none;
    fMgr->SetRecord(key, Record(fMgr, key, {}, {}, voKey(), &none, &buoys).Get(),
                    test::TestResMgr::FactoryMaker(voWaveSet7::Index()));
    ASSERT_TRUE(fMgr->Load(key));
    auto* ws = voWaveSet7::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(ws, nullptr);
    ASSERT_EQ(ws->GetBuoys().size(), 1u);

    // The message is given the addresses of the time and the step, so both locals have to stay
    // alive until it has been sent.
    const double now = crTimer::GetSysSeconds();
    const float step = 0.25f;
    (new voEvalMsg(voKey(), voKey(), &now, &step))->Send();
    ASSERT_EQ(phys->fImpulses.size(), 1u);
    // The box measures 1 x 2 x 1 and lies wholly below the water at 18, so the impulse is the step
    // times its volume, 0.25 * 2 = 0.5. The step stays under the cap of 0.3.
    EXPECT_FLOAT_EQ(phys->fImpulses[0].fZ, 0.25f * 2.f);
    EXPECT_EQ(phys->fSenders[0], key);
}

// Damages a good record in three ways. Each time the load must still give a usable wave set with
// no shores and with its waves made.
TEST_F(WaveSetTest, RecordsWithImpossibleCountsAreRefused) {
    auto* shore = fMgr->AddLoaded<voSceneObject>("Shore");
    // Where the shore count sits in a record without keys: before the
    // decal count and the null map key.
    auto shoreCountAt = [](const std::vector<uint8_t>& b) { return b.size() - 1 - 4 - 4; };

    struct Case {
        const char* fName;
        std::function<void(std::vector<uint8_t>&)> fDamage;
        // Set for the cases that overwrite the shore count. Keys would lengthen the record, and
        // the count could no longer be found at a fixed distance from the end.
        bool fNoKeys;
    };
    const Case cases[] = {
        {"state cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, false},
        {"huge shore count",
         [&](std::vector<uint8_t>& b) {
             const size_t at = shoreCountAt(b);
             // In little-endian order these bytes read 0x77359400, which is 2000000000. The number
             // is still positive as a signed value, so a check for negative counts alone would let
             // it through.
             b[at + 0] = 0x00;
             b[at + 1] = 0x94;
             b[at + 2] = 0x35;
             b[at + 3] = 0x77;
         },
         true},
        {"negative count",
         [&](std::vector<uint8_t>& b) {
             // Four bytes of 0xFF read as -1 when signed and as 4294967295 when unsigned, so the
             // count is refused under either reading only if it is checked before use.
             const size_t at = shoreCountAt(b);
             for (size_t i = 0; i < 4; ++i)
                 b[at + i] = 0xFF;
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        const voKey key = fMgr->AddKey(ST::format("Bad{}", n++), voWaveSet7::Index());
        std::vector<voKey> shores;
        // Only the shortened record names a shore. Its empty list afterwards shows that reading
        // stopped inside the state, ahead of the keys.
        if (!c.fNoKeys)
            shores.push_back(shore->GetKey());
        std::vector<uint8_t> bytes = Record(fMgr, key, shores, {}, voKey(), nullptr, nullptr).Get();
        c.fDamage(bytes);
        fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(voWaveSet7::Index()));
        // Load succeeds even for a damaged record: the object exists, and just the refused part is
        // left out.
        ASSERT_TRUE(fMgr->Load(key));
        auto* ws = voWaveSet7::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(ws, nullptr);
        EXPECT_TRUE(ws->GetShores().empty());
        // Whatever was refused, the waves are set up from the state.
        EXPECT_GT(ws->GetWorldWave(0).fLength, 0.f);
    }
}

TEST_F(WaveSetTest, NewWaveSetHasTheDefaults) {
    EXPECT_FLOAT_EQ(fWater->GetGeoAmpOverLen(), 0.1f);
    EXPECT_FLOAT_EQ(fWater->GetRippleScale(), 25.f);
    EXPECT_FLOAT_EQ(fWater->GetWaterHeight(), -10.f);
    EXPECT_FLOAT_EQ(fWater->GetHeight(), -10.f);
    EXPECT_EQ(fWater->GetWindDir(), crVector3(0.f, 1.f, 0.f));
    // The stored member points against the wind direction that was set, (0, -1) for a wind of (0,
    // 1). The tolerance on y allows for a length that is only close to 1.
    EXPECT_NEAR(fWater->GetWindDirMember().fX, 0.f, 1e-6f);
    EXPECT_NEAR(fWater->GetWindDirMember().fY, -1.f, 0.004f);
    EXPECT_EQ(fWater->GetEnvSize(), 256u) << "no record sets the map's edge";
    EXPECT_EQ(fWater->IShoreRef(), 22);
    EXPECT_EQ(fWater->IDecalRef(), 23);
    EXPECT_FLOAT_EQ(fWater->GetWindDep(3).fWindSpeed, 15.f);
    // A value of -1 means that no geometric wave is being replaced. The countdown of 30 seconds
    // runs before the first one starts.
    EXPECT_EQ(fWater->GetTransistor(), -1);
    EXPECT_FLOAT_EQ(fWater->GetTransCountDown(), 30.f);
    EXPECT_EQ(fWater->GetTrialUpdate(), 0u);

    // The factory makes the concrete kind only; both answer for the base.
    crRef<voCreatable> made(voFactory::Create(voWaveSet7::Index()), crStealRef);
    ASSERT_NE(voWaveSet7::ConvertNoRef(made.Get()), nullptr);
    EXPECT_STREQ(made->ClassName(), "voWaveSet7");
    // The base class is registered but cannot be created on its own, so the factory gives null.
    // The loop below shows that the concrete object still answers for it and for its other bases.
    EXPECT_EQ(voFactory::Create(voWaveSetBase::Index()), nullptr);
    for (uint16_t idx : {voWaveSetBase::Index(), voMultiModifier::Index(), voModifier::Index(),
                         voSynchedObject::Index(), crKeyedObject::Index(), uint16_t(voReceiverIDX)})
        EXPECT_NE(made->GetInterface(idx), nullptr) << idx;

    // The waves are made from the state: geometric lengths between 3 and 8,
    // texture waves whole-numbered and longest last.
    for (uint32_t i = 0; i < voWaveSet7::kNumWaves; ++i) {
        const voWorldWave7& w = fWater->GetWorldWave(i);
        EXPECT_GE(w.fLength, 3.f);
        EXPECT_LE(w.fLength, 8.f);
        EXPECT_FLOAT_EQ(w.fFreq, kTwoPi / w.fLength);
    }
    // Whole-number entries let the wave pattern repeat exactly when a texture coordinate grows by
    // 1, so the texture tiles without a seam. The phase is counted in turns, hence the range from
    // 0 up to but not including 1.
    for (uint32_t i = 0; i < voWaveSet7::kNumTexWaves; ++i) {
        const auto& t = fWater->GetTexWave(i);
        EXPECT_EQ(t.fRotScale00, std::round(t.fRotScale00));
        EXPECT_EQ(t.fRotScale01, std::round(t.fRotScale01));
        EXPECT_GE(t.fPhase, 0.f);
        EXPECT_LT(t.fPhase, 1.f);
    }
    EXPECT_LT(fWater->GetTexWave(0).fLen, fWater->GetTexWave(15).fLen);
}

TEST_F(WaveSetTest, TimedSettersBlendFromWhereTheValueIsNow) {
    test::GameClock clock;
    fWater->SetWaterHeight(5.f);
    EXPECT_FLOAT_EQ(fWater->GetWaterHeight(), 5.f) << "no duration: at once";

    // From 5 to 15 over two seconds, so one second in the value is halfway at 10.
    fWater->SetWaterHeight(15.f, 2.f);
    clock.Advance(1.0);
    EXPECT_FLOAT_EQ(fWater->GetWaterHeight(), 10.f);
    // A second call mid-blend starts from the blended value.
    fWater->SetWaterHeight(30.f, 2.f);
    // The new blend runs from 10 to 30, so the value must not jump at the call. It then passes 20
    // after one second and reaches 30 after two.
    EXPECT_FLOAT_EQ(fWater->GetWaterHeight(), 10.f);
    clock.Advance(1.0);
    EXPECT_FLOAT_EQ(fWater->GetWaterHeight(), 20.f);
    clock.Advance(1.0);
    // Compared without tolerance, since the end of a blend has to give the goal itself and not a
    // rounded sum. The later check shows that it does not run on past it.
    EXPECT_EQ(fWater->GetWaterHeight(), 30.f) << "the goal exactly";
    clock.Advance(5.0);
    EXPECT_EQ(fWater->GetWaterHeight(), 30.f);

    // A component setter changes only its component.
    fWater->SetWaterTint(crColorRGBA(1.f, 1.f, 1.f, 1.f), 2.f);
    clock.Advance(1.0);
    const crColorRGBA mid = fWater->GetWaterTint();
    // Halfway to 1 the red value is 0.55, which puts the default at 0.1.
    EXPECT_FLOAT_EQ(mid.r, 0.55f);
    // Setting the opacity in the middle of the tint's blend stops the other three components where
    // they are. They keep their halfway values a second later, while alpha goes from 1 towards 0.5
    // and is at 0.75.
    fWater->SetWaterOpacity(0.5f, 2.f);
    clock.Advance(1.0);
    const crColorRGBA tint = fWater->GetWaterTint();
    EXPECT_FLOAT_EQ(tint.r, mid.r);
    EXPECT_FLOAT_EQ(tint.g, mid.g);
    EXPECT_FLOAT_EQ(tint.b, mid.b);
    EXPECT_FLOAT_EQ(tint.a, 0.75f);

    fWater->SetReflFalloff(9.f);
    // The reflection falloff is the middle component. The 4 and 6 beside it are the defaults and
    // must not change.
    EXPECT_EQ(fWater->GetDepthFalloff(), crVector3(4.f, 9.f, 6.f));
    fWater->SetSpecularEnd(77.f);
    EXPECT_FLOAT_EQ(fWater->GetSpecularEnd(), 77.f);
    EXPECT_FLOAT_EQ(fWater->GetSpecularStart(), 50.f);
}

// Sends references of each kind and checks the list or slot they land in. Shores may repeat, while
// buoys and decal managers are held once.
TEST_F(WaveSetTest, ReferencesFillAndEmptyTheLists) {
    auto* shore = fMgr->AddLoaded<voSceneObject>("Shore");
    auto* buoy = fMgr->AddLoaded<voSceneObject>("Float");
    auto* shader = fMgr->AddLoaded<voShader>("Shader");
    auto* mip = fMgr->AddLoaded<voMipmap>("Mip");

    Ref(shore, voWaveSet7::kRefShore);
    Ref(shore, voWaveSet7::kRefShore);
    EXPECT_EQ(fWater->GetShores().size(), 2u);
    // One removal takes away one entry, not all entries that name the same shore.
    Ref(shore, voWaveSet7::kRefShore, voRefMsg::kOnRemove);
    EXPECT_EQ(fWater->GetShores().size(), 1u);

    Ref(buoy, voWaveSet7::kRefBuoy);
    Ref(buoy, voWaveSet7::kRefBuoy);
    EXPECT_EQ(fWater->GetBuoys().size(), 1u) << "a buoy is listed once";
    // AddBuoy and RemoveBuoy work by key and have to act on the same list that the reference
    // messages fill.
    fWater->RemoveBuoy(buoy->GetKey());
    EXPECT_TRUE(fWater->GetBuoys().empty());
    fWater->AddBuoy(buoy->GetKey());
    EXPECT_EQ(fWater->GetBuoys().size(), 1u);

    // Decal managers, each once; other objects are not taken for one.
    auto* ripples = fMgr->AddLoaded<voDynaRippleMgr>("Ripples");
    Ref(ripples, voWaveSet7::kRefDynaDecalMgr);
    Ref(ripples, voWaveSet7::kRefDynaDecalMgr);
    Ref(shore, voWaveSet7::kRefDynaDecalMgr);
    ASSERT_EQ(fWater->GetDecalMgrs().size(), 1u);
    EXPECT_EQ(fWater->GetDecalMgrs()[0], ripples);
    Ref(ripples, voWaveSet7::kRefDynaDecalMgr, voRefMsg::kOnRemove);
    EXPECT_TRUE(fWater->GetDecalMgrs().empty());

    // The last argument chooses the slot within the group of bump shaders.
    Ref(shader, voWaveSet7::kRefBumpPShader, voRefMsg::kOnRequest, 2);
    EXPECT_EQ(fWater->GetBumpPShader(2), shader);
    Ref(shader, voWaveSet7::kRefBumpPShader, voRefMsg::kOnRequest, 9); // no such slot
    Ref(mip, voWaveSet7::kRefRipVShader);
    EXPECT_EQ(fWater->GetRipVShader(), nullptr) << "the wrong class is stored as null";
    Ref(mip, voWaveSet7::kRefCosineLUT);
    EXPECT_EQ(fWater->GetCosineLUT(), mip);
    // A removal clears the slot whatever it names.
    Ref(shader, voWaveSet7::kRefCosineLUT, voRefMsg::kOnDestroy);
    EXPECT_EQ(fWater->GetCosineLUT(), nullptr);
}

// ---- Render pass ----

TEST_F(WaveSetTest, RenderPassStepsAreCappedAndTheFirstUsesTheFrameDelta) {
    test::GameClock clock;
    // The length is read before any frame, because the expected speed and amplitude are both
    // worked out from it.
    const float len = fWater->GetWorldWave(1).fLength;
    // The test uses the same approximate inverse square root as the expected result needs. An
    // exact root would differ by more than the 1e-5 allowed below.
    const float speed = crFastMath::InvSqrtAppr(len / 188.49556f);

    // There is no earlier pass to measure from, so this one advances by the frame's own step of
    // 0.25.
    Frame(clock, 0.25);
    EXPECT_NEAR(fWater->GetWorldWave(1).fPhase, 0.25f * speed, 1e-5f);
    EXPECT_EQ(fWater->GetLastTime(), test::GameClock::Now());

    Frame(clock, 0.5);
    EXPECT_NEAR(fWater->GetWorldWave(1).fPhase, (0.25f + 0.3f) * speed, 1e-5f)
        << "half a second advances 0.3";
    EXPECT_FLOAT_EQ(fWater->GetWorldWave(1).fAmplitude, len * 0.1f * 0.25f);

    // Out of view nothing moves, and the next pass sees the gap, capped.
    fPipe.fVisible = false;
    // The hidden frame leaves both the phase and the time of the last pass alone. The next visible
    // one therefore sees 0.5 + 0.25 = 0.75 seconds, which the cap cuts to 0.3, making 0.85 in all.
    Frame(clock, 0.5);
    EXPECT_NEAR(fWater->GetWorldWave(1).fPhase, 0.55f * speed, 1e-5f);
    fPipe.fVisible = true;
    Frame(clock, 0.25);
    EXPECT_NEAR(fWater->GetWorldWave(1).fPhase, 0.85f * speed, 1e-5f);
}

TEST_F(WaveSetTest, TexturePhasesWrapByTruncation) {
    test::GameClock clock;
    // Both waves are taken by reference, so the values written here go straight into the wave set.
    auto& slow = fWater->GetTexWave(3);
    slow.fLen = 1e12f; // barely moves
    // A negative start tells truncation from rounding down. Cutting off the whole part of -1.2
    // leaves -0.2, where rounding down would give 0.8.
    slow.fPhase = -1.2f;
    auto& fast = fWater->GetTexWave(4);
    const float before = fast.fPhase;
    // The frame of 0.5 counts as 0.3, and texture waves run at a third of the speed formula. The
    // step is subtracted, so phases move downwards.
    const float step = 0.3f / 3.f * crFastMath::InvSqrtAppr(fast.fLen / 188.49556f);
    Frame(clock, 0.5);
    EXPECT_NEAR(slow.fPhase, -0.2f, 1e-5f);
    EXPECT_NEAR(fast.fPhase, (before - step) - std::trunc(before - step), 1e-5f);
}

TEST_F(WaveSetTest, GeometricReplacementFadesOutAndInAgain) {
    test::GameClock clock;
    // Wave 0 fades out after the first 30 seconds.
    fWater->SetTransCountDown(0.1f);
    Frame(clock, 0.25);
    EXPECT_EQ(fWater->GetTransistor(), 0);
    EXPECT_FLOAT_EQ(fWater->GetTransDel(), -0.5f);
    // Texture waves are replaced from the first pass on, one after another.
    EXPECT_EQ(fWater->GetTexTrans(), 1);
    EXPECT_FLOAT_EQ(fWater->GetTexTransDel(), -4.f);

    // A step that overshoots zero turns round within the same pass.
    fWater->SetFreqMod(0, 0.1f);
    Frame(clock, 0.5);
    EXPECT_FLOAT_EQ(fWater->GetFreqMod(0), 0.15f);
    EXPECT_FLOAT_EQ(fWater->GetTransDel(), 0.5f);
    const voWorldWave7& w = fWater->GetWorldWave(0);
    EXPECT_NEAR(w.fPhase, 0.3f * crFastMath::InvSqrtAppr(w.fLength / 188.49556f), 1e-5f)
        << "the fresh wave starts from phase 0";
    // The fade factor of 0.15 scales the amplitude, so the replaced wave rises gradually and does
    // not pop in at full height.
    EXPECT_FLOAT_EQ(w.fAmplitude, 0.15f * w.fLength * 0.1f * 0.25f);

    // Fully in again: the next wave waits 2 s.
    fWater->SetFreqMod(0, 0.9f);
    Frame(clock, 0.5);
    EXPECT_EQ(fWater->GetFreqMod(0), 1.f);
    EXPECT_EQ(fWater->GetTransDel(), 0.f);
    EXPECT_FLOAT_EQ(fWater->GetTransCountDown(), 2.f);
}

TEST_F(WaveSetTest, BuoysBelowTheWaterArePushedUp) {
    Calm();
    // The box is 2 x 3 x 1, a volume of 6, with its top at -12 and the water at -10.
    BuoyPhysical* under = Buoy("Under", {0.f, 0.f, -13.f}, {2.f, 3.f, -12.f});
    BuoyPhysical* above = Buoy("Above", {5.f, 5.f, -9.f}, {6.f, 6.f, -8.f});
    // The box has a volume of 4 and reaches from half a unit below the water to half a unit above
    // it.
    BuoyPhysical* half = Buoy("Half", {-4.f, -4.f, -10.5f}, {-2.f, -2.f, -9.5f});

    fWater->IOnEval(0.5f);

    EXPECT_TRUE(above->fImpulses.empty());
    EXPECT_TRUE(above->fDamps.empty());

    // Wholly under: the whole box volume, over the capped step of 0.3 s.
    ASSERT_EQ(under->fImpulses.size(), 1u);
    EXPECT_EQ(under->fImpulses[0].fX, 0.f);
    EXPECT_EQ(under->fImpulses[0].fY, 0.f);
    // The step of 0.5 is capped, so the impulse is 0.3 * 6 = 1.8. It points straight up, as the
    // zero x and y above show.
    EXPECT_FLOAT_EQ(under->fImpulses[0].fZ, 0.3f * 6.f);
    EXPECT_EQ(under->fSenders[0], fWaterKey);
    ASSERT_EQ(under->fDamps.size(), 1u);
    EXPECT_FLOAT_EQ(under->fDamps[0], 0.2f);

    // Half under: half the volume (within the approximate normal's error).
    ASSERT_EQ(half->fImpulses.size(), 1u);
    EXPECT_NEAR(half->fImpulses[0].fZ, 0.3f * 4.f * 0.5f, 0.01f);
    ASSERT_EQ(half->fDamps.size(), 1u);
    // Damping depends on how deep the buoy lies: 0.2 when it is wholly under, 0.15 when half of it
    // is, and no call at all above the water.
    EXPECT_NEAR(half->fDamps[0], 0.15f, 0.001f);

    // Without a physical a buoy is passed over.
    auto* bare = Object("Bare", {0.f, 0.f, -13.f}, {1.f, 1.f, -12.f});
    Ref(bare, voWaveSet7::kRefBuoy);
    // A step of 0.1 is below the cap and used as it is. The buoy without a physical must not keep
    // the others from their impulses.
    fWater->IOnEval(0.1f);
    EXPECT_EQ(under->fImpulses.size(), 2u);
    EXPECT_FLOAT_EQ(under->fImpulses[1].fZ, 0.1f * 6.f);
}

} // namespace
} // namespace drawtest
