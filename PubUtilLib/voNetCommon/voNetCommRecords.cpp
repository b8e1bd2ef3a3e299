#include "voNetCommon/voNetCommRecords.h"

#include <algorithm>
#include <cstring>

namespace {

NetCommAccount gAccount;
std::vector<NetCommPlayer> gPlayers;
// The active player is remembered by id, so it survives the list growing
// or losing an element (creation, deletion) and is looked up again.
uint32_t gActivePlayerInt = 0;
NetCommAge gAge;
NetCommAge gStartupAge;

} // namespace

ST::string NetCommAge::SpawnPtName() const {
    // Written by code, not read from outside, but a raw copy may still hold
    // bytes that are not UTF-8: they must not throw here.
    return ST::string::from_utf8(spawnPtName, strnlen(spawnPtName, kSpawnPtNameSize - 1),
                                 ST::substitute_invalid);
}

void NetCommAge::SetSpawnPtName(const ST::string& name) {
    const std::string_view text(name.c_str(), name.size());
    const size_t bytes = ST::utf8_cut_length(text, kSpawnPtNameSize - 1);
    std::memset(spawnPtName, 0, sizeof(spawnPtName));
    std::memcpy(spawnPtName, text.data(), bytes);
}

NetCommAccount& NetCommGetAccount() {
    return gAccount;
}

NetCommAge& NetCommGetAge() {
    return gAge;
}

NetCommAge& NetCommGetStartupAge() {
    return gStartupAge;
}

const NetCommPlayer& NetCommGetPlayer() {
    static const NetCommPlayer kEmptyPlayer;
    if (gActivePlayerInt == 0)
        return kEmptyPlayer;
    const auto it = std::find_if(gPlayers.begin(), gPlayers.end(), [](const NetCommPlayer& p) {
        return p.playerInt == gActivePlayerInt;
    });
    return it == gPlayers.end() ? kEmptyPlayer : *it;
}

const std::vector<NetCommPlayer>& NetCommGetPlayerList() {
    return gPlayers;
}

void NetCommSetPlayerList(std::vector<NetCommPlayer> players) {
    gPlayers = std::move(players);
    gActivePlayerInt = 0;
}

void NetCommSetActivePlayerRecord(uint32_t playerInt) {
    const bool listed = std::any_of(gPlayers.begin(), gPlayers.end(), [&](const NetCommPlayer& p) {
        return p.playerInt == playerInt;
    });
    gActivePlayerInt = listed ? playerInt : 0;
}
