/*
 * Runs one update on a thread of its own, driven by two queues: requests waiting for the network
 * and listed files waiting for a check. The worker thread sleeps on fFileSignal, compares queued
 * files with the disk and turns those that differ into download requests; the network completions
 * add files or requests and issue the next one. fRequestActive tells both sides whether a request
 * is in flight, and fStarted whether the update still runs, so a late completion drops its result.
 * Where both locks are held, fFileMut is taken before fRequestMut.
 */
#include "vfPatcher/vfPatcher.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/crUNIXStream.h"
#include "CoreLib/voFileSystem.h"
#include "vfPatcher/vfPatcherStream.h"
#include "vfPatcher/vfPatcherWorker.h"
#include "vnEncryption/voChecksum.h"
#include "voAudioCore/voAudioFileReader.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliFile.h"
#include "voStatusLog/voStatusLog.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>

using Flags = NetCliFileManifestEntry;

namespace {

constexpr uint32_t kWhite = voStatusLog::kWhite;
constexpr uint32_t kGreen = voStatusLog::kGreen;
constexpr uint32_t kRed = voStatusLog::kRed;
constexpr uint32_t kYellow = voStatusLog::kYellow;

template <class... Args>
void Log(uint32_t color, const char* fmt, const Args&... args) {
    vfPatcherWorker::GetLog()->AddLine(color, ST::format(fmt, args...));
}

// The one line for a download that this machine could not store: the file
// and the system's reason ("cannot write dat/a.vrp (No space left on
// device)"); the old file stays as it was.
ST::string OutputFailure(const vfPatcherStream& stream) {
    const int error = stream.GetOutputError();
    return ST::format("cannot write {} ({}); it is left as it was", stream.GetFileName(),
                      error ? std::strerror(error) : "unknown error");
}

// The extension is given without its dot and compared without regard to case, so "python/A.PAK"
// counts as a script pack.
bool IsExt(const voFileName& file, const char* ext) {
    return file.GetFileExt().compare_i(ext) == 0;
}

// A units field that need not end in a zero.
ST::string FromUnits(const char16_t* units, size_t max) {
    // Stops at the first zero or at max, so a field filled to its last unit is not read past its
    // end.
    size_t n = 0;
    while (n < max && units[n])
        ++n;
    return ST::string::from_utf16(units, n, ST::substitute_invalid);
}

// The manifest's digest text as lower-case hex, or empty when it is not
// 32 hex digits (the file then counts as changed).
ST::string Md5Text(const char16_t (&units)[32]) {
    char text[33] = {};
    for (size_t i = 0; i < 32; ++i) {
        const char16_t c = units[i];
        // The range is tested before the cast because narrowing drops the high byte: U+0141 would
        // turn into 0x41 and pass as the digit 'A'. A text shorter than 32 digits fails here too,
        // on its zero unit.
        if (c > 0x7f || crAscii::HexDigit(static_cast<char>(c)) < 0)
            return {};
        // Digests are compared later as exact strings, so the case has to be settled here.
        text[i] = crAscii::ToLower(static_cast<char>(c));
    }
    return ST::string(text);
}

voFileName RunningProgram() {
    // Tries the links by which different Unix systems name the running program. readlink adds no
    // terminating zero, so the returned length is used. When none can be read, the "." below
    // matches no listed file, since IsSafeClientPath refuses that name.
    for (const char* link : {"/proc/self/exe", "/proc/curproc/file", "/proc/self/path/a.out"}) {
        char path[PATH_MAX];
        const ssize_t n = readlink(link, path, sizeof(path) - 1);
        if (n > 0)
            return ST::string(path, size_t(n), ST::substitute_invalid);
    }
    return ".";
}

} // namespace

// ===========================================================================
// The worker

vfPatcherWorker::vfPatcherWorker() = default;

vfPatcherWorker::~vfPatcherWorker() = default;

voStatusLog* vfPatcherWorker::GetLog() {
    // Made on first use by whichever thread logs first; the language guards the initialisation of
    // a static local, so all callers share one log.
    static voStatusLog* const log = voStatusLogMgr::GetInstance().CreateStatusLog(
        20, "patcher.log",
        voStatusLog::kFilledBackground | voStatusLog::kDeleteForMe | voStatusLog::kAlignToTop);
    return log;
}

