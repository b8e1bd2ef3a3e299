// The syntax of a console command line.
//
// vfConsoleTokenizer scans one line in place: first the name parts (groups,
// then the command's name), then the arguments. vfConsoleParser resolves the
// name parts against the command tree and collects the arguments. Both work
// on the caller's line, which must outlive them; neither keeps state between
// lines.
//
// Name parts end at any of kTokenGrpSeps, arguments at any of
// kTokenSeparators; the run of that same separator character after a part
// is consumed, so "Net..Voice" gives two parts while "Net.,Voice" gives an
// empty one between them. Arguments may be quoted with '"' or '\'', without
// escapes. There is no comment syntax inside a line.
#pragma once

#include "vfConsoleCore/vfConsoleCmd.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

class vfConsoleTokenizer {
public:
    static constexpr char kTokenGrpSeps[] = " =\r\n._\t,";
    static constexpr char kTokenSeparators[] = " =\r\n\t,";

    explicit vfConsoleTokenizer(const ST::string& line) : fLine(line.view()), fEnd(fLine.size()) {}
    vfConsoleTokenizer(ST::string&&) = delete; // the line is not copied

    // The next part of the command's path; nothing at the end of the line.
    std::optional<ST::string> NextNamePart();
    // The next argument; nothing at the end of the line, or after an
    // unterminated quote (GetErrorMsg then says so).
    std::optional<ST::string> NextArgument();

    const ST::string& GetErrorMsg() const { return fErrorMsg; }
    // The byte just before the next unread one (0 at the start): after a
    // name part, the separator that ended it.
    char PrevChar() const { return fPos > 0 ? fLine[fPos - 1] : '\0'; }
    // The text from the next unread byte to the end of the line.
    ST::string GetRest() const;

private:
    void ISkipWhiteSpace();
    // The text up to the first of separators, consuming the run of that
    // separator character behind it.
    ST::string IReadUpTo(const char* separators);

    std::string_view fLine;
    size_t fPos = 0;      // next unread byte
    size_t fEnd;          // end of the line
    ST::string fErrorMsg; // empty unless an argument was malformed
};

class vfConsoleParser {
public:
    struct GroupAndName {
        vfConsoleCmdGroup* fGroup;       // the deepest group the parts named
        std::optional<ST::string> fName; // the first part naming no sub-group
    };

    explicit vfConsoleParser(const ST::string& line) : fTokenizer(line) {}
    vfConsoleParser(ST::string&&) = delete;

    // Parsing, in this order on one parser.
    // Sub-groups win over commands of the same name.
    GroupAndName ParseGroupAndName();
    // The command the line names (exact name, A-Z folded), or null.
    vfConsoleCmd* ParseCommand();
    // The parts of a name no command tree knows: parts joined by "." or
    // "_" (a blank or "=" ends the name); empty when the line has none.
    std::vector<ST::string> ParseUnknownCommandName();
    // Every remaining argument; nothing when an argument is malformed.
    std::optional<std::vector<ST::string>> ParseArguments();

    ST::string GetErrorMsg() const { return fTokenizer.GetErrorMsg(); }
    ST::string GetRestOfLine() const { return fTokenizer.GetRest(); }

private:
    vfConsoleTokenizer fTokenizer;
};
