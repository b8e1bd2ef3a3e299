// The groups Mouse, Tak (which has no commands) and Python. A program names
// the file with VF_CONSOLE_USE_FILE(MousePython).
#include "vfConsoleCore/vfConsoleCmd.h"

#include "vfPython/koMisc.h"
#include "voInputCore/voMouseDevice.h"

VF_CONSOLE_FILE(MousePython, kConsoleOrderMousePython)

VF_CONSOLE_GROUP(Mouse)

VF_CONSOLE_CMD(Mouse, Invert, "", "invert the mouse") {
    voMouseDevice::SetInverted(true);
}

VF_CONSOLE_CMD(Mouse, UnInvert, "", "un-invert the mouse") {
    voMouseDevice::SetInverted(false);
}

VF_CONSOLE_GROUP(Tak)

VF_CONSOLE_GROUP(Python)

// No range check: the script log compares levels, it does not index by them.
VF_CONSOLE_CMD(Python, SetLoggingLevel, "int level", "Set the python logging print level (1-4)") {
    koMisc::fPythonLoggingLevel = static_cast<uint32_t>(params[0].AsInt());
}
