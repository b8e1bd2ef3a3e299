// vfGUIValueCtrl: the abstract control holding a number between a minimum
// and a maximum, with a step; the knob, the up/down pair and the progress
// bar build on it. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"

#include <vector>

class vfGUIValueCtrl : public vfGUIControlMod {
    VO_CREATABLE(vfGUIValueCtrl, vfGUIControlMod)
public:
    vfGUIValueCtrl() = default;

    // Record: the control record, then f32 minimum, maximum and step.
    // Reading sets the value to the minimum without animating it.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    virtual float GetCurrValue() const { return fValue; }
    // Stores the value kept within the range.
    virtual void SetCurrValue(float v);
    virtual float GetMin() const { return fMin; }
    virtual float GetMax() const { return fMax; }
    virtual float GetStep() const { return fStep; }
    // Stores the range and brings the value into it through SetCurrValue,
    // so that a subclass shows the move.
    virtual void SetRange(float min, float max);
    virtual void SetStep(float step) { fStep = step; }

protected:
    // The control record and the value record; false when the record was
    // refused (logged), and the subclass then reads nothing of its own.
    bool IReadValueRecord(crStream* stream, crResMgr* mgr);
    void IWriteValueRecord(crStream* stream) const;
    // Only the three floats (the up/down pair stores them twice).
    bool IReadRange(crStream* stream);

    // The begin and end times of the animations of the loaded objects among
    // keys (animation masters and layer animations); false when none of
    // them is loaded yet, leaving both as they were.
    static bool IFindAnimTimes(const std::vector<voKey>& keys, float* begin, float* end);
    // The animation time showing the value on begin..end; reverse runs it
    // from the maximum. An empty range gives emptyTime.
    float IAnimTimeOfValue(float begin, float end, bool reverse, float emptyTime) const;

    float fValue = 0.f;
    float fMin = 0.f;
    float fMax = 0.f;
    float fStep = 0.f;
};
