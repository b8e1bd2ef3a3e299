// Shadow casters: their record, and the frame's cast on the render message
// with real scene objects, draw interfaces, drawables and materials of a test
// resource manager.
#include "voPipeline/voShadowCaster.h"

#include "PubUtilLib/voDrawable/DrawableTestSupport.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderMsgCreatable.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voNullPipeline.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voPipeline/voShadowMaster.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds scene objects whose spans have known opacities, hands casters a render message and counts
// the cast messages that come out. MakeTarget loads each draw interface from bytes laid out with
// this record builder, so the objects are linked by the real reading code. A receiver registered
// for the cast message type takes the casts, and Casts counts all it has heard since its log was
// last cleared. The casting switch and the shadow quality are global, so the fixture puts them
// back after each test.
struct Rec : test::BasicKeyedBytes<Rec> {
    using BasicKeyedBytes::BasicKeyedBytes;
};

// Unloads scene objects before their parts, as unloading a page does.
class SceneResMgr : public test::TestResMgr {
public:
    void UnloadAll() override {
        // Walks from the last record to the first. The test comes before the decrement, so the
        // unsigned index runs 2, 1, 0 for three records and the body is skipped for none.
        for (size_t i = Records().size(); i-- > 0;) {
            if (voSceneObject::ConvertNoRef(Records()[i]->ObjectIsLoaded()))
                Records()[i]->UnRegister();
        }
        test::TestResMgr::UnloadAll();
    }
};

class CasterTest : public test::BasicResMgrFixture<SceneResMgr> {
protected:
    void SetUp() override {
        BasicResMgrFixture::SetUp();
        fPipe = std::make_unique<voNullPipeline>(nullptr, 0, nullptr);
        MakeMaster();
    }
    // Stands in for the shadow masters: hears every cast.
    void MakeMaster() {
        // Each receiver gets a new name, Master1 then Master2, because a test that unloads
        // everything has to make another one in the same manager.
        fMaster = fMgr->AddLoaded<test::RecordingReceiver>(ST::format("Master{}", ++fMasters));
        fMgr->GetDispatch()->RegisterForType(voShadowCastMsg::Index(), fMaster->GetKey());
    }
    void TearDown() override {
        // These two are static and outlive the fixture. Without the reset, a test ending with
        // casting disabled at quality 0 would silence the casters of the next one.
        voShadowCaster::EnableShadowCast();
        voShadowMaster::SetGlobalShadowQuality(1.f);
        // The pipeline goes while the manager is still up.
        fPipe.reset();
        BasicResMgrFixture::TearDown();
    }

    // The bytes a caster writes.
    std::vector<uint8_t> Record(voShadowCaster* caster) {
        crRAMStream s;
        caster->Write(&s, fMgr);
        return test::StreamBytes(s);
    }

    // A scene object whose draw interface (read from its record, with the
    // given property words) shows one drawable's span set; the spans use a
    // material whose first layer has the given opacity.
    voSceneObject* MakeTarget(const char* name, float opacity, uint32_t props = 0,
                              bool matrixOnly = false) {
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        auto* drawable = fMgr->AddLoaded<voDrawableSpans>(ST::format("{}Draw", name));
        auto* mat = fMgr->AddLoaded<crGMaterial>(ST::format("{}Mat", name));
        voLayer::ConvertNoRef(mat->MakeBaseLayer())->SetOpacity(opacity);
        // Two spans per target, which is where the counts of 4 for two targets and 2 for one come
        // from.
        std::vector<voGeometrySpan*> geo{drawtest::MakeGeo(1), drawtest::MakeGeo(2)};
        for (voGeometrySpan* g : geo)
            g->fMaterial = mat;
        // The returned index names the span set, and the record below refers to the drawable's
        // spans by it.
        const uint32_t set = drawable->AppendDISpans(geo);
        if (matrixOnly)
            drawable->GetDISpans(set).fFlags |= voDISpanIndex::kMatrixOnly;
        // Plays the part of marks left by an earlier frame, which the caster has to clear when it
        // gathers the spans.
        for (uint32_t i = 0; i < drawable->GetNumSpans(); ++i)
            drawable->GetSpan(i)->SetShadowBit(3);

        const voKey drawKey = fMgr->AddKey(ST::format("{}DI", name), voDrawInterface::Index());
        Rec r(fMgr);
        // The record names the scene object as the interface's owner, and reading it is what
        // attaches the interface: nothing here calls a setter on the scene object.
        r.Key(drawKey).U32(0).Key(so->GetKey());
        // The number of property words comes first, then the words. With none, the drawable entry
        // follows at once.
        r.U32(props ? 1 : 0);
        if (props)
            r.U32(props);
        // One drawable entry: the span set's index, then the drawable's key.
        r.U32(1).U32(set).Key(drawable->GetKey()).U32(0);
        fMgr->SetRecord(drawKey, r.Get(), test::TestResMgr::FactoryMaker(voDrawInterface::Index()));
        EXPECT_TRUE(fMgr->Load(drawKey));
        EXPECT_NE(so->GetDrawInterface(), nullptr);
        return so;
    }

