/*
 * Picks a line's colour from its level and adds it to its log; the level is tested in the header's
 * templates, and ReadTiming tests nothing itself.
 */
#include "voResMgr/voResMgrLog.h"

#include "voStatusLog/voStatusLog.h"

uint32_t voResMgrLog::IColor(uint8_t level) {
    switch (level) {
    case kMain:
        return 0xFFFFFFFF;
    case kReads:
        return 0xFFFFFF80;
    default: // levels 2 and 4
        return 0xFF8080FF;
    }
}

void voResMgrLog::IWrite(uint32_t color, const ST::string& line) {
    voStatusLog::IFindLog("resources.log")->AddLine(color, line);
}

void voResMgrLog::ReadTiming(const ST::string& line) {
    voStatusLog::IFindLog("readtimings.log")->AddLine(voStatusLog::kWhite, line);
}
