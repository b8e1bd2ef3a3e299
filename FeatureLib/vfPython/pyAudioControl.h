// pyAudioControl and the script class vtAudioControl: the game's sound
// options as scripts see them. The object holds nothing of its own: every
// method reads or writes the process-wide settings of the audio system at
// once (for this session only; nothing is written to a settings file), and
// every instance acts on the same settings. Main thread only.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class pyAudioControl {
public:
    // Script side
    static void AddVosmarClasses(PyObject* module);
};
