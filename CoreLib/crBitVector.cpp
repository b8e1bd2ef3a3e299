/*
 * Keeps a growing set of bits in 32-bit words, bit n being bit n & 31 of word n >> 5, and walks
 * the set ones in rising order. The words lie in a small array inside the object or, beyond
 * kInlineWords, on the heap, and fBitVectors points to whichever is in use. Growth goes through
 * IGrow, which adds zero words, and IRelease gives storage up. Trailing zero words carry no
 * meaning, so vectors of different lengths can be equal.
 */
#include "CoreLib/crBitVector.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The stored words are little-endian and are read straight into memory.
static_assert(std::endian::native == std::endian::little);

crBitVector::crBitVector(const crBitVector& other) {
    IGrow(other.fNumBitVectors);
    std::copy_n(other.fBitVectors, other.fNumBitVectors, fBitVectors);
}

crBitVector::~crBitVector() {
    IRelease();
}

// Never shrinks. The words are cleared first so that those past the other's end do not keep old
// bits: five words assigned from two end with three zero words.
crBitVector& crBitVector::operator=(const crBitVector& other) {
    if (this == &other)
        return *this;
    IGrow(other.fNumBitVectors);
    std::fill_n(fBitVectors, fNumBitVectors, 0u);
    std::copy_n(other.fBitVectors, other.fNumBitVectors, fBitVectors);
    return *this;
}

// Leaves the inline words as they were; IGrow zeroes them when they come into use again.
void crBitVector::IRelease() {
    if (IOnHeap())
        delete[] fBitVectors;
    fBitVectors = nullptr;
    fNumBitVectors = 0;
}

void crBitVector::IGrow(uint32_t count) {
    if (count <= fNumBitVectors)
        return;
    // Heap storage always has more than kInlineWords words, so a vector that gets here is empty or
    // already inline and has nothing to copy.
    if (count <= kInlineWords) {
        // From none or the inline words to more inline words.
        std::fill(fInline + fNumBitVectors, fInline + count, 0u);
        fBitVectors = fInline;
        fNumBitVectors = count;
        return;
    }
    auto* words = new uint32_t[count](); // value-initialised: the new words start at zero
    // Copied before IRelease, which frees the old words and sets pointer and count back to zero.
    std::copy_n(fBitVectors, fNumBitVectors, words);
    IRelease();
    fBitVectors = words;
    fNumBitVectors = count;
}

bool crBitVector::ToggleBit(uint32_t which) {
    bool was = IsBitSet(which);
    SetBit(which, !was);
    return was;
}

// Takes the bit out and closes the gap, so every higher bit's number drops by one: removing bit 1
// from 10110 leaves 1010. The word count stays.
crBitVector& crBitVector::RemoveBit(uint32_t which) {
    uint32_t word = which >> 5;
    if (word >= fNumBitVectors)
        return *this;
    uint32_t bit = which & 31;
    // In the word that holds the bit, keep the lower bits and shift the upper
    // ones down; every later word then shifts down by one and hands its lowest
    // bit to the top of the word before it.
    uint32_t low = bit ? (fBitVectors[word] & ((1u << bit) - 1)) : 0;
    // Bit 31 has nothing above it, and a shift by 32 would be undefined.
    uint32_t high = bit == 31 ? 0 : ((fBitVectors[word] >> (bit + 1)) << bit);
    fBitVectors[word] = low | high;
    // Each word gives up its lowest bit before it is shifted, or that bit would be lost.
    for (uint32_t i = word + 1; i < fNumBitVectors; ++i) {
        fBitVectors[i - 1] |= (fBitVectors[i] & 1u) << 31;
        fBitVectors[i] >>= 1;
    }
    return *this;
}

crBitVector& crBitVector::Clear() {
    std::fill_n(fBitVectors, fNumBitVectors, 0u);
    return *this;
}

// Sets bits 0 to upToBit inclusive and leaves higher ones alone; a negative value fills the words
// there are, without growing. Set(34) fills word 0 and ORs 7 into word 1.
crBitVector& crBitVector::Set(int upToBit) {
    if (upToBit < 0) {
        std::fill_n(fBitVectors, fNumBitVectors, ~0u);
        return *this;
    }
    uint32_t last = static_cast<uint32_t>(upToBit);
    uint32_t lastWord = last >> 5;
    IGrow(lastWord + 1);
    std::fill_n(fBitVectors, lastWord, ~0u);
    uint32_t topBit = last & 31;
    fBitVectors[lastWord] |= topBit == 31 ? ~0u : ((1u << (topBit + 1)) - 1);
    return *this;
}

void crBitVector::Reset() {
    IRelease();
}

bool crBitVector::Empty() const {
    for (uint32_t i = 0; i < fNumBitVectors; ++i) {
        if (fBitVectors[i])
            return false;
    }
    return true;
}

crBitVector& crBitVector::Compact() {
    // If every word is zero, used reaches 0 and the storage is released.
    uint32_t used = fNumBitVectors;
    while (used && !fBitVectors[used - 1])
        --used;
    SetNumBitVectors(used);
    return *this;
}

// Never grows: words past the other's end must come out as zero, which leans on GetBitVector
// accepting an index beyond its words.
crBitVector& crBitVector::operator&=(const crBitVector& other) {
    for (uint32_t i = 0; i < fNumBitVectors; ++i)
        fBitVectors[i] &= other.GetBitVector(i);
    return *this;
}

