// The network client manager's message cases: log-in replies, the age's
// state hook, player pages, clones handed back to their requester, staff
// messages, synchronisation pushes and the end of the client's start-up.
#include "voNetClient/voNetClientMgr.h"

#include "NetClientMgrFixture.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voMessage/voSynchStateMsg.h"
#include "voNetCommon/voNetCommRecords.h"

namespace test {
namespace {

// All three cases run on one manager, and the disabled flag stays set once it is on. The positive
// result must come last, or the two harmless cases would find the flag already set.
TEST_F(NetClientMgrTest, OnlyAPositiveLogInErrorDisablesTheNetwork) {
    struct Case {
        int result;
        bool handled;
        bool disabled;
    };
    for (const Case& c : {Case{-1, true, false}, Case{0, true, false}, Case{5, false, true}}) {
        crRef<voNetCommAuthMsg> auth(new voNetCommAuthMsg, crStealRef);
        auth->result = static_cast<ENetError>(c.result);
        // The return value falls with the error: MsgReceive answers true for -1 and 0, and false
        // for 5, the same result that sets kDisabled.
        EXPECT_EQ(fNet->MsgReceive(auth.Get()), c.handled) << c.result;
        EXPECT_EQ(fNet->GetFlagsBit(voNetClientApp::kDisabled), c.disabled) << c.result;
    }
    // Not playing: the notice makes the client quit.
    EXPECT_EQ(fClient->Count(voClientMsg::Index()), 1u);

    // The reply about the active player follows the same rule: a positive result makes MsgReceive
    // return false.
    crRef<voNetCommActivePlayerMsg> active(new voNetCommActivePlayerMsg, crStealRef);
    active->result = static_cast<ENetError>(5);
    EXPECT_FALSE(fNet->MsgReceive(active.Get()));
}

TEST_F(NetClientMgrTest, TheAgeStateHookIsKeptOnCreateAndClearedOtherwise) {
    voKey hook;
    auto* obj = fMgr->AddLoaded<RecordingReceiver>("AgeSDLHook", &hook);
    // Apart from its last argument, which is 0 here and 1 below, this message equals the next one.
    // It is accepted, yet the object is not kept as the hook.
    crRef<voGenRefMsg> typeless(new voGenRefMsg(fNet->GetKey(), voRefMsg::kOnCreate, 0, 0),
                                crStealRef);
    typeless->SetRef(obj);
    EXPECT_TRUE(fNet->MsgReceive(typeless.Get()));
    EXPECT_FALSE(fNet->GetAgeSDLObjectKey());

    crRef<voGenRefMsg> made(new voGenRefMsg(fNet->GetKey(), voRefMsg::kOnCreate, 0, 1), crStealRef);
    made->SetRef(obj);
    EXPECT_TRUE(fNet->MsgReceive(made.Get()));
    // The message carries the object, while the manager remembers the object's key. It must equal
    // the key that AddLoaded handed out.
    EXPECT_EQ(fNet->GetAgeSDLObjectKey(), hook);
    EXPECT_EQ(NetLogLines("Age SDL hook object created, uoid=").size(), 1u);

    // The same last argument 1, now with kOnDestroy instead of kOnCreate, empties the key again.
    crRef<voGenRefMsg> gone(new voGenRefMsg(fNet->GetKey(), voRefMsg::kOnDestroy, 0, 1),
                            crStealRef);
    gone->SetRef(obj);
    EXPECT_TRUE(fNet->MsgReceive(gone.Get()));
    EXPECT_FALSE(fNet->GetAgeSDLObjectKey());
    EXPECT_EQ(NetLogLines("Age SDL hook object destroyed").size(), 1u);
}

TEST_F(NetClientMgrTest, PlayerPageUnloadsTouchOnlyTheirOwnKey) {
    // Bare keys are enough here, without loaded objects: an unload is decided by comparing keys
    // alone.
    const voKey local = fMgr->AddKey("Local", voSceneObject::Index());
    const voKey remote = fMgr->AddKey("Remote", voSceneObject::Index());
    const voKey stranger = fMgr->AddKey("Stranger", voSceneObject::Index());
    fNet->SetLocalPlayerKey(local);
    fNet->AddRemotePlayerKey(remote);

    auto unload = [&](const voKey& key) {
        crRef<voPlayerPageMsg> page(new voPlayerPageMsg, crStealRef);
        page->fPlayer = key;
        page->fUnload = true;
        EXPECT_TRUE(fNet->MsgReceive(page.Get()));
    };
    // The stranger goes first, while both a local and a remote player are still present, so a
    // handler that dropped either of them for a foreign key would be caught.
    unload(stranger);
    EXPECT_EQ(fNet->GetLocalPlayerKey(), local);
    EXPECT_EQ(fNet->GetNumRemotePlayers(), 1u);
    // Each unload clears only its own kind: the remote player leaves the list and the local key is
    // untouched until its own message comes.
    unload(remote);
    EXPECT_EQ(fNet->GetNumRemotePlayers(), 0u);
    EXPECT_EQ(NetLogLines("Net: Unloading remote player Remote").size(), 1u);
    unload(local);
    EXPECT_FALSE(fNet->GetLocalPlayerKey());
    EXPECT_EQ(NetLogLines("Net: Unloading local player Local").size(), 1u);
}

TEST_F(NetClientMgrTest, PagedInAvatarsTakeTheirConstantGroup) {
    voKey localKey, remoteKey;
    // The scene objects must be loaded this time, since the group and the synch flags are set on
    // the object itself.
    auto* localObj = fMgr->AddLoaded<voSceneObject>("LocalAv", &localKey);
    auto* remoteObj = fMgr->AddLoaded<voSceneObject>("RemoteAv", &remoteKey);

    crRef<voPlayerPageMsg> in(new voPlayerPageMsg, crStealRef);
    in->fPlayer = localKey;
    // This switch makes the avatar the local player's. The other message below leaves it unset and
    // its object ends up in the remote group.
    in->fLocallyOriginated = true;
    EXPECT_TRUE(fNet->MsgReceive(in.Get()));
    EXPECT_EQ(localObj->GetNetGroup(), voNetGroup::kNetGroupLocalPlayer);
    // The synch flags are a bit field, so the one bit is masked out; other bits may be set beside
    // it.
    EXPECT_TRUE(localObj->GetSynchFlags() & voSynchedObject::kAllStateIsVolatile);

    crRef<voPlayerPageMsg> other(new voPlayerPageMsg, crStealRef);
    other->fPlayer = remoteKey;
    other->fClientID = 77; // no such member: only the group changes
    EXPECT_TRUE(fNet->MsgReceive(other.Get()));
    EXPECT_EQ(remoteObj->GetNetGroup(), voNetGroup::kNetGroupRemotePlayer);
}

TEST_F(NetClientMgrTest, ARequestedCloneIsListedOnceAndHandedBackToItsRequester) {
    fNet->Init();
    voKey requester;
    auto* asker = fMgr->AddLoaded<RecordingReceiver>("Requester", &requester);
    voUoid uoid(voLocation(0x00010021, 0), voSceneObject::Index(), "RemoteAvatar");
    // The clone belongs to player 99, the same id that the load messages name as their origin.
    uoid.SetClone(99, 1);
    const voKey clone = fMgr->AddKey(uoid);

    // The second round sends a load for a clone that is already listed. It must not be listed
    // again, but its requester still has to get the message back.
    for (int i = 0; i < 2; ++i) {
        crRef<voLoadAvatarMsg> load(new voLoadAvatarMsg(clone, requester, 0, true, true),
                                    crStealRef);
        load->SetOriginatingPlayerID(99);
        EXPECT_TRUE(fNet->MsgReceive(load.Get()));
        // On its way back the load no longer carries the propagate flag, and the requester is its
        // only receiver.
        EXPECT_FALSE(load->HasBCastFlag(voMessage::kNetPropagate));
        ASSERT_EQ(load->GetNumReceivers(), 1u);
        EXPECT_EQ(load->GetReceiver(0), requester);
    }
    EXPECT_EQ(fNet->GetNumRemotePlayers(), 1u) << "listed once";
    EXPECT_FALSE(fNet->GetLocalPlayerKey());

    // A peer's avatar message naming this client's own player id (0 here)
    // does not take over the local player.
    voUoid claimUoid(voLocation(0x00010021, 0), voSceneObject::Index(), "Claimer");
    claimUoid.SetClone(98, 1);
    const voKey claimer = fMgr->AddKey(claimUoid);
    crRef<voLoadAvatarMsg> claim(new voLoadAvatarMsg(claimer, requester, 0, true, true),
                                 crStealRef);
    claim->SetOriginatingPlayerID(fNet->GetPlayerID());
    // With this flag the claimer is counted as a remote player even though the ids match, which
    // makes two in all: RemoteAvatar and Claimer.
    claim->SetBCastFlag(voMessage::kNetNonLocal);
    EXPECT_TRUE(fNet->MsgReceive(claim.Get()));
    EXPECT_FALSE(fNet->GetLocalPlayerKey());
    EXPECT_EQ(fNet->GetNumRemotePlayers(), 2u);
    // Three loads came back to the asker: two for the same clone and one for the claimer.
    EXPECT_EQ(asker->Count(voLoadAvatarMsg::Index()), 3u) << "every load comes back";

    // A load without a clone key is logged and otherwise ignored. It still counts as handled, so
    // MsgReceive returns true.
    crRef<voLoadCloneMsg> nullClone(new voLoadCloneMsg(voKey(), requester, 0, true), crStealRef);
    EXPECT_TRUE(fNet->MsgReceive(nullClone.Get()));
    EXPECT_EQ(NetLogLines("ILoadClone: got a null clone key").size(), 1u);

    // The last argument false asks for an unload. The clone was only ever a key here and has no
    // loaded object, so there is nothing to unload and only the log line appears.
    crRef<voLoadCloneMsg> gone(new voLoadCloneMsg(clone, requester, 0, false), crStealRef);
    EXPECT_TRUE(fNet->MsgReceive(gone.Get()));
    EXPECT_EQ(NetLogLines("ILoadClone: object RemoteAvatar is already unloaded, ignoring").size(),
              1u);
}

TEST_F(NetClientMgrTest, StaffAndSynchMessagesSetTheirSwitches) {
    crRef<voQSABanLinkingMsg> ban(new voQSABanLinkingMsg, crStealRef);
    ban->fBan = true;
    EXPECT_TRUE(fNet->MsgReceive(ban.Get()));
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kBanLinking));
    // Unlike the ban, the silence is tested both ways: the message carries the wanted state, so
    // sending it again with false takes the flag off.
    crRef<voQSASilencePlayerMsg> silence(new voQSASilencePlayerMsg, crStealRef);
    silence->fSilence = true;
    EXPECT_TRUE(fNet->MsgReceive(silence.Get()));
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kSilencePlayer));
    silence->fSilence = false;
    fNet->MsgReceive(silence.Get());
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kSilencePlayer));

    // The switch is a static of voSynchedObject and so outlives this manager. The value is kept to
    // prove that one push and one pop bring it back.
    const bool before = voSynchedObject::GetSynchDisabled();
    // A push of "enabled" puts false (not disabled) on the stack.
    crRef<voSynchEnableMsg> on(new voSynchEnableMsg(true, true), crStealRef);
    EXPECT_TRUE(fNet->MsgReceive(on.Get()));
    EXPECT_FALSE(voSynchedObject::GetSynchDisabled());
    // The first argument tells push (true) from pop (false). A pop only restores what lay beneath,
    // so each push needs one.
    crRef<voSynchEnableMsg> pop(new voSynchEnableMsg(false, true), crStealRef);
    EXPECT_TRUE(fNet->MsgReceive(pop.Get()));
    EXPECT_EQ(voSynchedObject::GetSynchDisabled(), before);
}

