// The follow modifier copying a leader's placement onto its target, and the
// filtered coordinate interface ignoring parts of its parent's motion.

#include "NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "support/RecordBytes.h"

#include "vfAnimation/vfAnimationCreatable.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "voMessage/voListenerMsg.h"
#include "voMessage/voRenderMsgCreatable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A pure translation, so its expected upper three by three block is the identity; tests use it
// where a rotation would only blur the result.
crMatrix44 Translate(float x, float y, float z) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(x, y, z));
    return m;
}
// The turn is about axis 2, which is Z, and the offset lands in the fourth column. A point is
// therefore turned about the origin first and moved afterwards. NotIdentity comes last, once both
// parts have been set piece by piece.
crMatrix44 RotateZ(float radians, float x, float y, float z) {
    crMatrix44 m;
    m.SetRotate(2, radians);
    m.SetTranslate(crVector3(x, y, z));
    m.NotIdentity();
    return m;
}
crMatrix44 Inverse(const crMatrix44& m) {
    crMatrix44 inv;
    m.GetInverse(&inv);
    return inv;
}

// Compares all sixteen entries with a small tolerance, since sines, inverses and products round.
// The label and the row and column in the failure text tell which check and which entry went
// wrong.
void ExpectMatrixNear(const crMatrix44& a, const crMatrix44& b, const char* what) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.fMap[i][j], b.fMap[i][j], 1e-5f) << what << " [" << i << "][" << j << "]";
}

class FollowTest : public scenetest::SceneFixture {
protected:
    // A scene object with a coordinate interface of class C placed at m.
    template <class C = voCoordinateInterface>
    voSceneObject* Placed(const char* name, const crMatrix44& m, C** ciOut = nullptr) {
        // Two keys come from one name, the object's and the same name with CI added, so callers
        // that loop append a number to keep their objects apart.
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        auto* ci = fMgr->AddLoaded<C>(std::string(name) + "CI");
        LinkInterface(so, ci);
        // The transform is given as a matrix and its inverse. The flush then brings the world
        // matrices up to date, so that a test can read them before any evaluation has run.
        ci->SetLocalToParent(m, Inverse(m));
        ci->FlushTransform();
        if (ciOut)
            *ciOut = ci;
        return so;
    }
};

