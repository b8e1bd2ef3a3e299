// voPython::BuildCallback: an engine callback that calls a script callable
// with an integer result, for answers that come back later (confirmation
// dialogs).
//
// The callback holds one reference to the callable for as long as any copy
// of it lives. A call that raises never reaches the script that asked: it
// is logged to the script log as "Error executing '{callable}' callback for
// '{function}'" and printed through the error redirector. A callback that
// outlives the interpreter neither calls nor releases anything. Main thread
// only.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <functional>

namespace voPython {

std::function<void(int32_t)> BuildCallback(const char* functionName, PyObject* callable);

} // namespace voPython
