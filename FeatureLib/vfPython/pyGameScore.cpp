/*
 * Lets Python scripts read, change, create and search for game scores by wrapping vfGameScore
 * records in a script type. An instance method reaches its record through IThis and the wrapper's
 * fScore, which may be empty: the getters then give zero or an empty string, and the changing
 * methods do nothing. The static methods need no object; they parse their arguments, settle the
 * owner ID and pass the request to vfGameScore. They return None, and scripts receive score
 * objects through pyGameScore::New, which the score messages call. Bad arguments raise a TypeError
 * that spells out the expected parameters.
 */
#include "vfPython/pyGameScore.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeTypes.h"

#include <cstdint>

namespace {

using ptGameScore = pyGlue::Wrapper<pyGameScore>;

// There is no type check here, so the cast holds only for an object of sGameScoreType. Python
// checks self before it calls a method from the table, and ConvertFrom checks before it calls
// this. The wrapper keeps ownership of the returned pointer.
pyGameScore* IThis(PyObject* self) {
    return reinterpret_cast<ptGameScore*>(self)->fThis;
}

// Runs when a script calls the class, and fails that call by returning -1 with the exception set.
// New allocates the object directly and does not pass through here.
int IGameScoreInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtGameScore objects from Python");
    return -1;
}

// A key argument: None (or absent) gives the empty key, which sends the
// outcome to no one; anything but a vtKey is refused.
bool IKeyArg(PyObject* obj, voKey* key) {
    // The key is left untouched, so the caller's default-constructed voKey stays empty. obj is
    // null when the script omits the argument, because the parser then leaves keyObj at its
    // initial value.
    if (!obj || obj == Py_None)
        return true;
    // No exception is set here; the callers answer false with a TypeError that names their own
    // parameters.
    if (!pyKey::Check(obj))
        return false;
    *key = pyKey::ConvertFrom(obj)->getKey();
    return true;
}

// For the find methods, whose results come only with the message to the key. None has to be turned
// down before IKeyArg sees it, because IKeyArg would accept it as the empty key.
bool IRequiredKey(PyObject* obj, voKey* key) {
    return obj && obj != Py_None && IKeyArg(obj, key);
}

// Owners from the vault; 0 with found false when the node is missing.
uint32_t IAgeOwner(bool* found) {
    crRef<RelVaultNode> node = VaultGetAgeInfoNode();
    *found = static_cast<bool>(node);
    // The ID alone cannot report a missing node, because 0 is also the owner that the global
    // scores use. Callers must test found before they use the number.
    return node ? node->GetNodeId() : 0;
}

uint32_t IPlayerOwner(bool* found) {
    crRef<RelVaultNode> node = VaultGetPlayerInfoNode();
    *found = static_cast<bool>(node);
    return node ? node->GetNodeId() : 0;
}

// Like the other getters, this reads a field of the record already held and sends no request. An
// object without a record reports 0 and raises nothing.
PyObject* IGetGameType(PyObject* self, PyObject*) {
    vfGameScore* score = IThis(self)->fScore.Get();
    return PyLong_FromUnsignedLong(score ? score->fGameType : 0);
}

PyObject* IGetName(PyObject* self, PyObject*) {
    vfGameScore* score = IThis(self)->fScore.Get();
    return voPython::ConvertFrom(score ? score->fName : ST::string());
}

PyObject* IGetOwnerID(PyObject* self, PyObject*) {
    vfGameScore* score = IThis(self)->fScore.Get();
    return PyLong_FromUnsignedLong(score ? score->fOwnerId : 0);
}

PyObject* IGetPoints(PyObject* self, PyObject*) {
    vfGameScore* score = IThis(self)->fScore.Get();
    return PyLong_FromLong(score ? score->fValue : 0);
}

PyObject* IRemove(PyObject* self, PyObject*) {
    // A reference to the wrapper's own fScore, not a copy, so that the assignment below empties
    // this object. A second remove then does nothing and getPoints gives 0. Another script object
    // on the same record has its own reference and is not emptied.
    crRef<vfGameScore>& score = IThis(self)->fScore;
    if (score) {
        score->Delete();
        score = crRef<vfGameScore>();
    }
    Py_RETURN_NONE;
}

PyObject* IAddPoints(PyObject* self, PyObject* args) {
    int points = 0;
    PyObject* keyObj = nullptr;
    voKey key;
    // The key is looked at only after the parse has succeeded. keyObj is a borrowed reference, so
    // there is nothing to release on either path. A number too large for a C int fails the parse
    // and ends in the same TypeError.
    if (!PyArg_ParseTuple(args, "i|O", &points, &keyObj) || !IKeyArg(keyObj, &key))
        return pyGlue::TypeError("addPoints expects an int and an optional key");
    // Without a record the script still gets None, but no request is made, so it should not wait
    // for an outcome message.
    if (vfGameScore* score = IThis(self)->fScore.Get())
        score->AddPoints(points, key);
    Py_RETURN_NONE;
}

