// vfGUIControlMod: the abstract base of every GUI control.
//
// A control is a modifier on one scene object of a dialog's page. From that
// object's geometry, seen through the dialog's camera, it works out where it
// is on the screen (a box, and with kBetterHitTesting the polygon of its
// vertices) and answers whether a screen point hits it; it carries the
// handler its owner installed, plays its event sounds on its object's audio
// interface, may draw into a text map that a material layer of its geometry
// shows, and offers the hooks each control class fills in.
//
// Screen positions are normalised: x and y run 0..1 across the screen, y
// downward, z is the depth in the dialog's camera. The resource manager owns
// the control; the dialog that receives its reference sets fDialog and
// clears it when the reference goes or the dialog does, so fDialog is never
// left pointing at a freed dialog. The handler and drop-target handler are
// counted (one reference each), the colour scheme is a counted handle, the
// text map, layer, proxy and skin are borrowed from their keys, whose
// reference messages set and clear them. Main thread only.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crRefCnt.h"
#include "vfGameGUIMgr/vfGUIColorScheme.h"
#include "vnModifier/voModifier.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class vfGUICtrlProcObject;
class vfGUIDialogMod;
class vfGUIDropTargetProc;
class voDynamicTextMap;
class voLayerInterface;
class voPipeline;
class voSceneObject;

class vfGUIControlMod : public voSingleModifier {
    VO_CREATABLE(vfGUIControlMod, voSingleModifier)
public:
    enum Flags {
        kWantsInterest = 0,
        kInheritProcFromDlg = 1,
        kIntangible = 2,
        kXparentBgnd = 3,
        kScaleTextWithResolution = 4,
        kTakesSpecialKeys = 5,
        kHasProxy = 6,
        kBetterHitTesting = 7,
        kDerivedFlagsStart = 32,
    };
    enum RefTypes : int8_t {
        kRefDynTextMap = 0,
        kRefDynTextLayer = 1,
        kRefProxy = 2,
        kRefSkin = 3,
        kRefDerivedStart = 32,
    };

    vfGUIControlMod() = default;
    ~vfGUIControlMod() override;

    // ---- Records and messages ----
    // Record: the single-modifier record, u32 tag, u8 visible, the stored
    // handler, u8 has-text-map and then the layer's and the map's keys, u8
    // has-scheme and then the scheme, u8 sound count and that many i32
    // sound indices, the proxy key (with kHasProxy), the skin key. A record
    // cut short, with a bad handler or a key that cannot be read is refused
    // (one line in "resources.log") and the rest is not read.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    bool IEval(double, float, uint32_t) override { return false; }
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    void SetTarget(voSceneObject* so) override;

    // ---- Hooks of the control classes ----
    virtual void IPostSetUpDynTextMap() {}
    virtual void IGrowDTMDimsToDesiredSize(uint16_t& width, uint16_t& height) {
        (void)width;
        (void)height;
    }
    virtual void IUpdate() {}
    virtual uint32_t IGetDesiredCursor() const { return 0; } // kNullCursor

    // ---- State ----
    virtual void SetEnabled(bool e);
    virtual bool IsEnabled() const { return fEnabled; }
    virtual void SetFocused(bool e);
    virtual bool IsFocused() const { return fFocused; }
    // Shows or hides the object's drawable; a control hidden while it has
    // the focus gives it up.
    virtual void SetVisible(bool visible);
    virtual bool IsVisible() const { return fVisible; }
    virtual void SetInteresting(bool i);
    virtual void SetNotifyOnInteresting(bool state) { fNotifyOnInteresting = state; }
    virtual void Refresh() { IUpdate(); }

