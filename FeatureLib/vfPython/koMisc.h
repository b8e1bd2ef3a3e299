// koMisc: the process-wide state that the engine module's global functions
// share.
//
// The client hands its pipeline over once its start-up is complete (right
// after starting the interpreter) and takes it back before deleting it;
// without one the functions that need it do nothing or give their defaults.
// The script logging threshold decides which VtDebugPrint lines reach the
// script log. Main thread only, like every script call.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"

#include <cstdint>
#include <vector>

class voClientMsg;
class voKey;
class voLocation;
class voParticleFlockEffect;
class voPipeline;

class koMisc {
public:
    // Levels of VtDebugPrint.
    enum PythonDebugPrintLevels : uint32_t {
        kNoLevel = 0,
        kDebugDump = 1,
        kWarningLevel = 2,
        kErrorLevel = 3,
        kAssertLevel = 4,
    };

    // The tables of the engine module's global functions (each ended by an
    // entry without a name; pyModuleTables places them), by group: console,
    // timers, control events, cursor, window, logs and files; fog, gamma,
    // display settings and captures; debug print, alarms and client queries.
    static const PyMethodDef* UtilityFunctions();
    static const PyMethodDef* GraphicsFunctions();
    static const PyMethodDef* DebugFunctions();
    // The camera stack and screen fades; lights and particle systems.
    static const PyMethodDef* CameraFunctions();
    static const PyMethodDef* LightFunctions();
    // Chat, personal-device and staff messages; line-of-sight requests and
    // bullets.
    static const PyMethodDef* ChatFunctions();
    static const PyMethodDef* LOSFunctions();

    // Sends the text as a bound key sends a console command: a control
    // event that the developer console runs while the game is played, with
    // the given network flags added to its broadcast flags.
    static void SendConsoleCmd(const ST::string& command, uint32_t netFlags = 0);
    // Addresses the message to the client's fixed key (when registered) and
    // sends it.
    static void SendToClient(voClientMsg* msg);

    // Ages, players, time and clients; scene objects, clones, paging and
    // attaching; draw control.
    static const PyMethodDef* NetFunctions();
    static const PyMethodDef* SceneFunctions();
    static const PyMethodDef* DrawControlFunctions();
    // Offering a link book to another player, and the offeree's answers.
    static const PyMethodDef* OfferFunctions();
    // The integer enum classes of the constants module that the global
    // functions use; nothing without the module.
    static void AddVosmarConstantsClasses(PyObject* module);

    // Step 3 of the client's start-up: the pipeline the functions use.
    static void SetPipeline(voPipeline* pipeline) { fPipeline = pipeline; }
    // The pipeline is about to go: neither the functions nor a script
    // modifier that a render message handed it keep it.
    static void ForgetPipeline(const voPipeline* pipeline);

    // The game culture's time of a GMT time (seconds since 1970, UTC): seven
    // hours behind, six from the second Sunday in March to the first Sunday
    // in November.
    static int64_t ConvertGMTtoTev(int64_t gtime);
    // A command to the personal device's front end (not to the network).
    static void SendTakMessage(uint32_t command, float value);
    // Switches the local avatar's clickability on every client of the age.
    static void ToggleAvatarClickability(bool on);
    // One client message that loads (kLoadRoom) or unloads (kUnloadRoom) the
    // rooms; invalid locations are left out. No state record is sent for
    // what the paging changes.
    static void IPageNodes(int32_t action, const std::vector<voLocation>& locations, bool netForce);
    // The flock effect of the loaded scene object's particle system, or of
    // its avatar's follower system when it has none of its own; or null.
    static voParticleFlockEffect* FindFlockEffect(const voKey& key);

    // The client's pipeline, not owned; null until the client sets it.
    inline static voPipeline* fPipeline = nullptr;
    // Lines below this level are not logged.
    inline static uint32_t fPythonLoggingLevel = kErrorLevel;
};
