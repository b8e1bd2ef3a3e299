/*
 * Keeps a number within a range for the controls built on it, stores that range in the object's
 * record and works out which animation time shows the number. Reading takes the control record
 * first, then the three range floats, and puts the value at the minimum. A subclass can get its
 * animation span from IFindAnimTimes and turn the current value into a time on that span with
 * IAnimTimeOfValue.
 */
#include "vfGameGUIMgr/vfGUIValueCtrl.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voAGMasterMod.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/voLayerAnimation.h"

#include <algorithm>

void vfGUIValueCtrl::Read(crStream* stream, crResMgr* mgr) {
    IReadValueRecord(stream, mgr);
}

void vfGUIValueCtrl::Write(crStream* stream, crResMgr* mgr) {
    vfGUIControlMod::Write(stream, mgr);
    IWriteValueRecord(stream);
}

bool vfGUIValueCtrl::IReadValueRecord(crStream* stream, crResMgr* mgr) {
    if (!IReadControlRecord(stream, mgr))
        return false;
    if (!IReadRange(stream)) {
        voStatusLog::RefuseRecord(ClassName(), "value range cut short");
        return false;
    }
    return true;
}

bool vfGUIValueCtrl::IReadRange(crStream* stream) {
    crCheckedReader in(stream);
    // Read into locals, so that a record cut short leaves the members as they were.
    float min = 0.f, max = 0.f, step = 0.f;
    if (!in.Float(&min) || !in.Float(&max) || !in.Float(&step))
        return false;
    fMin = min;
    fMax = max;
    fStep = step;
    fValue = fMin;
    return true;
}

// Must keep the order IReadRange expects. The current value is not stored.
void vfGUIValueCtrl::IWriteValueRecord(crStream* stream) const {
    stream->WriteLEFloat(fMin);
    stream->WriteLEFloat(fMax);
    stream->WriteLEFloat(fStep);
}

void vfGUIValueCtrl::SetCurrValue(float v) {
    fValue = v;
    if (fValue < fMin)
        fValue = fMin;
    else if (fValue > fMax)
        fValue = fMax;
}

void vfGUIValueCtrl::SetRange(float min, float max) {
    // Stored first because SetCurrValue clamps to it: a value of 8 under a new range of 0 to 5
    // becomes 5. A value already inside makes no call.
    fMin = min;
    fMax = max;
    if (fValue < min)
        SetCurrValue(min);
    else if (fValue > max)
        SetCurrValue(max);
}

bool vfGUIValueCtrl::IFindAnimTimes(const std::vector<voKey>& keys, float* begin, float* end) {
    // Starts inverted so that the first times found replace both; spans 0 to 2 and 1 to 3 give 0
    // to 3.
    float b = 1e30f, e = -1e30f;
    bool found = false;
    for (const voKey& key : keys) {
        crKeyedObject* obj = key ? key->ObjectIsLoaded() : nullptr;
        if (!obj)
            continue;
        if (auto* master = voAGMasterMod::ConvertNoRef(obj)) {
            for (size_t i = 0; i < master->GetNumAnimations(); ++i) {
                const voAGAnimInstance* inst = master->GetAnimInstance(i);
                const voAnimTimeConvert* atc = inst ? inst->GetTimeConvert() : nullptr;
                if (!atc)
                    continue;
                b = std::min(b, atc->GetBegin());
                e = std::max(e, atc->GetEnd());
            }
            found = true;
        } else if (auto* layer = voLayerAnimation::ConvertNoRef(obj)) {
            b = std::min(b, layer->GetTimeConvert().GetBegin());
            e = std::max(e, layer->GetTimeConvert().GetEnd());
            found = true;
        }
    }
    if (!found)
        return false;
    *begin = b;
    *end = e;
    return true;
}

float vfGUIValueCtrl::IAnimTimeOfValue(float begin, float end, bool reverse,
                                       float emptyTime) const {
    // An empty range has no fraction: the caller says what it shows.
    if (fMax == fMin)
        return emptyTime;
    // With range 0 to 10, value 4 and times 1 to 3, the fraction is 0.4 and the time 1.8;
    // reversed, 0.6 and 2.2.
    const float t = reverse ? (fMax - fValue) / (fMax - fMin) : (fValue - fMin) / (fMax - fMin);
    return begin + (end - begin) * t;
}
