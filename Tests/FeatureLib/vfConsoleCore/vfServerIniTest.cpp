/*
 * Feeds small settings files to the server.ini parser and compares either the parsed fields or the
 * exact error text. Most cases go through ParseText, which writes the text to a temporary
 * directory and hands the path to ParseFile, where a parse exception becomes plain data that a
 * table loop can compare. The Load test differs: it changes process-wide network settings, so its
 * three loads build on each other and must stay in order. Key material comes from KeyBytes, so an
 * expected key can be rebuilt from its seed.
 */
#include "vfConsoleCore/vfServerIni.h"
#include "support/TempDir.h"
#include "support/servers/KeyExchange.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voFile/voEncryptedStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

using test::Base64;

// Builds a 64-byte key, the length the parser insists on. The step of 3 keeps the bytes distinct,
// since 3 * 63 = 189 stays below 256, so a shifted or shortened key can't compare equal. Seed 5
// gives 5, 8, 11 and so on up to 194, which includes bytes that are not text.
std::string KeyBytes(char seed) {
    std::string key(64, '\0');
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<char>(seed + 3 * i);
    return key;
}

// Outcome of one parse. fIni is filled only when Parse returned normally; otherwise it stays empty
// and fError holds the message, so tests check fIni before they dereference it.
struct Parsed {
    std::optional<vfServerIni> fIni;
    std::string fError; // the exception's text when it failed
};

Parsed ParseFile(const std::string& path) {
    Parsed parsed;
    vfServerIni ini;
    // Settings go into a local object first and are copied out after Parse returns, so a parse
    // that throws halfway leaves no half-filled result behind. Exceptions of other types are not
    // caught here and fail the test.
    try {
        ini.Parse(voFileName(path.c_str()));
        parsed.fIni = ini;
    } catch (const vfServerIniParseException& e) {
        parsed.fError = e.what();
    }
    return parsed;
}

Parsed ParseText(const std::string& text) {
    test::TempDir dir;
    // The parse is complete before dir is destroyed, because the return value is built while the
    // locals still exist.
    return ParseFile(dir.WriteFile("server.ini", text));
}

