/*
 * Gives the message tests their shared surroundings: test classes registered as creatables, a
 * temporary user data folder, and one resource manager holding a camera key and an avatar key.
 * Static initialisers arrange this before the tests run, and the accessors at the end are valid
 * only between the environment's SetUp and TearDown.
 */
#include "MsgTestSupport.h"

#include "support/UserData.h"
#include "vnMessage/vnMessageCreatable.h"
#include "voMessage/voMessageCreatable.h"

#include <gtest/gtest.h>

namespace test {

VO_REGISTER_CREATABLE(TestTask);
VO_REGISTER_CREATABLE(TestBrain);
VO_REGISTER_CREATABLE(TestCoordinator);
VO_REGISTER_CREATABLE(TestPlain);

namespace {

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

// Installs the manager before the first test and removes it after the last.
class MsgEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        fMgr = new TestResMgr;
        crgResMgr::SetTheResMgr(fMgr);
        fMgr->UnRef(); // crgResMgr holds the one reference now

        voUoid cam(voLocation(0x21), 1, "Cam01");
        cam.SetObjectID(1);
        fCam = fMgr->AddKey(cam);
        voUoid avatar(voLocation(0x22), 1, "Avatar");
        avatar.SetObjectID(2);
        fAvatar = fMgr->AddKey(avatar);
    }

    void TearDown() override {
        // The keys are dropped while the manager still exists; clearing crgResMgr then releases
        // its reference.
        fCam = nullptr;
        fAvatar = nullptr;
        crgResMgr::SetTheResMgr(nullptr);
        fMgr = nullptr;
    }

    static inline TestResMgr* fMgr = nullptr;
    static inline voKey fCam;
    static inline voKey fAvatar;
};

// The test framework takes ownership of the environment and deletes it.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new MsgEnvironment);

} // namespace

TestResMgr& Mgr() {
    return *MsgEnvironment::fMgr;
}

const voKey& CamKey() {
    return MsgEnvironment::fCam;
}

const voKey& AvatarKey() {
    return MsgEnvironment::fAvatar;
}

} // namespace test
