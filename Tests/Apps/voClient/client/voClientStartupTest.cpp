// The start-up sequence and shutdown against the real subsystems, over the
// null pipeline of a fake device.
#include "ClientTestSupport.h"

#include "support/TempDir.h"
#include "vfAudio/voListener.h"
#include "vfCamera/voVirtualCam1.h"
#include "vfCharacter/vfConfirmationMgr.h"
#include "vfCharacter/vfMarkerMgr.h"
#include "vfConsole/vfConsole.h"
#include "vfConsole/vfConsoleClient.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfGameGUIMgrView.h"
#include "vfLocalizationMgr/vfLocalizationMgr.h"
#include "vfPython/PythonInterface.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voAudioSysMsg.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voAudio/vogAudioSys.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingMgr.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voVisLOSMgr.h"
#include "voGImage/voFontCache.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLinkEffectsMgr.h"
#include "voMessage/voMovieMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voPhysX/voSimulationMgr.h"
#include "voPipeline/voDTProgressMgr.h"
#include "voPipeline/voNullPipeline.h"
#include "voPipeline/voTransitionMgr.h"
#include "voScene/voRelevanceMgr.h"
#include "voScene/voVisMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace clienttest;
namespace fs = std::filesystem;

// The fixed keys the start-up takes, in its order, with a class each
// object answers as.
struct FixedKey {
    voFixedKeyId id;
    // Checked through GetInterface against null, so an entry passes when the object answers as
    // this class at all; the check does not ask for the object's exact type.
    uint16_t answersAs;
};
// The position of an entry matters. One test walks the table and expects the keys to be created in
// this sequence, another expects an object behind each key after start-up, and the shutdown test
// expects none behind them. A new fixed key goes in at the point where start-up takes it, not at
// the end.
const FixedKey kStartUpKeys[] = {
    {kAudioSystem_KEY, voAudioSystemIDX},
    {kClient_KEY, voClientIDX},
    {kGlobalVisMgr_KEY, voVisMgrIDX},
    {kRelevanceMgr_KEY, voRelevanceMgrIDX},
    {kInputInterfaceMgr_KEY, voInputInterfaceMgrIDX},
    {kInput_KEY, voInputManagerIDX},
    {kConsoleObject_KEY, vfConsoleIDX},
    {kFontCache_KEY, voFontCacheIDX},
    {kTransitionMgr_KEY, voTransitionMgrIDX},
    {kLinkEffectsMgr_KEY, voLinkEffectsMgrIDX},
    {kGameGUIMgr_KEY, vfGameGUIMgrIDX},
    {kConfirmationMgr_KEY, vfConfirmationMgrIDX},
    {kNetClientMgr_KEY, voNetClientMgrIDX},
    {kAgeLoader_KEY, voAgeLoaderIDX},
    {kVirtualCamera1_KEY, voVirtualCam1IDX},
    {kListenerMod_KEY, voListenerIDX},
};

// The priorities of the client's input layers, top of the stack first:
// the console's (added at the end of start-up), debug, scene, avatar.
const std::vector<uint32_t> kClientLayerPriorities = {100, 60, 50, 25};

