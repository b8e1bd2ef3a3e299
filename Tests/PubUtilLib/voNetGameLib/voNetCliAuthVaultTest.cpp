/*
 * Checks the client's vault requests and notices against an AuthPeer whose AuthVaultStore plays
 * the server's vault. Each test connects, makes a request, pumps NetClientUpdate until its
 * callback has run, and compares the result with the store or with the bytes the peer recorded.
 * Much of the code follows the dirty flags of a node through a save: cleared on sending, set again
 * when the save is lost, given up after repeated losses. The last test does without the network
 * and hands encoded notices directly to an offline connection.
 */
#include "voNetGameLib/voNetCliAuthVault.h"
#include "support/PumpUntil.h"

#include "support/UserData.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/AuthVaultStore.h"
#include "support/servers/NetResults.h"
#include "support/servers/WireBytes.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetCli/voNetCli.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliAuthMsgs.h"
#include "voNetGameLib/voNetCliAuthTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test {
namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

// The two types differ in what a save adds to the changed fields: a folder sends its node type,
// and an SDL node its first String64 as well.
constexpr uint32_t kNodeTypeFolder = 22;
constexpr uint32_t kNodeTypeSDL = 27;

// The node a request carried to the server.
crRef<NetVaultNode> SentNode(const std::string& bytes) {
    crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
    // Checked with EXPECT, since a function that returns a value cannot use gtest's ASSERT. A node
    // that fails to read is reported and still returned, so the caller's comparison runs too.
    EXPECT_TRUE(node->Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return node;
}

// Connects without a key exchange and without logging in, as the vault requests used here need
// neither. The set-up is fixed; a test that needs a shorter transaction timeout sets it in its own
// body.
class AuthVaultTest : public testing::Test {
protected:
    void SetUp() override {
        AsyncCoreInitialize();
        NetConnectionDelays delays;
        // Short reconnects, and 30 seconds for silence and pings, so that no ping or give-up falls
        // into a test whose waits end after 5 seconds.
        delays.reconnectMs = 150;
        delays.reconnectTokenMs = 20;
        delays.silenceMs = 30000;
        delays.pingMs = 30000;
        NetSetConnectionDelays(delays);
        NetCliAuthInstall();
        NetCliAuthAutoReconnectEnable(true);
        NetClientInitialize();
    }
    // The client and the async core go down before the delays are reset. The transaction timeout
    // is put back as well, because two of the tests lower it to 200 ms for the whole process.
    void TearDown() override {
        NetClientDestroy(true);
        AsyncCoreDestroy(30000);
        NetSetConnectionDelays({});
        Ngl::NetClientSetTransTimeoutMs(300000);
    }

    // Callbacks are delivered from NetClientUpdate, so waiting means calling it repeatedly. The
    // free function has to be named with its namespace, or the method would call itself.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
        return test::PumpUntil(done, NetClientUpdate, timeout);
    }

    bool ConnectAndWait() {
        const std::string address = fPeer.Address();
        const ST::string addr = ST::string::from_utf8(address.c_str(), address.size());
        NetCliAuthStartConnect(&addr, 1);
        return PumpUntil([] { return NetCliAuthQueryConnected(); });
    }

    // A node of the given type with a name in String64_1.
    static crRef<NetVaultNode> MakeNode(uint32_t type, const char* name, uint32_t id = 0) {
        // An id of 0 leaves the id unset, which is how a node looks before the server has created
        // it. The setters leave their fields dirty, so a fresh node has something to save; a test
        // that wants a clean one calls SetDirtyFlags(0).
        crRef<NetVaultNode> node(new NetVaultNode, crStealRef);
        if (id)
            node->SetNodeId(id);
        node->SetNodeType(type);
        node->SetString64(1, name);
        return node;
    }

    // Done is kept apart from the node because a fetch can finish without one, on an error.
    struct Fetched {
        bool done = false;
        ENetError result = kNetPending;
        crRef<NetVaultNode> node;
    };
    Fetched Fetch(uint32_t nodeId) {
        Fetched out;
        NetCliAuthVaultNodeFetch(nodeId, [&](ENetError result, NetVaultNode* node) {
            out.done = true;
            out.result = result;
            // Takes a reference to the node, so that the test can look at it after the callback
            // has returned.
            out.node = node;
        });
        EXPECT_TRUE(PumpUntil([&] { return out.done; }));
        return out;
    }

    // Saves the node and waits for the outcome. The request's return value is the number of node
    // bytes sent, and 0 means that there was nothing to send and no callback will come. In that
    // case it returns kNetPending at once, as waiting would just run into the timeout.
    ENetError Save(NetVaultNode* node, uint32_t* bytes = nullptr) {
        std::optional<ENetError> out;
        const uint32_t sent = NetCliAuthVaultNodeSave(node, [&](ENetError r) { out = r; });
        if (bytes)
            *bytes = sent;
        if (sent == 0)
            return kNetPending;
        EXPECT_TRUE(PumpUntil([&] { return out.has_value(); }));
        return out.value_or(kNetPending);
    }

    AuthPeer fPeer;
    // Declared after the peer because it is built on it: members are constructed in this order and
    // destroyed in reverse, so the store goes first.
    AuthVaultStore fStore{fPeer};
};

