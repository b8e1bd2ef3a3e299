#include "vfConsoleCore/vfConsoleContext.h"

// Made before the command files register, so that a command run from a
// static initialiser of a later step already finds it.
[[gnu::init_priority(kConsoleOrderCore)]] vfConsoleContext vfConsoleContext::fRootContext("global",
                                                                                          true);

vfConsoleContext::vfConsoleContext(const ST::string& name, bool addWhenNotFound)
    : fAddWhenNotFound(addWhenNotFound), fName(name) {}

int32_t vfConsoleContext::FindVar(const ST::string& name) const {
    for (size_t i = 0; i < fVarNames.size(); ++i) {
        if (fVarNames[i].size() == name.size() && fVarNames[i].compare_i(name) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}
