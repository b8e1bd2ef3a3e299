// vtAvatar's clothing from scripts: lists, tints, morphs, the wardrobe and outfit files.
#include "AvatarGlueFixture.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

// Runs Python expressions against the clothing functions of page-built avatars and compares their
// printed results with the messages, vault nodes and files they leave behind. The fixture loads
// the clothing state descriptions, reads five clothing items from a page and gives the local
// player a small vault tree before a test starts. Scripts queue clothing messages; Deliver lets
// the outfit act on them, while ClothingMsgs also returns those of one command for inspection. The
// descriptor manager, the clothing manager and the player list are shared by the whole process, so
// TearDown undoes what SetUp did to them.
[[maybe_unused]] const auto* const gAvatarUserData = test::UseTemporaryUserData();

namespace {

using namespace avatarglue;
using namespace voVault;

// ---- Clothing ----

// The page adds clothing items; the player's store is the vault of the
// loopback auth peer, with the player's outfit folder (holding one empty
// state-record node) and closet folder; avatar A is the local player's.
class AvatarClothingTest : public test::VaultPeerFixture<AvatarPageTest> {
protected:
    // Ids of the vault nodes: player 100 holds folders 112 and 113, and the record 114 hangs below
    // 112.
    static constexpr uint32_t kPlayer = 100;
    static constexpr uint32_t kOutfits = 112;
    static constexpr uint32_t kCloset = 113;
    static constexpr uint32_t kEmptyRecord = 114;

    void SetUp() override {
        // The clothing descriptions, in a folder of the file table of their
        // own (the table also holds the script packs, which stay).
        voSDLMgr* sdl = voSDLMgr::GetInstance();
        // The descriptor manager is emptied before its folder changes and filled again last, once
        // the in-memory file is in place. Calling Init any earlier would find no clothing.sdl in
        // the new folder.
        sdl->DeInit();
        sdl->SetSDLDir("SDL_AvatarClothing");
        auto text = std::make_unique<crRAMStream>();
        text->Write(static_cast<uint32_t>(std::strlen(test::kClothingStateDescText)),
                    test::kClothingStateDescText);
        // Writing leaves the stream's position at its end, so a reader would get nothing without
        // this.
        text->Rewind();
        voStreamSource::GetInstance()->InsertFile(
            voFileName::Join("SDL_AvatarClothing", "clothing.sdl"), std::move(text));
        sdl->Init();
        ASSERT_NE(sdl->FindDescriptor("clothingItem", voSDL::kLatestVersion), nullptr);
        VaultPeerFixture::SetUp();
        // An ASSERT in the base's SetUp returns from that function alone. Without this check the
        // set-up would go on with a half-built page or vault.
        if (HasFatalFailure())
            return;
        for (const char* name : {"MFace", "MShirt", "MLGlove", "MRGlove", "FShirt"})
            ASSERT_NE(Load(std::string("CItm_") + name, voClothingItem::Index(), kOtherLoc),
                      nullptr);
        NetCommSetPlayerList({{kPlayer, "Ann", "male", 1}});
        NetCommSetActivePlayerRecord(kPlayer);
        AddNode(kPlayer, kNodeType_VNodeMgrPlayer);
        AddNode(kOutfits, kNodeType_Folder, kAvatarOutfitFolder);
        AddNode(kCloset, kNodeType_Folder, kAvatarClosetFolder);
        AddNode(kEmptyRecord, kNodeType_SDL);
        // The references make the tree out of loose nodes. The download follows them, so that what
        // the client fetches for player 100 already holds both folders and the record.
        fStore.AddRef(kPlayer, kOutfits);
        fStore.AddRef(kPlayer, kCloset);
        fStore.AddRef(kOutfits, kEmptyRecord);
        Download(kPlayer);
        // The skin blend calls act on this avatar even when a script calls them through another
        // one.
        fAvatars.fLocal = Find("AvatarA", voSceneObject::Index());
        // What the outfit sends to the other clients goes to a network
        // application that takes it.
        fNetApp.emplace();
        fOutfit = fA->GetClothingOutfit();
        ASSERT_NE(fOutfit, nullptr);
        ASSERT_NE(voClothingMgr::GetClothingMgr()->FindItemByName("MShirt"), nullptr);
        // Rounds to four digits because the engine's colours are floats: 0.2 comes back to Python
        // as roughly 0.200000003 and would not print as 0.2.
        ASSERT_TRUE(
            test::RunScript("def RGB(c):\n"
                            "    return tuple(round(x, 4) for x in (c.getRed(), c.getGreen(), "
                            "c.getBlue()))\n"));
    }
    // Undoes SetUp from the outside in: first the local avatar, the kept messages and the network
    // double, then the items, then their manager, and the vault after that.
    void TearDown() override {
        fAvatars.fLocal = voKey();
        fKept.clear();
        fNetApp.reset();
        // The items leave the manager before it goes.
        UnloadLoaded(fKeys);
        fKeys.clear();
        // Handles what the unloading queued while the clothing manager still exists.
        Deliver();
        voClothingMgr::DeInit();
        VaultPeerFixture::TearDown();
        NetCommSetPlayerList({});
        // Puts the shared descriptor manager back to its usual folder. It is left empty here, so
        // later users must call Init themselves.
        voSDLMgr::GetInstance()->DeInit();
        voSDLMgr::GetInstance()->SetSDLDir("SDL");
    }

