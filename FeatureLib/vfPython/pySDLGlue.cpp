// The script classes vtSDLStateDataRecord and vtSimpleStateVariable.
#include "vfPython/pySDL.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"
#include "voSDL/voVarDescriptor.h"

#include <cstdint>
#include <memory>

namespace {

using ptRecord = pyGlue::Wrapper<pySDLStateDataRecord>;
using ptVar = pyGlue::Wrapper<pySimpleStateVariable>;
using Var = voVarDescriptor;

// A string element keeps at most this many bytes, so that its 32-byte slot
// always ends in a zero.
constexpr size_t kMaxStringBytes = voSDL::kMaxStringLen - 1;

pySDLStateDataRecord* IRecord(PyObject* self) {
    return reinterpret_cast<ptRecord*>(self)->fThis;
}
voSimpleStateVariable* IVar(PyObject* self) {
    return reinterpret_cast<ptVar*>(self)->fThis->fVar;
}

// Both classes accept any construction arguments and ignore them.
int IInitAnything(PyObject*, PyObject*, PyObject*) {
    return 0;
}

// ---- vtSDLStateDataRecord ----

PyObject* IFindVar(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("findVar expects a string");
    const std::shared_ptr<voStateDataRecord>& rec = IRecord(self)->GetShared();
    if (!rec)
        Py_RETURN_NONE;
    voSimpleStateVariable* var = rec->FindVar(name);
    if (!var)
        Py_RETURN_NONE;
    return pySimpleStateVariable::New(var, rec);
}

PyObject* IGetName(PyObject* self, PyObject*) {
    voStateDataRecord* rec = IRecord(self)->GetRec();
    const voStateDescriptor* desc = rec ? rec->GetDescriptor() : nullptr;
    return voPython::ConvertFrom(desc ? desc->GetName() : ST::string());
}

PyObject* IGetVarList(PyObject* self, PyObject*) {
    pyObjectRef list(PyList_New(0));
    if (!list)
        return nullptr;
    voStateDataRecord* rec = IRecord(self)->GetRec();
    const voStateDescriptor* desc = rec ? rec->GetDescriptor() : nullptr;
    for (int i = 0; desc && i < desc->GetNumVars(); ++i) {
        const voVarDescriptor* var = desc->GetVar(i);
        if (!var)
            continue;
        pyObjectRef name(voPython::ConvertFrom(var->GetName()));
        if (!name || PyList_Append(list.Get(), name.Get()) != 0)
            return nullptr;
    }
    return list.Release();
}

PyObject* ISetFromDefaults(PyObject* self, PyObject* args) {
    unsigned char timeStampNow = 0;
    if (!PyArg_ParseTuple(args, "b", &timeStampNow))
        return pyGlue::TypeError("setFromDefaults expects a boolean");
    if (voStateDataRecord* rec = IRecord(self)->GetRec())
        rec->SetFromDefaults(timeStampNow != 0);
    Py_RETURN_NONE;
}

PyMethodDef sRecordMethods[] = {
    {"findVar", IFindVar, METH_VARARGS,
     "Params: name\nFinds and returns the specified vtSimpleStateVariable"},
    {"getName", IGetName, METH_NOARGS, "Returns our record's name"},
    {"getVarList", IGetVarList, METH_NOARGS,
     "Returns the names of the vars we hold as a list of strings"},
    {"setFromDefaults", ISetFromDefaults, METH_VARARGS,
     "Params: timeStampNow\nSets all our vars to their defaults"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sRecordType({"Vosmar.vtSDLStateDataRecord", "Basic SDL state data record class",
                                sizeof(ptRecord), pyGlue::WrapperNew<pySDLStateDataRecord>,
                                IInitAnything, pyGlue::WrapperDealloc<pySDLStateDataRecord>,
                                sRecordMethods});

// ---- vtSimpleStateVariable: setting ----

PyObject* IResult(bool ok) {
    return PyBool_FromLong(ok ? 1 : 0);
}

// The setters take one value: a variable whose elements hold several
// scalars (vectors, points, colours, byte colours) takes none of them.
bool IPlain(const voSimpleStateVariable* var) {
    const voSimpleVarDescriptor* desc = var->GetVarDescriptor();
    return desc->GetType() == desc->GetAtomicType();
}

PyObject* ISetByte(PyObject* self, PyObject* args) {
    unsigned char value = 0;
    int idx = 0;
    if (!PyArg_ParseTuple(args, "b|i", &value, &idx))
        return pyGlue::TypeError("setByte expects a uint8_t and an optional int");
    voSimpleStateVariable* var = IVar(self);
    return IResult(var && IPlain(var) && var->Set(static_cast<uint8_t>(value), idx));
}

PyObject* ISetShort(PyObject* self, PyObject* args) {
    short value = 0;
    int idx = 0;
    if (!PyArg_ParseTuple(args, "h|i", &value, &idx))
        return pyGlue::TypeError("setShort expects a short and an optional int");
    voSimpleStateVariable* var = IVar(self);
    return IResult(var && IPlain(var) && var->Set(static_cast<int16_t>(value), idx));
}

PyObject* ISetFloat(PyObject* self, PyObject* args) {
    float value = 0.f;
    int idx = 0;
    if (!PyArg_ParseTuple(args, "f|i", &value, &idx))
        return pyGlue::TypeError("setFloat expects a float and an optional int");
    voSimpleStateVariable* var = IVar(self);
    // Vectors, points and colours hold floats too, but take no single one.
    return IResult(var && var->GetVarDescriptor()->GetType() == Var::kFloat &&
                   var->Set(value, idx));
}

PyObject* ISetDouble(PyObject* self, PyObject* args) {
    double value = 0.0;
    int idx = 0;
    if (!PyArg_ParseTuple(args, "d|i", &value, &idx))
        return pyGlue::TypeError("setDouble expects a double and an optional int");
    voSimpleStateVariable* var = IVar(self);
    return IResult(var && IPlain(var) && var->Set(value, idx));
}

PyObject* ISetInt(PyObject* self, PyObject* args) {
    int value = 0;
    int idx = 0;
    if (!PyArg_ParseTuple(args, "i|i", &value, &idx))
        return pyGlue::TypeError("setInt expects a int and an optional int");
    voSimpleStateVariable* var = IVar(self);
    return IResult(var && IPlain(var) && var->Set(value, idx));
}

PyObject* ISetString(PyObject* self, PyObject* args) {
    ST::string text;
    int idx = 0;
    if (!PyArg_ParseTuple(args, "O&|i", PyUnicode_STStringConverter, &text, &idx))
        return pyGlue::TypeError("setString expects a string and an optional int");
    voSimpleStateVariable* var = IVar(self);
    if (!var)
        return IResult(false);
    // Cut on a character, leaving the slot's last byte for the zero.
    const size_t n = ST::utf8_cut_length(text.view(), kMaxStringBytes);
    return IResult(var->Set(ST::string(text.data(), n), idx));
}

PyObject* ISetBool(PyObject* self, PyObject* args) {
    unsigned char value = 0;
    int idx = 0;
    if (!PyArg_ParseTuple(args, "b|i", &value, &idx))
        return pyGlue::TypeError("setBool expects a boolean and an optional int");
    voSimpleStateVariable* var = IVar(self);
    return IResult(var && IPlain(var) && var->Set(value != 0, idx));
}

// ---- vtSimpleStateVariable: getting ----

// One optional index; false with the getter's TypeError raised.
bool IParseIndex(PyObject* args, const char* error, int* idx) {
    if (!PyArg_ParseTuple(args, "|i", idx)) {
        pyGlue::TypeError(error);
        return false;
    }
    return true;
}

// Every scalar of element idx, of which the getters give the first (a
// vector or colour gives its first component).
template <typename T>
bool IFirstScalar(const voSimpleStateVariable* var, int idx, T* value) {
    const int atomic = var->GetVarDescriptor()->GetAtomicCount();
    auto scalars = std::make_unique<T[]>(static_cast<size_t>(atomic > 0 ? atomic : 1));
    if (!var->Get(scalars.get(), idx))
        return false;
    *value = scalars[0];
    return true;
}

PyObject* IGetByte(PyObject* self, PyObject* args) {
    int idx = 0;
    if (!IParseIndex(args, "getByte expects an optional int", &idx))
        return nullptr;
    uint8_t value = 0;
    if (voSimpleStateVariable* var = IVar(self))
        IFirstScalar(var, idx, &value);
    return PyLong_FromLong(value);
}

PyObject* IGetShort(PyObject* self, PyObject* args) {
    int idx = 0;
    if (!IParseIndex(args, "getShort expects an optional int", &idx))
        return nullptr;
    int value = 0;
    voSimpleStateVariable* var = IVar(self);
    if (var && var->GetVarDescriptor()->GetAtomicType() == Var::kShort)
        IFirstScalar(var, idx, &value);
    return PyLong_FromLong(value);
}

PyObject* IGetInt(PyObject* self, PyObject* args) {
    int idx = 0;
    if (!IParseIndex(args, "getInt expects an optional int", &idx))
        return nullptr;
    int value = 0;
    if (voSimpleStateVariable* var = IVar(self))
        IFirstScalar(var, idx, &value);
    return PyLong_FromLong(value);
}

PyObject* IGetFloat(PyObject* self, PyObject* args) {
    int idx = 0;
    if (!IParseIndex(args, "getFloat expects an optional int", &idx))
        return nullptr;
    float value = 0.f;
    if (voSimpleStateVariable* var = IVar(self))
        IFirstScalar(var, idx, &value);
    return PyFloat_FromDouble(value);
}

PyObject* IGetDouble(PyObject* self, PyObject* args) {
    int idx = 0;
    if (!IParseIndex(args, "getDouble expects an optional int", &idx))
        return nullptr;
    double value = 0.0;
    if (voSimpleStateVariable* var = IVar(self))
        IFirstScalar(var, idx, &value);
    return PyFloat_FromDouble(value);
}

PyObject* IGetString(PyObject* self, PyObject* args) {
    int idx = 0;
    if (!IParseIndex(args, "getString expects an optional int", &idx))
        return nullptr;
    ST::string text;
    if (voSimpleStateVariable* var = IVar(self))
        var->Get(&text, idx);
    return voPython::ConvertFrom(text);
}

PyObject* IGetKey(PyObject* self, PyObject* args) {
    int idx = 0;
    if (!IParseIndex(args, "getKey expects an optional int", &idx))
        return nullptr;
    // Never None: a variable of another type, or an unset id, gives a
    // vtKey without a key.
    voKey key;
    if (voSimpleStateVariable* var = IVar(self))
        var->Get(&key, idx);
    return pyKey::New(key);
}

PyObject* IGetBool(PyObject* self, PyObject* args) {
    int idx = 0;
    if (!IParseIndex(args, "getBool expects an optional int", &idx))
        return nullptr;
    bool value = false;
    if (voSimpleStateVariable* var = IVar(self))
        IFirstScalar(var, idx, &value);
    return PyBool_FromLong(value ? 1 : 0);
}

PyObject* IGetType(PyObject* self, PyObject*) {
    voSimpleStateVariable* var = IVar(self);
    return PyLong_FromLong(var ? var->GetVarDescriptor()->GetType() : Var::kNone);
}

PyObject* IGetDisplayOptions(PyObject* self, PyObject*) {
    voSimpleStateVariable* var = IVar(self);
    return voPython::ConvertFrom(var ? var->GetVarDescriptor()->GetDisplayOptions() : ST::string());
}

PyObject* IGetDefault(PyObject* self, PyObject*) {
    voSimpleStateVariable* var = IVar(self);
    return voPython::ConvertFrom(var ? var->GetVarDescriptor()->GetDefault() : ST::string());
}

PyObject* IIsAlwaysNew(PyObject* self, PyObject*) {
    voSimpleStateVariable* var = IVar(self);
    return IResult(var && var->GetVarDescriptor()->IsAlwaysNew());
}

PyObject* IIsInternal(PyObject* self, PyObject*) {
    voSimpleStateVariable* var = IVar(self);
    return IResult(var && var->GetVarDescriptor()->IsInternal());
}

PyObject* IIsUsed(PyObject* self, PyObject*) {
    voSimpleStateVariable* var = IVar(self);
    return IResult(var && var->IsUsed());
}

PyMethodDef sVarMethods[] = {
    {"setByte", ISetByte, METH_VARARGS, "Params: val,idx=0\nSets a byte variable's value"},
    {"setShort", ISetShort, METH_VARARGS, "Params: val,idx=0\nSets a short variable's value"},
    {"setFloat", ISetFloat, METH_VARARGS, "Params: val,idx=0\nSets a float variable's value"},
    {"setDouble", ISetDouble, METH_VARARGS, "Params: val,idx=0\nSets a double variable's value"},
    {"setInt", ISetInt, METH_VARARGS, "Params: val,idx=0\nSets an int variable's value"},
    {"setString", ISetString, METH_VARARGS, "Params: val,idx=0\nSets a string variable's value"},
    {"setBool", ISetBool, METH_VARARGS, "Params: val,idx=0\nSets a boolean variable's value"},
    {"getByte", IGetByte, METH_VARARGS, "Params: idx=0\nReturns a byte variable's value"},
    {"getShort", IGetShort, METH_VARARGS, "Params: idx=0\nReturns a short variable's value"},
    {"getInt", IGetInt, METH_VARARGS, "Params: idx=0\nReturns an int variable's value"},
    {"getFloat", IGetFloat, METH_VARARGS, "Params: idx=0\nReturns a float variable's value"},
    {"getDouble", IGetDouble, METH_VARARGS, "Params: idx=0\nReturns a double variable's value"},
    {"getString", IGetString, METH_VARARGS, "Params: idx=0\nReturns a string variable's value"},
    {"getKey", IGetKey, METH_VARARGS, "Params: idx=0\nReturns a voKey variable's value"},
    {"getBool", IGetBool, METH_VARARGS, "Params: idx=0\nReturns a boolean variable's value"},
    {"getType", IGetType, METH_NOARGS, "Returns the variable's type"},
    {"getDisplayOptions", IGetDisplayOptions, METH_NOARGS,
     "Returns the variable's display options"},
    {"getDefault", IGetDefault, METH_NOARGS, "Returns the variable's default"},
    {"isAlwaysNew", IIsAlwaysNew, METH_NOARGS, "Is this variable always new?"},
    {"isInternal", IIsInternal, METH_NOARGS, "Is this an internal variable?"},
    {"isUsed", IIsUsed, METH_NOARGS, "Is this variable used?"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sVarType({"Vosmar.vtSimpleStateVariable", "Basic SDL state data record class",
                             sizeof(ptVar), pyGlue::WrapperNew<pySimpleStateVariable>,
                             IInitAnything, pyGlue::WrapperDealloc<pySimpleStateVariable>,
                             sVarMethods});

} // namespace

// ---- pySDLStateDataRecord ----

PyObject* pySDLStateDataRecord::New() {
    return sRecordType.NewObject();
}

PyObject* pySDLStateDataRecord::New(std::unique_ptr<voStateDataRecord> rec) {
    PyObject* obj = New();
    if (obj)
        IRecord(obj)->fRec = std::move(rec);
    return obj;
}

bool pySDLStateDataRecord::Check(PyObject* obj) {
    return sRecordType.Check(obj);
}

pySDLStateDataRecord* pySDLStateDataRecord::ConvertFrom(PyObject* obj) {
    return sRecordType.CheckOrRaise(obj) ? IRecord(obj) : nullptr;
}

void pySDLStateDataRecord::AddVosmarClasses(PyObject* module) {
    sRecordType.AddTo(module);
}

// ---- pySimpleStateVariable ----

PyObject* pySimpleStateVariable::New() {
    return sVarType.NewObject();
}

PyObject* pySimpleStateVariable::New(voSimpleStateVariable* var,
                                     std::shared_ptr<voStateDataRecord> record) {
    PyObject* obj = New();
    if (obj) {
        pySimpleStateVariable* self = reinterpret_cast<ptVar*>(obj)->fThis;
        self->fVar = var;
        self->fRecord = std::move(record);
    }
    return obj;
}

bool pySimpleStateVariable::Check(PyObject* obj) {
    return sVarType.Check(obj);
}

pySimpleStateVariable* pySimpleStateVariable::ConvertFrom(PyObject* obj) {
    return sVarType.CheckOrRaise(obj) ? reinterpret_cast<ptVar*>(obj)->fThis : nullptr;
}

void pySimpleStateVariable::AddVosmarClasses(PyObject* module) {
    sVarType.AddTo(module);
}
