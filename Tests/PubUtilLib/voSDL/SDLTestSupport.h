// Shared set-up of the state-description tests.
//
// SDLTest gives every test a clean state-description manager whose network
// application records the lines it is sent, an object-debugger log that
// records its lines, and a folder of its own in the in-memory file table, so
// descriptions parsed by one test never meet another's. Descriptions are
// parsed from text through the real parser, exactly as the client parses the
// files the updater stores.
#pragma once

#include "CoreLib/crStream.h"
#include "voFile/voStreamSource.h"
#include "voNetApp.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's count of the heap's bytes (its allocator's interface; the
// compiler's own headers do not all declare it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace sdltest {

// A network application whose log is a list of lines.
class RecordingNetApp : public voNetApp {
public:
    void Log(const ST::string& text) override { fLines.push_back(text); }

    bool Has(const char* text) const {
        for (const ST::string& line : fLines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    std::vector<ST::string> fLines;
};

// The object debugger's log, recording its lines.
class RecordingDebugLog : public voSDL::ObjectDebugLog {
public:
    bool GetDebugging() const override { return fDebugging; }
    void LogMsg(const ST::string& text) override { fLines.push_back(text); }

    bool fDebugging = false;
    std::vector<ST::string> fLines;
};

using Bytes = std::vector<uint8_t>;

// Whether HeapInUse follows what the program asks for. The sanitizers'
// allocators count every block handed out; glibc's in-use count also holds
// the freed blocks its thread caches keep, so across one record's making it
// can move by less than the record asked for. The comparisons of a count
// with the heap run in the sanitizer passes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kHeapIsCounted = true;
#else
inline constexpr bool kHeapIsCounted = false;
#endif

// The least of a heap count that the program itself asked for: the address
// sanitizer counts just the bytes asked for, the thread sanitizer each block
// as the size class it was served from, up to an eighth more for the blocks
// a record is made of.
inline size_t HeapAsked(size_t counted) {
#if defined(__SANITIZE_ADDRESS__)
    return counted;
#else
    return counted - counted / 8;
#endif
}

// The heap in use: what the sanitizer counts, or glibc's own count (which
// reads nothing of the thread sanitizer's allocator).
inline size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The heap a fresh record of the description asks for while it lives.
inline size_t RecordHeap(const voStateDescriptor* desc) {
    const size_t before = HeapInUse();
    auto record = std::make_unique<voStateDataRecord>(desc);
    const size_t after = HeapInUse();
    return after > before ? HeapAsked(after - before) : 0;
}

inline Bytes StreamBytes(crRAMStream& stream) {
    return Bytes(stream.GetData(), stream.GetData() + stream.GetEOF());
}

inline std::unique_ptr<crRAMStream> StreamOf(const Bytes& bytes) {
    auto stream = std::make_unique<crRAMStream>();
    if (!bytes.empty())
        stream->Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    stream->Rewind();
    return stream;
}

// The record body as written with the options.
inline Bytes BodyBytes(voStateDataRecord& rec, uint32_t options = 0, float timeConvert = 0.f) {
    crRAMStream stream;
    EXPECT_TRUE(rec.Write(&stream, timeConvert, options));
    return StreamBytes(stream);
}

// Little-endian pieces for building expected byte vectors.
inline void Append(Bytes& out, std::initializer_list<uint8_t> bytes) {
    out.insert(out.end(), bytes);
}
inline void AppendLE16(Bytes& out, uint16_t v) {
    Append(out, {uint8_t(v), uint8_t(v >> 8)});
}
inline void AppendLE32(Bytes& out, uint32_t v) {
    Append(out, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
inline void AppendFloat(Bytes& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    AppendLE32(out, v);
}
// A safe string: length word with the top four bits set, inverted text.
inline void AppendSafeString(Bytes& out, const std::string& text) {
    AppendLE16(out, static_cast<uint16_t>(0xF000 | text.size()));
    for (char c : text)
        out.push_back(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
}
// The notification block with an empty hint.
inline void AppendNoHint(Bytes& out) {
    Append(out, {0x02, 0x00});
    AppendLE16(out, 0xF000);
}

// The state-description side of a test, for fixtures of any base.
class SDLEnv {
public:
    void Begin() {
        voSDLMgr* mgr = voSDLMgr::GetInstance();
        mgr->DeInit();
        mgr->SetNetApp(&fNetApp);
        mgr->SetBehaviorFlags(0);
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        fDir = ST::format("SDL_{}_{}", info->test_suite_name(), info->name()).replace("/", "_");
        mgr->SetSDLDir(fDir);
        voSDL::SetObjectDebugLog(&fDebugLog);
        voSDL::SetGameTimeOffset(0.0);
    }

    void End() {
        voSDLMgr* mgr = voSDLMgr::GetInstance();
        mgr->DeInit();
        mgr->SetNetApp(nullptr);
        mgr->SetSDLDir("SDL");
        voSDL::SetObjectDebugLog(nullptr);
        voSDL::SetGameTimeOffset(0.0);
        voStreamSource::GetInstance()->Cleanup();
    }

    // Stores a ".sdl" text in this test's folder of the file table.
    void AddFile(const char* name, const std::string& text) {
        auto stream = std::make_unique<crRAMStream>();
        stream->Write(static_cast<uint32_t>(text.size()), text.data());
        stream->Rewind();
        ASSERT_TRUE(voStreamSource::GetInstance()->InsertFile(voFileName::Join(fDir, name),
                                                              std::move(stream)));
    }

    // Stores the text and parses the folder.
    void Parse(const std::string& text, const char* name = "test.sdl") {
        AddFile(name, text);
        voSDLMgr::GetInstance()->Init();
    }

    static voStateDescriptor* Find(const char* name, int version = voSDL::kLatestVersion) {
        return voSDLMgr::GetInstance()->FindDescriptor(name, version);
    }

    RecordingNetApp fNetApp;
    RecordingDebugLog fDebugLog;
    ST::string fDir;
};

class SDLTest : public testing::Test, public SDLEnv {
protected:
    void SetUp() override { Begin(); }
    void TearDown() override { End(); }
};

} // namespace sdltest
