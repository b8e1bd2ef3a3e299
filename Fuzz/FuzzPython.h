// The interpreter of the script targets: started once, isolated (the
// environment and the user's site folder stay out), and kept until the
// process ends. Its allocations are CPython's, never the reader's, so the
// leak checker is told to leave them; the definition is weak because every
// script target carries it and the replay program links them all.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdlib>

extern "C" [[gnu::weak]] const char* __lsan_default_suppressions() {
    return "leak:libpython3.11.so\n";
}

namespace fuzz {

inline void StartIsolatedPython() {
    PyPreConfig preConfig;
    PyPreConfig_InitIsolatedConfig(&preConfig);
    preConfig.utf8_mode = 1;
    if (PyStatus_Exception(Py_PreInitialize(&preConfig)))
        std::abort();
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.site_import = 0;
    const PyStatus status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status))
        std::abort();
}

} // namespace fuzz
