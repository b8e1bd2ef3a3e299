// Python code of a packed script, attached by a script modifier on a page
// the engine wrote, calling the age vault class in an age whose nodes come
// from the loopback auth peer's vault: its age info and the devices with
// the reports of adding them.
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "support/VaultPeer.h"

#include "vnUUID/voUUID.h"
#include "voNetClientComm/voNetClientComm.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using namespace voVault;

class AgeVaultScriptTest : public test::VaultPeerFixture<test::ScriptPageFixture> {
protected:
    static constexpr uint32_t kAge = 500;
    static constexpr uint32_t kAgeInfo = 501;
    static constexpr uint32_t kDevices = 502;
    static constexpr uint32_t kLamp = 503;
    static constexpr uint32_t kBareAge = 600; // no devices folder
    static constexpr uint32_t kBareInfo = 601;

    void SetUp() override {
        VaultPeerFixture::SetUp();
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
        AddNode(kBareAge, kNodeType_VNodeMgrAge);
        AddInfo(kBareInfo, kBareAge, voUUID("99999999-0000-0000-0000-000000000009"));
        fStore.AddRef(kBareAge, kBareInfo);
        Download(kAge);
        Download(kBareAge);
        NetCommGetAge().ageVaultId = kAge;

        const voKey object = AddSceneObject("Age_01");
        AddScriptMod("cPyAge_01", "xVaultCases", {}, {object});
        WritePages();
        ASSERT_NE(LoadObject("Age_01"), nullptr);
        ASSERT_EQ(test::ExecScript("import sys\nV = sys.modules['Age01cPyAge01'].glue_inst\n"
                                   "import xRecord\n"),
                  "");
    }
    void TearDown() override {
        NetCommGetAge().ageVaultId = 0;
        EXPECT_EQ(test::ExecScript("V = None\nxRecord.events.clear()\n"), "");
        VaultPeerFixture::TearDown();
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
        // There is no state node below the age info.
        {"vtAgeVault().getAgeSDL()", "None"},
    });
}

TEST_F(AgeVaultScriptTest, AddingADeviceReportsThroughTheCallbackObject) {
    // A device that exists: both reports come before the call returns.
    Check({{"(vtAgeVault().addDevice('lamp', Reporter(), 3), list(xRecord.events))",
            "(None, [('started', 3), ('complete', 3, 503, None, 0)])"}});
    ASSERT_EQ(test::ExecScript("xRecord.events.clear()\n"), "");

    // An age without a devices folder: the operation fails at once.
    NetCommGetAge().ageVaultId = kBareAge;
    Check({{"(vtAgeVault().addDevice('lamp', Reporter(), 4), list(xRecord.events))",
            "(None, [('started', 4), ('complete', 4, 0, None, 18)])"}});
    ASSERT_EQ(test::ExecScript("xRecord.events.clear()\n"), "");
    NetCommGetAge().ageVaultId = kAge;

    // Without a callback object the device is still made and linked.
    Check({{"vtAgeVault().addDevice('stove')", "None"}});
    ASSERT_TRUE(PumpUntil([&] { return StoredDevices().size() == 2; }));
    // The new note's title reaches the server with the next background
    // save; the client's copy has it at once.
    EXPECT_EQ(StoredDevices().at(0), "lamp");
    ASSERT_TRUE(PumpUntil(
        [] { return test::EvalScript("V.check(\"vtAgeVault().hasDevice('stove')\")") == "True"; }));
    Check({{"list(xRecord.events)", "[]"}});
}

} // namespace
