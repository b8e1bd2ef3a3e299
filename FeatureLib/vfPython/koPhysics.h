// koPhysics and the script class vtPhysics: switches the physics of the
// scene objects it lists on and off, warps, moves and rotates them, and
// hands them impulses, damping and velocities. Every vtSceneobject owns one
// as its "physics" part; one made by a script has no receivers and drives
// nothing.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "vfPython/koSceneHelper.h"

class koPhysics : public koSceneHelper {
public:
    // Script side
    static PyObject* New();
    // The koPhysics of a vtPhysics; else TypeError "object is not a
    // vtPhysics".
    static koPhysics* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // Messages to every receiver (none without receivers).
    void EnableT(bool state) const;
    void WarpMat(const crMatrix44& matrix) const;

    // Each receiver's local-to-world matrix times the step: a warp for an
    // object with physics, its transform set at once for one without. A
    // receiver without a coordinate interface is passed over; false, with
    // the RuntimeError of the last such receiver set after all the others
    // have moved, when there was one.
    bool Move(const crVector3& direction, float distance) const;
    bool Rotate(float radians, const crVector3& axis) const;

    // The step of Rotate: the quaternion (axis * sin(r/2), cos(r/2))
    // normalised as a whole; a zero quaternion is no turn at all.
    static crMatrix44 IRotationStep(float radians, const crVector3& axis);

    // Puts every receiver's physical back into its recipe pose.
    void ResetSyncState() const;

private:
    bool IApplyStep(const crMatrix44& step) const;
};
