// The client's side of a test key exchange: the constants a client channel
// is built with for a peer that was given these KeyExchange constants.
// Header only, for the programs that already link the network layer.
#pragma once

#include "support/servers/KeyExchange.h"
#include "vnNetCli/voNetMsg.h"

#include <cstring>
#include <string>

namespace test {

inline NetDhConstants ClientDhConstants(const KeyExchange& kex) {
    NetDhConstants dh;
    dh.g = kex.g;
    std::memcpy(dh.n.data(), kex.n.data(), 64);
    const std::string x = kex.PublicValue();
    std::memcpy(dh.x.data(), x.data(), 64);
    return dh;
}

} // namespace test
