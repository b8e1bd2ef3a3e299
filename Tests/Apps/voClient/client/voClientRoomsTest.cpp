// Client commands and room loading against the real resource manager: rooms
// written by the page writer load one at a time into the page tree with
// their notices and the client's progress bar, held rooms keep only their
// keys, refused page-ins do not keep the client loading, and the age-key
// commands follow the manager's hold counts.
#include "ClientPagesSupport.h"

#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRoomLoadNotifyMsg.h"
#include "voModifier/voSimpleModifier.h"
#include "voPipeline.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace clienttest;

// StartWithGarden writes pages for the first three locations, the third without a scene node. No
// page is written for kUnregistered, so it stands for a location the manager does not know.
const voLocation kHall(0x21);
const voLocation kPool(0x22);
const voLocation kBroken(0x23);
const voLocation kUnregistered(0x99);

// The locations keep the order of the list, which is the order the rooms load in. Commands that
// concern no room leave it empty. The message is returned as a bare pointer, and the caller hands
// it on at once, to SendToClient or to a reference that takes it over.
voClientMsg* Command(int32_t command, std::vector<voLocation> locs = {}) {
    auto* msg = new voClientMsg(command);
    for (const voLocation& loc : locs)
        msg->AddRoomLoc(loc);
    return msg;
}

// The names come in the client's room order, so comparing the list also checks the order of
// loading. They are copied and stay valid when the nodes go.
std::vector<std::string> RoomNames(const voClient* client) {
    std::vector<std::string> names;
    for (const voClient::voRoomRec& room : client->GetRooms())
        names.push_back(room.fNode->GetKeyName().c_str());
    return names;
}

// Looks for the node by key name, since a room can be in the client's list without being in the
// page tree, as a held room is.
bool InPageTree(const voClient* client, const std::string& nodeName) {
    for (const voSceneNode* node : client->GetPageMgr()->GetNodes())
        if (nodeName == node->GetKeyName().c_str())
            return true;
    return false;
}

class ClientRooms : public ClientPagesTest {
protected:
    // Two rooms of "Garden", and a page of it without a scene node.
    voClient* StartWithGarden() {
        // The number at the end is the count of objects in the room, which the first test finds
        // again in the scene node's pool.
        WriteRoom("Garden", "Hall", kHall, 3);
        WriteRoom("Garden", "Pool", kPool, 2);
        WriteRoom("Garden", "Broken", kBroken, 1, false);
        // The restart has to follow the writes and precede the client's start: the manager then
        // knows the new pages when the first load command arrives.
        RestartManager();
        return StartClient();
    }
    // Each room notice as "{room}:{what}" with the rooms listed and loading
    // when it arrived.
    struct Notice {
        // The state is copied when the notice arrives. By the time a test can look, the whole load
        // has finished and the client would show the final state for every notice.
        std::string fText;
        size_t fRooms;
        size_t fLoading;
        bool fProgress;
    };
    std::vector<Notice> fNotices;
    // Has to be called before the load command, as earlier notices are not caught. The receiver
    // keeps the bare client pointer, so the client must live as long as notices can arrive.
    void ListenForNotices(voClient* client) {
        test::RecordingReceiver* notices = Listen(voRoomLoadNotifyMsg::Index());
        notices->fOnReceive = [this, client](voMessage* msg) {
            auto* notify = voRoomLoadNotifyMsg::ConvertNoRef(msg);
            // The room in the notice is the scene node, so a text reads "HallNode:1" and not
            // "Hall:1".
            fNotices.push_back(
                {ST::format("{}:{}", notify->GetRoom()->GetName(), int(notify->GetWhatHappen()))
                     .c_str(),
                 client->GetRooms().size(), client->GetRoomsLoading().size(),
                 client->GetProgressBar() != nullptr});
        };
    }
};

