// voPlate, voGraphPlate and voPlateManager: textured rectangles drawn over
// the finished 3D view (progress pictures, screen fades, the mouse cursor,
// debug graphs).
//
// The plate manager owns every plate it made, in one list kept in
// decreasing depth: the farthest plate comes first and is drawn first, so
// nearer plates cover farther ones. Callers hold plates they asked the
// manager for and give them back with DestroyPlate rather than deleting
// them; a plate made through a handle nulls that handle when it goes.
//
// A plate's transform takes a unit quad (-0.5 to 0.5 on x and y) to camera
// space: scale (width x depth, height x depth, 1), translation
// (x x depth, y x depth, depth). Positions and sizes are in normalised
// screen units: -1 to 1 across the screen, x to the right, y down (the
// mouse's screen rows), so a size of 2 spans the screen.
//
// The pipeline that makes a manager installs it with SetInstance for as long
// as it lives; with none installed Instance gives null and plate users do
// without their plates. The base manager draws nothing; a manager that draws
// overrides IDrawToDevice. Main thread only.
//
// The bodies live in the surface library (voSurface/voPlate.cpp,
// voGraphPlate.cpp), the lowest folder that has materials and the client
// resource file: the sounds and the input devices, below the pipeline, make
// plates too. The managers that draw (the image manager of the pipeline
// library, the OpenGL pipeline's) derive from voPlateManager.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "CoreLib/stString.h"

#include <cstdint>
#include <vector>

class crGMaterial;
class voMipmap;
class voPipeline;
class voPlateManager;

class voPlate {
public:
    enum Flags : uint32_t {
        kFlagVisible = 0x1,
        kFlagLocalMaterial = 0x2, // the plate made its material and owns it through its key
        kFlagIsAGraph = 0x4,
    };

    voPlate() = default;
    explicit voPlate(voPlate** owningHandle) : fOwningHandle(owningHandle) {}
    // Releases the material (a local one through its key, a shared one
    // through its reference count) and nulls the owning handle.
    virtual ~voPlate();
    voPlate(const voPlate&) = delete;
    voPlate& operator=(const voPlate&) = delete;

    // ---- Placement ----
    // With depth -1 the plate keeps its depth; otherwise its depth becomes
    // depth + 1 (1 is the nearest) and it moves to its place in the list.
    virtual void SetPosition(float x, float y, float depth = -1.0f);
    // With adjustByAspect the width is also multiplied by the screen's
    // height / width, so that equal sizes give a square.
    virtual void SetSize(float width, float height, bool adjustByAspect = false);
    void SetDepth(float depth) { fDepth = depth; }
    void SetTransform(const crMatrix44& xform) { fXformMatrix = xform; }

    // ---- Appearance ----
    virtual void SetVisible(bool visible);
    bool IsVisible() const { return (fFlags & kFlagVisible) != 0; }
    // The plate's own opacity (copied into a material made afterwards) and
    // that of the first layer of its material.
    virtual void SetOpacity(float opacity) { fOpacity = opacity; }
    virtual void SetMaterialOpacity(float opacity);
    // A shared material: the plate takes a reference and releases its own
    // local one.
    void SetMaterial(crGMaterial* material);
    // A local material showing this image at its own size.
    void SetTexture(voMipmap* texture);
    void SetTitle(const ST::string& title) { fTitle = title; }

    // ---- Images ----
    // A local material over a new opaque white image of width x height
    // ("PlateBitmap#n"), or over the given image, in a new material
    // ("PlateBlank#n"). Returns the image; null without a resource manager.
    voMipmap* CreateMaterial(uint32_t width, uint32_t height, bool withAlpha,
                             voMipmap* texture = nullptr);
    // A local material over a copy of the named image of the client resource
    // file ("PlateResource#n"); a blank 32 x 32 one for an empty name. A name
    // the file lacks also gives the blank material, and false.
    virtual bool CreateFromResource(const ST::string& name);
    // Overwrites the plate's image with a copy of the named image, keeping
    // its material (or makes one when it has none). False when the file
    // lacks the name; the old picture then stays.
    bool ReloadFromResource(const ST::string& name);
    virtual bool SetImageFromResource(const ST::string& name) { return ReloadFromResource(name); }
    // The pixel size of the plate's image; 0 without one.
    virtual uint32_t GetImageWidth() const;
    virtual uint32_t GetImageHeight() const;

