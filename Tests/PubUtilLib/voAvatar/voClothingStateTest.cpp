// The outfit's state record and its persistence: the "Clothing" record sent
// to other clients, the player's outfit folder in the store (through a store
// double holding state-record nodes), outfit files in the user data folder,
// and the default and maintainer outfits.
#include "CoreLib/voFileSystem.h"
#include "OutfitVault.h"
#include "PubUtilLib/voSDL/SDLTestSupport.h"
#include "support/AvatarDoubles.h"
#include "support/ClothingStateDescs.h"
#include "support/NetAppDouble.h"
#include "support/PageResMgr.h"
#include "support/UserData.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voDispatchBase.h"
#include "voMessage/voClothingMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voSDL/voSDStateVariable.h"
#include "voVault/voVaultInterface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs during static initialisation, so the call has been made before any test writes an outfit
// file under the user data path. The pointer is not read again.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

// The page that holds nearly all the keys made here; SetUp creates it before the first one. The
// female body of the last test is the exception and has its own page.
const voLocation kLoc(0x163);
using Items = std::vector<voClothingItem*>;
using Bytes = std::vector<uint8_t>;

constexpr const char* kDescriptions = test::kClothingStateDescText;

// Exposes the send flags the glue adds.
class OpenClothingMod : public voClothingSDLModifier {
public:
    uint32_t Flags(uint32_t in) { return IApplyModFlags(in); }
};

// SetUp gives each test a page, the parsed record descriptions, a clothing manager, a vault double
// and one outfit. A test then makes items and outfits through the helpers, changes them, pumps the
// message queue and only then looks at the result. Outfits and items go to the back of fKeys and
// avatars to the front, so a front-to-back walk meets an avatar before the outfit it wears.
class ClothingStateTest : public test::PageResMgrFixture, public sdltest::SDLEnv {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kLoc, "GlobalClothing", "Items"));
        Begin();
        Parse(kDescriptions, "clothing.sdl");
        // Item() asks the manager for its key, so this must have run before any item is made.
        voClothingMgr::Init();
        // The interface is given the address of a fixture member, which is why TearDown clears it
        // before the fixture goes away.
        voVaultInterface::Set(&fVault);
        fOutfit = Outfit("Outfit");
    }
    void TearDown() override {
        // Messages still queued are delivered while the outfits, the manager and the vault double
        // exist. The steps after this undo SetUp in reverse order.
        Pump();
        // fOutfits holds bare pointers, so the outfits must still be loaded here: a test must not
        // unload one itself, and this has to precede the base TearDown.
        for (voClothingOutfit* outfit : fOutfits)
            outfit->SetAvatar(nullptr);
        voVaultInterface::Set(nullptr);
        voClothingMgr::DeInit();
        End();
        PageResMgrFixture::TearDown();
    }

    // Registers the outfit under a key in kLoc and lists it in fOutfits, so TearDown detaches it
    // from its avatar.
    voClothingOutfit* Outfit(const char* name) {
        auto* outfit = new voClothingOutfit;
        fKeys.push_back(fMgr->NewKey(name, outfit, kLoc));
        fOutfits.push_back(outfit);
        return outfit;
    }
    // A registered item (the manager lists it).
    voClothingItem* Item(const char* name, uint8_t type, uint8_t sortOrder = 0) {
        auto* item = new voClothingItem;
        fKeys.push_back(fMgr->NewKey(ST::string("CItm_") + name, item, kLoc));
        // The key carries the CItm_ prefix and fName the bare name. Name, type and sort order are
        // all filled in before the manager is told of the item.
        item->fName = name;
        item->fType = type;
        item->fSortOrder = sortOrder;
        // As its reading does: the manager's reference keeps it loaded.
        fMgr->AddViaNotify(
            item->GetKey(),
            new voGenRefMsg(voClothingMgr::GetClothingMgr()->GetKey(), voRefMsg::kOnCreate, -1, -1),
            voRefFlags::kActiveRef);
        Pump();
        return item;
    }
    // Delivers whatever earlier calls have queued. Tests call it between changing an outfit and
    // reading it back.
    void Pump() { crgResMgr::Dispatch()->MsgQueueProcess(); }
    void Wear(voClothingOutfit* outfit, voClothingItem* item) {
        outfit->AddItem(item);
        Pump();
    }
    // Makes the outfit the local player's.
    test::TestAvatar* MakeLocal(voClothingOutfit* outfit) {
        auto* avatar = new test::TestAvatar;
        // Inserted at the front, ahead of the outfit's key, which is already in the list.
        fKeys.insert(fKeys.begin(), fMgr->NewKey("LocalAvatar", avatar, kLoc));
        // Set before the outfit is attached, so the avatar is already the local one when it
        // handles the reference below.
        fAvatars.fLocal = avatar;
        // Attaches the outfit with a hand-made create reference. crStealRef takes over the
        // reference that new gives, and MsgReceive is called directly, so the avatar has handled
        // the message when this method returns.
        crRef<voGenRefMsg> ref(new voGenRefMsg(avatar->GetKey(), voRefMsg::kOnCreate, -1, -1),
                               crStealRef);
        ref->SetRef(outfit);
        avatar->MsgReceive(ref.Get());
        return avatar;
    }
    // Gives null when the record has no list of that name; callers assert on the result before
    // using it.
    voStateDataRecord* Entry(voStateDataRecord& rec, const char* list, int i) {
        voSDStateVariable* var = rec.FindSDVar(list);
        return var ? var->GetStateDataRecord(i) : nullptr;
    }
    // Reads a three-byte variable, which the record must have. The buffer starts at zero and
    // EXPECT does not stop the test, so a failed read is reported and then compares as 0, 0, 0.
    static Bytes Var3(voStateDataRecord* rec, const char* name) {
        uint8_t b[3] = {};
        EXPECT_TRUE(rec->FindVar(name)->Get(b)) << name;
        return Bytes(b, b + 3);
    }
    // The record as another client receives it: written and read back.
    static std::unique_ptr<voStateDataRecord> OverTheWire(voStateDataRecord& rec) {
        // The header goes first and the body after it, and DecodeRecord gets both as one run of
        // bytes. Callers assert that the decoded record is not null.
        crRAMStream stream;
        rec.WriteStreamHeader(&stream);
        EXPECT_TRUE(rec.Write(&stream));
        return voClothingOutfit::DecodeRecord(
            Bytes(stream.GetData(), stream.GetData() + stream.GetEOF()));
    }

    avtest::OutfitVault fVault;
    test::TestAvatarMgr fAvatars;
    // The outfit most tests work on. It is also in fOutfits, so TearDown treats it like the
    // others.
    voClothingOutfit* fOutfit = nullptr;
    std::vector<voClothingOutfit*> fOutfits;
};

