/*
 * Runs console lines and whole console files, prints help and completes half-typed names against
 * the command tree. RunCommand is the only path here to a handler: it resolves the command, asks
 * the filter, splits the arguments, converts them to the declared types and then makes the call.
 * ExecuteFile feeds it one line at a time and wraps its error text with the file name and line
 * number. The return value alone tells success, because fErrorMsg can be set on a true result and
 * is empty after a usage failure.
 */
#include "vfConsoleCore/vfConsoleEngine.h"

#include "vfConsoleCore/vfConsoleContext.h"
#include "vfConsoleCore/vfConsoleParser.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voFile/voEncryptedStream.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The completion cursors: the last group and the last command that
// FindPartialCmd offered. Process-wide, like the overlay's search state that
// drives them; only the main thread completes.
const vfConsoleCmdGroup* sLastGroupOffered = nullptr;
const vfConsoleCmd* sLastCmdOffered = nullptr;

// The part of a help text before its first line feed.
ST::string IFirstHelpLine(const ST::string& help) {
    // find gives a negative index when there is no feed, so the result must stay signed until it
    // is tested. A help text that begins with a feed yields an empty string.
    const ptrdiff_t feed = help.find('\n');
    return feed < 0 ? help : help.left(static_cast<size_t>(feed));
}

} // namespace

// ---------------------------------------------------------------------------
// Running lines

void vfConsoleEngine::DummyPrintFn(const ST::string&) {}

// A false result means that the text does not fit the type, and value is then left untouched;
// RunCommand answers it with the usage text.
bool vfConsoleEngine::IConvertArgument(const ST::string& argument, uint8_t type,
                                       vfConsoleCmdParam& value) {
    const char* text = argument.c_str();
    const char* const textEnd = text + argument.size();
    switch (type) {
    case vfConsoleCmd::kInt: {
        // The whole argument must be the number; strtol stops at a zero byte,
        // so one inside the argument makes it fail too.
        char* end = nullptr;
        const long number = std::strtol(text, &end, 10);
        // For "12abc" end stops at the 'a', short of textEnd, and the argument is refused; for
        // "abc" nothing is read and end stays at text.
        if (argument.empty() || end == text || end != textEnd)
            return false;
        value.SetInt(static_cast<int32_t>(number));
        return true;
    }
    case vfConsoleCmd::kFloat: {
        char* end = nullptr;
        // strtof also reads forms such as "1e3", "inf" and "nan", so a handler can be given a
        // value that is not finite.
        const float number = std::strtof(text, &end);
        if (argument.empty() || end == text || end != textEnd)
            return false;
        value.SetFloat(number);
        return true;
    }
    // This case refuses nothing. Text other than the four words is read as a number with its base
    // taken from the prefix: "0x10" is 16 and so true, while "0", "yes" and an empty argument give
    // 0 and so false.
    case vfConsoleCmd::kBool:
        if (argument.compare_i("t") == 0 || argument.compare_i("true") == 0)
            value.SetBool(true);
        else if (argument.compare_i("f") == 0 || argument.compare_i("false") == 0)
            value.SetBool(false);
        else
            value.SetBool(std::strtol(text, nullptr, 0) != 0);
        return true;
    case vfConsoleCmd::kString:
        value.SetString(argument);
        return true;
    case vfConsoleCmd::kAny:
        value.SetAny(argument);
        return true;
    case vfConsoleCmd::kChar:
        // No command takes a character; accept exactly one byte.
        if (argument.size() != 1)
            return false;
        value.SetChar(argument[0]);
        return true;
    default:
        return false;
    }
}

// Clears the error text because the explanation goes out through PrintFn instead. It returns false
// in every case, so that RunCommand can report and fail in one statement.
bool vfConsoleEngine::IUsageReport(const vfConsoleCmd* cmd, vfConsolePrintFunc PrintFn) {
    fErrorMsg = ST::string();
    PrintFn("Invalid parameters to command");
    PrintFn(ST::format("Usage: {}", cmd->GetSignature()));
    return false;
}

