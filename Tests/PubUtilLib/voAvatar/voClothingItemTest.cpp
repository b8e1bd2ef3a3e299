// Clothing items and bases: written by the page writer into a
// "GlobalClothing" page and read back by the resource manager, with the
// clothing manager present so that items register while they load; and the
// item's handling of the reference messages that complete it.
#include "voAvatar/voClothingItem.h"
#include "CoreLib/crStream.h"
#include "support/PageResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voAvatar/voClothingMgr.h"
#include "voDispatchBase.h"
#include "voDrawable/voDrawableCreatable.h"
#include "voDrawable/voSharedMesh.h"
#include "voGImage/voGImageCreatable.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voClothingMsg.h"

#include <gtest/gtest.h>

namespace {

// Page creation, page writing and the lookups in Find share this one location; a key is found
// again only if all of them agree on it.
const voLocation kLoc(0x160);

// Asks only for an object that is already in memory, so Find has to load the key first. A null key
// gives nullptr. The result is a borrowed pointer that holds no reference and is good only while
// the object stays loaded.
template <class T>
T* Loaded(const voKey& key) {
    return key ? T::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

// Delivers a general or element reference message with the given object.
void Ref(crKeyedObject* to, crKeyedObject* obj, uint8_t context, int32_t which) {
    // crStealRef hands the creation reference to the crRef, which releases the message when the
    // function ends. MsgReceive is called directly, so the receiver has handled the message by the
    // time this returns, without the dispatcher's queue.
    crRef<voGenRefMsg> msg(new voGenRefMsg(voKey(), context, which, -1), crStealRef);
    msg->SetRef(obj);
    to->MsgReceive(msg.Get());
}
// Here which is the element's index and layer the texture slot inside that element. The name
// matters only when the element has none stored yet.
void ElementRef(crKeyedObject* to, crKeyedObject* obj, uint8_t context, int32_t which,
                const char* name, uint32_t layer) {
    crRef<voElementRefMsg> msg(new voElementRefMsg(voKey(), context, which, -1, name, layer),
                               crStealRef);
    msg->SetRef(obj);
    to->MsgReceive(msg.Get());
}

class ClothingItemTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        // The clothing manager has to exist before any page is read, because items register with
        // it while they load.
        voClothingMgr::Init();
        ASSERT_TRUE(fMgr->CreatePage(kLoc, "GlobalClothing", "Items"));
    }
    void TearDown() override {
        // Objects are unloaded while the clothing manager still exists, since unloading an item
        // takes it off the manager's list. The base fixture, which provides fMgr, is torn down
        // last.
        UnloadLoaded(fKeys);
        fKeys.clear();
        voClothingMgr::DeInit();
        PageResMgrFixture::TearDown();
    }

    // Creates an object under a key in the test page and records the key, so that WriteAndReload
    // can write it and TearDown can unload it. Tests never delete the returned pointer themselves.
    template <class T>
    T* Make(const char* name) {
        auto* obj = new T;
        fKeys.push_back(fMgr->NewKey(name, obj, kLoc));
        return obj;
    }
    // Writes the page with every key made so far, unloads them and adds the
    // page back; the keys are looked up again by name.
    void WriteAndReload() {
        // Writing comes first because it needs the objects in memory. After the unload, pointers
        // returned by Make must not be used again; tests fetch fresh ones through Find and Loaded.
        const std::string path = WritePageFile(fKeys, kLoc, "GlobalClothing", "Items");
        UnloadLoaded(fKeys);
        fKeys.clear();
        fMgr->AddSinglePage(path.c_str());
    }
    voKey Find(uint16_t cls, const char* name) {
        // The lookup matches location, class and name together. A missing key comes back null,
        // which Loaded turns into nullptr, so the caller's ASSERT_NE reports it.
        voKey key = fMgr->FindKey(voUoid(kLoc, cls, name));
        if (key) {
            key->VerifyLoaded();
            fKeys.push_back(key);
        }
        // Notices of references wait in the dispatcher's queue.
        crgResMgr::Dispatch()->MsgQueueProcess();
        return key;
    }
};

