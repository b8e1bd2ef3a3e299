// The auth requests for files, ages, scores, friend invitations and the
// reports without a reply.
#include "CoreLib/crByteOrder.h"
#include "CoreLib/crStream.h"
#include "CoreLib/voFileName.h"
#include "vnAsyncCore/voAsyncSocket.h"
#include "vnNetBase/voNetTrans.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliAuthMsgs.h"
#include "voNetGameLib/voNetCliAuthPrivate.h"
#include "voNetGameLib/voNetMsgRecord.h"

#include <cstring>

namespace Ngl::Auth {

namespace {

// The index counts UTF-16 units, not bytes, so index 3 reads the two bytes at offset 6. There is
// no bounds check here; each caller proves first that the unit lies within its data.
char16_t UnitAt(const uint8_t* data, size_t index) {
    return static_cast<char16_t>(crByteOrder::GetLE16(data + index * 2));
}

// A zero-padded text field of units UTF-16 units: up to its first zero, or
// all of it when it has none.
ST::string FixedText(const uint8_t* data, size_t units) {
    // Zero units gives an empty string without touching data; ParseScores relies on this for a
    // name that consists of its closing zero alone. Unpaired surrogates are replaced rather than
    // rejected, so a badly formed name never fails a whole reply.
    std::u16string text;
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = UnitAt(data, i);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return ST::string::from_utf16(text, ST::substitute_invalid);
}

// The file list data: entries of a name (at most 259 units), a zero, the
// size's high and low units and a zero, then one closing zero. Every unit
// read lies within the units count.
bool ParseFileList(const uint8_t* data, uint32_t units, std::vector<NetCliAuthFileInfo>* files) {
    // Here p is the unit where the current entry starts and n the units left from there, closing
    // zero included. One file "a" of 5 bytes is the six units 'a', 0, 0, 5, 0, 0: length is 1, r
    // is 5, the size is 5, and p moves to unit 5, the closing zero.
    size_t p = 0;
    size_t n = units;
    for (;;) {
        NetCliAuthFileInfo info;
        size_t length = 0;
        // The length limit is tested before the unit is read, so a name without a zero cannot run
        // past the data. Stopping at 259 leaves the last element of the 260-unit filename at the
        // zero it was initialised with.
        while (length < 259 && length < n && UnitAt(data, p + length) != 0) {
            info.filename[length] = UnitAt(data, p + length);
            ++length;
        }
        const size_t r = n - length;
        // The r test has to come first: five units from the end of the name cover its zero, both
        // size units, the zero after them and the unit read further down at the new p. A name of
        // 260 units or more fails here too, because the unit after its first 259 is not zero.
        if (r < 5 || UnitAt(data, p + length) != 0 || UnitAt(data, p + length + 3) != 0)
            return false;
        // The high unit comes first, although each unit is itself little-endian: units 1 and 2
        // make 0x10002, which is 65538 bytes.
        info.filesize =
            (uint32_t{UnitAt(data, p + length + 1)} << 16) | UnitAt(data, p + length + 2);
        files->push_back(info);
        p += length + 4;
        // A zero where the next name would start ends the list, and it must be the very last unit.
        // With r at 5, four units belonged to the entry and the fifth is this zero; a larger r
        // means units are left over, and the list is refused.
        if (UnitAt(data, p) == 0)
            return r == 5;
        // The next entry needs at least six units: a one-unit name, its zero, two size units, a
        // zero and the closing zero. In a list of the two files "a" and "b", n starts at 11, r is
        // 10, and n becomes exactly 6 for the second entry.
        n = r - 4;
        if (n < 6)
            return false;
    }
}

// Score list records one after another: five words, a name byte count and
// the UTF-16 name ending with a zero unit. False when a record does not fit
// in the buffer.
constexpr uint32_t kMinScoreBytes = 24;

// On false the vector may already hold some filled and some blank records, so the caller parses
// into a local one and drops it. Bytes left over after the last record are ignored. A count of 0
// succeeds without reading data.
bool ParseScores(const uint8_t* data, uint32_t bytes, uint32_t count,
                 std::vector<NetGameScore>* scores) {
    // This bounds the allocation below by what really arrived: 100 bytes can hold at most 4
    // records, so a count of 5 is refused before any memory is reserved for it. Dividing also
    // avoids the overflow that count times 24 could run into.
    if (count > bytes / kMinScoreBytes)
        return false;
    scores->assign(count, NetGameScore());
    size_t pos = 0;
    for (NetGameScore& score : *scores) {
        // The test on count is not enough by itself, since names take room as well. pos never
        // exceeds bytes, because each advance is checked first, so the subtraction cannot wrap.
        if (bytes - pos < kMinScoreBytes)
            return false;
        const uint8_t* at = data + pos;
        score.scoreId = crByteOrder::GetLE32(at);
        score.ownerId = crByteOrder::GetLE32(at + 4);
        score.createdTime = crByteOrder::GetLE32(at + 8);
        score.gameType = crByteOrder::GetLE32(at + 12);
        // The value travels as an unsigned word and gets its sign back here: 0xFFFFFFFB is -5.
        score.value = static_cast<int32_t>(crByteOrder::GetLE32(at + 16));
        const uint32_t nameBytes = crByteOrder::GetLE32(at + 20);
        pos += kMinScoreBytes;
        if (nameBytes > bytes - pos)
            return false;
        // The byte count includes the closing zero unit, which is left out of the text: 10 bytes
        // are 5 units, of which 4 are read. Below 2 bytes there is no unit at all, and the
        // subtraction would wrap, so the name stays empty.
        if (nameBytes >= 2)
            score.gameName = FixedText(data + pos, nameBytes / 2 - 1);
        // The advance uses the byte count as announced, even when it is odd, so the next record
        // starts where the sender says it does.
        pos += nameBytes;
    }
    return true;
}

} // namespace

// Files

class FileListRequestTrans : public NetAuthTrans {
public:
    FileListRequestTrans(const std::u16string& directory, const std::u16string& ext,
                         FNetCliAuthFileListRequestCallback callback)
        : NetAuthTrans(kFileListRequestTrans), m_callback(std::move(callback)),
          m_directory(CutUnits(directory, 259)), m_ext(CutUnits(ext, 255)) {}

