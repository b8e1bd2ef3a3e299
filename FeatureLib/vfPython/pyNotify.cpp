/*
 * Lets a script put together a notify message step by step and send it as often as it likes. The
 * script methods write the type, state and event records into a template message, fBuildMsg, and
 * keep the sender, the receivers and the network flags beside it; Send copies all of this into a
 * new message for the dispatcher. Sending clears nothing, so records and receivers stay for the
 * next send, and no script method here takes an event record out again. Arguments are checked
 * before anything is changed, so a TypeError leaves the object as it was.
 */
#include "vfPython/pyNotify.h"

#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vfPython/voPythonFileMod.h"
#include "vogDispatch.h"

namespace {

using ptNotify = pyGlue::Wrapper<pyNotify>;

// An unchecked cast: self must be a vtNotify, which ConvertFrom tests before it calls this.
pyNotify* IThis(PyObject* self) {
    return reinterpret_cast<ptNotify*>(self)->fThis;
}
// The template that later sends copy from, not a message on its way; a change made through it
// shows from the next send on. The constructor has already filled fBuildMsg, so there is no null
// test.
voNotifyMsg& IMsg(PyObject* self) {
    return *IThis(self)->fBuildMsg;
}

// A key argument: a vtKey or subclass instance.
bool IKey(PyObject* obj, voKey* out) {
    // Sets no Python error and leaves *out alone when it fails, so the calling method can raise a
    // text that names its own arguments. None is refused here.
    if (!pyKey::Check(obj))
        return false;
    *out = pyKey::ConvertFrom(obj)->getKey();
    return true;
}
// A key argument that may also be None, which stands for the empty key.
bool IKeyOrNone(PyObject* obj, voKey* out) {
    if (obj == Py_None) {
        *out = voKey();
        return true;
    }
    // Anything but None must pass the same test as an ordinary key argument.
    return IKey(obj, out);
}

// Running it again on a live object replaces the sender and the receivers, but the event records,
// type, state and network flags gathered so far remain.
int INotifyInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    voKey key;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !IKey(keyObj, &key)) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects a vtKey");
        return -1;
    }
    pyNotify* notify = IThis(self);
    notify->fSenderKey = key;
    // Clearing matters on a second __init__: a key without a modifier skips the assignment below
    // and would otherwise keep the receivers of the first.
    notify->fReceivers.clear();
    // The modifier's own key starts with the receivers of its record.
    if (voPythonFileMod* mod = pyKey::ConvertFrom(keyObj)->fPyFileMod)
        notify->fReceivers = mod->GetReceivers();
    return 0;
}

// From here on send does nothing until addReceiver is called, since Send returns early on an empty
// list.
PyObject* IClearReceivers(PyObject* self, PyObject*) {
    IThis(self)->fReceivers.clear();
    Py_RETURN_NONE;
}

PyObject* IAddReceiver(PyObject* self, PyObject* args) {
    PyObject* obj = nullptr;
    voKey key;
    if (!PyArg_ParseTuple(args, "O", &obj) || !IKey(obj, &key))
        return pyGlue::TypeError("addReceiver expects a vtKey");
    // Duplicates are not filtered: a key added twice, or one already taken from the modifier, is
    // handed to the message twice.
    IThis(self)->fReceivers.push_back(key);
    Py_RETURN_NONE;
}

// Only notes the wish; Send turns it into a broadcast flag, so the last call before a send counts.
// "b" takes integers from 0 to 255, with anything but 0 meaning on.
PyObject* INetPropagate(PyObject* self, PyObject* args) {
    unsigned char flag = 0;
    if (!PyArg_ParseTuple(args, "b", &flag))
        return pyGlue::TypeError("netPropagate expects a boolean");
    IThis(self)->fNetPropagate = flag != 0;
    Py_RETURN_NONE;
}

// Independent of netPropagate: it adds a flag of its own at send time and does not switch
// propagation on.
PyObject* INetForce(PyObject* self, PyObject* args) {
    unsigned char flag = 0;
    if (!PyArg_ParseTuple(args, "b", &flag))
        return pyGlue::TypeError("netForce expects a boolean");
    IThis(self)->fNetForce = flag != 0;
    Py_RETURN_NONE;
}

PyObject* ISetActivate(PyObject* self, PyObject* args) {
    float state = 0.f;
    if (!PyArg_ParseTuple(args, "f", &state))
        return pyGlue::TypeError("setActivate expects a float");
    IMsg(self).SetState(state);
    Py_RETURN_NONE;
}

