/*
 * Supplies the defaults that controllers build on: an Interp overload that isn't overridden leaves
 * the caller's result untouched, and the cache tree mirrors nested controllers.
 */
#include "voInterp/voController.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// voControllerCacheInfo

voControllerCacheInfo::voControllerCacheInfo(uint8_t numSubControllers)
    : fNumSubControllers(numSubControllers), fSubControllers(numSubControllers) {}

// Passes the converter down the whole tree, skipping the null entries of empty slots.
void voControllerCacheInfo::SetATC(voAnimTimeConvert* atc) {
    fAtc = atc;
    for (auto& sub : fSubControllers) {
        if (sub)
            sub->SetATC(atc);
    }
}

// ---------------------------------------------------------------------------
// voController: the base overloads support nothing.

void voController::Interp(float, float*, voControllerCacheInfo*) const {}
void voController::Interp(float, crScalarTriple*, voControllerCacheInfo*) const {}
void voController::Interp(float, crScaleValue*, voControllerCacheInfo*) const {}
void voController::Interp(float, crQuat*, voControllerCacheInfo*) const {}
void voController::Interp(float, crMatrix33*, voControllerCacheInfo*) const {}
void voController::Interp(float, crMatrix44*, voControllerCacheInfo*) const {}
void voController::Interp(float, crColorRGBA*, voControllerCacheInfo*) const {}
void voController::Interp(float, crAffineParts*, voControllerCacheInfo*) const {}

// Needs keyTimes sorted ascending and keeps it so, without duplicates. With {0, 1, 2}, 1.5 goes in
// before 2, while 1 changes nothing; only exactly equal times count as duplicates.
void voController::IMergeKeyTime(std::vector<float>& keyTimes, float t) {
    auto it = std::lower_bound(keyTimes.begin(), keyTimes.end(), t);
    if (it != keyTimes.end() && *it == t)
        return;
    keyTimes.insert(it, t);
}
