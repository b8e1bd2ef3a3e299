// The console's scene-object lookup over the real resource manager (pages
// registered in memory, the age loader with a real ".age" file and the real
// network client manager), and the commands that name objects and pages:
// Audio.SetVolume, Avatar.FakeLinkToObj and Nav.PageInNode.
#include "vfConsole/vfConsoleSceneObjects.h"
#include "ConsoleTestClient.h"
#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voSoundMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voNetApp.h"
#include "voNetClient/voNetClientMgr.h"
#include "vogDispatch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

VF_CONSOLE_USE_FILE(Audio)
VF_CONSOLE_USE_FILE(Avatar)
VF_CONSOLE_USE_FILE(Nav)

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

std::vector<std::string> gPrinted;
void Print(const ST::string& line) {
    gPrinted.emplace_back(line.c_str());
}
using Lines = std::vector<std::string>;

// A scene object that notes the volumes sound messages give it.
class VolumeSceneObject : public voSceneObject {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* sound = voSoundMsg::ConvertNoRef(msg)) {
            if (sound->Cmd(voSoundMsg::kSetVolume))
                fVolumes.push_back(sound->fVolume);
            fSenders.push_back(sound->GetSender());
        }
        return voSceneObject::MsgReceive(msg);
    }
    std::vector<float> fVolumes;
    std::vector<voKey> fSenders;
};

// Pages of two ages: prefix 5 for "Meadow", 6 for "Cavern".
voLocation Loc(uint32_t prefix, uint32_t suffix) {
    return voLocation((prefix << 16) + 33 + suffix);
}

class SceneObjectsTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        test::PageResMgrFixture::SetUp();
        gPrinted.clear();
        ASSERT_TRUE(fMgr->CreatePage(Loc(5, 1), "Meadow", "Field"));
        ASSERT_TRUE(fMgr->CreatePage(Loc(5, 2), "Meadow", "Hall"));
        ASSERT_TRUE(fMgr->CreatePage(Loc(6, 1), "Cavern", "Hall"));
        std::ofstream(fDir / "Meadow.age") << "SequencePrefix=5\nPage=Field,1\nPage=Hall,2\n";
        std::ofstream(fDir / "Cavern.age") << "SequencePrefix=6\nPage=Hall,1\n";

        fMeadowLamp = Object("Lamp", Loc(5, 1));
        fCavernLamp = Object("Lamp", Loc(6, 1));
        fChair = Object("Chair", Loc(6, 1));
        // A scene object whose object has gone, and an object of another
        // class with a scene object's name.
        Object("Ghost", Loc(5, 1));
        fMgr->Unload(fKeys.back());
        fKeys.push_back(fMgr->NewKey("Rug", new test::RecordingReceiver, Loc(5, 2)));

        fClient = new test::RecordingReceiver;
        fClient->RegisterAs(kClient_KEY); // the key holds it
    }
    void TearDown() override {
        if (fLoader) {
            fLoader->Shutdown();
            voAgeLoader::SetInstance(nullptr);
            fLoader = nullptr;
        }
        if (fNet) {
            fNet->Shutdown();
            fNet = nullptr;
        }
        fClient->UnRegisterAs(kClient_KEY);
        test::PageResMgrFixture::TearDown();
    }

    VolumeSceneObject* Object(const char* name, const voLocation& loc) {
        auto* obj = new VolumeSceneObject;
        fKeys.push_back(fMgr->NewKey(name, obj, loc));
        return obj;
    }
    // A session in the age: the network client manager and the age loader
    // with that age loaded.
    void EnterAge(const char* age) {
        if (!fNet) {
            fNet = new voNetClientMgr;
            fNet->RegisterAs(kNetClientMgr_KEY); // the key holds it
        }
        if (fLoader)
            fLoader->Shutdown();
        fLoader = new voAgeLoader;
        voAgeLoader::SetInstance(fLoader);
        fLoader->Init();
        ST::string error;
        ASSERT_TRUE(fLoader->LoadAge(age, &error)) << error.c_str();
        ASSERT_EQ(fLoader->GetCurrAgeDesc().GetAgeName(), age);
    }
    static crKeyedObject* Find(const char* name, std::string* status = nullptr) {
        ST::string text = "untouched";
        const voKey key = vfConsoleSceneObjects::FindSceneObjectByName(name, {}, text);
        if (status)
            *status = text.c_str();
        return key ? key->ObjectIsLoaded() : nullptr;
    }
    bool RunLine(const std::string& line) { return fEngine.RunCommand(ST::string(line), Print); }

    vfConsoleEngine fEngine;
    VolumeSceneObject* fMeadowLamp = nullptr;
    VolumeSceneObject* fCavernLamp = nullptr;
    VolumeSceneObject* fChair = nullptr;
    test::RecordingReceiver* fClient = nullptr; // owned by its fixed key
    voNetClientMgr* fNet = nullptr;             // owned by its fixed key
    voAgeLoader* fLoader = nullptr;             // owned by its fixed key
};

