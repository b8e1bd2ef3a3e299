#include "voNetGameLib/voNetCliFile.h"

#include "CoreLib/crByteOrder.h"
#include "CoreLib/crRefCnt.h"
#include "CoreLib/crStream.h"
#include "CoreLib/crThread.h"
#include "CoreLib/voProduct.h"
#include "vnAsyncCore/voAsyncLookup.h"
#include "vnAsyncCore/voAsyncSocket.h"
#include "vnAsyncCore/voAsyncTimer.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetProtocol/voNetConnectPacket.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetGameLib/voNetCliConn.h"
#include "voNetGameLib/voNetCliFileTest.h"
#include "voNetGameLib/voNetConnSeq.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace Ngl::File {

enum {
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

enum { kSrvTypeNone = 0 };

constexpr uint32_t kHeaderBytes = 8;      // u32 size, u32 id
constexpr uint32_t kMinMessageBytes = 12; // the header and at least one word
constexpr uint32_t kReplyHeaderBytes = 28;
constexpr uint32_t kNameUnits = 260;
constexpr uint32_t kRequestBytes = 536;
// The smallest manifest entry: two empty names, two digests, three numbers.
constexpr uint32_t kMinEntryUnits = 77;

// One connection to the file server (references as for every connection).
// It speaks raw little-endian records without a channel; its socket is
// under socketLock. Lost, it reconnects unless five connections in a row
// were short-lived; failing, until the fifth failed connect in a row.
class CliFileConn : public CliConn<CliFileConn> {
public:
    ~CliFileConn() override;

    static ConnSlots<CliFileConn>& Slots();

    // Socket notices (pool threads); ConnectFailed and Disconnected end a
    // connect attempt, true when the connection ends with it.
    bool ConnectFailed();
    bool Disconnected();
    bool AsyncNotifySocketConnectSuccess(AsyncSocket sock, const voNetAddress& localAddr,
                                         const voNetAddress& remoteAddr) override;
    std::optional<size_t> AsyncNotifySocketRead(AsyncSocket sock, uint8_t* buffer,
                                                size_t bytes) override;

    std::vector<uint8_t> ConnectPacketLocked() const;
    uint32_t PingProc();

    void Reschedule();
    void Abandon();
    void ReleaseSocket();
    // Puts one record on the wire; dropped without a socket.
    void Send(const std::vector<uint8_t>& record);
    // Server bytes that do not read: one refusal line, and the connection
    // is dropped (its disconnect runs the usual handling).
    void Refuse(const ST::string& reason);

