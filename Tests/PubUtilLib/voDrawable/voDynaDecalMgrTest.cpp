// The decal manager: its record, the ageing and removal of decals from
// their auxiliary spans, letting go of drawables, the edge-triggered
// notices, wetness from enable messages, reference messages, the choice of
// decal material and the particle bursts at hit points.
#include "DecalTestSupport.h"

#include "CoreLib/crStream.h"
#include "crGDeviceRef.h"
#include "crGMatState.h"
#include "support/GameClock.h"
#include "support/RecordBytes.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voDrawable/voDynaFootMgr.h"
#include "voDrawable/voGBufferGroup.h"
#include "voDrawable/voSpan.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voDynaDecalEnableMsg.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voShader.h"

#include <cmath>
#include <iterator>

namespace decaltest {
namespace {

struct Rec : test::BasicKeyedBytes<Rec> {
    using BasicKeyedBytes::BasicKeyedBytes;
};

class DecalMgrTest : public DecalFixture {
protected:
    void SetUp() override {
        DecalFixture::SetUp();
        fGround = MakeGround("Ground");
        fDecalMgr = fMgr->AddLoaded<SplotMgr>("Decals");
        fDecalMgr->AddTarget(fGround);
        fDecalMgr->SetTiming(1.f, 4.f, 5.f);
    }
    // Cuts a box u x v wide, 1 deep, at time t, centred inside one ground
    // triangle (off the grid's diagonals, so one triangle holds the centre).
    bool Cut(float u, float v, double t, voSceneObject* target = nullptr) {
        PlaceBox(fDecalMgr, crPoint3(0.3f, 0.1f, 0.f), u, v, 1.f);
        return fDecalMgr->ICutoutObject(target ? target : fGround, t);
    }
    voSpan* GroundSpan() const { return fDrawables[0]->GetSpan(0); }

    voSceneObject* fGround = nullptr;
    SplotMgr* fDecalMgr = nullptr;
};

// ---- Record ------------------------------------------------------------------------------

TEST_F(DecalMgrTest, RecordRoundTrips) {
    auto* mgr = fMgr->AddLoaded<voDynaFootMgr>("Foot");
    auto* pre = fMgr->AddLoaded<crGMaterial>("Pre");
    auto* rt = fMgr->AddLoaded<crGMaterial>("RT");
    auto* party = fMgr->AddLoaded<voSceneObject>("Party");
    auto* notify = fMgr->AddLoaded<test::RecordingReceiver>("Notify");
    mgr->SetMaterials(pre, rt);
    mgr->AddTarget(fGround);
    voGenRefMsg partyRef(mgr->GetKey(), voRefMsg::kOnCreate, 0, voDynaDecalMgr::kRefPartyObject);
    partyRef.SetRef(party);
    mgr->MsgReceive(&partyRef);
    mgr->AddNotify(notify->GetKey());
    mgr->SetMaxNumVerts(500);
    mgr->SetMaxNumIdx(600);
    mgr->SetWaitOnEnable(true);
    mgr->SetIntensity(0.75f);
    mgr->SetWetLength(10.f);
    mgr->SetTiming(1.f, 2.f, 3.f);
    mgr->SetScale(crVector3(1.f, 2.f, 3.f));
    mgr->SetPartyTime(4.f);
    crRAMStream out;
    mgr->Write(&out, fMgr);

    // The record names the original's key; load it again under a copy's.
    const voKey key = fMgr->AddKey("Copy", voDynaFootMgr::Index());
    crRAMStream head, copyHead;
    fMgr->WriteKey(&head, mgr->GetKey());
    fMgr->WriteKey(&copyHead, key);
    std::vector<uint8_t> bytes(copyHead.GetData(), copyHead.GetData() + copyHead.GetEOF());
    bytes.insert(bytes.end(), out.GetData() + head.GetEOF(), out.GetData() + out.GetEOF());
    fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(voDynaFootMgr::Index()));
    ASSERT_TRUE(fMgr->Load(key));
    auto* copy = voDynaFootMgr::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMatPreShade(), pre);
    EXPECT_EQ(copy->GetMatRTShade(), rt);
    EXPECT_EQ(copy->GetTargets(), std::vector<voSceneObject*>{fGround});
    EXPECT_EQ(copy->GetPartyObjects(), std::vector<voSceneObject*>{party});
    EXPECT_EQ(copy->GetNotifies(), std::vector<voKey>{notify->GetKey()});
    EXPECT_EQ(copy->GetInitAtten(), 0.75f);
    EXPECT_TRUE(copy->GetPartIDs().empty()) << "a new foot manager follows no parts";

