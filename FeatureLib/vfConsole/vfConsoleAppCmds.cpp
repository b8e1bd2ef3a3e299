// The groups App and Camera. A program names the file with
// VF_CONSOLE_USE_FILE(AppCamera).
//
// Each command writes one static setting of another subsystem or sends one
// message; none keeps state. The camera values are plain statics that the
// camera brains and the virtual camera read every frame.
#include "vfConsole/vfConsole.h"
#include "vfConsole/vfConsoleClient.h"
#include "vfConsoleCore/vfConsoleCmd.h"

#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voVirtualCam1.h"
#include "voMessage/voClientMsg.h"
#include "voResMgr/voLocalization.h"
#include "voStatusLog/voStatusLog.h"

VF_CONSOLE_FILE(AppCamera, kConsoleOrderAppCamera)

// ---- App ----

VF_CONSOLE_GROUP(App)

VF_CONSOLE_CMD(App, Quit, "", "Quit the client app") {
    vfConsoleClient* client = vfConsoleClient::Instance();
    if (!client)
        return;
    const voKey key = client->GetClientKey();
    if (!key)
        return;
    (new voClientMsg(voClientMsg::kQuit))->Send(key);
}

// The language is read by the subsystems as they start, so only the
// console files that run before the pipeline exists may choose it.
VF_CONSOLE_CMD(App, SetLanguage, "string language", "Set the language") {
    if (vfConsole::fPipeline) {
        PrintString("This command must be used in an .ini file");
        return;
    }
    voLocalization::SetLanguageByName(params[0].AsString());
}

VF_CONSOLE_CMD(App, BounceLogs, "", "Clear all log files.") {
    voStatusLogMgr::GetInstance().BounceLogs();
}

// ---- Camera ----

VF_CONSOLE_GROUP(Camera)

VF_CONSOLE_CMD(Camera, SetFallSpeeds, "float accel, float vel, float decel",
               "Set camera fall speeds") {
    voCameraBrain1::fFallAccel = params[0].AsFloat();
    voCameraBrain1::fFallVelocity = params[1].AsFloat();
    voCameraBrain1::fFallDecel = params[2].AsFloat();
}

VF_CONSOLE_CMD(Camera, SetFallPOASpeeds, "float accel, float vel, float decel",
               "Set camera fall speeds") {
    voCameraBrain1::fFallPOAAccel = params[0].AsFloat();
    voCameraBrain1::fFallPOAVelocity = params[1].AsFloat();
    voCameraBrain1::fFallPOADecel = params[2].AsFloat();
}

VF_CONSOLE_CMD(Camera, SetGlobalAccel, "float x",
               "Set global camera acceleration - must set Camera.UseSpeedOverrides to TRUE to see "
               "effect") {
    voVirtualCam1::fAccel = params[0].AsFloat();
}

VF_CONSOLE_CMD(Camera, SetGlobalDecel, "float x",
               "Set global camera deceleration - must set Camera.UseSpeedOverrides to TRUE to see "
               "effect") {
    voVirtualCam1::fDecel = params[0].AsFloat();
}

VF_CONSOLE_CMD(Camera, SetGlobalVelocity, "float x",
               "Set global camera velocity - must set Camera.UseSpeedOverrides to TRUE to see "
               "effect") {
    voVirtualCam1::fVel = params[0].AsFloat();
}

VF_CONSOLE_CMD(Camera, UseSpeedOverrides, "bool b", "Use console overrides for accel / decel") {
    voVirtualCam1::fUseAccelOverride = params[0].AsBool();
}

VF_CONSOLE_CMD(Camera, VerticalPanAlways, "bool b",
               "turn vertical panning on always when walking") {
    voVirtualCam1::WalkPan3rdPerson = params[0].AsBool();
}

VF_CONSOLE_CMD(Camera, FirstPersonAlways, "bool b", "always in first person") {
    voVirtualCam1::StayInFirstPersonForever = params[0].AsBool();
}