    crReaderWriterLock socketLock;   // the socket pointer
    std::vector<uint8_t> recvBuffer; // the reading thread and the disconnect only
    uint32_t buildId = 0;
    uint32_t serverType = kSrvTypeNone;
    std::atomic<uint32_t> connectStartMs{0};
    std::atomic<uint32_t> numImmediateDisconnects{0};
    std::atomic<uint32_t> numFailedConnects{0};
    std::atomic<bool> refused{false}; // set by Refuse while a read is framed
};

namespace {

// The file lock (gSlots.lock): the current and active connection.
ConnSlots<CliFileConn> gSlots;
std::atomic<uint32_t> gBuildId{0};
std::atomic<uint32_t> gServerType{kSrvTypeNone};

uint32_t GetLE32(const uint8_t* at) {
    return crByteOrder::GetLE32(at);
}

void PutLE32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    crByteOrder::PutLE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// A name in its fixed 260-unit array: at most 259 units, cut at a
// character boundary, then zeros.
void PutName(std::vector<uint8_t>& out, const std::u16string& name) {
    const size_t used = ST::utf16_cut_length(name, kNameUnits - 1);
    for (size_t i = 0; i < kNameUnits; ++i)
        crByteOrder::AppendLE16(out, i < used ? static_cast<uint16_t>(name[i]) : 0);
}

std::vector<uint8_t> Record(uint32_t id, uint32_t bytes) {
    std::vector<uint8_t> out;
    out.reserve(bytes);
    PutLE32(out, bytes);
    PutLE32(out, id);
    return out;
}

void AbandonCurrent() {
    gSlots.AbandonCurrent();
}

ConnModule<CliFileConn> gModule(gSlots);

void LookupCompleted(const std::vector<voNetAddress>& addrs) {
    if (addrs.empty()) {
        ReportNetError(kNetProtocolCli2File, kNetErrNameLookupFailed);
        return;
    }
    for (const voNetAddress& address : addrs) {
        auto* conn = new CliFileConn;
        conn->buildId = gBuildId;
        conn->serverType = gServerType;
        conn->Start(address);
    }
}

} // namespace

ConnSlots<CliFileConn>& CliFileConn::Slots() {
    return gSlots;
}

CliFileConn::~CliFileConn() {
    ReleaseSocket();
}

void CliFileConn::ReleaseSocket() {
    AsyncSocket old;
    {
        crLockForWriting lock(socketLock);
        old = sock;
        sock = nullptr;
    }
    if (old)
        AsyncSocketDelete(old);
    recvBuffer.clear();
    refused = false; // the next connection starts clean
}

std::vector<uint8_t> CliFileConn::ConnectPacketLocked() const {
    uint8_t data[8];
    crByteOrder::PutLE32(data, buildId);
    crByteOrder::PutLE32(data + 4, serverType);
    // The file connection's header carries build id 0; its own data the real one.
    return NetMakeConnectPacket(kConnTypeCliToFile, 0, data, 8);
}

uint32_t CliFileConn::PingProc() {
    const uint32_t now = GetNonZeroTimeMs();
    std::vector<uint8_t> record = Record(kCli2File_PingRequest, 12);
    PutLE32(record, now);
    {
        crLockForReading lock(socketLock);
        if (sock) {
            pingSendTimeMs = now;
            AsyncSocketSend(sock, record.data(), record.size());
        }
    }
    return NetGetConnectionDelays().pingMs;
}

void CliFileConn::Reschedule() {
    std::lock_guard lock(critsect);
    if (!reconnectTimer)
        return;
    const uint32_t start = reconnectStartMs;
    const uint32_t delay = start == 0 ? 0 : MsUntil(start);
    AsyncTimerUpdate(reconnectTimer, delay);
}

bool CliFileConn::ConnectFailed() {
    const bool wasAbandoned = EndConnectAttempt();
    NetTransCancelByConnId(seq, kNetErrTimeout);
    const bool hasTimer = HasReconnectTimer();
    if (!wasAbandoned && numFailedConnects.fetch_add(1) + 1 > 4) {
        // The fifth failure in a row: no further attempt, and the object
        // lets go of itself so that a waiting shutdown can end.
        StopReconnectTimer();
        ReportNetError(kNetProtocolCli2File, kNetErrConnectFailed);
        return true;
    }
    if (!wasAbandoned && gSlots.running && hasTimer) {
        // reconnectStartMs still holds the failed attempt's start: at once.
        Reschedule();
        return false;
    }
    StopReconnectTimer();
    return true;
}

bool CliFileConn::AsyncNotifySocketConnectSuccess(AsyncSocket socket, const voNetAddress&,
                                                  const voNetAddress&) {
    bool wasAbandoned;
    {
        std::lock_guard lock(gSlots.lock);
        {
            crLockForWriting write(socketLock);
            sock = socket;
        }
        cancelId = nullptr;
        connectPending = false;
        wasAbandoned = abandoned;
    }
    connectStartMs = GetNonZeroTimeMs();
    numFailedConnects = 0;
    TransferRef("Connecting", "Connected");
    if (wasAbandoned) {
        crLockForReading read(socketLock);
        if (sock)
            AsyncSocketDisconnect(sock, true);
        return true;
    }
    StartPingTimer(0);
    std::lock_guard lock(gSlots.lock);
    if (!abandoned && gSlots.current == this)
        gSlots.active = this;
    return true;
}

bool CliFileConn::Disconnected() {
    const bool wasAbandoned = EndConnection();
    NetTransCancelByConnId(seq, kNetErrTimeout);

    const NetConnectionDelays delays = NetGetConnectionDelays();
    const uint32_t now = GetNonZeroTimeMs();
    bool giveUp = wasAbandoned;
    if (!wasAbandoned) {
        if (now - connectStartMs.load() > delays.shortConnectionMs) {
            numImmediateDisconnects = 0;
            reconnectStartMs = 0;
        } else if (numImmediateDisconnects.fetch_add(1) + 1 > 4) {
            ReportNetError(kNetProtocolCli2File, kNetErrDisconnected);
            giveUp = true;
        } else {
            reconnectStartMs = now + delays.reconnectMs;
        }
    }
    ReleaseSocket();
    if (!giveUp && HasReconnectTimer()) {
        Reschedule();
        return false;
    }
    StopReconnectTimer();
    return true;
}

std::optional<size_t> CliFileConn::AsyncNotifySocketRead(AsyncSocket, uint8_t* buffer,
                                                         size_t bytes) {
    lastHeardTimeMs = GetNonZeroTimeMs();
    recvBuffer.insert(recvBuffer.end(), buffer, buffer + bytes);
    size_t pos = 0;
    while (recvBuffer.size() - pos >= 4) {
        const uint8_t* at = recvBuffer.data() + pos;
        const uint32_t size = GetLE32(at);
        if (size < kMinMessageBytes || size > kMaxFileSrvMessageBytes) {
            Refuse(ST::format("a message of {} bytes", size));
            recvBuffer.clear();
            return std::nullopt;
        }
        if (recvBuffer.size() - pos < size)
            break;
        const uint32_t id = GetLE32(at + 4);
        if (id == kFile2Cli_BuildIdReply || id == kFile2Cli_ManifestReply ||
            id == kFile2Cli_FileDownloadReply)
            NetTransRecv(GetLE32(at + 8), at, size);
        // Pings, build id updates and ids this client does not know are
        // skipped.
        if (refused) {
            recvBuffer.clear();
            return std::nullopt;
        }
        pos += size;
    }
    recvBuffer.erase(recvBuffer.begin(), recvBuffer.begin() + static_cast<ptrdiff_t>(pos));
    return bytes;
}

void CliFileConn::Abandon() {
    AsyncCancelId cancel = nullptr;
    bool hasSocket;
    {
        std::lock_guard lock(gSlots.lock);
        if (abandoned)
            return;
        abandoned = true;
        StopReconnectTimer();
        cancel = cancelId;
        cancelId = nullptr;
        crLockForReading read(socketLock);
        hasSocket = sock != nullptr;
        if (!cancel && sock)
            AsyncSocketDisconnect(sock, true);
    }
    if (cancel)
        AsyncSocketConnectCancel(cancel);
    else if (!hasSocket)
        DropLifetime(); // an attempt without an id yet keeps the object till it reports,
                        // and ConnectAttempt cancels it once it has the id
}

void CliFileConn::Send(const std::vector<uint8_t>& record) {
    crLockForReading lock(socketLock);
    if (sock)
        AsyncSocketSend(sock, record.data(), record.size());
}

void CliFileConn::Refuse(const ST::string& reason) {
    voStatusLog::RefuseRecord("CliFileConn", reason);
    refused = true;
    crLockForReading lock(socketLock);
    if (sock)
        AsyncSocketDisconnect(sock, true);
}

// Transactions.

class NetFileTrans : public ConnTrans<CliFileConn> {
public:
    explicit NetFileTrans(ETransType type) : ConnTrans(kNetProtocolCli2File, type) {}

protected:
    bool Refuse(const ST::string& reason) {
        if (m_conn)
            m_conn->Refuse(reason);
        else
            voStatusLog::RefuseRecord("CliFileConn", reason);
        return false;
    }
    void Ack(uint32_t id, uint32_t transId, uint32_t readerId) {
        std::vector<uint8_t> record = Record(id, 16);
        PutLE32(record, transId);
        PutLE32(record, readerId);
        if (m_conn)
            m_conn->Send(record);
    }
};

// The common head of the manifest and download replies: transId, result,
// readerId, one count-like word and the count of what follows.
struct ReplyHead {
    uint32_t transId, readerId, word, count;
    ENetError result;
};

bool ReadHead(const uint8_t msg[], uint32_t bytes, ReplyHead* head) {
    if (bytes < kReplyHeaderBytes)
        return false;
    head->transId = GetLE32(msg + 8);
    head->result = static_cast<ENetError>(GetLE32(msg + 12));
    head->readerId = GetLE32(msg + 16);
    head->word = GetLE32(msg + 20);
    head->count = GetLE32(msg + 24);
    return true;
}

class ManifestRequestTrans : public NetFileTrans {
public:
    ManifestRequestTrans(const std::u16string& group, uint32_t buildId,
                         FNetCliFileManifestRequestCallback callback)
        : NetFileTrans(kManifestRequestTrans), m_callback(std::move(callback)),
          m_group(group.substr(0, ST::utf16_cut_length(group, kNameUnits - 1))),
          m_buildId(buildId) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        std::vector<uint8_t> record = Record(kCli2File_ManifestRequest, kRequestBytes);
        PutLE32(record, m_transId);
        PutName(record, m_group);
        PutLE32(record, m_buildId);
        m_conn->Send(record);
        return true;
    }

    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        ReplyHead head;
        if (GetLE32(msg + 4) != kFile2Cli_ManifestReply || !ReadHead(msg, bytes, &head))
            return Refuse(ST::format("a reply of {} bytes to a manifest request", bytes));
        const uint32_t numFiles = head.word;
        const uint32_t units = head.count;
        if (uint64_t{units} * 2 > bytes - kReplyHeaderBytes)
            return Refuse(
                ST::format("a manifest reply of {} bytes announces {} units", bytes, units));
        Ack(kCli2File_ManifestEntryAck, head.transId, head.readerId);
        if (static_cast<int32_t>(head.result) > 0 || units <= 2) {
            CompleteFromReply(head.result);
            return true;
        }
        if (!Parse(msg + kReplyHeaderBytes, units, numFiles))
            return Refuse(ST::format("a malformed manifest of {} units, {} files announced", units,
                                     numFiles));
        if (m_numEntriesReceived >= numFiles)
            CompleteFromReply(head.result);
        return true;
    }

    void Post() override {
        if (m_callback)
            m_callback(m_result, m_manifest);
    }