TEST_F(ClientRooms, TwoRoomsLoadOneAtATimeWithTheirNoticesAndTheProgressEndsAfterTheSecond) {
    voClient* client = StartWithGarden();
    ListenForNotices(client);
    // The title matters: without its last three characters it is the age name that the message
    // count below is looked up by. The maximum of 10 enters the same calculation.
    ASSERT_NE(client->IStartProgress("Garden...", 10.f), nullptr);

    // The whole load runs inside this call, so the results can be checked right after it without
    // waiting.
    SendToClient(Command(voClientMsg::kLoadRoom, {kHall, kPool}));

    EXPECT_EQ(RoomNames(client), (std::vector<std::string>{"HallNode", "PoolNode"}));
    // Zero means an ordinary room; a held one would carry kHeld.
    for (const voClient::voRoomRec& room : client->GetRooms())
        EXPECT_EQ(room.fFlags, 0u);
    EXPECT_TRUE(InPageTree(client, "HallNode"));
    EXPECT_TRUE(InPageTree(client, "PoolNode"));
    // The current node is the one of the room loaded last.
    EXPECT_EQ(client->GetCurrentNode(), client->GetRooms()[1].fNode);
    // The first room was in before the second started; the second notice
    // comes when nothing is left to load, with the progress bar gone.
    ASSERT_EQ(fNotices.size(), 2u);
    EXPECT_EQ(fNotices[0].fText, "HallNode:1");
    EXPECT_EQ(fNotices[0].fRooms, 1u);
    EXPECT_EQ(fNotices[0].fLoading, 1u);
    EXPECT_TRUE(fNotices[0].fProgress);
    EXPECT_EQ(fNotices[1].fText, "PoolNode:1");
    EXPECT_EQ(fNotices[1].fRooms, 2u);
    EXPECT_EQ(fNotices[1].fLoading, 0u);
    EXPECT_FALSE(fNotices[1].fProgress);

    // Three separate records have to return to empty: the count of outstanding rooms, the list of
    // rooms being read and the queue of rooms not yet started.
    EXPECT_EQ(client->GetNumLoadingRooms(), 0);
    EXPECT_TRUE(client->GetRoomsLoading().empty());
    EXPECT_EQ(client->GetNumQueuedRooms(), 0u);
    EXPECT_EQ(client->GetProgressBar(), nullptr);
    EXPECT_TRUE(client->HasFlag(voClient::kFlagGlobalDataLoaded));
    // "Garden" expects 19700 messages after its last room, to fill the last
    // tenth of the bar's maximum.
    EXPECT_FLOAT_EQ(client->GetPostLoadMsgInc(), (10.f - 0.9f * 10.f) / 19700.f);
    // Each room's objects came in with it.
    EXPECT_EQ(client->GetRooms()[0].fNode->GetGenericPool().size(), 3u);
    EXPECT_EQ(client->GetRooms()[1].fNode->GetGenericPool().size(), 2u);
}

TEST_F(ClientRooms, NothingNewToLoadAnnouncesTheLoadAtOnce) {
    voClient* client = StartWithGarden();
    SendToClient(Command(voClientMsg::kLoadRoom, {kHall}));
    ASSERT_EQ(client->GetRooms().size(), 1u);

    // Installed after the first load, so the count below covers the second command alone.
    test::RecordingReceiver* loaded = Listen(voAgeLoaded2Msg::Index());
    client->IStartProgress("Vorn...", 0.f);
    // A loaded room and a location no page has: nothing is queued.
    SendToClient(Command(voClientMsg::kLoadRoom, {kHall, kUnregistered}));
    // One announcement for the command, not one for each location in it. With nothing queued no
    // room can end the load later, so the command itself has to announce it and end the progress
    // bar.
    EXPECT_EQ(loaded->Count(voAgeLoaded2Msg::Index()), 1u);
    EXPECT_EQ(client->GetProgressBar(), nullptr);
    EXPECT_EQ(client->GetRooms().size(), 1u);
    // Skipped locations must leave the count at 0; a leftover 1 would keep the client waiting for
    // a room that never comes.
    EXPECT_EQ(client->GetNumLoadingRooms(), 0);
}

