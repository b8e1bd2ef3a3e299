// An avatar's armature over its Bullet capsule controller: the velocity and
// subworld that the listener and the cameras ask the avatar for come from
// the controller it owns, and the physics disable reasons switch the
// controller's collision.
#include "ControllerTestSupport.h"

#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarCreatable.h"

#include <gtest/gtest.h>

using namespace ctrltest;

namespace {

using ArmatureControllerTest = ControllerFixture;

TEST_F(ArmatureControllerTest, AvatarAnswersFromItsController) {
    voSceneObject* owner = nullptr;
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(0, 0, 0), &owner);
    FixedStrategy* s = Strategy(c, crVector3(12, 0, 0));
    s->fGroups = 0;
    auto* arm = fMgr->AddLoaded<voArmatureMod>("Armature");
    LinkModifier(owner, arm);

    crVector3 vel(7, 7, 7);
    EXPECT_FALSE(arm->GetControllerLinearVelocity(vel));
    EXPECT_EQ(vel, crVector3(7, 7, 7));

    // The armature takes the controller over.
    arm->SetController(std::move(fControllers.back()));
    fControllers.pop_back();
    Frame(voPXSimulation::kDefaultStepSize);
    ASSERT_TRUE(arm->GetControllerLinearVelocity(vel));
    EXPECT_EQ(vel, c->GetLinearVelocity());
    EXPECT_NEAR(vel.fX, 12.f, 1e-2f);

    voSceneObject* ship = Subworld("Ship", crMatrix44());
    c->SetSubworld(ship->GetKey());
    EXPECT_EQ(arm->GetControllerSubworld(), ship->GetKey());

    // Collision is on only while no reason holds physics off.
    arm->EnablePhysics(false, voArmatureModBase::kDisableReasonLinking);
    arm->EnablePhysics(false, voArmatureModBase::kDisableReasonRelRegion);
    EXPECT_FALSE(c->IsEnabled());
    arm->EnablePhysics(true, voArmatureModBase::kDisableReasonLinking);
    EXPECT_FALSE(c->IsEnabled());
    arm->EnablePhysics(true, voArmatureModBase::kDisableReasonRelRegion);
    EXPECT_TRUE(c->IsEnabled());

    // The controller goes with the simulation, before the fixture's end.
    fStrategies.clear();
    arm->SetController(nullptr);
}

} // namespace
