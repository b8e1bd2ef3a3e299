// The co-op coordinator's checked record and the starts whose record is refused.
#include "voAvatar/voCoopCoordinator.h"

#include "CoopFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace cooptest;

// ---- Record ---------------------------------------------------------------------

class CoopRecordTest : public CoopTest {
protected:
    std::vector<uint8_t> Bytes(voCreatable* obj) {
        crRAMStream s;
        fMgr->WriteCreatable(&s, obj);
        return test::StreamBytes(s);
    }
    crRef<voCoopCoordinator> Read(const std::vector<uint8_t>& bytes) {
        crRAMStream s;
        test::Fill(s, bytes);
        crRef<voCoopCoordinator> c(new voCoopCoordinator, crStealRef);
        c->Read(&s, fMgr);
        return c;
    }
};

// Offer stage 3 and accept stage 5 read back, with the host brain's
// identity; the state flags start clear and a read coordinator has no key.
TEST_F(CoopRecordTest, RoundTripsWithTheHostBrainsIdentity) {
    crRef<voAvBrainCoop> host(HostBrain(), crStealRef);
    crRef<voAvBrainCoop> guest(GuestBrain(), crStealRef);
    crRef<voMessage> accept(LinkMsg(), crStealRef);
    crRef<voCoopCoordinator> written(new voCoopCoordinator(fHostSo->GetKey(), fGuestSo->GetKey(),
                                                           host.Get(), guest.Get(), "Hand", 3, 5,
                                                           accept.Get(), true),
                                     crStealRef);
    const auto expected = scenetest::Rec(fMgr)
                              .Key(fHostSo->GetKey())
                              .Key(fGuestSo->GetKey())
                              .Raw(Bytes(host.Get()))
                              .Raw(Bytes(guest.Get()))
                              .U8(3)
                              .U8(5)
                              .U8(1)
                              .Raw(Bytes(accept.Get()))
                              .Safe("Hand")
                              .U8(1)
                              .Get();
    crRAMStream out;
    written->Write(&out, fMgr);
    EXPECT_EQ(test::Hex(test::StreamBytes(out)), test::Hex(expected));

    crRef<voCoopCoordinator> read = Read(expected);
    EXPECT_FALSE(read->GetKey());
    EXPECT_EQ(read->GetHostOfferStage(), 3u);
    EXPECT_EQ(read->GetGuestAcceptStage(), 5u);
    EXPECT_EQ(read->GetInitiatorID(), kID);
    EXPECT_EQ(read->GetInitiatorSerial(), kSerial);
    EXPECT_EQ(read->GetHostKey(), fHostSo->GetKey());
    EXPECT_EQ(read->GetGuestKey(), fGuestSo->GetKey());
    EXPECT_EQ(read->GetSynchBone(), "Hand");
    EXPECT_TRUE(read->GetAutoStartGuest());
    EXPECT_TRUE(read->IsActiveForReal());
    EXPECT_FALSE(read->GetGuestAccepted());
    EXPECT_FALSE(read->GetGuestLinked());
    ASSERT_NE(read->GetGuestBrain(), nullptr);
    EXPECT_EQ(read->GetGuestBrain()->GetNumStages(), 2u);
    crRAMStream again;
    read->Write(&again, fMgr);
    EXPECT_EQ(test::Hex(test::StreamBytes(again)), test::Hex(expected));
    written->SetKey(voKey());
}

// A record without a host coop brain (none, or another brain) is refused
// whole, as is every record cut short after the brains; a guest brain of
// another class reads as none.
TEST_F(CoopRecordTest, RefusesRecordsWithoutAHostCoopBrain) {
    crRef<voAvBrainCoop> coop(HostBrain(), crStealRef);
    crRef<voAvBrainGeneric> generic(
        new G({new S("A", 0)}, nullptr, nullptr, voKey(), 0, 0.f, 0.f, G::kMoveStandstill),
        crStealRef);
    auto record = [&](voCreatable* hostBrain, voCreatable* guestBrain) {
        scenetest::Rec rec(fMgr);
        rec.Key(fHostSo->GetKey()).Key(fGuestSo->GetKey());
        rec.Raw(hostBrain ? Bytes(hostBrain) : Bytes(nullptr));
        rec.Raw(guestBrain ? Bytes(guestBrain) : Bytes(nullptr));
        rec.U8(1).U8(2).U8(0).Safe("Hand").U8(0);
        return rec.Get();
    };
    for (voCreatable* hostBrain :
         {static_cast<voCreatable*>(nullptr), static_cast<voCreatable*>(generic.Get())}) {
        const size_t refusals = test::RefusalLines().size();
        crRef<voCoopCoordinator> read = Read(record(hostBrain, coop.Get()));
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        EXPECT_EQ(read->GetHostBrain(), nullptr);
        EXPECT_EQ(read->GetGuestBrain(), nullptr);
        EXPECT_FALSE(read->GetHostKey());
    }
    {
        crRef<voCoopCoordinator> read = Read(record(coop.Get(), generic.Get()));
        EXPECT_NE(read->GetHostBrain(), nullptr);
        EXPECT_EQ(read->GetGuestBrain(), nullptr);
    }
    const auto good = record(coop.Get(), coop.Get());
    const size_t tail = 3 + 2 + 4 + 1; // stages, message byte, bone, auto start
    for (size_t len = good.size() - tail; len < good.size(); ++len) {
        SCOPED_TRACE(len);
        const size_t refusals = test::RefusalLines().size();
        crRef<voCoopCoordinator> read =
            Read(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(len)));
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        EXPECT_EQ(read->GetHostBrain(), nullptr);
    }
}

