/*
 * Announces, on each render message that passes its gates, that the modifier's targets want to
 * cast a shadow. Read loads the settings and registers for the render message, and the destructor
 * undoes that registration. MsgReceive passes the pipeline to IOnRender, which checks the disable
 * switch and the quality mask, has ICollectSpans rebuild fSpans from the targets, and works out
 * fMaxOpacity. Only then does it send a cast message carrying this caster, so both members are up
 * to date by that time.
 */
#include "voPipeline/voShadowCaster.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnKeyedObject/voKey.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voSpan.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline/voShadowMaster.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"
#include "vogDispatch.h"

#include <algorithm>

voShadowCaster::~voShadowCaster() {
    if (fRegistered && GetKey()) {
        if (voDispatchBase* dispatch = vogDispatch::Dispatch())
            dispatch->UnRegisterForExactType(voRenderMsg::Index(), GetKey());
    }
}

// ---- Record -------------------------------------------------------------------------------

void voShadowCaster::Read(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Read(stream, mgr);

    crCheckedReader in(stream);
    uint8_t castFlags = kNone;
    float boost = 1.f;
    float attenScale = 1.f;
    float blurScale = 0.f;
    // The values go into locals first, so a short record leaves all four settings as they were;
    // registration below still goes ahead.
    if (in.Byte(&castFlags) && in.Float(&boost) && in.Float(&attenScale) && in.Float(&blurScale)) {
        // Perspective casting is not offered from records: every master
        // gives a recorded caster a plain slave.
        fCastFlags = castFlags & ~uint8_t(kPerspective);
        fBoost = boost;
        fAttenScale = attenScale;
        fBlurScale = blurScale;
    } else {
        voStatusLog::RefuseRecord(ClassName(), "record ends inside the caster settings");
    }

    // fRegistered keeps a second Read from registering twice and tells the destructor whether
    // there is anything to undo.
    if (!fRegistered && GetKey()) {
        if (voDispatchBase* dispatch = vogDispatch::Dispatch()) {
            dispatch->RegisterForExactType(voRenderMsg::Index(), GetKey());
            fRegistered = true;
        }
    }
}

void voShadowCaster::Write(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Write(stream, mgr);
    stream->WriteByte(fCastFlags);
    stream->WriteLEFloat(fBoost);
    stream->WriteLEFloat(fAttenScale);
    stream->WriteLEFloat(fBlurScale);
}

// ---- Casting ------------------------------------------------------------------------------

bool voShadowCaster::MsgReceive(voMessage* msg) {
    if (const voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        IOnRender(render->Pipeline());
        return true;
    }
    return voMultiModifier::MsgReceive(msg);
}

void voShadowCaster::ICollectSpans() {
    fSpans.clear();
    for (voSceneObject* target : fTargets) {
        const voDrawInterface* di = target ? target->GetDrawInterface() : nullptr;
        if (!di || di->GetProperty(voObjInterface::kDisable))
            continue;
        for (size_t i = 0; i < di->GetNumDrawables(); ++i) {
            voDrawableSpans* spans = voDrawableSpans::ConvertNoRef(di->GetDrawable(i));
            if (!spans)
                continue;
            // The draw interface's slot may name a span set the drawable
            // does not have (a page edited apart from its drawable).
            const uint32_t set = di->GetDrawableMeshIndex(i);
            if (set >= spans->GetNumDISpanIndices())
                continue;
            const voDISpanIndex& list = spans->GetDISpans(set);
            if (list.IsMatrixOnly())
                continue;
            for (uint32_t k = 0; k < list.GetCount(); ++k) {
                const uint32_t idx = list[k];
                if (idx >= spans->GetNumSpans())
                    continue;
                // A span reached through two slots is listed twice, which alters neither the
                // opacity maximum nor the clearing of its shadow bits.
                fSpans.push_back({spans, spans->GetSpan(idx), idx});
            }
        }
    }
}

void voShadowCaster::IOnRender(voPipeline* pipe) {
    if (fShadowCastDisabled)
        return;

    // Quality gate: the caster's load mask must have the bit of the current
    // shadow quality (0 to 3).
    const int quality = static_cast<int>(3.9f * voShadowMaster::GetGlobalShadowQuality());
    const voKey& key = GetKey();
    if (!key)
        return;
    const voLoadMask& mask = key->GetUoid().GetLoadMask();
    const uint32_t bits = uint32_t(mask.GetQuality(0)) | uint32_t(mask.GetQuality(1));
    // The range test must come first, since shifting by a negative count is undefined. A global
    // quality of 0.5 gives int(1.95) = 1, so the bit of value 2 is needed: bits 0x0E pass and 0x01
    // stops here. The factor 3.9 keeps a quality of 1.0 at 3.
    if (quality < 0 || quality > 7 || !(bits & (1u << quality)))
        return;

    ICollectSpans();

    fMaxOpacity = 0.f;
    // Only a material's first layer counts: spans at 0.3 and 0.8 give 0.8, and a span without a
    // material or layer adds nothing.
    for (const DrawSpan& ds : fSpans) {
        const crGMaterial* mat = ds.fDraw->GetSubMaterial(ds.fIndex);
        if (mat && mat->GetNumLayers() > 0) {
            if (const voLayerInterface* layer = mat->GetLayer(0))
                fMaxOpacity = std::max(fMaxOpacity, layer->GetOpacity());
        }
        // Cleared before the cast message goes out, so this loop cannot wipe bits set in answer to
        // it.
        ds.fSpan->ClearShadowBits();
    }

    // With all spans at opacity 0, or none collected, no message is sent.
    if (fMaxOpacity > 0.f) {
        auto* cast = new voShadowCastMsg(voKey(), this, pipe);
        cast->SetSender(key);
        cast->Send();
    }
}
