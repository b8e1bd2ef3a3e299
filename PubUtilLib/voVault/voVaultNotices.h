// What the vault client does with the auth server's change notices, and
// the cull that drops nodes no manager node roots any more.
//
// VaultInitialize installs the four handlers on the auth connection and
// VaultDestroy removes them. A notice naming a node the client does not
// hold changes nothing beyond its log line (a change or removal) or builds
// the link from place-holders and downloads them (an addition). Main
// thread only: notices run inside the transaction pump.
#pragma once

#include "vnUUID/voUUID.h"

#include <cstdint>

void VaultNodeChanged(uint32_t nodeId, const voUUID& revisionId);
void VaultNodeAdded(uint32_t parentId, uint32_t childId, uint32_t ownerId);
void VaultNodeRemoved(uint32_t parentId, uint32_t childId);
void VaultNodeDeleted(uint32_t nodeId);

// Drops the node (when held) and then every node of the table that does
// not hang below a manager node, at any depth; the callbacks are quiet
// meanwhile.
void VaultCull(uint32_t nodeId);

// The four handlers on the auth connection, or empty ones.
void VaultInstallNoticeHandlers();
void VaultRemoveNoticeHandlers();