    // False means that nothing was sent. The message is an array of words in which a text or a
    // block of bytes travels as a pointer, and the count given to the connection's Send includes
    // the message id and the transaction id.
    bool Send() override {
        if (!AcquireConn())
            return false;
        const uintptr_t msg[] = {kCli2Auth_FileListRequest, m_transId,
                                 reinterpret_cast<uintptr_t>(m_directory.c_str()),
                                 reinterpret_cast<uintptr_t>(m_ext.c_str())};
        m_conn->Send(msg, 4);
        return true;
    }

    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        // The count is in elements of 2 bytes, so it can go to ParseFileList unchanged.
        uint32_t units = 0;
        const uint8_t* data = record.Var(2, &units);
        if (!record.Is(kAuth2Cli_FileListReply))
            return RefuseReply("kAuth2Cli_FileListReply");
        // A list of no files arrives as two units. It needs its own case because ParseFileList
        // expects at least one entry and would refuse anything shorter than five units. No data at
        // all leaves the list as it was.
        if (units == 2) {
            m_fileInfoArray.clear();
        } else if (units != 0) {
            // Parsing into a local vector keeps entries read before a fault away from the
            // callback; the member changes after the whole list has parsed.
            std::vector<NetCliAuthFileInfo> files;
            if (!ParseFileList(data, units, &files)) {
                m_conn->Refuse("kAuth2Cli_FileListReply",
                               ST::format("file list data of {} units does not parse", units));
                return false;
            }
            m_fileInfoArray = std::move(files);
        }
        CompleteFromReply(record.result);
        return true;
    }

    void Post() override {
        if (m_callback)
            m_callback(m_result, m_fileInfoArray);
    }

private:
    FNetCliAuthFileListRequestCallback m_callback;
    std::u16string m_directory, m_ext;
    std::vector<NetCliAuthFileInfo> m_fileInfoArray;
};

// One chunk carried to the pumping thread and written there at its offset.
class RcvdFileDownloadChunkTrans : public NetNotifyTrans {
public:
    // The bytes are copied because Post runs later, on the pumping thread, and must not depend on
    // the receive buffer that data points into. The stream is kept as a bare pointer, so it has to
    // outlive every queued chunk.
    RcvdFileDownloadChunkTrans(const uint8_t* bytes, uint32_t count, uint32_t chunkOffset,
                               crStream* stream)
        : NetNotifyTrans(kRcvdFileDownloadChunkTrans), offset(chunkOffset),
          data(bytes, bytes + count), writer(stream) {}

