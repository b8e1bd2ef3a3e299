// Screen transitions: fades driven by time messages through the dispatcher,
// the black plate read back as pixels, the sound fade volume that follows,
// the callbacks sent when a fade ends, and the fades the local player's
// link-effect broadcasts start.
#include "voPipeline/voTransitionMgr.h"

#include "TestPipeline.h"
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voSelfDestructMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voAudio/vogAudioSys.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPixel32.h"
#include "voMessage/voLinkEffectsMgr.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voTransitionMsg.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voImagePlateManager.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voPlate.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Initialising a constant at namespace scope makes the call before main starts the tests. Just the
// effect of the call is wanted, hence the unused variable.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

// Opaque mid grey, so a black cover, a half-drawn one and none at all each give a different pixel.
constexpr uint32_t kGrey = 0xFF808080;

crG3DDeviceModeRecord Mode(uint32_t width, uint32_t height) {
    crG3DDeviceModeRecord rec;
    rec.fDevice.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeOpenGL);
    rec.fMode.SetWidth(width);
    rec.fMode.SetHeight(height);
    rec.fMode.SetColorDepth(32);
    return rec;
}

// A link-effects manager that knows one link under way.
class LinkEffectsDouble : public voLinkEffectsMgr {
public:
    // The double keeps the reference the message is born with and gives it up in its destructor;
    // IFindLinkTriggerMsg lends the pointer out without adding one.
    LinkEffectsDouble() { fTrigger = new voLinkEffectsTriggerMsg; }
    ~LinkEffectsDouble() override { fTrigger->UnRef(); }

    // Just the link whose key the test put on the trigger is found; any other key gets null, as
    // for a link that is not under way.
    voLinkEffectsTriggerMsg* IFindLinkTriggerMsg(const voKey& linkKey) override {
        return linkKey == fTrigger->GetLinkKey() ? fTrigger : nullptr;
    }
    // Link callbacks are noted and stop here, so the base class does not act on them and the test
    // can read sender and link key afterwards. Other messages take the base class's usual path.
    bool MsgReceive(voMessage* msg) override {
        if (auto* callback = voLinkCallbackMsg::ConvertNoRef(msg)) {
            fCallbackSenders.push_back(callback->GetSender());
            fCallbackLinks.push_back(callback->fLinkKey);
            return true;
        }
        return voLinkEffectsMgr::MsgReceive(msg);
    }

    voLinkEffectsTriggerMsg* fTrigger;
    std::vector<voKey> fCallbackSenders;
    std::vector<voKey> fCallbackLinks;
};

class TransitionMgrTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        // Volume and mute are statics shared by the whole process, so they are saved here and put
        // back in TearDown, or one test's fade would leak into the next.
        fSavedVolume = vogAudioSys::fGlobalFadeVolume;
        fSavedMuted = vogAudioSys::fMuted;
        vogAudioSys::fGlobalFadeVolume = 0.5f; // neither end, so every change shows
        vogAudioSys::fMuted = false;

        // The order matters: the plate manager is built on the pipeline, and it must be the
        // installed instance before the transition manager's Init makes its plate.
        fPipe = std::make_unique<test::TestPipeline>(&fMode);
        fPlates = std::make_unique<voImagePlateManager>(fPipe.get());
        // A small picture in memory with the 4:3 shape of the 800 by 600 mode; the plates draw
        // into it, so tests can read pixels back.
        fScreen = crRef<voMipmap>(new voMipmap(40, 30, voMipmap::kARGB32Config, 1), crStealRef);
        fPlates->SetTarget(fScreen.Get());
        voPlateManager::SetInstance(fPlates.get());

        fMgr = fMgrRes()->AddLoaded<voTransitionMgr>("TransitionMgr", &fKey);
        fMgr->Init();
        fReceiver = fMgrRes()->AddLoaded<test::RecordingReceiver>("Listener", &fReceiverKey);
    }
    void TearDown() override {
        // The manager goes before the keys of its plate's material.
        if (fMgr)
            (new voSelfDestructMsg(fKey))->Send();
        // The fixture's own keys are let go before the base class takes the resource manager down.
        fKey = voKey();
        fReceiverKey = voKey();
        TestResMgrFixture::TearDown();
        // The plate manager stays installed until the objects are gone, and is uninstalled before
        // it is destroyed so that the global pointer does not dangle. The pipeline it was built on
        // goes after it.
        voPlateManager::SetInstance(nullptr);
        fPlates.reset();
        fPipe.reset();
        vogAudioSys::fGlobalFadeVolume = fSavedVolume;
        vogAudioSys::fMuted = fSavedMuted;
    }
    // The fixture's fMgr is the transition manager and hides the base class's member of that name,
    // so the resource manager is reached through the global. The cast relies on the base fixture
    // having installed a TestResMgr.
    test::TestResMgr* fMgrRes() { return static_cast<test::TestResMgr*>(crgResMgr::ResMgr()); }

    // One frame: the clock moves on and the time message goes out by type.
    void Tick(double seconds) {
        // The clock moves before the message goes out, so the manager meets the new time on this
        // very frame.
        fClock.Advance(seconds);
        auto* time = new voTimeMsg(voKey(), voKey(), nullptr, nullptr);
        time->Send();
    }
    void SendTransition(uint32_t effect, float length, bool hold = false,
                        bool withCallback = false) {
        auto* msg = new voTransitionMsg(effect, length, hold);
        if (withCallback) {
            auto* callback = new voEventCallbackMsg(fReceiverKey, voEventCallbackMsg::kStop);
            msg->AddCallback(callback);
            // Gives up the reference the callback was created with; from here the transition
            // message's hold keeps it alive.
            callback->UnRef();
        }
        msg->Send();
    }
    float LayerOpacity() const {
        voPlate* plate = fMgr->GetEffectPlate();
        // A missing plate, material or layer gives NaN, which equals nothing, so the comparison
        // fails. A 0 would pass for a clear layer and a 1 for a black one.
        if (!plate || !plate->GetMaterial() || !plate->GetMaterial()->GetLayer(0))
            return NAN;
        return plate->GetMaterial()->GetLayer(0)->GetOpacity();
    }
    // The colour in the middle of the screen after the plates are drawn
    // over a grey one.
    uint32_t CentrePixel() {
        // The whole screen is repainted each time, so nothing left from an earlier draw can be
        // taken for this one's result.
        for (uint32_t y = 0; y < fScreen->GetHeight(); ++y)
            for (uint32_t x = 0; x < fScreen->GetWidth(); ++x)
                voPixel32::Store(fScreen->GetImage() + size_t(y) * fScreen->GetRowBytes() + x * 4,
                                 kGrey);
        fPlates->DrawToDevice(fPipe.get());
        // Row 15 and column 20 are the middle of the 40 by 30 screen. The offset goes by the
        // stored row size, with 4 bytes to a pixel.
        return voPixel32::Load(fScreen->GetImage() + size_t(15) * fScreen->GetRowBytes() + 20 * 4);
    }
    size_t CallbacksReceived() const { return fReceiver->Count(voEventCallbackMsg::Index()); }

    test::GameClock fClock;
    // The pipeline is given this record's address, so the record is declared ahead of it and is
    // destroyed later.
    crG3DDeviceModeRecord fMode = Mode(800, 600);
    std::unique_ptr<test::TestPipeline> fPipe;
    std::unique_ptr<voImagePlateManager> fPlates;
    crRef<voMipmap> fScreen;
    voTransitionMgr* fMgr = nullptr;
    voKey fKey;
    test::RecordingReceiver* fReceiver = nullptr;
    voKey fReceiverKey;
    float fSavedVolume = 1.f;
    bool fSavedMuted = false;
};

// ---- The plate ---------------------------------------------------------------

