// How nodes reach the vault client's node table from the auth server.
//
// A download brings a whole subtree: it asks for every reference below a
// node, links the referenced ids in the table (place-holders for ids not
// held yet), fetches each place-holder once and reports progress and its
// completion, exactly once, then writes the tree between its Begin and End
// lines in "VaultClient.log". Finds ask the server for matching ids and
// put nothing in the table. The waiting forms pump the transaction list on
// the calling thread (sleeping 10 ms between passes) until their answers
// are in; they have no time-out of their own, an unanswered request ends at
// the transaction deadline. Main thread only: every completion runs inside
// the transaction pump.
#pragma once

#include "vnAsyncCore/voNetError.h"
#include "vnNetProtocol/voNetVaultNode.h"

#include "CoreLib/stString.h"

#include <cstdint>
#include <functional>
#include <vector>

using FVaultDownloadCallback = std::function<void(ENetError result)>;
using FVaultProgressCallback = std::function<void(uint32_t total, uint32_t curr)>;
using FVaultFindNodeCallback =
    std::function<void(ENetError result, uint32_t nodeIdCount, const uint32_t nodeIds[])>;

// Downloads. The tag names the download in the log only; either callback
// may be empty. The no-callbacks form keeps the vault callbacks quiet from
// its start to its completion.
void VaultDownload(const ST::string& tag, uint32_t vaultId, FVaultDownloadCallback callback,
                   FVaultProgressCallback progressCallback);
void VaultDownloadNoCallbacks(const ST::string& tag, uint32_t vaultId,
                              FVaultDownloadCallback callback,
                              FVaultProgressCallback progressCallback);
// Waits for the download and delivers the messages other threads queued
// for the dispatcher meanwhile; the result is not returned.
void VaultDownloadAndWait(const ST::string& tag, uint32_t vaultId,
                          FVaultProgressCallback progressCallback);

// Finds. The waiting form appends the ids on success and leaves the list
// as it was on any failure.
void VaultFindNodes(NetVaultNode* templateNode, FVaultFindNodeCallback callback);
void VaultFindNodesAndWait(NetVaultNode* templateNode, std::vector<uint32_t>* nodeIds);

// Fetches the listed nodes into the table and waits until every fetch it
// started has answered (failed ones included); without `force`, ids the
// table holds already are not fetched. Only the transaction list is pumped.
void VaultFetchNodesAndWait(const uint32_t nodeIds[], uint32_t count, bool force = false);

// For the vault client's own operations. Links the references into the
// table (announcing new links at once) and fetches every place-holder they
// name, once each, with that completion; the result is the number of
// fetches started.
uint32_t VaultFetchNodesFromRefs(const NetVaultNodeRef refs[], uint32_t count,
                                 const std::function<void(ENetError, NetVaultNode*)>& completion);
// The waits: pumping the transaction list and the dispatcher's queue until
// the flag is set (tested before the first pass).
void VaultWaitPumpingAll(const bool& done);
