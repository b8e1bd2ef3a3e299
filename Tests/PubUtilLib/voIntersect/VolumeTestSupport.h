// Helpers for the volume and region tests: boxes from two corners, records
// round-tripped through a memory stream, and volumes whose configuration only
// a record carries (cylinders, spheres off the origin) built from the record.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voIntersect/voVolumeIsect.h"

#include <string>

namespace isecttest {

inline crBounds3Ext Box(crPoint3 lo, crPoint3 hi) {
    crBounds3Ext b;
    crPoint3 pts[2] = {lo, hi};
    b.Reset(2, pts);
    return b;
}

inline crMatrix44 Translation(const crVector3& v) {
    crMatrix44 m;
    m.MakeTranslateMat(v);
    return m;
}

// Places a volume at a translation (identity when v is zero).
inline void Place(voVolumeIsect* volume, const crVector3& v = crVector3()) {
    const crMatrix44 l2w = Translation(v);
    const crMatrix44 w2l = Translation(crVector3(-v.fX, -v.fY, -v.fZ));
    volume->SetTransform(l2w, w2l);
}

// Everything written to a memory stream.
inline std::string BytesOf(crRAMStream& s) {
    std::string bytes(s.GetEOF(), '\0');
    s.Rewind();
    s.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    return bytes;
}

// The bytes of a creatable's record (class index first).
inline std::string RecordOf(crResMgr* mgr, voCreatable* cre) {
    crRAMStream s;
    mgr->WriteCreatable(&s, cre);
    std::string bytes(s.GetEOF(), '\0');
    s.Rewind();
    s.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    return bytes;
}

// A creatable read back from bytes; the caller owns the reference.
inline voCreatable* ReadBack(crResMgr* mgr, const std::string& bytes) {
    crRAMStream s;
    s.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    s.Rewind();
    return mgr->ReadCreatable(&s);
}

// A sphere around a local centre, placed at the identity.
inline crRef<voSphereIsect> MakeSphere(const crPoint3& center, float radius) {
    crRAMStream s;
    center.Write(&s);
    center.Write(&s);
    s.WriteLEFloat(radius);
    crPoint3(center.fX - radius, center.fY - radius, center.fZ - radius).Write(&s);
    crPoint3(center.fX + radius, center.fY + radius, center.fZ + radius).Write(&s);
    s.Rewind();
    crRef<voSphereIsect> sphere(new voSphereIsect, crStealRef);
    sphere->Read(&s, nullptr);
    Place(sphere.Get());
    return sphere;
}

// A cylinder around the local segment bot..top, placed at the identity.
inline crRef<voCylinderIsect> MakeCylinder(const crPoint3& bot, const crPoint3& top, float radius) {
    crRAMStream s;
    top.Write(&s);
    bot.Write(&s);
    s.WriteLEFloat(radius);
    for (int i = 0; i < 3 + 3 + 3; i++) // world bottom, world axis, length, range
        s.WriteLEFloat(0.f);
    s.Rewind();
    crRef<voCylinderIsect> cylinder(new voCylinderIsect, crStealRef);
    cylinder->Read(&s, nullptr);
    Place(cylinder.Get());
    return cylinder;
}

} // namespace isecttest
