// pyKeyMap and the script class vtKeyMap: the settings scripts' access to
// the client's key bindings.
//
// The class holds no state: every method converts names and codes through
// the key map's and the input map's tables or works on the key maps of the
// input interface manager, so a missing input system gives neutral answers
// (0, empty text) and binds nothing. Main thread only, where the input
// system runs too.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"

class pyKeyMap {
public:
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // The text form of a key combination: the key's name (or, for a
    // nameless ASCII letter or digit, that character), then "_C" for Ctrl
    // and "_S" for Shift; "(unmapped)" for any other nameless code.
    static ST::string ConvertVKeyToChar(long virtualKey, long flags);
};
