// The log-in's pieces on their own: reading answers, the status text that
// reaches the terminal, and the account hash against the auth server's own.
#include "Apps/voClient/login/voConsoleInput.h"
#include "Apps/voClient/login/voConsoleLogin.h"
#include "Apps/voClient/login/voServerStatus.h"

#include "support/servers/AuthPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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
