// voResMgrLog: the resource manager's lines in "resources.log" and
// "readtimings.log".
//
// A line of level 1 to 4 goes to "resources.log" only while the settings'
// logging level is at least that level (at the default level 0 the manager
// writes nothing), each level in its own colour: 1 the main steps
// (initialisation, shutdown, page-ins, held ages), 2 the steps of a page-in
// and temporary key loads, 3 object reads and read errors, 4 the details of
// each read. Malformed page data is not logged here: it is refused through
// voStatusLog::RefuseRecord, the one "record dropped" line of every reader.
// "readtimings.log" takes the read-timing lines, written only while read
// timing is on.
#pragma once

#include "CoreLib/stFormat.h"
#include "CoreLib/stString.h"
#include "voResMgr/voResMgrSettings.h"

#include <cstdint>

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
    // A line of "readtimings.log".
    static void ReadTiming(const ST::string& line);

private:
    static uint32_t IColor(uint8_t level);
    static void IWrite(uint32_t color, const ST::string& line);
};
