// pyPlayer and the script class vtPlayer: a snapshot of one player of the
// session (avatar key, name, id, squared distance from the local avatar,
// staff and server flags), made by the player-list functions and the script
// modifier, or by scripts to address a player by name and id. Players
// compare by id alone (the integers 1 and 0), refuse ordering and have no
// hash. Main thread only.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>

class pyPlayer {
public:
    // A new vtPlayer that takes over the key and the name; both flags false.
    static PyObject* New(const voKey& avKey, const ST::string& name, uint32_t playerID,
                         float distSq);
    static bool Check(PyObject* obj);
    // Else TypeError "object is not a vtPlayer" and null.
    static pyPlayer* ConvertFrom(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    void SetQSAFlag(bool on) { fIsQSA = on; }
    void SetServerFlag(bool on) { fIsServer = on; }
    const voKey& GetKey() const { return fAvatarKey; }
    const ST::string& GetPlayerName() const { return fPlayerName; }
    uint32_t GetPlayerID() const { return fPlayerID; }
    float GetDistSq() const { return fDistSq; }
    bool IsQSA() const { return fIsQSA; }
    bool IsServer() const { return fIsServer; }

    voKey fAvatarKey;
    ST::string fPlayerName;
    uint32_t fPlayerID = 0;
    float fDistSq = -1.f; // -1: unknown
    bool fIsQSA = false;
    bool fIsServer = false;
};
