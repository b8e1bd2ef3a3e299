// The chat, device and staff functions of scripts, alone and over the loopback game server.
#include "ScriptEventsFixture.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

// Runs the script functions for chat, device commands, voice lists and staff messages, and checks
// what leaves the client and what comes back to a script. The first fixture puts a network double
// under them: a script expression is evaluated, and the message it produces is caught by the
// double's callback or by a recorder registered with the dispatcher. The second fixture joins a
// real net client manager to a loopback game peer, reads the chat back out of the bytes the peer
// received, and sends chat the other way. Script objects, vault nodes and managers are shared
// state, so both fixtures take them down before the base fixture does.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using P = voPythonParameter;
using namespace voVault;
using namespace test::events;

// ---------------------------------------------------------------------------
// Chat, device and staff functions (the network double takes what goes out)

class ChatFunctionsTest : public ScriptEventsTest {
protected:
    // Creates the two players as globals of the script side, so the expressions in the tests can
    // name them, and installs a callback that turns each outgoing vfTakMsg into one line of text
    // in fSent. Tests that need other message classes replace the callback.
    void SetUp() override {
        ScriptEventsTest::SetUp();
        ASSERT_TRUE(test::RunScript("import Vosmar\n"
                                    "ben = Vosmar.vtPlayer('Ben', 21)\n"
                                    "cy = Vosmar.vtPlayer('Cy', 22)\n"));
        fApp->fOnGameMessage = [this](voMessage* msg) {
            auto* tak = vfTakMsg::ConvertNoRef(msg);
            if (!tak)
                return;
            // The receiver list may be null, which is noted as "none". An empty list would leave
            // an empty string, so the two cases stay apart in the comparison.
            const std::vector<uint32_t>* ids = msg->GetNetReceivers();
            std::string receivers = ids ? "" : "none";
            // The ids keep the order of the list and each is followed by a space, so [cy, ben]
            // becomes "22 21 " with the trailing space that the expected lines carry.
            for (uint32_t id : ids ? *ids : std::vector<uint32_t>{})
                receivers += std::to_string(id) + " ";
            fSent.push_back(ST::format("{} {#x} {} {} {} '{}' {}", tak->fCommand,
                                       msg->GetAllBCastFlags(), tak->fFlags, tak->fUser,
                                       tak->fPlayerID, tak->fString, receivers)
                                .c_str());
        };
    }
    void TearDown() override {
        fApp->fLocalPlayer = voKey(); // the keys go before the fixture's check
        // The script globals hold player objects, which are let go while the base fixture is still
        // up.
        EXPECT_TRUE(test::RunScript("ben = cy = None\n"));
        ScriptEventsTest::TearDown();
    }
    test::NetAppScope fApp;
    std::vector<std::string> fSent;
};

TEST_F(ChatFunctionsTest, RealTimeChatGoesToTheNetworkOnlyWithItsFlags) {
    const size_t before = Count();
    // The value returned is the flags argument, or 0 when it is left out. The receivers may be a
    // list or a tuple, and they are sent in the order given.
    test::CheckScript({
        {"Vosmar.VtSendRTChat(ben, [], 'hi')", "0"},
        {"Vosmar.VtSendRTChat(ben, [cy, ben], 'hi', 12)", "12"},
        {"Vosmar.VtSendRTChat(ben, (cy,), 'hi', 1)", "1"},
    });
    // Handed to the network without kLocalPropagate.
    const uint32_t base =
        voMessage::kBCastByExactType | voMessage::kNetPropagate | voMessage::kNetForce;
    // Asserted rather than expected, because the lines below index into fSent and would read past
    // its end if a message were missing.
    ASSERT_EQ(fSent.size(), 3u);
    EXPECT_EQ(fSent[0], ST::format("0 {#x} 0 Ben 21 'hi' none", base).c_str());
    // Flags 12, which is 8 + 4, widen the broadcast by two more message flags. Flags 1 in the next
    // line leave the base set as it is. The test does not tell which of the two bits brings which
    // message flag.
    EXPECT_EQ(fSent[1],
              ST::format("0 {#x} 12 Ben 21 'hi' 22 21 ",
                         base | voMessage::kQSASendToAllPlayers | voMessage::kNetAllowInterAge)
                  .c_str());
    EXPECT_EQ(fSent[2], ST::format("0 {#x} 1 Ben 21 'hi' 22 ", base).c_str());
    // Empties the queue before counting, so a copy queued for this client would have reached the
    // script by the time the counts are compared.
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(Count(), before) << "the local scripts do not hear their own chat";
}

