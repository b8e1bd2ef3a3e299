#include "MsgTestSupport.h"

#include "CoreLib/stFormat.h"
#include "support/TempDir.h"
#include "vnMessage/vnMessageCreatable.h"
#include "voMessage/voMessageCreatable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace test {

VO_REGISTER_CREATABLE(TestTask);
VO_REGISTER_CREATABLE(TestBrain);
VO_REGISTER_CREATABLE(TestCoordinator);
VO_REGISTER_CREATABLE(TestPlain);

namespace {

// Installs the manager (and a private log folder for refused records) before
// the first test and removes everything after the last.
class MsgEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        fLogHome = std::make_unique<TempDir>();
        setenv("XDG_CONFIG_HOME", fLogHome->Path().c_str(), 1);

        fMgr = new TestResMgr;
        crgResMgr::SetTheResMgr(fMgr);
        fMgr->UnRef(); // crgResMgr holds the one reference now

        voUoid cam(voLocation(0x21), 1, "Cam01");
        cam.SetObjectID(1);
        fCam = fMgr->MakeKey(cam);
        voUoid avatar(voLocation(0x22), 1, "Avatar");
        avatar.SetObjectID(2);
        fAvatar = fMgr->MakeKey(avatar);
    }

    void TearDown() override {
        fCam = nullptr;
        fAvatar = nullptr;
        crgResMgr::SetTheResMgr(nullptr);
        fMgr = nullptr;
        fLogHome.reset();
    }

    static inline TestResMgr* fMgr = nullptr;
    static inline voKey fCam;
    static inline voKey fAvatar;

private:
    std::unique_ptr<TempDir> fLogHome;
};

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

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += ST::format("{02x}", b).c_str();
    }
    return out;
}

std::string Hex(crRAMStream& stream) {
    const uint8_t* data = stream.GetData();
    return Hex(std::vector<uint8_t>(data, data + stream.GetEOF()));
}

crRAMStream* ToStream(const Bytes& bytes, crRAMStream& stream) {
    stream.Write(static_cast<uint32_t>(bytes.Get().size()), bytes.Get().data());
    stream.Rewind();
    return &stream;
}

} // namespace test
