/*
 * Makes koAnimation usable from scripts as the type vtAnimation. The interpreter looks a method up
 * in sAnimationMethods and calls its function, which checks the arguments, reaches the C++ object
 * through IThis and then changes its stored settings, reads them or has it send a command. Sender,
 * receivers and animation name stay in the object between calls, so a script sets them up first
 * and later commands reuse them. A bad argument returns null with a TypeError pending, while a
 * command on an object without receivers sends nothing and still returns None.
 */
#include "vfPython/koAnimation.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "voMessage/voAnimCmdMsg.h"

namespace {

using ptAnimation = pyGlue::Wrapper<koAnimation>;
using Cmd = voAnimCmdMsg;

// The cast is unchecked. That holds for the methods in the table, because the interpreter verifies
// the type of self before it calls them; code that starts from an arbitrary object has to go
// through ConvertFrom.
koAnimation* IThis(PyObject* self) {
    return reinterpret_cast<ptAnimation*>(self)->fThis;
}

int IAnimationInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    // keyObj stays null when the argument is left out, so the type test is skipped then. Setting
    // the error here replaces the one that PyArg_ParseTuple left.
    if (!PyArg_ParseTuple(args, "|O", &keyObj) || (keyObj && !pyKey::Check(keyObj))) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects an optional vtKey");
        return -1;
    }
    // The key becomes the sender, not a receiver: an animation made with a key still sends nothing
    // until addKey gives it a target.
    if (keyObj)
        IThis(self)->fSender = pyKey::ConvertFrom(keyObj)->getKey();
    return 0;
}

// The key of a single vtKey argument, or the TypeError text.
bool IParseKey(PyObject* args, const char* error, voKey* out) {
    PyObject* keyObj = nullptr;
    // The order matters: keyObj is set only if the parse succeeded. On failure out is left as it
    // was, and the caller just returns null.
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *out = pyKey::ConvertFrom(keyObj)->getKey();
    return true;
}

PyObject* ISender(PyObject* self, PyObject* args) {
    voKey key;
    if (!IParseKey(args, "sender requires a vtKey argument", &key))
        return nullptr;
    IThis(self)->fSender = key;
    Py_RETURN_NONE;
}

PyObject* IAddKey(PyObject* self, PyObject* args) {
    voKey key;
    if (!IParseKey(args, "addKey requires a vtKey argument", &key))
        return nullptr;
    IThis(self)->AddRecvr(key);
    Py_RETURN_NONE;
}

