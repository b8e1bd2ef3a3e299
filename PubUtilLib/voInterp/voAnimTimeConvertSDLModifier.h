// voAnimTimeConvertSDLModifier: the state glue base of objects whose state
// includes the play state of an animation time converter (the animation
// master, layer animations). Abstract: it names no state description.
//
// It puts one converter into a nested record of the variables below and
// restores a converter from one. Restoring replaces the converter's recorded
// play states by a single state that starts where the sender's last one did,
// so the receiver plays on from the same point in world time. Main thread
// only.
#pragma once

#include "voSDL/voSDLModifier.h"

class voAnimTimeConvert;
class voStateDataRecord;

// Variable names of one converter's record.
struct AnimTimeConvertVarNames {
    static constexpr const char* kStrFlags = "flags";
    static constexpr const char* kStrLastStateAnimTime = "lastStateAnimTime";
    static constexpr const char* kStrLoopBegin = "loopBegin";
    static constexpr const char* kStrLoopEnd = "loopEnd";
    static constexpr const char* kStrSpeed = "speed";
    static constexpr const char* kStrLastStateChange = "lastStateChange";
    static constexpr const char* kStrCurrentEaseCurve = "currentEaseCurve";
    static constexpr const char* kStrCurrentEaseBeginWorldTime = "currentEaseBeginWorldTime";
};

class voAnimTimeConvertSDLModifier : public voSDLModifier {
    VO_CREATABLE(voAnimTimeConvertSDLModifier, voSDLModifier)
public:
    // Which curve is current, as carried in "currentEaseCurve".
    enum EaseCurveCode {
        kEaseCodeNone = 0,
        kEaseCodeIn = 1,
        kEaseCodeOut = 2,
        kEaseCodeSpeed = 3,
    };

    // Writes the eight converter variables into rec.
    static void IPutATC(voStateDataRecord* rec, const voAnimTimeConvert* atc);
    // Restores atc from rec; a record without used variables leaves it alone.
    static void ISetCurrentATC(const voStateDataRecord* rec, voAnimTimeConvert* atc);
    // Whether every float and double that a used variable of rec holds is
    // finite (variables of other types pass). A received time or speed that
    // is not finite would spread through every later evaluation, so the
    // glues refuse such a record whole.
    static bool IAllFinite(const voStateDataRecord* rec);
};
