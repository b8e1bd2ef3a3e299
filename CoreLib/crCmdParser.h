// Command-line parsing over a table of argument definitions.
#pragma once

#include "CoreLib/stString.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// Flags of a definition: one value from each group, OR'ed together.
enum CmdArg : uint32_t {
    kCmdArgFlagged = 0x0,  // a named option: "-name", "/name"
    kCmdArgOptional = 0x1, // an optional positional argument
    kCmdArgRequired = 0x2, // a required positional argument
    kCmdArgMask = 0xF,
};

enum CmdType : uint32_t {
    kCmdTypeBool = 0x00,
    kCmdTypeInt = 0x10,
    kCmdTypeUint = 0x20,
    kCmdTypeFloat = 0x30,
    kCmdTypeString = 0x40,
    kCmdTypeMask = 0xF0,
};

enum CmdBool : uint32_t {
    kCmdBoolSet = 0x000,   // the option sets the value to true
    kCmdBoolUnset = 0x100, // the value is true by default; the option clears it
    kCmdBoolMask = 0xF00,
};

enum CmdCase : uint32_t {
    kCmdCaseSensitive = 0x10000000, // match the name with case (default: ASCII case ignored)
};

enum CmdError {
    kCmdErrorSuccess,
    kCmdErrorInvalidArg,
    kCmdErrorInvalidValue,
    kCmdErrorTooFewArgs,
    kCmdErrorTooManyArgs,
    kNumCmdErrors
};

// The flag groups are separate enumerations; combining two of them gives the
// plain flags word (without the deprecated enum-to-enum arithmetic).
template <class E>
concept crCmdFlagEnum = std::same_as<E, CmdArg> || std::same_as<E, CmdType> ||
    std::same_as<E, CmdBool> || std::same_as<E, CmdCase>;

template <crCmdFlagEnum A, crCmdFlagEnum B>
constexpr uint32_t operator|(A a, B b) {
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b);
}

// One row of a program's argument table.
struct voCmdArgDef {
    uint32_t flags;  // CmdArg | CmdType | CmdBool | CmdCase
    ST::string name; // the option's name, or a display name for a positional argument
    size_t id;       // how the program asks for the value
};

// The parser's record of one definition: its value (the default until the
// command line gives one) and whether the command line gave it.
struct voCmdArgData {
    voCmdArgDef def;
    union {
        bool boolVal;
        int32_t intVal;
        uint32_t uintVal;
        float floatVal;
    } val;             // by the definition's type; a string value lives in buffer
    ST::string buffer; // the value of a string argument
    size_t nameChars;  // length of def.name in bytes
    bool isSpecified;
};

// Where parsing stands between two command-line words.
struct voCmdTokenState {
    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t fPendingIndex = kNone; // argument whose value is the next word
    size_t fUnflaggedIndex = 0;   // positional arguments filled so far
};

// The parser's tables and the matching rules. Parsing never throws or stops
// the program: a problem is recorded in the error, the last one winning
// (except that a surplus positional word does not replace an earlier error).
// An unknown option takes the next free positional argument; with none free
// it is passed over, so the options after it still count. A surplus plain
// word ends the parse.
class voCmdParserImpl {
public:
    voCmdParserImpl(const voCmdArgDef* defs, size_t count);

    bool Parse(const std::vector<ST::string>& args);

    const ST::string& GetProgramName() const { return fProgramName; }
    CmdError GetError() const { return fError; }

    // Look-ups: null when no definition has that identifier or name. Names
    // compare in full, ignoring ASCII case unless the definition asks for it.
    const voCmdArgData* FindArgById(size_t id) const;
    const voCmdArgData* FindArgByName(const ST::string& name) const;

private:
    bool IProcessOptionWord(const ST::string& word, voCmdTokenState& state);
    size_t IFindFlagged(std::string_view token) const;
    void IStoreValue(size_t index, std::string_view value);

    ST::string fProgramName;
    std::vector<voCmdArgData> fArgArray; // one record per definition, in table order
    std::vector<size_t> fLookupArray;    // fArgArray index by identifier (kNone: none)
    std::vector<size_t> fUnflaggedArray; // positional arguments, required ones first
    size_t fRequiredCount = 0;           // required positional arguments
    CmdError fError = kCmdErrorSuccess;  // last error recorded
};

// voCmdParser: what programs use. Built over the program's table; Parse takes
// the words of the command line, the first being the program name; the Get
// functions give each argument's value (its default when not given).
class voCmdParser {
public:
    voCmdParser(const voCmdArgDef* defs, size_t count);
    virtual ~voCmdParser();

    void Initialize(const voCmdArgDef* defs, size_t count);

    // Parsing: true when no error was recorded.
    bool Parse(const std::vector<ST::string>& args);
    ST::string GetProgramName() const;
    CmdError GetError() const;

    // Values by identifier. A missing identifier or a type other than the
    // one asked for gives false, 0 or the empty string.
    bool GetBool(size_t id) const;
    int32_t GetInt(size_t id) const;
    uint32_t GetUint(size_t id) const;
    float GetFloat(size_t id) const;
    ST::string GetString(size_t id) const;
    bool IsSpecified(size_t id) const;

    // The same by name.
    bool GetBool(const ST::string& name) const;
    int32_t GetInt(const ST::string& name) const;
    uint32_t GetUint(const ST::string& name) const;
    float GetFloat(const ST::string& name) const;
    ST::string GetString(const ST::string& name) const;
    bool IsSpecified(const ST::string& name) const;

    const voCmdParserImpl* GetImpl() const { return fParser.get(); }

private:
    std::unique_ptr<voCmdParserImpl> fParser; // never null
};