    crRAMStream again;
    copy->Write(&again, fMgr);
    ASSERT_EQ(again.GetEOF(), out.GetEOF());
    EXPECT_TRUE(std::equal(again.GetData() + copyHead.GetEOF(), again.GetData() + again.GetEOF(),
                           out.GetData() + head.GetEOF()));
}

TEST_F(DecalMgrTest, RecordsWithCountsBeyondTheirBytesAreRefused) {
    struct Case {
        const char* fWhat;
        uint32_t fTargets, fParty, fNotifies;
    };
    for (const Case& c : {Case{"targets", 0x40000000, 0, 0}, Case{"party", 0, 0xFFFFFFFF, 0},
                          Case{"notifies", 0, 0, 0x10000000}}) {
        SCOPED_TRACE(c.fWhat);
        const voKey key = fMgr->AddKey(ST::format("Bad{}", c.fWhat), voDynaFootMgr::Index());
        Rec r(fMgr);
        r.Key(key).U32(0).Key(voKey()).Key(voKey()).U32(c.fTargets).U32(c.fParty);
        if (c.fNotifies) {
            r.U32(7).U32(8).U32(0);
            for (int i = 0; i < 12; ++i)
                r.F32(1.f);
            r.U32(c.fNotifies);
        }
        fMgr->SetRecord(key, r.Get(), test::TestResMgr::FactoryMaker(voDynaFootMgr::Index()));
        ASSERT_TRUE(fMgr->Load(key));
        auto* mgr = voDynaFootMgr::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(mgr, nullptr);
        EXPECT_TRUE(mgr->GetTargets().empty());
        EXPECT_TRUE(mgr->GetNotifies().empty());
    }
    // Cut short inside the settings: the defaults stay.
    const voKey key = fMgr->AddKey("Short", voDynaFootMgr::Index());
    Rec r(fMgr);
    r.Key(key).U32(0).Key(voKey()).Key(voKey()).U32(0).U32(0).U32(5);
    fMgr->SetRecord(key, r.Get(), test::TestResMgr::FactoryMaker(voDynaFootMgr::Index()));
    ASSERT_TRUE(fMgr->Load(key));
    auto* mgr = voDynaFootMgr::ConvertNoRef(key->ObjectIsLoaded());
    EXPECT_EQ(mgr->GetMaxNumVerts(), 1000u);
    EXPECT_EQ(mgr->GetLifeSpan(), 30.f);
}

// ---- Ageing ------------------------------------------------------------------------------

TEST_F(DecalMgrTest, DecalsDieOldestFirstAndTheirSpanGivesUpItsFront) {
    // A big decal makes the auxiliary span; once it has died, smaller ones
    // share the emptied span.
    ASSERT_TRUE(Cut(3.f, 3.f, 0.0));
    ASSERT_EQ(fDecalMgr->GetAuxSpans().size(), 1u);
    voAuxSpan* aux = fDecalMgr->GetAuxSpans()[0].get();
    EXPECT_EQ(GroundSpan()->fAuxSpans, std::vector<voAuxSpan*>{aux});
    fDecalMgr->IAgeDecals(5.0);
    EXPECT_TRUE(fDecalMgr->GetDecals().empty());
    EXPECT_TRUE(GroundSpan()->fAuxSpans.empty()) << "an emptied span is taken off";
    EXPECT_EQ(aux->fDrawable, nullptr);
    EXPECT_EQ(aux->fVStartIdx, aux->fVBufferInit);
    EXPECT_EQ(aux->fIStartIdx, aux->fIBufferInit);

    ASSERT_TRUE(Cut(1.f, 1.f, 10.0));
    ASSERT_TRUE(Cut(0.6f, 0.6f, 11.0));
    ASSERT_EQ(fDecalMgr->GetAuxSpans().size(), 1u) << "both fit the freed span";
    ASSERT_EQ(fDecalMgr->GetDecals().size(), 2u);
    EXPECT_EQ(aux->fDrawable, fDrawables[0]);
    const voDynaDecal& first = *fDecalMgr->GetDecals()[0];
    const voDynaDecal& second = *fDecalMgr->GetDecals()[1];
    const uint32_t n1 = first.fNumVerts, i1 = first.fNumIdx, n2 = second.fNumVerts;
    EXPECT_EQ(second.fStartVtx, aux->fVBufferInit + n1);
    EXPECT_EQ(aux->fVLength, n1 + n2);

    // Ramp 1, decay 4, life 5: the first dies at 15, the second at 16.
    fDecalMgr->IAgeDecals(14.9);
    EXPECT_EQ(fDecalMgr->GetDecals().size(), 2u);
    fDecalMgr->IAgeDecals(15.0);
    ASSERT_EQ(fDecalMgr->GetDecals().size(), 1u);
    EXPECT_EQ(aux->fVStartIdx, aux->fVBufferInit + n1);
    EXPECT_EQ(aux->fVLength, n2);
    EXPECT_EQ(aux->fIStartIdx, aux->fIBufferInit + i1);
    EXPECT_EQ(aux->fGroup->GetVertBufferStart(aux->fVBufferIdx), aux->fVStartIdx);
    EXPECT_EQ(aux->fGroup->GetIndexBufferStart(aux->fIBufferIdx), aux->fIStartIdx);
    EXPECT_EQ(GroundSpan()->fAuxSpans.size(), 1u);
    fDecalMgr->IAgeDecals(16.0);
    EXPECT_TRUE(fDecalMgr->GetDecals().empty());
    EXPECT_EQ(aux->fVStartIdx, aux->fVBufferInit);
    EXPECT_TRUE(GroundSpan()->fAuxSpans.empty());
}

