// The clothing outfit: wearing and replacing items in wear order through its
// own clothing messages, tints and retries, skin tint and blends, deferred
// texture updates, the local avatar's update broadcast, and its record in a
// page.
#include "voAvatar/voClothingOutfit.h"
#include "support/AvatarDoubles.h"
#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingMgr.h"
#include "voDispatchBase.h"
#include "voGImage/voGImageCreatable.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voClothingMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voSurfaceCreatable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a clothing outfit through its messages and checks what it wears, how it is tinted and
// whom it tells. Putting an item on takes more than one message: the command is queued, and the
// item is worn only when its reference arrives, so the helpers run the dispatch queue after each
// command. A subclass notes the state sends together with the items worn, which makes their order
// visible. Later tests link the outfit to an avatar and a scene object, and the last one writes it
// to a page and reads it back.
const voLocation kLoc(0x162);
using Items = std::vector<voClothingItem*>;
using M = voClothingMsg;

// Notes each state send with the items worn at that moment.
class NotingOutfit : public voClothingOutfit {
public:
    // The worn list is copied before the base class runs, and the base result is passed on, so the
    // real forwarding still happens.
    bool DirtySynchState(const ST::string& name, uint32_t flags) override {
        fSends.push_back({name, GetItemList()});
        return voClothingOutfit::DirtySynchState(name, flags);
    }
    struct Send {
        ST::string fName;
        Items fWorn;
    };
    std::vector<Send> fSends;
};

class ClothingOutfitTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kLoc, "Avatars", "Body"));
        fOutfit = new NotingOutfit;
        fKeys.push_back(fMgr->NewKey("Outfit", fOutfit, kLoc));
    }
    // Messages still in the queue may name the test's objects, so they are delivered before the
    // base fixture unloads those objects.
    void TearDown() override {
        Pump();
        PageResMgrFixture::TearDown();
    }

    // The tileset is the bit number that the tests look up in GetDirtyItems, so tests that check
    // dirty marks give each item its own.
    voClothingItem* Item(const char* name, uint8_t type, uint8_t tileset = 0) {
        auto* item = new voClothingItem;
        fKeys.push_back(fMgr->NewKey(ST::string("CItm_") + name, item, kLoc));
        item->fName = name;
        item->fType = type;
        item->fTileset = tileset;
        return item;
    }
    void Pump() { crgResMgr::Dispatch()->MsgQueueProcess(); }
    void Wear(voClothingItem* item) {
        fOutfit->AddItem(item);
        Pump();
    }
    // Sends any mix of command bits in one message. A null item leaves the item key empty, as the
    // skin commands need. The layer means a tint layer or a skin blend layer depending on the
    // command, and a skin blend takes its amount from the colour's alpha. There is no UnRef after
    // Send, which takes over the message.
    void SendMsg(uint32_t commands, voClothingItem* item, crColorRGBA color, uint8_t layer) {
        auto* msg = new voClothingMsg;
        msg->AddReceiver(fOutfit->GetKey());
        msg->fCommands = commands;
        if (item)
            msg->fItemKey = item->GetKey();
        msg->fColor = color;
        msg->fLayer = layer;
        msg->Send();
        Pump();
    }

    NotingOutfit* fOutfit = nullptr;
};

TEST_F(ClothingOutfitTest, NewOutfit) {
    EXPECT_TRUE(fOutfit->GetItemList().empty());
    EXPECT_EQ(fOutfit->GetSkinTint().g, 0.84f);
    // Tile sets 0 to 9 start out marked, and bit 10 shows that the marking stops there.
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_TRUE(fOutfit->GetDirtyItems().IsBitSet(i)) << i;
    EXPECT_FALSE(fOutfit->GetDirtyItems().IsBitSet(10));
}

