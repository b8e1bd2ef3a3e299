// Python code of a packed script, attached by a script modifier on a page
// the engine wrote, calling the vault node classes against the loopback
// auth peer's vault: creating and linking nodes and the reports of those
// operations, links and their savers, player lists, player-info nodes and
// the vault constant classes (the texts scripts see: pyVaultNodeTextsTest).
#include "vfPython/pyVaultNode.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "support/VaultPeer.h"
#include "vfPython/pyVaultAgeInfoNode.h"
#include "vfPython/pyVaultAgeLinkNode.h"
#include "vfPython/pyVaultFolderNode.h"
#include "vfPython/pyVaultMarkerGameNode.h"
#include "vfPython/pyVaultPlayerInfoNode.h"
#include "vfPython/pyVaultTextNoteNode.h"

#include "voNetCommon/voNetCommRecords.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// The initializer runs while static objects are constructed, so the temporary user data is in
// place before a test body starts. Nothing reads the pointer, hence the attribute that keeps the
// compiler quiet about it.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using namespace voVault;

// One row of a table for Check: Python source and the exact text it must give. An expected
// exception is written as its type and message, such as "TypeError: setLocked expects a boolean",
// so results and errors share one table.
struct Case {
    std::string fExpression;
    std::string fResult;
};

// Each test starts from the same small vault: player 100 with an own card, a folder with four
// children whose links differ in their owner, and an owners list with one member. Python reaches
// it through two names in "__main__": V, the instance of the page's script, and root, the folder.
// Tests compare three views of an operation: the events the script recorded, the client's node
// table and the peer's store.
class VaultNodeScriptTest : public test::VaultPeerFixture<test::ScriptPageFixture> {
protected:
    // The ids are fixed because the expected texts spell them out: "(200, 201)" in an event is the
    // link from kRoot to kChild. Changing a value here means changing those strings too.
    static constexpr uint32_t kPlayer = 100;
    static constexpr uint32_t kPlayerInfo = 101;
    static constexpr uint32_t kRoot = 200;      // a folder of the player
    static constexpr uint32_t kChild = 201;     // below it, linked by the player
    static constexpr uint32_t kOwnerless = 202; // below it, linked by nobody
    static constexpr uint32_t kByOther = 203;   // below it, linked by player 600
    static constexpr uint32_t kByGhost = 204;   // below it, linked by player 700, unknown
    static constexpr uint32_t kOwners = 300;    // an age's owners list
    static constexpr uint32_t kMemberInfo = 301;
    static constexpr uint32_t kOtherInfo = 601; // player 600's card: only in the store
    static constexpr uint32_t kLoose = 900;     // only in the store

    // The order matters: the player must be active and the store filled before the download, the
    // message counts are taken only after the download's own traffic, and the page is loaded last
    // so that the script finds a complete vault.
    void SetUp() override {
        VaultPeerFixture::SetUp();
        // A failed ASSERT in the base set-up returns only from that function, so without this
        // check the code below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // Makes player 100 the active player. Links that the tests create are then expected to
        // carry 100 as their owner, both in getSaverID and in the store.
        NetCommSetPlayerList({{kPlayer, "Ann", "female", 1}});
        NetCommSetActivePlayerRecord(kPlayer);

        AddNode(kPlayer, kNodeType_VNodeMgrPlayer);
        AddPlayerInfo(kPlayerInfo, kPlayer);
        fStore.AddRef(kPlayer, kPlayerInfo);
        AddNode(kRoot, kNodeType_Folder, kInboxFolder);
        fStore.AddRef(kPlayer, kRoot);
        AddNode(kChild, kNodeType_Folder);
        // The third argument is the link's owner. The four links below kRoot cover the cases of
        // getSaver: a player whose card is held (100), no owner (0), a player whose card must be
        // fetched (600) and a player the server has no card for (700).
        fStore.AddRef(kRoot, kChild, kPlayer);
        AddNode(kOwnerless, kNodeType_TextNote);
        fStore.AddRef(kRoot, kOwnerless, 0);
        AddNode(kByOther, kNodeType_TextNote);
        fStore.AddRef(kRoot, kByOther, 600);
        AddNode(kByGhost, kNodeType_TextNote);
        fStore.AddRef(kRoot, kByGhost, 700);
        AddNode(kOwners, kNodeType_PlayerInfoList, kAgeOwnersFolder);
        fStore.AddRef(kPlayer, kOwners);
        AddPlayerInfo(kMemberInfo, 500);
        fStore.AddRef(kOwners, kMemberInfo);
        // No link leads to this card or to kLoose, so downloading the player's tree does not bring
        // them in. The card arrives only through the search for a link's owner, kLoose only when a
        // test links it by id.
        AddPlayerInfo(kOtherInfo, 600);
        AddNode(kLoose, kNodeType_Folder);
        Download(kPlayer);
        // The download also looks up the cards of the links' owners it
        // lacks (players 100, 600 and 700); once they are in, player 600's
        // card leaves the table again, so that the client lacks it.
        ASSERT_TRUE(PumpForMessages(test::kCli2Auth_VaultNodeFind, 3));
        // The card has to be complete before it is removed. If its data were still on the way, the
        // removal would come too early, and the tests that count the search for player 600 would
        // not start from a client that lacks the card.
        ASSERT_TRUE(PumpUntil([] { return IsFull(kOtherInfo); }));
        VaultRemoveNode(kOtherInfo);
        // Takes the baseline for Sent. The set-up alone causes three VaultNodeFind messages; with
        // them counted here, a test that expects one search can simply compare with 1.
        for (const auto& message : fPeer.Messages())
            ++fBefore[message.msg.id];

        // The object and its script modifier have to be added before WritePages, and the pages
        // written before LoadObject can read them. Loading the object brings the script's module
        // into sys.modules, where the next step looks it up.
        const voKey object = AddSceneObject("Vault_01");
        AddScriptMod("cPyVault_01", "xVaultCases", {}, {object});
        WritePages();
        ASSERT_NE(LoadObject("Vault_01"), nullptr);
        // V is the script's instance, through which the tests call its helper methods. The import
        // makes xRecord, whose events list holds the recorded reports, reachable from "__main__"
        // for Events and ClearEvents.
        ASSERT_EQ(test::ExecScript("import sys\nV = sys.modules['Vault01cPyVault01'].glue_inst\n"
                                   "import xRecord\n"),
                  "");
        BindNode("root", kRoot);
    }
    // The Python names are cleared before the base class takes the vault down, because each
    // wrapper may hold a node handle that would otherwise outlive the test. Assigning None also
    // works for names that this test never bound. EXPECT rather than ASSERT lets the rest of the
    // teardown run after a failure.
    void TearDown() override {
        EXPECT_EQ(test::ExecScript("V = root = ref = child = players = info = node = None\n"
                                   "bareInfo = bareLink = None\n"),
                  "");
        VaultPeerFixture::TearDown();
        NetCommSetPlayerList({});
    }

