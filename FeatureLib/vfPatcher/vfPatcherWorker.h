// vfPatcherWorker: the state and the work of one update (see vfPatcher.h).
//
// Shared ownership: the worker thread holds it while it runs, and every
// network request in flight holds it until its completion has run, so an
// update that ends with a request outstanding is not deleted under it.
//
// Threads: the worker thread owns the processing of fQueuedFiles (hashing,
// directory creation, sound decoding); network completions, the writes into
// the download streams and so the progress callback run on the thread that
// pumps the transaction list. fFileMut is taken before fRequestMut.
#pragma once

#include "CoreLib/crThread.h"
#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "voPatcherIface.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class vfPatcherStream;
class voStatusLog;
struct NetCliAuthFileInfo;
struct NetCliFileManifestEntry;

struct vfPatcherQueuedFile {
    enum Type : uint8_t { kManifestHash = 0, kSoundDecompress = 1 };

    Type fType = kManifestHash;
    voFileName fClientPath;
    voFileName fServerPath;
    ST::string fChecksum; // MD5, lower-case hex; empty when the manifest's was not 32 hex digits
    uint32_t fFileSize = 0;
    uint32_t fZipSize = 0;
    uint32_t fFlags = 0;
};

class vfPatcherWorker : public std::enable_shared_from_this<vfPatcherWorker> {
public:
    enum RequestType : uint8_t {
        kFile = 0,
        kManifest = 1,
        kSecurePreloader = 2,
        kAuthFile = 3,
        kPythonList = 4,
        kSdlList = 5,
    };
    struct Request {
        ST::string fName;
        uint8_t fType = kFile;
        std::unique_ptr<vfPatcherStream> fStream; // downloads only
    };

    vfPatcherWorker();
    ~vfPatcherWorker();

    // The thread body.
    void Run();

    // Queues, under fRequestMut.
    void AddRequest(const ST::string& name, uint8_t type,
                    std::unique_ptr<vfPatcherStream> stream = nullptr);
    void EnqueuePreloaderLists();
    size_t NumRequests();

    // Client paths from the servers are confined to the game's folders
    // ("dat", "sfx", "python", "SDL", "avi"): relative, no "..". The file
    // updater tool also takes plain names at the top of its folder.
    static bool IsSafeClientPath(const voFileName& path, bool allowPlainNames);

    // The log "patcher.log".
    static voStatusLog* GetLog();

    // Callbacks.
    voPatcherIface::CompletionFunc fOnComplete;
    voPatcherIface::FindBundleExeFunc fFindBundleExe;
    voPatcherIface::FileDownloadFunc fFileBeginDownload;
    voPatcherIface::FileDesiredFunc fFileDownloadDesired;
    voPatcherIface::FileDownloadFunc fFileDownloaded;
    voPatcherIface::GameCodeDiscoverFunc fGameCodeDiscovered;
    voPatcherIface::ProgressTickFunc fProgressTick;
    voPatcherIface::FileDownloadFunc fRedistUpdateDownloaded;
    voPatcherIface::FileDownloadFunc fSelfPatch;

    bool fWantPython = false;
    bool fWantSDL = false;
    bool fAllowPlainNames = false;
    // Counted by the streams on the pumping thread, grown on both.
    std::atomic<uint64_t> fCurrBytes{0};
    std::atomic<uint64_t> fTotalBytes{0};

private:
    // One request in flight at a time; each completion issues the next.
    // False when nothing was left to issue.
    bool IssueRequest();
    void EndPatch(ENetError result, const ST::string& msg);

    void IHandleManifest(const ST::string& name,
                         const std::vector<NetCliFileManifestEntry>& manifest);
    void IProcessFile(const vfPatcherQueuedFile& file);
    void IProcessManifestEntry(vfPatcherQueuedFile file);
    void IDecompressSound(const vfPatcherQueuedFile& file);
    void IWhitelistFile(const voFileName& file, bool justDownloaded,
                        std::unique_ptr<crStream> stream);
    void IFileDownloaded(ENetError result, const ST::string& name,
                         const std::shared_ptr<vfPatcherStream>& stream);
    void IAuthFileDownloaded(ENetError result, const ST::string& name,
                             const std::shared_ptr<vfPatcherStream>& stream);
    void IAuthListArrived(ENetError result, const std::vector<NetCliAuthFileInfo>& files);

    std::deque<Request> fRequests;
    std::deque<vfPatcherQueuedFile> fQueuedFiles;
    std::recursive_mutex fRequestMut; // fRequests and the issuing of requests
    std::mutex fFileMut;              // fQueuedFiles
    crSemaphore fFileSignal;          // wakes the worker thread
    std::atomic<bool> fStarted{false};
    std::atomic<bool> fRequestActive{true};
};