TEST_F(ChatFunctionsTest, DeviceMessagesCarryTheirValueByType) {
    // The recorder stands in for a device front end: it is registered for the message type and
    // writes all fields that could carry the value, so a value put into the wrong field shows up
    // as well as one that is lost.
    auto* recorder = Recorder("Tak");
    std::vector<std::string> seen;
    recorder->fOnReceive = [&seen](voMessage* msg) {
        if (auto* tak = vfTakMsg::ConvertNoRef(msg))
            seen.push_back(ST::format("{} {} {} '{}' {} {} {}", tak->fCommand, tak->fFlags,
                                      tak->fUser, tak->fString, tak->fDelay, tak->fValue,
                                      tak->fPlayerID)
                               .c_str());
    };
    crgResMgr::Dispatch()->RegisterForExactType(vfTakMsg::Index(), recorder->GetKey());
    // Where the value ends up depends on the command and on its type. For command 3 an integer 1
    // sets flags 2, while 1.5 sets nothing; for command 2 a number becomes the delay and a string
    // the text. The command is cut to 8 bits, but the choice is made on the full number: 258 goes
    // out as 2 with the delay still 0. VtSendTakMessageInt keeps the low 32 bits, so 0x1FFFFFFFF
    // reads as -1 in the signed field, and VtRateIt turns 2 into 1.
    test::CheckScript({
        {"Vosmar.VtSendTakMessage(3, 1)", "None"},
        {"Vosmar.VtSendTakMessage(3, 1.5)", "None"},
        {"Vosmar.VtSendTakMessage(2, '5')", "None"},
        {"Vosmar.VtSendTakMessage(2, 4.0)", "None"},
        {"Vosmar.VtSendTakMessage(258, 4.0)", "None"},
        {"Vosmar.VtSendTakMessage(256, 'x')", "None"},
        {"Vosmar.VtSendTakMessageInt(47, 0x1FFFFFFFF)", "None"},
        {"Vosmar.VtRateIt('Visits', 'Rate it', 2)", "None"},
    });
    // The callback refers to the local vector, so the recorder leaves the dispatcher before the
    // test ends.
    crgResMgr::Dispatch()->UnRegisterForExactType(vfTakMsg::Index(), recorder->GetKey());
    // Command, flags, user, text, delay, value, player id.
    EXPECT_EQ(seen, (std::vector<std::string>{"3 2  '' 0 0 0", "3 0  '' 0 0 0", "2 0  '5' 0 0 0",
                                              "2 0  '' 4 0 0", "2 0  '' 0 0 0", "0 0  'x' 0 0 0",
                                              "47 0  '' 0 -1 0", "11 0 Visits 'Rate it' 0 1 0"}));
    EXPECT_TRUE(fSent.empty()) << "device commands stay in this client";
    // The script's own OnTakMsg heard them too, by its registration.
    EXPECT_EQ(Last(), "('OnTakMsg', 11, ('Visits', 'Rate it', 1))");
}