// ---- The "Clothing" record ----

TEST_F(ClothingStateTest, ColoursAndWeightsTravelAsTruncatedBytes) {
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt);
    Wear(fOutfit, shirt);
    // 0.5 * 255 is 127.5, which truncates to 127 where rounding would give 128. The skin blend of
    // 0.3 works the same way: 76.5 becomes 76, not 77.
    fOutfit->TintItem(shirt, 0.5f, 1.f, 0.f);
    fOutfit->SetSkinBlend(0.3f, voClothingLayers::kLayerSkinBlend1);
    fOutfit->TintSkin(1.f, 0.5f, 2.f); // beyond 1 is held to 255
    Pump();

    voStateDataRecord rec("Clothing");
    voClothingSDLModifier::PutOutfitIn(fOutfit, &rec);
    voStateDataRecord* item = Entry(rec, "wardrobe", 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Var3(item, "tint"), (Bytes{127, 255, 0}));
    // The second tint was never set, so it is sent as white.
    EXPECT_EQ(Var3(item, "tint2"), (Bytes{255, 255, 255}));
    voStateDataRecord* look = Entry(rec, "appearance", 0);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(Var3(look, "skinTint"), (Bytes{255, 127, 255}));
    voSimpleStateVariable* blends = look->FindVar("faceBlends");
    // All six weights are written although only the first was set.
    ASSERT_EQ(blends->GetCount(), 6);
    uint8_t first = 0;
    ASSERT_TRUE(blends->Get(&first, 0));
    EXPECT_EQ(first, 76);

    OpenClothingMod mod;
    // 0x91 is 0x80 | 0x10 | 0x01: the glue adds two bits and keeps the one passed in.
    EXPECT_EQ(mod.Flags(0x1), 0x91u);
    EXPECT_STREQ(mod.GetSDLName(), "Clothing");
}

