// The layer state glue: what a layer animation puts into a "Layer" record
// and how a received one is applied.

#include "LayerAnimTestSupport.h"

#include "PubUtilLib/voModifier/NetStateWire.h"

#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"

#include <cmath>
#include <limits>

namespace {

using namespace layeranimtest;

// The glue with its two halves callable from the test.
class OpenLayerGlue : public voLayerSDLModifier {
public:
    using voLayerSDLModifier::IPutCurrentStateIn;
    using voLayerSDLModifier::ISetCurrentStateFrom;
};

// The tests call the two halves of the glue directly on a record, or send messages to an
// animation's key. The expected numbers follow from the tracks set in MakeAnim, so changing a
// track there changes them in several tests.
class LayerGlueTest : public LayerAnimFixture {
protected:
    // An animation over a plain layer, owning the channels of the
    // controllers asked for.
    voLayerAnimation* MakeAnim(const char* name, bool opacity, bool preshade, bool transform) {
        auto* anim = fMgr->AddLoaded<voLayerAnimation>(name);
        // Both keys hold 50, so the opacity comes out as 0.5 whatever time is evaluated. Tests
        // rely on this: 0.5 has no exact byte, which makes the truncation to 127 visible.
        if (opacity)
            anim->SetOpacityCtl(ScalarTrack({{0.f, 50.f}, {1.f, 50.f}}));
        // 0.2 times 255 is 51, so this colour fits into bytes and can be compared exactly after
        // the trip.
        if (preshade)
            anim->SetPreshadeColorCtl(ColourTrack(1.f, 0.f, 0.2f));
        // A controller without keys is enough here: owning the transform channel is what makes the
        // glue write sixteen entries.
        if (transform)
            anim->SetTransformCtl(new voLeafController);
        anim->Attach(MakeLayer("Base"));
        anim->GetTimeConvert().SetFlags(voAnimTimeConvert::kStopped);
        return anim;
    }

