// koCamera and the script class vtCamera: how level scripts steer the
// virtual camera. Commands (push and pop a camera, control keys, the
// first-person override, a field-of-view refresh) travel as messages to the
// virtual camera; the queries and the process-wide camera switches read and
// write the virtual camera directly.
//
// The object holds the virtual camera's key, found once when it is made,
// never the camera itself: every query looks the camera up again, so a
// camera that goes first leaves it answering its defaults. Main thread only.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vnKeyedObject/voKey.h"

#include <cstdint>

class voVirtualCam1;

class koCamera {
public:
    // Finds the virtual camera's fixed key; nil only without a resource
    // manager (the fixed key stays known while no camera is registered).
    koCamera();

    // Script side
    static void AddVosmarClasses(PyObject* module);

    // ---- Camera stack, by message ----
    // Pushes the camera; without the camera's key the message goes to
    // whoever takes camera messages by type.
    void Save(const voKey& cam) const;
    // Pops the camera again (the push message without its trigger bit).
    void Restore(const voKey& cam) const;
    // Blends to the camera, pushing it when save is set.
    void Set(const voKey& cam, double time, bool save) const;
    // A control event as if the player had pressed or released the key.
    void ControlKey(int32_t controlKey, bool activated) const;
    void SetEnableFirstPersonOverride(bool state) const;
    void UndoFirstPerson() const;
    void RefreshFOV() const;

    // ---- Read and changed directly ----
    // The virtual camera when its key names a loaded one, else null.
    voVirtualCam1* ILoadedCam() const;
    float GetFOV() const;
    void SetFOV(float fov, double time) const;
    void SetSmootherCam(bool state) const;
    bool IsSmootherCam() const;
    void SetWalkAndVerticalPan(bool state) const;
    bool IsWalkAndVerticalPan() const;
    void SetStayInFirstPerson(bool state) const;
    bool IsStayInFirstPerson() const;
    static float GetAspectRatio();
    static void SetAspectRatio(float aspect);

    voKey fSender; // nothing sets it: the messages go without a sender
    voKey fTheCam; // the virtual camera's key, or nil
};
