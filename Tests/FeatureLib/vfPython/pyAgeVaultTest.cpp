// Python code of a packed script, attached by a script modifier on a page
// the engine wrote, calling the age vault class in an age whose nodes come
// from the loopback auth peer's vault: its age info and the devices with
// the reports of adding them.
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "support/VaultPeer.h"

#include "CoreLib/crStream.h"
#include "vnUUID/voUUID.h"
#include "voFile/voStreamSource.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Checks what Python code gets from vtAgeVault when the vault's nodes come from the peer's store.
// SetUp builds two ages there, downloads both, makes the first the current age through
// NetCommGetAge().ageVaultId, loads the xGarden description and starts the script whose instance
// the cases reach as V. Check hands its expressions to V.check and compares the text of the
// results. A test changes ages by writing ageVaultId; TearDown sets that shared value to 0 and
// points the description manager at its "SDL" directory again.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using namespace voVault;

class AgeVaultScriptTest : public test::VaultPeerFixture<test::ScriptPageFixture> {
protected:
    // The ids form two trees: 500 has the children 501 and 502, the state 504 hangs below 501 and
    // the lamp 503 below 502; 600 has only 601. The expected results name some of these ids, so a
    // changed number must be changed in the cases too.
    static constexpr uint32_t kAge = 500;
    static constexpr uint32_t kAgeInfo = 501;
    static constexpr uint32_t kDevices = 502;
    static constexpr uint32_t kLamp = 503;
    static constexpr uint32_t kBareAge = 600; // no devices folder
    static constexpr uint32_t kBareInfo = 601;
    static constexpr uint32_t kState = 504; // holds bytes that are no record
    static constexpr const char* kSDLDir = "SDL_ageVault";

    void SetUp() override {
        VaultPeerFixture::SetUp();
        // A failed ASSERT in the base class only leaves that function, so the rest of the setup
        // must be stopped here.
        if (HasFatalFailure())
            return;
        AddNode(kAge, kNodeType_VNodeMgrAge);
        AddInfo(kAgeInfo, kAge, kInstance);
        fStore.AddRef(kAge, kAgeInfo);
        AddNode(kDevices, kNodeType_Folder, kAgeDevicesFolder);
        fStore.AddRef(kAge, kDevices);
        crRef<NetVaultNode> lamp(new NetVaultNode, crStealRef);
        lamp->SetNodeId(kLamp);
        lamp->SetNodeType(kNodeType_TextNote);
        VaultTextNoteNode note(lamp.Get());
        note.SetNoteType(kNoteType_Device);
        note.SetNoteTitle("lamp");
        fStore.AddNode(*lamp);
        fStore.AddRef(kDevices, kLamp);
        crRef<NetVaultNode> state(new NetVaultNode, crStealRef);
        state->SetNodeId(kState);
        state->SetNodeType(kNodeType_SDL);
        VaultSDLNode sdl(state.Get());
        sdl.SetSDLName("xGarden");
        sdl.SetSDLData({0xde, 0xad});
        fStore.AddNode(*state);
        // The state belongs to the age info, not to the age itself. The bare age's info gets none,
        // which is why getAgeSDL gives None there.
        fStore.AddRef(kAgeInfo, kState);
        AddNode(kBareAge, kNodeType_VNodeMgrAge);
        AddInfo(kBareInfo, kBareAge, voUUID("99999999-0000-0000-0000-000000000009"));
        fStore.AddRef(kBareAge, kBareInfo);
        // The downloads come after both trees are complete in the store, since they are what gives
        // the client its copy.
        Download(kAge);
        Download(kBareAge);
        NetCommGetAge().ageVaultId = kAge;

        voSDLMgr* mgr = voSDLMgr::GetInstance();
        // Old descriptions are dropped and the directory is changed before Init, which then finds
        // the xGarden file inserted below from memory.
        mgr->DeInit();
        mgr->SetSDLDir(kSDLDir);
        const char* descs =
            "STATEDESC xGarden\n{\n    VERSION 1\n    VAR INT blooms[1] DEFAULT=4\n}\n";
        auto stream = std::make_unique<crRAMStream>();
        stream->Write(static_cast<uint32_t>(std::char_traits<char>::length(descs)), descs);
        stream->Rewind();
        voStreamSource::GetInstance()->InsertFile(voFileName::Join(kSDLDir, "xGarden.sdl"),
                                                  std::move(stream));
        mgr->Init();
        ASSERT_NE(mgr->FindDescriptor("xGarden", voSDL::kLatestVersion), nullptr);

        const voKey object = AddSceneObject("Age_01");
        AddScriptMod("cPyAge_01", "xVaultCases", {}, {object});
        WritePages();
        ASSERT_NE(LoadObject("Age_01"), nullptr);
        // The module is named after the object and the modifier without their underscores: Age_01
        // and cPyAge_01 give Age01cPyAge01.
        ASSERT_EQ(test::ExecScript("import sys\nV = sys.modules['Age01cPyAge01'].glue_inst\n"
                                   "import xRecord\n"),
                  "");
    }
    void TearDown() override {
        NetCommGetAge().ageVaultId = 0;
        // Python must let go of the script instance before the base class takes the page down.
        // EXPECT lets the cleanup below run even when this fails.
        EXPECT_EQ(test::ExecScript("V = None\nxRecord.events.clear()\n"), "");
        VaultPeerFixture::TearDown();
        voSDLMgr* mgr = voSDLMgr::GetInstance();
        mgr->DeInit();
        mgr->SetSDLDir("SDL");
    }

