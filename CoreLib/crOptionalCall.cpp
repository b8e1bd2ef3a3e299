#include "CoreLib/crOptionalCall.h"

#include <dlfcn.h>

#include <cstring>

namespace {

// The X11 libraries are asked for by their development names, which exist
// only where the -dev packages are installed; an ordinary installation has
// just the versioned run-time names, so those are tried first.
const char* VersionedName(const char* library) {
    static const struct {
        const char* plain;
        const char* versioned;
    } kNames[] = {
        {"libX11.so", "libX11.so.6"},
        {"libXfixes.so", "libXfixes.so.3"},
        {"libXpm.so", "libXpm.so.4"},
        {"libXrandr.so", "libXrandr.so.2"},
    };
    for (const auto& name : kNames) {
        if (std::strcmp(library, name.plain) == 0)
            return name.versioned;
    }
    return nullptr;
}

} // namespace

crOptionalCallBase::crOptionalCallBase(const char* library, const char* symbol)
    : fLibrary(nullptr), fValue(nullptr) {
    if (!library || !symbol)
        return;

    if (const char* versioned = VersionedName(library))
        fLibrary = dlopen(versioned, RTLD_LAZY);
    if (!fLibrary)
        fLibrary = dlopen(library, RTLD_LAZY);
    if (!fLibrary)
        return;

    fValue = dlsym(fLibrary, symbol);
    if (!fValue) {
        dlclose(fLibrary);
        fLibrary = nullptr;
    }
}

crOptionalCallBase::~crOptionalCallBase() {
    if (fLibrary)
        dlclose(fLibrary);
}