TEST_F(ClientRooms, AHeldRoomKeepsItsKeysOnlyAndIsIgnoredWhenItGoes) {
    voClient* client = StartWithGarden();
    ListenForNotices(client);
    SendToClient(Command(voClientMsg::kLoadRoomHold, {kHall}));

    ASSERT_EQ(RoomNames(client), std::vector<std::string>{"HallNode"});
    EXPECT_EQ(client->GetRooms()[0].fFlags, uint32_t(voClient::voRoomRec::kHeld));
    // Being in the room list does not put a held room into the page tree, and it sends no notice
    // either.
    EXPECT_FALSE(InPageTree(client, "HallNode"));
    EXPECT_TRUE(fNotices.empty());
    // The key is copied because the room record goes with the unload. Holding a key does not hold
    // the object, so the key can still be asked at the end whether the node is loaded.
    const voKey node = client->GetRooms()[0].fNode->GetKey();

    // A destroy notice of a held room changes nothing.
    auto* destroyed = new voClientRefMsg(client->GetKey(), voRefMsg::kOnDestroy,
                                         voClientRefMsg::kLoadRoomHold, -1);
    destroyed->SetRef(node->ObjectIsLoaded());
    destroyed->Send(); // addressed to the client already
    EXPECT_EQ(client->GetRooms().size(), 1u);
    EXPECT_TRUE(fNotices.empty());

    // Held rooms leave by the same command as ordinary ones.
    SendToClient(Command(voClientMsg::kUnloadRoom, {kHall}));
    EXPECT_TRUE(client->GetRooms().empty());
    EXPECT_EQ(client->GetCurrentNode(), nullptr);
    EXPECT_EQ(node->ObjectIsLoaded(), nullptr) << "nothing else held the room";
}

// Both locations to be skipped stand before kHall in one command, so the room goes only if the
// client carries on past them. The second room shows that nothing else is touched.
TEST_F(ClientRooms, UnloadingARoomTakesItOutOfThePageTreeAndPagesItOut) {
    voClient* client = StartWithGarden();
    SendToClient(Command(voClientMsg::kLoadRoom, {kHall, kPool}));
    ASSERT_EQ(client->GetRooms().size(), 2u);
    const voKey hall = client->GetRooms()[0].fNode->GetKey();

    // The invalid location and a location of no page or room are skipped.
    SendToClient(Command(voClientMsg::kUnloadRoom, {voLocation(), kUnregistered, kHall}));
    EXPECT_EQ(RoomNames(client), std::vector<std::string>{"PoolNode"});
    EXPECT_FALSE(InPageTree(client, "HallNode"));
    EXPECT_TRUE(InPageTree(client, "PoolNode"));
    EXPECT_EQ(hall->ObjectIsLoaded(), nullptr);
}

TEST_F(ClientRooms, LoadsWaitWhileTheHoldIsOn) {
    voClient* client = StartWithGarden();
    client->SetHoldLoadRequests(true);
    SendToClient(Command(voClientMsg::kLoadRoom, {kHall, kPool}));
    EXPECT_TRUE(client->GetRooms().empty());
    EXPECT_TRUE(client->GetRoomsLoading().empty());
    EXPECT_EQ(client->GetNumQueuedRooms(), 2u);
    // The count includes rooms that are still queued: 2 here, although the list of rooms being
    // read is empty.
    EXPECT_EQ(client->GetNumLoadingRooms(), 2);

    // Ending the hold starts the queue by itself; no further command is needed.
    client->SetHoldLoadRequests(false);
    EXPECT_EQ(RoomNames(client), (std::vector<std::string>{"HallNode", "PoolNode"}));
    EXPECT_EQ(client->GetNumLoadingRooms(), 0);

    // While held, an explicit kLoadNextRoom starts the queue.
    SendToClient(Command(voClientMsg::kUnloadRoom, {kHall, kPool}));
    // This hold stays on to the end of the test, so the room can arrive only through the explicit
    // command.
    client->SetHoldLoadRequests(true);
    SendToClient(Command(voClientMsg::kLoadRoom, {kPool}));
    EXPECT_TRUE(client->GetRooms().empty());
    SendToClient(Command(voClientMsg::kLoadNextRoom));
    EXPECT_EQ(RoomNames(client), std::vector<std::string>{"PoolNode"});
}

