// The script class vtCritterBrain: its method table and its comparison.
//
// Every method parses its arguments first (a bad argument raises whether the
// brain lives or not), then finds the brain through the handle; without one
// it gives its empty result and changes nothing.
#include "vfPython/pyCritterBrain.h"

#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vfPython/pySceneObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voAvBrainCritter.h"

namespace {

using ptCritterBrain = pyGlue::Wrapper<pyCritterBrain>;

// Null comes back both for a wrapper that has no handle and for one whose brain has gone, and the
// methods treat the two alike. The pointer is meant for the current call only: keeping it longer
// would bypass the handle, which is what tells that the brain has gone.
voAvBrainCritter* IBrain(PyObject* self) {
    return reinterpret_cast<ptCritterBrain*>(self)->fThis->GetBrain();
}

// A script's vtCritterBrain() ends here, since -1 with an error set makes the construction fail.
// Usable objects come from pyCritterBrain::New.
int ICritterBrainInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtCritterBrain objects from Python");
    return -1;
}

// Makes a new empty str, so the name methods hand back text with or without a brain and a script
// need not test for None.
PyObject* IEmptyText() {
    return voPython::ConvertFrom(ST::string());
}

// ---- Receivers and control ----

// The key of a vtKey argument; false (nothing raised) for anything else.
bool IKeyArg(PyObject* args, voKey* key) {
    PyObject* keyObj = nullptr;
    // The order of the tests matters: keyObj is looked at only once parsing has set it. Its
    // reference is borrowed from args, so there is nothing to release here.
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return false;
    *key = pyKey::ConvertFrom(keyObj)->getKey();
    return true;
}

PyObject* IAddReceiver(PyObject* self, PyObject* args) {
    voKey key;
    if (!IKeyArg(args, &key))
        return pyGlue::TypeError("addReceiver expects a vtKey");
    // The script gets None with or without a brain, so the result does not tell it whether the
    // receiver was added.
    if (voAvBrainCritter* brain = IBrain(self))
        brain->AddReceiver(key);
    Py_RETURN_NONE;
}

PyObject* IRemoveReceiver(PyObject* self, PyObject* args) {
    voKey key;
    if (!IKeyArg(args, &key))
        return pyGlue::TypeError("removeReceiver expects a vtKey");
    if (voAvBrainCritter* brain = IBrain(self))
        brain->RemoveReceiver(key);
    Py_RETURN_NONE;
}

PyObject* ISetLocallyControlled(PyObject* self, PyObject* args) {
    unsigned char local = 0;
    // "b" reads an integer from 0 to 255, and anything but 0 counts as true: True, 1 and 2 all
    // switch control on, while 256, -1 and None raise the TypeError. The other flags in this class
    // are read the same way.
    if (!PyArg_ParseTuple(args, "b", &local))
        return pyGlue::TypeError("setLocallyControlled expects a boolean");
    // The brain's accessors are overloaded: LocallyControlled with an argument sets the value,
    // without one it reads it. StopDistance, SightCone, SightDistance and HearingDistance follow
    // the same pattern.
    if (voAvBrainCritter* brain = IBrain(self))
        brain->LocallyControlled(local != 0);
    Py_RETURN_NONE;
}

PyObject* IGetSceneObject(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    voSceneObject* target = brain ? brain->GetTarget() : nullptr;
    // None covers three cases: no brain, a brain with no target, and a target with no key. The key
    // is needed because the script object is made from it and not from the pointer.
    if (!target || !target->GetKey())
        Py_RETURN_NONE;
    return pySceneObject::New(target->GetKey());
}

PyObject* IGetLocallyControlled(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    // The && keeps a missing brain from being asked, so the answer is then False. The other
    // yes-or-no methods are built the same way.
    return PyBool_FromLong(brain && brain->LocallyControlled() ? 1 : 0);
}

// ---- Behaviours ----