TEST_F(DecalMgrTest, EvaluationAgesWithTheGameClock) {
    test::GameClock clock;
    ASSERT_TRUE(Cut(1.f, 1.f, clock.Now()));
    const voDynaDecal& d = *fDecalMgr->GetDecals()[0];
    clock.Advance(0.5);
    voEvalMsg eval;
    fDecalMgr->MsgReceive(&eval);
    ASSERT_EQ(fDecalMgr->GetDecals().size(), 1u);
    // Half way up the ramp: the second channel's x holds half the opacity.
    const crPoint3& o = fDecalMgr->GetAuxSpans()[0]->fOrigUVW[0];
    EXPECT_NEAR(d.fVtxBase[0].fUVW[1].fX, 0.5f * o.fZ, 1e-3f);
    clock.Advance(4.6);
    fDecalMgr->MsgReceive(&eval);
    EXPECT_TRUE(fDecalMgr->GetDecals().empty());
}

// The manager ages its plain prints from a table of its own. A print aged
// that way must end as its own Age leaves a twin of it: in each way a print
// carries its attenuation, through every phase of its life, writing nothing
// on the second call of its steady phase and dying when the twin does.
TEST_F(DecalMgrTest, PrintsAgeAsTheirOwnAgeWouldAgeThem) {
    auto* pre = fMgr->AddLoaded<crGMaterial>("Pre");
    auto* rt = fMgr->AddLoaded<crGMaterial>("RT");
    auto* layer = voLayer::ConvertNoRef(rt->MakeBaseLayer());
    ASSERT_NE(layer, nullptr);
    fDecalMgr->SetMaterials(pre, rt);
    voSceneObject* lit =
        MakeTarget("Lit", {{MakeGrid(8, 8.f, crPoint3(-4.f, -4.f, 0.f), 0, 1, {0.f, 0.f, 1.f},
                                     voGeometrySpan::kLiteVtxNonPreshaded)}});
    fDecalMgr->AddTarget(lit);

    struct Case {
        const char* fWhat;
        uint32_t fMisc;
        voSceneObject* fTarget;
        float fIntensity; // beyond 1, the colour bytes are held at their end
        uint32_t fDecalFlag, fAuxFlag;
    };
    const Case cases[] = {
        {"second channel", 0, fGround, 1.f, 0, 0},
        {"grey colour", crGMatState::kMiscBumpChans, fGround, 0.7f, voDynaDecal::kAttenColor, 0},
        {"diffuse alpha", 0, lit, 2.f, 0, voAuxSpan::kRTLit},
    };
    // Ramp 1, decay 4, life 5.
    const double times[] = {0.25, 0.5, 0.5, 1.0, 2.0, 3.5, 4.0, 4.25, 4.75, 4.99, 5.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        layer->SetMiscFlags(c.fMisc);
        fDecalMgr->SetIntensity(c.fIntensity);
        ASSERT_TRUE(Cut(1.f, 1.f, 0.0, c.fTarget));
        ASSERT_EQ(fDecalMgr->GetDecals().size(), 1u);
        voDynaDecal& d = *fDecalMgr->GetDecals()[0];
        ASSERT_EQ(d.fFlags & voDynaDecal::kAttenColor, c.fDecalFlag);
        ASSERT_EQ(d.fAuxSpan->fFlags & voAuxSpan::kRTLit, c.fAuxFlag);

        std::vector<voDecalVtxFormat> twinVerts(d.fVtxBase, d.fVtxBase + d.fNumVerts);
        voDynaSplot twin;
        twin.fStartVtx = d.fStartVtx;
        twin.fNumVerts = d.fNumVerts;
        twin.fStartIdx = d.fStartIdx;
        twin.fNumIdx = d.fNumIdx;
        twin.fBirth = d.fBirth;
        twin.fInitAtten = d.fInitAtten;
        twin.fFlags = d.fFlags;
        twin.fAuxSpan = d.fAuxSpan;
        twin.fVtxBase = twinVerts.data();

        uint32_t step = 0;
        for (double t : times) {
            SCOPED_TRACE(t);
            // Both sides start from the same marks, so a vertex left alone
            // on one side and written on the other shows.
            ++step;
            for (uint32_t i = 0; i < twin.fNumVerts; ++i) {
                for (voDecalVtxFormat* v : {&d.fVtxBase[i], &twinVerts[i]}) {
                    v->fDiffuse = 0x00A0B0C0u + step;
                    v->fUVW[1].fX = -float(step);
                }
            }
            const bool twinDead = twin.Age(t, 1.f, 4.f, 5.f);
            fDecalMgr->IAgeDecals(t);
            ASSERT_EQ(fDecalMgr->GetDecals().empty(), twinDead);
            if (twinDead)
                break;
            EXPECT_EQ(d.fFlags, twin.fFlags);
            for (uint32_t i = 0; i < twin.fNumVerts; ++i) {
                EXPECT_EQ(d.fVtxBase[i].fDiffuse, twinVerts[i].fDiffuse) << "vertex " << i;
                EXPECT_EQ(d.fVtxBase[i].fUVW[1].fX, twinVerts[i].fUVW[1].fX) << "vertex " << i;
            }
        }
        EXPECT_TRUE(fDecalMgr->GetDecals().empty());
    }
    layer->SetMiscFlags(0);
}

