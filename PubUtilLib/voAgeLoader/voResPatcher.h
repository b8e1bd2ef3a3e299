// voResPatcher: the engine's side of bringing age data up to date.
//
// Before the client loads its global ages, and before an age loads, it
// drives the file updater (through voPatcherIface, which the updater's
// library installs), shows the update's progress, swaps resource pages as
// their files are replaced, stores the script packs and state descriptions
// the server hands out in the in-memory file table, and reports the outcome
// as a voResPatcherMsg.
//
// One process-wide instance. Update and Shutdown run on the main thread.
// The updater's callbacks run on its worker thread or on the thread that
// pumps the network transactions: there they touch only their own update's
// progress operation (under its lock) and the in-memory file table, and
// they hand page swaps and the result to the main thread through the
// dispatcher's queue.
#pragma once

#include "CoreLib/crStream.h"
#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "vnAsyncCore/voNetError.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class voOperationProgress;

class voResPatcher {
public:
    // One update: its own progress operation (none without a progress
    // manager).
    struct UpdateState {
        std::mutex fMutex; // guards fProgress
        std::unique_ptr<voOperationProgress> fProgress;
        ~UpdateState();
    };

    static voResPatcher* GetInstance();
    // Destroys the instance (made first when there is none) and its progress.
    static void Shutdown();

    // Starting updates.
    void Update(const std::vector<ST::string>& ages);
    void Update(const ST::string& age);

    // The progress operation of the latest update, or null.
    voOperationProgress* GetProgress() const;
    // Deletes the latest update's progress operation and forgets it (its
    // result has arrived).
    void ForgetProgress();

    // The updater's callbacks for one update.
    static void OnCompletion(ENetError result, const ST::string& msg);
    static void OnFileDownloadBegin(UpdateState* state, const voFileName& file);
    static void OnFileDownloaded(UpdateState* state, const voFileName& file);
    static void OnProgressTick(UpdateState* state, uint64_t done, uint64_t total,
                               const ST::string& msg);
    static bool OnGameCodeDiscovered(const voFileName& file, std::unique_ptr<crStream> stream);

    // The text of a failed update's message.
    static ST::string FailureText(ENetError result, const ST::string& msg);

private:
    voResPatcher() = default;

    std::shared_ptr<UpdateState> fCurrent; // the latest update
    bool fRequestedGameCode = false;       // main thread only
};
