#include "vfConsoleCore/vfServerIni.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/crStream.h"
#include "CoreLib/voFileSystem.h"
#include "vfConsoleCore/vfConsoleParser.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voFile/voEncryptedStream.h"

#include <memory>
#include <string>

namespace {

ST::string JoinCommandName(const std::vector<ST::string>& name) {
    ST::string joined;
    for (size_t i = 0; i < name.size(); ++i) {
        if (i != 0)
            joined += ".";
        joined += name[i];
    }
    return joined;
}

bool NameIs(const std::vector<ST::string>& name, std::initializer_list<const char*> words) {
    if (name.size() != words.size())
        return false;
    size_t i = 0;
    for (const char* word : words) {
        if (!crAscii::EqualFolded(name[i++].view(), word))
            return false;
    }
    return true;
}

// One number in decimal, hexadecimal after 0x or octal after a leading 0,
// with leading white space and a sign allowed, as the C library reads it;
// its low 32 bits, however wide the number (the C library would saturate a
// number beyond 64 bits instead).
bool ParseInteger(const ST::string& text, uint32_t* out) {
    const std::string_view digits = text.view();
    size_t at = 0;
    while (at < digits.size() &&
           std::string_view(" \t\n\v\f\r").find(digits[at]) != std::string_view::npos)
        ++at;
    bool negative = false;
    if (at < digits.size() && (digits[at] == '+' || digits[at] == '-'))
        negative = digits[at++] == '-';
    uint32_t base = 10;
    if (at + 2 < digits.size() && digits[at] == '0' &&
        (digits[at + 1] == 'x' || digits[at + 1] == 'X') &&
        crAscii::HexDigit(digits[at + 2]) >= 0) {
        base = 16;
        at += 2;
    } else if (at < digits.size() && digits[at] == '0') {
        base = 8;
    }
    if (at == digits.size())
        return false;
    uint32_t value = 0;
    for (; at < digits.size(); ++at) {
        const int digit = crAscii::HexDigit(digits[at]);
        if (digit < 0 || static_cast<uint32_t>(digit) >= base)
            return false;
        value = value * base + static_cast<uint32_t>(digit); // wraps: the low 32 bits
    }
    *out = negative ? 0u - value : value;
    return true;
}

void ParseIntegerInto(const ST::string& text, uint32_t* out) {
    if (!ParseInteger(text, out))
        throw vfServerIniParseException(ST::format("Invalid integer value: {}", text));
}

bool ParseBoolean(const ST::string& text) {
    if (crAscii::EqualFolded(text.view(), "true"))
        return true;
    if (crAscii::EqualFolded(text.view(), "false"))
        return false;
    uint32_t value = 0;
    if (!ParseInteger(text, &value))
        throw vfServerIniParseException(ST::format("Invalid boolean value: {}", text));
    return value != 0;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

void ParseBase64KeyInto(const ST::string& text, NetDhKey* out) {
    const std::string_view data = text.view();
    if (data.size() % 4 != 0)
        throw vfServerIniParseException("Invalid key: Invalid base-64 data (did you forget to put "
                                        "quotes around the value?)");
    size_t fill = 0;
    for (size_t i = data.size() >= 2 ? data.size() - 2 : 0; i < data.size(); ++i)
        fill += data[i] == '=' ? 1 : 0;
    const size_t decoded = data.size() / 4 * 3 - fill;
    if (decoded != kNetDhKeyBytes)
        throw vfServerIniParseException(
            ST::format("Invalid key: Should be exactly {} bytes, not {}", kNetDhKeyBytes, decoded));
    size_t written = 0;
    for (size_t i = 0; i < data.size(); i += 4) {
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = data[i + j];
            // Fill is allowed only in the last two places of the text.
            const bool isFill = c == '=' && i + j >= data.size() - fill;
            const int value = isFill ? 0 : Base64Value(c);
            if (value < 0)
                throw vfServerIniParseException("Invalid key: Invalid base-64 data");
            group = group << 6 | static_cast<uint32_t>(value);
        }
        for (int shift = 16; shift >= 0 && written < decoded; shift -= 8)
            (*out)[written++] = static_cast<uint8_t>(group >> shift);
    }
}

// Calls line for every line with its number (every line of the file
// counts); a comment runs to the next line feed.
// The file is read whole first, at most kMaxFileSize bytes of it.
template <class F>
void ForEachLine(crStream& stream, const voFileName& fileName, F line) {
    std::string bytes;
    uint8_t buffer[4096];
    while (!stream.AtEnd()) {
        const uint32_t got = stream.Read(sizeof(buffer), buffer);
        if (got == 0)
            break;
        if (bytes.size() + got > vfServerIni::kMaxFileSize)
            throw vfServerIniParseException(
                ST::format("server.ini file is larger than {} bytes: {}", vfServerIni::kMaxFileSize,
                           fileName));
        bytes.append(reinterpret_cast<const char*>(buffer), got);
    }
    uint32_t number = 1;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const char first = bytes[pos];
        if (first == '\r' || first == '\n') {
            // A line feed after a carriage return ends the same line.
            if (first == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n')
                ++pos;
            ++pos;
            ++number;
            continue;
        }
        const size_t end = first == '#' ? bytes.find('\n', pos) : bytes.find_first_of("\r\n", pos);
        const size_t stop = end == std::string::npos ? bytes.size() : end;
        if (first != '#')
            line(number, std::string_view(bytes).substr(pos, stop - pos));
        pos = stop;
    }
}

} // namespace

