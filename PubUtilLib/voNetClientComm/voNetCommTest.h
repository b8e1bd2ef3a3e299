// For tests only: the comm layer's network-error flag, which decides
// whether a waiting connect gives up.
#pragma once

bool NetCommTestNetErrorFlag();
void NetCommTestClearNetErrorFlag();