TEST_F(AuthVaultTest, RefsFetchFindAndCreateAgainstTheStore) {
    const uint32_t root = fStore.AddNode(*MakeNode(kNodeTypeFolder, "Root", 10));
    fStore.AddNode(*MakeNode(kNodeTypeFolder, "Child", 11));
    fStore.AddNode(*MakeNode(kNodeTypeFolder, "Grandchild", 12));
    // The arguments are parent, child, owner and the seen flag. Together the two references make a
    // chain from 10 over 11 to 12.
    fStore.AddRef(10, 11, 0, false);
    fStore.AddRef(11, 12, 77, true);
    ASSERT_TRUE(ConnectAndWait());

    // References: every one below the root, with owner and seen flag.
    std::vector<NetVaultNodeRef> refs;
    std::optional<ENetError> refsResult;
    NetCliAuthVaultFetchNodeRefs(root,
                                 [&](ENetError result, const NetVaultNodeRef r[], uint32_t count) {
                                     refsResult = result;
                                     refs.assign(r, r + count);
                                 });
    ASSERT_TRUE(PumpUntil([&] { return refsResult.has_value(); }));
    EXPECT_EQ(*refsResult, kNetSuccess);
    // Just one reference starts at the root itself; the second, from 11 to 12, shows that the
    // answer covers the whole tree below it.
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[1].parentId, 11u);
    EXPECT_EQ(refs[1].childId, 12u);
    EXPECT_EQ(refs[1].ownerId, 77u);
    EXPECT_TRUE(refs[1].seen);
    EXPECT_FALSE(refs[0].seen);

    // A leaf has no references: a count of 0 and success.
    refsResult.reset();
    NetCliAuthVaultFetchNodeRefs(12,
                                 [&](ENetError result, const NetVaultNodeRef[], uint32_t count) {
                                     refsResult = result;
                                     EXPECT_EQ(count, 0u);
                                 });
    ASSERT_TRUE(PumpUntil([&] { return refsResult.has_value(); }));
    EXPECT_EQ(*refsResult, kNetSuccess);

    // Fetch: the node's fields; a missing node gives the server's code and
    // no node; an empty node (the mask alone, 8 bytes) succeeds.
    Fetched child = Fetch(11);
    EXPECT_EQ(child.result, kNetSuccess);
    ASSERT_TRUE(child.node);
    EXPECT_EQ(child.node->GetString64(1), "Child");
    EXPECT_EQ(child.node->GetNodeType(), kNodeTypeFolder);
    EXPECT_EQ(child.node->GetDirtyFlags(), 0u);
    Fetched missing = Fetch(999);
    EXPECT_EQ(missing.result, kNetErrVaultNodeNotFound);
    EXPECT_FALSE(missing.node);
    fStore.SetFetchBytes(500, std::string(8, '\0'));
    Fetched empty = Fetch(500);
    EXPECT_EQ(empty.result, kNetSuccess);
    ASSERT_TRUE(empty.node);
    EXPECT_EQ(empty.node->GetFieldFlags(), 0u);

    // Find: the template's fields go out; 600 matching nodes give the
    // field's limit of 512 ids, all delivered.
    for (uint32_t i = 0; i < 600; ++i)
        fStore.AddNode(*MakeNode(kNodeTypeSDL, "Many"));
    // The pattern has a type and a name but no id, so it fits the 600 nodes just added and none of
    // the folders.
    crRef<NetVaultNode> pattern = MakeNode(kNodeTypeSDL, "Many");
    std::vector<uint32_t> ids;
    std::optional<ENetError> findResult;
    NetCliAuthVaultNodeFind(pattern.Get(),
                            [&](ENetError result, uint32_t count, const uint32_t found[]) {
                                findResult = result;
                                ids.assign(found, found + count);
                            });
    ASSERT_TRUE(PumpUntil([&] { return findResult.has_value(); }));
    EXPECT_EQ(*findResult, kNetSuccess);
    ASSERT_EQ(ids.size(), 512u);
    for (uint32_t id : ids)
        EXPECT_EQ(fStore.Node(id)->GetString64(1), "Many");
    const auto findMsg = fPeer.Messages(kCli2Auth_VaultNodeFind).back().msg;
    // Two checks are needed. Matches shows that the fields sent fit the pattern, and the equal
    // flags show that no field was left out or added.
    EXPECT_TRUE(SentNode(findMsg.Bytes(2))->Matches(*pattern));
    EXPECT_EQ(SentNode(findMsg.Bytes(2))->GetFieldFlags(), pattern->GetFieldFlags());

    // A failed find delivers no ids.
    fStore.FailRequests(kCli2Auth_VaultNodeFind, 15);
    findResult.reset();
    // The code 15 set in the store comes back as kNetErrInvalidParameter. The callback checks the
    // count itself, as there is no array to keep.
    NetCliAuthVaultNodeFind(pattern.Get(), [&](ENetError result, uint32_t count, const uint32_t[]) {
        findResult = result;
        EXPECT_EQ(count, 0u);
    });
    ASSERT_TRUE(PumpUntil([&] { return findResult.has_value(); }));
    EXPECT_EQ(*findResult, kNetErrInvalidParameter);

    // Create: the server's new id, the node stored with the sent fields.
    crRef<NetVaultNode> made = MakeNode(kNodeTypeFolder, "Made");
    std::optional<ENetError> createResult;
    uint32_t newId = 0;
    NetCliAuthVaultNodeCreate(made.Get(), [&](ENetError result, uint32_t id) {
        createResult = result;
        newId = id;
    });
    ASSERT_TRUE(PumpUntil([&] { return createResult.has_value(); }));
    EXPECT_EQ(*createResult, kNetSuccess);
    ASSERT_NE(newId, 0u);
    // Looks the new id up in the store before reading the name, so an id without a node fails here
    // and does not lead to a null access.
    ASSERT_TRUE(fStore.Node(newId));
    EXPECT_EQ(fStore.Node(newId)->GetString64(1), "Made");
}

