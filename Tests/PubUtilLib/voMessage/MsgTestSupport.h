// Shared pieces of the message tests: the process's test resource manager
// with a few fixed keys, a builder for expected record bytes that knows
// them, reading and writing a message's record, and small registered
// creatables that stand in for avatar tasks, brains and co-op coordinators.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/crStream.h"
#include "support/MessageCases.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "vnMessage/voMessage.h"
#include "voCreatable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

// The installed manager and keys every test may use.
TestResMgr& Mgr();
const voKey& CamKey();    // page 0x21, class 1, object id 1, "Cam01"
const voKey& AvatarKey(); // page 0x22, class 1, object id 2, "Avatar"

// A manager with a key table of its own, whose clones are this player's
// (77), installed for one scope; the test's own manager comes back
// afterwards, so that keys a test adds do not outlive it. Every key handle
// from it must be gone before the scope ends.
class ScopedResMgr {
public:
    ScopedResMgr() : fMgr(new TestResMgr) {
        fMgr->fLocalPlayerID = 77;
        Mgr().Ref(); // the facade's reference is the only one on the test's manager
        crgResMgr::SetTheResMgr(fMgr);
        fMgr->UnRef(); // the facade holds it now
    }
    ~ScopedResMgr() {
        crgResMgr::SetTheResMgr(&Mgr());
        Mgr().UnRef();
    }
    TestResMgr& Get() { return *fMgr; }

private:
    TestResMgr* fMgr;
};

// Expected record bytes (support/RecordBytes.h) with key references to the
// fixed keys above.
class Bytes : public BasicBytes<Bytes> {
public:
    Bytes& Cam() { return Key(0x21, 1, 1, "Cam01"); }
    Bytes& Avatar() { return Key(0x22, 1, 2, "Avatar"); }
};

// A new message of class T read from the given bytes (no class index).
template <class T>
crRef<T> ReadFrom(const Bytes& bytes, bool versioned = false) {
    crRef<T> msg(new T, crStealRef);
    crRAMStream stream;
    Fill(stream, bytes.Get());
    if (versioned)
        msg->ReadVersion(&stream, &Mgr());
    else
        msg->Read(&stream, &Mgr());
    return msg;
}

// The record a message writes (no class index).
inline std::vector<uint8_t> WriteOf(voMessage* msg, bool versioned = false) {
    return RecordOf(msg, &Mgr(), versioned);
}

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