PyObject* IAddBehavior(PyObject* self, PyObject* args, PyObject* kwargs) {
    // The parser takes its keyword list as pointers to non-const char, so the names are writable
    // static arrays and not literals. Their order in kwlist must match both the format string and
    // the addresses passed after it, or values land in the wrong variables.
    static char kAnimationName[] = "animationName", kBehaviorName[] = "behaviorName",
                kLoop[] = "loop", kRandomStartPos[] = "randomStartPos", kFadeInLen[] = "fadeInLen",
                kFadeOutLen[] = "fadeOutLen";
    static char* kwlist[] = {kAnimationName, kBehaviorName, kLoop,  kRandomStartPos,
                             kFadeInLen,     kFadeOutLen,   nullptr};
    ST::string animationName, behaviorName;
    // Arguments left out keep these starting values: addBehavior("Walk", "Walk") loops, starts at
    // a random position and fades for 2.0 in and out. The method's doc text quotes the same
    // defaults, so change both together.
    unsigned char loop = 1, randomStartPos = 1;
    float fadeInLen = 2.f, fadeOutLen = 2.f;
    // Each "O&" uses up two C arguments, the converter and the string it fills. The two strings
    // are required and whatever follows the bar is optional. If a later argument fails, the
    // strings already filled are plain locals and the brain has not been touched.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&O&|bbff", kwlist, PyUnicode_STStringConverter,
                                     &animationName, PyUnicode_STStringConverter, &behaviorName,
                                     &loop, &randomStartPos, &fadeInLen, &fadeOutLen))
        return pyGlue::TypeError(
            "addBehavior expects two strings, and optionally two booleans and two floats");
    if (voAvBrainCritter* brain = IBrain(self))
        brain->AddBehavior(animationName, behaviorName, loop != 0, randomStartPos != 0, fadeInLen,
                           fadeOutLen);
    Py_RETURN_NONE;
}

PyObject* IStartBehavior(PyObject* self, PyObject* args, PyObject* kwargs) {
    static char kBehaviorName[] = "behaviorName", kFade[] = "fade";
    static char* kwlist[] = {kBehaviorName, kFade, nullptr};
    ST::string behaviorName;
    // Fading is the default: startBehavior("Run") passes true, and a script must give 0 or False
    // to turn it off.
    unsigned char fade = 1;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&|b", kwlist, PyUnicode_STStringConverter,
                                     &behaviorName, &fade))
        return pyGlue::TypeError("startBehavior expects a string, and an optional boolean");
    if (voAvBrainCritter* brain = IBrain(self))
        brain->StartBehavior(behaviorName, fade != 0);
    Py_RETURN_NONE;
}

PyObject* IRunningBehavior(PyObject* self, PyObject* args) {
    ST::string behaviorName;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &behaviorName))
        return pyGlue::TypeError("runningBehavior expects a string");
    voAvBrainCritter* brain = IBrain(self);
    return PyBool_FromLong(brain && brain->RunningBehavior(behaviorName) ? 1 : 0);
}

PyObject* IBehaviorName(PyObject* self, PyObject* args) {
    int behavior = 0;
    // "i" accepts whatever fits a C int. A larger number, such as 2147483648 with a 32-bit int,
    // does not parse and ends in the TypeError, while a negative one goes to the brain unchanged.
    if (!PyArg_ParseTuple(args, "i", &behavior))
        return pyGlue::TypeError("behaviorName expects an integer");
    voAvBrainCritter* brain = IBrain(self);
    return brain ? voPython::ConvertFrom(brain->BehaviorName(behavior)) : IEmptyText();
}

PyObject* IAnimationName(PyObject* self, PyObject* args) {
    int behavior = 0;
    if (!PyArg_ParseTuple(args, "i", &behavior))
        return pyGlue::TypeError("animationName expects an integer");
    voAvBrainCritter* brain = IBrain(self);
    return brain ? voPython::ConvertFrom(brain->AnimationName(behavior)) : IEmptyText();
}

PyObject* ICurBehavior(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    return PyLong_FromLong(brain ? brain->CurBehavior() : 0);
}

// Without a brain this gives 0, as ICurBehavior does, so 0 by itself does not show that the brain
// is alive.
PyObject* INextBehavior(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    return PyLong_FromLong(brain ? brain->NextBehavior() : 0);
}

