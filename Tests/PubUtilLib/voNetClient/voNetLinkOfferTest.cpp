// Carrying out an accepted linking-book offer against the loopback peers:
// the scene input layer registers the offered age's new instance in the
// auth peer's vault (or replaces a volatile one) and the link goes through
// the game peer to the offeree's id; for the personal age the book-sharing
// animation starts instead, its coop message reaching the game peer. The
// network client manager is the process's network application, the player
// "Ann" (id 100) offers to the member of id 30.
#include "voNetClient/voSceneInputInterface.h"

#include "../voVault/VaultAgesFixture.h"
#include "CoreLib/stFormat.h"
#include "support/AvatarDoubles.h"
#include "support/UserData.h"
#include "support/servers/GamePeer.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voCoopCoordinator.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voMessage/voAvCoopMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetClient/voNetTransport.h"
#include "voNetGameLib/voNetCliGame.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "vogDispatch.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace test {
namespace {

using namespace std::chrono_literals;
using Scene = voSceneInputInterface;

// Initialized before main runs, so it takes effect ahead of each test's SetUp. Nothing reads the
// pointer, hence maybe_unused.
[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

// In network byte order as a little-endian machine reads it: the first octet, 0x7F, sits in the
// lowest byte.
constexpr uint32_t kLoopbackHost = 0x0100007F;
// Only the personal-age test adds a transport member with this id; for the others the bare number
// is enough to address the link.
constexpr uint32_t kOfferee = 30;

// Drives the scene input layer from one end and checks it at the other: Command() sends interface
// messages through the dispatcher, the vault fixture shows what got registered, and GameMessages()
// decodes what the game peer was sent. The peers answer only while the test pumps, so results that
// cross the network are awaited with PumpUntil.
class OfferLinkTest : public VaultAgesTest {
protected:
    void SetUp() override {
        // Before the network core starts, so that it starts the game client too.
        NetCliGameInstall();
        VaultAgesTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be asked
        // for here. TearDown still runs after this early return, which is why it tests its
        // pointers for null.
        if (HasFatalFailure())
            return;
        // New instances get their owners' list, where the player is added.
        fStore.SetAgeListsOnInit({voVault::kAgeOwnersFolder, voVault::kCanVisitFolder});
        // The linking manager is a singleton. Dropping it here and again in TearDown keeps the
        // links of one test from reaching the next.
        voNetLinkingMgr::DestroyInstance();
        fNet = new voNetClientMgr;
        fNet->RegisterAs(kNetClientMgr_KEY);

        // Must come before the connect, which is given only the host. TearDown puts the default
        // port back for later tests.
        SetClientPort(fGame.Port());
        NetCliGameStartConnect(kLoopbackHost);
        bool joined = false;
        // Any answer sets the flag, whatever its error code, so the wait below shows that the join
        // was answered, not that it succeeded.
        NetCliGameJoinAgeRequest(1, voUUID(), kPlayer, [&](ENetError) { joined = true; });
        ASSERT_TRUE(PumpUntil([&] { return joined; }));

        fBookKey = fMgr->AddLoaded<RecordingReceiver>("Book")->GetKey();
        fIfaceMgr = new voInputInterfaceMgr;
        fIfaceMgr->Init(); // its fixed key holds it
        // crStealRef takes over the reference the new object starts with; adding another would
        // leave the layer alive after TearDown clears fScene.
        fScene = crRef<Scene>(new Scene, crStealRef);
        fIfaceMgr->IAddInterface(fScene.Get());
    }
    void TearDown() override {
        if (fIfaceMgr)
            fIfaceMgr->Shutdown();
        fScene = nullptr;
        voNetLinkingMgr::DestroyInstance();
        // fNet does not own the manager, so it is shut down only while it is still the registered
        // instance.
        if (fNet && voNetClientMgr::GetInstance() == fNet)
            fNet->Shutdown();
        SetClientPort(kDefaultClientPort);
        VaultAgesTest::TearDown();
    }

    // For kNotifyOfferCompleted, pageID carries the offeree's id; the other commands leave it 0.
    // With remote set, the message is marked as coming from another client. A null sender stands
    // for the book.
    void Command(uint8_t command, const char* ageFile = "Teledahn", uint32_t pageID = 0,
                 bool remote = false, const voKey& sender = voKey()) {
        auto* msg = new voInputIfaceMgrMsg(command, pageID);
        msg->SetSender(sender ? sender : fBookKey);
        msg->SetAgeName("Relto");
        msg->SetAgeFileName(ageFile);
        msg->SetBCastFlag(voMessage::kNetNonLocal, remote);
        msg->SetBCastFlag(voMessage::kNetStartCascade, remote);
        vogDispatch::MsgSend(msg);
    }
    // The book out and put away again; then the offeree's client reports
    // the book taken (as the offerer's own scripts may pass it on).
    void OfferAndComplete(const char* ageFile) {
        // The order matters: the completion counts only after an offer was made, as the forged
        // completion in the first test shows.
        Command(voInputIfaceMgrMsg::kSetOfferBookMode, ageFile);
        Command(voInputIfaceMgrMsg::kClearOfferBookMode, ageFile);
        Command(voInputIfaceMgrMsg::kNotifyOfferCompleted, ageFile, kOfferee);
    }

    // The game messages of that class the game peer received, decoded;
    // directed ones with their receivers.
    struct Received {
        crRef<voCreatable> msg;
        std::vector<uint32_t> receivers;
    };
    // Unwraps two layers: the recorded bytes hold a network message, whose stream holds the game
    // message itself. Each call decodes the peer's whole record again, oldest first, so an index
    // stays valid as more messages arrive.
    std::vector<Received> GameMessages(uint16_t classIndex) const {
        std::vector<Received> out;
        for (const GamePeer::NetMsg& m : fGame.NetMessages()) {
            if (m.classIndex != voNetMsgGameMessageDirected::Index() &&
                m.classIndex != voNetMsgGameMessage::Index())
                continue;
            // The object must be of the class that was recorded, since a directed message also
            // carries a receiver list that the plain one does not read.
            crRef<voNetMsgGameMessage> net(m.classIndex == voNetMsgGameMessage::Index()
                                               ? new voNetMsgGameMessage
                                               : new voNetMsgGameMessageDirected,
                                           crStealRef);
            crReadOnlyStream outer(static_cast<int>(m.bytes.size()),
                                   reinterpret_cast<const uint8_t*>(m.bytes.data()));
            // Zero bytes read means the message could not be decoded; it is skipped, as is a body
            // of another class below.
            if (net->PeekBuffer(&outer) == 0)
                continue;
            const voNetMsgStreamHelper* inner = net->StreamInfo();
            crReadOnlyStream body(static_cast<int>(inner->GetStreamBufLen()),
                                  inner->GetStreamBuf());
            crRef<voCreatable> sent(crgResMgr::ResMgr()->ReadCreatable(&body), crStealRef);
            if (!sent || sent->ClassIndex() != classIndex)
                continue;
            Received r{sent, {}};
            // The conversion gives null for an undirected message, which leaves the receivers
            // empty. A link directed to the offeree yields {30}.
            if (auto* directed = voNetMsgGameMessageDirected::ConvertNoRef(net.Get()))
                for (size_t i = 0; i < directed->Receivers()->GetNumReceivers(); ++i)
                    r.receivers.push_back(directed->Receivers()->GetReceiverPlayerID(i));
            out.push_back(r);
        }
        return out;
    }
    std::vector<Received> Links() const { return GameMessages(voLinkToAgeMsg::Index()); }
    // Waits for at least count links, so a test that wants exactly one must still compare the size
    // afterwards.
    bool WaitForLinks(size_t count) const {
        return PumpUntil([&] { return Links().size() >= count; });
    }

    // The owned link of that age in the client's vault, filled in.
    static bool Owned(const char* file, voAgeLinkStruct* link) {
        // Only the file name is set, so the search matches on that alone, whatever the instance.
        voAgeInfoStruct info;
        info.SetAgeFilename(file);
        return VaultGetOwnedAgeLink(&info, link);
    }

    GamePeer fGame;
    voNetClientMgr* fNet = nullptr; // owned by its fixed key
    voInputInterfaceMgr* fIfaceMgr = nullptr;
    crRef<Scene> fScene;
    voKey fBookKey;
};

TEST_F(OfferLinkTest, ANewInstanceIsRegisteredAndTheLinkReachesTheOffereeThroughTheGameServer) {
    Player();
    // A completion forged by another client while no offer was accepted
    // registers nothing and links nobody.
    const voKey stranger = fMgr->AddLoaded<RecordingReceiver>("Stranger")->GetKey();
    // Differs from a real completion in three ways: no offer came before it, it is flagged as
    // remote, and its sender is not the book.
    Command(voInputIfaceMgrMsg::kNotifyOfferCompleted, "Teledahn", kOfferee, true, stranger);
    // Something that must not happen cannot be waited for, so the peers get a fixed time in which
    // a wrong link would show up.
    PumpFor(200ms);
    EXPECT_TRUE(fNotices.empty());
    EXPECT_TRUE(Links().empty());

    OfferAndComplete("Teledahn");
    voAgeLinkStruct owned;
    // Nothing is pumped between the offer and this check, so the registration has to be complete
    // when the command returns. The auth peer's copy is awaited separately below.
    ASSERT_TRUE(Owned("Teledahn", &owned));
    // Points into owned, which must stay in scope for the comparisons with both links.
    const voAgeInfoStruct* info = owned.GetAgeInfo();
    EXPECT_EQ(info->GetAgeInstanceName(), "Relto");
    EXPECT_EQ(info->GetAgeUserDefinedName(), "Ann's");
    EXPECT_TRUE(info->GetAgeInstanceGuid().IsSet());
    ASSERT_FALSE(fNotices.empty());
    EXPECT_EQ(fNotices.back().type, voVaultNotifyMsg::kRegisteredOwnedAge);
    const auto linkId = uint32_t(fNotices.back().linkId);
    EXPECT_TRUE(PumpUntil([&] { return StoreHasRef(kOwnFolder, linkId); }))
        << "in the auth server's vault";

    ASSERT_TRUE(WaitForLinks(1));
    const std::vector<Received> links = Links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].receivers, std::vector<uint32_t>{kOfferee});
    // Borrowed from the message that links holds, so the vector is kept in a local while the
    // pointer is used.
    const auto* link = voLinkToAgeMsg::ConvertNoRef(links[0].msg.Get())->GetAgeLink();
    EXPECT_EQ(link->GetAgeInfo()->GetAgeFilename(), "Teledahn");
    EXPECT_EQ(link->GetAgeInfo()->GetAgeInstanceGuid(), info->GetAgeInstanceGuid());
    EXPECT_EQ(link->GetAgeInfo()->GetAgeUserDefinedName(), "Ann's");
    EXPECT_EQ(link->GetAgeInfo()->GetAgeDescription(), "Ann's Relto");
    EXPECT_EQ(link->GetLinkingRules(), voNetCommon::LinkingRules::kBasicLink);
    EXPECT_EQ(fScene->GetBookMode(), Scene::kNotOffering);
    EXPECT_FALSE(fScene->IsLinkPending());

