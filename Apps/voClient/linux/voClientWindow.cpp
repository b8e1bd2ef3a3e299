/*
 * Keeps the one window pointer and pumps its events.
 */
#include "Apps/voClient/linux/voClientWindow.h"

voClientWindow* gWindow = nullptr;

void PumpMessageQueueProc() {
    if (gWindow)
        gWindow->ProcessEvents();
}
