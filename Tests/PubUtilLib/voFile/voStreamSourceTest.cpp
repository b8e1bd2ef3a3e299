/*
 * Checks voStreamSource, a process-wide table that owns streams and finds them by file name. The
 * tests cover lookup and listing by directory and extension, who owns a refused stream, and use
 * from several threads at once. Since every test works on the same instance, the fixture empties
 * it before and after each one.
 */
#include "voFile/voStreamSource.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::unique_ptr<crStream> StreamWith(const char* text) {
    auto stream = std::make_unique<crRAMStream>();
    stream->Write(static_cast<uint32_t>(strlen(text)), text);
    // Writing leaves the position at the end, so without the rewind a reader would get no bytes.
    stream->Rewind();
    return stream;
}

std::vector<std::string> Names(const std::vector<voFileName>& names) {
    std::vector<std::string> out;
    for (const voFileName& name : names)
        out.push_back(name.AsString().to_std_string());
    return out;
}

class voStreamSourceTest : public ::testing::Test {
protected:
    // Clearing here as well as in TearDown keeps names left by other code in the process from
    // making an insert fail or a list longer.
    void SetUp() override { fSource->Cleanup(); }
    void TearDown() override { fSource->Cleanup(); }
    voStreamSource* fSource = voStreamSource::GetInstance();
};

} // namespace

TEST_F(voStreamSourceTest, NamesIgnoreCaseAndSeparators) {
    ASSERT_TRUE(fSource->InsertFile(voFileName("Python\\foo.pak"), StreamWith("first")));
    crStream* found = fSource->GetFile(voFileName("python/FOO.PAK"));
    ASSERT_NE(found, nullptr);
    char text[5];
    EXPECT_EQ(found->Read(5, text), 5u);

    // A second stream under the same name stays with the caller.
    auto second = StreamWith("second");
    crStream* secondRaw = second.get();
    // std::move only casts, so the pointer is emptied only if InsertFile takes it; a refused
    // insert must leave it holding the same stream.
    EXPECT_FALSE(fSource->InsertFile(voFileName("PYTHON/foo.PAK"), std::move(second)));
    ASSERT_TRUE(second);
    EXPECT_EQ(second.get(), secondRaw);
    EXPECT_EQ(fSource->GetFile(voFileName("python\\foo.pak")), found);

    EXPECT_EQ(fSource->GetFile(voFileName("python/bar.pak")), nullptr);
}

TEST_F(voStreamSourceTest, ListsByDirectoryAndExtension) {
    fSource->InsertFile(voFileName("python/b.pak"), StreamWith("b"));
    fSource->InsertFile(voFileName("Python/A.pak"), StreamWith("a"));
    fSource->InsertFile(voFileName("python/sub/c.pak"), StreamWith("c"));
    fSource->InsertFile(voFileName("python/d.py"), StreamWith("d"));
    fSource->InsertFile(voFileName("SDL/avatar.sdl"), StreamWith("s"));
    fSource->InsertFile(voFileName("loose.pak"), StreamWith("l"));

    // Matching ignores case, yet names come back as they were inserted and not in insertion order.
    // Files in python/sub are left out, and so is d.py.
    EXPECT_EQ(Names(fSource->GetListOfNames(voFileName("PYTHON"), "PAK")),
              (std::vector<std::string>{"Python/A.pak", "python/b.pak"}));
    EXPECT_EQ(Names(fSource->GetListOfNames(voFileName("sdl"), "sdl")),
              (std::vector<std::string>{"SDL/avatar.sdl"}));
    // An empty directory selects names without a directory part, not the whole table.
    EXPECT_EQ(Names(fSource->GetListOfNames(voFileName(""), "pak")),
              (std::vector<std::string>{"loose.pak"}));

    fSource->Cleanup();
    EXPECT_EQ(fSource->GetFile(voFileName("loose.pak")), nullptr);
}

TEST_F(voStreamSourceTest, KeyAndThreads) {
    uint32_t* key = fSource->GetEncryptionKey();
    EXPECT_EQ(key, fSource->GetEncryptionKey());

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run; this keeps the
        // names of each thread distinct.
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i) {
                const voFileName name(ST::format("dir/{}-{}.dat", t, i));
                fSource->InsertFile(name, StreamWith("x"));
                EXPECT_NE(fSource->GetFile(name), nullptr);
                // The result is dropped: the call is there to walk the table while other threads
                // insert.
                fSource->GetListOfNames(voFileName("dir"), "dat");
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads x 50 distinct names = 200, so a lost insert shows as a smaller count.
    EXPECT_EQ(fSource->GetListOfNames(voFileName("DIR"), "DAT").size(), 200u);
}
