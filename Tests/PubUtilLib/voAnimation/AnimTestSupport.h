// Shared pieces of the animation master tests: a scene of the test resource
// manager with the "AGMaster" state description, animated hierarchies built
// as a page links them (a root with the master, children with channel
// modifiers), clips made in code from key-frame controllers, and frames
// driven by evaluation messages on the game clock.
#pragma once

#include "PubUtilLib/voModifier/GlueTestSupport.h"
#include "support/GameClock.h"
#include "vnMessage/voTimeMsg.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voAnimationCreatable.h"
#include "voInterp/crKeys.h"
#include "voInterp/voController.h"
#include "voInterp/voInterpCreatable.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voMessageCreatable.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace animtest {

// The "AGMaster" description as the client's state files give it.
inline const char* const kAGMasterSDLText = R"(
STATEDESC AnimTimeConvert
{
    VERSION 1
    VAR int    flags[1]
    VAR float  lastStateAnimTime[1]
    VAR float  loopBegin[1]
    VAR float  loopEnd[1]
    VAR float  speed[1]
    VAR double lastStateChange[1]
    VAR int    currentEaseCurve[1]
    VAR double currentEaseBeginWorldTime[1]
}
STATEDESC AGMaster
{
    VERSION 1
    VAR $AnimTimeConvert atcs[]
    VAR byte blends[]
}
)";

// A position track: (seconds, x) pairs moving along x, at 30 frames a
// second.
inline voController* XTrack(std::initializer_list<std::pair<float, float>> keys) {
    auto* ctl = new voLeafController;
    ctl->AllocKeys(static_cast<uint32_t>(keys.size()), crKeyFrame::kPoint3KeyFrame);
    auto* out = ctl->GetKeys<crPoint3Key>();
    size_t i = 0;
    for (const auto& [secs, x] : keys) {
        (*out)[i].fFrame = static_cast<uint16_t>(secs * crKeyFrame::kFramesPerSecond);
        (*out)[i].fValue = crPoint3(x, 0.f, 0.f);
        ++i;
    }
    return ctl;
}

// A position applicator for a channel modifier, over a track.
inline voAGApplicator* PositionApp(const char* channel, voController* track) {
    auto* leaf = new voPointControllerChannel(track);
    leaf->SetName(channel);
    return new voPointChannelApplicator(leaf, channel);
}

inline crMatrix44 Translate(float x) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(x, 0.f, 0.f));
    return m;
}

class AnimFixture : public gluetest::GlueFixture {
protected:
    void SetUp() override {
        GlueFixture::SetUp();
        Parse(kAGMasterSDLText);
    }
    void TearDown() override {
        // Objects first: their masters detach while the clips are loaded.
        fMgr->UnloadAll();
        GlueFixture::TearDown();
    }

    // A scene object with a coordinate interface, a child of parent when
    // given.
    voSceneObject* MakeObject(const std::string& name, voSceneObject* parent = nullptr) {
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>(name + "Coord");
        LinkInterface(so, ci);
        if (parent)
            LinkChild(parent, so);
        return so;
    }

    voAGModifier* AddChannelMod(voSceneObject* so, const char* channel) {
        auto* mod = fMgr->AddLoaded<voAGModifier>(so->GetKeyName() + "AGMod");
        mod->SetChannelName(channel);
        LinkModifier(so, mod);
        return mod;
    }

    // A time-converted clip entered in the registry, playing x from 0 to 10
    // over one second on channel, stopped until told to play.
    voATCAnim* DoorClip(const char* name, const char* channel, float from = 0.f, float to = 10.f) {
        auto* clip = fMgr->AddLoaded<voATCAnim>(name);
        clip->SetName(name);
        clip->SetStart(0.f);
        clip->SetEnd(1.f);
        clip->SetAutoStart(false);
        clip->AddApplicator(PositionApp(channel, XTrack({{0.f, from}, {1.f, to}})));
        voAGAnim::AddAnim(name, clip);
        return clip;
    }

    // A master on so with private clips, linked as a page links it: the
    // clips arrive by reference first, then the object takes the master.
    voAGMasterMod* AddMaster(voSceneObject* so, std::initializer_list<voAGAnim*> privates) {
        auto* master = fMgr->AddLoaded<voAGMasterMod>(so->GetKeyName() + "Master");
        for (voAGAnim* clip : privates)
            fMgr->AddViaNotify(clip->GetKey(),
                               new voGenRefMsg(master->GetKey(), voRefMsg::kOnCreate, 0,
                                               voAGMasterMod::kPrivateAnim),
                               voRefFlags::kActiveRef);
        LinkModifier(so, master, 0);
        return master;
    }

    // One frame: the clock moves on and the evaluation message goes out.
    double Frame(double seconds) {
        const double now = fClock.Advance(seconds);
        const float delta = static_cast<float>(seconds);
        (new voEvalMsg(voKey(), voKey(), &now, &delta))->Send();
        return now;
    }

    static float X(voSceneObject* so) {
        return so->GetCoordinateInterface()->GetLocalToParent().GetTranslate().fX;
    }

    size_t EvalRegistrations() const {
        return fMgr->GetDispatch()->GetNumRegistered(voEvalMsg::Index());
    }

    static void Command(voAGMasterMod* master, const char* anim, int cmd) {
        auto* msg = new voAnimCmdMsg(voKey(), master->GetKey());
        msg->SetAnimName(anim);
        msg->SetCmd(cmd);
        msg->Send();
    }

    test::GameClock fClock;
};

} // namespace animtest
