/*
 * Checks crRadixSort, which takes the head of a linked list and returns the head of the sorted
 * one. List builds the input inside one vector and numbers the elements by input position, so
 * Order can read back the resulting permutation and FloatKeys the sorted keys. The cases compare
 * float with unsigned ordering, pin down what happens to ties, and run many sorts through one
 * sorter. Each List is sorted once, and a new one is built for the next sort.
 */
#include "CoreLib/crRadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Elements numbered by their input position (fBody) and linked in that order.
struct List {
    explicit List(size_t count) : elems(count) {
        for (size_t i = 0; i < count; ++i) {
            // The index is stored in the pointer itself. It is not an address and must not be
            // dereferenced; Order casts it back to a number.
            elems[i].fBody = reinterpret_cast<void*>(i);
            elems[i].fNext = i + 1 < count ? &elems[i + 1] : nullptr;
        }
    }
    static List Floats(const std::vector<float>& keys) {
        List list(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            list.elems[i].fKey.fFloat = keys[i];
        // Returning the list keeps the vector's buffer, so the fNext pointers stay valid. A copied
        // List would have links into the elements of its source.
        return list;
    }
    static List Unsigned(const std::vector<uint32_t>& keys) {
        List list(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            list.elems[i].fKey.fUnsigned = keys[i];
        return list;
    }
    crRadixSortElem* Head() { return elems.empty() ? nullptr : &elems[0]; }

    std::vector<crRadixSortElem> elems;
};

std::vector<size_t> Order(const crRadixSortElem* head) {
    std::vector<size_t> order;
    for (; head; head = head->fNext)
        order.push_back(reinterpret_cast<size_t>(head->fBody));
    return order;
}

std::vector<float> FloatKeys(const crRadixSortElem* head) {
    std::vector<float> keys;
    for (; head; head = head->fNext)
        keys.push_back(head->fKey.fFloat);
    return keys;
}

TEST(crRadixSortTest, FloatKeysAscendByValue) {
    crRadixSort sorter;
    List list = List::Floats({-2.5f, 3.0f, -0.5f, 0.0f, 1.0f});
    EXPECT_EQ(FloatKeys(sorter.Sort(list.Head(), crRadixSort::kFloat)),
              (std::vector<float>{-2.5f, -0.5f, 0.0f, 1.0f, 3.0f}));

    // The same bit patterns as unsigned keys: the sign bit makes the
    // negative values the largest.
    List same = List::Floats({-2.5f, 3.0f, -0.5f, 0.0f, 1.0f});
    EXPECT_EQ(FloatKeys(sorter.Sort(same.Head(), crRadixSort::kUnsigned)),
              (std::vector<float>{0.0f, 1.0f, 3.0f, -0.5f, -2.5f}));
}

TEST(crRadixSortTest, NegativeZeroComesJustBeforePositiveZero) {
    crRadixSort sorter;
    List list = List::Floats({0.0f, -1.0f, -0.0f, 2.0f});
    crRadixSortElem* head = sorter.Sort(list.Head(), crRadixSort::kFloat);
    // Input 1 holds -1, input 2 holds -0, input 0 holds +0 and input 3 holds 2. The sign bit is
    // checked as well because -0.0f == 0.0f, so comparing key values could not tell the two zeros
    // apart.
    EXPECT_EQ(Order(head), (std::vector<size_t>{1, 2, 0, 3}));
    EXPECT_TRUE(std::signbit(head->fNext->fKey.fFloat));
}

TEST(crRadixSortTest, EqualKeysKeepTheirOrderExceptNegativeFloats) {
    crRadixSort sorter;
    // The two 3s come out as inputs 1, 3 and the three 7s as 0, 2, 5. The key 0x01000000 differs
    // from zero in its top byte alone, so it lands last only if that byte is sorted too.
    List ints = List::Unsigned({7, 3, 7, 3, 0x01000000, 7});
    EXPECT_EQ(Order(sorter.Sort(ints.Head(), crRadixSort::kUnsigned)),
              (std::vector<size_t>{1, 3, 0, 2, 5, 4}));

    // The equal -1 keys come out as 2, 0, reversed, while the equal 2 keys stay as 1, 3.
    List floats = List::Floats({-1.0f, 2.0f, -1.0f, 2.0f});
    EXPECT_EQ(Order(sorter.Sort(floats.Head(), crRadixSort::kFloat)),
              (std::vector<size_t>{2, 0, 1, 3}));
}

TEST(crRadixSortTest, ShortListsAndReuse) {
    crRadixSort sorter;
    EXPECT_EQ(sorter.Sort(nullptr, crRadixSort::kFloat), nullptr);
    List one = List::Unsigned({42});
    EXPECT_EQ(sorter.Sort(one.Head(), crRadixSort::kUnsigned), one.Head());
    EXPECT_EQ(one.Head()->fNext, nullptr);

    // Many sorts through one sorter, checked against a stable sort; every
    // non-zero flags value orders as unsigned.
    std::mt19937 random(1234);
    const uint32_t flags[] = {crRadixSort::kUnsigned, crRadixSort::kSignedInt,
                              crRadixSort::kReverse};
    for (uint32_t f : flags) {
        std::vector<uint32_t> keys(500);
        // About a quarter of the keys fall below 256, which makes duplicates likely among 500
        // keys, so the comparison also tests stability.
        for (uint32_t& k : keys)
            k = random() % 4 == 0 ? (random() & 0xFF) : random();
        List list = List::Unsigned(keys);
        std::vector<size_t> expected(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](size_t a, size_t b) { return keys[a] < keys[b]; });
        EXPECT_EQ(Order(sorter.Sort(list.Head(), f)), expected) << "flags " << f;
    }
}

} // namespace