// Accepts a relative path whose first folder is in the list, in any case: "DAT/a.vrp" passes,
// while "/dat/a.vrp", "dat/../a.vrp" and "dat//a.vrp" do not. It splits on '/' alone, so a caller
// has to turn backslashes into slashes first.
bool vfPatcherWorker::IsSafeClientPath(const voFileName& path, bool allowPlainNames) {
    static const char* const kFolders[] = {"dat", "sfx", "python", "SDL", "avi"};
    const ST::string& text = path.AsString();
    if (text.empty() || text.starts_with("/"))
        return false;
    const std::vector<ST::string> parts = text.split('/');
    for (const ST::string& part : parts)
        if (part == ".." || part == "." || part.empty())
            return false;
    // A single part has no folder to check, so the caller's choice decides; even a bare "dat" is
    // treated as a plain name.
    if (parts.size() == 1)
        return allowPlainNames;
    for (const char* folder : kFolders)
        if (parts.front().compare_i(folder) == 0)
            return true;
    return false;
}

// Only queues the request; it goes out when IssueRequest reaches it, in the order added.
void vfPatcherWorker::AddRequest(const ST::string& name, uint8_t type,
                                 std::unique_ptr<vfPatcherStream> stream) {
    std::lock_guard lock(fRequestMut);
    fRequests.push_back({name, type, std::move(stream)});
}

size_t vfPatcherWorker::NumRequests() {
    std::lock_guard lock(fRequestMut);
    return fRequests.size();
}

// Queues the lists without starting them. Before Start that is left to Run, and the completion of
// a failed preloader manifest calls IssueRequest itself. The entries need neither name nor stream,
// since their type alone selects the list.
void vfPatcherWorker::EnqueuePreloaderLists() {
    Log(kYellow, "\tWARNING: *** Falling back to AuthSrv file lists to get game code ***");
    std::lock_guard lock(fRequestMut);
    if (fWantPython)
        fRequests.push_back({{}, kPythonList, nullptr});
    if (fWantSDL)
        fRequests.push_back({{}, kSdlList, nullptr});
}

// Ends when nothing is queued, waiting or in flight, or when EndPatch has cleared fStarted. Take a
// manifest with one current and one changed file: the first is checked and done with, the second
// becomes a request, and the thread sleeps until that download's completion finds no further
// request and signals.
void vfPatcherWorker::Run() {
    crThread::SetThisThreadName("vfPatcherWorker");
    Log(kWhite, "--- Patch Started ({} requests) ---", NumRequests());
    // This has to come before the first request, because completions drop their result while
    // fStarted is false.
    fStarted = true;
    IssueRequest();
    for (;;) {
        fFileSignal.Wait();
        {
            // The lock is held for the whole batch, which keeps the reference to front() valid; a
            // completion with files to add waits until the batch is done.
            std::lock_guard lock(fFileMut);
            if (!fQueuedFiles.empty()) {
                while (!fQueuedFiles.empty() && fStarted) {
                    IProcessFile(fQueuedFiles.front());
                    fQueuedFiles.pop_front();
                    // A download found necessary can start while the rest of the batch is still
                    // being hashed.
                    if (!fRequestActive)
                        IssueRequest();
                }
            } else if (!fRequestActive) {
                // No file to check and no request in flight: if none is waiting either, no
                // completion can bring more work and the update is done.
                if (!IssueRequest())
                    break;
            }
        }
        if (!fStarted)
            break;
    }
    // After a failure fStarted is already false, so this call reports nothing and the failure
    // stays the only result.
    EndPatch(kNetSuccess, {});
}