    // Builds a card with the player's id in the first 32-bit unsigned field, which playerGetID
    // reads back: getPlayer(600).playerGetID() gives 600 for kOtherInfo. The node id and the
    // player id are different numbers, 601 and 600 in that case.
    void AddPlayerInfo(uint32_t id, uint32_t playerId) {
        // crStealRef adopts the reference that a new object starts with. A handle that added its
        // own would leave the count one too high, and the node would never be freed.
        crRef<NetVaultNode> info(new NetVaultNode, crStealRef);
        info->SetNodeId(id);
        info->SetNodeType(kNodeType_PlayerInfo);
        info->SetUInt32(1, playerId);
        fStore.AddNode(*info);
    }

    // Names in "__main__" for the script's arguments: a plain vtVaultNode
    // or a typed object of a node the client holds.
    static void Bind(const char* name, PyObject* obj) {
        // Takes over the caller's reference to the object. The ASSERT leaves only this helper, not
        // the calling test; the failure is still recorded.
        ASSERT_NE(obj, nullptr);
        // The dictionary adds a reference of its own, so the one received from New is released
        // afterwards and the name becomes the owner. Rebinding the name or setting it to None then
        // drops the object. The module and its dictionary are borrowed and must not be released.
        PyDict_SetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), name, obj);
        Py_DECREF(obj);
    }
    // The result is a plain vtVaultNode whatever the node's type is, which the upcast cases need.
    // Where a test wants a typed object, it calls Bind with the New of that class instead. The
    // node must already be in the client's table.
    static void BindNode(const char* name, uint32_t id) {
        crRef<RelVaultNode> node = VaultGetNode(id);
        ASSERT_TRUE(node) << id;
        Bind(name, pyVaultNode::New(node));
    }

    // The messages of that id the peer got since the set-up.
    size_t Sent(uint16_t id) const { return Count(id) - fBefore[id]; }
    // Waits for at least the given number, so a larger one passes too. Tests that need an exact
    // number pump a little longer and then compare Sent itself.
    bool PumpForSent(uint16_t id, size_t count = 1) const {
        return PumpUntil([&] { return Sent(id) >= count; });
    }

    static std::string Eval(const std::string& expression) { return test::EvalScript(expression); }
    // An expression evaluated by the packed script, with the engine
    // modules' names.
    static void Check(std::initializer_list<Case> cases) {
        // V.check answers with the repr of the result, so a string comes back in its quotes ('X')
        // and an empty one is visible as ''. An exception comes back as text instead of ending the
        // call. EXPECT goes on to the next row; rows run in order, and later ones may rely on
        // state that earlier ones set.
        for (const Case& c : cases)
            EXPECT_EQ(Eval("V.check(" + Quote(c.fExpression) + ")"), c.fResult) << c.fExpression;
    }
    // The expressions contain quotes themselves, as in hasSpawnPoint('x'), so they are escaped
    // before they become a Python string literal inside another expression.
    static std::string Quote(const std::string& text) { return "'" + test::PyQuoted(text) + "'"; }
    static std::string Events() { return Eval("repr(xRecord.events)"); }
    static void ClearEvents() { ASSERT_EQ(test::ExecScript("xRecord.events.clear()\n"), ""); }

    // Looks at the server's side, where a new link shows up only after its message has arrived;
    // callers therefore pump until this is true. The owner must match as well, so a link recorded
    // for the wrong player does not count.
    bool StoreHasRef(uint32_t parent, uint32_t child, uint32_t owner) const {
        for (const NetVaultNodeRef& ref : fStore.Refs())
            if (ref.parentId == parent && ref.childId == child && ref.ownerId == owner)
                return true;
        return false;
    }
    // Looks at the client's side, which changes as soon as the local operation is done. Depth 1
    // accepts direct children only: a grandchild does not count as linked. A parent missing from
    // the table gives false.
    static bool Linked(uint32_t parent, uint32_t child) {
        crRef<RelVaultNode> node = VaultGetNode(parent);
        return node && node->IsParentOf(child, 1);
    }

    mutable std::map<uint16_t, size_t> fBefore;
};

TEST_F(VaultNodeScriptTest, AddNodeCreatesTheNewFolderAndReportsBeforeItReturns) {
    // The context -1 returns in the reports as 4294967295, which is 2^32 - 1: it is carried as an
    // unsigned 32-bit number.
    ASSERT_EQ(test::ExecScript("ref = V.addFolder(root, -1)\n"), "");
    const std::string idText = Eval("V.folder.getID()");
    // The server chooses the id, so the test reads it from the script and builds the expected
    // event text around it. The ASSERT that follows keeps an id of 0 from leading to a null node
    // further down.
    const uint32_t id = static_cast<uint32_t>(std::stoul(idText));
    ASSERT_NE(id, 0u) << "the argument shows the server's node";

    // Both nodes are held once the creation is in: the link is made at
    // once, and the report comes inside the call, with the returned object.
    EXPECT_EQ(Events(), "[('started', 4294967295), ('complete', 4294967295, " + idText +
                            ", (200, " + idText + "), 0), ('returned',)]");
    // "is" demands the same Python object, not just an equal one: the reference given to the
    // report is the very one that the call returns.
    EXPECT_EQ(Eval("(V.reporter.args[1] is ref, ref.getChildID(), ref.getParentID())"),
              "(True, " + idText + ", 200)");
    EXPECT_EQ(Eval("(ref.getChild() == V.folder, V.folder.getFolderName())"), "(True, 'Letters')");
    EXPECT_TRUE(Linked(kRoot, id));
    EXPECT_EQ(Eval("ref.getSaverID()"), "100") << "the active player made the link";

    crRef<NetVaultNode> stored = fStore.Node(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetNodeType(), kNodeType_Folder);
    EXPECT_EQ(stored->GetString64(1), "Letters");
    // The client's link exists at once, but the message that adds it to the store may still be
    // travelling, so this side has to be waited for.
    ASSERT_TRUE(PumpUntil([&] { return StoreHasRef(kRoot, id, kPlayer); }));
}

TEST_F(VaultNodeScriptTest, ARefusedCreationLinksNothingAndReportsItsError) {
    // The refusal stays in force for the rest of the test, so the creation that sendTo attempts
    // further down fails as well. Its result is the 15 that ends both "complete" events.
    fStore.FailRequests(test::kCli2Auth_VaultNodeCreate, kNetErrInvalidParameter);
    const size_t nodes = fStore.NodeCount();
    EXPECT_EQ(Eval("repr(V.addFolder(root, 5))"), "None");
    EXPECT_EQ(Events(), "[('started', 5), ('complete', 5, 0, None, 15), ('returned',)]");
    EXPECT_EQ(Eval("V.folder.getID()"), "0");
    // Sent counts only what has reached the peer. A check for zero straight after the call could
    // pass with a message still under way, so the test gives it time to arrive first. The other
    // short pumps before such counts do the same.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Sent(test::kCli2Auth_VaultNodeAdd), 0u) << "no link to id 0";
    EXPECT_EQ(fStore.NodeCount(), nodes);

    // sendTo does not send a node the server could not create either.
    ClearEvents();
    // V.folder still has id 0 after the refused creation, so sending it has to create it first.
    // The report ends with that error, and no send message follows.
    EXPECT_EQ(test::ExecScript("n = V.send(V.folder, 600)\n"), "");
    EXPECT_EQ(Events(), "[('started', 4), ('complete', 4, 0, None, 15)]");
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Sent(test::kCli2Auth_VaultSendNode), 0u);
}

