// The age loader over the real resource manager: pages registered in
// memory with their scene nodes, ".age" files written into the data folder,
// a receiver standing in for the client under kClient_KEY and the real
// network client manager taking the paging-room reports.
#include "voAgeLoader/voAgeLoader.h"

#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnTimer/crTimer.h"
#include "voAgeLoader/voResPatcher.h"
#include "voDispatchBase.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voConsoleMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetMessage/voNetMsgRoomsList.h"
#include "voResMgr/voRegistryNode.h"
#include "voScene/voRelevanceMgr.h"
#include "voScene/voSceneNode.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace test {
namespace {

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

// Prefix 5: pages at (5 << 16) + 33 + suffix.
voLocation PageLoc(uint32_t suffix, uint16_t flags = 0) {
    // With 5 << 16 = 327680, suffix 1 gives 327714. An age file with "SequencePrefix=5" and
    // "Page=Garden,1" must come to the same number, or the loader would not find the page
    // registered here.
    return voLocation((5u << 16) + 33 + suffix, flags);
}

// Records what the loader sends on two sides: fClientMsgs holds requests to the client, fNotices
// holds the broadcasts. Nothing here really pages rooms in or out, so each test plays the client's
// part and calls the loader's Finished... methods itself.
class AgeLoaderTest : public PageResMgrFixture {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        fClient = new RecordingReceiver;
        fClient->RegisterAs(kClient_KEY);
        // Flattens a client message into flag, age name and sequence numbers, separated by spaces.
        // Garden alone with flag 2 and no age name reads "2  327714": the two spaces are the
        // separators around the missing name.
        fClient->fOnReceive = [this](voMessage* msg) {
            if (auto* client = voClientMsg::ConvertNoRef(msg)) {
                std::string line =
                    std::to_string(client->GetClientMsgFlag()) + " " + client->GetAgeName().c_str();
                for (const voLocation& loc : client->GetRoomLocs())
                    line += " " + std::to_string(loc.GetSequenceNumber());
                fClientMsgs.push_back(line);
            }
        };
        fWatcher = new RecordingReceiver;
        fWatcherKey = fMgr->NewKey("Watcher", fWatcher, voLocation(0x7777, 0));
        // Types sent by broadcast reach the watcher only after this registration, so it has to
        // come before the loader sends anything.
        for (uint16_t index :
             {voAgeBeginLoadingMsg::Index(), voAgeLoadedMsg::Index(), voAgeLoaded2Msg::Index()})
            crgResMgr::Dispatch()->RegisterForType(index, fWatcherKey);
        crgResMgr::Dispatch()->RegisterForExactType(voConsoleMsg::Index(), fWatcherKey);
        fWatcher->fOnReceive = [this](voMessage* msg) {
            if (auto* begin = voAgeBeginLoadingMsg::ConvertNoRef(msg))
                fNotices.push_back(begin->fLoading ? "begin load" : "begin unload");
            else if (auto* loaded = voAgeLoadedMsg::ConvertNoRef(msg))
                fNotices.push_back(loaded->fLoaded ? "loaded" : "unloaded");
            else if (voAgeLoaded2Msg::ConvertNoRef(msg))
                fNotices.push_back("rooms in");
            else if (auto* console = voConsoleMsg::ConvertNoRef(msg))
                fNotices.push_back(std::string("exec ") + console->GetString().c_str());
        };

        fNet = new voNetClientMgr;
        fNet->RegisterAs(kNetClientMgr_KEY);
        fLoader = new voAgeLoader;
        voAgeLoader::SetInstance(fLoader);
        fLoader->Init();