// Starts the oldest waiting request. A completion that succeeds calls this again, which keeps one
// request in flight at a time. False means that nothing was waiting; true also covers an output
// that could not be opened, where the cleared fStarted ends Run.
bool vfPatcherWorker::IssueRequest() {
    std::lock_guard lock(fRequestMut);
    if (fRequests.empty()) {
        fRequestActive = false;
        // The worker may be asleep with its file queue drained; without this signal it would not
        // notice that the last request is gone.
        fFileSignal.Signal();
        return false;
    }
    fRequestActive = true;
    Request req = std::move(fRequests.front());
    fRequests.pop_front();
    // Each completion holds a reference to the worker, since the thread may end and drop its own
    // while a call is in flight. The streams depend on this as well: they point back at the worker
    // with a plain pointer.
    std::shared_ptr<vfPatcherWorker> self = shared_from_this();

    switch (req.fType) {
    case kManifest:
    case kSecurePreloader: {
        const bool preloader = req.fType == kSecurePreloader;
        NetCliFileManifestRequest(
            req.fName.to_utf16(), 0,
            [self, name = req.fName, preloader](ENetError result, const auto& manifest) {
                if (!self->fStarted)
                    return;
                if (result == kNetSuccess) {
                    self->IHandleManifest(name, manifest);
                } else if (preloader) {
                    // A failed preloader manifest is not fatal, as the auth server's lists take
                    // its place. A failure of any other manifest ends the update.
                    self->EnqueuePreloaderLists();
                    self->IssueRequest();
                } else {
                    Log(kRed, "\tDownload Failed: Manifest '{}'", name);
                    self->EndPatch(result, name);
                }
            });
        break;
    }
    case kFile:
    case kAuthFile: {
        // The network call gets only a plain pointer, so the completion shares ownership and keeps
        // the stream alive until the call reports.
        std::shared_ptr<vfPatcherStream> stream(std::move(req.fStream));
        if (!stream->Begin()) {
            // Nowhere to put the bytes: the update cannot be complete.
            EndPatch(kNetErrInternalError, OutputFailure(*stream));
            return true;
        }
        if (fFileBeginDownload)
            fFileBeginDownload(stream->GetFileName());
        if (req.fType == kFile) {
            NetCliFileDownloadRequest(voFileName(req.fName), stream.get(), 0,
                                      [self, name = req.fName, stream](ENetError result) {
                                          self->IFileDownloaded(result, name, stream);
                                      });
        } else {
            NetCliAuthFileRequest(voFileName(req.fName), stream.get(),
                                  [self, name = req.fName, stream](ENetError result) {
                                      self->IAuthFileDownloaded(result, name, stream);
                                  });
        }
        break;
    }
    case kPythonList:
    case kSdlList: {
        const bool python = req.fType == kPythonList;
        NetCliAuthFileListRequest(
            python ? u"Python" : u"SDL", python ? u"pak" : u"sdl",
            [self](ENetError result, const auto& files) { self->IAuthListArrived(result, files); });
        break;
    }
    default:
        // Only this file makes requests; an unknown kind is dropped and the
        // next one issued, so the update never waits for nothing.
        return IssueRequest();
    }
    return true;
}

void vfPatcherWorker::EndPatch(ENetError result, const ST::string& msg) {
    // The exchange lets one caller through, be it the worker thread or a completion, so
    // fOnComplete runs at most once and with the first result.
    if (fStarted.exchange(false)) {
        if (fOnComplete)
            fOnComplete(result, msg);
        if (result != kNetSuccess) {
            Log(kRed, "\tNetwork Error: {}", ST::string::from_wchar(NetErrorToString(result)));
            Log(kWhite, "--- Patch Killed by Error ---");
        } else {
            Log(kWhite, "--- Patch Complete ---");
        }
    }
    // Wakes Run so that it sees the cleared fStarted and leaves its loop.
    fFileSignal.Signal();
}

// ---------------------------------------------------------------------------
// Manifests and the files they list

void vfPatcherWorker::IHandleManifest(const ST::string& name,
                                      const std::vector<NetCliFileManifestEntry>& manifest) {
    Log(kGreen, "\tDownloaded Manifest '{}'", name);
    {
        // The manifest request still counts as active while its entries are queued, so the worker
        // cannot mistake an empty queue for the end of the update. IssueRequest therefore comes
        // after this block.
        std::lock_guard lock(fFileMut);
        for (const NetCliFileManifestEntry& entry : manifest) {
            vfPatcherQueuedFile file;
            file.fType = vfPatcherQueuedFile::kManifestHash;
            // Backslashes are replaced before the path is checked, so the text that is checked is
            // also the one that is stored and opened.
            file.fClientPath = FromUnits(entry.clientName, 260).replace("\\", "/");
            file.fServerPath = FromUnits(entry.downloadName, 260);
            file.fChecksum = Md5Text(entry.md5);
            file.fFileSize = entry.fileSize;
            file.fZipSize = entry.zipSize;
            file.fFlags = entry.flags;
            // A refused entry is recorded and left out; the rest of the manifest is still handled.
            if (!IsSafeClientPath(file.fClientPath, fAllowPlainNames)) {
                voStatusLog::RefuseRecord(
                    "vfPatcherQueuedFile",
                    ST::format("manifest '{}' names the client path '{}' outside the game's "
                               "folders; entry skipped",
                               name, file.fClientPath));
                continue;
            }
            fQueuedFiles.push_back(std::move(file));
        }
    }
    fFileSignal.Signal();
    IssueRequest();
}