    // The result of FindVar is used unchecked, so the name must be a variable of the record's
    // descriptor.
    static int Count(const voStateDataRecord& rec, const char* name) {
        return rec.FindVar(name)->GetCount();
    }
};

TEST_F(LayerGlueTest, ThePutRecordCarriesOnlyTheOwnedChannels) {
    // Both counts are those of the record's variables, not of channels: a transform counts sixteen
    // entries and a colour three bytes.
    struct Case {
        bool opacity, preshade, transform;
        int transformEntries;
        int channelBytes;
    };
    const Case cases[] = {
        {true, false, false, 0, 1},  // the opacity alone: one byte
        {false, false, false, 0, 0}, // nothing owned
        {true, true, false, 0, 4},   // preshade r, g, b, then the opacity
        {false, false, true, 16, 0},
    };
    for (const Case& c : cases) {
        voLayerAnimation* anim = MakeAnim("Anim", c.opacity, c.preshade, c.transform);
        // The channels are evaluated before the record is filled, so that they hold the values of
        // the tracks by then.
        anim->Eval(1.0, 0, 0);
        OpenLayerGlue glue;
        glue.SetLayerAnimation(anim);
        voStateDataRecord rec("Layer");
        glue.IPutCurrentStateIn(&rec);
        EXPECT_EQ(Count(rec, "transform"), c.transformEntries);
        EXPECT_EQ(Count(rec, "channelData"), c.channelBytes);
        // The nested time record is expected in each case, also where no channel is owned and the
        // other two variables stay empty.
        ASSERT_NE(rec.FindSDVar("atc")->GetStateDataRecord(0), nullptr);
        EXPECT_TRUE(rec.FindSDVar("atc")->GetStateDataRecord(0)->FindVar("speed")->IsUsed());
        // The opacity comes last: index 0 when it is alone, index 3 behind the three preshade
        // bytes. With no opacity owned the count may be 0, and count minus one would be no valid
        // index.
        if (c.opacity) {
            uint8_t last = 0;
            rec.FindVar("channelData")->Get(&last, c.channelBytes - 1);
            EXPECT_EQ(last, 127) << "0.5 times 255, truncated";
        }
    }
}

TEST_F(LayerGlueTest, AReceivedStateSetsTheChannelsAndForcesARecompute) {
    voLayerAnimation* from = MakeAnim("From", true, true, true);
    from->Eval(1.0, 0, 0);
    // Both loop points are exact in binary, so they can be compared for equality after the trip.
    from->GetTimeConvert().SetLoopPoints(0.25f, 0.75f);
    OpenLayerGlue sender;
    sender.SetLayerAnimation(from);
    voStateDataRecord rec("Layer");
    sender.IPutCurrentStateIn(&rec);

    voLayerAnimation* to = MakeAnim("To", true, true, true);
    // The receiver starts with a colour that differs from the sender's in every component.
    // Otherwise the checks below would pass without anything being applied.
    to->SetPreshadeColorCtl(ColourTrack(0.f, 1.f, 1.f));
    to->Eval(1.0, 0, 0);
    ASSERT_EQ(to->GetPreshadeColor().g, 1.f);
    OpenLayerGlue receiver;
    receiver.SetLayerAnimation(to);
    receiver.ISetCurrentStateFrom(&rec);

    EXPECT_EQ(to->GetTimeConvert().GetLoopBegin(), 0.25f);
    EXPECT_EQ(to->GetTimeConvert().GetLoopEnd(), 0.75f);
    // Colours and opacity arrive as bytes over 255. Red 1 and green 0 are exact, blue is 51/255,
    // and the opacity is 127/255, a little under the 0.5 that was sent.
    EXPECT_EQ(to->GetPreshadeColor().r, 1.f);
    EXPECT_EQ(to->GetPreshadeColor().g, 0.f);
    EXPECT_EQ(to->GetPreshadeColor().b, 51.f / 255.f);
    EXPECT_EQ(to->GetOpacity(), 127.f / 255.f);
    EXPECT_TRUE(SameMatrix(to->GetTransform(), from->GetTransform()));
    // The next frame computes the owned channels again.
    EXPECT_EQ(to->Eval(2.0, 0, 0) & voLayerInterface::kOpacity,
              uint32_t{voLayerInterface::kOpacity});
}

TEST_F(LayerGlueTest, AReceivedTransformOfOtherThanSixteenEntriesIsIgnored) {
    voLayerAnimation* anim = MakeAnim("Anim", false, false, true);
    anim->Eval(1.0, 0, 0);
    const crMatrix44 before = anim->GetTransform();
    OpenLayerGlue glue;
    glue.SetLayerAnimation(anim);

    // Nine has to run first: it is compared with the matrix from before the loop, which the round
    // with sixteen entries overwrites.
    for (int entries : {9, 16}) {
        voStateDataRecord rec("Layer");
        voSimpleStateVariable* xfm = rec.FindVar("transform");
        xfm->Alloc(entries);
        // Each entry differs from the others, so a wrong order would show. Entry 0 is 2 and lands
        // in [0][0]; entry 15 is 17 and lands in [3][3].
        for (int i = 0; i < entries; ++i)
            xfm->Set(float(i + 2), i);
        glue.ISetCurrentStateFrom(&rec);
        if (entries == 9) {
            EXPECT_TRUE(SameMatrix(anim->GetTransform(), before));
        } else {
            EXPECT_EQ(anim->GetTransform().fMap[0][0], 2.f);
            EXPECT_EQ(anim->GetTransform().fMap[3][3], 17.f);
        }
    }
}

TEST_F(LayerGlueTest, NonFiniteTimesSpeedsAndTransformsAreIgnoredWithADebugLine) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* atcVar; // null: a transform entry instead
        float value;
    };
    // One bad value is enough to refuse the record, so each case damages a single field and leaves
    // the others finite.
    const Case cases[] = {
        {"speed", nan}, {"loopEnd", inf}, {"lastStateAnimTime", -inf}, {nullptr, nan}};
    for (const Case& c : cases) {
        voLayerAnimation* anim = MakeAnim("Anim", true, false, true);
        anim->Eval(1.0, 0, 0);
        // Speed and transform are noted after Eval and before the record is applied, as the state
        // that must survive.
        const float speed = anim->GetTimeConvert().GetSpeed();
        const crMatrix44 xfmBefore = anim->GetTransform();
        OpenLayerGlue glue;
        glue.SetLayerAnimation(anim);

        voStateDataRecord rec("Layer");
        // A full opacity byte is sound by itself and would turn 0.5 into 1. It must not get
        // through when another field is bad, so the checks have to come before the first write to
        // the layer.
        rec.FindVar("channelData")->Alloc(1);
        rec.FindVar("channelData")->Set(uint8_t{255});
        voStateDataRecord* atc = rec.FindSDVar("atc")->GetStateDataRecord(0);
        // A sound speed goes in first, and only the "speed" case overwrites it. In the other cases
        // an unchanged speed shows that the good fields were held back too.
        atc->FindVar("speed")->Set(3.f);
        if (c.atcVar) {
            atc->FindVar(c.atcVar)->Set(c.value);
        } else {
            rec.FindVar("transform")->Alloc(16);
            for (int i = 0; i < 16; ++i)
                rec.FindVar("transform")->Set(i == 5 ? c.value : 1.f, i);
        }
        // Lines of earlier cases would satisfy the search for "ignored", so the log is emptied
        // just before the call.
        fApp->fLines.clear();
        glue.ISetCurrentStateFrom(&rec);
        EXPECT_EQ(anim->GetTimeConvert().GetSpeed(), speed) << (c.atcVar ? c.atcVar : "xfm");
        EXPECT_FLOAT_EQ(anim->GetOpacity(), 0.5f) << "nothing of the record applied";
        EXPECT_TRUE(SameMatrix(anim->GetTransform(), xfmBefore));
        EXPECT_TRUE(fApp->Logged("ignored")) << (c.atcVar ? c.atcVar : "xfm");
    }
}