// A full round trip: outfit to record, record to bytes, bytes to a new record, and that record
// onto a second outfit that starts out dressed differently.
TEST_F(ClothingStateTest, AnOutfitPutOnOneClientIsWornOnAnother) {
    voClothingItem* face = Item("Face", voClothingMgr::kTypeFace);
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt);
    voClothingItem* glasses = Item("Glasses", voClothingMgr::kTypeAccessory);
    for (voClothingItem* item : {face, shirt, glasses})
        Wear(fOutfit, item);
    fOutfit->TintItem(shirt, 0.5f, 1.f, 0.f);
    fOutfit->TintItem(shirt, 0.f, 0.2f, 1.f, true, true, false, true,
                      voClothingLayers::kLayerTint2);
    fOutfit->SetSkinBlend(0.6f, voClothingLayers::kLayerSkinBlend3);
    Pump();
    voStateDataRecord sent("Clothing");
    voClothingSDLModifier::PutOutfitIn(fOutfit, &sent);

    // The other client's copy wears something else, with an accessory that
    // the record does not list.
    voClothingOutfit* other = Outfit("OtherOutfit");
    voClothingItem* hat = Item("Hat", voClothingMgr::kTypeAccessory);
    Wear(other, hat);
    OpenClothingMod mod;
    // Hands the glue its outfit directly, so it needs no scene object or armature to find one.
    mod.SetClothingOutfit(other);
    auto received = OverTheWire(sent);
    ASSERT_NE(received, nullptr);
    mod.ISetCurrentStateFrom(received.get());
    Pump();

    // The hat is gone because the received wardrobe does not list it, and the items appear in the
    // order they were sent.
    EXPECT_EQ(other->GetItemList(), (Items{face, shirt, glasses}));
    const crColorRGBA tint = other->GetItemTint(shirt);
    // 0.5 was sent as 127, and 127 / 255 is 0.498. One byte step is about 0.0039, so a tolerance
    // of 0.001 still catches a value that is off by one.
    EXPECT_NEAR(tint.r, 0.498f, 0.001f);
    EXPECT_EQ(tint.g, 1.f);
    EXPECT_EQ(tint.b, 0.f);
    // 0.2 * 255 is 51 and 0.6 * 255 is 153, so these two come back without a truncation loss.
    EXPECT_NEAR(other->GetItemTint(shirt, 2).g, 0.2f, 0.001f);
    EXPECT_NEAR(other->GetSkinBlend(voClothingLayers::kLayerSkinBlend3), 0.6f, 0.001f);
}

TEST_F(ClothingStateTest, AnEmptyWardrobeStripsOnlyAccessoriesAndUnusedTintsStay) {
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt);
    voClothingItem* pants = Item("Pants", voClothingMgr::kTypePants);
    voClothingItem* hat = Item("Hat", voClothingMgr::kTypeAccessory);
    for (voClothingItem* item : {shirt, hat})
        Wear(fOutfit, item);
    fOutfit->TintItem(shirt, 0.2f, 0.2f, 0.2f);
    Pump();

    OpenClothingMod mod;
    mod.SetClothingOutfit(fOutfit);
    // The wardrobe of this record is never filled in; only the appearance is set below.
    voStateDataRecord rec("Clothing");
    voStateDataRecord* look = Entry(rec, "appearance", 0);
    ASSERT_NE(look, nullptr);
    // 51 / 255 is 0.2, the green checked further down.
    const uint8_t skin[3] = {0, 51, 255};
    look->FindVar("skinTint")->Set(skin);
    // Four face blends set the first four weights only.
    fOutfit->SetSkinBlend(0.8f, voClothingLayers::kLayerSkinBlend6);
    Pump();
    // The weights become 0, 51, 102 and 153. The fourth is 153 / 255 = 0.6, while the sixth has no
    // entry and must keep the 0.8 set above.
    voSimpleStateVariable* blends = look->FindVar("faceBlends");
    blends->Alloc(4);
    for (int i = 0; i < 4; ++i)
        blends->Set(static_cast<uint8_t>(51 * i), i);
    mod.ISetCurrentStateFrom(&rec);
    Pump();
    // The shirt stays though the record does not list it; only the accessory is taken off.
    EXPECT_EQ(fOutfit->GetItemList(), (Items{shirt}));
    EXPECT_NEAR(fOutfit->GetItemTint(shirt).r, 0.2f, 1e-6f);
    EXPECT_NEAR(fOutfit->GetSkinTint().g, 0.2f, 1e-6f);
    EXPECT_NEAR(fOutfit->GetSkinBlend(voClothingLayers::kLayerSkinBlend4), 0.6f, 1e-6f);
    EXPECT_NEAR(fOutfit->GetSkinBlend(voClothingLayers::kLayerSkinBlend6), 0.8f, 1e-6f);

    // A record naming an item without its tints wears it white; the worn
    // shirt keeps its tint.
    voStateDataRecord again("Clothing");
    voSDStateVariable* wardrobe = again.FindSDVar("wardrobe");
    wardrobe->Alloc(2);
    // Only the item key is set in each entry, so both tint variables stay unused.
    wardrobe->GetStateDataRecord(0)->FindVar("item")->Set(shirt->GetKey());
    wardrobe->GetStateDataRecord(1)->FindVar("item")->Set(pants->GetKey());
    mod.ISetCurrentStateFrom(&again);
    Pump();
    EXPECT_EQ(fOutfit->GetItemList(), (Items{shirt, pants}));
    EXPECT_NEAR(fOutfit->GetItemTint(shirt).r, 0.2f, 1e-6f);
    EXPECT_EQ(fOutfit->GetItemTint(pants).r, 1.f);
}

