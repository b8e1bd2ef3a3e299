// The activator, composite, picked, input and animation-event conditions,
// driven through a real logic modifier with local triggers (the server's
// arbitration is the logic modifier's own test), and their records.

#include "PubUtilLib/voModifier/LogicTestSupport.h"
#include "vfConditional/vfConditionalCreatable.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voMessageCreatable.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace logictest;
using Seen = std::vector<std::string>;

// Checks how conditions turn incoming messages into trigger requests to a logic modifier, and how
// AND and OR conditions nest, reset and reload. The helpers put a condition into a slot of fMod
// and send it messages; what the modifier then does reaches fRecorder as short strings such as
// on[enter], which Take() hands over and clears. SetUp turns local triggers on, so a request is
// settled within the call and a test can read the result on the next line. Conditions that are
// loaded but not attached to fMod are called directly and judged by their own state.
class ConditionTest : public LogicFixture {
protected:
    void SetUp() override {
        LogicFixture::SetUp();
        LocalTriggers(true);
        fDetector = fMgr->AddKey("Detector");
    }
    void TearDown() override {
        fDetector = voKey(); // before the manager's records go
        LogicFixture::TearDown();
    }

    // A condition of class T in the logic modifier's slot.
    template <class T>
    T* AddCondition(const char* name, int8_t slot = 0) {
        T* cond = fMgr->AddLoaded<T>(name);
        Attach(fMod, cond, slot);
        return cond;
    }
    // The condition lands in slot 0 and listens to fDetector alone. With toggle set, the next
    // activating message un-triggers; without it, un-triggering takes a message of an un-trigger
    // type.
    voActivatorConditionalObject* AddActivator(bool toggle) {
        auto* cond = AddCondition<voActivatorConditionalObject>("Activator");
        cond->AddActivator(fDetector);
        cond->SetToggle(toggle);
        return cond;
    }

    voKey fDetector;
};

// ---------------------------------------------------------------------------
// The activator family

TEST_F(ConditionTest, ToggleActivatorTriggersThenUnTriggers) {
    auto* cond = AddActivator(true);
    EXPECT_TRUE(Activate(voActivatorMsg::kCollideEnter, fDetector));
    EXPECT_EQ(fRecorder->Take(), Seen{"on[enter]"});
    EXPECT_TRUE(cond->Satisfied());
    // The same message type as before now un-triggers, and the recorded event reads exit although
    // kCollideEnter was sent: a toggle reports the direction of the change, not the type of the
    // message.
    EXPECT_TRUE(Activate(voActivatorMsg::kCollideEnter, fDetector));
    EXPECT_EQ(fRecorder->Take(), Seen{"off[exit]"});
    EXPECT_FALSE(fMod->HasFlag(voLogicModBase::kTriggered));
    EXPECT_FALSE(cond->Satisfied()); // the un-trigger reset it
    // Un-trigger types are swallowed by a toggle.
    EXPECT_TRUE(Activate(voActivatorMsg::kPickedTrigger, fDetector));
    EXPECT_TRUE(Activate(voActivatorMsg::kUnPickedTrigger, fDetector));
    // One Take() covers both messages. The pick triggered; the un-pick was consumed but left no
    // entry, so a toggle is switched off by a second activation and not by the release.
    EXPECT_EQ(fRecorder->Take(), Seen{"on[pick]"});
}

TEST_F(ConditionTest, UnPickedUnTriggersANonToggle) {
    AddActivator(false);
    // Not triggered: swallowed without effect.
    EXPECT_TRUE(Activate(voActivatorMsg::kUnPickedTrigger, fDetector));
    // The true result above means that the message was consumed, not that something fired. The
    // recorder has to be asked separately.
    EXPECT_TRUE(fRecorder->Take().empty());
    EXPECT_TRUE(Activate(voActivatorMsg::kPickedTrigger, fDetector));
    EXPECT_EQ(fRecorder->Take(), Seen{"on[pick]"});
    // A second pick while triggered asks again and is ignored.
    EXPECT_TRUE(Activate(voActivatorMsg::kPickedTrigger, fDetector));
    EXPECT_TRUE(fRecorder->Take().empty());
    EXPECT_TRUE(Activate(voActivatorMsg::kUnPickedTrigger, fDetector));
    EXPECT_EQ(fRecorder->Take(), Seen{"off[unpick]"});
}