        // Suffixes 4 and 9 are listed in kTeledahn but never registered, which gives the tests
        // pages that the file knows and the resource manager does not.
        fGarden = Room(1, "Garden");
        fBuiltIn = Room(2, "BuiltIn", voLocation::kBuiltIn);
        fHidden = Room(3, "Hidden");
        // The node's own name, not the page's, starts with "Global", which makes this a room that
        // is awaited like the others but kept from the game server.
        fMarkers = Room(5, "Markers", 0, "GlobalMarkers");
    }
    void TearDown() override {
        // The fixture's key references go first, while the managers behind them still exist. The
        // raw fLoader and fNet pointers must not be used after their Shutdown calls below.
        fGarden = fBuiltIn = fHidden = fMarkers = nullptr;
        fLoader->Shutdown();
        fNet->Shutdown();
        crgResMgr::Dispatch()->UnRegisterAll(fWatcherKey);
        // Handed to the same list as the room keys, so that the base fixture's TearDown deals with
        // it along with them.
        fKeys.push_back(fWatcherKey);
        fWatcherKey = nullptr;
        fClient->UnRegisterAs(kClient_KEY);
        PageResMgrFixture::TearDown();
    }

    // A page of the age "Teledahn" with its scene node (object id 1).
    // The node is named "Teledahn_{page}" unless named otherwise.
    voKey Room(uint32_t suffix, const char* page, uint16_t flags = 0, const char* node = nullptr) {
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot stand in a function that returns a key.
        EXPECT_TRUE(fMgr->CreatePage(PageLoc(suffix, flags), "Teledahn", page));
        voKey key = fMgr->NewKey(node ? ST::string(node) : ST::format("Teledahn_{}", page),
                                 new voSceneNode, PageLoc(suffix, flags));
        fKeys.push_back(key);
        return key;
    }

    void WriteAge(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and a LoadAge on the next line reads it whole. An existing file of that name
        // is overwritten.
        std::ofstream(fDir / (name + ".age")) << text;
    }

    static const char* kTeledahn;

    RecordingReceiver* fClient = nullptr;
    RecordingReceiver* fWatcher = nullptr;
    voKey fWatcherKey;
    voNetClientMgr* fNet = nullptr; // owned by its fixed key
    voAgeLoader* fLoader = nullptr; // owned by its fixed key
    voKey fGarden, fBuiltIn, fHidden, fMarkers;
    std::vector<std::string> fClientMsgs;
    std::vector<std::string> fNotices;
};

// Each page line is name, suffix and optional flags. Flags 1 (Hidden) and 2 (OnlyWithState) both
// keep a page out of the load, which leaves suffixes 1, 2, 5 and 9 to be asked for.
const char* AgeLoaderTest::kTeledahn = "StartDateTime=0\n"
                                       "DayLength=24\n"
                                       "SequencePrefix=5\n"
                                       "Page=Garden,1\n"
                                       "Page=BuiltIn,2\n"
                                       "Page=Hidden,3,1\n"
                                       "Page=OnlyWithState,4,2\n"
                                       "Page=Markers,5\n"
                                       "Page=Unknown,9\n";

std::string Seq(uint32_t suffix) {
    return std::to_string((5u << 16) + 33 + suffix);
}