// An empty list gives false instead of touching a last element that does not exist, so the caller
// sees an ordinary failed expectation.
static bool LastTracebackHas(const std::string& text) {
    const auto& tracebacks = test::ReportedTracebacks();
    return !tracebacks.empty() &&
           std::string(tracebacks.back().c_str()).find(text) != std::string::npos;
}

// The third argument of addFolder names the report method that raises. The exception must not
// reach the script that called addFolder: ExecScript returns no error, and the traceback is
// reported exactly once for each raise.
TEST_F(VaultNodeScriptTest, ExceptionsOfTheReportMethodsArePrintedAndCleared) {
    const size_t before = test::ReportedTracebacks().size();
    EXPECT_EQ(test::ExecScript("ref = V.addFolder(root, 0, 'started')\n"), "");
    ASSERT_EQ(test::ReportedTracebacks().size(), before + 1);
    EXPECT_TRUE(LastTracebackHas("ValueError: started failed"));
    // Although "started" raised, the second-last event is the "complete" of the same operation and
    // the call still returned a reference. A raising callback therefore neither cancels the
    // creation nor suppresses the later report.
    EXPECT_EQ(Eval("(ref is not None, xRecord.events[-2][0], xRecord.events[-1])"),
              "(True, 'complete', ('returned',))")
        << "the operation goes on";

    EXPECT_EQ(test::ExecScript("ref = V.addFolder(root, 0, 'complete')\n"), "");
    ASSERT_EQ(test::ReportedTracebacks().size(), before + 2);
    EXPECT_TRUE(LastTracebackHas("ValueError: complete failed"));
    // An exception left set in the interpreter would appear to come from the next, unrelated
    // Python call. Both the flag itself and a harmless evaluation are checked.
    EXPECT_FALSE(PyErr_Occurred());
    EXPECT_EQ(Eval("1 + 1"), "2") << "nothing pending for the next call";
}

TEST_F(VaultNodeScriptTest, LinkingByIdReportsWhatTheClientHolds) {
    // Id 0 names no node, so the call reports error 1 within itself, with the context 9 passed
    // through, and sends nothing.
    EXPECT_EQ(Eval("repr(V.link(root, 0, 9))"), "None");
    EXPECT_EQ(Events(), "[('started', 9), ('complete', 9, 0, None, 1)]");
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Sent(test::kCli2Auth_VaultNodeAdd), 0u);

    // A node the client does not hold: the link waits for its fetch, and
    // the report shows no node and no reference.
    ClearEvents();
    EXPECT_EQ(Eval("repr(V.link(root, 900, 7))"), "None");
    // Only "started" is there when the call returns. The "complete" event needs the fetched node
    // and so appears only while the test pumps messages.
    EXPECT_EQ(Events(), "[('started', 7)]");
    ASSERT_TRUE(PumpUntil([] { return Events().find("complete") != std::string::npos; }));
    EXPECT_EQ(Events(), "[('started', 7), ('complete', 7, 0, None, 0)]");
    EXPECT_TRUE(Linked(kRoot, kLoose));
    EXPECT_TRUE(IsFull(kLoose));

    // A held node: the report shows it and the link.
    ClearEvents();
    // Without a context argument the report carries 0. Node 301 is already a child of the owners
    // list; a node may have several parents, so this adds a second link.
    EXPECT_EQ(Eval("repr(V.link(root, 301))"), "None");
    ASSERT_TRUE(PumpUntil([] { return Events().find("complete") != std::string::npos; }));
    EXPECT_EQ(Events(), "[('started', 0), ('complete', 0, 301, (200, 301), 0)]");
}

TEST_F(VaultNodeScriptTest, RemoveNodeReturnsTrueAndTheRefusalComesInTheReport) {
    fStore.FailRequests(test::kCli2Auth_VaultNodeRemove, kNetErrVaultNodeNotFound);
    BindNode("child", kChild);
    // True only says that the removal was begun. The server's refusal comes later as the 18 in the
    // "complete" event, which still names the node and the link although the client has unlinked
    // them.
    EXPECT_EQ(Eval("V.remove(root, child)"), "True");
    EXPECT_FALSE(Linked(kRoot, kChild)) << "unlinked locally at once";
    EXPECT_EQ(Events(), "[('started', 0)]");
    ASSERT_TRUE(PumpUntil([] { return Events().find("complete") != std::string::npos; }));
    EXPECT_EQ(Events(), "[('started', 0), ('complete', 0, 201, (200, 201), 18)]");
    // The removal is the last change that the recorder saw, so the refusal does not put the link
    // back on the client.
    EXPECT_EQ(fRecorder.fEvents.back(), "remove 200 201");
}

TEST_F(VaultNodeScriptTest, SavingCreatingAndSending) {
    // Unchanged: nothing to send, so nothing to wait for.
    BindNode("child", kChild);
    ASSERT_EQ(test::ExecScript("child.forceSave()\n"), "");
    EXPECT_EQ(Sent(test::kCli2Auth_VaultNodeSave), 0u);

    // Changed: sent, and the call returns with the server's answer in.
    ASSERT_EQ(test::ExecScript("V.rename(child.upcastToFolderNode(), 'Mail')\n"), "");
    EXPECT_EQ(fStore.Node(kChild)->GetString64(1), "Mail");

    // The type and creator of a node with an id stay; its id is stored.
    EXPECT_EQ(Eval("V.retype(child)"), "(22, 0)");
    Check({{"(lambda n: (V.retype(n), n.getID()))(vtVaultFolderNode())", "((34, 77), 0)"}});

    // save creates a local node; the report shows the server's node.
    ClearEvents();
    // A node made in Python has id 0 until it is saved, which is how save knows that it must
    // create it. The reference in the report is None because saving links the node to nothing.
    ASSERT_EQ(test::ExecScript("node = sys.modules['Vosmar'].vtVaultTextNoteNode()\n"
                               "V.save(node)\n"),
              "");
    const std::string id = Eval("node.getID()");
    EXPECT_NE(id, "0");
    EXPECT_EQ(Events(), "[('started', 3), ('complete', 3, " + id + ", None, 0)]");
    EXPECT_EQ(fStore.Node(static_cast<uint32_t>(std::stoul(id)))->GetNodeType(),
              kNodeType_TextNote);

    // saveAll saves as save does: a local node is created, and the report
    // shows the server's node.
    ClearEvents();
    ASSERT_EQ(test::ExecScript("allNode = sys.modules['Vosmar'].vtVaultTextNoteNode()\n"
                               "allNode.saveAll(sys.modules['Vault01cPyVault01'].Reporter(), 6)\n"),
              "");
    const std::string allId = Eval("allNode.getID()");
    ASSERT_NE(allId, "0");
    EXPECT_EQ(Events(), "[('started', 6), ('complete', 6, " + allId + ", None, 0)]");
    EXPECT_EQ(fStore.Node(static_cast<uint32_t>(std::stoul(allId)))->GetNodeType(),
              kNodeType_TextNote);
    // This name is not among those that TearDown clears, so the test drops it here, before the
    // vault goes away.
    ASSERT_EQ(test::ExecScript("allNode = None\n"), "");

    // sendTo of a held node goes to the server.
    ClearEvents();
    ASSERT_EQ(test::ExecScript("V.send(node, 600)\n"), "");
    // The report is complete when the call returns, with result 0 and no node. It does not wait
    // for the peer, whose receipt of the message is pumped for separately.
    EXPECT_EQ(Events(), "[('started', 4), ('complete', 4, 0, None, 0)]");
    ASSERT_TRUE(PumpForSent(test::kCli2Auth_VaultSendNode));
}

