// The vault requests and notices of the auth connection.
//
// The vault (the server-kept tree of nodes) is read and changed through
// the auth server: references below a node, single nodes, searches by
// template, creation, saving, linking, unlinking and the set-up of an
// age's vault. Each request is a transaction of the net core: it waits for
// the active connection and its callback runs on the thread that pumps the
// transaction list, never inside the request call. Node contents travel in
// NetVaultNode's buffer form.
//
// The server tells the client of changes by four notices; each reaches the
// handler installed for it at the first pump after it arrived, in arrival
// order, and is dropped when none is installed. The handlers stay until
// replaced or until the auth module shuts down.
//
// A fetch reply whose node does not read is refused with one line and
// reaches its callback as no node with kNetErrBadServerData. A save lost on
// the way (time-out, disconnect, shutdown) marks the fields it sent dirty
// again, so a later save sends them, up to kVaultSaveRetries times in a row
// for one node; a save the server refused is not sent again (it would be
// refused again), and neither is one whose retries are spent: one line in
// the network log tells of the changes dropped.
#pragma once

#include "vnAsyncCore/voNetError.h"
#include "vnNetProtocol/voNetVaultNode.h"
#include "vnUUID/voUUID.h"

#include "CoreLib/stString.h"

#include <cstdint>
#include <functional>

// Callbacks of the requests (result first).
using FNetCliAuthVaultNodeRefsFetched =
    std::function<void(ENetError result, const NetVaultNodeRef refs[], uint32_t refCount)>;
// The node is null unless the server answered with success and its data
// read; the callback keeps it by taking its own reference.
using FNetCliAuthVaultNodeFetched = std::function<void(ENetError result, NetVaultNode* node)>;
using FNetCliAuthVaultNodeFind =
    std::function<void(ENetError result, uint32_t nodeIdCount, const uint32_t nodeIds[])>;
using FNetCliAuthVaultNodeCreated = std::function<void(ENetError result, uint32_t nodeId)>;
using FNetCliAuthVaultNodeSaveCallback = std::function<void(ENetError result)>;
using FNetCliAuthVaultNodeAddCallback = std::function<void(ENetError result)>;
using FNetCliAuthVaultNodeRemoveCallback = std::function<void(ENetError result)>;
using FNetCliAuthAgeInitCallback =
    std::function<void(ENetError result, uint32_t ageVaultId, uint32_t ageInfoVaultId)>;

// Handlers of the server's notices.
using FNetCliAuthVaultNodeChanged = std::function<void(uint32_t nodeId, const voUUID& revisionId)>;
using FNetCliAuthVaultNodeAdded =
    std::function<void(uint32_t parentId, uint32_t childId, uint32_t ownerId)>;
using FNetCliAuthVaultNodeRemoved = std::function<void(uint32_t parentId, uint32_t childId)>;
using FNetCliAuthVaultNodeDeleted = std::function<void(uint32_t nodeId)>;

// Requests
// Every parent-child reference of the tree below the node.
void NetCliAuthVaultFetchNodeRefs(uint32_t nodeId, FNetCliAuthVaultNodeRefsFetched callback);
void NetCliAuthVaultNodeFetch(uint32_t nodeId, FNetCliAuthVaultNodeFetched callback);
// The ids of every node whose fields equal the template's present fields.
void NetCliAuthVaultNodeFind(NetVaultNode* templateNode, FNetCliAuthVaultNodeFind callback);
// A new node with the template's present fields; the callback gets its id.
void NetCliAuthVaultNodeCreate(NetVaultNode* templateNode, FNetCliAuthVaultNodeCreated callback);
// Saves the node's dirty fields (and its type; a state-record node its
// first 64-character string too) under a fresh revision and clears its
// dirty marks. A node without dirty fields or without an id makes no
// request and never calls back: the result is 0. Otherwise the bytes of
// node data sent. The node is kept until the reply and must not be used on
// another thread meanwhile.
uint32_t NetCliAuthVaultNodeSave(NetVaultNode* node, FNetCliAuthVaultNodeSaveCallback callback);
// How many saves of one node lost on the way in a row are sent again.
constexpr unsigned kVaultSaveRetries = 3;
void NetCliAuthVaultNodeAdd(uint32_t parentId, uint32_t childId, uint32_t ownerId,
                            FNetCliAuthVaultNodeAddCallback callback);
void NetCliAuthVaultNodeRemove(uint32_t parentId, uint32_t childId,
                               FNetCliAuthVaultNodeRemoveCallback callback);
// Makes (or finds) the vault of an age instance.
void NetCliAuthVaultInitAge(const voUUID& ageInstId, const voUUID& parentAgeInstId,
                            const ST::string& ageFilename, const ST::string& ageInstName,
                            const ST::string& ageUserName, const ST::string& ageDesc,
                            uint32_t ageSequenceNumber, uint32_t ageLanguage,
                            FNetCliAuthAgeInitCallback callback);

// Messages without reply, sent only while a connection is active (lost
// silently otherwise).
void NetCliAuthVaultSetSeen(uint32_t parentId, uint32_t childId, bool seen);
void NetCliAuthVaultSendNode(uint32_t srcNodeId, uint32_t dstPlayerId);

// Notice handlers; each replaces the one installed before.
void NetCliAuthVaultSetRecvNodeChangedHandler(FNetCliAuthVaultNodeChanged handler);
void NetCliAuthVaultSetRecvNodeAddedHandler(FNetCliAuthVaultNodeAdded handler);
void NetCliAuthVaultSetRecvNodeRemovedHandler(FNetCliAuthVaultNodeRemoved handler);
void NetCliAuthVaultSetRecvNodeDeletedHandler(FNetCliAuthVaultNodeDeleted handler);
