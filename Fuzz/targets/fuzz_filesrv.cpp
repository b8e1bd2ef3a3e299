// Bytes from the file server after the connect packet, fed to the file
// connection's reader while a manifest request (id 1) and a download (id 2)
// wait for their replies, in reads whose size the first byte chooses (1 to
// 64 bytes), so the framing, the manifest units and the download replies
// all read fuzzed records.
#include "FuzzSupport.h"

#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "voNetGameLib/voNetCliFile.h"
#include "voNetGameLib/voNetCliFileTest.h"

#include <algorithm>

namespace {

bool Started() {
    NetCliFileInstall();
    NetClientInitialize();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Started();
    (void)started;
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64;
    Ngl::NetTransSetLastId(0);
    crRAMStream written;
    {
        Ngl::File::OfflineFileConnection conn;
        NetCliFileManifestRequest(u"Client", 0,
                                  [](ENetError, const std::vector<NetCliFileManifestEntry>&) {});
        NetCliFileDownloadRequest("dat/city.vrp.gz", &written, 0, [](ENetError) {});
        NetClientUpdate(); // the requests start on the connection
        bool reading = true;
        for (size_t pos = 1; reading && pos < size; pos += chunk) {
            const size_t bytes = std::min(chunk, size - pos);
            reading = conn.Dispatch(data + pos, static_cast<uint32_t>(bytes));
        }
    }
    // The chunks queued so far are written before the stream goes.
    Ngl::NetTransCancelByProtocol(kNetProtocolCli2File, kNetErrTimeout);
    NetClientUpdate();
    return 0;
}