TEST_F(ConditionTest, ActivatorListensToItsOwnDetectorsOnly) {
    auto* cond = AddActivator(false);
    // The sender is compared with the activator list. A message from a key outside the list is not
    // consumed, so another condition may still take it.
    EXPECT_FALSE(Activate(voActivatorMsg::kCollideEnter, fMgr->AddKey("Other")));
    // Volume messages belong to the volume activator.
    EXPECT_FALSE(Activate(voActivatorMsg::kVolumeEnter, fDetector));
    EXPECT_TRUE(fRecorder->Take().empty());
    EXPECT_FALSE(cond->Satisfied());
    // For a plain activator a collision exit is a triggering type like the enter, so it switches
    // the logic on rather than off.
    EXPECT_TRUE(Activate(voActivatorMsg::kCollideExit, fDetector));
    EXPECT_EQ(fRecorder->Take(), Seen{"on[exit]"});
}

// A condition that vetoes every triggering message, as a facing test can.
class VetoCondition : public voPickedConditionalObject {
public:
    // Refuses through Verify and not through its satisfied state, so the refusal comes while a
    // message is being handled, before the modifier is asked to trigger.
    bool Verify(voMessage*) override { return false; }
};

TEST_F(ConditionTest, VetoedActivationAddsNothing) {
    auto* act = AddActivator(false);
    auto* volume = AddCondition<voVolActivatorConditionalObject>("Volume", 1);
    volume->AddActivator(fDetector);
    // Marked satisfied so that the veto is the one thing that can hold the trigger back; an
    // unsatisfied slot would block it as well and hide what is being checked.
    AddCondition<VetoCondition>("Veto", 2)->SetSatisfied(true);
    crRef<voActivatorMsg> msg(new voActivatorMsg, crStealRef);
    msg->SetSender(fDetector);
    for (uint32_t type : {voActivatorMsg::kCollideEnter, voActivatorMsg::kPickedTrigger}) {
        msg->SetTriggerType(type);
        // The conditions are called directly, not through fMod, so that the answer of each one can
        // be seen. A vetoed message is reported as not consumed.
        EXPECT_FALSE(act->MsgReceive(msg.Get())) << type;
        EXPECT_FALSE(volume->MsgReceive(msg.Get())) << type;
    }
    EXPECT_FALSE(act->Satisfied());
    EXPECT_FALSE(volume->Satisfied());
    // Events wait in the notify message until a trigger sends them. One added before the veto was
    // heard would turn up in a later, unrelated trigger.
    EXPECT_EQ(fMod->GetNotify()->GetEventCount(), 0u);
    EXPECT_TRUE(fRecorder->Take().empty());
}

TEST_F(ConditionTest, NotificationActivator) {
    AddCondition<voActivatorActivatorConditionalObject>("ByNotify");
    EXPECT_TRUE(Notify(0.f)); // not triggered: nothing
    EXPECT_TRUE(fRecorder->Take().empty());
    EXPECT_TRUE(Notify(1.f));
    EXPECT_TRUE(Notify(1.f)); // already triggered
    EXPECT_EQ(fRecorder->Take(), Seen{"on"});
    // A notification with state 0 did nothing while the logic was idle, but un-triggers it now
    // that it is triggered: the same message is judged by the modifier's current state.
    EXPECT_TRUE(Notify(0.f));
    EXPECT_EQ(fRecorder->Take(), Seen{"off"});
    // Activator messages are not its business.
    EXPECT_FALSE(Activate(voActivatorMsg::kPickedTrigger, fDetector));
}