TEST_F(ChatFunctionsTest, VoiceListsAndStaffMessages) {
    // The key set here is the one that the voice list message carries when a list is sent, seen
    // below as "Lamp". The clearing call carries the key passed by the script instead.
    fApp->fLocalPlayer = fLamp;
    auto* recorder = Recorder("Net");
    std::vector<std::string> seen;
    // One recorder takes both message classes and writes a line for each, so the result also fixes
    // the order in which the two kinds arrive. A voice message without a key would be written as
    // "nil".
    recorder->fOnReceive = [&seen](voMessage* msg) {
        if (auto* list = voNetVoiceListMsg::ConvertNoRef(msg)) {
            std::string ids;
            for (uint32_t id : list->GetClientList())
                ids += std::to_string(id) + " ";
            seen.push_back(ST::format("voice {} {}{}", list->GetCmd(), ids,
                                      list->GetRemovedKey() ? list->GetRemovedKey()->GetName()
                                                            : ST::string("nil"))
                               .c_str());
        } else if (auto* petition = voQSAPetitionMsg::ConvertNoRef(msg)) {
            seen.push_back(ST::format("petition {} {} '{}' '{}'", petition->GetAllBCastFlags(),
                                      petition->GetType(), petition->GetNote(),
                                      petition->GetTitle())
                               .c_str());
        }
    };
    // The two registrations are of different kinds, exact type and type, and each is undone
    // further down by the call of its own kind.
    crgResMgr::Dispatch()->RegisterForExactType(voNetVoiceListMsg::Index(), recorder->GetKey());
    crgResMgr::Dispatch()->RegisterForType(voQSAPetitionMsg::Index(), recorder->GetKey());
    std::vector<std::string> staff;
    // Takes the place of the callback set by SetUp, so fSent gets nothing in this test.
    fApp->fOnGameMessage = [&staff](voMessage* msg) {
        if (auto* qsa = voQSACommunicationMsg::ConvertNoRef(msg)) {
            const std::vector<uint32_t>* ids = msg->GetNetReceivers();
            staff.push_back(ST::format("{} {} '{}' {} {}", qsa->GetAllBCastFlags(), qsa->GetType(),
                                       qsa->GetMessageText(), qsa->GetQSAPlayerID(),
                                       ids ? ids->at(0) : 0)
                                .c_str());
        }
    };
    // The empty list produces no voice message at all: three voice and clearing calls leave two
    // "voice" lines. The staff player id is cut to its low 32 bits, so 0x100000005 becomes 5. The
    // away status is asked while the vault has no player node set up, and the answer is then True.
    test::CheckScript({
        {"Vosmar.VtSendPrivateChatList([])", "None"},
        {"Vosmar.VtSendPrivateChatList([cy, ben])", "None"},
        {"Vosmar.VtClearPrivateChatList(gi.key)", "None"},
        {"Vosmar.VtSendPetitionToQSA('help')", "None"},
        {"Vosmar.VtSendPetitionToQSA('stuck', 3, 'Title')", "None"},
        {"Vosmar.VtSendChatToQSA('thanks', 0x100000005)", "None"},
        {"Vosmar.VtAmQSA()", "False"},
        {"Vosmar.VtIsQSAAway()", "True"},
    });
    crgResMgr::Dispatch()->UnRegisterForExactType(voNetVoiceListMsg::Index(), recorder->GetKey());
    crgResMgr::Dispatch()->UnRegisterForType(voQSAPetitionMsg::Index(), recorder->GetKey());
    EXPECT_EQ(seen, (std::vector<std::string>{"voice 0 22 21 Lamp", "voice 1 cPyEvents",
                                              "petition 2049 0 'help' ''",
                                              "petition 2049 3 'stuck' 'Title'"}));
    // Sent as a net message only: not delivered in this client.
    EXPECT_EQ(staff, (std::vector<std::string>{"16961 4 'thanks' 0 5"}));

    // The staff status lives in the system node below the player's node.
    NetCommSetPlayerList({{700, "Ann", "female", 0}});
    // The status lookup starts at the active player, so the record must be chosen and its id must
    // equal that of the player node made next.
    NetCommSetActivePlayerRecord(700);
    crRef<RelVaultNode> player = VaultGetOrAddNode(700);
    player->SetNodeType(kNodeType_VNodeMgrPlayer);
    crRef<RelVaultNode> system = VaultGetOrAddNode(600);
    system->SetNodeType(kNodeType_System);
    RelVaultNode::Link(player.Get(), system.Get(), 0, false);
    // Field 1 of the system node decides the answer and works inversely to the function's name: 1
    // gives False for away, 0 gives True.
    system->SetInt32(1, 1);
    EXPECT_EQ(test::EvalScript("Vosmar.VtIsQSAAway()"), "False");
    system->SetInt32(1, 0);
    EXPECT_EQ(test::EvalScript("Vosmar.VtIsQSAAway()"), "True");
    // The link is cut and the local references are dropped before the nodes are removed, so
    // nothing here still holds them. The empty player list then clears the global record for the
    // tests that follow.
    system->state->Unlink(player.Get());
    player = system = crRef<RelVaultNode>();
    VaultRemoveNode(600);
    VaultRemoveNode(700);
    NetCommSetPlayerList({});
}