TEST_F(TransitionMgrTest, PlateIsAHiddenBlackScreenCover) {
    voPlate* plate = fMgr->GetEffectPlate();
    ASSERT_NE(plate, nullptr);
    EXPECT_FALSE(plate->IsVisible());
    EXPECT_EQ(plate->GetDepth(), 2.f);
    // Scale 2.01 with no offset keeps the plate centred; the loop over the pixels at the end of
    // this test is what shows that it reaches the edges.
    EXPECT_FLOAT_EQ(plate->GetTransform().fMap[0][0], 2.01f);
    EXPECT_FLOAT_EQ(plate->GetTransform().fMap[1][1], 2.01f);
    EXPECT_FLOAT_EQ(plate->GetTransform().fMap[0][3], 0.f);
    EXPECT_FLOAT_EQ(plate->GetTransform().fMap[1][3], 0.f);
    EXPECT_EQ(plate->GetImageWidth(), 16u);
    EXPECT_EQ(plate->GetImageHeight(), 16u);
    EXPECT_EQ(CentrePixel(), kGrey) << "hidden";

    // A zero-length fade out is black at once, across the whole screen.
    SendTransition(voTransitionMsg::kFadeOut, 0.f, true);
    EXPECT_TRUE(plate->IsVisible());
    // With no length there is nothing to play, yet the hold flag still leaves the plate showing.
    EXPECT_FALSE(fMgr->IsPlaying());
    EXPECT_EQ(LayerOpacity(), 1.f);
    EXPECT_EQ(vogAudioSys::fGlobalFadeVolume, 0.f);
    // Called for its drawing, not its result: it paints the screen grey and then the plates over
    // it, so each black pixel below must come from the plate.
    CentrePixel();
    for (uint32_t y = 0; y < fScreen->GetHeight(); ++y)
        for (uint32_t x = 0; x < fScreen->GetWidth(); ++x)
            ASSERT_EQ(
                voPixel32::Load(fScreen->GetImage() + size_t(y) * fScreen->GetRowBytes() + x * 4),
                0xFF000000u)
                << x << ", " << y;
}

// ---- Fades -------------------------------------------------------------------

TEST_F(TransitionMgrTest, FadeOutFollowsTheClockAndEndsBlack) {
    // Both passes use one manager, so the second starts from what the first left: opacity 1,
    // volume 0 and a hidden plate.
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "held" : "not held");
        SendTransition(voTransitionMsg::kFadeOut, 2.f, hold, true);
        EXPECT_TRUE(fMgr->IsPlaying());
        EXPECT_TRUE(fMgr->IsRegisteredForTime());
        EXPECT_EQ(fMgr->GetCurrentEffect(), voTransitionMgr::kTransitionFadeOut);
        // In the second pass the layer still holds 1 from the first, so this shows that starting a
        // fade out writes the opening opacity.
        EXPECT_EQ(LayerOpacity(), 0.f);

        Tick(0.5); // the first tick only records its time
        EXPECT_EQ(LayerOpacity(), 0.f);
        EXPECT_EQ(fMgr->GetEffectLength(), 2.f);
        // After 0.5, 1.0, 1.5 and 2.0 seconds; the sound follows the picture.
        for (int step = 1; step <= 4; ++step) {
            Tick(0.5);
            // Opacity is the elapsed time over the length: 0.5 / 2 = 0.25 after the first step, 2
            // / 2 = 1 after the fourth.
            EXPECT_FLOAT_EQ(LayerOpacity(), 0.25f * step) << "step " << step;
            // The volume is set from the opacity and not scaled from its old value: the first step
            // gives 0.75 whether it was 0.5, as in the first pass, or 0, as in the second.
            EXPECT_FLOAT_EQ(vogAudioSys::fGlobalFadeVolume, 1.f - 0.25f * step);
            // This holds at the fourth step too: with exactly 2 seconds gone the screen is black
            // but the fade has not ended. It ends on the next tick, at 2.5.
            EXPECT_TRUE(fMgr->IsPlaying());
        }
        EXPECT_EQ(CallbacksReceived(), 0u);

        Tick(0.5); // the time is up: the fade stops here
        EXPECT_FALSE(fMgr->IsPlaying());
        EXPECT_FALSE(fMgr->IsRegisteredForTime());
        EXPECT_EQ(LayerOpacity(), 1.f);
        EXPECT_EQ(vogAudioSys::fGlobalFadeVolume, 0.f);
        // Holding decides just whether the plate stays up; the layer is left at full opacity
        // either way.
        EXPECT_EQ(fMgr->GetEffectPlate()->IsVisible(), hold);
        EXPECT_EQ(CentrePixel(), hold ? 0xFF000000u : kGrey);
        ASSERT_EQ(CallbacksReceived(), 1u);
        EXPECT_EQ(fReceiver->fReceived.back().fSender, fKey);
        // The list is emptied once the callbacks are sent, so a later fade cannot send them again.
        EXPECT_EQ(fMgr->GetNumCallbacks(), 0u);

        Tick(0.5); // no longer registered
        EXPECT_EQ(LayerOpacity(), 1.f);
        // Each pass expects exactly one callback, so the record is cleared for the next.
        fReceiver->fReceived.clear();
    }
}

