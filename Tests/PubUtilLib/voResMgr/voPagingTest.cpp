// Paging rooms and ages in and out through the real resource manager: a data
// folder of pages written by the page writer and ".age" files, registered at
// start-up and verified; rooms paged in with their scene node delivered or
// their failure reported; ages paged in through the client's messages, their
// keys held and dropped; the page-out visits; shutdown with held ages; the
// helper's messages and the logging levels of a page-in.
#include "PagingTestSupport.h"

#include "vnFactory/voFactory.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnTimer/crTimer.h"
#include "voResMgr/voPageIterators.h"
#include "voResMgr/voResManagerHelper.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace restest {

VO_REGISTER_CREATABLE(voSceneNode);

namespace {

// The numbers matter in two places: Hall sorts before Pool, which the age tests rely on when they
// expect rooms in sequence order, and Hall's 0x21 turns up again in the expected "Paging in room
// 0x21..." line.
const voLocation kHallLoc(0x21);
const voLocation kPoolLoc(0x22);
const voLocation kAtticLoc(0x23);
const voLocation kCellarLoc(0x24);
// Same page name as kHallLoc's room but in another age, so a match on the page name alone would
// wrongly bring this room in with Garden.
const voLocation kOtherHallLoc(0x30);

// Offsets of a header field whose age and page names have these lengths.
size_t MajorVersionOffset(size_t ageLength, size_t pageLength) {
    // Header version (4), location (sequence number 4, then 2 more bytes), then two strings, each
    // with a 2-byte length in front. For "Garden" and "Old" this gives 4 + 4 + 2 + 8 + 5 = 23. The
    // field is little-endian and 70, 69 and 71 all fit in one byte, so the tests patch only the
    // byte at this offset.
    return 4 + 4 + 2 + (2 + ageLength) + (2 + pageLength);
}

std::string ReadBytes(const std::string& path) {
    return test::TempDir::ReadFile(path);
}

// A voRefMsg receiver for page-ins without a client.
class RoomReceiver : public crKeyedObject {
public:
    // Both vectors grow together, so index i in each describes the same message. A failed page-in
    // adds a null node. The nodes are plain pointers and take no hold of their own: once the room
    // is released they must not be followed. Messages of other classes go on to the base class.
    bool MsgReceive(voMessage* msg) override {
        if (const voRefMsg* ref = voRefMsg::ConvertNoRef(msg)) {
            fContexts.push_back(ref->GetContext());
            fNodes.push_back(ref->GetRef());
            return true;
        }
        return crKeyedObject::MsgReceive(msg);
    }
    std::vector<uint8_t> fContexts;
    std::vector<crKeyedObject*> fNodes;
};

// Gives each test a keyed object that can ask for rooms. The requester needs a key because the
// reply is addressed to one, and because the room is later let go by releasing the node from that
// key.
class RoomPagingTest : public PagingTest {
protected:
    void SetUp() override {
        PagingTest::SetUp();
        // The receiver lives on a page of its own, under a number that no room in these tests
        // uses, so paging rooms in and out leaves it alone.
        ASSERT_NE(fMgr->CreatePage(voLocation(0x7F), "Test", "Receivers"), nullptr);
        fReceiver = new RoomReceiver;
        fReceiverKey = fMgr->NewKey("Receiver", fReceiver, voLocation(0x7F));
    }
    void TearDown() override {
        // Object first, then our handle, then the base class: the receiver and its key are let go
        // while the manager they belong to is still there.
        fMgr->Unload(fReceiverKey);
        fReceiverKey = nullptr;
        PagingTest::TearDown();
    }

    // A request for the room, addressed to the receiver.
    voRefMsg* Request() { return new voGenRefMsg(fReceiverKey, voRefMsg::kOnCreate, 0, 0); }

