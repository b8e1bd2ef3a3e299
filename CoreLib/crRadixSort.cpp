#include "CoreLib/crRadixSort.h"

crRadixSort::crRadixSort() : fList(nullptr) {
    for (int i = 0; i < 256; ++i) {
        fHeads[i] = nullptr;
        fTails[i] = nullptr;
    }
}

void crRadixSort::IDistribute(int byte) {
    int shift = byte * 8;
    crRadixSortElem* elem = fList;
    while (elem) {
        crRadixSortElem* next = elem->fNext;
        uint32_t bucket = (elem->fKey.fUnsigned >> shift) & 0xFF;
        elem->fNext = nullptr;
        // Appending at the tail keeps the pass stable.
        if (fTails[bucket])
            fTails[bucket]->fNext = elem;
        else
            fHeads[bucket] = elem;
        fTails[bucket] = elem;
        elem = next;
    }
    fList = nullptr;
}

crRadixSortElem* crRadixSort::ICollect(int first, int last, crRadixSortElem** tail) {
    crRadixSortElem* head = nullptr;
    crRadixSortElem* end = nullptr;
    for (int i = first; i <= last; ++i) {
        if (!fHeads[i])
            continue;
        if (end)
            end->fNext = fHeads[i];
        else
            head = fHeads[i];
        end = fTails[i];
        fHeads[i] = nullptr;
        fTails[i] = nullptr;
    }
    if (tail)
        *tail = end;
    return head;
}

crRadixSortElem* crRadixSort::Sort(crRadixSortElem* list, uint32_t flags) {
    if (!list || !list->fNext)
        return list;

    fList = list;
    for (int byte = 0; byte < 3; ++byte) {
        IDistribute(byte);
        fList = ICollect(0, 255, nullptr);
    }
    IDistribute(3);

    if (flags != kFloat) {
        fList = ICollect(0, 255, nullptr);
    } else {
        // IEEE floats with the sign bit set order backwards as unsigned
        // integers: the larger the bit pattern, the more negative the value.
        // Collect them, reverse them, and put the non-negative ones after.
        crRadixSortElem* negatives = ICollect(128, 255, nullptr);
        crRadixSortElem* reversed = nullptr;
        crRadixSortElem* reversedTail = negatives;
        while (negatives) {
            crRadixSortElem* next = negatives->fNext;
            negatives->fNext = reversed;
            reversed = negatives;
            negatives = next;
        }
        crRadixSortElem* positives = ICollect(0, 127, nullptr);
        if (reversed) {
            reversedTail->fNext = positives;
            fList = reversed;
        } else {
            fList = positives;
        }
    }

    crRadixSortElem* result = fList;
    fList = nullptr;
    return result;
}
