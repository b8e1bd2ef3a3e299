// The age joiner's vault download against a joiner that has ended: its late
// completion reaches no later joiner, even one made at the same address.
#include "voNetClient/voNCAgeJoiner.h"

#include "NetClientMgrFixture.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "voMessage/voNetCommMsg.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voVault/voVaultDownload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace test {
namespace {

using AgeJoinerTest = NetClientMgrTest;

void CountCompletion(voNCAgeJoiner*, int type, void* notify, void* count) {
    if (type == voNCAgeJoiner::kAgeJoinerComplete && notify)
        ++*static_cast<int*>(count);
}

TEST_F(AgeJoinerTest, AVaultDownloadEndingAfterItsJoinerLeavesTheNextJoinerAlone) {
    NetCommAge age;
    age.ageDatasetName = "StartUp";
    NetCommGetAge().ageVaultId = 4242;
    crRef<voNetCommLinkToAgeMsg> linked(new voNetCommLinkToAgeMsg, crStealRef);
    linked->result = kNetSuccess;

    // The first join asks for the age's vault and is given up before the
    // answer (the net core does not run, so it fails at the next pump).
    int firstDone = 0;
    voNCAgeJoiner* first = nullptr;
    NCAgeJoinerCreate(&first, age, false, &CountCompletion, &firstDone);
    EXPECT_TRUE(first->MsgReceive(linked.Get()));
    first->Complete(false, "given up");
    EXPECT_EQ(firstDone, 1);

    // The next joiner, made at once (and so, by most allocators, where the
    // first one was).
    int secondDone = 0;
    voNCAgeJoiner* second = nullptr;
    NCAgeJoinerCreate(&second, age, false, &CountCompletion, &secondDone);
    bool later = false;
    VaultDownload(
        "Later", 4243, [&](ENetError) { later = true; }, nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!later && std::chrono::steady_clock::now() < end) {
        NetClientUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(later) << "the downloads never ended";
    EXPECT_EQ(secondDone, 0);
    EXPECT_EQ(second->nextOp, voNCAgeJoiner::kNoOp);
    second->Complete(true, "");
    EXPECT_EQ(secondDone, 1);
    NetCommGetAge().ageVaultId = 0;
}

} // namespace
} // namespace test
