/*
 * Runs the load and the unload of an age as exchanges of messages with the client. LoadAge reads
 * the description, lists the scene nodes it expects in fPendingPageIns and asks for the rooms;
 * FinishedPagingInRoom then empties that list and broadcasts voAgeLoaded2Msg after the last one.
 * UnloadAge does the reverse with fPendingPageOuts, which IFinishedPagingOut empties until
 * NotifyAgeLoaded(false) ends the unload. The bits in fFlags say which of the two is under way,
 * and LoadAge refuses to start while either is set.
 */
#include "voAgeLoader/voAgeLoader.h"

#include "CoreLib/crStream.h"
#include "CoreLib/voFileName.h"
#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voAgeLoader/voResPatcher.h"
#include "voDispatchBase.h"
#include "voFile/voEncryptedStream.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voConsoleMsg.h"
#include "voMessage/voResPatcherMsg.h"
#include "voNetApp.h"
#include "voNetMessage/voNetMsgRoomsList.h"
#include "voResMgr/voKeyFinder.h"
#include "voResMgr/voRegistryKeyList.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voScene/voRelevanceMgr.h"

#include <algorithm>

namespace {

// Gives a null key when there is no resource manager; LoadAge tests for that before it builds a
// reference message around the network client's key.
voKey FixedKey(voFixedKeyId id) {
    crResMgr* mgr = crgResMgr::ResMgr();
    return mgr ? mgr->FindKey(voUoid(id)) : voKey();
}

void NetDebug(const ST::string& text) {
    voNetApp::StaticDebugMsg(text);
}

void NetError(const ST::string& text) {
    if (voNetApp* app = voNetApp::GetInstance())
        app->ErrorMsg(text);
}

// Sending hands the message over, so the caller must not use or release it afterwards. LoadAge
// calls UnRef only on a message it ends up not sending.
void SendToClient(voClientMsg* msg) {
    msg->Send(FixedKey(kClient_KEY));
}

// The caller owns the new message until it either sends it or calls UnRef.
voClientMsg* AgeKeysMsg(int32_t command, const ST::string& ageName) {
    auto* msg = new voClientMsg(command);
    msg->SetAgeName(ageName);
    return msg;
}

// Collects the registered pages of one age (names compared without ASCII
// case); an empty age name collects nothing.
class voUnloadAgeCollector : public voRegistryPageIterator {
public:
    explicit voUnloadAgeCollector(const ST::string& age) : fAge(age) {}

    bool EatPage(voRegistryPageNode* page) override {
        if (!fAge.empty() && page->GetPageInfo().GetAge().compare_i(fAge) == 0)
            fPages.push_back(page);
        return true;
    }

    ST::string fAge;
    // Borrowed pointers: the nodes stay the registry's, and the collector lives no longer than the
    // UnloadAge call that fills it.
    std::vector<voRegistryPageNode*> fPages;
};

} // namespace

// Reports work that was queued but never finished. The instance pointer is cleared only if it
// still points here, since Shutdown may have cleared it already or SetInstance may have named
// another loader.
voAgeLoader::~voAgeLoader() {
    if (!fPendingAgeFniFiles.empty())
        NetError(
            ST::format("~voAgeLoader(): {} pending age fni files", fPendingAgeFniFiles.size()));
    if (!fPendingPageOuts.empty())
        NetError(ST::format("~voAgeLoader(): {} pending page outs", fPendingPageOuts.size()));
    if (fInstance == this)
        fInstance = nullptr;
}

// ---------------------------------------------------------------------------
// Life

void voAgeLoader::Init() {
    const voKey key = RegisterAs(kAgeLoader_KEY);
    // These are the three types MsgReceive tests for. Without a dispatcher or a key nothing is
    // registered, and the loader hears none of their broadcasts.
    if (voDispatchBase* dispatch = crgResMgr::Dispatch(); dispatch && key) {
        dispatch->RegisterForExactType(voInitialAgeStateLoadedMsg::Index(), key);
        dispatch->RegisterForExactType(voClientMsg::Index(), key);
        dispatch->RegisterForExactType(voResPatcherMsg::Index(), key);
    }
}