// Any number is passed on, whether or not VtNotificationType has a name for it. Where long has 64
// bits, the cast keeps the low 32.
PyObject* ISetType(PyObject* self, PyObject* args) {
    long type = 0;
    if (!PyArg_ParseTuple(args, "l", &type))
        return pyGlue::TypeError("setType expects a long");
    IMsg(self).SetType(static_cast<int32_t>(type));
    Py_RETURN_NONE;
}

PyObject* IAddCollisionEvent(PyObject* self, PyObject* args) {
    unsigned char enter = 0;
    PyObject *hitterObj = nullptr, *hitteeObj = nullptr;
    voKey hitter, hittee;
    // The tests run from left to right and stop at the first failure, so IKey sees the object
    // pointers only after the parser has filled them. Both keys are required; None is accepted
    // only by addContainerEvent.
    if (!PyArg_ParseTuple(args, "bOO", &enter, &hitterObj, &hitteeObj) ||
        !IKey(hitterObj, &hitter) || !IKey(hitteeObj, &hittee))
        return pyGlue::TypeError("addCollisionEvent expects a boolean, and two vtKeys");
    IMsg(self).AddCollisionEvent(enter != 0, hitter, hittee);
    Py_RETURN_NONE;
}

PyObject* IAddPickEvent(PyObject* self, PyObject* args) {
    unsigned char enabled = 0;
    PyObject *pickerObj = nullptr, *pickeeObj = nullptr, *pointObj = nullptr;
    voKey picker, pickee;
    if (!PyArg_ParseTuple(args, "bOOO", &enabled, &pickerObj, &pickeeObj, &pointObj) ||
        !IKey(pickerObj, &picker) || !IKey(pickeeObj, &pickee) || !pyPoint3::Check(pointObj))
        return pyGlue::TypeError("addPickEvent expects a boolean, two vtKeys and a vtPoint3");
    // The script gives the flag first, while the message takes it after the two keys. ConvertFrom
    // needs no null test, as pyPoint3::Check has passed just above.
    IMsg(self).AddPickEvent(picker, pickee, enabled != 0, pyPoint3::ConvertFrom(pointObj)->fPoint);
    Py_RETURN_NONE;
}

PyObject* IAddControlKeyEvent(PyObject* self, PyObject* args) {
    long code = 0;
    unsigned char down = 0;
    if (!PyArg_ParseTuple(args, "lb", &code, &down))
        return pyGlue::TypeError("addControlKeyEvent expects a long and a boolean");
    IMsg(self).AddControlKeyEvent(static_cast<int32_t>(code), down != 0);
    Py_RETURN_NONE;
}

// Chooses the record by the Python type of the value. With no second argument, or None, the record
// carries no data; 3 gives an int record, 3.0 a float record, and True an int record of 1, because
// bool derives from int. The test for ints must precede PyNumber_Check, which accepts ints too and
// would turn them into floats.
PyObject* IAddVarNumber(PyObject* self, PyObject* args) {
    ST::string name;
    PyObject* number = nullptr;
    if (!PyArg_ParseTuple(args, "O&|O", PyUnicode_STStringConverter, &name, &number))
        return pyGlue::TypeError("addVarNumber expects a string and optional number");
    if (!number || number == Py_None) {
        IMsg(self).AddVariableEvent(name);
    } else if (PyLong_Check(number)) {
        // Cut to 32 bits, whatever the script's int holds.
        const unsigned long long bits = PyLong_AsUnsignedLongLongMask(number);
        // The masking call wraps large values instead of raising: 4294967297 is stored as 1, and
        // -1 stays -1. Its error result has the same bits as a plain -1, so only the pending error
        // tells the two apart.
        if (PyErr_Occurred())
            return pyGlue::TypeError("addVarNumber expects a string and optional number");
        IMsg(self).AddVariableEvent(name, static_cast<int32_t>(static_cast<uint32_t>(bits)));
    } else if (PyNumber_Check(number)) {
        const double value = PyFloat_AsDouble(number);
        // PyFloat_AsDouble returns -1.0 on failure, which is also a valid number, hence both
        // tests. An object that offers only __int__ passes PyNumber_Check and then fails here.
        if (value == -1.0 && PyErr_Occurred())
            return pyGlue::TypeError("addVarNumber expects a string and optional number");
        // Narrowed from double to float, so a value such as 0.1 reaches the receiver with float
        // precision.
        IMsg(self).AddVariableEvent(name, static_cast<float>(value));
    } else {
        return pyGlue::TypeError("addVarNumber expects a string and optional number");
    }
    Py_RETURN_NONE;
}

