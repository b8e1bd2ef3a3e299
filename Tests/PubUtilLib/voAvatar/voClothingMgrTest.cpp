// The clothing manager: its element table and layout, item registration in
// sort order through reference messages, and the lookups by name, mesh and
// left-right pairing.
#include "voAvatar/voClothingMgr.h"
#include "PubUtilLib/voSDL/SDLTestSupport.h"
#include "support/PageResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voAvatar/voClothingItem.h"
#include "voDrawable/voSharedMesh.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voClothingMsg.h"
#include "voVault/voVaultInterface.h"

#include <gtest/gtest.h>

namespace {

// Covers the clothing manager on a resource page of its own. The fixture starts the manager
// singleton, makes items as keyed objects in the page and hands them over by calling MsgReceive
// directly, so a test can check the outcome on the next line without running the dispatcher. The
// closet fixture builds on it with a fake vault and a parsed state description, since closet
// entries travel as state-record blobs that are written and then read back. Each fixture takes its
// own additions down before calling the teardown of the one below it.
const voLocation kLoc(0x161);
using Items = std::vector<voClothingItem*>;

class ClothingMgrTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        voClothingMgr::Init();
        fClothing = voClothingMgr::GetClothingMgr();
        ASSERT_NE(fClothing, nullptr);
        ASSERT_TRUE(fMgr->CreatePage(kLoc, "GlobalClothing", "Items"));
    }
    // The singleton goes first, while the resource manager and the page's items still exist. A
    // test that calls DeInit itself has to call Init again before it reaches this point.
    void TearDown() override {
        voClothingMgr::DeInit();
        EXPECT_EQ(voClothingMgr::GetClothingMgr(), nullptr);
        PageResMgrFixture::TearDown();
    }

    // The key gets the "CItm_" prefix while fName stays bare, so a lookup by name that succeeds
    // has matched fName and not the key. The item is unknown to the manager until Send delivers
    // it.
    voClothingItem* Item(const char* name, uint8_t type = voClothingMgr::kTypeShirt,
                         uint8_t sortOrder = 0) {
        auto* item = new voClothingItem;
        fKeys.push_back(fMgr->NewKey(ST::string("CItm_") + name, item, kLoc));
        item->fName = name;
        item->fType = type;
        item->fSortOrder = sortOrder;
        return item;
    }
    voMipmap* Mip(const char* name) {
        auto* mip = new voMipmap;
        fKeys.push_back(fMgr->NewKey(name, mip, kLoc));
        return mip;
    }
    // Acts out the arrival of a texture reference. The receiver key stays empty because the
    // message is handed straight to the item, and crStealRef takes over the reference from new, so
    // the message is released at the end of the call.
    void SetTexture(voClothingItem* item, size_t element, const char* name, uint32_t layer,
                    voMipmap* mip) {
        crRef<voElementRefMsg> msg(
            new voElementRefMsg(voKey(), voRefMsg::kOnCreate, int32_t(element), -1, name, layer),
            crStealRef);
        msg->SetRef(mip);
        item->MsgReceive(msg.Get());
    }
    // Returns the manager's answer, which tells whether it handled the message and not whether the
    // item ended up in the list.
    bool Send(voClothingItem* item, uint8_t context) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(fClothing->GetKey(), context, -1, -1), crStealRef);
        msg->SetRef(item);
        return fClothing->MsgReceive(msg.Get());
    }

    voClothingMgr* fClothing = nullptr;
};

