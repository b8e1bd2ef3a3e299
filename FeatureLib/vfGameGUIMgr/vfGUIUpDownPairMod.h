// vfGUIUpDownPairMod: two push buttons that step a value up and down. A
// button is hidden while the value cannot move further its way, and both
// are hidden while the pair is disabled; the pair itself takes no mouse
// input. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "vfGameGUIMgr/vfGUIValueCtrl.h"

class vfGUIButtonMod;
class vfGUIUpDownPairMod;

// The handler the pair installs on both buttons. It is counted and may
// outlive the pair in a button, so the pair clears fParent when it goes;
// the buttons are cleared when their references go.
class vfUpDownBtnProc : public vfGUICtrlProcObject {
public:
    explicit vfUpDownBtnProc(vfGUIUpDownPairMod* parent) : fParent(parent) {}
    // Steps the value (up for fUp, down otherwise), shows the buttons that
    // can still move it and tells the pair's handler.
    void DoSomething(vfGUIControlMod* ctrl) override;

    void SetUp(vfGUIButtonMod* up) { fUp = up; }
    void SetDown(vfGUIButtonMod* down) { fDown = down; }
    void IParentGone() { fParent = nullptr; }

private:
    vfGUIButtonMod* fUp = nullptr;   // not owned
    vfGUIButtonMod* fDown = nullptr; // not owned
    vfGUIUpDownPairMod* fParent;     // cleared when the pair goes
};

class vfGUIUpDownPairMod : public vfGUIValueCtrl {
    VO_CREATABLE(vfGUIUpDownPairMod, vfGUIValueCtrl)
public:
    enum RefTypes : int8_t { kRefUpControl = kRefDerivedStart, kRefDownControl };

    vfGUIUpDownPairMod();
    ~vfGUIUpDownPairMod() override;

    // Record: the value record, the up and down buttons' keys (each asked
    // for by a reference request), the value record again. Both value
    // records fill the same fields; the second counts.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    void IUpdate() override;
    void SetCurrValue(float v) override;
    void SetRange(float min, float max) override;
    virtual void Update() { IUpdate(); }

    vfGUIButtonMod* GetUpControl() const { return fUpControl; }
    vfGUIButtonMod* GetDownControl() const { return fDownControl; }
    vfUpDownBtnProc* GetButtonProc() const { return fButtonProc; }

private:
    friend class vfUpDownBtnProc;

    vfGUIButtonMod* fUpControl = nullptr;   // borrowed from its key
    vfGUIButtonMod* fDownControl = nullptr; // borrowed from its key
    vfUpDownBtnProc* fButtonProc;           // one reference held
    // The keys the record named, written back whether or not the buttons
    // have loaded.
    voKey fUpKey;
    voKey fDownKey;
};