bool vfConsoleEngine::RunCommand(const ST::string& line, vfConsolePrintFunc PrintFn) {
    if (PrintFn == nullptr)
        PrintFn = DummyPrintFn;

    vfConsoleParser parser(line);
    // The parser keeps its place in the line, so the command must be taken off before
    // ParseArguments reads what follows it.
    vfConsoleCmd* cmd = parser.ParseCommand();
    if (cmd == nullptr) {
        fErrorMsg = "Invalid syntax: command not found";
        return false;
    }
    // Asked before the arguments are looked at, so a refused command shows neither syntax errors
    // nor its usage.
    if (fCmdFilter && !fCmdFilter(*cmd)) {
        fErrorMsg = kRefusedMsg;
        return false;
    }
    const std::optional<std::vector<ST::string>> arguments = parser.ParseArguments();
    if (!arguments) {
        fErrorMsg = ST::format("Invalid syntax: {}", parser.GetErrorMsg());
        return false;
    }

    const std::vector<uint8_t>& signature = cmd->GetSignatureEntries();
    std::vector<vfConsoleCmdParam> values;
    values.reserve(arguments->size());
    for (const ST::string& argument : *arguments) {
        // A variable that is found is passed on with the kind it is stored in. An unknown name
        // does not stop the line: the argument goes on as ordinary text with its '$', which a
        // string parameter accepts and an int parameter refuses.
        if (!argument.empty() && argument[0] == '$') {
            const vfConsoleContext& root = vfConsoleContext::fRootContext;
            const int32_t var = root.FindVar(argument.substr(1));
            if (var >= 0) {
                values.push_back(root.GetVarValue(static_cast<size_t>(var)));
                continue;
            }
            fErrorMsg = "Invalid console variable name";
        }

        // The type the next value takes: its signature entry ("..." takes
        // anything), or untyped text behind a trailing "...".
        const size_t index = values.size();
        uint8_t type;
        // A command without parameters refuses any argument. This test must also stay ahead of
        // signature.back(), which needs at least one entry.
        if (signature.empty())
            return IUsageReport(cmd, PrintFn);
        // With the signature "string who, ..." and the arguments a b c, a is converted as kString,
        // b meets the "..." entry and becomes kAny, and c lies past the end and becomes kAny
        // through back(). With "int n" alone, a second argument ends in the usage report.
        if (index < signature.size())
            type = signature[index] == vfConsoleCmd::kEtc ? uint8_t(vfConsoleCmd::kAny)
                                                          : signature[index];
        else if (signature.back() == vfConsoleCmd::kEtc)
            type = vfConsoleCmd::kAny;
        else
            return IUsageReport(cmd, PrintFn);

        vfConsoleCmdParam value;
        if (!IConvertArgument(argument, type, value))
            return IUsageReport(cmd, PrintFn);
        values.push_back(std::move(value));
    }

    // Fewer values than entries only when the first entry left over is
    // "void" or "...".
    if (values.size() < signature.size()) {
        // Given "int a, int b" and one value, the missing entry is kInt and the call is refused.
        // Given "string who, ..." and one value, it is kEtc and the handler runs with numParams 1,
        // so such a handler must check the count before it reads further values.
        const uint8_t missing = signature[values.size()];
        if (missing != vfConsoleCmd::kAny && missing != vfConsoleCmd::kEtc)
            return IUsageReport(cmd, PrintFn);
    }

    // The values live in a local vector, so the pointer is good only until the handler returns.
    // Handlers return nothing, hence a command that was called counts as run.
    cmd->GetHandler()(static_cast<int32_t>(values.size()), values.empty() ? nullptr : values.data(),
                      PrintFn);
    return true;
}

// ---------------------------------------------------------------------------
// Console files

bool vfConsoleEngine::ExecuteFile(const voFileName& fileName) {
    std::unique_ptr<crStream> stream = voEncryptedStream::OpenEncryptedFile(fileName);
    if (!stream) {
        // A missing file is no failure: start-up runs optional files.
        fErrorMsg = "Cannot open given file";
        // True also lets ParseDirectory in vfConsoleDirSrc go on to the next file, since it stops
        // at the first false.
        return true;
    }

    uint32_t lineNumber = 0;
    ST::string line;
    for (;;) {
        try {
            if (!stream->ReadLn(line, '#', '\n'))
                break;
        } catch (const ST::unicode_error& error) {
            // A line that is not UTF-8 fails like a line that does not run,
            // rather than ending the program from a data file.
            fLastErrorLine = ST::string();
            // ReadLn threw before the counter moved, so the failing line is one further: after two
            // good lines lineNumber is 2 and the message says 3.
            fErrorMsg = ST::format("Error in console file {}, command line {}: {}", fileName,
                                   lineNumber + 1, error.what());
            return false;
        }
        ++lineNumber;
        // Stored before the line runs, so that a failing line stays available afterwards; only a
        // file that runs to its end clears it.
        fLastErrorLine = line;
        if (!RunCommand(line, DummyPrintFn)) {
            // The old fErrorMsg, set by RunCommand, is formatted into the new text before the
            // assignment replaces it.
            fErrorMsg = ST::format("Error in console file {}, command line {}: {}", fileName,
                                   lineNumber, fErrorMsg);
            return false;
        }
    }
    fLastErrorLine = ST::string();
    return true;
}