TEST_F(ClothingMgrTest, ElementTableAndLayout) {
    struct Row {
        const char* name;
        uint32_t x, y, w, h;
    };
    // The rows stand in the list's own order, since the loop below compares by index. Positions
    // and sizes share one 1024-wide space: Chest starts at 768 and is 256 wide, so it ends exactly
    // at 1024.
    const Row rows[] = {
        {"Chest", 768, 0, 256, 512},      {"Arm", 512, 192, 256, 128},
        {"Face", 0, 256, 512, 256},       {"Eye", 64, 704, 64, 64},
        {"Extra Hair", 256, 0, 256, 256}, {"Hat", 0, 0, 256, 256},
        {"Foot", 0, 768, 256, 256},       {"Legs", 512, 512, 512, 512},
        {"LOD", 64, 640, 64, 64},         {"Finger", 128, 640, 128, 128},
        {"Palm", 0, 512, 256, 128},       {"Player Book", 256, 512, 256, 128},
        {"Glasses", 384, 640, 128, 128},  {"Tak", 256, 640, 128, 128},
    };
    const auto& elements = fClothing->GetElementList();
    ASSERT_EQ(elements.size(), std::size(rows));
    for (size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(elements[i]->fName, rows[i].name);
        EXPECT_EQ(elements[i]->fXPos, rows[i].x);
        EXPECT_EQ(elements[i]->fYPos, rows[i].y);
        EXPECT_EQ(elements[i]->fWidth, rows[i].w);
        EXPECT_EQ(elements[i]->fHeight, rows[i].h);
        EXPECT_EQ(fClothing->FindElementByName(rows[i].name), elements[i].get());
    }
    // Names match exactly: neither a change of case nor a trailing space is forgiven.
    EXPECT_EQ(fClothing->FindElementByName("chest"), nullptr);
    EXPECT_EQ(fClothing->FindElementByName("Chest "), nullptr);

    const auto& layouts = fClothing->GetLayoutList();
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0]->fName, "BasicHuman");
    EXPECT_EQ(layouts[0]->fOrigWidth, 1024u);
    // The layout has ten slots, all null, although the table above holds fourteen elements.
    EXPECT_EQ(layouts[0]->fElements, std::vector<voClothingElement*>(10, nullptr));

    EXPECT_STREQ(voClothingMgr::TypeStrings[voClothingMgr::kTypeRightFoot], "RightFoot");
    EXPECT_STREQ(voClothingMgr::GroupStrings[voClothingMgr::kClothingBaseNoOptions],
                 "(No Clothing Options)");
    EXPECT_EQ(voKey(fClothing->GetKey())->GetName(), "kClothingMgr_KEY");
}

TEST_F(ClothingMgrTest, RegistersInSortOrderAndLeavesOnDestroy) {
    voClothingItem* a = Item("A", voClothingMgr::kTypeShirt, 5);
    voClothingItem* b = Item("B", voClothingMgr::kTypeShirt, 3);
    voClothingItem* c = Item("C", voClothingMgr::kTypeShirt, 5);
    for (voClothingItem* item : {a, b, c})
        EXPECT_TRUE(Send(item, voRefMsg::kOnCreate));
    // B leads with order 3. A and C tie at 5, and C, sent later, stands before A, so a new item
    // goes in front of those with an equal order.
    EXPECT_EQ(fClothing->GetItemList(), (Items{b, c, a}));

    // A second creation notice for a listed item lists it once.
    EXPECT_TRUE(Send(c, voRefMsg::kOnCreate));
    EXPECT_EQ(fClothing->GetItemList(), (Items{b, c, a}));

    // Requests and replacements are handled and change nothing.
    EXPECT_TRUE(Send(a, voRefMsg::kOnRequest));
    EXPECT_TRUE(Send(a, voRefMsg::kOnReplace));
    EXPECT_EQ(fClothing->GetItemList(), (Items{b, c, a}));

    // Destroy and remove have the same effect on the list.
    EXPECT_TRUE(Send(c, voRefMsg::kOnDestroy));
    EXPECT_TRUE(Send(b, voRefMsg::kOnRemove));
    EXPECT_EQ(fClothing->GetItemList(), (Items{a}));
}

