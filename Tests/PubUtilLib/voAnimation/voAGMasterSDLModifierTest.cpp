// The animation master's state glue: blends and converters into an
// "AGMaster" record and back, group play through the forwarder, the send
// flags of avatar objects, and records that must not be applied.

#include "AnimTestSupport.h"

#include "PubUtilLib/voModifier/NetStateWire.h"

#include "support/UserData.h"
#include "vnKeyedObject/voMsgForwarder.h"

#include <limits>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using namespace animtest;

// The glue with its protected halves opened for the tests; it finds the
// master on its object as the master's own glue does.
class GlueProbe : public voAGMasterSDLModifier {
public:
    using voAGMasterSDLModifier::IApplyModFlags;
    using voAGMasterSDLModifier::IPutCurrentStateIn;
    using voAGMasterSDLModifier::ISetCurrentStateFrom;
};

class MasterGlueTest : public AnimFixture {
protected:
    struct Door {
        voSceneObject* root = nullptr;
        voSceneObject* hinge = nullptr;
        voAGMasterMod* master = nullptr;
        std::unique_ptr<GlueProbe, void (*)(GlueProbe*)> probe{nullptr, nullptr};
    };

    // A door whose master holds the given clips, with a probe glue on the
    // root.
    Door MakeDoor(const std::string& name, std::initializer_list<voAGAnim*> clips) {
        Door d;
        d.root = MakeObject(name);
        d.hinge = MakeObject(name + "Hinge", d.root);
        AddChannelMod(d.hinge, "Hinge");
        d.master = AddMaster(d.root, clips);
        d.probe = {new GlueProbe, [](GlueProbe* p) { p->UnRef(); }};
        d.root->AddModifier(d.probe.get());
        return d;
    }
    void Drop(Door& d) {
        d.root->RemoveModifier(d.probe.get());
        d.probe.reset();
    }

    static int Blend(const voStateDataRecord& rec, int i) {
        uint8_t b = 0;
        rec.FindVar("blends")->Get(&b, i);
        return b;
    }
};

// A blend of 0.5 travels as 127 and comes back as 127/255; an index whose
// clip has no instance yet travels as 0.
TEST_F(MasterGlueTest, BlendsTravelAsBytes) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    voATCAnim* close = DoorClip("Close", "Hinge", 10.f, 0.f);
    Door d = MakeDoor("Door", {open, close});
    d.master->GetAnimInstance(0)->SetBlend(0.5f);
    d.master->GetAnimInstance(1)->SetBlend(1.f);

    voStateDataRecord rec("AGMaster");
    d.probe->IPutCurrentStateIn(&rec);
    ASSERT_EQ(rec.FindVar("blends")->GetCount(), 2);
    EXPECT_EQ(Blend(rec, 0), 127);
    EXPECT_EQ(Blend(rec, 1), 255);
    EXPECT_EQ(rec.FindSDVar("atcs")->GetCount(), 2);

    d.master->GetAnimInstance(0)->SetBlend(0.9f);
    d.probe->ISetCurrentStateFrom(&rec);
    EXPECT_EQ(d.master->GetAnimInstance(0)->GetBlend(), 127.f / 255.f);

    // A list of another length is ignored; the converters still apply.
    voStateDataRecord other("AGMaster");
    d.probe->IPutCurrentStateIn(&other);
    other.FindVar("blends")->Alloc(3);
    other.FindVar("blends")->Set(uint8_t{255}, 0);
    d.master->GetAnimInstance(0)->SetBlend(0.25f);
    d.master->GetAnimInstance(0)->GetTimeConvert()->SetFlags(0);
    d.probe->ISetCurrentStateFrom(&other);
    EXPECT_EQ(d.master->GetAnimInstance(0)->GetBlend(), 0.25f);
    EXPECT_TRUE(d.master->GetAnimInstance(0)->GetTimeConvert()->IsStopped())
        << "the converters applied";

    // A private clip that has not attached: its entry is written as 0.
    voATCAnim* late = DoorClip("Late", "Hinge");
    fMgr->AddViaNotify(
        late->GetKey(),
        new voGenRefMsg(d.master->GetKey(), voRefMsg::kOnCreate, 0, voAGMasterMod::kPrivateAnim),
        voRefFlags::kActiveRef);
    ASSERT_EQ(d.master->GetNumPrivateAnimations(), 3u);
    voStateDataRecord three("AGMaster");
    d.probe->IPutCurrentStateIn(&three);
    ASSERT_EQ(three.FindVar("blends")->GetCount(), 3);
    EXPECT_EQ(Blend(three, 2), 0);
    d.probe->ISetCurrentStateFrom(&three);
    Drop(d);
}

