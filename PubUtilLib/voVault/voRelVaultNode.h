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
#include <stdexcept>
#include <utility>
#include <vector>

class RelVaultNode;
class IRelVaultNode;

struct RelVaultNodeLink {
    crRef<RelVaultNode> node; // the child
    uint32_t ownerId = 0;     // the player who made the link, 0 for none
    bool seen = false;
};

// The state of the relative that a link table entry holds: its node's
// state, kept beside the entry so that a walk goes from entry to entry
// without touching the relatives' nodes. Defined with RelVaultNode below.
IRelVaultNode* RelVaultStateOf(const crRef<RelVaultNode>& node);
IRelVaultNode* RelVaultStateOf(const RelVaultNodeLink& link);

// One node's parents or children: a hash map from node id to T (a counted
// handle of the parent, or the link to the child), found by id without a
// scan. The entries lie side by side in one array, in no defined order (an
// erase moves the last entry into the gap). Most nodes have a relative or
// two: the first kInline entries live inside the table itself, beside the
// node's other link state, and are found by a look over them; a table that
// outgrows them moves its entries to an array of its own with an
// open-addressed index of their positions. So a walk over the tree reads a
// node's state and its few relatives from one block instead of from a
// second allocation elsewhere on the heap. Iteration gives (id, T) pairs
// like the standard map's; an insert or an erase invalidates iterators. The
// table points into itself and is never copied or moved.
template <class T, uint32_t kInline>
class RelVaultLinks {
    static_assert(kInline > 0);

public:
    using value_type = std::pair<uint32_t, T>;
    struct Slot {
        value_type entry;
        IRelVaultNode* rel = nullptr; // the relative's state
    };

    // Iteration over the entries, as (id, T) pairs.
    template <class S, class V>
    class Iter {
    public:
        explicit Iter(S* slot) : fSlot(slot) {}
        V& operator*() const { return fSlot->entry; }
        V* operator->() const { return &fSlot->entry; }
        Iter& operator++() {
            ++fSlot;
            return *this;
        }
        bool operator==(const Iter& other) const { return fSlot == other.fSlot; }

    private:
        S* fSlot;
    };
    using iterator = Iter<Slot, value_type>;
    using const_iterator = Iter<const Slot, const value_type>;

    RelVaultLinks() = default;
    RelVaultLinks(const RelVaultLinks&) = delete;
    RelVaultLinks& operator=(const RelVaultLinks&) = delete;

    iterator begin() { return iterator(fSlots); }
    iterator end() { return iterator(fSlots + fSize); }
    const_iterator begin() const { return const_iterator(fSlots); }
    const_iterator end() const { return const_iterator(fSlots + fSize); }
    // The entries with their relatives' states, for the walks.
    const Slot* SlotsBegin() const { return fSlots; }
    const Slot* SlotsEnd() const { return fSlots + fSize; }

    bool empty() const { return fSize == 0; }
    size_t size() const { return fSize; }
    size_t count(uint32_t id) const { return IFind(id) != kNone; }
    iterator find(uint32_t id) {
        const uint32_t at = IFind(id);
        return at == kNone ? end() : iterator(fSlots + at);
    }
    const_iterator find(uint32_t id) const {
        const uint32_t at = IFind(id);
        return at == kNone ? end() : const_iterator(fSlots + at);
    }
    const T& at(uint32_t id) const {
        const uint32_t pos = IFind(id);
        if (pos == kNone)
            throw std::out_of_range("RelVaultLinks::at");
        return fSlots[pos].entry.second;
    }
    T& at(uint32_t id) { return const_cast<T&>(std::as_const(*this).at(id)); }

    // Adds the entry unless the id is there already; true when added.
    bool emplace(uint32_t id, T value) {
        if (IFind(id) != kNone)
            return false;
        if (fSize == fCapacity)
            IGrow();
        Slot& slot = fSlots[fSize];
        slot.rel = RelVaultStateOf(value);
        slot.entry = value_type(id, std::move(value));
        if (fIndex)
            IPlace(id, fSize);
        ++fSize;
        return true;
    }
    // Removes the entry of that id; the number removed.
    size_t erase(uint32_t id) {
        const uint32_t pos = IFind(id);
        if (pos == kNone)
            return 0;
        const uint32_t last = fSize - 1;
        if (fIndex) {
            IUnplace(ISlotOfPosition(pos));
            if (pos != last)
                fIndex[ISlotOfPosition(last)] = pos + 1;
        }
        // The last entry fills the gap; the one removed goes out last, so
        // that a handle it drops (maybe the last one of a node whose own
        // tables are being changed) goes with this table already consistent.
        Slot removed = std::move(fSlots[pos]);
        if (pos != last)
            fSlots[pos] = std::move(fSlots[last]);
        fSlots[last] = Slot();
        --fSize;
        return 1;
    }

private:
    static constexpr uint32_t kNone = ~0u;

