#include "vfPython/pyModuleTables.h"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// The global functions of "Vosmar" as scripts see them: thirteen tables in
// this order, each in its own order. The glue files keep their functions in
// tables by topic; these say which functions the module's tables take.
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

// The tables of the module, made once from the glue's static entries and
// kept for the interpreter's life (its functions point at their entries).
std::vector<std::vector<PyMethodDef>>& VosmarTables() {
    static std::vector<std::vector<PyMethodDef>> tables;
    return tables;
}

void BuildVosmarTables(void (*addGlue)(PyObject*)) {
    PyObject* scratch = PyModule_New("Vosmar");
    if (!scratch)
        return;
    addGlue(scratch);
    // A glue failure stays pending for the module's creation to report;
    // whatever the glue added before it still goes into the tables.
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);

    std::vector<PyMethodDef> glue; // in the glue's order
    PyObject* key = nullptr;
    PyObject* item = nullptr;
    Py_ssize_t pos = 0;
    PyObject* dict = PyModule_GetDict(scratch);
    while (PyDict_Next(dict, &pos, &key, &item))
        if (PyCFunction_Check(item))
            glue.push_back(*reinterpret_cast<PyCFunctionObject*>(item)->m_ml);

    std::vector<std::vector<PyMethodDef>>& tables = VosmarTables();
    std::unordered_set<std::string_view> taken;
    for (const std::vector<const char*>& names : kVosmarTables) {
        std::vector<PyMethodDef>& table = tables.emplace_back();
        for (const char* name : names)
            for (const PyMethodDef& def : glue)
                if (std::string_view(def.ml_name) == name && taken.insert(name).second)
                    table.push_back(def);
        table.push_back({nullptr, nullptr, 0, nullptr});
    }
    // Functions no table names are not lost: they come last.
    std::vector<PyMethodDef>& rest = tables.emplace_back();
    for (const PyMethodDef& def : glue)
        if (taken.insert(def.ml_name).second)
            rest.push_back(def);
    rest.push_back({nullptr, nullptr, 0, nullptr});

    Py_DECREF(scratch);
    PyErr_Restore(type, value, traceback);
}

} // namespace

void pyModuleTables::AddVosmarMethods(PyObject* module, void (*addGlue)(PyObject*)) {
    if (VosmarTables().empty())
        BuildVosmarTables(addGlue);
    if (PyErr_Occurred())
        return;
    for (std::vector<PyMethodDef>& table : VosmarTables())
        if (PyModule_AddFunctions(module, table.data()) < 0)
            return;
}
