// voClientUnifiedTime: the client's game clock against the calendar.
//
// The engine's timer counts system seconds from its own zero point; the
// server and the state records count calendar time. SetSysTime, called by
// the client once a frame (and by tests), records the frame's calendar start
// time and, the first time (while the offset is still 0), the offset between
// the two clocks: system seconds minus calendar seconds. A calendar time
// plus the offset is a game time; a game time minus the offset is the
// calendar time it stands for. Sending converts delivery times with it, the
// state records convert their time variables with it. Main thread only.
#pragma once

#include "voUnifiedTime/voUnifiedTime.h"

class voClientUnifiedTime : public voUnifiedTime {
public:
    // Records the frame start time, and fixes the offset on the first call.
    static void SetSysTime();
    static const voUnifiedTime& GetFrameStartTime() { return fFrameStartTime; }

    // The offset in seconds (system seconds minus calendar seconds); 0 until
    // SetSysTime fixed it. Setting 0 lets the next SetSysTime fix it again.
    static double GetSysTimeOffset() { return fSysTimeOffset; }
    static void SetSysTimeOffset(double seconds) { fSysTimeOffset = seconds; }

    // Conversions with the offset.
    static double ToGameTime(const voUnifiedTime& calendar) {
        return calendar.GetSecsDouble() + fSysTimeOffset;
    }
    static double ToCalendarSeconds(double gameTime) { return gameTime - fSysTimeOffset; }

    inline static double fSysTimeOffset = 0.0;

private:
    inline static voUnifiedTime fFrameStartTime;
};
