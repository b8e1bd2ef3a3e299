// Shared pieces of the message tests: the process's test resource manager
// with a few fixed keys, an independent builder for expected record bytes,
// and small registered creatables that stand in for avatar tasks, brains and
// co-op coordinators.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/crStream.h"
#include "TestResMgr.h"
#include "voCreatable.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

// The installed manager and keys every test may use.
TestResMgr& Mgr();
const voKey& CamKey();    // page 0x21, class 1, object id 1, "Cam01"
const voKey& AvatarKey(); // page 0x22, class 1, object id 2, "Avatar"

// Expected record bytes, written field by field without the engine's stream
// code.
class Bytes {
public:
    Bytes& U8(uint8_t v) {
        fBytes.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Bytes& F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    Bytes& F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
    }
    Bytes& Pt(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    // Safe string: length with the top four bits set, bytes inverted.
    Bytes& Safe(const std::string& s) {
        U16(static_cast<uint16_t>(0xF000 | s.size()));
        for (char c : s)
            U8(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
        return *this;
    }
    // Message string: plain length and bytes.
    Bytes& MsgStr(const std::string& s) {
        U16(static_cast<uint16_t>(s.size()));
        for (char c : s)
            U8(static_cast<uint8_t>(c));
        return *this;
    }
    Bytes& Bits(std::initializer_list<uint32_t> words) {
        U32(static_cast<uint32_t>(words.size()));
        for (uint32_t w : words)
            U32(w);
        return *this;
    }
    // Key references to the fixed keys above, and a null key.
    Bytes& NoKey() { return U8(0); }
    Bytes& Cam() { return IKey(0x21, 1, "Cam01"); }
    Bytes& Avatar() { return IKey(0x22, 2, "Avatar"); }
    // Base record without sender or receivers, time stamp 0.
    Bytes& Base(uint32_t flags = 0x800) { return NoKey().U32(0).F64(0.0).U32(flags); }
    // Versioned base record of the same message.
    Bytes& VBase(uint32_t flags = 0x800) { return Bits({0xF}).Base(flags); }

    const std::vector<uint8_t>& Get() const { return fBytes; }

private:
    Bytes& IKey(uint32_t seq, uint32_t objectID, const std::string& name) {
        return U8(1).U8(0).U32(seq).U16(0).U16(1).U32(objectID).Safe(name);
    }

    std::vector<uint8_t> fBytes;
};

// "0a 1b ..." for readable comparisons.
std::string Hex(const std::vector<uint8_t>& bytes);
std::string Hex(crRAMStream& stream);
// The bytes of an expected record in a read-only stream the caller owns.
crRAMStream* ToStream(const Bytes& bytes, crRAMStream& stream);

// Stand-ins for classes of the avatar library: each answers for the index of
// the class it replaces and carries one u32 so that nesting shows.
inline constexpr uint16_t TestTaskIDX = 0x0500;
inline constexpr uint16_t TestBrainIDX = 0x0501;
inline constexpr uint16_t TestCoordinatorIDX = 0x0502;
inline constexpr uint16_t TestPlainIDX = 0x0503;

template <uint16_t kStandsFor>
class TestStandIn : public voCreatable {
public:
    static bool HasBaseClass(uint16_t hBase) { return kStandsFor != 0 && hBase == kStandsFor; }

    void Read(crStream* stream, crResMgr*) override { fValue = stream->ReadLE32(); }
    void Write(crStream* stream, crResMgr*) override { stream->WriteLE32(fValue); }

    uint32_t fValue = 0;
};

class TestTask : public TestStandIn<voAvTaskIDX> {
    VO_CREATABLE(TestTask, TestStandIn<voAvTaskIDX>)
};
class TestBrain : public TestStandIn<voArmatureBrainIDX> {
    VO_CREATABLE(TestBrain, TestStandIn<voArmatureBrainIDX>)
};
class TestCoordinator : public TestStandIn<voCoopCoordinatorIDX> {
    VO_CREATABLE(TestCoordinator, TestStandIn<voCoopCoordinatorIDX>)
};
class TestPlain : public TestStandIn<0> {
    VO_CREATABLE(TestPlain, TestStandIn<0>)
};

// A counted object standing in for an input interface or a one-shot
// callback list.
class TestCounted : public crRefCnt {};

} // namespace test