TEST_F(ClothingItemTest, NewItemIsEmptyAndWhite) {
    voClothingItem item;
    EXPECT_TRUE(item.fName.empty());
    EXPECT_TRUE(item.fTextures.empty());
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(item.fDefaultTint1[c], 255);
        EXPECT_EQ(item.fDefaultTint2[c], 255);
    }
    // The item holds tints as bytes and the options hold them as floats, so white is 255 in one
    // and 1.0 in the other.
    voClothingItemOptions options;
    EXPECT_EQ(options.fTint1.r, 1.f);
    EXPECT_EQ(options.fTint2.a, 1.f);
}

// The item is filled through reference messages rather than by setting its pointers directly, then
// compared field by field with the copy read from the page.
TEST_F(ClothingItemTest, ItemAndBaseRoundTripThroughAPage) {
    auto* chest = Make<voMipmap>("ChestTex");
    auto* tint = Make<voMipmap>("ChestTint");
    auto* arm = Make<voMipmap>("ArmTex");
    auto* thumb = Make<voMipmap>("ShirtThumb");
    auto* mesh0 = Make<voSharedMesh>("ShirtHigh");
    auto* mesh2 = Make<voSharedMesh>("ShirtLow");
    // The hat keeps its default sort order while the shirt gets 7; the manager's list is later
    // expected to start with the hat.
    auto* hat = Make<voClothingItem>("CItm_Hat01");
    hat->fName = "Hat01";
    hat->fType = voClothingMgr::kTypeAccessory;
    auto* shirt = Make<voClothingItem>("CItm_Shirt01");
    shirt->fName = "Shirt01";
    shirt->fGroup = voClothingMgr::kClothingBaseFemale;
    shirt->fType = voClothingMgr::kTypeShirt;
    shirt->fTileset = 4;
    shirt->fSortOrder = 7;
    shirt->fCustomText = "NeedsSort";
    shirt->fDescription = "A shirt";
    // Three elements; the middle one never receives a texture.
    shirt->fElementNames = {"Chest", "Face", "Arm"};
    shirt->fTextures.resize(3);
    // The empty names leave the stored ones alone. Chest gets layers 0 and 8, Arm only layer 1, so
    // a lost or shifted layer number would show after the reload.
    ElementRef(shirt, chest, voRefMsg::kOnCreate, 0, "", 0);
    ElementRef(shirt, tint, voRefMsg::kOnCreate, 0, "", 8);
    ElementRef(shirt, arm, voRefMsg::kOnCreate, 2, "", 1);
    // With index -1 the object's class picks the slot: a mipmap becomes the thumbnail, a clothing
    // item the accessory. Meshes use the index itself, and 1 is left out on purpose to leave a
    // gap.
    Ref(shirt, thumb, voRefMsg::kOnCreate, -1);
    Ref(shirt, mesh0, voRefMsg::kOnCreate, 0);
    Ref(shirt, mesh2, voRefMsg::kOnCreate, 2);
    // Attached, but no accessory name: the link must survive the page.
    Ref(shirt, hat, voRefMsg::kOnCreate, -1);
    ASSERT_EQ(shirt->fAccessory, hat);
    const uint8_t t1[3] = {10, 30, 50}, t2[3] = {20, 40, 60};
    std::copy(t1, t1 + 3, shirt->fDefaultTint1);
    std::copy(t2, t2 + 3, shirt->fDefaultTint2);
    auto* base = Make<voClothingBase>("FemaleBase");
    base->fName = "FemaleBase";
    base->fLayoutName = "BasicHuman";
    Ref(base, chest, voRefMsg::kOnCreate, -1);

    WriteAndReload();
    const voKey shirtKey = Find(voClothingItem::Index(), "CItm_Shirt01");
    auto* read = Loaded<voClothingItem>(shirtKey);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->fName, "Shirt01");
    EXPECT_EQ(read->fGroup, voClothingMgr::kClothingBaseFemale);
    EXPECT_EQ(read->fType, voClothingMgr::kTypeShirt);
    EXPECT_EQ(read->fTileset, 4);
    EXPECT_EQ(read->fSortOrder, 7);
    EXPECT_EQ(read->fCustomText, "NeedsSort");
    EXPECT_EQ(read->fDescription, "A shirt");
    // The empty element wrote no entry.
    ASSERT_EQ(read->fElementNames, (std::vector<ST::string>{"Chest", "Arm"}));
    // Arm was element 2 before writing and is element 1 now, because Face was dropped. Names and
    // textures must shift together.
    ASSERT_EQ(read->fTextures.size(), 2u);
    ASSERT_TRUE(read->fTextures[0] && read->fTextures[1]);
    // The key is kept because the base refers to the same mipmap and is compared with it further
    // down.
    const voKey chestKey = Find(voMipmap::Index(), "ChestTex");
    EXPECT_EQ((*read->fTextures[0])[0], Loaded<voMipmap>(chestKey));
    EXPECT_EQ((*read->fTextures[0])[8], Loaded<voMipmap>(Find(voMipmap::Index(), "ChestTint")));
    EXPECT_EQ((*read->fTextures[1])[1], Loaded<voMipmap>(Find(voMipmap::Index(), "ArmTex")));
    EXPECT_EQ((*read->fTextures[1])[0], nullptr);
    EXPECT_EQ(read->fThumbnail, Loaded<voMipmap>(Find(voMipmap::Index(), "ShirtThumb")));
    EXPECT_EQ(read->fMeshes[0], Loaded<voSharedMesh>(Find(voSharedMesh::Index(), "ShirtHigh")));
    // Unlike the empty element, an empty mesh slot keeps its place: the low mesh stays at index 2.
    EXPECT_EQ(read->fMeshes[1], nullptr);
    EXPECT_EQ(read->fMeshes[2], Loaded<voSharedMesh>(Find(voSharedMesh::Index(), "ShirtLow")));
    auto* readHat = Loaded<voClothingItem>(Find(voClothingItem::Index(), "CItm_Hat01"));
    ASSERT_NE(readHat, nullptr);
    EXPECT_EQ(read->fAccessory, readHat);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(read->fDefaultTint1[c], t1[c]);
        EXPECT_EQ(read->fDefaultTint2[c], t2[c]);
    }
    EXPECT_TRUE(read->HasBaseAlpha()); // a new mipmap carries the alpha flag

    // Both items registered while they were read, in sort order.
    voClothingMgr* clothing = voClothingMgr::GetClothingMgr();
    EXPECT_EQ(clothing->GetItemList(), (std::vector<voClothingItem*>{readHat, read}));
    ASSERT_EQ(read->fElements.size(), 2u);
    EXPECT_EQ(read->fElements[0], clothing->FindElementByName("Chest"));
    EXPECT_EQ(read->fElements[1], clothing->FindElementByName("Arm"));

    auto* readBase = Loaded<voClothingBase>(Find(voClothingBase::Index(), "FemaleBase"));
    ASSERT_NE(readBase, nullptr);
    EXPECT_EQ(readBase->fName, "FemaleBase");
    EXPECT_EQ(readBase->fLayoutName, "BasicHuman");
    EXPECT_EQ(readBase->fBaseTexture, Loaded<voMipmap>(chestKey));

    // Unloading the page's items takes them off the manager's list.
    fMgr->Unload(shirtKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(clothing->GetItemList(), (std::vector<voClothingItem*>{readHat}));
}