TEST_F(FollowTest, ModesCopyTheChosenAxesAndRotation) {
    // Leader and target differ on every axis and in their turn, so each part that is copied, and
    // each part that is left alone, shows in the result.
    const crMatrix44 leaderM = RotateZ(0.5f, 10.f, 20.f, 30.f);
    const crMatrix44 targetM = RotateZ(-0.25f, 1.f, 2.f, 3.f);
    struct Case {
        uint8_t mode;
        crVector3 wantPos;
        bool leaderRotation;
    };
    // A followed axis expects the leader's 10, 20 or 30 and any other axis the target's own 1, 2
    // or 3. Following Z alone thus gives (1, 2, 30).
    const Case cases[] = {
        {voFollowMod::kPositionZ, crVector3(1.f, 2.f, 30.f), false},
        {voFollowMod::kPosition, crVector3(10.f, 20.f, 30.f), false},
        {voFollowMod::kRotate, crVector3(1.f, 2.f, 3.f), true},
        {0xE, crVector3(1.f, 20.f, 30.f), true}, // rotation, Y and Z: keeps its own X
        {voFollowMod::kFullTransform, crVector3(10.f, 20.f, 30.f), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        voSceneObject* leader = Placed(("Leader" + tag).c_str(), leaderM);
        voSceneObject* target = Placed(("Target" + tag).c_str(), targetM);
        auto* mod = fMgr->AddLoaded<voFollowMod>("Follow" + tag);
        mod->SetType(voFollowMod::kObject);
        mod->SetMode(c.mode);
        mod->SetLeader(leader);
        mod->SetTarget(target);
        // The evaluation is called directly, without a message. The flush after it is needed
        // before reading, because the world matrices below are taken from the target's coordinate
        // interface.
        EXPECT_TRUE(mod->IEval(0.0, 0.f, 0));
        EXPECT_TRUE(mod->IsLeaderSet());
        target->GetVolatileCoordinateInterface()->FlushTransform();

        const crMatrix44 l2w = target->GetLocalToWorld();
        const crMatrix44 w2l = target->GetWorldToLocal();
        EXPECT_NEAR(l2w.fMap[0][3], c.wantPos.fX, 1e-5f) << int(c.mode);
        EXPECT_NEAR(l2w.fMap[1][3], c.wantPos.fY, 1e-5f) << int(c.mode);
        EXPECT_NEAR(l2w.fMap[2][3], c.wantPos.fZ, 1e-5f) << int(c.mode);
        // Rotation is copied whole or not at all, so the upper three by three block is compared
        // with just one of the two source matrices, whatever the position did.
        const crMatrix44& rotFrom = c.leaderRotation ? leaderM : targetM;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(l2w.fMap[i][j], rotFrom.fMap[i][j], 1e-5f) << int(c.mode);
        // Moving only, the world-to-local stays the inverse of the
        // local-to-world; the full transform is the leader's own pair.
        if (!(c.mode & voFollowMod::kRotate) || c.mode == voFollowMod::kFullTransform)
            ExpectMatrixNear(l2w * w2l, crMatrix44(), "l2w * w2l");
    }
}

// The type asks for an object as leader but none is given. Evaluation still returns true, and the
// position can be compared exactly because the target keeps the values it was placed with.
TEST_F(FollowTest, AMissingLeaderClearsTheLeaderAndMovesNothing) {
    voSceneObject* target = Placed("Target", Translate(1.f, 2.f, 3.f));
    auto* mod = fMgr->AddLoaded<voFollowMod>("Follow");
    mod->SetType(voFollowMod::kObject);
    mod->SetTarget(target);
    EXPECT_TRUE(mod->IEval(0.0, 0.f, 0));
    EXPECT_FALSE(mod->IsLeaderSet());
    EXPECT_EQ(target->GetLocalToWorld().GetTranslate(), crVector3(1.f, 2.f, 3.f));
}

TEST_F(FollowTest, TheListenerLeadsWithoutRotation) {
    // The target starts turned by 0.7 radians so that the lost rotation is visible: although the
    // mode includes rotation, the expected end state is a bare translation to (4, 5, 6).
    voSceneObject* target = Placed("Target", RotateZ(0.7f, 1.f, 2.f, 3.f));
    auto* mod = fMgr->AddLoaded<voFollowMod>("Follow");
    mod->SetType(voFollowMod::kListener);
    mod->SetMode(voFollowMod::kPosition | voFollowMod::kRotate);
    mod->SetTarget(target);
    // Having a target with the listener type registers the modifier for listener messages. There
    // is still no leader at this point, since the position only arrives with the first message.
    EXPECT_EQ(fMgr->GetDispatch()->GetNumRegistered(voListenerMsg::Index()), 1u);
    EXPECT_FALSE(mod->IsLeaderSet());

    // Receiving the message only stores where the listener is. The target moves on the evaluation
    // message sent next, and the flush makes that move readable.
    auto* listener = new voListenerMsg;
    listener->SetPosition(crPoint3(4.f, 5.f, 6.f));
    listener->Send();
    EXPECT_TRUE(mod->IsLeaderSet());
    (new voEvalMsg(voKey(), voKey(), nullptr, nullptr))->Send();
    target->GetVolatileCoordinateInterface()->FlushTransform();
    ExpectMatrixNear(target->GetLocalToWorld(), Translate(4.f, 5.f, 6.f), "listener");

    // Taking the target away also withdraws the registration, so the count goes back to zero.
    mod->SetTarget(nullptr);
    EXPECT_EQ(fMgr->GetDispatch()->GetNumRegistered(voListenerMsg::Index()), 0u);
}

TEST_F(FollowTest, AFilterKeepsChosenPartsWhereTheReferenceParentPutsThem) {
    struct Case {
        uint32_t mask;
        bool turnsWithParent;
        bool movesWithParent;
    };
    // The expected flags are the opposite of the mask: no-move keeps the child at (1, 0, 0) but
    // lets it turn, and no-rotation keeps it unturned while it is still carried along with the
    // parent.
    const Case cases[] = {
        {0, true, true}, // an ordinary coordinate interface
        {voFilterCoordInterface::kNoMove, true, false},
        {voFilterCoordInterface::kNoRotation, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        voSceneObject* parent = Placed(("Parent" + tag).c_str(), crMatrix44());
        voFilterCoordInterface* ci = nullptr;
        voSceneObject* child =
            Placed<voFilterCoordInterface>(("Child" + tag).c_str(), Translate(1.f, 0.f, 0.f), &ci);
        ci->SetFilterMask(c.mask);
        // With an identity reference, the parts that are filtered out come from the child's local
        // placement alone, which is why a held position is (1, 0, 0).
        ci->SetRefLocalToWorld(crMatrix44());
        LinkChild(parent, child);

        // The parent turns a quarter about Z and moves to (5, 5, 0).
        const crMatrix44 moved = RotateZ(static_cast<float>(M_PI / 2), 5.f, 5.f, 0.f);
        parent->GetVolatileCoordinateInterface()->SetTransform(moved, Inverse(moved));
        parent->GetVolatileCoordinateInterface()->FlushTransform();

        // What an unfiltered child would get: the parent's new matrix applied to the child's local
        // offset. Each case takes its position and its rotation from here or from the unmoved
        // placement, independently.
        const crMatrix44 full = moved * Translate(1.f, 0.f, 0.f);
        const crMatrix44 l2w = child->GetLocalToWorld();
        const crVector3 pos = l2w.GetTranslate();
        const crVector3 wantPos =
            c.movesWithParent ? full.GetTranslate() : crVector3(1.f, 0.f, 0.f);
        EXPECT_NEAR(pos.fX, wantPos.fX, 1e-5f) << c.mask;
        EXPECT_NEAR(pos.fY, wantPos.fY, 1e-5f) << c.mask;
        EXPECT_NEAR(pos.fZ, wantPos.fZ, 1e-5f) << c.mask;
        // One arm is a temporary, so the conditional yields a copy. Binding it to a const
        // reference keeps that copy alive to the end of the loop body.
        const crMatrix44& rot = c.turnsWithParent ? full : crMatrix44();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(l2w.fMap[i][j], rot.fMap[i][j], 1e-5f) << c.mask;
        // Filtering changes the local-to-world matrix, so the world-to-local one has to be derived
        // from the filtered result and not from the parent's full motion.
        ExpectMatrixNear(l2w * child->GetWorldToLocal(), crMatrix44(), "inverse");
    }
}

// A leader whose object has not loaded yet is written back as the key read:
// the record read and written again is the same bytes. Once the leader
// loads it is the one written.
TEST_F(FollowTest, ALeaderNotLoadedYetIsWrittenBackWhole) {
    // Only the key is added, with no object behind it, which is what makes this leader count as
    // not loaded when the record is read.
    const voKey later = fMgr->AddKey("Leader", voSceneObject::Index());
    auto* maker = fMgr->AddLoaded<voFollowMod>("Follow");
    const voKey key = maker->GetKey();
    crRAMStream out;
    // The record is put together by hand so that it can name the unloaded leader. The qualified
    // call writes just the base part; the type, the mode and the leader's key follow in the order
    // the reader expects them.
    maker->voSingleModifier::Write(&out, fMgr);
    out.WriteByte(voFollowMod::kObject);
    out.WriteByte(voFollowMod::kPosition);
    fMgr->WriteKey(&out, later);
    const std::vector<uint8_t> bytes = test::StreamBytes(out);
    test::Imp(key)->UnRegister(); // as unloading its page does
    fMgr->SetRecord(key, bytes, [] { return new voFollowMod; });
    ASSERT_TRUE(fMgr->Load(key));
    auto* mod = voFollowMod::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(mod, nullptr);
    crRAMStream again;
    mod->Write(&again, fMgr);
    EXPECT_EQ(test::Hex(test::StreamBytes(again)), test::Hex(bytes));
}

} // namespace
