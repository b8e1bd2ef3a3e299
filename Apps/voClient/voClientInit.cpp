// voClient: the second half of start-up, on the main thread.
//
// Once the updater has brought the global ages up to date, the client loads
// what needs the updated data: state descriptions, the script interpreter,
// custom fonts, the global dialog and journal books, the clothing and marker
// managers, the final console files and the two global ages. Start-up is
// complete when this has run (kFlagAsyncInitComplete) and the loading
// progress it started has ended (kFlagGlobalDataLoaded); whichever comes
// second runs ICompleteInit. No step's result is consulted: whatever a
// callee reports, the next step runs.
#include "Apps/voClient/voClient.h"

#include "CoreLib/voFileSystem.h"
#include "crResMgr.h"
#include "vfAnimation/voAnimDebugList.h"
#include "vfCharacter/vfMarkerMgr.h"
#include "vfConsoleCore/vfConsoleDirSrc.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfJournalBook.h"
#include "vfPython/PythonInterface.h"
#include "vfPython/koMisc.h"
#include "vnDispatch/voDispatch.h"
#include "voAvatar/voClothingMgr.h"
#include "voGImage/voFontCache.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voTransitionMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voPhysX/voSimulationMgr.h"
#include "voPipeline.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voResMgr/voResManager.h"
#include "voSDL/voSDLMgr.h"

namespace {

voResManager* IResManager() {
    return dynamic_cast<voResManager*>(crgResMgr::ResMgr());
}

} // namespace

void voClient::IOnAsyncInitComplete() {
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    sdl->SetNetApp(voNetClientMgr::GetInstance());
    sdl->Init(voSDL::kDisallowTimeStamping);

    PythonInterface::initPython();
    koMisc::SetPipeline(fPipeline);

    if (fFontCache)
        fFontCache->LoadCustomFonts(voFileName("dat"));

    // While this count is raised, the rooms that arrive meanwhile (the
    // global dialog's) cannot end the progress operation started next.
    ++fNumLoadingRooms;
    IStartProgress("Loading Global...", 0.f);

    if (vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance())
        gui->LoadDialog("TakBlackBar", voKey(), "GUI");
    vfJournalBook::SingletonInit();

    SetHoldLoadRequests(true);
    if (fProgressBar)
        fProgressBar->SetLength(fProgressBar->GetProgress());

    voClothingMgr::Init();
    voResManager* mgr = IResManager();
    if (mgr)
        mgr->PageInAge("GlobalClothing");
    vfMarkerMgr::Instance();

    fAnimDebugList = std::make_unique<voAnimDebugList>();
    fAnimDebugList->SetEnabled(false);

    // "net*.fni" first; the one directory source remembers what it ran, so
    // the "*.fni" pass runs only the files not run yet.
    if (fConsoleEngine) {
        vfConsoleDirSrc dirSrc(fConsoleEngine.get());
        const voFileName initPath = voFileSystem::GetInitPath();
        dirSrc.ParseDirectory(initPath, "net*.fni");
        dirSrc.ParseDirectory(initPath, "*.fni");
    }

    --fNumLoadingRooms;
    if (mgr)
        mgr->PageInAge("GlobalAnimations");
    SetHoldLoadRequests(false);

    // Black until the next transition, whoever is listening.
    auto* fade = new voTransitionMsg(voTransitionMsg::kFadeOut, 0.f, true);
    fade->SetBCastFlag(voMessage::kBCastByExactType);
    fade->Send();

    fFlags.SetBit(kFlagAsyncInitComplete);
    if (fFlags.IsBitSet(kFlagGlobalDataLoaded))
        ICompleteInit();
}

void voClient::ICompleteInit() {
    // Physics has been suspended since the loader started the library.
    if (voSimulationMgr* sim = voSimulationMgr::GetInstance())
        sim->Resume();
    fFlags.ClearBit(kFlagIniting);

    auto* done = new voClientMsg(voClientMsg::kInitComplete);
    done->SetBCastFlag(voMessage::kBCastByType);
    done->Send();
}

voOperationProgress* voClient::IStartProgress(const char* title, float length) {
    if (!fProgressBar) {
        if (voProgressMgr* progress = voProgressMgr::GetInstance())
            fProgressBar = progress->RegisterOverallOperation(length, title, voProgressMgr::kNone);
        if (voResManager* mgr = IResManager())
            mgr->SetProgressBarProc(IReadKeyedObjCallback);
        voDispatch::SetMsgRecieveCallback(IDispatchMsgReceiveCallback);
        fLastProgressUpdate = 0;
    } else {
        fProgressBar->SetLength(fProgressBar->GetMax() + length);
    }
    if (fPipeline)
        fPipeline->LoadResources();
    return fProgressBar.get();
}

void voClient::SetHoldLoadRequests(bool hold) {
    fHoldLoadRequests = hold;
    if (!hold)
        ILoadNextRoom();
}
