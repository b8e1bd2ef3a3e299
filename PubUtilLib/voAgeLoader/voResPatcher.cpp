/*
 * Connects the file updater with the running engine. Update prepares a patcher with its callbacks
 * and the wanted ages, then starts it; the callbacks run while the download goes on. They share
 * the progress display through an UpdateState guarded by its mutex, and they send page swaps and
 * the final result through the dispatcher's queue. Game code takes another path:
 * OnGameCodeDiscovered puts it into the stream source, deciphered where needed.
 */
#include "voAgeLoader/voResPatcher.h"

#include "CoreLib/voFileSystem.h"
#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "voDispatchBase.h"
#include "voFile/voSecureStream.h"
#include "voFile/voStreamSource.h"
#include "voMessage/voResPatcherMsg.h"
#include "voPatcherIface.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResManagerHelper.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

// The holder is created on first use; it is null until GetInstance fills it and again after
// Shutdown.
std::unique_ptr<voResPatcher>& Instance() {
    static std::unique_ptr<voResPatcher> instance;
    return instance;
}

bool IsPageFile(const voFileName& file) {
    // Letter case does not count, so "A.VRP" is a page file too. Other files are downloaded
    // without a page swap.
    return file.GetFileExt().compare_i("vrp") == 0;
}

// Hands a page swap to the resource manager's helper on the main thread.
// This runs on the updater's worker, so the message names no key: a key
// handle taken or dropped here could outlive the manager that owns it.
void QueuePageSwap(uint8_t command, const voFileName& file) {
    voDispatchBase* dispatch = crgResMgr::Dispatch();
    if (!dispatch)
        return;
    auto* msg = new voResMgrHelperMsg(command);
    msg->SetPagePath(file);
    // With no key to address, the message finds its receiver by its exact type.
    msg->SetBCastFlag(voMessage::kBCastByExactType);
    dispatch->MsgQueue(msg);
}

} // namespace

voResPatcher::UpdateState::~UpdateState() = default;

voResPatcher* voResPatcher::GetInstance() {
    std::unique_ptr<voResPatcher>& instance = Instance();
    if (!instance)
        instance.reset(new voResPatcher);
    return instance.get();
}

void voResPatcher::Shutdown() {
    GetInstance();
    Instance().reset();
}

voOperationProgress* voResPatcher::GetProgress() const {
    if (!fCurrent)
        return nullptr;
    // The lock covers fetching the pointer, not using it: ForgetProgress may destroy the display
    // afterwards, so callers must not keep the result.
    std::lock_guard lock(fCurrent->fMutex);
    return fCurrent->fProgress.get();
}

void voResPatcher::ForgetProgress() {
    if (!fCurrent)
        return;
    // Drops the display but keeps the state, which the callbacks of a running update still share.
    // They test the pointer under the same mutex and leave the display out once it is gone.
    std::lock_guard lock(fCurrent->fMutex);
    fCurrent->fProgress.reset();
}

void voResPatcher::Update(const ST::string& age) {
    Update(std::vector<ST::string>{age});
}

void voResPatcher::Update(const std::vector<ST::string>& ages) {
    auto state = std::make_shared<UpdateState>();
    if (voProgressMgr* progress = voProgressMgr::GetInstance())
        state->fProgress =
            progress->RegisterOperation(0.f, nullptr, voProgressMgr::kUpdateText, false);
    // GetProgress and ForgetProgress reach only the newest update; an earlier one that still runs
    // keeps its own state through its callbacks.
    fCurrent = state;

    std::unique_ptr<voPatcherIface> patcher = voPatcherIface::MakePatcher();
    if (!patcher) {
        // Takes the same route as the end of a real update, so whoever waits for the reply message
        // gets one here too.
        OnCompletion(kNetErrInternalError, "no file updater");
        return;
    }
    // Each callback holds its update's state, which so outlives the update.
    patcher->OnCompletion(&voResPatcher::OnCompletion);
    patcher->OnFileDownloadBegin(
        [state](const voFileName& file) { OnFileDownloadBegin(state.get(), file); });
    patcher->OnFileDownloaded(
        [state](const voFileName& file) { OnFileDownloaded(state.get(), file); });
    patcher->OnProgressTick([state](uint64_t done, uint64_t total, const ST::string& msg) {
        OnProgressTick(state.get(), done, total, msg);
    });
    // Only the first update of the process fetches the game code.
    if (!fRequestedGameCode) {
        patcher->OnGameCodeDiscovery(&voResPatcher::OnGameCodeDiscovered);
        patcher->RequestGameCode(true, true);
        fRequestedGameCode = true;
    }
    patcher->RequestManifest(ages);
    // Comes last, because callbacks may arrive as soon as the updater runs; everything must be set
    // and requested by then.
    patcher->Start();
}