crBitVector& crBitVector::operator|=(const crBitVector& other) {
    IGrow(other.fNumBitVectors);
    for (uint32_t i = 0; i < other.fNumBitVectors; ++i)
        fBitVectors[i] |= other.fBitVectors[i];
    return *this;
}

crBitVector& crBitVector::operator^=(const crBitVector& other) {
    IGrow(other.fNumBitVectors);
    for (uint32_t i = 0; i < other.fNumBitVectors; ++i)
        fBitVectors[i] ^= other.fBitVectors[i];
    return *this;
}

crBitVector& crBitVector::operator-=(const crBitVector& other) {
    // Words past the other's end have nothing to subtract and stay as they are.
    uint32_t count = std::min(fNumBitVectors, other.fNumBitVectors);
    for (uint32_t i = 0; i < count; ++i)
        fBitVectors[i] &= ~other.fBitVectors[i];
    return *this;
}

bool crBitVector::Overlap(const crBitVector& other) const {
    uint32_t count = std::min(fNumBitVectors, other.fNumBitVectors);
    for (uint32_t i = 0; i < count; ++i) {
        if (fBitVectors[i] & other.fBitVectors[i])
            return true;
    }
    return false;
}

bool crBitVector::operator==(const crBitVector& other) const {
    uint32_t count = std::max(fNumBitVectors, other.fNumBitVectors);
    for (uint32_t i = 0; i < count; ++i) {
        if (GetBitVector(i) != other.GetBitVector(i))
            return false;
    }
    return true;
}

// Rounds up to whole words, 33 bits taking two, without the overflow that adding 31 first could
// cause. Shrinking drops whole words only.
crBitVector& crBitVector::SetSize(uint32_t numBits) {
    SetNumBitVectors((numBits >> 5) + ((numBits & 31) ? 1 : 0));
    return *this;
}

void crBitVector::SetNumBitVectors(uint32_t count) {
    if (count == fNumBitVectors)
        return;
    if (count > fNumBitVectors) {
        IGrow(count);
        return;
    }
    if (count == 0) {
        Reset();
        return;
    }
    if (!IOnHeap()) {
        fNumBitVectors = count; // fewer inline words; IGrow zeroes them again
        return;
    }
    // Shorter storage of exactly count words: the inline words when they
    // are enough.
    uint32_t* words = count <= kInlineWords ? fInline : new uint32_t[count];
    std::copy_n(fBitVectors, count, words);
    // Must run while fBitVectors still points to the old heap words, as that is what it frees.
    IRelease();
    fBitVectors = words;
    fNumBitVectors = count;
}

void crBitVector::SetBitVector(uint32_t i, uint32_t word) {
    IGrow(i + 1);
    fBitVectors[i] = word;
}

void crBitVector::Enumerate(std::vector<int16_t>& list) const {
    list.clear();
    for (uint32_t i = 0; i < fNumBitVectors; ++i) {
        uint32_t word = fBitVectors[i];
        while (word) {
            int bit = std::countr_zero(word);
            // Entries are int16_t, which holds bit numbers up to 32767. Bits 2 and 4 of word 1 are
            // listed as 34 and 36.
            list.push_back(static_cast<int16_t>(i * 32 + bit));
            // Clears the lowest set bit, so the loop runs once for each set bit.
            word &= word - 1;
        }
    }
}

bool crBitVector::Read(crStream* stream) {
    Reset();
    uint32_t count = stream->ReadLE32();
    if (count == 0)
        return true;
    // The count comes from outside: it must fit in what the stream still
    // holds before a single word is allocated for it.
    if (!crCheckedReader(stream).Fits(count, sizeof(uint32_t)))
        return false;
    IGrow(count);
    uint32_t bytes = count * static_cast<uint32_t>(sizeof(uint32_t));
    if (stream->Read(bytes, fBitVectors) != bytes) {
        // A short read leaves the vector empty, not half filled.
        Reset();
        return false;
    }
    return true;
}

void crBitVector::Write(crStream* stream) const {
    stream->WriteLE32(fNumBitVectors);
    if (fNumBitVectors)
        stream->WriteLE32(fNumBitVectors, fBitVectors);
}

// Finds the first set bit at or after the given place. Shifting down and up again drops the bits
// below it. Advance passes 32 after bit 31; that word then counts as zero and the search goes on
// at bit 0 of the next.
int crBitIterator::ISetFrom(uint32_t vec, uint32_t bit) {
    uint32_t count = fBits.GetNumBitVectors();
    for (; vec < count; ++vec, bit = 0) {
        uint32_t word = bit < 32 ? (fBits.GetBitVector(vec) >> bit) << bit : 0;
        if (word) {
            fCurrVec = vec;
            fCurrBit = static_cast<uint32_t>(std::countr_zero(word));
            fCurrent = static_cast<int>(fCurrVec * 32 + fCurrBit);
            return fCurrent;
        }
    }
    fCurrent = -1;
    return fCurrent;
}

int crBitIterator::Begin() {
    return ISetFrom(0, 0);
}

int crBitIterator::Advance() {
    // The place of the last hit is still stored after the end, so without this test a finished
    // walk would search on from there.
    if (fCurrent < 0)
        return -1;
    return ISetFrom(fCurrVec, fCurrBit + 1);
}
