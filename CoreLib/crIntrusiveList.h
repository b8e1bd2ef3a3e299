// crIntrusiveList: link and unlink for the engine's singly linked chains
// whose members carry their own links.
//
// A member holds a pointer to the next member and a pointer to whatever
// points at it (the head, or the previous member's next pointer), so it
// leaves the chain in constant time without knowing the head. The chain
// owns nothing: members are owned elsewhere and must leave before they
// die. The two link fields are named by the members' class and passed as
// pointers to members; the class forms them where it may see its own
// private fields, so the fields stay private.
#pragma once

template <class T, T* T::*Next, T** T::*PrevPtr>
struct crIntrusiveList {
    // Puts `item` where `*link` points now, ahead of what stood there.
    static void Link(T* item, T** link) {
        T* next = *link;
        item->*Next = next;
        if (next)
            next->*PrevPtr = &(item->*Next);
        item->*PrevPtr = link;
        *link = item;
    }

    // Takes `item` out of its chain; an item in no chain is left alone.
    static void Unlink(T* item) {
        T** prev = item->*PrevPtr;
        if (!prev)
            return;
        T* next = item->*Next;
        *prev = next;
        if (next)
            next->*PrevPtr = prev;
        item->*Next = nullptr;
        item->*PrevPtr = nullptr;
    }
};