    // With a null writer the bytes are dropped, while the download itself still runs to its end
    // and reports its result. The position is moved when the chunk does not start where the stream
    // stands, as with a repeated chunk.
    void Post() override {
        if (!writer)
            return;
        if (writer->GetPosition() != offset)
            writer->SetPosition(offset);
        writer->Write(static_cast<uint32_t>(data.size()), data.data());
    }

    uint32_t offset;
    std::vector<uint8_t> data;
    crStream* writer; // the download's; not owned
};

// One request is answered by many chunks. Recv runs once for each of them, queues the bytes as a
// transaction of their own, acknowledges the chunk and completes the request when a chunk reaches
// the end of the file. Writing is left to the chunk transactions, so the stream is touched on the
// pumping thread and not where messages arrive.
class FileDownloadRequestTrans : public NetAuthTrans {
public:
    FileDownloadRequestTrans(const voFileName& filename, crStream* writer,
                             FNetCliAuthFileRequestCallback callback)
        : NetAuthTrans(kFileDownloadRequestTrans), m_callback(std::move(callback)),
          m_filename(filename), m_writer(writer) {
        // Its completion is posted after the chunk writes queued before it.
        m_hasSubTrans = true;
    }

    bool Send() override {
        if (!AcquireConn())
            return false;
        // The converted name is a local string and the message holds a pointer into it, so it must
        // stay alive until the connection's Send returns. The other requests that convert their
        // text here depend on the same order.
        const std::u16string name = CutUnits(Utf16(m_filename.AsString()), 259);
        const uintptr_t msg[] = {kCli2Auth_FileDownloadRequest, m_transId,
                                 reinterpret_cast<uintptr_t>(name.c_str())};
        m_conn->Send(msg, 3);
        return true;
    }

    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        const uint32_t fileSize = record.U32();
        const uint32_t chunkOffset = record.U32();
        uint32_t count = 0;
        const uint8_t* data = record.Var(1, &count);
        if (!record.Is(kAuth2Cli_FileDownloadChunk))
            return RefuseReply("kAuth2Cli_FileDownloadChunk");
        // A positive result is an error and ends the download at once: the chunk is neither
        // checked, written nor acknowledged. Chunks queued earlier are still written before the
        // callback runs, so the stream may hold the beginning of the file.
        if (static_cast<int32_t>(record.result) > 0) {
            CompleteFromReply(record.result);
            return true;
        }
        // A chunk lies within the announced size and starts no further on
        // than the bytes received so far, so the writer never grows beyond
        // what actually arrived.
        if (chunkOffset > m_bytesReceived || uint64_t{chunkOffset} + count > fileSize) {
            m_conn->Refuse("kAuth2Cli_FileDownloadChunk",
                           ST::format("a chunk of {} bytes at {} of a {}-byte file after {} bytes",
                                      count, chunkOffset, fileSize, m_bytesReceived));
            return false;
        }
        // The write must be queued before the request completes below, or the caller could be told
        // that the file is finished while its last bytes are still waiting. An empty file comes as
        // a chunk of no bytes and queues nothing.
        if (count != 0)
            NetTransSend(new RcvdFileDownloadChunkTrans(data, count, chunkOffset, m_writer));
        // This is the furthest byte reached, not a sum of the counts, so a repeated chunk does not
        // push it forward. After 60 bytes, the first 60 arriving again leave it at 60.
        m_bytesReceived = std::max<uint64_t>(m_bytesReceived, uint64_t{chunkOffset} + count);
        // The chunk that touches the end of the file completes the request. In the 100-byte
        // example that is the second one, at 60 + 40; for an empty file 0 >= 0 holds with the
        // first chunk.
        if (uint64_t{chunkOffset} + count >= fileSize)
            CompleteFromReply(record.result);
        // Each accepted chunk is acknowledged, the last one included. The acknowledgement carries
        // the request's transaction id and no offset.
        const uintptr_t ack[] = {kCli2Auth_FileDownloadChunkAck, m_transId};
        m_conn->Send(ack, 2);
        return true;
    }

    void Post() override {
        if (m_callback)
            m_callback(m_result);
    }

