// vfGUIAnimValueCtrl: what the knob and the progress bar share, a value
// shown by moving an animation to the matching time.
//
// Holds the animation's keys and name as the record gives them, and the
// begin and end times found in the loaded animations on first use (found
// again after every read). Not a class of its own in records or for the
// factory: the knob and the bar name the value control as their base.
// Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIValueCtrl.h"

#include <vector>

class crCheckedReader;

class vfGUIAnimValueCtrl : public vfGUIValueCtrl {
public:
    // ---- The animation ----
    void SetAnimationKeys(const std::vector<voKey>& keys, const ST::string& name) {
        fAnimationKeys = keys;
        fAnimName = name;
    }
    const std::vector<voKey>& GetAnimationKeys() const { return fAnimationKeys; }
    const ST::string& GetAnimationName() const { return fAnimName; }
    float GetAnimBegin() const { return fAnimBegin; }
    float GetAnimEnd() const { return fAnimEnd; }

    // The animated geometry moves, so its bounds are found again each time.
    void UpdateBounds(const crMatrix44* invXformMatrix = nullptr, bool force = false) override;

protected:
    // Reading: the value record (false when refused, logged), after which
    // the animation times are forgotten.
    bool IReadAnimValueRecord(crStream* stream, crResMgr* mgr);
    // The u32 key count and keys, then the safe-string name, into the
    // caller's temporaries so that a record cut short keeps nothing.
    static bool IReadAnimation(crStream* stream, crResMgr* mgr, crCheckedReader& in,
                               std::vector<voKey>* keys, ST::string* name);
    // Writing: the value record, the keys and the name.
    void IWriteAnimValueRecord(crStream* stream, crResMgr* mgr);

    void ICalcAnimTimes();
    // Moves the animation to the time of the current value. An empty time
    // range has no fraction: it shows the animation's start, or the time
    // equal to the minimum value.
    enum class EmptyRange { kAnimStart, kMinValue };
    void IShowValue(bool reverse, EmptyRange empty);

    std::vector<voKey> fAnimationKeys;
    ST::string fAnimName;
    float fAnimBegin = 0.f;
    float fAnimEnd = 0.f;
    bool fAnimTimesCalced = false;
};
