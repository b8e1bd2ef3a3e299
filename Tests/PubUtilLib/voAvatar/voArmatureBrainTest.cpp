// The brain base: its task queue, leaving an age, task messages, the
// placeholder record and the input limit of tasks that drive the local
// avatar.
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/AvatarDoubles.h"
#include "support/RecordBytes.h"
#include "vfMessage/vfMessageCreatable.h"
#include "vnFactory/voFactory.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAvatarMsg.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using avtest::Log;
using avtest::Take;
using avtest::TestBrain;
using avtest::TestTask;

class BrainTest : public avtest::ArmatureFixture {
protected:
    // One processing pass, as Apply runs it.
    void Pass(TestBrain& brain) { brain.Apply(fClock.Advance(1.0 / 30), 1.f / 30); }

    Log fLog;
};

// A queued task starts in the pass after the one before it ended, and its
// first Process comes a pass later.
TEST_F(BrainTest, TasksRunOneAfterAnother) {
    crRef<TestBrain> brain(new TestBrain("brain", nullptr), crStealRef);
    auto* a = new TestTask("A", &fLog);
    a->fPasses = 2;
    auto* b = new TestTask("B", &fLog);
    b->fPasses = 2;
    EXPECT_FALSE(brain->IsRunningTask());
    brain->QueueTask(a);
    brain->QueueTask(b);
    brain->QueueTask(nullptr); // ignored
    EXPECT_EQ(brain->GetNumQueuedTasks(), 2u);

    Pass(*brain);
    EXPECT_EQ(Take(fLog), (Log{"A:Start"}));
    EXPECT_EQ(brain->GetCurrentTask(), a);
    Pass(*brain);
    EXPECT_EQ(Take(fLog), (Log{"A:Process"}));
    Pass(*brain);
    EXPECT_EQ(Take(fLog), (Log{"A:Process", "A:Finish", "A:deleted", "B:Start"}));
    EXPECT_EQ(brain->GetCurrentTask(), b);
    Pass(*brain);
    Pass(*brain);
    EXPECT_EQ(Take(fLog), (Log{"B:Process", "B:Process", "B:Finish", "B:deleted"}));
    EXPECT_FALSE(brain->IsRunningTask());
}

// A task that cannot start yet keeps the head of the queue; the one behind
// it waits.
TEST_F(BrainTest, RefusedTaskKeepsItsPlace) {
    crRef<TestBrain> brain(new TestBrain("brain", nullptr), crStealRef);
    auto* a = new TestTask("A", &fLog);
    a->fRefusals = 3;
    brain->QueueTask(a);
    brain->QueueTask(new TestTask("B", &fLog));
    for (int i = 0; i < 3; ++i) {
        Pass(*brain);
        EXPECT_EQ(brain->GetCurrentTask(), nullptr);
        EXPECT_EQ(brain->GetNumQueuedTasks(), 2u);
        EXPECT_TRUE(brain->IsRunningTask());
    }
    Pass(*brain);
    EXPECT_EQ(brain->GetCurrentTask(), a);
    EXPECT_EQ(brain->GetNumQueuedTasks(), 1u);
    EXPECT_EQ(Take(fLog), (Log{"A:Start", "A:Start", "A:Start", "A:Start"}));
    brain = nullptr; // the current task goes after the queued one
    EXPECT_EQ(Take(fLog), (Log{"B:deleted", "A:deleted"}));
}

// Leaving an age tells every task, drops the queued ones and keeps the
// current one.
TEST_F(BrainTest, LeaveAgeKeepsOnlyTheCurrentTask) {
    crRef<TestBrain> brain(new TestBrain("brain", nullptr), crStealRef);
    auto* a = new TestTask("A", &fLog);
    a->fPasses = 100;
    brain->QueueTask(a);
    Pass(*brain);
    brain->QueueTask(new TestTask("B", &fLog));
    brain->QueueTask(new TestTask("C", &fLog));
    brain->fLeaveWithAge = true;
    Take(fLog);

    EXPECT_TRUE(brain->LeaveAge());
    EXPECT_EQ(Take(fLog),
              (Log{"A:LeaveAge", "B:LeaveAge", "B:deleted", "C:LeaveAge", "C:deleted"}));
    EXPECT_EQ(brain->GetCurrentTask(), a);
    EXPECT_EQ(brain->GetNumQueuedTasks(), 0u);
    EXPECT_TRUE(brain->IsRunningTask());
}

// A task message hands its task to the queue; other messages are left for
// the armature.
TEST_F(BrainTest, TaskMessagesQueueTheirTask) {
    crRef<TestBrain> brain(new TestBrain("brain", nullptr), crStealRef);
    crRef<voAvTaskMsg> msg(new voAvTaskMsg(), crStealRef);
    crRef<TestTask> task(new TestTask("A", &fLog), crStealRef);
    msg->SetTask(task.Get());
    EXPECT_TRUE(brain->MsgReceive(msg.Get()));
    EXPECT_EQ(brain->GetNumQueuedTasks(), 1u);

    crRef<voAvTaskMsg> empty(new voAvTaskMsg(), crStealRef);
    EXPECT_TRUE(brain->MsgReceive(empty.Get()));
    EXPECT_EQ(brain->GetNumQueuedTasks(), 1u);

    crRef<voEnableMsg> other(new voEnableMsg(), crStealRef);
    EXPECT_FALSE(brain->MsgReceive(other.Get()));
}

