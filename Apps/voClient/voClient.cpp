#include "Apps/voClient/voClient.h"

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"
#include "CoreLib/voFileSystem.h"
#include "crResMgr.h"
#include "vfAnimation/voAnimDebugList.h"
#include "vfAudio/voListener.h"
#include "vfCamera/voDynamicCamMap.h"
#include "vfCamera/voVirtualCam1.h"
#include "vfCharacter/vfConfirmationMgr.h"
#include "vfCharacter/vfMarkerMgr.h"
#include "vfConsole/vfConsole.h"
#include "vfConsole/vfConsoleCreatable.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "vfConsoleCore/vfConsoleDirSrc.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "vfGLPipeline/voPipelineMaker.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfGameGUIMgrView.h"
#include "vfGameGUIMgr/vfJournalBook.h"
#include "vfGameMgr/vfGameMgr.h"
#include "vfLocalizationMgr/vfLocalizationMgr.h"
#include "vfMoviePlayer/voMoviePlayer.h"
#include "vfPython/PythonInterface.h"
#include "vfPython/koMisc.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voAudioSysMsg.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voProxyDrawMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voAudio/vogAudioSys.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingMgr.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voVisLOSMgr.h"
#include "voFile/voEncryptedStream.h"
#include "voGImage/voAVIWriter.h"
#include "voGImage/voBitmap.h"
#include "voGImage/voFontCache.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voDebugInputInterface.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voMovieMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetLinkEffectsMgr.h"
#include "voNetClient/voSceneInputInterface.h"
#include "voPhysX/voSimulationMgr.h"
#include "voPipeline.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voCaptureRender.h"
#include "voPipeline/voDTProgressMgr.h"
#include "voPipeline/voRenderRequest.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voTransitionMgr.h"
#include "voResMgr/voResManager.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voRelevanceMgr.h"
#include "voScene/voSceneNode.h"
#include "voScene/voVisMgr.h"
#include "vogDispatch.h"

#include <cstdio>
#include <filesystem>

// The console command files the client offers (its "*.ini" files and the
// overlay use them).
VF_CONSOLE_USE_FILE(Game)
VF_CONSOLE_USE_FILE(Net)
VF_CONSOLE_USE_FILE(Logging)
VF_CONSOLE_USE_FILE(Graphics)
VF_CONSOLE_USE_FILE(AppCamera)
VF_CONSOLE_USE_FILE(Keyboard)
VF_CONSOLE_USE_FILE(Nav)
VF_CONSOLE_USE_FILE(MousePython)
VF_CONSOLE_USE_FILE(Avatar)
VF_CONSOLE_USE_FILE(Audio)