    void AddInfo(uint32_t id, uint32_t age, const voUUID& instance) {
        crRef<NetVaultNode> info(new NetVaultNode, crStealRef);
        info->SetNodeId(id);
        info->SetNodeType(kNodeType_AgeInfo);
        info->SetString64(2, "Garden");
        info->SetUuid(1, instance);
        info->SetCreatorId(age);
        fStore.AddNode(*info);
    }
    static void Check(const std::vector<test::ScriptCase>& cases) {
        std::vector<test::ScriptCase> checked;
        // The expression goes into a single-quoted Python string, so its own quotes, as in
        // hasDevice('lamp'), must be escaped.
        for (const test::ScriptCase& c : cases)
            checked.push_back({"V.check('" + test::PyQuoted(c.fExpression) + "')", c.fResult});
        test::CheckScript(checked);
    }
    // The devices below the folder in the peer's store, by title.
    std::vector<std::string> StoredDevices() const {
        std::vector<std::string> names;
        for (const NetVaultNodeRef& ref : fStore.Refs()) {
            if (ref.parentId != kDevices)
                continue;
            if (crRef<NetVaultNode> node = fStore.Node(ref.childId))
                names.push_back(VaultTextNoteNode(node.Get()).GetNoteTitle().c_str());
        }
        return names;
    }

    inline static const voUUID kInstance{"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"};
};

TEST_F(AgeVaultScriptTest, InTheAgeItsInfoAndDevicesAreFound) {
    Check({
        {"vtAgeVault().getAgeInfo().getID()", "501"},
        {"vtAgeVault().getAgeGuid()", "'0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0'"},
        {"vtAgeVault().getAgeDevicesFolder().getID()", "502"},
        {"(vtAgeVault().hasDevice('lamp'), vtAgeVault().hasDevice('stove'))", "(True, False)"},
        {"type(vtAgeVault().getDevice('lamp')).__name__", "'vtVaultTextNoteNode'"},
        {"vtAgeVault().getSubAgesFolder()", "None"},
    });
}

// A stored record that does not read gives way to the description's
// defaults.
TEST_F(AgeVaultScriptTest, AnUnreadableStateGivesTheDefaultRecord) {
    Check({
        {"vtAgeVault().getAgeSDL().getName()", "'xGarden'"},
        {"vtAgeVault().getAgeSDL().findVar('blooms').getInt(0)", "4"},
    });
    voStateDataRecord rec;
    // Reading the node directly gives a record too: the call succeeds although the stored bytes
    // are unusable.
    EXPECT_TRUE(VaultSDLNode(VaultGetNode(kState).Get()).GetStateDataRecord(&rec, 0));
    NetCommGetAge().ageVaultId = kBareAge;
    Check({{"vtAgeVault().getAgeSDL()", "None"}});
}

// The tuples are evaluated left to right, so the copy of the event list shows what had been
// reported by the time addDevice returned.
TEST_F(AgeVaultScriptTest, AddingADeviceReportsThroughTheCallbackObject) {
    // A device that exists: both reports come before the call returns.
    Check({{"(vtAgeVault().addDevice('lamp', Reporter(), 3), list(xRecord.events))",
            "(None, [('started', 3), ('complete', 3, 503, None, 0)])"}});
    ASSERT_EQ(test::ExecScript("xRecord.events.clear()\n"), "");

    // An age without a devices folder: the operation fails at once.
    NetCommGetAge().ageVaultId = kBareAge;
    // The failure is reported through the same two calls, with node id 0 and a nonzero result.
    Check({{"(vtAgeVault().addDevice('lamp', Reporter(), 4), list(xRecord.events))",
            "(None, [('started', 4), ('complete', 4, 0, None, 18)])"}});
    ASSERT_EQ(test::ExecScript("xRecord.events.clear()\n"), "");
    NetCommGetAge().ageVaultId = kAge;

    // Without a callback object the device is still made and linked.
    Check({{"vtAgeVault().addDevice('stove')", "None"}});
    // The node is made and linked through the server, so the store has the second device only
    // after some pumping.
    ASSERT_TRUE(PumpUntil([&] { return StoredDevices().size() == 2; }));
    // The new note's title reaches the server with the next background
    // save; the client's copy has it at once.
    EXPECT_EQ(StoredDevices().at(0), "lamp");
    ASSERT_TRUE(PumpUntil(
        [] { return test::EvalScript("V.check(\"vtAgeVault().hasDevice('stove')\")") == "True"; }));
    Check({{"list(xRecord.events)", "[]"}});
}

} // namespace