void vfPatcherWorker::IProcessFile(const vfPatcherQueuedFile& file) {
    if (file.fType == vfPatcherQueuedFile::kSoundDecompress)
        IDecompressSound(file);
    else
        IProcessManifestEntry(file);
}

// Works on its own copy, because the path and flags may change below. An entry is declined, found
// current or queued for download; declining one does not end the update.
void vfPatcherWorker::IProcessManifestEntry(vfPatcherQueuedFile file) {
    if (!fWantPython && IsExt(file.fClientPath, "pak")) {
        Log(kRed, "\tDeclined unwanted Python code '{}'", file.fClientPath);
        return;
    }
    if (!fWantSDL && IsExt(file.fClientPath, "sdl")) {
        Log(kRed, "\tDeclined unwanted SDL '{}'", file.fClientPath);
        return;
    }
    // For a bundle the callback names the file to compare, while a download still goes to the
    // listed client path.
    voFileName compare = file.fClientPath;
    if ((file.fFlags & Flags::kBundle) && fFindBundleExe)
        compare = fFindBundleExe(file.fClientPath);

    // Only a file of the right size is worth hashing.
    const voFileInfo info(compare);
    // fFileSize is the unpacked size, the one a file on disk has. An empty digest must not count
    // as a match, so such a file is fetched again even when its size is right.
    if (info.IsFile() && info.FileSize() == int64_t(file.fFileSize) && !file.fChecksum.empty()) {
        voChecksum sum(voChecksum::kMD5);
        sum.CalcFromFile(compare);
        if (sum.GetStatus() == voChecksum::kFinished && sum.GetAsHexString() == file.fChecksum) {
            // Nothing was downloaded, yet a current script pack or state description still has to
            // reach the game-code callback.
            IWhitelistFile(file.fClientPath, false, nullptr);
            return;
        }
    }

    // With no callback set, every file that differs is wanted.
    if (fFileDownloadDesired && !fFileDownloadDesired(file.fClientPath)) {
        Log(kRed, "\tDeclined '{}'", file.fClientPath);
        return;
    }
    Log(kYellow, "\tEnqueuing '{}'", file.fServerPath);
    // The folder is made now because the stream opens its file there later, in Begin.
    voFileSystem::CreateDir(file.fClientPath.StripFileName());
    if (fSelfPatch) {
        // The whole client path is compared with a bare file name, so only a program listed
        // without a folder can match, which needs fAllowPlainNames. A running "client" is then
        // downloaded as "client.tmp", which leaves the program in place, and the flag makes
        // IFileDownloaded pass that name to fSelfPatch.
        if (file.fClientPath.AsString() == RunningProgram().GetFileName()) {
            file.fClientPath += ".tmp";
            file.fFlags |= Flags::kSelfPatch;
        }
    }
    // Building the stream already adds its size to fTotalBytes, so the progress total grows as
    // files are found to differ, before their downloads begin.
    auto stream = std::make_unique<vfPatcherStream>(this, file);
    AddRequest(file.fServerPath.AsString(), kFile, std::move(stream));
}

void vfPatcherWorker::IDecompressSound(const vfPatcherQueuedFile& file) {
    Log(kGreen, "\tDecompressing SFX '{}'", file.fClientPath);
    // The split flag caches the left and right channels separately, the stereo flag caches them
    // together; with both set, all three calls are made.
    if (file.fFlags & Flags::kSndFlagCacheSplit) {
        voAudioFileReader::ICacheFile(file.fClientPath, false, voAudioCore::kLeft);
        voAudioFileReader::ICacheFile(file.fClientPath, false, voAudioCore::kRight);
        if (file.fFlags & Flags::kSndFlagCacheStereo)
            voAudioFileReader::ICacheFile(file.fClientPath, false, voAudioCore::kAll);
    } else if (file.fFlags & Flags::kSndFlagCacheStereo) {
        voAudioFileReader::ICacheFile(file.fClientPath, false, voAudioCore::kAll);
    }
}

