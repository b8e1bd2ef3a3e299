// Registering ages with the player: making an age instance one the player
// owns or may visit, undoing that, and making an owned age public or not.
//
// A registration asks the auth server to initialise the age's vault, fetches
// its age info, creates an age-link node and hangs it into the player's
// folder, the age info under the link and the player under the age's owners
// (visitors); the link keeps the record's spawn point. How it ended goes out
// as a vault notification message (voVaultNotifyMsg) to every receiver
// registered for that class, with the link's id under kAgeLinkNode or the
// age file name under kAgeFilename. Main thread only: every callback runs
// inside the transaction pump.
#pragma once

#include "vnAsyncCore/voNetError.h"
#include "vnUUID/voUUID.h"
#include "voVault/voRelVaultNode.h"

#include <cstdint>
#include <functional>
#include <optional>

class voAgeInfoStruct;
class voAgeLinkStruct;

using FVaultInitAgeCallback =
    std::function<void(ENetError result, uint32_t ageVaultId, uint32_t ageInfoVaultId)>;

// Asks the server for the vault of the age instance the record describes
// (its fields as they stand, whatever its has-flags say). The callback, when
// given, runs once with the reply.
void VaultInitAge(const voAgeInfoStruct* info, const voUUID& parentAgeInstId,
                  FVaultInitAgeCallback callback);

// The age-link chain every registration without waiting starts: the init
// request, the age info's download, the creation of an age-link node, then
// `created` with the new link's id and the age info's. A failing step
// writes its line to the vault log and ends the chain; the chain links
// nothing itself. The tag names the download in the log.
struct VaultAgeLinkChainLines {
    const char* tag;
    const char* initFailed;
    const char* downloadFailed;
    const char* createFailed;
};
using FVaultAgeLinkCreated =
    std::function<void(ENetError result, uint32_t linkId, uint32_t ageInfoVaultId)>;
void VaultCreateAgeLink(const voAgeInfoStruct* info, const voUUID& parentAgeInstId,
                        const VaultAgeLinkChainLines& lines, FVaultAgeLinkCreated created);

// Blocking: waits for every request it sends, pumping the network. Posts
// kRegisteredOwnedAge in every case; true when it ended with success.
bool VaultRegisterOwnedAgeAndWait(const voAgeLinkStruct* link);
// Chains of callbacks: they post only once the link node exists. An age
// registered already, or a missing ages-I-own folder, posts nothing.
void VaultRegisterOwnedAge(const voAgeLinkStruct* link);
void VaultRegisterVisitAge(const voAgeLinkStruct* link);
// The same for a visit that another player grants (a visit note): with a
// grantor, the link is made only when the age's owners, as the chain's
// download brings them, hold that player; otherwise one line in the vault
// log ends the chain and nothing is linked or posted.
void VaultRegisterVisitAgeFrom(const voAgeLinkStruct* link, std::optional<uint32_t> grantorId);

// Whether the player with that id (a player-info node's UInt32_1) is in the
// owners list (kAgeOwnersFolder) directly below the age-info node, as the
// table holds it. Player id 0 is nobody.
bool VaultAgeInfoHasOwner(const RelVaultNode& ageInfo, uint32_t playerId);

// Remove the player's references at once, without waiting, and post the
// unregistration (link id 0 when the age was not registered).
bool VaultUnregisterOwnedAge(const voAgeInfoStruct* info);
void VaultUnregisterVisitAge(const voAgeInfoStruct* info);

// Tells the server (no reply awaited) and posts kPublicAgeCreated or
// kPublicAgeRemoved with the age file name. Without an auth connection
// nothing is sent, the notification carries kNetErrRemoteShutdown and the
// result is false.
bool VaultSetAgePublic(RelVaultNode* ageInfoNode, bool makePublic);
// The same for the owned age the record describes, when its link and age
// info are held; true in every case.
bool VaultSetOwnedAgePublic(const voAgeInfoStruct* info, bool makePublic);

// Posts one vault notification with an integer argument under argId.
void VaultPostNotify(uint16_t type, ENetError result, uint16_t argId, int32_t value);
