#include "vfPython/pyAlarmMgr.h"

#include "vfPython/PythonInterface.h"

namespace {
constexpr double kUpdatePeriod = 0.5;
}

pyAlarmMgr& pyAlarmMgr::GetInstance() {
    static pyAlarmMgr instance;
    return instance;
}

pyAlarmMgr::~pyAlarmMgr() {
    // At process exit the interpreter may be gone: its references are then
    // dropped unreleased rather than touching freed interpreter memory.
    if (Py_IsInitialized())
        Clear();
    else
        for (Alarm& alarm : fAlarms)
            alarm.fCb.Release();
}

void pyAlarmMgr::SetAlarm(double now, float secs, PyObject* cb, uint32_t context) {
    fAlarms.push_back(Alarm{now, secs, pyObjectRef(Py_XNewRef(cb)), context});
}

void pyAlarmMgr::Update(double now) {
    if (fLastUpdate >= 0.0 && now - fLastUpdate < kUpdatePeriod)
        return;
    fLastUpdate = now;
    // A callback may set new alarms, so due ones are taken out of the list
    // before any is called.
    std::vector<Alarm> due;
    for (auto it = fAlarms.begin(); it != fAlarms.end();) {
        if (now - it->fStart > it->fSecs) {
            due.push_back(std::move(*it));
            it = fAlarms.erase(it);
        } else {
            ++it;
        }
    }
    for (Alarm& alarm : due) {
        pyObjectRef onAlarm(PyObject_GetAttrString(alarm.fCb.Get(), "onAlarm"));
        if (!onAlarm || !PyCallable_Check(onAlarm.Get())) {
            PyErr_Clear();
            continue;
        }
        if (!voPython::CallObject(onAlarm.Get(), alarm.fCbContext))
            PythonInterface::PrintError();
    }
}

void pyAlarmMgr::Clear() {
    std::vector<Alarm> alarms = std::move(fAlarms);
    fAlarms.clear();
    // Released here, while the interpreter runs.
}
