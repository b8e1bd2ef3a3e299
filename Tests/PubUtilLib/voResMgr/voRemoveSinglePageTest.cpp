// Removing one page file's page: the inverse of AddSinglePage, which the
// resource patcher uses while a page file is replaced.
#include "ResMgrTestSupport.h"

#include "vnKeyedObject/voFixedKey.h"
#include "voDispatchBase.h"
#include "voResMgr/voResManagerHelper.h"

namespace restest {
namespace {

class RemoveSinglePageTest : public ResMgrTest {};

TEST_F(RemoveSinglePageTest, AKeyStillHeldIsDetachedFromItsRemovedPage) {
    const std::string path = WritePage({{"Alpha", 11}, {"Beta", 22}});
    ASSERT_NE(fMgr->AddSinglePage(path.c_str()), nullptr);
    voKey held = fMgr->FindKey(NameUoid("Alpha"));
    ASSERT_TRUE(held);
    ASSERT_TRUE(fMgr->Load(held));
    ASSERT_NE(ObjectOf(held), nullptr);
    const size_t pages = fMgr->GetNumRegisteredPages();

    EXPECT_FALSE(fMgr->RemoveSinglePage((path + ".other").c_str()));
    EXPECT_TRUE(fMgr->RemoveSinglePage(path.c_str()));
    EXPECT_EQ(fMgr->GetNumRegisteredPages(), pages - 1);
    EXPECT_EQ(fMgr->FindPage(kTestLoc), nullptr);
    EXPECT_FALSE(fMgr->FindKey(NameUoid("Alpha")));
    // The held key and its object stay usable until let go.
    EXPECT_EQ(held->GetName(), "Alpha");
    ASSERT_NE(ObjectOf(held), nullptr);
    EXPECT_EQ(ObjectOf(held)->fValue, 11u);
    EXPECT_FALSE(fMgr->RemoveSinglePage(path.c_str()));

    // Registered again, the page is read afresh from its file.
    ASSERT_NE(fMgr->AddSinglePage(path.c_str()), nullptr);
    const voKey again = fMgr->FindKey(NameUoid("Beta"));
    ASSERT_TRUE(again);
    EXPECT_NE(again, held);
    fMgr->Unload(held);
    held = voKey();
}

TEST_F(RemoveSinglePageTest, PageSwapsSentToTheHelperRemoveAndAddThePage) {
    const std::string path = WritePage({{"Alpha", 11}});
    ASSERT_NE(fMgr->AddSinglePage(path.c_str()), nullptr);
    const voKey helper = fMgr->FindKey(voUoid(kResManagerHelper_KEY));
    ASSERT_TRUE(helper);
    auto send = [&](uint8_t command, const std::string& file) {
        auto* msg = new voResMgrHelperMsg(command);
        msg->SetPagePath(file.c_str());
        msg->AddReceiver(helper);
        fMgr->Dispatch()->MsgSend(msg);
    };
    // A record read from a stream carries no path and swaps nothing.
    send(voResMgrHelperMsg::kRemovePage, "");
    send(voResMgrHelperMsg::kAddPage, "");
    EXPECT_NE(fMgr->FindPage(kTestLoc), nullptr);
    EXPECT_EQ(fMgr->GetNumRegisteredPages(), 2u);
    send(voResMgrHelperMsg::kRemovePage, path);
    EXPECT_EQ(fMgr->FindPage(kTestLoc), nullptr);
    send(voResMgrHelperMsg::kAddPage, path);
    EXPECT_NE(fMgr->FindPage(kTestLoc), nullptr);
}

} // namespace
} // namespace restest
