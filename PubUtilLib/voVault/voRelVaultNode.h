// RelVaultNode: a vault node as the client's node table holds it, linked to
// its parents and children.
//
// Each node owns an IRelVaultNode with two hash maps keyed by node id: its
// parents (a counted handle each) and its children (a counted handle, the
// owner id of the link and its seen flag). A link is always recorded on both
// sides, and the two sides hold counted handles of each other, so linked
// nodes keep each other alive until they are unlinked (the vault's shutdown
// unlinks every node). Links never form a cycle: the table refuses a link
// that would make a node its own ancestor.
//
// Searches take a maximum depth in levels (1: direct relatives only, 0
// finds nothing) and visit relatives in the maps' order. The server shapes
// the tree, so every walk visits nodes, not paths: a node below several
// parents is listed, printed and searched below once, and a walk costs the
// nodes and links it covers, however many paths join them. Walks keep their
// place in a vector, not on the stack, so a chain of any depth is walked
// whole. Main thread only; there is no lock.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnNetProtocol/voNetVaultNode.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class RelVaultNode;

struct RelVaultNodeLink {
    crRef<RelVaultNode> node; // the child
    uint32_t ownerId = 0;     // the player who made the link, 0 for none
    bool seen = false;
};

class IRelVaultNode {
public:
    explicit IRelVaultNode(RelVaultNode* self) : node(self) {}

    // Removes the link between this node and the other, in either
    // direction, on both sides.
    void Unlink(RelVaultNode* other);
    // Removes every link, telling the vault callbacks of each parent link
    // first (unless they are suppressed); child links go silently.
    void UnlinkFromRelatives();

    RelVaultNode* node; // the node that owns this state
    std::unordered_map<uint32_t, crRef<RelVaultNode>> parents;
    std::unordered_map<uint32_t, RelVaultNodeLink> children;

    // What the last walk of the tree that met this node learned of it, so
    // that a walk needs no table of its own: the walk's number, the most
    // levels it went below the node, and whether that covered the node's
    // whole subtree. Only the walks of RelVaultNode use them.
    uint64_t walkId = 0;
    unsigned walkLevels = 0;
    bool walkWhole = false;
};

class RelVaultNode : public NetVaultNode {
public:
    using RefList = std::vector<crRef<RelVaultNode>>;

    // The deepest indent of a tree print.
    static constexpr unsigned kMaxPrintLevel = 64;

    RelVaultNode();
    ~RelVaultNode() override;

    // Linking. Link records parent -> child on both sides (an existing link
    // is left as it is); WouldCycle is true when the child is the parent or
    // one of its ancestors, and such a link is never made.
    static bool WouldCycle(const RelVaultNode* parent, const RelVaultNode* child);
    static void Link(RelVaultNode* parent, RelVaultNode* child, uint32_t ownerId, bool seen);

    // Relatives by id
    bool IsParentOf(uint32_t childId, unsigned maxDepth) const;
    bool IsChildOf(uint32_t parentId, unsigned maxDepth) const;
    // The owner id of the link from that parent to this node; 0 when it is
    // not a parent.
    uint32_t GetRefOwnerId(uint32_t parentId) const;
    // The seen flag of the link from that parent; changes only the local
    // flag when no auth connection is up.
    void SetSeen(uint32_t parentId, bool seen);
    // The topmost ancestors (this node's own id when it has no parent),
    // each once, however many paths lead to it.
    void GetRootIds(std::vector<uint32_t>* ids) const;
    // Marks the nodes of `tops` and every node below them, each once; the
    // result names the marks, which IsMarked reads until the next walk of
    // the tree.
    static uint64_t MarkBelow(const std::vector<const RelVaultNode*>& tops);
    bool IsMarked(uint64_t mark) const { return state->walkId == mark; }

    // Searches: each level is tested before the subtrees below it.
    crRef<RelVaultNode> GetParentNode(const NetVaultNode& templateNode, unsigned maxDepth) const;
    crRef<RelVaultNode> GetChildNode(const NetVaultNode& templateNode, unsigned maxDepth) const;
    crRef<RelVaultNode> GetChildNode(uint32_t nodeType, unsigned maxDepth) const;
    crRef<RelVaultNode> GetChildFolderNode(int32_t folderType, unsigned maxDepth) const;
    crRef<RelVaultNode> GetChildPlayerInfoListNode(int32_t folderType, unsigned maxDepth) const;
    crRef<RelVaultNode> GetChildAgeInfoListNode(int32_t folderType, unsigned maxDepth) const;
    // For an age-info node: the age link of the age that holds it.
    crRef<RelVaultNode> GetParentAgeLink() const;

    // Lists, in pre-order, each node once (where the first path reaches
    // it). The depth form appends every descendant within that many levels;
    // the template and type forms search the whole subtree.
    void GetChildNodes(unsigned maxDepth, RefList* nodes) const;
    void GetChildNodes(const NetVaultNode& templateNode, RefList* nodes) const;
    void GetChildNodesOfType(uint32_t nodeType, RefList* nodes) const;
    void GetChildNodeIds(std::vector<uint32_t>* ids, unsigned maxDepth) const;

    // The vault log: one line for this node, and the node with its subtree
    // (each node once, at the level of the first path that reaches it;
    // nodes deeper than kMaxPrintLevel are indented as that level, so a
    // deep chain prints in lines as long as a shallow tree's).
    void Print(const ST::string& tag, unsigned level) const;
    void PrintTree(unsigned level) const;
    // The line Print writes.
    ST::string PrintLine(const ST::string& tag, unsigned level) const;

    std::unique_ptr<IRelVaultNode> state;
};
