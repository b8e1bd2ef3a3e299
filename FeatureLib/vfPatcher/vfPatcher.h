// vfPatcher: brings a set of game files up to date from the servers.
//
// It is given named manifests, fetches each from the file server, compares
// every listed file with the copy on disk by size and MD5, downloads what
// differs (inflating gzip downloads as they arrive), decodes downloaded
// sounds into their cache files when the manifest asks, hands every script
// pack (".pak") and state description (".sdl") to the game-code callback,
// and reports progress and completion through callbacks. The game code can
// also come from the file server's "SecurePreloader" manifest or, without
// a file server, from the auth server's file lists, kept in memory. All of
// it is logged to "patcher.log".
//
// Paths are relative to the working directory. What the servers name is
// confined to the game's folders; a download replaces its file only once
// it arrived whole and matches the manifest.
//
// The front object owns its worker until Start, which hands it to a thread
// "vfPatcherWorker" that runs the update and lets go of it at the end (see
// vfPatcherWorker.h). Set everything up before Start, from one thread.
#pragma once

#include "voPatcherIface.h"

#include <memory>

class vfPatcherWorker;

class vfPatcher : public voPatcherIface {
public:
    vfPatcher();
    ~vfPatcher() override;

    // Makes the resource layer's patchers vfPatchers.
    static void InstallFactory();

    // Callbacks.
    void OnCompletion(CompletionFunc cb) override;
    void OnFindBundleExe(FindBundleExeFunc cb) override;
    void OnFileDownloadBegin(FileDownloadFunc cb) override;
    void OnFileDownloadDesired(FileDesiredFunc cb) override;
    void OnFileDownloaded(FileDownloadFunc cb) override;
    void OnGameCodeDiscovery(GameCodeDiscoverFunc cb) override;
    void OnProgressTick(ProgressTickFunc cb) override;
    void OnRedistUpdate(FileDownloadFunc cb) override;
    void OnSelfPatch(FileDownloadFunc cb) override;

    // Requests.
    void RequestManifest(const ST::string& name) override;
    void RequestManifest(const std::vector<ST::string>& names) override;
    void RequestGameCode(bool python, bool sdl) override;
    // The file updater tool's folder holds the client's programs beside the
    // game folders: names without a directory are then taken too.
    void AllowPlainNames(bool allow);

    void Start() override;

private:
    std::shared_ptr<vfPatcherWorker> fWorker; // until Start
};
