// Every console command file of the client, named as the client program
// names them, so that the settings files the client writes run here as they
// run in the game.
#include "vfConsoleCore/vfConsoleCmd.h"

VF_CONSOLE_USE_FILE(Game)
VF_CONSOLE_USE_FILE(Net)
VF_CONSOLE_USE_FILE(Logging)
VF_CONSOLE_USE_FILE(Graphics)
VF_CONSOLE_USE_FILE(AppCamera)
VF_CONSOLE_USE_FILE(Keyboard)
VF_CONSOLE_USE_FILE(Nav)
VF_CONSOLE_USE_FILE(MousePython)
VF_CONSOLE_USE_FILE(Avatar)
VF_CONSOLE_USE_FILE(Audio)
