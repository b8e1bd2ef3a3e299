// The current age's own part of the vault: its devices and sub-ages
// folders, the links to its sub-ages and to child ages (found, or created
// through the init-age chain of voVaultAges), its named devices and the
// devices' inboxes.
//
// Lookups search the local table only and give an empty reference when
// nothing is held. Device callbacks run exactly once: at once when the
// answer is known locally, else inside the transaction pump. The device
// inbox table (device name to inbox name) is kept in memory only, across
// age changes, until the vault's shutdown. Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnAsyncCore/voNetError.h"
#include "vnUUID/voUUID.h"
#include "voVault/voRelVaultNode.h"

#include <cstdint>
#include <functional>

class voAgeInfoStruct;
class voAgeLinkStruct;

using FVaultAgeNodeCallback = std::function<void(ENetError result, crRef<RelVaultNode> node)>;

crRef<RelVaultNode> VaultGetAgeDevicesFolder();
crRef<RelVaultNode> VaultGetAgeSubAgesFolder();

// The link of the sub-age with the record's file name (the instance plays
// no part).
crRef<RelVaultNode> VaultGetSubAgeLink(const voAgeInfoStruct* info);
crRef<RelVaultNode> VaultFindAgeSubAgeLink(const voAgeInfoStruct* info);

// True when the link exists and the record was filled from it; false when
// the creation chain has started (it posts kRegisteredSubAgeLink once the
// link node exists, and hangs it into the sub-ages folder of the age the
// client is in then).
bool VaultAgeFindOrCreateSubAgeLink(const voAgeInfoStruct* info, voAgeLinkStruct* link,
                                    const voUUID& parentAgeInstId);

// What VaultAgeFindOrCreateChildAgeLink did.
enum VaultChildAgeLinkResult : uint8_t {
    kVaultChildAgeLinkFailed = 0,   // neither found nor started
    kVaultChildAgeLinkCreating = 1, // the creation chain has started
    kVaultChildAgeLinkFound = 2,    // the record holds the existing link
};
// The parent is the owned age of that file name, or the current age when
// the player owns none. 0 as well when the age info found has no age link
// above it.
uint8_t VaultAgeFindOrCreateChildAgeLink(const ST::string& parentAgeFilename,
                                         const voAgeInfoStruct* info, voAgeLinkStruct* link);

// Devices: text notes below the devices folder, by title.
bool VaultAgeHasDevice(const ST::string& deviceName);
crRef<RelVaultNode> VaultAgeGetDevice(const ST::string& deviceName);
void VaultAgeAddDevice(const ST::string& deviceName, FVaultAgeNodeCallback callback);
void VaultAgeRemoveDevice(const ST::string& deviceName);

// The inbox "DevInbox" lives below its device, any other below the global
// inbox; only "DevInbox" is ever created.
void VaultAgeSetDeviceInbox(const ST::string& deviceName, const ST::string& inboxName,
                            FVaultAgeNodeCallback callback);
crRef<RelVaultNode> VaultAgeGetDeviceInbox(const ST::string& deviceName);
// Empties the device inbox table; the vault's shutdown does.
void VaultClearDeviceInboxes();
