// koAvatarFunctions: the engine module's global functions about the local
// player's avatar and the avatars of the age, and the avatar enum classes of
// the constants module.
//
// The controls act on the local avatar (the avatar manager's) and on the
// avatar input layer; the model, clothing and fade functions load and dress
// avatars, fade them and drive the exclude regions and particle systems that
// avatars meet; the creature functions hand scripts the brains of an age's
// creatures. Main thread only, like every script call.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class koAvatarFunctions {
public:
    // Idle loops, emotes, the custom animation loop, spawning, the movement
    // switches, the mouse turn sensitivity, renaming and stage loop counts.
    static const PyMethodDef* ControlFunctions();
    // Avatar models and their level of detail, the pseudo-link, clothing,
    // fades, clickability, exclude regions, particles, creatures, behaviour
    // net flags and the personal device's marker and imager messages.
    static const PyMethodDef* ModelFunctions();
    // VtBrainModes and VtBehaviorTypes; nothing without the module.
    static void AddVosmarConstantsClasses(PyObject* module);

    // The spawn point that VtAvatarSpawnNext used last.
    inline static int fSpawnCursor = 0;
};