    // One render message to the caster.
    void Render(voShadowCaster* caster) {
        crRef<voRenderMsg> msg(new voRenderMsg(fPipe.get()), crStealRef);
        EXPECT_TRUE(caster->MsgReceive(msg.Get()));
    }
    size_t Casts() const { return fMaster->Count(voShadowCastMsg::Index()); }

    std::unique_ptr<voNullPipeline> fPipe;
    test::RecordingReceiver* fMaster = nullptr;
    int fMasters = 0;
};

TEST_F(CasterTest, RecordDropsPerspectiveAndRegistersForTheRenderMessage) {
    voKey key;
    auto* written = fMgr->AddLoaded<voShadowCaster>("Caster", &key);
    written->SetSelfShadow(true);
    written->SetPerspective(true);
    written->SetLimitRes(true);
    written->SetBoost(2.f);
    written->SetAttenScale(0.5f);
    written->SetBlurScale(0.25f);
    // All three flags are set, so a lost one will show.
    EXPECT_EQ(written->GetCastFlags(), 0x07);
    const std::vector<uint8_t> bytes = Record(written);
    // This destroys the caster and the receiver as well, so the written pointer is dead from here
    // on. The key and the copied bytes are what carries over, and a new receiver is needed to hear
    // casts.
    fMgr->UnloadAll();
    MakeMaster();

    fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(voShadowCaster::Index()));
    ASSERT_TRUE(fMgr->Load(key));
    auto* read = voShadowCaster::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(read, nullptr);
    // 0x07 without the perspective bit 0x02 leaves 0x05: the other two flags survive the trip.
    EXPECT_EQ(read->GetCastFlags(), 0x05);
    EXPECT_FALSE(read->GetPerspective());
    EXPECT_EQ(read->GetBoost(), 2.f);
    EXPECT_EQ(read->GetAttenScale(), 0.5f);
    EXPECT_EQ(read->GetBlurScale(), 0.25f);

    // Registered: a broadcast render message reaches it and it casts.
    read->AddTarget(MakeTarget("Obj", 1.f));
    crRef<voRenderMsg> msg(new voRenderMsg(fPipe.get()), crStealRef);
    // Send uses up a reference, so an extra one is taken for it and the crRef keeps its own.
    msg->Ref();
    msg->Send();
    EXPECT_EQ(Casts(), 1u);

    // A record cut inside the settings keeps the defaults.
    voKey cutKey;
    auto* full = fMgr->AddLoaded<voShadowCaster>("Cut", &cutKey);
    full->SetBoost(3.f);
    full->SetSelfShadow(true);
    const std::vector<uint8_t> fullBytes = Record(full);
    // The loaded object has to go first, so that the next Load builds a new one from the shortened
    // record.
    test::Imp(cutKey)->UnRegister();
    fMgr->SetRecord(cutKey, std::vector<uint8_t>(fullBytes.begin(), fullBytes.end() - 6),
                    test::TestResMgr::FactoryMaker(voShadowCaster::Index()));
    ASSERT_TRUE(fMgr->Load(cutKey));
    auto* cut = voShadowCaster::ConvertNoRef(cutKey->ObjectIsLoaded());
    ASSERT_NE(cut, nullptr);
    // Self shadow and a boost of 3 were set before writing, yet neither shows: the settings are
    // taken together or not at all.
    EXPECT_EQ(cut->GetCastFlags(), 0);
    EXPECT_EQ(cut->GetBoost(), 1.f);
    EXPECT_EQ(cut->GetAttenScale(), 1.f);
}

