// The scene-object control messages, the sound and audio-system messages and
// the pipeline-resource, proxy-draw and span messages: for every class its
// factory defaults, the exact bytes of its record, the read-back and the
// same bytes written again; then the versioned enable record and records
// that must be refused.

#include "support/RecordBytes.h"
#include "support/TestResMgr.h"

#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/vnMessageSceneCreatable.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnTimer/crTimer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using test::TestResMgrFixture;
using Bytes = std::vector<uint8_t>;

// Expected record bytes, field by field. Keys go through the manager's own
// key writer: the key form is the key layer's, checked there.
class Rec : public test::BasicKeyedBytes<Rec> {
public:
    using BasicKeyedBytes::BasicKeyedBytes;

    Rec& IdentityMatrix() { return U8(0); }
    // The writer snaps near-identity elements (and negative zeros) first.
    Rec& Matrix(const crMatrix44& matrix) {
        // Works on a copy because the IsIdentity call below may alter elements; its return value
        // is not needed, just that adjustment. Without it, an element such as -0.0 would differ in
        // its sign bit from what the writer stores.
        crMatrix44 m = matrix;
        m.IsIdentity();
        // A leading 1 announces a matrix stored in full, sixteen floats row by row, so the field
        // takes 1 + 16 * 4 = 65 bytes. An identity matrix is the single byte 0 instead.
        U8(1);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                F32(m.fMap[r][c]);
        return *this;
    }
    // Message base record: sender, receivers, time stamp, flags.
    Rec& Base(const voKey& sender, std::initializer_list<voKey> receivers, double stamp,
              uint32_t flags) {
        // The receiver count is a 32-bit word in front of the keys and is present even when the
        // list is empty.
        Key(sender).U32(static_cast<uint32_t>(receivers.size()));
        for (const voKey& r : receivers)
            Key(r);
        return F64(stamp).U32(flags);
    }
};

// Writes the record alone, without the class index that WriteCreatable puts in front of it.
Bytes Written(crResMgr* mgr, voCreatable* obj) {
    crRAMStream s;
    obj->Write(&s, mgr);
    return test::StreamBytes(s);
}

crMatrix44 Moved(float x, float y, float z) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(x, y, z));
    return m;
}

// Checks the class of a message that was read back and gives typed access to it. No reference is
// added, so the result must not outlive the message passed in.
template <class T>
T* As(voMessage* msg) {
    T* typed = T::ConvertNoRef(msg);
    EXPECT_NE(typed, nullptr);
    return typed;
}

// What a test case needs to build its message and its expected record.
struct Ctx {
    crResMgr* mgr;
    voKey a; // sender
    voKey b; // receiver
    // Travels as message content, in voNodeChangeMsg and voAudioSysMsg, and never as sender or
    // receiver.
    voKey node;
};