private:
    // The entries of one reply, into the vector from m_numEntriesReceived
    // on. The vector grows with the entries that arrive, never ahead of
    // them, so a count the server announces sizes nothing by itself.
    bool Parse(const uint8_t* data, uint32_t n, uint32_t numFiles) {
        auto unit = [data](uint32_t i) {
            return static_cast<char16_t>(crByteOrder::GetLE16(data + size_t{i} * 2));
        };
        uint32_t p = 0;
        auto name = [&](char16_t* out) {
            const uint32_t limit = std::min(n, p + kNameUnits);
            uint32_t end = p;
            while (end < limit && unit(end) != 0)
                ++end;
            if (end >= limit)
                return false; // no terminator within 260 units or the data
            for (uint32_t i = p; i < end; ++i)
                out[i - p] = unit(i);
            p = end + 1;
            return true;
        };
        auto digest = [&](char16_t* out) {
            if (n - p < 33 || unit(p + 32) != 0)
                return false;
            for (uint32_t i = 0; i < 32; ++i)
                out[i] = unit(p + i);
            p += 33;
            return true;
        };
        auto number = [&](uint32_t* out) {
            if (n - p < 3 || unit(p + 2) != 0)
                return false;
            *out = (uint32_t{unit(p)} << 16) | unit(p + 1);
            p += 3;
            return true;
        };
        for (;;) {
            if (m_numEntriesReceived >= numFiles || n - p < kMinEntryUnits)
                return false;
            NetCliFileManifestEntry entry;
            if (!name(entry.clientName) || !name(entry.downloadName) || !digest(entry.md5) ||
                !digest(entry.md5compressed) || !number(&entry.fileSize) ||
                !number(&entry.zipSize) || !number(&entry.flags))
                return false;
            if (m_manifest.size() <= m_numEntriesReceived)
                m_manifest.resize(m_numEntriesReceived + 1);
            m_manifest[m_numEntriesReceived] = entry;
            ++m_numEntriesReceived;
            if (p >= n)
                return false; // the list's closing zero is missing
            if (unit(p) == 0)
                return p == n - 1;
        }
    }

    FNetCliFileManifestRequestCallback m_callback;
    std::u16string m_group;
    uint32_t m_buildId;
    std::vector<NetCliFileManifestEntry> m_manifest;
    uint32_t m_numEntriesReceived = 0;
};