private:
    FNetCliAuthFileRequestCallback m_callback;
    voFileName m_filename;
    crStream* m_writer; // the caller's; not owned
    uint64_t m_bytesReceived = 0;
};

// Ages

class AgeRequestTrans : public NetAuthTrans {
public:
    AgeRequestTrans(const ST::string& ageName, const voUUID& ageInstId,
                    FNetCliAuthAgeRequestCallback callback)
        : NetAuthTrans(kAgeRequestTrans), m_callback(std::move(callback)), m_ageName(ageName),
          m_ageInstId(ageInstId) {}

    // Like every other request, it waits for a connection rather than
    // claiming it went out.
    bool Send() override {
        if (!AcquireConn())
            return false;
        const std::u16string name = CutUnits(Utf16(m_ageName), 63);
        const uintptr_t msg[] = {kCli2Auth_AgeRequest, m_transId,
                                 reinterpret_cast<uintptr_t>(name.c_str()),
                                 reinterpret_cast<uintptr_t>(m_ageInstId.fData)};
        m_conn->Send(msg, 4);
        return true;
    }

    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        // The fields are read in the order of the message, and the instance id lies between two
        // numbers, so these reads cannot be rearranged. They go into locals first, which leaves
        // the members as they were when the reply is refused.
        const uint32_t ageMcpId = record.U32();
        voUUID ageInstId;
        record.Data(ageInstId.fData, sizeof(ageInstId.fData));
        const uint32_t ageVaultId = record.U32();
        const uint32_t gameSrvNode = record.U32();
        if (!record.Is(kAuth2Cli_AgeReply))
            return RefuseReply("kAuth2Cli_AgeReply");
        m_ageMcpId = ageMcpId;
        m_ageInstId = ageInstId;
        m_ageVaultId = ageVaultId;
        m_gameSrvNode = gameSrvNode;
        CompleteFromReply(record.result);
        return true;
    }

    // This runs for failures as well. Without an accepted reply the callback gets zero for both
    // numbers and for the host, and the instance id that was asked for.
    void Post() override {
        // The server sends the address with its first octet in the most
        // significant byte.
        voNetAddress gameAddr;
        // The swap puts the first octet into the lowest byte: 0x01020304 becomes 0x04030201, which
        // lies in little-endian memory as 1, 2, 3, 4.
        gameAddr.fHost = __builtin_bswap32(m_gameSrvNode);
        gameAddr.fPort = 0;
        if (m_callback)
            m_callback(m_result, m_ageMcpId, m_ageVaultId, m_ageInstId, gameAddr);
    }

private:
    FNetCliAuthAgeRequestCallback m_callback;
    ST::string m_ageName;
    uint32_t m_ageMcpId = 0;
    // Holds the instance asked for until a reply is accepted, and the instance the server chose
    // from then on.
    voUUID m_ageInstId;
    uint32_t m_ageVaultId = 0;
    uint32_t m_gameSrvNode = 0;
};

class GetPublicAgeListTrans : public NetAuthTrans {
public:
    GetPublicAgeListTrans(const ST::string& ageName, FNetCliAuthGetPublicAgeListCallback callback)
        : NetAuthTrans(kGetPublicAgeListTrans), m_callback(std::move(callback)),
          m_ageName(ageName) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        const std::u16string name = CutUnits(Utf16(m_ageName), 63);
        const uintptr_t msg[] = {kCli2Auth_GetPublicAgeList, m_transId,
                                 reinterpret_cast<uintptr_t>(name.c_str())};
        m_conn->Send(msg, 3);
        return true;
    }

    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        uint32_t count = 0;
        // The count is in whole entries of kNetAgeInfoBytes, not in bytes, which is why the loop
        // below can step through data by entry.
        const uint8_t* data = record.Var(kNetAgeInfoBytes, &count);
        if (!record.Is(kAuth2Cli_PublicAgeList))
            return RefuseReply("kAuth2Cli_PublicAgeList");
        // A failing reply leaves the list empty, whatever entries it carries; the callback then
        // gets the error and no ages.
        if (static_cast<int32_t>(record.result) <= 0) {
            m_ages.assign(count, NetAgeInfo());
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* at = data + size_t{i} * kNetAgeInfoBytes;
                NetAgeInfo& age = m_ages[i];
                std::memcpy(age.ageInstId.fData, at, sizeof(age.ageInstId.fData));
                // An entry is 16 bytes of instance id, three names of 64 units (128 bytes each), a
                // description of 1024 units (2048 bytes) and four 32-bit numbers. The reads
                // therefore end at byte 16 + 384 + 2048 + 16 = 2464, and kNetAgeInfoBytes must not
                // be smaller than that.
                at += 16;
                age.ageFilename = FixedText(at, 64);
                age.ageInstName = FixedText(at + 128, 64);
                age.ageUserName = FixedText(at + 256, 64);
                age.ageDesc = FixedText(at + 384, 1024);
                at += 384 + 2048;
                age.ageSequenceNumber = crByteOrder::GetLE32(at);
                age.ageLanguage = crByteOrder::GetLE32(at + 4);
                age.population = crByteOrder::GetLE32(at + 8);
                age.currentPopulation = crByteOrder::GetLE32(at + 12);
            }
        }
        CompleteFromReply(record.result);
        return true;
    }

    void Post() override {
        if (m_callback)
            m_callback(m_result, m_ages);
    }

