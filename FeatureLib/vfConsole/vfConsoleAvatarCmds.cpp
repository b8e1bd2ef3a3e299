// The avatar command file: the group Avatar.
//
// Two settings of how the local avatar turns, which every armature reads
// from process-wide values, so they need no avatar and take effect on the
// next mouse turn or click; and a test command that plays the pseudo-link
// effect of the local avatar to a scene object named at the console.
//
// The init folder's "*.ini" files run before the avatar and the network
// application exist: the settings are stored all the same, while the fake
// link, which asks the network application for the local player's key,
// sends nothing then.
//
// A program that wants these commands names the file once:
//     VF_CONSOLE_USE_FILE(Avatar)
#include "vfConsole/vfConsoleSceneObjects.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "voAvatar/voArmatureMod.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voNetApp.h"
#include "vogDispatch.h"

VF_CONSOLE_FILE(Avatar, kConsoleOrderAvatar)

VF_CONSOLE_GROUP(Avatar)

// The armature multiplies the mouse's control percentage by the factor; 150
// typed gives the neutral 1.
VF_CONSOLE_CMD(Avatar, SetMouseTurnSensitivity, "float sensitivity",
               "Set how strong the mouse affects turning.") {
    const float sensitivity = params[0].AsFloat();
    voArmatureMod::fMouseTurnSensitivity = sensitivity / 150.f;
    PrintString(ST::format("Set mouse sensitivity to {f}", sensitivity));
}

VF_CONSOLE_CMD(Avatar, ClickToTurn, "bool b", "Set click-to-turn functionality.") {
    voArmatureMod::fClickToTurn = params[0].AsBool();
}

// The link-effects manager plays the effect when the message names a player's
// avatar; the message also goes to the other clients, whose copies of the
// avatar play it too. Before an avatar exists its key is empty.
VF_CONSOLE_CMD(Avatar, FakeLinkToObj, "string objName",
               "Pseudo-Link the avatar to the specified object's location") {
    ST::string status;
    const voKey target =
        vfConsoleSceneObjects::FindSceneObjectByName(params[0].AsString(), {}, status);
    if (!target) {
        PrintString(ST::format("Can't find object with that name, fake link failed: {}", status));
        return;
    }
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    if (!app || !vogDispatch::Dispatch())
        return;
    auto* msg = new voPseudoLinkEffectMsg; // kBCastByExactType, kNetPropagate, kLocalPropagate
    msg->fLinkObjKey = target;
    msg->fAvatarKey = app->GetLocalPlayerKey();
    msg->Send();
}