// ---------------------------------------------------------------------------
// Help

bool vfConsoleEngine::PrintCmdHelp(const ST::string& name, vfConsolePrintFunc PrintFn) {
    if (PrintFn == nullptr)
        PrintFn = DummyPrintFn;

    vfConsoleParser parser(name);
    const vfConsoleParser::GroupAndName parsed = parser.ParseGroupAndName();
    const vfConsoleCmdGroup* group = parsed.fGroup;

    if (parsed.fName) {
        // Help needs the whole name, without regard to case; unlike completion it accepts no
        // prefix.
        const vfConsoleCmd* cmd = group->FindCommandNoCase(*parsed.fName);
        if (cmd == nullptr) {
            fErrorMsg = "Invalid syntax: command not found";
            return false;
        }
        PrintFn(ST::format("\nHelp for the command {}:", cmd->GetName()));
        PrintFn(ST::format("{}{}", kIndentMark, cmd->GetHelp()));
        PrintFn(ST::format("{}Usage: {}", kIndentMark, cmd->GetSignature()));
        return true;
    }

    if (group->GetParentGroup() == nullptr)
        PrintFn("Base commands and groups:");
    else
        PrintFn(ST::format("Group {}:", group->GetName()));
    PrintFn("  Subgroups:");
    for (const vfConsoleCmdGroup* sub = group->GetFirstSubGroup(); sub; sub = sub->GetNext())
        PrintFn(ST::format("    {}", sub->GetName()));
    PrintFn("  Commands:");
    for (const vfConsoleCmd* cmd = group->GetFirstCommand(); cmd; cmd = cmd->GetNext())
        PrintFn(ST::format("    {}: {}", cmd->GetName(), IFirstHelpLine(cmd->GetHelp())));
    return true;
}

// ---------------------------------------------------------------------------
// Completion

ST::string vfConsoleEngine::FindPartialCmd(const ST::string& line, bool findAgain,
                                           bool preserveParams) {
    // A repeat call must pass the line as first typed, not the completed text. The cursors point
    // into the lists of the group that line names, and the search resumes behind them.
    if (!findAgain) {
        sLastGroupOffered = nullptr;
        sLastCmdOffered = nullptr;
    }

    vfConsoleParser parser(line);
    const vfConsoleParser::GroupAndName parsed = parser.ParseGroupAndName();
    const vfConsoleCmdGroup* group = parsed.fGroup;

    ST::string result;
    // The base group is left out of the path, because its full name is "base" and not a prefix
    // that commands carry.
    if (group->GetParentGroup() != nullptr)
        result = group->GetFullName() + ".";

    if (parsed.fName) {
        // Sub-groups first; once they are used up, the commands.
        if (const vfConsoleCmdGroup* sub = group->FindSubGroupNoCase(
                *parsed.fName, vfConsoleCmdGroup::kFindPartial, sLastGroupOffered)) {
            sLastGroupOffered = sub;
            result += sub->GetName() + ".";
        } else if (const vfConsoleCmd* cmd = group->FindCommandNoCase(
                       *parsed.fName, vfConsoleCmdGroup::kFindPartial, sLastCmdOffered)) {
            sLastCmdOffered = cmd;
            result += cmd->GetName() + " ";
        } else {
            // The cursors stay on the last entries offered, so further repeats also return empty
            // until a call with findAgain false starts over.
            return ST::string();
        }
    }

    if (preserveParams)
        result += parser.GetRestOfLine();
    return result;
}

ST::string vfConsoleEngine::FindNestedPartialCmd(const ST::string& line, uint32_t numToSkip,
                                                 bool /*preserveParams*/) {
    // The whole line is a prefix of command names, so there are no typed
    // arguments to keep.
    uint32_t counter = numToSkip;
    // Keeps no cursor between calls: the caller raises numToSkip from 0 to step through the
    // matches. The prefix is compared with bare command names, so "Ec" can find Echo in Net.Voice
    // and return "Net.Voice.Echo ".
    const vfConsoleCmd* cmd =
        vfConsoleCmdGroup::GetBaseGroup()->FindNestedPartialCommand(line, &counter);
    return cmd ? cmd->GetFullName() + " " : ST::string();
}