TEST_F(VaultNodeScriptTest, NodeReferencesAndTheirSavers) {
    ASSERT_EQ(test::ExecScript("ref = V.childRef(root, 201)\n"), "");
    EXPECT_EQ(Eval("(ref.getParentID(), ref.getChildID(), root.getID())"), "(200, 201, 200)");
    EXPECT_EQ(Eval("repr(V.childRef(root, 999))"), "None");
    // Each getChild call makes a new wrapper, so two results are equal but not identical. Scripts
    // have to compare nodes with ==, not with "is".
    EXPECT_EQ(Eval("(ref.getChild() == ref.getChild(), ref.getChild() is ref.getChild())"),
              "(True, False)");
    EXPECT_EQ(Eval("(ref.beenSeen(), ref.setSeen(), type(ref.getParent()).__name__)"),
              "(0, None, 'vtVaultNode')");
    EXPECT_EQ(Eval("(ref.getSaverID(), V.saver(ref))"), "(100, ('vtVaultPlayerInfoNode', 100))");

    // Owner 0: no saver, and nothing asked.
    EXPECT_EQ(Eval("repr(V.saver(V.childRef(root, 202)))"), "None");
    EXPECT_EQ(Sent(test::kCli2Auth_VaultNodeFind), 0u);
    // An owner whose card the client lacks: the server is asked, inside
    // the call.
    EXPECT_EQ(Eval("V.saver(V.childRef(root, 203))"), "('vtVaultPlayerInfoNode', 600)");
    EXPECT_EQ(Sent(test::kCli2Auth_VaultNodeFind), 1u);
    EXPECT_TRUE(IsFull(kOtherInfo));
    // The server has no card for player 700, so the saver is None, but only after a second search.
    // That differs from owner 0, where no question is asked.
    EXPECT_EQ(Eval("repr(V.saver(V.childRef(root, 204)))"), "None");
    EXPECT_EQ(Sent(test::kCli2Auth_VaultNodeFind), 2u);

    // A child the table no longer holds: the link exists, its saver is
    // not known here.
    VaultRemoveNode(kChild);
    EXPECT_EQ(Eval("(ref.getSaverID(), V.saver(ref))"), "(0, None)");
    EXPECT_TRUE(StoreHasRef(kRoot, kChild, kPlayer));
}

TEST_F(VaultNodeScriptTest, PlayerListsAndPlayerCards) {
    // New takes over the handle it is given, so list must not be used after this call. Later tests
    // that need the node afterwards pass a copy.
    crRef<RelVaultNode> list = VaultGetNode(kOwners);
    Bind("players", pyVaultPlayerInfoListNode::New(list));
    EXPECT_EQ(Eval("(players.getFolderType(), type(players).__name__)"),
              "(19, 'vtVaultPlayerInfoListNode')");

    // A member already: nothing is sent.
    EXPECT_EQ(Eval("V.addMember(players, 500)"), "True");
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Sent(test::kCli2Auth_VaultNodeAdd) + Sent(test::kCli2Auth_VaultNodeFind), 0u);

    // A player whose card the client lacks: linked after the search answer.
    EXPECT_EQ(Eval("V.addMember(players, 600)"), "False");
    ASSERT_TRUE(PumpUntil([] { return Linked(kOwners, kOtherInfo) && IsFull(kOtherInfo); }));
    ASSERT_TRUE(PumpUntil([&] { return StoreHasRef(kOwners, kOtherInfo, kPlayer); }));
    EXPECT_EQ(Eval("(players.hasPlayer(600), players.getPlayer(600).playerGetID())"),
              "(True, 600)");
    // One the server does not know: nothing changes.
    EXPECT_EQ(Eval("V.addMember(players, 800)"), "False");
    // The second search is the one for player 800. After it the number of adds is still 1, the
    // link of player 600, so an unanswered name leaves the list alone.
    ASSERT_TRUE(PumpForSent(test::kCli2Auth_VaultNodeFind, 2));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Sent(test::kCli2Auth_VaultNodeAdd), 1u);

    // Player 999 is no member, so the second call does nothing: one removal message in all, for
    // player 600.
    ASSERT_EQ(test::ExecScript("players.removePlayer(600)\nplayers.removePlayer(999)\n"), "");
    EXPECT_FALSE(Linked(kOwners, kOtherInfo));
    EXPECT_EQ(Eval("(players.hasPlayer(600), repr(players.getPlayer(600)))"), "(False, 'None')");
    ASSERT_TRUE(PumpForSent(test::kCli2Auth_VaultNodeRemove));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(Sent(test::kCli2Auth_VaultNodeRemove), 1u);

    // A player card: the online state is stored as 1.
    crRef<RelVaultNode> card = VaultGetNode(kPlayerInfo);
    crRef<RelVaultNode> shown = card; // New takes over the handle it is given
    Bind("info", pyVaultPlayerInfoNode::New(shown));
    EXPECT_EQ(Eval("V.goOnline(info)"), "True");
    EXPECT_EQ(card->GetInt32(1), 1);
    // The dirty flag marks the field for the next save. A value set without it would stay on the
    // client.
    EXPECT_NE(card->GetDirtyFlags() & NetVaultNode::kInt32_1, 0u);
}