TEST_F(AgeLoaderTest, LoadAgeHoldsTheKeysLoadsTheRoomsAndReleasesTheKeys) {
    WriteAge("Teledahn", kTeledahn);
    ST::string error;
    ASSERT_TRUE(fLoader->LoadAge("Teledahn", &error)) << error.c_str();
    EXPECT_TRUE(fLoader->IsLoading());
    // The unknown page is asked for but not awaited; excluded pages neither.
    EXPECT_EQ(fClientMsgs,
              (std::vector<std::string>{
                  "4 Teledahn", "0 Teledahn " + Seq(1) + " " + Seq(2) + " " + Seq(5) + " " + Seq(9),
                  "5 Teledahn"}));
    // Of the four rooms asked for, suffix 9 has no registered page and hence no key to wait for,
    // so three remain, in the order of the file.
    EXPECT_EQ(fLoader->GetPendingPageIns(), (std::vector<voKey>{fGarden, fBuiltIn, fMarkers}));
    EXPECT_EQ(fNotices, (std::vector<std::string>{"begin load"}));
    ASSERT_EQ(fLoader->GetPendingAgeFniFiles().size(), 1u);
    // ST::string's find gives -1 when nothing is found, unlike std::string's npos used further
    // down.
    EXPECT_NE(fLoader->GetPendingAgeFniFiles()[0].find("Teledahn.fni"), -1);
    EXPECT_EQ(fLoader->GetCurrAgeDesc().GetAgeName(), "Teledahn");

    // The rooms arrive: each is reported to the game server through the
    // manager's queue, and the last one announces the rooms are in.
    fLoader->FinishedPagingInRoom(fGarden);
    fLoader->FinishedPagingInRoom(fHidden);  // not awaited: nothing
    fLoader->FinishedPagingInRoom(fMarkers); // awaited, never reported
    // Only Garden counts: Hidden was not pending, and Markers left the pending list without a
    // report.
    EXPECT_EQ(fNet->GetNumPendingPagingRoomMsgs(), 1u);
    EXPECT_EQ(fNotices.size(), 1u);
    // This empties the pending list, so one call yields both the second report and the "rooms in"
    // notice.
    fLoader->FinishedPagingInRoom(fBuiltIn);
    EXPECT_EQ(fNet->GetNumPendingPagingRoomMsgs(), 2u);
    EXPECT_EQ(fNotices.back(), "rooms in");
    // The arrival of the rooms does not announce the age as loaded; that notice comes from this
    // call.
    fLoader->NotifyAgeLoaded(true);
    EXPECT_FALSE(fLoader->IsLoading());
    EXPECT_EQ(fNotices.back(), "loaded");

    // The console file runs at the client's start-up notice.
    auto* init = new voClientMsg(voClientMsg::kInitComplete);
    init->Send(fLoader->GetKey());
    // rfind with start position 0 can match only at the beginning, so this checks for the prefix
    // "exec ".
    ASSERT_EQ(fNotices.back().rfind("exec ", 0), 0u);
    EXPECT_NE(fNotices.back().find("Teledahn.fni"), std::string::npos);
    EXPECT_TRUE(fLoader->GetPendingAgeFniFiles().empty());
    // The relevance file goes to the relevance manager's reader, which
    // refuses its second line (not text) with one line of its own.
    std::ofstream(fDir / "Teledahn.csv") << "A,B\n\xff\xfe,1\n";
    voRelevanceMgr::Init();
    // The count is kept per thread and may already be above zero, so only the difference from this
    // point is compared.
    const uint32_t refusals = voStatusLog::RefusalsOnThisThread();
    fLoader->ExecPendingAgeCsvFiles();
    EXPECT_EQ(voStatusLog::RefusalsOnThisThread() - refusals, 1u);
    EXPECT_TRUE(fLoader->GetPendingAgeCsvFiles().empty());
    fLoader->ExecPendingAgeCsvFiles(); // nothing queued any more
    EXPECT_EQ(voStatusLog::RefusalsOnThisThread() - refusals, 1u);
    voRelevanceMgr::DeInit();
}