TEST_F(ClothingOutfitTest, WearsInOrderAndReplacesByType) {
    voClothingItem* face = Item("Face1", voClothingMgr::kTypeFace);
    voClothingItem* shirt = Item("Shirt1", voClothingMgr::kTypeShirt);
    voClothingItem* acc = Item("Glasses", voClothingMgr::kTypeAccessory);
    voClothingItem* pants = Item("Pants1", voClothingMgr::kTypePants);
    voClothingItem* face2 = Item("Face2", voClothingMgr::kTypeFace);
    voClothingItem* acc2 = Item("Hat", voClothingMgr::kTypeAccessory);
    voClothingItem* shirt2 = Item("Shirt2", voClothingMgr::kTypeShirt);

    // Put on in the reverse of the expected order, so the result can only come from the placement
    // rule: a face goes to the front, an accessory to the end, and other items before the first
    // accessory.
    for (voClothingItem* item : {acc, shirt, face})
        Wear(item);
    EXPECT_EQ(fOutfit->GetItemList(), (Items{face, shirt, acc}));
    Wear(pants);
    EXPECT_EQ(fOutfit->GetItemList(), (Items{face, shirt, pants, acc}));
    Wear(face2);
    // The second face takes the place of the first because a type is worn once. Accessories are
    // the exception and add up, as the next step shows.
    EXPECT_EQ(fOutfit->GetItemList(), (Items{face2, shirt, pants, acc}));
    Wear(acc2);
    EXPECT_EQ(fOutfit->GetItemList(), (Items{face2, shirt, pants, acc, acc2}));
    // Each worn item has one entry of options, so this size must follow the item list.
    EXPECT_EQ(fOutfit->GetOptionList().size(), 5u);

    // A shirt that brings an accessory: taking it off takes the accessory.
    shirt->fAccessory = acc;
    Wear(shirt2);
    // With the old shirt and its accessory gone, the list is face2, pants, acc2. The new shirt
    // goes in before acc2 and therefore after the pants, not into the old shirt's place.
    EXPECT_EQ(fOutfit->GetItemList(), (Items{face2, pants, shirt2, acc2}));
    EXPECT_EQ(fOutfit->GetOptionList().size(), 4u);

    // Only accessories come off by command.
    fOutfit->RemoveItem(pants);
    Pump();
    fOutfit->RemoveItem(acc2);
    Pump();
    // The command for the pants had no effect, while the hat came off.
    EXPECT_EQ(fOutfit->GetItemList(), (Items{face2, pants, shirt2}));
}

TEST_F(ClothingOutfitTest, RefusesItemsOfAnotherGroup) {
    voClothingItem* shirt = Item("FemShirt", voClothingMgr::kTypeShirt);
    // A new outfit belongs to the male base group, so this item does not fit and the request ends
    // without wearing anything.
    shirt->fGroup = voClothingMgr::kClothingBaseFemale;
    Wear(shirt);
    EXPECT_TRUE(fOutfit->GetItemList().empty());
}

TEST_F(ClothingOutfitTest, TintsAndRetries) {
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt, 12);
    voClothingItem* acc = Item("Tie", voClothingMgr::kTypeAccessory, 13);
    // Wearing the shirt brings this accessory along, so the list below has two items after a
    // single add.
    shirt->fAccessory = acc;

    // Add, tint and retry on an unworn item: the tint comes back after the
    // reference has worn the item.
    SendMsg(M::kAddItem | M::kTintItem | M::kRetry | M::kUpdateTexture, shirt,
            crColorRGBA(0.5f, 0.25f, 0.f, 1.f), voClothingLayers::kLayerTint1);
    ASSERT_EQ(fOutfit->GetItemList(), (Items{shirt, acc}));
    EXPECT_EQ(fOutfit->GetItemTint(shirt).r, 0.5f);
    EXPECT_EQ(fOutfit->GetItemTint(shirt).g, 0.25f);
    // The worn accessory shares the tint.
    EXPECT_EQ(fOutfit->GetItemTint(acc).r, 0.5f);
    // The message named the first tint layer only, so the second tint is still white.
    EXPECT_EQ(fOutfit->GetItemTint(shirt, 2).r, 1.f);

    // No retry bit is needed now: the shirt is worn, so the tint applies at once. The alpha is
    // stored along with the colour.
    SendMsg(M::kTintItem, shirt, crColorRGBA(0.f, 0.f, 1.f, 0.5f), voClothingLayers::kLayerTint2);
    EXPECT_EQ(fOutfit->GetItemTint(shirt, 2).b, 1.f);
    EXPECT_EQ(fOutfit->GetItemTint(shirt, 2).a, 0.5f);

    // Layer 5 is no tint layer: it only marks the tile set.
    voClothingItem* pants = Item("Pants", voClothingMgr::kTypePants, 14);
    Wear(pants);
    // Wearing the pants has marked tile sets already. Clearing them ensures that bit 14 below
    // comes from the tint command.
    fOutfit->GetDirtyItems().Clear();
    SendMsg(M::kTintItem, pants, crColorRGBA(0.f, 0.f, 0.f, 1.f), 5);
    EXPECT_EQ(fOutfit->GetItemTint(pants).r, 1.f);
    EXPECT_EQ(fOutfit->GetItemTint(pants, 2).r, 1.f);
    EXPECT_TRUE(fOutfit->GetDirtyItems().IsBitSet(14));

    // Without retry, a tint for an unworn item is dropped.
    voClothingItem* hair = Item("Hair", voClothingMgr::kTypeHair);
    SendMsg(M::kTintItem, hair, crColorRGBA(0.f, 0.f, 0.f, 1.f), voClothingLayers::kLayerTint1);
    // An item that is not worn reads as white, so the black sent here left no trace.
    EXPECT_EQ(fOutfit->GetItemTint(hair).r, 1.f);
}