TEST_F(VaultNodeScriptTest, ComparisonConversionsAndConstruction) {
    // Node 300 is a player info list bound as a plain vtVaultNode. It converts to its own class
    // and to the folder class, but an upcast to an age info list gives None. The converted objects
    // share one node: a name set through the folder object is read back through the list object.
    BindNode("node", kOwners);
    // c.__new__(c) makes an object without running __init__. This is how the rows get instances of
    // vtVaultNode and vtVaultNodeRef, whose normal construction raises RuntimeError, and it shows
    // that the node type is set even when __init__ is skipped. In (setter, getter, ...)[1:] the
    // slice drops the setter's None, since an expression has no room for separate statements.
    Check({
        {"vtVaultFolderNode() == vtVaultFolderNode()", "True"},
        {"vtVaultFolderNode() != vtVaultFolderNode()", "False"},
        {"(vtVaultFolderNode() == True, True == vtVaultFolderNode())", "(True, True)"},
        {"(vtVaultPlayerNode() == False, vtVaultPlayerNode() == vtVaultSystemNode())",
         "(True, True)"},
        {"(vtVaultFolderNode() == 5, vtVaultFolderNode() != None)", "(False, True)"},
        // a matches b as a template, b does not match a: != is still the
        // negation of ==.
        {"(lambda a, b: (a.setID(5), a == b, a != b, b == a, b != a)[1:])(vtVaultFolderNode(), "
         "vtVaultFolderNode())",
         "(True, False, False, True)"},
        {"vtVaultFolderNode() < vtVaultFolderNode()",
         "TypeError: vtVaultNode comparison not supported"},
        {"hash(vtVaultFolderNode())", "TypeError: unhashable type: 'Vosmar.vtVaultFolderNode'"},
        {"{vtVaultNodeRef.__new__(vtVaultNodeRef): 1} != {}", "True"},

        {"(type(node.upcastToFolderNode()).__name__, node.upcastToFolderNode().getID())",
         "('vtVaultFolderNode', 300)"},
        {"(node.upcastToFolderNode().getFolderType(), node.upcastToAgeInfoListNode())",
         "(19, None)"},
        {"(lambda f: (f.setFolderName('X'), node.upcastToPlayerInfoListNode().getFolderName())[1])"
         "(node.upcastToFolderNode())",
         "'X'"},
        {"[type(c.__new__(c).upcastToFolderNode()).__name__ for c in "
         "(vtVaultFolderNode, vtVaultAgeInfoListNode, vtVaultPlayerInfoListNode)]",
         "['vtVaultFolderNode', 'vtVaultFolderNode', 'vtVaultFolderNode']"},
        {"(vtVaultPlayerNode().upcastToPlayerNode(), vtVaultAgeInfoNode().upcastToAgeInfoNode() "
         "is None)",
         "(None, False)"},
        {"(lambda r: (vtVaultFolderNode().saveAll(r), r.args[0].getID() != 0, r.args[1])[1:])"
         "(Reporter())",
         "(True, None)"},
        {"[c.__base__.__name__ for c in (vtVaultFolderNode, vtVaultAgeInfoListNode, "
         "vtVaultPlayerInfoListNode, vtVaultPlayerNode, vtVaultTextNoteNode)]",
         "['vtVaultNode', 'vtVaultFolderNode', 'vtVaultFolderNode', 'vtVaultNode', "
         "'vtVaultNode']"},
        {"[c.__new__(c).getType() for c in (vtVaultNode, vtVaultAgeInfoNode, "
         "vtVaultAgeLinkNode, vtVaultChronicleNode, vtVaultImageNode, vtVaultMarkerGameNode, "
         "vtVaultPlayerInfoNode, vtVaultPlayerNode, vtVaultSDLNode, vtVaultSystemNode, "
         "vtVaultTextNoteNode)]",
         "[0, 33, 28, 29, 25, 35, 23, 0, 27, 0, 26]"},
        {"vtVaultNode()", "RuntimeError: Cannot create vtVaultNode objects from Python"},
        {"vtVaultNodeRef()", "RuntimeError: Cannot create vtVaultNodeRef objects from Python"},
        {"vtVaultFolderNode('x')", "TypeError: __init__ expects an optional int"},
        {"(vtVaultAgeLinkNode(3).getType(), vtVaultTextNoteNode('x', y=2).getType())", "(28, 26)"},
        {"(lambda r: (r.getParentID(), r.getSaverID(), r.getSaver(), r.getChild().getID()))"
         "(vtVaultNodeRef.__new__(vtVaultNodeRef))",
         "(0, 0, None, 0)"},
        {"(lambda n: (n.getPlayerName(), n.isDisabled(1, 2), n.getOnlineTime(), n.getID(), "
         "n.getChildNodeRefList(), n.findNode(n), n.forceSave()))(vtVaultPlayerNode())",
         "('', False, 0, 0, [], None, None)"},
        {"(lambda n: (n.playerSetAgeGuid('nope'), n.playerGetAgeGuid(), n.playerIsOnline(), "
         "n.getCreateAgeTime() == n.getCreateTime()))(vtVaultPlayerInfoNode())",
         "(None, '00000000-0000-0000-0000-000000000000', False, True)"},
        {"(lambda n: (n.setCreateAgeGuid('x'), n.getCreateAgeGuid(), n.getOwnerNodeID(), "
         "n.getClientID(), n.getOwnerNode()))(vtVaultFolderNode())",
         "(None, '00000000-0000-0000-0000-000000000000', 0, 0, None)"},
        {"(lambda l: (l.addAge(3), l.hasAge(3), l.removeAge(3)))(vtVaultAgeInfoListNode())",
         "(False, False, None)"},
    });
}

