// The first bytes of every server connection: the 31-byte connect header
// and the connect data behind it, and the key-exchange packets of the
// channel protocols.
//
// The servers read these with ParseConnectPacket; tests build the client's
// side with the Make functions, whose bytes the servers' own tests pin.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace test {

// Connection types the servers take.
enum ConnType : uint8_t {
    kConnTypeCliToAuth = 10,
    kConnTypeCliToGame = 11,
    kConnTypeCliToFile = 16,
    kConnTypeCliToGateKeeper = 22,
};

constexpr uint32_t kConnectHeaderBytes = 31;
constexpr uint32_t kClientBuildId = 918;
constexpr uint32_t kClientBuildType = 50;
constexpr uint32_t kClientBranchId = 1;

using Uuid = std::array<uint8_t, 16>;

struct ConnectHeader {
    uint8_t connType = 0;
    uint16_t hdrBytes = kConnectHeaderBytes;
    uint32_t buildId = kClientBuildId;
    uint32_t buildType = kClientBuildType;
    uint32_t branchId = kClientBranchId;
    Uuid productId{};
};

// The header, then a u32 byte count that includes itself, then the data.
std::string MakeConnectPacket(const ConnectHeader& header, std::string_view data);
// The client's packets of each connection kind.
std::string MakeGateKeeperConnect(const Uuid& productId);
std::string MakeAuthConnect(const Uuid& productId, const Uuid& token);
std::string MakeGameConnect(const Uuid& productId, const Uuid& account, const Uuid& age);
std::string MakeFileConnect(const Uuid& productId, uint32_t headerBuildId, uint32_t buildId,
                            uint32_t serverType);

// Framing a connect packet from the front of a stream.
enum class ConnectParse { kNeedMore, kDone, kRefused };
struct ConnectPacket {
    ConnectHeader header;
    std::string data; // the connect data after its own byte count
    size_t bytes = 0; // bytes the packet took
};
// Checks the fixed values a client must send (type, header size 31, build
// type 50, branch 1, the data's byte count) and leaves the build id to the
// caller; why says what was refused.
ConnectParse ParseConnectPacket(std::string_view input, uint8_t connType, uint32_t dataBytes,
                                ConnectPacket* out, std::string* why);

// Key-exchange packets: the two-byte header (message, whole length) and
// the payload.
constexpr uint8_t kNetCliCli2SrvConnect = 0;
constexpr uint8_t kNetCliSrv2CliEncrypt = 1;
constexpr uint8_t kNetCliSrv2CliError = 2;

// The client's connect packet with its public value y (little-endian,
// minimal length; empty without a key exchange).
std::string MakeCli2SrvConnect(std::string_view yLittleEndian);
// The server's answers.
std::string MakeSrv2CliEncrypt(std::string_view serverSeed); // empty seed: 01 02
std::string MakeSrv2CliError(uint32_t error);                // 02 06 and the code

} // namespace test
