// The handlers that GUI controls and dialogs call when something happens.
//
// vfGUICtrlProcObject is what a control calls: DoSomething when it is used,
// HandleExtendedEvent for finer events of its class. Handlers are plain
// counted objects, not keyed ones, and start with no reference: each holder
// (a control's or a dialog's handler slot) takes one when it stores the
// handler and drops it when it lets go, and the DecRef that reaches 0
// deletes it, so one handler may serve a dialog and many controls at once.
//
// vfGUICtrlProcWriteableObject is the handler a control record can carry;
// three kinds exist (run a console line, a script placeholder, close the
// dialog), made when the record is read. vfGUIDialogProc adds the dialog's
// events. vfGUIDropTargetProc, counted the same way, decides what a control
// accepts when list elements are dropped on it. Main thread only.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>

class crStream;
class vfGUIControlMod;
class vfGUIDialogMod;
class vfGUIListElement;

class vfGUICtrlProcObject {
public:
    vfGUICtrlProcObject() = default;
    virtual ~vfGUICtrlProcObject() = default;
    vfGUICtrlProcObject(const vfGUICtrlProcObject&) = delete;
    vfGUICtrlProcObject& operator=(const vfGUICtrlProcObject&) = delete;

    // Control events
    virtual void DoSomething(vfGUIControlMod* ctrl) = 0;
    virtual void HandleExtendedEvent(vfGUIControlMod* ctrl, uint32_t event) {
        (void)ctrl;
        (void)event;
    }
    virtual void UserCallback(uint32_t userValue) { (void)userValue; }

    // Counting: DecRef deletes the handler when the count reaches 0.
    void IncRef() { ++fRefCnt; }
    void DecRef();
    uint32_t GetRefCnt() const { return fRefCnt; }

private:
    uint32_t fRefCnt = 0; // holders
};

class vfGUICtrlProcWriteableObject : public vfGUICtrlProcObject {
public:
    enum Types : uint32_t {
        kNull = 0,
        kConsoleCmd = 1,
        kPythonScript = 2,
        kCloseDlg = 3,
    };

    uint32_t GetType() const { return fType; }

    // The stored-handler record inside a control record: u32 kind, then the
    // kind's data (a console command's i32 byte count and its UTF-8 bytes).
    // Read makes the handler the kind names, or none for kNull and unknown
    // kinds (which read nothing more). It returns false, *handler null, when
    // the record is cut short, a byte count passes the bytes left, the text
    // is not UTF-8 or the holders nest too deep; it then writes the one
    // refusal line in the name of holder, which must add none of its own.
    static bool Read(crStream* stream, const char* holder, vfGUICtrlProcWriteableObject** handler);
    // Kind 0 alone for no handler, else the kind and its data.
    static void Write(const vfGUICtrlProcWriteableObject* handler, crStream* stream);

protected:
    explicit vfGUICtrlProcWriteableObject(uint32_t type) : fType(type) {}

    // The kind's data after the kind code.
    virtual bool IRead(crStream* stream) {
        (void)stream;
        return true;
    }
    virtual void IWrite(crStream* stream) const { (void)stream; }

    uint32_t fType; // Types
};

// Runs its command as one console line when its control is used.
class vfGUIConsoleCmdProc : public vfGUICtrlProcWriteableObject {
public:
    vfGUIConsoleCmdProc() : vfGUICtrlProcWriteableObject(kConsoleCmd) {}
    explicit vfGUIConsoleCmdProc(const ST::string& command) : vfGUIConsoleCmdProc() {
        fCommand = command;
    }

    // Broadcasts the command to the console (by exact type, at once); an
    // empty command sends nothing. A command read from a record is marked
    // as one, so that the console runs only what a control may run.
    void DoSomething(vfGUIControlMod* ctrl) override;

    const ST::string& GetCommand() const { return fCommand; }
    void SetCommand(const ST::string& command) { fCommand = command; }
    bool IsFromRecord() const { return fFromRecord; }

protected:
    bool IRead(crStream* stream) override;
    void IWrite(crStream* stream) const override;

private:
    ST::string fCommand;
    bool fFromRecord = false; // read with a page, not made by this client's code
};

// Stands for a script's handler in stored records; does nothing itself.
class vfGUIPythonScriptProc : public vfGUICtrlProcWriteableObject {
public:
    vfGUIPythonScriptProc() : vfGUICtrlProcWriteableObject(kPythonScript) {}
    void DoSomething(vfGUIControlMod* ctrl) override { (void)ctrl; }
};

// Hides its control's dialog through the GUI manager while it is shown.
class vfGUICloseDlgProc : public vfGUICtrlProcWriteableObject {
public:
    vfGUICloseDlgProc() : vfGUICtrlProcWriteableObject(kCloseDlg) {}
    void DoSomething(vfGUIControlMod* ctrl) override;
};

// A dialog's handler: the control events of the controls that inherit it,
// and the dialog's own events, each doing nothing unless overridden.
class vfGUIDialogProc : public vfGUICtrlProcObject {
public:
    enum ControlEvents : uint32_t {
        kExitMode = 0, // the leave-GUI key while this dialog is the top modal one
    };

    void DoSomething(vfGUIControlMod* ctrl) override { (void)ctrl; }

    // Dialog events
    virtual void OnInit() {}
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnDestroy() {}
    // Before the focus moves; newCtrl may be null.
    virtual void OnCtrlFocusChange(vfGUIControlMod* oldCtrl, vfGUIControlMod* newCtrl) {
        (void)oldCtrl;
        (void)newCtrl;
    }
    virtual void OnControlEvent(uint32_t event) { (void)event; }
    virtual void OnInterestingEvent(vfGUIControlMod* ctrl) { (void)ctrl; }

    // The dialog's SetHandler sets it; not owned.
    void SetDialog(vfGUIDialogMod* dlg) { fDialog = dlg; }
    vfGUIDialogMod* GetDialog() const { return fDialog; }

protected:
    vfGUIDialogMod* fDialog = nullptr; // the dialog it serves; not owned
};

class vfGUIDropTargetProc {
public:
    vfGUIDropTargetProc() = default;
    virtual ~vfGUIDropTargetProc() = default;
    vfGUIDropTargetProc(const vfGUIDropTargetProc&) = delete;
    vfGUIDropTargetProc& operator=(const vfGUIDropTargetProc&) = delete;

    // Whether element, dragged from source, may be dropped here.
    virtual bool CanEat(vfGUIListElement* element, vfGUIControlMod* source) = 0;
    // Takes the dropped element.
    virtual void Eat(vfGUIListElement* element, vfGUIControlMod* source,
                     vfGUIControlMod* target) = 0;

    void IncRef() { ++fRefCnt; }
    void DecRef();
    uint32_t GetRefCnt() const { return fRefCnt; }

private:
    uint32_t fRefCnt = 0; // holders
};