TEST(vfServerIni, SettingsAndTheirSpellings) {
    const std::string key = KeyBytes(5);
    struct Case {
        std::string fText;
        std::function<bool(const vfServerIni&)> fCheck;
    };
    // Pins the accepted spellings. Names ignore case and may use '_' for '.', and '=' works as a
    // separator when it touches the name. A '=' with blanks around it yields an empty value
    // instead, hence the empty status URL. Words after the first value are ignored ("1 2" gives
    // 1), a repeated setting takes its last value, and a file of comments and blank lines leaves
    // the default port.
    const Case cases[] = {
        {"Server.Port 14618", [](auto& ini) { return ini.fPort == 14618; }},
        {"server.port=14618", [](auto& ini) { return ini.fPort == 14618; }},
        {"SERVER_PORT 14618", [](auto& ini) { return ini.fPort == 14618; }},
        {"Server.Port 0x3917", [](auto& ini) { return ini.fPort == 0x3917; }},
        {"Server.Port 1 2", [](auto& ini) { return ini.fPort == 1; }},
        {"Server.Status = x", [](auto& ini) { return ini.fStatusUrl.empty(); }},
        {"Server.Status \"http://status.example/x y\"",
         [](auto& ini) { return ini.fStatusUrl == "http://status.example/x y"; }},
        {"Server.DispName 'Tarn'", [](auto& ini) { return ini.fDisplayName == "Tarn"; }},
        {"Server.Signup s", [](auto& ini) { return ini.fSignupUrl == "s"; }},
        {"Server.File.Host f.example", [](auto& ini) { return ini.fFileHostname == "f.example"; }},
        {"Server.Auth.Host a.example:14000",
         [](auto& ini) { return ini.fAuthHostname == "a.example:14000"; }},
        {"Server.Gate.Host g", [](auto& ini) { return ini.fGateKeeperHostname == "g"; }},
        {"Server.Auth.G 9", [](auto& ini) { return ini.fAuthDhConstants.g == 9; }},
        {"Server.Game.G 0x10", [](auto& ini) { return ini.fGameDhConstants.g == 16; }},
        {"Server.Gate.N \"" + Base64(key) + "\"",
         [key](auto& ini) {
             // Both sides are compared as raw bytes, so what is checked is the decoded key and not
             // its base-64 text.
             return std::string(ini.fGateKeeperDhConstants.n.begin(),
                                ini.fGateKeeperDhConstants.n.end()) == key;
         }},
        {"Server.Auth.X '" + Base64(key) + "'",
         [key](auto& ini) {
             return std::string(ini.fAuthDhConstants.x.begin(), ini.fAuthDhConstants.x.end()) ==
                    key;
         }},
        {"Server.SinglePlayerMode TRUE", [](auto& ini) { return ini.fSinglePlayerMode; }},
        {"Server.SinglePlayerMode 0x10", [](auto& ini) { return ini.fSinglePlayerMode; }},
        {"Server.SinglePlayerMode false", [](auto& ini) { return !ini.fSinglePlayerMode; }},
        {"Server.SinglePlayerMode 0", [](auto& ini) { return !ini.fSinglePlayerMode; }},
        {"Server.VoiceCodec opus", [](auto& ini) { return ini.fVoiceCodec == vfServerIni::kOpus; }},
        {"Server.VoiceCodec SPEEX",
         [](auto& ini) { return ini.fVoiceCodec == vfServerIni::kSpeex; }},
        {"Server.Port 1\nServer.Port 2", [](auto& ini) { return ini.fPort == 2; }},
        {"# only a comment\n\n\r\n", [](auto& ini) { return ini.fPort == kDefaultClientPort; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fText);
        const Parsed parsed = ParseText(c.fText);
        // An assertion rather than an expectation, because the next line dereferences fIni.
        ASSERT_TRUE(parsed.fIni) << parsed.fError;
        EXPECT_TRUE(c.fCheck(*parsed.fIni));
    }
}

// A number keeps its low 32 bits however wide it is, also beyond 64 bits,
// and with a sign; what is not one number is refused.
TEST(vfServerIni, IntegersKeepTheirLow32Bits) {
    // 4294967297 is 2^32 + 1 and leaves 1. The 23-digit decimal is 10^23 - 1; 10^23 is divisible
    // by 2^23, so the low 23 bits are all ones, as in 0xF67FFFFF. A sign is applied to the kept
    // bits: minus 3 becomes 0xFFFFFFFD. A leading 0 means octal, so 0777 is 511. Inside quotes a
    // leading blank and a plus sign are accepted.
    const std::pair<const char*, uint32_t> ports[] = {
        {"4294967297", 1u},
        {"0x1FFFFFFFF", 0xFFFFFFFFu},
        {"-1", 0xFFFFFFFFu},
        {"0777", 0777u},
        {"0x10000000000000005", 5u},
        {"99999999999999999999999", 0xF67FFFFFu},
        {"-0x100000000000000003", 0xFFFFFFFDu},
        {"01000000000000000000000000017", 017u},
        {"' +12'", 12u},
        {"0", 0u},
    };
    for (const auto& [value, port] : ports) {
        SCOPED_TRACE(value);
        const Parsed parsed = ParseText(std::string("Server.Port ") + value);
        ASSERT_TRUE(parsed.fIni) << parsed.fError;
        EXPECT_EQ(parsed.fIni->fPort, port);
    }
    // Low 32 bits of zero are false, whatever is above them.
    for (const char* value : {"0x100000000", "0x10000000000000000", "0x20000000000000001"}) {
        SCOPED_TRACE(value);
        const Parsed parsed = ParseText(std::string("Server.SinglePlayerMode ") + value);
        ASSERT_TRUE(parsed.fIni) << parsed.fError;
        // The third character tells the expected result: the two values starting with 0x1 have 32
        // low zero bits and are false, while the one starting with 0x2 ends in 1 and is true.
        EXPECT_EQ(parsed.fIni->fSinglePlayerMode, value[2] == '2');
    }
    // The whole text must be one number: 8 is no octal digit, "0x" has no digits after the prefix,
    // and a trailing blank is refused although a leading one is accepted above. Only the message's
    // beginning is compared here; the next test compares whole messages.
    for (const char* value : {"08", "0x", "0xg", "12a", "1.5", "--1", "' '", "'1 '"}) {
        SCOPED_TRACE(value);
        const Parsed parsed = ParseText(std::string("Server.Port ") + value);
        EXPECT_FALSE(parsed.fIni);
        EXPECT_TRUE(std::string_view(parsed.fError).starts_with("Invalid integer value: "))
            << parsed.fError;
    }
}

TEST(vfServerIni, RefusedLinesEndTheParseWithTheirMessage) {
    const std::string key = Base64(KeyBytes(1));
    struct Case {
        std::string fText;
        std::string fError;
    };
    // A '#' starts a comment only in the first column, so the indented one is read as a setting
    // name. An unknown codec is reported under the name of its setting, not its value. A 64-byte
    // key takes 88 base-64 characters; its first 44 decode to 33 bytes. The text with '!' also has
    // 88 characters, so the character is at fault and not the length, and no hint about quotes
    // follows. The last case shows that comments and blank lines count towards the line number.
    const Case cases[] = {
        {"Server.Port = 14618", "Invalid integer value: "},
        {"Server.Port 12ab", "Invalid integer value: 12ab"},
        {"Server.Port", "Invalid integer value: "},
        {"  # indented", "Unknown server.ini setting: #"},
        {"Server.Game.Host g", "Unknown server.ini setting: Server.Game.Host"},
        {"Server.File.N x", "Unknown server.ini setting: Server.File.N"},
        {"Client.Port 1", "Unknown server.ini setting: Client.Port"},
        {"Server", "Unknown server.ini setting: Server"},
        {"Server.Auth.Host.Name x", "Unknown server.ini setting: Server.Auth.Host.Name"},
        {"Server.Gate.N " + key,
         "Invalid key: Invalid base-64 data (did you forget to put quotes around the value?)"},
        {"Server.Gate.N \"" + key.substr(0, 44) + "\"",
         "Invalid key: Should be exactly 64 bytes, not 33"},
        {"Server.Gate.N \"" + Base64(std::string(32, 'k')) + "\"",
         "Invalid key: Should be exactly 64 bytes, not 32"},
        {"Server.Gate.N \"" + std::string(85, 'A') + "!==\"", "Invalid key: Invalid base-64 data"},
        {"Server.SinglePlayerMode yes", "Invalid boolean value: yes"},
        {"Server.SinglePlayerMode", "Invalid boolean value: "},
        {"Server.VoiceCodec vorbis", "Unknown server.ini setting: Server.VoiceCodec"},
        {"# comment\n\nServer.Port 1\nServer.Port 2\nServer.Status \"open",
         "Line 5: unterminated quoted parameter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fText);
        const Parsed parsed = ParseText(c.fText);
        EXPECT_FALSE(parsed.fIni);
        EXPECT_EQ(parsed.fError, c.fError);
    }
}

TEST(vfServerIni, EncipheredFileParsesLikeItsPlainText) {
    test::TempDir dir;
    const std::string text = "Server.Port 14700\r\nServer.DispName \"Tarn Online\"\r\n";
    const std::string path = dir / "server.ini";
    {
        // The inner scope ends the stream's life before the file is read back. The length passed
        // to Write leaves out the string's terminating zero.
        voEncryptedStream stream;
        ASSERT_TRUE(stream.Open(voFileName(path.c_str()), "wb"));
        stream.Write(static_cast<uint32_t>(text.size()), text.data());
        ASSERT_TRUE(stream.Close());
    }
    // Proves that the file on disk really is enciphered; otherwise the parse below could succeed
    // on plain text and show nothing.
    ASSERT_TRUE(voEncryptedStream::IsEncryptedFile(voFileName(path.c_str())));
    const Parsed parsed = ParseFile(path);
    ASSERT_TRUE(parsed.fIni) << parsed.fError;
    EXPECT_EQ(parsed.fIni->fPort, 14700u);
    EXPECT_EQ(parsed.fIni->fDisplayName, "Tarn Online");
}

TEST(vfServerIni, LoadAppliesOnlyAWhollyValidFile) {
    test::TempDir dir;
    const std::string key = KeyBytes(9);
    // The path string made by WriteFile is a temporary that lives until the end of this full
    // statement, so its c_str() stays valid during Load.
    vfServerIni::Load(
        voFileName(dir.WriteFile("good.ini", "Server.Port 14700\nServer.Gate.Host \"127.0.0.1:1\"\n"
                                             "Server.Gate.G 7\nServer.Gate.N \"" +
                                                 Base64(key) +
                                                 "\"\n"
                                                 "Server.DispName Tarn\n")
                       .c_str()));
    EXPECT_EQ(GetClientPort(), 14700u);
    EXPECT_EQ(GetGateKeeperSrvHostnames(), std::vector<ST::string>{"127.0.0.1:1"});
    EXPECT_EQ(GetServerDisplayName(), "Tarn");
    EXPECT_EQ(gNetGateKeeperDhConstants.g, 7u);
    EXPECT_EQ(std::string(gNetGateKeeperDhConstants.n.begin(), gNetGateKeeperDhConstants.n.end()),
              key);

    // A bad last line: nothing of the file is applied.
    const std::string bad =
        dir.WriteFile("bad.ini", "Server.Port 1\nServer.DispName Other\nServer.Port x\n");
    EXPECT_THROW(vfServerIni::Load(voFileName(bad.c_str())), vfServerIniParseException);
    EXPECT_EQ(GetClientPort(), 14700u);
    EXPECT_EQ(GetServerDisplayName(), "Tarn");

    // A file of comments applies every default.
    vfServerIni::Load(voFileName(dir.WriteFile("empty.ini", "# nothing\n\n").c_str()));
    EXPECT_EQ(GetClientPort(), kDefaultClientPort);
    EXPECT_EQ(GetServerDisplayName(), "");
    // The default is a list holding one empty host name, not an empty list.
    EXPECT_EQ(GetGateKeeperSrvHostnames(), std::vector<ST::string>{""});
    EXPECT_EQ(gNetGateKeeperDhConstants.g, kNetGateKeeperDefaultDhGValue);
    EXPECT_EQ(gNetGateKeeperDhConstants.n, NetDhKey{});
}

TEST(vfServerIni, MissingFileIsNamed) {
    test::TempDir dir;
    const std::string path = dir / "missing.ini";
    const Parsed parsed = ParseFile(path);
    // The equality also proves that the parse failed, since fError stays empty on success.
    EXPECT_EQ(parsed.fError, "server.ini file not found or could not be opened: " + path);
}

// Only a regular file of a bounded size is read: a folder is no empty file,
// and a device is not read without end.
TEST(vfServerIni, WhatIsNotARegularFileOrTooLargeIsRefused) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "folder.ini");
    for (const std::string& path : {dir / "folder.ini", std::string("/dev/null")}) {
        const Parsed parsed = ParseFile(path);
        EXPECT_FALSE(parsed.fIni) << path;
        EXPECT_EQ(parsed.fError, "server.ini file is not a regular file: " + path);
    }

    std::string comments;
    // Stops at the first size above the limit. One line is 36 bytes, so the file is too large by
    // no more than that.
    while (comments.size() <= vfServerIni::kMaxFileSize)
        comments += "# a comment line that pads the file\n";
    const std::string large = dir.WriteFile("large.ini", comments);
    const Parsed parsed = ParseFile(large);
    EXPECT_FALSE(parsed.fIni);
    EXPECT_EQ(parsed.fError, "server.ini file is larger than " +
                                 std::to_string(vfServerIni::kMaxFileSize) + " bytes: " + large);

    // Just within the bound it is read.
    comments.resize(vfServerIni::kMaxFileSize - 20);
    comments += "\nServer.Port 14700\n";
    ASSERT_LE(comments.size(), vfServerIni::kMaxFileSize);
    const Parsed within = ParseFile(dir.WriteFile("within.ini", comments));
    ASSERT_TRUE(within.fIni) << within.fError;
    EXPECT_EQ(within.fIni->fPort, 14700u);
}

} // namespace