// One row of the parameterized test. make and record must describe the same message: the bytes
// from record are compared with what the object from make writes, then fed to a second object and
// compared again with what that one writes.
struct MsgCase {
    // The part before an underscore must be the class name, and the whole must be unique because
    // it also names the test. "voSoundMsg_Defaults" is thus checked as class voSoundMsg.
    std::string name;
    uint16_t index;
    // False where the factory knows the class name but creates no object; the default flags and
    // stamp are then not compared, and make supplies the object to read into.
    bool madeByFactory;
    uint32_t defaultFlags;
    bool defaultStampIsNow; // else 0
    // Returns a new object whose initial count passes to the caller, which takes it over with
    // crStealRef.
    std::function<voMessage*(const Ctx&)> make;
    std::function<Bytes(const Ctx&)> record;
    // Optional. Runs on the object that was read back, before it is written again, and covers what
    // the bytes can't show, such as fields that do not travel.
    std::function<void(voMessage*, const Ctx&)> check = nullptr;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// MsgCase. Without it a failing case would be printed as raw bytes of the struct.
void PrintTo(const MsgCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs while the tests are being registered, before any SetUp, when there is neither a manager nor
// a key. The rows therefore hold functions that receive both through Ctx at run time.
std::vector<MsgCase> Cases() {
    std::vector<MsgCase> cases;
    // The lambdas capture this by value because they outlive the function.
    const crMatrix44 move = Moved(1, 2, 3);

    cases.push_back(
        {"voEnableMsg", 0x0254, true, 0x800, false,
         [](const Ctx& c) {
             auto* m = new voEnableMsg(voEnableMsg::kEnable, voEnableMsg::kAudible);
             m->SetSender(c.a);
             // 0x54 is 84 = 2 * 32 + 20, so the type vector needs three words: two zeros, then bit
             // 20, which is 0x100000.
             m->AddType(0x0054);
             return m;
         },
         // Bits 1 and 4: word 0x12; class index 0x54 lies in the third word.
         [](const Ctx& c) {
             return Rec(c.mgr).Base(c.a, {}, 0, 0x800).Bits({0x12}).Bits({0, 0, 0x100000}).Get();
         },
         [](voMessage* m, const Ctx&) {
             auto* e = As<voEnableMsg>(m);
             EXPECT_TRUE(e->Cmd(voEnableMsg::kEnable));
             EXPECT_TRUE(e->Cmd(voEnableMsg::kAudible));
             EXPECT_FALSE(e->Cmd(voEnableMsg::kDisable));
             EXPECT_TRUE(e->Type(0x0054));
         }});
    cases.push_back(
        {"voAttachMsg", 0x0256, true, 0x800, false,
         [](const Ctx& c) {
             // The receiver comes first and the sender last here, the reverse of the warp, node
             // change and modifier messages.
             auto* m = new voAttachMsg(c.b, nullptr, voRefMsg::kOnRequest, c.a);
             m->SetTimeStamp(4.0);
             return m;
         },
         // The reference-message record: context, referenced and old keys.
         [](const Ctx& c) {
             // The message was made with a null object and has no old one, so both keys are empty
             // but still take their place in the record.
             return Rec(c.mgr).Base(c.a, {c.b}, 4.0, 0x800).U8(0x4).Key({}).Key({}).Get();
         },
         [](voMessage* m, const Ctx&) {
             EXPECT_EQ(As<voAttachMsg>(m)->GetContext(), voRefMsg::kOnRequest);
         }});
    cases.push_back({"voWarpMsg", 0x0255, true, 0x800, false,
                     [move](const Ctx& c) {
                         auto* m = new voWarpMsg(c.a, c.b, voWarpMsg::kZeroVelocity, move);
                         m->SetTimeStamp(1.5);
                         return m;
                     },
                     // The matrix before the flags.
                     [move](const Ctx& c) {
                         // The trailing 2 is kZeroVelocity as a 32-bit word.
                         return Rec(c.mgr).Base(c.a, {c.b}, 1.5, 0x800).Matrix(move).U32(2).Get();
                     },
                     [move](voMessage* m, const Ctx&) {
                         auto* w = As<voWarpMsg>(m);
                         EXPECT_EQ(w->GetWarpFlags(), voWarpMsg::kZeroVelocity);
                         EXPECT_TRUE(w->GetTransform().Compare(move, 1e-6f));
                     }});
    cases.push_back(
        {"voCorrectionMsg", 0x0244, true, 0x800, true,
         [move](const Ctx& c) {
             crMatrix44 inv;
             move.GetInverse(&inv);
             // The true passed here leaves no trace in the record, which ends after the two
             // matrices; the object read back keeps the false it started with.
             auto* m = new voCorrectionMsg(c.b, move, inv, true);
             m->SetTimeStamp(2.0);
             return m;
         },
         [move](const Ctx& c) {
             crMatrix44 inv;
             // Computed by the same call as in make, so that rounding gives identical floats and
             // the bytes can be compared exactly.
             move.GetInverse(&inv);
             return Rec(c.mgr).Base({}, {c.b}, 2.0, 0x800).Matrix(move).Matrix(inv).Get();
         },
         [](voMessage* m, const Ctx&) {
             EXPECT_FALSE(As<voCorrectionMsg>(m)->GetDirtySynch()) << "not streamed";
         }});
    cases.push_back(
        {"voNodeChangeMsg", 0x02F0, true, 0x800, false,
         [](const Ctx& c) {
             const double stamp = 3.0;
             // The stamp is passed as the address of a local, so the constructor has to copy the
             // value before this lambda returns.
             return new voNodeChangeMsg(c.a, c.b, c.node, &stamp);
         },
         [](const Ctx& c) { return Rec(c.mgr).Base(c.a, {c.b}, 3.0, 0x800).Key(c.node).Get(); },
         [](voMessage* m, const Ctx& c) {
             EXPECT_EQ(As<voNodeChangeMsg>(m)->GetNodeKey(), c.node);
         }});
    // Adds nothing to the base record. As the factory makes no such object, the read-back goes
    // into a second one from make, emptied of sender and receivers first.
    cases.push_back({"voSimulationMsg", 0x0294, false, 0x800, false,
                     [](const Ctx& c) {
                         const double stamp = 5.0;
                         return new voSimulationMsg(c.a, c.b, &stamp);
                     },
                     [](const Ctx& c) { return Rec(c.mgr).Base(c.a, {c.b}, 5.0, 0x800).Get(); }});
    cases.push_back({"voSimulationSynchMsg", 0x0295, false, 0x800, false,
                     [](const Ctx&) { return new voSimulationSynchMsg; },
                     [](const Ctx& c) { return Rec(c.mgr).Base({}, {}, 0, 0x800).Get(); }});
    cases.push_back(
        {"voSingleModMsg", 0x0214, true, 0x800, true,
         [](const Ctx& c) {
             const double stamp = 6.0;
             auto* m = new voSingleModMsg(c.a, c.b, &stamp);
             // Command 33 is 32 + 1: word 0 stays zero and word 1 holds bit 1, giving {0, 0x2}.
             m->SetCmd(33);
             return m;
         },
         [](const Ctx& c) {
             return Rec(c.mgr).Base(c.a, {c.b}, 6.0, 0x800).Bits({0, 0x2}).Get();
         },
         [](voMessage* m, const Ctx&) { EXPECT_TRUE(As<voSingleModMsg>(m)->Cmd(33)); }});
    cases.push_back(
        {"voMultiModMsg", 0x0215, true, 0x800, true,
         [](const Ctx& c) {
             const double stamp = 6.5;
             auto* m = new voMultiModMsg(c.a, c.b, &stamp);
             // Bits 0 and 2 share one word: 1 + 4 = 0x5.
             m->SetCmd(0);
             m->SetCmd(2);
             return m;
         },
         [](const Ctx& c) { return Rec(c.mgr).Base(c.a, {c.b}, 6.5, 0x800).Bits({0x5}).Get(); },
         [](voMessage* m, const Ctx&) { EXPECT_TRUE(As<voMultiModMsg>(m)->Cmd(2)); }});

    // fPlaying follows fLoop directly; kSynchedPlay lies above kNumCmds.
    cases.push_back({"voSoundMsg", 0x025A, true, 0x800, true,
                     [](const Ctx& c) {
                         const double stamp = 7.0;
                         auto* m = new voSoundMsg(c.a, c.b, &stamp);
                         // Sets bit 22, the 0x00400000 in the record, which still fits in a single
                         // word.
                         m->SetCmd(voSoundMsg::kSynchedPlay);
                         m->fBegin = 0.25;
                         m->fEnd = 9.5;
                         m->fLoop = false;
                         // Differs from fLoop so that swapping the two adjacent bytes in the
                         // reader or the writer would show.
                         m->fPlaying = true;
                         m->fSpeed = 1.5f;
                         m->fTime = 3.25;
                         m->fIndex = 2;
                         m->fRepeats = 4;
                         m->fNameStr = 77;
                         m->fVolume = 0.75f;
                         m->fFadeType = voSoundMsg::kExponential;
                         m->AddCallback(new voEventCallbackMsg);
                         m->GetCallback(0)->UnRef(); // the message holds its own
                         return m;
                     },
                     [](const Ctx& c) {
                         Rec r(c.mgr);
                         // The callbacks stand between the base record and the command bits, with
                         // their count in front.
                         r.Base(c.a, {c.b}, 7.0, 0x800).U32(1); // one callback
                         // The callback as a creatable: index, then its own record.
                         voEventCallbackMsg cb;
                         // The expected callback goes through the manager's own writer, so this
                         // case pins its place in the record and not its inner layout. The local
                         // object must stay equal to the default-constructed one added in make.
                         crRAMStream s;
                         c.mgr->WriteCreatable(&s, &cb);
                         for (uint32_t i = 0; i < s.GetEOF(); ++i)
                             r.U8(s.GetData()[i]);
                         return r.Bits({0x00400000})
                             .F64(0.25)
                             .F64(9.5)
                             .U8(0)
                             .U8(1)
                             .F32(1.5f)
                             .F64(3.25)
                             .U32(2)
                             .U32(4)
                             .U32(77)
                             .F32(0.75f)
                             .U8(2)
                             .Get();
                     },
                     [](voMessage* m, const Ctx&) {
                         auto* s = As<voSoundMsg>(m);
                         EXPECT_TRUE(s->Cmd(voSoundMsg::kSynchedPlay));
                         EXPECT_FALSE(s->fLoop);
                         EXPECT_TRUE(s->fPlaying);
                         EXPECT_EQ(s->fIndex, 2);
                         EXPECT_EQ(s->fFadeType, voSoundMsg::kExponential);
                         EXPECT_EQ(s->GetNumCallbacks(), 1u);
                     }});
    // A new sound message plays every sound: index -1 on the stream.
    cases.push_back({"voSoundMsg_Defaults", 0x025A, true, 0x800, true,
                     [](const Ctx&) {
                         auto* m = new voSoundMsg;
                         // The constructor stamps the current time; a fixed 0 makes the record
                         // predictable.
                         m->SetTimeStamp(0);
                         return m;
                     },
                     [](const Ctx& c) {
                         // No callbacks and no commands each shrink to a zero count. The index -1
                         // goes out as the 32-bit pattern 0xFFFFFFFF.
                         return Rec(c.mgr)
                             .Base({}, {}, 0, 0x800)
                             .U32(0)
                             .Bits({})
                             .F64(0)
                             .F64(0)
                             .U8(0)
                             .U8(0)
                             .F32(0)
                             .F64(0)
                             .U32(0xFFFFFFFF)
                             .U32(0)
                             .U32(0)
                             .F32(0)
                             .U8(0)
                             .Get();
                     }});
    cases.push_back(
        {"voAudioSysMsg", 0x026D, true, 0x808, false,
         [](const Ctx& c) {
             auto* m = new voAudioSysMsg(voAudioSysMsg::kRegisteringSound);
             m->SetSceneObject(c.node);
             // Set on the sending object alone; the check expects false on the one read back,
             // since the record ends with the node key.
             m->SetBoolFlag(true);
             return m;
         },
         [](const Ctx& c) { return Rec(c.mgr).Base({}, {}, 0, 0x808).U32(10).Key(c.node).Get(); },
         [](voMessage* m, const Ctx& c) {
             auto* a = As<voAudioSysMsg>(m);
             EXPECT_EQ(a->GetAudFlag(), voAudioSysMsg::kRegisteringSound);
             EXPECT_EQ(a->GetSceneObject(), c.node);
             EXPECT_FALSE(a->GetBoolFlag()) << "not streamed";
         }});

    // The pipeline pointer and fDefault never travel.
    auto* pipe = reinterpret_cast<voPipeline*>(0x1000);
    // The pointer is an arbitrary non-null address with no pipeline behind it. The message may
    // store it but must not dereference it in its constructor, its write or its destructor.
    cases.push_back({"voPipeResMakeMsg", 0x045B, true, 0x808, true,
                     [pipe](const Ctx&) {
                         auto* m = new voPipeResMakeMsg(pipe);
                         m->SetTimeStamp(0);
                         return m;
                     },
                     [](const Ctx& c) { return Rec(c.mgr).Base({}, {}, 0, 0x808).Get(); },
                     [](voMessage* m, const Ctx&) {
                         EXPECT_EQ(As<voPipeResMakeMsg>(m)->Pipeline(), nullptr);
                     }});
    cases.push_back({"voPipeGeoMakeMsg", 0x045D, true, 0x808, true,
                     [pipe](const Ctx&) {
                         // Both arguments differ from what the check expects after the read, and
                         // the record is no longer than the base, so neither value can have come
                         // through the stream.
                         auto* m = new voPipeGeoMakeMsg(pipe, true);
                         m->SetTimeStamp(0);
                         return m;
                     },
                     [](const Ctx& c) { return Rec(c.mgr).Base({}, {}, 0, 0x808).Get(); },
                     [](voMessage* m, const Ctx&) {
                         EXPECT_FALSE(As<voPipeGeoMakeMsg>(m)->GetDefault());
                         EXPECT_EQ(As<voPipeGeoMakeMsg>(m)->Pipeline(), nullptr);
                     }});
    // Has no check of its own: the bare base record and the identical rewrite are what this case
    // verifies.
    cases.push_back({"voPipeRTMakeMsg", 0x045C, true, 0x808, true,
                     [pipe](const Ctx&) {
                         auto* m = new voPipeRTMakeMsg(pipe);
                         m->SetTimeStamp(0);
                         return m;
                     },
                     [](const Ctx& c) { return Rec(c.mgr).Base({}, {}, 0, 0x808).Get(); }});
    cases.push_back({"voPipeTexMakeMsg", 0x048E, true, 0x808, true,
                     [pipe](const Ctx&) {
                         auto* m = new voPipeTexMakeMsg(pipe);
                         m->SetTimeStamp(0);
                         return m;
                     },
                     [](const Ctx& c) { return Rec(c.mgr).Base({}, {}, 0, 0x808).Get(); }});
    // kCreate | kLight: the last two bytes are 0x11 0x00.
    cases.push_back(
        {"voProxyDrawMsg", 0x029E, true, 0x808, true,
         [](const Ctx& c) {
             // The flags are 0x0011, stored as 16 bits with the low byte first.
             auto* m = new voProxyDrawMsg(c.b, voProxyDrawMsg::kCreate | voProxyDrawMsg::kLight);
             m->SetTimeStamp(0);
             return m;
         },
         [](const Ctx& c) { return Rec(c.mgr).Base({}, {c.b}, 0, 0x808).U8(0x11).U8(0x00).Get(); },
         [](voMessage* m, const Ctx&) {
             EXPECT_EQ(As<voProxyDrawMsg>(m)->GetProxyFlags(), 0x11);
         }});
    // Never streamed: no bytes at all, and reading changes nothing.
    cases.push_back(
        {"voDISpansMsg", 0x0350, true, 0x800, false,
         [](const Ctx& c) { return new voDISpansMsg(c.b, voDISpansMsg::kRemovingSpan, 3, 0); },
         [](const Ctx&) { return Bytes(); },
         [](voMessage* m, const Ctx&) {
             // This is the factory's object, not the one from make, so it still has the default
             // index and type and no receiver, although the written message had a receiver and
             // kRemovingSpan.
             auto* d = As<voDISpansMsg>(m);
             EXPECT_EQ(d->fIndex, -1);
             EXPECT_EQ(d->fType, voDISpansMsg::kAddingSpan);
             EXPECT_EQ(d->GetNumReceivers(), 0u);
         }});
    return cases;
}

class SceneMsgRecordTest : public TestResMgrFixture, public ::testing::WithParamInterface<MsgCase> {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        // A clock well away from 0, so that "stamped now" shows.
        crTimer::GetTheTimer().IIncSysSeconds(crTimer::GetSysSeconds() + 1000.0);
        // The keys need the manager, which exists once the base SetUp has run.
        fCtx = {fMgr, fMgr->AddKey(ST::string("Sender")), fMgr->AddKey(ST::string("Receiver")),
                fMgr->AddKey(ST::string("Node"))};
    }
    void TearDown() override {
        // Drops the keys before the base fixture takes down the manager they came from.
        fCtx = {};
        TestResMgrFixture::TearDown();
    }

    Ctx fCtx;
};

// Takes one class through four steps: factory lookup, defaults of a fresh object, exact bytes of a
// filled one, and a read that must reproduce those bytes. The order matters, because the fresh
// object is later reused as the target of the read.
TEST_P(SceneMsgRecordTest, DefaultsRecordAndReadBack) {
    const MsgCase& c = GetParam();
    // Without an underscore, find returns npos and substr keeps the whole name.
    const std::string className = c.name.substr(0, c.name.find('_'));

    // Factory: name always; a new object only where the factory makes one.
    EXPECT_STREQ(voFactory::GetNameOfClass(c.index), className.c_str());
    // crStealRef takes over the count the new object starts with instead of adding one. The result
    // may be null, which the next line compares with the row.
    crRef<voCreatable> fresh(voFactory::Create(c.index), crStealRef);
    EXPECT_EQ(fresh.Get() != nullptr, c.madeByFactory);

    // A default-constructed object: class, flags and stamp.
    crRef<voMessage> made(c.make(fCtx), crStealRef);
    // Fatal, unlike the checks around it: with the wrong class, comparing the record would tell
    // nothing.
    ASSERT_EQ(made->ClassIndex(), c.index);
    EXPECT_EQ(made->ClassName(), className);
    if (fresh) {
        auto* msg = voMessage::ConvertNoRef(fresh.Get());
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(msg->GetAllBCastFlags(), c.defaultFlags);
        // An exact comparison, which holds as long as the clock stands still after Create. SetUp
        // moved the clock forward by 1000 seconds, so a stamp of "now" can't be mistaken for 0.
        EXPECT_EQ(msg->GetTimeStamp(), c.defaultStampIsNow ? crTimer::GetSysSeconds() : 0.0);
        EXPECT_FALSE(msg->GetSender());
        EXPECT_EQ(msg->GetNumReceivers(), 0u);
    }

    // Exact record bytes.
    const Bytes expected = c.record(fCtx);
    EXPECT_EQ(Written(fMgr, made.Get()), expected);

    // Read back into a new object of the class (the factory's, or a plain
    // one where the factory makes none), which writes the same bytes.
    crRef<voCreatable> read(fresh ? fresh : crRef<voCreatable>(c.make(fCtx), crStealRef));
    if (!fresh) {
        // Start from different values so the read shows.
        auto* target = voMessage::ConvertNoRef(read.Get());
        // make has already filled in the sender and receiver that the record holds, and a read
        // that skipped them would go unnoticed.
        target->ClearReceivers();
        target->SetSender({});
    }
    crRAMStream in;
    in.Write(static_cast<uint32_t>(expected.size()), expected.data());
    // Writing leaves the position at the end, so the stream has to be rewound before it is read.
    in.Rewind();
    read->Read(&in, fMgr);
    // Anything left over would be taken for the start of the next object in a longer stream.
    EXPECT_EQ(in.GetSizeLeft(), 0u);
    if (c.check)
        c.check(voMessage::ConvertNoRef(read.Get()), fCtx);
    // Catches a field that is read but lost or altered, even for the rows without a check.
    EXPECT_EQ(Written(fMgr, read.Get()), expected);
}

INSTANTIATE_TEST_SUITE_P(AllClasses, SceneMsgRecordTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MsgCase>& info) {
                             // Uses the row name as the test name, which GoogleTest limits to
                             // letters, digits and underscores.
                             return info.param.name;
                         });