// An animation put from one master and applied to another resumes at the
// same time there.
TEST_F(MasterGlueTest, AnAnimationResumesOnAnotherMasterAtTheSameTime) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    Door a = MakeDoor("A", {open});
    Door b = MakeDoor("B", {open});
    Frame(0.25);

    Command(a.master, "Open", voAnimCmdMsg::kContinue);
    Frame(0.25);
    Frame(0.25);
    EXPECT_NEAR(X(a.hinge), 5.f, 1e-3f);
    EXPECT_EQ(X(b.hinge), 0.f);

    voStateDataRecord rec("AGMaster");
    a.probe->IPutCurrentStateIn(&rec);
    b.probe->ISetCurrentStateFrom(&rec);
    EXPECT_NEAR(X(b.hinge), 2.5f, 1e-3f) << "caught up to the previous frame's time";
    EXPECT_TRUE(b.master->GetNeedEval()) << "plays on";
    const double now = test::GameClock::Now();
    EXPECT_NEAR(b.master->GetAnimInstance(0)->GetTimeConvert()->WorldToAnimTimeNoUpdate(now),
                a.master->GetAnimInstance(0)->GetTimeConvert()->WorldToAnimTimeNoUpdate(now),
                1e-4f);
    EXPECT_FALSE(
        b.master->GetAnimInstance(0)->GetTimeConvert()->GetFlag(voAnimTimeConvert::kNoCallbacks));

    Frame(0.25);
    EXPECT_NEAR(X(b.hinge), 7.5f, 1e-3f);
    EXPECT_NEAR(X(a.hinge), 7.5f, 1e-3f);
    Drop(a);
    Drop(b);
}

// The same through the network: the state goes out as a net message, is
// peeked back and delivered to the other master's object.
TEST_F(MasterGlueTest, AnAnimationSentThroughTheNetworkResumesAtTheSameTime) {
    gluetest::NetStateWire wire(fApp.Get());
    voATCAnim* open = DoorClip("Open", "Hinge");
    Door a = MakeDoor("A", {open});
    Door b = MakeDoor("B", {open});
    Frame(0.25);
    Command(a.master, "Open", voAnimCmdMsg::kContinue);
    Frame(0.25);
    Frame(0.25);

    // The master's own glue and the probe both answer the request.
    a.root->SendSDLStateMsg("AGMaster", voSynchedObject::kBCastToClients);
    const size_t sent = wire.Count();
    EXPECT_EQ(sent, 2u);
    EXPECT_TRUE(wire.Deliver(0, b.root->GetKey(), "AGMaster"));
    EXPECT_EQ(wire.Count(), sent) << "the applied state is not sent back";
    const double now = test::GameClock::Now();
    EXPECT_NEAR(b.master->GetAnimInstance(0)->GetTimeConvert()->WorldToAnimTimeNoUpdate(now),
                a.master->GetAnimInstance(0)->GetTimeConvert()->WorldToAnimTimeNoUpdate(now),
                1e-4f);
    Frame(0.25);
    EXPECT_NEAR(X(b.hinge), 7.5f, 1e-3f);
    EXPECT_NEAR(X(a.hinge), 7.5f, 1e-3f);

    // A record with a time that is not finite arrives whole but is ignored.
    voStateDataRecord bad("AGMaster");
    a.probe->IPutCurrentStateIn(&bad);
    bad.FindSDVar("atcs")->GetStateDataRecord(0)->FindVar("speed")->Set(
        std::numeric_limits<float>::infinity());
    crRAMStream stream;
    bad.WriteStreamHeader(&stream);
    EXPECT_TRUE(bad.Write(&stream, 0.f, voSDL::kDirtyOnly | voSDL::kTimeStampOnRead));
    crRef<voNetMsgSDLState> msg(new voNetMsgSDLState, crStealRef);
    msg->StreamInfo()->CopyStream(&stream);
    fApp->SendMsg(msg.Get());
    const float speed = b.master->GetAnimInstance(0)->GetTimeConvert()->GetSpeed();
    EXPECT_TRUE(wire.Deliver(sent, b.root->GetKey(), "AGMaster"));
    EXPECT_EQ(b.master->GetAnimInstance(0)->GetTimeConvert()->GetSpeed(), speed);
    EXPECT_TRUE(fApp->Logged("not finite"));
    Drop(a);
    Drop(b);
}

