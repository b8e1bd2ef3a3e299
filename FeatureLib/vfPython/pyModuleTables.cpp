/*
 * Matches a fixed list of function names against the entries the glue files export, and adds the
 * result to the module in the list's order. Tables() does the matching on first use and keeps two
 * results for the program's life: the copied entries and the mismatches it met. Misplaced() hands
 * out the mismatches; AddVosmarMethods() adds the entries, but only when there are no mismatches.
 * A new script function therefore needs both a glue entry and a name in kVosmarTables, as one name
 * found on a single side keeps the whole set out of the module.
 */
#include "vfPython/pyModuleTables.h"

#include "vfPython/koAvatarFunctions.h"
#include "vfPython/koMisc.h"
#include "vfPython/pyAccount.h"
#include "vfPython/pyAgeInfoStruct.h"
#include "vfPython/pyGUIDialog.h"
#include "vfPython/pyImage.h"
#include "vfPython/pyJournalBook.h"
#include "vfPython/pyLayer.h"
#include "vfPython/pyVaultRequests.h"
#include "vfPython/voPythonSDLModifier.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

// The global functions of "Vosmar" as scripts see them: thirteen tables in
// this order, each in its own order. The glue files keep their functions in
// tables by topic; these say which functions the module's tables take. Every
// glue function is in exactly one of them (Misplaced says otherwise).
const std::vector<std::vector<const char*>> kVosmarTables = {
    {
        "VtFlashWindow",
        "VtGetAgeName",
        "VtGetAgeInfo",
        "VtGetPrevAgeName",
        "VtGetPrevAgeInfo",
        "VtGetTevTime",
        "VtGetServerTime",
        "VtGMTtoTevTime",
        "VtGetClientName",
        "VtGetLocalAvatar",
        "VtGetLocalPlayer",
        "VtIsSolo",
        "VtGetPlayerList",
        "VtGetPlayerListDistanceSorted",
        "VtMaxListenListSize",
        "VtMaxListenDistSq",
        "VtGetAvatarKeyFromClientID",
        "VtGetClientIDFromAvatarKey",
        "VtGetNPCByID",
        "VtGetNPCCount",
        "VtGetNumRemotePlayers",
        "VtValidateKey",
        "VtSendRTChat",
        "VtSendTakMessage",
        "VtSendTakMessageInt",
        "VtLoadAvatarModel",
        "VtUnLoadAvatarModel",
        "VtForceCursorHidden",
        "VtForceCursorShown",
        "VtGetLocalizedString",
        "VtDumpLogs",
        "VtCloneKey",
        "VtFindClones",
    },
    {
        "VtYesNoDialog",
        "VtLocalizedYesNoDialog",
        "VtRateIt",
        "VtExcludeRegionSet",
        "VtExcludeRegionSetNow",
        "VtAcceptInviteInGame",
        "VtGetTime",
        "VtGetGameTime",
        "VtGetFrameDeltaTime",
        "VtPageInNode",
        "VtPageOutNode",
        "VtLimitAvatarLOD",
        "VtFogSetDefColor",
        "VtFogSetDefLinear",
        "VtFogSetDefExp",
        "VtFogSetDefExp2",
        "VtLoadDialog",
        "VtUnloadDialog",
        "VtIsDialogLoaded",
        "VtShowDialog",
        "VtHideDialog",
        "VtGetDialogFromTagID",
        "VtGetDialogFromString",
        "VtIsGUIModal",
        "VtSendPrivateChatList",
        "VtClearPrivateChatList",
    },
    {
        "VtSendPetitionToQSA",
        "VtSendChatToQSA",
        "VtGetPythonLoggingLevel",
        "VtSetPythonLoggingLevel",
        "VtConsole",
        "VtConsoleNet",
        "VtAtTimeCallback",
        "VtClearTimerCallbacks",
        "VtFindSceneobject",
        "VtFindSceneobjects",
        "VtFindActivator",
        "VtWasLocallyNotified",
        "VtAttachObject",
        "VtDetachObject",
        "VtDirtySynchState",
        "VtDirtySynchClients",
        "VtEnableControlKeyEvents",
        "VtDisableControlKeyEvents",
        "VtEnableAvatarCursorFade",
        "VtDisableAvatarCursorFade",
        "VtFadeLocalAvatar",
        "VtSetOfferBookMode",
        "VtSetShareSpawnPoint",
        "VtSetShareAgeInstanceGuid",
        "VtNotifyOffererLinkAccepted",
        "VtNotifyOffererLinkRejected",
        "VtNotifyOffererLinkCompleted",
        "VtClearOfferBookMode",
        "VtGetLocalClientID",
        "VtIsQSAAway",
        "VtAmQSA",
        "VtToggleAvatarClickability",
        "VtTransferParticlesToObject",
        "VtSetParticleDissentPoint",
        "VtGetControlEvents",
        "VtGetLanguage",
        "VtFakeLinkAvatarToObject",
        "VtWearDefaultClothingType",
        "VtFileExists",
        "VtCreateDir",
        "VtGetUserPath",
        "VtGetInitPath",
    },
    {
        "VtRequestLOSScreen",
        "VtKillParticles",
        "VtGetNumParticles",
        "VtSetParticleOffset",
        "VtSetLightValue",
        "VtSetLightAnimStart",
        "VtIsSinglePlayerMode",
        "VtIsDemoMode",
        "VtIsInternalRelease",
        "VtIsEnterChatModeKeyBound",
        "VtShootBulletFromScreen",
        "VtShootBulletFromObject",
        "VtGetPublicAgeList",
        "VtCreatePublicAge",
        "VtRemovePublicAge",
        "VtSetClearColor",
        "VtGetLocalTakLevel",
        "VtClearCameraStack",
        "VtGetCameraNumber",
        "VtGetNumCameras",
        "VtRebuildCameraStack",
        "VtRecenterCamera",
        "VtFirstPerson",
        "VtFadeIn",
        "VtFadeOut",
        "VtSetGlobalClickability",
        "VtDebugAssert",
        "VtDebugPrint",
        "VtSetAlarm",
        "VtSaveScreenShot",
        "VtStartScreenCapture",
        "VtSendTakQVMarkerMsg",
        "VtSendTakRegisterImagerMsg",
        "VtWearMaintainerSuit",
        "VtWearDefaultClothing",
        "VtGetAgeTimeOfDayPercent",
        "VtCheckVisLOS",
        "VtCheckVisLOSFromCursor",
        "VtEnablePlanarReflections",
        "VtSupportsPlanarReflections",
        "VtGetSupportedDisplayModes",
        "VtGetDesktopWidth",
        "VtGetDesktopHeight",
        "VtGetDesktopColorDepth",
        "VtGetDefaultDisplayParams",
        "VtSetGraphicsOptions",
        "VtSetBehaviorNetFlags",
        "VtSendFriendInvite",
        "VtGuidGenerate",
        "VtGetAIAvatarsByModelName",
        "VtForceVaultNodeUpdate",
        "VtVaultDownload",
    },
    {
        "VtSetBehaviorLoopCount",    "VtChangeAvatar",
        "VtChangePlayerName",        "VtEmoteAvatar",
        "VtAvatarSitOnGround",       "VtAvatarEnterLookingAtTak",
        "VtAvatarExitLookingAtTak",  "VtAvatarEnterUsePersBook",
        "VtAvatarExitUsePersBook",   "VtAvatarEnterAFK",
        "VtAvatarExitAFK",           "VtAvatarEnterAnimMode",
        "VtDisableMovementKeys",     "VtEnableMovementKeys",
        "VtDisableMouseMovement",    "VtEnableMouseMovement",
        "VtDisableAvatarJump",       "VtEnableAvatarJump",
        "VtDisableForwardMovement",  "VtEnableForwardMovement",
        "VtLocalAvatarRunKeyDown",   "VtLocalAvatarIsMoving",
        "VtSetMouseTurnSensitivity", "VtGetMouseTurnSensitivity",
        "VtIsCurrentBrainHuman",     "VtAvatarSpawnNext",
    },
    {
        "VtGetAccountPlayerList",
        "VtGetAccountName",
        "VtCreatePlayer",
        "VtDeletePlayer",
        "VtSetActivePlayer",
        "VtIsActivePlayerSet",
        "VtChangePassword",
    },
    {
        "VtSetGamma2",
        "VtSetShadowVisDistance",
        "VtGetShadowVisDistance",
        "VtEnableShadows",
        "VtDisableShadows",
        "VtIsShadowsEnabled",
        "VtCanShadowCast",
        "VtDisableRenderScene",
        "VtEnableRenderScene",
        "VtSetMouseInverted",
        "VtSetMouseUninverted",
        "VtIsMouseInverted",
        "VtSetClickToTurn",
        "VtIsClickToTurn",
    },
    {
        "VtWhatGUIControlType",
        "VtGUICursorOff",
        "VtGUICursorOn",
        "VtGUICursorDimmed",
    },
    {
        "VtFindImage",
        "VtLoadJPEGFromDisk",
        "VtLoadPNGFromDisk",
    },
    {
        "VtLoadBookGUI",
        "VtUnloadBookGUI",
        "VtUnloadAllBookGUIs",
    },
    {
        "VtFindLayer",
    },
    {
        "VtGetAgeSDL",
    },
    {
        "VtGetDefaultSpawnPoint",
    },
};