// Deaths one at a time and several in one call, and prints cut after them
// into the room the dead left, with every survivor still fading from its
// own vertices and base opacities after each call.
TEST_F(DecalMgrTest, DeathsKeepTheSurvivorsAgeing) {
    // Ground of five slopes, so that prints on different slopes have base
    // opacities of their own and a print that read another's would show.
    std::vector<voSceneObject*> slopes;
    for (int k = 0; k < 5; ++k) {
        const float c = 1.f - 0.1f * float(k);
        slopes.push_back(MakeTarget("Slope" + std::to_string(k),
                                    {{MakeGrid(8, 8.f, crPoint3(-4.f, -4.f, 0.f), 0, 1,
                                               {0.f, std::sqrt(1.f - c * c), c})}}));
        fDecalMgr->AddTarget(slopes.back());
    }
    struct Made {
        const voDynaDecal* fDecal;
        double fBirth;
    };
    std::vector<Made> made;
    auto cut = [&](int slope, double t) {
        ASSERT_TRUE(Cut(1.f + 0.1f * float(slope), 1.f, t, slopes[size_t(slope)]));
        made.push_back({fDecalMgr->GetDecals().back().get(), t});
    };
    const double births[] = {0.0, 0.5, 2.0, 2.2, 2.4};
    for (int k = 0; k < 5; ++k)
        cut(k, births[k]);
    for (size_t k = 1; k < made.size(); ++k) {
        ASSERT_NE(made[k].fDecal->fAuxSpan->fOrigUVW[0].fZ,
                  made[k - 1].fDecal->fAuxSpan->fOrigUVW[0].fZ);
    }

    // Ramp 1, decay 4, life 5; in the steady phase the full opacity stays
    // from the phase's first call.
    const struct {
        double fNow;
        int fCutAfter; // the prints cut after this call, on slopes 0 up to it
    } cases[] = {
        {4.7, -1}, {5.2, -1}, {7.1, 2}, {7.3, -1}, {7.35, -1}, {11.5, -1}, {12.5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fNow);
        fDecalMgr->IAgeDecals(c.fNow);
        std::vector<const voDynaDecal*> alive;
        for (const Made& m : made) {
            if (c.fNow - m.fBirth < 5.0)
                alive.push_back(m.fDecal);
        }
        const auto& decals = fDecalMgr->GetDecals();
        ASSERT_EQ(decals.size(), alive.size());
        for (size_t k = 0; k < decals.size(); ++k) {
            const voDynaDecal& d = *decals[k];
            ASSERT_EQ(&d, alive[k]);
            const float age = float(c.fNow - d.fBirth);
            const float atten = age < 1.f ? age : age > 4.f ? 5.f - age : 1.f;
            const voAuxSpan& aux = *d.fAuxSpan;
            for (uint32_t i = 0; i < d.fNumVerts; ++i) {
                const crPoint3& o = aux.fOrigUVW[d.fStartVtx - aux.fVBufferInit + i];
                EXPECT_NEAR(d.fVtxBase[i].fUVW[1].fX, atten * o.fZ, 1e-5f)
                    << "decal " << k << " vertex " << i;
            }
        }
        for (int k = 0; k <= c.fCutAfter; ++k)
            cut(k, c.fNow);
    }
    EXPECT_TRUE(fDecalMgr->GetDecals().empty());
}