TEST_F(ClothingMgrTest, ElementNamesCompareExactly) {
    voClothingItem* good = Item("Good");
    good->fElementNames = {"Face", "Chest"};
    voClothingItem* bad = Item("Bad");
    // "Face" resolves but "face" does not, and one unresolved name keeps the whole item out of the
    // list.
    bad->fElementNames = {"Face", "face"};
    Send(good, voRefMsg::kOnCreate);
    Send(bad, voRefMsg::kOnCreate);
    EXPECT_EQ(fClothing->GetItemList(), (Items{good}));
    // The resolved elements follow the order of fElementNames, not that of the manager's table.
    EXPECT_EQ(good->fElements,
              (std::vector<voClothingElement*>{fClothing->FindElementByName("Face"),
                                               fClothing->FindElementByName("Chest")}));
    EXPECT_EQ(fClothing->FindItemByName("Bad"), nullptr);
    EXPECT_EQ(fClothing->FindItemByName("Good"), good);
}

TEST_F(ClothingMgrTest, LookupsByNameGroupAndMesh) {
    voClothingItem* unnamed = Item("", voClothingMgr::kTypeShirt, 0);
    voClothingItem* a = Item("A", voClothingMgr::kTypeShirt, 1);
    voClothingItem* b = Item("B", voClothingMgr::kTypeShirt, 2);
    voClothingItem* c = Item("C", voClothingMgr::kTypeShirt, 3);
    a->fGroup = c->fGroup = voClothingMgr::kClothingBaseFemale;
    auto* shared = new voSharedMesh;
    fKeys.push_back(fMgr->NewKey("Shared", shared, kLoc));
    // Two items share one mesh in slot 0, while b and the unnamed item keep their slots empty. The
    // tests of mesh equality below rest on this split.
    a->fMeshes[0] = c->fMeshes[0] = shared;
    for (voClothingItem* item : {unnamed, a, b, c})
        Send(item, voRefMsg::kOnCreate);

    // The unnamed item was sent like the others, yet an empty name must not find it.
    EXPECT_EQ(fClothing->FindItemByName(""), nullptr);
    EXPECT_EQ(fClothing->FindItemByName("b"), nullptr);

    Items female;
    fClothing->GetItemsByGroup(voClothingMgr::kClothingBaseFemale, female);
    EXPECT_EQ(female, (Items{a, c}));

    Items same;
    fClothing->GetAllWithSameMesh(c, same);
    EXPECT_EQ(same, (Items{a, c}));

    Items list{a, b, c};
    // Filters in place and keeps the first item of each mesh set: c goes because a, earlier in the
    // list, has the same mesh, and b stays as the only one without a mesh.
    voClothingMgr::FilterUniqueMeshes(list);
    EXPECT_EQ(list, (Items{a, b}));
    // b and the unnamed item share "no meshes".
    Items all{unnamed, a, b, c};
    voClothingMgr::FilterUniqueMeshes(all);
    EXPECT_EQ(all, (Items{unnamed, a}));
}

