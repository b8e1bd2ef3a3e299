// The view-face modifier's pivot rules, scaling, face-point updates and its
// habit of writing a transform only when it changes.

#include "NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "support/RecordBytes.h"

#include "vfAnimation/vfAnimationCreatable.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "voMessage/voListenerMsg.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

inline constexpr uint16_t CountingCoordIDX = 0x05A2;

// Counts the local-to-parent transforms it is given.
class CountingCoord : public voCoordinateInterface {
    VO_CREATABLE(CountingCoord, voCoordinateInterface)
public:
    int fWrites = 0;
    void SetLocalToParent(const crMatrix44& l2p, const crMatrix44& p2l) override {
        ++fWrites;
        voCoordinateInterface::SetLocalToParent(l2p, p2l);
    }
};
VO_REGISTER_CREATABLE(CountingCoord);

class ViewFaceTest : public scenetest::SceneFixture {
protected:
    // A modifier on a target at the origin with identity original matrices.
    voViewFaceModifier* Facing(const std::string& name, const std::vector<int>& flags,
                               CountingCoord** ciOut) {
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        auto* ci = fMgr->AddLoaded<CountingCoord>(name + "CI");
        LinkInterface(so, ci);
        ci->fWrites = 0;
        auto* mod = fMgr->AddLoaded<voViewFaceModifier>(name + "Face");
        for (int f : flags)
            mod->SetFlag(f);
        mod->SetTarget(so);
        *ciOut = ci;
        return mod;
    }
    static crVector3 Column(const crMatrix44& m, int c) {
        return crVector3(m.fMap[0][c], m.fMap[1][c], m.fMap[2][c]);
    }
};

TEST_F(ViewFaceTest, PivotYKeepsTheInitialYAxis) {
    CountingCoord* ci = nullptr;
    voViewFaceModifier* mod = Facing("Sprite", {voViewFaceModifier::kPivotY}, &ci);
    for (const crPoint3& at : {crPoint3(3.f, 5.f, 4.f), crPoint3(-2.f, -7.f, 1.f)}) {
        ASSERT_TRUE(mod->IFacePoint(nullptr, at));
        const crMatrix44& l2p = ci->GetLocalToParent();
        EXPECT_EQ(Column(l2p, 1), crVector3(0.f, 1.f, 0.f));
        // Z points away from the face point within the X–Z plane.
        const crVector3 z = Column(l2p, 2);
        EXPECT_NEAR(z.fY, 0.f, 1e-6f);
        EXPECT_LT(z.fX * at.fX + z.fZ * at.fZ, 0.f);
    }
}

TEST_F(ViewFaceTest, ScaleDoublesTheFirstRowWithAnExactInverse) {
    CountingCoord* plainCi = nullptr;
    CountingCoord* scaledCi = nullptr;
    voViewFaceModifier* plain = Facing("Plain", {voViewFaceModifier::kPivotFace}, &plainCi);
    voViewFaceModifier* scaled =
        Facing("Scaled", {voViewFaceModifier::kPivotFace, voViewFaceModifier::kScale}, &scaledCi);
    scaled->SetScale(crVector3(2.f, 1.f, 1.f));
    const crPoint3 at(1.f, 4.f, 2.f);
    ASSERT_TRUE(plain->IFacePoint(nullptr, at));
    ASSERT_TRUE(scaled->IFacePoint(nullptr, at));
    const crMatrix44& r = plainCi->GetLocalToParent();
    const crMatrix44& l = scaledCi->GetLocalToParent();
    for (int j = 0; j < 3; ++j) {
        EXPECT_FLOAT_EQ(l.fMap[0][j], 2.f * r.fMap[0][j]);
        EXPECT_FLOAT_EQ(l.fMap[1][j], r.fMap[1][j]);
        EXPECT_FLOAT_EQ(l.fMap[2][j], r.fMap[2][j]);
    }
    // Transposed rows over orthonormal (approximately normalised) axes: the
    // product is the identity to the fast normalisation's accuracy.
    const crMatrix44 product = l * scaledCi->GetParentToLocal();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product.fMap[i][j], i == j ? 1.f : 0.f, 1e-2f) << i << "," << j;
}