TEST_F(ClientRooms, ANodeDeliveredTwiceIsListedOnceAndCountsTwice) {
    voClient* client = StartWithGarden();
    SendToClient(Command(voClientMsg::kLoadRoom, {kHall}));
    ASSERT_EQ(client->GetNumLoadingRooms(), 0);
    voSceneNode* node = client->GetRooms()[0].fNode;

    // Built by hand as the same kind of notice a finished load sends, although the client expects
    // no room any more.
    auto* again =
        new voClientRefMsg(client->GetKey(), voRefMsg::kOnCreate, voClientRefMsg::kLoadRoom, -1);
    again->SetRef(node);
    again->Send();
    EXPECT_EQ(client->GetRooms().size(), 1u);
    EXPECT_EQ(client->GetPageMgr()->GetNodes().size(), 1u);
    // Each delivery lowers the count by one, whether or not the node is new to the list, and the
    // count does not stop at 0: here it goes from 0 to -1.
    EXPECT_EQ(client->GetNumLoadingRooms(), -1);
}

// Both positions matter. A refused room at the front must let the queue go on to the next room,
// and one at the end must finish the load itself, since no later room will do it.
TEST_F(ClientRooms, ARefusedPageInDoesNotKeepTheClientLoading) {
    voClient* client = StartWithGarden();
    ListenForNotices(client);
    client->IStartProgress("Garden...", 0.f);

    // The page without a scene node is refused; the room after it loads,
    // and so does the progress end when the refused room is the last.
    SendToClient(Command(voClientMsg::kLoadRoom, {kBroken, kHall}));
    EXPECT_EQ(RoomNames(client), std::vector<std::string>{"HallNode"});
    EXPECT_EQ(client->GetNumLoadingRooms(), 0);
    EXPECT_TRUE(client->GetRoomsLoading().empty());

    // The first load ended its progress operation, so the second needs one of its own to show that
    // the refusal of the last room ends it.
    client->IStartProgress("Garden...", 0.f);
    SendToClient(Command(voClientMsg::kLoadRoom, {kPool, kBroken}));
    EXPECT_EQ(RoomNames(client), (std::vector<std::string>{"HallNode", "PoolNode"}));
    EXPECT_EQ(client->GetNumLoadingRooms(), 0);
    EXPECT_TRUE(client->GetRoomsLoading().empty());
    EXPECT_EQ(client->GetProgressBar(), nullptr);
    EXPECT_TRUE(client->HasFlag(voClient::kFlagGlobalDataLoaded));
    // One notice for each good room, Hall from the first command and Pool from the second.
    EXPECT_EQ(fNotices.size(), 2u) << "no notice for a refused room";
}

// The holds are counted: two loads give 2, the releases then give 1 and 0, and one release too
// many leaves 0 and does not go below it.
TEST_F(ClientRooms, AgeKeysStayHeldUntilTheLastRelease) {
    voClient* client = StartWithGarden();
    (void)client;
    // Builds a new message for every call, because a sent message is given away and cannot be sent
    // twice.
    auto keys = [](int32_t command) {
        auto* msg = new voClientMsg(command);
        msg->SetAgeName("Garden");
        return msg;
    };
    SendToClient(keys(voClientMsg::kLoadAgeKeys));
    SendToClient(keys(voClientMsg::kLoadAgeKeys));
    SendToClient(keys(voClientMsg::kReleaseAgeKeys));
    EXPECT_EQ(fMgr->GetAgeHoldCount("Garden"), 1);
    SendToClient(keys(voClientMsg::kReleaseAgeKeys));
    EXPECT_EQ(fMgr->GetAgeHoldCount("Garden"), 0);
    SendToClient(keys(voClientMsg::kReleaseAgeKeys));
    EXPECT_EQ(fMgr->GetAgeHoldCount("Garden"), 0);
}

