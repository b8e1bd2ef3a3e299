/*
 * Moves script values between Python code, the entry map of a state and state records, always as
 * tuples. Scripts store through ISetItem or SetItemIdx, and apart from setDefault a stored value
 * is followed by IDirtySynchState, which tells the scene object that the state needs sending.
 * IPutCurrentStateIn then converts the tuples element by element into a record;
 * ISetCurrentStateFrom goes the other way and ends with the script's Load. The vtSDL functions in
 * the lower half fetch the state through the shared handle on each call, so having no state is a
 * normal case for them. Map entries are made only in the owner's constructor, so a name outside
 * the state description is refused everywhere.
 */
#include "vfPython/voPythonSDLModifier.h"

#include "vfPython/PythonInterface.h"
#include "vfPython/pyKey.h"
#include "vfPython/voPythonFileMod.h"

#include "vnSceneObject/voSceneObject.h"
#include "voNetApp.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"
#include "voSDL/voVarDescriptor.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

// Without a log the line is dropped, so callers report a refused write without checking for one.
void ILog(const char* line) {
    if (voStatusLog* log = PythonInterface::GetLog())
        log->AddLine(line);
}

// A tuple of count elements: those of old (when given) followed by None.
PyObject* INewTuple(PyObject* old, Py_ssize_t count) {
    PyObject* tuple = PyTuple_New(count);
    // On failure the interpreter's MemoryError stays pending; the caller has to clear it.
    if (!tuple)
        return nullptr;
    // Cuts off at count when old is longer, so the loop never reads past the end of either tuple.
    const Py_ssize_t kept = old ? std::min(PyTuple_GET_SIZE(old), count) : 0;
    // A new tuple's slots are null, so the macro that releases no previous element is the right
    // one here. It takes over a reference, hence one new reference per slot, None included.
    for (Py_ssize_t i = 0; i < count; ++i)
        PyTuple_SET_ITEM(tuple, i, Py_NewRef(i < kept ? PyTuple_GET_ITEM(old, i) : Py_None));
    return tuple;
}

