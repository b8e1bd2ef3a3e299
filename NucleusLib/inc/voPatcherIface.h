// voPatcherIface: what the resource patcher needs of the file updater.
//
// The updater lives in a higher layer than its users in the resource layer,
// so they reach it through this interface and a factory that the updater's
// library installs (vfPatcher::InstallFactory); without one, MakePatcher
// gives null. Callbacks are stored before Start and run on the threads the
// updater documents: the worker thread, or the thread that pumps the
// network transactions.
#pragma once

#include "CoreLib/crStream.h"
#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "vnAsyncCore/voNetError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class voPatcherIface {
public:
    using CompletionFunc = std::function<void(ENetError result, const ST::string& msg)>;
    using FindBundleExeFunc = std::function<voFileName(const voFileName& clientPath)>;
    using FileDownloadFunc = std::function<void(const voFileName& file)>;
    using FileDesiredFunc = std::function<bool(const voFileName& clientPath)>;
    // Takes over the stream; false refuses the file and ends the update.
    using GameCodeDiscoverFunc =
        std::function<bool(const voFileName& file, std::unique_ptr<crStream> stream)>;
    using ProgressTickFunc =
        std::function<void(uint64_t bytesDone, uint64_t bytesTotal, const ST::string& status)>;
    using Factory = std::function<std::unique_ptr<voPatcherIface>()>;

    virtual ~voPatcherIface() = default;

    // Callbacks, all set before Start.
    virtual void OnCompletion(CompletionFunc cb) = 0;
    virtual void OnFindBundleExe(FindBundleExeFunc cb) = 0;
    virtual void OnFileDownloadBegin(FileDownloadFunc cb) = 0;
    virtual void OnFileDownloadDesired(FileDesiredFunc cb) = 0;
    virtual void OnFileDownloaded(FileDownloadFunc cb) = 0;
    virtual void OnGameCodeDiscovery(GameCodeDiscoverFunc cb) = 0;
    virtual void OnProgressTick(ProgressTickFunc cb) = 0;
    virtual void OnRedistUpdate(FileDownloadFunc cb) = 0;
    virtual void OnSelfPatch(FileDownloadFunc cb) = 0;

    // Requests, queued before Start.
    virtual void RequestManifest(const ST::string& name) = 0;
    virtual void RequestManifest(const std::vector<ST::string>& names) = 0;
    virtual void RequestGameCode(bool python, bool sdl) = 0;

    // Hands the work to a thread of its own; a second call does nothing.
    virtual void Start() = 0;

    // The factory the updater's library installs.
    static void SetFactory(Factory factory) { IFactory() = std::move(factory); }
    static std::unique_ptr<voPatcherIface> MakePatcher() {
        return IFactory() ? IFactory()() : nullptr;
    }

private:
    static Factory& IFactory() {
        static Factory factory;
        return factory;
    }
};
