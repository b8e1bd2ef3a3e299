/*
 * Serves files to test clients over plain size-and-id records. Bytes enter through OnReceived,
 * which takes the connect packet first and then cuts records for Handle; Handle checks the size,
 * then runs a test's handler or answers itself. Manifest and Download turn a request into a Reader
 * kept under a reader id, and NextReply sends one piece of it at once and one more for each
 * acknowledgement. Connections and readers belong to the server thread and need no lock, while the
 * tables, settings and records that tests touch are under fMutex, which is released before
 * anything is sent.
 */
#include "support/servers/FilePeer.h"

#include "CoreLib/stString.h"
#include "support/servers/NetResults.h"
#include "support/servers/WireBytes.h"
#include "vnEncryption/voChecksum.h"

#include <zlib.h>

#include <algorithm>

namespace test {

namespace {

constexpr uint32_t kHeaderBytes = 8;
constexpr size_t kNameUnits = 260;

std::u16string ToUtf16(const std::string& text) {
    return ST::string::from_utf8(text.c_str(), text.size()).to_utf16();
}

// A 32-bit number as the manifest writes it: high unit, low unit, zero.
void PutSplit(std::string& out, uint32_t value) {
    // 70000 is 0x00011170 and goes out as the units 0x0001, 0x1170 and 0.
    PutU16(out, static_cast<uint16_t>(value >> 16));
    PutU16(out, static_cast<uint16_t>(value & 0xFFFF));
    PutU16(out, 0);
}

void PutText(std::string& out, const std::string& text) {
    PutUtf16(out, ToUtf16(text));
    PutU16(out, 0);
}

bool EndsWithGz(const std::string& name) {
    return name.size() >= 3 && name.compare(name.size() - 3, 3, ".gz") == 0;
}

std::string Body(const FileEntry& entry) {
    // Compression follows the download name alone, so content must be given unpacked even for a
    // ".gz" name.
    return EndsWithGz(entry.downloadName) ? GzipBytes(entry.content) : entry.content;
}

// A fixed 260-unit name up to its first zero unit.
std::u16string FixedName(std::string_view units) {
    std::u16string name = GetUtf16(units);
    const auto zero = name.find(u'\0');
    // A name that fills the 260 units has no zero and is kept whole.
    if (zero != std::u16string::npos)
        name.resize(zero);
    return name;
}

} // namespace

std::string FileRecord(uint32_t id, const std::string& fields) {
    std::string out;
    PutU32(out, static_cast<uint32_t>(kHeaderBytes + fields.size()));
    PutU32(out, id);
    return out + fields;
}

std::string GzipBytes(const std::string& bytes) {
    z_stream z{};
    // 16 above the window bits asks zlib for the gzip wrapper.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The output must hold the whole result, since deflate is called once with Z_FINISH; anything
    // but Z_STREAM_END is taken as failure and gives an empty string.
    std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string();
}

std::string Md5Hex(const std::string& bytes) {
    voChecksum md5(voChecksum::kMD5, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return md5.GetAsHexString().c_str();
}

std::string ManifestEntryData(const FileEntry& entry) {
    // For a name without ".gz" the body is the content, so both hashes and both sizes come out
    // equal.
    const std::string body = Body(entry);
    std::string out;
    PutText(out, entry.clientName);
    PutText(out, entry.downloadName);
    PutText(out, Md5Hex(entry.content));
    PutText(out, Md5Hex(body));
    PutSplit(out, static_cast<uint32_t>(entry.content.size()));
    PutSplit(out, static_cast<uint32_t>(body.size()));
    PutSplit(out, entry.flags);
    return out;
}

FilePeer::FilePeer() {
    // Last in construction: from here on the server thread may call the overrides, which use the
    // members.
    Start();
}

FilePeer::~FilePeer() {
    // Stopped here and not left to the base destructor, because by then the members that
    // OnReceived uses would be gone.
    Stop();
}

void FilePeer::AddGroup(const std::string& group) {
    std::lock_guard lock(fMutex);
    // operator[] makes the empty group; a group that exists keeps its files.
    fGroups[group];
}

void FilePeer::AddFile(const std::string& group, FileEntry entry) {
    std::lock_guard lock(fMutex);
    fGroups[group].push_back(std::move(entry));
}

void FilePeer::SetEntriesPerReply(uint32_t entries) {
    std::lock_guard lock(fMutex);
    fEntriesPerReply = entries;
}

void FilePeer::SetChunkBytes(uint32_t bytes) {
    std::lock_guard lock(fMutex);
    // At least 1, because a chunk of 0 bytes would never move a reader's offset and the download
    // would not end.
    fChunkBytes = std::max<uint32_t>(bytes, 1);
}

void FilePeer::SetHandler(uint32_t id, Handler handler) {
    std::lock_guard lock(fMutex);
    if (handler)
        fHandlers[id] = std::move(handler);
    else
        fHandlers.erase(id);
}

void FilePeer::SendBuildIdUpdate(ConnId conn, uint32_t buildId) {
    std::string fields;
    PutU32(fields, buildId);
    Send(conn, FileRecord(kFile2Cli_BuildIdUpdate, fields));
}

std::vector<FilePeer::Received> FilePeer::Messages() const {
    std::lock_guard lock(fMutex);
    return fReceived;
}

bool FilePeer::WaitForMessage(uint32_t id, size_t count, std::chrono::milliseconds timeout) const {
    return WaitFor(
        [&] {
            return static_cast<size_t>(
                       std::count_if(fReceived.begin(), fReceived.end(),
                                     [&](const Received& r) { return r.id == id; })) >= count;
        },
        timeout);
}

std::optional<ConnectPacket> FilePeer::ConnectOf(ConnId conn) const {
    std::lock_guard lock(fMutex);
    auto it = fConnects.find(conn);
    if (it == fConnects.end())
        return std::nullopt;
    return it->second;
}

void FilePeer::Refuse(ConnId id, const std::string& why) {
    AddRecord("file refused " + std::to_string(id) + ": " + why);
    CloseNow(id, false);
}

void FilePeer::OnClosed(ConnId id) {
    // Drops the unread input and the unfinished readers. fConnects and fReceived stay, so a test
    // can still look up a connection that has closed.
    fConns.erase(id);
}

void FilePeer::OnReceived(ConnId id, std::string_view bytes) {
    fConns[id].input.append(bytes);
    if (!fConns[id].connected) {
        Conn& conn = fConns[id];
        ConnectPacket packet;
        std::string why;
        // 12 is the data's count field plus two u32 values, the build id and the server type.
        switch (ParseConnectPacket(conn.input, kConnTypeCliToFile, 12, &packet, &why)) {
        case ConnectParse::kNeedMore:
            return;
        case ConnectParse::kRefused:
            Refuse(id, why);
            return;
        case ConnectParse::kDone:
            break;
        }
        WireReader data(packet.data);
        uint32_t buildId = 0, serverType = 0;
        data.U32(&buildId);
        data.U32(&serverType);
        const uint32_t headerBuild = packet.header.buildId;
        // Either build id may be 0 or kClientBuildId, independently: 0/918 passes, 917/918 is
        // refused.
        if ((headerBuild != 0 && headerBuild != kClientBuildId) ||
            (buildId != 0 && buildId != kClientBuildId)) {
            Refuse(id, "build id " + std::to_string(headerBuild) + "/" + std::to_string(buildId));
            return;
        }
        if (serverType != 0) {
            Refuse(id, "server type " + std::to_string(serverType));
            return;
        }
        // Records may have arrived together with the connect packet; they stay in input for the
        // loop below.
        conn.input.erase(0, packet.bytes);
        conn.connected = true;
        std::lock_guard lock(fMutex);
        fConnects[id] = packet;
    }
    // Frame whole records; a handler may close the connection, so look it
    // up again for each one.
    for (;;) {
        auto it = fConns.find(id);
        if (it == fConns.end() || !IsOpen(id))
            return;
        std::string& input = it->second.input;
        if (input.size() < kHeaderBytes)
            return;
        const uint32_t size = GetInt(input.data(), 4);
        const uint32_t msgId = GetInt(input.data() + 4, 4);
        // Checked before waiting for the rest: a size of 0 would never advance the loop, and a
        // huge one would keep it waiting.
        if (size < kHeaderBytes || size > kMaxClientMessage) {
            Refuse(id, "message of " + std::to_string(size) + " bytes");
            return;
        }
        if (input.size() < size)
            return;
        // Copied out and erased first, since Handle may remove the connection that owns input.
        const std::string message = input.substr(0, size);
        input.erase(0, size);
        Handle(id, msgId, message);
    }
}

void FilePeer::Handle(ConnId id, uint32_t msgId, const std::string& message) {
    // Exact sizes, header included. 536 is 8 for the header, 4 for the transId, 520 for the name
    // and 4 more bytes that are not read here; an acknowledgement's 16 end with the reader id at
    // offset 12.
    static const std::map<uint32_t, uint32_t> kSizes{
        {kCli2File_PingRequest, 12},      {kCli2File_BuildIdRequest, 12},
        {kCli2File_ManifestRequest, 536}, {kCli2File_FileDownloadRequest, 536},
        {kCli2File_ManifestEntryAck, 16}, {kCli2File_FileDownloadChunkAck, 16},
    };
    auto size = kSizes.find(msgId);
    if (size == kSizes.end()) {
        Refuse(id, "unknown message " + std::to_string(msgId));
        return;
    }
    if (message.size() != size->second) {
        Refuse(id, "message " + std::to_string(msgId) + " of " + std::to_string(message.size()) +
                       " bytes");
        return;
    }
    Handler handler;
    uint32_t buildId;
    {
        // The handler is copied so that it runs without fMutex and may call the setters itself.
        std::lock_guard lock(fMutex);
        auto it = fHandlers.find(msgId);
        if (it != fHandlers.end())
            handler = it->second;
        buildId = fBuildId;
    }
    const auto record = [&] {
        {
            std::lock_guard lock(fMutex);
            fReceived.push_back({id, msgId, message});
        }
        Changed();
    };
    if (handler) {
        // Recorded once the handler has returned: a test that sees the
        // message sees what the handler did for it.
        handler(id, msgId, message);
        record();
        return;
    }
    // Recorded before the answer goes out, so once the client has its answer the message is
    // already in Messages().
    record();
    const uint32_t first = GetInt(message.data() + 8, 4);
    std::string fields;
    switch (msgId) {
    case kCli2File_PingRequest:
        PutU32(fields, first);
        SendNow(id, FileRecord(kFile2Cli_PingReply, fields));
        break;
    case kCli2File_BuildIdRequest:
        PutU32(fields, first);
        PutU32(fields, kNetSuccess);
        PutU32(fields, buildId);
        SendNow(id, FileRecord(kFile2Cli_BuildIdReply, fields));
        break;
    case kCli2File_ManifestRequest:
        Manifest(id, first, FixedName(std::string_view(message).substr(12, kNameUnits * 2)));
        break;
    case kCli2File_FileDownloadRequest:
        Download(id, first, FixedName(std::string_view(message).substr(12, kNameUnits * 2)));
        break;
    case kCli2File_ManifestEntryAck:
    case kCli2File_FileDownloadChunkAck:
        NextReply(id, GetInt(message.data() + 12, 4));
        break;
    }
}

void FilePeer::Manifest(ConnId id, uint32_t transId, const std::u16string& group) {
    std::vector<FileEntry> entries;
    bool known = false;
    uint32_t perReply;
    {
        std::lock_guard lock(fMutex);
        for (const auto& [name, files] : fGroups)
            if (ToUtf16(name) == group) {
                // A copy, so the replies are built from one state of the table even if a test adds
                // files meanwhile.
                entries = files;
                known = true;
            }
        perReply = fEntriesPerReply ? fEntriesPerReply : 0xFFFFFFFF;
    }
    const uint32_t readerId = fNextReader++;
    auto reply = [&](uint32_t result, const std::string& data) {
        std::string fields;
        PutU32(fields, transId);
        PutU32(fields, result);
        PutU32(fields, readerId);
        // The number of entries in the whole manifest, repeated in each reply, while the next
        // field counts the 16-bit units of this reply alone.
        PutU32(fields, static_cast<uint32_t>(entries.size()));
        PutU32(fields, static_cast<uint32_t>(data.size() / 2));
        return FileRecord(kFile2Cli_ManifestReply, fields + data);
    };
    Reader reader;
    reader.transId = transId;
    if (!known) {
        reader.replies.push_back(reply(kNetErrFileNotFound, {}));
    } else if (entries.empty()) {
        // An empty manifest is two zero units.
        reader.replies.push_back(reply(kNetSuccess, std::string(4, '\0')));
    } else {
        // Five entries at two per reply give replies of 2, 2 and 1, each closed by its own zero
        // unit.
        for (size_t i = 0; i < entries.size(); i += perReply) {
            std::string data;
            for (size_t j = i; j < entries.size() && j < i + perReply; ++j)
                data += ManifestEntryData(entries[j]);
            PutU16(data, 0);
            reader.replies.push_back(reply(kNetSuccess, data));
        }
    }
    fConns[id].readers[readerId] = std::move(reader);
    NextReply(id, readerId);
}

void FilePeer::Download(ConnId id, uint32_t transId, const std::u16string& name) {
    std::optional<std::string> body;
    {
        std::lock_guard lock(fMutex);
        // The first match wins, with groups in name order and files in the order they were added.
        for (const auto& [group, files] : fGroups)
            for (const FileEntry& entry : files)
                if (!body && ToUtf16(entry.downloadName) == name)
                    body = Body(entry);
    }
    const uint32_t readerId = fNextReader++;
    // An unknown name is answered at once, with zero sizes and no reader, so an acknowledgement of
    // it does nothing.
    if (!body) {
        std::string fields;
        PutU32(fields, transId);
        PutU32(fields, kNetErrFileNotFound);
        PutU32(fields, readerId);
        PutU32(fields, 0);
        PutU32(fields, 0);
        SendNow(id, FileRecord(kFile2Cli_FileDownloadReply, fields));
        return;
    }
    Reader reader;
    reader.transId = transId;
    reader.download = true;
    reader.body = std::move(*body);
    fConns[id].readers[readerId] = std::move(reader);
    NextReply(id, readerId);
}

// Sends the next piece and forgets the reader with the last one. The acknowledgement of that last
// piece, or one with an unknown id, therefore finds nothing and is ignored.
void FilePeer::NextReply(ConnId id, uint32_t readerId) {
    auto& readers = fConns[id].readers;
    auto it = readers.find(readerId);
    if (it == readers.end())
        return;
    Reader& reader = it->second;
    std::string out;
    if (!reader.download) {
        out = std::move(reader.replies.front());
        reader.replies.erase(reader.replies.begin());
        if (reader.replies.empty())
            readers.erase(it);
    } else {
        uint32_t chunkBytes;
        {
            std::lock_guard lock(fMutex);
            // Read for each chunk, so SetChunkBytes takes effect in the middle of a download.
            chunkBytes = fChunkBytes;
        }
        const auto total = static_cast<uint32_t>(reader.body.size());
        // 150000 bytes at 65536 go out as 65536, 65536 and 18928. An empty body still gets one
        // reply, with a count of 0, and ends there.
        const uint32_t count = std::min(chunkBytes, total - reader.offset);
        std::string fields;
        PutU32(fields, reader.transId);
        PutU32(fields, kNetSuccess);
        PutU32(fields, readerId);
        PutU32(fields, total);
        PutU32(fields, count);
        fields += reader.body.substr(reader.offset, count);
        reader.offset += count;
        out = FileRecord(kFile2Cli_FileDownloadReply, fields);
        if (reader.offset >= total)
            readers.erase(it);
    }
    SendNow(id, out);
}

} // namespace test