TEST_F(ViewFaceTest, WritesOnlyWhenTheTransformChanges) {
    struct Case {
        std::vector<int> flags;
        bool turns;
    };
    const Case cases[] = {
        {{voViewFaceModifier::kPivotFace}, true},
        {{voViewFaceModifier::kPivotFavorY}, true},
        {{}, false}, // no pivot rule: the target keeps its transform
    };
    int n = 0;
    for (const Case& c : cases) {
        CountingCoord* ci = nullptr;
        voViewFaceModifier* mod = Facing("Obj" + std::to_string(n++), c.flags, &ci);
        const crMatrix44 before = ci->GetLocalToParent();
        EXPECT_EQ(mod->IFacePoint(nullptr, crPoint3(2.f, 3.f, 1.f)), c.turns);
        EXPECT_EQ(ci->fWrites, c.turns ? 1 : 0);
        mod->IFacePoint(nullptr, crPoint3(2.f, 3.f, 1.f));
        EXPECT_EQ(ci->fWrites, c.turns ? 1 : 0) << "the same point again writes nothing";
        if (!c.turns) {
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    EXPECT_EQ(ci->GetLocalToParent().fMap[i][j], before.fMap[i][j]);
        }
    }
    // A face point at the initial origin turns nothing.
    CountingCoord* ci = nullptr;
    voViewFaceModifier* mod = Facing("AtOrigin", {voViewFaceModifier::kPivotFace}, &ci);
    EXPECT_FALSE(mod->IFacePoint(nullptr, crPoint3()));
    EXPECT_EQ(ci->fWrites, 0);
}

TEST_F(ViewFaceTest, TumbleCarriesItsYAxisOver) {
    CountingCoord* ci = nullptr;
    voViewFaceModifier* mod = Facing("Tumbler", {voViewFaceModifier::kPivotTumble}, &ci);
    EXPECT_EQ(mod->GetLastDirY(), crVector3(0.f, 1.f, 0.f));
    ASSERT_TRUE(mod->IFacePoint(nullptr, crPoint3(0.f, 0.f, 5.f)));
    const crVector3 y1 = mod->GetLastDirY();
    EXPECT_EQ(Column(ci->GetLocalToParent(), 1), y1);
    ASSERT_TRUE(mod->IFacePoint(nullptr, crPoint3(1.f, 0.f, 5.f)));
    // A small turn keeps Y close to the previous one.
    EXPECT_GT(mod->GetLastDirY().InnerProduct(y1), 0.9f);
}

TEST_F(ViewFaceTest, ListenerOffsetsRunAlongItsOwnAxes) {
    struct Case {
        bool local;
        crPoint3 want;
    };
    // Listener at (1, 2, 3) looking along +Y with +Z up: direction × up is +X.
    const Case cases[] = {
        {true, crPoint3(1.f + 10.f, 2.f + 20.f, 3.f + 30.f)},
        {false, crPoint3(11.f, 22.f, 33.f)},
    };
    int n = 0;
    for (const Case& c : cases) {
        CountingCoord* ci = nullptr;
        std::vector<int> flags = {voViewFaceModifier::kFaceList, voViewFaceModifier::kOffset};
        if (c.local)
            flags.push_back(voViewFaceModifier::kOffsetLocal);
        voViewFaceModifier* mod = Facing("Ear" + std::to_string(n++), flags, &ci);
        mod->SetOffset(crVector3(10.f, 20.f, 30.f));
        crRef<voListenerMsg> msg(new voListenerMsg, crStealRef);
        msg->SetPosition(crPoint3(1.f, 2.f, 3.f));
        msg->SetDirection(crVector3(0.f, 1.f, 0.f));
        msg->SetUp(crVector3(0.f, 0.f, 1.f));
        EXPECT_TRUE(mod->MsgReceive(msg.Get()));
        EXPECT_EQ(mod->GetFacePoint(), c.want) << c.local;
        EXPECT_EQ(ci->fWrites, 0) << "no turning until the next render";
    }
}

// Writes the record of a modifier that faces the object of a given key.
class FaceKeyWriter : public voViewFaceModifier {
public:
    void WriteFacing(crStream* stream, crResMgr* mgr, const voKey& face) {
        SetFlag(kFaceObj);
        voSingleModifier::Write(stream, mgr);
        fScale.Write(stream);
        fOrigLocalToParent.Write(stream);
        fOrigParentToLocal.Write(stream);
        mgr->WriteKey(stream, face);
        fOffset.Write(stream);
    }
};

// An object to face that has not loaded yet is written back as the key
// read: the record read and written again is the same bytes.
TEST_F(ViewFaceTest, AnObjectToFaceNotLoadedYetIsWrittenBackWhole) {
    const voKey later = fMgr->AddKey("Face", voSceneObject::Index());
    auto* maker = fMgr->AddLoaded<FaceKeyWriter>("Facer");
    const voKey key = maker->GetKey();
    crRAMStream out;
    maker->WriteFacing(&out, fMgr, later);
    const std::vector<uint8_t> bytes = test::StreamBytes(out);
    test::Imp(key)->UnRegister(); // as unloading its page does
    fMgr->SetRecord(key, bytes, [] { return new voViewFaceModifier; });
    ASSERT_TRUE(fMgr->Load(key));
    auto* mod = voViewFaceModifier::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(mod, nullptr);
    crRAMStream again;
    mod->Write(&again, fMgr);
    EXPECT_EQ(test::Hex(test::StreamBytes(again)), test::Hex(bytes));
}

} // namespace
