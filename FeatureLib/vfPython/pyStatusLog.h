// pyStatusLog and the script class vtStatusLog: a named status log that a
// script opens and writes lines to, optionally coloured.
//
// A log that this object created is deleted when the object closes, reopens
// or goes. Log names are plain file names in the engine's log folder: a
// name with a directory part, "." or ".." is refused, since scripts come
// from downloaded packs. Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crColor.h"
#include "CoreLib/stString.h"

#include <cstdint>

class voStatusLog;

class pyStatusLog {
public:
    pyStatusLog() = default;
    ~pyStatusLog();
    pyStatusLog(const pyStatusLog&) = delete;
    pyStatusLog& operator=(const pyStatusLog&) = delete;

    static bool Check(PyObject* obj);
    // The pyStatusLog of a vtStatusLog or subclass instance; else TypeError
    // "object is not a vtStatusLog" and null.
    static pyStatusLog* ConvertFrom(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);
    // VtStatusLogFlags.
    static void AddConstantsClasses(PyObject* module);

    // The colour word of a line: each of 255 times alpha, red, green and
    // blue cut toward zero, then weighted by 2^24, 2^16, 2^8 and 1 and
    // summed in 32 bits; the components are not clamped.
    static uint32_t ColorWord(const crColorRGBA& color);

    // True when a log was created; numLines keeps its low 8 bits.
    bool Open(const ST::string& logName, uint32_t numLines, uint32_t flags);
    // False when no log is open.
    bool Write(const ST::string& text, uint32_t color);
    void Close();
    bool IsOpen() const { return fLog != nullptr; }
    voStatusLog* GetLog() const { return fLog; }

private:
    voStatusLog* fLog = nullptr; // owned when fICreatedLog
    bool fICreatedLog = false;
};
