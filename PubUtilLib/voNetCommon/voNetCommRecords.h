// The comm layer's records: the logged-in account, its players, the active
// player and the current and start-up ages. One instance each for the
// process, empty at start; the comm layer's log-in, player and linking
// completions fill them on the pumping thread, and everything that asks
// "who am I, where am I" (the vault lookups, the game clients, the linking
// code) reads them there too. No locking: they are touched only on the
// thread that pumps the network transaction list.
#pragma once

#include "CoreLib/stString.h"
#include "vnEncryption/voCryptHash.h"
#include "vnUUID/voUUID.h"

#include <cstdint>
#include <vector>

struct NetCommAccount {
    voUUID accountUuid;
    ST::string accountName;
    ShaDigest accountNamePassHash{};
    uint32_t accountFlags = 0;
    uint32_t billingType = 0;
};

struct NetCommPlayer {
    uint32_t playerInt = 0; // 0: no player
    ST::string playerName;
    ST::string avatarDatasetName; // the avatar shape chosen at creation
    uint32_t explorer = 0;        // non-zero for an explorer
};

struct NetCommAge {
    static constexpr size_t kSpawnPtNameSize = 64;

    voUUID ageInstId;
    uint32_t ageVaultId = 0;
    ST::string ageDatasetName;               // the age's file name
    char spawnPtName[kSpawnPtNameSize] = {}; // zero-terminated

    ST::string SpawnPtName() const;
    // Cut to 63 bytes at a character boundary, so the zero always fits.
    void SetSpawnPtName(const ST::string& name);
};

// Records
NetCommAccount& NetCommGetAccount();
NetCommAge& NetCommGetAge();
NetCommAge& NetCommGetStartupAge();
// The active player, or an empty player (id 0) while none is active; never
// absent. The reference holds until the player list changes.
const NetCommPlayer& NetCommGetPlayer();
const std::vector<NetCommPlayer>& NetCommGetPlayerList();

// The player list as the log-in reply gives it, in the server's order; no
// player is active afterwards.
void NetCommSetPlayerList(std::vector<NetCommPlayer> players);
// Makes the listed player with this id active; 0, or an id not listed,
// leaves no player active. The request to the server is the comm layer's.
void NetCommSetActivePlayerRecord(uint32_t playerInt);