    // ---- Bounds and hit testing ----
    // Recomputes the screen bounds when they are out of date or force is
    // set (the matrix is not used).
    virtual void UpdateBounds(const crMatrix44* invXformMatrix = nullptr, bool force = false);
    virtual const crPoint3& GetObjectCenter() const { return fScreenCenter; }
    virtual bool FilterMousePosition(crPoint3& pt) {
        (void)pt;
        return true;
    }
    bool PointInBounds(const crPoint3& point);
    // Moves the object so that its centre is at (x, y) on the screen.
    void SetObjectCenter(float x, float y);
    // The point relative to the bounds: 0..1 across each axis; an axis of
    // no extent gives 0.
    void IScreenToLocalPt(crPoint3& pt);
    const crBounds3& GetBounds();
    void CalcInitialBounds() { fInitialBounds = fBounds; }
    const crBounds3& GetInitialBounds() const { return fInitialBounds; }
    float GetScreenMinZ() const { return fScreenMinZ; }
    const std::vector<crPoint3>& GetBoundsPoints() const { return fBoundsPoints; }

    // ---- Mouse and keys ----
    virtual bool FocusOnMouseDown(const crPoint3& pt, uint8_t modifiers) {
        (void)pt;
        (void)modifiers;
        return true;
    }
    virtual void HandleMouseDown(const crPoint3& pt, uint8_t modifiers) { INoMouse(pt, modifiers); }
    virtual void HandleMouseUp(const crPoint3& pt, uint8_t modifiers) { INoMouse(pt, modifiers); }
    virtual void HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) { INoMouse(pt, modifiers); }
    virtual void HandleMouseHover(const crPoint3& pt, uint8_t modifiers) {
        INoMouse(pt, modifiers);
    }
    virtual void HandleMouseDblClick(const crPoint3& pt, uint8_t modifiers) {
        INoMouse(pt, modifiers);
    }
    // The wheel amount arrives as the point's z.
    virtual void HandleMouseWheel(const crPoint3& pt, uint8_t modifiers) {
        INoMouse(pt, modifiers);
    }
    virtual bool HandleKeyPress(wchar_t key, uint8_t modifiers) {
        (void)key;
        (void)modifiers;
        return false;
    }
    virtual bool HandleKeyEvent(uint32_t event, uint32_t key, uint8_t modifiers) {
        (void)event;
        (void)key;
        (void)modifiers;
        return false;
    }

    // ---- Colour scheme and text map ----
    // Replaces the own scheme (an empty handle leaves the dialog's in use).
    virtual void SetColorScheme(const crRef<vfGUIColorScheme>& scheme) { fColorScheme = scheme; }
    virtual void UpdateColorScheme() {
        IPostSetUpDynTextMap();
        IUpdate();
    }
    // Frees the text image while the dialog is hidden.
    virtual void PurgeDynaTextMapImage() {}
    // The own scheme, else the dialog's (null with neither).
    vfGUIColorScheme* GetColorScheme() const;
    // The scheme a control draws with: GetColorScheme's, else the defaults.
    const vfGUIColorScheme& GetDrawingScheme() const;
    void SetDynTextMap(voLayerInterface* layer, voDynamicTextMap* map) {
        fDynTextLayer = layer;
        fDynTextMap = map;
    }
    voDynamicTextMap* GetDynTextMap() const { return fDynTextMap; }
    voLayerInterface* GetDynTextLayer() const { return fDynTextLayer; }

    // ---- Handlers ----
    void SetHandler(vfGUICtrlProcObject* handler) { ISetHandler(handler, true); }
    // Takes a reference of the new handler before dropping the old one, so
    // setting the handler already held keeps it; clearInherit also clears
    // kInheritProcFromDlg.
    void ISetHandler(vfGUICtrlProcObject* handler, bool clearInherit = true);
    vfGUICtrlProcObject* GetHandler() const { return fHandler; }
    void SetDropTargetHdlr(vfGUIDropTargetProc* handler);
    vfGUIDropTargetProc* GetDropTargetHdlr() const { return fDropTargetHdlr; }
    // The handler's DoSomething / HandleExtendedEvent, while enabled.
    void DoSomething();
    void HandleExtendedEvent(uint32_t event);

    // ---- Sounds ----
    // 1-based sound index of the object's audio interface for an event of
    // the control's class; 0 plays nothing.
    void SetSoundIndex(uint32_t event, int32_t index);
    const std::vector<int32_t>& GetSoundIndices() const { return fSoundIndices; }
    void PlaySound(uint32_t event, bool loop = false) { IPlaySound(event, loop); }

    // ---- Owner and identity ----
    uint32_t GetTagID() const { return fTagID; }
    void SetTagID(uint32_t id) { fTagID = id; }
    bool IsInteresting() const { return fInteresting; }
    vfGUIDialogMod* GetOwnerDlg() const { return fDialog; }
    // Called by the dialog when it takes the control and when it lets go.
    void ISetDialog(vfGUIDialogMod* dlg) { fDialog = dlg; }
    voSceneObject* GetProxy() const { return fProxy; }
    // The skin object (a vfGUISkin), borrowed from its key.
    crKeyedObject* GetSkin() const { return fSkin; }

    // GetVectorAngle (base, a, b): the signed angle atan2(z of the cross
    // product, dot product) of a - base and b - base; the cross product
    // takes x and y only.
    static float GetVectorAngle(const crPoint3& base, const crPoint3& a, const crPoint3& b);
    // Whether p and q lie strictly on the same side of the line.
    static bool PointsOnSameSide(const crPoint3& start, const crPoint3& end, const crPoint3& p,
                                 const crPoint3& q);

