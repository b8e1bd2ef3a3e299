/*
 * Registers the one-command group Game, which comes first and so ends the base group's list.
 */
#include "TestCommands.h"

VF_CONSOLE_FILE(TestGame, kConsoleOrderGame)

VF_CONSOLE_GROUP(Game)

VF_CONSOLE_CMD(Game, LimitAvatarLOD, "int newLOD",
               "Zero is (always) highest detail; 2 is (currently) lowest.") {
    test::RecordConsoleCall("Game.LimitAvatarLOD", numParams, params);
}
