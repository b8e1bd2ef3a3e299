/*
 * Carries a body's position, orientation and two velocities between the physical and a state
 * record, matching variables by name. Both directions look the physical up afresh through the
 * target's simulation interface, so nothing is cached here. Saving fills the four variables;
 * applying collects the used ones, checks them together and makes a single call on the physical.
 */
#include "voPhysX/voPhysicalSDLModifier.h"

#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voPhysical.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

#include <cmath>
#include <vector>

namespace {

constexpr const char* kStrPosition = "position";
constexpr const char* kStrOrientation = "orientation";
constexpr const char* kStrLinear = "linear";
constexpr const char* kStrAngular = "angular";

void SetVar(voStateDataRecord* rec, const char* name, const float* values) {
    // A record without a variable of this name is left as it is.
    if (voSimpleStateVariable* var = rec->FindVar(name))
        var->Set(values);
}

bool Finite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

voPhysical* voPhysicalSDLModifier::IGetPhysical() const {
    const voSceneObject* object = GetTarget(0);
    const voSimulationInterface* si = object ? object->GetSimulationInterface() : nullptr;
    return si ? si->GetPhysical() : nullptr;
}

void voPhysicalSDLModifier::IPutCurrentStateIn(voStateDataRecord* dst) {
    crPoint3 pos;
    // These defaults are what gets written when there is no physical: no rotation and no motion.
    crQuat rot(0, 0, 0, 1);
    crVector3 linV(0, 0, 0), angV(0, 0, 0);
    if (voPhysical* phys = IGetPhysical())
        phys->GetSyncState(pos, rot, linV, angV);
    const float p[3] = {pos.fX, pos.fY, pos.fZ};
    const float q[4] = {rot.fX, rot.fY, rot.fZ, rot.fW};
    const float l[3] = {linV.fX, linV.fY, linV.fZ};
    const float a[3] = {angV.fX, angV.fY, angV.fZ};
    SetVar(dst, kStrPosition, p);
    SetVar(dst, kStrOrientation, q);
    SetVar(dst, kStrLinear, l);
    SetVar(dst, kStrAngular, a);
}

void voPhysicalSDLModifier::ISetCurrentStateFrom(const voStateDataRecord* src) {
    voPhysical* phys = IGetPhysical();
    if (!phys || !src)
        return;
    float p[4] = {}, q[4] = {}, l[4] = {}, a[4] = {};
    // Each flag takes the result of Get, so a variable that is marked used but cannot be read
    // counts as absent.
    bool hasP = false, hasQ = false, hasL = false, hasA = false;
    std::vector<voSimpleStateVariable*> used;
    // Unused variables are not visited, so their flags stay false and the body keeps those values.
    src->GetUsedVars(&used);
    for (const voSimpleStateVariable* var : used) {
        if (var->IsNamed(kStrPosition))
            hasP = var->Get(p);
        else if (var->IsNamed(kStrOrientation))
            hasQ = var->Get(q);
        else if (var->IsNamed(kStrLinear))
            hasL = var->Get(l);
        else if (var->IsNamed(kStrAngular))
            hasA = var->Get(a);
    }
    // A state that is not finite would spread through the solver to every
    // body it touches: the whole record is refused.
    if ((hasP && !Finite(p, 3)) || (hasQ && !Finite(q, 4)) || (hasL && !Finite(l, 3)) ||
        (hasA && !Finite(a, 3)))
        return;
    // Absent values are built from zeros here, but a null pointer goes out in their place. A
    // record that uses only the position passes &pos and three nulls, so the zeros never reach the
    // body.
    crPoint3 pos(p[0], p[1], p[2]);
    crQuat rot(q[0], q[1], q[2], q[3]);
    crVector3 linV(l[0], l[1], l[2]), angV(a[0], a[1], a[2]);
    phys->SetSyncState(hasP ? &pos : nullptr, hasQ ? &rot : nullptr, hasL ? &linV : nullptr,
                       hasA ? &angV : nullptr);
}
