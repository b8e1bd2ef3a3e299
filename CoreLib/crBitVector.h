// crBitVector: a growable set of small non-negative integers.
//
// Bit n lives in word n / 32 at bit position n % 32 (bit 0 is the least
// significant bit of word 0). The vector owns its words; bits beyond the last
// word read as clear, and reading a bit never grows the vector, while setting
// or clearing one grows it to cover the bit. Object interfaces keep their
// property flags here, messages their command bits, and many streamed records
// carry one in the stream form: a u32 word count, then the words, all
// little-endian.
//
// crBitIterator walks the set bits of one vector in ascending order; it only
// refers to the vector, which must outlive it and stay unchanged meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class crStream;

class crBitVector {
public:
    crBitVector() = default;
    crBitVector(const crBitVector& other);
    virtual ~crBitVector();

    // Assigning a vector to a longer one zeroes the extra words and keeps
    // them, so the target may end with more words than the source.
    crBitVector& operator=(const crBitVector& other);

    // Single bits. SetBit, ClearBit and ToggleBit return the previous state.
    // The two first are inline: property tests and per-frame slave bits call
    // them for every object.
    bool IsBitSet(uint32_t which) const {
        const uint32_t word = which >> 5;
        return word < fNumBitVectors && ((fBitVectors[word] >> (which & 31)) & 1);
    }
    bool operator[](uint32_t which) const { return IsBitSet(which); }
    // Grows also when clearing: callers rely on SetBit(n, false) sizing the
    // vector to cover n.
    bool SetBit(uint32_t which, bool on = true) {
        const uint32_t word = which >> 5;
        const uint32_t mask = 1u << (which & 31);
        if (word >= fNumBitVectors)
            IGrow(word + 1);
        const bool was = (fBitVectors[word] & mask) != 0;
        if (on)
            fBitVectors[word] |= mask;
        else
            fBitVectors[word] &= ~mask;
        return was;
    }
    bool ClearBit(uint32_t which) { return SetBit(which, false); }
    bool ToggleBit(uint32_t which);
    // Removes bit `which`: every higher bit moves down by one place.
    crBitVector& RemoveBit(uint32_t which);

    // Whole vector.
    crBitVector& Clear(); // every bit off, the words are kept
    // Sets bits 0 to upToBit (growing as needed), or with a negative value
    // every bit of the words the vector already has.
    crBitVector& Set(int upToBit = -1);
    void Reset(); // releases the words
    bool Empty() const;
    crBitVector& Compact(); // drops the trailing zero words

    // Set operations, word by word. |= and ^= grow this vector to the other's
    // length; &= clears every word the other does not have; -= clears the
    // bits that are set in the other.
    crBitVector& operator&=(const crBitVector& other);
    crBitVector& operator|=(const crBitVector& other);
    crBitVector& operator^=(const crBitVector& other);
    crBitVector& operator-=(const crBitVector& other);
    // True when some bit is set in both.
    bool Overlap(const crBitVector& other) const;
    // Equal when the same bits are set; trailing zero words do not count.
    bool operator==(const crBitVector& other) const;
    bool operator!=(const crBitVector& other) const { return !(*this == other); }

    // Size in bits (always whole words) and raw words.
    crBitVector& SetSize(uint32_t numBits); // grows or shrinks to whole words
    uint32_t GetSize() const { return fNumBitVectors * 32; }
    uint32_t GetNumBitVectors() const { return fNumBitVectors; }
    uint32_t GetBitVector(uint32_t i) const { return i < fNumBitVectors ? fBitVectors[i] : 0; }
    void SetNumBitVectors(uint32_t count); // grows or shrinks to `count` words
    void SetBitVector(uint32_t i, uint32_t word);
    // Grows to `count` words, keeping the old words and zeroing the new ones;
    // never shrinks.
    void IGrow(uint32_t count);

    // The number of every set bit in ascending order (the list is emptied
    // first).
    void Enumerate(std::vector<int16_t>& list) const;

    // Stream form. Reading replaces the contents; a word count that needs
    // more bytes than the stream has left is refused before anything is
    // allocated, leaving the vector empty and returning false.
    bool Read(crStream* stream);
    void Write(crStream* stream) const;

private:
    // Most vectors (command bits, visibility sets, small flag sets) need a
    // word or two; those live inside the vector, so that making one costs
    // no allocation. Longer ones own heap storage of exactly their length.
    static constexpr uint32_t kInlineWords = 2;
    bool IOnHeap() const { return fNumBitVectors > kInlineWords; }
    // Frees heap storage; the vector is then empty.
    void IRelease();

    // fNumBitVectors words: null when there are none, fInline for up to
    // kInlineWords, else owned heap storage.
    uint32_t* fBitVectors = nullptr;
    uint32_t fNumBitVectors = 0;
    uint32_t fInline[kInlineWords] = {};
};

class crBitIterator {
public:
    explicit crBitIterator(const crBitVector& bits) : fBits(bits) {}

    // Positions on the lowest set bit and returns its number, -1 when none.
    int Begin();
    // The current bit number, -1 when past the last set bit.
    int Current() const { return fCurrent; }
    // Moves to the next set bit and returns its number, -1 when none is left.
    int Advance();
    bool End() const { return fCurrent < 0; }

private:
    // Finds the first set bit at or after word `vec`, bit `bit`.
    int ISetFrom(uint32_t vec, uint32_t bit);

    const crBitVector& fBits;
    int fCurrent = -1;
    uint32_t fCurrVec = 0; // word of the current bit
    uint32_t fCurrBit = 0; // position of the current bit in its word
};
