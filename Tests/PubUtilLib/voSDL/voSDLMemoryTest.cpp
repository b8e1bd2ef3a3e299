// What a record takes in memory, counted from its description before any of
// it is made: the count is checked against what the heap really hands out
// for a fresh record, and a description whose records would take more than
// the bound is refused when it is parsed, however small its text.
#include "SDLTestSupport.h"

#include <fstream>
#include <sstream>

using namespace sdltest;

namespace {

class voSDLMemory : public SDLTest {};

// Fresh records of descriptions of every shape: the count is never below
// what the heap hands out for it (the part of the heap's count the record
// asked for), and not far above it.
TEST_F(voSDLMemory, TheCountCoversWhatAFreshRecordTakes) {
    if (!kHeapIsCounted)
        GTEST_SKIP() << "the allocator's count does not follow one record's blocks";
    const std::string longText(200, 't');
    Parse("STATEDESC Leaf { VERSION 1 VAR int v[1] VAR string32 s[1] DEFAULT=" + longText +
          " }\n"
          "STATEDESC Lists { VERSION 1 VAR int a[] VAR float b[] VAR $Leaf c[] }\n"
          "STATEDESC Wide { VERSION 1 VAR int many[2000] VAR vector3 where[300] }\n"
          "STATEDESC Deep { VERSION 1 VAR $Leaf leaves[40] VAR $Lists lists[10] }\n"
          "STATEDESC Deeper { VERSION 1 VAR $Deep deep[5] VAR rgba paint[4] }\n");
    for (const char* name : {"Leaf", "Lists", "Wide", "Deep", "Deeper"}) {
        SCOPED_TRACE(name);
        const voStateDescriptor* desc = Find(name, 1);
        ASSERT_NE(desc, nullptr);
        const size_t heap = RecordHeap(desc);
        EXPECT_GE(desc->GetRecordSize(), heap);
        EXPECT_LE(desc->GetRecordSize(), heap * 2 + 256);
    }
}

// A description past the bound by its fixed counts of nested records is
// refused with one line, while one just within it is kept and its fresh
// record stays within the bound.
TEST_F(voSDLMemory, DescriptionsPastTheBoundAreRefusedWithOneLine) {
    Parse("STATEDESC Cell { VERSION 1 VAR int v[1] }\n"
          "STATEDESC Row { VERSION 1 VAR $Cell cells[100] }\n"
          "STATEDESC Small { VERSION 1 VAR $Row rows[10] }\n"
          "STATEDESC Huge { VERSION 1 VAR $Row rows[1000] }\n");
    ASSERT_NE(Find("Small", 1), nullptr);
    EXPECT_LE(RecordHeap(Find("Small", 1)), voSDL::kMaxRecordBytes);
    EXPECT_EQ(Find("Huge", 1), nullptr);
    int lines = 0;
    for (const ST::string& line : fNetApp.fLines)
        lines += line.contains("is too large or nested too deep");
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(fNetApp.Has("SDL descriptor Huge version 1 is too large"));
}

// A kept failing input: 1.5 KB of text whose descriptions once made records
// of hundreds of megabytes, within a bound that counted units rather than
// bytes. Every fresh record of what is kept takes less than the bound, and
// a record read back that would be carried over to a far larger newer
// version is refused, with one line saying so, before the memory is taken.
TEST_F(voSDLMemory, ASmallTextOfLargeRecordsIsRefused) {
    std::ifstream in(SDL_FUZZ_INPUTS "/sdl-small-text-large-record.sdl", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    Parse(text.str());
    int refused = 0;
    for (const auto& desc : voSDLMgr::GetInstance()->GetDescriptors()) {
        SCOPED_TRACE(ST::format("{} version {}", desc->GetName(), desc->GetVersion()).c_str());
        EXPECT_LE(desc->GetRecordSize(), voSDL::kMaxRecordBytes);
        voStateDataRecord record(desc.get());
        record.SetFromDefaults(false);
        crRAMStream out;
        record.WriteStreamHeader(&out);
        ASSERT_TRUE(record.Write(&out));
        out.Rewind();
        ST::string name;
        int version = 0;
        ASSERT_TRUE(voStateDataRecord::ReadStreamHeader(&out, &name, &version));
        fNetApp.fLines.clear();
        const size_t before = HeapInUse();
        bool read = false;
        {
            voStateDataRecord back(desc.get());
            read = back.Read(&out);
            // The count follows the objects a record is made of, not every
            // byte of their bookkeeping: a sixteenth more is allowed.
            if (kHeapIsCounted) {
                EXPECT_LE(HeapAsked(HeapInUse() - std::min(HeapInUse(), before)),
                          desc->GetRecordSize() + voSDL::kMaxRecordBytes * 17 / 16);
            }
        }
        int lines = 0;
        for (const ST::string& line : fNetApp.fLines)
            lines += line.starts_with("ERR: Refusing to convert SDL desc");
        EXPECT_EQ(lines, read ? 0 : 1);
        refused += !read;
    }
    EXPECT_GT(refused, 0);
}

} // namespace
