/*
 * Registers the group Net with its sub-groups Voice and Auth, whose handlers only record the call
 * under its dotted full name. Each group is declared before its commands, because a registration
 * path that names no group leaves the entry unlinked.
 */
#include "TestCommands.h"

VF_CONSOLE_FILE(TestNet, kConsoleOrderNet)

VF_CONSOLE_GROUP(Net)
VF_CONSOLE_SUBGROUP(Net, Voice)

VF_CONSOLE_CMD(Net_Voice, Echo, "bool on", "Turn on/off echoing of voice packets") {
    test::RecordConsoleCall("Net.Voice.Echo", numParams, params);
}

VF_CONSOLE_CMD(Net_Voice, SetMaxListeningRadius, "float dist",
               "Set the max distance that I hear another player's voice") {
    test::RecordConsoleCall("Net.Voice.SetMaxListeningRadius", numParams, params);
}

VF_CONSOLE_CMD(Net_Voice, SetMaxNumListeningTo, "int num",
               "Set the max number of other players that I can listen to at once") {
    test::RecordConsoleCall("Net.Voice.SetMaxNumListeningTo", numParams, params);
}

// Declared after Voice, so Auth stands ahead of it in Net's list; the tests expect that order.
VF_CONSOLE_SUBGROUP(Net, Auth)

VF_CONSOLE_CMD(Net_Auth, SetAccountName, "string name", "Sets account name.") {
    test::RecordConsoleCall("Net.Auth.SetAccountName", numParams, params);
}

VF_CONSOLE_CMD(Net_Auth, SetAccountPassword, "string password", "Sets account password.") {
    test::RecordConsoleCall("Net.Auth.SetAccountPassword", numParams, params);
}