TEST_F(AuthVaultTest, AddRemoveAndInitAge) {
    ASSERT_TRUE(ConnectAndWait());
    std::optional<ENetError> added, removed, removedAgain;
    // Parent 5, child 6, owner 1001. The store takes a reference between nodes that it does not
    // hold, so none are added first.
    NetCliAuthVaultNodeAdd(5, 6, 1001, [&](ENetError r) { added = r; });
    ASSERT_TRUE(PumpUntil([&] { return added.has_value(); }));
    EXPECT_EQ(*added, kNetSuccess);
    ASSERT_EQ(fStore.Refs().size(), 1u);
    EXPECT_EQ(fStore.Refs()[0].ownerId, 1001u);
    NetCliAuthVaultNodeRemove(5, 6, [&](ENetError r) { removed = r; });
    ASSERT_TRUE(PumpUntil([&] { return removed.has_value(); }));
    EXPECT_EQ(*removed, kNetSuccess);
    EXPECT_TRUE(fStore.Refs().empty());
    // The server's failure reaches the callback as it is.
    NetCliAuthVaultNodeRemove(5, 6, [&](ENetError r) { removedAgain = r; });
    ASSERT_TRUE(PumpUntil([&] { return removedAgain.has_value(); }));
    EXPECT_EQ(*removedAgain, kNetErrVaultNodeNotFound);

    voUUID instance = voUUID::Generate(), parent = voUUID::Generate();
    // Asks for the same age instance on both calls. The first creates the age and its info node;
    // the second must find them and return the same two ids. Sentinels of 0 in the callers'
    // variables show whether the callback wrote to them.
    auto initAge = [&](uint32_t* ageId, uint32_t* infoId) {
        std::optional<ENetError> out;
        NetCliAuthVaultInitAge(instance, parent, "Garden", "Kovalin Garden", "Owner's",
                               "A description", 3, 1, [&](ENetError r, uint32_t a, uint32_t i) {
                                   out = r;
                                   *ageId = a;
                                   *infoId = i;
                               });
        EXPECT_TRUE(PumpUntil([&] { return out.has_value(); }));
        return out.value_or(kNetPending);
    };
    uint32_t ageId = 0, infoId = 0, ageAgain = 0, infoAgain = 0;
    EXPECT_EQ(initAge(&ageId, &infoId), kNetSuccess);
    EXPECT_NE(ageId, 0u);
    EXPECT_NE(infoId, 0u);
    EXPECT_EQ(initAge(&ageAgain, &infoAgain), kNetSuccess);
    EXPECT_EQ(ageAgain, ageId);
    EXPECT_EQ(infoAgain, infoId);
    const auto sent = fPeer.Messages(kCli2Auth_VaultInitAgeRequest).back().msg;
    // Fields 1 and 2 are the raw 16 bytes of the two ids, 3 to 6 the texts and 7 and 8 the
    // numbers, in the order of the arguments. Mixed-up arguments of the same type would show here.
    EXPECT_EQ(sent.Bytes(1), std::string(reinterpret_cast<const char*>(instance.fData), 16));
    EXPECT_EQ(sent.Bytes(2), std::string(reinterpret_cast<const char*>(parent.fData), 16));
    EXPECT_EQ(sent.Text(3), u"Garden");
    EXPECT_EQ(sent.Text(4), u"Kovalin Garden");
    EXPECT_EQ(sent.Text(5), u"Owner's");
    EXPECT_EQ(sent.Text(6), u"A description");
    EXPECT_EQ(sent.U32(7), 3u);
    EXPECT_EQ(sent.U32(8), 1u);
}