// Every glue file's table of global functions.
const std::vector<const PyMethodDef*>& GlueTables() {
    // The order here is not the one scripts see; it only decides which entry is kept when two glue
    // tables define the same name. A glue table left out of this list is unknown to the matching,
    // so its names in kVosmarTables would be reported as having no glue function. Each table must
    // end with an entry whose name is null, since the loops in Tables() stop there.
    static const std::vector<const PyMethodDef*> tables = {
        pyImage::ModuleFunctions(),
        pyLayer::ModuleFunctions(),
        voPythonSDLModifier::ModuleFunctions(),
        koMisc::UtilityFunctions(),
        koMisc::GraphicsFunctions(),
        koMisc::DebugFunctions(),
        koMisc::CameraFunctions(),
        koMisc::LightFunctions(),
        pyAgeInfoStruct::ModuleFunctions(),
        koMisc::NetFunctions(),
        koMisc::OfferFunctions(),
        koMisc::SceneFunctions(),
        koMisc::DrawControlFunctions(),
        pyAccount::ModuleFunctions(),
        pyVaultRequests::ModuleFunctions(),
        pyGUIDialog::ModuleFunctions(),
        koAvatarFunctions::ControlFunctions(),
        koAvatarFunctions::ModelFunctions(),
        koMisc::ChatFunctions(),
        koMisc::LOSFunctions(),
        pyJournalBook::ModuleFunctions(),
    };
    return tables;
}

