/*
 * Binds the mini-game clients to Python as a base type and three types derived from it. A script
 * begins with a static join or create, which wraps its handler object in an adapter and gives that
 * to the engine; the New functions later make the script object for a client, since __init__ is
 * refused on all four types. Instance methods and attributes fetch the client pointer from the
 * object at each call and must expect null. Arguments are parsed before the client is looked up,
 * so a bad call raises even on an object whose client has ended.
 */
#include "vfPython/pyGameCli.h"

#include "vfGameMgr/vfGameMgr.h"
#include "vfPython/pyGameHandler.h"
#include "vfPython/pyGlue.h"

#include <memory>
#include <variant>

namespace {

using ptGameCli = pyGlue::Wrapper<pyGameCli>;

// Every class's allocation makes its own engine side, without client.
template <class T>
PyObject* INew(PyTypeObject* type, PyObject*, PyObject*) {
    // type may be a subclass written in a script, so the allocation goes through that type's own
    // slot rather than a fixed one.
    auto* self = reinterpret_cast<ptGameCli*>(type->tp_alloc(type, 0));
    if (!self)
        return nullptr;
    // The pointer is kept as a pyGameCli whatever T is, which lets the helpers below serve all
    // four types. fCli starts null, so a fresh object already behaves like one whose client has
    // ended.
    self->fThis = new T;
    return reinterpret_cast<PyObject*>(self);
}

// Deleting through the base pointer is correct for the game classes because pyGameCli has a
// virtual destructor. The game client itself is not touched, as the object does not own it.
void IDealloc(PyObject* obj) {
    auto* self = reinterpret_cast<ptGameCli*>(obj);
    delete self->fThis;
    Py_TYPE(obj)->tp_free(obj);
}

// Calling a type from Python runs __new__ and then this slot, so vtGmMarker() raises RuntimeError
// and the half-made object is freed by IDealloc. INewOn relies on NewObject not running this slot.
// The text is a template argument because the slot's signature has no room for it.
template <const char* kText>
int IRefuseInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, kText);
    return -1;
}

constexpr char kGameCliInit[] = "Cannot create vtGameCli objects from Python";
constexpr char kBlueSpiralInit[] = "Cannot create vtGmBlueSpiral objects from Python";
constexpr char kMarkerInit[] = "Cannot create vtGmMarker objects from Python";
constexpr char kVarSyncInit[] = "Cannot create vtGmVarSync objects from Python";

// The cast is unchecked and suits only objects of the four types. INew always sets fThis, so fCli
// is the one pointer here that can be null.
vfGameCli* ICli(PyObject* self) {
    return reinterpret_cast<ptGameCli*>(self)->fThis->fCli;
}

// The client as its game's class; null when the object has none.
template <class T>
T* IGame(PyObject* self) {
    return T::ConvertNoRef(ICli(self));
}

template <class T>
PyObject* INewOn(pyGlue::ScriptType& type, vfGameCli* cli) {
    // The type's allocation has already made the engine side, so only the client pointer is left
    // to fill in. If the allocation failed, null goes back to the caller.
    PyObject* obj = type.NewObject();
    if (obj)
        reinterpret_cast<ptGameCli*>(obj)->fThis->fCli = cli;
    return obj;
}

// ---- vtGameCli ----

PyObject* ILeaveGame(PyObject* self, PyObject*) {
    // cli must not be used after LeaveGame returns, since it may be gone by then. A client that
    // has not joined sends no request, and the script gets None either way.
    if (vfGameCli* cli = ICli(self); cli && cli->IsJoined())
        cli->LeaveGame(); // the client may end inside: this object's pointer is then cleared
    Py_RETURN_NONE;
}

PyObject* IGetGameID(PyObject* self, void*) {
    vfGameCli* cli = ICli(self);
    return PyLong_FromUnsignedLong(cli ? cli->GetGameID() : 0);
}

PyObject* IGetHandler(PyObject* self, void*) {
    // The call is virtual, so a game class could answer for itself; none of the three declared
    // here does, and the base gives None.
    return reinterpret_cast<ptGameCli*>(self)->fThis->GetHandler();
}