PyObject* ITransferPoints(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* kwlist[] = {"dest", "points", "key", nullptr};
    PyObject* destObj = nullptr;
    int points = 0;
    PyObject* keyObj = nullptr;
    voKey key;
    // The order matters: destObj is set only by a successful parse, and Check must pass before
    // ConvertFrom below may be dereferenced without a null test.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|iO", const_cast<char**>(kwlist), &destObj,
                                     &points, &keyObj) ||
        !pyGameScore::Check(destObj) || !IKeyArg(keyObj, &key))
        return pyGlue::TypeError(
            "transferPoints expects a vtGameScore, an optional int, and an optional vtKey");
    vfGameScore* source = IThis(self)->fScore.Get();
    vfGameScore* dest = pyGameScore::ConvertFrom(destObj)->fScore.Get();
    if (source && dest) {
        // Zero is also what an omitted argument leaves in points, and it selects the overload
        // without an amount. So transferPoints(dest) and transferPoints(dest, 0) do the same,
        // while transferPoints(dest, 5) moves 5 points.
        if (points == 0)
            source->TransferPoints(dest, key); // all of the source's points
        else
            source->TransferPoints(dest, points, key);
    }
    Py_RETURN_NONE;
}

PyObject* ISetPoints(PyObject* self, PyObject* args) {
    int points = 0;
    PyObject* keyObj = nullptr;
    voKey key;
    if (!PyArg_ParseTuple(args, "i|O", &points, &keyObj) || !IKeyArg(keyObj, &key))
        return pyGlue::TypeError("setPoints expects an int and an optional vtKey");
    if (vfGameScore* score = IThis(self)->fScore.Get())
        score->SetPoints(points, key);
    Py_RETURN_NONE;
}

// The three create methods that find their owner themselves.
enum class Owner { kAge, kGlobal, kPlayer };

// The callers hand their arguments on unread, so the parameter names and defaults are the same for
// all three and only the owner and the error text differ.
PyObject* ICreateFor(Owner owner, const char* error, PyObject* args, PyObject* kwargs) {
    static const char* kwlist[] = {"scoreName", "type", "points", "key", nullptr};
    ST::string name;
    unsigned int type = 0;
    int points = 0;
    PyObject* keyObj = nullptr;
    voKey key;
    // O& uses up two C arguments, the converter and the string it fills, so the pointers must stay
    // in step with the format and with kwlist. What follows the bar is optional:
    // createAgeScore("a", 1, key=k) sets type to 1 and leaves points at 0.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&I|iO", const_cast<char**>(kwlist),
                                     PyUnicode_STStringConverter, &name, &type, &points, &keyObj) ||
        !IKeyArg(keyObj, &key))
        return pyGlue::TypeError(error);
    // Starts as true because the global case looks nothing up and keeps owner 0. When the age or
    // player node is missing, found becomes false and the request is dropped; sent with the
    // returned 0, it would create a global score instead. The script gets None in both cases.
    bool found = true;
    uint32_t ownerId = 0;
    if (owner == Owner::kAge)
        ownerId = IAgeOwner(&found);
    else if (owner == Owner::kPlayer)
        ownerId = IPlayerOwner(&found);
    if (found)
        vfGameScore::Create(ownerId, name, type, points, key);
    Py_RETURN_NONE;
}

PyObject* ICreateAgeScore(PyObject*, PyObject* args, PyObject* kwargs) {
    return ICreateFor(
        Owner::kAge,
        "createAgeScore expects a string, an int, an optional int, and an optional vtKey", args,
        kwargs);
}

PyObject* ICreateGlobalScore(PyObject*, PyObject* args, PyObject* kwargs) {
    return ICreateFor(
        Owner::kGlobal,
        "createGlobalScore expects a string, an int, an optional int, and an optional vtKey", args,
        kwargs);
}

PyObject* ICreatePlayerScore(PyObject*, PyObject* args, PyObject* kwargs) {
    return ICreateFor(
        Owner::kPlayer,
        "createPlayerScore expects a string, an int, an optional int, and an optional vtKey", args,
        kwargs);
}

PyObject* ICreateScore(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* kwlist[] = {"ownerID", "scoreName", "type", "points", "key", nullptr};
    unsigned int ownerId = 0;
    ST::string name;
    unsigned int type = 0;
    int points = 0;
    PyObject* keyObj = nullptr;
    voKey key;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "IO&I|iO", const_cast<char**>(kwlist), &ownerId,
                                     PyUnicode_STStringConverter, &name, &type, &points, &keyObj) ||
        !IKeyArg(keyObj, &key))
        return pyGlue::TypeError(
            "createScore expects an int, a string, an int, an optional int, and an optional vtKey");
    vfGameScore::Create(ownerId, name, type, points, key);
    Py_RETURN_NONE;
}

