// voPythonSDLModifier: the synchronised state of one script, and pySDLModifier,
// the script class vtSDL through which the script reads and writes it.
//
// The state follows the state description named after the owner's script
// file. It keeps one script value per variable, always a tuple (none before
// the first write), with a fixed size (0: any length) and local send options.
// It writes the tuples into a state record when the object's state is sent
// and turns a received record back into tuples, after which the script's
// Load event runs.
//
// The script modifier creates it while attaching its script, adds it to its
// first scene object and lets go of it at its first RemoveTarget (or its own
// end). A vtSDL never points at the state directly: it holds a shared handle
// that the state clears when its owner lets go of it or when it is
// destroyed, so a vtSDL a script kept then acts as one without a state.
// Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"
#include "vfPython/pyGlue.h"
#include "voSDL/voSDLModifier.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

class voPythonFileMod;
class voPythonSDLModifier;

// What a vtSDL reaches its state through; fRecord is cleared by the state.
struct pySDLHandle {
    voPythonSDLModifier* fRecord = nullptr; // not owned
};

class voPythonSDLModifier : public voSDLModifier {
    VO_CREATABLE(voPythonSDLModifier, voSDLModifier)
public:
    // One variable of the state.
    struct SDLObj {
        pyObjectRef obj;  // the tuple, or none before the first write
        int32_t size = 0; // fixed element count; 0: any length
        bool sendToClients = false;
        bool skipLocalCheck = false;
        bool sendImmediate = false;
        ST::string hintString; // attached to each element written, when set
    };

    // Names in byte order (a prefix first); lookups are exact.
    struct ByteLess {
        bool operator()(const ST::string& a, const ST::string& b) const {
            return std::string_view(a.data(), a.size()) < std::string_view(b.data(), b.size());
        }
    };
    using SDLMap = std::map<ST::string, SDLObj, ByteLess>;

    // The factory's empty instance: no owner, no variables.
    voPythonSDLModifier();
    // One entry per variable of the newest description named after the
    // owner's script file.
    explicit voPythonSDLModifier(voPythonFileMod* owner);
    ~voPythonSDLModifier() override;

    const char* GetSDLName() const override { return fSDLName.c_str(); }

    // Storing values (the script's writes and received records).
    void ISetItem(const ST::string& name, PyObject* value);
    void SetItemIdx(const ST::string& name, int index, PyObject* value, bool sendImmediate);
    void IDirtySynchState(const ST::string& name, bool sendImmediate);

    // The script side.
    // The entry of that name, or null.
    SDLObj* FindEntry(const ST::string& name);
    const SDLMap& GetMap() const { return fMap; }
    voPythonFileMod* GetOwner() const { return fOwner; }
    const std::shared_ptr<pySDLHandle>& GetHandle() const { return fHandle; }

    // The owner lets go: the vtSDL handles and the owner pointer are
    // cleared. With deleteWhenDetached the state deletes itself once its
    // scene object drops it (it is still listed there while that object is
    // being destroyed).
    void ReleaseOwner();
    void SetDeleteWhenDetached() { fDeleteWhenDetached = true; }
    void RemoveTarget(voSceneObject* so) override;

    // A new vtSDL over state (over none when state is null).
    static PyObject* NewScriptObject(voPythonSDLModifier* state);
    static void AddVosmarClasses(PyObject* module);
    // VtGetAgeSDL.
    static const PyMethodDef* ModuleFunctions();

protected:
    void IPutCurrentStateIn(voStateDataRecord* dst) override;
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;

private:
    SDLMap fMap;
    voPythonFileMod* fOwner = nullptr; // not owned; cleared by ReleaseOwner
    ST::string fSDLName;               // the owner's script file name
    std::shared_ptr<pySDLHandle> fHandle;
    bool fDeleteWhenDetached = false;
};
