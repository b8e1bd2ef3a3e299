// Lookups of well-known nodes in the client's copy of the vault: the local
// player's node and folders, the current age's node and age info, owned
// and visitable age links, chronicle entries, and four yes/no tests built
// on them.
//
// The player is the comm layer's active player, the age its current age.
// Every lookup searches only the local node table, again on every call:
// it sends nothing, never waits or logs, and answers an empty reference (or
// false) whenever a node it needs is not downloaded. Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "voVault/voRelVaultNode.h"

#include <cstdint>

class voAgeInfoStruct;
class voAgeLinkStruct;
class voSpawnPointInfo;
class voUUID;

crRef<RelVaultNode> VaultGetPlayerNode();
crRef<RelVaultNode> VaultGetAgeNode();
crRef<RelVaultNode> VaultGetAgeInfoNode();

// Direct children of the player node
crRef<RelVaultNode> VaultGetPlayerInfoNode();
crRef<RelVaultNode> VaultGetAvatarOutfitFolder();
crRef<RelVaultNode> VaultGetAvatarClosetFolder();
crRef<RelVaultNode> VaultGetAgesIOwnFolder();
crRef<RelVaultNode> VaultGetAgesICanVisitFolder();
crRef<RelVaultNode> VaultGetPlayerInboxFolder();
crRef<RelVaultNode> VaultGetSystemNode();
// A direct child of the system node
crRef<RelVaultNode> VaultGetGlobalInbox();
// Direct children of the current age's age info: the players who own it
// and the players who may visit it.
crRef<RelVaultNode> VaultGetAgeAgeOwnersFolder();
crRef<RelVaultNode> VaultGetAgeCanVisitFolder();

// The age link of the owned (visitable) age the record describes: by file
// name and instance together when it carries both (a nil instance counts as
// none), by either one alone, or the first when it carries neither. File
// names compare exactly.
crRef<RelVaultNode> VaultGetOwnedAgeLink(const voAgeInfoStruct* info);
crRef<RelVaultNode> VaultGetVisitAgeLink(const voAgeInfoStruct* info);
// True when the owned link and its age info were both found; then the age
// info part of the link record is filled from the age info node. On false
// the record is not touched.
bool VaultGetOwnedAgeLink(const voAgeInfoStruct* info, voAgeLinkStruct* link);
// Adds the spawn point to the link of the owned instance (the link node is
// saved with the other changed nodes); nothing without such a link, or when
// the point lacks a name or a title.
void VaultAddOwnedAgeSpawnPoint(const voUUID& ageInstId, const voSpawnPointInfo& point);

// The chronicle entry of that name (anywhere below the chronicle folder),
// of that type unless the type is negative.
crRef<RelVaultNode> VaultFindChronicleEntry(const ST::string& entryName, int32_t entryType = -1);

bool VaultAmIgnoringPlayer(uint32_t playerId);
bool VaultAmInMyPersonalAge();
bool VaultAmInMyNeighborhoodAge();
// True when any of the player's owned instances of the current age's file
// is the current instance.
bool VaultAmOwnerOfCurrentAge();
