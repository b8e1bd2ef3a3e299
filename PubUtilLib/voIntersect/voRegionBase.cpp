/*
 * Stores a region's property bits, reading and writing them after the keyed-object record.
 */
#include "voIntersect/voRegionBase.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voStatusLog/voStatusLog.h"

// A negative index is ignored, since the cast would turn it into a huge bit number.
void voRegionBase::SetProperty(int prop, bool on) {
    if (prop >= 0)
        fProps.SetBit(static_cast<uint32_t>(prop), on);
}

void voRegionBase::Read(crStream* s, crResMgr* mgr) {
    crKeyedObject::Read(s, mgr);
    if (!fProps.Read(s))
        voStatusLog::AddLineS("resources.log", voStatusLog::kRed,
                              ST::format("{}: property bits longer than the record", ClassName()));
}

void voRegionBase::Write(crStream* s, crResMgr* mgr) {
    crKeyedObject::Write(s, mgr);
    fProps.Write(s);
}