// Covers both directions: the avatar's key is put into the record, and a received record puts it
// back on the avatar.
TEST_F(ClothingStateTest, TheLinkInAnimationTravelsWithTheOutfit) {
    test::TestAvatar* avatar = MakeLocal(fOutfit);
    auto* anim = new voSceneObject;
    const voKey animKey = fMgr->NewKey("LinkInAnim", anim, kLoc);
    fKeys.push_back(animKey);
    avatar->SetLinkInAnimKey(animKey);
    voStateDataRecord rec("Clothing");
    voClothingSDLModifier::PutOutfitIn(fOutfit, &rec);
    voKey sent;
    ASSERT_TRUE(rec.FindVar("linkInAnim")->Get(&sent));
    EXPECT_EQ(sent, animKey);

    // Received: a record with the variable sets the avatar's animation, one
    // without leaves it.
    OpenClothingMod mod;
    mod.SetClothingOutfit(fOutfit);
    // Cleared first, so that a key found later can only have come from a received record.
    avatar->SetLinkInAnimKey(voKey());
    voStateDataRecord without("Clothing");
    mod.ISetCurrentStateFrom(&without);
    EXPECT_FALSE(avatar->GetLinkInAnimKey());
    auto received = OverTheWire(rec);
    ASSERT_NE(received, nullptr);
    mod.ISetCurrentStateFrom(received.get());
    EXPECT_EQ(avatar->GetLinkInAnimKey(), animKey);
    avatar->SetLinkInAnimKey(voKey());
    Pump();
}

// The armature puts the glue on its scene object when it attaches and takes
// it off when it leaves; a glue without an outfit of its own finds the
// armature's.
TEST_F(ClothingStateTest, TheArmatureCarriesTheGlueOnItsObject) {
    test::TestAvatar* avatar = MakeLocal(fOutfit);
    auto* so = new voSceneObject;
    // Goes in front of the avatar's key, so the object comes before the modifier it carries.
    fKeys.insert(fKeys.begin(), fMgr->NewKey("AvatarObject", so, kLoc));
    so->AddModifier(avatar);
    // Scans the modifiers afresh on each call, so it shows the glue present at that moment.
    auto glues = [so] {
        std::vector<voClothingSDLModifier*> out;
        for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
            if (auto* glue = voClothingSDLModifier::ConvertNoRef(so->GetModifier(i)))
                out.push_back(glue);
        }
        return out;
    };
    ASSERT_EQ(glues().size(), 1u);
    EXPECT_EQ(glues()[0], avatar->GetClothingSDLMod());
    EXPECT_EQ(glues()[0]->GetClothingOutfit(), fOutfit);

    crRef<OpenClothingMod> bare(new OpenClothingMod, crStealRef);
    so->AddModifier(bare.Get());
    // No outfit was given to this glue, so the answer comes through the armature on the same
    // object. It is taken off again so that the count after the armature leaves is not disturbed.
    EXPECT_EQ(bare->GetClothingOutfit(), fOutfit);
    so->RemoveModifier(bare.Get());

    so->RemoveModifier(avatar);
    EXPECT_TRUE(glues().empty());
    EXPECT_EQ(avatar->GetClothingSDLMod(), nullptr);
    Pump();
}

