// voResAgeHolder: keeps every key of one age in use while the age is held.
//
// The resource manager makes one when the client asks to hold an age's keys
// (LoadAgeKeys) and keeps it in its table of held ages, which owns one
// reference; each further hold of the same age adds a reference and each
// drop releases one. The holder owns one key handle per key of the age's
// pages, so those keys count as used (and their pages as loaded) until the
// last reference goes and the holder with it.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"

#include <set>

class voResAgeHolder : public crRefCnt {
public:
    explicit voResAgeHolder(const ST::string& age) : fAge(age) {}

    const ST::string& GetAge() const { return fAge; }
    // The held keys; the key iterators that fill the set add to it.
    std::set<voKey>& GetKeys() { return fKeys; }
    size_t GetNumKeys() const { return fKeys.size(); }

private:
    std::set<voKey> fKeys; // one handle per held key
    ST::string fAge;
};