TEST_F(VaultNodeScriptTest, AgeInfoAndAgeLinkNodes) {
    // A parent age's link, its age, that age's child ages and one child
    // age's link, age and folders.
    constexpr uint32_t kParentLink = 410, kParentAge = 411, kChildAges = 412;
    // The links form one chain: 410 to 411, 412, 400 and 401, with the folders 402, 403 and 404
    // below 401. getParentAgeLink on age 401 has to climb it through link 400, list 412 and parent
    // age 411 to reach 410.
    constexpr uint32_t kLink = 400, kAge = 401, kCanVisit = 402, kOwnersList = 403;
    constexpr uint32_t kItsChildAges = 404;
    AddNode(kParentLink, kNodeType_AgeLink, 1);
    AddNode(kParentAge, kNodeType_AgeInfo);
    AddNode(kChildAges, kNodeType_AgeInfoList, kChildAgesFolder);
    AddNode(kLink, kNodeType_AgeLink); // unlocked value 0: locked
    AddNode(kAge, kNodeType_AgeInfo);
    AddNode(kCanVisit, kNodeType_PlayerInfoList, kCanVisitFolder);
    AddNode(kOwnersList, kNodeType_PlayerInfoList, kAgeOwnersFolder);
    AddNode(kItsChildAges, kNodeType_AgeInfoList, kChildAgesFolder);
    fStore.AddRef(kParentLink, kParentAge);
    fStore.AddRef(kParentAge, kChildAges);
    fStore.AddRef(kChildAges, kLink);
    fStore.AddRef(kLink, kAge);
    fStore.AddRef(kAge, kCanVisit);
    fStore.AddRef(kAge, kOwnersList);
    fStore.AddRef(kAge, kItsChildAges);
    Download(kParentLink);
    // Both nodes are fetched below the starting link, so the download can still be running when
    // Download returns. VaultGetNode needs them in the table, and the table of cases reads their
    // fields.
    ASSERT_TRUE(PumpUntil([] { return IsFull(kAge) && IsFull(kItsChildAges); }));
    crRef<RelVaultNode> age = VaultGetNode(kAge);
    crRef<RelVaultNode> link = VaultGetNode(kLink);
    // New empties the handle it takes over, so copies are passed on. age and link stay valid for
    // the direct look at the node's fields after the script has changed them.
    crRef<RelVaultNode> shownAge = age, shownLink = link; // New takes over its handle
    Bind("info", pyVaultAgeInfoNode::New(shownAge));
    Bind("node", pyVaultAgeLinkNode::New(shownLink));
    // Objects that hold no node, as the vault hands out for a node it lost.
    crRef<RelVaultNode> none;
    PyObject* bareInfo = pyVaultAgeInfoNode::New(none);
    PyObject* bareLink = pyVaultAgeLinkNode::New(none);
    // The objects are opened on the next lines, so a failed New has to end the test here. Clearing
    // fNode then makes sure that each holds no node, whatever New made of the empty handle.
    ASSERT_TRUE(bareInfo && bareLink);
    pyVaultNodeOf(bareInfo)->fNode = nullptr;
    pyVaultNodeOf(bareLink)->fNode = nullptr;
    Bind("bareInfo", bareInfo);
    Bind("bareLink", bareLink);

    // The rows build on one another. Names set for the display cases, 'Hood' and sequence 3, are
    // read again through asAgeInfoStruct and asAgeLinkStruct, and the spawn point rows add, test
    // and remove in turn. 'Again' is not added because its name equals that of 'Dock'. The display
    // name shows the sequence only when it is not 0: 'Ana(3) Hood', then 'Ana Hood'. [1::2] keeps
    // every second element, the getters between the setters.
    Check({
        // Without a node: -1 for the sequence number and the language.
        {"(lambda n: (n.getAgeSequenceNumber(), n.getAgeLanguage(), n.getAgeFilename(), "
         "n.getAgeInstanceGuid(), n.isPublic(), n.getDisplayName(), n.getCanVisitFolder()))"
         "(bareInfo)",
         "(-1, -1, '', '00000000-0000-0000-0000-000000000000', False, '', None)"},
        {"(lambda n: (n.getLocked(), n.getVolatile(), n.hasSpawnPoint('x'), n.getSpawnPoints(), "
         "n.getAgeInfo(), n.asAgeLinkStruct()))(bareLink)",
         "(False, False, False, [], None, None)"},

        // The folders and links around the age.
        {"(info.getCanVisitFolder().getID(), type(info.getCanVisitFolder()).__name__)",
         "(402, 'vtVaultPlayerInfoListNode')"},
        {"(info.getAgeOwnersFolder().getID(), info.getChildAgesFolder().getID(), "
         "type(info.getChildAgesFolder()).__name__)",
         "(403, 404, 'vtVaultAgeInfoListNode')"},
        {"(info.getParentAgeLink().getID(), type(info.getParentAgeLink()).__name__)",
         "(410, 'vtVaultAgeLinkNode')"},
        {"(info.getAgeSDL(), info.getCzar(), vtVaultAgeInfoNode().getParentAgeLink())",
         "(None, None, None)"},
        {"(type(node.getAgeInfo()).__name__, node.getAgeInfo().getID())",
         "('vtVaultAgeInfoNode', 401)"},

        // Display names.
        {"(info.setAgeUserDefinedName('Ana'), info.setAgeInstanceName('Hood'), "
         "info.setAgeSequenceNumber(3), info.getDisplayName())[3]",
         "'Ana(3) Hood'"},
        {"(info.setAgeSequenceNumber(0), info.getDisplayName())[1]", "'Ana Hood'"},
        {"(info.setAgeUserDefinedName(''), info.setAgeSequenceNumber(3), "
         "info.getDisplayName())[2]",
         "'Hood(3)'"},
        {"(lambda n: (n.setAgeUserDefinedName('Ana'), n.getDisplayName())[1])"
         "(vtVaultAgeInfoNode())",
         "'Ana '"},

        // Fields: the low 32 bits of a long; unparsed UUID text is the nil UUID.
        {"(info.setAgeLanguage(4294967295), info.getAgeLanguage(), info.setAgeFilename('Neigh'), "
         "info.getAgeFilename(), info.setAgeDescription('d'), info.getAgeDescription())[1::2]",
         "(-1, 'Neigh', 'd')"},
        {"(info.setAgeInstanceGuid('01234567-89ab-cdef-0123-456789abcdef'), "
         "info.getAgeInstanceGuid(), info.setParentAgeInstanceGuid('nope'), "
         "info.getParentAgeInstanceGuid())[1::2]",
         "('01234567-89ab-cdef-0123-456789abcdef', '00000000-0000-0000-0000-000000000000')"},
        {"(info.setAgeID(7), info.getAgeID(), info.getCzarID(), info.isPublic())",
         "(None, 0, 0, False)"},
        {"(lambda a: (type(a).__name__, a.getAgeFilename(), a.getAgeInstanceName(), "
         "a.getAgeSequenceNumber()))(node.getAgeInfo().asAgeInfoStruct())",
         "('vtAgeInfoStruct', 'Neigh', 'Hood', 3)"},
        {"info.setAgeSequenceNumber('3')", "TypeError: setAgeSequenceNumber expects a long"},

        // Link states: any byte but 0 locks; 256 is no byte.
        {"node.getLocked()", "True"},
        {"(node.setLocked(0), node.getLocked(), node.setLocked(2), node.getLocked())[1::2]",
         "(False, True)"},
        {"node.setLocked(256)", "TypeError: setLocked expects a boolean"},
        {"(node.setVolatile(True), node.getVolatile(), node.setVolatile(0), "
         "node.getVolatile())[1::2]",
         "(True, False)"},

        // Spawn points, told apart by their name, case and all.
        {"(node.addSpawnPoint(vtSpawnPointInfo('Dock', 'LinkInPointDock')), "
         "node.addSpawnPoint(vtSpawnPointInfo('Again', 'LinkInPointDock')), "
         "node.addSpawnPoint(vtSpawnPointInfo('Yard', 'LinkInPointYard')), "
         "[(p.getTitle(), p.getName()) for p in node.getSpawnPoints()])[3]",
         "[('Dock', 'LinkInPointDock'), ('Yard', 'LinkInPointYard')]"},
        {"(node.hasSpawnPoint('LinkInPointDock'), node.hasSpawnPoint('linkinpointdock'))",
         "(True, False)"},
        {"(node.removeSpawnPoint('LinkInPointNone'), node.removeSpawnPoint("
         "vtSpawnPointInfo('x', 'LinkInPointYard')), [p.getName() for p in "
         "node.getSpawnPoints()])[2]",
         "['LinkInPointDock']"},
        {"node.removeSpawnPoint(3)",
         "TypeError: removeSpawnPoint expects a vtSpawnPointInfo, a vtSpawnPointInfoRef, or a "
         "string"},
        {"node.addSpawnPoint('LinkInPointDock')",
         "TypeError: addSpawnPoint expects a vtSpawnPointInfo or a vtSpawnPointInfoRef"},
        {"(lambda l: (type(l).__name__, l.getAgeInfo().getAgeInstanceName(), "
         "l.getAgeInfo().getAgeFilename()))(node.asAgeLinkStruct())",
         "('vtAgeLinkStruct', 'Hood', 'Neigh')"},
    });
    // The field holds the opposite of what scripts see. The last accepted call was setLocked(2),
    // which locks and so stores 0; setLocked(256) raised and changed nothing.
    EXPECT_EQ(link->GetInt32(1), 0); // locked: unlocked value 0
    EXPECT_EQ(age->GetInt32(1), 3);
    EXPECT_NE(age->GetDirtyFlags() & NetVaultNode::kInt32_1, 0u);
    // The spawn points are read once more from the node after the refused calls: removing 3 and
    // adding a plain string raised TypeErrors and left 'LinkInPointDock' in place.
    EXPECT_EQ(Eval("V.check('[p.getName() for p in node.getSpawnPoints()]')"),
              "['LinkInPointDock']");
}