TEST_F(AuthVaultTest, SaveSendsTheDirtyFieldsAndALostSaveKeepsThemDirty) {
    fStore.AddNode(*MakeNode(kNodeTypeSDL, "Closet", 40));
    fStore.AddNode(*MakeNode(kNodeTypeFolder, "Folder", 41));
    ASSERT_TRUE(ConnectAndWait());

    // Nothing dirty, or no id: no request, no callback, 0.
    crRef<NetVaultNode> clean = MakeNode(kNodeTypeFolder, "Folder", 41);
    // MakeNode has marked the fields dirty. Clearing the flags makes the node look like an
    // unchanged copy of the stored one.
    clean->SetDirtyFlags(0);
    bool called = false;
    EXPECT_EQ(NetCliAuthVaultNodeSave(clean.Get(), [&](ENetError) { called = true; }), 0u);
    crRef<NetVaultNode> noId = MakeNode(kNodeTypeFolder, "New");
    EXPECT_EQ(NetCliAuthVaultNodeSave(noId.Get(), [&](ENetError) { called = true; }), 0u);
    // A callback that was queued by mistake would run in one of these updates, so the check after
    // them means something.
    for (int i = 0; i < 20; ++i)
        NetClientUpdate();
    EXPECT_FALSE(called);
    EXPECT_TRUE(fPeer.Messages(kCli2Auth_VaultNodeSave).empty());

    // A folder with one changed field: that field and the node type.
    clean->SetInt32(1, 7);
    uint32_t bytes = 0;
    // A save gives the node a new revision and sends it in field 2. The old one is kept to show
    // that it changed.
    const voUUID before = clean->GetRevision();
    EXPECT_EQ(Save(clean.Get(), &bytes), kNetSuccess);
    auto sent = fPeer.Messages(kCli2Auth_VaultNodeSave).back().msg;
    EXPECT_EQ(sent.U32(1), 41u);
    // The size returned to the caller is that of the node data in field 4, not of the whole
    // message.
    EXPECT_EQ(bytes, sent.Bytes(4).size());
    EXPECT_EQ(SentNode(sent.Bytes(4))->GetFieldFlags(),
              NetVaultNode::kNodeType | NetVaultNode::kInt32_1);
    EXPECT_EQ(sent.Bytes(2),
              std::string(reinterpret_cast<const char*>(clean->GetRevision().fData), 16));
    EXPECT_FALSE(clean->GetRevision() == before);
    EXPECT_EQ(clean->GetDirtyFlags(), 0u);
    EXPECT_EQ(fStore.Node(41)->GetInt32(1), 7);

    // A state-record node also sends its description name.
    crRef<NetVaultNode> sdl = MakeNode(kNodeTypeSDL, "Closet", 40);
    sdl->SetDirtyFlags(0);
    const uint8_t blob[] = {1, 2, 3};
    sdl->SetBlob(1, blob, sizeof(blob));
    EXPECT_EQ(Save(sdl.Get()), kNetSuccess);
    sent = fPeer.Messages(kCli2Auth_VaultNodeSave).back().msg;
    EXPECT_EQ(SentNode(sent.Bytes(4))->GetFieldFlags(),
              NetVaultNode::kNodeType | NetVaultNode::kString64_1 | NetVaultNode::kBlob_1);

    // Refused: the server would refuse the sent fields again, so they are
    // not sent again; a change made while the save was out still is.
    fStore.FailRequests(kCli2Auth_VaultNodeSave, 48);
    clean->SetInt32(2, 9);
    std::optional<ENetError> refused;
    // Sending clears the flags at once, before there is an answer. That is what lets the client
    // tell a field changed while the save is out from the ones it carried.
    ASSERT_NE(NetCliAuthVaultNodeSave(clean.Get(), [&](ENetError r) { refused = r; }), 0u);
    EXPECT_EQ(clean->GetDirtyFlags(), 0u);
    clean->SetUInt32(1, 5);
    ASSERT_TRUE(PumpUntil([&] { return refused.has_value(); }));
    EXPECT_EQ(*refused, kNetErrVaultNodeAccessViolation);
    // The mask picks out the two fields in question. Int32_2 was in the refused save and stays
    // clean; UInt32_1 was set after sending and is still dirty.
    EXPECT_EQ(clean->GetDirtyFlags() & (NetVaultNode::kInt32_2 | NetVaultNode::kUInt32_1),
              NetVaultNode::kUInt32_1);
    fStore.FailRequests(kCli2Auth_VaultNodeSave, 0);
    EXPECT_EQ(Save(clean.Get()), kNetSuccess);
    sent = fPeer.Messages(kCli2Auth_VaultNodeSave).back().msg;
    EXPECT_EQ(SentNode(sent.Bytes(4))->GetFieldFlags() &
                  (NetVaultNode::kInt32_2 | NetVaultNode::kUInt32_1),
              NetVaultNode::kUInt32_1);
    EXPECT_EQ(fStore.Node(41)->GetUInt32(1), 5u);
    // The refused 9 did not reach the store, neither with the first save nor with the one after
    // it.
    EXPECT_EQ(fStore.Node(41)->GetInt32(2), 0);

    // A save the server never answers times out, and keeps its fields.
    fPeer.SetHandler(kCli2Auth_VaultNodeSave, [](LoopbackServer::ConnId, const ChannelMsg&) {});
    // The store's failures were switched off above, so the silence comes from the empty handler.
    // With 200 ms the timeout falls well inside the wait of 5 seconds.
    Ngl::NetClientSetTransTimeoutMs(200);
    clean->SetString64(3, "lost");
    std::optional<ENetError> lost;
    ASSERT_NE(NetCliAuthVaultNodeSave(clean.Get(), [&](ENetError r) { lost = r; }), 0u);
    ASSERT_TRUE(PumpUntil([&] { return lost.has_value(); }));
    EXPECT_EQ(*lost, kNetErrTimeout);
    // Unlike a refusal, a timeout does not say that the server disliked the data, so the field is
    // marked dirty again for another save.
    EXPECT_TRUE(clean->GetDirtyFlags() & NetVaultNode::kString64_3);
}