PyObject* IGetIsLocallyOwned(PyObject* self, void*) {
    vfGameCli* cli = ICli(self);
    // Without a client the && stops before the call and the script reads False.
    return PyBool_FromLong(cli && cli->IsLocallyOwned() ? 1 : 0);
}

PyObject* IGetOwnerID(PyObject* self, void*) {
    vfGameCli* cli = ICli(self);
    return PyLong_FromUnsignedLong(cli ? cli->GetOwnerID() : 0);
}

// Python calls the same setter for assignment and for del, so both raise this error. Leaving the
// setter null would raise AttributeError instead of RuntimeError.
int IReadOnly(PyObject*, PyObject*, void* name) {
    PyErr_Format(PyExc_RuntimeError, "%s is read-only", static_cast<const char*>(name));
    return -1;
}

// The last field of each row is the closure, which Python passes to getter and setter; only
// IReadOnly uses it, as the attribute's name for its message. The casts drop const because the
// field is a plain void*, and the text is never written to. The three game types inherit these
// attributes.
PyGetSetDef sGameCliGetSet[] = {
    {"gameID", IGetGameID, IReadOnly, "Type: int\nThe ID of the game instance on the server.",
     const_cast<char*>("gameID")},
    {"handler", IGetHandler, IReadOnly, "Type: Any\nThe game event handler.",
     const_cast<char*>("handler")},
    {"isLocallyOwned", IGetIsLocallyOwned, IReadOnly,
     "Type: bool\nWhether or not we are the owner of this game instance.",
     const_cast<char*>("isLocallyOwned")},
    {"ownerID", IGetOwnerID, IReadOnly,
     "Type: int\nThe ID of the player who owns this game instance.", const_cast<char*>("ownerID")},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef sGameCliMethods[] = {
    {"leaveGame", ILeaveGame, METH_NOARGS,
     "Type: () -> None\nExplicitly ask the server to allow us to leave the game."},
    {nullptr, nullptr, 0, nullptr},
};

// ---- vtGmBlueSpiral ----

PyObject* IBlueSpiralStartGame(PyObject* self, PyObject*) {
    if (auto* cli = IGame<vfGmBlueSpiral>(self))
        cli->StartGame();
    Py_RETURN_NONE;
}

PyObject* IBlueSpiralHitCloth(PyObject* self, PyObject* args) {
    unsigned char cloth = 0;
    // The "b" format takes 0 to 255: hitCloth(256) fails here with the TypeError and does not wrap
    // round to cloth 0.
    if (!PyArg_ParseTuple(args, "b", &cloth))
        return pyGlue::TypeError("hitCloth expects an unsigned byte");
    if (auto* cli = IGame<vfGmBlueSpiral>(self))
        cli->HitCloth(cloth);
    Py_RETURN_NONE;
}

PyObject* IBlueSpiralJoin(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    unsigned int tableID = 0;
    // "O" lends the handler without a new reference. "I" makes no range check, so a tableID of -1
    // arrives as 4294967295.
    if (!PyArg_ParseTuple(args, "OI", &handler, &tableID))
        return pyGlue::TypeError("vtGmBlueSpiral.join() expects an object and an unsigned int");
    // The unique_ptr owns the adapter until release() hands it to Join; on the path without a
    // manager it is freed when the function returns. The script gets None in both cases, so the
    // return value does not tell whether a join was started.
    auto adapter = std::make_unique<pyGmBlueSpiralHandler>(handler);
    if (vfGameMgr::GetInstance()) // none after shutdown: the adapter goes unused
        vfGmBlueSpiral::Join(adapter.release(), tableID);
    Py_RETURN_NONE;
}

PyObject* IBlueSpiralIsSupported(PyObject*, PyObject*) {
    return PyBool_FromLong(vfGmBlueSpiral::IsSupported() ? 1 : 0);
}

// join and isSupported are static because a script needs them before it has an object, and it
// cannot create one itself.
PyMethodDef sBlueSpiralMethods[] = {
    {"startGame", IBlueSpiralStartGame, METH_NOARGS,
     "Type: () -> None\nRequest for the server to start the game timer."},
    {"hitCloth", IBlueSpiralHitCloth, METH_VARARGS,
     "Type: (cloth: int) -> None\nRequest for the server to hit a specific cloth index and "
     "validate the correct sequence of cloth inputs."},
    {"join", IBlueSpiralJoin, METH_VARARGS | METH_STATIC,
     "Type: (handler: Any, tableID: int) -> None\nJoin a common blue spiral game in the current "
     "Age."},
    {"isSupported", IBlueSpiralIsSupported, METH_NOARGS | METH_STATIC,
     "Type: () -> bool\nChecks for the presence of a server-side blue spiral game manager."},
    {nullptr, nullptr, 0, nullptr},
};

// ---- vtGmMarker ----

template <void (vfGmMarker::*kRequest)()>
PyObject* IMarkerRequest(PyObject* self, PyObject*) {
    // The request is a template argument, so each of the four requests without arguments gets its
    // own plain function for the method table.
    if (auto* cli = IGame<vfGmMarker>(self))
        (cli->*kRequest)();
    Py_RETURN_NONE;
}

PyObject* IMarkerChangeGameName(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("changeGameName expects a string");
    if (auto* cli = IGame<vfGmMarker>(self))
        cli->ChangeGameName(name);
    Py_RETURN_NONE;
}

PyObject* IMarkerChangeTimeLimit(PyObject* self, PyObject* args) {
    int timeLimit = 0;
    // The "i" format reads a signed int, and the cast below keeps its bits: 600 stays 600, -1 is
    // passed on as 4294967295, and 2147483648 is already refused here.
    if (!PyArg_ParseTuple(args, "i", &timeLimit))
        return pyGlue::TypeError("changeTimeLimit expects an unsigned int");
    if (auto* cli = IGame<vfGmMarker>(self))
        cli->ChangeTimeLimit(static_cast<uint32_t>(timeLimit));
    Py_RETURN_NONE;
}

PyObject* IMarkerAddMarker(PyObject* self, PyObject* args, PyObject* kwargs) {
    // The names must stand in the order of the format's units and end with null. The format has no
    // "|", so all five arguments are required, whether given by position or by name. Each O& takes
    // two pointers, the converter and its target, so seven pointers follow for the five names. The
    // cast is there because the Python call takes a char** parameter.
    static const char* kKeywords[] = {"x", "y", "z", "name", "age", nullptr};
    double x = 0, y = 0, z = 0;
    ST::string name;
    ST::string age;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "dddO&O&", const_cast<char**>(kKeywords), &x, &y,
                                     &z, PyUnicode_STStringConverter, &name,
                                     PyUnicode_STStringConverter, &age))
        return pyGlue::TypeError("addMarker expects a double, double, double, string, and string");
    if (auto* cli = IGame<vfGmMarker>(self))
        cli->AddMarker(x, y, z, name, age);
    Py_RETURN_NONE;
}