// The order matters: the updater bridge goes first, then the instance pointer, so that GetInstance
// gives null before the key, and perhaps the object with it, is let go. No member may be used
// after that.
void voAgeLoader::Shutdown() {
    voResPatcher::Shutdown();
    if (fInstance == this)
        fInstance = nullptr;
    // Last: the fixed key may hold the last reference to the loader.
    if (GetKey() && GetKey()->GetUoid() == voUoid(kAgeLoader_KEY))
        UnRegisterAs(kAgeLoader_KEY);
}

// ---------------------------------------------------------------------------
// Files

ST::string voAgeLoader::GetDataFolder() {
    // The cast gives null both when there is no manager and when it is of another class; both
    // cases fall back to the relative folder below.
    if (auto* mgr = dynamic_cast<voResManager*>(crgResMgr::ResMgr()))
        return mgr->GetDataPath().AsString();
    return "dat";
}

crStream* voAgeLoader::GetAgeDescFileStream(const ST::string& ageName) {
    if (!voAgeDescription::IsPlainAgeName(ageName))
        return nullptr;
    const voFileName path = voFileName::Join(GetDataFolder(), ST::format("{}.age", ageName));
    // release() gives up ownership, and LoadAge wraps the pointer in a unique_ptr again at once. A
    // failed open comes out as null.
    return voEncryptedStream::OpenEncryptedFile(path).release();
}

// ---------------------------------------------------------------------------
// Loading