TEST_F(AuthVaultTest, ASaveLostOnTheWayIsSentAgainOnlyAFewTimesInARow) {
    fStore.AddNode(*MakeNode(kNodeTypeFolder, "Folder", 41));
    ASSERT_TRUE(ConnectAndWait());
    crRef<NetVaultNode> node = MakeNode(kNodeTypeFolder, "Folder", 41);
    ASSERT_EQ(Save(node.Get()), kNetSuccess); // no retries counted before
    // Counts each save this test sends, the one above included. The peer's total is compared with
    // it near the end, so neither a hidden resend nor a skipped save goes unnoticed.
    size_t saves = 1;
    // Sends the node once and waits for the expected outcome. A return of 0 would mean that the
    // field was no longer dirty, so it fails at once.
    auto saveOnce = [&](ENetError expected) {
        std::optional<ENetError> result;
        EXPECT_NE(NetCliAuthVaultNodeSave(node.Get(), [&](ENetError r) { result = r; }), 0u);
        EXPECT_TRUE(PumpUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result, expected);
        ++saves;
    };
    // The first save and its retries each leave the field dirty; the last
    // one gives up, saying so once.
    auto saveUntilDropped = [&](ENetError lost, int value) {
        // The new value makes the field dirty and starts a fresh count. The loop sends
        // kVaultSaveRetries saves that must leave the field dirty, and the save after it is the
        // one that gives up, which makes kVaultSaveRetries + 1 in all.
        node->SetInt32(1, value);
        for (unsigned retry = 0; retry < kVaultSaveRetries; ++retry) {
            saveOnce(lost);
            EXPECT_TRUE(node->GetDirtyFlags() & NetVaultNode::kInt32_1) << value << " " << retry;
        }
        saveOnce(lost);
        EXPECT_EQ(node->GetDirtyFlags(), 0u) << value;
        // With the changes dropped there is nothing left to send, so the call returns 0 and needs
        // no callback.
        EXPECT_EQ(NetCliAuthVaultNodeSave(node.Get(), nullptr), 0u);
    };

    // A save that reaches the server starts the count again.
    fStore.FailRequests(kCli2Auth_VaultNodeSave, kNetErrDisconnected);
    // Two lost saves, then one that succeeds. Had the success not cleared the count, the run below
    // would give up too early and fail its check that the field is still dirty.
    node->SetInt32(1, 5);
    saveOnce(kNetErrDisconnected);
    saveOnce(kNetErrDisconnected);
    fStore.FailRequests(kCli2Auth_VaultNodeSave, 0);
    saveOnce(::kNetSuccess);
    fStore.FailRequests(kCli2Auth_VaultNodeSave, kNetErrRemoteShutdown);
    saveUntilDropped(kNetErrRemoteShutdown, 6);

    // Saves the server never answers time out; a new change after the
    // drop starts the count again as well.
    fPeer.SetHandler(kCli2Auth_VaultNodeSave, [](LoopbackServer::ConnId, const ChannelMsg&) {});
    Ngl::NetClientSetTransTimeoutMs(200);
    saveUntilDropped(kNetErrTimeout, 7);
    saveUntilDropped(kNetErrTimeout, 8);
    EXPECT_EQ(fPeer.Messages(kCli2Auth_VaultNodeSave).size(), saves);

    const std::string log = ReadLog("OLD_ASYNC_LOG.0.log");
    // Counts how often the text occurs in the log, moving on one character after each hit.
    auto lines = [&log](const std::string& text) {
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    };
    // Two runs ended in a timeout and one in a shutdown, with one line each. The two disconnects
    // were followed by a success, so nothing was dropped for them.
    EXPECT_EQ(lines("VaultSaveNodeTrans: changes to node 41 dropped: kNetErrTimeout"), 2u);
    EXPECT_EQ(lines("VaultSaveNodeTrans: changes to node 41 dropped: kNetErrRemoteShutdown"), 1u);
    EXPECT_EQ(lines("VaultSaveNodeTrans: changes to node 41 dropped: kNetErrDisconnected"), 0u);
}

