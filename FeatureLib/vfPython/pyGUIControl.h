// pyGUIControl and the script class vtGUIControl: a script's handle on one
// GUI control, and the typed control classes built on it.
//
// A control handle holds only the control's key (a key reference: it does
// not keep the control loaded) and finds the control again at every call,
// converting the key's loaded object to the class it serves; an empty key,
// an object not loaded or one of another class changes nothing and gives
// the method's default. The typed classes (button, check box, click map,
// drag bar, draggable, radio group, edit box, text box, dynamic display,
// list box, multi-line edit and the value controls) have vtGUIControl as
// their script base, so every method here and the comparison work on them
// unchanged; their engine-side objects add no field but the list box's
// stack of open branches. Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vfPython/pyGlue.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>
#include <string>
#include <vector>

struct crColorRGBA;
class pyGUIControl;
class vfGUIColorScheme;

// The colour rule of the GUI classes' colour setters: only the components
// within 0..1 are stored, so -1 (or anything else outside) leaves that
// component as it is.
void pyGUIStoreColorComponents(crColorRGBA& color, const float (&values)[4]);
class vfGUIControlMod;

// The script type of one control class (readied once, after its base) and
// the engine-side class its objects get; the family's creation looks it up
// for a script subclass by the nearest control type. Only vtGUIControl
// compares; with a comparison and no hash the family is unhashable, and
// the typed classes inherit both.
class pyGUIControlType : public pyGlue::ScriptType {
public:
    using Maker = pyGUIControl* (*)();

    pyGUIControlType(const char* name, const char* doc, PyMethodDef* methods,
                     PyTypeObject* (*base)(), Maker make);

    // A new object of the type with a copy of key, made without running
    // __init__.
    PyObject* New(const voKey& key);
    pyGUIControl* Make() const { return fMake(); }

private:
    Maker fMake;
};

class pyGUIControl {
public:
    virtual ~pyGUIControl() = default;
    // The font size of the colour scheme in use; 0 without one.
    virtual uint32_t GetFontSize() const;
    // Stores the low 8 bits as the font size of the scheme in use; no redraw.
    virtual void SetFontSize(uint32_t size);

    static pyGUIControlType& ScriptType();
    // A new vtGUIControl on a copy of key.
    static PyObject* New(const voKey& key);
    // The pyGUIControl of any control wrapper; else TypeError "object is
    // not a vtGUIControl" and null.
    static pyGUIControl* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    // The control base and every typed class of this family.
    static void AddVosmarClasses(PyObject* module);

    // The engine-side object of a wrapper the caller knows to be one.
    static pyGUIControl* Of(PyObject* obj);

    // The key's loaded object as a T, or null.
    template <class T>
    T* Resolve() const {
        return fGCkey ? T::ConvertNoRef(fGCkey->ObjectIsLoaded()) : nullptr;
    }
    vfGUIControlMod* GetControl() const;
    // The control's own scheme, else its dialog's; null with neither.
    vfGUIColorScheme* GetColorScheme() const;
    bool operator==(const pyGUIControl& other) const;

    voKey fGCkey;
};

// ---- Button, check box, click map, drag bar, draggable, radio group ----

class pyGUIControlButton : public pyGUIControl {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
    // VtButtonNotifyTypes of the constants module.
    static void AddVosmarConstantsClasses(PyObject* module);
};
class pyGUIControlCheckBox : public pyGUIControl {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};
class pyGUIControlClickMap : public pyGUIControl {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};
class pyGUIControlDragBar : public pyGUIControl {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};
class pyGUIControlDraggable : public pyGUIControl {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};
class pyGUIControlRadioGroup : public pyGUIControl {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};

// ---- Edit box, text box, dynamic display ----

class pyGUIControlEditBox : public pyGUIControl {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};
class pyGUIControlTextBox : public pyGUIControl {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};
class pyGUIControlDynamicText : public pyGUIControl {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};

// ---- List box ----

class vfGUIListTreeRoot;
class vfGUIListBoxMod;

class pyGUIControlListBox : public pyGUIControl {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);

    // A branch addBranch opened: the element and the number addBranch gave
    // it. The number, not the address, tells it apart: another wrapper of
    // the list may remove it, and a branch made afterwards may take its
    // address.
    struct OpenBranch {
        vfGUIListTreeRoot* fBranch; // not owned: the list box owns it
        uint64_t fSerial;
    };
    // The branches addBranch opened and closeBranch has not closed, the
    // innermost last, after forgetting those that are no longer elements
    // of list (removed, or the list cleared).
    std::vector<OpenBranch>& OpenBranches(vfGUIListBoxMod* list);

private:
    std::vector<OpenBranch> fBuildRoots;
};

// ---- Multi-line edit ----

class pyGUIControlMultiLineEdit : public pyGUIControl {
public:
    // The font size is the edit control's own, not a colour scheme's.
    uint32_t GetFontSize() const override;
    void SetFontSize(uint32_t size) override;

    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
    // VtGUIMultiLineDirection of the constants module.
    static void AddVosmarConstantsClasses(PyObject* module);

    // The coded text as getEncodedBuffer hands it out: one character per
    // unit, 0 as U+FFFE; false when a unit is no code point (above
    // 0x10FFFF, as the link id -1 is stored).
    static bool EncodeUnits(const std::wstring& coded, std::u32string* out);
    // The bytes setEncodedBuffer takes: 32-bit little-endian units, U+FFFE
    // as 0; a trailing partial unit is ignored.
    static std::wstring DecodeUnits(const uint8_t* bytes, size_t size);
};

// ---- Value controls ----

class pyGUIControlValue : public pyGUIControl {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};
class pyGUIControlKnob : public pyGUIControlValue {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};
class pyGUIControlUpDownPair : public pyGUIControlValue {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};
class pyGUIControlProgress : public pyGUIControlValue {
public:
    static pyGUIControlType& ScriptType();
    static void AddVosmarClasses(PyObject* module);
};
