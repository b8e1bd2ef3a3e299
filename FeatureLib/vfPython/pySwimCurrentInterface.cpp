/*
 * Lets scripts switch a swim region's current on and off and tune its distances, velocities and
 * rotation. A script object holds a key, set by its init, and the region behind the key is looked
 * up again on every access. One getter and one setter serve all five attributes, told apart by a
 * table entry that names the field for a circular and for a straight current. While no matching
 * object is found, reads give 0.0 and writes, enable and disable do nothing.
 */
#include "vfPython/pySwimCurrentInterface.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "voAvatar/voSwimRegionInterface.h"

namespace {

using ptSwimCurrentInterface = pyGlue::Wrapper<pySwimCurrentInterface>;

pySwimCurrentInterface* IThis(PyObject* self) {
    return reinterpret_cast<ptSwimCurrentInterface*>(self)->fThis;
}

int ISwimCurrentInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    // The check comes before the conversion, so ConvertFrom is given a vtKey and its result is
    // used without a null test. On failure the previous key stays as it was.
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects a vtKey");
        return -1;
    }
    IThis(self)->fSwimCurrentKey = pyKey::ConvertFrom(keyObj)->getKey();
    return 0;
}

PyObject* IEnable(PyObject* self, PyObject*) {
    // The property is a negative one, so enabling means setting kDisable to false. With no region
    // found the call is skipped, and the script still gets None.
    if (voSwimRegionInterface* region = IThis(self)->GetRegion())
        region->SetProperty(voSwimRegionInterface::kDisable, false);
    Py_RETURN_NONE;
}

PyObject* IDisable(PyObject* self, PyObject*) {
    if (voSwimRegionInterface* region = IThis(self)->GetRegion())
        region->SetProperty(voSwimRegionInterface::kDisable, true);
    Py_RETURN_NONE;
}

// One attribute: its field in each kind of current (the stream has no
// rotation) and the texts of its two errors.
struct Attribute {
    // Every entry below sets this member, so the accessors use it without a null test, unlike
    // fStraight.
    float voSwimCircularCurrentRegion::*fCircular;
    float voSwimStraightCurrentRegion::*fStraight; // null: the stream has none
    const char* fNotDeleted;
    const char* fNotFloat;
};

// The whirlpool's distances are its squared-distance fields, read and
// written as they stand: scripts have always given squared values.
const Attribute kNearDistance = {
    &voSwimCircularCurrentRegion::fPullNearDistSq, &voSwimStraightCurrentRegion::fNearDist,
    "nearDistance cannot be deleted", "nearDistance expects a floating point value"};
// A far distance of 20 on a whirlpool is therefore read and written as 400.0.
const Attribute kFarDistance = {
    &voSwimCircularCurrentRegion::fPullFarDistSq, &voSwimStraightCurrentRegion::fFarDist,
    "farDistance cannot be deleted", "farDistance expects a floating point value"};
const Attribute kNearVelocity = {
    &voSwimCircularCurrentRegion::fPullNearVel, &voSwimStraightCurrentRegion::fNearVel,
    "nearVelocity cannot be deleted", "nearVelocity expects a floating point value"};
const Attribute kFarVelocity = {
    &voSwimCircularCurrentRegion::fPullFarVel, &voSwimStraightCurrentRegion::fFarVel,
    "farVelocity cannot be deleted", "farVelocity expects a floating point value"};
// On a straight current rotation reads as 0.0, and a float assigned to it is accepted and dropped
// without an error.
const Attribute kRotation = {&voSwimCircularCurrentRegion::fRotation, nullptr,
                             "rotation cannot be deleted",
                             "rotation expects a floating point value"};

PyObject* IGetAttribute(PyObject* self, void* closure) {
    const auto* attr = static_cast<const Attribute*>(closure);
    const pySwimCurrentInterface* current = IThis(self);
    float value = 0.f;
    // The circular kind is tried first, and value keeps its 0.0 when neither lookup finds an
    // object. A script cannot tell that 0.0 from a stored one.
    if (const voSwimCircularCurrentRegion* circular = current->GetCircular())
        value = circular->*attr->fCircular;
    else if (const voSwimStraightCurrentRegion* straight = current->GetStraight())
        value = attr->fStraight ? straight->*attr->fStraight : 0.f;
    return PyFloat_FromDouble(value);
}

