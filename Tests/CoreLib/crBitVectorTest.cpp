/*
 * Checks a growable set of bits kept in 32-bit words: its growth, copying, set operations, stream
 * form and the iterator over it. Bits builds a vector from bit numbers and SetBits lists the set
 * ones back, so the tests can compare plain lists. The number of words is checked apart from the
 * bits, because equal vectors may differ in length. Loaded supplies streams with raw bytes for
 * reads that must fail.
 */
#include "CoreLib/crBitVector.h"
#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The highest bit decides the length: {70, 40, 2} needs word 70 / 32 = 2 and so gives three words.
crBitVector Bits(std::initializer_list<uint32_t> bits) {
    crBitVector v;
    for (uint32_t b : bits)
        v.SetBit(b);
    return v;
}

std::vector<int16_t> SetBits(const crBitVector& v) {
    std::vector<int16_t> list;
    v.Enumerate(list);
    return list;
}

std::string Content(crRAMStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetEOF());
}

// A rewound memory stream holding the given bytes.
struct Loaded {
    explicit Loaded(const std::string& bytes) {
        stream.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        stream.Rewind();
    }
    crRAMStream stream;
};

TEST(crBitVectorTest, SettingGrowsReadingDoesNot) {
    crBitVector v;
    // Writing a clear bit grows the vector too: bit 100 lies in word 3, so four words appear
    // although none holds a set bit.
    EXPECT_FALSE(v.SetBit(100, false));
    EXPECT_EQ(v.GetNumBitVectors(), 4u);
    EXPECT_TRUE(v.Empty());

    crBitVector one = Bits({3});
    EXPECT_FALSE(one.IsBitSet(1000));
    EXPECT_FALSE(one[1000]);
    EXPECT_EQ(one.GetNumBitVectors(), 1u);

    EXPECT_FALSE(one.SetBit(31));
    EXPECT_TRUE(one.SetBit(31)); // previous state
    EXPECT_TRUE(one.ClearBit(31));
    EXPECT_FALSE(one.IsBitSet(31));
    EXPECT_FALSE(one.ToggleBit(40));
    EXPECT_TRUE(one.IsBitSet(40));
    EXPECT_EQ(one.GetNumBitVectors(), 2u);
}

// Short vectors keep their words inside themselves, longer ones on the heap;
// bits survive every change between the two.
TEST(crBitVectorTest, BitsSurviveMovesBetweenShortAndLongStorage) {
    const std::vector<int16_t> low = {0, 33}, high = {0, 33, 95, 130};
    crBitVector v = Bits({0, 33});
    EXPECT_EQ(v.GetNumBitVectors(), 2u);
    v.SetBit(95);
    v.SetBit(130);
    EXPECT_EQ(SetBits(v), high) << "grown past the short storage";

    crBitVector copy(v), shortOne = Bits({1});
    shortOne = v;
    EXPECT_EQ(SetBits(copy), high);
    EXPECT_EQ(SetBits(shortOne), high);

    v.SetNumBitVectors(2);
    EXPECT_EQ(SetBits(v), low) << "shrunk into the short storage";
    // Setting bit 200 stretches the vector to seven words, and clearing it leaves them there as
    // zeros; Compact trims back to the last word with a set bit.
    v.SetBit(200);
    v.ClearBit(200);
    v.Compact();
    EXPECT_EQ(v.GetNumBitVectors(), 2u);
    EXPECT_EQ(SetBits(v), low);
    v.SetNumBitVectors(3);
    EXPECT_EQ(SetBits(v), low) << "grown words read as clear";

    crBitVector longOne = Bits({140});
    longOne = Bits({5});
    EXPECT_EQ(SetBits(longOne), (std::vector<int16_t>{5}));
    EXPECT_EQ(longOne.GetNumBitVectors(), 5u) << "assignment keeps the longer size";

    crRAMStream stream;
    copy.Write(&stream);
    // Two vectors lie one behind the other in the stream, so the first read must stop exactly at
    // its end. The second read shrinks the vector from five words to one; reading, unlike
    // assignment, does not keep the longer size.
    Bits({7}).Write(&stream);
    stream.Rewind();
    crBitVector read = Bits({1});
    ASSERT_TRUE(read.Read(&stream));
    EXPECT_EQ(SetBits(read), high);
    ASSERT_TRUE(read.Read(&stream));
    EXPECT_EQ(SetBits(read), (std::vector<int16_t>{7}));
    EXPECT_EQ(read.GetNumBitVectors(), 1u);
}