// A scene object that goes with the armature still on it walks the glue
// after the armature has let it go.
TEST_F(ClothingStateTest, AnObjectGoingWithItsArmatureOnIsSafe) {
    test::TestAvatar* avatar = MakeLocal(fOutfit);
    auto* so = new voSceneObject;
    // This key is kept out of fKeys because the test unloads the object itself.
    const voKey soKey = fMgr->NewKey("DoomedObject", so, kLoc);
    so->AddModifier(avatar);
    ASSERT_NE(avatar->GetClothingSDLMod(), nullptr);
    fMgr->Unload(soKey);
    // The avatar is still in use after the object has gone, so it must have dropped its pointer to
    // the glue.
    EXPECT_EQ(avatar->GetClothingSDLMod(), nullptr);
    Pump();
}

// ---- The store ----

TEST_F(ClothingStateTest, SavingFillsNodesInOrderAndEmptiesTheRest) {
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt, 1);
    voClothingItem* hat = Item("Hat", voClothingMgr::kTypeAccessory, 2);
    MakeLocal(fOutfit);
    for (voClothingItem* item : {shirt, hat})
        Wear(fOutfit, item);

    // No nodes yet: one new node per record (two items and the appearance).
    fOutfit->SaveCustomizations();
    Pump();
    ASSERT_EQ(fVault.fChildren.size(), 3u);
    EXPECT_EQ(fVault.fCreated, 3);

    // A message from another client never saves.
    fOutfit->RemoveItem(hat);
    Pump();
    // Tried as a first attempt and as a retry, because neither form may reach the store.
    for (uint32_t retry : {0u, uint32_t(voClothingMsg::kRetry)}) {
        auto* remote = new voClothingMsg;
        remote->AddReceiver(fOutfit->GetKey());
        remote->fCommands = voClothingMsg::kSaveCustomizations | retry;
        // Marks the message as coming from another client, which is what must stop the save.
        remote->SetBCastFlag(voMessage::kNetNonLocal);
        fOutfit->MsgReceive(remote);
        // MsgReceive was called directly, so the test still holds the reference from new and has
        // to release it.
        remote->UnRef();
        Pump();
    }
    // The third node still holds its old record, although the outfit now has one item fewer.
    EXPECT_FALSE(fVault.Blobs()[2].empty());
    EXPECT_EQ(fOutfit->GetItemList(), (Items{shirt}));

    // Fewer records: the surplus node is emptied, so the hat stays off.
    fOutfit->SaveCustomizations();
    Pump();
    // Two records now fill the first two nodes. The third is neither deleted nor replaced, so the
    // counts of nodes and creations stay at three.
    EXPECT_EQ(fVault.fCreated, 3);
    ASSERT_EQ(fVault.fChildren.size(), 3u);
    EXPECT_TRUE(fVault.Blobs()[2].empty());
    // Worn but not saved, so the read below has something to take off.
    Wear(fOutfit, hat);
    EXPECT_TRUE(fOutfit->IReadFromVault());
    Pump();
    EXPECT_EQ(fOutfit->GetItemList(), (Items{shirt}));

    // Without a folder nothing is read or saved.
    fVault.fHasFolder = false;
    EXPECT_FALSE(fOutfit->IReadFromVault());
}

TEST_F(ClothingStateTest, ReadingWearsTheDefaultsThenTheStoredRecords) {
    voClothingItem* pants1 = Item("Pants1", voClothingMgr::kTypePants, 1);
    voClothingItem* pants2 = Item("Pants2", voClothingMgr::kTypePants, 2);
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt, 1);
    voClothingItem* face = Item("Face", voClothingMgr::kTypeFace, 1);
    voClothingItem* female = Item("FemShirt", voClothingMgr::kTypeShirt, 0);
    // FemShirt has the lower sort order, 0 against the shirt's 1, but its group keeps it out of
    // the male defaults.
    female->fGroup = voClothingMgr::kClothingBaseFemale;
    // 51 / 255 gives the 0.2 expected of the worn shirt's red.
    shirt->fDefaultTint1[0] = 51;
    MakeLocal(fOutfit);

    fOutfit->WearDefaultClothing();
    Pump();
    EXPECT_EQ(fOutfit->GetItemList(), (Items{face, pants1, shirt}));
    EXPECT_NEAR(fOutfit->GetItemTint(face).g, 0.3f, 1e-6f);
    EXPECT_NEAR(fOutfit->GetItemTint(shirt).r, 0.2f, 1e-6f);

    // Takes the place of Pants1, since both are of the pants type, and joins the end of the list.
    Wear(fOutfit, pants2);
    fOutfit->SaveCustomizations();
    Pump();
    voClothingOutfit* fresh = Outfit("Fresh");
    EXPECT_TRUE(fresh->IReadFromVault());
    Pump();
    // Pants1 is among the defaults but gives way to the stored Pants2.
    EXPECT_EQ(fresh->GetItemList(), (Items{face, shirt, pants2}));
}