TEST_F(VaultNodeScriptTest, ChronicleAndTextNoteNodes) {
    // The entry type reads back unsigned, the note type signed.
    Check({
        {"(lambda c: (c.setName('Visits'), c.setValue('3'), c.setEntryType(-1), c.getName(), "
         "c.getValue(), c.getEntryType()))(vtVaultChronicleNode())[3:]",
         "('Visits', '3', 4294967295)"},
        {"(lambda n: (n.setTitle('Imager'), n.setText('t'), n.setNoteType(-1), "
         "n.setNoteSubType(4294967298), n.getTitle(), n.getText(), n.getNoteType(), "
         "n.getNoteSubType(), n.getDeviceInbox()))(vtVaultTextNoteNode())[4:]",
         "('Imager', 't', -1, 2, None)"},
        {"vtVaultChronicleNode().setEntryType('1')",
         "TypeError: setEntryType expects an unsigned long"},
        {"vtVaultTextNoteNode().setDeviceInbox(3)",
         "TypeError: setDeviceInbox expects a string, an optional object, and an optional "
         "unsigned long"},
    });
    crRef<RelVaultNode> none;
    PyObject* bare = pyVaultTextNoteNode::New(none);
    ASSERT_NE(bare, nullptr);
    pyVaultNodeOf(bare)->fNode = nullptr;
    Bind("node", bare);
    EXPECT_EQ(Eval("V.check('(node.getTitle(), node.getNoteType(), node.getNoteSubType())')"),
              "('', 0, 0)");

    // Without a node nothing reports; a device the age lacks reports the
    // vault's failure.
    ClearEvents();
    // check evaluates an expression, so setattr stands in for an assignment. It keeps the second
    // reporter in xRecord, where its arguments can be read after the report arrives. The reporter
    // for the object without a node uses context 4, which must not appear among the events.
    EXPECT_EQ(Eval("V.check(\"(setattr(xRecord, 'inbox', Reporter()), "
                   "node.setDeviceInbox('Imager', Reporter(), 4), "
                   "vtVaultTextNoteNode().setDeviceInbox('NoSuchDevice', xRecord.inbox, 5))\")"),
              "(None, None, None)");
    ASSERT_TRUE(PumpUntil([] { return Events().find("complete") != std::string::npos; }));
    EXPECT_EQ(Events(), "[('started', 5), ('complete', 5, 0, None, 18)]");
    EXPECT_EQ(Eval("(xRecord.inbox.args[0].getType(), xRecord.inbox.args[1])"), "(0, None)");
    // The stored reporter still refers to the node object it was given. It is released here
    // because TearDown clears names in "__main__" only, not attributes of xRecord.
    EXPECT_EQ(test::ExecScript("xRecord.inbox = None\n"), "");
}