TEST_F(AgeLoaderTest, FailuresGiveTheirTextsAndLeaveLaterLoadsPossible) {
    ST::string error;
    // No such file exists. The name is well formed, though, so its console file is queued before
    // the load fails, as the count further down shows.
    EXPECT_FALSE(fLoader->LoadAge("Nowhere", &error));
    EXPECT_EQ(error, "Could not open .age file for Nowhere");
    EXPECT_FALSE(fLoader->IsLoading());

    // Names that could lead out of the data folder, or name no file, are turned down before
    // anything is queued for them.
    for (const char* bad : {"../Teledahn", "sub/Teledahn", "..", ""}) {
        EXPECT_FALSE(fLoader->LoadAge(bad, &error)) << bad;
        EXPECT_EQ(error, ST::format("Invalid age name {}", bad)) << bad;
    }
    EXPECT_TRUE(fLoader->GetPendingAgeFniFiles().size() == 1u) << "only Nowhere was queued";
    // Drops what the failed attempts sent, so that the comparison below sees the messages for
    // Closed alone.
    fClientMsgs.clear();

    WriteAge("Closed", "SequencePrefix=6\nPage=A,1,1\nPage=B,2,2\n");
    // Both pages carry a flag that excludes them, so the list of rooms is empty although the file
    // itself is readable.
    EXPECT_FALSE(fLoader->LoadAge("Closed", &error));
    EXPECT_EQ(error, "Found no pages to load for age Closed");
    // The keys held for the load are given back, and the load is over.
    EXPECT_EQ(fClientMsgs, (std::vector<std::string>{"4 Closed", "5 Closed"}));
    EXPECT_FALSE(fLoader->IsLoading());

    // 65535 << 16 + 33 + 65502 is the invalid sequence number.
    WriteAge("Odd", "SequencePrefix=65535\nPage=X,65502\n");
    // 65535 << 16 is 4294901760, and adding 33 + 65502 = 65535 gives 4294967295, the largest
    // 32-bit value. An unregistered page with a valid number, like Unknown in kTeledahn, does not
    // fail a load; this one does.
    EXPECT_FALSE(fLoader->LoadAge("Odd", &error));
    EXPECT_EQ(error, "Could not find page X that is listed in the .age file for Odd");
    EXPECT_FALSE(fLoader->IsLoading());

    WriteAge("Teledahn", kTeledahn);
    ASSERT_TRUE(fLoader->LoadAge("Teledahn", &error));
    // The first load is still open, since its rooms never arrived and NotifyAgeLoaded was not
    // called.
    EXPECT_FALSE(fLoader->LoadAge("Teledahn", &error));
    EXPECT_EQ(error, "Already loading or unloading an age");
}

TEST_F(AgeLoaderTest, UnloadingPagesOutTheLoadedRoomsOrFinishesAtOnce) {
    // Fails for want of an age file. The result is ignored because only the unload that follows
    // matters here.
    fLoader->LoadAge("Elsewhere");
    fNotices.clear();
    fLoader->UnloadAge(); // no pages of that age: done at once
    EXPECT_EQ(fNotices, (std::vector<std::string>{"begin unload", "unloaded"}));
    // Tests the one bit, as other flags may be set.
    EXPECT_EQ(fLoader->GetFlags() & voAgeLoader::kUnLoadingAge, 0u);

    WriteAge("Teledahn", kTeledahn);
    ASSERT_TRUE(fLoader->LoadAge("Teledahn"));
    fLoader->NotifyAgeLoaded(true);
    fNotices.clear();
    fClientMsgs.clear();
    fLoader->UnloadAge();
    // Hidden is in the list though the load left it out: unloading goes by the age's registered
    // pages, not by the flags in the file.
    EXPECT_EQ(fLoader->GetPendingPageOuts(),
              (std::vector<voKey>{fGarden, fBuiltIn, fHidden, fMarkers}));
    // One unload request per room, naming no age.
    EXPECT_EQ(fClientMsgs, (std::vector<std::string>{"2  " + Seq(1), "2  " + Seq(2), "2  " + Seq(3),
                                                     "2  " + Seq(5)}));
    // The pending count goes from four to three with Garden, two with the ignored BuiltIn and one
    // with Markers, whose repeat changes nothing. Ignoring a room therefore counts as being done
    // with it, and Hidden ends the unload.
    fLoader->StartPagingOutRoom(fGarden);
    fLoader->FinishedPagingOutRoom(fGarden);
    fLoader->IgnorePagingOutRoom(fBuiltIn);
    fLoader->FinishedPagingOutRoom(fMarkers);
    fLoader->FinishedPagingOutRoom(fMarkers); // no longer pending: nothing
    EXPECT_EQ(fNotices, (std::vector<std::string>{"begin unload"}));
    fLoader->FinishedPagingOutRoom(fHidden);
    EXPECT_EQ(fNotices, (std::vector<std::string>{"begin unload", "unloaded"}));
}

