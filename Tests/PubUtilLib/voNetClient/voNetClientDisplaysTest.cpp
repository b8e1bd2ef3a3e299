// The client manager's network displays: the member and voice lists, the
// avatars and the relevance regions.
#include "MsgHandlerFixture.h"

namespace test {
namespace {

// ---------------------------------------------------------------------------
// Displays

TEST_F(MsgHandlerTest, TheListsDisplayShowsDistancesAndClearsTheFlags) {
    RecordingText text;
    voDebugText::SetInstance(&text);
    voNetTransportMember* four = AddMember(1, "four");
    // The list prints the root of the stored square, so 16 comes out as dist=4.0, while the
    // unknown marker set on the second member below comes out as dist=-1.0.
    four->SetDistSq(16.f);
    four->AddTransportFlags(voNetTransportMember::kSendingVoice);
    voNetTransportMember* lost = AddMember(2, "lost");
    lost->SetDistSq(voNetTransportMember::kUnknownDistSq);
    fNet->SetFlagsBit(voNetClientApp::kSendingActions);
    fNet->IShowLists();
    // The recorder lives on this test's stack, so it is detached before it goes out of scope; its
    // lines stay readable for the checks.
    voDebugText::SetInstance(nullptr);
    EXPECT_EQ(text.Lines(),
              (std::vector<std::string>{
                  "10,70  A PlyrName=Me PlyrID=7 Join#=0 ILIAS=false 0.0,0.0,0.0",
                  "10,80    Members (bold)", "10,90 V  four dist=4.0", "10,100    lost dist=-1.0",
                  "310,80 ListenList (bold)", "310,90 name=four", "310,100 name=lost",
                  "610,80 TalkList (bold)", "610,90 name=four", "610,100 name=lost"}));
    // The drawn text still carries the marks, A for this client's actions and V for the member's
    // voice, so the flags are drawn first and cleared afterwards.
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kSendingActions));
    EXPECT_EQ(four->GetTransportFlags(), 0u);
}

TEST_F(MsgHandlerTest, TheAvatarsDisplayShowsPlacesInTheSmallFont) {
    RecordingText text;
    voDebugText::SetInstance(&text);
    fNet->SetLocalPlayerKey(AvatarAt("me", 2.f));
    // The farther member is added first, yet its row comes last: rows go by squared distance (1
    // before 49), not by the order of joining.
    AddMember(1, "far", AvatarAt("farAvatar", 9.f))->SetDistSq(49.f);
    // Without an avatar key the member still gets a row, with position and orientation all zero.
    AddMember(2, "unloaded")->SetDistSq(1.f);
    // A member marked as a server gets no row.
    AddMember(3, "srv")->SetIsServer(true);
    fNet->IShowAvatars();
    voDebugText::SetInstance(nullptr);
    EXPECT_EQ(text.Lines(), (std::vector<std::string>{
                                "10,70 Me: pos(2.00, 0.00, 0.00) ori(0.00, -1.00, 0.00)",
                                "10,100 unloaded: pos(0.00, 0.00, 0.00) ori(0.00, 0.00, 0.00)",
                                "10,110 far: pos(9.00, 0.00, 0.00) ori(0.00, -1.00, 0.00)"}));
    EXPECT_EQ(text.GetFontFace(), "Courier New");
    EXPECT_EQ(text.GetFontSize(), 8);
}

TEST_F(MsgHandlerTest, TheUpdateDrawsListsRoomsAvatarsThenRegions) {
    RecordingText text;
    voDebugText::SetInstance(&text);
    AddMember(1, "Ann");
    for (int flag :
         {voNetClientApp::kShowLists, voNetClientApp::kShowRooms, voNetClientApp::kShowAvatars,
          voNetClientApp::kShowRelevanceRegions, voNetClientApp::kPlayingGame})
        fNet->SetFlagsBit(flag);
    fNet->Update(1.0);
    voDebugText::SetInstance(nullptr);
    // Only headings are bold, so keeping the bold lines reduces the output to the order in which
    // the displays ran.
    std::vector<std::string> heads;
    for (const std::string& line : text.Lines())
        if (line.find("(bold)") != std::string::npos)
            heads.push_back(line);
    EXPECT_EQ(heads, (std::vector<std::string>{
                         "10,80    Members (bold)", "310,80 ListenList (bold)",
                         "610,80 TalkList (bold)", "10,70 RoomsOwned (bold)",
                         "310,70 RoomsNotOwned (bold)", "10,58 Name / In / Care (bold)"}));
    // The relevance rows: the local player, then each member by distance.
    ASSERT_GE(text.Lines().size(), 2u);
    // The regions are drawn last, so their two rows are the last two lines of the whole output.
    EXPECT_EQ(text.Lines()[text.Lines().size() - 2], "10,70 Me");
    EXPECT_EQ(text.Lines().back(), "10,82 Ann");
}

TEST_F(MsgHandlerTest, RegionBitsPrintOneCharacterABitAndGreenWhenShared) {
    RecordingText text;
    voDebugText::SetInstance(&text);
    crBitVector set;
    set.SetBit(0);
    set.SetBit(3);
    crBitVector other;
    other.SetBit(3);
    crBitVector apart;
    apart.SetBit(1);
    // Without a relevance manager only bit 0 counts.
    voNetClientMgr::IPrintRelRegion(set, 5, 6, nullptr);

    // Regions in slots 0 and 2, slot 1 emptied again.
    voRelevanceMgr::Init();
    voRelevanceMgr* rel = voRelevanceMgr::Instance();
    ASSERT_NE(rel, nullptr);
    std::vector<voRelevanceRegion*> regions;
    // One helper both registers and removes a region: the context of the reference message decides
    // which.
    const auto send = [&](voRelevanceRegion* region, uint8_t context) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(rel->GetKey(), context, -1, -1), crStealRef);
        msg->SetRef(region);
        rel->MsgReceive(msg.Get());
    };
    for (const char* name : {"r0", "r1", "r2"}) {
        regions.push_back(fMgr->AddLoaded<voRelevanceRegion>(name));
        send(regions.back(), voRefMsg::kOnCreate);
    }
    // Emptying the middle slot leaves a gap rather than moving the last region down; the gap still
    // takes a character, so bits 0 and 3 print as 1001.
    send(regions[1], voRefMsg::kOnRemove);
    ASSERT_EQ(rel->GetRegion(1), nullptr);
    voNetClientMgr::IPrintRelRegion(set, 5, 6, nullptr);
    voNetClientMgr::IPrintRelRegion(set, 5, 6, &other);
    voNetClientMgr::IPrintRelRegion(set, 5, 6, &apart);
    // Slot 1 was emptied above, so only the two remaining regions are taken out before the manager
    // is shut down.
    for (voRelevanceRegion* region : {regions[0], regions[2]})
        send(region, voRefMsg::kOnRemove);
    voRelevanceMgr::DeInit();
    voDebugText::SetInstance(nullptr);
    EXPECT_EQ(text.Lines(),
              (std::vector<std::string>{"5,6 1", "5,6 1001", "5,6 1001", "5,6 1001"}));
    // One colour for each of the four calls: white without a second set, green when both sets hold
    // bit 3, and white again when the second set holds only bit 1.
    EXPECT_EQ(text.Colors(),
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFF00FF00, 0xFFFFFFFF}));
}

} // namespace
} // namespace test