TEST_F(AuthVaultTest, AFetchedNodeThatDoesNotReadArrivesAsNoNode) {
    ASSERT_TRUE(ConnectAndWait());
    crRef<NetVaultNode> good = MakeNode(kNodeTypeFolder, "abc", 60);
    std::vector<uint8_t> buffer;
    good->Write(buffer);
    const std::string whole(buffer.begin(), buffer.end());
    // Each of these is wrong in a different way: too short for the 8-byte field mask, cut inside
    // the last field, or longer than its fields account for. A reader that ignored leftover bytes
    // would accept the third.
    const std::string cases[] = {
        std::string(7, '\0'),              // shorter than the mask
        whole.substr(0, whole.size() - 1), // the last text cut short
        whole + '\0',                      // a byte past the last field
    };
    uint32_t nodeId = 70;
    for (const std::string& bytes : cases) {
        fStore.SetFetchBytes(nodeId, bytes);
        // Each case is fetched under its own id, from 70 to 72.
        Fetched out = Fetch(nodeId++);
        EXPECT_EQ(out.result, kNetErrBadServerData);
        EXPECT_FALSE(out.node);
    }
    // The message itself framed: the connection stays.
    EXPECT_TRUE(NetCliAuthQueryConnected());
    // The uncut bytes read well, so the failures above come from the changes made to them and not
    // from the node.
    fStore.SetFetchBytes(80, whole);
    EXPECT_EQ(Fetch(80).result, kNetSuccess);
}

