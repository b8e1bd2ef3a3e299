// The avatar command file: its group and commands as registered, the two
// turning settings as an armature read from a page feels them, and the
// whole command tree as the client registers it, every command file named.
#include "support/PageResMgr.h"
#include "support/UserData.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voDispatchBase.h"
#include "voMessage/voInputEventMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every command file, as the client names them.
VF_CONSOLE_USE_FILE(Game)
VF_CONSOLE_USE_FILE(Net)
VF_CONSOLE_USE_FILE(Logging)
VF_CONSOLE_USE_FILE(Graphics)
VF_CONSOLE_USE_FILE(AppCamera)
VF_CONSOLE_USE_FILE(Keyboard)
VF_CONSOLE_USE_FILE(Nav)
VF_CONSOLE_USE_FILE(MousePython)
VF_CONSOLE_USE_FILE(Avatar)
VF_CONSOLE_USE_FILE(Audio)

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

std::vector<std::string> gPrinted;
void Print(const ST::string& line) {
    gPrinted.emplace_back(line.c_str());
}
using Lines = std::vector<std::string>;

TEST(vfConsoleAvatarCmdsTest, TheGroupAndCommandsAsRegistered) {
    const vfConsoleCmdGroup* avatar =
        vfConsoleCmdGroup::GetBaseGroup()->FindSubGroupNoCase("Avatar");
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->GetFullName(), "Avatar");
    EXPECT_EQ(avatar->GetFirstSubGroup(), nullptr);
    struct Cmd {
        const char* fullName;
        const char* signature;
        const char* help;
    };
    // Head-first: the command registered last comes first.
    const Cmd expected[] = {
        {"Avatar.FakeLinkToObj", "FakeLinkToObj [string objName]",
         "Pseudo-Link the avatar to the specified object's location"},
        {"Avatar.ClickToTurn", "ClickToTurn [bool b]", "Set click-to-turn functionality."},
        {"Avatar.SetMouseTurnSensitivity", "SetMouseTurnSensitivity [float sensitivity]",
         "Set how strong the mouse affects turning."},
    };
    const vfConsoleCmd* cmd = avatar->GetFirstCommand();
    for (const Cmd& c : expected) {
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->GetFullName(), c.fullName);
        EXPECT_EQ(cmd->GetSignature(), c.signature);
        EXPECT_EQ(cmd->GetHelp(), c.help);
        cmd = cmd->GetNext();
    }
    EXPECT_EQ(cmd, nullptr);
}

// With every command file named, the tree holds what the client registers.
TEST(vfConsoleAvatarCmdsTest, EveryCommandFileTogetherGives21GroupsAnd135Commands) {
    const vfConsoleCmdGroup* base = vfConsoleCmdGroup::GetBaseGroup();
    uint32_t groups = 0;
    uint32_t commands = 0;
    std::vector<const vfConsoleCmdGroup*> pending = {base};
    while (!pending.empty()) {
        const vfConsoleCmdGroup* group = pending.back();
        pending.pop_back();
        for (const vfConsoleCmd* cmd = group->GetFirstCommand(); cmd; cmd = cmd->GetNext())
            ++commands;
        for (const vfConsoleCmdGroup* sub = group->GetFirstSubGroup(); sub; sub = sub->GetNext()) {
            ++groups;
            pending.push_back(sub);
        }
    }
    EXPECT_EQ(groups, 21u);
    EXPECT_EQ(commands, 135u);
    EXPECT_EQ(vfConsoleCmdGroup::GetRegisteredCount(), 21u + 135u);

    Lines subGroups;
    for (const vfConsoleCmdGroup* sub = base->GetFirstSubGroup(); sub; sub = sub->GetNext())
        subGroups.emplace_back(sub->GetName().c_str());
    EXPECT_EQ(subGroups,
              (Lines{"Listener", "Audio", "Avatar", "Python", "Tak", "Mouse", "Quality", "Movie",
                     "Nav", "Keyboard", "Camera", "App", "Graphics", "Net", "Game"}));
    Lines baseCommands;
    for (const vfConsoleCmd* cmd = base->GetFirstCommand(); cmd; cmd = cmd->GetNext())
        baseCommands.emplace_back(cmd->GetName().c_str());
    EXPECT_EQ(baseCommands, (Lines{"DumpLogs", "EnableLogging", "DisableLogging"}));
}

// ---- The turning settings on an armature read from a page ----

constexpr voLocation kLoc(0x1A0);

class AvatarCmdsTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        gPrinted.clear();
        fSensitivity = voArmatureMod::fMouseTurnSensitivity;
        fClickToTurn = voArmatureMod::fClickToTurn;
    }
    void TearDown() override {
        voArmatureMod::fMouseTurnSensitivity = fSensitivity;
        voArmatureMod::fClickToTurn = fClickToTurn;
        Pump();
        PageResMgrFixture::TearDown();
    }

    static void Pump() { crgResMgr::Dispatch()->MsgQueueProcess(); }
    bool Run(const std::string& line) { return fEngine.RunCommand(ST::string(line), Print); }

    // An avatar's scene object with its armature, written to a page by the
    // page writer, dropped, and read back by the resource manager.
    void LoadAvatar() {
        ASSERT_TRUE(fMgr->CreatePage(kLoc, "AvatarAge", "Body"));
        auto* so = new voSceneObject;
        auto* arm = new voArmatureMod;
        const voKey soKey = fMgr->NewKey("Player", so, kLoc); // the keys take the references
        const voKey armKey = fMgr->NewKey("PlayerArmature", arm, kLoc);
        so->AddModifier(arm);
        const std::string path = WritePageFile({soKey, armKey}, kLoc, "AvatarAge", "Body");
        fMgr->Unload(soKey);
        fMgr->Unload(armKey);
        Pump();
        ASSERT_EQ(armKey->ObjectIsLoaded(), nullptr);
        ASSERT_TRUE(fMgr->AddSinglePage(path.c_str()));

        const voKey readSO = fMgr->FindKey(voUoid(kLoc, voSceneObject::Index(), "Player"));
        const voKey readArm = fMgr->FindKey(voUoid(kLoc, voArmatureMod::Index(), "PlayerArmature"));
        ASSERT_TRUE(readSO && readArm);
        fKeys = {readSO, readArm};
        fObject = voSceneObject::ConvertNoRef(readSO->VerifyLoaded());
        Pump();
        ASSERT_NE(fObject, nullptr);
        fArm = voArmatureMod::ConvertNoRef(readArm->ObjectIsLoaded());
        ASSERT_NE(fArm, nullptr) << "the object's modifier reference reads the armature";
        // The armature adds the state glue of its own beside it.
        ASSERT_GE(fObject->GetNumModifiers(), 1u);
        ASSERT_EQ(fObject->GetModifier(0), fArm);
    }

    // A control event sent to the avatar's object, which hands it on to its
    // modifiers as the avatar's input layer has it delivered.
    void Control(int code, bool on, float pct = 0.f) {
        auto* msg = new voControlEventMsg;
        msg->SetControlCode(code);
        msg->SetControlActivated(on);
        msg->SetControlPct(pct);
        msg->Send(fObject->GetKey());
        Pump();
    }
    // What one small mouse turn of pct adds to the frame's turn.
    float MouseTurn(float pct) {
        const float before = fArm->GetMouseFrameTurnStrength();
        Control(A_CONTROL_TURN, true, pct);
        Control(A_CONTROL_TURN, false);
        return fArm->GetMouseFrameTurnStrength() - before;
    }

    vfConsoleEngine fEngine;
    voSceneObject* fObject = nullptr; // owned by its key
    voArmatureMod* fArm = nullptr;    // owned by its key
    float fSensitivity = 1.f;
    bool fClickToTurn = true;
};

TEST_F(AvatarCmdsTest, MouseTurnSensitivityIsTheTypedValueOver150) {
    ASSERT_NO_FATAL_FAILURE(LoadAvatar());
    struct Case {
        const char* value;
        float factor;
        const char* reply;
    };
    const Case cases[] = {
        {"150", 1.f, "Set mouse sensitivity to 150.000000"},
        {"300", 2.f, "Set mouse sensitivity to 300.000000"},
        {"75", 0.5f, "Set mouse sensitivity to 75.000000"},
        {"-150", -1.f, "Set mouse sensitivity to -150.000000"},
        {"0", 0.f, "Set mouse sensitivity to 0.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        gPrinted.clear();
        EXPECT_TRUE(Run(std::string("Avatar.SetMouseTurnSensitivity ") + c.value));
        EXPECT_EQ(gPrinted, (Lines{c.reply}));
        EXPECT_FLOAT_EQ(voArmatureMod::fMouseTurnSensitivity, c.factor);
        EXPECT_FLOAT_EQ(MouseTurn(0.2f), 0.2f * c.factor);
    }

    // A value that is no number changes nothing.
    gPrinted.clear();
    EXPECT_FALSE(Run("Avatar.SetMouseTurnSensitivity fast"));
    EXPECT_EQ(gPrinted, (Lines{"Invalid parameters to command",
                               "Usage: SetMouseTurnSensitivity [float sensitivity]"}));
    EXPECT_FLOAT_EQ(voArmatureMod::fMouseTurnSensitivity, 0.f);
}

TEST_F(AvatarCmdsTest, ClickToTurnDecidesWhetherAClickTurnsTheAvatar) {
    ASSERT_NO_FATAL_FAILURE(LoadAvatar());
    struct Case {
        const char* value;
        bool on;
    };
    const Case cases[] = {{"false", false}, {"1", true},  {"0", false},
                          {"true", true},   {"F", false}, {"T", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_TRUE(Run(std::string("Avatar.ClickToTurn ") + c.value));
        EXPECT_EQ(voArmatureMod::fClickToTurn, c.on);
        // With click-to-turn the click turns the avatar and is used up;
        // without it the click is an ordinary control that stays down.
        Control(B_CONTROL_TURN_TO, true);
        EXPECT_EQ(fArm->GetInputFlag(B_CONTROL_TURN_TO), !c.on);
        Control(B_CONTROL_TURN_TO, false);
        EXPECT_FALSE(fArm->GetInputFlag(B_CONTROL_TURN_TO));
    }
    EXPECT_TRUE(gPrinted.empty());
}

// The settings are process-wide: set before any avatar exists (as the init
// folder's files do), the armature read later turns by them.
TEST_F(AvatarCmdsTest, SettingsMadeBeforeTheAvatarExistsHold) {
    EXPECT_TRUE(Run("Avatar.SetMouseTurnSensitivity 450"));
    EXPECT_TRUE(Run("Avatar.ClickToTurn 0"));
    ASSERT_NO_FATAL_FAILURE(LoadAvatar());
    EXPECT_FLOAT_EQ(MouseTurn(-0.1f), -0.3f);
    Control(B_CONTROL_TURN_TO, true);
    EXPECT_TRUE(fArm->GetInputFlag(B_CONTROL_TURN_TO));
    Control(B_CONTROL_TURN_TO, false);
}

} // namespace