TEST_F(ClothingOutfitTest, SkinTintAndBlends) {
    auto* mip = new voMipmap;
    fKeys.push_back(fMgr->NewKey("SkinTex", mip, kLoc));
    voClothingItem* face = Item("Face", voClothingMgr::kTypeFace, 20);
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt, 21);
    // Only the face gets a skin texture and a blend texture. The shirt has neither, so skin
    // changes must mark tile set 20 and leave 21 alone.
    face->fTextures.push_back(std::make_unique<voClothingItem::LayerArray>());
    face->fTextures[0]->fill(nullptr);
    (*face->fTextures[0])[voClothingLayers::kLayerSkin] = mip;
    (*face->fTextures[0])[voClothingLayers::kLayerSkinBlend1] = mip;
    Wear(face);
    Wear(shirt);
    fOutfit->GetDirtyItems().Clear();

    // Layer 8 is no skin blend, so the amount of 0.7 is dropped: all ten values stay at 0 and
    // nothing is marked.
    SendMsg(M::kBlendSkin, nullptr, crColorRGBA(1.f, 1.f, 1.f, 0.7f), 8);
    for (uint8_t layer = 0; layer < 10; ++layer)
        EXPECT_EQ(fOutfit->GetSkinBlend(layer), 0.f) << int(layer);
    EXPECT_FALSE(fOutfit->GetDirtyItems().IsBitSet(20));

    // The amount is limited to the range 0 to 1, so 1.5 is kept as 1. The call on layer 3 below
    // tests the lower end, where -3 becomes 0.
    SendMsg(M::kBlendSkin, nullptr, crColorRGBA(1.f, 1.f, 1.f, 1.5f), 2);
    EXPECT_EQ(fOutfit->GetSkinBlend(2), 1.f);
    EXPECT_TRUE(fOutfit->GetDirtyItems().IsBitSet(20));
    EXPECT_FALSE(fOutfit->GetDirtyItems().IsBitSet(21));
    fOutfit->SetSkinBlend(-3.f, 3);
    Pump();
    EXPECT_EQ(fOutfit->GetSkinBlend(3), 0.f);

    // The blends have marked tile set 20 already, so the marks are cleared to show what the skin
    // tint does by itself.
    fOutfit->GetDirtyItems().Clear();
    fOutfit->TintSkin(0.2f, 0.3f, 0.4f);
    Pump();
    EXPECT_TRUE(fOutfit->GetDirtyItems().IsBitSet(20));
    EXPECT_FALSE(fOutfit->GetDirtyItems().IsBitSet(21));
    EXPECT_EQ(fOutfit->GetSkinTint().r, 0.2f);
    EXPECT_EQ(fOutfit->GetSkinTint().b, 0.4f);
}

// A state send made while the shirt's reference was still on its way would have noted an empty
// list, so fWorn is what proves the order here.
TEST_F(ClothingOutfitTest, TextureUpdateFollowsTheOtherCommands) {
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt);
    Wear(shirt);
    // The state send came after the reference had worn the shirt.
    ASSERT_EQ(fOutfit->fSends.size(), 1u);
    EXPECT_EQ(fOutfit->fSends[0].fName, "Clothing");
    EXPECT_EQ(fOutfit->fSends[0].fWorn, (Items{shirt}));

    fOutfit->ForceUpdate();
    Pump();
    EXPECT_EQ(fOutfit->fSends.size(), 2u);
    // An update alone sends at once.
    SendMsg(M::kUpdateTexture, nullptr, crColorRGBA(), 0);
    EXPECT_EQ(fOutfit->fSends.size(), 3u);
}

