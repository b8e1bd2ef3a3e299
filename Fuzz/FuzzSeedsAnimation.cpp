// Fuzz seeds of animation clips and paths, written by the engine's own writers.
#include "FuzzSeeds.h"

#include "FuzzSupport.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAnimation/voPointChannel.h"
#include "voAnimation/voScalarChannel.h"
#include "voGLight/voLightApplicators.h"
#include "voInterp/voAnimPath.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voResMgr/voResManager.h"

#include <string>
#include <vector>

// Clips of the four kinds with applicators over a key-frame channel, a
// constant transform and a scalar, markers, loops and stop points, each
// behind the kind byte of the target.
void ClipSeeds() {
    // The manager is handed to every clip's Write, so it stays up until the last save below.
    voResManager* mgr = fuzz::StartResManager();
    // Gives any kind of clip the same body, running from 0 to 2 seconds. It takes the base class,
    // so all four blocks can use it.
    auto fill = [](voAGAnim* clip, const char* name) {
        clip->SetName(name);
        clip->SetStart(0.f);
        clip->SetEnd(2.f);
        auto* track = new voLeafController;
        // Two keys are allocated and only the second is filled in here; the first stays as
        // AllocKeys leaves it.
        track->AllocKeys(2, crKeyFrame::kPoint3KeyFrame);
        (*track->GetKeys<crPoint3Key>())[1].fFrame = 60;
        (*track->GetKeys<crPoint3Key>())[1].fValue = crPoint3(1.f, 2.f, 3.f);
        auto* point = new voPointControllerChannel(track);
        point->SetName("Hinge");
        clip->AddApplicator(new voPointChannelApplicator(point, "Hinge"));
        crAffineParts parts;
        parts.fT = crVector3(0.f, 0.f, 1.f);
        clip->AddApplicator(
            new voMatrixChannelApplicator(new voMatrixConstant("Frame", parts), "Frame"));
        clip->AddApplicator(new voOmniApplicator(new voScalarConstant("Lamp", 0.5f), "Lamp"));
    };
    // Adds the timing that voATCAnim and classes derived from it can hold, which is why the plain
    // and global clips go without it. All times lie within the 0 to 2 range set by fill: the loop
    // runs from 0.25 to 1.75 with the start position 0.5 inside it, and the marker "Shut" falls
    // exactly on the end.
    auto timed = [](voATCAnim* clip) {
        clip->SetInitial(0.5f);
        clip->SetLoop(true);
        clip->SetLoopStart(0.25f);
        clip->SetLoopEnd(1.75f);
        clip->SetEaseIn(voAnimTimeConvert::kSpline, 0.5f, 0.25f, 1.f);
        clip->SetEaseOut(voAnimTimeConvert::kConstAccel, 0.5f, 0.25f, 1.f);
        clip->AddMarker("Open", 1.f);
        clip->AddMarker("Shut", 2.f);
        clip->AddLoop("Swing", 0.5f, 1.5f);
        clip->AddStopPoint(1.f);
    };
    // The kind must match the class of the clip passed in: 0 voAGAnim, 1 voATCAnim, 2 voEmoteAnim,
    // 3 voAgeGlobalAnim. The byte goes first because the clip's own Write follows it directly in
    // the same stream.
    auto save = [&](const char* name, uint8_t kind, voAGAnim* clip) {
        crRAMStream seed;
        seed.WriteByte(kind);
        clip->Write(&seed, mgr);
        Save("clip", name, seed);
        // Gives up the reference from the caller's new, so a block must not touch its clip after
        // calling save.
        clip->UnRef();
    };
    {
        auto* clip = new voAGAnim;
        fill(clip, "Plain");
        save("plain", 0, clip);
    }
    {
        auto* clip = new voATCAnim;
        fill(clip, "Timed");
        timed(clip);
        save("timed", 1, clip);
    }
    {
        auto* clip = new voEmoteAnim;
        fill(clip, "Wave");
        timed(clip);
        clip->SetFadeIn(0.25f);
        clip->SetBodyUsage(voAGAnim::kBodyUpper);
        save("emote", 2, clip);
    }
    {
        auto* clip = new voAgeGlobalAnim;
        fill(clip, "Tide");
        clip->SetGlobalVarName("tideLevel");
        save("global", 3, clip);
    }
    fuzz::StopResManager();
}

// A path with position keys, placed and flagged, for the creatable target.
void PathSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    auto* leaf = new voLeafController;
    leaf->AllocKeys(3, crKeyFrame::kPoint3KeyFrame);
    auto& keys = *leaf->GetKeys<crPoint3Key>();
    for (uint16_t i = 0; i < 3; ++i) {
        // Gives frames 0, 30 and 60 at the points (0, 0, 0), (10, 0, 0) and (20, 10, 0), so the
        // path bends at the middle key. The product is an int, hence the cast back.
        keys[i].fFrame = static_cast<uint16_t>(i * 30);
        keys[i].fValue = crPoint3(10.f * i, i == 2 ? 10.f : 0.f, 0.f);
    }
    auto* comp = new voCompoundController;
    // Only the position part is given a controller.
    comp->SetPosController(leaf);
    // crStealRef takes over the reference that new made, so no UnRef is needed here, unlike for
    // the clips above.
    crRef<voAnimPath> path(new voAnimPath, crStealRef);
    path->SetController(comp);
    crMatrix44 l2w, w2l;
    // The two matrices must stay inverses of each other: SetTransform is given both, so a change
    // to one translation needs the opposite change in the other.
    l2w.MakeTranslateMat(crVector3(1, 2, 3));
    w2l.MakeTranslateMat(crVector3(-1, -2, -3));
    path->SetTransform(l2w, w2l);
    path->SetAnimPathFlags(voAnimPath::kWrap | voAnimPath::kFarthest);
    path->SetMinDistance(4.f);
    crRAMStream out;
    mgr->WriteCreatable(&out, path.Get());
    // The suffix keeps this seed apart from another one named after the class alone in the shared
    // "creatable" folder.
    Save("creatable", "voAnimPath_keys", out);
    fuzz::StopResManager();
}