// The 32 bits of a script number for an integer variable; false for a value
// that is no number.
bool IIntValue(PyObject* value, int* out) {
    pyObjectRef number;
    // Python's bool is a subclass of int, so True comes through here as 1.
    if (PyLong_Check(value)) {
        number.Reset(Py_NewRef(value));
    } else if (PyNumber_Check(value)) {
        // Truncates toward zero (2.9 gives 2) and may run the object's own __int__. A failure such
        // as a NaN is cleared and reported as "no number".
        number.Reset(PyNumber_Long(value));
        if (!number) {
            PyErr_Clear();
            return false;
        }
    } else {
        return false;
    }
    // The mask conversion wraps instead of raising on large values, and the cast then keeps the
    // low 32 bits: 4294967295 is stored as -1, and 4294967301 (2^32 + 5) as 5. A script may thus
    // pass a 32-bit pattern either signed or unsigned.
    const unsigned long long bits = PyLong_AsUnsignedLongLongMask(number.Get());
    if (PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    *out = static_cast<int>(static_cast<uint32_t>(bits));
    return true;
}

bool IDoubleValue(PyObject* value, double* out) {
    if (!PyFloat_Check(value) && !PyNumber_Check(value))
        return false;
    // Also takes integers and objects with __float__. An integer beyond the range of a double
    // raises OverflowError and is refused below.
    const double number = PyFloat_AsDouble(value);
    // -1.0 is both a legal value and the error mark, so only a pending error tells them apart.
    if (number == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    *out = number;
    return true;
}

// Stores one script value in element i by the variable's type; a value of
// the wrong kind, or a type that scripts do not write, leaves it alone.
void IWriteElement(voSimpleStateVariable* var, int i, PyObject* value) {
    // No branch may leave a Python error pending: the caller goes straight on to the next element
    // and does not look for one.
    switch (var->GetVarDescriptor()->GetType()) {
    case voVarDescriptor::kInt:
    case voVarDescriptor::kByte:
    case voVarDescriptor::kShort:
    case voVarDescriptor::kBool: {
        int number = 0;
        if (IIntValue(value, &number))
            var->Set(number, i);
        break;
    }
    case voVarDescriptor::kFloat: {
        double number = 0.0;
        if (IDoubleValue(value, &number))
            var->Set(static_cast<float>(number), i);
        break;
    }
    case voVarDescriptor::kDouble: {
        double number = 0.0;
        if (IDoubleValue(value, &number))
            var->Set(number, i);
        break;
    }
    case voVarDescriptor::kString32:
        // Only real strings are taken; numbers are not turned into text.
        if (PyUnicode_Check(value)) {
            const ST::string text = PyUnicode_AsSTString(value);
            if (PyErr_Occurred())
                PyErr_Clear();
            else
                var->Set(text, i);
        }
        break;
    case voVarDescriptor::kKey:
        if (pyKey::Check(value))
            var->Set(pyKey::ConvertFrom(value)->getKey(), i);
        break;
    default:
        break;
    }
}

// The script value of element i by the variable's type (a new reference).
PyObject* IReadElement(voSimpleStateVariable* var, int i) {
    // Must cover the types that records can carry, including kAgeTimeOfDay, which IWriteElement
    // leaves alone. A null result means a failed conversion with an error pending, while an
    // unlisted type gives None.
    switch (var->GetVarDescriptor()->GetType()) {
    case voVarDescriptor::kInt:
    case voVarDescriptor::kByte:
    case voVarDescriptor::kShort: {
        // The value is set before Get, so an element that Get does not fill reads as zero rather
        // than as an undefined number.
        int number = 0;
        var->Get(&number, i);
        return PyLong_FromLong(number);
    }
    case voVarDescriptor::kBool: {
        bool flag = false;
        var->Get(&flag, i);
        return PyBool_FromLong(flag ? 1 : 0);
    }
    case voVarDescriptor::kFloat:
    case voVarDescriptor::kAgeTimeOfDay: {
        float number = 0.f;
        var->Get(&number, i);
        return PyFloat_FromDouble(number);
    }
    case voVarDescriptor::kDouble: {
        double number = 0.0;
        var->Get(&number, i);
        return PyFloat_FromDouble(number);
    }
    case voVarDescriptor::kString32: {
        ST::string text;
        var->Get(&text, i);
        return voPython::ConvertFrom(text);
    }
    case voVarDescriptor::kKey: {
        voKey key;
        var->Get(&key, i);
        return pyKey::New(key);
    }
    default:
        return Py_NewRef(Py_None);
    }
}

} // namespace

// ===========================================================================
// The state

voPythonSDLModifier::voPythonSDLModifier() : fHandle(std::make_shared<pySDLHandle>()) {
    fHandle->fRecord = this;
}

// The handle is set up before the early returns, so a state without an owner or description still
// has a working one. It then has no entries, and each write by name is logged and refused.
voPythonSDLModifier::voPythonSDLModifier(voPythonFileMod* owner)
    : fOwner(owner), fHandle(std::make_shared<pySDLHandle>()) {
    fHandle->fRecord = this;
    if (!owner)
        return;
    // The script file's name does double duty: it selects the description here and names the state
    // in GetSDLName when it is marked for sending.
    fSDLName = owner->GetPythonFile();
    const voStateDescriptor* desc =
        voSDLMgr::GetInstance()->FindDescriptor(fSDLName, voSDL::kLatestVersion);
    if (!desc)
        return;
    for (int i = 0; i < desc->GetNumVars(); ++i) {
        const voVarDescriptor* var = desc->GetVar(i);
        if (!var)
            continue;
        // The subscript creates the entry with an empty tuple reference, which scripts read as an
        // empty tuple until the first write.
        SDLObj& entry = fMap[var->GetName()];
        // A fixed variable of count 3 gets size 3 and accepts only tuples of three; a
        // variable-length one gets 0, which switches the length check off.
        entry.size = var->IsVariableLength() ? 0 : var->GetCount();
    }
}

voPythonSDLModifier::~voPythonSDLModifier() {
    // Comes before the map is cleared: dropping the tuples can run destructors of script objects,
    // and a vtSDL used from there must find no state instead of one half destroyed.
    fHandle->fRecord = nullptr;
    if (Py_IsInitialized()) {
        fMap.clear();
    } else {
        // The interpreter is gone, and the tuples with it.
        for (auto& [name, entry] : fMap)
            entry.obj.Release();
    }
}

// Clearing the handle also stops a running IPutCurrentStateIn, which checks it before each
// variable. The link to the scene object stays until RemoveTarget.
void voPythonSDLModifier::ReleaseOwner() {
    fOwner = nullptr;
    // Views that scripts kept must not reach this state any more.
    fHandle->fRecord = nullptr;
}

void voPythonSDLModifier::RemoveTarget(voSceneObject* so) {
    // The base class must detach first, since UnRef may destroy this object. Nothing may touch a
    // member after it.
    voSDLModifier::RemoveTarget(so);
    if (fDeleteWhenDetached)
        UnRef(); // the last reference: the owner handed it over
}

voPythonSDLModifier::SDLObj* voPythonSDLModifier::FindEntry(const ST::string& name) {
    auto it = fMap.find(name);
    return it == fMap.end() ? nullptr : &it->second;
}

// Stores without marking anything for sending; callers that want the change sent call
// IDirtySynchState themselves. A refused value leaves the old tuple in place.
void voPythonSDLModifier::ISetItem(const ST::string& name, PyObject* value) {
    if (!value || !PyTuple_Check(value)) {
        ILog("[SDL] Trying to set a tuple value to something that isn't a tuple");
        return;
    }
    SDLObj* entry = FindEntry(name);
    if (!entry) {
        ILog("[SDL] Tried to set a nonexistent SDL value");
        return;
    }
    if (entry->size != 0 && entry->size != PyTuple_GET_SIZE(value)) {
        ILog("[SDL] Wrong size for a fixed size SDL value");
        return;
    }
    // The entry shares the script's own tuple instead of copying it. SetItemIdx relies on the
    // reference count to notice this.
    entry->obj.Reset(Py_NewRef(value));
}

// Replaces one element and marks the state for sending. With size 0 and the tuple (1, 2), index 4
// gives (1, 2, None, None, value); with fixed size 3 and no tuple yet, index 1 gives (None, value,
// None).
void voPythonSDLModifier::SetItemIdx(const ST::string& name, int index, PyObject* value,
                                     bool sendImmediate) {
    if (!value) {
        ILog("[SDL] Trying to set a value to nil");
        return;
    }
    SDLObj* entry = FindEntry(name);
    if (!entry) {
        ILog("[SDL] Tried to set a nonexistent SDL value");
        return;
    }
    // The script is at fault; no element lies before the tuple.
    if (index < 0) {
        ILog("[SDL] Trying to set a SDL value at a negative index");
        return;
    }
    if (entry->size != 0 && index >= entry->size) {
        ILog("[SDL] Trying to resize a SDL value that can't be");
        return;
    }
    PyObject* tuple = entry->obj.Get();
    // Widened before adding one, so the largest int index does not overflow.
    const Py_ssize_t wanted = static_cast<Py_ssize_t>(index) + 1;
    if (!tuple) {
        entry->obj.Reset(INewTuple(nullptr, entry->size != 0 ? entry->size : wanted));
    } else if (Py_REFCNT(tuple) != 1 || PyTuple_GET_SIZE(tuple) < wanted) {
        // A tuple a script holds never changes under it: the entry gets a
        // copy (grown as needed) and the script keeps the old one.
        entry->obj.Reset(INewTuple(tuple, std::max(PyTuple_GET_SIZE(tuple), wanted)));
    }
    if (!entry->obj) {
        PyErr_Clear();
        return;
    }
    // The entry holds the only reference: the element may be replaced.
    if (PyTuple_SetItem(entry->obj.Get(), index, Py_NewRef(value)) < 0) {
        PyErr_Clear();
        return;
    }
    IDirtySynchState(name, sendImmediate);
}

// The variable's name only picks the send options; what is marked is the whole state, under
// GetSDLName. An unknown name does nothing, so callers may come here straight after a refused
// ISetItem.
void voPythonSDLModifier::IDirtySynchState(const ST::string& name, bool sendImmediate) {
    const SDLObj* entry = FindEntry(name);
    if (!entry)
        return;
    uint32_t flags = 0;
    if (entry->sendToClients)
        flags |= voSynchedObject::kBCastToClients;
    if (entry->skipLocalCheck)
        flags |= voSynchedObject::kSkipLocalOwnershipCheck;
    // Either side can ask for haste: the entry's lasting setting or this one call, as setIndexNow
    // does.
    if (entry->sendImmediate || sendImmediate)
        flags |= voSynchedObject::kSendImmediately;
    if (voSceneObject* so = GetTarget())
        so->DirtySynchState(GetSDLName(), flags);
}

void voPythonSDLModifier::IPutCurrentStateIn(voStateDataRecord* dst) {
    // A finished interpreter took the values with it: nothing to write.
    if (!PythonInterface::IsRunning())
        return;
    // An element's conversion may run script code (its __int__ or
    // __float__), which may store a new tuple in the entry, or end the
    // script and this state with it (the send holds the state): the walk
    // writes the tuple it began with, holding it and the element, and stops
    // once the owner has let go.
    for (const auto& [name, entry] : fMap) {
        if (fHandle->fRecord != this)
            return; // ReleaseOwner ran
        // The record may lack a variable that the map has, and a variable never written has no
        // tuple; both keep what the record already holds.
        voSimpleStateVariable* var = dst->FindVar(name);
        if (!var || !entry.obj)
            continue;
        // Takes a reference of its own, so the tuple outlives a script that replaces the entry's
        // value during the loop.
        const pyObjectRef tuple = entry.obj;
        const ST::string hint = entry.hintString;
        const int n = static_cast<int>(PyTuple_GET_SIZE(tuple.Get()));
        // A variable-length variable is resized before the elements are written: with three values
        // and a count of 1 it becomes 3, so that indexes 1 and 2 exist.
        if (var->GetVarDescriptor()->IsVariableLength() && var->GetCount() != n)
            var->Alloc(n);
        for (int i = 0; i < n; ++i) {
            const pyObjectRef element(Py_NewRef(PyTuple_GET_ITEM(tuple.Get(), i)));
            IWriteElement(var, i, element.Get());
            if (!hint.empty())
                var->GetNotificationInfo().SetHintString(hint);
        }
    }
}

void voPythonSDLModifier::ISetCurrentStateFrom(const voStateDataRecord* src) {
    if (!PythonInterface::IsRunning())
        return;
    std::vector<voSimpleStateVariable*> vars;
    // Only the variables the record marks as used are replaced; the others keep their present
    // tuples.
    src->GetUsedVars(&vars);
    for (voSimpleStateVariable* var : vars) {
        const int count = var->GetCount();
        // Count 0 gives an empty tuple, which is a written value and unlike an entry without one.
        pyObjectRef tuple(PyTuple_New(count));
        if (!tuple) {
            PyErr_Clear();
            continue;
        }
        bool complete = true;
        for (int i = 0; i < count && complete; ++i) {
            PyObject* item = IReadElement(var, i);
            complete = item != nullptr;
            if (item)
                PyTuple_SET_ITEM(tuple.Get(), i, item);
        }
        // A tuple with slots still null must never reach a script, so the variable is skipped and
        // keeps its old value. Freeing such a partly filled tuple is allowed.
        if (!complete) {
            PyErr_Clear();
            continue;
        }
        const ST::string& name = var->GetVarDescriptor()->GetName();
        // Goes through the same checks as a script's write, so a name missing from the map or a
        // wrong fixed length is logged and not stored.
        ISetItem(name, tuple.Get());
        IDirtySynchState(name, false);
    }
    // Runs once, after all variables are in, so Load sees the complete new state. It runs even
    // when the record had no used variables.
    if (fOwner)
        fOwner->ICallScriptMethod(voPythonFileMod::kfunc_Load);
}

// ===========================================================================
// The script class vtSDL

// The engine object of a vtSDL: the handle of its state, none for a vtSDL a
// script made itself.
class pySDLModifier {
public:
    // Null covers two cases alike: a vtSDL that never had a state, and one whose state has cleared
    // the handle.
    voPythonSDLModifier* Record() const { return fHandle ? fHandle->fRecord : nullptr; }

    // Shared ownership keeps the handle alive for whichever of state and vtSDL lasts longer.
    std::shared_ptr<pySDLHandle> fHandle;
};

namespace {

using ptSDL = pyGlue::Wrapper<pySDLModifier>;

// The pointer is borrowed and good for the current call only. Callers fetch it after converting
// their arguments and do not keep it.
voPythonSDLModifier* IRecord(PyObject* self) {
    return reinterpret_cast<ptSDL*>(self)->fThis->Record();
}

// Accepts any arguments, so a script can call vtSDL() itself; the object then simply has no
// handle.
int IInitNothing(PyObject*, PyObject*, PyObject*) {
    return 0;
}

// A vtSDL without a state has no variables: reads give an empty tuple and
// writes are refused as writes of a value that does not exist.
void ILogNoState() {
    ILog("[SDL] Tried to set a nonexistent SDL value");
}

// Reads tell three cases apart: an unknown name raises KeyError, a known variable not yet written
// gives an empty tuple, and so does a vtSDL without a state.
PyObject* ISubscript(PyObject* self, PyObject* key) {
    if (!PyUnicode_Check(key))
        return pyGlue::TypeError("SDL indexes must be strings");
    const ST::string name = PyUnicode_AsSTString(key);
    if (PyErr_Occurred())
        return nullptr;
    voPythonSDLModifier* record = IRecord(self);
    if (!record)
        return PyTuple_New(0);
    voPythonSDLModifier::SDLObj* entry = record->FindEntry(name);
    if (!entry) {
        PyErr_SetString(PyExc_KeyError, ST::format("SDL key {} not found", name).c_str());
        return nullptr;
    }
    // The script gets the stored tuple itself. While it holds on to it, SetItemIdx works on a
    // copy, so the script's tuple does not change.
    return entry->obj ? Py_NewRef(entry->obj.Get()) : PyTuple_New(0);
}

// Mistakes of type raise an error in the script, while an unknown name or a wrong length is only
// logged and the assignment counts as done. A null value is how Python passes on a del statement.
int IAssSubscript(PyObject* self, PyObject* key, PyObject* value) {
    if (!value) {
        PyErr_SetString(PyExc_RuntimeError, "Cannot remove sdl records");
        return -1;
    }
    if (!PyUnicode_Check(key)) {
        PyErr_SetString(PyExc_TypeError, "SDL indexes must be strings");
        return -1;
    }
    if (!PyTuple_Check(value)) {
        PyErr_SetString(PyExc_TypeError, "SDL values must be tuples");
        return -1;
    }
    const ST::string name = PyUnicode_AsSTString(key);
    if (PyErr_Occurred())
        return -1;
    voPythonSDLModifier* record = IRecord(self);
    if (!record) {
        ILogNoState();
        return 0;
    }
    record->ISetItem(name, value);
    record->IDirtySynchState(name, false);
    return 0;
}

PyObject* ISetIndexWith(PyObject* self, PyObject* args, bool now, const char* error) {
    ST::string name;
    int index = 0;
    PyObject* value = nullptr;
    // value is borrowed from the argument tuple; SetItemIdx takes its own reference when it stores
    // it.
    if (!PyArg_ParseTuple(args, "O&iO", PyUnicode_STStringConverter, &name, &index, &value))
        return pyGlue::TypeError(error);
    if (voPythonSDLModifier* record = IRecord(self))
        record->SetItemIdx(name, index, value, now);
    else
        ILogNoState();
    Py_RETURN_NONE;
}

PyObject* ISetIndex(PyObject* self, PyObject* args) {
    return ISetIndexWith(self, args, false, "setIndex expects a string, int, and an object");
}

PyObject* ISetIndexNow(PyObject* self, PyObject* args) {
    return ISetIndexWith(self, args, true, "setIndexNow expects a string, int, and an object");
}

PyObject* ISetDefault(PyObject* self, PyObject* args) {
    ST::string name;
    PyObject* value = nullptr;
    // The tuple check must follow the parse, which is what fills in value; the short-circuit keeps
    // it from running on null.
    if (!PyArg_ParseTuple(args, "O&O", PyUnicode_STStringConverter, &name, &value) ||
        !PyTuple_Check(value))
        return pyGlue::TypeError("setDefault expects a string and a tuple");
    if (voPythonSDLModifier* record = IRecord(self))
        record->ISetItem(name, value);
    else
        ILogNoState();
    Py_RETURN_NONE;
}

// The entry of a method that changes one entry's settings, or null; an
// unknown name (or no state) changes nothing.
voPythonSDLModifier::SDLObj* IEntry(PyObject* self, const ST::string& name) {
    voPythonSDLModifier* record = IRecord(self);
    return record ? record->FindEntry(name) : nullptr;
}

PyObject* ISendToClients(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("sendToClients expects a string");
    // Only switches the option on, and nothing is sent now: the flag takes effect at the next
    // IDirtySynchState for this name.
    if (voPythonSDLModifier::SDLObj* entry = IEntry(self, name))
        entry->sendToClients = true;
    Py_RETURN_NONE;
}

PyObject* ISetNotify(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    ST::string name;
    float tolerance = 0.f;
    if (!PyArg_ParseTuple(args, "OO&f", &keyObj, PyUnicode_STStringConverter, &name, &tolerance) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError("setNotify expects a vtKey, string, and float");
    // Unlike the writing methods, this one says nothing in the log when there is no state.
    if (voPythonSDLModifier* record = IRecord(self))
        record->AddNotifyForVar(pyKey::ConvertFrom(keyObj)->getKey(), name, tolerance);
    Py_RETURN_NONE;
}

PyObject* ISetFlags(PyObject* self, PyObject* args) {
    ST::string name;
    unsigned char sendImmediate = 0, skipOwnershipCheck = 0;
    if (!PyArg_ParseTuple(args, "O&bb", PyUnicode_STStringConverter, &name, &sendImmediate,
                          &skipOwnershipCheck))
        return pyGlue::TypeError("setFlags expects a string and two booleans");
    if (voPythonSDLModifier::SDLObj* entry = IEntry(self, name)) {
        // Both settings are replaced on each call: (name, 1, 0) followed by (name, 0, 1) leaves
        // only the ownership check skipped.
        entry->sendImmediate = sendImmediate != 0;
        entry->skipLocalCheck = skipOwnershipCheck != 0;
    }
    Py_RETURN_NONE;
}

PyObject* ISetTagString(PyObject* self, PyObject* args) {
    ST::string name, tag;
    if (!PyArg_ParseTuple(args, "O&O&", PyUnicode_STStringConverter, &name,
                          PyUnicode_STStringConverter, &tag))
        return pyGlue::TypeError("setTagString expects two strings");
    // An empty tag turns the hint off again, since IPutCurrentStateIn attaches only a non-empty
    // one.
    if (voPythonSDLModifier::SDLObj* entry = IEntry(self, name))
        entry->hintString = tag;
    Py_RETURN_NONE;
}

PyMethodDef sSDLMethods[] = {
    {"setIndex", ISetIndex, METH_VARARGS,
     "Params: key,idx,value\nSets the value at a specific index in the tuple,\nso you don't have "
     "to pass the whole thing in"},
    {"setIndexNow", ISetIndexNow, METH_VARARGS,
     "Params: key,idx,value\nSame as setIndex but sends immediately"},
    {"setDefault", ISetDefault, METH_VARARGS,
     "Params: key,value\nLike setitem, but doesn't broadcast over the net.\nOnly use for setting "
     "defaults that everyone will\nalready know (from reading it off disk)"},
    {"sendToClients", ISendToClients, METH_VARARGS,
     "Params: key\nSets it so changes to this key are sent to the\nserver AND the clients. "
     "(Normally it just goes\nto the server.)"},
    {"setNotify", ISetNotify, METH_VARARGS,
     "Params: selfkey,key,tolerance\nSets the OnSDLNotify to be called when 'key'\nSDL variable "
     "changes by 'tolerance' (if number)"},
    {"setFlags", ISetFlags, METH_VARARGS,
     "Params: name,sendImmediate,skipOwnershipCheck\nSets the flags for a variable in this SDL"},
    {"setTagString", ISetTagString, METH_VARARGS,
     "Params: name,tag\nSets the tag string for a variable"},
    {nullptr, nullptr, 0, nullptr},
};

// Needs static lifetime because the type description below keeps its address; ISDLType fills in
// the slots.
PyMappingMethods sSDLMapping{};

pyGlue::ScriptType sSDLType({"Vosmar.vtSDL", "SDL accessor", sizeof(ptSDL),
                             pyGlue::WrapperNew<pySDLModifier>, IInitNothing,
                             pyGlue::WrapperDealloc<pySDLModifier>, sSDLMethods, nullptr, nullptr,
                             nullptr, &sSDLMapping});

// The way to reach the type: the mapping slots are set before Get, so the type never goes out
// without its subscript functions. Setting them again on later calls changes nothing.
PyTypeObject* ISDLType() {
    sSDLMapping.mp_subscript = ISubscript;
    sSDLMapping.mp_ass_subscript = IAssSubscript;
    return sSDLType.Get();
}

// The age's state record, as scripts see it. The comm layer's current age
// record is not part of this engine: the age's state glue, which the network
// client application holds while an age is current, stands for it.
PyObject* IGetAgeSDL(PyObject*, PyObject*) {
    // No application and no current age state both give None, so scripts can test for it. An age
    // state without a script state behind it raises KeyError instead.
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    voSDLModifier* ageMod = app ? app->GetAgeSDLModifier() : nullptr;
    if (!ageMod)
        Py_RETURN_NONE;
    auto* state =
        static_cast<voPythonSDLModifier*>(ageMod->GetInterface(voPythonSDLModifier::Index()));
    if (!state) {
        PyErr_SetString(
            PyExc_KeyError,
            ST::format("Age Global SDL for {} does not exist!", ageMod->GetSDLName()).c_str());
        return nullptr;
    }
    return voPythonSDLModifier::NewScriptObject(state);
}

PyMethodDef sSDLGlobalMethods[] = {
    {"VtGetAgeSDL", IGetAgeSDL, METH_NOARGS, "Returns the global vtSDL for the current Age"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// Calls tp_new directly, without the init step. Each vtSDL made for one state shares that state's
// handle, so clearing it once cuts them all off. Returns a new reference, or null when the type or
// object could not be made.
PyObject* voPythonSDLModifier::NewScriptObject(voPythonSDLModifier* state) {
    PyTypeObject* type = ISDLType();
    PyObject* obj = type ? type->tp_new(type, nullptr, nullptr) : nullptr;
    if (obj && state)
        reinterpret_cast<ptSDL*>(obj)->fThis->fHandle = state->fHandle;
    return obj;
}

void voPythonSDLModifier::AddVosmarClasses(PyObject* module) {
    // When the type cannot be made the module is left without the class.
    if (ISDLType())
        sSDLType.AddTo(module);
}

const PyMethodDef* voPythonSDLModifier::ModuleFunctions() {
    return sSDLGlobalMethods;
}
