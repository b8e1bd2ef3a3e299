// voFileName: the path type of the engine.
//
// A value type around one UTF-8 string. Data files and manifests name paths
// with either the slash or the backslash, so every splitting helper accepts
// both; nothing here touches the file system. All helpers return new values
// and leave the name itself unchanged.
#pragma once

#include "CoreLib/stFormat.h"
#include "CoreLib/stString.h"

#include <cstddef>
#include <string>

class voFileName {
public:
    // Construction. A null C string gives the empty name.
    voFileName() = default;
    voFileName(const char* name) : fName(name) {}
    voFileName(const ST::string& name) : fName(name) {}
    voFileName(const voFileName&) = default;
    voFileName(voFileName&&) = default;
    voFileName& operator=(const voFileName&) = default;
    voFileName& operator=(voFileName&&) = default;

    // The name itself.
    bool IsValid() const { return !fName.empty(); }
    size_t GetSize() const { return fName.size(); }
    const ST::string& AsString() const { return fName; }
    std::wstring WideString() const { return fName.to_wchar(); }

    voFileName& operator+=(const char* text) {
        fName += text;
        return *this;
    }
    voFileName& operator+=(const ST::string& text) {
        fName += text;
        return *this;
    }

    bool operator==(const voFileName& other) const { return fName == other.fName; }

    // Splitting. The last separator is the last slash, or the last backslash
    // when the name has no slash.
    ST::string GetFileName() const;      // last component ("a/b/" gives "b")
    ST::string GetFileExt() const;       // text after the last '.', without it
    ST::string GetFileNameNoExt() const; // last component without extension
    voFileName StripFileName() const;    // directory part, separator dropped
    voFileName StripFileExt() const;     // whole name without extension

    // Every slash and backslash becomes the given separator.
    voFileName Normalize(char separator = '/') const;

    // Whether the name, taken relative to the folder it is looked up in,
    // stays inside that folder: not empty, no leading separator, no drive
    // letter ("C:"), and no ".." component between separators of either
    // kind. Names from pages, messages and scripts are checked with it
    // before they become paths.
    bool StaysInsideFolder() const;

    // Joining, left to right; exactly one separator ends up at each seam
    // unless the left part ends with one and the right part has none.
    static voFileName Join(const voFileName& a, const voFileName& b);
    static voFileName Join(const voFileName& a, const voFileName& b, const voFileName& c);
    static voFileName Join(const voFileName& a, const voFileName& b, const voFileName& c,
                           const voFileName& d);

    // Ordering for tables that ignore case: bytes compared after folding
    // A-Z to a-z; a prefix sorts before the longer name.
    struct less_i {
        bool operator()(const voFileName& a, const voFileName& b) const;
    };

private:
    ST::string fName;
};

// Lets ST::format("{}", name) print the path.
inline void format_type(const ST::format_spec& spec, ST::format_writer& out,
                        const voFileName& value) {
    ST::format_string(spec, out, value.AsString().c_str(), value.GetSize());
}
