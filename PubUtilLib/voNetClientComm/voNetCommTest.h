// For tests only: the comm layer's network-error flag, which decides
// whether a waiting connect gives up.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>

bool NetCommTestNetErrorFlag();
void NetCommTestClearNetErrorFlag();

// Hands a buffer to the comm layer's propagated-buffer callback, as the game
// connection would, without a connection.
void NetCommTestRecvBuffer(uint32_t type, uint32_t bytes, const uint8_t data[]);

// The auth and file server addresses NetCommConnect last took from the
// gatekeeper (empty when its request failed).
ST::string NetCommTestGateKeeperAuthAddress();
ST::string NetCommTestGateKeeperFileAddress();