bool voAgeLoader::LoadAge(const ST::string& ageName, ST::string* errorOut) {
    // Stores the reason if the caller asked for one and yields false, so that each refusal is a
    // single return statement.
    auto fail = [errorOut](const ST::string& text) {
        if (errorOut)
            *errorOut = text;
        return false;
    };

    fAgeName = ageName;
    NetDebug(ST::format("Net: Loading age {}", ageName));
    // Either bit refuses the load. During an unload fFlags is 0x2, and 0x2 & 0x3 is not zero, so
    // no load starts until NotifyAgeLoaded(false) has cleared the bit.
    if (fFlags & kLoadMask)
        return fail("Already loading or unloading an age");
    // The name becomes file names below: one that could leave the data
    // folder is refused before anything changes.
    if (!voAgeDescription::IsPlainAgeName(ageName))
        return fail(ST::format("Invalid age name {}", ageName));

    // Set before the broadcast, so a receiver that asks IsLoading gets true. Each failing return
    // from here on must clear the bit, or later loads would be refused.
    fFlags |= kLoadingAge;
    auto* begin = new voAgeBeginLoadingMsg;
    begin->fLoading = true;
    begin->SetBCastFlag(voMessage::kBCastByType);
    begin->Send();

    const ST::string folder = GetDataFolder();
    // Only paths are queued here and nothing is opened. The console file runs when MsgReceive sees
    // kInitComplete, the relevance file when ExecPendingAgeCsvFiles is called.
    fPendingAgeFniFiles.push_back(
        voFileName::Join(folder, ST::format("{}.fni", ageName)).AsString());
    fPendingAgeCsvFiles.push_back(
        voFileName::Join(folder, ST::format("{}.csv", ageName)).AsString());

    // Lasts until LoadAge returns by whatever path, so no return below has to undo it.
    voSynchedObject::SynchDisabledScope noSynch(true);

    std::unique_ptr<crStream> stream(GetAgeDescFileStream(ageName));
    if (!stream) {
        NetError(ST::format("Failed loading age.  Age desc file {} has nil stream", ageName));
        fFlags &= ~kLoadingAge;
        return fail(ST::format("Could not open .age file for {}", ageName));
    }
    voAgeDescription age;
    // Read is false only for a null stream, which is ruled out above, so its result needs no test.
    // The name is set before the description is copied, so the kept copy carries it too.
    age.Read(stream.get());
    age.SetAgeName(ageName);
    stream.reset();

    fCurAgeDescription = age;
    const std::vector<voAgePage>& pages = age.GetPages();
    // First pass: lists the scene nodes to wait for before any room is requested, so that a room
    // which arrives at once is already expected. A page whose node key is not found is not waited
    // for; whether it fails the load is decided in the second pass.
    for (const voAgePage& page : pages) {
        if (IsPageExcluded(page, ageName))
            continue;
        const voLocation loc = voKeyFinder::Instance().FindLocation(ageName, page.GetName());
        if (const voKey node = voKeyFinder::Instance().FindSceneNodeKey(loc))
            fPendingPageIns.push_back(node);
    }

    // Paired with one kReleaseAgeKeys on each path from here: at the end on success, in failHeld
    // otherwise.
    SendToClient(AgeKeysMsg(voClientMsg::kLoadAgeKeys, ageName));

    // A failure from here on gives the keys back and ends the load, so that
    // a later load can run.
    auto failHeld = [&](const ST::string& text) {
        SendToClient(AgeKeysMsg(voClientMsg::kReleaseAgeKeys, ageName));
        fFlags &= ~kLoadingAge;
        // No room has been requested on these paths, so no report would ever empty the list, and
        // the next load would wait for rooms of this one.
        fPendingPageIns.clear();
        return fail(text);
    };

    if (voNetClientApp* app = voNetClientApp::GetInstance()) {
        const voUoid hook = app->GetAgeSDLObjectUoid(ageName);
        crResMgr* mgr = crgResMgr::ResMgr();
        // An optional step: without a key for the hook object the age still loads. A valid hookKey
        // implies that mgr is not null, which is why mgr is used unchecked inside.
        if (const voKey hookKey = mgr ? mgr->FindKey(hook) : voKey()) {
            if (const voKey netKey = FixedKey(kNetClientMgr_KEY))
                mgr->AddViaNotify(hookKey, new voGenRefMsg(netKey, voRefMsg::kOnCreate, -1, 1),
                                  voRefFlags::kActiveRef);
        }
    }

    // One message gathers all the rooms. It belongs to this method until it is sent, so the
    // failing returns below release it first.
    auto* load = AgeKeysMsg(voClientMsg::kLoadRoom, ageName);
    int counted = 0;
    for (const voAgePage& page : pages) {
        if (IsPageExcluded(page, ageName)) {
            NetDebug(ST::format("\tExcluding page {}\n", page.GetName()));
            continue;
        }
        // Excluded pages are not counted, so an age of three pages that all carry kPreventAutoLoad
        // ends with 0 and fails like one that lists none.
        ++counted;
        const voLocation loc = age.CalcPageLocation(page.GetName());
        // A single page without a location fails the whole load. Rooms added before it are dropped
        // with the message, as nothing has been sent yet.
        if (loc.GetSequenceNumber() == voLocation::kInvalidLocIdx) {
            const ST::string text =
                ST::format("Could not find page {} that is listed in the .age file for {}",
                           page.GetName(), ageName);
            NetError("\t" + text);
            load->UnRef();
            return failHeld(text);
        }
        load->AddRoomLoc(loc);
        NetDebug(ST::format("\tPaging in room {}", page.GetName()));
    }
    if (counted == 0) {
        const ST::string text = ST::format("Found no pages to load for age {}", ageName);
        NetError(text);
        load->UnRef();
        return failHeld(text);
    }

    SendToClient(load);
    // Released only after the rooms have been requested, so the request goes out while the keys
    // are held.
    SendToClient(AgeKeysMsg(voClientMsg::kReleaseAgeKeys, ageName));
    // Success means only that the rooms were asked for; kLoadingAge stays set while they arrive.
    return true;
}