    // ---- Readers ----
    virtual ST::string GetTitle() const { return fTitle; }
    crGMaterial* GetMaterial() const { return fMaterial; }
    const crMatrix44& GetTransform() const { return fXformMatrix; }
    uint32_t GetFlags() const { return fFlags; }
    voMipmap* GetMipmap() const { return fMipmap; }
    voPlate* GetNext() const { return fNext; }
    float GetDepth() const { return fDepth; }
    float GetOpacity() const { return fOpacity; }

protected:
    friend class voPlateManager;

    // The next value of the counter that numbers the keys plates make.
    static uint32_t INextKeyNumber() { return fMagicUniqueKeyInt++; }
    void IReleaseMaterial();
    // Takes over one reference on texture; null gives none.
    void ISetMipmap(voMipmap* texture);
    void ILink(voPlate** link);
    void IUnlink();

    crMatrix44 fXformMatrix;            // unit quad to camera space
    crGMaterial* fMaterial = nullptr;   // local (key-owned) or shared (one reference)
    voMipmap* fMipmap = nullptr;        // one reference held while the plate has an image
    float fDepth = 1.0f;                // distance from the eye
    float fOpacity = 1.0f;              // copied into the layer of a new material
    uint32_t fFlags = 0;                // Flags; hidden until SetVisible
    ST::string fTitle;                  // a graph's counter name
    voPlate* fNext = nullptr;           // next plate in the manager's list
    voPlate** fPrevPtr = nullptr;       // the link that points at this plate
    voPlate** fOwningHandle = nullptr;  // nulled when the plate goes
    voPlateManager* fManager = nullptr; // whose list holds the plate

    static inline uint32_t fMagicUniqueKeyInt = 0;
};

// A plate whose image is a scrolling line graph: each AddData scrolls the
// graph one column to the left and plots up to one value per line in the
// new column, over a grid of horizontal lines, with the label range drawn in
// digits at the top and bottom left.
class voGraphPlate : public voPlate {
public:
    voGraphPlate() { fFlags |= kFlagIsAGraph; }
    explicit voGraphPlate(voGraphPlate** owningHandle) : fGraphHandle(owningHandle) {
        fFlags |= kFlagIsAGraph;
    }
    ~voGraphPlate() override {
        if (fGraphHandle)
            *fGraphHandle = nullptr;
    }

    // ---- Data ----
    // Values are clamped to the label range and scaled to the graph's rows.
    // The four-value form collects the values that are not -1, in order, and
    // adds them through the list form.
    virtual void AddData(int32_t value1, int32_t value2 = -1, int32_t value3 = -1,
                         int32_t value4 = -1);
    virtual void AddData(const std::vector<int32_t>& values);
    // Background, axes and no data.
    void ClearData();
    // The value range; SetDataRange sets the label range with it.
    void SetDataRange(uint32_t min, uint32_t max);
    void SetDataLabels(uint32_t min, uint32_t max);