    uint32_t IMask() const { return fCapacity * 2 - 1; }
    // Fibonacci hashing spreads runs of ids over the index.
    uint32_t IHome(uint32_t id) const {
        return static_cast<uint32_t>((uint64_t(id) * 0x9E3779B97F4A7C15ull) >> 32) & IMask();
    }
    // The position of the id's entry, kNone when it has none.
    uint32_t IFind(uint32_t id) const {
        if (!fIndex) {
            for (uint32_t pos = 0; pos < fSize; ++pos) {
                if (fSlots[pos].entry.first == id)
                    return pos;
            }
            return kNone;
        }
        for (uint32_t i = IHome(id);; i = (i + 1) & IMask()) {
            if (fIndex[i] == 0)
                return kNone;
            if (fSlots[fIndex[i] - 1].entry.first == id)
                return fIndex[i] - 1;
        }
    }
    // The index slot that holds a position.
    uint32_t ISlotOfPosition(uint32_t pos) const {
        uint32_t i = IHome(fSlots[pos].entry.first);
        while (fIndex[i] != pos + 1)
            i = (i + 1) & IMask();
        return i;
    }
    void IPlace(uint32_t id, uint32_t pos) {
        uint32_t i = IHome(id);
        while (fIndex[i] != 0)
            i = (i + 1) & IMask();
        fIndex[i] = pos + 1;
    }
    // Empties index slot i, moving back the entries of its probe run that
    // would no longer be found past the gap.
    void IUnplace(uint32_t i) {
        const uint32_t mask = IMask();
        for (uint32_t j = (i + 1) & mask; fIndex[j] != 0; j = (j + 1) & mask) {
            const uint32_t home = IHome(fSlots[fIndex[j] - 1].entry.first);
            // Entry j may move to i when its home does not lie in (i, j].
            if (((j - home) & mask) >= ((j - i) & mask)) {
                fIndex[i] = fIndex[j];
                i = j;
            }
        }
        fIndex[i] = 0;
    }
    // Twice the entries in an array of their own (the index stays at most
    // half full), the index rebuilt.
    void IGrow() {
        const uint32_t capacity = fCapacity * 2;
        std::unique_ptr<Slot[]> slots(new Slot[capacity]);
        for (uint32_t pos = 0; pos < fSize; ++pos)
            slots[pos] = std::move(fSlots[pos]);
        fHeap = std::move(slots);
        fSlots = fHeap.get();
        fCapacity = capacity;
        fIndex.reset(new uint32_t[capacity * 2]());
        for (uint32_t pos = 0; pos < fSize; ++pos)
            IPlace(fSlots[pos].entry.first, pos);
    }

    // What a walk reads comes first.
    Slot* fSlots = fInline; // fInline, or fHeap once the entries outgrew it
    uint32_t fSize = 0;
    uint32_t fCapacity = kInline;
    std::unique_ptr<uint32_t[]>
        fIndex;                    // with fHeap: 2 * fCapacity, entry position + 1, 0 when empty
    std::unique_ptr<Slot[]> fHeap; // fCapacity entries, then empty ones
    Slot fInline[kInline];
};

// What the walks read of a node lies together: the walk's marks and the
// child table with its first entries in the first two cache lines, the
// parent table after them; three lines in all.
class alignas(64) IRelVaultNode {
public:
    // Walks go down far more often than up: a node keeps two children in
    // itself (a rung of a ladder in the server's tree has two) and one
    // parent, which keeps the state at three lines; a folder's many
    // children go to an array of their own either way.
    using ParentLinks = RelVaultLinks<crRef<RelVaultNode>, 1>;
    using ChildLinks = RelVaultLinks<RelVaultNodeLink, 2>;

    explicit IRelVaultNode(RelVaultNode* self) : node(self) {}

    // Removes the link between this node and the other, in either
    // direction, on both sides.
    void Unlink(RelVaultNode* other);
    // Removes every link, telling the vault callbacks of each parent link
    // first (unless they are suppressed); child links go silently.
    void UnlinkFromRelatives();

    // What the last walk of the tree that met this node learned of it, so
    // that a walk needs no table of its own: the walk's number, the most
    // levels it went below the node, and whether that covered the node's
    // whole subtree. Only the walks of RelVaultNode use them.
    uint64_t walkId = 0;
    unsigned walkLevels = 0;
    bool walkWhole = false;

    ChildLinks children;
    ParentLinks parents;
    RelVaultNode* node; // the node that owns this state
};

// Aligned to a cache line, so that the reference count, the field masks and
// the node's id and type (what the walks read of a node) share one.
class alignas(64) RelVaultNode : public NetVaultNode {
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

inline IRelVaultNode* RelVaultStateOf(const crRef<RelVaultNode>& node) {
    return node->state.get();
}
inline IRelVaultNode* RelVaultStateOf(const RelVaultNodeLink& link) {
    return link.node->state.get();
}
