/*
 * Lets Python scripts set, read and reset the waves of a grass shader modifier, addressed by wave
 * number. A call is parsed and range-checked first, and only then does the method ask GetMod for
 * the loaded modifier, so bad arguments raise even when nothing is loaded. With no modifier
 * loaded, the setters and the reset return None without effect and the getters return -1 in every
 * component. The type object near the end ties construction, methods and deallocation together,
 * and AddVosmarClasses puts it into a module.
 */
#include "vfPython/pyGrassShader.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "voSurface/voGrassShaderMod.h"

namespace {

using ptGrassShader = pyGlue::Wrapper<pyGrassShader>;

// The highest wave number, for the range errors.
constexpr int kLastWave = voGrassShaderMod::kNumWaves - 1;

// The cast is unchecked, so self must already be known to be an instance of the wrapper type.
// Python ensures that for the methods of the type; ConvertFrom tests it first.
pyGrassShader* IThis(PyObject* self) {
    return reinterpret_cast<ptGrassShader*>(self)->fThis;
}

int IGrassShaderInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    // The test stops at a failed parse, so Check never sees the null keyObj. Either failure ends
    // in the same TypeError, which replaces the one the parser set.
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "init expects a vtKey");
        return -1;
    }
    IThis(self)->fShaderKey = pyKey::ConvertFrom(keyObj)->getKey();
    return 0;
}

// False, with the ValueError of the format (its %d the last wave), when
// the wave number is out of range.
bool ICheckWave(int wave, const char* format) {
    // With four waves kLastWave is 3, so 3 passes while 4 and -1 raise.
    if (wave >= 0 && wave <= kLastWave)
        return true;
    PyErr_Format(PyExc_ValueError, format, kLastWave);
    return false;
}

// The tuple setters: a wave number and a tuple of float objects (ints are
// refused), checked in the order scripts have always seen: the types, the
// wave number, then the tuple's length.
struct TupleSetter {
    const char* fTypeError;
    // Goes to PyErr_Format with a single int argument, so it needs exactly one %d.
    const char* fRangeFormat;
    const char* fLengthError;
    // Also the number of floats IParseTuple writes, so the caller's array must have at least this
    // many elements.
    Py_ssize_t fLength;
};

// values is written only after every check has passed, wave already by the parse. With
// kDistortion, (1, (0.5, 1.0, 2.0)) fills three floats, (1, (0, 1.0, 2.0)) is a TypeError because
// of the int 0, and (9, (1.0,)) reports the wave number, not the length.
bool IParseTuple(PyObject* args, const TupleSetter& setter, int* wave, float* values) {
    PyObject* tuple = nullptr;
    bool ok = PyArg_ParseTuple(args, "iO", wave, &tuple) && PyTuple_Check(tuple);
    // Testing ok first keeps the unchecked size macro off a null or non-tuple object and ends the
    // scan at the first element that is not a float. An empty tuple passes here and fails the
    // length check.
    for (Py_ssize_t i = 0; ok && i < PyTuple_GET_SIZE(tuple); ++i)
        ok = PyFloat_Check(PyTuple_GET_ITEM(tuple, i));
    if (!ok) {
        PyErr_SetString(PyExc_TypeError, setter.fTypeError);
        return false;
    }
    if (!ICheckWave(*wave, setter.fRangeFormat))
        return false;
    if (PyTuple_GET_SIZE(tuple) != setter.fLength) {
        PyErr_SetString(PyExc_TypeError, setter.fLengthError);
        return false;
    }
    // The unchecked macros are valid here because the length equals fLength and the scan above
    // found a float in each slot.
    for (Py_ssize_t i = 0; i < setter.fLength; ++i)
        values[i] = static_cast<float>(PyFloat_AS_DOUBLE(PyTuple_GET_ITEM(tuple, i)));
    return true;
}

const TupleSetter kDistortion = {
    "setWaveDistortion expects a integer and tuple of floats",
    "setWaveDistortion expects the waveNum to be between 0 and %d (inclusive)",
    "setWaveDistortion expects the direction to be a three-element tuple only", 3};
const TupleSetter kDirection = {
    "setWaveDirection expects a integer and tuple of floats",
    "setWaveDirection expects the waveNum to be between 0 and %d (inclusive)",
    "setWaveDirection expects the direction to be a two-element tuple only", 2};

PyObject* ISetWaveDistortion(PyObject* self, PyObject* args) {
    int wave = 0;
    // Three elements to match the length in kDistortion, since IParseTuple cannot see the array's
    // size.
    float dist[3] = {};
    if (!IParseTuple(args, kDistortion, &wave, dist))
        return nullptr;
    if (voGrassShaderMod* mod = IThis(self)->GetMod())
        mod->SetWaveDistortion(wave, crVector3(dist[0], dist[1], dist[2]));
    Py_RETURN_NONE;
}

PyObject* ISetWaveDirection(PyObject* self, PyObject* args) {
    int wave = 0;
    // Two elements, to match kDirection.
    float dir[2] = {};
    if (!IParseTuple(args, kDirection, &wave, dir))
        return nullptr;
    if (voGrassShaderMod* mod = IThis(self)->GetMod())
        mod->SetWaveDirection(wave, dir[0], dir[1]);
    Py_RETURN_NONE;
}

PyObject* ISetWaveSpeed(PyObject* self, PyObject* args) {
    int wave = 0;
    float speed = 0.f;
    // The f format also converts ints, so setWaveSpeed(1, 2) works, while an int inside the tuples
    // of the other setters is refused.
    if (!PyArg_ParseTuple(args, "if", &wave, &speed)) {
        PyErr_SetString(PyExc_TypeError, "setWaveSpeed expects an integer and a float");
        return nullptr;
    }
    if (!ICheckWave(wave, "setWaveSpeed expects the waveNum to be between 0 and %d (inclusive)"))
        return nullptr;
    if (voGrassShaderMod* mod = IThis(self)->GetMod())
        mod->SetWaveSpeed(wave, speed);
    Py_RETURN_NONE;
}