    // The manager is there before the items are read, which register with it.
    void BuildPage() override {
        voClothingMgr::Init();
        AvatarPageTest::BuildPage();
        // Two groups and four types are enough for the list tests: the gloves form a pair, and
        // FShirt shares its type with MShirt but not its group.
        struct Item {
            const char* fName;
            uint8_t fGroup;
            uint8_t fType;
        } items[] = {
            {"MFace", voClothingMgr::kClothingBaseMale, voClothingMgr::kTypeFace},
            {"MShirt", voClothingMgr::kClothingBaseMale, voClothingMgr::kTypeShirt},
            {"MLGlove", voClothingMgr::kClothingBaseMale, voClothingMgr::kTypeLeftHand},
            {"MRGlove", voClothingMgr::kClothingBaseMale, voClothingMgr::kTypeRightHand},
            {"FShirt", voClothingMgr::kClothingBaseFemale, voClothingMgr::kTypeShirt},
        };
        // Sort orders 0 to 4 follow the table, and the tests expect the lists in this same order,
        // so moving a row changes their results.
        uint8_t order = 0;
        for (const Item& it : items) {
            auto* item = new voClothingItem;
            item->fName = it.fName;
            item->fGroup = it.fGroup;
            item->fType = it.fType;
            item->fSortOrder = order++;
            // Scripts see this text as the third field of a closet entry, for example "MFace of
            // the test".
            item->fDescription = ST::string(it.fName) + " of the test";
            // SetUp loads the items by this prefixed key name, whereas scripts use the bare fName.
            AddNamed(std::string("CItm_") + it.fName, item, kOtherLoc);
        }
    }