PyObject* IIdleBehaviorName(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    return brain ? voPython::ConvertFrom(brain->IdleBehaviorName()) : IEmptyText();
}

PyObject* IRunBehaviorName(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    return brain ? voPython::ConvertFrom(brain->RunBehaviorName()) : IEmptyText();
}

// ---- Goal ----

PyObject* IGoToGoal(PyObject* self, PyObject* args, PyObject* kwargs) {
    static char kNewGoal[] = "newGoal", kAvoidingAvatars[] = "avoidingAvatars";
    static char* kwlist[] = {kNewGoal, kAvoidingAvatars, nullptr};
    PyObject* goalObj = nullptr;
    unsigned char avoidingAvatars = 0;
    // The point test runs only after a successful parse, when goalObj is set. It also makes the
    // later ConvertFrom certain to find a pyPoint3, so its result is used without a null test. The
    // goal object is borrowed, and only its fPoint is passed to the brain.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|b", kwlist, &goalObj, &avoidingAvatars) ||
        !pyPoint3::Check(goalObj))
        return pyGlue::TypeError("goToGoal expects a vtPoint and an optional boolean.");
    if (voAvBrainCritter* brain = IBrain(self))
        brain->GoToGoal(pyPoint3::ConvertFrom(goalObj)->fPoint, avoidingAvatars != 0);
    Py_RETURN_NONE;
}

PyObject* ICurrentGoal(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    // None stands for no brain because any point, the origin included, could be a real goal.
    if (!brain)
        Py_RETURN_NONE;
    return pyPoint3::New(brain->CurrentGoal());
}

PyObject* IAvoidingAvatars(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    return PyBool_FromLong(brain && brain->AvoidingAvatars() ? 1 : 0);
}

PyObject* IAtGoal(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    return PyBool_FromLong(brain && brain->AtGoal() ? 1 : 0);
}

// ---- Senses ----

// One float argument; false (nothing raised) when it does not parse.
bool IFloatArg(PyObject* args, float* value) {
    // "f" takes ints as well as floats and narrows to single precision, so setStopDistance(5)
    // passes 5.0.
    return PyArg_ParseTuple(args, "f", value) != 0;
}

PyObject* ISetStopDistance(PyObject* self, PyObject* args) {
    float dist = 0.f;
    if (!IFloatArg(args, &dist))
        return pyGlue::TypeError("setStopDistance expects a float");
    if (voAvBrainCritter* brain = IBrain(self))
        brain->StopDistance(dist);
    Py_RETURN_NONE;
}

PyObject* IGetStopDistance(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    // The fallback is a float too, so a script can go on calculating with the answer; 0.0 can mean
    // a missing brain or a distance that is really 0.
    return PyFloat_FromDouble(brain ? brain->StopDistance() : 0.f);
}

PyObject* ISetSightCone(PyObject* self, PyObject* args) {
    float radians = 0.f;
    if (!IFloatArg(args, &radians))
        return pyGlue::TypeError("setSightCone expects a float");
    // The angle goes through in radians in both directions; nothing here converts it to or from
    // degrees or limits its range.
    if (voAvBrainCritter* brain = IBrain(self))
        brain->SightCone(radians);
    Py_RETURN_NONE;
}

PyObject* IGetSightCone(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    return PyFloat_FromDouble(brain ? brain->SightCone() : 0.f);
}

PyObject* ISetSightDistance(PyObject* self, PyObject* args) {
    float dist = 0.f;
    if (!IFloatArg(args, &dist))
        return pyGlue::TypeError("setSightDistance expects a float");
    if (voAvBrainCritter* brain = IBrain(self))
        brain->SightDistance(dist);
    Py_RETURN_NONE;
}

PyObject* IGetSightDistance(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    return PyFloat_FromDouble(brain ? brain->SightDistance() : 0.f);
}

PyObject* ISetHearingDistance(PyObject* self, PyObject* args) {
    float dist = 0.f;
    if (!IFloatArg(args, &dist))
        return pyGlue::TypeError("setHearingDistance expects a float");
    if (voAvBrainCritter* brain = IBrain(self))
        brain->HearingDistance(dist);
    Py_RETURN_NONE;
}