TEST_F(ClothingMgrTest, LeftRightMatchNeedsEveryLayerSlot) {
    voMipmap* palm = Mip("Palm");
    voMipmap* ring = Mip("Ring");
    voClothingItem* left = Item("LHand", voClothingMgr::kTypeLeftHand);
    voClothingItem* rightOther = Item("RHandRing", voClothingMgr::kTypeRightHand);
    voClothingItem* right = Item("RHand", voClothingMgr::kTypeRightHand);
    voClothingItem* leftFoot = Item("LFoot", voClothingMgr::kTypeLeftFoot);
    for (voClothingItem* item : {left, rightOther, right})
        SetTexture(item, 0, "Palm", 0, palm);
    // The two right hands agree on layer 0 and differ only in slot 9, where this one has the ring
    // and the left hand has nothing. A comparison that stopped at the first layers would wrongly
    // pair them.
    SetTexture(rightOther, 0, "Palm", 9, ring);
    for (voClothingItem* item : {left, rightOther, right, leftFoot})
        Send(item, voRefMsg::kOnCreate);

    EXPECT_TRUE(voClothingMgr::IsLRMatch(left, right));
    EXPECT_TRUE(voClothingMgr::IsLRMatch(right, left));
    EXPECT_FALSE(voClothingMgr::IsLRMatch(left, rightOther));
    EXPECT_FALSE(voClothingMgr::IsLRMatch(left, leftFoot));
    // Both right hands are registered, so the lookup has to pass over the near twin and return the
    // exact one.
    EXPECT_EQ(fClothing->GetLRMatch(left), right);
    EXPECT_EQ(fClothing->GetLRMatch(leftFoot), nullptr);

    // With its only twin differing in one slot, the left hand has no match.
    SetTexture(right, 0, "Palm", 2, ring);
    EXPECT_EQ(fClothing->GetLRMatch(left), nullptr);

    // This item is never sent to the manager, and a shirt has no left or right counterpart.
    voClothingItem* shirt = Item("Shirt");
    EXPECT_EQ(fClothing->GetLRMatch(shirt), nullptr);
}

TEST_F(ClothingMgrTest, ManagerNeverDeletesItems) {
    voClothingItem* a = Item("A");
    Send(a, voRefMsg::kOnCreate);
    voClothingMgr::DeInit();
    // The item is still whole; its page frees it in the fixture's teardown.
    EXPECT_EQ(a->fName, "A");
    EXPECT_EQ(voClothingMgr::GetClothingMgr(), nullptr);
    // Puts a manager back so that the fixture's teardown starts from its usual state.
    voClothingMgr::Init();
}

// A store holding one closet folder of state-record nodes; the server's
// replies are immediate. fRefuseCreate makes node creation fail.
class TestVault : public voVaultInterface {
public:
    // Folder 100 stands for the closet and 0 for having none.
    uint32_t GetAvatarClosetFolder() override { return fHasCloset ? 100 : 0; }
    uint32_t GetAvatarOutfitFolder() override { return 0; }
    bool SetSDLNodeBlob(uint32_t, const std::vector<uint8_t>&) override { return false; }
    std::vector<voVaultSDLNode> GetChildSDLNodes(uint32_t folderId) override {
        return folderId == 100 ? fCloset : std::vector<voVaultSDLNode>{};
    }
    // A new node is only noted in fCreated. It becomes visible in the closet once
    // AddChildNodeAndWait links it, so a caller that skips the second step leaves the closet
    // unchanged. Ids start at 1 because 0 reports failure.
    uint32_t CreateSDLNodeAndWait(const std::vector<uint8_t>& blob) override {
        if (fRefuseCreate)
            return 0;
        fCreated.push_back({fNextId, blob});
        return fNextId++;
    }
    // Also checks the caller: the parent must be the closet folder and the owner the local player,
    // 77.
    bool AddChildNodeAndWait(uint32_t parentId, uint32_t childId, uint32_t ownerId) override {
        EXPECT_EQ(parentId, 100u);
        EXPECT_EQ(ownerId, 77u);
        for (const voVaultSDLNode& node : fCreated) {
            if (node.fNodeId == childId)
                fCloset.push_back(node);
        }
        return true;
    }
    uint32_t GetLocalPlayerId() override { return 77; }

    bool fHasCloset = true;
    bool fRefuseCreate = false;
    uint32_t fNextId = 1;
    std::vector<voVaultSDLNode> fCloset;
    // Keeps every node created, linked or not, so its size counts how many creations a call
    // caused.
    std::vector<voVaultSDLNode> fCreated;
};