TEST_F(ClientRooms, ManualRoomsJoinAndLeaveThePageTree) {
    voClient* client = StartWithGarden();
    SendToClient(Command(voClientMsg::kLoadRoom, {kHall}));
    // The bare pointer is used again after the room has left the list. That relies on kOnRemove
    // taking the room out of the list and the tree without paging the node out, unlike
    // kUnloadRoom.
    voSceneNode* node = client->GetRooms()[0].fNode;
    // Take the room out as a loaded room, then bring it back by hand.
    auto manual = [&](uint8_t context) {
        auto* msg = new voClientRefMsg(client->GetKey(), context, voClientRefMsg::kManualRoom, -1);
        msg->SetRef(node);
        msg->Send();
    };
    // kOnRemove undoes both halves, the room list and the page tree. Either kOnRequest or
    // kOnCreate adds them again.
    manual(voRefMsg::kOnRemove);
    EXPECT_TRUE(client->GetRooms().empty());
    EXPECT_FALSE(InPageTree(client, "HallNode"));
    manual(voRefMsg::kOnRequest);
    manual(voRefMsg::kOnCreate); // already listed: stays listed once
    EXPECT_EQ(RoomNames(client), std::vector<std::string>{"HallNode"});
    EXPECT_EQ(client->GetPageMgr()->GetNodes().size(), 1u);
}

// Global because the pump procedure below is a lambda without captures, which cannot reach a
// member of the test.
int gPumps = 0;

TEST_F(ClientRooms, ProgressCallbacksCountAndPumpOnlyOnTheMainThread) {
    voClient* client = StartWithGarden();
    // The counter outlives a test, so it starts from 0 here.
    gPumps = 0;
    client->SetMessagePumpProc([] { ++gPumps; });
    voOperationProgress* bar = client->IStartProgress("Garden...", 3.f);
    ASSERT_NE(bar, nullptr);

    // The updater's progress changes off the main thread: no window work.
    const int before = gPumps;
    // The same callback with the same bar; the thread it runs on is the only difference from the
    // call below. Joining before the counter is read keeps the two threads from touching it at
    // once.
    std::thread worker([bar] { voClient::IProgressMgrCallbackProc(bar); });
    worker.join();
    EXPECT_EQ(gPumps, before);
    voClient::IProgressMgrCallbackProc(bar);
    EXPECT_EQ(gPumps, before + 1);

    // One step per object read, clamped to the maximum; the per-message
    // callback counts every message.
    const float value = bar->GetProgress();
    // An empty key is enough, since the step does not depend on which object was read.
    voClient::IReadKeyedObjCallback(voKey());
    EXPECT_EQ(bar->GetProgress(), value + 1.f);
    for (int i = 0; i < 5; ++i)
        voClient::IReadKeyedObjCallback(voKey());
    // Six steps in all against a maximum of 3: starting from 0 the bar would reach 3 with the
    // third step, and the others change nothing.
    EXPECT_EQ(bar->GetProgress(), 3.f);
    const int32_t messages = client->GetNumPostLoadMsgs();
    // Compared with a starting value because the messages of the client's own start may have been
    // counted already.
    voClient::IDispatchMsgReceiveCallback();
    EXPECT_EQ(client->GetNumPostLoadMsgs(), messages + 1);
    client->IStopProgress();
    voClient::IDispatchMsgReceiveCallback(); // no bar: only counted
    EXPECT_EQ(client->GetNumPostLoadMsgs(), messages + 2);
    // Takes the counting pump off again, so it is not called while the fixture shuts the client
    // down.
    client->SetMessagePumpProc(nullptr);
}

