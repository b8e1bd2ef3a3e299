// The script classes of the module "VosmarGame": vtGameCli and the clients
// of the three mini-games, vtGmBlueSpiral, vtGmMarker and vtGmVarSync.
//
// A script object points at its game client without owning it; only the
// game's handler adapter (pyGameHandler.h) makes objects with a client, and
// it clears that pointer when the client ends, so an object a script keeps
// after OnGameCliDelete holds no client: its requests send nothing and its
// attributes read as those of an unjoined game (id 0, owner 0). Objects
// made by the type's own allocation have no client either. Main thread
// only, with the interpreter lock held.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class vfGameCli;

class pyGameCli {
public:
    pyGameCli() = default;
    virtual ~pyGameCli() = default;
    pyGameCli(const pyGameCli&) = delete;
    pyGameCli& operator=(const pyGameCli&) = delete;

    // The value of the script attribute "handler": None for every client,
    // whether or not its handler object is alive (one new reference).
    virtual PyObject* GetHandler() const;

    // Script objects
    static bool Check(PyObject* obj);
    // The engine side of a vtGameCli (or derived) object; null with
    // TypeError raised for anything else.
    static pyGameCli* ConvertFrom(PyObject* obj);
    // The four classes, the game classes deriving from vtGameCli.
    static void AddVosmarGameClasses(PyObject* module);

    vfGameCli* fCli = nullptr; // not owned; null once the client has ended
};

// The game classes' engine sides add nothing; each New makes a script
// object of its class on the client (one new reference, or null with the
// error pending).
class pyGmBlueSpiral : public pyGameCli {
public:
    static PyObject* New(vfGameCli* cli);
};

class pyGmMarker : public pyGameCli {
public:
    static PyObject* New(vfGameCli* cli);
    // VtMarkerGameType of "VosmarGameConstants".
    static void AddVosmarGameConstantsClasses(PyObject* module);
};

class pyGmVarSync : public pyGameCli {
public:
    static PyObject* New(vfGameCli* cli);
};

class pyGameMgr {
public:
    // VtGameJoinError of "VosmarGameConstants".
    static void AddVosmarGameConstantsClasses(PyObject* module);
};