void voAgeLoader::UnloadAge() {
    NetDebug(ST::format("Net: Unloading age {}", fAgeName));
    fFlags |= kUnLoadingAge;

    auto* begin = new voAgeBeginLoadingMsg;
    begin->fLoading = false;
    begin->SetBCastFlag(voMessage::kBCastByType);
    begin->Send();

    // Works from the registry and not from the description, so pages that LoadAge excluded but
    // something else loaded leave with the age too.
    voUnloadAgeCollector collector(fAgeName);
    if (auto* mgr = dynamic_cast<voResManager*>(crgResMgr::ResMgr()))
        mgr->IterateAllPages(&collector);

    std::vector<voKey> listed;
    for (voRegistryPageNode* page : collector.fPages) {
        const voKey node =
            voKeyFinder::Instance().FindSceneNodeKey(page->GetPageInfo().GetLocation());
        // A page that is registered but not loaded has nothing to page out, and waiting for it
        // would keep the unload from ending.
        if (node && node->ObjectIsLoaded()) {
            NetDebug(ST::format("\tPaging out room {}\n", page->GetPageInfo().GetPage()));
            listed.push_back(node);
        }
    }
    // All keys are listed before the first request. Otherwise a report that came back during the
    // loop could find the list empty and end the unload early. The loop runs over its own vector
    // because reports erase from fPendingPageOuts.
    fPendingPageOuts.insert(fPendingPageOuts.end(), listed.begin(), listed.end());
    for (const voKey& key : listed) {
        auto* msg = new voClientMsg(voClientMsg::kUnloadRoom);
        msg->AddRoomLoc(key->GetUoid().GetLocation());
        SendToClient(msg);
    }
    // With nothing to page out no report will come, so the unload ends here; kUnLoadingAge would
    // otherwise stay set and block the next load.
    if (listed.empty())
        NotifyAgeLoaded(false);
}

void voAgeLoader::UpdateAge(const ST::string& ageName) {
    voResPatcher::GetInstance()->Update(ageName);
}

void voAgeLoader::NotifyAgeLoaded(bool loaded) {
    // Clears one bit and leaves the other: 0x3 with loaded true becomes 0x2. This happens before
    // the message is sent, so a receiver already sees the new state.
    fFlags &= loaded ? ~kLoadingAge : ~kUnLoadingAge;
    auto* msg = new voAgeLoadedMsg;
    msg->fLoaded = loaded;
    msg->SetBCastFlag(voMessage::kLocalPropagate);
    msg->SetBCastFlag(voMessage::kBCastByType);
    msg->Send();
}

void voAgeLoader::ExecPendingAgeFniFiles() {
    std::vector<ST::string> files;
    // Emptying the member first means that a file queued while these are handled waits for the
    // next call, and none runs twice.
    files.swap(fPendingAgeFniFiles);
    for (const ST::string& file : files) {
        auto* msg = new voConsoleMsg(voConsoleMsg::kExecuteFile, file);
        msg->Send();
    }
}

void voAgeLoader::ExecPendingAgeCsvFiles() {
    std::vector<ST::string> files;
    files.swap(fPendingAgeCsvFiles);
    for (const ST::string& file : files) {
        // A file that does not open is skipped and not queued again.
        std::unique_ptr<crStream> stream = voEncryptedStream::OpenEncryptedFile(file);
        if (!stream)
            continue;
        if (voRelevanceMgr* relevance = voRelevanceMgr::Instance())
            relevance->ParseCsvInput(stream.get());
    }
}

bool voAgeLoader::IsPageExcluded(const voAgePage& page, const ST::string& ageName) const {
    (void)ageName;
    // Both passes of LoadAge rely on this one test; a page awaited but not requested would keep
    // the load from finishing. The other two flags do not matter here: 0x4 alone loads, 0x6 is
    // excluded because of 0x2.
    if (page.HasFlag(voAgePage::kPreventAutoLoad))
        return true;
    // Nothing records an initial age state for the loader, so a page that
    // loads only when that state names it never loads with the age.
    if (page.HasFlag(voAgePage::kLoadIfSDLPresent))
        return true;
    return false;
}

void voAgeLoader::AddPendingPageInRoomKey(const voKey& key) {
    // Makes the load wait for one more room. A key added twice needs two reports, since IRemoveKey
    // takes out one entry at a time.
    if (key)
        fPendingPageIns.push_back(key);
}

// ---------------------------------------------------------------------------
// Paging reports

bool voAgeLoader::IRemoveKey(std::vector<voKey>& keys, const voKey& key) {
    // Erases the first match only: removing A from A, B, A leaves B, A. The result tells callers
    // whether the room was awaited at all.
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end())
        return false;
    keys.erase(it);
    return true;
}