// A grouped master restored from a record sends exactly one time command to
// its forwarder and does not move its own animations.
TEST_F(MasterGlueTest, AGroupedMasterHandsTheTimeToItsForwarder) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    Door leader = MakeDoor("Leader", {open});
    Frame(0.25);
    Command(leader.master, "Open", voAnimCmdMsg::kContinue);
    Frame(0.5);
    voStateDataRecord rec("AGMaster");
    leader.probe->IPutCurrentStateIn(&rec);

    auto* listener = fMgr->AddLoaded<test::RecordingReceiver>("Listener");
    auto* forwarder = fMgr->AddLoaded<voMsgForwarder>("Group");
    forwarder->AddForwardKey(listener->GetKey());
    Door member = MakeDoor("Member", {open});
    Frame(0.25);
    member.master->SetIsGrouped(true);
    member.master->SetIsGroupMaster(true, forwarder);

    member.probe->ISetCurrentStateFrom(&rec);
    EXPECT_EQ(listener->Count(voAGCmdMsg::Index()), 1u);
    EXPECT_EQ(X(member.hinge), 0.f) << "not advanced by the glue itself";
    const auto& received = listener->fReceived.back();
    EXPECT_FALSE(received.fSender);
    Drop(leader);
    Drop(member);
}

// The avatar objects' state is not kept by the server.
TEST_F(MasterGlueTest, AvatarObjectsAddSendFlags) {
    const struct {
        const char* name;
        uint32_t added;
    } cases[] = {{"RAVova-RedAviveDuvi", 0x90},
                 {"ravova-redaviveduvi", 0x90},
                 {"RTOmniTakLight", 0x90},
                 {"RAVova-RedAviveDuvi2", 0},
                 {"Door", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* so = MakeObject(c.name);
        crRef<GlueProbe> probe(new GlueProbe, crStealRef);
        so->AddModifier(probe.Get());
        EXPECT_EQ(probe->IApplyModFlags(0x1), 0x1u | c.added);
        so->RemoveModifier(probe.Get());
    }
}

// A record with a time, speed or blend that is not finite is ignored with a
// debug line; without a master the glue neither writes nor reads.
TEST_F(MasterGlueTest, RecordsThatMustNotApply) {
    voATCAnim* open = DoorClip("Open", "Hinge");
    Door d = MakeDoor("Door", {open});
    voStateDataRecord good("AGMaster");
    d.probe->IPutCurrentStateIn(&good);

    const struct {
        const char* var;
        double value;
    } cases[] = {{"speed", std::numeric_limits<double>::quiet_NaN()},
                 {"lastStateAnimTime", std::numeric_limits<double>::infinity()},
                 {"lastStateChange", -std::numeric_limits<double>::infinity()},
                 {"loopEnd", std::numeric_limits<double>::quiet_NaN()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.var);
        voStateDataRecord bad("AGMaster");
        d.probe->IPutCurrentStateIn(&bad);
        voSimpleStateVariable* var = bad.FindSDVar("atcs")->GetStateDataRecord(0)->FindVar(c.var);
        if (std::string(c.var) == "lastStateChange")
            var->Set(c.value);
        else
            var->Set(static_cast<float>(c.value));
        voAnimTimeConvert* atc = d.master->GetAnimInstance(0)->GetTimeConvert();
        const float speed = atc->GetSpeed();
        const size_t lines = fApp->fLines.size();
        d.probe->ISetCurrentStateFrom(&bad);
        EXPECT_EQ(atc->GetSpeed(), speed);
        EXPECT_TRUE(std::isfinite(atc->CurrentAnimTime()));
        ASSERT_EQ(fApp->fLines.size(), lines + 1);
        EXPECT_NE(fApp->fLines.back().find("not finite"), std::string::npos);
    }

    auto* bare = MakeObject("Bare");
    crRef<GlueProbe> probe(new GlueProbe, crStealRef);
    bare->AddModifier(probe.Get());
    voStateDataRecord empty("AGMaster");
    probe->IPutCurrentStateIn(&empty);
    EXPECT_FALSE(empty.HasUsedVars());
    probe->ISetCurrentStateFrom(&good);
    bare->RemoveModifier(probe.Get());
    Drop(d);
}

} // namespace
