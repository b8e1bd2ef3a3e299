// pyAlarmMgr: the timed script callbacks.
//
// VtSetAlarm adds an alarm (a delay, an object with an onAlarm method and a
// context value); the client's frame update fires the due ones, at most once
// every half second of frame time. The manager outlives the interpreter: the
// interpreter's finalisation releases the pending alarms first, and at
// process exit whatever is left is dropped without touching an interpreter
// that is gone.
//
// Main thread only, with the interpreter lock held.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vfPython/pyGlue.h"

#include <cstdint>
#include <vector>

class pyAlarmMgr {
public:
    struct Alarm {
        double fStart;       // the timer's seconds when the alarm was set
        float fSecs;         // delay in seconds
        pyObjectRef fCb;     // the object whose onAlarm is called
        uint32_t fCbContext; // handed to onAlarm
    };

    // The one manager, made on first use, destroyed at process exit.
    static pyAlarmMgr& GetInstance();
    ~pyAlarmMgr();

    // Alarms
    // Appends an alarm; takes a new reference to cb.
    void SetAlarm(double now, float secs, PyObject* cb, uint32_t context);
    // The frame update: at most once every 0.5 s of `now`, calls onAlarm of
    // every alarm whose elapsed time exceeds its delay and removes it.
    void Update(double now);
    // Releases every pending alarm (the interpreter must still run).
    void Clear();
    size_t GetNumAlarms() const { return fAlarms.size(); }

private:
    pyAlarmMgr() = default;

    std::vector<Alarm> fAlarms; // in the order they were set
    double fLastUpdate = -1.0;  // `now` of the last walk, -1 before the first
};
