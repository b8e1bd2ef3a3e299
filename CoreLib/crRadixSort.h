// crRadixSort: orders a singly linked list by a 32-bit key in four byte-wise
// passes.
//
// The caller owns the elements and links them through fNext; sorting only
// relinks them and returns the new head. Each pass is stable. Between sorts
// every bucket is empty, so one sorter can be reused for any number of lists
// (by one thread at a time). The page tree sorts spans by depth with it every
// frame, and the space-tree builder sorts nodes along an axis.
#pragma once

#include <cstdint>

struct crRadixSortElem {
    // The key is read as a float, a signed or an unsigned integer depending on
    // the flags given to Sort.
    union {
        float fFloat;
        int32_t fSigned;
        uint32_t fUnsigned;
    } fKey;
    void* fBody;            // the caller's value
    crRadixSortElem* fNext; // null ends the list
};

class crRadixSort {
public:
    // Key kinds. Any non-zero value orders the keys as unsigned integers.
    enum {
        kFloat = 0,
        kSignedInt = 1,
        kUnsigned = 2,
        kReverse = 4,
    };

    crRadixSort();

    // Returns the new head of the list. Float keys come out ascending by value
    // (-0.0 just before +0.0); equal keys keep their order, except that equal
    // negative floats come out in reverse order.
    crRadixSortElem* Sort(crRadixSortElem* list, uint32_t flags);

private:
    // Moves every element of fList into the bucket of its key byte.
    void IDistribute(int byte);
    // Links the buckets first..last (inclusive) into one list, empties them
    // and returns the head; *tail receives the last element.
    crRadixSortElem* ICollect(int first, int last, crRadixSortElem** tail);

    crRadixSortElem* fList;       // the list between passes
    crRadixSortElem* fHeads[256]; // first element of each bucket
    crRadixSortElem* fTails[256]; // last element of each bucket
};