// Serves files found current as well as new ones, but reports only the latter to fFileDownloaded.
// Without a stream, game code is read from disk; a file held in memory brings its own stream,
// which passes to the callback. A refusal by the callback ends the whole update.
void vfPatcherWorker::IWhitelistFile(const voFileName& file, bool justDownloaded,
                                     std::unique_ptr<crStream> stream) {
    if (justDownloaded && fFileDownloaded)
        fFileDownloaded(file);
    if (fGameCodeDiscovered && (IsExt(file, "pak") || IsExt(file, "sdl"))) {
        if (!stream) {
            auto plain = std::make_unique<crUNIXStream>();
            if (plain->Open(file, "rb"))
                stream = std::move(plain);
        }
        // A current file that cannot be read is refused like any other.
        if (!stream || !fGameCodeDiscovered(file, std::move(stream)))
            EndPatch(kNetErrInternalError, "SecurePreloader failed.");
    }
}

// ---------------------------------------------------------------------------
// Download completions, on the thread that pumps the transactions

void vfPatcherWorker::IFileDownloaded(ENetError result, const ST::string& name,
                                      const std::shared_ptr<vfPatcherStream>& stream) {
    if (!fStarted) {
        stream->Abandon(); // the update ended while this was in flight
        return;
    }
    if (result == kNetSuccess) {
        // The bytes replace the old file only when they are whole and
        // match what the manifest announced.
        if (!stream->Finish())
            result = stream->GetOutputError() ? kNetErrInternalError : kNetErrBadServerData;
    } else {
        stream->Abandon();
    }
    if (result != kNetSuccess) {
        Log(kRed, "\tDownloaded Failed: File '{}'", stream->GetFileName());
        // A disk that cannot take the file is this machine's fault, not the
        // server's: the message names the file and why.
        EndPatch(result, stream->GetOutputError() ? OutputFailure(*stream) : name);
        return;
    }
    Log(kGreen, "\tDownloaded File '{}'", stream->GetFileName());
    // Finish has to succeed first, since the null stream makes IWhitelistFile read game code back
    // from the finished file.
    IWhitelistFile(stream->GetFileName(), true, nullptr);
    if (fSelfPatch && stream->IsSelfPatch())
        fSelfPatch(stream->GetFileName());
    if (fRedistUpdateDownloaded && stream->IsRedistUpdate())
        fRedistUpdateDownloaded(stream->GetFileName());
    if (stream->RequiresSfxCache()) {
        // The sound is queued while this request still counts as active, so the worker cannot end
        // the update before decoding it. The lock is released again before IssueRequest is called.
        std::lock_guard lock(fFileMut);
        vfPatcherQueuedFile sound;
        sound.fType = vfPatcherQueuedFile::kSoundDecompress;
        sound.fClientPath = stream->GetFileName();
        sound.fFlags = stream->GetFlags();
        fQueuedFiles.push_back(std::move(sound));
        fFileSignal.Signal();
    }
    // IWhitelistFile may have ended the update above, and then no further download may start.
    if (fStarted)
        IssueRequest();
}

// These files are held in memory, so a failure leaves nothing on disk to abandon. Their length is
// checked against the listed size, without a digest.
void vfPatcherWorker::IAuthFileDownloaded(ENetError result, const ST::string& name,
                                          const std::shared_ptr<vfPatcherStream>& stream) {
    if (!fStarted)
        return;
    if (result == kNetSuccess && !stream->HoldsWholeData())
        result = kNetErrBadServerData;
    if (result != kNetSuccess) {
        Log(kRed, "\tDownloaded Failed: File '{}'", name);
        EndPatch(result, name);
        return;
    }
    Log(kGreen, "\tDownloaded Legacy File '{}'", name);
    IssueRequest();
    // Writing left the position at the end, where Read would find nothing.
    stream->Rewind();
    // The game-code callback takes the stream over; this completion holds
    // the only other reference, so the bytes move into a stream of its own.
    auto memory = std::make_unique<crRAMStream>();
    // HoldsWholeData has confirmed that GetEOF equals the listed size, so the buffer takes the
    // complete file.
    std::vector<uint8_t> bytes(stream->GetEOF());
    if (!bytes.empty())
        stream->Read(uint32_t(bytes.size()), bytes.data());
    memory->Write(uint32_t(bytes.size()), bytes.data());
    memory->Rewind();
    IWhitelistFile(voFileName(name), true, std::move(memory));
}

