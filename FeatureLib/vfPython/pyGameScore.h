// pyGameScore and the script class vtGameScore: scripts create, find and
// change the scores the auth server keeps. Every request returns at once;
// its outcome is a score message sent to the key the script names.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crRefCnt.h"
#include "vfGameScoreMgr/vfGameScore.h"

class pyGameScore {
public:
    // A new vtGameScore with its own reference on the record (none: an
    // object without score).
    static PyObject* New(vfGameScore* score);
    static bool Check(PyObject* obj);
    // TypeError "object is not a vtGameScore" and null for anything else.
    static pyGameScore* ConvertFrom(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);
    // VtGameScoreTypes, VtScoreRankGroups and VtScoreTimePeriods of the
    // constants module.
    static void AddVosmarConstantsClasses(PyObject* module);

    crRef<vfGameScore> fScore;
};