TEST_F(AgeLoaderTest, WhichRoomsTheGameServerHearsOf) {
    struct Case {
        voLocation loc;
        const char* name;
        bool reported;
    };
    // "Global" is matched in any case, as "globalclothing" shows, while the avatar names are
    // case-sensitive: "Avatars_Male" is held back and "Avatars_male" is reported. Suffixes from 20
    // up stay clear of the fixture's own pages.
    const std::vector<Case> cases = {
        {PageLoc(20), "Teledahn_Garden", true},
        {PageLoc(21), "GlobalMarkers", false},
        {PageLoc(22), "globalclothing", false},
        {PageLoc(23), "Avatars_Female_Hair", false},
        {PageLoc(24), "Avatars_Male", false},
        {PageLoc(25), "Avatars_male", true},
        {voLocation(0xFF000100, voLocation::kReserved), "Reserved", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fMgr->CreatePage(c.loc, "Rooms", c.name)) << c.name;
        const voKey key = fMgr->NewKey(c.name, new voSceneNode, c.loc);
        fKeys.push_back(key);
        EXPECT_EQ(voAgeLoader::ReportRoomToServer(key), c.reported) << c.name;
    }
    EXPECT_FALSE(voAgeLoader::ReportRoomToServer(voKey()));
    // The fixed keys live at sequence number 0.
    const voKey fixed = fMgr->FindKey(voUoid(kClient_KEY));
    // Makes sure the key really has number 0, without which the check below would prove nothing
    // about fixed keys.
    ASSERT_EQ(fixed->GetUoid().GetLocation().GetSequenceNumber(), 0u);
    EXPECT_FALSE(voAgeLoader::ReportRoomToServer(fixed));
}

TEST_F(AgeLoaderTest, TheAgeStateHookIsInTheBuiltInPage) {
    WriteAge("Teledahn", kTeledahn);
    // No LoadAge comes first: the hook's location is worked out for an age that is not loaded.
    const voUoid hook = fNet->GetAgeSDLObjectUoid("Teledahn");
    EXPECT_EQ(hook.GetLocation(), PageLoc(2, voLocation::kBuiltIn));
    EXPECT_EQ(hook.GetObjectName(), "AgeSDLHook");
    EXPECT_EQ(fNet->GetAgeSDLObjectUoid("Missing").GetLocation(), voLocation::kInvalidLoc);
    EXPECT_EQ(fNet->GetAgeSDLObjectUoid("../Teledahn").GetLocation(), voLocation::kInvalidLoc);
}

TEST_F(AgeLoaderTest, TimeOfDayRunsOnTheAgesDayLength) {
    // A day of 0.0625 hours is 225 s; a day under a second has no time of
    // day.
    WriteAge("Teledahn", "StartDateTime=0\nDayLength=0.0625\nSequencePrefix=5\nPage=Garden,1\n");
    ASSERT_TRUE(fLoader->LoadAge("Teledahn"));
    // A hundred whole days drop out and leave 56 s, with the micros 56.25 s; 56.25 / 225 = 0.25.
    // The tolerance of 0.01 allows for 2.25 s of clock time passing before the query.
    voUnifiedTime server(static_cast<time_t>(225 * 100 + 56));
    server.SetMicros(250000);
    fNet->SetServerTime(server, crTimer::GetSeconds());
    EXPECT_NEAR(fNet->GetCurrentAgeTimeOfDayPercent(), 0.25f, 0.01f);
    // Closes the first load; otherwise the next LoadAge would be refused as already loading.
    fLoader->NotifyAgeLoaded(true);
    WriteAge("Short", "StartDateTime=0\nDayLength=0.0001\nSequencePrefix=7\nPage=P,1\n");
    // 0.0001 hours is 0.36 s, below the one-second limit, so the result is exactly 0 and no
    // division by a tiny day takes place.
    ASSERT_TRUE(fLoader->LoadAge("Short"));
    EXPECT_EQ(fNet->GetCurrentAgeTimeOfDayPercent(), 0.f);
}

} // namespace
} // namespace test
