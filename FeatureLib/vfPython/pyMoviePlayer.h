// pyMoviePlayer and the script class vtMoviePlayer: a script's remote
// control of one full-screen movie.
//
// The class plays nothing itself: every call becomes a movie message,
// broadcast to the client's movie handling, with the script's key as the
// sender. Setting the object up asks for a new player with the end-of-movie
// event addressed to that key; setting it up again, or dropping it, stops
// the movie it started first. An object that was never set up has no movie
// name and sends nothing. Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>

class voMovieMsg;

class pyMoviePlayer {
public:
    // The pyMoviePlayer of a vtMoviePlayer or subclass instance; else
    // TypeError "object is not a vtMoviePlayer" and null.
    static pyMoviePlayer* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);
    // The constants VtMovieEventReason.
    static void AddConstantsClasses(PyObject* module);

    pyMoviePlayer() = default;
    ~pyMoviePlayer() { Stop(); }
    pyMoviePlayer(const pyMoviePlayer&) = delete;
    pyMoviePlayer& operator=(const pyMoviePlayer&) = delete;

    // Stops the movie started before, then asks for a new player of the
    // movie with its end-of-movie event for selfKey.
    void Make(const ST::string& movieName, const voKey& selfKey);
    // Sends kStop for the movie (nothing without a movie name).
    void Stop();

    // A new message for the movie with those commands, from the script's
    // key; null without a movie name. The caller fills and sends it.
    voMovieMsg* ICreateMsg(uint16_t cmds) const;
    // Sends a message made by ICreateMsg (none is fine).
    static void ISend(voMovieMsg* msg);

    ST::string fMovieName; // empty until __init__ succeeds
    voKey fSelfKey;        // the sender, and the receiver of the end event
};
