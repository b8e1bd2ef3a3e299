// One cooperation played by two clients in one process, through the network double.
#include "voAvatar/voCoopCoordinator.h"

#include "CoopFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace cooptest;

// ---- Two clients ----------------------------------------------------------------

// Reads what the other client sent: the keys of its avatars, its avatar
// manager and its receivers name this client's own (keys of nothing here,
// such as the other client's coordinator, read as none).
class ClientReader : public test::TestResMgr {
public:
    voKey ReadKey(crStream* stream) override {
        const voKey key = crgResMgr::ResMgr()->ReadKey(stream);
        const auto it = fMap.find(key);
        return it != fMap.end() ? it->second : voKey();
    }
    std::map<voKey, voKey> fMap;
};

// Two clients in one process: client A (the host's player, the one that
// starts) runs on the fixture's avatars and its avatar manager; client B
// (the guest's player) on avatars of its own and a second manager. What one
// client hands the network double is written with the engine's writer and
// read by the other with its keys.
class TwoClientCoopTest : public CoopTest {
protected:
    void SetUp() override {
        CoopTest::SetUp();
        fHostB = AddArmature<SpyArmature>("HostB", &fHostSoB);
        fGuestB = AddArmature<SpyArmature>("GuestB", &fGuestSoB);
        fHostB->PushBrain(new TestBrain("hostBaseB", nullptr));
        fGuestB->PushBrain(new TestBrain("guestBaseB", nullptr));
        AddChannelMod(MakeObject("HostBHand", fHostSoB), "Hand");
        fAcceptedB = fMgr->AddLoaded<test::RecordingReceiver>("AcceptedB");
        fMgrB = fMgr->AddLoaded<voAvatarMgr>("AvatarMgrB");
        const std::pair<voKey, voKey> same[] = {{fHostSo->GetKey(), fHostSoB->GetKey()},
                                                {fGuestSo->GetKey(), fGuestSoB->GetKey()},
                                                {fAvatarMgr->GetKey(), fMgrB->GetKey()},
                                                {fAccepted->GetKey(), fAcceptedB->GetKey()}};
        fToA = crRef<ClientReader>(new ClientReader, crStealRef);
        fToB = crRef<ClientReader>(new ClientReader, crStealRef);
        for (const auto& [a, b] : same) {
            fToB->fMap[a] = b;
            fToA->fMap[b] = a;
        }
        fApp->fOnGameMessage = [this](voMessage* msg) {
            crRAMStream s;
            fMgr->WriteCreatable(&s, msg);
            (fActingAsB ? fInboxA : fInboxB).push_back(test::StreamBytes(s));
            if (auto* coop = voAvCoopMsg::ConvertNoRef(msg))
                (fActingAsB ? fNetFromB : fNetFromA).push_back(coop->fCommand);
        };
        ActAs(false);
    }
    void TearDown() override {
        fCoordB = nullptr;
        fToA = fToB = nullptr;
        CoopTest::TearDown();
    }

    // Client A's local player is the host, client B's the guest.
    void ActAs(bool clientB) {
        fActingAsB = clientB;
        fApp->fLocalPlayer = clientB ? fGuestSoB->GetKey() : fHostSo->GetKey();
    }
    // Hands a client what the network brought it: each message goes to that
    // client's avatar manager, as its network layer delivers coop traffic.
    void DeliverInbox(bool clientB) {
        ActAs(clientB);
        std::vector<std::vector<uint8_t>> inbox;
        inbox.swap(clientB ? fInboxB : fInboxA);
        for (const auto& bytes : inbox) {
            crRAMStream s;
            test::Fill(s, bytes);
            crRef<voCreatable> cre((clientB ? fToB : fToA)->ReadCreatable(&s), crStealRef);
            auto* msg = voMessage::ConvertNoRef(cre.Get());
            ASSERT_NE(msg, nullptr);
            auto* coop = voAvCoopMsg::ConvertNoRef(msg);
            if (clientB && coop && coop->fCommand == voAvCoopMsg::kStartNew)
                fCoordB = coop->GetCoordinator();
            (clientB ? fMgrB : fAvatarMgr)->MsgReceive(msg);
            Drain();
        }
    }
    // One frame for both clients' avatars.
    void StepBoth(voArmatureMod* a, voArmatureMod* b) {
        const float seconds = 0.1f;
        const double now = fClock.Advance(seconds);
        for (auto [arm, clientB] : {std::pair{a, false}, std::pair{b, true}}) {
            ActAs(clientB);
            if (!arm->GetCurrentBrain()->Apply(now, seconds))
                arm->PopAndRetireBrain();
            Drain();
        }
    }