    // For reading the recorded messages only. The fixture does not delete it; TearDown unloads it
    // through its key.
    RoomReceiver* fReceiver = nullptr;
    voKey fReceiverKey;
};

// ---------------------------------------------------------------------------
// The data folder

TEST_F(PagingTest, DataFolderRegistersEveryPageAndVerifyDropsTheBadOnes) {
    // Six rooms are written, then Twin2 and Zero2 are added, which makes eight files. Only Hall
    // and Pool are left as the writer made them and with a number of their own.
    WriteRoom("Garden", "Hall", kHallLoc, {"Lamp"});
    WriteRoom("Garden", "Pool", kPoolLoc, {"Water"});
    const std::string old = WriteRoom("Garden", "Old", voLocation(0x40), {"Dust"});
    const std::string cut = WriteRoom("Garden", "Cut", voLocation(0x41), {"Half"});
    const std::string twin = WriteRoom("Garden", "Twin", voLocation(0x42), {});
    const std::string zero = WriteRoom("Garden", "Zero", voLocation(0x43), {});

    std::string bytes = ReadBytes(old);
    // The version lies in the header, ahead of the data start, and the checksum counts only the
    // bytes from there on. The page is therefore judged out of date and not corrupt.
    bytes[MajorVersionOffset(6, 3)] = 69; // an older format
    fDir.WriteFile("Garden_District_Old.vrp", bytes);
    // The checksum is the number of bytes from the data start to the end of the file, so a single
    // extra byte makes it one too small.
    fDir.WriteFile("Garden_District_Cut.vrp", ReadBytes(cut) + "x"); // checksum no longer fits
    fDir.WriteFile("Garden_District_Twin2.vrp", ReadBytes(twin));    // one number, two files
    // Two files claiming the fixed keys' number 0.
    bytes = ReadBytes(zero);
    // Bytes 4 to 7 hold the sequence number, right after the 4-byte header version. The two
    // location bytes behind it stay as they were.
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;
    // This overwrites the file written for 0x43, so that number no longer exists in the folder and
    // both files now claim 0.
    fDir.WriteFile("Garden_District_Zero.vrp", bytes);
    fDir.WriteFile("Garden_District_Zero2.vrp", bytes);
    // Taken before the restart because the complaint about number 0 is written while the folder is
    // being registered.
    const size_t logStart = ResourcesLog().size();
    Restart();

    // Every file is registered (or waits as a conflict) until the check.
    EXPECT_EQ(fMgr->GetNumRegisteredPages(), 6u) << "Hall, Pool, Old, Cut, Twin, fixed keys";
    // The two counts overlap: the first twin is registered and also counted as a conflict. Eight
    // files and the fixed keys' page make nine pages, while 6 + 4 gives ten.
    EXPECT_EQ(fMgr->GetNumConflictingPages(), 4u) << "both twins, both zeros";
    EXPECT_EQ(fMgr->FindPage(voLocation(0x40))->GetPageCondition(),
              voRegistryPageNode::kPageOutOfDate);
    EXPECT_EQ(fMgr->FindPage(voLocation(0x41))->GetPageCondition(),
              voRegistryPageNode::kPageCorrupt);
    EXPECT_NE(fMgr->FindPage(voLocation(0x42)), nullptr)
        << "the first file of a shared number answers until the check";
    EXPECT_NE(LogSince(logStart).find("claims sequence number 0"), std::string::npos);

    // The check drops Old, Cut and the twin that had been answering for 0x42, so 6 - 3 = 3 pages
    // remain. Neither twin wins: a shared number costs both files their place.
    EXPECT_TRUE(fMgr->VerifyPages());
    EXPECT_EQ(fMgr->GetNumRegisteredPages(), 3u);
    EXPECT_NE(fMgr->FindPage(kHallLoc), nullptr);
    EXPECT_NE(fMgr->FindPage(kPoolLoc), nullptr);
    for (uint32_t seq : {0x40u, 0x41u, 0x42u})
        EXPECT_EQ(fMgr->FindPage(voLocation(seq)), nullptr) << seq;

    // The fixed keys' page survived, with its keys.
    voRegistryPageNode* fixed = fMgr->FindPage(voLocation::kGlobalFixedLoc);
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->IsNewPage());
    EXPECT_EQ(fixed->GetPageInfo().GetPage(), "FixedKeys");
    // A file that had taken over number 0 would have replaced this page and its keys. The helper's
    // object still being loaded shows that the page is the one the manager made itself.
    EXPECT_TRUE(fMgr->FindKey(voUoid(kResManagerHelper_KEY))->ObjectIsLoaded());
    InstallClient();
    EXPECT_TRUE(fMgr->FindKey(voUoid(kClient_KEY)));
}

TEST_F(PagingTest, ASinglePageClaimingNumberZeroIsRefused) {
    const std::string zero = WriteRoom("Garden", "Zero", voLocation(0x43), {});
    std::string bytes = ReadBytes(zero);
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;
    fDir.WriteFile("Garden_District_Zero.vrp", bytes);

    // Null is the answer for a refused number. A file that cannot be opened or fails its checksum
    // still gets a node, whose page condition tells what is wrong, so callers have to expect both.
    EXPECT_EQ(fMgr->AddSinglePage(zero.c_str()), nullptr);
    voRegistryPageNode* fixed = fMgr->FindPage(voLocation::kGlobalFixedLoc);
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->IsNewPage());
    EXPECT_TRUE(fMgr->FindKey(voUoid(kTimerCallbackManager_KEY))->ObjectIsLoaded());
}

