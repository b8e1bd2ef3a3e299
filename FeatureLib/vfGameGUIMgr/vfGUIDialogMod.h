// vfGUIDialogMod: a GUI dialog, the modifier that holds a page's controls.
//
// A dialog is stored in a page of the level "GUI" with the scene objects of
// its controls and a post-effect modifier that draws the page's scene node
// through a camera of its own. It holds its controls by reference (a slot
// stays empty until its control's reference arrives), knows which control
// has the keyboard focus, which one is under the mouse and which one has
// captured it, has one counted handler that hears its events, and converts
// between normalised screen positions and world positions through its
// render camera.
//
// The resource manager owns the dialog, its controls and its render
// modifier; their pointers here are set and cleared by reference messages,
// and a control that leaves takes every pointer to it with it (focus,
// capture, mouse, drag). The GUI manager keeps the loaded dialogs and links
// the shown ones through fNext / fPrevPtr. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crRefCnt.h"
#include "vfGameGUIMgr/vfGUIColorScheme.h"
#include "vnModifier/voModifier.h"

#include <cstdint>
#include <vector>

class vfGUIControlMod;
class vfGUIDialogProc;
class vfGUIListElement;
class voPostEffectMod;

class vfGUIDialogMod : public voSingleModifier {
    VO_CREATABLE(vfGUIDialogMod, voSingleModifier)
public:
    enum Flags { kModal = 0, kDerivedFlagsStart = 1 };
    enum RefTypes : int8_t { kRenderModRef = 0, kControlRef = 1, kRefDerviedStart = 2 };
    // The reference type of the GUI manager's dialog references.
    static constexpr int8_t kDlgModRef = 0;
    // The stored name field: 127 bytes of text at most, then a zero.
    static constexpr uint32_t kNameFieldSize = 128;

    vfGUIDialogMod();
    ~vfGUIDialogMod() override;

    // ---- Records and messages ----
    // Record: the single-modifier record, the render modifier's key, the
    // name in a zero-filled field of 128 bytes, u32 control count and the
    // controls' keys, u32 tag, the procedure receiver's key, u32 version,
    // the colour scheme, the scene node's key. A record that is cut short,
    // counts more controls than its bytes hold or has a name that is not
    // UTF-8 is refused (one line in "resources.log").
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double, float, uint32_t) override { return false; }

    // ---- Showing ----
    // Through the GUI manager; with none, nothing happens.
    void Show();
    void ShowNoReset();
    void Hide();
    virtual void SetEnabled(bool enable);
    bool IsVisible() const { return fEnabled; }

    // ---- Mouse ----
    // One mouse event at the normalised position; true when a control or
    // the drag took it.
    virtual bool HandleMouseEvent(uint32_t event, float mouseX, float mouseY, float mouseWheel,
                                  uint8_t modifiers);

    // ---- Controls and focus ----
    size_t GetNumControls() const { return fControls.size(); }
    vfGUIControlMod* GetControl(size_t index) const {
        return index < fControls.size() ? fControls[index] : nullptr;
    }
    vfGUIControlMod* GetControlFromTag(uint32_t tagID) const;
    void SetFocus(vfGUIControlMod* ctrl);
    vfGUIControlMod* GetFocus() const { return fFocusCtrl; }
    vfGUIControlMod* GetControlOfInterest() const { return fControlOfInterest; }
    // Hands the captured mouse to another control (a button to the
    // draggable it drags, and back).
    void SetControlOfInterest(vfGUIControlMod* ctrl) { fControlOfInterest = ctrl; }
    vfGUIControlMod* GetMousedCtrl() const { return fMousedCtrl; }
    // A control going away lets its dialog forget it (slot, focus, capture,
    // mouse and drag), whatever order the objects go in.
    void IControlGone(vfGUIControlMod* ctrl);
    void UpdateAllBounds();
    void RefreshAllControls();

    // ---- Handler ----
    // Takes a reference of the new handler before dropping the old one and
    // hands it to every control that inherits the dialog's handler.
    void SetHandler(vfGUIDialogProc* handler);
    vfGUIDialogProc* GetHandler() const { return fHandler; }

    // ---- Drag and drop of list elements ----
    void ClearDragList() { fDragElements.clear(); }
    void AddToDragList(vfGUIListElement* element) { fDragElements.push_back(element); }
    // A list box deleting an element takes it out of the list first.
    void ForgetDragElement(vfGUIListElement* element) { std::erase(fDragElements, element); }
    void EnterDragMode(vfGUIControlMod* source);
    bool IsInDragMode() const { return fDragMode; }

    // ---- Screen and world ----
    // Both false (output unchanged) before the render modifier arrived.
    crPoint3 WorldToScreenPoint(const crPoint3& world) const;
    bool ScreenToWorldPoint(float x, float y, float z, crPoint3& outPt) const;

    // ---- Identity ----
    const ST::string& GetName() const { return fName; }
    void SetName(const ST::string& name) { fName = name; }
    uint32_t GetTagID() const { return fTagID; }
    void SetTagID(uint32_t id) { fTagID = id; }
    uint32_t GetVersion() const { return fVersion; }
    void SetVersion(uint32_t version) { fVersion = version; }
    voPostEffectMod* GetRenderMod() const { return fRenderMod; }
    vfGUIColorScheme* GetColorScheme() const { return fColorScheme.Get(); }
    void SetProcReceiver(const voKey& key) { fProcReceiver = key; }
    const voKey& GetSceneNodeKey() const { return fSceneNodeKey; }
    void SetSceneNodeKey(const voKey& key) { fSceneNodeKey = key; }
    // The keys written for the render modifier and the control slots (for
    // records made in code).
    void SetRenderModKey(const voKey& key) { fRenderModKey = key; }
    void SetControlKeys(const std::vector<voKey>& keys);

    // Links of the GUI manager's active list.
    vfGUIDialogMod* fNext = nullptr;
    vfGUIDialogMod** fPrevPtr = nullptr;

