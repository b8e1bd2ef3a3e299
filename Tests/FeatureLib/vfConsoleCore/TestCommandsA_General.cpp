// Base-group commands and a three-level group, registered after Net and
// Game although this file is linked before theirs.
#include "TestCommands.h"

VF_CONSOLE_FILE(TestGeneral, kConsoleOrderLogging)

VF_CONSOLE_BASE_CMD(DisableLogging, "", "Turns off logging") {
    test::RecordConsoleCall("DisableLogging", numParams, params);
}

VF_CONSOLE_BASE_CMD(EnableLogging, "", "Turns on logging") {
    test::RecordConsoleCall("EnableLogging", numParams, params);
}

VF_CONSOLE_BASE_CMD(DumpLogs, "string folderName",
                    "Dumps all current logs to the folder specified, relative to the log folder") {
    test::RecordConsoleCall("DumpLogs", numParams, params);
}

VF_CONSOLE_GROUP(Graphics)
VF_CONSOLE_SUBGROUP(Graphics, Renderer)
VF_CONSOLE_SUBGROUP(Graphics_Renderer, Fog)

VF_CONSOLE_CMD(Graphics_Renderer_Fog, SetDefColor, "float r, float g, float b",
               "Sets the default fog color") {
    test::RecordConsoleCall("Graphics.Renderer.Fog.SetDefColor", numParams, params);
}