TEST_F(SceneObjectsTest, OnlyALoadedSceneObjectIsFound) {
    struct Case {
        const char* name;
        crKeyedObject* found;
        const char* status;
    };
    const Case cases[] = {
        {"Chair", fChair, "Found Object"},
        {"CHAIR", fChair, "Found Object"},
        {"Cha", nullptr, "Can't find SceneObject"},
        {"", nullptr, "Can't find SceneObject"},
        {"Nothing", nullptr, "Can't find SceneObject"},
        {"Ghost", nullptr, "Can't find SceneObject"},
        {"Rug", nullptr, "Can't find SceneObject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string status;
        EXPECT_EQ(Find(c.name, &status), c.found);
        EXPECT_EQ(status, c.status);
    }
    // Without a session the loaded pages decide; either lamp will do.
    crKeyedObject* lamp = Find("Lamp");
    EXPECT_TRUE(lamp == fMeadowLamp || lamp == fCavernLamp);

    // A substring search for the commands that want one.
    ST::string status;
    const voKey chair = vfConsoleSceneObjects::FindSceneObjectByName("hai", {}, status, true);
    EXPECT_EQ(chair ? chair->ObjectIsLoaded() : nullptr, fChair);
}

TEST_F(SceneObjectsTest, TheCurrentAgesObjectWins) {
    EnterAge("Meadow");
    EXPECT_EQ(Find("Lamp"), fMeadowLamp);
    // Not in the current age: found in the loaded pages.
    EXPECT_EQ(Find("Chair"), fChair);
    EnterAge("Cavern");
    EXPECT_EQ(Find("Lamp"), fCavernLamp);

    // The age loader alone is no session: the current age is not asked.
    fNet->Shutdown();
    fNet = nullptr;
    ASSERT_EQ(voNetClientMgr::GetInstance(), nullptr);
    crKeyedObject* lamp = Find("Lamp");
    EXPECT_TRUE(lamp == fMeadowLamp || lamp == fCavernLamp);
}

TEST_F(SceneObjectsTest, SetVolumeReachesTheCurrentAgesObject) {
    EnterAge("Cavern");
    EXPECT_TRUE(RunLine("Audio.SetVolume lamp 1.5"));
    EXPECT_TRUE(gPrinted.empty());
    EXPECT_EQ(fCavernLamp->fVolumes, (std::vector<float>{1.5f})) << "unclamped";
    EXPECT_TRUE(fMeadowLamp->fVolumes.empty());
    ASSERT_EQ(fCavernLamp->fSenders.size(), 1u);
    EXPECT_EQ(fCavernLamp->fSenders[0], fClient->GetKey());
    fCavernLamp->fSenders.clear();

    EXPECT_TRUE(RunLine("Audio.SetVolume Chair 0"));
    EXPECT_EQ(fChair->fVolumes, (std::vector<float>{0.f}));
    fChair->fSenders.clear();

    for (const char* line :
         {"Audio.SetVolume Nothing 1", "Audio.SetVolume Ghost 1", "Audio.SetVolume \"\" 1"}) {
        gPrinted.clear();
        EXPECT_TRUE(RunLine(line)) << line;
        EXPECT_EQ(gPrinted, (Lines{"Can't find SceneObject"})) << line;
    }
}

// ---- Avatar.FakeLinkToObj ----

// A pseudo-link message as the link-effects manager receives it: by exact
// type, with its two keys and broadcast flags.
struct PseudoLink {
    voKey fLinkObj;
    voKey fAvatar;
    uint32_t fFlags;
};

class FakeLinkTest : public SceneObjectsTest {
protected:
    void SetUp() override {
        SceneObjectsTest::SetUp();
        auto* receiver = new test::RecordingReceiver;
        fKeys.push_back(fMgr->NewKey("LinkEffects", receiver, Loc(5, 2)));
        receiver->fOnReceive = [this](voMessage* msg) {
            if (auto* pseudo = voPseudoLinkEffectMsg::ConvertNoRef(msg))
                fLinks.push_back(
                    {pseudo->fLinkObjKey, pseudo->fAvatarKey, pseudo->GetAllBCastFlags()});
        };
        fReceiverKey = receiver->GetKey();
        vogDispatch::RegisterForExactType(voPseudoLinkEffectMsg::Index(), fReceiverKey, true);
    }
    void TearDown() override {
        vogDispatch::RegisterForExactType(voPseudoLinkEffectMsg::Index(), fReceiverKey, false);
        fReceiverKey = voKey();
        fLinks.clear(); // the keys go before the manager
        SceneObjectsTest::TearDown();
    }

    voKey fReceiverKey;
    std::vector<PseudoLink> fLinks;
};

constexpr uint32_t kPseudoLinkFlags =
    voMessage::kBCastByExactType | voMessage::kNetPropagate | voMessage::kLocalPropagate;

TEST_F(FakeLinkTest, TheMessageNamesTheFoundObjectAndTheLocalPlayer) {
    EnterAge("Meadow");
    // Only in another age: the second search finds it. No avatar yet, so
    // the avatar key is empty.
    EXPECT_TRUE(RunLine("Avatar.FakeLinkToObj chair"));
    EXPECT_TRUE(gPrinted.empty());
    ASSERT_EQ(fLinks.size(), 1u);
    EXPECT_EQ(fLinks[0].fLinkObj, fChair->GetKey());
    EXPECT_FALSE(fLinks[0].fAvatar);
    EXPECT_EQ(fLinks[0].fFlags & kPseudoLinkFlags, kPseudoLinkFlags);
    EXPECT_TRUE(fLinks[0].fFlags & voMessage::kNetSent) << "handed to the network first";

    // In both ages: the current age's object; the player's avatar now named.
    const voKey player = fMeadowLamp->GetKey(); // any scene object will do as the avatar
    fNet->SetLocalPlayerKey(player);
    EXPECT_TRUE(RunLine("Avatar.FakeLinkToObj \"Lamp\""));
    ASSERT_EQ(fLinks.size(), 2u);
    EXPECT_EQ(fLinks[1].fLinkObj, fMeadowLamp->GetKey());
    EXPECT_EQ(fLinks[1].fAvatar, player);
    fNet->SetLocalPlayerKey(voKey());
    fLinks.clear();

    // No loaded scene object of the name: one line, nothing sent.
    for (const char* line : {"Avatar.FakeLinkToObj Nothing", "Avatar.FakeLinkToObj \"\"",
                             "Avatar.FakeLinkToObj Ghost", "Avatar.FakeLinkToObj Rug"}) {
        SCOPED_TRACE(line);
        gPrinted.clear();
        EXPECT_TRUE(RunLine(line));
        EXPECT_EQ(gPrinted, (Lines{"Can't find object with that name, fake link failed: "
                                   "Can't find SceneObject"}));
    }
    EXPECT_TRUE(fLinks.empty());
    EXPECT_FALSE(RunLine("Avatar.FakeLinkToObj"));
    EXPECT_TRUE(fLinks.empty());
}

// A console file run before the client is built has no network application
// to name the player: the object is looked up, nothing is sent.
TEST_F(FakeLinkTest, BeforeTheNetworkApplicationNothingIsSent) {
    ASSERT_EQ(voNetApp::GetInstance(), nullptr);
    EXPECT_TRUE(RunLine("Avatar.FakeLinkToObj Chair"));
    EXPECT_TRUE(gPrinted.empty());
    EXPECT_TRUE(RunLine("Avatar.FakeLinkToObj Nothing"));
    EXPECT_EQ(gPrinted, (Lines{"Can't find object with that name, fake link failed: "
                               "Can't find SceneObject"}));
    EXPECT_TRUE(fLinks.empty());

    // The same line once the network application runs.
    EnterAge("Cavern");
    EXPECT_TRUE(RunLine("Avatar.FakeLinkToObj Chair"));
    ASSERT_EQ(fLinks.size(), 1u);
    EXPECT_EQ(fLinks[0].fLinkObj, fChair->GetKey());
}

TEST_F(SceneObjectsTest, PageInNodeAsksTheClientForTheRoom) {
    test::ConsoleTestClient client;
    client.fKey = fClient->GetKey();
    std::vector<std::string> asked;
    fClient->fOnReceive = [&](voMessage* msg) {
        if (auto* load = voClientMsg::ConvertNoRef(msg)) {
            std::string line = std::to_string(load->GetClientMsgFlag());
            for (const voLocation& loc : load->GetRoomLocs())
                line += " " + std::to_string(loc.GetSequenceNumber());
            line += voSynchedObject::GetSynchDisabled() ? " unsynched" : " synched";
            asked.push_back(line);
        }
    };
    voSynchedObject::PushSynchDisabled(false);
    EXPECT_TRUE(RunLine("Nav.PageInNode field"));
    // Two ages have a "Hall": the first registered page of that name.
    EXPECT_TRUE(RunLine("Nav.PageInNode Hall"));
    EXPECT_FALSE(voSynchedObject::GetSynchDisabled()) << "the state before is back";
    voSynchedObject::PopSynchDisabled();
    EXPECT_EQ(asked, (Lines{"0 " + std::to_string(Loc(5, 1).GetSequenceNumber()) + " unsynched",
                            "0 " + std::to_string(Loc(5, 2).GetSequenceNumber()) + " unsynched"}));
    EXPECT_TRUE(gPrinted.empty());

    asked.clear();
    EXPECT_TRUE(RunLine("Nav.PageInNode Nowhere"));
    EXPECT_EQ(gPrinted, (Lines{"Could not find any page named Nowhere"}));
    EXPECT_TRUE(asked.empty());
    client.fKey = voKey();
}

TEST_F(SceneObjectsTest, PageInNodeBeforeTheClientExistsPagesNothing) {
    ASSERT_EQ(vfConsoleClient::Instance(), nullptr);
    size_t received = 0;
    fClient->fOnReceive = [&](voMessage* msg) {
        received += voClientMsg::ConvertNoRef(msg) != nullptr;
    };
    EXPECT_TRUE(RunLine("Nav.PageInNode Field"));
    EXPECT_EQ(received, 0u);
    EXPECT_TRUE(gPrinted.empty());
}

} // namespace