private:
    FNetCliAuthGetPublicAgeListCallback m_callback;
    ST::string m_ageName;
    std::vector<NetAgeInfo> m_ages;
};

// Scores

class ScoreCreateTrans : public NetAuthTrans {
public:
    ScoreCreateTrans(uint32_t ownerId, const ST::string& gameName, uint32_t gameType, int32_t value,
                     FNetCliAuthCreateScoreCallback callback)
        : NetAuthTrans(kScoreCreateTrans), m_callback(std::move(callback)), m_ownerId(ownerId),
          m_gameName(gameName), m_gameType(gameType), m_value(value) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        const std::u16string name = CutUnits(Utf16(m_gameName), 63);
        // The value is turned into an unsigned 32-bit number before it widens to a message word.
        // Widened directly on a 64-bit build, -5 would fill the upper half with ones; this way the
        // word is 0xFFFFFFFB, the form that ParseScores turns back into a signed number.
        const uintptr_t msg[] = {kCli2Auth_ScoreCreate,
                                 m_transId,
                                 m_ownerId,
                                 reinterpret_cast<uintptr_t>(name.c_str()),
                                 m_gameType,
                                 static_cast<uint32_t>(m_value)};
        m_conn->Send(msg, 6);
        return true;
    }

    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        const uint32_t scoreId = record.U32();
        const uint32_t createdTime = record.U32();
        if (!record.Is(kAuth2Cli_ScoreCreateReply))
            return RefuseReply("kAuth2Cli_ScoreCreateReply");
        m_scoreId = scoreId;
        m_createdTime = createdTime;
        CompleteFromReply(record.result);
        return true;
    }

    void Post() override {
        if (m_callback)
            m_callback(m_result, m_scoreId, m_createdTime);
    }

private:
    FNetCliAuthCreateScoreCallback m_callback;
    uint32_t m_ownerId;
    ST::string m_gameName;
    uint32_t m_gameType;
    int32_t m_value;
    uint32_t m_scoreId = 0;
    uint32_t m_createdTime = 0;
};

