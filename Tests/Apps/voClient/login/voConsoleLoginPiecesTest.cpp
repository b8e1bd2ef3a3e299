// The log-in's pieces on their own: reading answers, the status text that
// reaches the terminal, and the account hash against the auth server's own.
#include "Apps/voClient/login/voConsoleInput.h"
#include "Apps/voClient/login/voConsoleLogin.h"
#include "Apps/voClient/login/voServerStatus.h"

#include "support/servers/AuthPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

std::unique_ptr<FILE, FileCloser> Input(std::string& text) {
    return std::unique_ptr<FILE, FileCloser>(fmemopen(text.data(), text.size(), "r"));
}

TEST(voConsoleInput, WordsAndAnswersTakeWholeLines) {
    std::string text =
        "\n  \t\nann extra words\n" + std::string(100000, 'w') + "\n\n   yes sir\n" + "last";
    auto in = Input(text);
    voConsoleInput input(in.get());
    EXPECT_EQ(input.ReadWord(), "ann") << "blank lines skipped, the rest of the line dropped";
    EXPECT_EQ(input.ReadWord(), std::string(100000, 'w'));
    EXPECT_EQ(input.ReadAnswer(), 'y');
    EXPECT_EQ(input.ReadWord(), "last") << "a last line without its line end";
    EXPECT_EQ(input.ReadWord(), std::nullopt);
    EXPECT_EQ(input.ReadAnswer(), std::nullopt);
}

TEST(voConsoleInput, EndOfInputGivesNothing) {
    std::string blank = " \n\t\n";
    auto in = Input(blank);
    voConsoleInput input(in.get());
    EXPECT_EQ(input.ReadAnswer(), std::nullopt);
    EXPECT_EQ(input.ReadWord(), std::nullopt);
}

// With an end descriptor the lines read as without one, and once the
// descriptor is readable every read ends, one that waits already or one
// that begins later. A watchdog ends the input, so a read the descriptor
// does not end still returns, and fails the test.
TEST(voConsoleInput, AnEndDescriptorEndsTheReads) {
    int in[2] = {-1, -1};
    int end[2] = {-1, -1};
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(end), 0);
    const std::string text = "\n ann extra words\n" + std::string(5000, 'w') + "\n  yes\n";
    ASSERT_EQ(write(in[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    std::unique_ptr<FILE, FileCloser> stream(fdopen(in[0], "r"));
    ASSERT_NE(stream, nullptr);
    voConsoleInput input(stream.get(), end[0]);
    EXPECT_EQ(input.ReadWord(), "ann");
    EXPECT_EQ(input.ReadWord(), std::string(5000, 'w')) << "a line longer than the first buffer";
    EXPECT_EQ(input.ReadAnswer(), 'y');

    // The end comes while the read waits (most likely after that pause).
    std::atomic<bool> done{false};
    std::atomic<bool> fired{false};
    std::thread ender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(write(end[1], "x", 1), 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done.load()) {
            fired = true;
            close(in[1]); // the end of input, so that the read returns
        }
    });
    EXPECT_EQ(input.ReadWord(), std::nullopt);
    done = true;
    ender.join();
    EXPECT_FALSE(fired.load()) << "the read waited for the end of input";
    EXPECT_EQ(input.ReadAnswer(), std::nullopt) << "begun after the end";
    if (!fired.load()) {
        // A line typed now is never read.
        ASSERT_EQ(write(in[1], "late\n", 5), 5);
        EXPECT_EQ(input.ReadWord(), std::nullopt);
        close(in[1]);
    }
    close(end[0]);
    close(end[1]);
}

TEST(voTerminalEchoOff, DoesNothingWithoutATerminal) {
    std::string text = "x\n";
    auto in = Input(text);
    voTerminalEchoOff echoOff(in.get());
    EXPECT_FALSE(echoOff.Active());
}

TEST(ServerStatusShownText, CutsAndCleansAChunk) {
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    const struct {
        std::string chunk;
        std::string shown;
    } cases[] = {
        {"Shard is up", "Shard is up"},
        {std::string(300, 'a'), std::string(255, 'a')},
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string("before\0after", 12), "before"},
        // No character is split at the cut.
        {std::string(253, 'a') + euro, std::string(253, 'a')},
        {std::string(252, 'a') + euro + "b", std::string(252, 'a') + euro},
        {"tab\tand\nline", "tab\tand\nline"},
        {"\x1b[31mred\x1b[0m\r\n", "[31mred[0m\n"},
        {"bell\x07 del\x7f c1\xC2\x9B"
         "x",
         "bell del c1x"},
        {"bad \xFF\xC3 bytes", "bad  bytes"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(ServerStatusShownText(c.chunk), c.shown);
    }
}

TEST(CalculateHash, MatchesWhatTheAuthServerExpects) {
    for (const char* name : {"mira", "ann@example.com", "a@b.c.d", "someone@KoValin.com",
                             "x@sub.kovalin.net", "not-an@address", "@example.com"}) {
        SCOPED_TRACE(name);
        ShaDigest hash;
        CalculateHash(name, "pass word", hash);
        const std::array<uint8_t, 20> expected = test::AuthAccountHash(name, "pass word");
        EXPECT_EQ(std::memcmp(hash, expected.data(), sizeof(hash)), 0);
    }
    // The two forms differ, so a wrong choice would fail the log-in.
    EXPECT_NE(test::AuthAccountHash("ann@example.com", "p"), test::AuthAccountHash("ann", "p"));
    EXPECT_EQ(test::AuthAccountHash("ann@kovalin.com", "p"), test::AuthAccountHash("ann", "p"));
}

} // namespace
