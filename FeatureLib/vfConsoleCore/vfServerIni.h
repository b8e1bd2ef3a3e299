// vfServerIni: the server configuration file ("server.ini") read as data.
//
// The file is written in the console's syntax (a setting name whose parts
// are joined by "." or "_", then its value) and may be plain or in the
// encrypted-stream format. Only the settings of the group "Server" are
// accepted; every value is checked, and the network layer's settings are
// changed only when the whole file is valid. Only a regular file of at most
// kMaxFileSize bytes is read. The console's parser and
// tokenizer split the lines; the table of settings is this class's own.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "vnNetCli/voNetMsg.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

// The one failure of the parser; what() is the message.
class vfServerIniParseException : public std::runtime_error {
public:
    explicit vfServerIniParseException(const ST::string& message)
        : std::runtime_error(message.c_str()) {}
};

class vfServerIni {
public:
    enum VoiceCodec { kUnspecified, kSpeex, kOpus };

    // The largest file read: a configuration is a few lines, and anything
    // near this size is not one.
    static constexpr uint32_t kMaxFileSize = 1 << 20;

    vfServerIni();

    // Parses the file and, when it is valid, applies it; throws
    // vfServerIniParseException otherwise, having applied nothing.
    static void Load(const voFileName& fileName);

    // Reads the whole file into the fields; throws at the first problem.
    void Parse(const voFileName& fileName);
    // Stores one setting; throws when the name or the value is refused.
    void IParseOption(const std::vector<ST::string>& name, const ST::string& value);
    // Hands every setting but the single-player mode and the voice codec to
    // the network layer.
    void Apply() const;

    ST::string fStatusUrl;
    ST::string fSignupUrl;
    ST::string fDisplayName;
    uint32_t fPort;
    ST::string fFileHostname;
    ST::string fAuthHostname;
    NetDhConstants fAuthDhConstants;
    NetDhConstants fGameDhConstants;
    ST::string fGateKeeperHostname;
    NetDhConstants fGateKeeperDhConstants;
    bool fSinglePlayerMode = false;
    VoiceCodec fVoiceCodec = kUnspecified;
};