// A request answered by a score list (the owner's scores or the high
// scores of an age).
class ScoreListTrans : public NetAuthTrans {
public:
    // The vector must start with the message id, since Send places the transaction id right behind
    // its first element. The reply name is kept as a pointer, not copied, so it has to be a string
    // literal or live as long.
    ScoreListTrans(ETransType type, uint32_t replyId, const char* replyName,
                   std::vector<uintptr_t> fields, const ST::string& gameName,
                   FNetCliAuthGetScoresCallback callback)
        : NetAuthTrans(type), m_callback(std::move(callback)), m_replyId(replyId),
          m_replyName(replyName), m_fields(std::move(fields)),
          m_gameName(CutUnits(Utf16(gameName), 63)) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        // The message id, the transaction id, the numbers, then the name.
        std::vector<uintptr_t> msg = m_fields;
        // Working on a copy keeps m_fields free of transaction ids, so another Send would build
        // the same shape again. For the high scores, {id, ageId, maxScores} becomes id,
        // transaction id, ageId, maxScores, name: five words.
        msg.insert(msg.begin() + 1, m_transId);
        msg.push_back(reinterpret_cast<uintptr_t>(m_gameName.c_str()));
        m_conn->Send(msg.data(), static_cast<uint32_t>(msg.size()));
        return true;
    }

    bool Recv(const uint8_t msg[], uint32_t bytes) override {
        AuthReply record(msg, bytes);
        const uint32_t scoreCount = record.U32();
        uint32_t bufferBytes = 0;
        const uint8_t* data = record.Var(1, &bufferBytes);
        if (!record.Is(m_replyId))
            return RefuseReply(m_replyName);
        std::vector<NetGameScore> scores;
        // The list is parsed whatever the result says, so a reply that reports an error must still
        // carry a list that holds together; 0 scores in 0 bytes does.
        if (!ParseScores(data, bufferBytes, scoreCount, &scores)) {
            m_conn->Refuse(m_replyName,
                           ST::format("{} scores do not fit in {} bytes", scoreCount, bufferBytes));
            return false;
        }
        m_scores = std::move(scores);
        CompleteFromReply(record.result);
        return true;
    }

    void Post() override {
        if (m_callback)
            m_callback(m_result, m_scores);
    }

private:
    FNetCliAuthGetScoresCallback m_callback;
    uint32_t m_replyId;
    const char* m_replyName;
    std::vector<uintptr_t> m_fields; // the message id and the numbers before the name
    std::u16string m_gameName;
    std::vector<NetGameScore> m_scores;
};

// A request of fixed numbers whose reply is its result alone.
class NumbersResultTrans : public ResultTrans {
public:
    // As in ScoreListTrans, the first element of msg must be the message id. The reply side is
    // left to ResultTrans, which gets the expected reply id and its name for that.
    NumbersResultTrans(ETransType type, uint32_t replyId, const char* replyName,
                       std::vector<uintptr_t> msg, std::function<void(ENetError)> callback)
        : ResultTrans(type, replyId, replyName, std::move(callback)), m_msg(std::move(msg)) {}

    bool Send() override {
        if (!AcquireConn())
            return false;
        // The transaction id goes into a copy, as in the score lists: {id, scoreId} is sent as id,
        // transaction id, scoreId.
        std::vector<uintptr_t> msg = m_msg;
        msg.insert(msg.begin() + 1, m_transId);
        m_conn->Send(msg.data(), static_cast<uint32_t>(msg.size()));
        return true;
    }

private:
    std::vector<uintptr_t> m_msg; // the message id, then the fields after the transaction id
};

// The score requests by name: each one a list or a numbers request with its
// own messages.

class ScoreDeleteTrans : public NumbersResultTrans {
public:
    ScoreDeleteTrans(uint32_t scoreId, FNetCliAuthScoreUpdateCallback callback)
        : NumbersResultTrans(kScoreDeleteTrans, kAuth2Cli_ScoreDeleteReply,
                             "kAuth2Cli_ScoreDeleteReply", {kCli2Auth_ScoreDelete, scoreId},
                             std::move(callback)) {}
};

class ScoreGetScoresTrans : public ScoreListTrans {
public:
    ScoreGetScoresTrans(uint32_t ownerId, const ST::string& gameName,
                        FNetCliAuthGetScoresCallback callback)
        : ScoreListTrans(kScoreGetScoresTrans, kAuth2Cli_ScoreGetScoresReply,
                         "kAuth2Cli_ScoreGetScoresReply", {kCli2Auth_ScoreGetScores, ownerId},
                         gameName, std::move(callback)) {}
};

// Adding points to a score and setting them: the same fields, their own
// messages.
struct ScorePointsMessages {
    ETransType type;
    uint32_t requestId, replyId;
    const char* replyName;
};
// Objects at namespace scope have the static storage that a reference template parameter requires,
// so each table can select its own ScorePointsTrans type at compile time. A request id and its
// reply id must stay paired in one table, as a reply with another id is not the one the
// transaction expects.
constexpr ScorePointsMessages kAddPoints{kScoreAddPointsTrans, kCli2Auth_ScoreAddPoints,
                                         kAuth2Cli_ScoreAddPointsReply,
                                         "kAuth2Cli_ScoreAddPointsReply"};
