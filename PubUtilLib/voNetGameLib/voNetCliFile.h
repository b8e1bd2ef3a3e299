// The file server client: manifests (the game files of a named group with
// their sizes and digests) and the files themselves.
//
// The file protocol has no channel and no cipher: after the connect packet
// every message both ways is a packed little-endian record that starts
// with its own u32 size and u32 id. One current connection, made from a
// name lookup, is active as soon as TCP is up, pinged every 30 s and
// reconnected: at once after a failed connect (five failures in a row end
// it with kNetErrConnectFailed), at once after a connection that lasted
// long, after a pause after a short one (five short ones in a row end it
// with kNetErrDisconnected). Requests are transactions of the net core and
// wait for an active connection; their callbacks and the writes of the
// downloaded bytes run on the thread that pumps the transaction list.
//
// Records from the server are bounded before anything is read from them; a
// record that does not hold what it announces is refused with one line,
// its connection dropped and the request it served completed with
// kNetErrInternalError, and nothing of it is written.
//
// NetCliFileInstall, which every entry below calls, hooks the module into
// the net core's start and shutdown. Any thread may call these.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "vnAsyncCore/voNetError.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class crStream;

// One manifest line. Texts are UTF-16 as the server sent them.
struct NetCliFileManifestEntry {
    enum FileFlags : uint32_t {
        kSndFlagCacheSplit = 0x01,
        kSndFlagStreamCompressed = 0x02,
        kSndFlagCacheStereo = 0x04,
        kFlagZipped = 0x08,
        kRedistUpdate = 0x10,
        kBundle = 0x20,
        kLastManifestFlag = 0x40,
        kSelfPatch = 0x80,
    };

    char16_t clientName[260] = {};   // where the file lives on the client
    char16_t downloadName[260] = {}; // the name to ask the server for
    char16_t md5[32] = {};           // hex digest of the file as stored, no terminator
    char16_t md5compressed[32] = {}; // hex digest of the download
    uint32_t fileSize = 0;
    uint32_t zipSize = 0;
    uint32_t flags = 0;
};

using FNetCliFileManifestRequestCallback =
    std::function<void(ENetError result, const std::vector<NetCliFileManifestEntry>& manifest)>;
using FNetCliFileDownloadRequestCallback = std::function<void(ENetError result)>;

constexpr uint32_t kFileSrvBuildId = 0; // the build id the updater tool connects with

// The largest record the client takes from the file server; a larger size
// cannot be framed and closes the connection.
constexpr uint32_t kMaxFileSrvMessageBytes = 1u << 20;

void NetCliFileInstall();

// Sets the build id of new connections (0 for the patcher, else the
// product's) and looks up the first address; an empty list does nothing.
void NetCliFileStartConnect(const ST::string addrList[], uint32_t addrCount, bool isPatcher);
bool NetCliFileQueryConnected();
void NetCliFileDisconnect();

// A group name longer than 259 units is cut. The updater passes build id 0.
void NetCliFileManifestRequest(const std::u16string& group, uint32_t buildId,
                               FNetCliFileManifestRequestCallback callback);
// The bytes go into writer, in order, before the callback runs; the writer
// must live until then.
void NetCliFileDownloadRequest(const voFileName& filename, crStream* writer, uint32_t buildId,
                               FNetCliFileDownloadRequestCallback callback);