// Only the name is set and no reference message is sent, so the link has to be made while the
// shirt is read. The shirt stores "Hat02", whereas the hat's key is "CItm_Hat02".
TEST_F(ClothingItemTest, AccessoryNameIsFoundInTheClothingAge) {
    auto* hat = Make<voClothingItem>("CItm_Hat02");
    hat->fName = "Hat02";
    auto* shirt = Make<voClothingItem>("CItm_Shirt02");
    shirt->fAccessoryName = "Hat02";
    WriteAndReload();
    auto* read = Loaded<voClothingItem>(Find(voClothingItem::Index(), "CItm_Shirt02"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->fAccessory,
              Loaded<voClothingItem>(Find(voClothingItem::Index(), "CItm_Hat02")));
}

TEST_F(ClothingItemTest, TintBytesAreInterleaved) {
    auto* item = Make<voClothingItem>("CItm_Tints");
    const uint8_t t1[3] = {10, 30, 50}, t2[3] = {20, 40, 60};
    std::copy(t1, t1 + 3, item->fDefaultTint1);
    std::copy(t2, t2 + 3, item->fDefaultTint2);
    crRAMStream out;
    item->Write(&out, fMgr);
    const uint32_t size = out.GetEOF();
    // Guards the step back of six bytes from the end below. The tints are the last thing the item
    // writes, as pairs of one byte from each tint: 10 20, 30 40, 50 60.
    ASSERT_GE(size, 6u);
    std::vector<uint8_t> bytes(size);
    out.Rewind();
    out.Read(size, bytes.data());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 6, bytes.end()),
              (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
}

TEST_F(ClothingItemTest, ReferencesFillAndClearSlots) {
    auto* item = Make<voClothingItem>("CItm_Refs");
    auto* mip = Make<voMipmap>("Tex");
    auto* mesh = Make<voSharedMesh>("Mesh");
    item->fElementNames = {"Chest"};
    item->fTextures.resize(1);

    // Beyond the names read: both lists grow, the new name is the message's.
    ElementRef(item, mip, voRefMsg::kOnCreate, 3, "Arm", 9);
    ASSERT_EQ(item->fElementNames.size(), 4u);
    ASSERT_EQ(item->fTextures.size(), 4u);
    EXPECT_EQ(item->fElementNames[3], "Arm");
    EXPECT_EQ(item->fElementNames[1], "");
    EXPECT_EQ((*item->fTextures[3])[9], mip);
    // A stored name is kept.
    ElementRef(item, mip, voRefMsg::kOnCreate, 0, "Legs", 0);
    EXPECT_EQ(item->fElementNames[0], "Chest");
    // A slot beyond the ten layers is ignored.
    ElementRef(item, mip, voRefMsg::kOnCreate, 0, "", 10);
    EXPECT_EQ(std::count((*item->fTextures[0]).begin(), (*item->fTextures[0]).end(), mip), 1);
    ElementRef(item, mip, voRefMsg::kOnDestroy, 3, "", 9);
    EXPECT_EQ((*item->fTextures[3])[9], nullptr);

    // Mesh index 3 is accepted and ignored.
    Ref(item, mesh, voRefMsg::kOnCreate, 3);
    EXPECT_EQ(item->fMeshes, (std::array<voSharedMesh*, 3>{}));
    // A request fills the slot just as a create does, and a remove clears it as a destroy does.
    Ref(item, mesh, voRefMsg::kOnRequest, 1);
    EXPECT_EQ(item->fMeshes[1], mesh);
    Ref(item, mesh, voRefMsg::kOnRemove, 1);
    EXPECT_EQ(item->fMeshes[1], nullptr);

    Ref(item, mip, voRefMsg::kOnCreate, -1);
    EXPECT_EQ(item->fThumbnail, mip);
    Ref(item, mip, voRefMsg::kOnDestroy, -1);
    EXPECT_EQ(item->fThumbnail, nullptr);
}

// Two items of the same type exclude each other, except accessories, which combine. The order is
// face, then clothes, then accessories; a shirt does not go before pants.
TEST_F(ClothingItemTest, WearingRules) {
    voClothingItem face, shirt, pants, acc1, acc2;
    face.fType = voClothingMgr::kTypeFace;
    shirt.fType = voClothingMgr::kTypeShirt;
    pants.fType = voClothingMgr::kTypePants;
    acc1.fType = acc2.fType = voClothingMgr::kTypeAccessory;
    EXPECT_TRUE(shirt.CanWearWith(&pants));
    EXPECT_FALSE(shirt.CanWearWith(&shirt));
    EXPECT_TRUE(acc1.CanWearWith(&acc2));
    EXPECT_TRUE(face.WearBefore(&shirt));
    EXPECT_TRUE(shirt.WearBefore(&acc1));
    EXPECT_FALSE(shirt.WearBefore(&pants));
    EXPECT_FALSE(acc1.WearBefore(&face));
}

TEST_F(ClothingItemTest, BaseAlphaFollowsTheBaseLayerOnly) {
    auto* item = Make<voClothingItem>("CItm_Alpha");
    auto* opaque = Make<voMipmap>("Opaque");
    opaque->SetFlags(0);
    auto* alpha = Make<voMipmap>("Alpha");
    // Layer 0 is the base layer. The alpha mipmap in layer 8 does not count, but the same mipmap
    // in layer 0 of a second element is enough, even though the first element's base is opaque.
    ElementRef(item, opaque, voRefMsg::kOnCreate, 0, "Chest", 0);
    ElementRef(item, alpha, voRefMsg::kOnCreate, 0, "Chest", 8);
    EXPECT_FALSE(item->HasBaseAlpha());
    ElementRef(item, alpha, voRefMsg::kOnCreate, 1, "Arm", 0);
    EXPECT_TRUE(item->HasBaseAlpha());
}

} // namespace
