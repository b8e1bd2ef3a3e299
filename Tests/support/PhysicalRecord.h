// The record of a physical as a page stores it, for the tests and the run's
// data set that put physicals on pages: its fields and the bytes
// voPXPhysical::Read takes (the physical has no setters for them; a page's
// physical is read from its record). Header only: the data set is built
// with tests off too.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voSimDefs.h"

#include <cstdint>
#include <vector>

namespace phystest {

// The fields of a record, as a page stores them.
struct PhysicalRecord {
    float mass = 0, friction = 0.5f, restitution = 0.f;
    uint8_t bounds = voSimDefs::kBoxBounds;
    uint8_t group = voSimDefs::kGroupStatic;
    uint32_t reportsOn = 0;
    uint16_t los = 0;
    crPoint3 pos;
    crQuat rot{0, 0, 0, 1};
    std::vector<uint32_t> props;    // bits to set
    std::vector<uint8_t> shape;     // for mesh bounds
    crPoint3 dims{1, 1, 1}, offset; // box half extents or sphere (radius in dims.fX)
    bool inNode = false;            // held by the page's scene node
    voKey object;                   // the scene object it stands for
};

// The record's fields after the synched object's own, in the order Read
// takes them; node is the scene node named when the record is inNode.
inline void WritePhysicalFields(crStream& s, const PhysicalRecord& r, crResMgr* mgr,
                                const voKey& node = voKey()) {
    s.WriteLEFloat(r.mass);
    s.WriteLEFloat(r.friction);
    s.WriteLEFloat(r.restitution);
    s.WriteByte(r.bounds);
    s.WriteByte(r.group);
    s.WriteLE32(r.reportsOn);
    s.WriteLE16(r.los);
    mgr->WriteKey(&s, r.object);
    mgr->WriteKey(&s, r.inNode ? node : voKey());
    mgr->WriteKey(&s, voKey());
    mgr->WriteKey(&s, voKey());
    for (float v : {r.pos.fX, r.pos.fY, r.pos.fZ, r.rot.fX, r.rot.fY, r.rot.fZ, r.rot.fW})
        s.WriteLEFloat(v);
    crBitVector props;
    for (uint32_t p : r.props)
        props.SetBit(p);
    props.Write(&s);
    if (r.bounds == voSimDefs::kBoxBounds || r.bounds == voSimDefs::kSphereBounds) {
        if (r.bounds == voSimDefs::kSphereBounds) {
            s.WriteLEFloat(r.dims.fX);
        } else {
            s.WriteLEFloat(r.dims.fX);
            s.WriteLEFloat(r.dims.fY);
            s.WriteLEFloat(r.dims.fZ);
        }
        s.WriteLEFloat(r.offset.fX);
        s.WriteLEFloat(r.offset.fY);
        s.WriteLEFloat(r.offset.fZ);
    } else {
        s.Write(uint32_t(r.shape.size()), r.shape.data());
    }
}

// The record's bytes for the physical self, in the order Read takes them.
inline std::vector<uint8_t> PhysicalRecordBytes(const PhysicalRecord& r, voPXPhysical* self,
                                                crResMgr* mgr, const voKey& node = voKey()) {
    crRAMStream s;
    self->voSynchedObject::Write(&s, mgr);
    WritePhysicalFields(s, r, mgr, node);
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetEOF());
}

// A physical read from the record before it has a key, as the page tools
// read one (with no simulation running it builds no body).
inline voPXPhysical* ReadPhysical(const PhysicalRecord& r, crResMgr* mgr,
                                  const voKey& node = voKey()) {
    auto* p = new voPXPhysical;
    const std::vector<uint8_t> bytes = PhysicalRecordBytes(r, p, mgr, node);
    crRAMStream in;
    in.Write(uint32_t(bytes.size()), bytes.data());
    in.Rewind();
    p->Read(&in, mgr);
    return p;
}

} // namespace phystest
