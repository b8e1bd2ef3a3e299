/*
 * Fades an object by its distance from a reference point, which is the local avatar's position or,
 * with kTrackCamera, the camera's. Armature messages update the point; each render message builds
 * the fade layers if needed, measures the distance and sets one opacity on all of them. Changing
 * the target or reading a record clears fSetup, so the next render message with a draw interface
 * builds the layers anew.
 */
#include "vfSurface/voDistOpacityMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfSurface/voFadeOpacityLay.h"
#include "vfSurface/voOpacityFade.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voDispatchBase.h"
#include "voDrawable/voAccessGeometry.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"

#include <algorithm>
#include <utility>

// The base class stores the key first, because the registrations below use GetKey.
void voDistOpacityMod::SetKey(voKey key) {
    voSingleModifier::SetKey(std::move(key));
    // A receiver without a key cannot be reached: nothing to register.
    if (!GetKey())
        return;
    if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
        dispatch->RegisterForExactType(voRenderMsg::Index(), GetKey());
        dispatch->RegisterForExactType(voArmatureUpdateMsg::Index(), GetKey());
    }
}

void voDistOpacityMod::SetTarget(voSceneObject* so) {
    voSingleModifier::SetTarget(so);
    fSetup = false;
}

// ---- Fade layers ----

void voDistOpacityMod::ISetup(voSceneObject* so) {
    // Forgets the layers of an earlier setup, so the list describes only the present target.
    fFadeLays.clear();
    voAccessGeometry* access = voAccessGeometry::Instance();
    std::vector<voAccessSpan> spans;
    if (access)
        access->OpenRO(so->GetVolatileDrawInterface(), spans);

    // All spans first, each layer once: a material shared by several spans
    // (or a layer shared by several materials) gets one fade layer.
    std::vector<std::pair<voLayerInterface*, crGMaterial*>> chosen;
    for (const voAccessSpan& span : spans) {
        crGMaterial* mat = span.fMaterial;
        if (!mat)
            continue;
        for (size_t i = 0; i < mat->GetNumLayers(); ++i) {
            voLayerInterface* layer = mat->GetLayer(i);
            if (!voOpacityFade::StartsPass(i, layer))
                continue;
            // Compares layers only, so a layer shared by two materials is paired with the first
            // one met.
            const bool known = std::any_of(chosen.begin(), chosen.end(),
                                           [layer](const auto& c) { return c.first == layer; });
            if (!known)
                chosen.emplace_back(layer, mat);
        }
    }
    // A null access leaves spans empty, so the loop body never runs with one.
    for (voAccessSpan& span : spans)
        access->Close(span);

    for (const auto& [layer, mat] : chosen) {
        if (voFadeOpacityLay* fade = voOpacityFade::MakeOver(mat, layer, GetKey()))
            fFadeLays.push_back(fade);
    }
    // Set even when no layer was made, so an object with nothing to fade is not scanned again
    // every frame.
    fSetup = true;
}

// With distances 10 (near clear), 20 (near opaque), 50 (far opaque) and 70 (far clear): 5 gives 0,
// 15 gives 0.5, 30 gives 1, 60 gives 0.5 and 80 gives 0.
float voDistOpacityMod::ICalcOpacity(float dist) const {
    if (dist > fDists[kFarTrans])
        return 0.f;
    if (dist < fDists[kNearTrans])
        return 0.f;
    // The first test has already sent away anything beyond kFarTrans, so reaching the division
    // means kFarTrans is greater than kFarOpaq and the divisor is not zero. The near ramp is
    // protected in the same way.
    if (dist > fDists[kFarOpaq])
        return 1.f - (dist - fDists[kFarOpaq]) / (fDists[kFarTrans] - fDists[kFarOpaq]);
    if (dist < fDists[kNearOpaq])
        return (dist - fDists[kNearTrans]) / (fDists[kNearOpaq] - fDists[kNearTrans]);
    return 1.f;
}

// ---- Messages ----

bool voDistOpacityMod::MsgReceive(voMessage* msg) {
    if (voArmatureUpdateMsg* arm = voArmatureUpdateMsg::ConvertNoRef(msg)) {
        // Other avatars' updates fall through to the base class. When no armature is found, the
        // last reference point stays.
        if (arm->IsLocal()) {
            if (voArmatureMod* avatar =
                    voArmatureMod::SenderArmature(arm->GetArmature(), arm->GetSender()))
                avatar->GetPositionAndRotationSim(&fRefPos, nullptr);
            return true;
        }
    }
    if (voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        voPipeline* pipe = render->Pipeline();
        // Read on every render message, so the camera overrides a position left by an avatar
        // update.
        if (HasFlag(kTrackCamera) && pipe)
            fRefPos = pipe->GetViewPositionWorld();
        voSceneObject* so = GetTarget();
        if (!so)
            return true;
        // Without a draw interface there is nothing to fade yet; the layers
        // are made once one arrives.
        if (!fSetup && so->GetDrawInterface())
            ISetup(so);
        // Measured from the object's origin, not from its bounds.
        const crPoint3 pos(so->GetLocalToWorld().GetTranslate());
        voOpacityFade::SetOpacity(fFadeLays, ICalcOpacity((pos - fRefPos).Magnitude()));
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        voOpacityFade::DropGone(fFadeLays, ref);
        return true;
    }
    return voSingleModifier::MsgReceive(msg);
}

// ---- Record ----

void voDistOpacityMod::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    fSetup = false;
    crCheckedReader in(stream);
    // Read into a local array first, so a record cut short leaves the present distances as they
    // were.
    float dists[kNumDists] = {};
    for (float& d : dists) {
        if (!in.Float(&d)) {
            voStatusLog::RefuseRecord(ClassName(), "fade distances are cut short");
            return;
        }
    }
    std::copy(std::begin(dists), std::end(dists), fDists);
}

void voDistOpacityMod::Write(crStream* stream, crResMgr* mgr) {
    // The same order as in Read: the base class's part, then the distances by index.
    voSingleModifier::Write(stream, mgr);
    for (float d : fDists)
        stream->WriteLEFloat(d);
}
