// pyNotify and the script class vtNotify: a notification that a script
// builds piece by piece and sends, as often as it likes, to its receivers.
//
// The building message keeps the type, state, id and event records; each
// send copies it into a fresh message that the dispatcher then owns, so the
// building message and the receivers stay for the next send. A vtNotify made
// with a script modifier's own key starts with that modifier's receivers.
// Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crRefCnt.h"
#include "vnKeyedObject/voKey.h"
#include "vnMessage/voNotifyMsg.h"

#include <vector>

class pyNotify {
public:
    pyNotify();

    static bool Check(PyObject* obj);
    // The pyNotify of a vtNotify or subclass instance; else TypeError
    // "object is not a vtNotify" and null.
    static pyNotify* ConvertFrom(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);
    // VtNotificationType, VtEventType, VtNotifyDataType and
    // VtMultiStageEventType.
    static void AddConstantsClasses(PyObject* module);

    // Hands a copy of the building message to the dispatcher; nothing
    // without receivers.
    void Send();

    voKey fSenderKey;
    std::vector<voKey> fReceivers; // in order, duplicates kept
    bool fNetPropagate = true;
    bool fNetForce = false;
    crRef<voNotifyMsg> fBuildMsg; // owned
};
