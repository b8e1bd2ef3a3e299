// The targets the replay program holds, by name. Each target's object has
// its entry points renamed (the build passes the names as macros), so the
// targets can share one program; a target without set-up of its own leaves
// its weak InitTarget undefined, which reads as null.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

struct ReplayTarget {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    void (*initTarget)();
};

// Ends with an entry whose name is null.
extern const ReplayTarget kReplayTargets[];

} // namespace fuzz
