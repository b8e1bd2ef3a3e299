/*
 * Loads, saves and guards a subworld's gravity. Read and other callers both go through SetGravity,
 * which stores a vector only when all three components are finite.
 */
#include "voPhysX/voPXSubWorld.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>

namespace {

bool IsFinite(const crVector3& v) {
    return std::isfinite(v.fX) && std::isfinite(v.fY) && std::isfinite(v.fZ);
}

} // namespace

bool voPXSubWorld::SetGravity(const crVector3& gravity) {
    if (!IsFinite(gravity))
        return false;
    fGravity = gravity;
    return true;
}

void voPXSubWorld::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadInterface(stream, mgr))
        return;

    crCheckedReader reader(stream);
    // The floats go into a local first, so a record that ends after x or y leaves the stored
    // gravity whole, not half replaced.
    crVector3 gravity;
    if (!reader.Float(&gravity.fX) || !reader.Float(&gravity.fY) || !reader.Float(&gravity.fZ)) {
        voStatusLog::RefuseRecord(ClassName(), "gravity cut short");
        return;
    }
    // A non-finite gravity would reach every body of the subworld.
    if (!SetGravity(gravity))
        voStatusLog::RefuseRecord(ClassName(), "gravity is not finite");
}

void voPXSubWorld::Write(crStream* stream, crResMgr* mgr) {
    voObjInterface::Write(stream, mgr);
    // Same order and width as Read takes them: x, y, z after the interface record.
    stream->WriteLEFloat(fGravity.fX);
    stream->WriteLEFloat(fGravity.fY);
    stream->WriteLEFloat(fGravity.fZ);
}
