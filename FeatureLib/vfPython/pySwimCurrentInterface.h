// pySwimCurrentInterface and the script class vtSwimCurrentInterface: a
// level script's switch and dials on the water current of a swim region.
//
// It holds only the key of the region (a counted reference on the key,
// never on the region) and finds the loaded region again on every access,
// so an unloaded or replaced region is simply not there. A whirlpool
// (circular current) is tried before a stream (straight current). Its
// changes stay in this client's region: nothing is sent or saved. Main
// thread only, where the swimming code reads the same fields.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vnKeyedObject/voKey.h"

class voSwimCircularCurrentRegion;
class voSwimRegionInterface;
class voSwimStraightCurrentRegion;

class pySwimCurrentInterface {
public:
    // The pySwimCurrentInterface of a vtSwimCurrentInterface or subclass
    // instance; else TypeError "object is not a vtSwimCurrentInterface" and
    // null.
    static pySwimCurrentInterface* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // The loaded region behind the key seen as each kind, or null.
    voSwimRegionInterface* GetRegion() const;
    voSwimCircularCurrentRegion* GetCircular() const;
    voSwimStraightCurrentRegion* GetStraight() const;

    voKey fSwimCurrentKey; // empty until __init__ succeeds
};