    // Owned now, and not volatile: the next offer links the same instance
    // without registering again.
    const size_t notices = fNotices.size();
    OfferAndComplete("Teledahn");
    ASSERT_TRUE(WaitForLinks(2));
    // Index 1 is the second offer's link, as the list still begins with the first. The temporary
    // vector lives until the whole comparison has been evaluated.
    EXPECT_EQ(voLinkToAgeMsg::ConvertNoRef(Links()[1].msg.Get())
                  ->GetAgeLink()
                  ->GetAgeInfo()
                  ->GetAgeInstanceGuid(),
              info->GetAgeInstanceGuid());
    EXPECT_EQ(fNotices.size(), notices);
}

TEST_F(OfferLinkTest, AVolatileOwnedInstanceIsReplacedByANewOne) {
    Player();
    // A fixed id, so that the replacement can be told from the instance registered here.
    const voUUID old("55555555-5555-4555-8555-555555555555");
    voAgeLinkStruct reg;
    Describe(reg.GetAgeInfo(), "Teledahn", old);
    reg.GetAgeInfo()->SetAgeInstanceName("Relto");
    ASSERT_TRUE(VaultRegisterOwnedAgeAndWait(&reg));
    // Taken now, because the offer below adds a notice of its own and back() then means the new
    // link.
    const uint32_t oldLink = uint32_t(fNotices.back().linkId);
    crRef<RelVaultNode> node = VaultGetOwnedAgeLink(reg.GetAgeInfo());
    ASSERT_TRUE(node);
    // The one difference from the second offer of the previous test, where the owned instance was
    // linked again.
    VaultAgeLinkNode(node.Get()).SetVolatile(1);

    OfferAndComplete("Teledahn");
    voAgeLinkStruct owned;
    ASSERT_TRUE(Owned("Teledahn", &owned));
    const voUUID fresh = owned.GetAgeInfo()->GetAgeInstanceGuid();
    EXPECT_TRUE(fresh.IsSet());
    EXPECT_NE(fresh, old);
    EXPECT_TRUE(PumpUntil([&] { return !StoreHasRef(kOwnFolder, oldLink); }))
        << "the old instance left the player's folder";
    const auto freshLink = uint32_t(fNotices.back().linkId);
    EXPECT_TRUE(PumpUntil([&] { return StoreHasRef(kOwnFolder, freshLink); }));

    ASSERT_TRUE(WaitForLinks(1));
    const std::vector<Received> links = Links();
    const auto* link = voLinkToAgeMsg::ConvertNoRef(links[0].msg.Get())->GetAgeLink();
    EXPECT_EQ(link->GetAgeInfo()->GetAgeInstanceGuid(), fresh);
    EXPECT_EQ(links[0].receivers, std::vector<uint32_t>{kOfferee});
}

