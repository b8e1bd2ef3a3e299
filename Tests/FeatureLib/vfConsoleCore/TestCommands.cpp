/*
 * Turns console activity into text that tests can inspect, held in two process-wide lists. A
 * command handler passes its full name and parameters to RecordConsoleCall, which appends one
 * entry, while CapturePrint appends one printed line. Both lists grow until ClearConsoleCalls
 * empties them together, so entries from earlier commands stay visible until then.
 */
#include "TestCommands.h"

#include "CoreLib/stFormat.h"

// The library's command file is linked only through its anchor.
VF_CONSOLE_USE_FILE(TestLibrary)

namespace test {

// The function-local static is built on first use, so a call during static initialization also
// finds a live list.
std::vector<std::string>& ConsoleCalls() {
    static std::vector<std::string> calls;
    return calls;
}

std::vector<std::string>& PrintedLines() {
    static std::vector<std::string> lines;
    return lines;
}

void ClearConsoleCalls() {
    ConsoleCalls().clear();
    PrintedLines().clear();
}

void CapturePrint(const ST::string& line) {
    PrintedLines().push_back(line.to_std_string());
}

void RecordConsoleCall(const char* fullName, int32_t numParams, const vfConsoleCmdParam* params) {
    std::string call = std::string(fullName) + "(";
    for (int32_t i = 0; i < numParams; ++i) {
        if (i > 0)
            call += ",";
        // The prefix keeps the parameter type visible: a string "x" and an int 3 give "(s:x,i:3)",
        // while untyped text shows as "a:".
        const vfConsoleCmdParam& p = params[i];
        switch (p.GetType()) {
        case vfConsoleCmdParam::kInt:
            call += ST::format("i:{}", p.AsInt()).to_std_string();
            break;
        case vfConsoleCmdParam::kFloat:
            call += ST::format("f:{}", p.AsFloat()).to_std_string();
            break;
        case vfConsoleCmdParam::kBool:
            call += p.AsBool() ? "b:true" : "b:false";
            break;
        case vfConsoleCmdParam::kString:
            call += "s:" + p.AsString().to_std_string();
            break;
        case vfConsoleCmdParam::kAny:
            call += "a:" + p.AsString().to_std_string();
            break;
        case vfConsoleCmdParam::kChar:
            call += ST::format("c:{}", static_cast<char>(p.AsInt())).to_std_string();
            break;
        default:
            call += "?";
        }
    }
    ConsoleCalls().push_back(call + ")");
}

} // namespace test
