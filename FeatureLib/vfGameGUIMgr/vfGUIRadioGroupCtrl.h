// vfGUIRadioGroupCtrl: groups check boxes of one dialog so that at most one
// of them is checked. It installs its own handler (vfGroupProc) on each of
// its boxes, keeps the position of the checked one (-1 for none) and tells
// its own handler when the choice changes. The group takes no mouse input
// itself; enabling, showing and marking it interesting pass to its boxes.
//
// The boxes arrive by reference messages and leave the same way; the group
// never owns them, and a position that names no box present is never used
// to reach one. The group holds one reference of its vfGroupProc; each box
// that has it as handler holds another. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"

#include <vector>

class vfGUICheckBoxCtrl;
class vfGUIRadioGroupCtrl;

// The handler of a group's boxes: a box toggled by a click.
class vfGroupProc : public vfGUICtrlProcObject {
public:
    explicit vfGroupProc(vfGUIRadioGroupCtrl* parent) : fParent(parent) {}
    void DoSomething(vfGUIControlMod* ctrl) override;
    // The group going away: boxes that still hold this handler reach no
    // group any more.
    void IParentGone() { fParent = nullptr; }

private:
    vfGUIRadioGroupCtrl* fParent; // the group; cleared when it goes
};

class vfGUIRadioGroupCtrl : public vfGUIControlMod {
    VO_CREATABLE(vfGUIRadioGroupCtrl, vfGUIControlMod)
public:
    enum OurFlags { kAllowNoSelection = kDerivedFlagsStart };
    enum RefTypes : int8_t { kRefControl = kRefDerivedStart };

    vfGUIRadioGroupCtrl();
    ~vfGUIRadioGroupCtrl() override;

    // Record: the control record, u32 box count and the boxes' keys (each
    // asked for by a reference request), i16 default value (-1: none).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    // Passed on to every box; the group's own state stays.
    void SetEnabled(bool e) override;
    void SetVisible(bool visible) override;
    void SetInteresting(bool i) override;
    virtual void SetControlsFlag(int flag);
    virtual void ClearControlsFlag(int flag);

    int32_t GetValue() const { return fValue; }
    // Checks the box at value (-1: none, only with kAllowNoSelection) and
    // tells the group's handler.
    void SetValue(int32_t value);
    void SetDefaultValue(int32_t value) { fDefaultValue = value; }
    int32_t GetDefaultValue() const { return fDefaultValue; }
    size_t GetNumControls() const { return fControls.size(); }
    vfGUICheckBoxCtrl* GetControl(size_t i) const {
        return i < fControls.size() ? fControls[i] : nullptr;
    }
    void AddControl(vfGUICheckBoxCtrl* box);
    void ClearControlList();

private:
    friend class vfGroupProc;
    // The box at a position, or null for -1, a position past the list or a
    // box not arrived yet.
    vfGUICheckBoxCtrl* IBoxAt(int32_t index) const;
    void ICheck(int32_t index, bool checked);
    void IBoxToggled(vfGUICheckBoxCtrl* box);

    std::vector<vfGUICheckBoxCtrl*> fControls; // by position; null until it arrives
    std::vector<voKey> fControlKeys;           // the keys the record named
    vfGroupProc* fButtonProc;                  // one reference held
    int32_t fValue = 0;
    int32_t fDefaultValue = 0;
};