TEST_F(TransitionMgrTest, FadeInEndsClearWithTheSoundUp) {
    SendTransition(voTransitionMsg::kFadeIn, 1.f, false, true);
    EXPECT_EQ(fMgr->GetCurrentEffect(), voTransitionMgr::kTransitionFadeIn);
    // A fade in is black as soon as it starts, before any tick, so the scene does not flash up for
    // a frame.
    EXPECT_EQ(LayerOpacity(), 1.f);
    EXPECT_TRUE(fMgr->GetEffectPlate()->IsVisible());
    Tick(0.5);
    Tick(0.5);
    EXPECT_FLOAT_EQ(LayerOpacity(), 0.5f);
    EXPECT_FLOAT_EQ(vogAudioSys::fGlobalFadeVolume, 0.5f);
    const uint32_t half = CentrePixel();
    // Half of 0x80 is 0x40; the bounds of 0x20 and 0x80 leave room for rounding in the blend while
    // still ruling out both ends.
    EXPECT_LT(half & 0xFF, 0x80u) << "half-dark grey";
    EXPECT_GT(half & 0xFF, 0x20u);
    Tick(0.5);
    // The earlier ticks brought the fade to 1.0 of its 1 second; this one, at 1.5, is what ends
    // it.
    Tick(0.5);
    EXPECT_FALSE(fMgr->IsPlaying());
    EXPECT_EQ(LayerOpacity(), 0.f);
    EXPECT_EQ(vogAudioSys::fGlobalFadeVolume, 1.f);
    EXPECT_FALSE(fMgr->GetEffectPlate()->IsVisible());
    EXPECT_EQ(CallbacksReceived(), 1u);
}