TEST_F(NetClientMgrTest, InitCompleteIntoStartUpLeavesNoActivePlayer) {
    NetCommPlayer player;
    player.playerInt = 5;
    // The list goes in before the active player is chosen, as the record is picked by its id 5.
    // The ASSERT below makes sure that it was active, otherwise the later 0 would prove nothing.
    NetCommSetPlayerList({player});
    NetCommSetActivePlayerRecord(5);
    ASSERT_EQ(NetCommGetPlayer().playerInt, 5u);
    // The start age is a global record, not part of the manager. It has to be named before the
    // message arrives and is emptied at the end of the test for the sake of the others.
    NetCommGetStartupAge().ageDatasetName = "startup";
    crRef<voClientMsg> done(new voClientMsg(voClientMsg::kInitComplete), crStealRef);
    EXPECT_TRUE(fNet->MsgReceive(done.Get()));
    EXPECT_EQ(NetCommGetPlayer().playerInt, 0u);
    // The start age is linked to at once, as a basic link, by a join alone.
    voNetLinkingMgr* linking = voNetLinkingMgr::GetInstance();
    EXPECT_EQ(linking->GetAgeLink()->GetAgeInfo()->GetAgeFilename(), "startup");
    EXPECT_EQ(linking->GetAgeLink()->GetLinkingRules(), voNetCommon::LinkingRules::kBasicLink);
    EXPECT_EQ(linking->GetQueuedOpcodes(), std::vector<int>{2});
    // While linking is disabled nothing is linked.
    voNetLinkingMgr::DestroyInstance();
    // The linking manager was destroyed just before, and its queued join with it. The zero below
    // is therefore the new manager's own count.
    voNetLinkingMgr::GetInstance()->SetEnabled(false);
    crRef<voClientMsg> again(new voClientMsg(voClientMsg::kInitComplete), crStealRef);
    // Disabled linking does not make the message fail; it is handled as before, only without an
    // operation in the queue.
    EXPECT_TRUE(fNet->MsgReceive(again.Get()));
    EXPECT_EQ(voNetLinkingMgr::GetInstance()->GetNumQueuedOps(), 0u);
    NetCommGetStartupAge().ageDatasetName = ST::string();
}

} // namespace
} // namespace test