PyObject* IGetHearingDistance(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    return PyFloat_FromDouble(brain ? brain->HearingDistance() : 0.f);
}

// A player id: the interpreter's unsigned long, kept to its low 32 bits.
bool IPlayerIdArg(PyObject* args, uint32_t* id) {
    unsigned long value = 0;
    // "k" does no overflow check, and the cast then drops whatever lies above 32 bits. So
    // 4294967297 (2^32 + 1) becomes player 1, and -1 becomes 4294967295. An argument that is not
    // an integer still fails to parse.
    if (!PyArg_ParseTuple(args, "k", &value))
        return false;
    *id = static_cast<uint32_t>(value);
    return true;
}

PyObject* ICanSeeAvatar(PyObject* self, PyObject* args) {
    uint32_t id = 0;
    if (!IPlayerIdArg(args, &id))
        return pyGlue::TypeError("canSeeAvatar expects an unsigned long");
    voAvBrainCritter* brain = IBrain(self);
    return PyBool_FromLong(brain && brain->CanSeeAvatar(id) ? 1 : 0);
}

PyObject* ICanHearAvatar(PyObject* self, PyObject* args) {
    uint32_t id = 0;
    if (!IPlayerIdArg(args, &id))
        return pyGlue::TypeError("canHearAvatar expects an unsigned long");
    voAvBrainCritter* brain = IBrain(self);
    return PyBool_FromLong(brain && brain->CanHearAvatar(id) ? 1 : 0);
}

// Builds a new list that the caller owns, keeping the order of the ids and any duplicates. No ids
// give an empty list. On failure the result is null with the interpreter's error still set, and
// the half-built list is released.
PyObject* IIdList(const std::vector<uint32_t>& ids) {
    PyObject* list = PyList_New(0);
    for (uint32_t id : ids) {
        // PyList_Append takes its own reference to the item, so pyObjectRef must drop the one made
        // here at the end of each round; without that every id would leak.
        pyObjectRef item(PyLong_FromUnsignedLong(id));
        if (!list || !item || PyList_Append(list, item.Get()) != 0) {
            // The list may itself be null here, when PyList_New failed, hence the X form of the
            // release.
            Py_XDECREF(list);
            return nullptr;
        }
    }
    return list;
}

PyObject* IPlayersICanSee(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    // None means there is no brain, while a living brain that sees nobody gives an empty list. A
    // script that loops over the answer has to tell the two apart, since None cannot be iterated.
    // IPlayersICanHear keeps the same distinction.
    if (!brain)
        Py_RETURN_NONE;
    return IIdList(brain->PlayersICanSee());
}

PyObject* IPlayersICanHear(PyObject* self, PyObject*) {
    voAvBrainCritter* brain = IBrain(self);
    if (!brain)
        Py_RETURN_NONE;
    return IIdList(brain->PlayersICanHear());
}

PyObject* IVectorToPlayer(PyObject* self, PyObject* args) {
    uint32_t id = 0;
    if (!IPlayerIdArg(args, &id))
        return pyGlue::TypeError("vectorToPlayer expects an unsigned long");
    voAvBrainCritter* brain = IBrain(self);
    // A missing brain gives None and not a zero vector, so it cannot be mistaken for a computed
    // vector.
    if (!brain)
        Py_RETURN_NONE;
    return pyVector3::New(brain->VectorToPlayer(id));
}

// ---- Comparison ----

PyObject* IRichCompare(PyObject* a, PyObject* b, int op) {
    // Raising here, instead of returning NotImplemented, ends the comparison at once: the
    // interpreter does not go on to try the other operand for <, <=, > or >=.
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_NotImplementedError,
                        "invalid comparison for a vtCritterBrain object");
        return nullptr;
    }
    bool equal = false;
    // Both sides are checked before the casts, so an object of another class is simply unequal.
    // Equality goes by the shared handle and not by the wrapper: two objects made for one brain
    // are equal, and stay so after the brain has gone, since both still hold the same handle. A
    // wrapper without a handle equals nothing.
    if (pyCritterBrain::Check(a) && pyCritterBrain::Check(b))
        equal = reinterpret_cast<ptCritterBrain*>(a)->fThis->SameBrain(
            *reinterpret_cast<ptCritterBrain*>(b)->fThis);
    // For == the left side is true, so equal wrappers give 1. For != it is false, so unequal ones
    // give 1 (false == false) and equal ones 0.
    return PyLong_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

