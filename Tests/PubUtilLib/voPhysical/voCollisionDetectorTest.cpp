/*
 * Drives collision detectors with hand-made collide and evaluation messages and checks the
 * activator messages their receivers log. Collide sends to the region object, which passes the
 * message to its detector; the detector picks a trigger from its type bits and sends one message
 * to each receiver, which lands in fGot. Bump detectors also keep state between frames, so those
 * tests alternate Eval and Collide in the order of the frame loop. Take empties the log, so each
 * check covers just what was sent since the last one. The last tests cover the stored record,
 * including a receiver count too large for its data.
 */
#include "DetectorTestSupport.h"

#include "support/UserData.h"
#include "vnFactory/voFactory.h"
#include "voAvatar/voAvBrainDrive.h"

#include <gtest/gtest.h>

using namespace dettest;

namespace {

using Col = voCollisionDetector;
using Act = voActivatorMsg;

class CollisionDetectorTest : public DetectorFixture {};

TEST_F(CollisionDetectorTest, FactoryMakesSilentDetectorsAndNoBase) {
    // The caller owns the reference that Create returns. ConvertNoRef adds none, so the single
    // UnRef below releases the object.
    voCreatable* made = voFactory::Create(voCollisionDetectorIDX);
    ASSERT_NE(made, nullptr);
    auto* det = voCollisionDetector::ConvertNoRef(made);
    ASSERT_NE(det, nullptr);
    EXPECT_EQ(det->GetType(), 0);
    EXPECT_EQ(det->GetNumReceivers(), 0u);
    EXPECT_EQ(det->RemoteMod(), nullptr);
    EXPECT_FALSE(det->GetProxyKey());
    EXPECT_FALSE(det->IsBumped());
    EXPECT_FALSE(det->IsTriggered());
    made->UnRef();
    // The base class has an index of its own, but the factory makes no object for it.
    EXPECT_EQ(voFactory::Create(voDetectorModifierIDX), nullptr);
}

// Each row: the type bits, then what an entry and an exit send to each of
// the two receivers (0: nothing).
TEST_F(CollisionDetectorTest, TypeBitsChooseTheTriggerOfEntriesAndExits) {
    struct Row {
        int8_t fType;
        uint32_t fEnter, fExit;
    };
    // Where several bits fit one event, the specific one wins: Enter beats UnEnter and Any, Exit
    // beats UnExit. With Enter | Any, an entry sends kCollideEnter, while the exit has no bit of
    // its own and falls back to kCollideContact.
    const Row rows[] = {
        {0, 0, 0},
        {Col::kTypeEnter | Col::kTypeExit, Act::kCollideEnter, Act::kCollideExit},
        {Col::kTypeEnter | Col::kTypeAny, Act::kCollideEnter, Act::kCollideContact},
        {Col::kTypeUnEnter | Col::kTypeExit, Act::kEnterUnTrigger, Act::kCollideExit},
        {Col::kTypeEnter | Col::kTypeUnEnter, Act::kCollideEnter, 0},
        {Col::kTypeUnExit, 0, Act::kExitUnTrigger},
        {Col::kTypeExit | Col::kTypeUnExit, 0, Act::kCollideExit},
        {Col::kTypeAny, Act::kCollideContact, Act::kCollideContact},
    };
    int n = 0;
    for (const Row& row : rows) {
        // The cast makes the type print as a number; an int8_t would be streamed as a character.
        SCOPED_TRACE(::testing::Message() << "type " << int(row.fType));
        const std::string a = "A" + std::to_string(n), b = "B" + std::to_string(n);
        // A region of its own for each row.
        fRegion = MakeObject("Region" + std::to_string(n));
        // AddDetector links to the current fRegion and Collide sends to it, so detectors of
        // earlier rows stay on their old regions and hear nothing. n goes up only here, after the
        // names of this row are built.
        auto* det = AddDetector<Col>("Det" + std::to_string(n++), {a, b});
        det->SetType(row.fType);
        for (bool entering : {true, false}) {
            Collide(fWalker, entering);
            const uint32_t want = entering ? row.fEnter : row.fExit;
            std::vector<std::string> expect;
            if (want) {
                expect.push_back(a + ":" + std::to_string(want));
                expect.push_back(b + ":" + std::to_string(want));
            }
            EXPECT_EQ(Take(), expect) << (entering ? "entry" : "exit");
        }
    }
}

TEST_F(CollisionDetectorTest, OneLocalMessagePerReceiverInRecordOrder) {
    auto* det = AddDetector<Col>("Det", {"First", "Second", "Third"});
    det->SetType(Col::kTypeEnter);
    Collide(fWalker, true);
    // Taking the first round empties the log, so the three entries examined below all come from
    // the avatar's entry.
    ASSERT_EQ(Take(), (std::vector<std::string>{"First:3", "Second:3", "Third:3"}));
    Collide(fAvatarObj, true);
    ASSERT_EQ(fGot.size(), 3u);
    for (const Got& g : fGot) {
        // Three messages with one receiver each, not one message addressed to three.
        EXPECT_EQ(g.fNumReceivers, 1u);
        EXPECT_EQ(g.fSender, det->GetKey());
        EXPECT_EQ(g.fHitee, fRegion->GetKey());
        EXPECT_EQ(g.fHitter, fAvatarObj->GetKey());
        EXPECT_EQ(g.fFlags, uint32_t(voMessage::kLocalPropagate));
        // Got starts its stamp at -1, so 0 was really read from the message: it is sent without
        // delay.
        EXPECT_EQ(g.fStamp, 0.0);
    }
}

TEST_F(CollisionDetectorTest, ProxyKeyStandsForTheRegion) {
    auto* det = AddDetector<Col>("Det", {"R"});
    det->SetType(Col::kTypeExit);
    voSceneObject* proxy = MakeObject("Proxy");
    // Only the reported hitee changes. The collide message still arrives through the region that
    // the detector is linked to.
    det->SetProxyKey(proxy->GetKey());
    Collide(fWalker, false);
    ASSERT_EQ(fGot.size(), 1u);
    EXPECT_EQ(fGot[0].fHitee, proxy->GetKey());
}

TEST_F(CollisionDetectorTest, SetTypeOnlyAddsBits) {
    auto* det = AddDetector<Col>("Det", {});
    det->SetType(Col::kTypeEnter);
    det->SetType(Col::kTypeExit);
    // Zero adds nothing and clears nothing, so a type once set cannot be taken back through
    // SetType.
    det->SetType(0);
    EXPECT_EQ(det->GetType(), Col::kTypeEnter | Col::kTypeExit);
}

TEST_F(CollisionDetectorTest, BumpOverSeveralFramesGivesOneContactThenOneUnTrigger) {
    auto* det = AddDetector<Col>("Det", {"A", "B"});
    det->SetType(Col::kTypeBump);
    // Frames: evaluation first, then the step's collide messages.
    Collide(fWalker, true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:5", "B:5"}));
    EXPECT_TRUE(RegisteredForEval(det->GetKey()));
    // Each Eval clears the bump and the Collide after it sets it again. No evaluation finds a
    // frame without contact, so neither a second contact nor an un-trigger is sent.
    for (int frame = 0; frame < 3; ++frame) {
        Eval();
        Collide(fWalker, frame % 2 == 0); // the entering flag plays no part
    }
    EXPECT_TRUE(Take().empty());
    Eval(); // clears the bump of the last frame
    EXPECT_TRUE(Take().empty());
    // One Eval is not enough, because evaluation runs before the step's collide messages: the
    // first only clears the mark of the frame before, and the second finds it still clear and
    // un-triggers.
    Eval(); // a whole frame without contact
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:6", "B:6"}));
    // The detector listens for evaluation only while triggered, so an idle one costs nothing per
    // frame.
    EXPECT_FALSE(RegisteredForEval(det->GetKey()));
    EXPECT_FALSE(det->IsBumped());
    EXPECT_FALSE(det->IsTriggered());
    Eval();
    EXPECT_TRUE(Take().empty());

    // The un-trigger names the region but no hitter.
    Collide(fWalker, true);
    Eval();
    Eval();
    // Entries 0 and 1 are the contacts to A and B, 2 and 3 the un-triggers.
    ASSERT_EQ(fGot.size(), 4u);
    EXPECT_EQ(fGot[2].fHitee, fRegion->GetKey());
    EXPECT_FALSE(fGot[2].fHitter);
}

// Triggering, un-triggering and unregistering must not hang on the sending loop, which has nothing
// to do here.
TEST_F(CollisionDetectorTest, BumpStateRunsWithoutReceivers) {
    auto* det = AddDetector<Col>("Det", {});
    det->SetType(Col::kTypeBump);
    Collide(fWalker, true);
    EXPECT_TRUE(det->IsTriggered());
    Eval();
    Eval();
    EXPECT_FALSE(det->IsTriggered());
    EXPECT_FALSE(RegisteredForEval(det->GetKey()));
}

TEST_F(CollisionDetectorTest, DestroyedWhileRegisteredForEvaluationUnregisters) {
    auto* det = AddDetector<Col>("Det", {"A"});
    det->SetType(Col::kTypeBump);
    Collide(fWalker, true);
    // The key is copied first because det must not be used once its object is gone.
    const voKey key = det->GetKey();
    ASSERT_TRUE(RegisteredForEval(key));
    test::Imp(key)->UnRegister();
    EXPECT_FALSE(RegisteredForEval(key));
    Eval();
    // Just the contact from the entry: a detector destroyed while triggered sends no un-trigger.
    EXPECT_EQ(Take(), std::vector<std::string>{"A:5"});
}

TEST_F(CollisionDetectorTest, AvatarInDriveModeIsRefused) {
    auto* det = AddDetector<Col>("Det", {"A"});
    // Bump takes precedence over Enter and Exit: the entries below give 5 and then 6, never the 3
    // of an entry.
    det->SetType(Col::kTypeEnter | Col::kTypeExit | Col::kTypeBump);

    // An avatar without brains, and one whose top brain walks, count.
    crRef<voCollideMsg> enter(new voCollideMsg, crStealRef);
    enter->fOtherKey = fAvatarObj->GetKey();
    enter->fEntering = true;
    fAvatar->PushBrain(new avtest::TestBrain);
    EXPECT_TRUE(det->MsgReceive(enter.Get()));
    Eval();
    Eval();
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:5", "A:6"}));

    // Driving: refused, nothing sent, no bump state.
    fAvatar->PushBrain(new voAvBrainDrive);
    EXPECT_FALSE(det->MsgReceive(enter.Get()));
    // An exit is refused like an entry, here by the usual way through the region.
    Collide(fAvatarObj, false);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(det->IsTriggered());
    EXPECT_FALSE(RegisteredForEval(det->GetKey()));

    // A drive brain lower in the stack does not matter.
    fAvatar->PushBrain(new avtest::TestBrain);
    // Only the top brain is asked, so the avatar counts again although the drive brain is still in
    // the stack.
    EXPECT_TRUE(det->MsgReceive(enter.Get()));
    EXPECT_EQ(Take(), std::vector<std::string>{"A:5"});
}

TEST_F(CollisionDetectorTest, RecordRoundTrip) {
    crRef<Col> det(new Col, crStealRef);
    det->AddLogicObj(AddReceiver("A"));
    det->AddLogicObj(AddReceiver("B"));
    det->SetType(Col::kTypeEnter | Col::kTypeBump);
    voSceneObject* proxy = MakeObject("Proxy");
    det->SetProxyKey(proxy->GetKey());
    const std::vector<uint8_t> bytes = Record(det.Get());
    // After the receiver count and keys comes an empty key, then the proxy, then the type in one
    // byte, where Enter and Bump together make 0x21.
    EXPECT_EQ(bytes, scenetest::Rec(fMgr)
                         .Synched(voKey())
                         .U32(0)
                         .U32(2)
                         .Key(det->GetReceiver(0))
                         .Key(det->GetReceiver(1))
                         .NoKey()
                         .Key(proxy->GetKey())
                         .U8(0x21)
                         .Get());

    crRef<Col> back(new Col, crStealRef);
    // Read must replace the list and not add to it; otherwise the count below would be 3.
    back->AddLogicObj(voKey()); // released by the read
    crRAMStream s;
    test::Fill(s, bytes);
    back->Read(&s, fMgr);
    // The read takes exactly what was written, so whatever follows in a stream would start at the
    // right place.
    EXPECT_EQ(s.GetPosition(), s.GetEOF());
    ASSERT_EQ(back->GetNumReceivers(), 2u);
    EXPECT_EQ(back->GetReceiver(0), det->GetReceiver(0));
    EXPECT_EQ(back->GetReceiver(1), det->GetReceiver(1));
    EXPECT_EQ(back->GetProxyKey(), proxy->GetKey());
    EXPECT_EQ(back->GetType(), Col::kTypeEnter | Col::kTypeBump);
    // Writing the copy again also catches fields that the single checks above do not look at.
    EXPECT_EQ(Record(back.Get()), bytes);
}

TEST_F(CollisionDetectorTest, ReceiverCountBeyondTheRecordIsRefused) {
    crRef<Col> det(new Col, crStealRef);
    det->AddLogicObj(AddReceiver("A"));
    crRAMStream s;
    // The count claims 0x10000000 receivers with one byte left after it, so it has to be checked
    // against the data before anything is sized by it.
    test::Fill(s, scenetest::Rec(fMgr).Synched(voKey()).U32(0).U32(0x10000000).U8(0));
    // Earlier refusals may already be on record, so the test compares with this count and not with
    // zero.
    const size_t before = test::RefusalLines().size();
    det->Read(&s, fMgr);
    // Receiver A, added before the read, is gone too: a refused record leaves an empty list, not
    // the old one.
    EXPECT_EQ(det->GetNumReceivers(), 0u);
    EXPECT_EQ(det->GetType(), 0);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
}

} // namespace
