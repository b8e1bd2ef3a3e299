/*
 * Runs a five-state fade driven by render messages. MsgReceive makes the fade layers if fSetup is
 * false and hands the pipeline to IOnRenderMsg, which checks the line of sight, moves fFade and
 * fOpCurrent on and passes the result to the fade layers. During a fade the opacity is computed
 * from the time since fStart, not added up message by message, so a reversed fade has to move
 * fStart to continue from the current opacity. SetTarget clears fSetup, and ISetup starts again
 * from kImmediate.
 */
#include "vfSurface/voFadeOpacityMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfSurface/voFadeOpacityLay.h"
#include "vfSurface/voOpacityFade.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDispatchBase.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voVisLOSMgr.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"

namespace {

// A camera that moved farther than this (squared: 3 units) since the last
// check jumps to the new answer instead of fading: it was carried, not
// walked, and a slow fade would show the wrong view for seconds.
constexpr float kJumpDistSq = 9.f;

} // namespace

void voFadeOpacityMod::SetKey(voKey key) {
    voSingleModifier::SetKey(std::move(key));
    if (!GetKey())
        return;
    if (voDispatchBase* dispatch = crgResMgr::Dispatch())
        dispatch->RegisterForExactType(voRenderMsg::Index(), GetKey());
}

void voFadeOpacityMod::SetTarget(voSceneObject* so) {
    voSingleModifier::SetTarget(so);
    fSetup = false;
}

// ---- Fade layers ----

void voFadeOpacityMod::ISetup(voSceneObject* so) {
    fFadeLays.clear();
    std::vector<voAccessSpan> spans;
    voAccessGeometry* access = voAccessGeometry::Instance();
    if (access)
        access->OpenRO(so->GetVolatileDrawInterface(), spans);

    // Span by span: a material that an earlier span already changed shows
    // that span's fade layer as its layer, and gets a second one over it.
    for (const voAccessSpan& span : spans) {
        crGMaterial* mat = span.fMaterial;
        if (!mat)
            continue;
        for (size_t i = 0; i < mat->GetNumLayers(); ++i) {
            voLayerInterface* layer = mat->GetLayer(i);
            if (!voOpacityFade::StartsPass(i, layer))
                continue;
            if (voFadeOpacityLay* fade = voOpacityFade::MakeOver(mat, layer, GetKey()))
                fFadeLays.push_back(fade);
        }
    }

    // With no access geometry the span list is empty, so the null pointer is not used here.
    for (voAccessSpan& span : spans)
        access->Close(span);
    // Set even when no fade layer could be made, so a target without usable layers is not opened
    // again at each render message.
    fSetup = true;
    fFade = kImmediate;
}

// ---- Messages ----

bool voFadeOpacityMod::MsgReceive(voMessage* msg) {
    if (voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        voSceneObject* so = GetTarget();
        if (!so || !so->GetDrawInterface())
            return true;
        if (!fSetup)
            ISetup(so);
        if (!fFadeLays.empty())
            IOnRenderMsg(render->Pipeline());
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (voOpacityFade::DropGone(fFadeLays, ref))
            return true;
    }
    return voSingleModifier::MsgReceive(msg);
}

void voFadeOpacityMod::IOnRenderMsg(voPipeline* pipe) {
    voSceneObject* so = GetTarget();
    if (!pipe || !so)
        return;
    // A target out of view costs no line-of-sight check, and the reset makes the first check after
    // it returns switch at once instead of resuming a stale fade.
    if (!pipe->TestVisibleWorld(so)) {
        fFade = kImmediate;
        return;
    }

    const crPoint3 eye = pipe->GetViewPositionWorld();
    crPoint3 pos;
    if (HasFlag(kBoundsCenter)) {
        const voDrawInterface* di = so->GetDrawInterface();
        pos = di ? di->GetWorldBounds().GetCenter() : crPoint3();
    } else {
        pos = crPoint3(so->GetLocalToWorld().GetTranslate());
    }

    // Must compare before fLastEye is overwritten. A move of exactly 3 units gives 9, which is not
    // greater, so the fade goes on; a move of 4 gives 16 and jumps.
    if (fFade != kImmediate && (eye - fLastEye).MagnitudeSquared() > kJumpDistSq)
        fFade = kImmediate;
    fLastEye = eye;

    voVisHit hit;
    const bool blocked = voVisLOSMgr::Instance()->Check(eye, pos, hit);

    const double now = crTimer::GetSysSeconds();
    // Has meaning only in kFadeUp and kFadeDown; the other states do not read it, and fStart may
    // be long out of date there.
    const float elapsed = static_cast<float>(now - fStart);
    if (blocked) {
        switch (fFade) {
        case kImmediate:
            fFade = kDown;
            fOpCurrent = 0.f;
            break;
        case kUp:
            fFade = kFadeDown;
            fStart = now;
            IFadeDown(0.f);
            break;
        case kFadeUp:
            // Down from where the fade in got to, at the fade-out speed.
            fFade = kFadeDown;
            // With fFadeDown at 1 and the opacity at 0.6, fStart lies 0.4 seconds back, so the
            // ramp yields 1 - 0.4 = 0.6 again and the object does not jump.
            fStart = now - (1.f - fOpCurrent) * fFadeDown;
            IFadeDown(static_cast<float>(now - fStart));
            break;
        case kFadeDown:
            IFadeDown(elapsed);
            break;
        case kDown:
            break;
        }
    } else {
        switch (fFade) {
        case kImmediate:
            fFade = kUp;
            fOpCurrent = 1.f;
            break;
        case kDown:
            fFade = kFadeUp;
            fStart = now;
            IFadeUp(0.f);
            break;
        case kFadeDown:
            fFade = kFadeUp;
            // Mirrors the reversal above: with fFadeUp at 5 and the opacity at 0.4, fStart goes 2
            // seconds back, and 2 / 5 gives 0.4 again.
            fStart = now - fFadeUp * fOpCurrent;
            IFadeUp(static_cast<float>(now - fStart));
            break;
        case kFadeUp:
            IFadeUp(elapsed);
            break;
        case kUp:
            break;
        }
    }
    voOpacityFade::SetOpacity(fFadeLays, fOpCurrent);
}

// A fade time that is not positive (0 above all, where the ramp would be 0
// divided by 0) switches at once.
void voFadeOpacityMod::IFadeDown(float elapsed) {
    // The negated test also catches a NaN fade time, which a plain "not above 0" comparison
    // written as <= would let through.
    if (elapsed > fFadeDown || !(fFadeDown > 0.f)) {
        fOpCurrent = 0.f;
        fFade = kDown;
    } else {
        fOpCurrent = 1.f - elapsed / fFadeDown;
    }
}

void voFadeOpacityMod::IFadeUp(float elapsed) {
    if (elapsed > fFadeUp || !(fFadeUp > 0.f)) {
        fOpCurrent = 1.f;
        fFade = kUp;
    } else {
        fOpCurrent = elapsed / fFadeUp;
    }
}

// ---- Record ----

void voFadeOpacityMod::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    crCheckedReader in(stream);
    float up = 0.f, down = 0.f;
    if (!in.Float(&up) || !in.Float(&down)) {
        voStatusLog::RefuseRecord(ClassName(), "fade times are cut short");
        return;
    }
    // Stored only once both have been read, so a short record leaves both earlier times as they
    // were.
    fFadeUp = up;
    fFadeDown = down;
}

void voFadeOpacityMod::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLEFloat(fFadeUp);
    stream->WriteLEFloat(fFadeDown);
}