// Methods with keywords take three arguments, but the table's field is typed for two. The step
// through void (*)() keeps compilers from warning about mismatched function types. The interpreter
// casts the pointer back according to METH_KEYWORDS, so a row that uses this macro must carry that
// flag, or the function would be called with too few arguments.
#define VF_KW_METHOD(fn) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn))

// The flags in each row decide how the function is called: METH_NOARGS makes the interpreter
// refuse arguments before the function runs, while METH_VARARGS passes them on as a tuple. The
// table must outlive the type, which keeps pointers into it, and the null row at the end marks
// where reading stops.
PyMethodDef sCritterBrainMethods[] = {
    {"addReceiver", IAddReceiver, METH_VARARGS,
     "Params: key\nTells the brain that the specified key wants AI messages"},
    {"removeReceiver", IRemoveReceiver, METH_VARARGS,
     "Params: key\nTells the brain that the specified key no longer wants AI messages"},
    {"setLocallyControlled", ISetLocallyControlled, METH_VARARGS,
     "Type: (local: bool) -> None\nTells the brain that we are the ones making all the AI "
     "decisions, and to prop location and other information to the server."},
    {"getSceneObject", IGetSceneObject, METH_VARARGS,
     "Returns the vtSceneObject this brain controls."},
    {"getLocallyControlled", IGetLocallyControlled, METH_NOARGS,
     "Type: () -> bool\nAre we the one making AI decisions? NOTE: Not set automatically, some "
     "python script needs to tell the brain this using setLocallyControlled()."},
    {"addBehavior", VF_KW_METHOD(IAddBehavior), METH_VARARGS | METH_KEYWORDS,
     "Params: animName, behaviorName, loop = 1, randomStartPos = 1, fadeInLen = 2.0, fadeOutLen "
     "= 2.0\nAdds a new animation to the brain as a behavior with the specified name and "
     "parameters. If multiple animations are assigned to the same behavior, they will be "
     "randomly picked from when started."},
    {"startBehavior", VF_KW_METHOD(IStartBehavior), METH_VARARGS | METH_KEYWORDS,
     "Params: behaviorName, fade = 1\nStarts playing the named behavior. If fade is true, it "
     "will fade out the previous behavior and fade in the new one. If false, they will "
     "immediately switch."},
    {"runningBehavior", IRunningBehavior, METH_VARARGS,
     "Params: behaviorName\nReturns true if the named behavior is running."},
    {"behaviorName", IBehaviorName, METH_VARARGS,
     "Params: behavior\nReturns the behavior name associated with the specified integral "
     "behavior."},
    {"animationName", IAnimationName, METH_VARARGS,
     "Params: behavior\nReturns the animation name associated with the specified integral "
     "behavior."},
    {"curBehavior", ICurBehavior, METH_NOARGS,
     "Returns the current integral behavior the brain is running."},
    {"nextBehavior", INextBehavior, METH_NOARGS,
     "Returns the behavior the brain will be switching to next frame. (-1 if no change)"},
    {"idleBehaviorName", IIdleBehaviorName, METH_NOARGS,
     "Returns the name of the brain's idle behavior."},
    {"runBehaviorName", IRunBehaviorName, METH_NOARGS,
     "Returns the name of the brain's run behavior."},
    {"goToGoal", VF_KW_METHOD(IGoToGoal), METH_VARARGS | METH_KEYWORDS,
     "Params: newGoal, avoidingAvatars = 0\nTells the brain to start running towards the "
     "specified location, avoiding avatars it can see or hear if told to."},
    {"currentGoal", ICurrentGoal, METH_NOARGS,
     "Returns the current vtPoint that the brain is running towards."},
    {"avoidingAvatars", IAvoidingAvatars, METH_NOARGS,
     "Are we currently avoiding avatars while pathfinding?"},
    {"atGoal", IAtGoal, METH_NOARGS, "Are we currently are our final destination?"},
    {"setStopDistance", ISetStopDistance, METH_VARARGS,
     "Params: dist\nSet how far away from the goal we should be when we are considered there "
     "and stop running."},
    {"getStopDistance", IGetStopDistance, METH_NOARGS,
     "Returns how far away from the goal we could be and still be considered there."},
    {"setSightCone", ISetSightCone, METH_VARARGS,
     "Params: radians\nSet how wide the brain's field of view is in radians. Note that it is "
     "the total angle of the cone, half on one side of the brain's line of sight, half on the "
     "other."},
    {"getSightCone", IGetSightCone, METH_NOARGS,
     "Returns the width of the brain's field of view in radians."},
    {"setSightDistance", ISetSightDistance, METH_VARARGS,
     "Params: dist\nSet how far away the brain can see."},
    {"getSightDistance", IGetSightDistance, METH_NOARGS, "Returns how far the brain can see."},
    {"setHearingDistance", ISetHearingDistance, METH_VARARGS,
     "Params: dist\nSet how far away the brain can hear (360 degree field of hearing)."},
    {"getHearingDistance", IGetHearingDistance, METH_NOARGS,
     "Returns how far away the brain can hear."},
    {"canSeeAvatar", ICanSeeAvatar, METH_VARARGS,
     "Params: avatarID\nReturns whether this brain can see the avatar with the specified id."},
    {"canHearAvatar", ICanHearAvatar, METH_VARARGS,
     "Params: avatarID\nReturns whether this brain can hear the avatar with the specified id."},
    {"playersICanSee", IPlayersICanSee, METH_NOARGS,
     "Returns a list of player ids which this brain can see."},
    {"playersICanHear", IPlayersICanHear, METH_NOARGS,
     "Returns a list of player ids which this brain can hear."},
    {"vectorToPlayer", IVectorToPlayer, METH_VARARGS,
     "Params: avatarID\nReturns the vector between us and the specified player."},
    {nullptr, nullptr, 0, nullptr},
};

