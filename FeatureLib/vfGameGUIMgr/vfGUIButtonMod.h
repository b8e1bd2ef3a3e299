// vfGUIButtonMod: the GUI push button. Pressing and releasing it plays its
// press animation forwards and backwards on the objects that show it, plays
// its press and release sounds and tells its handler on the release, the
// press or both, as its notification type says; it may play a mouse-over
// animation. A button may own a hidden draggable: dragging the mouse off
// the held button shows the draggable under the mouse, and a
// vfGUIButtonDragProc stands in for the draggable's own handler until the
// drag ends.
//
// The draggable is borrowed from its key (its reference messages set and
// clear it); while a drag runs the button holds one reference of the
// draggable's own handler. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"

#include <vector>

class vfGUIDraggableMod;

class vfGUIButtonMod : public vfGUIControlMod {
    VO_CREATABLE(vfGUIButtonMod, vfGUIControlMod)
public:
    enum SoundEvents : uint32_t { kMouseDown = 0, kMouseUp = 1, kMouseOver = 2, kMouseOff = 3 };
    enum RefTypes : int8_t { kRefDraggable = kRefDerivedStart };
    enum NotifyType : int32_t { kNotifyOnUp = 0, kNotifyOnDown = 1, kNotifyOnUpAndDown = 2 };
    enum ExtendedEvents : uint32_t { kDoubleClick = 0 };

    vfGUIButtonMod() { SetFlag(kWantsInterest); }
    ~vfGUIButtonMod() override;

    // Record: the control record, u32 count and the press-animation keys,
    // safe string animation name, u32 count and the mouse-over keys, safe
    // string mouse-over name, u32 notify type, the draggable's key (asked
    // for by a reference request).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    uint32_t IGetDesiredCursor() const override;
    void SetInteresting(bool i) override;
    void UpdateBounds(const crMatrix44* invXformMatrix = nullptr, bool force = false) override;
    void HandleMouseDown(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseUp(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseDblClick(const crPoint3& pt, uint8_t modifiers) override;

    virtual void SetNotifyType(int32_t kind) { fNotifyType = kind; }
    virtual int32_t GetNotifyType() const { return fNotifyType; }
    virtual bool IsButtonDown() const { return fClicking; }
    // True only while the handler is told of an event the notification
    // type selects.
    virtual bool IsTriggering() const { return fTriggering; }

    // Ends a drag of the draggable: hides it and gives it its own handler
    // back; cancel reports kCancelled.
    void StopDragging(bool cancel);
    vfGUIDraggableMod* GetDraggable() const { return fDraggable; }
    void SetAnimationKeys(const std::vector<voKey>& keys, const ST::string& name) {
        fAnimationKeys = keys;
        fAnimName = name;
    }
    void SetMouseOverAnimKeys(const std::vector<voKey>& keys, const ST::string& name) {
        fMouseOverAnimKeys = keys;
        fMouseOverAnimName = name;
    }
    void SetDraggableKey(const voKey& key) { fDraggableKey = key; }

private:
    std::vector<voKey> fAnimationKeys;
    ST::string fAnimName;
    std::vector<voKey> fMouseOverAnimKeys;
    ST::string fMouseOverAnimName;
    bool fClicking = false;
    bool fTriggering = false;
    crPoint3 fOrigMouseDownPt{0.f, 0.f, 0.f};
    vfGUIDraggableMod* fDraggable = nullptr;     // borrowed from its key
    voKey fDraggableKey;                         // the key the record named
    vfGUICtrlProcObject* fOrigHandler = nullptr; // one reference held during a drag
    bool fOrigReportedDrag = false;
    int32_t fNotifyType = kNotifyOnUp;
};

// Stands in for a draggable's own handler while its button drags it.
class vfGUIButtonDragProc : public vfGUICtrlProcObject {
public:
    vfGUIButtonDragProc(vfGUIButtonMod* parent, vfGUIDraggableMod* draggable,
                        vfGUICtrlProcObject* origProc, bool reportDrag)
        : fOrigProc(origProc), fParent(parent), fDraggable(draggable), fReportDrag(reportDrag) {}

    // The drop: passed on while the button triggers; ends the drag once the
    // button is up.
    void DoSomething(vfGUIControlMod* ctrl) override;
    // A drag back over the button cancels; other events pass on.
    void HandleExtendedEvent(vfGUIControlMod* ctrl, uint32_t event) override;
    void UserCallback(uint32_t userValue) override;

private:
    vfGUICtrlProcObject* fOrigProc; // the draggable's own handler; the button holds it
    vfGUIButtonMod* fParent;        // the button; it outlives the drag
    vfGUIDraggableMod* fDraggable;
    bool fReportDrag;
};