// Serves both lists. Files go behind whatever already waits: if the Python list names two packs
// while the SDL list is still queued, the SDL list is fetched next and the two packs after it.
void vfPatcherWorker::IAuthListArrived(ENetError result,
                                       const std::vector<NetCliAuthFileInfo>& files) {
    if (!fStarted)
        return;
    if (result != kNetSuccess) {
        Log(kRed, "\tSHIT! Some legacy manifest phailed");
        EndPatch(result, "SecurePreloader failed");
        return;
    }
    {
        // The requests are added directly under one lock instead of through AddRequest, which
        // takes the same lock. IssueRequest takes it too, so it is called after this block.
        std::lock_guard lock(fRequestMut);
        for (const NetCliAuthFileInfo& info : files) {
            const voFileName name = FromUnits(info.filename, 260).replace("\\", "/");
            // Plain names are refused here even when fAllowPlainNames is set.
            if (!IsSafeClientPath(name, false)) {
                voStatusLog::RefuseRecord(
                    "NetCliAuthFileInfo",
                    ST::format("auth file list names '{}' outside the game's folders; "
                               "file skipped",
                               name));
                continue;
            }
            Log(kYellow, "\tEnqueuing Legacy File '{}'", name);
            voFileSystem::CreateDir(name.StripFileName());
            auto stream = std::make_unique<vfPatcherStream>(this, name, info.filesize);
            fRequests.push_back({name.AsString(), kAuthFile, std::move(stream)});
        }
    }
    IssueRequest();
}

// ===========================================================================
// The front object

vfPatcher::vfPatcher() : fWorker(std::make_shared<vfPatcherWorker>()) {}

vfPatcher::~vfPatcher() = default;

void vfPatcher::InstallFactory() {
    voPatcherIface::SetFactory([] { return std::make_unique<vfPatcher>(); });
}

// In this and the following setters fWorker is null once Start has moved it out. A late call is
// ignored and cannot change a callback that the update may be using.
void vfPatcher::OnCompletion(CompletionFunc cb) {
    if (fWorker)
        fWorker->fOnComplete = std::move(cb);
}
void vfPatcher::OnFindBundleExe(FindBundleExeFunc cb) {
    if (fWorker)
        fWorker->fFindBundleExe = std::move(cb);
}
void vfPatcher::OnFileDownloadBegin(FileDownloadFunc cb) {
    if (fWorker)
        fWorker->fFileBeginDownload = std::move(cb);
}
void vfPatcher::OnFileDownloadDesired(FileDesiredFunc cb) {
    if (fWorker)
        fWorker->fFileDownloadDesired = std::move(cb);
}
void vfPatcher::OnFileDownloaded(FileDownloadFunc cb) {
    if (fWorker)
        fWorker->fFileDownloaded = std::move(cb);
}
void vfPatcher::OnGameCodeDiscovery(GameCodeDiscoverFunc cb) {
    if (fWorker)
        fWorker->fGameCodeDiscovered = std::move(cb);
}
void vfPatcher::OnProgressTick(ProgressTickFunc cb) {
    if (fWorker)
        fWorker->fProgressTick = std::move(cb);
}
void vfPatcher::OnRedistUpdate(FileDownloadFunc cb) {
    if (fWorker)
        fWorker->fRedistUpdateDownloaded = std::move(cb);
}
void vfPatcher::OnSelfPatch(FileDownloadFunc cb) {
    if (fWorker)
        fWorker->fSelfPatch = std::move(cb);
}

void vfPatcher::RequestManifest(const ST::string& name) {
    if (fWorker)
        fWorker->AddRequest(name, vfPatcherWorker::kManifest);
}

void vfPatcher::RequestManifest(const std::vector<ST::string>& names) {
    for (const ST::string& name : names)
        RequestManifest(name);
}

void vfPatcher::RequestGameCode(bool python, bool sdl) {
    if (!fWorker)
        return;
    // The flags are set first because EnqueuePreloaderLists reads them to choose its lists. They
    // also decide whether ".pak" and ".sdl" entries of any manifest are accepted.
    fWorker->fWantPython = python;
    fWorker->fWantSDL = sdl;
    // The connection is tested at this call, not when the update starts.
    if (NetCliFileQueryConnected())
        fWorker->AddRequest("SecurePreloader", vfPatcherWorker::kSecurePreloader);
    else
        fWorker->EnqueuePreloaderLists();
}

void vfPatcher::AllowPlainNames(bool allow) {
    if (fWorker)
        fWorker->fAllowPlainNames = allow;
}

void vfPatcher::Start() {
    if (!fWorker)
        return;
    // Moving the worker out makes a second Start do nothing. The detached thread holds its own
    // reference, so this object may be destroyed while the update runs.
    crThread::StartSimpleThread([worker = std::move(fWorker)]() mutable {
        worker->Run();
        worker.reset();
    }).detach();
}
