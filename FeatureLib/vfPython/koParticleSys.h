// koParticleSys and the script class vtParticle: changes one emission
// parameter of the particle systems of the scene objects it lists per
// message. Only the engine makes one: every vtSceneobject owns one as its
// "particle" part and fills it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vfPython/koSceneHelper.h"

#include <cstdint>

class koParticleSys : public koSceneHelper {
public:
    // Script side
    static PyObject* New();
    // The koParticleSys of a vtParticle; else TypeError "object is not a
    // vtParticle".
    static koParticleSys* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // One particle update message with that parameter (a
    // voParticleUpdateMsg::ParamID) and value, also without receivers.
    void ISendParticleSysMsg(uint32_t param, float value) const;
};