// The getters' wave number; false with the error raised.
bool IParseWave(PyObject* args, const char* typeError, const char* rangeFormat, int* wave) {
    if (!PyArg_ParseTuple(args, "i", wave)) {
        PyErr_SetString(PyExc_TypeError, typeError);
        return false;
    }
    // ICheckWave sets the ValueError itself, so after either failure the getters return null
    // without raising anything of their own.
    return ICheckWave(*wave, rangeFormat);
}

PyObject* IGetWaveDistortion(PyObject* self, PyObject* args) {
    int wave = 0;
    if (!IParseWave(args, "getWaveDistortion expects an integer",
                    "getWaveDistortion expects the waveNum to be between 0 and %d (inclusive)",
                    &wave))
        return nullptr;
    const voGrassShaderMod* mod = IThis(self)->GetMod();
    if (!mod)
        return Py_BuildValue("(fff)", -1.f, -1.f, -1.f);
    const voGrassWave& w = mod->GetWave(wave);
    return Py_BuildValue("(fff)", w.fDistX, w.fDistY, w.fDistZ);
}

PyObject* IGetWaveDirection(PyObject* self, PyObject* args) {
    int wave = 0;
    if (!IParseWave(args, "getWaveDirection expects an integer",
                    "getWaveDirection expects the waveNum to be between 0 and %d (inclusive)",
                    &wave))
        return nullptr;
    const voGrassShaderMod* mod = IThis(self)->GetMod();
    if (!mod)
        return Py_BuildValue("(ff)", -1.f, -1.f);
    const voGrassWave& w = mod->GetWave(wave);
    return Py_BuildValue("(ff)", w.fDirX, w.fDirY);
}

PyObject* IGetWaveSpeed(PyObject* self, PyObject* args) {
    int wave = 0;
    if (!IParseWave(args, "getWaveSpeed expects an integer",
                    "getWaveSpeed expects the waveNum to be between 0 and %d (inclusive)", &wave))
        return nullptr;
    const voGrassShaderMod* mod = IThis(self)->GetMod();
    return PyFloat_FromDouble(mod ? mod->GetWave(wave).fSpeed : -1.f);
}

PyObject* IResetWaves(PyObject* self, PyObject*) {
    if (voGrassShaderMod* mod = IThis(self)->GetMod())
        mod->ResetWaves();
    Py_RETURN_NONE;
}

// Python keeps pointers into this table, so it must have static storage, and the null entry ends
// it. The range in the doc texts is written by hand, unlike the one in the range errors, which
// follows kNumWaves.
PyMethodDef sGrassShaderMethods[] = {
    {"setWaveDistortion", ISetWaveDistortion, METH_VARARGS,
     "Params: waveNum, distortion\nSets wave waveNum's distortion as a tuple of x,y,z. waveNum "
     "must be between 0 and 3 (inclusive)"},
    {"setWaveDirection", ISetWaveDirection, METH_VARARGS,
     "Params: waveNum, direction\nSets wave waveNum's direction as a tuple of x,y. waveNum must "
     "be between 0 and 3 (inclusive)"},
    {"setWaveSpeed", ISetWaveSpeed, METH_VARARGS,
     "Params: waveNum, speed\nSets wave waveNum's speed as a float. waveNum must be between 0 "
     "and 3 (inclusive)"},
    {"getWaveDistortion", IGetWaveDistortion, METH_VARARGS,
     "Params: waveNum\nGets wave waveNum's distortion as a tuple of x,y,z. waveNum must be "
     "between 0 and 3 (inclusive)"},
    {"getWaveDirection", IGetWaveDirection, METH_VARARGS,
     "Params: waveNum\nGets wave waveNum's direction as a tuple of x,y. waveNum must be between "
     "0 and 3 (inclusive)"},
    {"getWaveSpeed", IGetWaveSpeed, METH_VARARGS,
     "Params: waveNum\nGets wave waveNum's speed as a float. waveNum must be between 0 and 3 "
     "(inclusive)"},
    {"resetWaves", IResetWaves, METH_NOARGS, "Resets wave data to 0"},
    {nullptr, nullptr, 0, nullptr},
};

// The size, the allocator and the deallocator must all name the wrapper that IThis casts to.
pyGlue::ScriptType
    sGrassShaderType({"Vosmar.vtGrassShader", "Params: key\nVosmar Grass Shader class",
                      sizeof(ptGrassShader), pyGlue::WrapperNew<pyGrassShader>, IGrassShaderInit,
                      pyGlue::WrapperDealloc<pyGrassShader>, sGrassShaderMethods});

} // namespace

bool pyGrassShader::Check(PyObject* obj) {
    return sGrassShaderType.Check(obj);
}

pyGrassShader* pyGrassShader::ConvertFrom(PyObject* obj) {
    // The type test has to come before IThis, whose cast would accept an object of another type.
    return sGrassShaderType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyGrassShader::AddVosmarClasses(PyObject* module) {
    sGrassShaderType.AddTo(module);
}

voGrassShaderMod* pyGrassShader::GetMod() const {
    // Looking the object up each time means that a modifier unloaded between two calls reads as
    // null instead of leaving a stale pointer. The empty key is tested first because it cannot be
    // dereferenced.
    return fShaderKey ? voGrassShaderMod::ConvertNoRef(fShaderKey->ObjectIsLoaded()) : nullptr;
}