vfServerIni::vfServerIni()
    : fPort(kDefaultClientPort), fAuthDhConstants{kNetAuthDefaultDhGValue, {}, {}},
      fGameDhConstants{kNetGameDefaultDhGValue, {}, {}},
      fGateKeeperDhConstants{kNetGateKeeperDefaultDhGValue, {}, {}} {}

void vfServerIni::Load(const voFileName& fileName) {
    vfServerIni ini;
    ini.Parse(fileName);
    ini.Apply();
}

void vfServerIni::Parse(const voFileName& fileName) {
    // Looked at before it is opened: a folder would read as an empty file, a
    // device without end, and a named pipe would block the opening.
    const voFileInfo info(fileName);
    if (info.Exists() && !info.IsFile())
        throw vfServerIniParseException(
            ST::format("server.ini file is not a regular file: {}", fileName));
    if (info.FileSize() > int64_t(kMaxFileSize))
        throw vfServerIniParseException(
            ST::format("server.ini file is larger than {} bytes: {}", kMaxFileSize, fileName));
    const std::unique_ptr<crStream> stream = voEncryptedStream::OpenEncryptedFile(fileName);
    if (!stream)
        throw vfServerIniParseException(
            ST::format("server.ini file not found or could not be opened: {}", fileName));
    ForEachLine(*stream, fileName, [this](uint32_t number, std::string_view bytes) {
        // A line that is not UTF-8 is a configuration fault like any other.
        ST::string line;
        try {
            line = ST::string(bytes.data(), bytes.size());
        } catch (const std::exception& e) {
            throw vfServerIniParseException(ST::format("Line {}: {}", number, e.what()));
        }
        vfConsoleParser parser(line);
        const std::vector<ST::string> name = parser.ParseUnknownCommandName();
        if (name.empty())
            return;
        const std::optional<std::vector<ST::string>> arguments = parser.ParseArguments();
        if (!arguments)
            throw vfServerIniParseException(
                ST::format("Line {}: {}", number, parser.GetErrorMsg()));
        IParseOption(name, arguments->empty() ? ST::string() : (*arguments)[0]);
    });
}

void vfServerIni::IParseOption(const std::vector<ST::string>& name, const ST::string& value) {
    const auto unknown = [&name] {
        return vfServerIniParseException(
            ST::format("Unknown server.ini setting: {}", JoinCommandName(name)));
    };
    if (NameIs(name, {"Server", "Status"}))
        fStatusUrl = value;
    else if (NameIs(name, {"Server", "Signup"}))
        fSignupUrl = value;
    else if (NameIs(name, {"Server", "DispName"}))
        fDisplayName = value;
    else if (NameIs(name, {"Server", "Port"}))
        ParseIntegerInto(value, &fPort);
    else if (NameIs(name, {"Server", "SinglePlayerMode"}))
        fSinglePlayerMode = ParseBoolean(value);
    else if (NameIs(name, {"Server", "VoiceCodec"})) {
        if (crAscii::EqualFolded(value.view(), "Speex"))
            fVoiceCodec = kSpeex;
        else if (crAscii::EqualFolded(value.view(), "Opus"))
            fVoiceCodec = kOpus;
        else
            throw unknown();
    } else if (NameIs(name, {"Server", "File", "Host"}))
        fFileHostname = value;
    else if (NameIs(name, {"Server", "Auth", "Host"}))
        fAuthHostname = value;
    else if (NameIs(name, {"Server", "Gate", "Host"}))
        fGateKeeperHostname = value;
    else {
        // The key-exchange constants of the three channel protocols.
        const struct {
            const char* fWord;
            NetDhConstants* fConstants;
        } protocols[] = {{"Auth", &fAuthDhConstants},
                         {"Game", &fGameDhConstants},
                         {"Gate", &fGateKeeperDhConstants}};
        for (const auto& protocol : protocols) {
            if (NameIs(name, {"Server", protocol.fWord, "N"}))
                return ParseBase64KeyInto(value, &protocol.fConstants->n);
            if (NameIs(name, {"Server", protocol.fWord, "X"}))
                return ParseBase64KeyInto(value, &protocol.fConstants->x);
            if (NameIs(name, {"Server", protocol.fWord, "G"}))
                return ParseIntegerInto(value, &protocol.fConstants->g);
        }
        throw unknown();
    }
}

void vfServerIni::Apply() const {
    SetServerStatusUrl(fStatusUrl);
    SetServerSignupUrl(fSignupUrl);
    SetServerDisplayName(fDisplayName);
    SetClientPort(fPort);
    SetFileSrvHostname(fFileHostname);
    SetAuthSrvHostname(fAuthHostname);
    gNetAuthDhConstants = fAuthDhConstants;
    gNetGameDhConstants = fGameDhConstants;
    SetGateKeeperSrvHostname(fGateKeeperHostname);
    gNetGateKeeperDhConstants = fGateKeeperDhConstants;
}