// The module's tables and what keeps them from being made, both found once.
struct VosmarTables {
    // Each ended by an entry without a name; the module's functions point
    // at these entries, so they live as long as the program.
    std::vector<std::vector<PyMethodDef>> fTables;
    // Finished lines such as "VtFindLayer: no glue function", in the order of the checks: repeats
    // among the glue tables, then faults of the name lists, then glue functions that no list
    // names.
    std::vector<std::string> fMisplaced;
};

// Builds the tables on the first call, from whichever public function comes first, and returns the
// same object afterwards. A function-local static is initialised once even when threads race for
// it. Mismatches are collected rather than stopping the build, so one run shows them all.
const VosmarTables& Tables() {
    static const VosmarTables made = [] {
        VosmarTables result;
        // The keys are views of the names inside the glue tables, and the entries copied below
        // keep pointing at that same text. Nothing here owns a name, so the glue tables must stay
        // in place as long as the copies do.
        std::unordered_map<std::string_view, const PyMethodDef*> glue;
        // First pass: index the glue entries by name. emplace leaves an existing entry alone, so
        // the first definition stays in the map and each further one is reported.
        for (const PyMethodDef* table : GlueTables())
            for (const PyMethodDef* def = table; def->ml_name; ++def)
                if (!glue.emplace(def->ml_name, def).second)
                    result.fMisplaced.push_back(std::string(def->ml_name) + ": in two glue tables");
        // Names that have been given their place. The second pass uses it to catch repeats, the
        // third to find glue functions that were left over.
        std::unordered_set<std::string_view> placed;
        // Second pass: one output table for each name list, in the same order. The list of account
        // functions, with its seven names, becomes a vector of eight entries, the last being the
        // terminator.
        for (const std::vector<const char*>& names : kVosmarTables) {
            // The reference is taken anew in each round because emplace_back may move the outer
            // vector's elements as it grows. The heap buffers of the inner vectors survive such a
            // move, and no function object points into them yet.
            std::vector<PyMethodDef>& table = result.fTables.emplace_back();
            for (const char* name : names) {
                const auto found = glue.find(name);
                // The lookup comes before the insertion into placed, so an unknown name listed
                // twice gives two lines about missing glue and none about two tables. A known name
                // listed twice is reported as "in two tables" even when both places are in the
                // same list.
                if (found == glue.end())
                    result.fMisplaced.push_back(std::string(name) + ": no glue function");
                else if (!placed.insert(name).second)
                    result.fMisplaced.push_back(std::string(name) + ": in two tables of Vosmar");
                else
                    table.push_back(*found->second);
            }
            // The interpreter gets no length and reads entries until it meets a null name; without
            // this one it would run past the end of the vector. A table whose names all failed
            // holds just this entry.
            table.push_back({nullptr, nullptr, 0, nullptr});
        }
        // Third pass, the other way round: glue functions that no list mentions. It walks the
        // tables and not the map, so a name that two glue tables define and no list places yields
        // a line for each of the two entries, besides the one from the first pass.
        for (const PyMethodDef* table : GlueTables())
            for (const PyMethodDef* def = table; def->ml_name; ++def)
                if (!placed.contains(def->ml_name))
                    result.fMisplaced.push_back(std::string(def->ml_name) +
                                                ": in no table of Vosmar");
        return result;
    }();
    return made;
}

} // namespace

