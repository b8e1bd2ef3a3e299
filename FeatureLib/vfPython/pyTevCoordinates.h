// pyTevCoordinates and the script class vtTevCoordinates: a position in the
// game culture's own coordinates, for the local avatar or any point.
//
// Each script object owns one coordinate record, zero when made. The avatar
// manager does the measuring from the nearest maintainer marker; without a
// manager, a marker or a local avatar the record is left at zero. Main
// thread only.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "voAvatar/voTevCoordinateInfo.h"

struct crPoint3;

class pyTevCoordinates {
public:
    // A new vtTevCoordinates holding zero coordinates.
    static PyObject* New();
    // The pyTevCoordinates of a vtTevCoordinates or subclass instance; else
    // TypeError "object is not a vtTevCoordinates" and null.
    static pyTevCoordinates* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // Measuring: both start from zero.
    // From the local player's avatar, when it is loaded.
    void Update();
    void FromPoint(const crPoint3& point);

    voTevCoordinateInfo fCoords;
};
