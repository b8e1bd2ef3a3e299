// Commands of every parameter shape the engine distinguishes, in the group
// Test (registered last: the default order).
#include "TestCommands.h"

VF_CONSOLE_FILE(TestShapes, kConsoleOrderDefault)

VF_CONSOLE_GROUP(Test)

VF_CONSOLE_CMD(Test, Etc, "float g, ...", "A number and any words") {
    test::RecordConsoleCall("Test.Etc", numParams, params);
}

VF_CONSOLE_CMD(Test, Void, "void", "One optional untyped value") {
    test::RecordConsoleCall("Test.Void", numParams, params);
}

VF_CONSOLE_CMD(Test, Words, "...", "Any words") {
    test::RecordConsoleCall("Test.Words", numParams, params);
}

VF_CONSOLE_CMD(Test, Multi, "string a, int b", "First line of help\nSecond line of help") {
    test::RecordConsoleCall("Test.Multi", numParams, params);
}

VF_CONSOLE_CMD(Test, Char, "char c", "One character") {
    test::RecordConsoleCall("Test.Char", numParams, params);
}

// A command and a sub-group of the same name: the group wins.
VF_CONSOLE_CMD(Test, Sub, "", "Hidden by the group Sub") {
    test::RecordConsoleCall("Test.Sub", numParams, params);
}

VF_CONSOLE_SUBGROUP(Test, Sub)

VF_CONSOLE_CMD(Test_Sub, Run, "", "Runs") {
    test::RecordConsoleCall("Test.Sub.Run", numParams, params);
}