TEST_F(ClothingOutfitTest, LocalAvatarBroadcastsTheUpdate) {
    test::TestAvatarMgr avatars;
    auto* avatar = new test::TestAvatar;
    fKeys.push_back(fMgr->NewKey("LocalAvatar", avatar, kLoc));
    // Makes this avatar the local one. It does not hold the outfit yet, so the first forced update
    // must stay without a broadcast.
    avatars.fLocal = avatar;
    test::ReceiveLog log;
    auto* watcher = new test::RecordingReceiver("watcher", log);
    const voKey watcherKey = fMgr->NewKey("Watcher", watcher, kLoc);
    fKeys.push_back(watcherKey);
    crgResMgr::Dispatch()->RegisterForExactType(voClothingUpdateBCMsg::Index(), watcherKey);

    fOutfit->ForceUpdate();
    Pump();
    EXPECT_EQ(watcher->Count(voClothingUpdateBCMsg::Index()), 0u); // not the local outfit

    // This reference is the only change between the two forced updates: once the local avatar
    // holds the outfit, the same call broadcasts.
    crRef<voGenRefMsg> ref(new voGenRefMsg(avatar->GetKey(), voRefMsg::kOnCreate, -1, -1),
                           crStealRef);
    ref->SetRef(fOutfit);
    avatar->MsgReceive(ref.Get());
    fOutfit->ForceUpdate();
    Pump();
    ASSERT_EQ(watcher->Count(voClothingUpdateBCMsg::Index()), 1u);
    EXPECT_EQ(watcher->fReceived.back().fSender, fOutfit->GetKey());
    // The dispatcher would otherwise keep a registration for a receiver that the teardown unloads.
    crgResMgr::Dispatch()->UnRegisterForExactType(voClothingUpdateBCMsg::Index(), watcherKey);
    // The reference was handed over by hand, so it is taken back by hand.
    crRef<voGenRefMsg> off(new voGenRefMsg(avatar->GetKey(), voRefMsg::kOnRemove, -1, -1),
                           crStealRef);
    off->SetRef(fOutfit);
    avatar->MsgReceive(off.Get());
}

// The armature an outfit is given to is its wearer; an armature that goes
// first leaves the outfit pointing at nothing rather than at freed memory.
TEST_F(ClothingOutfitTest, TheWearerIsTheArmatureHoldingTheOutfitUntilItGoes) {
    auto* avatar = new test::TestAvatar;
    // The key is not added to fKeys because the test unloads the avatar itself. Holding the key
    // here also lets the test ask it about its object after the unload.
    const voKey avatarKey = fMgr->NewKey("Wearer", avatar, kLoc);
    crRef<voGenRefMsg> ref(new voGenRefMsg(avatarKey, voRefMsg::kOnCreate, -1, -1), crStealRef);
    ref->SetRef(fOutfit);
    avatar->MsgReceive(ref.Get());
    EXPECT_EQ(fOutfit->GetAvatar(), avatar);

    fMgr->Unload(avatarKey);
    EXPECT_EQ(avatarKey->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(fOutfit->GetAvatar(), nullptr);
}

// The avatar's scene object, noting the state sends forwarded to it.
class NotingObject : public voSceneObject {
public:
    // Returns without calling the base class, so the send is noted but goes no further. The
    // disabled flag is read during the call because the outfit may change it just for that time.
    bool DirtySynchState(const ST::string& name, uint32_t flags) override {
        fSends.push_back({name, flags, GetSynchDisabled()});
        return true;
    }
    struct Send {
        ST::string fName;
        uint32_t fFlags;
        bool fDisabled;
    };
    std::vector<Send> fSends;
};

TEST_F(ClothingOutfitTest, StateSendsGoToTheAvatarsObjectInFull) {
    auto* avatar = new test::TestAvatar;
    fKeys.push_back(fMgr->NewKey("Avatar", avatar, kLoc));
    auto* so = new NotingObject;
    fKeys.push_back(fMgr->NewKey("AvatarObject", so, kLoc));
    // The outfit reaches the scene object through its avatar's target, so both this link and
    // SetAvatar are needed before a state send can be forwarded.
    avatar->AddTarget(so);
    fOutfit->SetAvatar(avatar);

    EXPECT_TRUE(fOutfit->DirtySynchState("Clothing", 0));
    // Counts for one send: the second call below carries kBCastToClients and the third no longer
    // does.
    fOutfit->SetSynchClients(true);
    {
        voSynchedObject::SynchDisabledScope off(true);
        EXPECT_TRUE(fOutfit->DirtySynchState("Clothing", 0));
        // The outfit switched synching on for its forward, so it must put the disabled state back
        // for the enclosing scope.
        EXPECT_TRUE(voSynchedObject::GetSynchDisabled());
    }
    EXPECT_TRUE(fOutfit->DirtySynchState("Clothing", 0));
    ASSERT_EQ(so->fSends.size(), 3u);
    // The caller passed 0 as flags; the outfit adds the full send on its own.
    EXPECT_EQ(so->fSends[0].fFlags, uint32_t(voSynchedObject::kForceFullSend));
    EXPECT_EQ(so->fSends[1].fFlags,
              uint32_t(voSynchedObject::kForceFullSend | voSynchedObject::kBCastToClients));
    EXPECT_FALSE(so->fSends[1].fDisabled); // switched on for the call
    EXPECT_EQ(so->fSends[2].fFlags, uint32_t(voSynchedObject::kForceFullSend));
    // Breaks the link by hand, as it was also made by hand and not by a reference, before the
    // avatar is unloaded.
    fOutfit->SetAvatar(nullptr);
}

TEST_F(ClothingOutfitTest, StripAccessoriesTakesOnlyAccessories) {
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt);
    voClothingItem* a = Item("A", voClothingMgr::kTypeAccessory);
    voClothingItem* b = Item("B", voClothingMgr::kTypeAccessory);
    for (voClothingItem* item : {shirt, a, b})
        Wear(item);
    // The two accessories stand side by side at the end of the list, so removing one must not skip
    // the other.
    fOutfit->StripAccessories();
    Pump();
    EXPECT_EQ(fOutfit->GetItemList(), (Items{shirt}));
    EXPECT_EQ(fOutfit->GetOptionList().size(), 1u);
}