PyObject* IFindFor(Owner owner, const char* error, PyObject* args) {
    ST::string name;
    PyObject* keyObj = nullptr;
    voKey key;
    // With no bar in the format, both arguments are required, and they are positional only.
    // IRequiredKey then also refuses an explicit None.
    if (!PyArg_ParseTuple(args, "O&O", PyUnicode_STStringConverter, &name, &keyObj) ||
        !IRequiredKey(keyObj, &key))
        return pyGlue::TypeError(error);
    bool found = true;
    uint32_t ownerId = 0;
    if (owner == Owner::kAge)
        ownerId = IAgeOwner(&found);
    else if (owner == Owner::kPlayer)
        ownerId = IPlayerOwner(&found);
    // A missing node stops the search, since owner 0 would look through the global scores instead.
    if (found)
        vfGameScore::Find(ownerId, name, key);
    Py_RETURN_NONE;
}

PyObject* IFindAgeScores(PyObject*, PyObject* args) {
    return IFindFor(Owner::kAge, "findAgeScores expects a string and a vtKey", args);
}

PyObject* IFindGlobalScores(PyObject*, PyObject* args) {
    return IFindFor(Owner::kGlobal, "findGlobalScores expects a string and a vtKey", args);
}

PyObject* IFindPlayerScores(PyObject*, PyObject* args) {
    return IFindFor(Owner::kPlayer, "findPlayerScores expects a string and a vtKey", args);
}

PyObject* IFindScores(PyObject*, PyObject* args) {
    unsigned int ownerId = 0;
    ST::string name;
    PyObject* keyObj = nullptr;
    voKey key;
    if (!PyArg_ParseTuple(args, "IO&O", &ownerId, PyUnicode_STStringConverter, &name, &keyObj) ||
        !IRequiredKey(keyObj, &key))
        return pyGlue::TypeError("findScore expects an int, a string, and a vtKey");
    vfGameScore::Find(ownerId, name, key);
    Py_RETURN_NONE;
}

PyObject* IFindHighFor(Owner owner, const char* error, PyObject* args) {
    ST::string name;
    unsigned int maxScores = 0;
    PyObject* keyObj = nullptr;
    voKey key;
    if (!PyArg_ParseTuple(args, "O&IO", PyUnicode_STStringConverter, &name, &maxScores, &keyObj) ||
        !IRequiredKey(keyObj, &key))
        return pyGlue::TypeError(error);
    bool found = true;
    uint32_t ownerId = 0;
    // The two callers pass only kAge and kGlobal, so there is no player lookup. A player owner
    // passed here would keep owner 0 and search the global scores; add the lookup before adding
    // such a caller.
    if (owner == Owner::kAge)
        ownerId = IAgeOwner(&found);
    // The script gives the name before maxScores, while FindHighScores takes the count first.
    if (found)
        vfGameScore::FindHighScores(ownerId, maxScores, name, key);
    Py_RETURN_NONE;
}

PyObject* IFindAgeHighScores(PyObject*, PyObject* args) {
    return IFindHighFor(Owner::kAge, "findAgeHighScores expects a string, an int, and a vtKey",
                        args);
}

PyObject* IFindGlobalHighScores(PyObject*, PyObject* args) {
    return IFindHighFor(Owner::kGlobal,
                        "findGlobalHighScores expects a string, an int, and a vtKey", args);
}

// For the create methods: METH_STATIC makes them callable on the class with a null self, which
// those functions ignore.
#define KW_STATIC (METH_VARARGS | METH_KEYWORDS | METH_STATIC)

