// vfConsoleEngine: runs console command lines and console files.
//
// A line names a command of the registry (vfConsoleCmd) by its dotted path,
// without regard to ASCII case, and gives its arguments; the engine converts
// them to the command's declared parameter types, checks their number and
// calls the handler, or reports why not. It also prints help for commands
// and groups and computes the Tab completions of the console overlay.
//
// An engine holds only its last error text and the line of a console file
// being run; the command tree is process-wide. Failures are results and
// error texts (parameter errors are printed through the caller's print
// function); nothing is thrown and nothing is logged. One thread uses an
// engine at a time, and the completion cursors are process-wide: only the
// main thread completes.
#pragma once

#include "vfConsoleCore/vfConsoleCmd.h"

#include "CoreLib/voFileName.h"

#include <cstdint>

class vfConsoleEngine {
public:
    // Help lines that begin with this mark are shown indented.
    static constexpr char kIndentMark[] = "\\i";
    // Decides whether a command may run: lines that do not come from the
    // player or the init folder (age files, GUI handlers, scripts) run
    // under a filter that keeps the account and key-binding commands out.
    using CmdFilter = bool (*)(const vfConsoleCmd& cmd);
    // The error text of a command that the filter refused.
    static constexpr char kRefusedMsg[] = "Command not allowed here";

    vfConsoleEngine() = default;

    // Running. True when the command's handler was called.
    bool RunCommand(const ST::string& line, vfConsolePrintFunc PrintFn);
    // Runs a console file line by line (plain or in the encrypted-stream
    // format); false when a line failed, true otherwise, also when the
    // file cannot be opened.
    bool ExecuteFile(const voFileName& fileName);
    // Discards what it is given: the print function of console files.
    static void DummyPrintFn(const ST::string& line);

    // Help for the command or group that name names (the base group when
    // empty).
    bool PrintCmdHelp(const ST::string& name, vfConsolePrintFunc PrintFn);

    // Completion. FindPartialCmd offers, one call after the other while
    // findAgain is true, the sub-groups and then the commands of the typed
    // group that begin with the typed name; FindNestedPartialCmd offers the
    // numToSkip-th command of the whole tree that begins with the line. The
    // typed arguments follow the completion when preserveParams is true.
    ST::string FindPartialCmd(const ST::string& line, bool findAgain = false,
                              bool preserveParams = false);
    ST::string FindNestedPartialCmd(const ST::string& line, uint32_t numToSkip,
                                    bool preserveParams = false);

    // The filter that RunCommand (and so ExecuteFile) applies, or null for
    // none; a refused command fails with kRefusedMsg before its arguments
    // are looked at. The caller sets it around the lines it runs.
    void SetCmdFilter(CmdFilter filter) { fCmdFilter = filter; }
    CmdFilter GetCmdFilter() const { return fCmdFilter; }

    // State.
    ST::string GetErrorMsg() const { return fErrorMsg; }
    ST::string GetLastErrorLine() const { return fLastErrorLine; }
    // For the overlay's usage hint, which parses lines on the engine's behalf.
    void SetErrorMsg(const ST::string& message) { fErrorMsg = message; }

private:
    // Converts one argument to the parameter type; false when it does not
    // convert.
    static bool IConvertArgument(const ST::string& argument, uint8_t type,
                                 vfConsoleCmdParam& value);
    bool IUsageReport(const vfConsoleCmd* cmd, vfConsolePrintFunc PrintFn);

    ST::string fErrorMsg;      // the last error text
    ST::string fLastErrorLine; // the console-file line being run, or that failed
    CmdFilter fCmdFilter = nullptr;
};