ST::string voResPatcher::FailureText(ENetError result, const ST::string& msg) {
    // Only results above zero produce a text, with the error's name on the first line and msg on
    // the second.
    if (result <= 0)
        return {};
    return ST::format("Update Failed: {}\n{}", ST::string::from_wchar(NetErrorAsString(result)),
                      msg);
}

void voResPatcher::OnCompletion(ENetError result, const ST::string& msg) {
    auto* reply = new voResPatcherMsg(result == kNetSuccess, FailureText(result, msg));
    // The queue takes the reply over; without a dispatcher nobody would, so it is released here.
    if (voDispatchBase* dispatch = crgResMgr::Dispatch())
        dispatch->MsgQueue(reply);
    else
        reply->UnRef();
}

void voResPatcher::OnFileDownloadBegin(UpdateState* state, const voFileName& file) {
    {
        // The inner block ends the lock before the page swap is queued, so the dispatcher is not
        // called with the mutex held.
        std::lock_guard lock(state->fMutex);
        if (state->fProgress)
            state->fProgress->SetTitle(ST::format("Downloading {}...", file.GetFileName()));
    }
    // The page is taken out before its file is replaced; OnFileDownloaded queues the matching
    // kAddPage.
    if (IsPageFile(file))
        QueuePageSwap(voResMgrHelperMsg::kRemovePage, file);
}

void voResPatcher::OnFileDownloaded(UpdateState*, const voFileName& file) {
    if (IsPageFile(file))
        QueuePageSwap(voResMgrHelperMsg::kAddPage, file);
}

void voResPatcher::OnProgressTick(UpdateState* state, uint64_t done, uint64_t total,
                                  const ST::string& msg) {
    // Held to the end, since op is a plain pointer that ForgetProgress could otherwise destroy
    // halfway through.
    std::lock_guard lock(state->fMutex);
    voOperationProgress* op = state->fProgress.get();
    if (!op)
        return;
    // The bar moves only when both numbers are known, while the texts are set either way. The
    // position is capped at the maximum: with a maximum of 1000, 1010 bytes done count as 1000.
    if (done && total) {
        op->SetLength(float(total));
        op->SetHowMuch(std::min(op->GetMax(), float(done)));
    }
    op->SetStatusText(ST::format("{} / {}", voFileSystem::ConvertFileSize(done),
                                 voFileSystem::ConvertFileSize(total)));
    op->SetInfoText(msg);
}

bool voResPatcher::OnGameCodeDiscovered(const voFileName& file, std::unique_ptr<crStream> stream) {
    if (!stream)
        return true;
    voStreamSource* source = voStreamSource::GetInstance();
    const uint32_t position = stream->GetPosition();
    stream->Rewind();
    // The check reads from the stream, so both branches rewind before they use it.
    if (!voSecureStream::ICheckMagicString(stream.get())) {
        // Stored as it came, from its start.
        stream->Rewind();
        source->InsertFile(file, std::move(stream));
        return true;
    }
    // Deciphered into memory with the key the auth server handed out.
    stream->Rewind();
    auto secure = std::make_unique<voSecureStream>(stream.get(), source->GetEncryptionKey());
    stream->SetPosition(position);
    // Any mode but kOpenRead means the file was not deciphered. The message gives both sizes only
    // if the header is whole and the content is short, for example 700 of 1000 bytes.
    if (secure->GetOpenMode() != voBlockCipherStream::kOpenRead) {
        // A file cut short is refused whole: stored short, it would pass for
        // the game's code.
        voStatusLog::RefuseRecord(
            "voSecureStream",
            secure->IsCutShort() && !secure->IsHeaderCut()
                ? ST::format("secure file {} is cut short: it holds {} of {} bytes; not stored",
                             file, secure->GetHeldSize(), secure->GetActualFileSize())
                : ST::format("secure file {} could not be deciphered; not stored", file));
        return true;
    }
    // The source gets the stream at its start, as it does for a plain file.
    secure->Rewind();
    source->InsertFile(file, std::move(secure));
    return true;
}
