/*
 * Binds koParticleSys to the Python class vtParticle. A script call enters a setter generated by
 * the macro, which adds its own parameter number and goes on to one shared parser, and that hands
 * the float to ISendParticleSysMsg. The method table and the script type tie these functions to
 * their Python names, and the koParticleSys members at the end use the type to make, test and
 * unwrap objects.
 */
#include "vfPython/koParticleSys.h"

#include "vfPython/pyGlue.h"
#include "voMessage/voParticleUpdateMsg.h"

namespace {

using ptParticle = pyGlue::Wrapper<koParticleSys>;

// The cast tests nothing, so self must already be a vtParticle: Python sees to that for the
// methods in the table, and ConvertFrom checks first.
koParticleSys* IThis(PyObject* self) {
    return reinterpret_cast<ptParticle*>(self)->fThis;
}

int IParticleInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtParticle objects from Python");
    // With the exception set, -1 makes a vtParticle() call in a script fail.
    return -1;
}

PyObject* INetForce(PyObject* self, PyObject* args) {
    if (!pyGlue::ParseNetForce(args, &IThis(self)->fNetForce))
        return nullptr;
    Py_RETURN_NONE;
}

// Every setter parses one float and sends its own parameter; the error text
// names the method.
PyObject* ISetParam(PyObject* self, PyObject* args, uint32_t param, const char* error) {
    float value = 0.f;
    // The f format also takes an int, so setWidthSize(2) sends 2.0. On failure the text below
    // replaces the error that the parser has set.
    if (!PyArg_ParseTuple(args, "f", &value)) {
        PyErr_SetString(PyExc_TypeError, error);
        return nullptr;
    }
    IThis(self)->ISendParticleSysMsg(param, value);
    Py_RETURN_NONE;
}

// Pastes the name into a function and quotes it into the error text: setWidthSize with kParamXSize
// gives I_setWidthSize, which sends voParticleUpdateMsg::kParamXSize or raises "setWidthSize
// expects a float".
#define VF_PARTICLE_SETTER(Method, Param)                                                          \
    PyObject* I_##Method(PyObject* self, PyObject* args) {                                         \
        return ISetParam(self, args, voParticleUpdateMsg::Param, #Method " expects a float");      \
    }
VF_PARTICLE_SETTER(setParticlesPerSecond, kParamParticlesPerSecond)
VF_PARTICLE_SETTER(setInitPitchRange, kParamInitPitchRange)
VF_PARTICLE_SETTER(setInitYawRange, kParamInitYawRange)
VF_PARTICLE_SETTER(setVelocityMinimum, kParamVelMin)
VF_PARTICLE_SETTER(setVelocityMaximum, kParamVelMax)
VF_PARTICLE_SETTER(setWidthSize, kParamXSize)
VF_PARTICLE_SETTER(setHeightSize, kParamYSize)
VF_PARTICLE_SETTER(setScaleMinimum, kParamScaleMin)
VF_PARTICLE_SETTER(setScaleMaximum, kParamScaleMax)
VF_PARTICLE_SETTER(setGeneratorLife, kParamGenLife)
VF_PARTICLE_SETTER(setParticleLifeMinimum, kParamPartLifeMin)
VF_PARTICLE_SETTER(setParticleLifeMaximum, kParamPartLifeMax)
#undef VF_PARTICLE_SETTER

constexpr const char* kSetterDoc = "Params: value\nNEEDS DOCSTRING";

// Python reads rows up to the null one, which must stay last. A setter made by the macro is out of
// a script's reach until it has a row here.
PyMethodDef sParticleMethods[] = {
    {"netForce", INetForce, METH_VARARGS,
     "Params: forceFlag\nSpecify whether this object needs to use messages that are forced to "
     "the network\n- This is to be used if your Python program is running on only one client\n"
     "Such as a game master, only running on the client that owns a particular object"},
    {"setParticlesPerSecond", I_setParticlesPerSecond, METH_VARARGS, kSetterDoc},
    {"setInitPitchRange", I_setInitPitchRange, METH_VARARGS, kSetterDoc},
    {"setInitYawRange", I_setInitYawRange, METH_VARARGS, kSetterDoc},
    {"setVelocityMinimum", I_setVelocityMinimum, METH_VARARGS, kSetterDoc},
    {"setVelocityMaximum", I_setVelocityMaximum, METH_VARARGS, kSetterDoc},
    {"setWidthSize", I_setWidthSize, METH_VARARGS, kSetterDoc},
    {"setHeightSize", I_setHeightSize, METH_VARARGS, kSetterDoc},
    {"setScaleMinimum", I_setScaleMinimum, METH_VARARGS, kSetterDoc},
    {"setScaleMaximum", I_setScaleMaximum, METH_VARARGS, kSetterDoc},
    {"setGeneratorLife", I_setGeneratorLife, METH_VARARGS, kSetterDoc},
    {"setParticleLifeMinimum", I_setParticleLifeMinimum, METH_VARARGS, kSetterDoc},
    {"setParticleLifeMaximum", I_setParticleLifeMaximum, METH_VARARGS, kSetterDoc},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sParticleType({"Vosmar.vtParticle", "Vosmar particle system class",
                                  sizeof(ptParticle), pyGlue::WrapperNew<koParticleSys>,
                                  IParticleInit, pyGlue::WrapperDealloc<koParticleSys>,
                                  sParticleMethods});

} // namespace

PyObject* koParticleSys::New() {
    return sParticleType.NewObject();
}

bool koParticleSys::Check(PyObject* obj) {
    return sParticleType.Check(obj);
}

// The type is tested before the cast. No reference to obj is added, so the caller keeps obj alive
// while it uses the result.
koParticleSys* koParticleSys::ConvertFrom(PyObject* obj) {
    return sParticleType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void koParticleSys::AddVosmarClasses(PyObject* module) {
    sParticleType.AddTo(module);
}
