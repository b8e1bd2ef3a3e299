// AvatarDoubles: an avatar and an avatar manager for tests of the code that
// asks about avatars (cameras, line of sight) before the avatar subsystem's
// own classes are there. The manager installs itself for its lifetime; it
// owns none of the avatars it lists.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"

#include <vector>

namespace test {

// An avatar with what the cameras and the physics ask of it: its notify
// keys and the subworld of its physical controller.
class TestAvatar : public voArmatureMod {
public:
    voSceneObject* FindBone(uint32_t) const override { return nullptr; }
    void GetPositionAndRotationSim(crPoint3*, crQuat*) override {}
    std::vector<voKey>& GetNotifyKeys() override { return fNotifyKeys; }
    voKey GetControllerSubworld() const override { return fSubworld; }

    std::vector<voKey> fNotifyKeys;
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
