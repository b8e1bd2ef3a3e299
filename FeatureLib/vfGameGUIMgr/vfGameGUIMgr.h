// vfGameGUIMgr: the one object that knows every GUI dialog of the running
// client.
//
// Dialogs are pages of a level (by default "GUI"). The manager asks the
// client to load or unload such a page, keeps the dialogs whose references
// have arrived ("loaded") and the shown ones ("active", linked through the
// dialogs' fNext / fPrevPtr, the most recently shown first), registers the
// GUI input layer while any dialog is active, routes mouse events to the
// active dialogs from the top down, keeps the aspect ratio every dialog
// camera uses, and attaches notify handlers so that a receiver hears when a
// dialog has loaded and what its controls do.
//
// The resource manager owns the dialogs; a dialog leaves the lists when its
// reference goes (or when it is destroyed), so no pointer here outlives it.
// The manager installs itself as vfGameGUIMgrView's instance while it
// lives. Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vfGameGUIMgr/vfGUIEvents.h"
#include "vfGameGUIMgr/vfGameGUIMgrView.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class vfGUIDialogMod;
class vfGameUIInputInterface;

class vfGameGUIMgr : public crKeyedObject, public vfGameGUIMgrView, public vfGUIEvents {
    VO_CREATABLE(vfGameGUIMgr, crKeyedObject)
public:
    static constexpr int8_t kDlgModRef = 0;
    static constexpr float kMinAspectRatio = 1.3333334f;

    vfGameGUIMgr();
    ~vfGameGUIMgr() override;

    static vfGameGUIMgr* GetInstance() { return fInstance; }

    // ---- Loading ----
    // Asks the client to load and hold the page `name` of the level; when
    // recvrKey is set, it hears kDialogLoaded once the dialog arrives (the
    // first receiver waiting for a name keeps its place).
    void LoadDialog(const ST::string& name, const voKey& recvrKey = voKey(),
                    const ST::string& ageName = "GUI");
    void UnloadDialog(const ST::string& name);
    void UnloadDialog(vfGUIDialogMod* dlg);
    bool IsDialogLoaded(const ST::string& name) const;
    vfGUIDialogMod* GetDialogFromString(const ST::string& name) const;
    vfGUIDialogMod* GetDialogFromTag(uint32_t tagID) const;
    // A loaded dialog of that name reports to recvrKey from now on.
    void SetDialogToNotify(const ST::string& name, const voKey& recvrKey);

    // ---- Showing ----
    void ShowDialog(const ST::string& name);
    void HideDialog(const ST::string& name);
    void ShowDialog(vfGUIDialogMod* dlg, bool resetClickables) override;
    void HideDialog(vfGUIDialogMod* dlg) override;
    void ForgetDialog(vfGUIDialogMod* dlg) override;
    bool IsModalBlocking() const;
    // The active dialogs from the top.
    std::vector<vfGUIDialogMod*> GetActiveDialogs() const;
    size_t GetNumDialogs() const { return fDialogs.size(); }
    bool IsActivated() const { return fActivated; }
    vfGameUIInputInterface* GetInputConfig() const { return fInputConfig.Get(); }

    // ---- Screen ----
    // Never below 4:3.
    void SetAspectRatio(float ratio) override;
    float GetAspectRatio() const { return fAspectRatio; }
    std::vector<voPostEffectMod*> GetActivePostEffects() const override;
    uint32_t GetDefaultCursor() const { return fDefaultCursor; }
    float GetCursorOpacity() const { return fCursorOpacity; }
    // 0 hides the cursor, 1 shows it fully.
    void SetCursorOpacity(float opacity) { fCursorOpacity = opacity; }

    // ---- Messages and input ----
    bool MsgReceive(voMessage* msg) override;
    // One mouse event for the active dialogs (from the input layer); true
    // when a dialog took it, with the cursor its control wants.
    bool IHandleMouse(uint32_t event, float mouseX, float mouseY, float mouseWheel,
                      uint8_t modifiers, uint32_t* desiredCursor);

private:
    struct DialogNameSetKey {
        ST::string fName;
        voKey fKey;
    };

    void IAddDlgToList(crKeyedObject* obj);
    void IRemoveDlgFromList(crKeyedObject* obj);
    void IActivateGUI(bool activate);
    void ILinkActive(vfGUIDialogMod* dlg);
    void IUnlinkActive(vfGUIDialogMod* dlg);
    void ISetFovFor(vfGUIDialogMod* dlg) const;

    inline static vfGameGUIMgr* fInstance = nullptr;

    std::vector<vfGUIDialogMod*> fDialogs;      // loaded, in order of arrival; not owned
    vfGUIDialogMod* fActiveDialogs = nullptr;   // head of the active list
    bool fActivated = false;                    // the input layer is registered
    crRef<vfGameUIInputInterface> fInputConfig; // the input layer while activated
    uint32_t fDefaultCursor = 1;                // kCursorUp
    float fCursorOpacity = 1.f;
    float fAspectRatio = 0.f;
    std::vector<DialogNameSetKey> fDialogToSetKeyOf; // receivers waiting for a name
};