TEST_F(OfferLinkTest, AFailedRegistrationAbandonsTheLinkSilently) {
    // The offer itself runs as usual; only the registration has no place to go.
    Player(false); // no folder of owned ages: the server cannot record one
    Command(voInputIfaceMgrMsg::kSetOfferBookMode);
    Command(voInputIfaceMgrMsg::kClearOfferBookMode);
    Command(voInputIfaceMgrMsg::kNotifyOfferCompleted, "Teledahn", kOfferee);
    PumpFor(200ms);
    EXPECT_TRUE(Links().empty());
    EXPECT_EQ(fScene->GetBookMode(), Scene::kNotOffering);
    // The stored id shows that the completion was acted on, so the missing link is due to the
    // registration and not to an ignored command.
    EXPECT_EQ(fScene->GetOffereeID(), kOfferee);
    voAgeLinkStruct owned;
    EXPECT_FALSE(Owned("Teledahn", &owned));
}

TEST_F(OfferLinkTest, ThePersonalAgeStartsTheBookSharingAnimation) {
    Player();
    // Both avatars, known to the avatar manager; the offeree a member.
    TestAvatarMgr avatars;
    const voKey host = fMgr->AddLoaded<voSceneObject>("Ann")->GetKey();
    const voKey guest = fMgr->AddLoaded<voSceneObject>("Bob")->GetKey();
    TestAvatar hostAv, guestAv;
    hostAv.fObject = host;
    guestAv.fObject = guest;
    avatars.fAvatars = {&hostAv, &guestAv};
    fNet->SetLocalPlayerKey(host);
    // The member ties id 30 to Bob's avatar; nothing else in this test connects the two.
    auto* member = new voNetTransportMember(fNet);
    member->SetPlayerID(kOfferee);
    member->SetPlayerName("Bob");
    member->SetAvatarKey(guest);
    fNet->GetTransport().AddMember(member);

    OfferAndComplete("Personal");
    // Unlike the other ages, which are back at kNotOffering by now, the personal age stays pending
    // while the animation runs.
    EXPECT_EQ(fScene->GetBookMode(), Scene::kOfferLinkPending);
    EXPECT_TRUE(fScene->IsLinkPending());
    voAgeLinkStruct owned;
    ASSERT_TRUE(Owned("Personal", &owned)) << "a new instance, registered";

    // The start reaches every client through the game server.
    ASSERT_TRUE(PumpUntil([&] { return !GameMessages(voAvCoopMsg::Index()).empty(); }));
    // Checked only after the start message has arrived, so a link sent ahead of it would already
    // be on record.
    EXPECT_TRUE(Links().empty()) << "the link travels inside the animation";
    const std::vector<Received> starts = GameMessages(voAvCoopMsg::Index());
    auto* start = voAvCoopMsg::ConvertNoRef(starts[0].msg.Get());
    EXPECT_EQ(start->fCommand, voAvCoopMsg::kStartNew);
    EXPECT_EQ(start->fInitiatorID, kPlayer);
    EXPECT_EQ(start->GetSender(), host);
    auto* coord = start->GetCoordinator();
    ASSERT_NE(coord, nullptr);
    EXPECT_EQ(coord->GetHostKey(), host);
    EXPECT_EQ(coord->GetGuestKey(), guest);
    EXPECT_EQ(coord->GetSynchBone(), "Convergence");
    EXPECT_EQ(coord->GetHostOfferStage(), 1u);
    EXPECT_EQ(coord->GetGuestAcceptStage(), 1u);
    EXPECT_TRUE(coord->GetAutoStartGuest());
    // One serial identifies the whole exchange: the message, the coordinator and, further down,
    // both brains must carry the same value.
    EXPECT_EQ(coord->GetInitiatorSerial(), start->fInitiatorSerial);

    const auto stages = [](const voAvBrainCoop* brain) {
        std::vector<std::string> names;
        // The brain is tested first, so a null one gives an empty list instead of a crash.
        for (size_t i = 0; brain && i < brain->GetNumStages(); ++i)
            names.push_back(brain->GetStage(i)->GetAnimName().c_str());
        return names;
    };
    const voAvBrainCoop* hostBrain = coord->GetHostBrain();
    const voAvBrainCoop* guestBrain = coord->GetGuestBrain();
    ASSERT_NE(hostBrain, nullptr);
    ASSERT_NE(guestBrain, nullptr);
    EXPECT_EQ(stages(hostBrain),
              (std::vector<std::string>{"BookOffer", "BookOfferIdle", "BookOfferFinish"}));
    EXPECT_EQ(stages(guestBrain), (std::vector<std::string>{"BookAccept", "BookAcceptIdle"}));
    EXPECT_EQ(hostBrain->GetGuestKey(), guest);
    EXPECT_EQ(guestBrain->GetHostKey(), host);
    for (const voAvBrainCoop* brain : {hostBrain, guestBrain}) {
        EXPECT_EQ(brain->GetInitiatorID(), kPlayer);
        EXPECT_EQ(brain->GetInitiatorSerial(), start->fInitiatorSerial);
        EXPECT_EQ(brain->GetFadeIn(), 3.f);
        EXPECT_EQ(brain->GetMoveMode(), voAvBrainGeneric::kMoveRelative);
        // Its notifications come back to the input layers.
        const auto& to = brain->GetRecipients();
        EXPECT_NE(std::find(to.begin(), to.end(), fIfaceMgr->GetKey()), to.end());
    }
    // Stage 1 is BookOfferIdle, the middle one of the host's three. It does not advance by itself,
    // so the host stays in it until something else moves the brain on.
    const voAnimStage* idle = hostBrain->GetStage(1);
    EXPECT_EQ(idle->GetNumLoops(), -1);
    EXPECT_EQ(idle->GetAdvanceType(), voAnimStage::kAdvanceNone);
    EXPECT_EQ(idle->GetNotify(), voAnimStage::kNotifyEnter);
    EXPECT_EQ(hostBrain->GetStage(0)->GetNotify(), voAnimStage::kNotifyAdvance);

    // The guest's accept message is the link, for the offeree's manager.
    auto* link = voLinkToAgeMsg::ConvertNoRef(coord->GetGuestAcceptMsg());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetAgeLink()->GetAgeInfo()->GetAgeInstanceGuid(),
              owned.GetAgeInfo()->GetAgeInstanceGuid());

    // The coordinator here is registered beside the host, named from both
    // avatars and its number.
    bool named = false;
    // The number is not known here, so each is tried until a key is found. In ST::format, {3} is a
    // minimum width and not an argument index, so shorter numbers are padded to three characters.
    for (uint32_t n = 0; n <= 999 && !named; ++n)
        named = bool(fMgr->FindKey(voUoid(host->GetUoid().GetLocation(), voCoopCoordinator::Index(),
                                          ST::format("{}{}{3}", "Ann", "Bob", n))));
    EXPECT_TRUE(named);
    // Clears the key of the host avatar before the fixture is taken down.
    fNet->SetLocalPlayerKey(voKey());
}

} // namespace
} // namespace test