// ---------------------------------------------------------------------------
// Rooms

TEST_F(RoomPagingTest, PageInRoomDeliversTheSceneNodeWithItsObjects) {
    fMgr->AddSinglePage(WriteRoom("Garden", "Hall", kHallLoc, {"Lamp", "Chair"}).c_str());

    // The reply arrives before PageInRoom returns, which is why the receiver can be examined on
    // the next line without waiting or pumping messages.
    EXPECT_TRUE(fMgr->PageInRoom(kHallLoc, voSceneNodeIDX, Request()));
    ASSERT_EQ(fReceiver->fNodes.size(), 1u);
    EXPECT_EQ(fReceiver->fContexts[0], voRefMsg::kOnCreate);
    auto* node = voSceneNode::ConvertNoRef(fReceiver->fNodes[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetKeyName(), "HallNode");
    // One count for each of the two objects, Lamp and Chair, that the scene node was given while
    // the page was read.
    EXPECT_EQ(node->fReceived, 2) << "the room's objects were read with it";
    for (const char* name : {"Lamp", "Chair"})
        EXPECT_TRUE(fMgr->FindKey(NameUoid(name, kHallLoc))->ObjectIsLoaded()) << name;

    // The receiver holds the room: releasing it pages the room's objects out.
    const voKey nodeKey = node->GetKey();
    // The key is taken from the node beforehand because the node is destroyed by this call. The
    // receiver's hold was the only one on it, and the node's own holds on Lamp and Chair go with
    // it, so one release empties the whole room.
    fReceiverKey->Release(nodeKey);
    EXPECT_FALSE(nodeKey->ObjectIsLoaded());
    EXPECT_EQ(voSceneNode::gLive, fNodesAtStart);
    EXPECT_FALSE(fMgr->FindKey(NameUoid("Lamp", kHallLoc))->ObjectIsLoaded());
}

// The loader thread and the main thread both copy keys (the dispatcher's
// registrations hold them): a room paged in and out again and again while
// another thread takes and drops handles of one of its keys leaves every
// count as it was, and the page-in's own counting, under one hold of the
// lock for the whole page, never waits on the other thread for good.
TEST_F(RoomPagingTest, RoomPagedInAndOutWhileAnotherThreadCopiesItsKeys) {
    voRegistryPageNode* page =
        fMgr->AddSinglePage(WriteRoom("Garden", "Hall", kHallLoc, {"Lamp", "Chair"}).c_str());
    ASSERT_NE(page, nullptr);
    fMgr->LoadPageKeys(page);
    voRegistryKeyList* objects = page->IGetKeyList(ResTestObjectIDX);
    ASSERT_NE(objects, nullptr);
    // A plain pointer on purpose: a voKey kept here would itself count as a use, and the check for
    // 0 used keys at the end could not hold.
    voKeyImp* lamp = objects->FindKey("Lamp");
    ASSERT_NE(lamp, nullptr);

    std::atomic<bool> stop{false};
    std::thread copier([&] {
        while (!stop.load()) {
            // Each round takes one handle from the plain pointer and one by copying, and drops
            // both at the closing brace. The thread adds nothing to the count over a full round,
            // but the count may be up to two higher at any moment in between.
            const voKey first(lamp);
            const voKey copy = first;
        }
    });
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(fMgr->PageInRoom(kHallLoc, voSceneNodeIDX, Request()));
        // The receiver's vectors are not cleared between rounds, so only the last entry belongs to
        // this page-in; the nodes before it are already gone.
        ASSERT_EQ(fReceiver->fContexts.back(), voRefMsg::kOnCreate);
        EXPECT_TRUE(lamp->ObjectIsLoaded());
        fReceiverKey->Release(fReceiver->fNodes.back()->GetKey());
        EXPECT_FALSE(lamp->ObjectIsLoaded());
    }
    stop.store(true);
    // The thread must have ended before the uses are counted, since it could otherwise be caught
    // in the middle of a round with its handles still held.
    copier.join();
    EXPECT_EQ(objects->GetReffedKeys(), 0u) << "no use of the room's objects is left";
    EXPECT_EQ(voSceneNode::gLive, fNodesAtStart);
}

