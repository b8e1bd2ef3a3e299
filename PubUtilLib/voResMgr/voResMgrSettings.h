// voResMgrSettings: the switches of the resource manager, and its logs.
//
// One settings object for the process, made on first Get and kept until
// exit. The client leaves every switch at its default; the page tools turn
// the page filters and the loading of every page at start-up off.
//
// voResMgrLog writes the manager's lines. "resources.log" takes a line of
// level 1 to 4 only while the logging level is at least that level, each
// level in its own colour; refusals of malformed page data are written
// whatever the level, in red, because a damaged file must never pass
// unnoticed. "readtimings.log" takes the read-timing lines.
#pragma once

#include "CoreLib/stFormat.h"
#include "CoreLib/stString.h"

#include <cstdint>

class voResMgrSettings {
public:
    static voResMgrSettings& Get();

    // VerifyPages drops out-of-date and corrupt pages / pages of a newer
    // format.
    bool GetFilterOlderPageVersions() const { return fFilterOlderPageVersions; }
    void SetFilterOlderPageVersions(bool on) { fFilterOlderPageVersions = on; }
    bool GetFilterNewerPageVersions() const { return fFilterNewerPageVersions; }
    void SetFilterNewerPageVersions(bool on) { fFilterNewerPageVersions = on; }

    // Lines of "resources.log" up to this level are written (0: none).
    uint8_t GetLoggingLevel() const { return fLoggingLevel; }
    void SetLoggingLevel(uint8_t level) { fLoggingLevel = level; }

    // A lookup of a key that a page does not hold gives a new key that is
    // registered nowhere.
    bool GetPassiveKeyRead() const { return fPassiveKeyRead; }
    void SetPassiveKeyRead(bool on) { fPassiveKeyRead = on; }

    // IInit registers every page file of the data folder.
    bool GetLoadPagesOnInit() const { return fLoadPagesOnInit; }
    void SetLoadPagesOnInit(bool on) { fLoadPagesOnInit = on; }

    // Back to the defaults above (tools and tests that change them).
    void Reset() { *this = voResMgrSettings(); }

private:
    voResMgrSettings() = default;

    bool fFilterOlderPageVersions = true;
    bool fFilterNewerPageVersions = true;
    uint8_t fLoggingLevel = 0;
    bool fPassiveKeyRead = false;
    bool fLoadPagesOnInit = true;
};

class voResMgrLog {
public:
    enum Level : uint8_t { kMain = 1, kSteps = 2, kReads = 3, kDetails = 4 };

    // Colour of the helper's and the temporary key-load lines.
    static constexpr uint32_t kKeyLoadColor = 0xFF80FF80;

    static bool IsLogging(uint8_t level) {
        return voResMgrSettings::Get().GetLoggingLevel() >= level;
    }

    // A line of the given level in that level's colour.
    template <typename... Args>
    static void Line(uint8_t level, const char* fmt, const Args&... args) {
        if (IsLogging(level))
            IWrite(IColor(level), ST::format(fmt, args...));
    }
    // A line of the given level in a colour of its own.
    template <typename... Args>
    static void ColorLine(uint8_t level, uint32_t color, const char* fmt, const Args&... args) {
        if (IsLogging(level))
            IWrite(color, ST::format(fmt, args...));
    }
    // Malformed page data: always written.
    template <typename... Args>
    static void Refuse(const char* fmt, const Args&... args) {
        IWrite(kRefuseColor, ST::format(fmt, args...));
    }
    // A line of "readtimings.log".
    static void ReadTiming(const ST::string& line);

private:
    static constexpr uint32_t kRefuseColor = 0xFFFF0000;
    static uint32_t IColor(uint8_t level);
    static void IWrite(uint32_t color, const ST::string& line);
};