TEST_F(CasterTest, CastsWhenSomeSpanIsNotTransparent) {
    auto* caster = fMgr->AddLoaded<voShadowCaster>("Caster");
    voSceneObject* solid = MakeTarget("Solid", 0.75f);
    voSceneObject* clear = MakeTarget("Clear", 0.f);
    // The transparent target comes first, so the caster must go on past it to find something worth
    // casting.
    caster->AddTarget(clear);
    caster->AddTarget(solid);

    voShadowCaster* castBy = nullptr;
    voPipeline* castFor = nullptr;
    // The pointers are noted during delivery, because the message need not exist any more once
    // Render returns.
    fMaster->fOnReceive = [&](voMessage* msg) {
        if (auto* cast = voShadowCastMsg::ConvertNoRef(msg)) {
            castBy = cast->Caster();
            castFor = cast->Pipeline();
        }
    };
    Render(caster);
    // The cast has arrived by the time Render returns, with no queue to process in between.
    ASSERT_EQ(Casts(), 1u);
    EXPECT_EQ(castBy, caster);
    EXPECT_EQ(castFor, fPipe.get());
    EXPECT_EQ(fMaster->fReceived.back().fSender, caster->GetKey());
    EXPECT_EQ(caster->Spans().size(), 4u) << "both targets' spans";
    // The largest opacity over all gathered spans, here of 0 and 0.75, not a sum or the last one
    // seen.
    EXPECT_FLOAT_EQ(caster->MaxOpacity(), 0.75f);
    for (const voShadowCaster::DrawSpan& ds : caster->Spans())
        EXPECT_FALSE(ds.fSpan->IsShadowBitSet(3)) << "last frame's shadows are forgotten";

    // Transparent alone: the spans are gathered but nothing is cast.
    caster->RemoveTarget(solid);
    Render(caster);
    // The count includes the first render, so 1 means that this one added nothing.
    EXPECT_EQ(Casts(), 1u);
    // The list is rebuilt on each render: it holds the clear target's 2 spans, not those added to
    // the earlier 4.
    EXPECT_EQ(caster->Spans().size(), 2u);
    EXPECT_EQ(caster->MaxOpacity(), 0.f);
}

TEST_F(CasterTest, WhatContributesNoSpans) {
    // Two ways to keep a drawable's spans out: a property bit on the draw interface, or a flag on
    // the span set itself.
    struct Case {
        const char* name;
        uint32_t props;
        bool matrixOnly;
    };
    for (const Case& c :
         {Case{"Disabled", 1u << voObjInterface::kDisable, false}, Case{"MatrixOnly", 0, true}}) {
        SCOPED_TRACE(c.name);
        auto* caster = fMgr->AddLoaded<voShadowCaster>(ST::format("{}Caster", c.name));
        caster->AddTarget(MakeTarget(c.name, 1.f, c.props, c.matrixOnly));
        // An object without a draw interface and a null target sit in the same list, and the
        // caster has to pass over both.
        caster->AddTarget(fMgr->AddLoaded<voSceneObject>(ST::format("{}Bare", c.name)));
        caster->AddTarget(nullptr);
        Render(caster);
        EXPECT_TRUE(caster->Spans().empty());
        EXPECT_EQ(Casts(), 0u);
    }
}

TEST_F(CasterTest, SwitchesAndTheQualityGate) {
    // Bit 0 of the load mask only: casts at quality 0 (bit 0), not at 1.0
    // (bit 3) or 0.5 (bit 1).
    const voKey lowKey = fMgr->AddKey(
        voUoid(test::TestResMgr::kTestLoc, voShadowCaster::Index(), "Low", voLoadMask(0x01, 0x00)));
    // The load mask is part of the uoid, so this caster is keyed by hand; the other is added by
    // name and casts at each quality tried here.
    auto* low = new voShadowCaster;
    low->SetKey(lowKey);
    auto* any = fMgr->AddLoaded<voShadowCaster>("Any");
    low->AddTarget(MakeTarget("LowObj", 1.f));
    any->AddTarget(MakeTarget("AnyObj", 1.f));

    struct Case {
        float quality;
        bool disabled;
        size_t lowCasts, anyCasts;
    };
    // The last row repeats quality 0, where both would cast, with the switch off: the switch wins
    // over the quality.
    for (const Case& c : {Case{1.f, false, 0, 1}, Case{0.5f, false, 0, 1}, Case{0.f, false, 1, 1},
                          Case{0.f, true, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << " disabled " << c.disabled);
        // Both casters exist before the quality changes, so the gate has to be checked at each
        // render and not once at loading.
        voShadowMaster::SetGlobalShadowQuality(c.quality);
        if (c.disabled)
            voShadowCaster::DisableShadowCast();
        else
            voShadowCaster::EnableShadowCast();
        // Clearing the log makes the next count belong to a single render of a single caster.
        fMaster->fReceived.clear();
        Render(low);
        EXPECT_EQ(Casts(), c.lowCasts);
        fMaster->fReceived.clear();
        Render(any);
        EXPECT_EQ(Casts(), c.anyCasts);
    }
    // The last row left casting disabled, so one toggle turns it on again.
    voShadowCaster::ToggleShadowCast();
    EXPECT_FALSE(voShadowCaster::ShadowCastDisabled());
}

} // namespace