TEST_F(ConditionTest, VolumeActivatorTakesAnySender) {
    auto* cond = AddCondition<voVolActivatorConditionalObject>("Volume");
    // An empty list swallows the message.
    EXPECT_TRUE(Activate(voActivatorMsg::kVolumeEnter, fDetector));
    EXPECT_TRUE(fRecorder->Take().empty());
    cond->AddActivator(fDetector);
    // Once the list holds an entry the sender is not compared with it: the list names fDetector,
    // the message comes from another key, and the logic still triggers.
    EXPECT_TRUE(Activate(voActivatorMsg::kVolumeExit, fMgr->AddKey("Anyone")));
    EXPECT_EQ(fRecorder->Take(), Seen{"on[exit]"});
}

// ---------------------------------------------------------------------------
// Picked, input and animation-event conditions

TEST_F(ConditionTest, PickedAndAnimationEventConditions) {
    // Not attached to fMod, so no trigger request can follow. The test sees just the condition's
    // own handling of the message.
    auto* picked = fMgr->AddLoaded<voPickedConditionalObject>("Picked");
    crRef<voActivatorMsg> act(new voActivatorMsg, crStealRef);
    EXPECT_FALSE(picked->MsgReceive(act.Get())); // no trigger type
    EXPECT_FALSE(picked->Satisfied());
    // A contact is no pick, yet it satisfies the condition. What counts is that the message
    // carries a trigger type at all.
    act->SetTriggerType(voActivatorMsg::kCollideContact);
    EXPECT_TRUE(picked->MsgReceive(act.Get()));
    EXPECT_TRUE(picked->Satisfied());
    EXPECT_TRUE(picked->HasFlag(voConditionalObject::kLocalElement));

    auto* anim = fMgr->AddLoaded<voAnimationEventConditionalObject>("Anim");
    anim->SetAction(voEventCallbackMsg::kEnd);
    crRef<voEventCallbackMsg> cb(new voEventCallbackMsg, crStealRef);
    cb->SetEvent(voEventCallbackMsg::kStart); // not compared
    // The condition waits for kEnd and is sent kStart, and it is satisfied all the same: the
    // arrival of the callback message is enough.
    EXPECT_TRUE(anim->MsgReceive(cb.Get()));
    EXPECT_TRUE(anim->Satisfied());
    anim->Reset();
    EXPECT_FALSE(anim->Satisfied());
}

TEST_F(ConditionTest, InputConditionsFollowTheirOwnCode) {
    auto* key = fMgr->AddLoaded<voKeyPressConditionalObject>("Key");
    key->SetKeyEvent(65);
    auto* control = fMgr->AddLoaded<voControlEventConditionalObject>("Control");
    control->SetControlEvent(7);
    // Each call builds a fresh message, so no code or state is left over from the step before. The
    // result is the condition's answer whether it consumed the message.
    const auto press = [&](int32_t code, bool down) {
        crRef<voKeyEventMsg> msg(new voKeyEventMsg, crStealRef);
        msg->SetKeyCode(code);
        msg->SetKeyDown(down);
        return key->MsgReceive(msg.Get());
    };
    const auto command = [&](int32_t code, bool on) {
        crRef<voControlEventMsg> msg(new voControlEventMsg, crStealRef);
        msg->SetControlCode(code);
        msg->SetControlActivated(on);
        return control->MsgReceive(msg.Get());
    };
    struct Step {
        int32_t code;
        bool down;
        bool satisfied;
    };
    // Traced for code 65: the press of 66 is ignored, the press of 65 satisfies, the release of 66
    // changes nothing, a repeated press of 65 keeps the state, and the release of 65 clears it.
    // The condition is true for as long as its own key is held.
    const Step keySteps[] = {{66, true, false},
                             {65, true, true},
                             {66, false, true},
                             {65, true, true},
                             {65, false, false}};
    for (const Step& s : keySteps) {
        // Messages for a foreign code are consumed too, so the result can't be used to tell
        // whether the code matched.
        EXPECT_TRUE(press(s.code, s.down));
        EXPECT_EQ(key->Satisfied(), s.satisfied) << s.code << " " << s.down;
    }
    const Step controlSteps[] = {
        {8, true, false}, {7, true, true}, {8, false, true}, {7, false, false}};
    for (const Step& s : controlSteps) {
        EXPECT_TRUE(command(s.code, s.down));
        EXPECT_EQ(control->Satisfied(), s.satisfied) << s.code << " " << s.down;
    }
}

