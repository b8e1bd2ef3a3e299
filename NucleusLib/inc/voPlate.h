// voPlate and voGraphPlate: screen overlays, as the layers below the renderer
// see them.
//
// A plate is a rectangle drawn over the finished view; a graph plate shows
// scrolling line graphs of the samples it is given. The renderer's plate
// manager makes, owns and destroys every plate; lower layers (the profile
// display's graphs) only hold plates they were handed and never delete them.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>
#include <vector>

class voPlate {
public:
    enum Flags : uint32_t {
        kFlagVisible = 0x1,
    };

    virtual ~voPlate() = default;

    // Placement. With depth -1 the plate keeps its depth and only moves to
    // (x, y) in normalised screen space.
    virtual void SetPosition(float x, float y, float depth = -1.0f) = 0;
    virtual void SetVisible(bool visible) = 0;

    // For a graph plate, the name of the counter whose samples it shows.
    virtual ST::string GetTitle() const = 0;
};

class voGraphPlate : public voPlate {
public:
    // One sample per call: the four-value form collects the values that are
    // not -1, in order, and adds them through the list form, which scrolls
    // the graph by one column and plots one value per line.
    virtual void AddData(int32_t value1, int32_t value2 = -1, int32_t value3 = -1,
                         int32_t value4 = -1) = 0;
    virtual void AddData(const std::vector<int32_t>& values) = 0;
};