// The record is 21 zero bytes; a non-zero flag byte brings a key along.
TEST_F(BrainTest, RecordIsAFixedPlaceholder) {
    crRef<TestBrain> brain(new TestBrain(), crStealRef);
    EXPECT_EQ(test::Hex(Record(brain.Get())), test::Hex(std::vector<uint8_t>(21, 0)));

    const voKey key = fMgr->AddKey("Anything");
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
    } cases[] = {
        {"no key", scenetest::Rec(fMgr).U32(0).U8(0).U32(0).U32(0).F64(0).U8(0xEE).Get()},
        {"key", scenetest::Rec(fMgr).U32(0).U8(1).Key(key).U32(0).U32(0).F64(0).U8(0xEE).Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crRAMStream s;
        test::Fill(s, c.record);
        crRef<TestBrain> read(new TestBrain(), crStealRef);
        read->Read(&s, fMgr);
        EXPECT_EQ(s.GetPosition(), c.record.size() - 1);
    }

    // A record cut short is refused with one line.
    const size_t refusals = test::RefusalLines().size();
    crRAMStream cut;
    test::Fill(cut, std::vector<uint8_t>(10, 0));
    crRef<TestBrain> read(new TestBrain(), crStealRef);
    read->Read(&cut, fMgr);
    EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
}

// Tasks that take control of the local avatar hide the cursor and put the
// personal interface away; nested limits keep it so until the last undo.
TEST_F(BrainTest, InputLimitNestsForTheLocalAvatar) {
    crRef<voInputInterfaceMgr> input(new voInputInterfaceMgr(), crStealRef);
    auto* tak = fMgr->AddLoaded<test::RecordingReceiver>("Tak");
    fMgr->GetDispatch()->RegisterForExactType(vfTakMsg::Index(), tak->GetKey());
    auto* local = AddArmature("Local");
    auto* remote = AddArmature("Remote");
    test::TestAvatarMgr avatars;
    avatars.fLocal = local;
    TestTask task;

    std::vector<int> sent;
    tak->fOnReceive = [&](voMessage* msg) {
        if (auto* takMsg = vfTakMsg::ConvertNoRef(msg))
            sent.push_back(takMsg->fCommand);
    };
    auto commands = [&] {
        std::vector<int> out;
        out.swap(sent);
        return out;
    };

    task.ILimitPlayersInput(remote);
    EXPECT_FALSE(input->IsCursorForceHidden());
    EXPECT_TRUE(commands().empty());

    task.ILimitPlayersInput(local);
    task.ILimitPlayersInput(local);
    task.IUndoLimitPlayersInput(local);
    EXPECT_TRUE(input->IsCursorForceHidden());
    EXPECT_EQ(commands(),
              (std::vector<int>{vfTakMsg::kTempDisableTakandBB, vfTakMsg::kTempDisableTakandBB,
                                vfTakMsg::kTempEnableTakandBB}));
    task.IUndoLimitPlayersInput(local);
    EXPECT_FALSE(input->IsCursorForceHidden());
    EXPECT_EQ(commands(), (std::vector<int>{vfTakMsg::kTempEnableTakandBB}));
}

} // namespace

namespace {

// The factory makes the three armature classes and none of the two bases of
// brains and tasks, and each answers for exactly its own index and its
// bases'.
TEST(AvatarClassTable, ArmatureBrainAndTaskClasses) {
    const uint16_t keyed[] = {crKeyedObjectIDX, voReceiverIDX, voSynchedObjectIDX, voModifierIDX,
                              voAGMasterModIDX};
    struct Case {
        uint16_t index;
        bool made;
        std::vector<uint16_t> bases; // besides its own index
    } cases[] = {
        {voArmatureModBaseIDX, true, {}},
        {voArmatureModIDX, true, {voArmatureModBaseIDX}},
        {voArmatureLODModIDX, true, {voArmatureModBaseIDX, voArmatureModIDX}},
        {voArmatureBrainIDX, false, {}},
        {voAvTaskIDX, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(voFactory::GetNameOfClass(c.index));
        voCreatable* made = voFactory::Create(c.index);
        EXPECT_EQ(made != nullptr, c.made);
        std::vector<uint16_t> yes = c.bases;
        yes.push_back(c.index);
        const bool isModifier = c.index != voArmatureBrainIDX && c.index != voAvTaskIDX;
        if (isModifier)
            yes.insert(yes.end(), std::begin(keyed), std::end(keyed));
        for (uint16_t base : yes)
            EXPECT_TRUE(voFactory::DerivesFrom(base, c.index)) << base;
        for (uint16_t other :
             {voArmatureBrainIDX, voAvTaskIDX, voArmatureLODModIDX, voAvBrainHumanIDX}) {
            if (std::find(yes.begin(), yes.end(), other) == yes.end()) {
                EXPECT_FALSE(voFactory::DerivesFrom(other, c.index)) << other;
            }
        }
        if (made) {
            EXPECT_EQ(made->ClassIndex(), c.index);
            EXPECT_STREQ(made->ClassName(), voFactory::GetNameOfClass(c.index));
            EXPECT_EQ(made->GetInterface(voArmatureModBaseIDX), made);
            EXPECT_EQ(made->GetInterface(voArmatureBrainIDX), nullptr);
            made->UnRef();
        }
    }
    // Brains and tasks are not keyed objects.
    crRef<TestBrain> brain(new TestBrain, crStealRef);
    EXPECT_EQ(brain->GetInterface(voReceiverIDX), nullptr);
    EXPECT_EQ(brain->GetInterface(voArmatureBrainIDX), brain.Get());
    TestTask task;
    EXPECT_EQ(task.GetInterface(voReceiverIDX), nullptr);
    EXPECT_EQ(task.GetInterface(voAvTaskIDX), &task);
}

} // namespace