TEST_F(ConditionTest, KeyPressGatesAnotherConditionsRequest) {
    auto* key = AddCondition<voKeyPressConditionalObject>("Key", 0);
    key->SetKeyEvent(65);
    auto* act = AddCondition<voActivatorConditionalObject>("Activator", 1);
    act->AddActivator(fDetector);
    // The click is consumed, but the key condition in slot 0 is not satisfied yet and the modifier
    // needs both slots, so no trigger goes out.
    EXPECT_TRUE(Activate(voActivatorMsg::kPickedTrigger, fDetector));
    EXPECT_TRUE(fRecorder->Take().empty());
    crRef<voKeyEventMsg> down(new voKeyEventMsg, crStealRef);
    down->SetKeyCode(65);
    down->SetKeyDown(true);
    key->MsgReceive(down.Get());
    EXPECT_TRUE(Activate(voActivatorMsg::kPickedTrigger, fDetector));
    // There is a single pick in the list: the event of the refused click was not kept and added to
    // this one.
    EXPECT_EQ(fRecorder->Take(), Seen{"on[pick]"});
}

// ---------------------------------------------------------------------------
// AND and OR

TEST_F(ConditionTest, EmptyComposites) {
    auto* orCond = fMgr->AddLoaded<voORConditionalObject>("Or");
    EXPECT_FALSE(orCond->Satisfied());
    auto* andCond = AddCondition<voANDConditionalObject>("And");
    // The AND keeps its own result and Satisfied() reports it, so Evaluate() has to run before a
    // change shows. With no children nothing is missing, the result becomes true, and the logic
    // triggers without an event.
    andCond->Evaluate();
    EXPECT_TRUE(andCond->Satisfied());
    EXPECT_EQ(fRecorder->Take(), Seen{"on"});
}

TEST_F(ConditionTest, AndFollowsItsChildren) {
    auto* andCond = AddCondition<voANDConditionalObject>("And");
    auto* a = fMgr->AddLoaded<voPickedConditionalObject>("A");
    auto* b = fMgr->AddLoaded<voPickedConditionalObject>("B");
    Attach(andCond, a, 0);
    Attach(andCond, b, 2); // slot 1 stays empty
    // The child count is the highest used slot plus one, here 2 + 1, so the gap at slot 1 counts
    // as a child.
    ASSERT_EQ(andCond->GetNumChildren(), 3u);
    a->SetSatisfied(true);
    b->SetSatisfied(true);
    andCond->Evaluate();
    EXPECT_FALSE(andCond->Satisfied()); // the empty slot is never satisfied
    auto* c = fMgr->AddLoaded<voPickedConditionalObject>("C");
    Attach(andCond, c, 1);
    c->SetSatisfied(true);
    andCond->Evaluate();
    EXPECT_TRUE(andCond->Satisfied());
    EXPECT_EQ(fRecorder->Take(), Seen{"on"});
    // Satisfied while any child is; a reset goes to the children only.
    a->SetSatisfied(false);
    b->SetSatisfied(false);
    andCond->Evaluate();
    // A and B are off but C still holds, so the result stays true. Switching on takes every child,
    // switching off takes none left.
    EXPECT_TRUE(andCond->Satisfied());
    andCond->Reset();
    EXPECT_FALSE(c->Satisfied());
    EXPECT_TRUE(andCond->Satisfied());
    // The reset cleared C but not the AND's stored result. This evaluation finds no satisfied
    // child and drops it.
    andCond->Evaluate();
    EXPECT_FALSE(andCond->Satisfied());
}

