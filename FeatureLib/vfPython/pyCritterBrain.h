// pyCritterBrain and the script class vtCritterBrain: a level script's hold
// on the brain of a non-player creature (its behaviours, goal and senses).
//
// Only the engine makes one, for the creature brain it found on a creature's
// avatar. The script object owns the pyCritterBrain, never the brain: it
// holds the brain's handle, which the brain clears when it goes, so every
// method of a wrapper that outlived its creature gives its empty result.
// Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <memory>

class voAvBrainCritter;
struct voCritterBrainHandle;

class pyCritterBrain {
public:
    // Script side
    // A new vtCritterBrain over the brain (none for a null brain).
    static PyObject* New(voAvBrainCritter* brain);
    // The pyCritterBrain of a vtCritterBrain; else TypeError
    // "object is not a vtCritterBrain" and null.
    static pyCritterBrain* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // The brain while it lives, else null.
    voAvBrainCritter* GetBrain() const;
    // Two wrappers are of one brain when they share its handle.
    bool SameBrain(const pyCritterBrain& other) const {
        return fHandle && fHandle == other.fHandle;
    }

private:
    std::shared_ptr<voCritterBrainHandle> fHandle; // the brain's; none until the engine sets it
};
