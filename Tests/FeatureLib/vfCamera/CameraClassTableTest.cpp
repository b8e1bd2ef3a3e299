// The camera classes: each is made by its index and answers class queries
// for its own index and those of its bases, and for no other camera class.
#include "CameraTestSupport.h"

#include "vnFactory/voFactory.h"

#include <vector>

namespace {

using namespace camtest;

TEST_F(CameraFixture, CameraClassesAnswerForThemselvesAndTheirBases) {
    struct Case {
        uint16_t index;
        std::vector<uint16_t> bases;
        std::vector<uint16_t> notBases;
    };
    const std::vector<Case> cases = {
        {0x99, {crKeyedObject::Index()}, {0x9a, 0x9b, voModifier::Index()}},
        {0x9a, {crKeyedObject::Index()}, {0x99, 0x9b}},
        {0x9b,
         {voSingleModifier::Index(), voModifier::Index(), voSynchedObject::Index(),
          crKeyedObject::Index()},
         {0x99, 0x9a}},
    };
    EXPECT_EQ(voCameraBrain1::Index(), 0x99);
    EXPECT_EQ(voVirtualCam1::Index(), 0x9a);
    EXPECT_EQ(voCameraModifier1::Index(), 0x9b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        crRef<voCreatable> obj(voFactory::Create(c.index), crStealRef);
        ASSERT_NE(obj.Get(), nullptr);
        EXPECT_EQ(obj->ClassIndex(), c.index);
        EXPECT_EQ(obj->GetInterface(c.index), obj.Get());
        for (uint16_t base : c.bases)
            EXPECT_NE(obj->GetInterface(base), nullptr) << base;
        for (uint16_t other : c.notBases)
            EXPECT_EQ(obj->GetInterface(other), nullptr) << other;
    }
    // Making and dropping a second virtual camera left the first in place.
    EXPECT_EQ(voVirtualCam1::Instance(), fVCam);
    EXPECT_NE(fVCam->GetTransitionCamera(), nullptr);
}

} // namespace