// The flags must match each function's signature. METH_KEYWORDS makes Python pass a third
// argument, so those functions are cast by way of void (*)() to fit the two-argument field. The
// find methods lack that flag and refuse keyword arguments. The entry of nulls ends the table.
PyMethodDef sGameScoreMethods[] = {
    {"getGameType", IGetGameType, METH_NOARGS, "Returns the score game type."},
    {"getName", IGetName, METH_NOARGS, "Returns the score game name."},
    {"getOwnerID", IGetOwnerID, METH_NOARGS, "Returns the score owner."},
    {"getPoints", IGetPoints, METH_NOARGS, "Returns the number of points in this score"},
    {"remove", IRemove, METH_NOARGS, "Removes this score from the server"},
    {"addPoints", IAddPoints, METH_VARARGS, "Params: points, key=None\nAdds points to the score"},
    {"transferPoints", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ITransferPoints)),
     METH_VARARGS | METH_KEYWORDS,
     "Params: dest, points=0, key=None\nTransfers points from this score to another"},
    {"setPoints", ISetPoints, METH_VARARGS,
     "Params: numPoints, key\nSets the number of points in the score\nDon't use to add/remove "
     "points, use only to reset values!"},
    {"createAgeScore", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ICreateAgeScore)),
     KW_STATIC,
     "Params: scoreName, type, points=0, key=None\nCreates a new score associated with this age"},
    {"createGlobalScore",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ICreateGlobalScore)), KW_STATIC,
     "Params: scoreName, type, points=0, key=None\nCreates a new global score"},
    {"createPlayerScore",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ICreatePlayerScore)), KW_STATIC,
     "Params: scoreName, type, points=0, key=None\nCreates a new score associated with this "
     "player"},
    {"createScore", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ICreateScore)),
     KW_STATIC,
     "Params: ownerID, scoreName, type, points=0, key=None\nCreates a new score for an arbitrary "
     "owner"},
    {"findAgeScores", IFindAgeScores, METH_VARARGS | METH_STATIC,
     "Params: scoreName, key\nFinds matching scores for this age"},
    {"findGlobalScores", IFindGlobalScores, METH_VARARGS | METH_STATIC,
     "Params: scoreName, key\nFinds matching global scores"},
    {"findPlayerScores", IFindPlayerScores, METH_VARARGS | METH_STATIC,
     "Params: scoreName, key\nFinds matching player scores"},
    {"findScores", IFindScores, METH_VARARGS | METH_STATIC,
     "Params: ownerID, scoreName, key\nFinds matching scores for an arbitrary owner"},
    {"findAgeHighScores", IFindAgeHighScores, METH_VARARGS | METH_STATIC,
     "Params: name, maxScores, key\nFinds the highest matching scores for the current age's "
     "owners"},
    {"findGlobalHighScores", IFindGlobalHighScores, METH_VARARGS | METH_STATIC,
     "Params: name, maxScores, key\nFinds the highest matching scores"},
    {nullptr, nullptr, 0, nullptr},
};

// The size must be that of the wrapper struct, because tp_alloc reserves memory by it and IThis
// casts to it.
pyGlue::ScriptType sGameScoreType({"Vosmar.vtGameScore", "Vosmar Game Score", sizeof(ptGameScore),
                                   pyGlue::WrapperNew<pyGameScore>, IGameScoreInit,
                                   pyGlue::WrapperDealloc<pyGameScore>, sGameScoreMethods});

} // namespace

// Returns a new reference, or null when the type or the memory is not available. It calls tp_alloc
// itself, so neither WrapperNew nor the refusing init runs. fThis must therefore be set here
// before the object is handed out, as the methods dereference it untested.
PyObject* pyGameScore::New(vfGameScore* score) {
    PyTypeObject* type = sGameScoreType.Get();
    PyObject* obj = type ? type->tp_alloc(type, 0) : nullptr;
    if (!obj)
        return nullptr;
    auto* self = reinterpret_cast<ptGameScore*>(obj);
    self->fThis = new pyGameScore;
    self->fThis->fScore = crRef<vfGameScore>(score);
    return obj;
}

// Only answers yes or no, for callers with an error text of their own such as transferPoints;
// ConvertFrom is the one that raises.
bool pyGameScore::Check(PyObject* obj) {
    return sGameScoreType.Check(obj);
}

pyGameScore* pyGameScore::ConvertFrom(PyObject* obj) {
    return sGameScoreType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyGameScore::AddVosmarClasses(PyObject* module) {
    sGameScoreType.AddTo(module);
}

void pyGameScore::AddVosmarConstantsClasses(PyObject* module) {
    // These values come from the engine's enumerators, so the script constants follow any change
    // there. The two enums below are written as plain numbers and have to be kept in step by hand.
    pyEnum::MakeEnum(module, "VtGameScoreTypes",
                     {{"kFixed", static_cast<int>(kScoreTypeFixed)},
                      {"kAccumulative", static_cast<int>(kScoreTypeAccumulative)},
                      {"kAccumAllowNegative", static_cast<int>(kScoreTypeAccumAllowNegative)}});
    // The rank groups and time periods of the score server's rankings; the
    // engine passes them through as numbers.
    pyEnum::MakeEnum(module, "VtScoreRankGroups", {{"kIndividual", 0}, {"kNeighborhood", 1}});
    pyEnum::MakeEnum(module, "VtScoreTimePeriods",
                     {{"kOverall", 0}, {"kYear", 1}, {"kMonth", 2}, {"kDay", 3}});
}
