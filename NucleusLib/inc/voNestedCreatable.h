// Reading a creatable that lies inside another creatable's record (a
// message's trigger or callbacks, a compound controller's parts, a logic
// modifier's commands, an animation channel's controller).
//
// The stored class index decides what the factory makes, so a record from
// outside may put any holder inside any other, of the same kind or not, and
// each level is read by recursion. All such reads on a thread share one
// depth, so a chain that mixes kinds is bounded like a chain of one kind.
// Once a level goes past the bound the whole outermost record is spoilt:
// the level that went too deep writes the one refusal line, and every nested
// read returns false until the outermost holder's read has finished, so each
// holder on the way out stops reading and drops what it holds (the bytes
// after the deep level no longer stand where the holders expect them).
#pragma once

#include "CoreLib/crNestingGuard.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "voCreatable.h"
#include "voStatusLog/voStatusLog.h"

#include <cstdint>

class crStream;

// Deeper than any record the engine writes (a clone trigger or a callback
// rarely holds another), far below what exhausts a thread's stack.
inline constexpr int kMaxCreatableNesting = 32;

// The depth of nested creatable reads on this thread.
inline crNestingDepth& voCreatableNesting() {
    thread_local crNestingDepth depth;
    return depth;
}

// Reads one creatable (its class index, then its record, or its versioned
// record) nested in the record of the class named holder. On true *created
// is the creatable read, or null when the record holds none or its class is
// unknown; its one reference passes to the caller. False when the nesting
// went too deep, here or deeper (logged once): *created is null and the
// holder must refuse its own record too, without a line of its own.
inline bool voReadNestedCreatable(crStream* stream, crResMgr* mgr, const char* holder,
                                  voCreatable** created, bool versioned = false) {
    *created = nullptr;
    const crNestingGuard guard(voCreatableNesting(), kMaxCreatableNesting);
    if (guard.IsTooDeepHere()) {
        voStatusLog::RefuseRecord(
            holder, ST::format("creatables nest deeper than {} levels", kMaxCreatableNesting));
        return false;
    }
    if (guard.TooDeep())
        return false;
    voCreatable* cre = versioned ? mgr->ReadCreatableVersion(stream) : mgr->ReadCreatable(stream);
    if (guard.TooDeep()) {
        if (cre)
            cre->UnRef();
        return false;
    }
    *created = cre;
    return true;
}

// As voReadNestedCreatable, for a creatable that must be of one class (an
// avatar task, a brain, a controller): what does not answer for class index
// is released at once and *created is null, rather than handed on.
inline bool voReadNestedCreatableAs(crStream* stream, crResMgr* mgr, const char* holder,
                                    uint16_t index, voCreatable** created) {
    if (!voReadNestedCreatable(stream, mgr, holder, created))
        return false;
    if (*created) {
        if (voCreatable* wanted = (*created)->GetInterface(index)) {
            *created = wanted;
        } else {
            (*created)->UnRef();
            *created = nullptr;
        }
    }
    return true;
}
