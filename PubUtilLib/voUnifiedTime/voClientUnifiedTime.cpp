/*
 * Stamps the frame's calendar time, then derives the clock offset from that stamp.
 */
#include "voUnifiedTime/voClientUnifiedTime.h"

#include "vnTimer/crTimer.h"

void voClientUnifiedTime::SetSysTime() {
    fFrameStartTime.ToCurrentTime();
    if (fSysTimeOffset == 0.0)
        fSysTimeOffset = crTimer::GetSysSeconds() - fFrameStartTime.GetSecsDouble();
}