class RcvdFileDownloadChunkTrans : public NetNotifyTrans {
public:
    RcvdFileDownloadChunkTrans(const uint8_t* bytes, uint32_t count, crStream* writer)
        : NetNotifyTrans(kFileRcvdFileDownloadChunkTrans), data(bytes, bytes + count),
          writer(writer) {}
    void Post() override {
        if (writer)
            writer->Write(static_cast<uint32_t>(data.size()), data.data());
    }

    std::vector<uint8_t> data;
    crStream* writer; // the download's; not owned
};

class DownloadRequestTrans : public NetFileTrans {
public:
    DownloadRequestTrans(const voFileName& filename, crStream* writer, uint32_t buildId,
                         FNetCliFileDownloadRequestCallback callback)
        : NetFileTrans(kDownloadRequestTrans), m_callback(std::move(callback)),
          m_filename(filename), m_writer(writer), m_buildId(buildId) {
        // Its completion is posted after the chunk writes queued before it.
        m_hasSubTrans = true;
    }

    bool Send() override {
        if (!AcquireConn())
            return false;
        std::vector<uint8_t> record = Record(kCli2File_FileDownloadRequest, kRequestBytes);
        PutLE32(record, m_transId);
        PutName(record, m_filename.AsString().to_utf16());
        PutLE32(record, m_buildId);
        m_conn->Send(record);
        return true;
    }

    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        ReplyHead head;
        if (GetLE32(msg + 4) != kFile2Cli_FileDownloadReply || !ReadHead(msg, bytes, &head))
            return Refuse(ST::format("a reply of {} bytes to a download request", bytes));
        const uint32_t totalFileSize = head.word;
        const uint32_t byteCount = head.count;
        if (byteCount > bytes - kReplyHeaderBytes)
            return Refuse(
                ST::format("a download reply of {} bytes announces {} bytes", bytes, byteCount));
        Ack(kCli2File_FileDownloadChunkAck, head.transId, head.readerId);
        if (static_cast<int32_t>(head.result) > 0) {
            CompleteFromReply(head.result);
            return true;
        }
        if (byteCount != 0)
            NetTransSend(
                new RcvdFileDownloadChunkTrans(msg + kReplyHeaderBytes, byteCount, m_writer));
        m_totalBytesReceived += byteCount;
        if (m_totalBytesReceived >= totalFileSize)
            CompleteFromReply(head.result);
        return true;
    }

    void Post() override {
        if (m_callback)
            m_callback(m_result);
    }

