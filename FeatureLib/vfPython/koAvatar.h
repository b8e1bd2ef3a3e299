// koAvatar and the script class vtAvatar: the scripts' handle on the avatars
// of the scene objects it lists. Only the engine makes one: every
// vtSceneobject owns one as its "avatar" part and keeps it in step.
//
// The part itself and the avatar-modifier lookup are here; its methods
// (behaviours, stages, co-op animations, clothing and outfit files) are in
// the glue files that koAvatarGlue.h lists.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vfPython/koSceneHelper.h"

class voArmatureMod;

class koAvatar : public koSceneHelper {
public:
    // Script side
    static PyObject* New();
    // The koAvatar of a vtAvatar; else TypeError "object is not a vtAvatar".
    static koAvatar* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // The first avatar modifier of the key's loaded scene object (never
    // loading it), or null.
    static voArmatureMod* IFindArmatureMod(const voKey& key);
};
