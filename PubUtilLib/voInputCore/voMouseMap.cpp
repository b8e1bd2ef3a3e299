#include "voInputCore/voMouseMap.h"

void voMouseMap::AddMapping(voMouseInfo* mapping) {
    if (!mapping)
        return;
    for (const auto& owned : fMap) {
        if (owned.get() == mapping)
            return; // already ours: adopting it again would delete it twice
    }
    fMap.emplace_back(mapping);
}