TEST_F(DecalMgrTest, AgeingMarksTheDeviceCopyOfEverySpanThatHoldsDecals) {
    voSceneObject* other = MakeGround("Other");
    fDecalMgr->AddTarget(other);
    ASSERT_TRUE(Cut(1.f, 1.f, 0.0));        // span 0, dies at 5
    ASSERT_TRUE(Cut(1.f, 1.f, 2.0));        // span 1
    ASSERT_TRUE(Cut(1.f, 1.f, 2.0, other)); // span 2, its target removed below
    const auto& spans = fDecalMgr->GetAuxSpans();
    ASSERT_EQ(spans.size(), 3u);
    std::vector<crRef<crGDeviceRef>> refs;
    for (const auto& aux : spans) {
        refs.emplace_back(new crGDeviceRef, crStealRef);
        aux->fGroup->SetVertexBufferRef(aux->fVBufferIdx, refs.back().Get());
    }
    voGenRefMsg remove(fDecalMgr->GetKey(), voRefMsg::kOnRemove, 0, voDynaDecalMgr::kRefTarget);
    remove.SetRef(other);
    ASSERT_TRUE(fDecalMgr->MsgReceive(&remove));

    const struct {
        double fNow;
        bool fDirty[3];
    } cases[] = {
        {1.0, {true, true, true}},
        {3.0, {true, true, true}}, // the first in its steady phase: its span still goes up
        {5.5, {false, true, true}},
        {7.5, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fNow);
        for (auto& ref : refs)
            ref->SetDirty(false);
        fDecalMgr->IAgeDecals(c.fNow);
        for (size_t i = 0; i < refs.size(); ++i)
            EXPECT_EQ(refs[i]->IsDirty(), c.fDirty[i]) << "span " << i;
    }
    for (const auto& aux : spans)
        aux->fGroup->SetVertexBufferRef(aux->fVBufferIdx, nullptr);
}

TEST_F(DecalMgrTest, RemovingATargetTakesTheSpansOffItsDrawable) {
    voSceneObject* other = MakeGround("Other");
    fDecalMgr->AddTarget(other);
    ASSERT_TRUE(Cut(1.f, 1.f, 0.0));
    ASSERT_TRUE(Cut(1.f, 1.f, 0.0, other));
    ASSERT_EQ(GroundSpan()->fAuxSpans.size(), 1u);
    ASSERT_EQ(fDrawables[1]->GetSpan(0)->fAuxSpans.size(), 1u);
    voGenRefMsg remove(fDecalMgr->GetKey(), voRefMsg::kOnRemove, 0, voDynaDecalMgr::kRefTarget);
    remove.SetRef(fGround);
    EXPECT_TRUE(fDecalMgr->MsgReceive(&remove));
    EXPECT_EQ(fDecalMgr->GetTargets(), std::vector<voSceneObject*>{other});
    EXPECT_TRUE(GroundSpan()->fAuxSpans.empty());
    EXPECT_EQ(fDecalMgr->GetAuxSpans()[0]->fDrawable, nullptr);
    // The other target keeps its decal on its drawable.
    EXPECT_EQ(fDrawables[1]->GetSpan(0)->fAuxSpans.size(), 1u);
    // The decal ages out without touching the drawable again.
    fDecalMgr->IAgeDecals(2.0);
    fDecalMgr->IAgeDecals(6.0);
    EXPECT_TRUE(fDecalMgr->GetDecals().empty());
}