TEST_F(ClothingStateTest, TheHumanBrainDressesItsAvatar) {
    voClothingItem* pants1 = Item("Pants1", voClothingMgr::kTypePants, 1);
    voClothingItem* pants2 = Item("Pants2", voClothingMgr::kTypePants, 2);
    test::TestAvatar* local = MakeLocal(fOutfit);
    Wear(fOutfit, pants2);
    fOutfit->SaveCustomizations();
    Pump();
    // Worn without saving, so the store still says Pants2 and the brain has to bring that back.
    Wear(fOutfit, pants1);

    // Another player's avatar wears the defaults until its state arrives.
    auto* other = new test::TestAvatar;
    fKeys.insert(fKeys.begin(), fMgr->NewKey("OtherAvatar", other, kLoc));
    voClothingOutfit* otherOutfit = Outfit("OtherOutfit");
    // Attached as in MakeLocal, but fLocal is left alone, so this avatar is not the local player.
    crRef<voGenRefMsg> ref(new voGenRefMsg(other->GetKey(), voRefMsg::kOnCreate, -1, -1),
                           crStealRef);
    ref->SetRef(otherOutfit);
    other->MsgReceive(ref.Get());

    for (voArmatureMod* avatar :
         {static_cast<voArmatureMod*>(local), static_cast<voArmatureMod*>(other)}) {
        crRef<voAvBrainHuman> brain(new voAvBrainHuman, crStealRef);
        // Activation is what dresses the avatar. The pump lets the changes land before the brain
        // is deactivated and released.
        brain->Activate(avatar);
        Pump();
        brain->Deactivate();
    }
    // The local player's from the store.
    EXPECT_EQ(fOutfit->GetItemList(), (Items{pants2}));
    EXPECT_EQ(otherOutfit->GetItemList(), (Items{pants1}));
    // Undoes the attachment above with the matching remove reference, handled at once.
    crRef<voGenRefMsg> off(new voGenRefMsg(other->GetKey(), voRefMsg::kOnRemove, -1, -1),
                           crStealRef);
    off->SetRef(otherOutfit);
    other->MsgReceive(off.Get());
}

TEST_F(ClothingStateTest, TheMaintainerSuitIsNeverSaved) {
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt, 1);
    voClothingItem* torso = Item("03_MTorso_Suit", voClothingMgr::kTypeShirt, 2);
    voClothingItem* helmet = Item("03_MHAcc_SuitHelmet", voClothingMgr::kTypeAccessory, 2);
    MakeLocal(fOutfit);
    Wear(fOutfit, shirt);
    fOutfit->SaveCustomizations();
    Pump();
    // A copy of every stored blob, compared as a whole after the attempt to save the suit.
    const std::vector<Bytes> saved = fVault.Blobs();

    fOutfit->WearMaintainerOutfit();
    Pump();
    // The torso is of the shirt type and so replaces the shirt; the helmet is added as an
    // accessory.
    EXPECT_EQ(fOutfit->GetItemList(), (Items{torso, helmet}));
    fOutfit->SaveCustomizations();
    Pump();
    EXPECT_EQ(fVault.Blobs(), saved);

    fOutfit->RemoveMaintainerOutfit();
    Pump();
    EXPECT_EQ(fOutfit->GetItemList(), (Items{shirt}));
    EXPECT_TRUE(fOutfit->IsVaultSaveEnabled());
}

// ---- Outfit files ----

std::string OutfitPath(const char* name) {
    // Uses the outfit class's own path function, so the helpers and the tested code agree on the
    // folder.
    return voClothingOutfit::OutfitFilePath(voFileName(name)).AsString().c_str();
}

