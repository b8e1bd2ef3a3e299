// voVaultInterface: what the avatar code asks of the player's persistent
// store (the vault).
//
// The clothing code reads and extends the player's closet and reads and
// rewrites the player's outfit, two folders of state-record nodes, and some
// of its calls wait for the server's reply.
// It reaches the store through this one interface, which the vault client
// implements and installs (Set); without one installed there is no store,
// and every caller behaves as for a player without a closet. The installed
// object is not owned here. Main thread only: the waiting calls pump the
// network and the dispatcher while they wait.
#pragma once

#include <cstdint>
#include <vector>

// One state-record node: its id and its record blob (the stream header
// naming the description and version, then the record).
struct voVaultSDLNode {
    uint32_t fNodeId = 0;
    std::vector<uint8_t> fBlob;
};

class voVaultInterface {
public:
    virtual ~voVaultInterface() = default;

    // The installed store, or none.
    static voVaultInterface* Get() { return fInstance; }
    static void Set(voVaultInterface* vault) { fInstance = vault; }

    // The local player's avatar closet folder: its node id, 0 when there is
    // none.
    virtual uint32_t GetAvatarClosetFolder() = 0;
    // The local player's avatar outfit folder: its node id, 0 when there is
    // none.
    virtual uint32_t GetAvatarOutfitFolder() = 0;
    // The folder's child nodes of the state-record type, in listed order.
    virtual std::vector<voVaultSDLNode> GetChildSDLNodes(uint32_t folderId) = 0;
    // Creates a state-record node holding the blob on the server and waits
    // for the reply: the new node's id, or 0 when it could not be made.
    virtual uint32_t CreateSDLNodeAndWait(const std::vector<uint8_t>& blob) = 0;
    // Replaces the blob of an existing state-record node; false when there
    // is no such node.
    virtual bool SetSDLNodeBlob(uint32_t nodeId, const std::vector<uint8_t>& blob) = 0;
    // Adds the node as a child of the folder, owned by ownerId, and waits
    // for the reply.
    virtual bool AddChildNodeAndWait(uint32_t parentId, uint32_t childId, uint32_t ownerId) = 0;
    // The local player's id.
    virtual uint32_t GetLocalPlayerId() = 0;

private:
    static inline voVaultInterface* fInstance = nullptr; // borrowed
};