// Unlike the parameterized fixture, leaves the clock and keys alone; these tests use no sender or
// receiver.
class SceneMsgTest : public TestResMgrFixture {};

TEST_F(SceneMsgTest, EnableMsgVersionedRecord) {
    voEnableMsg msg(voEnableMsg::kDisable, voEnableMsg::kPhysical);
    msg.AddType(3);
    crRAMStream out;
    // Unlike Write, this puts a word of content bits ahead of each group of fields, and a reader
    // takes just the fields whose bit is set.
    msg.WriteVersion(&out, fMgr);
    // Versioned base (content bits 0xF, then the base fields), content word
    // 0x3, fCmd (bits 0 and 3), fTypes (bit 3).
    const Bytes expected =
        Rec(fMgr).Bits({0xF}).Base({}, {}, 0, 0x800).Bits({0x3}).Bits({0x9}).Bits({0x8}).Get();
    EXPECT_EQ(test::StreamBytes(out), expected);

    // Reads the bytes just written, so both directions of the versioned form are covered.
    out.Rewind();
    voEnableMsg back;
    back.ReadVersion(&out, fMgr);
    EXPECT_TRUE(back.Cmd(voEnableMsg::kDisable));
    EXPECT_TRUE(back.Cmd(voEnableMsg::kPhysical));
    EXPECT_TRUE(back.Type(3));

    // Only kTypes in the content bits: fTypes is read, fCmd stays as it was.
    const Bytes typesOnly =
        Rec(fMgr).Bits({0xF}).Base({}, {}, 0, 0x800).Bits({0x2}).Bits({0x20}).Get();
    crRAMStream in;
    in.Write(static_cast<uint32_t>(typesOnly.size()), typesOnly.data());
    in.Rewind();
    voEnableMsg partial;
    partial.ReadVersion(&in, fMgr);
    // 0x20 is bit 5. A reader that ignored the content bits would take this sole vector for fCmd,
    // and Type(5) would be false.
    EXPECT_TRUE(partial.Type(5));
    // The message started without commands, so "as it was" means that neither bit is set.
    EXPECT_FALSE(partial.Cmd(voEnableMsg::kDisable));
    EXPECT_FALSE(partial.Cmd(voEnableMsg::kEnable));
    EXPECT_EQ(in.GetSizeLeft(), 0u);
}