protected:
    // The control record; false when it was refused (logged), and a
    // control class must then read nothing of its own.
    bool IReadControlRecord(crStream* stream, crResMgr* mgr);
    void IPlaySound(uint32_t event, bool loop);
    // Sends one animation command message with these commands for the
    // animation name to every key of the list (nothing for an empty list).
    static void ISendAnimCmd(const std::vector<voKey>& keys, const ST::string& name,
                             std::initializer_list<int> cmds);
    // The same with one go-to-time command: the animation shown at time.
    static void ISendAnimTime(const std::vector<voKey>& keys, const ST::string& name, float time);
    // The bounds are recomputed at their next use (animated or moving
    // controls).
    void IInvalidateBounds() { fBoundsValid = false; }
    // Builds the text map for the pipeline's screen (render and device
    // messages).
    void ISetUpDynTextMap(voPipeline* pipe);

private:
    static void INoMouse(const crPoint3&, uint8_t) {}
    bool IPolygonBounds(voSceneObject* target);
    void IRegisterForRender(bool render, bool device);

    uint32_t fTagID = 0;
    bool fEnabled = true;
    bool fFocused = false;
    bool fVisible = true;
    bool fInteresting = false;
    bool fNotifyOnInteresting = false;
    vfGUIDialogMod* fDialog = nullptr; // the owning dialog; not owned

    crBounds3 fBounds;        // screen bounds
    crBounds3 fInitialBounds; // the bounds when the dialog took the control
    float fScreenMinZ = 0.f;
    crPoint3 fScreenCenter;
    bool fBoundsValid = false;
    bool fCenterValid = false;

    vfGUICtrlProcObject* fHandler = nullptr;        // one reference held
    vfGUIDropTargetProc* fDropTargetHdlr = nullptr; // one reference held

    voDynamicTextMap* fDynTextMap = nullptr;   // borrowed from its key
    voLayerInterface* fDynTextLayer = nullptr; // borrowed from its key
    crRef<vfGUIColorScheme> fColorScheme;      // empty: the dialog's
    voSceneObject* fProxy = nullptr;           // borrowed from its key
    std::vector<crPoint3> fBoundsPoints;       // hit polygon (kBetterHitTesting)
    std::vector<int32_t> fSoundIndices;        // per event; 0 = none
    crKeyedObject* fSkin = nullptr;            // borrowed from its key

    // The keys the record named, kept so that a record read and written
    // back names them again whether or not their objects have loaded.
    voKey fDynTextLayerKey;
    voKey fDynTextMapKey;
    voKey fProxyKey;
    voKey fSkinKey;
    bool fHasDynText = false;       // the record named a text layer and map
    bool fRenderRegistered = false; // hears render messages
    bool fDeviceRegistered = false; // hears device-recreate messages
};