class ClosetTest : public ClothingMgrTest, public sdltest::SDLEnv {
protected:
    void SetUp() override {
        ClothingMgrTest::SetUp();
        Begin();
        // Closet blobs are packed by this description, so it must be parsed before a closet call.
        // Both tints default to white.
        Parse(R"(STATEDESC clothingItem
{
    VERSION 1
    VAR voKey item[1]
    VAR rgb8  tint[1]  DEFAULT=(255,255,255)
    VAR rgb8  tint2[1] DEFAULT=(255,255,255)
}
)",
              "clothing.sdl");
        voVaultInterface::Set(&fVault);
    }
    void TearDown() override {
        // The vault is a member of this fixture, so the global pointer is cleared before the
        // object goes away.
        voVaultInterface::Set(nullptr);
        End();
        ClothingMgrTest::TearDown();
    }
    static voClosetItem Entry(voClothingItem* item, float red = 1.f) {
        voClosetItem entry;
        entry.fItem = item;
        entry.fOptions.fTint1.r = red;
        return entry;
    }
    TestVault fVault;
};

TEST_F(ClosetTest, AddsOnlyWhatTheClosetLacks) {
    voClothingItem* shirt = Item("Shirt");
    voClothingItem* pants = Item("Pants", voClothingMgr::kTypePants);
    // Tints are stored as rgb8. The red of 0.6 becomes 153 of 255 and 0.2 becomes 51, both whole
    // steps, which is why the exact comparisons below hold and why the repeated entry is
    // recognised as already present.
    fClothing->AddItemsToCloset({Entry(shirt, 0.6f), Entry(pants)});
    ASSERT_EQ(fVault.fCloset.size(), 2u);

    std::vector<voClosetItem> closet;
    fClothing->GetClosetItems(closet);
    ASSERT_EQ(closet.size(), 2u);
    EXPECT_EQ(closet[0].fItem, shirt);
    EXPECT_EQ(closet[0].fOptions.fTint1.r, 0.6f);
    EXPECT_EQ(closet[0].fOptions.fTint2.g, 1.f);
    EXPECT_EQ(closet[1].fItem, pants);

    // The same item with the same tints creates no node; another tint
    // makes a second entry for the item.
    fClothing->AddItemsToCloset({Entry(shirt, 0.6f)});
    EXPECT_EQ(fVault.fCreated.size(), 2u);
    fClothing->AddItemsToCloset({Entry(shirt, 0.2f)});
    EXPECT_EQ(fVault.fCreated.size(), 3u);
    closet.clear();
    fClothing->GetClosetItems(closet);
    ASSERT_EQ(closet.size(), 3u);
    EXPECT_EQ(closet[2].fItem, shirt);
    EXPECT_EQ(closet[2].fOptions.fTint1.r, 0.2f);
}

TEST_F(ClosetTest, UnreadableNodesAndMissingClosetGiveNothing) {
    voClothingItem* shirt = Item("Shirt");
    fClothing->AddItemsToCloset({Entry(shirt)});
    // Three bytes do not make a state record. The node goes in front so that reading has to
    // continue past it to reach the shirt.
    fVault.fCloset.insert(fVault.fCloset.begin(), voVaultSDLNode{50, {1, 2, 3}});
    std::vector<voClosetItem> closet;
    fClothing->GetClosetItems(closet);
    ASSERT_EQ(closet.size(), 1u);
    EXPECT_EQ(closet[0].fItem, shirt);

    fVault.fRefuseCreate = true;
    fClothing->AddItemsToCloset({Entry(shirt, 0.f)});
    // The two nodes are the unreadable one and the first shirt: a refused creation links nothing.
    EXPECT_EQ(fVault.fCloset.size(), 2u);

    fVault.fHasCloset = false;
    // Creation works again here, so the missing closet alone explains why no node is made.
    fVault.fRefuseCreate = false;
    closet.assign(1, Entry(shirt));
    fClothing->GetClosetItems(closet);
    EXPECT_EQ(closet.size(), 1u); // left as it was
    fClothing->AddItemsToCloset({Entry(shirt, 0.1f)});
    EXPECT_TRUE(fVault.fCreated.size() == 1u);
}

} // namespace