// Class indices have no order a reader can see in the source, so expected lists are written in a
// readable order and sorted here. The lists from the dispatcher are compared as they come, so they
// have to be in ascending order. The argument is a copy and the caller's vector stays as it was.
std::vector<uint16_t> Sorted(std::vector<uint16_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Brings a client to the point just before StartInit, so that each test decides what to observe
// around that call and around the shutdown. The helpers go through the resource manager instead of
// the client's fields, which lets a test compare the two views.
class ClientStartup : public ClientTest {
protected:
    // Construction and pipeline creation as the loader runs them.
    voClient* MakeStartable() {
        // Assigning replaces the whole device list, so a test that calls this several times still
        // has exactly one device. It has to be in place before InitPipeline.
        FakeDevices() = {FakeDevice(true)};
        voClient* client = MakeClient();
        // These parameters are static and belong to no single client, so they are filled in before
        // InitPipeline runs.
        voPipeline::fInitialPipeParams.Windowed = true;
        voPipeline::fInitialPipeParams.Width = 800;
        voPipeline::fInitialPipeParams.Height = 600;
        // InitPipeline returns false on success. EXPECT is used because the ASSERT macros return
        // without a value and cannot stand in a function that returns a pointer.
        EXPECT_FALSE(client->InitPipeline(0));
        return client;
    }
    // Gives null in two cases: no key is found for the id, or the key exists but no object is
    // loaded behind it. The shutdown checks rely on this, since either case means that the object
    // is gone.
    crKeyedObject* Holder(voFixedKeyId id) {
        voKey key = crgResMgr::ResMgr()->FindKey(voUoid(id));
        return key ? key->ObjectIsLoaded() : nullptr;
    }
    // An unchecked cast from the dispatcher interface, needed to reach GetRegisteredTypes. It
    // holds as long as the installed dispatcher really is a voDispatch.
    voDispatch* Dispatch() { return static_cast<voDispatch*>(crgResMgr::Dispatch()); }
};

TEST_F(ClientStartup, StartsEverySubsystemAndTakesTheFixedKeys) {
    // Plug-in modules are never loaded, whatever "ModDLL" holds.
    test::TempDir cwd;
    // The folder is laid out in a fresh directory that becomes the working directory before the
    // client is made, so that start-up would find it by its relative name.
    fs::create_directory(cwd.Path() / "ModDLL");
    cwd.WriteFile("ModDLL/plugin.so", "not a library");
    const fs::path oldCwd = fs::current_path();
    fs::current_path(cwd.Path());

    voClient* client = MakeStartable();
    voPipeline* pipe = client->GetPipeline();
    EXPECT_TRUE(voSynchedObject::GetSynchDisabled()) << "no tracking before start-up";
    EXPECT_TRUE(client->StartInit());
    // The working directory belongs to the whole process, so it is put back as soon as StartInit
    // returns, ahead of the ASSERT lines that could leave the test early and before the temporary
    // directory goes.
    fs::current_path(oldCwd);

    // StartInit returning true does not end the initialising phase: the flag is still set at this
    // point.
    EXPECT_TRUE(client->HasFlag(voClient::kFlagIniting));
    EXPECT_FALSE(voSynchedObject::GetSynchDisabled()) << "tracking from the last step on";
    EXPECT_TRUE(client->GetLoadedDLLs().empty());

    for (const FixedKey& fixed : kStartUpKeys) {
        SCOPED_TRACE(int(fixed.id));
        crKeyedObject* holder = Holder(fixed.id);
        // ASSERT, because the next line dereferences the pointer. The trace above names the key
        // whose round failed.
        ASSERT_NE(holder, nullptr);
        EXPECT_NE(holder->GetInterface(fixed.answersAs), nullptr);
    }
    // From here on the object behind each key is compared with the one the client or the class's
    // own accessor hands out, which shows that both lead to a single instance.
    EXPECT_EQ(Holder(kClient_KEY), client);
    EXPECT_EQ(Holder(kInput_KEY), client->GetInputManager());
    EXPECT_EQ(Holder(kTransitionMgr_KEY), client->GetTransitionMgr());
    EXPECT_EQ(Holder(kLinkEffectsMgr_KEY), client->GetLinkEffectsMgr());
    EXPECT_EQ(Holder(kFontCache_KEY), client->GetFontCache());
    EXPECT_EQ(Holder(kConsoleObject_KEY), client->GetConsole());
    EXPECT_EQ(Holder(kGameGUIMgr_KEY), client->GetGameGUIMgr());
    EXPECT_EQ(vfGameGUIMgrView::Instance(), client->GetGameGUIMgr());
    EXPECT_EQ(Holder(kVirtualCamera1_KEY), client->GetCamera());
    EXPECT_EQ(Holder(kNetClientMgr_KEY), voNetClientMgr::GetInstance());
    EXPECT_EQ(Holder(kAgeLoader_KEY), voAgeLoader::GetInstance());

    // The subsystems the client starts, and what they hold of it.
    EXPECT_NE(dynamic_cast<voDTProgressMgr*>(voProgressMgr::GetInstance()), nullptr);
    EXPECT_NE(vogAudioSys::Sys(), nullptr);
    EXPECT_NE(voGlobalVisMgr::Instance(), nullptr);
    EXPECT_NE(voRelevanceMgr::Instance(), nullptr);
    EXPECT_NE(voAvatarMgr::GetInstance(), nullptr);
    // Asserted first so that the page manager comparison below cannot pass with null on both
    // sides.
    ASSERT_NE(client->GetPageMgr(), nullptr);
    EXPECT_EQ(voVisLOSMgr::Instance()->GetPipe(), pipe);
    EXPECT_EQ(voVisLOSMgr::Instance()->GetPageMgr(), client->GetPageMgr());
    EXPECT_EQ(voAccessGeometry::Instance()->GetPipe(), pipe);
    EXPECT_EQ(vfConsole::fPipeline, pipe);
    EXPECT_EQ(voVirtualCam1::Instance(), client->GetCamera());
    EXPECT_EQ(vfConsoleClient::Instance()->GetPipeline(), pipe);

    // The input system.
    voInputManager* input = client->GetInputManager();
    ASSERT_NE(input, nullptr);
    voInputInterfaceMgr* ifaces = input->GetInterfaceMgr();
    ASSERT_NE(ifaces, nullptr);
    EXPECT_EQ(ifaces, voInputInterfaceMgr::GetInstance());
    std::vector<uint32_t> priorities;
    // Index 0 is the top of the stack. Collecting the priorities into a vector makes the single
    // comparison cover the number of layers as well as their order.
    for (size_t i = 0; i < ifaces->GetNumInterfaces(); ++i)
        priorities.push_back(ifaces->GetInputInterface(i)->GetPriorityLevel());
    EXPECT_EQ(priorities, kClientLayerPriorities);
    EXPECT_EQ(input->GetNumDevices(), 2u) << "keyboard and mouse";
    EXPECT_NE(voMouseDevice::GetInstance(), nullptr);

    // Message registrations.
    EXPECT_EQ(Dispatch()->GetRegisteredTypes(client->GetKey()),
              Sorted({voNetCommAuthMsg::Index(), voMovieMsg::Index(),
                      voDisplayScaleChangedMsg::Index()}));
    // The whole list is compared, so a registration too many fails just as a missing one does. A
    // new message type in the input manager has to be added here too.
    EXPECT_EQ(
        Dispatch()->GetRegisteredTypes(input->GetKey()),
        Sorted({voIMouseXEventMsg::Index(), voIMouseYEventMsg::Index(), voIMouseBEventMsg::Index(),
                voEvalMsg::Index(), voDisplayScaleChangedMsg::Index()}));
    EXPECT_EQ(Dispatch()->GetRegisteredTypes(client->GetCamera()->GetKey()),
              Sorted({voEvalMsg::Index(), voCameraMsg::Index(), voMouseEventMsg::Index(),
                      voIfaceFadeAvatarMsg::Index(), voPlayerPageMsg::Index()}));
    EXPECT_EQ(Dispatch()->GetRegisteredTypes(Holder(kListenerMod_KEY)->GetKey()),
              Sorted({voEvalMsg::Index(), voAudioSysMsg::Index()}));
}

TEST_F(ClientStartup, TakesTheFixedKeysInItsOrder) {
    voClient* client = MakeStartable();
    // Making the client and its pipeline may already have created keys. Clearing the record here
    // leaves just those that StartInit creates.
    fMgr->fNewKeys.clear();
    client->StartInit();
    const std::vector<voUoid>& made = fMgr->fNewKeys;
    size_t last = 0;
    for (const FixedKey& fixed : kStartUpKeys) {
        SCOPED_TRACE(int(fixed.id));
        auto at = std::find(made.begin(), made.end(), voUoid(fixed.id));
        ASSERT_NE(at, made.end());
        const size_t index = size_t(at - made.begin());
        // Other keys may lie between two fixed ones. Positions 0, 3, 4 pass, while 0, 4, 3 fail at
        // the third key because 3 is below 4. The comparison allows equality because the first key
        // may sit at index 0, where the search starts.
        EXPECT_GE(index, last) << "taken after the key before it";
        last = index;
    }
    // The input interface manager's key comes right before the input
    // manager's, both inside the input set-up.
    auto ifaces = std::find(made.begin(), made.end(), voUoid(kInputInterfaceMgr_KEY));
    // The loop has already asserted that both keys are in the list, so neither iterator is the
    // end.
    auto input = std::find(made.begin(), made.end(), voUoid(kInput_KEY));
    EXPECT_LT(ifaces, input);
}

// A pipeline that notes, when it goes, whether anything still pointed at it.
class WatchedPipeline : public voNullPipeline {
public:
    using voNullPipeline::voNullPipeline;
    // Runs before the base destructor, while the address still identifies this pipeline. Each
    // holder is compared with this object, so one that points at null or at another pipeline is
    // not listed.
    ~WatchedPipeline() override {
        // Also removes the marker the test puts in, so an empty list afterwards means that this
        // destructor ran and found no holder.
        fHeldAtDeletion.clear();
        if (voAccessGeometry::Instance() && voAccessGeometry::Instance()->GetPipe() == this)
            fHeldAtDeletion.push_back("geometry access");
        if (voVisLOSMgr::Instance()->GetPipe() == this)
            fHeldAtDeletion.push_back("line of sight");
        if (vfConsole::fPipeline == this)
            fHeldAtDeletion.push_back("console");
        if (voVirtualCam1* cam = voVirtualCam1::Instance(); cam && cam->GetPipeline() == this)
            fHeldAtDeletion.push_back("camera");
        if (vfConsoleClient::Instance() && vfConsoleClient::Instance()->GetPipeline() == this)
            fHeldAtDeletion.push_back("client");
        fDeleted = true;
    }
    // Static, because the test reads the results when the pipeline itself no longer exists.
    inline static std::vector<std::string> fHeldAtDeletion;
    inline static bool fDeleted = false;
};

class WatchedPipelineClient : public voClient {
public:
    // The hook through which InitPipeline gets its pipeline. The client takes over the returned
    // object, and its shutdown is expected to delete it.
    voPipeline* ICreatePipeline(const crG3DDeviceModeRecord& devMode) override {
        return new WatchedPipeline(nullptr, 0, &devMode);
    }
};

TEST_F(ClientStartup, EveryHolderLetsGoBeforeThePipelineIsDeleted) {
    FakeDevices() = {FakeDevice(true)};
    voClient* client = MakeClientOf<WatchedPipelineClient>();
    voPipeline::fInitialPipeParams.Windowed = true;
    ASSERT_FALSE(client->InitPipeline(0));
    client->StartInit();
    // Establishes that a holder really points at the pipeline beforehand; without this an empty
    // list at the end would prove little.
    ASSERT_EQ(client->GetCamera()->GetPipeline(), client->GetPipeline());
    WatchedPipeline::fDeleted = false;
    // A placeholder that makes the final check fail if the pipeline is never deleted. Both statics
    // are set after start-up, right before the shutdown under test.
    WatchedPipeline::fHeldAtDeletion = {"not deleted"};
    EndClient();
    EXPECT_TRUE(WatchedPipeline::fDeleted);
    EXPECT_TRUE(WatchedPipeline::fHeldAtDeletion.empty())
        << testing::PrintToString(WatchedPipeline::fHeldAtDeletion);
}

TEST_F(ClientStartup, LocalizationComesFirstAndGoesLast) {
    // A "dat" folder of the working directory with one ".loc" file.
    test::TempDir cwd;
    fs::create_directory(cwd.Path() / "dat");
    cwd.WriteFile("dat/FooEnglish.loc",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<localizations>\n<age "
                  "name=\"Foo\">\n<set name=\"S\">\n<element name=\"E\"><translation "
                  "language=\"English\">Hi</translation></element>\n</set>\n</age>\n"
                  "</localizations>\n");
    const fs::path oldCwd = fs::current_path();
    // Entered before the client is made, because start-up looks for the "dat" folder relative to
    // the working directory.
    fs::current_path(cwd.Path());

    voClient* client = MakeStartable();
    // Creating the client and pipeline must not start localization; that belongs to StartInit.
    ASSERT_EQ(vfLocalizationMgr::Instance(), nullptr);
    client->StartInit();
    ASSERT_NE(vfLocalizationMgr::Instance(), nullptr);
    // The path is built from the names in the file: age "Foo", set "S", element "E".
    EXPECT_EQ(vfLocalizationMgr::Instance()->GetString("Foo.S.E"), "Hi");
    // Everything else has gone by the time localization goes: the audio
    // system stops in the step before it.
    EXPECT_FALSE(EndClient());
    fs::current_path(oldCwd);
    EXPECT_EQ(vfLocalizationMgr::Instance(), nullptr);
    EXPECT_EQ(vogAudioSys::Sys(), nullptr);
}

TEST_F(ClientStartup, ManagersThatWentFirstAreLeftAlone) {
    voClient* client = MakeStartable();
    client->StartInit();
    // Other parts let these go before the client's shutdown.
    for (voFixedKeyId id :
         {kVirtualCamera1_KEY, kTransitionMgr_KEY, kLinkEffectsMgr_KEY, kFontCache_KEY, kInput_KEY})
        Holder(id)->UnRegisterAs(id);
    // These two are stopped through their own Shutdown, whereas the five above lose their fixed
    // key. The asserts below confirm that the instances are gone before the client's shutdown
    // meets them.
    voNetClientMgr::GetInstance()->Shutdown();
    voAgeLoader::GetInstance()->Shutdown();
    ASSERT_EQ(voVirtualCam1::Instance(), nullptr);
    ASSERT_EQ(voAgeLoader::GetInstance(), nullptr);

    EXPECT_FALSE(EndClient());
    // The client object outlives EndClient, so its fields can still be read. They must be null
    // even for managers that the shutdown did not have to release itself.
    EXPECT_EQ(client->GetCamera(), nullptr);
    EXPECT_EQ(client->GetInputManager(), nullptr);
    EXPECT_EQ(client->GetPipeline(), nullptr);
}

TEST_F(ClientStartup, DestroyingAClientWithoutShutdownLetsGoOfWhatItMade) {
    MakeStartable();
    // Present after InitPipeline alone, without StartInit, so the destructor has something to
    // release.
    ASSERT_NE(voAccessGeometry::Instance(), nullptr);
    // The loader's failure path: the client never started and never shut
    // down; the maker's reference and the test's are the last.
    fClient->UnRef();
    ForgetClient();
    // A null instance shows that the last reference went and the destructor ran.
    EXPECT_EQ(voClient::GetInstance(), nullptr);
    EXPECT_EQ(voAccessGeometry::Instance(), nullptr) << "nothing keeps the pipeline";
    EXPECT_EQ(voNetClientMgr::GetInstance(), nullptr);
    EXPECT_EQ(voAgeLoader::GetInstance(), nullptr);
}

TEST_F(ClientStartup, QualityAndCapabilityClamp) {
    struct Case {
        int clampCap;
        int capBefore;
        int capAfter;
    };
    // A clamp of -1 leaves the capability alone. Otherwise the lower value wins: clamp 0 brings 1
    // down to 0, while clamp 3 does not raise 1.
    for (const Case& c : {Case{-1, 1, 1}, Case{1, 1, 1}, Case{0, 1, 0}, Case{3, 1, 1}}) {
        SCOPED_TRACE(c.clampCap);
        voClient* client = MakeStartable();
        client->SetClampCap(c.clampCap);
        client->SetQuality(1);
        // The capability is global and outlives the client. The third case leaves it at 0, so
        // without this line the fourth would start from 0 and not from 1. It is set before
        // StartInit, which applies the clamp.
        voQuality::SetCapability(c.capBefore);
        client->StartInit();
        EXPECT_EQ(voQuality::GetCapability(), c.capAfter);
        EXPECT_EQ(voLoadMask::GetGlobalCapability(), c.capAfter > 0 ? 1 : 0);
        // The load mask holds quality as a bit, not as a number: quality 1 becomes 1 << 1, which
        // is 2.
        EXPECT_EQ(voLoadMask::GetGlobalQuality(), 1 << 1);
        // Each round makes its own client, so the previous one has to go first.
        DropClient();
    }
}

TEST_F(ClientStartup, ShutdownOfAClientThatNeverStartedRunsEveryStep) {
    voClient* client = MakeClient();
    // False is the expected result of a shutdown, here with neither a pipeline nor any subsystem
    // to stop.
    EXPECT_FALSE(EndClient());
    EXPECT_EQ(PythonInterface::initialized, 0) << "no start, so no finish counted";
    EXPECT_EQ(client->GetPipeline(), nullptr);
    EXPECT_EQ(client->GetInputManager(), nullptr);
    EXPECT_EQ(client->GetConsoleEngine(), nullptr);
    EXPECT_EQ(voNetClientMgr::GetInstance(), nullptr);
    EXPECT_EQ(voAgeLoader::GetInstance(), nullptr);
}

TEST_F(ClientStartup, ShutdownAfterAFullStartStopsEverythingAndEmptiesTheFields) {
    voClient* client = MakeStartable();
    // What the loader and the rest of start-up start besides StartInit.
    ASSERT_TRUE(voSimulationMgr::Init());
    client->StartInit();
    voClothingMgr::Init();
    // Both managers are shown to exist first, so that their absence after the shutdown means they
    // were stopped.
    ASSERT_NE(voClothingMgr::GetClothingMgr(), nullptr);
    ASSERT_NE(vfMarkerMgr::Instance(), nullptr);

    EXPECT_FALSE(EndClient());

    EXPECT_EQ(client->GetPipeline(), nullptr);
    EXPECT_EQ(client->GetPageMgr(), nullptr);
    EXPECT_EQ(client->GetInputManager(), nullptr);
    EXPECT_EQ(client->GetTransitionMgr(), nullptr);
    EXPECT_EQ(client->GetLinkEffectsMgr(), nullptr);
    EXPECT_EQ(client->GetFontCache(), nullptr);
    EXPECT_EQ(client->GetConsoleEngine(), nullptr);
    EXPECT_EQ(client->GetCamera(), nullptr);
    EXPECT_EQ(client->GetConsole(), nullptr);
    EXPECT_EQ(client->GetGameGUIMgr(), nullptr);
    EXPECT_TRUE(client->GetRooms().empty());
    EXPECT_TRUE(client->GetRoomsLoading().empty());
    EXPECT_TRUE(client->GetLoadedDLLs().empty());

    for (const FixedKey& fixed : kStartUpKeys)
        EXPECT_EQ(Holder(fixed.id), nullptr) << int(fixed.id);

    // Every subsystem is stopped and nothing points at the pipeline.
    EXPECT_EQ(vogAudioSys::Sys(), nullptr);
    EXPECT_EQ(voGlobalVisMgr::Instance(), nullptr);
    EXPECT_EQ(voRelevanceMgr::Instance(), nullptr);
    EXPECT_EQ(voAvatarMgr::GetInstance(), nullptr);
    EXPECT_EQ(voSimulationMgr::GetInstance(), nullptr);
    EXPECT_EQ(voClothingMgr::GetClothingMgr(), nullptr);
    EXPECT_EQ(vfMarkerMgr::Peek(), nullptr);
    EXPECT_EQ(voInputInterfaceMgr::GetInstance(), nullptr);
    EXPECT_EQ(voNetClientMgr::GetInstance(), nullptr);
    EXPECT_EQ(voAgeLoader::GetInstance(), nullptr);
    EXPECT_EQ(voVirtualCam1::Instance(), nullptr);
    // The line-of-sight manager itself survives the client and just drops its pointers, whereas
    // the geometry access instance below is gone altogether.
    EXPECT_EQ(voVisLOSMgr::Instance()->GetPipe(), nullptr);
    EXPECT_EQ(voVisLOSMgr::Instance()->GetPageMgr(), nullptr);
    EXPECT_EQ(voAccessGeometry::Instance(), nullptr);
    EXPECT_EQ(vfConsole::fPipeline, nullptr);
    EXPECT_EQ(vfConsole::GetInstance(), nullptr);
    EXPECT_EQ(vfGameGUIMgrView::Instance(), nullptr);
    EXPECT_EQ(vfConfirmationMgr::Instance(), nullptr);
    EXPECT_EQ(vfLocalizationMgr::Instance(), nullptr);
}

} // namespace