TEST_F(AuthVaultTest, SeenMarksAndNodeSendsGoOutOnlyWhileConnected) {
    // These two calls have no callback and are made before there is a connection. They must be
    // dropped and not held for later, which the counts of exactly one message below confirm.
    NetCliAuthVaultSetSeen(1, 2, true);
    NetCliAuthVaultSendNode(3, 4);
    fStore.AddRef(5, 6);
    ASSERT_TRUE(ConnectAndWait());
    NetCliAuthVaultSetSeen(5, 6, true);
    NetCliAuthVaultSendNode(7, 1001);
    // No reply comes back to the client for either message, so the test waits on the peer's
    // records instead of on a callback.
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2Auth_VaultSendNode));
    ASSERT_TRUE(fPeer.WaitForMessage(kCli2Auth_VaultSetSeen));
    const auto seen = fPeer.Messages(kCli2Auth_VaultSetSeen);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].msg.U32(0), 5u);
    EXPECT_EQ(seen[0].msg.U32(1), 6u);
    EXPECT_EQ(seen[0].msg.U32(2), 1u);
    const auto sends = fPeer.Messages(kCli2Auth_VaultSendNode);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].msg.U32(0), 7u);
    EXPECT_EQ(sends[0].msg.U32(1), 1001u);
    // The store has applied the mark to the reference that was added before the connection.
    EXPECT_TRUE(fStore.Refs()[0].seen);
}