TEST_F(VaultNodeScriptTest, MarkerGameNodes) {
    // A local node is enough here because nothing is sent. game stays with the test, so that it
    // can read and replace the marker data behind the Python object's back.
    crRef<RelVaultNode> game = pyVaultNode::NewLocalNode(kNodeType_MarkerGame);
    crRef<RelVaultNode> shown = game; // New takes over its handle
    Bind("game", pyVaultMarkerGameNode::New(shown));
    // Reads the node anew at each call, so it shows the data as of the latest setMarkers or
    // SetBlob.
    const auto blob = [&game] { return game->GetBlob(1); };
    // Takes each point apart into its coordinates so that the result can be compared as text,
    // which the repr of a point object would not promise.
    const std::string kMarkers = "[(m[0], m[1], (m[2].getX(), m[2].getY(), m[2].getZ()), m[3]) "
                                 "for m in game.getMarkers()]";

    EXPECT_EQ(Eval("V.check('game.setMarkers([])')"), "None");
    // No markers is stored as four zero bytes, not as empty data, and reads back as an empty list.
    EXPECT_EQ(blob(), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Eval("V.check(" + Quote(kMarkers) + ")"), "[]");

    EXPECT_EQ(
        Eval("V.check(" + Quote("game.setMarkers([(1, 'A', vtPoint3(1.0, 2.0, 3.0), '')])") + ")"),
        "None");
    const std::vector<uint8_t> one = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                      0xF0, 0xBE, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00,
                                      0x40, 0x00, 0x00, 0x40, 0x40, 0x00, 0xF0};
    // The whole content is compared, not just what getMarkers reads back. A change made alike in
    // writing and reading would survive a round trip but fails here.
    EXPECT_EQ(blob(), one);
    EXPECT_NE(game->GetDirtyFlags() & NetVaultNode::kBlob_1, 0u);
    // The refused rows are a tuple with an element missing, a float and a negative number as id,
    // and an argument that is no sequence. The marker set before them is read again afterwards, so
    // a refusal must come before the node is touched. Tuples serve as well as lists, and an id
    // keeps its low 32 bits: 4294967296 is 2^32 and becomes 0.
    Check({
        {kMarkers, "[(1, 'A', (1.0, 2.0, 3.0), '')]"},
        // Refused elements keep the old markers.
        {"game.setMarkers([(1, 'A', vtPoint3())])",
         "TypeError: setMarkers expects a sequence of markers (tuple of int, string, vtPoint3, "
         "string)"},
        {"game.setMarkers([(1.0, 'A', vtPoint3(), '')])",
         "TypeError: setMarkers expects a sequence of markers (tuple of int, string, vtPoint3, "
         "string)"},
        {"game.setMarkers([(-1, 'A', vtPoint3(), '')])",
         "TypeError: setMarkers expects a sequence of markers (tuple of int, string, vtPoint3, "
         "string)"},
        {"game.setMarkers(5)",
         "TypeError: setMarkers expects a sequence of markers (tuple of int, string, vtPoint3, "
         "string)"},
        {kMarkers, "[(1, 'A', (1.0, 2.0, 3.0), '')]"},
        {"(game.setMarkers(((4294967296, 'B', vtPoint3(), 'd'),)), game.getMarkers()[0][0])",
         "(None, 0)"},
        {"(game.setGameName('Hunt'), game.setReward('Key'), game.setGameGuid('nope'), "
         "game.getGameName(), game.getReward(), game.getGameGuid())[3:]",
         "('Hunt', 'Key', '00000000-0000-0000-0000-000000000000')"},
    });

    // Marker data from the server that stops inside a marker reads without
    // an error left pending, as the markers before the cut.
    game->SetBlob(1, one.data(), one.size() - 3);
    EXPECT_EQ(Eval("V.check(" + Quote(kMarkers) + ")"), "[]");
    // A plain evaluation straight after the cut data would surface an error that getMarkers had
    // left set.
    EXPECT_EQ(Eval("V.check('1')"), "1");
    EXPECT_EQ(Eval("V.check(" +
                   Quote("game.setMarkers([(1, 'A', vtPoint3(1.0, 2.0, 3.0), ''), "
                         "(2, 'B', vtPoint3(), 'second')])") +
                   ")"),
              "None");
    // A copy of the data, so the shortened and altered versions put into the node below both start
    // from the same intact bytes.
    const std::vector<uint8_t> two = blob();
    // One byte short is enough to lose the second marker whole; the first is still returned.
    game->SetBlob(1, two.data(), two.size() - 1);
    EXPECT_EQ(Eval("V.check(" + Quote(kMarkers) + ")"), "[(1, 'A', (1.0, 2.0, 3.0), '')]");
    std::vector<uint8_t> promised = two;
    promised[0] = 0xFF; // 255 markers, two there
    game->SetBlob(1, promised.data(), promised.size());
    // The count in the data is not relied on alone: reading ends where the data ends and returns
    // the two markers that are there.
    EXPECT_EQ(Eval("V.check(" + Quote(kMarkers) + ")"),
              "[(1, 'A', (1.0, 2.0, 3.0), ''), (2, 'B', (0.0, 0.0, 0.0), 'second')]");
    EXPECT_EQ(Eval("V.check('1')"), "1");
}

TEST_F(VaultNodeScriptTest, StateRecordConstants) {
    ASSERT_EQ(test::ExecScript("import VosmarConstants\n"), "");
    // Iterating a Python enum gives the members in the order of their definition, so these lists
    // fix the order as well as the values. In VtSDLVarType kByte (9) and kShort (10) therefore
    // come after kQuaternion (54).
    EXPECT_EQ(Eval("[(m.name, m.value) for m in VosmarConstants.VtSDLReadWriteOptions]"),
              "[('kDirtyOnly', 1), ('kSkipNotificationInfo', 2), ('kBroadcast', 4), "
              "('kTimeStampOnRead', 16)]");
    EXPECT_EQ(Eval("[(m.name, m.value) for m in VosmarConstants.VtSDLVarType]"),
              "[('kNone', -1), ('kInt', 0), ('kFloat', 1), ('kBool', 2), ('kString32', 3), "
              "('kKey', 4), ('kStateDescriptor', 5), ('kCreatable', 6), ('kDouble', 7), "
              "('kTime', 8), ('kVector3', 50), ('kPoint3', 51), ('kRGB', 52), ('kRGBA', 53), "
              "('kQuaternion', 54), ('kByte', 9), ('kShort', 10)]");
}

TEST_F(VaultNodeScriptTest, ChildrenOfAHeldNode) {
    // The references are sorted by child id so that the test does not depend on the order of the
    // list. Node 300 hangs below the player, not below root, so hasNode gives False. The template
    // with type 26 finds one of the text notes among the children; with maxDepth=0 the children
    // are out of reach and the result is None.
    Check({
        {"[(r.getParentID(), r.getChildID()) for r in sorted(root.getChildNodeRefList(), "
         "key=lambda r: r.getChildID())]",
         "[(200, 201), (200, 202), (200, 203), (200, 204)]"},
        {"(root.getChildNodeCount(), root.hasNode(202), root.hasNode(300))", "(4, True, False)"},
        {"(lambda t: (t.setType(26), root.findNode(t).getType(), root.findNode(t, maxDepth=0))[1:])"
         "(vtVaultFolderNode())",
         "(26, None)"},
        {"root.findNode(1)",
         "TypeError: findNode expects a vtVaultNode and an optional unsigned integer"},
    });
}

TEST_F(VaultNodeScriptTest, TheVaultConstantClasses) {
    // Values and positions are separate matters here. VtVaultNotifyTypes lists 11 before 10
    // because iteration follows the definition, while VtVaultNotifyTypes(10) looks up by value. A
    // number that belongs to no member raises ValueError. The members compare equal to plain ints,
    // as kFolderNode does to 22, so scripts can use either.
    Check({
        {"(VtVaultNodeTypes.kFolderNode == 22, len(VtVaultNodeTypes), len(VtVaultStandardNodes))",
         "(True, 14, 23)"},
        {"[m.name for m in VtVaultStandardNodes][10:13]",
         "['kAllPlayersFolder', 'kAllAgeGlobalSDLNodesFolder', 'kAgeMembersFolder']"},
        {"(VtVaultNotifyTypes(10).name, [m.value for m in VtVaultNotifyTypes])",
         "('kUnRegisteredOwnedAge', [9, 11, 10, 12, 13, 14])"},
        {"VtVaultTextNoteTypes(2)", "ValueError: 2 is not a valid VtVaultTextNoteTypes"},
        {"VtVaultStandardNodes(28)", "ValueError: 28 is not a valid VtVaultStandardNodes"},
        {"(VtVaultTextNoteSubTypes.kGeneric, int(VtVaultCallbackTypes.kVaultDisconnected))",
         "(<VtVaultTextNoteSubTypes.kGeneric: 0>, 9)"},
        {"[m.value for m in VtVaultCallbackTypes]", "[1, 2, 3, 4, 5, 6, 7, 8, 9]"},
    });
}

// Every method's docstring (as a Python literal) and, where it takes
// arguments, the TypeError that arguments it cannot take raise.
} // namespace
