#include "vfPython/koParticleSys.h"

#include "vfPython/pyGlue.h"
#include "voMessage/voParticleUpdateMsg.h"

namespace {

using ptParticle = pyGlue::Wrapper<koParticleSys>;

PyTypeObject sParticleType{}; // filled by IParticleType
bool sParticleReady = false;

koParticleSys* IThis(PyObject* self) {
    return reinterpret_cast<ptParticle*>(self)->fThis;
}

int IParticleInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtParticle objects from Python");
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
    if (!PyArg_ParseTuple(args, "f", &value)) {
        PyErr_SetString(PyExc_TypeError, error);
        return nullptr;
    }
    IThis(self)->ISendParticleSysMsg(param, value);
    Py_RETURN_NONE;
}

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

PyTypeObject* IParticleType() {
    pyGlue::InitType(sParticleType, "Vosmar.vtParticle", sizeof(ptParticle),
                     "Vosmar particle system class", pyGlue::WrapperNew<koParticleSys>,
                     IParticleInit, pyGlue::WrapperDealloc<koParticleSys>, sParticleMethods);
    if (!pyGlue::ReadyType(sParticleType, sParticleReady))
        return nullptr;
    return &sParticleType;
}

} // namespace

PyObject* koParticleSys::New() {
    PyTypeObject* type = IParticleType();
    return type ? type->tp_new(type, nullptr, nullptr) : nullptr;
}

bool koParticleSys::Check(PyObject* obj) {
    return obj && sParticleReady && PyObject_TypeCheck(obj, &sParticleType);
}

koParticleSys* koParticleSys::ConvertFrom(PyObject* obj) {
    if (!Check(obj)) {
        PyErr_SetString(PyExc_TypeError, "object is not a vtParticle");
        return nullptr;
    }
    return IThis(obj);
}

void koParticleSys::AddVosmarClasses(PyObject* module) {
    if (IParticleType())
        PyModule_AddObjectRef(module, "vtParticle", reinterpret_cast<PyObject*>(&sParticleType));
}