PyObject* INetForce(PyObject* self, PyObject* args) {
    if (!pyGlue::ParseNetForce(args, &IThis(self)->fNetForce))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* ISetAnimName(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("setAnimName requires a string argument");
    // Kept for the commands that follow, not sent by itself. An empty name makes ISend leave the
    // message unnamed again.
    IThis(self)->fAnimName = name;
    Py_RETURN_NONE;
}

PyObject* IPlay(PyObject* self, PyObject*) {
    // Both command bits go into one message, so play starts over from the beginning, whereas
    // resume sets kContinue alone and carries on from the current position.
    IThis(self)->ISend([](Cmd* msg) {
        msg->SetCmd(Cmd::kGoToBegin);
        msg->SetCmd(Cmd::kContinue);
    });
    Py_RETURN_NONE;
}

// The commands without arguments.
template <int kCmd>
PyObject* IOneCmd(PyObject* self, PyObject*) {
    // The command is a template argument because a method table entry is a plain function pointer
    // with no room for extra data; each command used in the table gets a function of its own.
    IThis(self)->IRunOneCmd(kCmd);
    Py_RETURN_NONE;
}

bool IParseFloat(PyObject* args, const char* error, float* out) {
    // The "f" format also takes Python integers, so a script may pass 2 for 2.0.
    if (PyArg_ParseTuple(args, "f", out))
        return true;
    PyErr_SetString(PyExc_TypeError, error);
    return false;
}

PyObject* IPlayRange(PyObject* self, PyObject* args) {
    float start = 0.f, end = 0.f;
    if (!PyArg_ParseTuple(args, "ff", &start, &end))
        return pyGlue::TypeError("playRange requires two floating-point arguments");
    // Two separate messages, in this order: playRange(2, 5) sends kGoToTime with fTime 2, then
    // kPlayToTime with fTime 5. Swapped, the jump would follow the play command.
    IThis(self)->SkipToTime(start);
    IThis(self)->PlayToTime(end);
    Py_RETURN_NONE;
}

PyObject* IPlayToTime(PyObject* self, PyObject* args) {
    float time = 0.f;
    if (!IParseFloat(args, "playToTime requires one floating-point argument", &time))
        return nullptr;
    IThis(self)->PlayToTime(time);
    Py_RETURN_NONE;
}

PyObject* IPlayToPercentage(PyObject* self, PyObject* args) {
    float fraction = 0.f;
    if (!IParseFloat(args, "playToPercentage requires one floating-point argument", &fraction))
        return nullptr;
    // The fraction travels in fTime, the field that playToTime fills with seconds; the command bit
    // is what tells the two apart. Halfway is 0.5, not 50.
    IThis(self)->ISend([fraction](Cmd* msg) {
        msg->SetCmd(Cmd::kPlayToPercentage);
        msg->fTime = fraction;
    });
    Py_RETURN_NONE;
}

PyObject* ISkipToTime(PyObject* self, PyObject* args) {
    float time = 0.f;
    if (!IParseFloat(args, "skipToTime requires one floating-point argument", &time))
        return nullptr;
    IThis(self)->SkipToTime(time);
    Py_RETURN_NONE;
}

PyObject* ILooped(PyObject* self, PyObject* args) {
    unsigned char flag = 0;
    // The "b" format reads an integer from 0 to 255 into one byte, so True arrives as 1 and any
    // nonzero value counts as on. A value such as 300 fails the parse and ends in the TypeError.
    if (!PyArg_ParseTuple(args, "b", &flag))
        return pyGlue::TypeError("looped requires a boolean argument");
    IThis(self)->IRunOneCmd(flag ? Cmd::kSetLooping : Cmd::kUnSetLooping);
    Py_RETURN_NONE;
}

PyObject* IBackwards(PyObject* self, PyObject* args) {
    unsigned char flag = 0;
    if (!PyArg_ParseTuple(args, "b", &flag))
        return pyGlue::TypeError("backwards requires a boolean argument");
    // Forwards is a command of its own, so backwards(False) actively turns the direction back
    // rather than sending nothing.
    IThis(self)->IRunOneCmd(flag ? Cmd::kSetBackwards : Cmd::kSetForewards);
    Py_RETURN_NONE;
}

PyObject* ISetLoopStart(PyObject* self, PyObject* args) {
    float value = 0.f;
    if (!IParseFloat(args, "setLoopStart requires one floating-point argument", &value))
        return nullptr;
    // Sets the loop's start alone: setLoopStart(1.5) sends kSetLoopBegin with fLoopBegin 1.5.
    // Looping itself is switched on by looped, and the end is set by setLoopEnd.
    IThis(self)->ISend([value](Cmd* msg) {
        msg->SetCmd(Cmd::kSetLoopBegin);
        msg->fLoopBegin = value;
    });
    Py_RETURN_NONE;
}

PyObject* ISetLoopEnd(PyObject* self, PyObject* args) {
    float value = 0.f;
    if (!IParseFloat(args, "setLoopEnd requires one floating-point argument", &value))
        return nullptr;
    IThis(self)->ISend([value](Cmd* msg) {
        msg->SetCmd(Cmd::kSetLoopEnd);
        msg->fLoopEnd = value;
    });
    Py_RETURN_NONE;
}

PyObject* ISpeed(PyObject* self, PyObject* args) {
    float value = 0.f;
    if (!IParseFloat(args, "speed requires one floating-point argument", &value))
        return nullptr;
    // The speed is a setting sent by itself; this message carries no command to start or resume
    // playing.
    IThis(self)->ISend([value](Cmd* msg) {
        msg->SetCmd(Cmd::kSetSpeed);
        msg->fSpeed = value;
    });
    Py_RETURN_NONE;
}

PyObject* IGetFirstKey(PyObject* self, PyObject*) {
    const std::vector<voKey>& receivers = IThis(self)->fRecvr;
    // front() on an empty vector is undefined, hence the test first.
    if (receivers.empty())
        Py_RETURN_NONE;
    return pyKey::NewCopy(receivers.front());
}

constexpr const char* kNetForceDoc =
    "Params: forceFlag\nSpecify whether this object needs to use messages that are forced to "
    "the network\n- This is to be used if your Python program is running on only one client\n"
    "Such as a game master, only running on the client that owns a particular object";

// The flag in a row must fit its function: METH_VARARGS passes the argument tuple, METH_NOARGS
// passes null, which is why those functions leave their second parameter unnamed. The row of nulls
// ends the table and has to stay last. The interpreter keeps pointers into these rows, so the
// table needs static storage.
PyMethodDef sAnimationMethods[] = {
    {"sender", ISender, METH_VARARGS,
     "Params: selfKey\nSets the sender of the messages being sent to the animation modifier"},
    {"addKey", IAddKey, METH_VARARGS,
     "Params: key\nAdds an animation modifier to the list of receiver keys"},
    {"netForce", INetForce, METH_VARARGS, kNetForceDoc},
    {"setAnimName", ISetAnimName, METH_VARARGS,
     "Params: name\nSets the animation notetrack name (or (Entire Animation))"},
    {"play", IPlay, METH_NOARGS, "Plays the animation"},
    {"stop", IOneCmd<Cmd::kStop>, METH_NOARGS, "Stops the animation"},
    {"resume", IOneCmd<Cmd::kContinue>, METH_NOARGS,
     "Resumes the animation from where it was stopped last"},
    {"playRange", IPlayRange, METH_VARARGS,
     "Params: start,end\nPlay the animation from start to end"},
    {"playToTime", IPlayToTime, METH_VARARGS,
     "Params: time\nPlay the animation to the specified time"},
    {"playToPercentage", IPlayToPercentage, METH_VARARGS,
     "Params: zeroToOne\nPlay the animation to the specified percentage (0 to 1)"},
    {"skipToTime", ISkipToTime, METH_VARARGS,
     "Params: time\nSkip the animation to time (don't play)"},
    {"looped", ILooped, METH_VARARGS,
     "Params: loopedFlag\nTurn on and off looping of the animation"},
    {"backwards", IBackwards, METH_VARARGS,
     "Params: backwardsFlag\nTurn on and off playing the animation backwards"},
    {"setLoopStart", ISetLoopStart, METH_VARARGS,
     "Params: loopStart\nSets the loop starting position\n- 'loopStart' is the number of seconds "
     "from the absolute beginning of the animation"},
    {"setLoopEnd", ISetLoopEnd, METH_VARARGS,
     "Params: loopEnd\nSets the loop ending position\n- 'loopEnd' is the number of seconds from "
     "the absolute beginning of the animation"},
    {"speed", ISpeed, METH_VARARGS, "Params: speed\nSets the animation playback speed"},
    {"skipToBegin", IOneCmd<Cmd::kGoToBegin>, METH_NOARGS,
     "Skip to the beginning of the animation (don't play)"},
    {"skipToEnd", IOneCmd<Cmd::kGoToEnd>, METH_NOARGS,
     "Skip to the end of the animation (don't play)"},
    {"skipToLoopBegin", IOneCmd<Cmd::kGoToLoopBegin>, METH_NOARGS,
     "Skip to the beginning of the animation loop (don't play)"},
    {"skipToLoopEnd", IOneCmd<Cmd::kGoToLoopEnd>, METH_NOARGS,
     "Skip to the end of the animation loop (don't play)"},
    {"incrementForward", IOneCmd<Cmd::kIncrementForward>, METH_NOARGS,
     "Step the animation forward a frame"},
    {"incrementBackward", IOneCmd<Cmd::kIncrementBackward>, METH_NOARGS,
     "Step the animation backward a frame"},
    {"getFirstKey", IGetFirstKey, METH_NOARGS,
     "This will return a vtKey object that is the first receiver (target)\nHowever, if the "
     "parent is not a modifier or not loaded, then None is returned."},
    {nullptr, nullptr, 0, nullptr},
};

// The instance size is that of the whole wrapper, because the C++ object is reached through a
// member of it. WrapperNew and WrapperDealloc must be given for the same class.
pyGlue::ScriptType sAnimationType({"Vosmar.vtAnimation", "Params: key=None\nVosmar animation class",
                                   sizeof(ptAnimation), pyGlue::WrapperNew<koAnimation>,
                                   IAnimationInit, pyGlue::WrapperDealloc<koAnimation>,
                                   sAnimationMethods});

} // namespace

PyObject* koAnimation::New(const std::vector<voKey>& receivers) {
    PyObject* obj = sAnimationType.NewObject();
    // When the object cannot be made, the null goes on to the caller, who has to test for it. An
    // empty list is fine and gives an object whose commands send nothing.
    if (obj)
        IThis(obj)->fRecvr = receivers;
    return obj;
}

bool koAnimation::Check(PyObject* obj) {
    return sAnimationType.Check(obj);
}

koAnimation* koAnimation::ConvertFrom(PyObject* obj) {
    // CheckOrRaise leaves the TypeError pending on a mismatch, so a caller that gets null can
    // return its own failure at once.
    return sAnimationType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void koAnimation::AddVosmarClasses(PyObject* module) {
    sAnimationType.AddTo(module);
}