TEST_F(ChatFunctionsTest, DocstringsAndTypeErrors) {
    // A raised exception is compared as its type and text, in the same way as a result. The rows
    // mark where the functions differ: VtSendRTChat takes any sequence, while
    // VtSendPrivateChatList refuses even a tuple of players. One wrong element spoils the whole
    // list, as in [ben, 2]. A petition reason of 300 does not fit 8 bits and is an error, whereas
    // a device command that is too large is cut down.
    test::CheckScript({
        {"Vosmar.VtSendRTChat(ben, [3], 'hi')",
         "TypeError: VtSendRTChat expects a vtPlayer, a sequence of vtPlayers, a string, and an "
         "optional long"},
        {"Vosmar.VtSendRTChat(1, [], 'hi')",
         "TypeError: VtSendRTChat expects a vtPlayer, a sequence of vtPlayers, a string, and an "
         "optional long"},
        {"Vosmar.VtSendRTChat(ben, 5, 'hi')",
         "TypeError: VtSendRTChat expects a vtPlayer, a sequence of vtPlayers, a string, and an "
         "optional long"},
        {"Vosmar.VtSendTakMessage(3, [])",
         "TypeError: VtSendTakMessage expects a long and either a float or a string"},
        {"Vosmar.VtSendTakMessageInt(3, 'x')", "TypeError: VtSendTakMessageInt expects two longs"},
        {"Vosmar.VtRateIt('a', 2, 1)", "TypeError: VtRateIt expects two strings and a boolean"},
        {"Vosmar.VtSendPrivateChatList((ben,))",
         "TypeError: VtSendPrivateChatList expects a list of vtPlayers"},
        {"Vosmar.VtSendPrivateChatList([ben, 2])",
         "TypeError: VtSendPrivateChatList expects a list of vtPlayers"},
        {"Vosmar.VtClearPrivateChatList(ben)", "TypeError: VtClearPrivateChatList expects a vtKey"},
        {"Vosmar.VtSendPetitionToQSA('a', 300)",
         "TypeError: VtSendPetitionToQSA expects a string, and an optional unsigned 8-bit int "
         "and optional string"},
        {"Vosmar.VtSendChatToQSA('a', 'b')",
         "TypeError: VtSendChatToQSA expects a string and a long"},
        {"Vosmar.VtSendRTChat.__doc__",
         "Params: fromPlayer,toPlayerList,message,flags\nSends a realtime chat message to the "
         "list of vtPlayers\nIf toPlayerList is an empty list, it is a broadcast message"},
        {"Vosmar.VtSendTakMessage.__doc__",
         "Params: command,value\nSends a command message to the Tak frontend.\nSee "
         "VosmarTakTypes.py for list of commands"},
        {"Vosmar.VtSendTakMessageInt.__doc__",
         "Params: command,value\nSame as VtSendTakMessage except the value is guaranteed to be a "
         "uint32_t\n(for things like player IDs)"},
        {"Vosmar.VtRateIt.__doc__",
         "Params: chronicleName,dialogPrompt,onceFlag\nShows a dialog with dialogPrompt and "
         "stores user input rating into chronicleName"},
        {"Vosmar.VtSendPrivateChatList.__doc__",
         "Params: chatList\nLock the local avatar into private vox messaging, and / or add new "
         "members to his chat list"},
        {"Vosmar.VtClearPrivateChatList.__doc__",
         "Params: memberKey\nRemove the local avatar from private vox messaging, and / or clear "
         "members from his chat list"},
        {"Vosmar.VtSendPetitionToQSA.__doc__",
         "Params: message,reason=0,title=\"\"\nSends a petition with a message to the QSA group"},
        {"Vosmar.VtSendChatToQSA.__doc__",
         "Params: message,QSAPlayerID\nSends a chat message to a QSA that has contacted this "
         "player"},
        {"Vosmar.VtAmQSA.__doc__", "Returns true if local player is a QSA"},
        {"Vosmar.VtIsQSAAway.__doc__", "Returns current status of QSA dept"},
    });
    // The refused chat calls must fail before anything is handed to the network, not after a
    // partial send.
    EXPECT_TRUE(fSent.empty());
}