private:
    FNetCliFileDownloadRequestCallback m_callback;
    voFileName m_filename;
    crStream* m_writer; // the caller's; not owned
    uint32_t m_buildId;
    uint64_t m_totalBytesReceived = 0;
};

// The test seam.

OfflineFileConnection::OfflineFileConnection() : fConn(new CliFileConn) {
    fConn->Ref("Lifetime");
    fConn->seq = NextConnSeq();
    std::lock_guard lock(gSlots.lock);
    gSlots.active = fConn;
}

OfflineFileConnection::~OfflineFileConnection() {
    {
        std::lock_guard lock(gSlots.lock);
        if (gSlots.active == fConn)
            gSlots.active = nullptr;
    }
    fConn->DropLifetime();
}

bool OfflineFileConnection::Dispatch(const uint8_t data[], uint32_t bytes) {
    std::vector<uint8_t> copy(data, data + bytes);
    return fConn->AsyncNotifySocketRead(nullptr, copy.data(), copy.size()).has_value();
}

} // namespace Ngl::File

using namespace Ngl;
using namespace Ngl::File;

void NetCliFileInstall() {
    static std::once_flag once;
    std::call_once(once, [] {
        NetTransSetProtocolModule(kNetProtocolCli2File, &gModule);
        NetClientSetModule(kNetProtocolCli2File, gSlots.Hooks(kNetProtocolCli2File));
    });
}

void NetCliFileStartConnect(const ST::string addrList[], uint32_t addrCount, bool isPatcher) {
    NetCliFileInstall();
    gBuildId = isPatcher ? kFileSrvBuildId : voProduct::BuildId();
    gServerType = kSrvTypeNone;
    if (addrCount == 0)
        return;
    const ST::string name = addrList[0];
    AsyncAddressLookupName(std::string_view(name.c_str(), name.size()), GetClientPort(),
                           [](const std::vector<voNetAddress>& addrs) { LookupCompleted(addrs); });
}

bool NetCliFileQueryConnected() {
    std::lock_guard lock(gSlots.lock);
    return gSlots.active != nullptr;
}

void NetCliFileDisconnect() {
    AbandonCurrent();
}

void NetCliFileManifestRequest(const std::u16string& group, uint32_t buildId,
                               FNetCliFileManifestRequestCallback callback) {
    NetCliFileInstall();
    NetTransSend(new ManifestRequestTrans(group, buildId, std::move(callback)));
}

void NetCliFileDownloadRequest(const voFileName& filename, crStream* writer, uint32_t buildId,
                               FNetCliFileDownloadRequestCallback callback) {
    NetCliFileInstall();
    NetTransSend(new DownloadRequestTrans(filename, writer, buildId, std::move(callback)));
}
