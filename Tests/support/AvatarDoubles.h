// AvatarDoubles: an avatar and an avatar manager for tests of the code that
// asks about avatars (cameras, line of sight) without the avatar manager of
// the avatar subsystem. The manager installs itself for its lifetime; it
// owns none of the avatars it lists.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"

#include <vector>

namespace test {

// The real armature, standing in a subworld of the test's choosing (it has
// no physical controller to say so) and animating a scene object named by
// key.
class TestAvatar : public voArmatureMod {
public:
    voKey GetControllerSubworld() const override { return fSubworld; }

    voKey fSubworld;
    voKey fObject; // the scene object it animates
};

// The avatar manager over a few avatars; installed for its lifetime.
class TestAvatarMgr : public voAvatarMgr {
public:
    TestAvatarMgr() { voAvatarMgr::SetInstance(this); }
    ~TestAvatarMgr() override {
        if (voAvatarMgr::GetInstance() == this)
            voAvatarMgr::SetInstance(nullptr);
    }
    voArmatureMod* GetLocalAvatar() const override { return fLocal; }
    voArmatureMod* FindAvatar(const voKey& key) const override {
        for (TestAvatar* avatar : fAvatars) {
            if (key && avatar->fObject == key)
                return avatar;
        }
        return nullptr;
    }

    voArmatureMod* fLocal = nullptr;   // not owned
    std::vector<TestAvatar*> fAvatars; // not owned
};

} // namespace test