// Gives the caller a copy of the lines, so changing it does not touch the kept list that
// AddVosmarMethods looks at.
std::vector<std::string> pyModuleTables::Misplaced() {
    return Tables().fMisplaced;
}

// Returns nothing, so a caller tells failure from success by asking the interpreter for a pending
// error.
void pyModuleTables::AddVosmarMethods(PyObject* module) {
    // Held by reference on purpose: a local copy would die at the end of this call and leave the
    // module's functions pointing at freed entries.
    const VosmarTables& tables = Tables();
    if (!tables.fMisplaced.empty()) {
        // Scripts would see another module than the one promised: nothing
        // is added, and module creation reports why.
        std::string text;
        // The separator goes in front of each line but the first, giving for two mismatches
        // "VtFadeIn: no glue function; VtFadeOut: in two glue tables".
        for (const std::string& line : tables.fMisplaced)
            text += (text.empty() ? "" : "; ") + line;
        // PyErr_Format copies the text into a Python string of its own, so the local string may go
        // away afterwards.
        PyErr_Format(PyExc_RuntimeError, "the tables of Vosmar do not match its glue: %s",
                     text.c_str());
        return;
    }
    // Adding a name sets an attribute of the module, so a later function of the same name would
    // silently replace an earlier one. The check above rules this out between these tables.
    for (const std::vector<PyMethodDef>& table : tables.fTables)
        // The interpreter keeps the entry, never writes it.
        if (PyModule_AddFunctions(module, const_cast<PyMethodDef*>(table.data())) < 0)
            return;
}