// Makes a float record whatever kind of number comes in: 3 is stored as 3.0, where addVarNumber
// would make an int record.
PyObject* IAddVarFloat(PyObject* self, PyObject* args) {
    ST::string name;
    float number = 0.f;
    if (!PyArg_ParseTuple(args, "O&f", PyUnicode_STStringConverter, &name, &number))
        return pyGlue::TypeError("addVarFloat expects a string and a float");
    IMsg(self).AddVariableEvent(name, number);
    Py_RETURN_NONE;
}

// Stricter than addVarNumber: "i" refuses a value outside the range of int, so 4294967297 raises
// here instead of wrapping to 1, and a float such as 2.5 is refused too.
PyObject* IAddVarInt(PyObject* self, PyObject* args) {
    ST::string name;
    int number = 0;
    if (!PyArg_ParseTuple(args, "O&i", PyUnicode_STStringConverter, &name, &number))
        return pyGlue::TypeError("addVarInt expects a string and a integer");
    IMsg(self).AddVariableEvent(name, static_cast<int32_t>(number));
    Py_RETURN_NONE;
}

// Adds the same record without data as addVarNumber does when its number is missing or None.
PyObject* IAddVarNull(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("addVarNull expects a string");
    IMsg(self).AddVariableEvent(name);
    Py_RETURN_NONE;
}

PyObject* IAddVarKey(PyObject* self, PyObject* args) {
    ST::string name;
    PyObject* keyObj = nullptr;
    voKey key;
    if (!PyArg_ParseTuple(args, "O&O", PyUnicode_STStringConverter, &name, &keyObj) ||
        !IKey(keyObj, &key))
        return pyGlue::TypeError("addVarKey expects a string and a vtKey");
    // The overload is picked by the type of the last argument, so passing a voKey is what makes
    // this a key record.
    IMsg(self).AddVariableEvent(name, key);
    Py_RETURN_NONE;
}

PyObject* IAddFacingEvent(PyObject* self, PyObject* args) {
    unsigned char enabled = 0;
    PyObject *facerObj = nullptr, *faceeObj = nullptr;
    float dot = 0.f;
    voKey facer, facee;
    if (!PyArg_ParseTuple(args, "bOOf", &enabled, &facerObj, &faceeObj, &dot) ||
        !IKey(facerObj, &facer) || !IKey(faceeObj, &facee))
        return pyGlue::TypeError("addFacingEvent expects a boolean, two vtKeys, and a float");
    // As with the pick event, the flag moves from first place in the script's call to last in the
    // message's. The dot product is passed on as the script computed it.
    IMsg(self).AddFacingEvent(facer, facee, dot, enabled != 0);
    Py_RETURN_NONE;
}

// Either key may be None, which becomes an empty key. addContainerEvent(True, room, ball) ends as
// AddContainerEvent(ball, room, true).
PyObject* IAddContainerEvent(PyObject* self, PyObject* args) {
    unsigned char entering = 0;
    PyObject *containerObj = nullptr, *containedObj = nullptr;
    voKey container, contained;
    if (!PyArg_ParseTuple(args, "bOO", &entering, &containerObj, &containedObj) ||
        !IKeyOrNone(containerObj, &container) || !IKeyOrNone(containedObj, &contained))
        return pyGlue::TypeError("addContainerEvent expects a boolean, and two vtKeys");
    // Scripts have always passed the two keys in this crossed order: the
    // receivers read the container's key from the contained field.
    IMsg(self).AddContainerEvent(contained, container, entering != 0);
    Py_RETURN_NONE;
}

PyObject* IAddActivateEvent(PyObject* self, PyObject* args) {
    unsigned char active = 0, activate = 0;
    if (!PyArg_ParseTuple(args, "bb", &active, &activate))
        return pyGlue::TypeError("addActivateEvent expects two booleans");
    IMsg(self).AddActivateEvent(activate != 0);
    Py_RETURN_NONE;
}

PyObject* IAddCallbackEvent(PyObject* self, PyObject* args) {
    long event = 0;
    if (!PyArg_ParseTuple(args, "l", &event))
        return pyGlue::TypeError("addCallbackEvent expects a long");
    // Where long has 64 bits the number is cut to its low 32, as in setType and addResponderState.
    IMsg(self).AddCallbackEvent(static_cast<int32_t>(event));
    Py_RETURN_NONE;
}

