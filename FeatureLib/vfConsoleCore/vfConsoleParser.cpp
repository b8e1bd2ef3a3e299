#include "vfConsoleCore/vfConsoleParser.h"

#include <cctype>
#include <cstring>

// ---------------------------------------------------------------------------
// vfConsoleTokenizer

void vfConsoleTokenizer::ISkipWhiteSpace() {
    while (fPos < fEnd && std::isspace(static_cast<unsigned char>(fLine[fPos])))
        ++fPos;
}

ST::string vfConsoleTokenizer::IReadUpTo(const char* separators) {
    const size_t start = fPos;
    // memchr rather than strchr: a zero byte in the line is no separator.
    while (fPos < fEnd && std::memchr(separators, fLine[fPos], std::strlen(separators)) == nullptr)
        ++fPos;
    // The line is UTF-8 and the cut falls on an ASCII byte (or the end), so
    // the part is UTF-8 too.
    ST::string part(fLine.data() + start, fPos - start, ST::assume_valid);
    if (fPos < fEnd) {
        const char separator = fLine[fPos];
        while (fPos < fEnd && fLine[fPos] == separator)
            ++fPos;
    }
    return part;
}

std::optional<ST::string> vfConsoleTokenizer::NextNamePart() {
    ISkipWhiteSpace();
    if (fPos >= fEnd) {
        fErrorMsg = ST::string();
        return std::nullopt;
    }
    return IReadUpTo(kTokenGrpSeps);
}

std::optional<ST::string> vfConsoleTokenizer::NextArgument() {
    ISkipWhiteSpace();
    if (fPos >= fEnd)
        return std::nullopt;
    const char first = fLine[fPos];
    if (first == '"' || first == '\'') {
        const size_t close = fLine.find(first, fPos + 1);
        if (close == std::string_view::npos || close >= fEnd) {
            fErrorMsg = "unterminated quoted parameter";
            return std::nullopt;
        }
        ST::string text(fLine.data() + fPos + 1, close - fPos - 1, ST::assume_valid);
        fPos = close + 1; // no separator is consumed after a quote
        return text;
    }
    return IReadUpTo(kTokenSeparators);
}

ST::string vfConsoleTokenizer::GetRest() const {
    return ST::string(fLine.data() + fPos, fEnd - fPos, ST::assume_valid);
}

// ---------------------------------------------------------------------------
// vfConsoleParser

vfConsoleParser::GroupAndName vfConsoleParser::ParseGroupAndName() {
    GroupAndName result{vfConsoleCmdGroup::GetBaseGroup(), std::nullopt};
    while (std::optional<ST::string> part = fTokenizer.NextNamePart()) {
        vfConsoleCmdGroup* sub = result.fGroup->FindSubGroupNoCase(*part);
        if (sub == nullptr) {
            result.fName = std::move(part);
            break;
        }
        result.fGroup = sub;
    }
    return result;
}

vfConsoleCmd* vfConsoleParser::ParseCommand() {
    const GroupAndName parsed = ParseGroupAndName();
    if (!parsed.fName)
        return nullptr;
    return parsed.fGroup->FindCommandNoCase(*parsed.fName);
}

std::vector<ST::string> vfConsoleParser::ParseUnknownCommandName() {
    std::vector<ST::string> parts;
    while (std::optional<ST::string> part = fTokenizer.NextNamePart()) {
        parts.push_back(std::move(*part));
        const char separator = fTokenizer.PrevChar();
        if (separator != '.' && separator != '_')
            break;
    }
    return parts;
}

std::optional<std::vector<ST::string>> vfConsoleParser::ParseArguments() {
    std::vector<ST::string> arguments;
    while (std::optional<ST::string> argument = fTokenizer.NextArgument())
        arguments.push_back(std::move(*argument));
    if (!fTokenizer.GetErrorMsg().empty())
        return std::nullopt;
    return arguments;
}
