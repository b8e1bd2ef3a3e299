/*
 * Registers the voice-chat and account commands. The two listening limits are written straight
 * into static members of voNetListenList, so they take effect with or without a manager; the other
 * commands fetch the manager on each call and skip their work when it is null.
 */
#include "vfConsole/vfConsoleNetCmds.h"

#include "vfConsoleCore/vfConsoleCmd.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetTransport.h"

bool vfConsoleNetCmds::SetEchoVoice(voNetClientApp& app, bool on) {
    if (app.GetFlagsBit(voNetClientApp::kEchoVoice) == on)
        return false;
    app.SetFlagsBit(voNetClientApp::kEchoVoice, on);
    return true;
}

VF_CONSOLE_FILE(Net, kConsoleOrderNet)

VF_CONSOLE_GROUP(Net)

// ---- Voice chat ----

VF_CONSOLE_SUBGROUP(Net, Voice)

VF_CONSOLE_CMD(Net_Voice, Echo, "bool on", "Turn on/off echoing of voice packets") {
    // The result is dropped: asking for the state already set is no error.
    if (voNetClientMgr* mgr = voNetClientMgr::GetInstance())
        vfConsoleNetCmds::SetEchoVoice(*mgr, params[0].AsBool());
}

// A negative distance is as far as the positive one.
VF_CONSOLE_CMD(Net_Voice, SetMaxListeningRadius, "float dist",
               "Set the max distance that I hear another player's voice") {
    const float dist = params[0].AsFloat();
    // The limit is kept squared, so a typed 20 is stored as 400. Code that uses it has to compare
    // it with a squared distance.
    voNetListenList::kMaxListenDistSq = dist * dist;
}

VF_CONSOLE_CMD(Net_Voice, SetMaxNumListeningTo, "int num",
               "Set the max number of other players that I can listen to at once") {
    voNetListenList::kMaxListenListSize = params[0].AsInt();
}

// ---- The log-in account ----

VF_CONSOLE_SUBGROUP(Net, Auth)

VF_CONSOLE_CMD(Net_Auth, SetAccountName, "string name", "Sets account name.") {
    if (voNetClientMgr* mgr = voNetClientMgr::GetInstance())
        mgr->SetIniAccountName(params[0].AsString());
}

// The password goes to the manager and nowhere else: nothing here prints or
// logs it.
VF_CONSOLE_CMD(Net_Auth, SetAccountPassword, "string password", "Sets account password.") {
    if (voNetClientMgr* mgr = voNetClientMgr::GetInstance())
        mgr->SetIniAccountPass(params[0].AsString());
}