#undef VF_KW_METHOD

// No hash of its own: with a comparison, the type is unhashable.
pyGlue::ScriptType sCritterBrainType({"Vosmar.vtCritterBrain",
                                      "Object to manipulate critter brains", sizeof(ptCritterBrain),
                                      pyGlue::WrapperNew<pyCritterBrain>, ICritterBrainInit,
                                      pyGlue::WrapperDealloc<pyCritterBrain>, sCritterBrainMethods,
                                      IRichCompare});

} // namespace

// Two levels can be empty: the wrapper may have no handle, and a handle may have lost its brain.
// fBrain is read afresh at each call, so a brain that went between two script calls is noticed at
// the second.
voAvBrainCritter* pyCritterBrain::GetBrain() const {
    return fHandle ? fHandle->fBrain : nullptr;
}

PyObject* pyCritterBrain::New(voAvBrainCritter* brain) {
    PyObject* obj = sCritterBrainType.NewObject();
    // A null brain still yields an object, one without a handle, whose methods give their empty
    // results. For a real brain the wrapper shares ownership of the handle, so the handle stays
    // readable after the brain has gone. If the object could not be made, null is passed on to the
    // caller.
    if (obj && brain)
        reinterpret_cast<ptCritterBrain*>(obj)->fThis->fHandle = brain->GetHandle();
    return obj;
}

// Answers without raising, which suits IRichCompare, where an object of another class is an
// ordinary case and not an error.
bool pyCritterBrain::Check(PyObject* obj) {
    return sCritterBrainType.Check(obj);
}

// The result shows only that obj is of the right class; its brain may be gone, so callers must
// still test GetBrain() for null. No reference is added, so obj has to be kept alive while the
// pointer is in use.
pyCritterBrain* pyCritterBrain::ConvertFrom(PyObject* obj) {
    return sCritterBrainType.CheckOrRaise(obj) ? reinterpret_cast<ptCritterBrain*>(obj)->fThis
                                               : nullptr;
}

void pyCritterBrain::AddVosmarClasses(PyObject* module) {
    sCritterBrainType.AddTo(module);
}