// A file that cannot be opened gives an empty vector and no error, so check the size before
// indexing the result.
Bytes ReadFile(const char* name) {
    std::ifstream in(OutfitPath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const char* name, const Bytes& bytes) {
    // An output stream does not create folders, so the outfit folder has to exist first.
    voFileSystem::CreateDir(
        voFileName::Join(voFileSystem::GetUserDataPath(), voClothingOutfit::kOutfitFolder));
    std::ofstream out(OutfitPath(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Lowest byte first: 258 (0x102) is appended as 2, 1, 0, 0.
void AppendLE32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A file is one byte for the body group, a four-byte little-endian count, and then for each record
// a four-byte little-endian length followed by its bytes.
TEST_F(ClothingStateTest, FilesHoldWhatTheStoreHolds) {
    EXPECT_TRUE(fOutfit->WriteToFile(voFileName("empty.outfit")));
    // With nothing stored, the file is just the group 0 and a count of 0.
    EXPECT_EQ(ReadFile("empty.outfit"), (Bytes{0, 0, 0, 0, 0}));

    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt, 1);
    voClothingItem* hat = Item("Hat", voClothingMgr::kTypeAccessory, 1);
    MakeLocal(fOutfit);
    Wear(fOutfit, shirt);
    fOutfit->TintItem(shirt, 0.2f, 0.4f, 0.6f);
    Pump();
    fOutfit->SaveCustomizations();
    Pump();
    ASSERT_TRUE(fOutfit->WriteToFile(voFileName("mine.outfit")));
    const Bytes file = ReadFile("mine.outfit");
    ASSERT_GT(file.size(), 5u);
    EXPECT_EQ(file[1], 2u); // shirt and appearance

    // A zero-length entry (an emptied node) is skipped but counted.
    Bytes withEmpty(file.begin(), file.end());
    // Raises the low byte of the count from 2 to 3 to match the zero length appended next.
    withEmpty[1] = 3;
    AppendLE32(withEmpty, 0);
    WriteFile("withEmpty.outfit", withEmpty);

    voClothingOutfit* other = Outfit("Other");
    Wear(other, hat);
    // Naming a file first makes ReadClothing take its records from there. The hat worn by this
    // outfit is not in the file and comes off.
    other->SetClothingFile(voFileName("withEmpty.outfit"));
    EXPECT_TRUE(other->ReadClothing());
    Pump();
    EXPECT_EQ(other->GetItemList(), (Items{shirt}));
    EXPECT_NEAR(other->GetItemTint(shirt).b, 0.6f, 1e-6f);

    // Names outside the one folder are refused.
    for (const char* name : {"", "..", ".", "../escape", "a/b", "a\\b"}) {
        EXPECT_FALSE(other->WriteToFile(voFileName(name))) << name;
        EXPECT_FALSE(other->IReadFromFile(voFileName(name))) << name;
    }
    // An acceptable name with no file behind it is also a failed read.
    EXPECT_FALSE(other->IReadFromFile(voFileName("missing.outfit")));
    fVault.fHasFolder = false;
    EXPECT_FALSE(fOutfit->WriteToFile(voFileName("nofolder.outfit")));
}

// Damaged contents do not make the read fail: it returns true, keeps the entries read so far and
// stops at the bad one.
TEST_F(ClothingStateTest, BrokenFilesStopReadingCleanly) {
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt, 1);
    MakeLocal(fOutfit);
    Wear(fOutfit, shirt);
    fOutfit->SaveCustomizations();
    Pump();
    ASSERT_TRUE(fOutfit->WriteToFile(voFileName("good.outfit")));
    const Bytes good = ReadFile("good.outfit");
    // The first entry's length sits in bytes 5 to 8, right after the five-byte header. The top
    // byte is widened to unsigned before shifting, because a shift into bit 31 would not suit a
    // signed int.
    const uint32_t firstLength = good[5] | good[6] << 8 | good[7] << 16 | uint32_t(good[8]) << 24;

    struct Case {
        const char* name;
        Bytes bytes;
        bool wearsShirt;
    };
    Bytes overlong = good;
    // Byte 8 is the top byte of that length, so the entry claims at least 0x7F000000 bytes.
    overlong[5 + 3] = 0x7F; // the first entry claims far more than the file has
    Bytes hugeCount = good;
    // Byte 4 is the top byte of the count. Nothing is worn in this case, although the entries
    // themselves are whole.
    hugeCount[4] = 0xFF;
    // 9 is the header plus the first length field. The last 2 bytes are half of the second entry's
    // length field, so the cut falls inside it.
    Bytes cut(good.begin(), good.begin() + 9 + firstLength + 2);
    const Case cases[] = {
        {"empty", {}, false},
        {"groupOnly", {0}, false},
        {"overlong", overlong, false},
        {"hugeCount", hugeCount, false},
        {"cut", cut, true}, // the first entry whole, the second cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".outfit";
        WriteFile(file.c_str(), c.bytes);
        // A new outfit for each case, so nothing worn in one can show up in the next.
        voClothingOutfit* reader = Outfit(c.name);
        EXPECT_TRUE(reader->IReadFromFile(voFileName(file.c_str())));
        Pump();
        // The shirt has sort order 1, which makes it a default in other tests, so an empty list
        // also shows that reading a file adds no defaults.
        EXPECT_EQ(reader->GetItemList(), c.wearsShirt ? Items{shirt} : Items{});
    }
}

TEST_F(ClothingStateTest, AFileOfTheOtherBodySwitchesTheLocalPlayer) {
    // The female body is keyed under the name Female in a page of its own, and the load request is
    // expected to name that key.
    constexpr voLocation kFemaleLoc(0x1B1);
    ASSERT_TRUE(fMgr->CreatePage(kFemaleLoc, "GlobalAvatars", "Female"));
    fKeys.push_back(fMgr->NewKey("Female", new voSceneObject, kFemaleLoc));
    test::NetAppScope app;
    std::vector<std::string> loads;
    std::vector<std::string> files;
    std::vector<bool> loading;
    // Records only avatar load messages, one entry in each of the three vectors, so equal
    // positions describe the same message.
    app->fOnGameMessage = [&](voMessage* msg) {
        if (auto* load = voLoadAvatarMsg::ConvertNoRef(msg)) {
            const voKey& key = load->GetCloneKey();
            loads.push_back(key ? key->GetName().c_str() : "(none)");
            loading.push_back(load->GetIsLoading());
            // The clothing file travels in the trigger message; a request without one is noted as
            // an empty string.
            auto* clothing = voLoadClothingMsg::ConvertNoRef(load->GetTriggerMsg());
            files.push_back(clothing ? clothing->GetClothingFile().AsString().c_str() : "");
        }
    };
    // The male body is on, with an object of its own.
    test::TestAvatar* avatar = MakeLocal(fOutfit);
    auto* body = new voSceneObject;
    fKeys.insert(fKeys.begin(), fMgr->NewKey("MaleBody", body, kLoc));
    // The qualified call runs the base class version only and bypasses any override in the derived
    // avatar.
    avatar->voArmatureModBase::AddTarget(body);
    // A keyed avatar manager, which load requests name as their requestor.
    auto* avatarMgr = new test::TestAvatarMgr;
    // This is a second manager beside fAvatars, so it has to be told of the local avatar as well.
    avatarMgr->fLocal = avatar;
    fKeys.insert(fKeys.begin(), fMgr->NewKey("AvatarMgr", avatarMgr, kLoc));

    // Group byte 1 and a count of 0: the file has no clothes, and only its group differs from the
    // 0 of the male body.
    WriteFile("female.outfit", Bytes{1, 0, 0, 0, 0});
    EXPECT_TRUE(fOutfit->IReadFromFile(voFileName("female.outfit")));
    Pump();
    // The old body is unloaded before the new one is loaded, and only the load carries the file
    // name, so the new body can be dressed from it.
    EXPECT_EQ(loads, (std::vector<std::string>{"MaleBody", "Female"}));
    EXPECT_EQ(loading, (std::vector<bool>{false, true}));
    EXPECT_EQ(files, (std::vector<std::string>{"", "female.outfit"}));

    // Another avatar's outfit changes nothing.
    loads.clear();
    voClothingOutfit* other = Outfit("NotLocal");
    EXPECT_TRUE(other->IReadFromFile(voFileName("female.outfit")));
    Pump();
    EXPECT_TRUE(loads.empty());
    avatar->voArmatureModBase::RemoveTarget(body);
    // Any clones are unloaded here, while the application double and the vectors its callback
    // writes to still exist.
    for (const voKey& key : fKeys) {
        // An object may already have gone, so only keys that are still loaded are unloaded.
        if (key->GetUoid().IsClone() && key->ObjectIsLoaded())
            fMgr->Unload(key);
    }
}

} // namespace