// Records whose bit vectors claim more words than the record holds: the
// message is refused (made inert) without allocating, and nothing throws.
TEST_F(SceneMsgTest, OversizedBitVectorsAreRefused) {
    struct Case {
        const char* name;
        std::function<voMessage*()> make;
        Bytes tail; // after the base record
    };
    // 0x40000000 words of 4 bytes make 2^32 bytes, which wraps to 0 in 32-bit arithmetic, so a
    // size check has to compare words or use a wider type. Just one word really follows.
    const Bytes huge = Rec(fMgr).U32(0x40000000).U32(1).Get();
    // The "enable types" tail begins with a valid command vector and the "sound" tail with a
    // callback count of 0, so the read gets past those fields and meets the oversized count in the
    // vector after them.
    const std::vector<Case> cases = {
        {"enable command", [] { return new voEnableMsg; }, huge},
        {"enable types", [] { return new voEnableMsg; }, Rec(fMgr).Bits({1}).U32(0xFFFFFFFF).Get()},
        {"single mod", [] { return new voSingleModMsg; }, huge},
        {"multi mod", [] { return new voMultiModMsg; }, huge},
        {"sound", [] { return new voSoundMsg; }, Rec(fMgr).U32(0).U32(0x7FFFFFFF).Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The base record is valid and carries flags 0x840, so the refusal happens after the flags
        // have been read.
        Bytes bytes = Rec(fMgr).Base({}, {}, 9.0, 0x840).Get();
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        crRAMStream in;
        in.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        in.Rewind();
        crRef<voMessage> msg(c.make(), crStealRef);
        msg->Read(&in, fMgr);
        // Zero is neither the streamed 0x840 nor the constructor's 0x800, so it shows that the
        // refusal cleared the flags.
        EXPECT_EQ(msg->GetAllBCastFlags(), 0u) << "an inert message delivers nothing";
    }
}

TEST_F(SceneMsgTest, EnableConstructorSetsCommandAndPart) {
    voEnableMsg msg(voEnableMsg::kEnable, voEnableMsg::kAudible);
    crRAMStream out;
    msg.Write(&out, fMgr);
    // Commands 1 and 4 give 2 + 16 = 0x12. The type vector is empty and still writes its zero
    // count, since the part argument goes into the command bits and not into the types.
    const Bytes expected = Rec(fMgr).Base({}, {}, 0, 0x800).Bits({0x12}).Bits({}).Get();
    EXPECT_EQ(test::StreamBytes(out), expected);
    EXPECT_TRUE(msg.Types().Empty());
}

} // namespace
