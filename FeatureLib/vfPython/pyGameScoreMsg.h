// The script classes of the score messages: vtGameScoreMsg and its list,
// transfer and update kinds. Each holds its own reference to the message;
// scripts get them as the argument of OnGameScoreMsg.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crRefCnt.h"

class vfGameScoreMsg;

class pyGameScoreMsg {
public:
    // The wrapper of the message's own kind (a plain vtGameScoreMsg for a
    // kind without methods); null message: an object without message.
    static PyObject* New(vfGameScoreMsg* msg);
    static void AddVosmarClasses(PyObject* module);

    crRef<vfGameScoreMsg> fMsg;
};