// Needs no client, as the lookup is a static function. The last three characters go whatever they
// are: "Quellmar123" finds Quellmar, while "Garden" without dots shrinks to "Gar" and finds
// nothing. What remains must match in full and in case, so "Gardens..." and "City..." give 0.
// Titles of fewer than three characters, the empty one included, give 0 too.
TEST(ClientAgeMsgCount, TitlesLoseTheirLastThreeCharactersAndMatchExactly) {
    const struct {
        const char* title;
        int32_t count;
    } cases[] = {
        {"Garden...", 19700},
        {"city...", 269000},
        {"City...", 0},
        {"Quellmar123", 48000},
        {"SevkaCave   ", 2600},
        {"Garden", 0},
        {"Gardens...", 0},
        {"ab", 0},
        {"", 0},
        {"Vorn", 0},
        {"Personal...", 20300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(voClient::IAgeMsgCount(c.title), c.count) << c.title;
}

// ---------------------------------------------------------------------------
// Commands and other messages

TEST_F(ClientRooms, CommandsFollowTheirTable) {
    voClient* client = StartWithGarden();
    // Calls the client directly, as its return value is under test and sending would not give it
    // back. The reference takes the new message over and frees it after the call.
    auto deliver = [client](voMessage* msg) {
        crRef<voMessage> held(msg, crStealRef);
        return client->MsgReceive(msg);
    };
    EXPECT_TRUE(deliver(Command(voClientMsg::kDisableRenderScene)));
    EXPECT_TRUE(client->HasFlag(voClient::kFlagDBGDisableRender));
    EXPECT_TRUE(deliver(Command(voClientMsg::kEnableRenderScene)));
    EXPECT_FALSE(client->HasFlag(voClient::kFlagDBGDisableRender));
    EXPECT_TRUE(deliver(Command(voClientMsg::kInitComplete)));
    EXPECT_TRUE(deliver(Command(voClientMsg::kFlashWindow))); // no window: nothing
    // Commands without an action still return true and, as the next check shows, do not end the
    // client.
    for (int32_t unknown : {13, -1, 1000})
        EXPECT_TRUE(deliver(Command(unknown))) << unknown;
    EXPECT_FALSE(client->GetDone());
    // Comes after the other commands because the done flag stays set once it is on.
    EXPECT_TRUE(deliver(Command(voClientMsg::kQuit)));
    EXPECT_TRUE(client->GetDone());
    EXPECT_TRUE(deliver(Command(voClientMsg::kDisableRenderScene)));
    EXPECT_TRUE(client->GetDone()) << "never cleared";

    // A generic reference is taken and does nothing.
    EXPECT_TRUE(deliver(new voGenRefMsg(client->GetKey(), voRefMsg::kOnCreate, 0, 0)));
}

TEST_F(ClientRooms, ADisplayScaleChangeReachesThePipelineAndTheGUI) {
    voClient* client = StartWithGarden();
    ASSERT_NE(client->GetPipeline(), nullptr);
    ASSERT_NE(client->GetGameGUIMgr(), nullptr);
    // The direct call makes the return value visible, and the local reference frees the message.
    auto deliver = [client](voMessage* msg) {
        crRef<voMessage> held(msg, crStealRef);
        return client->MsgReceive(msg);
    };
    // The scale alone changes no size.
    const float aspect = client->GetGameGUIMgr()->GetAspectRatio();
    // This form of the message carries no window rectangle, so the pipeline takes the scale and
    // the GUI keeps its aspect ratio.
    EXPECT_TRUE(deliver(new voDisplayScaleChangedMsg(1.5f)));
    EXPECT_EQ(client->GetPipeline()->GetBackingScale(), 1.5f);
    EXPECT_EQ(client->GetGameGUIMgr()->GetAspectRatio(), aspect);

    voDisplayScaleChangedMsg::ClientWindow rect;
    // The rectangle starts away from the origin on purpose: the size is 1700 - 100 = 1600 by 950 -
    // 50 = 900. Using the right and bottom edges as the size would give 1700 / 950 and fail the
    // check.
    rect.fLeft = 100;
    rect.fTop = 50;
    rect.fRight = 100 + 1600;
    rect.fBottom = 50 + 900;
    EXPECT_TRUE(deliver(new voDisplayScaleChangedMsg(2.f, rect)));
    EXPECT_EQ(client->GetPipeline()->GetBackingScale(), 2.f);
    EXPECT_FLOAT_EQ(client->GetGameGUIMgr()->GetAspectRatio(), 1600.f / 900.f);

    // A rectangle without height leaves the aspect ratio alone.
    rect.fBottom = rect.fTop;
    // The height is now 50 - 50 = 0, and a ratio taken from it would divide by zero. The earlier
    // value has to stay.
    EXPECT_TRUE(deliver(new voDisplayScaleChangedMsg(1.f, rect)));
    EXPECT_FLOAT_EQ(client->GetGameGUIMgr()->GetAspectRatio(), 1600.f / 900.f);
}

// A simple modifier that keeps the commands it is sent.
class CallbackOwner : public voSimpleModifier {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* cmd = voAnimCmdMsg::ConvertNoRef(msg)) {
            // Both lists grow by one entry per command, so the same index in each belongs to the
            // same command. A command without callbacks is noted as a null pointer.
            fRemoves.push_back(cmd->Cmd(voAnimCmdMsg::kRemoveCallbacks));
            fCallbacks.push_back(cmd->GetNumCallbacks() ? cmd->GetCallback(0) : nullptr);
            return true;
        }
        return voSimpleModifier::MsgReceive(msg);
    }
    void IApplyDynamic() override {}
    std::vector<bool> fRemoves;
    // Bare pointers that hold no reference, kept for comparing identity. Holding one would spoil
    // the reference count checked at the end of the test.
    std::vector<voMessage*> fCallbacks;
};