    // ---- Colours (ARGB) and labels ----
    void SetColors(uint32_t bgHexColor = 0x80000000, uint32_t axesHexColor = 0xFFFFFFFF,
                   uint32_t graphHexColor = 0x80FF0000);
    void SetDataColors(const std::vector<uint32_t>& colors) { fDataHexColors = colors; }
    void SetLabelText(const std::vector<ST::string>& text) { fLabelText = text; }
    ST::string GetLabelText(size_t i) const {
        return i < fLabelText.size() ? fLabelText[i] : ST::string();
    }
    uint32_t GetDataColor(size_t i) const {
        return i < fDataHexColors.size() ? fDataHexColors[i] : 0;
    }
    size_t GetNumLabels() const { return fLabelText.size(); }
    size_t GetNumColors() const { return fDataHexColors.size(); }
    const std::vector<int32_t>& GetLastValues() const { return fLastValues; }

protected:
    // Draws the number's decimal digits from (x, y), 7 pixels apart, each a
    // 3 x 5 pattern of 2 x 2 cells; pixels off the image are dropped.
    void IDrawNumber(uint32_t x, uint32_t y, uint32_t number, uint32_t color);
    void IMarkDirty();

    uint32_t fBGHexColor = 0x80000000;
    uint32_t fAxesHexColor = 0xFFFFFFFF;
    uint32_t fGraphHexColor = 0x80FF0000;
    std::vector<uint32_t> fDataHexColors; // one per data line
    uint32_t fMin = 0, fMax = 100;
    uint32_t fLabelMin = 0, fLabelMax = 100;
    std::vector<int32_t> fLastValues; // the previous column's heights
    std::vector<ST::string> fLabelText;
    voGraphPlate** fGraphHandle = nullptr; // the caller's graph handle, nulled when the plate goes
};

class voPlateManager {
public:
    explicit voPlateManager(voPipeline* owner = nullptr) : fOwner(owner) {}
    // Deletes the plates still in the list and uninstalls itself.
    virtual ~voPlateManager();
    voPlateManager(const voPlateManager&) = delete;
    voPlateManager& operator=(const voPlateManager&) = delete;

    // ---- The process-wide manager ----
    static voPlateManager* Instance() { return fInstance; }
    static bool InstanceValid() { return fInstance != nullptr; }
    static void SetInstance(voPlateManager* manager) { fInstance = manager; }

    // ---- Plates ----
    // A new plate with the identity transform, depth 1 and opacity 1, hidden,
    // without material; it goes before the first plate whose depth is not
    // above 1. Owned by the manager.
    virtual voPlate* CreatePlate();
    // The same, handed to *handle, which the plate nulls when it goes. The
    // other forms also give it a size (at depth 1), and a position.
    void CreatePlate(voPlate** handle);
    void CreatePlate(voPlate** handle, float width, float height);
    void CreatePlate(voPlate** handle, float x, float y, float width, float height);
    // A graph plate over a width x height image, cleared.
    void CreateGraphPlate(voGraphPlate** handle, uint32_t width = 256, uint32_t height = 64);
    // Unlinks and deletes a plate of this manager (null does nothing).
    virtual void DestroyPlate(voPlate* plate);
    void DestroyPlate(voPlate** handle);

    // Placement in pixels: the plate's centre at (x, y), its size in pixels.
    void SetPlateScreenPos(voPlate* plate, uint32_t x, uint32_t y);
    void SetPlatePixelSize(voPlate* plate, uint32_t pWidth, uint32_t pHeight);

    // ---- Drawing ----
    uint32_t GetPipeWidth() const;
    uint32_t GetPipeHeight() const;
    void DrawToDevice(voPipeline* pipe) { IDrawToDevice(pipe); }
    bool IsValid() const { return fCreatedSucessfully; }

    voPlate* GetFirstPlate() const { return fPlates; }
    voPipeline* GetOwner() const { return fOwner; }

protected:
    friend class voPlate;

    // Draws the visible plates, farthest first. The base manager draws
    // nothing.
    virtual void IDrawToDevice(voPipeline* pipe) { (void)pipe; }
    // Links a plate before the first one at or after *start whose depth is
    // not above its own.
    void IInsert(voPlate* plate, voPlate** start);

    voPlate* fPlates = nullptr; // head of the list, farthest first
    voPipeline* fOwner = nullptr;
    bool fCreatedSucessfully = true;

private:
    static inline voPlateManager* fInstance = nullptr;
};
