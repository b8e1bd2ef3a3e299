// Shared pieces of the light tests: a fixture with an in-memory resource
// manager, boxes around a point, placements, and records round-tripped
// through the manager's creatable streams.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"
#include "support/TestResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voGLight/voLightInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace lighttest {

// A small box centred on p.
inline crBounds3Ext BoxAt(const crPoint3& p, float half = 0.5f) {
    crBounds3Ext b;
    crPoint3 pts[2] = {crPoint3(p.fX - half, p.fY - half, p.fZ - half),
                       crPoint3(p.fX + half, p.fY + half, p.fZ + half)};
    b.Reset(2, pts);
    return b;
}

inline void PlaceAt(voObjInterface* obj, const crVector3& v) {
    crMatrix44 l2w, w2l;
    l2w.MakeTranslateMat(v);
    w2l.MakeTranslateMat(crVector3(-v.fX, -v.fY, -v.fZ));
    obj->SetTransform(l2w, w2l);
}

inline std::string RecordOf(crResMgr* mgr, voCreatable* cre) {
    crRAMStream s;
    mgr->WriteCreatable(&s, cre);
    std::string bytes(s.GetEOF(), '\0');
    s.Rewind();
    s.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    return bytes;
}

inline voCreatable* ReadBack(crResMgr* mgr, const std::string& bytes) {
    crRAMStream s;
    s.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    s.Rewind();
    return mgr->ReadCreatable(&s);
}

class LightTest : public test::TestResMgrFixture {
protected:
    // A generic reference message of a light's kind, delivered straight.
    static bool Ref(voLightInfo* light, crKeyedObject* obj, int8_t type,
                    uint8_t context = voRefMsg::kOnCreate) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(light->GetKey(), context, 0, type), crStealRef);
        msg->SetRef(obj);
        return light->MsgReceive(msg.Get());
    }

    // Writes an object's record, then detaches the object from its key
    // (which deletes it) so the record can be read back onto that key.
    std::string TakeRecord(crKeyedObject* object) {
        const std::string bytes = RecordOf(fMgr, object);
        object->Ref();
        object->SetKey(voKey());
        object->UnRef();
        return bytes;
    }

    void Drain() { fMgr->GetDispatch()->MsgQueueProcess(); }
};

} // namespace lighttest