constexpr ScorePointsMessages kSetPoints{kScoreSetPointsTrans, kCli2Auth_ScoreSetPoints,
                                         kAuth2Cli_ScoreSetPointsReply,
                                         "kAuth2Cli_ScoreSetPointsReply"};

template <const ScorePointsMessages& kMessages>
class ScorePointsTrans : public NumbersResultTrans {
public:
    // The cast to unsigned is needed twice over: a signed variable inside the braces would be a
    // narrowing conversion, which does not compile, and a negative number has to stay within 32
    // bits.
    ScorePointsTrans(uint32_t scoreId, int32_t numPoints, FNetCliAuthScoreUpdateCallback callback)
        : NumbersResultTrans(kMessages.type, kMessages.replyId, kMessages.replyName,
                             {kMessages.requestId, scoreId, static_cast<uint32_t>(numPoints)},
                             std::move(callback)) {}
};
using ScoreAddPointsTrans = ScorePointsTrans<kAddPoints>;
using ScoreSetPointsTrans = ScorePointsTrans<kSetPoints>;

class ScoreTransferPointsTrans : public NumbersResultTrans {
public:
    // The order inside the braces is the order on the wire: source, destination, points. Both
    // scores are plain numbers, so swapping them would compile and reverse the transfer.
    ScoreTransferPointsTrans(uint32_t srcScoreId, uint32_t destScoreId, int32_t numPoints,
                             FNetCliAuthScoreUpdateCallback callback)
        : NumbersResultTrans(kScoreTransferPointsTrans, kAuth2Cli_ScoreTransferPointsReply,
                             "kAuth2Cli_ScoreTransferPointsReply",
                             {kCli2Auth_ScoreTransferPoints, srcScoreId, destScoreId,
                              static_cast<uint32_t>(numPoints)},
                             std::move(callback)) {}
};

class ScoreGetHighScoresTrans : public ScoreListTrans {
public:
    ScoreGetHighScoresTrans(uint32_t ageId, uint32_t maxScores, const ST::string& gameName,
                            FNetCliAuthGetScoresCallback callback)
        : ScoreListTrans(kScoreGetHighScoresTrans, kAuth2Cli_ScoreGetHighScoresReply,
                         "kAuth2Cli_ScoreGetHighScoresReply",
                         {kCli2Auth_ScoreGetHighScores, ageId, maxScores}, gameName,
                         std::move(callback)) {}
};

// Friend invitations

class SendFriendInviteTrans : public ResultTrans {
public:
    SendFriendInviteTrans(const ST::string& emailAddress, const ST::string& toName,
                          const voUUID& inviteUuid, FNetCliAuthSendFriendInviteCallback callback)
        : ResultTrans(kSendFriendInviteTrans, kAuth2Cli_SendFriendInviteReply,
                      "kAuth2Cli_SendFriendInviteReply", std::move(callback)),
          m_emailAddress(emailAddress), m_toName(toName), m_inviteUuid(inviteUuid) {}

    // The invitation's id goes ahead of the two texts, unlike the constructor's order. The address
    // is cut to 63 units and the name to 39, each after conversion to UTF-16, so the limits count
    // units and not characters of the original text.
    bool Send() override {
        if (!AcquireConn())
            return false;
        const std::u16string email = CutUnits(Utf16(m_emailAddress), 63);
        const std::u16string name = CutUnits(Utf16(m_toName), 39);
        const uintptr_t msg[] = {kCli2Auth_SendFriendInviteRequest, m_transId,
                                 reinterpret_cast<uintptr_t>(m_inviteUuid.fData),
                                 reinterpret_cast<uintptr_t>(email.c_str()),
                                 reinterpret_cast<uintptr_t>(name.c_str())};
        m_conn->Send(msg, 5);
        return true;
    }

private:
    ST::string m_emailAddress, m_toName;
    voUUID m_inviteUuid;
};

} // namespace Ngl::Auth

using namespace Ngl;
using namespace Ngl::Auth;

void NetCliAuthFileListRequest(const std::u16string& directory, const std::u16string& ext,
                               FNetCliAuthFileListRequestCallback callback) {
    NetTransSend(new FileListRequestTrans(directory, ext, std::move(callback)));
}