    // The clothing messages the outfit got since the last call, with one
    // of the commands.
    std::vector<voClothingMsg*> ClothingMsgs(uint32_t command) {
        // The returned pointers are not counted references. They stay valid through fKept, which
        // the next call replaces, so a test must finish with one result before asking for another.
        fKept = Delivered();
        std::vector<voClothingMsg*> out;
        for (const Seen& seen : fKept) {
            auto* msg = voClothingMsg::ConvertNoRef(seen.fMsg.Get());
            // Not the outfit's own second tries, which never ask for one.
            const bool again = (command & (voClothingMsg::kTintItem | voClothingMsg::kMorphItem)) &&
                               !(msg->fCommands & voClothingMsg::kRetry);
            // Any one bit in common is enough to match. For tints and morphs a message without
            // kRetry was dropped above, so a call that also led to a second try is still counted
            // once.
            if (msg && (msg->fCommands & command) && !again)
                out.push_back(msg);
        }
        return out;
    }
    // Counts the state records directly in the closet folder, as the client's vault sees them.
    size_t ClosetNodes() { return voVaultInterface::Get()->GetChildSDLNodes(kCloset).size(); }
    static std::string OutfitPath(const std::string& name) {
        return voClothingOutfit::OutfitFilePath(voFileName(name.c_str())).AsString().c_str();
    }
    // A file that cannot be opened gives an empty vector, so a comparison with expected bytes
    // fails instead of crashing.
    static std::vector<uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Borrowed from avatar A and not released here.
    voClothingOutfit* fOutfit = nullptr;
    std::vector<Seen> fKept;
    // Optional so that it can start late in SetUp and end in TearDown before the vault peer does.
    std::optional<test::NetAppScope> fNetApp;
};

TEST_F(AvatarClothingTest, ListsOfTheManagerTheGroupAndTheOutfit) {
    // The argument 4 is ignored by the entire list, which returns all five items, but limits the
    // closet list to the face. The closet also leaves out FShirt, since avatar A is of group 0,
    // while getAllWithSameMesh counts both groups and so gives 5.
    Check({
        {"A.avatar.getAvatarClothingGroup()", "0"},
        {"N.avatar.getAvatarClothingGroup()", "-1"},
        {"A.avatar.getEntireClothingList(4)",
         "['MFace', 'MShirt', 'MLGlove', 'MRGlove', 'FShirt']"},
        {"[i[0] for i in A.avatar.getClosetClothingList(-1)]",
         "['MFace', 'MShirt', 'MLGlove', 'MRGlove']"},
        {"A.avatar.getClosetClothingList(4)", "[['MFace', 4, 'MFace of the test', 0, '']]"},
        {"N.avatar.getClosetClothingList(-1)", "[]"},
        // Items without meshes all share one mesh set.
        {"[i[0] for i in A.avatar.getUniqueMeshList(-1)]", "['MFace']"},
        {"[i[0] for i in A.avatar.getUniqueMeshList(1)]", "[]"},
        {"len(A.avatar.getAllWithSameMesh('MShirt'))", "5"},
        {"A.avatar.getAllWithSameMesh('Nope')", "[]"},
        {"A.avatar.getMatchingClothingItem('MLGlove')[0]", "MRGlove"},
        {"A.avatar.getMatchingClothingItem('MRGlove')[0]", "MLGlove"},
        {"A.avatar.getMatchingClothingItem('MShirt')", "0"},
        {"A.avatar.getMatchingClothingItem('Nope')", "0"},
        {"A.avatar.getAvatarClothingList()", "[]"},
        {"A.avatar.wearClothingItem('MShirt')", "True"},
        {"A.avatar.wearClothingItem('Nope')", "False"},
        {"N.avatar.wearClothingItem('MShirt')", "False"},
    });
    // The shirt is expected in the avatar's list once the queued message has reached the outfit.
    Deliver();
    Check({{"[i[0] for i in A.avatar.getAvatarClothingList()]", "['MShirt']"},
           {"A.avatar.removeClothingItem('MShirt', 0)", "True"}});
    // The second argument 0 of removeClothingItem must show as a missing texture update flag in
    // the single message sent.
    std::vector<voClothingMsg*> removes = ClothingMsgs(voClothingMsg::kRemoveItem);
    ASSERT_EQ(removes.size(), 1u);
    EXPECT_FALSE(removes[0]->fCommands & voClothingMsg::kUpdateTexture);
}

TEST_F(AvatarClothingTest, TintsSkinBlendsAndMorphs) {
    Check({{"A.avatar.wearClothingItem('MShirt')", "True"}});
    Deliver();
    // Any layer but 2 tints the first tint layer.
    Check({{"[A.avatar.tintClothingItemLayer('MShirt', vtColor(0.2, 0.4, 0.6, 0.0), n) "
            "for n in (0, 1, 2, 3)]",
            "[True, True, True, True]"},
           {"A.avatar.tintClothingItem('MShirt', vtColor(0.0, 0.0, 1.0), 0)", "True"},
           {"A.avatar.tintClothingItem('Nope', vtColor())", "False"}});
    std::vector<voClothingMsg*> tints = ClothingMsgs(voClothingMsg::kTintItem);
    // Four messages come from the layer loop and one from tintClothingItem; the unknown item sends
    // none. Index 2 is the call with layer 2, hence the lone 9 among the expected layers.
    ASSERT_EQ(tints.size(), 5u);
    const uint8_t layers[] = {8, 8, 9, 8, 8};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(tints[i]->fLayer, layers[i]) << i;
    // The script passed an alpha of 0.0, yet the message carries 1: tinting keeps the colour and
    // sets full opacity.
    EXPECT_EQ(tints[1]->fColor, crColorRGBA(0.2f, 0.4f, 0.6f, 1.f));
    EXPECT_FALSE(tints[4]->fCommands & voClothingMsg::kUpdateTexture);
    // The later blue tint went to the first tint layer and replaced the colour there, while layer
    // 2 still has the one from the loop.
    Check({{"RGB(A.avatar.getTintClothingItem('MShirt'))", "(0.0, 0.0, 1.0)"},
           {"RGB(A.avatar.getTintClothingItem('MShirt', 2))", "(0.2, 0.4, 0.6)"},
           // An item not worn is white.
           {"A.avatar.getTintClothingItem('MLGlove').getAlpha()", "1.0"},
           {"RGB(A.avatar.getTintClothingItem('MLGlove'))", "(1.0, 1.0, 1.0)"},
           {"A.avatar.getTintClothingItem('Nope')",
            "KeyError: 'Cannot find clothing item Nope to find out what tint it is'"},
           {"A.avatar.tintSkin(vtColor(0.1, 0.2, 0.3))", "None"},
           {"N.avatar.getTintSkin()",
            "KeyError: 'Cannot find the skin of the player. Whatever that means!'"}});
    Deliver();
    Check({{"RGB(A.avatar.getTintSkin())", "(0.1, 0.2, 0.3)"}});

    // Skin blends: layers 1 to 6 of the local avatar, the weight clamped;
    // 255 wraps to layer 0, which the outfit refuses.
    Check({{"B.avatar.setSkinBlend(1, 1.5)", "None"},
           {"A.avatar.setSkinBlend(6, -2.0)", "None"},
           {"A.avatar.setSkinBlend(255, 0.5)", "None"}});
    std::vector<voClothingMsg*> blends = ClothingMsgs(voClothingMsg::kBlendSkin);
    // The message's layer is the script's number plus one in a byte: 1 gives 2, 6 gives 7, and 255
    // gives 256, which wraps to 0.
    ASSERT_EQ(blends.size(), 3u);
    EXPECT_EQ(blends[0]->fLayer, 2u);
    EXPECT_EQ(blends[0]->fColor.a, 1.f);
    EXPECT_EQ(blends[1]->fLayer, 7u);
    EXPECT_EQ(blends[2]->fLayer, 0u);
    EXPECT_TRUE(blends[0]->HasBCastFlag(voMessage::kNetPropagate));
    for (voClothingMsg* blend : blends)
        EXPECT_EQ(fKept[0].fWho, "AvatarAOutfit") << blend;
    // Layer 1 holds 1.5 cut to 1.0 and layer 6 holds -2.0 raised to 0.0. Numbers 0 and 7 lie
    // outside the range and read as 0.0.
    Check({{"[A.avatar.getSkinBlend(n) for n in range(8)]",
            "[0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]"},
           {"N.avatar.getSkinBlend(1)", "1.0"}});

    // Morphs: two weights a call, the second for the other direction.
    Check({{"[A.avatar.setMorph('MFace', 3, v) for v in (0.5, -0.25, 7, -7)]",
            "[None, None, None, None]"},
           {"A.avatar.setMorph('Nope', 0, 0.5)", "KeyError: 'Item not found'"},
           {"A.avatar.getMorph('MFace', 0)", "KeyError: 'Sequence not found'"}});
    std::vector<voClothingMsg*> morphs = ClothingMsgs(voClothingMsg::kMorphItem);
    // Four calls with two messages apiece; the unknown item raises before anything is sent.
    ASSERT_EQ(morphs.size(), 8u);
    // The sign picks the direction and the size is limited to 1: -0.25 gives 0 and 0.25, and 7
    // gives 1 and 0.
    const float weights[][2] = {{0.5f, 0.f}, {0.f, 0.25f}, {1.f, 0.f}, {0.f, 1.f}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(morphs[2 * i]->fDelta, 0u);
        EXPECT_EQ(morphs[2 * i]->fWeight, weights[i][0]);
        EXPECT_EQ(morphs[2 * i + 1]->fDelta, 1u);
        EXPECT_EQ(morphs[2 * i + 1]->fWeight, weights[i][1]);
        EXPECT_EQ(morphs[2 * i]->fLayer, 3u);
    }
}

TEST_F(AvatarClothingTest, TheWardrobeGetsEachItemAndTintOnce) {
    EXPECT_EQ(ClosetNodes(), 0u);
    // A tint between two of the closet's steps is still the same tint.
    const char* add = "A.avatar.addWardrobeClothingItem('MShirt', vtColor(0.5, 0.5, 0.5), "
                      "vtColor(1.0, 0.0, 0.0))";
    Check({{add, "None"}, {add, "None"}});
    // Adding the same item with the same two tints again finds the stored node and makes no second
    // one.
    EXPECT_EQ(ClosetNodes(), 1u);
    Check(
        {{"A.avatar.addWardrobeClothingItem('MShirt', vtColor(0.5, 0.5, 0.5), vtColor())", "None"},
         {"A.avatar.addWardrobeClothingItem('Nope', vtColor(), vtColor())", "None"}});
    // A different second tint counts as another entry, while an unknown item adds nothing and
    // raises no error.
    EXPECT_EQ(ClosetNodes(), 2u);
    // Fields 5 and 6 of an entry are its two tints. The colours are sorted and the first tints
    // gathered in a set, so the order of the vault nodes does not matter.
    Check({{"[(w[0], len(w)) for w in A.avatar.getWardrobeClothingList()]",
            "[('MShirt', 7), ('MShirt', 7)]"},
           {"sorted(RGB(w[6]) for w in A.avatar.getWardrobeClothingList())",
            "[(0.0, 0.0, 0.0), (1.0, 0.0, 0.0)]"},
           {"{round(w[5].getRed(), 2) for w in A.avatar.getWardrobeClothingList()}", "{0.5}"}});
}

TEST_F(AvatarClothingTest, OutfitFilesStayInTheirFolder) {
    // Group 0 and the store's one empty record.
    Check({{"A.avatar.saveClothingToFile('mine.outfit')", "True"},
           {"N.avatar.saveClothingToFile('mine.outfit')", "False"}});
    EXPECT_EQ(ReadFile(OutfitPath("mine.outfit")),
              (std::vector<uint8_t>{0x00, 0x01, 0, 0, 0, 0, 0, 0, 0}));
    Check({{"A.avatar.loadClothingFromFile('mine.outfit')", "True"},
           {"A.avatar.loadClothingFromFile('missing.outfit')", "False"}});
    Deliver();
    // The outfit remembers the last file name it was asked for, even though that load answered
    // False.
    EXPECT_EQ(fOutfit->GetClothingFile().AsString(), "missing.outfit");

    // Names with a separator, "." or ".." are refused and touch nothing.
    const std::string userData = voFileSystem::GetUserDataPath().AsString().c_str();
    for (const char* name : {"../x", "a/b", ".", "..", "a\\\\b"}) {
        SCOPED_TRACE(name);
        const std::string quoted = test::PyQuoted(name);
        Check({{"A.avatar.saveClothingToFile('" + quoted + "')", "False"},
               {"A.avatar.loadClothingFromFile('" + quoted + "')", "False"}});
    }
    // From the outfit folder, which lies directly in the user data folder, "../x" would have ended
    // up here.
    EXPECT_FALSE(std::ifstream(userData + "/x").good());
    // A refused load does not replace the remembered name either.
    EXPECT_EQ(fOutfit->GetClothingFile().AsString(), "missing.outfit");

    // A write that cannot finish (no room for the temporary name beside a
    // name this long) keeps the file that was there.
    const std::string longName(250, 'o');
    { std::ofstream(OutfitPath(longName), std::ios::binary) << "old"; }
    // 250 characters still fit the 255 that common file systems allow for a name, but a longer
    // temporary name does not. The block above has closed its stream, so "old" is on disk before
    // the save begins.
    Check({{"A.avatar.saveClothingToFile('" + longName + "')", "False"}});
    EXPECT_EQ(ReadFile(OutfitPath(longName)), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(AvatarClothingTest, AFileOfTheOtherGroupChangesTheBody) {
    constexpr voLocation kFemaleLoc(0x1B2);
    // The page for the other body has to exist, because the load request looks there for a model
    // named Female.
    ASSERT_TRUE(fMgr->CreatePage(kFemaleLoc, "GlobalAvatars", "Female"));
    fKeys.push_back(fMgr->NewKey("Female", new voSceneObject, kFemaleLoc));
    // A keyed manager, which load requests name as their requestor.
    auto* keyed = new LocalAvatarMgr;
    // The replacement manager must name the same local avatar, or the change of body would not
    // concern avatar A.
    keyed->fLocal = fAvatars.fLocal;
    const voKey keyedKey = fMgr->NewKey("AvatarMgr", keyed, kScriptLoc);
    voAvatarMgr::SetInstance(keyed);
    std::vector<std::string> loads;
    (*fNetApp)->fOnGameMessage = [&](voMessage* msg) {
        if (auto* load = voLoadAvatarMsg::ConvertNoRef(msg)) {
            auto* clothing = voLoadClothingMsg::ConvertNoRef(load->GetTriggerMsg());
            loads.push_back(
                std::string(load->GetIsLoading() ? "load " : "unload ") +
                (load->GetCloneKey() ? load->GetCloneKey()->GetName().c_str() : "none") + " " +
                (clothing ? clothing->GetClothingFile().AsString().c_str() : ""));
        }
    };
    // Made here so that the test does not depend on an earlier one having saved an outfit.
    voFileSystem::CreateDir(
        voFileName::Join(voFileSystem::GetUserDataPath(), voClothingOutfit::kOutfitFolder));
    // The length is given because the text contains zero bytes, at which a plain string write
    // would stop.
    std::ofstream(OutfitPath("female.outfit"), std::ios::binary).write("\1\0\0\0\0", 5);
    Check({{"A.avatar.loadClothingFromFile('female.outfit')", "True"}});
    Deliver();
    // The old body goes before the new one comes. The clothing file travels as the trigger message
    // of the load alone, so the unload line ends in a bare space.
    EXPECT_EQ(loads, (std::vector<std::string>{"unload AvatarA ", "load Female female.outfit"}));
    // Unloads the clones the request created, which are not among the objects the page was built
    // from.
    for (const voKey& key : fKeys) {
        if (key->GetUoid().IsClone() && key->ObjectIsLoaded())
            fMgr->Unload(key);
    }
    // The fixture's manager returns before the temporary one is unloaded, so that the global
    // instance never points to a deleted object.
    voAvatarMgr::SetInstance(&fAvatars);
    fMgr->Unload(keyedKey);
}

} // namespace
