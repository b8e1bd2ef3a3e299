#include "Apps/voClient/voClientLoader.h"

#include "Apps/voClient/voClient.h"
#include "crResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "voAudio/voVoiceCodec.h"
#include "voAudio/voVoiceRecorder.h"
#include "voClientResMgr/voClientResMgr.h"
#include "voNetClient/voNetClientMgr.h"
#include "voPhysX/voSimulationMgr.h"
#include "voPipeline.h"
#include "voResMgr/voResManager.h"

#include <filesystem>

voClientLoader::~voClientLoader() {
    // At process exit a thread that still runs is waited for, never cut off.
    Stop();
}

voClientLoader::operator bool() const {
    return fClient && !fClient->GetDone();
}

// ---------------------------------------------------------------------------
// The thread

void voClientLoader::Run() {
    SetThisThreadName("voClientLoader");
    // The engine it builds sends and delivers beside the main thread's
    // log-in; the dispatcher's locks keep the two apart.
    voDispatch::SetThisThreadDelivers(true);
    // Whichever way the build ends, the log-in learns what it may use.
    struct HandOver {
        voClientLoader* loader;
        ~HandOver() { loader->IHandOverAccount(); }
    } handOver{this};

    // The global takes over the maker's reference; starting it registers
    // the data folder's pages (its result is the pages' own to report).
    auto* resMgr = new voResManager(voFileName("dat"));
    crgResMgr::Init(resMgr);
    resMgr->UnRef();

    std::error_code ec;
    if (!std::filesystem::exists("resource.dat", ec))
        return; // no client: the entry ends after the log-in
    voClientResMgr::Instance().ILoadResources(voFileName("resource.dat"));

    // Its construction runs the init folder's console files.
    fClient = new voClient;
    fClient->SetWindowHandle(fWindow);
    IHandOverAccount();

    if (voNetClientMgr* net = voNetClientMgr::GetInstance())
        net->SetSinglePlayerMode(fServerIni.fSinglePlayerMode);
    switch (fServerIni.fVoiceCodec) {
    case vfServerIni::kSpeex:
        voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedSpeex);
        break;
    case vfServerIni::kOpus:
        voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedOpus);
        break;
    case vfServerIni::kUnspecified:
        break;
    }

    voSimulationMgr::Init(); // logs why when the physics library cannot start
    voSimulationMgr* sim = voSimulationMgr::GetInstance();
    if (!sim) {
        fClient->SetDone(true);
        return;
    }
    // Held until the client's start-up completes.
    sim->Suspend();

    if (fClient->InitPipeline(fDevType)) {
        fClient->SetDone(true);
        return;
    }
    if (!fClient->StartInit())
        fClient->SetDone(true);
}

void voClientLoader::IHandOverAccount() {
    if (fAccountHandedOver)
        return;
    fAccountHandedOver = true;
    if (const voNetClientMgr* net = fClient ? voNetClientMgr::GetInstance() : nullptr)
        fAccount = {net->GetIniAccountName(), net->GetIniAccountPass()};
    fAccountReady.Signal();
}

voConsoleAccount voClientLoader::WaitForConsoleAccount() {
    fAccountReady.Wait();
    const voConsoleAccount account = fAccount;
    // Later calls do not wait.
    fAccountReady.Signal();
    return account;
}

void voClientLoader::OnQuit() {
    // The main thread reads the client only after seeing this.
    SetQuit(true);
}

// ---------------------------------------------------------------------------
// Game start and shutdown (main thread)

void voClientLoader::StartClient() {
    if (!fClient)
        return;
    if (voPipeline* pipe = fClient->GetPipeline())
        fClient->ResizeDisplayDevice(static_cast<int32_t>(pipe->Width()),
                                     static_cast<int32_t>(pipe->Height()), !pipe->IsFullScreen());
    if (gWindow)
        gWindow->ShowClientWindow();
    fClient->BeginGame();
}

void voClientLoader::ShutdownStart() {
    Stop();
    if (fClient)
        fClient->SetDone(true);
    if (voNetClientMgr* net = voNetClientMgr::GetInstance())
        net->QueueDisableNet(false, nullptr);
}

void voClientLoader::ShutdownEnd() {
    if (fClient) {
        // Shutdown lets kClient_KEY go; a client that never reached the key
        // still holds the maker's reference, released here.
        const bool keyed = fClient->GetKey() && fClient->GetKey()->ObjectIsLoaded() == fClient;
        fClient->Shutdown();
        if (!keyed)
            fClient->UnRef();
        fClient = nullptr;
    }

    crResMgr* resMgr = crgResMgr::ResMgr();
    if (!resMgr)
        return;
    if (resMgr->RefCnt() > 1) {
        // Someone else still holds it: only the global's reference goes, and
        // with it the global, which must never point at a manager it does
        // not hold.
        crgResMgr::SetTheResMgr(nullptr);
        return;
    }
    crgResMgr::Shutdown();
}