// The name is copied into the transaction but the writer is not: the caller must keep the stream
// alive and leave it alone until the callback, which also runs when the download fails.
void NetCliAuthFileRequest(const voFileName& filename, crStream* writer,
                           FNetCliAuthFileRequestCallback callback) {
    NetTransSend(new FileDownloadRequestTrans(filename, writer, std::move(callback)));
}

void NetCliAuthAgeRequest(const ST::string& ageName, const voUUID& ageInstId,
                          FNetCliAuthAgeRequestCallback callback) {
    NetTransSend(new AgeRequestTrans(ageName, ageInstId, std::move(callback)));
}

void NetCliAuthGetPublicAgeList(const ST::string& ageName,
                                FNetCliAuthGetPublicAgeListCallback callback) {
    NetTransSend(new GetPublicAgeListTrans(ageName, std::move(callback)));
}

// This message has no transaction id, so no reply can be matched to it and the caller learns
// nothing about its fate. The reference taken by AcquireActive keeps the connection alive during
// the send and is given back under the same tag; when there is no active connection there is
// nothing to give back.
void NetCliAuthSetAgePublic(uint32_t ageInfoId, bool makePublic) {
    CliAuConn* conn = AcquireActive("SetAgePublic");
    if (!conn)
        return;
    const uintptr_t msg[] = {kCli2Auth_SetAgePublic, ageInfoId, makePublic ? 1u : 0u};
    conn->Send(msg, 3);
    conn->UnRef("SetAgePublic");
}

void NetCliAuthScoreCreate(uint32_t ownerId, const ST::string& gameName, uint32_t gameType,
                           int32_t value, FNetCliAuthCreateScoreCallback callback) {
    NetTransSend(new ScoreCreateTrans(ownerId, gameName, gameType, value, std::move(callback)));
}

void NetCliAuthScoreDelete(uint32_t scoreId, FNetCliAuthScoreUpdateCallback callback) {
    NetTransSend(new ScoreDeleteTrans(scoreId, std::move(callback)));
}

void NetCliAuthScoreGetScores(uint32_t ownerId, const ST::string& gameName,
                              FNetCliAuthGetScoresCallback callback) {
    NetTransSend(new ScoreGetScoresTrans(ownerId, gameName, std::move(callback)));
}

void NetCliAuthScoreAddPoints(uint32_t scoreId, int32_t numPoints,
                              FNetCliAuthScoreUpdateCallback callback) {
    NetTransSend(new ScoreAddPointsTrans(scoreId, numPoints, std::move(callback)));
}

void NetCliAuthScoreTransferPoints(uint32_t srcScoreId, uint32_t destScoreId, int32_t numPoints,
                                   FNetCliAuthScoreUpdateCallback callback) {
    NetTransSend(
        new ScoreTransferPointsTrans(srcScoreId, destScoreId, numPoints, std::move(callback)));
}

void NetCliAuthScoreSetPoints(uint32_t scoreId, int32_t numPoints,
                              FNetCliAuthScoreUpdateCallback callback) {
    NetTransSend(new ScoreSetPointsTrans(scoreId, numPoints, std::move(callback)));
}

void NetCliAuthScoreGetHighScores(uint32_t ageId, uint32_t maxScores, const ST::string& gameName,
                                  FNetCliAuthGetScoresCallback callback) {
    NetTransSend(new ScoreGetHighScoresTrans(ageId, maxScores, gameName, std::move(callback)));
}

void NetCliAuthSendFriendInvite(const ST::string& emailAddress, const ST::string& toName,
                                const voUUID& inviteUuid,
                                FNetCliAuthSendFriendInviteCallback callback) {
    NetTransSend(new SendFriendInviteTrans(emailAddress, toName, inviteUuid, std::move(callback)));
}

void NetCliAuthLogPythonTraceback(const std::u16string& traceback) {
    // The same pattern as in NetCliAuthSetAgePublic: acquire, send, release under the same tag. An
    // early return added between the two would leak the reference.
    CliAuConn* conn = AcquireActive("LogTraceback");
    if (!conn)
        return;
    // The cut text needs a name of its own, since the message points into it until the
    // connection's Send has returned.
    const std::u16string text = CutUnits(traceback, 1023);
    const uintptr_t msg[] = {kCli2Auth_LogPythonTraceback,
                             reinterpret_cast<uintptr_t>(text.c_str())};
    conn->Send(msg, 2);
    conn->UnRef("LogTraceback");
}