// ---------------------------------------------------------------------------
// Chat over the loopback game server

class ChatNetworkTest : public test::ScriptPageFixture {
protected:
    // The loopback address with its first octet, 0x7F, in the lowest byte, which is network order
    // when stored on a little-endian machine.
    static constexpr uint32_t kLoopbackHost = 0x0100007F;
    // Serves as the player id of the session, the id of the script's "Me" and the id of the
    // player's vault node. The three must agree for the ignore list to be found.
    static constexpr uint32_t kMe = 7;
    static constexpr uint32_t kIgnoreList = 800;
    static constexpr uint32_t kIgnoredCard = 801;

    // The order matters: the manager stands under its fixed key before the session starts, the
    // join is finished before a connection is picked, and the script is loaded before members and
    // vault nodes are added. An assertion that fails on the way returns early, which TearDown has
    // to cope with.
    void SetUp() override {
        ScriptPageFixture::SetUp();
        fClient = new test::RecordingReceiver;
        fClient->RegisterAs(kClient_KEY);
        fNet = new voNetClientMgr;
        fNet->RegisterAs(kNetClientMgr_KEY);
        test::StartGameClientSession(fPeer.Port(), kMe);
        fNet->Init(); // installs its handler of incoming net messages
        NetCliGameStartConnect(kLoopbackHost);
        bool joined = false;
        // The answer comes through a callback during NetClientUpdate, so the test has to pump
        // until it has run; the callback writes to a local variable of this method.
        NetCliGameJoinAgeRequest(1, voUUID(), kMe, [&](ENetError) { joined = true; });
        ASSERT_TRUE(PumpUntil([&] { return joined; }));
        // Kept so that tests can send net messages down the connection on which the join was made.
        fConn = fPeer.ReadyConnections().back();

        const voKey object = AddSceneObject("Chat_01");
        AddScriptMod("cPyChat_01", "xEvents", {}, {object});
        WritePages();
        ASSERT_NE(LoadObject("Chat_01"), nullptr);
        ASSERT_TRUE(test::RunScript("import Vosmar\n"
                                    "me = Vosmar.vtPlayer('Me', 7)\n"
                                    "cy = Vosmar.vtPlayer('Cy', 22)\n"
                                    "dan = Vosmar.vtPlayer('Dan', 23)\n"));
        // Ben is in the session; the local player ignores Dan.
        auto* ben = new voNetTransportMember(fNet);
        ben->SetPlayerID(21);
        ben->SetPlayerName("Ben");
        // Membership is what later lets chat from id 21 through, under the name Ben. Nobody is
        // added for id 30, which a test uses as an outsider.
        ASSERT_GE(fNet->GetTransport().AddMember(ben), 0);
        fPlayer = VaultGetOrAddNode(kMe);
        fPlayer->SetNodeType(kNodeType_VNodeMgrPlayer);
        fIgnores = VaultGetOrAddNode(kIgnoreList);
        fIgnores->SetNodeType(kNodeType_PlayerInfoList);
        // The ignore list is a chain of three nodes: the player 7, a player info list 800 marked
        // as the ignore folder, and a card 801 whose first unsigned field holds the ignored id 23,
        // the script's Dan.
        fIgnores->SetInt32(1, kIgnoreListFolder);
        fCard = VaultGetOrAddNode(kIgnoredCard);
        fCard->SetNodeType(kNodeType_PlayerInfo);
        fCard->SetUInt32(1, 23);
        RelVaultNode::Link(fPlayer.Get(), fIgnores.Get(), 0, false);
        RelVaultNode::Link(fIgnores.Get(), fCard.Get(), 0, false);
    }
    void TearDown() override {
        EXPECT_TRUE(test::RunScript("me = cy = dan = None\n"));
        // The card is the last node made, so a null reference means SetUp stopped earlier and
        // there are no links to cut.
        if (fCard) {
            fCard->state->Unlink(fIgnores.Get());
            fIgnores->state->Unlink(fPlayer.Get());
        }
        fPlayer = fIgnores = fCard = crRef<RelVaultNode>();
        for (uint32_t id : {kMe, kIgnoreList, kIgnoredCard})
            VaultRemoveNode(id);
        test::StopGameClientSession();
        // The manager belongs to its key, so it is shut down only if it is still the current
        // instance.
        if (voNetClientMgr::GetInstance() == fNet)
            fNet->Shutdown();
        fClient->UnRegisterAs(kClient_KEY);
        ScriptPageFixture::TearDown();
    }

