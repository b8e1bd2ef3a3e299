// Mouse maps: lists of screen boxes that drive controls from the mouse.
//
// voMouseInfo is one mapping: a control code, the control flags that say
// which buttons, axes and box rules apply, and the box itself in the
// normalised window coordinates of the mouse device (0 to 1, x from the
// left, y from the top). voMouseMap owns its mappings in the order added.
// The layers that own mouse maps (the avatar layer above all) interpret
// them; this file only keeps them.
//
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnInputCore/voInputMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class voMouseInfo {
public:
    // Without a box the mapping covers the whole window.
    voMouseInfo(ControlEventCode code, uint32_t controlFlags)
        : fCode(code), fControlFlags(controlFlags), fBox(0.f, 1.f, 0.f, 1.f) {}
    voMouseInfo(ControlEventCode code, uint32_t controlFlags, const crPoint4& box)
        : fCode(code), fControlFlags(controlFlags), fBox(box) {}
    voMouseInfo(ControlEventCode code, uint32_t controlFlags, float xMin, float xMax, float yMin,
                float yMax)
        : fCode(code), fControlFlags(controlFlags), fBox(xMin, xMax, yMin, yMax) {}

    ControlEventCode fCode;
    uint32_t fControlFlags; // voControlFlags bits
    crPoint4 fBox;          // x min, x max, y min, y max
};

class voMouseMap : public voInputMap {
public:
    voMouseMap() = default;
    ~voMouseMap() override = default;
    voMouseMap(const voMouseMap&) = delete;
    voMouseMap& operator=(const voMouseMap&) = delete;

    // Takes ownership of mapping and appends it; a mapping already in the
    // map (the same object) is not added twice.
    void AddMapping(voMouseInfo* mapping);

    size_t GetNumMappings() const { return fMap.size(); }
    voMouseInfo* GetMapping(size_t i) const { return fMap[i].get(); }

private:
    std::vector<std::unique_ptr<voMouseInfo>> fMap; // owned, in the order added
};
