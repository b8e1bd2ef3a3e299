// The shared abstract interfaces (audible, physical, drawable, dispatcher
// base): what the factory knows of them and the few default bodies.

#include "SceneTestSupport.h"

namespace {

using namespace scenetest;

TEST(SharedInterfacesTest, FactoryKnowsButNeverMakesThem) {
    struct Case {
        uint16_t index;
        const char* name;
        std::vector<uint16_t> bases; // ancestors with an index, itself included
    };
    const std::vector<Case> cases = {
        {0x0012, "voAudible", {0x0012, 0x0002, 0x021B}},
        {0x001A, "voPhysical", {0x001A, 0x0028, 0x0002, 0x021B}},
        {0x0017, "voDrawable", {0x0017, 0x0002, 0x021B}},
        {0x026E, "voDispatchBase", {0x026E}},
        {0x0010, "voObjInterface", {0x0010, 0x0028, 0x0002, 0x021B}},
        {0x001E, "voModifier", {0x001E, 0x0028, 0x0002, 0x021B}},
        {0x0294, "voSimulationMsg", {0x0294, 0x0202}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(voFactory::GetNameOfClass(c.index), c.name);
        EXPECT_EQ(voFactory::Create(c.index), nullptr);
        for (uint16_t base : c.bases)
            EXPECT_TRUE(voFactory::DerivesFrom(base, c.index)) << base;
        EXPECT_FALSE(voFactory::DerivesFrom(0x0001, c.index)) << "not a scene object";
    }
}

TEST(SharedInterfacesTest, ConcreteSceneClassesAreMade) {
    for (uint16_t index : {voSceneObjectIDX, voCoordinateInterfaceIDX, voDrawInterfaceIDX,
                           voSimulationInterfaceIDX, voAudioInterfaceIDX}) {
        crRef<voCreatable> made(voFactory::Create(index), crStealRef);
        ASSERT_NE(made.Get(), nullptr) << index;
        EXPECT_EQ(made->ClassIndex(), index);
        EXPECT_TRUE(voFactory::DerivesFrom(voSynchedObjectIDX, index));
    }
    EXPECT_TRUE(voFactory::DerivesFrom(voObjInterfaceIDX, voAudioInterfaceIDX));
}

TEST(SharedInterfacesTest, ConversionsAnswerByClass) {
    crRef<TestAudible> audible(new TestAudible, crStealRef);
    crRef<voSceneObject> so(new voSceneObject, crStealRef);
    EXPECT_EQ(voAudible::ConvertNoRef(audible.Get()), audible.Get());
    EXPECT_EQ(voAudible::ConvertNoRef(so.Get()), nullptr);
    EXPECT_EQ(crKeyedObject::ConvertNoRef(audible.Get()), audible.Get());

    crRef<TestPhysical> physical(new TestPhysical, crStealRef);
    EXPECT_EQ(voSynchedObject::ConvertNoRef(physical.Get()), physical.Get());
    EXPECT_EQ(voPhysical::ConvertNoRef(so.Get()), nullptr);
}

// An audible that keeps the base's placement and set-up.
class PlainAudible : public TestAudible {
public:
    voAudible& SetTransform(const crMatrix44& l2w, const crMatrix44& w2l, int index) override {
        return voAudible::SetTransform(l2w, w2l, index);
    }
    void Init(bool isLocal) override { voAudible::Init(isLocal); }
};

TEST(SharedInterfacesTest, AudibleDefaultsChangeNothing) {
    crRef<PlainAudible> audible(new PlainAudible, crStealRef);
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(1, 2, 3));
    voAudible& result = audible->SetTransform(m, m, -1);
    EXPECT_EQ(&result, audible.Get());
    EXPECT_TRUE(audible->fLastL2W.fFlags & crMatrix44::kIsIdent);
    audible->Init(true);
    EXPECT_TRUE(audible->fLog.fCalls.empty());
}

TEST(SharedInterfacesTest, RenderLevelsOrderByMajorFirst) {
    const voRenderLevel opaqueLate(voRenderLevel::kOpaqueMajorLevel, 0x0FFFFFFF);
    const voRenderLevel blend(voRenderLevel::kBlendRendMajorLevel, 0);
    EXPECT_LT(opaqueLate, blend);
    EXPECT_EQ(voRenderLevel(voRenderLevel::kDefRendMajorLevel, 0).Level(), 0x20000000u);
    EXPECT_EQ(blend.Major(), voRenderLevel::kBlendRendMajorLevel);
    EXPECT_EQ(opaqueLate.Minor(), 0x0FFFFFFFu);
}

} // namespace