TEST_F(DecalMgrTest, ADrawableThatGoesFirstIsNeverTouchedAgain) {
    ASSERT_TRUE(Cut(1.f, 1.f, 0.0));
    voAuxSpan* aux = fDecalMgr->GetAuxSpans()[0].get();
    // The object, then its drawable, unload while the decal lives.
    test::Imp(fGround->GetKey())->UnRegister();
    test::Imp(fDrawables[0]->GetKey())->UnRegister();
    EXPECT_EQ(aux->fDrawable, nullptr);
    fDecalMgr->IAgeDecals(6.0); // the decal dies and frees its span
    EXPECT_TRUE(fDecalMgr->GetDecals().empty());
    // The manager itself goes later with the test's objects.
}

// ---- Notices and wetness ---------------------------------------------------------------

TEST_F(DecalMgrTest, NoticesAreSentOnEachChangeOnly) {
    auto* a = fMgr->AddLoaded<test::RecordingReceiver>("A");
    auto* b = fMgr->AddLoaded<test::RecordingReceiver>("B");
    struct Seen {
        bool fArmature, fAtEnd;
        voKey fKey;
        uint32_t fID;
    };
    std::vector<Seen> seen;
    for (auto* r : {a, b}) {
        fDecalMgr->AddNotify(r->GetKey());
        r->fOnReceive = [&seen](voMessage* msg) {
            if (auto* m = voDynaDecalEnableMsg::ConvertNoRef(msg))
                seen.push_back({m->IsArmature(), m->AtEnd(), m->GetArmKey(), m->GetID()});
        };
    }
    auto* avatar = fMgr->AddLoaded<voArmatureMod>("Avatar");
    voDynaDecalInfo& info = fDecalMgr->IGetDecalInfo(1, voKey());

    fDecalMgr->INotifyActive(info, avatar->GetKey(), 9);
    fDecalMgr->INotifyActive(info, avatar->GetKey(), 9);
    EXPECT_NE(info.fFlags & voDynaDecalInfo::kActive, 0u);
    fDecalMgr->INotifyInactive(info, avatar->GetKey(), 9);
    fDecalMgr->INotifyInactive(info, avatar->GetKey(), 9);
    EXPECT_EQ(info.fFlags & voDynaDecalInfo::kActive, 0u);
    ASSERT_EQ(seen.size(), 4u) << "one on and one off notice to each receiver";
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].fArmature);
        EXPECT_EQ(seen[i].fAtEnd, i >= 2);
        EXPECT_EQ(seen[i].fKey, avatar->GetKey());
        EXPECT_EQ(seen[i].fID, 9u);
    }
    for (auto* r : {a, b})
        r->fOnReceive = nullptr;
    // With nobody to tell, the flag still follows.
    SplotMgr& quiet = *fMgr->AddLoaded<SplotMgr>("Quiet");
    voDynaDecalInfo& q = quiet.IGetDecalInfo(2, voKey());
    quiet.INotifyActive(q, avatar->GetKey(), 4);
    EXPECT_NE(q.fFlags & voDynaDecalInfo::kActive, 0u);
}

