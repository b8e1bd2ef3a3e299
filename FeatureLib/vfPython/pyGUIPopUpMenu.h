// pyGUIPopUpMenu and pyGUISkin, with the script classes vtGUIPopUpMenu and
// vtGUISkin: a script's handle on a pop-up menu (one that exists, by its
// key, or one the script builds at run time and fills with items) and on a
// GUI skin.
//
// Both hold the key and find the object again at every call; an empty
// key, an object not loaded or of another class changes nothing and gives
// the method's default. A menu the wrapper built is kept alive by one
// active reference on its key, dropped when the wrapper is initialised
// again or released; a wrapper made from a key never owns its menu. Both
// compare by unique object id (the integers 1 and 0), refuse ordering and
// have no hash. Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vnKeyedObject/voKey.h"

class vfGUIPopUpMenu;

class pyGUIPopUpMenu {
public:
    pyGUIPopUpMenu() = default;
    ~pyGUIPopUpMenu();
    pyGUIPopUpMenu(const pyGUIPopUpMenu&) = delete;
    pyGUIPopUpMenu& operator=(const pyGUIPopUpMenu&) = delete;

    // A new vtGUIPopUpMenu on a copy of key (empty allowed), owning nothing.
    static PyObject* New(const voKey& key);
    static bool Check(PyObject* obj);
    // The pyGUIPopUpMenu of a vtGUIPopUpMenu or subclass instance; else
    // TypeError "object is not a vtGUIPopUpMenu" and null.
    static pyGUIPopUpMenu* ConvertFrom(PyObject* obj);
    // vtGUIPopUpMenu and vtGUISkin.
    static void AddVosmarClasses(PyObject* module);

    // The menu behind the key now, or null.
    vfGUIPopUpMenu* GetMenu() const;
    // Drops the built menu's reference, if this wrapper built one.
    void ReleaseBuilt();
    // Builds a menu and holds it; false when nothing could be built.
    bool Build(const ST::string& name, vfGUIPopUpMenu* parent, float x, float y,
               const voLocation& loc);
    bool operator==(const pyGUIPopUpMenu& other) const;

    voKey fGCkey;
    bool fBuilt = false; // this wrapper holds an active reference on fGCkey
};

class pyGUISkin {
public:
    static PyObject* New(const voKey& key);
    static bool Check(PyObject* obj);
    bool operator==(const pyGUISkin& other) const;

    voKey fGCkey;
};
