// The file server on loopback.
//
// No channel and no key exchange: after the 43-byte connect packet every
// message both ways is a packed little-endian record that starts with its
// own u32 size and u32 id. The server answers pings and build-id requests,
// serves manifests of named groups from its table of files (in one reply or
// several, each acknowledged before the next) and downloads in acknowledged
// chunks; a download name ending in ".gz" is served as the gzip body of the
// file. A record that does not frame (a size below its header, or the wrong
// size for its id) closes that connection with a line in the record.
#pragma once

#include "support/servers/ConnectPacket.h"
#include "support/servers/LoopbackServer.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test {

enum FileMsg : uint32_t {
    kCli2File_PingRequest = 0,
    kCli2File_BuildIdRequest = 10,
    kCli2File_ManifestRequest = 20,
    kCli2File_FileDownloadRequest = 21,
    kCli2File_ManifestEntryAck = 22,
    kCli2File_FileDownloadChunkAck = 23,
    kFile2Cli_PingReply = 0,
    kFile2Cli_BuildIdReply = 10,
    kFile2Cli_BuildIdUpdate = 11,
    kFile2Cli_ManifestReply = 20,
    kFile2Cli_FileDownloadReply = 21,
};

// One file of a manifest group.
struct FileEntry {
    std::string clientName;   // where the file lives on the client
    std::string downloadName; // the name asked for; ".gz" means a gzip body
    std::string content;      // the file as the client stores it
    uint32_t flags = 0;
};

// A record: its u32 size and u32 id, then the fields.
std::string FileRecord(uint32_t id, const std::string& fields);

// The manifest data of entries (without the final zero unit), and its parts.
std::string ManifestEntryData(const FileEntry& entry);
std::string GzipBytes(const std::string& bytes);
std::string Md5Hex(const std::string& bytes);

class FilePeer : public LoopbackServer {
public:
    using Handler = std::function<void(ConnId, uint32_t id, const std::string& message)>;
    struct Received {
        ConnId conn = 0;
        uint32_t id = 0;
        std::string message; // the whole record, header included
    };

    static constexpr uint32_t kMaxClientMessage = 536;

    FilePeer(); // listening once constructed
    ~FilePeer() override;

    // Table. AddGroup makes a group that may stay empty.
    void AddGroup(const std::string& group);
    void AddFile(const std::string& group, FileEntry entry);
    // Entries per manifest reply (0: all in one).
    void SetEntriesPerReply(uint32_t entries);
    // Bytes per download reply.
    void SetChunkBytes(uint32_t bytes);

    // Replaces the server's own handling of one message id. The handler
    // runs on the server's thread; its message is recorded once it returns.
    void SetHandler(uint32_t id, Handler handler);
    // Sending on demand (any thread).
    void SendBuildIdUpdate(ConnId conn, uint32_t buildId);

    // What arrived
    std::vector<Received> Messages() const;
    bool WaitForMessage(uint32_t id, size_t count = 1,
                        std::chrono::milliseconds timeout = kDefaultWait) const;
    std::optional<ConnectPacket> ConnectOf(ConnId conn) const;

private:
    struct Reader {
        uint32_t transId = 0;
        std::vector<std::string> replies; // manifest replies still to send, or
        std::string body;                 // the download body
        uint32_t offset = 0;              // of the next chunk
        bool download = false;
    };
    struct Conn {
        bool connected = false; // the connect packet was taken
        std::string input;
        std::map<uint32_t, Reader> readers; // by reader id
    };

    void OnReceived(ConnId id, std::string_view bytes) override;
    void OnClosed(ConnId id) override;
    void Handle(ConnId id, uint32_t msgId, const std::string& message);
    void Manifest(ConnId id, uint32_t transId, const std::u16string& group);
    void Download(ConnId id, uint32_t transId, const std::u16string& name);
    void NextReply(ConnId id, uint32_t readerId);
    void Refuse(ConnId id, const std::string& why);

    std::map<ConnId, Conn> fConns; // server thread only
    uint32_t fNextReader = 1;      // server thread only

    // Under fMutex
    std::map<std::string, std::vector<FileEntry>> fGroups;
    uint32_t fEntriesPerReply = 0;
    uint32_t fChunkBytes = 65536;
    uint32_t fBuildId = 918;
    std::map<uint32_t, Handler> fHandlers;
    std::vector<Received> fReceived;
    std::map<ConnId, ConnectPacket> fConnects;
};

} // namespace test
