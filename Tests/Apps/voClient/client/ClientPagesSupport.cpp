/*
 * Builds a small world for each test out of a temporary data folder, a resource manager and a
 * client, and puts the process-wide settings back afterwards. A test writes its pages, calls
 * RestartManager so that they are registered, then StartClient, and talks to the client by
 * message. EndClient may be called by the test; otherwise TearDown does it, with fEnded keeping it
 * from happening twice.
 */
#include "ClientPagesSupport.h"

#include "CoreLib/stFormat.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voRefMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voResMgr/voLocalization.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResMgrSettings.h"
#include "voScene/voSceneNode.h"
#include "vogDispatch.h"

#include <fstream>
#include <thread>

namespace clienttest {

namespace fs = std::filesystem;

void ClientPagesTest::SetUp() {
    fOldCwd = fs::current_path();
    // The working directory has to move first, since "dat" is a relative path here, in the manager
    // and in the page writers.
    fs::current_path(fDir.Path());
    fs::create_directory("dat");
    FakeDevices() = {FakeDevice(true)};
    RanFiles().clear();
    // With an error code passed in, a missing init folder makes the loop empty instead of
    // throwing.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(InitDir(), ec))
        fs::remove_all(entry.path(), ec);
    fSavedInitial = voPipeline::fInitialPipeParams;
    fSavedDefault = voPipeline::fDefaultPipeParams;
    voResMgrSettings::Get().Reset();
    voLocalization::SetLanguage(voLocalization::kEnglish);
    IStartManager();
}

// The order matters: the client shuts down while the manager still lives, then the references and
// listeners go, then the manager. The old working directory returns last, before the fixture's
// members, fDir among them, are destroyed.
void ClientPagesTest::TearDown() {
    if (fClient && !fEnded)
        EndClient();
    fHold = nullptr;
    fClient = nullptr;
    for (const voKey& key : fListenerKeys)
        if (key->ObjectIsLoaded())
            fMgr->Unload(key);
    fListenerKeys.clear();
    IStopManager();
    voPipeline::fInitialPipeParams = fSavedInitial;
    voPipeline::fDefaultPipeParams = fSavedDefault;
    // Pops entries until synching reads as disabled again, so that what a started client left on
    // the stack does not reach the next test.
    while (!voSynchedObject::GetSynchDisabled())
        voSynchedObject::PopSynchDisabled();
    std::vector<voSynchedObject::StateDefn> none;
    voSynchedObject::ClearDirtyState(none);
    FakeDevices().clear();
    voResMgrSettings::Get().Reset();
    fs::current_path(fOldCwd);
}

// fMgr remains a plain pointer without a count, good only until IStopManager shuts crgResMgr down.
void ClientPagesTest::IStartManager() {
    fMgr = new voResManager(voFileName("dat"));
    crgResMgr::Init(fMgr);
    fMgr->UnRef(); // crgResMgr holds it now
}

void ClientPagesTest::IStopManager() {
    if (!fMgr)
        return;
    crgResMgr::Shutdown();
    fMgr = nullptr;
}

void ClientPagesTest::RestartManager() {
    IStopManager();
    IStartManager();
}

// Makes the objects live in the manager, writes them to the page file and unloads them, so that a
// later page-in has to read the file. Age "A" and page "B" give dat/A_District_B.vrp. A taken
// location ends only this function, not the calling test.
void ClientPagesTest::WriteRoom(const std::string& age, const std::string& page,
                                const voLocation& loc, int objects, bool withNode) {
    ASSERT_NE(fMgr->CreatePage(loc, age.c_str(), page.c_str()), nullptr) << "sequence taken";
    voSceneNode* node = withNode ? new voSceneNode : nullptr;
    // The node's key, if there is one, goes in first, which is why keys.front() below names the
    // node. With two objects the order is Node, Obj0, Obj1.
    std::vector<voKey> keys;
    if (node)
        keys.push_back(fMgr->NewKey(ST::format("{}Node", page), node, loc));
    for (int i = 0; i < objects; ++i) {
        auto* obj = new voSceneObject;
        keys.push_back(fMgr->NewKey(ST::format("{}Obj{}", page, i), obj, loc));
        if (!node)
            continue;
        // The reference message is handed straight to the node instead of being sent, so the
        // object is attached before the page is written.
        auto* ref = new voNodeRefMsg(keys.front(), voRefMsg::kOnCreate, -1, voNodeRefMsg::kGeneric);
        ref->SetRef(obj);
        node->MsgReceive(ref);
        ref->UnRef();
    }
    voPageInfo info;
    info.SetLocation(loc);
    info.SetAge(age.c_str());
    info.SetPage(page.c_str());
    voPageWriter writer(fMgr, info);
    for (const voKey& key : keys)
        EXPECT_TRUE(writer.AddObject(key));
    const std::string path = (fs::path("dat") / (age + "_District_" + page + ".vrp")).string();
    EXPECT_TRUE(writer.WriteFile(path.c_str()));
    for (const voKey& key : keys)
        fMgr->Unload(key);
}

void ClientPagesTest::WriteAgeFile(const std::string& age, const std::string& text) {
    std::ofstream((fs::path("dat") / (age + ".age")).string(), std::ios::binary) << text;
}

voClient* ClientPagesTest::StartClient() {
    voClient* made = nullptr;
    std::thread loader([&made] {
        voDispatch::SetThisThreadDelivers(true); // as the client's loader thread does
        made = new voClient;
    });
    // Joining here guarantees that the pointer is set before it is read.
    loader.join();
    fClient = made;
    // Takes a reference besides the one from new, so the object outlives EndClient and tests can
    // still look at it.
    fHold = made;
    voPipeline::fInitialPipeParams.Windowed = true;
    voPipeline::fInitialPipeParams.Width = 800;
    voPipeline::fInitialPipeParams.Height = 600;
    // The two calls report differently: a good start is false from InitPipeline and true from
    // StartInit.
    EXPECT_FALSE(made->InitPipeline(0));
    EXPECT_TRUE(made->StartInit());
    return made;
}

void ClientPagesTest::EndClient() {
    fEnded = true;
    // Must be asked before Shutdown, which may change what the key holds. When the key holds the
    // client, the reference from new is the key's to release; otherwise it is released below.
    const bool keyed = fClient->GetKey() && fClient->GetKey()->ObjectIsLoaded() == fClient;
    fClient->Shutdown();
    if (!keyed)
        fClient->UnRef();
}

// Each listener gets a page of its own: the first is at 0x7F00, the second at 0x7F01. The counter
// rises only when the key is named, so page and key carry the same number. The returned pointer is
// good until TearDown unloads the key.
test::RecordingReceiver* ClientPagesTest::Listen(uint16_t classIndex) {
    const voLocation loc(0x7F00 + fListeners);
    if (!fMgr->FindPage(loc))
        fMgr->CreatePage(loc, "Test", ST::format("Listeners{}", fListeners).c_str());
    auto* receiver = new test::RecordingReceiver;
    voKey key = fMgr->NewKey(ST::format("Listener{}", fListeners++), receiver, loc);
    vogDispatch::RegisterForExactType(classIndex, key, true);
    fListenerKeys.push_back(key);
    return receiver;
}

void ClientPagesTest::SendToClient(voMessage* msg) {
    msg->Send(FixedKey(kClient_KEY));
}

// Being static, this asks the global manager and not fMgr.
voKey ClientPagesTest::FixedKey(voFixedKeyId id) {
    return crgResMgr::ResMgr()->FindKey(voUoid(id));
}

} // namespace clienttest
