// voPlate, voGraphPlate and voPlateManager: screen overlays, as the layers
// below the renderer see them.
//
// A plate is a rectangle drawn over the finished view; a graph plate shows
// scrolling line graphs of the samples it is given. The renderer's plate
// manager makes, owns and destroys every plate; lower layers (the profile
// display's graphs, the mouse cursor) only hold plates they were handed or
// asked the manager for, and give them back to the manager rather than
// deleting them.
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

    // Image plates (the mouse cursor). An overlay that only draws graphs
    // keeps these defaults, which do nothing.
    // Size in normalised screen units, scaled by the plate's depth; with
    // adjustByAspect the width is corrected for the screen's aspect ratio.
    virtual void SetSize(float width, float height, bool adjustByAspect = false) {
        (void)width;
        (void)height;
        (void)adjustByAspect;
    }
    // The plate's own opacity, and that of the first layer of its material
    // (when it has a material with a layer).
    virtual void SetOpacity(float opacity) { (void)opacity; }
    virtual void SetMaterialOpacity(float opacity) { (void)opacity; }
    // Loads the named image of the client resource file into a new image and
    // material for the plate (a blank 32 x 32 material for an empty name).
    virtual bool CreateFromResource(const ST::string& name) {
        (void)name;
        return false;
    }
    // Replaces the pixels of the plate's image with a copy of the named
    // image of the client resource file, keeping its material.
    virtual bool SetImageFromResource(const ST::string& name) {
        (void)name;
        return false;
    }
    // The pixel size of the plate's image; 0 without one.
    virtual uint32_t GetImageWidth() const { return 0; }
    virtual uint32_t GetImageHeight() const { return 0; }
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

// The renderer's plate manager. The pipeline that makes it installs it with
// SetInstance for as long as it lives; with none installed, Instance gives
// null and callers have no plates.
class voPlateManager {
public:
    virtual ~voPlateManager() = default;

    static voPlateManager* Instance() { return fInstance; }
    static void SetInstance(voPlateManager* manager) { fInstance = manager; }

    // A new plate with the identity transform and the default depth, linked
    // into the manager's depth-ordered list; owned by the manager.
    virtual voPlate* CreatePlate() = 0;
    // Unlinks and destroys a plate this manager made.
    virtual void DestroyPlate(voPlate* plate) = 0;

private:
    static inline voPlateManager* fInstance = nullptr;
};