TEST_F(AuthVaultTest, NoticesFromTheServerReachTheirHandlersInOrder) {
    // One list for all four handlers, so that the order across the different kinds of notice can
    // be checked too.
    std::vector<std::string> heard;
    NetCliAuthVaultSetRecvNodeChangedHandler([&](uint32_t id, const voUUID& rev) {
        heard.push_back("changed " + std::to_string(id) + " " + std::to_string(rev.fData[0]));
    });
    NetCliAuthVaultSetRecvNodeAddedHandler([&](uint32_t p, uint32_t c, uint32_t o) {
        heard.push_back("added " + std::to_string(p) + " " + std::to_string(c) + " " +
                        std::to_string(o));
    });
    NetCliAuthVaultSetRecvNodeRemovedHandler([&](uint32_t p, uint32_t c) {
        heard.push_back("removed " + std::to_string(p) + " " + std::to_string(c));
    });
    NetCliAuthVaultSetRecvNodeDeletedHandler(
        [&](uint32_t id) { heard.push_back("deleted " + std::to_string(id)); });
    ASSERT_TRUE(ConnectAndWait());
    const auto conn = fPeer.ReadyConnections().at(0);
    Uuid revision{};
    // The handler prints the first byte of the revision, so the expected line for this notice is
    // "changed 2 9".
    revision[0] = 9;
    fPeer.SendVaultNodeAdded(conn, 1, 2, 3);
    fPeer.SendVaultNodeChanged(conn, 2, revision);
    fPeer.SendVaultNodeRemoved(conn, 1, 2);
    fPeer.SendVaultNodeDeleted(conn, 2);
    // Waits for the number of notices alone; the comparison below then checks content and order,
    // and prints both lists if they differ.
    ASSERT_TRUE(PumpUntil([&] { return heard.size() == 4; }));
    const std::vector<std::string> expected{"added 1 2 3", "changed 2 9", "removed 1 2",
                                            "deleted 2"};
    EXPECT_EQ(heard, expected);
}

// Notices fed straight to the connection's dispatch: all four reach their
// handlers at the very next pump, in arrival order; without a handler a
// notice is consumed; the module's shutdown empties the handlers.
TEST_F(AuthVaultTest, NoticesArriveAtTheNextPump) {
    std::vector<uint8_t> bytes{1, 2}; // the server's Encrypt answer, no key
    // Adds one encoded message to the end of the buffer. The id goes in front of the values
    // because the encoder expects it as the first word.
    auto put = [&](uint32_t id, std::vector<uintptr_t> values) {
        values.insert(values.begin(), id);
        NetMsgEncode(*AuthRecvMsg(id), values.data(), static_cast<uint32_t>(values.size()), &bytes);
    };
    const uint8_t revision[16] = {4};
    put(::kAuth2Cli_VaultNodeDeleted, {8});
    // A byte array is passed as its address in a word, so the revision array has to exist until
    // the message is encoded.
    put(::kAuth2Cli_VaultNodeChanged, {8, reinterpret_cast<uintptr_t>(revision)});
    put(::kAuth2Cli_VaultNodeRemoved, {1, 8});
    put(::kAuth2Cli_VaultNodeAdded, {1, 8, 0});

    // The numbers stand for the handlers: 1 changed, 2 removed, 3 added. In the buffer the deleted
    // notice comes first and has no handler, so the test also shows that it does not hold up the
    // three behind it.
    std::vector<int> order;
    NetCliAuthVaultSetRecvNodeChangedHandler([&](uint32_t, const voUUID& rev) {
        EXPECT_EQ(rev.fData[0], 4);
        order.push_back(1);
    });
    NetCliAuthVaultSetRecvNodeRemovedHandler([&](uint32_t, uint32_t) { order.push_back(2); });
    NetCliAuthVaultSetRecvNodeAddedHandler(
        [&](uint32_t, uint32_t, uint32_t) { order.push_back(3); });
    // No deleted handler: that notice goes without effect.
    {
        Ngl::Auth::OfflineAuthConnection conn(1);
        ASSERT_TRUE(conn.Dispatch(bytes.data(), static_cast<uint32_t>(bytes.size())));
        // Dispatch reads the messages but does not call the handlers itself; that happens in
        // NetTransUpdate, on the next line.
        EXPECT_TRUE(order.empty());
        Ngl::NetTransUpdate();
        EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    }

    // After a shutdown and a new start, the old handlers are gone.
    NetClientDestroy(true);
    // Started again for the second half and because TearDown destroys the net client once more. No
    // handlers are set after this start.
    NetClientInitialize();
    order.clear();
    {
        Ngl::Auth::OfflineAuthConnection conn(1);
        // The same bytes are accepted again. The handlers set earlier would write to the list, so
        // its staying empty shows that they were removed.
        ASSERT_TRUE(conn.Dispatch(bytes.data(), static_cast<uint32_t>(bytes.size())));
        Ngl::NetTransUpdate();
    }
    EXPECT_TRUE(order.empty());
}

} // namespace
} // namespace test
