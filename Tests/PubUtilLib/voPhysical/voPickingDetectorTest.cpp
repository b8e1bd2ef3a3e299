/*
 * Feeds picked messages to a voPickingDetector and checks what its receivers log. Pick sends
 * through the region object, which passes the message on to the linked detector, while other tests
 * call MsgReceive directly because they need its return value. The later tests follow the optional
 * remote modifier: it is consulted after the activators, its pointer follows the reference in the
 * detector's record, and a detector that names itself or forms a ring with another must still
 * return.
 */
#include "DetectorTestSupport.h"

#include "vnMessage/voRefMsg.h"
#include "voMessage/voTriggerMsg.h"

#include <gtest/gtest.h>

using namespace dettest;

namespace {

// A remote modifier that notes the messages it is given, and how many
// activator messages had gone out by then, and answers fAnswer.
class RemoteMod : public voCollisionDetector {
public:
    RemoteMod(std::vector<Got>* log, bool answer) : fLog(log), fAnswer(answer) {}
    bool MsgReceive(voMessage* msg) override {
        fSeen.push_back(msg->ClassName());
        // The size of the shared activator log at this moment shows whether the detector notified
        // its receivers before or after asking the remote.
        fActivatorsBefore.push_back(fLog->size());
        return fAnswer;
    }
    std::vector<Got>* fLog;
    bool fAnswer;
    std::vector<std::string> fSeen;
    std::vector<size_t> fActivatorsBefore;
};

class PickingDetectorTest : public DetectorFixture {
protected:
    // A pick or release as the input layer reports it: to the clicked
    // object, passed on to its modifiers.
    void Pick(bool picked, const crPoint3& where) {
        auto* msg = new voPickedMsg;
        msg->fPicked = picked;
        msg->fHitPoint = where;
        msg->Send(fRegion->GetKey());
    }
    // A picking detector read from its page record, naming remoteKey.
    voPickingDetector* ReadPicker(const std::string& name, const voKey& remoteKey) {
        voKey key = fMgr->AddKey(name.c_str(), voPickingDetectorIDX);
        // The record and its maker must be set before Load, which builds the object from them. The
        // second zero is the receiver count; of the two keys that follow, the first names the
        // remote.
        fMgr->SetRecord(
            key, scenetest::Rec(fMgr).Synched(key).U32(0).U32(0).Key(remoteKey).NoKey().Get(),
            test::TestResMgr::FactoryMaker(voPickingDetectorIDX));
        EXPECT_TRUE(fMgr->Load(key));
        return voPickingDetector::ConvertNoRef(key->ObjectIsLoaded());
    }
};

TEST_F(PickingDetectorTest, ClickAndReleaseReachEachReceiverInOrder) {
    voSceneObject* player = MakeObject("Player");
    fApp->fLocalPlayer = player->GetKey();
    auto* det = AddDetector<voPickingDetector>("Det", {"A", "B"});
    Pick(true, crPoint3(1.f, 2.f, 3.f));
    Pick(false, crPoint3(1.f, 2.f, 3.f));
    // Two picks to two receivers give four deliveries. Each receiver gets its own message, hence
    // the receiver count of 1 below, and both hear of the click before either hears of the
    // release.
    ASSERT_EQ(fGot.size(), 4u);
    for (const Got& g : fGot) {
        EXPECT_EQ(g.fPoint, crPoint3(1.f, 2.f, 3.f));
        EXPECT_EQ(g.fPicked, fRegion->GetKey());
        EXPECT_EQ(g.fHitter, player->GetKey());
        EXPECT_EQ(g.fSender, det->GetKey());
        EXPECT_EQ(g.fNumReceivers, 1u);
        EXPECT_EQ(g.fFlags, uint32_t(voMessage::kLocalPropagate));
    }
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:1", "B:1", "A:2", "B:2"}));
    fApp->fLocalPlayer = voKey();
}

TEST_F(PickingDetectorTest, ProxyKeyIsThePickedObjectAndNoPlayerLeavesTheHitterEmpty) {
    auto* det = AddDetector<voPickingDetector>("Det", {"A"});
    voSceneObject* proxy = MakeObject("Proxy");
    det->SetProxyKey(proxy->GetKey());
    Pick(true, crPoint3(0.f, 0.f, 1.f));
    ASSERT_EQ(fGot.size(), 1u);
    EXPECT_EQ(fGot[0].fPicked, proxy->GetKey());
    EXPECT_FALSE(fGot[0].fHitter);
}

TEST_F(PickingDetectorTest, RemoteModifierGetsEveryMessageAfterTheActivators) {
    auto* det = AddDetector<voPickingDetector>("Det", {"A", "B"});
    RemoteMod handles(&fGot, true);
    det->SetRemote(&handles);
    crRef<voPickedMsg> pick(new voPickedMsg, crStealRef);
    EXPECT_TRUE(det->MsgReceive(pick.Get()));
    // A and B had both been told when the remote was called, so it saw two log entries.
    EXPECT_EQ(handles.fActivatorsBefore, std::vector<size_t>{2u});
    EXPECT_EQ(fGot.size(), 2u);

    // A remote that declines leaves the message to the modifier base.
    RemoteMod declines(&fGot, false);
    det->SetRemote(&declines);
    crRef<voEvalMsg> eval(new voEvalMsg, crStealRef);
    // The remote returned false, yet the result is true: the base class accepted the evaluation
    // message.
    EXPECT_TRUE(det->MsgReceive(eval.Get()));
    EXPECT_EQ(declines.fSeen, std::vector<std::string>{"voEvalMsg"});
    // The remotes live on the stack, so the detector must let go of the pointer before they end.
    det->SetRemote(nullptr);
}

TEST_F(PickingDetectorTest, RemoteModifierFollowsItsReference) {
    voKey remoteKey = fMgr->AddKey("Remote", voCollisionDetectorIDX);
    voPickingDetector* det = ReadPicker("Picker", remoteKey);
    ASSERT_NE(det, nullptr);
    // The remote's key exists but nothing is loaded under it yet, so there is no pointer to hold.
    EXPECT_EQ(det->RemoteMod(), nullptr);
    auto* remote = new RemoteMod(&fGot, true);
    fMgr->Load(remoteKey, remote);
    EXPECT_EQ(det->RemoteMod(), remote);

    // A reference of another kind is swallowed without effect.
    crRef<voObjRefMsg> other(
        new voObjRefMsg(det->GetKey(), voRefMsg::kOnDestroy, 0, voObjRefMsg::kInterface),
        crStealRef);
    other->SetRef(remote);
    EXPECT_TRUE(det->MsgReceive(other.Get()));
    EXPECT_EQ(det->RemoteMod(), remote);
    EXPECT_TRUE(remote->fSeen.empty());

    // Unregistering the remote has to clear the detector's pointer, or the next message would go
    // to a dead object.
    test::Imp(remoteKey)->UnRegister();
    EXPECT_EQ(det->RemoteMod(), nullptr);
}

TEST_F(PickingDetectorTest, DetectorsNamingThemselvesOrEachOtherDoNotLoop) {
    voKey selfKey = fMgr->AddKey("Self", voPickingDetectorIDX);
    fMgr->SetRecord(selfKey,
                    scenetest::Rec(fMgr).Synched(selfKey).U32(0).U32(0).Key(selfKey).NoKey().Get(),
                    test::TestResMgr::FactoryMaker(voPickingDetectorIDX));
    ASSERT_TRUE(fMgr->Load(selfKey));
    auto* self = voPickingDetector::ConvertNoRef(selfKey->ObjectIsLoaded());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->RemoteMod(), nullptr);

    crRef<voPickingDetector> a(new voPickingDetector, crStealRef);
    crRef<voPickingDetector> b(new voPickingDetector, crStealRef);
    a->SetRemote(b.Get());
    b->SetRemote(a.Get());
    crRef<voPickedMsg> pick(new voPickedMsg, crStealRef);
    // Passing the message from a to b and back would recurse without end. The call returns, and
    // false says that nobody handled the pick.
    EXPECT_FALSE(a->MsgReceive(pick.Get()));
}

} // namespace
