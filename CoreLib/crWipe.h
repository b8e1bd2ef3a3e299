// crWipe: overwrites text that held a secret (a password) before it goes.
//
// Freeing memory leaves its bytes where they were, so a password copied
// into a string stays readable in the process (a core file, a later read
// of freed memory) unless each copy is wiped first. The overwrite is one
// the compiler may not drop as a store that nobody reads. Every form
// leaves the text empty; its buffer stays with the string until it goes.
#pragma once

#include "CoreLib/stString.h"

#include <string.h>

#include <cstddef>
#include <string>

inline void crWipe(void* data, size_t size) {
    if (data && size != 0)
        explicit_bzero(data, size);
}

template <class Char>
void crWipe(std::basic_string<Char>& text) {
    crWipe(text.data(), text.size() * sizeof(Char));
    text.clear();
}

inline void crWipe(ST::string& text) {
    text.wipe();
}
