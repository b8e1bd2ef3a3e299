#include "FuzzTargetTable.h"

#include "FuzzSupport.h"

#include <cstdio>
#include <cstring>

const fuzz::Target* fuzz::FindTarget(const char* name) {
    for (const Target* t = kTargets; name && t->name; ++t) {
        if (std::strcmp(t->name, name) == 0)
            return t;
    }
    std::fprintf(stderr, "no fuzz target '%s'; the targets:", name ? name : "");
    for (const Target* t = kTargets; t->name; ++t)
        std::fprintf(stderr, " %s", t->name);
    std::fprintf(stderr, "\n");
    return nullptr;
}

void fuzz::InitTargetProcess(const Target& target) {
    InitProcess();
    if (target.initTarget)
        target.initTarget();
}