// A start whose coordinator record was refused is dropped: the manager
// keeps what it runs, and the refused coordinator goes with the message.
TEST_F(CoopRecordTest, ARefusedCoordinatorIsNeverStarted) {
    auto running = Coordinator(true);
    Start(running.Get());
    const std::vector<uint8_t> coordinator = scenetest::Rec(fMgr)
                                                 .U16(voCoopCoordinator::Index())
                                                 .Key(fHostSo->GetKey())
                                                 .Key(fGuestSo->GetKey())
                                                 .Raw(Bytes(nullptr))
                                                 .Raw(Bytes(nullptr))
                                                 .U8(1)
                                                 .U8(1)
                                                 .U8(0)
                                                 .Safe("Hand")
                                                 .U8(1)
                                                 .Get();
    const auto bytes = scenetest::Rec(fMgr)
                           .Base()
                           .U8(1)
                           .Raw(coordinator)
                           .U32(kID + 1)
                           .U16(kSerial)
                           .U16(voAvCoopMsg::kStartNew)
                           .Get();
    crRAMStream s;
    test::Fill(s, bytes);
    crRef<voAvCoopMsg> msg(new voAvCoopMsg, crStealRef);
    const size_t refusals = test::RefusalLines().size();
    msg->Read(&s, fMgr);
    EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
    ASSERT_NE(msg->GetCoordinator(), nullptr);
    EXPECT_FALSE(fAvatarMgr->MsgReceive(msg.Get()));
    EXPECT_EQ(fAvatarMgr->NumCoops(), 1u);
    EXPECT_TRUE(running->GetKey()->ObjectIsLoaded());
    EXPECT_TRUE(Notify(fHostSo, 1, proEventData::kEnterStage));
}

// The guest's client sends the guest-accept message as it stands, so a
// coordinator from another client may carry only the book-sharing link:
// one with any other message is refused whole, with one line, as is one
// whose bone name is not UTF-8 (never an escaping exception).
TEST_F(CoopRecordTest, RefusesAnyGuestAcceptMessageButTheLink) {
    crRef<voAvBrainCoop> host(HostBrain(), crStealRef);
    crRef<voAvBrainCoop> guest(GuestBrain(), crStealRef);
    auto record = [&](voCreatable* accept, const std::vector<uint8_t>& bone) {
        return scenetest::Rec(fMgr)
            .Key(fHostSo->GetKey())
            .Key(fGuestSo->GetKey())
            .Raw(Bytes(host.Get()))
            .Raw(Bytes(guest.Get()))
            .U8(1)
            .U8(1)
            .U8(1)
            .Raw(Bytes(accept))
            .Raw(bone)
            .U8(1)
            .Get();
    };
    const std::vector<uint8_t> hand = scenetest::Rec(fMgr).Safe("Hand").Get();
    // A safe string that reads as 0x7F 0xC0: a lead byte with nothing after.
    const std::vector<uint8_t> badBone{0x02, 0xF0, 0x80, 0x3F};
    crRef<voMessage> link(LinkMsg(), crStealRef);
    crRef<voMessage> timer(new voTimerCallbackMsg(fAccepted->GetKey(), 9), crStealRef);
    crRef<voMessage> trigger(new voTriggerMsg, crStealRef);
    struct Case {
        const char* name;
        voCreatable* accept;
        const std::vector<uint8_t>& bone;
        bool kept;
    };
    const Case cases[] = {
        {"link", link.Get(), hand, true},
        {"timer callback", timer.Get(), hand, false},
        {"trigger", trigger.Get(), hand, false},
        {"bone not UTF-8", link.Get(), badBone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t refusals = test::RefusalLines().size();
        crRef<voCoopCoordinator> read;
        EXPECT_NO_THROW(read = Read(record(c.accept, c.bone)));
        EXPECT_EQ(test::RefusalLines().size(), refusals + (c.kept ? 0u : 1u));
        EXPECT_EQ(read->IsActiveForReal(), c.kept);
        EXPECT_EQ(read->GetHostBrain() != nullptr, c.kept);
    }
}

} // namespace
