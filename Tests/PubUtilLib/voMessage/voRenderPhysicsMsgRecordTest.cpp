// The render-side, reference, particle, collision, line-of-sight, physics and
// avatar movement messages, one row per class: made by the factory with the
// class's defaults, written with exactly its record's bytes, and read back
// into a new object that writes the same bytes again.

#include "MsgTestSupport.h"
#include "RenderPhysicsMsgSupport.h"
#include "vnFactory/voFactory.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voMessageCreatable.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace test;

namespace {

// One test case. Rows() fills it with designated initializers, which C++ accepts only in
// declaration order, so a new field must sit here in the same place as in the rows that set it.
// The fields with defaults can be left out of a row.
struct Row {
    // Compared with the factory's name for the index and with ClassName() of the made object, and
    // reused as the suffix of the test name.
    std::string name;                                   // the class name
    // Also the 16-bit value expected at the front of the written stream, so it must not be
    // repeated in the record.
    uint16_t index = 0;                                 // its class index
    // Checked on the factory-made object only. The flags inside the record are spelled out
    // separately, so a row with another value states it twice: 0x810 here and again in U32(0x810)
    // or Base(0x810).
    uint32_t flags = 0x800;                             // broadcast flags of a factory-made object
    // Called in the test body, not while the table is built, so the keys and objects it needs are
    // asked for at that point. The test takes over the returned reference.
    std::function<voMessage*()> make;                   // a filled message; the caller owns it
    // In the base part the order is sender key, receiver count, receiver keys, time stamp as a
    // double, broadcast flags; the class's own fields follow. An empty Bytes() means that the
    // class writes nothing at all, not even the base part.
    Bytes record;                                       // its plain record, without the class index
    // May be null. It is the place to show that a field was left out of the record: such a field
    // drops out of both writes, so comparing the bytes cannot reveal it.
    std::function<void(voMessage*)> check = nullptr;    // on the message read back
    std::function<void(voMessage*)> defaults = nullptr; // on the factory-made message
    // Class indexes for which GetInterface must return the object itself.
    std::vector<uint16_t> bases = {};                   // ancestors besides voMessage
    // When false, the factory-made object must have a time stamp of exactly 0.0.
    bool stampedNow = false;  // the factory stamps it with the current system seconds
    // When false, reading the written bytes back must give null too, and the test ends there, so
    // check and defaults are not run.
    bool factoryMakes = true; // false: the factory knows the class but makes none
    // A function rather than a list because it looks up keys, which has to wait until the test
    // runs. Null means that the fresh object must have no receivers.
    std::function<std::vector<voKey>()> receivers = nullptr; // of a factory-made object
};

// Stand-ins for pointers that are borrowed and never followed.
int gBorrowed = 0;
// Gives a non-null pointer of the wanted type that points at an int. It may be stored and compared
// but not dereferenced or deleted. Being non-null matters: a null pointer after reading back then
// proves that the pointer did not travel.
template <class T>
T* Borrowed() {
    return reinterpret_cast<T*>(&gBorrowed);
}

// Builds the whole table before any test body runs. The record bytes are computed right here,
// while make, check, defaults and receivers are stored as callables for later. Work that needs
// live objects belongs inside those lambdas.
std::vector<Row> Rows() {
    std::vector<Row> rows;

    // ---- collision, line of sight and motion ----
    rows.push_back({.name = "voCollideMsg",
                    .index = 0x0247,
                    .flags = 0x810,
                    .make = Make<voCollideMsg>([](voCollideMsg& m) {
                        // A sender, no receivers and a stamp of 1.5 give the record its key, zero
                        // count and double. The two fields set after them are there to be lost on
                        // reading.
                        m.SetSender(AvatarKey());
                        m.SetTimeStamp(1.5);
                        m.fOtherKey = CamKey();
                        m.fEntering = true;
                    }),
                    // The other key and the entering flag stay behind.
                    .record = Bytes().Avatar().U32(0).F64(1.5).U32(0x810),
                    .check = [](voMessage* m) {
                        EXPECT_EQ(m->GetSender(), AvatarKey());
                        EXPECT_FALSE(As<voCollideMsg>(m)->fOtherKey);
                        EXPECT_FALSE(As<voCollideMsg>(m)->fEntering);
                    }});
    // With an empty record the stream holds just the class index, so the object read back is in
    // its factory state: the name "Picker" and the id 9 are gone, and "(unnamed)" and 0 are back.
    rows.push_back(
        {.name = "voLOSRequestMsg",
         .index = 0x0212,
         .flags = 0x810,
         .make =
             [] {
                 auto* m = new voLOSRequestMsg(
                     AvatarKey(), crPoint3(1, 2, 3), crPoint3(4, 5, 6), voSimDefs::kLOSDBUIItems,
                     voLOSRequestMsg::kTestClosest, voLOSRequestMsg::kReportHitOrMiss);
                 m->SetRequestName("Picker");
                 m->SetRequestID(9);
                 return m;
             },
         // Requests never leave the process.
         .record = Bytes(),
         .check =
             [](voMessage* m) {
                 EXPECT_EQ(As<voLOSRequestMsg>(m)->GetRequestName(), ST::string("(unnamed)"));
                 EXPECT_EQ(As<voLOSRequestMsg>(m)->GetRequestID(), 0u);
             },
         .defaults =
             [](voMessage* m) {
                 // These are the values of a request nobody has filled in: any hit will do, hits
                 // alone are reported, and no database is selected for either the request or the
                 // cull.
                 auto* msg = As<voLOSRequestMsg>(m);
                 EXPECT_EQ(msg->GetRequestName(), ST::string("(unnamed)"));
                 EXPECT_EQ(msg->GetTestType(), voLOSRequestMsg::kTestAny);
                 EXPECT_EQ(msg->GetReportType(), voLOSRequestMsg::kReportHit);
                 EXPECT_EQ(msg->GetRequestType(), uint32_t(voSimDefs::kLOSDBNone));
                 EXPECT_EQ(msg->GetCullDB(), uint32_t(voSimDefs::kLOSDBNone));
                 EXPECT_FALSE(msg->GetWorldKey());
             },
         .receivers = [] { return std::vector<voKey>{LOSKey()}; }});
    // The record stops after the hit flags. The normal and the distance are set to non-zero values
    // in make so that finding them zero after reading shows they were not written.
    rows.push_back({.name = "voLOSHitMsg",
                    .index = 0x0213,
                    .flags = 0x810,
                    .make = Make<voLOSHitMsg>([](voLOSHitMsg& m) {
                        m.fObj = CamKey();
                        m.fHitPoint = crPoint3(1, 2, 3);
                        m.fNoHit = true;
                        m.fRequestID = 7;
                        m.fHitFlags = 0x22;
                        m.fNormal = crVector3(0, 0, 1);
                        m.fDistance = 4.5f;
                    }),
                    .record = Bytes().Base(0x810).Cam().Pt(1, 2, 3).U8(1).U32(7).U32(0x22),
                    .check = [](voMessage* m) {
                        auto* msg = As<voLOSHitMsg>(m);
                        EXPECT_EQ(msg->fObj, CamKey());
                        EXPECT_EQ(msg->fHitPoint, crPoint3(1, 2, 3));
                        EXPECT_TRUE(msg->fNoHit);
                        EXPECT_EQ(msg->fNormal, crVector3());
                        EXPECT_EQ(msg->fDistance, 0.f);
                    }});
    // The impulse vector is not part of the record, which ends at the flags. Sender, receiver and
    // stamp survive, and the vector reads back as zero.
    rows.push_back(
        {.name = "voImpulseMsg",
         .index = 0x02A4,
         .make =
             [] {
                 auto* m = new voImpulseMsg(AvatarKey(), CamKey(), crVector3(1, 2, 3));
                 m->SetTimeStamp(2.0);
                 return m;
             },
         .record = Bytes().Avatar().U32(1).Cam().F64(2.0).U32(0x800),
         .check = [](voMessage* m) { EXPECT_EQ(As<voImpulseMsg>(m)->Impulse(), crVector3()); },
         .bases = {voSimulationMsgIDX}});
    // The factor 0.5 stays behind, so the bytes equal those of an untouched message and the object
    // read back has 0.
    rows.push_back({.name = "voDampMsg",
                    .index = 0x02A7,
                    .make = Make<voDampMsg>([](voDampMsg& m) { m.SetDamp(0.5f); }),
                    .record = Bytes().Base(),
                    .check = [](voMessage* m) { EXPECT_EQ(As<voDampMsg>(m)->Damp(), 0.f); },
                    .bases = {voSimulationMsgIDX}});
    // AngularVelocity() is assigned through, so the accessor returns a reference to the stored
    // vector. As with the damping row, the value is not written.
    rows.push_back({.name = "voAngularVelocityMsg",
                    .index = 0x049C,
                    .make = Make<voAngularVelocityMsg>(
                        [](voAngularVelocityMsg& m) { m.AngularVelocity() = crVector3(0, 0, 3); }),
                    .record = Bytes().Base(),
                    .check =
                        [](voMessage* m) {
                            EXPECT_EQ(As<voAngularVelocityMsg>(m)->AngularVelocity(), crVector3());
                        },
                    .bases = {voSimulationMsgIDX}});

    // ---- avatar movement and physics ----
    rows.push_back(
        {.name = "voLinearVelocityMsg",
         .index = 0x049B,
         .make = Make<voLinearVelocityMsg>(
             [](voLinearVelocityMsg& m) { m.Velocity() = crVector3(1, -2, 0.5f); }),
         .record = Bytes().Base(),
         .check =
             [](voMessage* m) { EXPECT_EQ(As<voLinearVelocityMsg>(m)->Velocity(), crVector3()); },
         .bases = {voSimulationMsgIDX}});
    // The arguments are sender, receiver and world. The empty sender is written as NoKey, the
    // receiver is counted and written, and the world key comes after the flags as the class's own
    // field.
    rows.push_back({.name = "voSubWorldMsg",
                    .index = 0x03BF,
                    .make =
                        [] {
                            auto* m = new voSubWorldMsg(voKey(), AvatarKey(), CamKey());
                            // Set explicitly so that the eight stamp bytes are fixed, whatever the
                            // constructor left there.
                            m->SetTimeStamp(0.5);
                            return m;
                        },
                    .record = Bytes().NoKey().U32(1).Avatar().F64(0.5).U32(0x800).Cam(),
                    .check =
                        [](voMessage* m) {
                            EXPECT_EQ(As<voSubWorldMsg>(m)->GetWorldKey(), CamKey());
                            EXPECT_EQ(m->GetReceiver(0), AvatarKey());
                        },
                    .bases = {voSimulationMsgIDX}});
    // The camera key is passed both as sender and as region, so it appears twice: first in the
    // base part, then at the very end behind the entering byte.
    rows.push_back({.name = "voSwimMsg",
                    .index = 0x0456,
                    .make =
                        [] {
                            auto* m = new voSwimMsg(CamKey(), AvatarKey(), true, CamKey());
                            m->SetTimeStamp(3.0);
                            return m;
                        },
                    .record = Bytes().Cam().U32(1).Avatar().F64(3.0).U32(0x800).U8(1).Cam(),
                    .check =
                        [](voMessage* m) {
                            EXPECT_TRUE(As<voSwimMsg>(m)->GetIsEntering());
                            EXPECT_EQ(As<voSwimMsg>(m)->GetSwimRegion(), CamKey());
                        }});
    // Both the sender and the receiver are empty keys. The expected bytes are the plain base part,
    // so an empty receiver key must not be counted as a receiver. The entering byte and the region
    // key follow.
    rows.push_back({.name = "voRideAnimatedPhysMsg",
                    .index = 0x049D,
                    .make =
                        [] {
                            auto* m =
                                new voRideAnimatedPhysMsg(voKey(), voKey(), true, AvatarKey());
                            m->SetTimeStamp(0.0);
                            return m;
                        },
                    .record = Bytes().Base().U8(1).Avatar(),
                    .check =
                        [](voMessage* m) {
                            EXPECT_TRUE(As<voRideAnimatedPhysMsg>(m)->Entering());
                            EXPECT_EQ(As<voRideAnimatedPhysMsg>(m)->GetRegion(), AvatarKey());
                        }});
    rows.push_back(
        {.name = "voSpawnModMsg",
         .index = 0x0251,
         .make = Make<voSpawnModMsg>([](voSpawnModMsg& m) {
             // The position is written before the unique id, although the id looks like the main
             // field. Swapping them in the class's reader or writer would break this record.
             m.fPos = crPoint3(1, 2, 3);
             m.fObj = CamKey()->GetUoid();
         }),
         // The unique-id record of the camera key, without a presence byte.
         .record = Bytes().Base().Pt(1, 2, 3).U8(0).U32(0x21).U16(0).U16(1).U32(1).Safe("Cam01"),
         .check =
             [](voMessage* m) {
                 EXPECT_EQ(As<voSpawnModMsg>(m)->fObj, CamKey()->GetUoid());
                 EXPECT_EQ(As<voSpawnModMsg>(m)->fPos, crPoint3(1, 2, 3));
             },
         .defaults =
             [](voMessage* m) {
                 EXPECT_EQ(As<voSpawnModMsg>(m)->fObj, voUoid());
                 EXPECT_EQ(As<voSpawnModMsg>(m)->fPos, crPoint3());
             }});
    // The class adds no fields of its own, so its record is the base part with flags 0x808 and the
    // row needs no check.
    rows.push_back({.name = "voSpawnRequestMsg",
                    .index = 0x0252,
                    .flags = 0x808,
                    .make = MakeDefault<voSpawnRequestMsg>(),
                    .record = Bytes().Base(0x808)});

    // ---- dynamic text, environment maps, captures, decals and bullets ----
    rows.push_back(
        {.name = "voDynamicTextMsg",
         .index = 0x0340,
         .make = Make<voDynamicTextMsg>([](voDynamicTextMsg& m) {
             m.ClearToColor(crColorRGBA(0, 0, 0, 1));
             m.SetTextColor(crColorRGBA(1, 1, 1, 1), true);
             // The image command goes again, its key and y stay.
             m.DrawImage(3, 4, CamKey(), false);
             m.SetFont("S\u00e4ns", 12, true);
             // Negative spacing is written as a 16-bit two's complement value: 65536 - 2 = 65534,
             // which is the 0xFFFE at the end of the record. The check expects it to come back as
             // -2, so the sign must survive.
             m.SetLineSpacing(-2);
             m.Flush();
         }),
         .record = Cat({Bytes().Base().U16(0x1107).U16(12).U16(4).U16(0).U16(0).U16(0).U16(0),
                        Color(0, 0, 0, 1), Color(1, 1, 1, 1), WStr(u"S\u00e4ns"),
                        Bytes().Cam().U32(1).U32(1).U16(0xFFFE)}),
         .check =
             [](voMessage* m) {
                 // The colour read back is the text colour, white, and not the black passed to
                 // ClearToColor; the record carries both, clear colour first.
                 auto* msg = As<voDynamicTextMsg>(m);
                 EXPECT_EQ(msg->GetString(), ST::string("S\u00e4ns"));
                 EXPECT_EQ(msg->GetImageKey(), CamKey());
                 EXPECT_TRUE(msg->GetBlockRGB());
                 EXPECT_EQ(msg->GetLineSpacing(), -2);
                 EXPECT_EQ(msg->GetColor(), crColorRGBA(1, 1, 1, 1));
             },
         .defaults =
             [](voMessage* m) {
                 auto* msg = As<voDynamicTextMsg>(m);
                 EXPECT_EQ(msg->GetCmd(), 0u);
                 EXPECT_TRUE(msg->GetString().empty());
                 EXPECT_FALSE(msg->GetImageKey());
                 EXPECT_EQ(msg->GetFlags(), 0u);
                 EXPECT_FALSE(msg->GetBlockRGB());
             }});
    // The three command bits combine to 0x1A. The near distance, fog start and refresh are written
    // as well, though no command bit for them is set, so the layout does not depend on the
    // command.
    rows.push_back({.name = "voDynamicEnvMapMsg",
                    .index = 0x0450,
                    .make = Make<voDynamicEnvMapMsg>([](voDynamicEnvMapMsg& m) {
                        m.fCmd = voDynamicEnvMapMsg::kSetPosition | voDynamicEnvMapMsg::kSetYon |
                                 voDynamicEnvMapMsg::kSetColor;
                        m.fPos = crPoint3(1, 2, 3);
                        m.fHither = 0.5f;
                        m.fYon = 100.f;
                        m.fFogStart = 50.f;
                        m.fColor = crColorRGBA(0.25f, 0.5f, 0.75f, 1);
                        m.fRefresh = 30.f;
                    }),
                    .record = Cat({Bytes().Base().U32(0x1A).Pt(1, 2, 3).F32(0.5f).F32(100).F32(50),
                                   Color(0.25f, 0.5f, 0.75f, 1), Bytes().F32(30)}),
                    .check =
                        [](voMessage* m) {
                            EXPECT_EQ(As<voDynamicEnvMapMsg>(m)->fColor,
                                      crColorRGBA(0.25f, 0.5f, 0.75f, 1));
                        },
                    .defaults =
                        [](voMessage* m) {
                            EXPECT_EQ(As<voDynamicEnvMapMsg>(m)->fCmd, 0u);
                            EXPECT_EQ(As<voDynamicEnvMapMsg>(m)->fPos, crPoint3());
                        }});
    rows.push_back({.name = "voCaptureRenderMsg",
                    .index = 0x0492,
                    .make = Make<voCaptureRenderMsg>([](voCaptureRenderMsg& m) {
                        // crStealRef takes over the reference that new created, and the local
                        // crRef gives it up when the lambda returns.
                        crRef<TestCounted> image(new TestCounted, crStealRef);
                        m.SetMipmap(image.Get());
                    }),
                    .record = Bytes(),
                    .check = [](voMessage* m) {
                        // The image is not written, so the message made on reading has none.
                        EXPECT_EQ(As<voCaptureRenderMsg>(m)->GetMipmap<TestCounted>(), nullptr);
                    }});
    // The pipeline pointer means something only inside this process. The record is just the base
    // part, and the pointer reads back as null.
    rows.push_back(
        {.name = "voDeviceRecreateMsg",
         .index = 0x0270,
         .make =
             [] {
                 auto* m = new voDeviceRecreateMsg(Borrowed<voPipeline>());
                 m->SetTimeStamp(1.0);
                 return m;
             },
         .record = Bytes().NoKey().U32(0).F64(1.0).U32(0x800),
         .check =
             [](voMessage* m) { EXPECT_EQ(As<voDeviceRecreateMsg>(m)->Pipeline(), nullptr); }});
    // The U32(3) in the record is not the wet length 3.f, although the numbers match. It holds the
    // two flags, at-end and armature, both set here as 1 + 2. The wet length reads back as 0.
    rows.push_back(
        {.name = "voDynaDecalEnableMsg",
         .index = 0x03A7,
         .make =
             [] {
                 auto* m =
                     new voDynaDecalEnableMsg(CamKey(), AvatarKey(), 12.5, 3.f, true, 42, true);
                 m->SetTimeStamp(2.0);
                 return m;
             },
         // The wet length is not written.
         .record =
             Bytes().NoKey().U32(1).Cam().F64(2.0).U32(0x800).Avatar().F64(12.5).U32(3).U32(42),
         .check =
             [](voMessage* m) {
                 auto* msg = As<voDynaDecalEnableMsg>(m);
                 EXPECT_EQ(msg->GetArmKey(), AvatarKey());
                 EXPECT_TRUE(msg->AtEnd());
                 EXPECT_TRUE(msg->IsArmature());
                 EXPECT_EQ(msg->GetWetLength(), 0.f);
                 EXPECT_EQ(msg->GetID(), 42u);
             },
         .defaults =
             [](voMessage* m) {
                 auto* msg = As<voDynaDecalEnableMsg>(m);
                 // A fresh message has an id with all bits set rather than 0, so 0 remains usable
                 // as an id.
                 EXPECT_EQ(msg->GetID(), 0xFFFFFFFFu);
                 EXPECT_EQ(msg->GetContactTime(), 0.0);
                 EXPECT_FALSE(msg->AtEnd());
                 EXPECT_FALSE(msg->IsArmature());
             }});
    // FireShot takes the radius before the range, but the record has the range first: 10 and then
    // 0.5. The last float, -1, is the party time, which the shot leaves negative.
    rows.push_back(
        {.name = "voBulletMsg",
         .index = 0x03A6,
         .flags = 0x841,
         .make = Make<voBulletMsg>(
             [](voBulletMsg& m) { m.FireShot(crPoint3(1, 2, 3), crVector3(0, 0, 1), 0.5f, 10.f); }),
         .record = Bytes().Base(0x841).U8(1).Pt(1, 2, 3).Pt(0, 0, 1).F32(10.f).F32(0.5f).F32(-1.f),
         .check = [](voMessage* m) {
             auto* msg = As<voBulletMsg>(m);
             EXPECT_TRUE(msg->Shot());
             EXPECT_EQ(msg->Range(), 10.f);
             EXPECT_EQ(msg->Radius(), 0.5f);
             EXPECT_EQ(msg->PartyTime(), -1.f);
         }});

    // ---- render, render-request and scene-graph messages ----
    rows.push_back(
        {.name = "voRenderMsg",
         .index = 0x0258,
         .flags = 0x808,
         .make =
             [] {
                 auto* m = new voRenderMsg(Borrowed<voPipeline>());
                 m->SetTimeStamp(6.5);
                 return m;
             },
         .record = Bytes().NoKey().U32(0).F64(6.5).U32(0x808),
         .check = [](voMessage* m) { EXPECT_EQ(As<voRenderMsg>(m)->Pipeline(), nullptr); },
         .stampedNow = true});
    // Nothing is written, the stamp included, so unlike the render message above this one needs no
    // fixed stamp.
    rows.push_back({.name = "voPreResourceMsg",
                    .index = 0x022B,
                    .flags = 0x808,
                    .make = [] { return new voPreResourceMsg(Borrowed<voPipeline>()); },
                    .record = Bytes(),
                    .stampedNow = true});
    rows.push_back({.name = "voRenderRequestMsg",
                    .index = 0x02D1,
                    .make =
                        [] {
                            // The result is dropped. The call comes ahead of the constructor,
                            // which chooses the client as receiver by itself, since no client key
                            // is passed to it.
                            ClientKey();
                            // The message gets a plain pointer from a local reference, and that
                            // reference is released when the lambda returns.
                            crRef<TestRenderRequest> request(new TestRenderRequest, crStealRef);
                            auto* m = new voRenderRequestMsg(AvatarKey(), request.Get());
                            m->SetTimeStamp(0.25);
                            return m;
                        },
                    // Addressed to the client object; the request is not written.
                    .record = Cat({Bytes().Avatar().U32(1), FixedKey(voClientIDX, "kClient_KEY"),
                                   Bytes().F64(0.25).U32(0x800)}),
                    .check =
                        [](voMessage* m) {
                            EXPECT_EQ(As<voRenderRequestMsg>(m)->Request<TestRenderRequest>(),
                                      nullptr);
                            EXPECT_EQ(m->GetReceiver(0), ClientKey());
                        }});
    // The key passed in becomes the receiver and there is no sender. The user data 77 and the
    // count 12 are not written, so both come back as 0.
    rows.push_back({.name = "voRenderRequestAck",
                    .index = 0x02D2,
                    .make =
                        [] {
                            auto* m = new voRenderRequestAck(CamKey(), 77);
                            m->SetNumDrawn(12);
                            m->SetTimeStamp(0.0);
                            return m;
                        },
                    .record = Bytes().NoKey().U32(1).Cam().F64(0.0).U32(0x800),
                    .check =
                        [](voMessage* m) {
                            EXPECT_EQ(As<voRenderRequestAck>(m)->UserData(), 0u);
                            EXPECT_EQ(As<voRenderRequestAck>(m)->NumDrawn(), 0u);
                        }});
    // Caster and pipeline are raw pointers, and the class writes nothing, so the message read back
    // has neither.
    rows.push_back({.name = "voShadowCastMsg",
                    .index = 0x0394,
                    .flags = 0x801,
                    .make =
                        [] {
                            return new voShadowCastMsg(CamKey(), Borrowed<voShadowCaster>(),
                                                       Borrowed<voPipeline>());
                        },
                    .record = Bytes(),
                    .check =
                        [](voMessage* m) {
                            EXPECT_EQ(As<voShadowCastMsg>(m)->Caster(), nullptr);
                            EXPECT_EQ(As<voShadowCastMsg>(m)->Pipeline(), nullptr);
                        }});
    // The factory stamps this one with the current seconds, so make replaces the stamp with 1.25
    // to keep the expected double fixed.
    rows.push_back({.name = "voNodeCleanupMsg",
                    .index = 0x025C,
                    .flags = 0x808,
                    .make =
                        [] {
                            auto* m = new voNodeCleanupMsg;
                            m->SetTimeStamp(1.25);
                            return m;
                        },
                    .record = Bytes().NoKey().U32(0).F64(1.25).U32(0x808),
                    .stampedNow = true});
    // The matrix is written row by row, so the translation (1, 2, 3) sits at the end of the first
    // three rows, at positions 3, 7 and 11 of the sixteen.
    rows.push_back({.name = "voMatrixUpdateMsg",
                    .index = 0x024D,
                    .flags = 0x810,
                    .make = Make<voMatrixUpdateMsg>([](voMatrixUpdateMsg& m) {
                        crMatrix44 mat;
                        mat.MakeTranslateMat(crVector3(1, 2, 3));
                        m.SetMatrix(mat);
                    }),
                    .record = Cat({Bytes().Base(0x810).U8(1),
                                   Matrix({1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1})}),
                    .check =
                        [](voMessage* m) {
                            const crMatrix44& mat = As<voMatrixUpdateMsg>(m)->GetMatrix();
                            EXPECT_EQ(mat.GetTranslate(), crVector3(1, 2, 3));
                            EXPECT_EQ(mat.fFlags, 0u);
                        },
                    .defaults =
                        [](voMessage* m) {
                            // A fresh message holds an all-zero matrix, not the identity. The loop
                            // turns a flat number into row and column: i = 7 gives row 1, column
                            // 3.
                            const crMatrix44& mat = As<voMatrixUpdateMsg>(m)->GetMatrix();
                            EXPECT_EQ(mat.fFlags, 0u);
                            for (int i = 0; i < 16; ++i)
                                EXPECT_EQ(mat.fMap[i / 4][i % 4], 0.f) << i;
                        }});
    // The factory knows the name of this class but returns null for its index. Writing still works
    // and yields the class index alone; reading that index gives null.
    rows.push_back({.name = "voDisplayScaleChangedMsg",
                    .index = 0x04AA,
                    .make =
                        [] {
                            return new voDisplayScaleChangedMsg(
                                1.5f, voDisplayScaleChangedMsg::ClientWindow{10, 20, 1290, 740});
                        },
                    .record = Bytes(),
                    .factoryMakes = false});

    // ---- geometry, material, layer and light references ----
    rows.push_back(
        {.name = "voLayRefMsg",
         .index = 0x0208,
         .make =
             [] {
                 auto* m = new voLayRefMsg(CamKey(), voRefMsg::kOnRemove, 2, voLayRefMsg::kTexture);
                 m->SetTimeStamp(0.0);
                 return m;
             },
         .record = Bytes().NoKey().U32(1).Cam().F64(0).U32(0x800).U8(8).NoKey().NoKey().U8(1).U8(2),
         .check =
             [](voMessage* m) {
                 EXPECT_EQ(As<voLayRefMsg>(m)->GetType(), voLayRefMsg::kTexture);
                 EXPECT_EQ(As<voLayRefMsg>(m)->GetWhich(), 2);
                 EXPECT_EQ(As<voLayRefMsg>(m)->GetContext(), voRefMsg::kOnRemove);
             },
         .defaults =
             [](voMessage* m) {
                 // Type and which start at -1, not 0, since 0 is a usable value for both; the
                 // context starts at 0.
                 EXPECT_EQ(As<voLayRefMsg>(m)->GetType(), -1);
                 EXPECT_EQ(As<voLayRefMsg>(m)->GetWhich(), -1);
                 EXPECT_EQ(As<voLayRefMsg>(m)->GetContext(), 0);
             },
         .bases = {voRefMsgIDX}});
    // The context byte in the record is 1 although 0 was passed to the constructor.
    rows.push_back({.name = "voLightRefMsg",
                    .index = 0x027A,
                    .make =
                        [] {
                            auto* m = new voLightRefMsg(AvatarKey(), CamKey(), nullptr, 0);
                            m->SetTimeStamp(0.0);
                            return m;
                        },
                    // A context of 0 becomes kOnCreate.
                    .record = Bytes().Avatar().U32(1).Cam().F64(0).U32(0x800).U8(1).NoKey().NoKey(),
                    .bases = {voRefMsgIDX}});
    // Made by the factory: type and index 0xFF.
    rows.push_back({.name = "voMeshRefMsg",
                    .index = 0x021C,
                    .make = MakeDefault<voMeshRefMsg>(),
                    .record = Bytes().Base().U8(0).NoKey().NoKey().U8(0xFF).U8(0xFF),
                    .bases = {voRefMsgIDX}});
    // The two 3s at the end are different things. The first is the type, kLayer and kInsert
    // together, in one byte; the second is which, in four bytes. The layer message above writes
    // its which in a single byte.
    rows.push_back(
        {.name = "voMatRefMsg",
         .index = 0x0209,
         .make =
             [] {
                 auto* m = new voMatRefMsg(CamKey(), voRefMsg::kOnCreate, 3,
                                           voMatRefMsg::kLayer | voMatRefMsg::kInsert);
                 m->SetTimeStamp(0.0);
                 return m;
             },
         .record =
             Bytes().NoKey().U32(1).Cam().F64(0).U32(0x800).U8(1).NoKey().NoKey().U8(3).I32(3),
         .check =
             [](voMessage* m) {
                 EXPECT_EQ(As<voMatRefMsg>(m)->GetType(), 3);
                 EXPECT_EQ(As<voMatRefMsg>(m)->GetWhich(), 3);
             },
         .defaults =
             [](voMessage* m) {
                 EXPECT_EQ(As<voMatRefMsg>(m)->GetType(), -1);
                 EXPECT_EQ(As<voMatRefMsg>(m)->GetWhich(), -1);
             },
         .bases = {voRefMsgIDX, voGenRefMsgIDX}});
    // The constructor takes which 5 and then type 1, while the record has the type first. The
    // spans pointer is not written and reads back as null.
    rows.push_back(
        {.name = "voSwapSpansRefMsg",
         .index = 0x034E,
         .make =
             [] {
                 auto* m = new voSwapSpansRefMsg(CamKey(), voRefMsg::kOnDestroy, 5, 1);
                 m->SetSpans(Borrowed<voDrawableSpans>());
                 m->SetTimeStamp(0.0);
                 return m;
             },
         .record =
             Bytes().NoKey().U32(1).Cam().F64(0).U32(0x800).U8(2).NoKey().NoKey().U8(1).I32(5),
         .check =
             [](voMessage* m) {
                 EXPECT_EQ(As<voSwapSpansRefMsg>(m)->GetSpans(), nullptr);
                 EXPECT_EQ(As<voSwapSpansRefMsg>(m)->GetWhich(), 5);
             },
         .bases = {voRefMsgIDX, voGenRefMsgIDX}});
    // Mesh, material and flags are all lost in writing. The flags are set to 5 so that the 0 after
    // reading cannot be a leftover.
    rows.push_back({.name = "voReplaceGeometryMsg",
                    .index = 0x032A,
                    .make = Make<voReplaceGeometryMsg>([](voReplaceGeometryMsg& m) {
                        m.SetMesh(Borrowed<voSharedMesh>());
                        m.SetMaterial(Borrowed<crGMaterial>());
                        m.SetFlags(5);
                    }),
                    .record = Bytes(),
                    .check = [](voMessage* m) {
                        EXPECT_EQ(As<voReplaceGeometryMsg>(m)->GetMesh(), nullptr);
                        EXPECT_EQ(As<voReplaceGeometryMsg>(m)->GetFlags(), 0u);
                    }});
    // As the base part is not written either, the key passed to the constructor is lost too, and
    // the message read back has no receivers.
    rows.push_back({.name = "voRippleShapeMsg",
                    .index = 0x03B6,
                    .make = [] { return new voRippleShapeMsg(CamKey(), Borrowed<voPrintShape>()); },
                    .record = Bytes(),
                    .check =
                        [](voMessage* m) {
                            EXPECT_EQ(As<voRippleShapeMsg>(m)->GetShape(), nullptr);
                            EXPECT_EQ(m->GetNumReceivers(), 0u);
                        }});

    // ---- particles ----
    rows.push_back(
        {.name = "voParticleUpdateMsg",
         .index = 0x0207,
         .make =
             [] {
                 const double stamp = 3.0;
                 return new voParticleUpdateMsg(AvatarKey(), CamKey(), &stamp,
                                                voParticleUpdateMsg::kParamVelMax, -2.75f);
             },
         // The value travels as the four bytes of the float.
         .record = Bytes().Avatar().U32(1).Cam().F64(3.0).U32(0x800).U32(4).F32(-2.75f),
         .check =
             [](voMessage* m) { EXPECT_EQ(As<voParticleUpdateMsg>(m)->GetParamValue(), -2.75f); },
         .stampedNow = true});
    // Pointing at a 0.0 gives a stamp of exactly zero, where a factory-made message has the
    // current seconds. The count 300 does not fit into one byte, so a record that cut it short
    // would show.
    rows.push_back({.name = "voParticleTransferMsg",
                    .index = 0x0333,
                    .make =
                        [] {
                            const double stamp = 0.0;
                            return new voParticleTransferMsg(voKey(), AvatarKey(), &stamp, CamKey(),
                                                             300);
                        },
                    .record = Bytes().NoKey().U32(1).Avatar().F64(0).U32(0x800).Cam().U16(300),
                    .check =
                        [](voMessage* m) {
                            EXPECT_EQ(As<voParticleTransferMsg>(m)->fSysSOKey, CamKey());
                            EXPECT_EQ(As<voParticleTransferMsg>(m)->fNumToTransfer, 300);
                        },
                    .stampedNow = true});
    // The two flags combine to the single byte 3. There is no check on the values read back;
    // writing the same bytes again has to prove that all three fields survived. A fresh message
    // has the immortal-only flag set already.
    rows.push_back({.name = "voParticleKillMsg",
                    .index = 0x0334,
                    .make =
                        [] {
                            const double stamp = 0.0;
                            return new voParticleKillMsg(
                                voKey(), voKey(), &stamp, 0.25f, 1.5f,
                                voParticleKillMsg::kParticleKillPercentage |
                                    voParticleKillMsg::kParticleKillImmortalOnly);
                        },
                    .record = Bytes().Base().F32(0.25f).F32(1.5f).U8(3),
                    .defaults =
                        [](voMessage* m) {
                            EXPECT_EQ(As<voParticleKillMsg>(m)->fFlags,
                                      voParticleKillMsg::kParticleKillImmortalOnly);
                        },
                    .stampedNow = true});
    // Nothing is written, so command and coordinates are lost. The object read back has
    // kFlockCmdSetOffset, the value a fresh message starts with, instead of the dissent command
    // given here.
    rows.push_back(
        {.name = "voParticleFlockMsg",
         .index = 0x03AD,
         .make =
             [] {
                 const double stamp = 1.0;
                 return new voParticleFlockMsg(AvatarKey(), CamKey(), &stamp,
                                               voParticleFlockMsg::kFlockCmdSetDissentPoint, 1, 2,
                                               3);
             },
         .record = Bytes(),
         .check =
             [](voMessage* m) {
                 EXPECT_EQ(As<voParticleFlockMsg>(m)->fCmd, voParticleFlockMsg::kFlockCmdSetOffset);
                 EXPECT_EQ(As<voParticleFlockMsg>(m)->fX, 0.f);
             },
         .stampedNow = true});
    return rows;
}

// Test names and failure reports show the class, not the row's bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// Has no members and no set-up; what the steps share is held in locals of the test body.
class RenderPhysicsRecordTest : public ::testing::TestWithParam<Row> {};

// Runs three steps for one row: the fresh factory object, the filled message written to a stream,
// and the object read from that stream and written again. The EXPECT lines let the test go on
// after a mismatch, while the ASSERT lines stop it where a null pointer would be used next.
TEST_P(RenderPhysicsRecordTest, DefaultsWriteReadAndRewrite) {
    const Row& row = GetParam();
    // Calling an empty std::function throws, hence the test for null before each optional
    // callable.
    const std::vector<voKey> receivers = row.receivers ? row.receivers() : std::vector<voKey>();

    // The factory knows the class and makes it with the defaults.
    EXPECT_STREQ(voFactory::GetNameOfClass(row.index), row.name.c_str());
    {
        // Read just before the object is made and later compared for exact equality with its
        // stamp. This holds only if the clock value does not move between the two calls.
        const double before = crTimer::GetSysSeconds();
        // Takes over the reference returned by Create and releases the object at the end of the
        // block.
        crRef<voCreatable> fresh(voFactory::Create(row.index), crStealRef);
        // The name lookup above has already passed for such a class; it is just the creation that
        // must give null.
        if (!row.factoryMakes) {
            EXPECT_EQ(fresh.Get(), nullptr);
        } else {
            ASSERT_NE(fresh.Get(), nullptr);
            // Adds no reference, so msg is valid only as long as fresh holds the object.
            voMessage* msg = voMessage::ConvertNoRef(fresh.Get());
            ASSERT_NE(msg, nullptr);
            EXPECT_EQ(msg->ClassName(), row.name);
            EXPECT_EQ(msg->GetAllBCastFlags(), row.flags);
            EXPECT_FALSE(msg->GetSender());
            // Compares whole lists, so number and order of the receivers count, not merely that
            // the expected key is among them.
            EXPECT_EQ(msg->GetReceivers(), receivers);
            EXPECT_EQ(msg->GetTimeStamp(), row.stampedNow ? before : 0.0);
            if (row.defaults)
                row.defaults(msg);
        }
    }

    // From here on the filled message is used, independent of the fresh one above; the crRef owns
    // what make returned.
    crRef<voMessage> made(row.make(), crStealRef);
    ASSERT_EQ(made->ClassIndex(), row.index);
    // The same address is expected, not merely a non-null result.
    EXPECT_EQ(made->GetInterface(voMessageIDX), made.Get());
    for (uint16_t base : row.bases)
        EXPECT_EQ(made->GetInterface(base), made.Get()) << base;
    // None of the classes in this table may answer to voTimeMsgIDX; a row for a class that does
    // would fail here.
    EXPECT_EQ(made->GetInterface(voTimeMsgIDX), nullptr);

    // Written through the resource manager: class index, then the record.
    crRAMStream written;
    Mgr().WriteCreatable(&written, made.Get());
    // For voDampMsg this is 0x02A7 followed by the base part; for a class with an empty record it
    // is the two index bytes and nothing more.
    const Bytes expected = Cat({Bytes().U16(row.index), row.record});
    // Comparing hex text makes a failure show the differing bytes.
    EXPECT_EQ(Hex(written), Hex(expected.Get()));

    // Writing leaves the position at the end of the stream, so without this the read would find no
    // class index.
    written.Rewind();
    crRef<voCreatable> read(Mgr().ReadCreatable(&written), crStealRef);
    // There is no object to check or to write again, so a class the factory does not make is
    // finished here.
    if (!row.factoryMakes) {
        EXPECT_EQ(read.Get(), nullptr);
        return;
    }
    // Read back into a new object, which writes the same bytes again.
    ASSERT_NE(read.Get(), nullptr);
    // A reader that takes fewer bytes than the writer produced would put whatever follows in a
    // real stream out of step. This catches it even if the fields look right.
    EXPECT_EQ(written.GetSizeLeft(), 0u);
    voMessage* readMsg = voMessage::ConvertNoRef(read.Get());
    ASSERT_NE(readMsg, nullptr);
    if (row.check)
        row.check(readMsg);
    // A separate stream, so the second output is not mixed with the first. It is held against the
    // same expected bytes, which shows that each written field was also read into its proper
    // place.
    crRAMStream rewritten;
    Mgr().WriteCreatable(&rewritten, readMsg);
    EXPECT_EQ(Hex(rewritten), Hex(expected.Get()));
}

// The last argument uses the class name as the test's suffix. GoogleTest wants these suffixes to
// be unique and made of letters and digits, so a class can have only one row here.
INSTANTIATE_TEST_SUITE_P(AllClasses, RenderPhysicsRecordTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

} // namespace
