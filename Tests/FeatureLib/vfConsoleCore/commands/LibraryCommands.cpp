// A command file of a library: registered only when a program names it.
#include "vfConsoleCore/vfConsoleCmd.h"

VF_CONSOLE_FILE(TestLibrary, kConsoleOrderAudio)

VF_CONSOLE_GROUP(Lib)

VF_CONSOLE_CMD(Lib, Ping, "", "Answers pong") {
    PrintString("pong");
}