    struct State {
        bool accepted, linked, active;
        int32_t hostStage, guestStage;
        bool operator==(const State&) const = default;
    };
    static State StateOf(const voCoopCoordinator* c, voArmatureMod* host, voArmatureMod* guest) {
        auto* hostBrain = voAvBrainCoop::ConvertNoRef(host->GetCurrentBrain());
        auto* guestBrain = voAvBrainCoop::ConvertNoRef(guest->GetCurrentBrain());
        return {c->GetGuestAccepted(), c->GetGuestLinked(), c->IsActiveForReal(),
                hostBrain ? hostBrain->GetCurStageNum() : -1,
                guestBrain ? guestBrain->GetCurStageNum() : -1};
    }

    SpyArmature* fHostB = nullptr;
    SpyArmature* fGuestB = nullptr;
    voSceneObject* fHostSoB = nullptr;
    voSceneObject* fGuestSoB = nullptr;
    test::RecordingReceiver* fAcceptedB = nullptr;
    voAvatarMgr* fMgrB = nullptr;
    crRef<ClientReader> fToA, fToB;
    bool fActingAsB = false;
    std::vector<std::vector<uint8_t>> fInboxA, fInboxB;
    std::vector<voAvCoopMsg::Command> fNetFromA, fNetFromB;
    crRef<voCoopCoordinator> fCoordB; // client B's, owned by its manager
};

TEST_F(TwoClientCoopTest, BothClientsEndInTheSameState) {
    // Client A starts the cooperation and sends it to everybody.
    crRef<voAvBrainCoop> hostBrain(HostBrain(), crStealRef);
    crRef<voAvBrainCoop> guestBrain(GuestBrain(), crStealRef);
    crRef<voMessage> accept(LinkMsg(), crStealRef);
    crRef<voCoopCoordinator> coordA(new voCoopCoordinator(fHostSo->GetKey(), fGuestSo->GetKey(),
                                                          hostBrain.Get(), guestBrain.Get(), "Hand",
                                                          1, 1, accept.Get(), true),
                                    crStealRef);
    {
        auto* start = new voAvCoopMsg(voAvCoopMsg::kStartNew, kID, kSerial);
        start->SetCoordinator(coordA.Get());
        start->SetBCastFlag(voMessage::kNetPropagate);
        start->Send();
        Drain();
    }
    DeliverInbox(true);
    ASSERT_TRUE(fCoordB);
    EXPECT_EQ(fMgrB->NumCoops(), 1u);
    EXPECT_EQ(fCoordB->GetHostKey(), fHostSoB->GetKey());
    EXPECT_EQ(fCoordB->GetInitiatorID(), kID);
    EXPECT_EQ(fHostB->fPushed.size(), 1u);

    // Both hosts play to their offer stage; each client starts its guest.
    for (int i = 0; i < 40 && !(coordA->GetGuestAccepted() && fCoordB->GetGuestAccepted()); ++i)
        StepBoth(fHost, fHostB);
    ASSERT_TRUE(coordA->GetGuestAccepted());
    ASSERT_TRUE(fCoordB->GetGuestAccepted());
    EXPECT_EQ(fGuest->fSeeks.size(), 1u);
    EXPECT_EQ(fGuestB->fSeeks.size(), 1u);

    // The starting client hears the end of the guest's seek and tells
    // everybody.
    ActAs(false);
    Deliver(new voAvTaskSeekDoneMsg(fGuestSo->GetKey(), coordA->GetKey(), false), voKey());
    DeliverInbox(true);
    DeliverInbox(false);
    EXPECT_EQ(fGuest->fPushed.size(), 1u);
    EXPECT_EQ(fGuestB->fPushed.size(), 1u);

    // Both guests play to their accept stage.
    for (int i = 0; i < 40 && !(coordA->GetGuestLinked() && fCoordB->GetGuestLinked()); ++i)
        StepBoth(fGuest, fGuestB);
    StepBoth(fHost, fHostB);
    DeliverInbox(true);
    DeliverInbox(false);

    const State a = StateOf(coordA.Get(), fHost, fGuest);
    const State b = StateOf(fCoordB.Get(), fHostB, fGuestB);
    EXPECT_EQ(a, (State{true, true, false, 2, 1}));
    EXPECT_EQ(a, b);
    // The guest-accept message went out once, on the guest's client.
    EXPECT_EQ(fAccepted->fReceived.size(), 0u);
    EXPECT_EQ(fAcceptedB->fReceived.size(), 1u);
    EXPECT_EQ(fNetFromA, (std::vector<voAvCoopMsg::Command>{voAvCoopMsg::kStartNew,
                                                            voAvCoopMsg::kGuestSeeked}));
    EXPECT_TRUE(fNetFromB.empty());
}

} // namespace