TEST_F(DecalMgrTest, EnableMessagesRecordWetness) {
    voPrintShape* shape = nullptr;
    voSceneObject* foot = MakeShapeObject("Foot", crPoint3(0.f, 0.f, 0.5f), &shape);
    auto* avatar = fMgr->AddLoaded<voArmatureMod>("Avatar");
    avatar->AddBoneMapping(9, foot);
    const auto id = reinterpret_cast<uintptr_t>(shape);

    // The armature form for every part: this manager follows none.
    voDynaDecalEnableMsg all(fDecalMgr->GetKey(), avatar->GetKey(), 3.0, 10.f, false, 0xFFFFFFFF,
                             true);
    fDecalMgr->MsgReceive(&all);
    EXPECT_EQ(fDecalMgr->fDecalMap.count(id), 0u);

    // One bone of the avatar: in the water.
    voDynaDecalEnableMsg in(fDecalMgr->GetKey(), avatar->GetKey(), 3.0, 10.f, false, 9, true);
    in.SetWetLength(10.f);
    fDecalMgr->MsgReceive(&in);
    ASSERT_EQ(fDecalMgr->fDecalMap.count(id), 1u);
    const voDynaDecalInfo& info = fDecalMgr->fDecalMap[id];
    EXPECT_EQ(info.fWetTime, 3.0);
    EXPECT_EQ(info.fWetLength, 10.f);
    EXPECT_EQ(info.fFlags, voDynaDecalInfo::kImmersed);
    EXPECT_EQ(info.fKey, shape->GetKey());

    // The shape's own object: out of the water.
    voDynaDecalEnableMsg out(fDecalMgr->GetKey(), foot->GetKey(), 7.0, 10.f, true, 0, false);
    fDecalMgr->MsgReceive(&out);
    EXPECT_EQ(info.fWetTime, 7.0);
    EXPECT_EQ(info.fFlags, 0u);

    // Not an avatar, or not loaded: nothing changes.
    voDynaDecalEnableMsg notAvatar(fDecalMgr->GetKey(), foot->GetKey(), 9.0, 1.f, false, 9, true);
    fDecalMgr->MsgReceive(&notAvatar);
    voDynaDecalEnableMsg nobody(fDecalMgr->GetKey(), fMgr->AddKey("Nobody"), 9.0, 1.f, false, 0,
                                false);
    fDecalMgr->MsgReceive(&nobody);
    EXPECT_EQ(info.fWetTime, 7.0);
}

// ---- References ------------------------------------------------------------------------

TEST_F(DecalMgrTest, ReferencesAndAgeLoaded) {
    // The system is made first, so that it outlives the object it is on.
    auto* sys = fMgr->AddLoaded<voParticleSystem>("Particles");
    auto* party = fMgr->AddLoaded<voSceneObject>("Party");
    party->AddModifier(sys);
    voGenRefMsg addParty(fDecalMgr->GetKey(), voRefMsg::kOnCreate, 0,
                         voDynaDecalMgr::kRefPartyObject);
    addParty.SetRef(party);
    fDecalMgr->MsgReceive(&addParty);

    // An age that unloaded asks for nothing.
    voAgeLoadedMsg unloaded;
    unloaded.fLoaded = false;
    fDecalMgr->MsgReceive(&unloaded);
    EXPECT_TRUE(fDecalMgr->GetParticles().empty());
    // A loaded one asks for the party object's particle system, which is
    // then kept up to date even when out of view.
    voAgeLoadedMsg loaded;
    fDecalMgr->MsgReceive(&loaded);
    ASSERT_EQ(fDecalMgr->GetParticles(), std::vector<voParticleSystem*>{sys});
    EXPECT_NE(sys->GetMiscFlags() & voParticleSystem::kParticleSystemAlwaysUpdate, 0);
    fDecalMgr->MsgReceive(&loaded);
    EXPECT_EQ(fDecalMgr->GetParticles().size(), 1u) << "asked only while some are missing";

    voGenRefMsg dropSys(fDecalMgr->GetKey(), voRefMsg::kOnDestroy, 0,
                        voDynaDecalMgr::kRefParticles);
    dropSys.SetRef(sys);
    fDecalMgr->MsgReceive(&dropSys);
    EXPECT_TRUE(fDecalMgr->GetParticles().empty());
    // Taken off before unloading: the system's state modifier, which it put
    // on the object, goes with it.
    party->RemoveModifier(sys);
}

// ---- Materials -------------------------------------------------------------------------

