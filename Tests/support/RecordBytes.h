// Expected record bytes, written field by field without the engine's stream
// code, so that a writer and a reader are each checked against a second
// party; and small helpers between byte vectors and memory streams.
//
// BasicBytes<Self> holds the field forms shared by every record (numbers
// little-endian, the safe and message strings, bit vectors, key references
// written by hand, the message base record); a test folder derives its own
// builder from it to add fields of its records and keep chaining
// (class Rec : public test::BasicBytes<Rec> { ... }). ExpectedBytes is the
// builder with nothing added; BasicKeyedBytes<Self> also writes references
// to live keys, through a resource manager.
#pragma once

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

template <class Self>
class BasicBytes {
public:
    // ---- Numbers ----
    Self& U8(uint8_t v) {
        fBytes.push_back(v);
        return Me();
    }
    Self& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    Self& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Self& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Self& F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    Self& F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
    }
    // A point or vector: three floats.
    Self& Pt(float x, float y, float z) { return F32(x).F32(y).F32(z); }

    // ---- Raw bytes ----
    Self& Raw(const std::string& s) {
        for (char c : s)
            U8(static_cast<uint8_t>(c));
        return Me();
    }
    Self& Raw(const std::vector<uint8_t>& bytes) {
        fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
        return Me();
    }
    template <class Other>
    Self& Add(const BasicBytes<Other>& other) {
        return Raw(other.Get());
    }

    // ---- Strings ----
    // Safe string: length with the top four bits set, bytes inverted.
    Self& Safe(const std::string& s) {
        U16(static_cast<uint16_t>(0xF000 | s.size()));
        for (char c : s)
            U8(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
        return Me();
    }
    // Wide safe string: unit count with the top four bits set, each unit
    // inverted, then a zero unit when the text is not empty.
    Self& WSafe(const std::u16string& text) {
        U16(static_cast<uint16_t>(0xF000 | text.size()));
        for (char16_t unit : text)
            U16(static_cast<uint16_t>(~unit));
        if (!text.empty())
            U16(0);
        return Me();
    }
    // Message string: u16 length, then the bytes as they are.
    Self& MsgStr(const std::string& s) { return U16(static_cast<uint16_t>(s.size())).Raw(s); }

    // A bit vector: word count, then the words.
    Self& Bits(std::initializer_list<uint32_t> words) {
        U32(static_cast<uint32_t>(words.size()));
        for (uint32_t w : words)
            U32(w);
        return Me();
    }

    // ---- Key references ----
    Self& NoKey() { return U8(0); }
    // A set key whose unique id has no load mask and no clone: contents,
    // location (sequence, flags 0), class, object id, name.
    Self& Key(uint32_t seq, uint16_t classIdx, uint32_t objectID, const std::string& name) {
        return U8(1).U8(0).U32(seq).U16(0).U16(classIdx).U32(objectID).Safe(name);
    }

    // ---- Messages ----
    // Base record without sender or receivers, time stamp 0.
    Self& Base(uint32_t flags = 0x800) { return NoKey().U32(0).F64(0.0).U32(flags); }
    // Versioned base record of the same message.
    Self& VBase(uint32_t flags = 0x800) { return Bits({0xF}).Base(flags); }

    const std::vector<uint8_t>& Get() const { return fBytes; }

protected:
    Self& Me() { return static_cast<Self&>(*this); }

    std::vector<uint8_t> fBytes;
};

class ExpectedBytes final : public BasicBytes<ExpectedBytes> {};

// A builder whose key references of live keys go through a resource
// manager's own key writer: the key form is the key layer's, checked there.
template <class Self>
class BasicKeyedBytes : public BasicBytes<Self> {
public:
    explicit BasicKeyedBytes(crResMgr* mgr) : fMgr(mgr) {}

    using BasicBytes<Self>::Key;
    Self& Key(const voKey& key) {
        crRAMStream s;
        fMgr->WriteKey(&s, key);
        return this->Raw(std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetEOF()));
    }
    Self& Key(crKeyedObject* obj) { return Key(obj ? obj->GetKey() : voKey()); }

private:
    crResMgr* fMgr;
};

// Everything a memory stream holds.
std::vector<uint8_t> StreamBytes(crRAMStream& stream);
// Fills stream with bytes and rewinds it.
crRAMStream& Fill(crRAMStream& stream, const std::vector<uint8_t>& bytes);
template <class Self>
crRAMStream& Fill(crRAMStream& stream, const BasicBytes<Self>& bytes) {
    return Fill(stream, bytes.Get());
}
// "0a 1b ..." for readable comparisons.
std::string Hex(const std::vector<uint8_t>& bytes);
std::string Hex(crRAMStream& stream);

} // namespace test