void voAgeLoader::FinishedPagingInRoom(const voKey& roomKey) {
    auto* msg = new voNetMsgPagingRoom;
    const bool removed = roomKey && IRemoveKey(fPendingPageIns, roomKey);
    if (removed && ReportRoomToServer(roomKey))
        msg->AddRoom(roomKey);
    voNetClientApp* app = voNetClientApp::GetInstance();
    // The network client takes the message over only when AddPendingPagingRoomMsg returns true; in
    // the other cases it is still owned here and must be released.
    if (!(msg->GetNumRooms() > 0 && app && app->AddPendingPagingRoomMsg(msg)))
        msg->UnRef();
    // Testing removed keeps a report for a room nobody awaited from announcing the end again. The
    // loading bit is left alone; NotifyAgeLoaded(true) clears it.
    if (removed && fPendingPageIns.empty() && (fFlags & kLoadingAge)) {
        auto* loaded = new voAgeLoaded2Msg;
        loaded->SetBCastFlag(voMessage::kBCastByType);
        loaded->Send();
    }
}

void voAgeLoader::StartPagingOutRoom(const voKey& roomKey) {
    auto* msg = new voNetMsgPagingRoom;
    msg->SetPageFlag(voNetMsgPagingRoom::kPagingOut, true);
    if (ReportRoomToServer(roomKey)) {
        msg->AddRoom(roomKey);
        NetDebug(ST::format("\tSending PageOut msg, room={}", roomKey->GetName()));
    }
    if (msg->GetNumRooms() > 0) {
        if (voNetClientApp* app = voNetClientApp::GetInstance())
            app->SendMsg(msg);
    }
    // SendMsg does not take the message over, so it is released here whether or not it was sent.
    msg->UnRef();
}

// Shared by the finished and the ignored report, since an ignored room must leave the list as well
// or the unload would never end.
void voAgeLoader::IFinishedPagingOut(const voKey& roomKey, const char* what) {
    if (voNetClientApp* app = voNetClientApp::GetInstance())
        app->StayAlive(crTimer::GetSysSeconds());
    if (roomKey && IRemoveKey(fPendingPageOuts, roomKey))
        NetDebug(ST::format("{} {}", what, roomKey->GetName()));
    // NotifyAgeLoaded clears the bit, so further reports with an empty list do not announce the
    // end a second time.
    if (fPendingPageOuts.empty() && (fFlags & kUnLoadingAge))
        NotifyAgeLoaded(false);
}

void voAgeLoader::FinishedPagingOutRoom(const voKey& roomKey) {
    IFinishedPagingOut(roomKey, "Finished paging out room");
}

void voAgeLoader::IgnorePagingOutRoom(const voKey& roomKey) {
    IFinishedPagingOut(roomKey, "Ignoring paged out room");
}

bool voAgeLoader::ReportRoomToServer(const voKey& roomKey) {
    if (!roomKey)
        return false;
    const voLocation& loc = roomKey->GetUoid().GetLocation();
    if ((loc.GetFlags() & voLocation::kReserved) || loc.GetSequenceNumber() == 0)
        return false;
    const ST::string name = roomKey->GetName();
    // Only the name can rule a room out from here on, so a nameless one is reported.
    if (name.empty())
        return true;
    if (name.starts_with("global", ST::case_insensitive))
        return false;
    // Letter case counts here, unlike in the "global" test: "Hat_Male" is held back, "hat_male" is
    // reported.
    if (name.contains("_Male") || name.contains("_Female"))
        return false;
    return true;
}

bool voAgeLoader::MsgReceive(voMessage* msg) {
    if (!msg)
        return false;
    if (voInitialAgeStateLoadedMsg::ConvertNoRef(msg))
        return true;
    if (auto* client = voClientMsg::ConvertNoRef(msg)) {
        if (client->GetClientMsgFlag() == voClientMsg::kInitComplete) {
            ExecPendingAgeFniFiles();
            return true;
        }
        return false;
    }
    if (voResPatcherMsg::ConvertNoRef(msg)) {
        // The updater's closing message, queued by voResPatcher::OnCompletion, arrives here
        // through the dispatcher, and the progress display is dropped at this point.
        voResPatcher::GetInstance()->ForgetProgress();
        return false;
    }
    return false;
}