TEST_F(DecalMgrTest, TheFirstLayerChoosesTheDecalMaterial) {
    auto* pre = fMgr->AddLoaded<crGMaterial>("Pre");
    auto* rt = fMgr->AddLoaded<crGMaterial>("RT");
    auto* layer = voLayer::ConvertNoRef(rt->MakeBaseLayer());
    ASSERT_NE(layer, nullptr);
    fDecalMgr->SetMaterials(pre, rt);
    auto* shader = fMgr->AddLoaded<voShader>("Shader");

    enum {
        kVS = voAuxSpan::kVertexShader,
        kAtt = voAuxSpan::kAttenColor,
        kOver = voAuxSpan::kOverrideLiteModel,
        kLit = voAuxSpan::kRTLit
    };
    struct Case {
        const char* fWhat;
        bool fShader;
        uint32_t fMisc, fBlend;
        bool fRTLit;
        uint32_t fFlags;
        crGMaterial* fMat;
    };
    const Case cases[] = {
        {"vertex shader", true, 0, 0, true, kVS, rt},
        {"bump", false, 0x20000, 0, false, kAtt, rt},
        {"multiply", false, 0, crGMatState::kBlendMult, true, kOver | kAtt, rt},
        {"madd", false, 0, crGMatState::kBlendMADD, false, kOver | kAtt, rt},
        {"lit", false, 0, crGMatState::kBlendAlpha, true, kLit, rt},
        {"pre-shaded", false, 0, 0, false, 0, pre},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        layer->SetVertexShader(c.fShader ? shader : nullptr);
        layer->SetMiscFlags(c.fMisc);
        layer->SetBlendFlags(c.fBlend);
        voAuxSpan aux;
        aux.fFlags = kLit | kOver | kAtt; // what a reused span may still carry
        fDecalMgr->ISetAuxMaterial(&aux, c.fRTLit);
        EXPECT_EQ(aux.fFlags, c.fFlags);
        EXPECT_EQ(aux.fMaterial, c.fMat);
    }
    layer->SetVertexShader(nullptr);
}

// ---- Bursts ------------------------------------------------------------------------------

TEST_F(DecalMgrTest, BurstsTakeAnEmitterWhileTheBudgetHasRoom) {
    auto* sys = fMgr->AddLoaded<voParticleSystem>("Particles");
    sys->Init(1, 1, 25, 4, nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* first = new voParticleEmitter;
    first->Init(sys, 10, 0, 0, crColorRGBA(1.f, 1.f, 1.f, 1.f), nullptr);
    first->SetTimeToLive(5.f); // busy
    ASSERT_TRUE(sys->AddEmitter(first));
    fDecalMgr->AddParticleSystem(sys);
    fDecalMgr->SetPartyTime(2.f);

    struct Step {
        uint32_t fEmitters, fLeft, fChosen;
    };
    // Budget 25, emitters of 10: two bursts get emitters of their own; the
    // third finds a free slot but only 5 particles left, so it takes the
    // busy emitter with the least time to live (the first of equals).
    const Step steps[] = {{2, 15, 1}, {3, 5, 2}, {3, 5, 0}};
    for (const Step& s : steps) {
        ASSERT_TRUE(Cut(1.f, 1.f, 0.0));
        EXPECT_EQ(sys->GetNumValidEmitters(), s.fEmitters);
        EXPECT_EQ(sys->GetMaxTotalParticlesLeft(), s.fLeft);
        voParticleEmitter* used = sys->GetEmitter(s.fChosen);
        EXPECT_EQ(used->GetTimeToLive(), 2.f);
        EXPECT_NE(used->GetMiscFlags() & voParticleEmitter::kOverrideLocalToWorld, 0u);
        // Placed where the box's centre line meets the ground.
        const crMatrix44& l2w = used->GetLocalToWorld();
        EXPECT_NEAR(l2w.fMap[0][3], 0.3f, 1e-5f);
        EXPECT_NEAR(l2w.fMap[1][3], 0.1f, 1e-5f);
        EXPECT_NEAR(l2w.fMap[2][3], 0.f, 1e-5f);
        for (uint32_t i = 0; i < sys->GetNumValidEmitters(); ++i)
            sys->GetEmitter(i)->SetTimeToLive(5.f); // all busy again
    }
    EXPECT_NE(sys->GetEmitter(1)->GetMiscFlags() & voParticleEmitter::kBorrowedGenerator, 0u);
}

TEST_F(DecalMgrTest, RandomUpIsAUnitPerpendicular) {
    for (const crVector3& dir : {crVector3(0.f, 0.f, 1.f), crVector3(3.f, -1.f, 2.f)}) {
        const crVector3 up = voDynaDecalMgr::IRandomUp(dir);
        EXPECT_NEAR(up.Magnitude(), 1.f, 1e-5f);
        EXPECT_NEAR(up.InnerProduct(dir), 0.f, 1e-5f);
    }
    // A zero direction has no perpendicular; it must not hang.
    EXPECT_NEAR(voDynaDecalMgr::IRandomUp(crVector3(0.f, 0.f, 0.f)).Magnitude(), 1.f, 1e-6f);
}

} // namespace
} // namespace decaltest