TEST_F(ClientRooms, EverySixthEventCallbackIsHandedBackToItsSender) {
    voClient* client = StartWithGarden();
    // The owner needs a key so that a message can name it as sender and the client can address the
    // answer to it. A page of its own keeps it apart from the rooms.
    fMgr->CreatePage(voLocation(0x7E), "Test", "Owners");
    auto* owner = new CallbackOwner;
    voKey ownerKey = fMgr->NewKey("Owner", owner, voLocation(0x7E));
    fListenerKeys.push_back(ownerKey);

    // The returned reference is the only one the test holds, so a count of 1 later means that
    // nobody else kept the message.
    auto callback = [&](const voKey& sender) {
        auto* msg = new voEventCallbackMsg(sender, client->GetKey(), nullptr);
        return crRef<voMessage>(msg, crStealRef);
    };
    // The count is process-wide: the first hand-back starts it afresh.
    for (int i = 0; i < 6 && owner->fRemoves.empty(); ++i) {
        crRef<voMessage> msg = callback(ownerKey);
        client->MsgReceive(msg.Get());
    }
    // Six tries are enough wherever earlier tests left the count: after four earlier callbacks,
    // for example, the second one here would be handed back. The loop stops at that point, with
    // the count at its beginning.
    ASSERT_EQ(owner->fRemoves.size(), 1u);
    owner->fRemoves.clear();
    owner->fCallbacks.clear();

    // Two rounds show that the count starts again after a hand-back. Five callbacks add nothing,
    // so the owner has seen 0 commands and then 1, and the sixth raises that to 1 and then 2.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5; ++i) {
            crRef<voMessage> msg = callback(ownerKey);
            EXPECT_TRUE(client->MsgReceive(msg.Get()));
        }
        EXPECT_EQ(owner->fRemoves.size(), size_t(round));
        crRef<voMessage> sixth = callback(ownerKey);
        EXPECT_TRUE(client->MsgReceive(sixth.Get()));
        ASSERT_EQ(owner->fRemoves.size(), size_t(round + 1));
        EXPECT_TRUE(owner->fRemoves.back());
        // The command carries the sixth callback itself, not one of the five before it.
        EXPECT_EQ(owner->fCallbacks.back(), sixth.Get());
        // The command let go of the callback it carried.
        EXPECT_EQ(sixth->RefCnt(), 1);
    }
}

} // namespace