namespace {

// The devices and modes the current display offers, unusable ones removed.
void IEnumerateDevices(crG3DDeviceSelector& selector) {
    voDisplayHelper* helper = voDisplayHelper::GetInstance();
    selector.Enumerate(helper ? helper->DefaultDisplay() : nullptr);
    selector.RemoveUnusableDevModes(true);
}

// The display the pipeline draws on: the window's once it is open, else the
// display helper's default.
crDisplayHndl IPipelineDisplay() {
    if (gWindow && gWindow->GetDisplayHandle())
        return gWindow->GetDisplayHandle();
    voDisplayHelper* helper = voDisplayHelper::GetInstance();
    return helper ? helper->DefaultDisplay() : nullptr;
}

void IWriteLine(crStream* stream, const ST::string& line) {
    // One write per line; lines are far below the 255 characters a console
    // line may have, as every name written here is a constant of this file.
    stream->Write(line.size(), line.c_str());
}

// Unregisters object from its fixed key when that key still holds it. The
// object is looked up through the key, so that one that another part
// already let go (and so destroyed) is never touched.
template <class T>
void IUnRegisterFixed(T*& object, voFixedKeyId id) {
    if (object && crgResMgr::ResMgr()) {
        voKey key = crgResMgr::ResMgr()->FindKey(voUoid(id));
        if (key && key->ObjectIsLoaded() == object)
            key->ObjectIsLoaded()->UnRegisterAs(id);
    }
    object = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

voClient::voClient() {
    SetInstance(this);
    vfConsoleClient::SetInstance(this);

    crTimer::SetRealTime(true);
    crTimer::SetTimeClamp(0);

    IDetectAudioVideoSettings();

    fConsoleEngine = std::make_unique<vfConsoleEngine>();
    fNetClientMgr = new voNetClientMgr;
    fAgeLoader = new voAgeLoader;
    voAgeLoader::SetInstance(fAgeLoader);

    // Every "*.ini" of the init folder once, the settings files just written
    // among them, so that a first start already uses their values. A file
    // with a failing line ends the walk (the console engine keeps its error
    // text); construction goes on either way.
    vfConsoleDirSrc dirSrc(fConsoleEngine.get());
    dirSrc.ParseDirectory(voFileSystem::GetInitPath(), "*.ini");
    dirSrc.ResetProcessedFiles();
}

voClient::~voClient() {
    if (fInstance == this)
        fInstance = nullptr;
    if (vfConsoleClient::Instance() == this)
        vfConsoleClient::SetInstance(nullptr);
    // A client that never ran Shutdown still must not leave its page tree
    // or pipeline behind for the objects that borrowed them.
    if (fPageMgr && voVisLOSMgr::Instance()->GetPageMgr() == fPageMgr)
        voVisLOSMgr::Instance()->DeInit();
    delete fPageMgr;
    fPageMgr = nullptr;
    IDeletePipeline();
    IReleaseSessionMgrs();
}

// ---------------------------------------------------------------------------
// Default settings files

void voClient::WriteBool(crStream* stream, const char* name, bool value) {
    IWriteLine(stream, ST::format("{} {}\r\n", name, value ? "true" : "false"));
}

void voClient::WriteInt(crStream* stream, const char* name, int value) {
    IWriteLine(stream, ST::format("{} {}\r\n", name, value));
}

void voClient::IDetectAudioVideoSettings() {
    crRef<crG3DDeviceSelector> selector(new crG3DDeviceSelector, crStealRef);
    IEnumerateDevices(*selector);
    // When no device qualifies the empty record stands: no capabilities, a
    // 0 x 0 mode, one anisotropic sample and no anti-aliasing types.
    crG3DDeviceModeRecord dmr;
    selector->GetRequested(&dmr, crG3DDeviceSelector::kDevTypeUnknown);
    const crG3DDeviceRecord* device = dmr.GetDevice();
    const crG3DDeviceMode* mode = dmr.GetMode();

    voPipeline::PipelineParams& def = voPipeline::fDefaultPipeParams;
    const bool shaders = device->GetCap(crG3DDeviceSelector::kCapsPixelShader);
    def.TextureQuality = shaders ? 2 : 1;
    def.VideoQuality = shaders ? 2 : 1;
    def.Width = static_cast<int32_t>(mode->GetWidth());
    def.Height = static_cast<int32_t>(mode->GetHeight());
    def.ColorDepth = 32;
    def.Windowed = false;
    def.VSync = false;
    def.Shadows = 1;
    def.PlanarReflections = 1;
    // The amount follows the anisotropic sample count and the level the
    // anti-aliasing types; the files have always been written that way.
    def.AntiAliasingAmount = device->GetMaxAnisotropicSamples() ? 2 : 0;
    def.AnisotropicLevel = mode->GetFSAATypes().empty() ? 0 : 2;

    const voFileName initPath = voFileSystem::GetInitPath();
    const voFileName audioIni = voFileName::Join(initPath, "audio.ini");
    const voFileName graphicsIni = voFileName::Join(initPath, "graphics.ini");
    std::error_code ec;
    // Any entry of the name counts, a folder or an empty file included.
    if (!std::filesystem::exists(std::filesystem::symlink_status(audioIni.AsString().c_str(), ec)))
        IWriteDefaultAudioSettings(audioIni);
    if (!std::filesystem::exists(
            std::filesystem::symlink_status(graphicsIni.AsString().c_str(), ec)))
        IWriteDefaultGraphicsSettings(graphicsIni);
}

void voClient::IWriteDefaultAudioSettings(const voFileName& fileName) {
    std::unique_ptr<crStream> stream = voEncryptedStream::OpenEncryptedFileWrite(fileName);
    if (!stream)
        return;
    WriteBool(stream.get(), "Audio.Initialize", true);
    WriteBool(stream.get(), "Audio.UseEAX", false);
    WriteInt(stream.get(), "Audio.SetPriorityCutoff", 6);
    WriteInt(stream.get(), "Audio.MuteAll", 0);
    WriteInt(stream.get(), "Audio.SetChannelVolume SoundFX", 1);
    WriteInt(stream.get(), "Audio.SetChannelVolume BgndMusic", 1);
    WriteInt(stream.get(), "Audio.SetChannelVolume Ambience", 1);
    WriteInt(stream.get(), "Audio.SetChannelVolume NPCVoice", 1);
    WriteInt(stream.get(), "Audio.EnableVoiceRecording", 1);
    WriteInt(stream.get(), "Audio.EnableSubtitles", 1);
    stream.reset(); // closes the file
}

void voClient::IWriteDefaultGraphicsSettings(const voFileName& fileName) {
    std::unique_ptr<crStream> stream = voEncryptedStream::OpenEncryptedFileWrite(fileName);
    if (!stream)
        return;
    const voPipeline::PipelineParams& def = voPipeline::fDefaultPipeParams;
    WriteInt(stream.get(), "Graphics.Width", def.Width);
    WriteInt(stream.get(), "Graphics.Height", def.Height);
    WriteInt(stream.get(), "Graphics.ColorDepth", def.ColorDepth);
    WriteBool(stream.get(), "Graphics.Windowed", def.Windowed);
    WriteInt(stream.get(), "Graphics.AntiAliasAmount", def.AntiAliasingAmount);
    WriteInt(stream.get(), "Graphics.AnisotropicLevel", def.AnisotropicLevel);
    WriteInt(stream.get(), "Graphics.TextureQuality", def.TextureQuality);
    WriteInt(stream.get(), "Quality.Level", def.VideoQuality);
    WriteInt(stream.get(), "Graphics.Shadow.Enable", def.Shadows);
    WriteInt(stream.get(), "Graphics.EnablePlanarReflections", def.PlanarReflections);
    WriteBool(stream.get(), "Graphics.EnableVSync", def.VSync);
    stream.reset(); // closes the file
}

void voClient::ISetGraphicsDefaults() {
    IWriteDefaultGraphicsSettings(voFileName::Join(voFileSystem::GetInitPath(), "graphics.ini"));

    const voPipeline::PipelineParams& def = voPipeline::fDefaultPipeParams;
    voPipeline::PipelineParams& init = voPipeline::fInitialPipeParams;
    init.Windowed = def.Windowed;
    init.AntiAliasingAmount = def.AntiAliasingAmount;
    init.AnisotropicLevel = def.AnisotropicLevel;
    init.TextureQuality = def.TextureQuality;
    init.VSync = def.VSync;

    if (def.Shadows == 0)
        voShadowCaster::DisableShadowCast();
    else
        voShadowCaster::EnableShadowCast();
    voQuality::SetQuality(def.VideoQuality);
    if (fClampCap >= 0 && fClampCap < voQuality::GetCapability())
        voQuality::SetCapability(fClampCap);
    voDynamicCamMap::SetReflectionsEnabled(def.PlanarReflections != 0);
}

// ---------------------------------------------------------------------------
// Pipeline

voPipeline* voClient::ICreatePipeline(const crG3DDeviceModeRecord& devMode) {
    // The OpenGL device gives the OpenGL pipeline, any other the null one;
    // both take their size from the initial parameters when windowed.
    return voMakePipeline(IPipelineDisplay(), fWindowHndl, devMode);
}

bool voClient::InitPipeline(uint32_t devType) {
    crRef<crG3DDeviceSelector> selector(new crG3DDeviceSelector, crStealRef);
    IEnumerateDevices(*selector);
    crG3DDeviceModeRecord dmr;
    if (!selector->GetRequested(&dmr, devType))
        return true;

    voPipeline::PipelineParams& init = voPipeline::fInitialPipeParams;
    if (!init.Windowed) {
        bool found = false;
        for (const crG3DDeviceMode& mode : dmr.GetDevice()->GetModes()) {
            if (int32_t(mode.GetWidth()) == init.Width &&
                int32_t(mode.GetHeight()) == init.Height &&
                int32_t(mode.GetColorDepth()) == init.ColorDepth) {
                dmr = crG3DDeviceModeRecord(*dmr.GetDevice(), mode);
                found = true;
                break;
            }
        }
        if (!found)
            ISetGraphicsDefaults();
    }

    if (init.TextureQuality == -1) {
        init.TextureQuality =
            dmr.GetDevice()->GetCap(crG3DDeviceSelector::kCapsPixelShader) ? 2 : 1;
    } else if (init.TextureQuality > 2) {
        init.TextureQuality = 2;
        voBitmap::SetGlobalLevelChopCount(0);
    } else if (init.TextureQuality < 0) {
        init.TextureQuality = 0;
        voBitmap::SetGlobalLevelChopCount(2);
    } else {
        voBitmap::SetGlobalLevelChopCount(static_cast<uint8_t>(2 - init.TextureQuality));
    }

    voPipeline* pipe = ICreatePipeline(dmr);
    if (!pipe->GetErrorString().empty()) {
        ISetGraphicsDefaults();
        pipe->UnRef();
        crG3DDeviceModeRecord fallback;
        selector->GetRequested(&fallback, crG3DDeviceSelector::kDevTypeUnknown);
        pipe = ICreatePipeline(fallback);
        if (!pipe->GetErrorString().empty()) {
            pipe->UnRef();
            return true;
        }
    }

    fPipeline = pipe;
    crMatrix44 w2c;
    w2c.MakeCamera(crPoint3(0, 0, 10), crPoint3(0, 20, 10), crVector3(0, 0, -1));
    const float width = static_cast<float>(fPipeline->Width());
    const float height = static_cast<float>(fPipeline->Height());
    fPipeline->SetFOV(60.f, 60.f * height / width);
    fPipeline->SetDepth(0.3f, 500.f);
    fPipeline->SetWorldToCamera(w2c, crMatrix44::IdentityMatrix());
    fPipeline->RefreshMatrices();
    fClearColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
    fPipeline->SetClear(&fClearColor, nullptr);
    fPipeline->ClearRenderTarget(nullptr, nullptr);

    voAccessGeometry::Init(fPipeline);
    fPipeline->LoadResources();
    return false;
}

void voClient::IDeletePipeline() {
    if (!fPipeline)
        return;
    // Nothing may keep pointing at the pipeline once it is gone.
    if (voAccessGeometry::Instance() && voAccessGeometry::Instance()->GetPipe() == fPipeline)
        voAccessGeometry::DeInit();
    if (voVisLOSMgr::Instance()->GetPipe() == fPipeline)
        voVisLOSMgr::Instance()->DeInit();
    if (voVirtualCam1* camera = voVirtualCam1::Instance();
        camera && camera->GetPipeline() == fPipeline)
        camera->SetPipeline(nullptr);
    if (vfConsole::fPipeline == fPipeline)
        vfConsole::fPipeline = nullptr;
    // The script functions and every script modifier a render message
    // handed the pipeline.
    koMisc::ForgetPipeline(fPipeline);
    voPipeline* pipe = fPipeline;
    fPipeline = nullptr;
    pipe->UnRef();
}

void voClient::IReleaseSessionMgrs() {
    // Before StartInit gave them to their fixed keys the client holds their
    // references; afterwards each one's shutdown lets its key go (and so
    // destroys it), and one already destroyed is known by its instance
    // pointer, which its destructor clears.
    if (fNetClientMgr) {
        const bool current = voNetClientMgr::GetInstance() == fNetClientMgr;
        if (current)
            fNetClientMgr->Shutdown();
        if (!fNetClientMgrKeyed)
            fNetClientMgr->UnRef();
        fNetClientMgr = nullptr;
    }
    if (fAgeLoader) {
        const bool current = voAgeLoader::GetInstance() == fAgeLoader;
        if (current || !fAgeLoaderKeyed)
            fAgeLoader->Shutdown();
        if (!fAgeLoaderKeyed)
            fAgeLoader->UnRef();
        fAgeLoader = nullptr;
    }
}

void voClient::WindowResized(uint32_t width, uint32_t height) {
    if (fPipeline)
        fPipeline->Resize(width, height);
}

// ---------------------------------------------------------------------------
// Start-up

void voClient::InitDLLs() {
    // This platform has no plug-in modules: nothing of "ModDLL" is opened,
    // and when it holds modules one line says that they were left alone.
    const size_t found = voFileSystem::ListDir(voFileName("ModDLL"), "*.so").size();
    if (found)
        std::fprintf(stderr,
                     "voClient: %zu plug-in module(s) in \"ModDLL\" not loaded: plug-in "
                     "modules are not supported\n",
                     found);
}

void voClient::IShutdownDLLs() {
    fLoadedDLLs.clear();
}

void voClient::InitInputs() {
    fInputManager = new voInputManager;
    voInputManager::SetWindowHandle(fWindowHndl);

    auto* ifaceMgr = new voInputInterfaceMgr;
    fInputManager->SetInterfaceMgr(ifaceMgr);
    ifaceMgr->Init(); // its fixed key takes the manager's reference

    // The layers, in this order; the stack sorts them by priority. The
    // manager takes a reference of its own to each.
    crRef<voInputInterface> avatar(new voAvatarInputInterface, crStealRef);
    ifaceMgr->IAddInterface(avatar.Get());
    crRef<voInputInterface> scene(new voSceneInputInterface, crStealRef);
    scene->SetEnabled(true); // the only layer enabled from the start
    ifaceMgr->IAddInterface(scene.Get());
    crRef<voInputInterface> debug(new voDebugInputInterface, crStealRef);
    ifaceMgr->IAddInterface(debug.Get());

    fInputManager->RegisterAs(kInput_KEY);
    const voKey& key = fInputManager->GetKey();
    vogDispatch::RegisterForExactType(voIMouseXEventMsg::Index(), key, true);
    vogDispatch::RegisterForExactType(voIMouseYEventMsg::Index(), key, true);
    vogDispatch::RegisterForExactType(voIMouseBEventMsg::Index(), key, true);
    vogDispatch::RegisterForExactType(voEvalMsg::Index(), key, true);
    vogDispatch::RegisterForExactType(voDisplayScaleChangedMsg::Index(), key, true);

    fInputManager->AddInputDevice(std::make_unique<voKeyboardDevice>());
    auto mouse = std::make_unique<voMouseDevice>();
    mouse->CreateCursor("cursor_up.png");
    fInputManager->AddInputDevice(std::move(mouse));

    if (fWindowActive)
        fInputManager->Activate(true);
}

bool voClient::StartInit() {
    fFlags.SetBit(kFlagIniting);
    vfLocalizationMgr::Initialize(voFileName("dat"));

    voQuality::SetQuality(fQuality);
    if (fClampCap >= 0 && fClampCap < voQuality::GetCapability())
        voQuality::SetCapability(fClampCap);

    fProgressMgr = std::make_unique<voDTProgressMgr>();
    fLastProgressUpdate = 0;
    fProgressMgr->SetCallbackProc(IProgressMgrCallbackProc);

    if (auto* resMgr = dynamic_cast<voResManager*>(crgResMgr::ResMgr()))
        resMgr->VerifyPages(); // problems are its own to report

    vogAudioSys::Init();
    RegisterAs(kClient_KEY);
    InitDLLs();
    voGlobalVisMgr::Init();
    fPageMgr = new voPageTreeMgr;
    voVisLOSMgr::Instance()->Init(fPipeline, fPageMgr);
    voAvatarMgr::Init();
    voRelevanceMgr::Init();
    InitInputs();

    // The console overlay; its commands reach the pipeline from here on.
    fConsole = new vfConsole;
    vfConsole::SetPipeline(fPipeline);
    fConsole->RegisterAs(kConsoleObject_KEY);
    fConsole->Init(fConsoleEngine.get());

    fFontCache = new voFontCache; // registers itself under kFontCache_KEY
    if (!fFontCache->GetKey()) {
        // Another cache already holds the key: this one has no owner.
        fFontCache->UnRef();
        fFontCache = nullptr;
    }

    fTransitionMgr = new voTransitionMgr;
    fTransitionMgr->RegisterAs(kTransitionMgr_KEY);
    fTransitionMgr->Init();

    auto* linkEffects = new voNetLinkEffectsMgr;
    fLinkEffectsMgr = linkEffects;
    linkEffects->RegisterAs(kLinkEffectsMgr_KEY);
    linkEffects->Init();

    fGameGUIMgr = new vfGameGUIMgr; // the process-wide instance from here on
    fGameGUIMgr->RegisterAs(kGameGUIMgr_KEY);
    vfConfirmationMgr::Init();

    vogAudioSys::Activate(true);
    vogDispatch::RegisterForExactType(voNetCommAuthMsg::Index(), GetKey(), true);
    if (fNetClientMgr) {
        fNetClientMgr->RegisterAs(kNetClientMgr_KEY);
        fNetClientMgrKeyed = true;
    }
    if (fAgeLoader) {
        fAgeLoader->Init();
        fAgeLoaderKeyed = true;
    }
    if (fConsole)
        fConsole->AddToInputReceivers();

    fNewCamera = new voVirtualCam1;
    fNewCamera->RegisterAs(kVirtualCamera1_KEY);
    {
        const voKey& cam = fNewCamera->GetKey();
        vogDispatch::RegisterForExactType(voEvalMsg::Index(), cam, true);
        vogDispatch::RegisterForExactType(voCameraMsg::Index(), cam, true);
        vogDispatch::RegisterForExactType(voMouseEventMsg::Index(), cam, true);
        vogDispatch::RegisterForExactType(voIfaceFadeAvatarMsg::Index(), cam, true);
        vogDispatch::RegisterForExactType(voPlayerPageMsg::Index(), cam, true);
        // The camera asks for the control events of the input layers.
        auto* add = new voCmdIfaceModMsg;
        add->SetBCastFlag(voMessage::kLocalPropagate);
        add->SetSender(cam);
        add->SetCmd(voCmdIfaceModMsg::kAdd);
        vogDispatch::MsgSend(add);
    }
    fNewCamera->SetPipeline(fPipeline);
    voVirtualCam1::Refresh();
    voCaptureRender::SetCameraRefresh(voVirtualCam1::Refresh); // captures follow the camera

    if (fPipeline) {
        const float width = static_cast<float>(fPipeline->Width());
        const float height = static_cast<float>(fPipeline->Height());
        if (vfGameGUIMgrView* gui = vfGameGUIMgrView::Instance())
            gui->SetAspectRatio(width / height);
        voMouseDevice::SetDisplayResolution(width, height);
    }
    voInputManager::SetRecenterMouse(false);

    vogDispatch::RegisterForExactType(voMovieMsg::Index(), GetKey(), true);

    auto* listener = new voListener;
    listener->RegisterAs(kListenerMod_KEY);
    vogDispatch::RegisterForExactType(voEvalMsg::Index(), listener->GetKey(), true);
    vogDispatch::RegisterForExactType(voAudioSysMsg::Index(), listener->GetKey(), true);

    vogDispatch::RegisterForExactType(voDisplayScaleChangedMsg::Index(), GetKey(), true);

    // From here on synchronised objects record their state changes.
    voSynchedObject::PushSynchDisabled(false);
    return true;
}

// ---------------------------------------------------------------------------
// Shutdown

bool voClient::Shutdown() {
    // The last step lets kClient_KEY go, which may hold the last reference.
    crRef<voClient> self(this);
    voSynchedObject::PushSynchDisabled(true);

    fProgressBar.reset();
    voDispatch::SetMsgRecieveCallback(nullptr);
    if (crResMgr* resMgr = crgResMgr::ResMgr())
        resMgr->BeginShutdown();
    vfConfirmationMgr::Shutdown();
    vfGameMgr::Shutdown();
    IDeleteMovies(); // before the audio goes: each player holds a sound

    vogAudioSys::Activate(false);

    if (crgResMgr::Dispatch()) {
        auto* destroy = new voProxyDrawMsg(voProxyDrawMsg::kAllTypes | voProxyDrawMsg::kDestroy);
        vogDispatch::MsgSend(destroy);
    }
    if (voAVIWriter::fInitialized)
        voAVIWriter::Instance()->Shutdown();
    PythonInterface::WeAreInShutdown();
    vfJournalBook::SingletonShutdown();
    if (vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance(); gui && gui == fGameGUIMgr)
        gui->UnloadDialog("TakBlackBar");

    IReleaseSessionMgrs();

    IUnRegisterFixed(fInputManager, kInput_KEY);
    IUnRegisterFixed(fGameGUIMgr, kGameGUIMgr_KEY);

    for (voRoomRec& room : fRooms)
        if (room.fNode && GetKey())
            GetKey()->Release(room.fNode->GetKey());
    fRooms.clear();
    fRoomsLoading.clear();

    // Every holder of the pipeline lets go of it first.
    voAccessGeometry::DeInit();
    IDeletePipeline();

    voSimulationMgr::Shutdown();
    voAvatarMgr::ShutDown();
    voRelevanceMgr::DeInit();

    if (fPageMgr)
        fPageMgr->Reset();

    IUnRegisterFixed(fTransitionMgr, kTransitionMgr_KEY);
    // The overlay outlives the engine by a few steps: it must not use it.
    if (fConsole)
        fConsole->ReleaseEngine();
    fConsoleEngine.reset();
    IUnRegisterFixed(fLinkEffectsMgr, kLinkEffectsMgr_KEY);
    voClothingMgr::DeInit();
    IUnRegisterFixed(fFontCache, kFontCache_KEY);
    vfMarkerMgr::Shutdown();
    fAnimDebugList.reset();
    IUnRegisterFixed(fConsole, kConsoleObject_KEY);
    PythonInterface::finiPython();
    voCaptureRender::SetCameraRefresh(nullptr);
    IUnRegisterFixed(fNewCamera, kVirtualCamera1_KEY);

    if (crgResMgr::ResMgr()) {
        voKey listenerKey = crgResMgr::ResMgr()->FindKey(voUoid(kListenerMod_KEY));
        if (listenerKey)
            if (auto* listener = voListener::ConvertNoRef(listenerKey->ObjectIsLoaded()))
                listener->UnRegisterAs(kListenerMod_KEY);
    }
    vogAudioSys::Shutdown();
    vfLocalizationMgr::Shutdown();

    IShutdownDLLs();

    voVisLOSMgr::Instance()->DeInit();
    delete fPageMgr;
    fPageMgr = nullptr;
    voGlobalVisMgr::DeInit();

    if (GetKey() && GetKey()->GetUoid() == voUoid(kClient_KEY))
        UnRegisterAs(kClient_KEY);

    voSynchedObject::PopSynchDisabled();
    return false;
}