    // Runs the client's network update while waiting, for at most 30 seconds. Callbacks and
    // incoming messages are handled on this thread as part of it.
    static bool PumpUntil(const std::function<bool()>& done) {
        return test::PumpUntil(done, NetClientUpdate, std::chrono::seconds(30));
    }

    // The chat messages the server received, in order: the net message's
    // class, its receivers and the engine message inside it.
    struct Arrived {
        uint16_t fNetClass;
        std::vector<uint32_t> fReceivers;
        uint32_t fBCastFlags;
        uint32_t fFlags;
        std::string fUser;
    };
    // Waits until the peer holds count more net messages than were read before, then decodes the
    // new ones. The count covers net messages of every class, while the result holds chat alone,
    // so callers check its size before they index it.
    std::vector<Arrived> WaitArrived(size_t count) {
        EXPECT_TRUE(fPeer.WaitForNetMsgTotal(fSeen + count, std::chrono::seconds(30)));
        std::vector<Arrived> out;
        const auto messages = fPeer.NetMessages();
        for (size_t i = fSeen; i < messages.size(); ++i) {
            const auto& got = messages[i];
            // The directed class has a receiver list in its stream, so the object read into must
            // be of the same class as the bytes.
            const bool directed = got.classIndex == voNetMsgGameMessageDirected::Index();
            if (!directed && got.classIndex != voNetMsgGameMessage::Index())
                continue;
            crRef<voNetMsgGameMessage> net(
                directed ? new voNetMsgGameMessageDirected : new voNetMsgGameMessage, crStealRef);
            crReadOnlyStream stream(static_cast<int>(got.bytes.size()),
                                    reinterpret_cast<const uint8_t*>(got.bytes.data()));
            // Zero would mean that nothing was parsed.
            EXPECT_NE(net->PeekBuffer(&stream), 0);
            Arrived arrived{got.classIndex, {}, 0, 0, {}};
            if (directed) {
                auto* d = static_cast<voNetMsgGameMessageDirected*>(net.Get());
                for (size_t r = 0; r < d->Receivers()->GetNumReceivers(); ++r)
                    arrived.fReceivers.push_back(d->Receivers()->GetReceiverPlayerID(r));
            }
            // The engine message is packed inside the net message as a stream of its own and is
            // built anew from it. If it cannot be read, or is no vfTakMsg, the entry is skipped.
            const voNetMsgStreamHelper* part = net->StreamInfo();
            crReadOnlyStream inner(static_cast<int>(part->GetStreamBufLen()), part->GetStreamBuf());
            voCreatable* read = crgResMgr::ResMgr()->ReadCreatable(&inner);
            if (auto* tak = read ? vfTakMsg::ConvertNoRef(read) : nullptr) {
                arrived.fBCastFlags = tak->GetAllBCastFlags();
                arrived.fFlags = tak->fFlags;
                arrived.fUser = tak->fUser.c_str();
                out.push_back(std::move(arrived));
            }
            // The object read is held by a plain pointer, so its reference is given back here. tak
            // points to the same object, which is why its fields were copied first.
            if (read)
                read->UnRef();
        }
        // Uses the size of the copy that was walked, not a new count, so messages that arrive
        // meanwhile are left for the next call.
        fSeen = messages.size();
        return out;
    }

    test::GamePeer fPeer;
    test::LoopbackServer::ConnId fConn{};
    test::RecordingReceiver* fClient = nullptr;
    voNetClientMgr* fNet = nullptr; // owned by its fixed key
    crRef<RelVaultNode> fPlayer, fIgnores, fCard;
    size_t fSeen = 0;
};

