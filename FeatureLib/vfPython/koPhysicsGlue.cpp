/*
 * Binds koPhysics to the Python class vtPhysics. Each function checks its Python arguments first
 * and raises TypeError on a mismatch; then it calls a koPhysics method, or builds a simulation
 * message itself and sends it through one shared helper. Some methods stop after the check and
 * change nothing. The netForce flag and the sender live on the koPhysics object, so they shape
 * later messages too. The method table and script type at the end make the functions visible to
 * scripts.
 */
#include "vfPython/koPhysics.h"

#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyMatrix44.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voImpulseMsg.h"
#include "vogDispatch.h"

namespace {

using ptPhysics = pyGlue::Wrapper<koPhysics>;

// An unchecked cast: self must be a vtPhysics. Python makes sure of it for calls through the
// method table, and ConvertFrom tests the type before it comes here.
koPhysics* IThis(PyObject* self) {
    return reinterpret_cast<ptPhysics*>(self)->fThis;
}

// Made by scripts, the object has no receivers and no way to get any.
int IPhysicsInit(PyObject*, PyObject*, PyObject*) {
    // Zero tells Python that construction succeeded. The constructor's arguments are not looked at
    // here.
    return 0;
}

// The flag is stored on the object and stays in force until the next netForce call, so a script
// sets it before the calls it is meant for.
PyObject* INetForce(PyObject* self, PyObject* args) {
    if (!pyGlue::ParseNetForce(args, &IThis(self)->fNetForce))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* IEnable(PyObject* self, PyObject* args) {
    // The b format reads an integer from 0 to 255, and True counts as 1. The preset 1 stays when
    // the argument is left out, so enable() switches physics on just as enable(1) does, and
    // enable(0) switches it off.
    unsigned char state = 1;
    if (!PyArg_ParseTuple(args, "|b", &state))
        return pyGlue::TypeError("enable expects an optional boolean argument");
    IThis(self)->EnableT(state != 0);
    Py_RETURN_NONE;
}

// Listed as METH_NOARGS, so Python itself turns away any arguments and there is nothing to parse.
PyObject* IDisable(PyObject* self, PyObject*) {
    IThis(self)->EnableT(false);
    Py_RETURN_NONE;
}

// Stands behind both enableCollision and disableCollision: scripts may call them and get None, but
// no state changes.
PyObject* INothing(PyObject*, PyObject*) {
    Py_RETURN_NONE;
}

PyObject* IWarp(PyObject* self, PyObject* args) {
    // The O format gives a borrowed reference, kept alive by the args tuple during the call, so it
    // is not released here.
    PyObject* where = nullptr;
    if (!PyArg_ParseTuple(args, "O", &where))
        return pyGlue::TypeError("warp expects a vtPoint3 or vtMatrix44 object");
    // A point is tested first.
    if (pyPoint3::Check(where)) {
        // A point becomes a pure translation: (1, 2, 3) gives a matrix that shifts by (1, 2, 3)
        // and has no rotation, so the object's old orientation is not carried over. A script that
        // wants to keep it passes a full vtMatrix44.
        crMatrix44 matrix;
        const crPoint3& p = pyPoint3::ConvertFrom(where)->fPoint;
        matrix.MakeTranslateMat(crVector3(p.fX, p.fY, p.fZ));
        matrix.NotIdentity();
        IThis(self)->WarpMat(matrix);
    } else if (pyMatrix44::Check(where)) {
        // The matrix goes on whole, rotation included.
        IThis(self)->WarpMat(pyMatrix44::ConvertFrom(where)->fMatrix);
    } else {
        return pyGlue::TypeError("warp expects a vtPoint3 or vtMatrix44 object");
    }
    Py_RETURN_NONE;
}

PyObject* IWarpObj(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    // The key test runs only after a successful parse, since keyObj is still null if parsing
    // fails.
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("warpObj expects a vtKey");
    // The other object's transform is read once, at the time of the call; later movement of that
    // object is not followed. If it is not loaded or has no coordinate interface, the script gets
    // None and nothing is warped.
    voSceneObject* so = voSceneObject::FromLoadedKey(pyKey::ConvertFrom(keyObj)->getKey());
    const voCoordinateInterface* ci = so ? so->GetCoordinateInterface() : nullptr;
    if (ci)
        IThis(self)->WarpMat(ci->GetLocalToWorld());
    Py_RETURN_NONE;
}

PyObject* IMove(PyObject* self, PyObject* args) {
    PyObject* direction = nullptr;
    float distance = 0.f;
    if (!PyArg_ParseTuple(args, "Of", &direction, &distance) || !pyVector3::Check(direction))
        return pyGlue::TypeError("move expects a vtVector3 and float");
    // Move has already set the RuntimeError, so null just passes it on. The exception does not
    // mean that nothing moved: receivers that have a coordinate interface have taken the step by
    // then.
    if (!IThis(self)->Move(pyVector3::ConvertFrom(direction)->fVector, distance))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* IRotate(PyObject* self, PyObject* args) {
    float radians = 0.f;
    PyObject* axis = nullptr;
    // The number comes first here and the vector second, the reverse of move.
    if (!PyArg_ParseTuple(args, "fO", &radians, &axis) || !pyVector3::Check(axis))
        return pyGlue::TypeError("rotate expects a float and vtVector3");
    // As with move, a failure is reported only after the other receivers have been turned.
    if (!IThis(self)->Rotate(radians, pyVector3::ConvertFrom(axis)->fVector))
        return nullptr;
    Py_RETURN_NONE;
}

// The methods that the physics engine does not carry out check their
// arguments and change nothing.
PyObject* ICheckVector(PyObject* args, const char* error) {
    // Unlike IParseVector, this gives back the finished Python result, None or null, so a method
    // can return it directly.
    PyObject* vector = nullptr;
    if (!PyArg_ParseTuple(args, "O", &vector) || !pyVector3::Check(vector))
        return pyGlue::TypeError(error);
    Py_RETURN_NONE;
}

// The order counts: the vector comes first and the point second, and swapping them raises the
// TypeError.
PyObject* ICheckVectorPoint(PyObject* args, const char* error) {
    PyObject* vector = nullptr;
    PyObject* point = nullptr;
    if (!PyArg_ParseTuple(args, "OO", &vector, &point) || !pyVector3::Check(vector) ||
        !pyPoint3::Check(point))
        return pyGlue::TypeError(error);
    Py_RETURN_NONE;
}

PyObject* IForce(PyObject*, PyObject* args) {
    return ICheckVector(args, "force expects a vtVector3");
}
PyObject* IForceWithOffset(PyObject*, PyObject* args) {
    return ICheckVectorPoint(args, "forceWithOffset expects a vtVector3 and a vtPoint3");
}
PyObject* ITorque(PyObject*, PyObject* args) {
    return ICheckVector(args, "torque expects a vtVector3");
}
PyObject* IImpulseWithOffset(PyObject*, PyObject* args) {
    return ICheckVectorPoint(args, "impulseWithOffset expects a vtVector3 and a vtPoint3");
}
PyObject* IAngularImpulse(PyObject*, PyObject* args) {
    return ICheckVector(args, "angularImpulse expects a vtVector3");
}
PyObject* IShiftMass(PyObject*, PyObject* args) {
    return ICheckVector(args, "shiftMass expects a vtVector3");
}

// The simulation messages: one to every receiver, none without receivers.
template <class Msg>
void ISendSimulationMsg(const koPhysics* physics, Msg* msg) {
    // The flag and sender are set only if the object has them; otherwise the message keeps its own
    // defaults. Everything must be in place before MsgSend, and msg is not touched after it.
    if (physics->fNetForce)
        msg->SetBCastFlag(koSceneHelper::kNetForceFlags);
    if (physics->fSender)
        msg->SetSender(physics->fSender);
    msg->AddReceivers(physics->fRecvr);
    vogDispatch::MsgSend(msg);
}

// Copies the vector out, so the caller holds no Python reference afterwards. On failure the
// exception is set and out is left alone; the caller then only has to return null.
bool IParseVector(PyObject* args, const char* error, crVector3* out) {
    PyObject* vector = nullptr;
    if (!PyArg_ParseTuple(args, "O", &vector) || !pyVector3::Check(vector)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *out = pyVector3::ConvertFrom(vector)->fVector;
    return true;
}

PyObject* IImpulse(PyObject* self, PyObject* args) {
    crVector3 vector;
    if (!IParseVector(args, "impulse expects a vtVector3", &vector))
        return nullptr;
    // The argument is checked before this test, so a wrong type raises even on an object without
    // receivers. The message is created only when there is somebody to send it to.
    if (!IThis(self)->fRecvr.empty()) {
        auto* msg = new voImpulseMsg;
        msg->SetImpulse(vector);
        ISendSimulationMsg(IThis(self), msg);
    }
    Py_RETURN_NONE;
}

PyObject* IDamp(PyObject* self, PyObject* args) {
    float damp = 0.f;
    // An int is taken as well: damp(0) sends 0.0.
    if (!PyArg_ParseTuple(args, "f", &damp))
        return pyGlue::TypeError("damp expects a float");
    if (!IThis(self)->fRecvr.empty()) {
        auto* msg = new voDampMsg;
        msg->SetDamp(damp);
        ISendSimulationMsg(IThis(self), msg);
    }
    Py_RETURN_NONE;
}

PyObject* ISuppress(PyObject* self, PyObject* args) {
    unsigned char doSuppress = 0;
    if (!PyArg_ParseTuple(args, "b", &doSuppress))
        return pyGlue::TypeError("suppress expects a boolean");
    // The sense is turned round: suppress(True) gives 1, the comparison is false, and physics is
    // disabled; suppress(False) enables it. The effect is the same as calling disable or enable.
    IThis(self)->EnableT(doSuppress == 0);
    Py_RETURN_NONE;
}

PyObject* ISetLinearVelocity(PyObject* self, PyObject* args) {
    crVector3 vector;
    if (!IParseVector(args, "setVelocity expects a vtVector3", &vector))
        return nullptr;
    if (!IThis(self)->fRecvr.empty()) {
        auto* msg = new voLinearVelocityMsg;
        // Velocity() gives access to the message's own field, so the assignment fills the message
        // before it is sent.
        msg->Velocity() = vector;
        ISendSimulationMsg(IThis(self), msg);
    }
    Py_RETURN_NONE;
}

// Follows the same path as the linear velocity, but with its own message type, so setting one does
// not send the other.
PyObject* ISetAngularVelocity(PyObject* self, PyObject* args) {
    crVector3 vector;
    if (!IParseVector(args, "setAngularVelocity expects a vtVector3", &vector))
        return nullptr;
    if (!IThis(self)->fRecvr.empty()) {
        auto* msg = new voAngularVelocityMsg;
        msg->AngularVelocity() = vector;
        ISendSimulationMsg(IThis(self), msg);
    }
    Py_RETURN_NONE;
}

// Acts directly on the physicals instead of sending a message, so the netForce flag and the sender
// play no part.
PyObject* IResetSyncState(PyObject* self, PyObject*) {
    IThis(self)->ResetSyncState();
    Py_RETURN_NONE;
}

// The names in the first column are what scripts call, and the flag must fit the function: a
// METH_NOARGS row gets no argument tuple, so its function must not parse one. Python stops at the
// null row, which must stay last.
PyMethodDef sPhysicsMethods[] = {
    {"netForce", INetForce, METH_VARARGS,
     "Params: forceFlag\nSpecify whether this object needs to use messages that are forced to "
     "the network\n- This is to be used if your Python program is running on only one client\n"
     "Such as a game master, only running on the client that owns a particular object"},
    {"enable", IEnable, METH_VARARGS,
     "Params: state=1\nSets the physics enable state for the sceneobject attached"},
    {"disable", IDisable, METH_NOARGS, "Disables physics on the sceneobject attached"},
    {"disableCollision", INothing, METH_NOARGS,
     "Disables collision detection on the attached sceneobject"},
    {"enableCollision", INothing, METH_NOARGS,
     "Enables collision detection on the attached sceneobject"},
    {"warp", IWarp, METH_VARARGS,
     "Params: position\nWarps the sceneobject to a specified location.\n'position' can be a "
     "vtPoint3 or a vtMatrix44"},
    {"warpObj", IWarpObj, METH_VARARGS,
     "Params: objkey\nWarps the sceneobject to match the location and orientation of the "
     "specified object"},
    {"move", IMove, METH_VARARGS,
     "Params: direction,distance\nMoves the attached sceneobject the specified distance in the "
     "specified direction"},
    {"rotate", IRotate, METH_VARARGS,
     "Params: radians,axis\nRotates the attached sceneobject the specified radians around the "
     "specified axis"},
    {"force", IForce, METH_VARARGS,
     "Params: forceVector\nApplies the specified force to the attached sceneobject"},
    {"forceWithOffset", IForceWithOffset, METH_VARARGS,
     "Params: forceVector,offsetPt\nApplies the specified offsetted force to the attached "
     "sceneobject"},
    {"torque", ITorque, METH_VARARGS,
     "Params: torqueVector\nApplies the specified torque to the attached sceneobject"},
    {"impulse", IImpulse, METH_VARARGS,
     "Params: impulseVector\nAdds the given vector to the attached sceneobject's velocity"},
    {"impulseWithOffset", IImpulseWithOffset, METH_VARARGS,
     "Params: impulseVector,offsetPt\nAdds the given vector to the attached sceneobject's "
     "velocity\nwith the specified offset"},
    {"angularImpulse", IAngularImpulse, METH_VARARGS,
     "Params: impulseVector\nAdd the given vector (representing a rotation axis and magnitude) "
     "to\nthe attached sceneobject's velocity"},
    {"damp", IDamp, METH_VARARGS,
     "Params: damp\nReduce all velocities on the object (0 = all stop, 1 = no effect)"},
    {"shiftMass", IShiftMass, METH_VARARGS,
     "Params: offsetVector\nShifts the attached sceneobject's center to mass in the specified "
     "direction and distance"},
    {"suppress", ISuppress, METH_VARARGS,
     "Params: doSuppress\nCompletely remove the physical, but keep it around so it\ncan be "
     "added back later."},
    {"setLinearVelocity", ISetLinearVelocity, METH_VARARGS,
     "Params: velocityVector\nSets the objects LinearVelocity to the specified vector"},
    {"setAngularVelocity", ISetAngularVelocity, METH_VARARGS,
     "Params: velocityVector\nSets the objects AngularVelocity to the specified vector"},
    {"resetSyncState", IResetSyncState, METH_NOARGS,
     "Resets the physical to its default recipe pose (position, rotation, and velocities).\n"
     "Same effect as the console command Physics.ResetKickables, but scoped to just this "
     "object."},
    {nullptr, nullptr, 0, nullptr},
};

// The size given is that of the whole wrapper, which holds the koPhysics pointer that IThis reads,
// not that of koPhysics itself.
pyGlue::ScriptType sPhysicsType({"Vosmar.vtPhysics", "Vosmar physics class", sizeof(ptPhysics),
                                 pyGlue::WrapperNew<koPhysics>, IPhysicsInit,
                                 pyGlue::WrapperDealloc<koPhysics>, sPhysicsMethods});

} // namespace

PyObject* koPhysics::New() {
    return sPhysicsType.NewObject();
}

bool koPhysics::Check(PyObject* obj) {
    return sPhysicsType.Check(obj);
}

// Returns null with the TypeError set when obj is of another type, so a caller can return null to
// Python at once. The result belongs to obj, which must outlive its use.
koPhysics* koPhysics::ConvertFrom(PyObject* obj) {
    return sPhysicsType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void koPhysics::AddVosmarClasses(PyObject* module) {
    sPhysicsType.AddTo(module);
}