int ISetAttribute(PyObject* self, PyObject* value, void* closure) {
    const auto* attr = static_cast<const Attribute*>(closure);
    if (!value) {
        PyErr_SetString(PyExc_TypeError, attr->fNotDeleted);
        return -1;
    }
    // Only a float object: an int is refused, as scripts have always seen.
    if (!PyFloat_Check(value)) {
        PyErr_SetString(PyExc_TypeError, attr->fNotFloat);
        return -1;
    }
    // The fields are single precision, so an assigned 0.1 reads back as about 0.10000000149.
    const auto narrowed = static_cast<float>(PyFloat_AsDouble(value));
    const pySwimCurrentInterface* current = IThis(self);
    if (voSwimCircularCurrentRegion* circular = current->GetCircular())
        circular->*attr->fCircular = narrowed;
    else if (voSwimStraightCurrentRegion* straight = current->GetStraight();
             straight && attr->fStraight)
        straight->*attr->fStraight = narrowed;
    return 0;
}

void* IClosure(const Attribute& attr) {
    // The closure slot of PyGetSetDef is a plain void pointer, so const is cast away here; both
    // accessors cast it back and only read the entry. The entries are namespace-scope constants,
    // so the pointers stay valid for the table.
    return const_cast<Attribute*>(&attr);
}

PyGetSetDef sSwimCurrentGetSet[] = {
    {"nearDistance", IGetAttribute, ISetAttribute, "UNKNOWN", IClosure(kNearDistance)},
    {"farDistance", IGetAttribute, ISetAttribute, "UNKNOWN", IClosure(kFarDistance)},
    {"nearVelocity", IGetAttribute, ISetAttribute, "UNKNOWN", IClosure(kNearVelocity)},
    {"farVelocity", IGetAttribute, ISetAttribute, "UNKNOWN", IClosure(kFarVelocity)},
    {"rotation", IGetAttribute, ISetAttribute, "UNKNOWN", IClosure(kRotation)},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef sSwimCurrentMethods[] = {
    {"enable", IEnable, METH_NOARGS, "UNKNOWN"},
    {"disable", IDisable, METH_NOARGS, "UNKNOWN"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sSwimCurrentType({"Vosmar.vtSwimCurrentInterface",
                                     "Params: key\nCreates a new vtSwimCurrentInterface",
                                     sizeof(ptSwimCurrentInterface),
                                     pyGlue::WrapperNew<pySwimCurrentInterface>, ISwimCurrentInit,
                                     pyGlue::WrapperDealloc<pySwimCurrentInterface>,
                                     sSwimCurrentMethods, nullptr, sSwimCurrentGetSet});

} // namespace

bool pySwimCurrentInterface::Check(PyObject* obj) {
    return sSwimCurrentType.Check(obj);
}

pySwimCurrentInterface* pySwimCurrentInterface::ConvertFrom(PyObject* obj) {
    return sSwimCurrentType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pySwimCurrentInterface::AddVosmarClasses(PyObject* module) {
    sSwimCurrentType.AddTo(module);
}

voSwimRegionInterface* pySwimCurrentInterface::GetRegion() const {
    // The lookup runs on each call because the object may load or unload in between. Callers must
    // test for null and use the pointer at once rather than store it.
    return fSwimCurrentKey ? voSwimRegionInterface::ConvertNoRef(fSwimCurrentKey->ObjectIsLoaded())
                           : nullptr;
}

voSwimCircularCurrentRegion* pySwimCurrentInterface::GetCircular() const {
    // The attribute accessors ask for this kind before the straight one, and take null as the sign
    // to try the other.
    return fSwimCurrentKey
               ? voSwimCircularCurrentRegion::ConvertNoRef(fSwimCurrentKey->ObjectIsLoaded())
               : nullptr;
}

voSwimStraightCurrentRegion* pySwimCurrentInterface::GetStraight() const {
    return fSwimCurrentKey
               ? voSwimStraightCurrentRegion::ConvertNoRef(fSwimCurrentKey->ObjectIsLoaded())
               : nullptr;
}