TEST(crBitVectorTest, WriteAndReadTheStreamForm) {
    crRAMStream stream;
    Bits({0, 33}).Write(&stream);
    // The form is a four-byte word count, low byte first, then the words. Bit 0 makes word 0 equal
    // 1; bit 33 is bit 1 of word 1 and makes it 2.
    EXPECT_EQ(Content(stream), std::string("\x02\0\0\0\x01\0\0\0\x02\0\0\0", 12));

    stream.Rewind();
    crBitVector back = Bits({5, 200}); // reading replaces what was there
    ASSERT_TRUE(back.Read(&stream));
    EXPECT_EQ(SetBits(back), (std::vector<int16_t>{0, 33}));
    EXPECT_EQ(back.GetNumBitVectors(), 2u);

    crRAMStream empty;
    crBitVector().Write(&empty);
    EXPECT_EQ(Content(empty), std::string("\0\0\0\0", 4));
    empty.Rewind();
    ASSERT_TRUE(back.Read(&empty));
    EXPECT_EQ(back.GetNumBitVectors(), 0u);
}

// A word count from outside that the stream cannot back is a failed read:
// nothing is allocated for it and the vector is left empty.
TEST(crBitVectorTest, ReadRefusesCountsBeyondTheBytesLeft) {
    // A count of 0x80000000 times four bytes is 0 in 32-bit arithmetic, so comparing such a
    // product with the bytes left would let it through. The case one word short claims 12 bytes of
    // words where 8 follow.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"huge count", std::string("\xFF\xFF\xFF\xFF\x01\0\0\0", 8)},
        {"one word short", std::string("\x03\0\0\0\x01\0\0\0\x02\0\0\0", 12)},
        {"count with no words", std::string("\x01\0\0\0", 4)},
        {"top bit count", std::string("\0\0\0\x80\x01\0\0\0", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded in(c.bytes);
        crBitVector v = Bits({1, 70});
        EXPECT_FALSE(v.Read(&in.stream));
        EXPECT_EQ(v.GetNumBitVectors(), 0u);
        EXPECT_TRUE(v.Empty());
    }
}

TEST(crBitVectorTest, AssignmentKeepsTheLongerSize) {
    crBitVector three = Bits({70, 40, 2});
    ASSERT_EQ(three.GetNumBitVectors(), 3u);
    three = Bits({1});
    EXPECT_EQ(three.GetNumBitVectors(), 3u);
    EXPECT_EQ(three.GetBitVector(0), 2u);
    EXPECT_EQ(three.GetBitVector(1), 0u);
    EXPECT_EQ(three.GetBitVector(2), 0u);

    crBitVector one = Bits({1});
    one = Bits({70, 5});
    EXPECT_EQ(one.GetNumBitVectors(), 3u);
    EXPECT_EQ(SetBits(one), (std::vector<int16_t>{5, 70}));

    crBitVector& self = one;
    one = self;
    EXPECT_EQ(SetBits(one), (std::vector<int16_t>{5, 70}));

    crBitVector copy(one);
    EXPECT_EQ(copy.GetNumBitVectors(), 3u);
    EXPECT_TRUE(copy == one);
}

TEST(crBitVectorTest, SetOperations) {
    const crBitVector a = Bits({1, 40, 64});
    const crBitVector b = Bits({1, 2});
    // Here a has three words and b one. Or and xor grow the left side to the longer length;
    // subtracting a longer vector cannot add bits, so the left side stays at one word.
    const struct {
        const char* what;
        crBitVector result;
        std::vector<int16_t> bits;
        uint32_t words;
    } cases[] = {
        {"and", crBitVector(a) &= b, {1}, 3},
        {"or grows", crBitVector(b) |= a, {1, 2, 40, 64}, 3},
        {"xor", crBitVector(b) ^= a, {2, 40, 64}, 3},
        {"minus", crBitVector(a) -= b, {40, 64}, 3},
        {"minus longer", crBitVector(b) -= a, {2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetBits(c.result), c.bits);
        EXPECT_EQ(c.result.GetNumBitVectors(), c.words);
    }

    EXPECT_TRUE(a.Overlap(b));
    EXPECT_FALSE(Bits({2}).Overlap(Bits({3, 64})));
    EXPECT_FALSE(Bits({64}).Overlap(Bits({1}))); // beyond the shorter one

    // Equality ignores trailing zero words.
    crBitVector padded = Bits({1});
    padded.SetBit(100, false);
    EXPECT_TRUE(padded == Bits({1}));
    EXPECT_TRUE(padded != Bits({2}));
}

TEST(crBitVectorTest, RemoveBitShiftsTheHigherBitsDown) {
    const struct {
        std::initializer_list<uint32_t> bits;
        uint32_t remove;
        std::vector<int16_t> expected;
    } cases[] = {
        {{0, 5, 31, 32, 40}, 5, {0, 30, 31, 39}},
        {{0, 5, 31, 32, 40}, 0, {4, 30, 31, 39}},
        {{31, 32, 63, 64}, 31, {31, 62, 63}},
        {{3}, 500, {3}},
    };
    // Every bit above the removed one moves down by one, across word borders too: without bit 5,
    // bit 32 becomes 31 and bit 40 becomes 39. Removing bit 500 from a one-word vector changes
    // nothing.
    for (const auto& c : cases) {
        crBitVector v = Bits(c.bits);
        v.RemoveBit(c.remove);
        EXPECT_EQ(SetBits(v), c.expected) << "remove " << c.remove;
    }
}

TEST(crBitVectorTest, WholeVectorOperations) {
    crBitVector v;
    // The argument is the last bit to set, not a count: bits 0 to 33 fill word 0 and the two
    // lowest bits of word 1, value 3.
    v.Set(33);
    EXPECT_EQ(v.GetNumBitVectors(), 2u);
    EXPECT_EQ(v.GetBitVector(0), 0xFFFFFFFFu);
    EXPECT_EQ(v.GetBitVector(1), 3u);
    v.Set();
    EXPECT_EQ(v.GetBitVector(1), 0xFFFFFFFFu);

    v.Clear();
    EXPECT_TRUE(v.Empty());
    EXPECT_EQ(v.GetNumBitVectors(), 2u);

    v.SetBit(5);
    v.SetBit(200, false);
    v.Compact();
    EXPECT_EQ(v.GetNumBitVectors(), 1u);
    EXPECT_EQ(v.GetSize(), 32u);

    // Sizes round up to whole words: 65 bits take three words, and 1 bit takes one full word, so
    // bit 5 is kept.
    v.SetSize(65);
    EXPECT_EQ(v.GetNumBitVectors(), 3u);
    v.SetSize(1);
    EXPECT_EQ(v.GetNumBitVectors(), 1u);
    EXPECT_TRUE(v.IsBitSet(5));

    v.SetBitVector(2, 0x80000000u);
    EXPECT_TRUE(v.IsBitSet(95));

    v.Reset();
    EXPECT_EQ(v.GetNumBitVectors(), 0u);
    EXPECT_TRUE(v.Empty());
}

TEST(crBitVectorTest, IteratorWalksTheSetBitsInOrder) {
    crBitVector v = Bits({95, 0, 32, 31});
    crBitIterator it(v);
    std::vector<int> seen;
    // Begin goes to the first set bit and Advance to the next higher one, so End is asked after
    // each of them and before the bit is used. One more Advance past the end gives -1.
    for (int bit = it.Begin(); !it.End(); bit = it.Advance()) {
        EXPECT_EQ(bit, it.Current());
        seen.push_back(bit);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 31, 32, 95}));
    EXPECT_EQ(it.Advance(), -1);

    crBitVector none;
    none.SetBit(64, false);
    crBitIterator empty(none);
    EXPECT_EQ(empty.Begin(), -1);
    EXPECT_TRUE(empty.End());
}

} // namespace
