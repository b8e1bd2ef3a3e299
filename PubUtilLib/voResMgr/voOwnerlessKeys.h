// voOwnerlessKeys: key records that no page key list holds.
//
// A key list owns the records of its page's keys and deletes them when it
// goes. Some records belong to no list: clones (they live in their
// original's clone list), keys that could not be placed in a page, keys made
// for a lookup that found nothing, and keys whose list went away while
// handles still pointed at them. Those are adopted here and deleted when
// their last handle goes, never before, so a handle never points at a
// deleted record.
//
// Deleting a record first takes it out of the reference bookkeeping of the
// keys that asked for its object, so none of them keeps a pointer to it. A
// record that gains a handle during that step is kept (adopted) until the
// new handle goes.
//
// Process-wide. Handles are dropped on the loader thread and the main
// thread alike, so the records' states (kept on each record) change under a
// lock of their own, which is never held while a record is deleted; the
// queries, and a last handle of a record that is not ours, read the state
// without it. The queries take a live record.
#pragma once

#include <cstddef>

class voKeyImp;

class voOwnerlessKeys {
public:
    // Takes over a record that belongs to no key list.
    static void Adopt(voKeyImp* key);
    // The record lost its last handle: deletes it when it is adopted. True
    // when the record is adopted or being deleted (the caller then leaves it
    // alone), false when it is not ours.
    static bool ReleaseKey(voKeyImp* key);
    // Deletes a record that has no handle now; one that gains a handle on the
    // way is adopted instead.
    static void DeleteKey(voKeyImp* key);

    // State, for the resource manager and for tests.
    static bool IsAdopted(const voKeyImp* key);
    // Adopted or being deleted: either way no key list counts it.
    static bool IsOurs(const voKeyImp* key);
    static size_t GetNumAdopted();
};