TEST_F(ConditionTest, OrGivesItsLogicModifierToItsChildren) {
    auto* orCond = AddCondition<voORConditionalObject>("Or");
    auto* child = fMgr->AddLoaded<voActivatorConditionalObject>("Child");
    child->AddActivator(fDetector);
    // The child is attached to the OR, not to fMod. It gets the modifier through its parent, and
    // without that its request below would have nowhere to go.
    Attach(orCond, child, 0);
    EXPECT_FALSE(orCond->Satisfied());
    // The child, reached directly, asks the or's logic modifier; the or is
    // now satisfied through it.
    crRef<voActivatorMsg> act(new voActivatorMsg, crStealRef);
    act->SetTriggerType(voActivatorMsg::kCollideEnter);
    act->SetSender(fDetector);
    EXPECT_TRUE(child->MsgReceive(act.Get()));
    EXPECT_TRUE(orCond->Satisfied());
    EXPECT_EQ(fRecorder->Take(), Seen{"on[enter]"});
    // A reference without a condition empties its slot.
    auto* empty = new voCondRefMsg(orCond->GetKey(), 0);
    empty->Send();
    EXPECT_EQ(orCond->GetChild(0), nullptr);
}

TEST_F(ConditionTest, ChildReleasedByAnOrForgetsTheLogicModifier) {
    auto* orCond = AddCondition<voORConditionalObject>("Or");
    auto* child = fMgr->AddLoaded<voActivatorConditionalObject>("Child");
    // Keep adds a holder besides the OR, so the child outlives the release below and can be asked
    // afterwards.
    Keep(child);
    Attach(orCond, child, 0);
    ASSERT_EQ(child->GetLogicMod(), fMod);
    // The or lets go of the child its page still holds: the child no longer
    // answers to the or's logic modifier, which no longer reaches it.
    orCond->GetKey()->Release(child->GetKey());
    EXPECT_EQ(orCond->GetChild(0), nullptr);
    // A stale pointer here would let the child go on asking a modifier that no longer knows it.
    EXPECT_EQ(child->GetLogicMod(), nullptr);
}

TEST_F(ConditionTest, CompositesRefuseToHoldThemselvesAndStopInRings) {
    auto* one = fMgr->AddLoaded<voORConditionalObject>("One");
    // The refusal log may already hold lines, so the test compares counts before and after rather
    // than expecting a fixed number.
    const size_t before = test::RefusalLines().size();
    Attach(one, one, 0);
    EXPECT_EQ(one->GetChild(0), nullptr);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);

    // A ring of two: every pass stops at the nesting bound.
    auto* two = fMgr->AddLoaded<voORConditionalObject>("Two");
    auto* andCond = fMgr->AddLoaded<voANDConditionalObject>("And");
    Attach(one, two, 0);
    Attach(two, one, 0);
    // The AND joins the ring as well: one leads to two, two to the AND, and the AND back to one.
    // Asking, resetting and evaluating each have to end.
    Attach(two, andCond, 1);
    Attach(andCond, one, 0);
    EXPECT_FALSE(one->Satisfied());
    one->Reset();
    andCond->Evaluate();
    EXPECT_FALSE(andCond->Satisfied());
    // Attaching hands the logic modifier down through the children, which is one more pass that
    // must not run round the ring forever.
    Attach(fMod, one, 0);
    EXPECT_FALSE(fMod->GetCondition(0)->Satisfied());
}