TEST_F(ClothingOutfitTest, RecordRoundTripsThroughAPage) {
    auto* layer = new voLayer;
    fKeys.push_back(fMgr->NewKey("BodyLayer", layer, kLoc));
    auto* material = new crGMaterial;
    fKeys.push_back(fMgr->NewKey("BodyMat", material, kLoc));
    auto* base = new voClothingBase;
    fKeys.push_back(fMgr->NewKey("Base", base, kLoc));
    // The three messages carry the same context, index and type, so the outfit can tell layer,
    // material and base apart only by the class of the object.
    for (crKeyedObject* obj : std::initializer_list<crKeyedObject*>{layer, material, base}) {
        crRef<voGenRefMsg> ref(new voGenRefMsg(fOutfit->GetKey(), voRefMsg::kOnCreate, -1, -1),
                               crStealRef);
        ref->SetRef(obj);
        fOutfit->MsgReceive(ref.Get());
    }
    ASSERT_EQ(fOutfit->GetTargetLayer(), layer);
    ASSERT_EQ(fOutfit->GetMaterial(), material);
    ASSERT_EQ(fOutfit->GetBase(), base);

    const std::string path = WritePageFile(fKeys, kLoc, "Avatars", "Body");
    // Unloading the originals and dropping their keys means that whatever is found below came from
    // the page file. It also frees the outfit, so the fixture's pointer is cleared.
    UnloadLoaded(fKeys);
    fKeys.clear();
    fOutfit = nullptr;
    fMgr->AddSinglePage(path.c_str());
    const voKey key = fMgr->FindKey(voUoid(kLoc, voClothingOutfit::Index(), "Outfit"));
    ASSERT_TRUE(key);
    fKeys.push_back(key);
    auto* read = voClothingOutfit::ConvertNoRef(key->VerifyLoaded());
    ASSERT_NE(read, nullptr);
    // Reading the outfit asks for its references by message, and the pointers checked below are
    // set only once these are delivered.
    Pump();
    for (auto [cls, name] : {std::pair{voLayer::Index(), "BodyLayer"},
                             {crGMaterial::Index(), "BodyMat"},
                             {voClothingBase::Index(), "Base"}}) {
        const voKey k = fMgr->FindKey(voUoid(kLoc, cls, name));
        ASSERT_TRUE(k) << name;
        // The keys go back into fKeys so that the teardown covers the reloaded objects too.
        fKeys.push_back(k);
    }
    EXPECT_NE(read->GetTargetLayer(), nullptr);
    EXPECT_NE(read->GetMaterial(), nullptr);
    EXPECT_NE(read->GetBase(), nullptr);
    EXPECT_EQ(read->GetGroup(), voClothingMgr::kClothingBaseMale);
    // Exactly one registration means that the outfit read back has signed up for the per-frame
    // message and the unloaded one has left. The count belongs to the concrete dispatcher, hence
    // the cast.
    EXPECT_EQ(static_cast<voDispatch*>(crgResMgr::Dispatch())
                  ->GetNumRegistered(voPreResourceMsg::Index()),
              1u);
}

} // namespace