TEST_F(RoomPagingTest, FailedPageInsAreReportedToTheRequester) {
    voResMgrSettings::Get().SetLoggingLevel(1);

    const std::string newer = WriteRoom("Garden", "New", voLocation(0x50), {"A"});
    std::string bytes = ReadBytes(newer);
    // One above and one below the current 70 give the two version failures, "too new" and "out of
    // date". Both patches touch the header only, so neither page trips over the checksum first.
    bytes[MajorVersionOffset(6, 3)] = 71;
    fDir.WriteFile("Garden_District_New.vrp", bytes);
    const std::string older = WriteRoom("Garden", "Old", voLocation(0x51), {"A"});
    bytes = ReadBytes(older);
    bytes[MajorVersionOffset(6, 3)] = 69;
    fDir.WriteFile("Garden_District_Old.vrp", bytes);
    const std::string cut = WriteRoom("Garden", "Cut", voLocation(0x52), {"A"});
    fDir.WriteFile("Garden_District_Cut.vrp", ReadBytes(cut) + "x");
    // The last argument leaves the scene node out. The page itself is in order and its keys can be
    // read, but there is nothing to base the page-in on.
    const std::string bare = WriteRoom("Garden", "Bare", voLocation(0x53), {"A"}, false);
    const std::string fine = WriteRoom("Garden", "Fine", voLocation(0x55), {"A"});
    // A room whose scene node record names another class.
    const std::string broken = WriteRoom("Garden", "Broken", voLocation(0x54), {"A"});
    {
        voRegistryPageNode page(broken.c_str());
        ASSERT_TRUE(page.LoadKeys());
        // The scene node's record begins with its class index as a little-endian 16-bit number.
        // Only those two bytes change: the key index still lists a scene node and the file keeps
        // its length, so the page passes the checksum and the key lookup and fails only when the
        // object is read.
        const uint32_t start = page.IGetKeyList(voSceneNodeIDX)->GetKeyByID(1)->GetStartPos();
        bytes = ReadBytes(broken);
        bytes[start] = static_cast<char>(ResTestObjectIDX & 0xFF);
        bytes[start + 1] = static_cast<char>(ResTestObjectIDX >> 8);
        fDir.WriteFile("Garden_District_Broken.vrp", bytes);
    }
    // Registered as the tools do, without the check that would drop the
    // first three.
    for (const std::string& path : {newer, older, cut, bare, broken, fine})
        ASSERT_NE(fMgr->AddSinglePage(path.c_str()), nullptr) << path;
    EXPECT_EQ(fMgr->FindPage(voLocation(0x50))->GetPageCondition(),
              voRegistryPageNode::kPageTooNew);

    struct Case {
        uint32_t seq;
        const char* logLine;
    };
    // The cases follow the stages of a page-in: page lookup, page condition, search for the scene
    // node, reading it. Each fails one stage and must pass those before it. 0x99 is a number that
    // no page was registered under.
    const Case cases[] = {
        {0x99, "...Page not found!"},
        {0x50, "...IGNORING pageIn request; verification failed! (Page Version too new)"},
        {0x51, "...IGNORING pageIn request; verification failed! (Page Version out of date)"},
        {0x52, "...IGNORING pageIn request; verification failed! (Checksum invalid)"},
        {0x53, "...SceneNode not found to base page-in op on. Aborting..."},
        {0x54, "...SceneNode could not be read. Aborting..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine);
        const size_t logStart = ResourcesLog().size();
        fReceiver->fNodes.clear();
        fReceiver->fContexts.clear();
        EXPECT_FALSE(fMgr->PageInRoom(voLocation(c.seq), voSceneNodeIDX, Request()));
        ASSERT_EQ(fReceiver->fContexts.size(), 1u) << "the requester hears of the failure";
        // The request was made with kOnCreate. The failure comes back through the same receiver as
        // kOnRemove with a null object, so a requester has to look at the context before it uses
        // the reference.
        EXPECT_EQ(fReceiver->fContexts[0], voRefMsg::kOnRemove);
        EXPECT_EQ(fReceiver->fNodes[0], nullptr);
        const std::string log = LogSince(logStart);
        EXPECT_NE(log.find(ST::format("Paging in room 0x{x}...", c.seq).c_str()),
                  std::string::npos);
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    }
    EXPECT_EQ(voSceneNode::gLive, fNodesAtStart);
    // The room without a scene node is the telling one: its key index has to be read before the
    // lack of the node can show, and those keys must be let go again on the way out.
    EXPECT_FALSE(fMgr->FindPage(voLocation(0x53))->IsLoaded()) << "no key stays in use";

    // A good room still pages in after all that.
    fReceiver->fContexts.clear();
    EXPECT_TRUE(fMgr->PageInRoom(voLocation(0x55), voSceneNodeIDX, Request()));
    EXPECT_EQ(fReceiver->fContexts, (std::vector<uint8_t>{voRefMsg::kOnCreate}));
}

TEST_F(RoomPagingTest, LoggingLevelTwoShowsThePageInStepsButNoObjectReads) {
    fMgr->AddSinglePage(WriteRoom("Garden", "Hall", kHallLoc, {"Lamp"}).c_str());
    voResMgrSettings::Get().SetLoggingLevel(2);
    size_t logStart = ResourcesLog().size();
    ASSERT_TRUE(fMgr->PageInRoom(kHallLoc, voSceneNodeIDX, Request()));
    const std::string log = LogSince(logStart);
    for (const char* line :
         {"Paging in room 0x21...", "...Found, page is ID'd as Garden>Hall",
          "...Loading page keys...", "...Reffing keys...", "...Forcing load via sceneNode...",
          "...Dumping extra key refs...", "...Dispatching refMessage...", "...Page in complete!"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(log.find("Reading object"), std::string::npos);
    EXPECT_EQ(log.find("...Read complete"), std::string::npos);

    // At the default level 0 nothing is written.
    fReceiverKey->Release(fReceiver->fNodes[0]->GetKey());
    voResMgrSettings::Get().SetLoggingLevel(0);
    logStart = ResourcesLog().size();
    ASSERT_TRUE(fMgr->PageInRoom(kHallLoc, voSceneNodeIDX, Request()));
    EXPECT_EQ(LogSince(logStart), "");
}

TEST_F(RoomPagingTest, ReadTimingNotesThePage) {
    fMgr->AddSinglePage(WriteRoom("Garden", "Hall", kHallLoc, {"Lamp"}).c_str());
    fMgr->LogReadTimes(true);
    ASSERT_TRUE(fMgr->PageInRoom(kHallLoc, voSceneNodeIDX, Request()));
    fMgr->LogReadTimes(false);
    const std::string timings = test::TempDir::ReadFile(
        voFileName::Join(voFileSystem::GetLogPath(), "readtimings.0.log").AsString().c_str());
    // The text is compared only up to "took", as the time behind it differs from run to run. The
    // page is named as in the page-in log, age and page joined by ">".
    EXPECT_NE(timings.find("----- Reading page Garden>Hall took "), std::string::npos) << timings;
}

// ---------------------------------------------------------------------------
// Ages

class AgePagingTest : public PagingTest {
protected:
    // Garden: Hall and Pool listed and present, "Attic" listed while the page
    // file says "attic", Cellar present but not listed, Other's Hall of the
    // same page name in another age.
    void WriteGarden(bool encipher) {
        WriteRoom("Garden", "Hall", kHallLoc, {"Lamp"});
        // The age name differs in case from the other Garden pages, yet this room is expected
        // among Garden's. Age names on pages are thus matched without regard to case, while page
        // names are not: "attic" does not answer to the listed "Attic".
        WriteRoom("GARDEN", "Pool", kPoolLoc, {"Water", "Fish"});
        WriteRoom("Garden", "attic", kAtticLoc, {"Box"});
        WriteRoom("Garden", "Cellar", kCellarLoc, {"Barrel"});
        WriteRoom("Other", "Hall", kOtherHallLoc, {"Lamp"});
        WriteAgeFile("Garden",
                     "# the garden\nSequencePrefix=0\nPage=Hall,0\nPage=Pool,1\nPage=Attic,2\n",
                     encipher);
        // The files must all be in place by now, because the data folder is read when the manager
        // starts. The client comes last, since it registers with the new manager and would be lost
        // in the restart.
        Restart();
        fMgr->VerifyPages();
        InstallClient();
    }

    static size_t HandlesOn(voResManager* mgr, const char* name, const voLocation& loc) {
        // FindKey hands back a handle that counts as well, hence the 1 taken off. A key held only
        // by its age has a count of 2 here and gives 1. The result 0 covers both an unused key and
        // one that cannot be found.
        const voKey key = mgr->FindKey(NameUoid(name, loc));
        return key ? size_t(key->GetRefCount()) - 1 : 0; // without ours
    }
};

TEST_F(AgePagingTest, PageInAgeHoldsTheKeysAndLoadsTheListedRooms) {
    for (bool encipher : {false, true}) {
        SCOPED_TRACE(encipher ? "enciphered" : "plain");
        WriteGarden(encipher);
        voResMgrSettings::Get().SetLoggingLevel(1);
        const size_t logStart = ResourcesLog().size();

        // Two messages reach the client, in this order: first the age's keys are loaded and held,
        // then the rooms are asked for. The hold keeps the keys of all the age's pages in memory,
        // including those whose rooms are not loaded.
        fMgr->PageInAge("Garden");
        EXPECT_EQ(fClient->fCommands,
                  (std::vector<int32_t>{voClientMsg::kLoadAgeKeys, voClientMsg::kLoadRoomHold}));
        EXPECT_EQ(fClient->fAgeNames, (std::vector<std::string>{"Garden"}));
        EXPECT_EQ(fClient->fRoomLocs, (std::vector<voLocation>{kHallLoc, kPoolLoc}))
            << "listed pages of the age only, in sequence order";
        const std::vector<crKeyedObject*> nodes = fClient->LoadedNodes();
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0]->GetKeyName(), "HallNode");
        EXPECT_EQ(nodes[1]->GetKeyName(), "PoolNode");
        for (const TestClient::Room& room : fClient->fRooms)
            EXPECT_EQ(room.fType, voClientRefMsg::kLoadRoomHold);

        // Every key of the age's pages is held, none of the other age's.
        EXPECT_EQ(fMgr->GetAgeHoldCount("Garden"), 1);
        EXPECT_EQ(HandlesOn(fMgr, "Barrel", kCellarLoc), 1u) << "unlisted pages' keys are held";
        EXPECT_EQ(HandlesOn(fMgr, "Box", kAtticLoc), 1u);
        EXPECT_FALSE(fMgr->FindPage(kOtherHallLoc)->IsLoaded()) << "another age's page";
        EXPECT_NE(LogSince(logStart).find("Loading age keys for age Garden"), std::string::npos);

        // Out again: the client lets its rooms go and releases the age.
        for (crKeyedObject* node : nodes)
            fClient->GetKey()->Release(node->GetKey());
        EXPECT_EQ(voSceneNode::gLive, fNodesAtStart);
        auto* release = new voClientMsg(voClientMsg::kReleaseAgeKeys);
        release->SetAgeName("Garden");
        release->Send(fClient->GetKey());
        // The age hold is separate from the rooms: releasing the scene nodes above freed the
        // objects, but the keys stay held until this message is handled.
        EXPECT_EQ(fMgr->GetAgeHoldCount("Garden"), 0);
        EXPECT_EQ(HandlesOn(fMgr, "Barrel", kCellarLoc), 0u);
        // Dropping the hold leaves the keys unused but does not by itself promise that the pages
        // leave the loaded set. The visit with true covers the classes other than scene nodes too,
        // after which all four pages must be out.
        fMgr->IPageOutSceneNodes(true);
        for (const voLocation& loc : {kHallLoc, kPoolLoc, kAtticLoc, kCellarLoc})
            EXPECT_FALSE(fMgr->IsPageInLoadedSet(fMgr->FindPage(loc))) << loc.StringIze().c_str();

        UnloadAll();
        for (const char* page : {"Hall", "Pool", "attic", "Cellar"})
            std::filesystem::remove(PagePath("Garden", page));
        // Pool was written under "GARDEN", so where file names are case-sensitive the loop above
        // finds no such file; remove then returns false without throwing. Where case is ignored
        // the loop has already deleted it and this call is the one that does nothing.
        std::filesystem::remove(PagePath("GARDEN", "Pool"));
        std::filesystem::remove(PagePath("Other", "Hall"));
        // The client gives up its fixed key before the manager goes, and the pointer is cleared so
        // that the next round installs a new one.
        fClient->UnRegisterAs(kClient_KEY);
        fClient = nullptr;
        StopManager();
        StartManager();
    }
}

TEST_F(AgePagingTest, MissingOrUnsafeDescriptionsGiveAnEmptyRoomList) {
    WriteGarden(false);
    fDir.WriteFile("sub/Garden.age", ""); // the folder for the unsafe names below
    // These files exist, so a refusal of "sub/Hall" must come from the check of the name and not
    // from a failed open. The expected log line tells the two apart.
    fDir.WriteFile("sub/Hall.age", "Page=Hall\n");
    voResMgrSettings::Get().SetLoggingLevel(3);

    struct Case {
        const char* age;
        const char* logLine;
    };
    const Case cases[] = {
        {"Nowhere", "PageInAge: Failed to load '"}, {"sub/Hall", "is not a plain age name"},
        {"sub\\Hall", "is not a plain age name"},   {"../sub/Hall", "is not a plain age name"},
        {"..", "is not a plain age name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        const size_t logStart = ResourcesLog().size();
        fClient->fCommands.clear();
        // A leftover entry is planted so that the empty list below proves a message arrived with
        // no rooms in it, and not merely that nothing was recorded.
        fClient->fRoomLocs = {kHallLoc};
        fMgr->PageInAge(c.age);
        EXPECT_EQ(fClient->fCommands,
                  (std::vector<int32_t>{voClientMsg::kLoadAgeKeys, voClientMsg::kLoadRoomHold}));
        EXPECT_TRUE(fClient->fRoomLocs.empty());
        EXPECT_NE(LogSince(logStart).find(c.logLine), std::string::npos);
        // PageInAge takes the age hold even when the description cannot be used, so each case
        // gives it back.
        fMgr->DropAgeKeys(c.age);
    }
    EXPECT_TRUE(fClient->LoadedNodes().empty());
}

TEST_F(AgePagingTest, AgeHoldsAreCounted) {
    WriteGarden(false);
    voResMgrSettings::Get().SetLoggingLevel(1);
    const size_t logStart = ResourcesLog().size();

    fMgr->LoadAgeKeys("Garden");
    fMgr->LoadAgeKeys("Garden");
    // Loading twice raises the age's count to 2 but takes no second set of handles. The handles go
    // only when the count reaches 0, so each LoadAgeKeys needs its own DropAgeKeys.
    EXPECT_EQ(fMgr->GetAgeHoldCount("Garden"), 2);
    EXPECT_EQ(fMgr->GetAgeHoldCount("garden"), 0) << "held ages are named byte for byte";
    EXPECT_EQ(HandlesOn(fMgr, "Lamp", kHallLoc), 1u) << "one holder, one handle a key";
    EXPECT_TRUE(fMgr->FindPage(kHallLoc)->IsFullyLoaded());

    fMgr->DropAgeKeys("Garden");
    EXPECT_EQ(fMgr->GetAgeHoldCount("Garden"), 1);
    EXPECT_EQ(HandlesOn(fMgr, "Lamp", kHallLoc), 1u) << "still held";
    fMgr->DropAgeKeys("Garden");
    EXPECT_EQ(fMgr->GetAgeHoldCount("Garden"), 0);
    EXPECT_EQ(HandlesOn(fMgr, "Lamp", kHallLoc), 0u);
    fMgr->DropAgeKeys("Garden"); // not held: nothing

    const std::string log = LogSince(logStart);
    for (const char* line :
         {"Loading age keys for age Garden", "Reffing age keys for age Garden",
          "Unreffing age keys for age Garden", "Dropping held age keys for age Garden"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }

    // Shutdown lets go of held ages whatever their count.
    fMgr->LoadAgeKeys("Garden");
    fMgr->LoadAgeKeys("Garden");
    fMgr->LoadAgeKeys("Other");
    voKey lamp = fMgr->FindKey(NameUoid("Lamp", kHallLoc));
    // Our own handle plus the one of Garden's hold. Garden was loaded twice, so a shutdown that
    // took only one from the count would leave this at 2.
    ASSERT_EQ(lamp->GetRefCount(), 2);
    const size_t shutdownStart = ResourcesLog().size();
    fClient->UnRegisterAs(kClient_KEY);
    fClient = nullptr;
    StopManager();
    EXPECT_EQ(lamp->GetRefCount(), 1) << "only ours is left";
    const std::string shutdownLog = LogSince(shutdownStart);
    EXPECT_NE(shutdownLog.find("Dropping any remaining age keys"), std::string::npos);
    EXPECT_NE(shutdownLog.find("Dropping age keys for age Garden"), std::string::npos);
    EXPECT_NE(shutdownLog.find("Dropping age keys for age Other"), std::string::npos);
    // A manager is running again before our handle, the last one on the key, is dropped and before
    // the fixture's TearDown.
    StartManager();
    lamp = nullptr;
}

// ---------------------------------------------------------------------------
// Page-out visits and the helper

TEST_F(PagingTest, PageOutVisitsLetUnusedClassesGo) {
    fMgr->AddSinglePage(WriteRoom("Garden", "Hall", kHallLoc, {"Lamp"}).c_str());
    voRegistryPageNode* page = fMgr->FindPage(kHallLoc);
    fMgr->LoadPageKeys(page);
    // The two classes on the page are the scene node and the test object, Lamp.
    ASSERT_EQ(page->GetLoadedTypes(), 2u);

    // With false only the scene nodes' keys are let go, which takes the page from 2 loaded classes
    // to 1. Lamp's class is still loaded, and that keeps the page in the loaded set.
    fMgr->IPageOutSceneNodes(false);
    EXPECT_EQ(page->GetLoadedTypes(), 1u) << "only the scene nodes were visited";
    EXPECT_TRUE(fMgr->IsPageInLoadedSet(page));

    // A key in use keeps its class.
    fMgr->LoadPageKeys(page);
    ASSERT_EQ(page->GetLoadedTypes(), 2u);
    {
        const voKey lamp = fMgr->FindKey(NameUoid("Lamp", kHallLoc));
        fMgr->IPageOutSceneNodes(true);
        EXPECT_EQ(page->GetLoadedTypes(), 1u);
    }
    // No second visit was made: the visit inside the block passed over Lamp's class because of our
    // handle, and dropping that last handle lets the class go at once. The page then has nothing
    // loaded and leaves the set.
    EXPECT_EQ(page->GetLoadedTypes(), 0u);
    EXPECT_FALSE(fMgr->IsPageInLoadedSet(page));

    // The page-info tool's visit does the same for every page offered.
    fMgr->LoadPageKeys(page);
    voIndirectUnloadIterator unload;
    EXPECT_TRUE(fMgr->IterateAllPages(&unload));
    EXPECT_EQ(page->GetLoadedTypes(), 0u);
    EXPECT_FALSE(fMgr->IsPageInLoadedSet(page));
}

TEST_F(PagingTest, HelperDropsOnlyKeyRefLists) {
    fMgr->AddSinglePage(WriteRoom("Garden", "Hall", kHallLoc, {"Lamp"}).c_str());
    fMgr->LoadPageKeys(fMgr->FindPage(kHallLoc));
    voResManagerHelper* helper = voResManagerHelper::GetInstance();
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->GetResManager(), fMgr);
    EXPECT_FALSE(helper->GetInShutdown());

    const voKey lamp = fMgr->FindKey(NameUoid("Lamp", kHallLoc));
    // Builds a message whose list takes a handle on each key of the page, so Lamp counts 2: ours
    // and the list's. The message owns the list, and the caller gives the message back with UnRef.
    const auto collect = [&](uint8_t command) {
        auto* msg = new voResMgrHelperMsg(command);
        msg->SetKeyList(std::make_unique<voResPageKeyRefList>());
        fMgr->FindPage(kHallLoc)->IterateKeys(msg->GetKeyList());
        return msg;
    };
    for (uint8_t command :
         {voResMgrHelperMsg::kUpdateDebugScreen, voResMgrHelperMsg::kEnableDebugScreen,
          voResMgrHelperMsg::kDisableDebugScreen}) {
        voResMgrHelperMsg* msg = collect(command);
        EXPECT_TRUE(helper->MsgReceive(msg)) << int(command);
        EXPECT_NE(msg->GetKeyList(), nullptr) << "changes nothing";
        EXPECT_EQ(lamp->GetRefCount(), 2);
        // Frees the message together with its list, which brings Lamp back to 1. Without it the
        // next round would count 3.
        msg->UnRef();
    }
    voResMgrHelperMsg* drop = collect(voResMgrHelperMsg::kKeyRefList);
    EXPECT_EQ(lamp->GetRefCount(), 2);
    EXPECT_TRUE(helper->MsgReceive(drop));
    // The list is gone while the message still exists, so it was the helper that dropped it and
    // not the message's end.
    EXPECT_EQ(drop->GetKeyList(), nullptr);
    EXPECT_EQ(lamp->GetRefCount(), 1);
    drop->UnRef();

    // The helper answers for its own class and its bases only.
    EXPECT_EQ(helper->GetInterface(voResManagerHelperIDX), helper);
    EXPECT_EQ(helper->GetInterface(crKeyedObjectIDX), helper);
    EXPECT_EQ(helper->GetInterface(voReceiverIDX), helper);
    EXPECT_EQ(helper->GetInterface(voMessageIDX), nullptr);
    EXPECT_EQ(voFactory::Create(voResManagerHelperIDX), nullptr) << "only the manager makes one";

    // Kept for last, since it changes the state of the manager for good. The helper's flag, false
    // at the start of the test, follows without a message being sent from here.
    fMgr->BeginShutdown();
    EXPECT_TRUE(helper->GetInShutdown());
}

} // namespace
} // namespace restest