// A leaf that counts how often a pass asks it.
class CountedCondition : public voPickedConditionalObject {
public:
    bool Satisfied() override {
        ++fAsked;
        // Answering false keeps an OR from stopping at the first satisfied child, so the count
        // shows the full cost of the walk.
        return false;
    }
    uint64_t fAsked = 0;
};

TEST_F(ConditionTest, CompositesListingAChildManyTimesAreWalkedWithinABound) {
    // Three ors, each listing the next in every slot, the last listing the
    // leaf in every slot: the depth stays small, but a walk that follows
    // every slot asks the leaf 128^3 times.
    constexpr int kSlots = static_cast<int>(voBooleanConditionalObject::kMaxChildren) - 1;
    auto* leaf = fMgr->AddLoaded<CountedCondition>("Leaf");
    std::vector<voORConditionalObject*> ors;
    for (const char* name : {"Or0", "Or1", "Or2"})
        ors.push_back(fMgr->AddLoaded<voORConditionalObject>(name));
    // Or0 lists Or1, Or1 lists Or2, and Or2 lists the leaf. Slots are passed as int8_t, so their
    // numbers must stay at or below 127.
    for (size_t level = 0; level < ors.size(); ++level) {
        crKeyedObject* next = level + 1 < ors.size() ? static_cast<crKeyedObject*>(ors[level + 1])
                                                     : static_cast<crKeyedObject*>(leaf);
        for (int slot = 0; slot < kSlots; ++slot)
            Attach(ors[level], next, static_cast<int8_t>(slot));
    }
    EXPECT_FALSE(ors[0]->Satisfied());
    // The limit is on the composites entered in one pass. Each entered OR can ask the leaf once
    // per slot, which gives the product as the upper bound.
    EXPECT_LE(leaf->fAsked, uint64_t{kSlots} * voBooleanConditionalObject::kMaxEntered);
    // The next pass starts afresh and still reaches the leaf.
    leaf->fAsked = 0;
    EXPECT_FALSE(ors[2]->Satisfied());
    // Starting at the leaf's direct parent, one entry asks it once per slot. A count of entered
    // composites carried over from the exhausted pass would make this smaller.
    EXPECT_EQ(leaf->fAsked, uint64_t{kSlots});

    // Two ors naming each other in every slot end as well.
    auto* a = fMgr->AddLoaded<voORConditionalObject>("A");
    auto* b = fMgr->AddLoaded<voORConditionalObject>("B");
    for (int slot = 0; slot < kSlots; ++slot) {
        Attach(a, b, static_cast<int8_t>(slot));
        Attach(b, a, static_cast<int8_t>(slot));
    }
    EXPECT_FALSE(a->Satisfied());
    // Handing the modifier down is bounded too, yet must still reach the other OR before it stops.
    a->SetLogicMod(fMod);
    EXPECT_EQ(b->GetLogicMod(), fMod);
}

TEST_F(ConditionTest, CompositeRecordsKeepTheirSlots) {
    auto* a = fMgr->AddLoaded<voPickedConditionalObject>("A");
    auto* b = fMgr->AddLoaded<voKeyPressConditionalObject>("B");
    // The children need a holder of their own, since the composite is dropped and read again while
    // they are expected to stay the same objects.
    Keep(a);
    Keep(b);
    auto* andCond = fMgr->AddLoaded<voANDConditionalObject>("And");
    Attach(andCond, a, 0);
    Attach(andCond, b, 2);
    auto* andBack = Reload(andCond);
    ASSERT_NE(andBack, nullptr);
    ASSERT_EQ(andBack->GetNumChildren(), 3u);
    EXPECT_EQ(andBack->GetChild(0), a);
    EXPECT_EQ(andBack->GetChild(1), nullptr);
    EXPECT_EQ(andBack->GetChild(2), b);
    // Writing the reloaded object again must give the bytes that were first written, which also
    // catches fields no getter above looks at.
    EXPECT_EQ(Record(andBack), fWritten);

    auto* orCond = AddCondition<voORConditionalObject>("Or");
    orCond->SetToggle(true);
    // The children go in as B, A, the reverse of the AND above, so a reader that put them in some
    // order of its own would be noticed.
    Attach(orCond, b, 0);
    Attach(orCond, a, 1);
    auto* orBack = Reload(orCond);
    ASSERT_NE(orBack, nullptr);
    ASSERT_EQ(orBack->GetNumChildren(), 2u);
    EXPECT_EQ(orBack->GetChild(0), b);
    EXPECT_EQ(orBack->GetChild(1), a);
    EXPECT_TRUE(orBack->IsToggle());
    EXPECT_EQ(Record(orBack), fWritten);
}