TEST_F(LayerGlueTest, ALayerStateTravelsThroughTheGlueMessages) {
    auto* made = fMgr->AddLoaded<voLayerAnimation>("Sign");
    made->SetOpacityCtl(ScalarTrack({{0.f, 50.f}, {1.f, 50.f}}));
    made->GetTimeConvert().SetFlags(voAnimTimeConvert::kStopped);
    // The rest of the test uses the animation that Reload returns, so the controller and the flags
    // must be set on the first one before this call.
    voLayerAnimation* anim = Reload(made);
    ASSERT_NE(anim, nullptr);
    voLayerSDLModifier* glue = anim->GetSDLModifier();

    // A send request by the layer's own state message fills the cache.
    anim->SendSDLStateMsg("layer", voSynchedObject::kForceFullSend);
    uint8_t opacity = 0;
    // The count is asserted first, because Get writes into a single byte.
    ASSERT_EQ(glue->GetStateCache()->FindVar("channelData")->GetCount(), 1);
    glue->GetStateCache()->FindVar("channelData")->Get(&opacity);
    EXPECT_EQ(opacity, 127) << "0.5 times 255, truncated";

    // A received state reaches the layer through the same key.
    auto* rec = new voStateDataRecord("Layer");
    // 51 over 255 is 0.2, well away from the 0.5 the animation has, so the change can be seen.
    rec->FindVar("channelData")->Alloc(1);
    rec->FindVar("channelData")->Set(uint8_t{51});
    auto* msg = new voSDLModifierStateMsg("Layer", voSDLModifierMsg::kRecv);
    msg->SetState(rec, true);
    msg->SetTimeStamp(0);
    msg->Send(anim->GetKey());
    EXPECT_FLOAT_EQ(anim->GetOpacity(), 0.2f);
}

// Through the network: the opacity crosses to another layer animation in
// one byte of "channelData".
TEST_F(LayerGlueTest, AnOpacityCrossesTheNetworkInOneByte) {
    gluetest::NetStateWire wire(fApp.Get());
    auto* made = fMgr->AddLoaded<voLayerAnimation>("Sign");
    made->SetOpacityCtl(ScalarTrack({{0.f, 50.f}, {1.f, 50.f}}));
    made->GetTimeConvert().SetFlags(voAnimTimeConvert::kStopped);
    voLayerAnimation* from = Reload(made);
    auto* made2 = fMgr->AddLoaded<voLayerAnimation>("Sign2");
    // The receiver starts at 0.1, so the 127/255 checked at the end can only have come from the
    // delivered record.
    made2->SetOpacityCtl(ScalarTrack({{0.f, 10.f}, {1.f, 10.f}}));
    made2->GetTimeConvert().SetFlags(voAnimTimeConvert::kStopped);
    voLayerAnimation* to = Reload(made2);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);

    from->SendSDLStateMsg("Layer", 0);
    ASSERT_EQ(wire.Count(), 1u);
    auto rec = wire.Record(0);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->FindVar("channelData")->GetCount(), 1);
    uint8_t opacity = 0;
    rec->FindVar("channelData")->Get(&opacity);
    EXPECT_EQ(opacity, 127);

    // The recorded message is handed to the second animation's key, although the first one sent
    // it. Applying it must not mark the receiver for sending, or the two would keep echoing the
    // state; the count below stays at 1.
    ASSERT_TRUE(wire.Deliver(0, to->GetKey(), "Layer"));
    EXPECT_FLOAT_EQ(to->GetOpacity(), 127.f / 255.f);
    EXPECT_EQ(wire.Count(), 1u) << "the applied state is not sent back";
}

} // namespace