PyObject* IAddResponderState(PyObject* self, PyObject* args) {
    long state = 0;
    if (!PyArg_ParseTuple(args, "l", &state))
        return pyGlue::TypeError("addResponderState expects a long");
    IMsg(self).AddResponderStateEvent(static_cast<int32_t>(state));
    Py_RETURN_NONE;
}

// The script gets None whether or not a message went out, so a send without receivers is not
// reported.
PyObject* ISend(PyObject* self, PyObject*) {
    IThis(self)->Send();
    Py_RETURN_NONE;
}

// The flag decides what a function gets: with METH_NOARGS the args pointer is null, so a function
// that parses arguments must be registered with METH_VARARGS.
PyMethodDef sNotifyMethods[] = {
    {"clearReceivers", IClearReceivers, METH_NOARGS,
     "Remove all the receivers that this Notify message has\n- receivers are automatically added "
     "if from a vtAttribActivator"},
    {"addReceiver", IAddReceiver, METH_VARARGS,
     "Params: key\nAdd a receivers key to receive this Notify message"},
    {"netPropagate", INetPropagate, METH_VARARGS,
     "Params: netFlag\nSets the net propagate flag - default to set"},
    {"netForce", INetForce, METH_VARARGS,
     "Params: forceFlag\nSpecify whether this object needs to use messages that are forced to the "
     "network\n- This is to be used if your Python program is running on only one client\nSuch as "
     "a game master, only running on the client that owns a particular object"},
    {"setActivate", ISetActivate, METH_VARARGS,
     "Params: state\nSet the activate state to true(1.0) or false(0.0)"},
    {"setType", ISetType, METH_VARARGS, "Params: type\nSets the message type"},
    {"addCollisionEvent", IAddCollisionEvent, METH_VARARGS,
     "Params: enterFlag,hitterKey,hitteeKey\nAdd a collision event record to the Notify message"},
    {"addPickEvent", IAddPickEvent, METH_VARARGS,
     "Params: enabledFlag,pickerKey,pickeeKey,hitPoint\nAdd a pick event record to the Notify "
     "message"},
    {"addControlKeyEvent", IAddControlKeyEvent, METH_VARARGS,
     "Params: keynumber,downFlag\nAdd a keyboard event record to the Notify message"},
    {"addVarNumber", IAddVarNumber, METH_VARARGS,
     "Params: name,number\nAdd a number variable event record to the Notify message\nMethod will "
     "try to pick appropriate variable type\nThis event record is used to pass a number variable "
     "to another python program"},
    {"addVarFloat", IAddVarFloat, METH_VARARGS,
     "Params: name,number\nAdd a float variable event record to the Notify message\nThis event "
     "record is used to pass a number variable to another python program"},
    {"addVarInt", IAddVarInt, METH_VARARGS,
     "Params: name,number\nAdd a int variable event record to the Notify message\nThis event "
     "record is used to pass a number variable to another python program"},
    {"addVarNull", IAddVarNull, METH_VARARGS,
     "Params: name,number\nAdd a null (no data) variable event record to the Notify message\nThis "
     "event record is used to pass a number variable to another python program"},
    {"addVarKey", IAddVarKey, METH_VARARGS,
     "Params: name,key\nAdd a vtKey variable event record to the Notify message\nThis event "
     "record is used to pass a vtKey variable to another python program"},
    {"addFacingEvent", IAddFacingEvent, METH_VARARGS,
     "Params: enabledFlag,facerKey, faceeKey, dotProduct\nAdd a facing event record to the Notify "
     "message"},
    {"addContainerEvent", IAddContainerEvent, METH_VARARGS,
     "Params: enteringFlag,containerKey,containedKey\nAdd a container event record to the notify "
     "message"},
    {"addActivateEvent", IAddActivateEvent, METH_VARARGS,
     "Params: activeFlag,activateFlag\nAdd an activate event record to the notify message"},
    {"addCallbackEvent", IAddCallbackEvent, METH_VARARGS,
     "Params: eventNumber\nAdd a callback event record to the notify message"},
    {"addResponderState", IAddResponderState, METH_VARARGS,
     "Params: state\nAdd a responder state event record to the notify message"},
    {"send", ISend, METH_NOARGS, "Send the notify message"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType
    sNotifyType({"Vosmar.vtNotify",
                 "Params: selfKey\nCreates a Notify message\n- selfKey is vtKey of your "
                 "PythonFile modifier",
                 sizeof(ptNotify), pyGlue::WrapperNew<pyNotify>, INotifyInit,
                 pyGlue::WrapperDealloc<pyNotify>, sNotifyMethods});

} // namespace

// crStealRef makes fBuildMsg take over the reference that came with new; adding another would keep
// the template alive for good. The values set here are what goes out when a script calls neither
// setType nor setActivate: an activator notification with state 0.
pyNotify::pyNotify() : fBuildMsg(new voNotifyMsg, crStealRef) {
    fBuildMsg->SetType(voNotifyMsg::kActivator);
    fBuildMsg->SetState(0.f);
    fBuildMsg->fID = 0;
}

// May be called repeatedly, each time with a message built from the present state of the object.
void pyNotify::Send() {
    if (fReceivers.empty())
        return;
    // A new message for each send, because the dispatcher takes over what it is given while the
    // template must remain for later sends.
    auto* msg = new voNotifyMsg;
    // Delivery on this machine is always asked for, and the two network flags are added one by
    // one. With propagation on and force off the result is kLocalPropagate | kNetPropagate.
    uint32_t flags = voMessage::kLocalPropagate;
    if (fNetPropagate)
        flags |= voMessage::kNetPropagate;
    if (fNetForce)
        flags |= voMessage::kNetForce;
    msg->SetAllBCastFlags(flags);
    // The template is copied field by field, so a further field set on fBuildMsg by a new method
    // would reach nobody until it is copied here as well.
    msg->SetType(fBuildMsg->fType);
    msg->SetState(fBuildMsg->fState);
    msg->fID = fBuildMsg->fID;
    for (size_t i = 0; i < fBuildMsg->GetEventCount(); ++i) {
        // Null records are skipped; the others keep the order in which the script added them.
        if (const proEventData* ed = fBuildMsg->GetEventRecord(i))
            msg->AddEvent(ed);
    }
    for (const voKey& key : fReceivers)
        msg->AddReceiver(key);
    msg->SetSender(fSenderKey);
    // The message now belongs to the dispatcher and must not be touched after this line, so
    // sender, receivers and records are all set before it.
    vogDispatch::MsgSend(msg);
}

bool pyNotify::Check(PyObject* obj) {
    return sNotifyType.Check(obj);
}

// Gives null for an object of another class, so engine code must test the result before using it.
pyNotify* pyNotify::ConvertFrom(PyObject* obj) {
    return sNotifyType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyNotify::AddVosmarClasses(PyObject* module) {
    sNotifyType.AddTo(module);
}

void pyNotify::AddConstantsClasses(PyObject* module) {
    // The numbers in these enums are written out instead of being taken from the engine's
    // constants, so a change on the engine's side has to be repeated here by hand.
    pyEnum::MakeEnum(module, "VtNotificationType",
                     {{"kActivator", 0},
                      {"kVarNotification", 1},
                      {"kNotifySelf", 2},
                      {"kResponderFF", 3},
                      {"kResponderChangeState", 4}});
    // The values run from 1 to 15 with none for 13, so scripts must not treat them as an unbroken
    // range.
    pyEnum::MakeEnum(module, "VtEventType",
                     {{"kCollision", 1},
                      {"kPicked", 2},
                      {"kControlKey", 3},
                      {"kVariable", 4},
                      {"kFacing", 5},
                      {"kContained", 6},
                      {"kActivate", 7},
                      {"kCallback", 8},
                      {"kResponderState", 9},
                      {"kMultiStage", 10},
                      {"kSpawned", 11},
                      {"kClickDrag", 12},
                      {"kOfferLinkingBook", 14},
                      {"kBook", 15}});
    // Listed out of numeric order, as kKey with 2 comes last; each name is tied to its number, not
    // to its position. The four kinds are the ones the addVar methods can record.
    pyEnum::MakeEnum(module, "VtNotifyDataType",
                     {{"kFloat", 1}, {"kInt", 3}, {"kNull", 4}, {"kKey", 2}});
    pyEnum::MakeEnum(module, "VtMultiStageEventType",
                     {{"kEnterStage", 1},
                      {"kBeginingOfLoop", 2},
                      {"kAdvanceNextStage", 3},
                      {"kRegressPrevStage", 4}});
}