protected:
    // For dialogs that make their controls at run time: a new empty slot
    // at the end for the control of key, which fills it when the reference
    // asked for with the returned index arrives.
    size_t IAppendControlSlot(const voKey& key);
    // Lets the control of slot i go at once and forgets the key written
    // for the slot, whether or not its reference notice is still on its
    // way.
    void IClearControlSlot(size_t i);

private:
    bool IReadDialogRecord(crStream* stream, crResMgr* mgr);
    // Sends the render modifier kContinue or kStop.
    void ISendRenderModCmd(bool on);
    // Takes the control into slot i / lets it go.
    void IAddControl(size_t i, vfGUIControlMod* ctrl);
    void IRemoveControl(size_t i);
    // Forgets every pointer to ctrl besides its slot.
    void IForgetControl(vfGUIControlMod* ctrl);

    uint32_t fTagID = 0;
    uint32_t fVersion = 0;
    voPostEffectMod* fRenderMod = nullptr; // borrowed from its key
    bool fEnabled = false;
    ST::string fName;
    std::vector<vfGUIControlMod*> fControls; // by slot; null until it arrives
    vfGUIControlMod* fControlOfInterest = nullptr;
    vfGUIControlMod* fFocusCtrl = nullptr;
    vfGUIControlMod* fMousedCtrl = nullptr;
    crRef<vfGUIColorScheme> fColorScheme;
    vfGUIDialogProc* fHandler = nullptr; // one reference held
    voKey fProcReceiver;

    std::vector<vfGUIListElement*> fDragElements; // not owned
    bool fDragMode = false;
    bool fDragReceptive = false;
    vfGUIControlMod* fDragTarget = nullptr;
    vfGUIControlMod* fDragSource = nullptr;

    voKey fSceneNodeKey;
    // The keys the record named, written back whether or not their objects
    // have loaded.
    voKey fRenderModKey;
    std::vector<voKey> fControlKeys;
};