// Adds an id argument to the scheme of IMarkerRequest. The error text is a template argument too,
// so that deleteMarker and captureMarker each name themselves in their TypeError.
template <void (vfGmMarker::*kRequest)(uint32_t), const char* kError>
PyObject* IMarkerIdRequest(PyObject* self, PyObject* args) {
    int markerID = 0;
    if (!PyArg_ParseTuple(args, "i", &markerID))
        return pyGlue::TypeError(kError);
    if (auto* cli = IGame<vfGmMarker>(self))
        (cli->*kRequest)(static_cast<uint32_t>(markerID));
    Py_RETURN_NONE;
}

// Kept as named arrays because a template argument cannot be a string literal.
constexpr char kDeleteMarkerError[] = "deleteMarker expects an unsigned int";
constexpr char kCaptureMarkerError[] = "captureMarker expects an unsigned int";

PyObject* IMarkerChangeMarkerName(PyObject* self, PyObject* args) {
    int markerID = 0;
    ST::string name;
    // The id comes first and the name second; both are required, and nothing is sent unless both
    // parse.
    if (!PyArg_ParseTuple(args, "iO&", &markerID, PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("changeMarkerName expects an unsigned int and string");
    if (auto* cli = IGame<vfGmMarker>(self))
        cli->ChangeMarkerName(static_cast<uint32_t>(markerID), name);
    Py_RETURN_NONE;
}

PyObject* IMarkerCreate(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    unsigned char gameType = 0;
    ST::string templateId;
    // The format holds gameType to 0 to 255, and the value is then passed on as it is. The values
    // meant for it are published as VtMarkerGameType.
    if (!PyArg_ParseTuple(args, "ObO&", &handler, &gameType, PyUnicode_STStringConverter,
                          &templateId))
        return pyGlue::TypeError("vtGmMarker.create() expects an object, an int, and a string");
    // Ownership runs as in IBlueSpiralJoin: Create receives the adapter through release(), and
    // without a manager it is freed on return.
    auto adapter = std::make_unique<pyGmMarkerHandler>(handler);
    if (vfGameMgr::GetInstance())
        vfGmMarker::Create(adapter.release(), static_cast<EMarkerGameType>(gameType), 0,
                           templateId);
    Py_RETURN_NONE;
}

PyObject* IMarkerIsSupported(PyObject*, PyObject*) {
    return PyBool_FromLong(vfGmMarker::IsSupported() ? 1 : 0);
}

// The addMarker row casts its function because it takes a third parameter for keywords, which the
// table's function type lacks. METH_KEYWORDS makes Python call it with three arguments, so flag
// and signature must change together. The cast by way of void (*)() avoids a compiler warning
// about unlike function types.
PyMethodDef sMarkerMethods[] = {
    {"startGame", IMarkerRequest<&vfGmMarker::StartGame>, METH_NOARGS,
     "Type: () -> None\nRequest for the server to start the marker game."},
    {"pauseGame", IMarkerRequest<&vfGmMarker::PauseGame>, METH_NOARGS,
     "Type: () -> None\nRequest for the server to pause the marker game."},
    {"resetGame", IMarkerRequest<&vfGmMarker::ResetGame>, METH_NOARGS,
     "Type: () -> None\nRequest for the server to clear all markers to the uncaptured state."},
    {"changeGameName", IMarkerChangeGameName, METH_VARARGS,
     "Type: (name: str) -> None\nRequest for the server to change the internal marker game "
     "name."},
    {"changeTimeLimit", IMarkerChangeTimeLimit, METH_VARARGS,
     "Type: (timeLimit: int) -> None\nRequest for the server to change the marker game's time "
     "limit."},
    {"deleteGame", IMarkerRequest<&vfGmMarker::DeleteGame>, METH_NOARGS,
     "Type: () -> None\nRequest for the server to delete all data associated with this game, "
     "including the marker definitions and game name."},
    {"addMarker", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(IMarkerAddMarker)),
     METH_VARARGS | METH_KEYWORDS,
     "Type: (x: float, y: float, z: float, name: str, age: str) -> None\nRequest for the server "
     "to add a new marker to the game."},
    {"deleteMarker", IMarkerIdRequest<&vfGmMarker::DeleteMarker, kDeleteMarkerError>, METH_VARARGS,
     "Type: (markerID: int) -> None\nRequest for the server to delete a specific marker from the "
     "game."},
    // The new name is the second argument, although the text names the id
    // alone.
    {"changeMarkerName", IMarkerChangeMarkerName, METH_VARARGS,
     "Type: (markerID: int) -> None\nRequest for the server to change the name of a specific "
     "marker from the game."},
    {"captureMarker", IMarkerIdRequest<&vfGmMarker::CaptureMarker, kCaptureMarkerError>,
     METH_VARARGS,
     "Type: (markerId: int) -> None\nRequest for the server to register a capture of the "
     "specified marker for our team."},
    {"create", IMarkerCreate, METH_VARARGS | METH_STATIC,
     "Type: (handler: Any, gameType: int, templateId: Optional[str]) -> None\nInitialize a new "
     "marker game client with the server."},
    {"isSupported", IMarkerIsSupported, METH_NOARGS | METH_STATIC,
     "Type: () -> bool\nChecks for the presence of a server-side marker game manager."},
    {nullptr, nullptr, 0, nullptr},
};

// ---- vtGmVarSync ----

// A str gives a text, any other number its float value; false for
// anything else (no error left pending).
bool IVarValue(PyObject* obj, vfGmVarSyncValue* value) {
    // Text is tested first, so the string "5" stays text and is not turned into a number.
    if (PyUnicode_Check(obj)) {
        ST::string text;
        if (!PyUnicode_STStringConverter(obj, &text)) {
            PyErr_Clear();
            return false;
        }
        *value = text;
        return true;
    }
    // Passes whatever offers a number conversion, including bool: True is stored as 1.0. None and
    // lists stop here.
    if (!PyNumber_Check(obj))
        return false;
    const double number = PyFloat_AsDouble(obj);
    // -1.0 is both a real value and the sign of a failed conversion, so only the pending error
    // tells them apart. The number -1 is stored as -1.0, while 10**400 is too large for a double,
    // raises OverflowError and ends as false. The error is cleared because the callers raise their
    // own TypeError.
    if (number == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    *value = number;
    return true;
}

PyObject* IVarSyncJoin(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    if (!PyArg_ParseTuple(args, "O", &handler))
        return pyGlue::TypeError("vtGmVarSync.join() expects an object");
    // The adapter is owned here until Join takes it, as in the other two games; this join needs
    // nothing besides the handler.
    auto adapter = std::make_unique<pyGmVarSyncHandler>(handler);
    if (vfGameMgr::GetInstance())
        vfGmVarSync::Join(adapter.release());
    Py_RETURN_NONE;
}

PyObject* IVarSyncIsSupported(PyObject*, PyObject*) {
    return PyBool_FromLong(vfGmVarSync::IsSupported() ? 1 : 0);
}

PyObject* IVarSyncSetVariable(PyObject* self, PyObject* args) {
    constexpr const char* kError = "setVariable expects an unsigned integer and a number or string";
    unsigned int varID = 0;
    PyObject* valueObj = nullptr;
    vfGmVarSyncValue value;
    // The || keeps IVarValue from reading valueObj before parsing has set it. Past this test value
    // holds either text or a double: an int such as 3 goes out as 3.0.
    if (!PyArg_ParseTuple(args, "IO", &varID, &valueObj) || !IVarValue(valueObj, &value))
        return pyGlue::TypeError(kError);
    if (auto* cli = IGame<vfGmVarSync>(self))
        cli->SetVariable(varID, value);
    Py_RETURN_NONE;
}

// Takes a name where setVariable takes a number. The call returns None, so the new variable's id
// does not come back from here.
PyObject* IVarSyncCreateVariable(PyObject* self, PyObject* args) {
    constexpr const char* kError = "createVariable expects a string and a number or string";
    ST::string name;
    PyObject* valueObj = nullptr;
    vfGmVarSyncValue value;
    // As in setVariable, the value is converted only after the arguments have parsed, and either
    // failure gives the same TypeError.
    if (!PyArg_ParseTuple(args, "O&O", PyUnicode_STStringConverter, &name, &valueObj) ||
        !IVarValue(valueObj, &value))
        return pyGlue::TypeError(kError);
    if (auto* cli = IGame<vfGmVarSync>(self))
        cli->CreateVariable(name, value);
    Py_RETURN_NONE;
}

PyMethodDef sVarSyncMethods[] = {
    {"join", IVarSyncJoin, METH_VARARGS | METH_STATIC,
     "Type: (handler: Any) -> None\nJoin the common var sync game in the current Age."},
    {"isSupported", IVarSyncIsSupported, METH_NOARGS | METH_STATIC,
     "Type: () -> bool\nChecks for the presence of a server-side var sync game manager."},
    {"setVariable", IVarSyncSetVariable, METH_VARARGS,
     "Type: (varID: int, value: Union[float, str]) -> None\nChange the value of a variable on "
     "the server."},
    {"createVariable", IVarSyncCreateVariable, METH_VARARGS,
     "Type: (varName: str, value: Union[float, str]) -> None\nCreate a new variable on the "
     "server."},
    {nullptr, nullptr, 0, nullptr},
};

// The base type carries leaveGame and the four attributes, which the game types inherit without
// listing them again.
pyGlue::ScriptType sGameCliType({"Vosmar.vtGameCli", "Abstract bass class for legacy game clients.",
                                 sizeof(ptGameCli), INew<pyGameCli>, IRefuseInit<kGameCliInit>,
                                 IDealloc, sGameCliMethods, nullptr, sGameCliGetSet});

// The game types are given this function rather than its result, so the base type object need not
// exist yet while these globals are being constructed.
PyTypeObject* IGameCliType() {
    return sGameCliType.Get();
}

// All three game types use the base's object size and its IDealloc. That holds as long as their
// engine sides are reached through the one fThis pointer; a type with fields of its own in the
// Python object would need its own size and casts.
pyGlue::ScriptType sBlueSpiralType({"Vosmar.vtGmBlueSpiral", "Legacy blue spiral game client.",
                                    sizeof(ptGameCli), INew<pyGmBlueSpiral>,
                                    IRefuseInit<kBlueSpiralInit>, IDealloc, sBlueSpiralMethods,
                                    nullptr, nullptr, nullptr, nullptr, IGameCliType});
pyGlue::ScriptType sMarkerType({"Vosmar.vtGmMarker", "Legacy marker game client.",
                                sizeof(ptGameCli), INew<pyGmMarker>, IRefuseInit<kMarkerInit>,
                                IDealloc, sMarkerMethods, nullptr, nullptr, nullptr, nullptr,
                                IGameCliType});
pyGlue::ScriptType sVarSyncType({"Vosmar.vtGmVarSync", "Legacy var sync game client.",
                                 sizeof(ptGameCli), INew<pyGmVarSync>, IRefuseInit<kVarSyncInit>,
                                 IDealloc, sVarSyncMethods, nullptr, nullptr, nullptr, nullptr,
                                 IGameCliType});

} // namespace

PyObject* pyGameCli::GetHandler() const {
    Py_RETURN_NONE;
}

bool pyGameCli::Check(PyObject* obj) {
    return sGameCliType.Check(obj);
}

// The cast also holds for objects of the game types, because they share the ptGameCli layout.
pyGameCli* pyGameCli::ConvertFrom(PyObject* obj) {
    return sGameCliType.CheckOrRaise(obj) ? reinterpret_cast<ptGameCli*>(obj)->fThis : nullptr;
}

PyObject* pyGmBlueSpiral::New(vfGameCli* cli) {
    return INewOn<pyGmBlueSpiral>(sBlueSpiralType, cli);
}

PyObject* pyGmMarker::New(vfGameCli* cli) {
    return INewOn<pyGmMarker>(sMarkerType, cli);
}

PyObject* pyGmVarSync::New(vfGameCli* cli) {
    return INewOn<pyGmVarSync>(sVarSyncType, cli);
}

void pyGameCli::AddVosmarGameClasses(PyObject* module) {
    // A new game type must be added to this list, or scripts cannot find it in the module and so
    // cannot reach its static join. The base stands ahead of the types derived from it.
    for (pyGlue::ScriptType* type : {&sGameCliType, &sBlueSpiralType, &sMarkerType, &sVarSyncType})
        type->AddTo(module);
}

// kNumGameJoinErrors is written as a plain 8 and counts the eight entries before it, success
// included; kGameJoinPending stands outside that count. Adding a join error means changing the
// number by hand.
void pyGameMgr::AddVosmarGameConstantsClasses(PyObject* module) {
    pyEnum::MakeEnum(module, "VtGameJoinError",
                     {
                         {"kGameJoinSuccess", kGameJoinSuccess},
                         {"kGameJoinErrNotExist", kGameJoinErrNotExist},
                         {"kGameJoinErrInitFailed", kGameJoinErrInitFailed},
                         {"kGameJoinErrGameStarted", kGameJoinErrGameStarted},
                         {"kGameJoinErrGameOver", kGameJoinErrGameOver},
                         {"kGameJoinErrMaxPlayers", kGameJoinErrMaxPlayers},
                         {"kGameJoinErrAlreadyJoined", kGameJoinErrAlreadyJoined},
                         {"kGameJoinErrNoInvite", kGameJoinErrNoInvite},
                         {"kNumGameJoinErrors", 8},
                         {"kGameJoinPending", kGameJoinPending},
                     });
}

// Publishes the numbers that a script passes as gameType to vtGmMarker.create.
void pyGmMarker::AddVosmarGameConstantsClasses(PyObject* module) {
    pyEnum::MakeEnum(module, "VtMarkerGameType",
                     {
                         {"kMarkerGameQuest", kMarkerGameQuest},
                         {"kMarkerGameCQV", kMarkerGameCQV},
                         {"kMarkerGameCapture", kMarkerGameCapture},
                         {"kMarkerGameCaptureAndHold", kMarkerGameCaptureAndHold},
                     });
}
