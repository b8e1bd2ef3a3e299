// Reading a nested creatable that must be of one class (an avatar task, a
// brain, a co-op coordinator). The stored class index decides what the
// factory makes, so a record from outside may name any class: what does not
// answer for the wanted class is released at once rather than handed on.
#pragma once

#include "crResMgr.h"
#include "voCreatable.h"

#include <cstdint>

class crStream;

// The creatable read through mgr when it answers for class `index` (its one
// reference passes to the caller); null otherwise.
inline voCreatable* voReadCreatableAs(crStream* stream, crResMgr* mgr, uint16_t index) {
    voCreatable* created = mgr->ReadCreatable(stream);
    if (!created)
        return nullptr;
    if (voCreatable* wanted = created->GetInterface(index))
        return wanted;
    created->UnRef();
    return nullptr;
}