TEST_F(TransitionMgrTest, ZeroLengthFadesSetTheEndAtOnce) {
    struct Case {
        uint32_t effect;
        float opacity, volume;
    } cases[] = {
        {voTransitionMsg::kFadeOut, 1.f, 0.f},
        {voTransitionMsg::kFadeIn, 0.f, 1.f},
        {voTransitionMsg::kFadeOutNoSound, 1.f, 0.5f},
        {voTransitionMsg::kFadeInNoSound, 0.f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        // The first two cases move the volume, and the silent ones expect to find 0.5 untouched,
        // so it is reset for every case.
        vogAudioSys::fGlobalFadeVolume = 0.5f;
        // The receiver is not cleared between cases, so the new callback is counted against the
        // total so far.
        const size_t callbacks = CallbacksReceived();
        SendTransition(c.effect, 0.f, false, true);
        EXPECT_EQ(CallbacksReceived(), callbacks + 1) << "its callback goes at once";
        EXPECT_EQ(fMgr->GetNumCallbacks(), 0u);
        EXPECT_FALSE(fMgr->IsPlaying());
        EXPECT_FALSE(fMgr->IsRegisteredForTime());
        EXPECT_EQ(fMgr->GetOpacity(), c.opacity);
        EXPECT_EQ(LayerOpacity(), c.opacity);
        EXPECT_EQ(vogAudioSys::fGlobalFadeVolume, c.volume);
        // With a length of 0, a tick that still worked out elapsed over length would divide by
        // zero; the opacity must stay as it was set.
        Tick(0.5);
        EXPECT_EQ(LayerOpacity(), c.opacity) << "no NaN from a later tick";
    }
}

TEST_F(TransitionMgrTest, NoSoundFadesLeaveTheVolumeAlone) {
    for (uint32_t effect : {voTransitionMsg::kFadeOutNoSound, voTransitionMsg::kFadeInNoSound}) {
        SCOPED_TRACE(effect);
        vogAudioSys::fGlobalFadeVolume = 0.5f;
        SendTransition(effect, 1.f);
        // Four ticks finish a 1-second fade: one records the start, then 0.5, 1.0, and the end at
        // 1.5.
        for (int i = 0; i < 4; ++i)
            Tick(0.5);
        EXPECT_FALSE(fMgr->IsPlaying());
        EXPECT_EQ(vogAudioSys::fGlobalFadeVolume, 0.5f);
        // The picture still runs its full course, so it is the sound alone that these effects
        // leave out.
        EXPECT_EQ(LayerOpacity(), effect == voTransitionMsg::kFadeOutNoSound ? 1.f : 0.f);
    }
}

TEST_F(TransitionMgrTest, MutedSoundStaysSilentThroughEveryFade) {
    // Without the mute, a fade in would end with the volume at 1, as FadeInEndsClearWithTheSoundUp
    // shows.
    vogAudioSys::fMuted = true;
    vogAudioSys::fGlobalFadeVolume = 0.f;
    for (uint32_t effect : {voTransitionMsg::kFadeIn, voTransitionMsg::kFadeOut}) {
        // Length 0 sets its end at once and length 1 works through ticks, so both ways of writing
        // the volume are tried.
        for (float length : {0.f, 1.f}) {
            SendTransition(effect, length);
            for (int i = 0; i < 4; ++i) {
                Tick(0.5);
                EXPECT_EQ(vogAudioSys::fGlobalFadeVolume, 0.f) << effect << " " << length;
            }
        }
    }
}

TEST_F(TransitionMgrTest, NewTransitionStopsTheRunningOneWithoutTouchingTheSound) {
    SendTransition(voTransitionMsg::kFadeOut, 2.f, false, true);
    Tick(0.5);
    Tick(0.5);
    // One tick to record and one of 0.5 seconds: a quarter of the 2-second fade, so 1 - 0.25.
    ASSERT_FLOAT_EQ(vogAudioSys::fGlobalFadeVolume, 0.75f);

    SendTransition(voTransitionMsg::kFadeIn, 1.f);
    // The old one ended: its callback went, its final opacity was written,
    // then the new one began black. The sound stays where it was.
    EXPECT_EQ(CallbacksReceived(), 1u);
    // Left to run out, the old fade would have ended with the volume at 0; being replaced, it must
    // not jump there.
    EXPECT_FLOAT_EQ(vogAudioSys::fGlobalFadeVolume, 0.75f);
    // The old fade was not held, so its end hides the plate; the new one has to show it again
    // afterwards.
    EXPECT_TRUE(fMgr->GetEffectPlate()->IsVisible());
    EXPECT_EQ(LayerOpacity(), 1.f);
    EXPECT_EQ(fMgr->GetCurrentEffect(), voTransitionMgr::kTransitionFadeIn);
    EXPECT_TRUE(fMgr->IsPlaying());
    // The new fade records its own start on this tick. Only the next one counts, giving 1 - 0.5 /
    // 1 below.
    Tick(0.5);
    Tick(0.5);
    EXPECT_FLOAT_EQ(LayerOpacity(), 0.5f);
}

TEST_F(TransitionMgrTest, UnknownEffectOnlyTakesOverTheCallbacks) {
    // Effect 7 starts no fade here. Hold is asked for as well, yet the plate stays hidden.
    SendTransition(7, 1.f, true, true);
    EXPECT_FALSE(fMgr->IsPlaying());
    EXPECT_EQ(fMgr->GetNumCallbacks(), 1u);
    EXPECT_FALSE(fMgr->GetEffectPlate()->IsVisible());
    // They go with the next transition that ends.
    SendTransition(voTransitionMsg::kFadeIn, 1.f);
    for (int i = 0; i < 4; ++i)
        Tick(0.5);
    // The fade in carried no callback of its own, so the one received is the one left by the
    // unknown effect.
    EXPECT_EQ(CallbacksReceived(), 1u);
}

// ---- Link effects --------------------------------------------------------------

TEST_F(TransitionMgrTest, LocalPlayerLinksFadeTheScreen) {
    // Puts a network client in place for this test; the manager needs one to tell the local
    // player's links from other players'.
    test::NetAppScope app;
    // The players are keys with no objects behind them, as links are matched by key alone.
    voKey player = fMgrRes()->AddKey("Player");
    voKey other = fMgrRes()->AddKey("Other");
    app->fLocalPlayer = player;
    voKey effectsKey;
    auto* effects = fMgrRes()->AddLoaded<LinkEffectsDouble>("LinkEffects", &effectsKey);
    // Ties the trigger to the local player, so a lookup for that link finds it and the fade can be
    // added to its effect count.
    effects->fTrigger->SetLinkKey(player);

    // Sends one link broadcast. The sender matters as well as the flags: it is where the manager
    // looks for the link-effects manager that wants the callback.
    auto sendLink = [&](const voKey& who, bool leaving, bool callback, const voKey& sender) {
        auto* msg = new voLinkEffectBCMsg;
        msg->fLinkKey = who;
        msg->SetLinkFlag(voLinkEffectBCMsg::kLeavingAge, leaving);
        msg->SetLinkFlag(voLinkEffectBCMsg::kSendCallback, callback);
        msg->SetSender(sender);
        msg->Send();
    };

    // Another player's link changes nothing.
    sendLink(other, true, true, effectsKey);
    EXPECT_FALSE(fMgr->IsPlaying());
    EXPECT_FALSE(fMgr->GetEffectPlate()->IsVisible());
    // The callback flag and a proper sender were both given here, so it is the key alone that
    // keeps the count at 0.
    EXPECT_EQ(effects->fTrigger->fEffects, 0);
    EXPECT_TRUE(app->fLines.empty());

    // Linking out: a held 3-second fade out, counted in as one more effect.
    sendLink(player, true, true, effectsKey);
    EXPECT_TRUE(app->Logged("Local player linking out, fading screen"));
    EXPECT_TRUE(fMgr->IsPlaying());
    EXPECT_TRUE(fMgr->IsHoldingAtEnd());
    EXPECT_EQ(fMgr->GetCurrentEffect(), voTransitionMgr::kFadeOut);
    EXPECT_EQ(fMgr->GetEffectLength(), 3.f);
    // The count goes up by one and one callback is held to match it; that callback is sent when
    // the fade ends, below.
    EXPECT_EQ(effects->fTrigger->fEffects, 1);
    EXPECT_EQ(fMgr->GetNumCallbacks(), 1u);
    Tick(0.5);                  // recorded
    for (int i = 0; i < 7; ++i) // the seventh finds the 3 seconds over
        Tick(0.5);
    // Six half-second ticks after the recorded one make exactly 3 seconds, at which the fade still
    // plays; the seventh, at 3.5, ends it.
    EXPECT_FALSE(fMgr->IsPlaying());
    EXPECT_EQ(LayerOpacity(), 1.f);
    EXPECT_TRUE(fMgr->GetEffectPlate()->IsVisible()) << "held black";
    ASSERT_EQ(effects->fCallbackLinks.size(), 1u);
    // The callback carries the link's key, which tells its receiver whose link the finished fade
    // belonged to.
    EXPECT_EQ(effects->fCallbackLinks[0], player);
    EXPECT_EQ(effects->fCallbackSenders[0], fKey);

    // Linking in: a 3-second fade in; a sender that is no link-effects
    // manager asks for no callback.
    sendLink(player, false, true, fReceiverKey);
    EXPECT_TRUE(app->Logged("Local player linking in, fading screen"));
    EXPECT_EQ(fMgr->GetCurrentEffect(), voTransitionMgr::kFadeIn);
    EXPECT_FALSE(fMgr->IsHoldingAtEnd());
    EXPECT_EQ(fMgr->GetNumCallbacks(), 0u);
    Tick(0.5);                  // recorded
    for (int i = 0; i < 7; ++i) // the seventh finds the 3 seconds over
        Tick(0.5);
    EXPECT_FALSE(fMgr->IsPlaying());
    EXPECT_EQ(LayerOpacity(), 0.f);
    EXPECT_FALSE(fMgr->GetEffectPlate()->IsVisible());
    // Still the 1 from linking out: with no callback to send, the fade in must not be counted, as
    // nothing would ever report it finished.
    EXPECT_EQ(effects->fTrigger->fEffects, 1);
    EXPECT_EQ(CentrePixel(), kGrey);
}

TEST_F(TransitionMgrTest, LinksNeedANetworkClient) {
    // A precondition, not a result: with a client left in place by another test the checks below
    // would prove something else.
    ASSERT_EQ(voNetApp::GetInstance(), nullptr);
    auto* msg = new voLinkEffectBCMsg;
    msg->fLinkKey = fReceiverKey;
    msg->SetLinkFlag(voLinkEffectBCMsg::kLeavingAge);
    msg->Send();
    EXPECT_FALSE(fMgr->IsPlaying());
    EXPECT_FALSE(fMgr->GetEffectPlate()->IsVisible());
}

TEST(TransitionMgrFactoryTest, MadeByItsClassIndex) {
    // The pointer takes over the reference that Create returns, so the object is released at the
    // end of the test.
    crRef<voCreatable> made(voFactory::Create(0x0080), crStealRef);
    // Converting to the class gives null for any other type, so this ties index 0x0080 to the
    // transition manager.
    ASSERT_NE(voTransitionMgr::ConvertNoRef(made.Get()), nullptr);
    auto* mgr = voTransitionMgr::ConvertNoRef(made.Get());
    EXPECT_EQ(mgr->GetCurrentEffect(), voTransitionMgr::kIdle);
    EXPECT_FALSE(mgr->IsPlaying());
    EXPECT_EQ(mgr->GetEffectPlate(), nullptr) << "no plate before Init";
}

// ---- Lifetime --------------------------------------------------------------------

TEST_F(TransitionMgrTest, DestroyedManagerLeavesNothingBehind) {
    // The manager is destroyed in mid-fade, when it is both registered for time and holding an
    // unsent callback.
    SendTransition(voTransitionMsg::kFadeOut, 2.f, false, true);
    ASSERT_EQ(fMgr->GetNumCallbacks(), 1u);
    (new voSelfDestructMsg(fKey))->Send();
    // Tells TearDown that the manager is gone, so it does not send a second self-destruct message.
    fMgr = nullptr;
    // The fixture still holds the key, so it can be asked after its object has been destroyed.
    EXPECT_EQ(fKey->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(fPlates->GetFirstPlate(), nullptr) << "the plate went with it";
    // No registration is left behind: later frames and transitions reach
    // nobody, and the callback it held was released unsent.
    Tick(0.5);
    SendTransition(voTransitionMsg::kFadeIn, 1.f);
    Tick(0.5);
    // The listener is still loaded and would have counted the callback, so 0 shows that it was not
    // sent, either at destruction or by the later fade.
    EXPECT_EQ(CallbacksReceived(), 0u);
}

} // namespace
