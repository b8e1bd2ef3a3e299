// voNodePool: one pool of a scene node, the objects of one kind that the
// node holds, each at most once, in order of arrival.
//
// A node fills and empties its pools one reference message at a time: a
// room of thousands of objects adds each as it pages in and removes each,
// oldest first, as it pages out. So that both cost what the objects do, the
// pool keeps beside its entries a map from object to position, and a
// removal leaves a gap instead of moving every entry behind it. The gaps are
// closed, the order of what remains kept, before the entries are read and
// whenever they are half of the storage, so each entry moves about once
// however the pool empties and the storage stays within twice what is held.
//
// The order is kept (a gap is not filled with the last entry) because its
// readers rely on it: the draw pool's positions are the leaves of the node's
// space tree and the order the traversal finds drawables in, the first
// drawable that matches is the one asked for, a cleanup releases the newest
// first, and a node written after removals keeps its objects in the order
// it read them.
//
// The pool does not own its objects. Main thread only, like its node.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// What every node pool of the process has done to add and remove its
// objects, counted in entries looked up or moved.
class voNodePoolSteps {
public:
    static uint64_t GetSteps() { return sSteps.load(std::memory_order_relaxed); }

protected:
    static void ICount(size_t steps) { sSteps.fetch_add(steps, std::memory_order_relaxed); }

private:
    static inline std::atomic<uint64_t> sSteps{0};
};

template <class T>
class voNodePool : voNodePoolSteps {
public:
    // ---- Reading ----------------------------------------------------------------------
    // The entries in order of arrival, gaps closed first. During a walk the
    // gaps stay open and read as null, so that positions do not move under
    // the walk.
    const std::vector<T*>& Entries() const {
        ICloseGaps();
        return fEntries;
    }

    // ---- Changing ---------------------------------------------------------------------
    // Appends obj unless it is null or held already; true when appended.
    bool Add(T* obj) {
        if (!obj)
            return false;
        ICount(1);
        if (!fIndex.try_emplace(obj, fEntries.size()).second)
            return false;
        fEntries.push_back(obj);
        return true;
    }
    // Takes obj out; true when it was held.
    bool Remove(const T* obj) {
        ICount(1);
        const auto it = fIndex.find(obj);
        if (it == fIndex.end())
            return false;
        const size_t at = it->second;
        fIndex.erase(it);
        fEntries[at] = nullptr;
        ++fGaps;
        fFirstGap = std::min(fFirstGap, at);
        if (fGaps * 2 >= fEntries.size())
            ICloseGaps();
        return true;
    }
    void Clear() {
        fEntries.clear();
        fIndex.clear();
        fGaps = 0;
        fFirstGap = kNoGap;
    }

    // ---- Walking ----------------------------------------------------------------------
    // Calls fn(entry) for every entry from the last to the first, as the
    // pool stands at each step: fn may remove entries (its own or others),
    // which are then not visited; entries added meanwhile are not visited.
    template <class Fn>
    void WalkFromLast(Fn&& fn) {
        struct Hold {
            explicit Hold(int& walks) : fWalks(++walks) {}
            ~Hold() { --fWalks; }
            int& fWalks;
        };
        {
            Hold hold(fWalks);
            for (size_t i = fEntries.size(); i > 0;) {
                // A clear during the walk shortens the storage.
                i = std::min(i, fEntries.size());
                if (i-- == 0)
                    break;
                if (T* obj = fEntries[i])
                    fn(obj);
            }
        }
        if (fGaps * 2 >= fEntries.size())
            ICloseGaps();
    }

private:
    static constexpr size_t kNoGap = SIZE_MAX;

    // Moves the entries behind the first gap down over the gaps.
    void ICloseGaps() const {
        if (fGaps == 0 || fWalks > 0)
            return;
        size_t out = fFirstGap;
        for (size_t in = fFirstGap; in < fEntries.size(); ++in) {
            T* obj = fEntries[in];
            if (!obj)
                continue;
            fEntries[out] = obj;
            fIndex.find(obj)->second = out;
            ++out;
        }
        ICount(fEntries.size() - fFirstGap);
        fEntries.resize(out);
        fGaps = 0;
        fFirstGap = kNoGap;
    }

    // Reading closes gaps, hence mutable.
    mutable std::vector<T*> fEntries;                    // a removed entry is null until closed
    mutable std::unordered_map<const T*, size_t> fIndex; // held object -> its position
    mutable size_t fGaps = 0;                            // null entries
    mutable size_t fFirstGap = kNoGap;                   // position of the first of them
    int fWalks = 0;                                      // walks under way: gaps stay open
};