TEST_F(ChatNetworkTest, SentChatReachesTheServerWithItsReceiversAndFlags) {
    const size_t before = Count();
    // Dan, id 23, is on the ignore list. [dan, cy] therefore reaches 22 alone, and [dan] is left
    // with no receivers and takes the undirected class, like the empty list.
    test::CheckScript({
        {"Vosmar.VtSendRTChat(me, [], 'hi')", "0"},
        {"Vosmar.VtSendRTChat(me, [cy], 'hi', 12)", "12"},
        {"Vosmar.VtSendRTChat(me, [dan, cy], 'hi')", "0"},
        {"Vosmar.VtSendRTChat(me, [dan], 'hi')", "0"},
    });
    const auto arrived = WaitArrived(4);
    ASSERT_EQ(arrived.size(), 4u);
    EXPECT_EQ(arrived[0].fNetClass, voNetMsgGameMessage::Index()) << "no net receivers";
    EXPECT_EQ(arrived[0].fUser, "Me");
    EXPECT_EQ(arrived[0].fBCastFlags & voMessage::kLocalPropagate, 0u);
    EXPECT_EQ(arrived[1].fNetClass, voNetMsgGameMessageDirected::Index());
    EXPECT_EQ(arrived[1].fReceivers, std::vector<uint32_t>{22});
    EXPECT_EQ(arrived[1].fFlags, 12u);
    // Both bits are tested together: flags 12 must set the two of them, and flags 0 must set
    // neither.
    const uint32_t wide = voMessage::kQSASendToAllPlayers | voMessage::kNetAllowInterAge;
    EXPECT_EQ(arrived[1].fBCastFlags & wide, wide);
    EXPECT_EQ(arrived[0].fBCastFlags & wide, 0u);
    EXPECT_EQ(arrived[2].fReceivers, std::vector<uint32_t>{22}) << "the ignored player left out";
    EXPECT_EQ(arrived[3].fNetClass, voNetMsgGameMessage::Index()) << "only ignored players";
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(Count(), before) << "the local script does not hear it";
}

TEST_F(ChatNetworkTest, ReceivedChatIsShownAsTheSendingMember) {
    // Plays the server: packs a chat message into a net message and sends it to the client. The
    // name and id inside differ from the sender named on the net message, so the result shows
    // which of them the script is given.
    auto deliver = [this](uint32_t from, uint32_t flags) {
        crRef<vfTakMsg> tak(new vfTakMsg(vfTakMsg::kHACKChatMsg), crStealRef);
        tak->fUser = "Forged";
        tak->fPlayerID = 99;
        tak->fString = "hello";
        tak->fFlags = flags;
        tak->SetBCastFlag(voMessage::kNetPropagate);
        crRAMStream stream;
        crgResMgr::ResMgr()->WriteCreatable(&stream, tak.Get());
        // Writing leaves the stream at its end; CopyStream has to start from the beginning.
        stream.Rewind();
        voNetMsgGameMessage net;
        net.StreamInfo()->CopyStream(&stream);
        net.SetPlayerID(from);
        fPeer.SendNetMsg(fConn, net);
    };
    // The server's ownership notice for the join may reach the script in
    // between, so only the chat events are looked at.
    const std::string chats = "repr([e for e in __import__('xRecord').events[" +
                              std::to_string(Count()) + ":] if e[0] == 'OnRTChat'])";
    // Sent ahead of Ben's message on the same connection, so if it were accepted it would stand
    // first in the list compared below.
    deliver(30, 0);                    // no member of the session
    deliver(21, vfTakMsg::kGlobalMsg); // Ben, who is no staff
    ASSERT_TRUE(PumpUntil([&] { return test::EvalScript(chats) != "[]"; }));
    // The name and id come from the session member 21, not from "Forged" and 99, and the global
    // flag has been taken off, leaving 0.
    EXPECT_EQ(test::EvalScript(chats), "[('OnRTChat', ('vtPlayer', 'Ben', 21), 'hello', 0)]");
}

} // namespace