TEST_F(ConditionTest, LeafRecordsRoundTrip) {
    auto* act = fMgr->AddLoaded<voActivatorConditionalObject>("Activator");
    act->AddActivator(fDetector);
    // A null key in the list is kept at its place and not dropped on writing or reading; the list
    // comes back with two entries.
    act->AddActivator(voKey());
    act->SetSatisfied(true);
    auto* actBack = Reload(act);
    ASSERT_NE(actBack, nullptr);
    EXPECT_EQ(actBack->GetActivators(), (std::vector<voKey>{fDetector, voKey()}));
    EXPECT_TRUE(actBack->Satisfied());

    auto* key = fMgr->AddLoaded<voKeyPressConditionalObject>("Key");
    key->SetKeyEvent(0x41);
    EXPECT_EQ(Reload(key)->GetKeyEvent(), 0x41u);
    auto* control = fMgr->AddLoaded<voControlEventConditionalObject>("Control");
    control->SetControlEvent(12);
    EXPECT_EQ(Reload(control)->GetControlEvent(), 12u);
    auto* anim = fMgr->AddLoaded<voAnimationEventConditionalObject>("Anim");
    anim->SetAction(voEventCallbackMsg::kLoop);
    anim->SetTarget(fDetector);
    auto* animBack = Reload(anim);
    ASSERT_NE(animBack, nullptr);
    EXPECT_EQ(animBack->GetAction(), uint32_t{voEventCallbackMsg::kLoop});
    EXPECT_EQ(animBack->GetTarget(), fDetector);
}

TEST_F(ConditionTest, RecordsWithImpossibleCountsAreRefused) {
    const auto refused = [&](auto* obj, uint32_t count) {
        using T = std::remove_pointer_t<decltype(obj)>;
        crRAMStream out;
        // The qualified call writes just the part common to all conditions, so the count that
        // follows sits where the reader of the derived type expects its list length.
        obj->voConditionalObject::Write(&out, fMgr);
        out.WriteLE32(count);
        for (int i = 0; i < 130; ++i)
            fMgr->WriteKey(&out, voKey());
        const voKey key = obj->GetKey();
        fMgr->SetRecord(key, test::StreamBytes(out), [] { return new T; });
        // The loaded object has to go first. Otherwise Load would find it in place and not read
        // the prepared record.
        test::Imp(key)->UnRegister();
        const size_t before = test::RefusalLines().size();
        EXPECT_TRUE(fMgr->Load(key));
        // Load still succeeds; the bad count shows as exactly one refusal line.
        return test::RefusalLines().size() == before + 1;
    };
    EXPECT_TRUE(refused(fMgr->AddLoaded<voActivatorConditionalObject>("A"), 0x7FFFFFFF));
    // The stream holds 130 keys, so 129 entries could really be read: the refusal comes from the
    // limit on children and not from running out of data.
    EXPECT_TRUE(refused(fMgr->AddLoaded<voANDConditionalObject>("B"), 129));
    // Read as a signed number this count is -1, which a check against the upper limit alone would
    // let through.
    EXPECT_TRUE(refused(fMgr->AddLoaded<voORConditionalObject>("C"), 0xFFFFFFFF));
}

} // namespace
