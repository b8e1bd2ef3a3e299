#include "FeatMsgTestSupport.h"

#include "support/UserData.h"
#include "vfMessage/vfMessageCreatable.h"
#include "vnMessage/vnMessageCreatable.h"

#include <gtest/gtest.h>

namespace featmsg {

namespace {

// Refusals are read back from the status log of a user folder of our own.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

// Installs the manager before the first test and removes it after the last.
class FeatMsgEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        fMgr = new test::TestResMgr;
        crgResMgr::SetTheResMgr(fMgr);
        fMgr->UnRef(); // crgResMgr holds the one reference now

        voUoid item(voLocation(0x21), 1, "Shirt");
        item.SetObjectID(1);
        fItem = fMgr->AddKey(item);
    }

    void TearDown() override {
        fItem = nullptr;
        crgResMgr::Shutdown(); // unloads the objects that tests left on keys
        fMgr = nullptr;
    }

    static inline test::TestResMgr* fMgr = nullptr;
    static inline voKey fItem;
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new FeatMsgEnvironment);

} // namespace

test::TestResMgr& Mgr() {
    return *FeatMsgEnvironment::fMgr;
}

const voKey& ItemKey() {
    return FeatMsgEnvironment::fItem;
}

bool ReadInto(voMessage* msg, const std::vector<uint8_t>& bytes, bool versioned) {
    crRAMStream stream;
    test::Fill(stream, bytes);
    if (versioned)
        msg->ReadVersion(&stream, &Mgr());
    else
        msg->Read(&stream, &Mgr());
    return stream.GetPosition() == stream.GetEOF();
}

} // namespace featmsg
