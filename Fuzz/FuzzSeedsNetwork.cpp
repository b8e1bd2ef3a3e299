// Seeds of the network layer: the bytes servers send to the client's
// channels, written by the channel's own encoder, and server settings files.
#include "FuzzSeeds.h"
#include "FuzzSupport.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "support/servers/FilePeer.h"

#include "vfGameMgr/vfGameMgrMsg.h"
#include "vnNetCli/voNetCli.h"
#include "vnNetProtocol/voNetGameMsgs.h"
#include "vnNetProtocol/voNetGateKeeperMsgs.h"
#include "vnNetProtocol/voNetVaultNode.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voNetGameLib/voNetCliAuthMsgs.h"
#include "voNetGameLib/voNetCliFile.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voVault/voVaultFormats.h"
#include "voVault/voVaultNodeAccess.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// Channel server bytes: a read size byte, the Encrypt answer, then
// gatekeeper replies as the channel's encoder writes them.
void NetChannelSeeds() {
    const std::u16string address = u"127.0.0.1:14617";
    const std::string payload = "ping";
    std::vector<uint8_t> bytes{5, 1, 2};
    const uintptr_t ping[] = {kGateKeeper2Cli_PingReply, 7, 1000, payload.size(),
                              reinterpret_cast<uintptr_t>(payload.data())};
    NetMsgEncode(kNetMsg_GateKeeper2Cli_PingReply, ping, 5, &bytes);
    const uintptr_t file[] = {kGateKeeper2Cli_FileSrvIpAddressReply, 8,
                              reinterpret_cast<uintptr_t>(address.c_str())};
    NetMsgEncode(kNetMsg_GateKeeper2Cli_FileSrvIpAddressReply, file, 3, &bytes);
    const uintptr_t auth[] = {kGateKeeper2Cli_AuthSrvIpAddressReply, 9,
                              reinterpret_cast<uintptr_t>(u"")};
    NetMsgEncode(kNetMsg_GateKeeper2Cli_AuthSrvIpAddressReply, auth, 3, &bytes);
    Save("netchannel", "gatekeeper_replies", bytes.data(), bytes.size());
    const std::vector<uint8_t> error{0, 2, 6, 20, 0, 0, 0};
    Save("netchannel", "error_answer", error.data(), error.size());

    // The game server's four messages.
    std::vector<uint8_t> game{9, 1, 2};
    const uint32_t header[] = {0, 0, 10, 20, 7};
    const uintptr_t gamePing[] = {kGame2Cli_PingReply, 1000};
    NetMsgEncode(kNetMsg_Game2Cli_PingReply, gamePing, 2, &game);
    const uintptr_t join[] = {kGame2Cli_JoinAgeReply, 1, 0};
    NetMsgEncode(kNetMsg_Game2Cli_JoinAgeReply, join, 3, &game);
    const uintptr_t buffer[] = {kGame2Cli_PropagateBuffer, 0x20E, payload.size(),
                                reinterpret_cast<uintptr_t>(payload.data())};
    NetMsgEncode(kNetMsg_Game2Cli_PropagateBuffer, buffer, 4, &game);
    const uintptr_t gameMgr[] = {kGame2Cli_GameMgrMsg, sizeof(header),
                                 reinterpret_cast<uintptr_t>(header)};
    NetMsgEncode(kNetMsg_Game2Cli_GameMgrMsg, gameMgr, 3, &game);
    Save("netchannel", "game_messages", game.data(), game.size());
}

// Auth server bytes after the handshake: a read size byte, then replies to
// the five waiting requests (ids 1 to 5) and the connection notices, as the
// channel's encoder writes them; the vault's replies (ids 101 to 108) and
// notices in seeds of their own.
void AuthReplySeeds() {
    auto put = [](std::vector<uint8_t>* out, uint32_t id, std::vector<uintptr_t> values) {
        values.insert(values.begin(), id);
        NetMsgEncode(*AuthRecvMsg(id), values.data(), static_cast<uint32_t>(values.size()), out);
    };
    auto text = [](const char16_t* value) { return reinterpret_cast<uintptr_t>(value); };
    const uint8_t uuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint32_t key[4] = {1, 2, 3, 4};
    const uint8_t caps[] = {1, 0, 0, 0, 0x7A, 0, 0, 0};
    std::vector<uint8_t> replies{7};
    put(&replies, kAuth2Cli_ClientRegisterReply, {0x5678});
    put(&replies, kAuth2Cli_ServerCaps, {sizeof(caps), reinterpret_cast<uintptr_t>(caps)});
    put(&replies, kAuth2Cli_AcctPlayerInfo, {1, 1001, text(u"First"), text(u"female"), 1});
    put(&replies, kAuth2Cli_AcctPlayerInfo, {1, 1002, text(u"Second"), text(u"male"), 0});
    put(&replies, kAuth2Cli_AcctLoginReply,
        {1, 0, reinterpret_cast<uintptr_t>(uuid), 8, 1, reinterpret_cast<uintptr_t>(key)});
    put(&replies, kAuth2Cli_AcctSetPlayerReply, {2, 0});
    put(&replies, kAuth2Cli_PlayerCreateReply, {3, 0, 1003, 1, text(u"Fuzz"), text(u"male")});
    put(&replies, kAuth2Cli_PlayerDeleteReply, {4, 0});
    put(&replies, kAuth2Cli_AcctChangePasswordReply, {5, 0});
    put(&replies, kAuth2Cli_PingReply, {1000, 0, 0, 0});
    put(&replies, kAuth2Cli_ServerAddr, {0x7F000001, reinterpret_cast<uintptr_t>(uuid)});
    put(&replies, kAuth2Cli_NotifyNewBuild, {0});
    put(&replies, kAuth2Cli_VaultNodeChanged, {9, reinterpret_cast<uintptr_t>(uuid)});
    Save("authreply", "replies", replies.data(), replies.size());
    std::vector<uint8_t> refused{64};
    put(&refused, kAuth2Cli_PlayerCreateReply, {3, 20, 0, 0, text(u""), text(u"")});
    put(&refused, kAuth2Cli_AcctLoginReply,
        {1, 8, reinterpret_cast<uintptr_t>(uuid), 0, 0, reinterpret_cast<uintptr_t>(key)});
    put(&refused, kAuth2Cli_KickedOff, {11});
    Save("authreply", "refusals", refused.data(), refused.size());

    // The vault replies to requests 101 to 108 and the four notices; the
    // nodes written by the node's own writer.
    NetVaultNode node;
    node.SetNodeId(2);
    node.SetNodeType(27);
    node.SetString64(1, "fuzz");
    node.SetBlob(1, caps, sizeof(caps));
    std::vector<uint8_t> nodeData;
    node.Write(nodeData);
    const uint8_t ref[13] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1};
    const uint32_t ids[] = {2, 3, 4};
    std::vector<uint8_t> vault{5};
    put(&vault, kAuth2Cli_VaultNodeRefsFetched, {101, 0, 1, reinterpret_cast<uintptr_t>(ref)});
    put(&vault, kAuth2Cli_VaultNodeFetched,
        {102, 0, nodeData.size(), reinterpret_cast<uintptr_t>(nodeData.data())});
    put(&vault, kAuth2Cli_VaultNodeFindReply, {103, 0, 3, reinterpret_cast<uintptr_t>(ids)});
    put(&vault, kAuth2Cli_VaultNodeCreated, {104, 0, 9});
    put(&vault, kAuth2Cli_VaultSaveNodeReply, {105, 0});
    put(&vault, kAuth2Cli_VaultAddNodeReply, {106, 0});
    put(&vault, kAuth2Cli_VaultRemoveNodeReply, {107, 23});
    put(&vault, kAuth2Cli_VaultInitAgeReply, {108, 0, 10, 11});
    put(&vault, kAuth2Cli_VaultNodeChanged, {2, reinterpret_cast<uintptr_t>(uuid)});
    put(&vault, kAuth2Cli_VaultNodeAdded, {1, 2, 3});
    put(&vault, kAuth2Cli_VaultNodeRemoved, {1, 2});
    put(&vault, kAuth2Cli_VaultNodeDeleted, {2});
    Save("authreply", "vault", vault.data(), vault.size());
    // A fetched node one byte short: refused as bad server data.
    std::vector<uint8_t> badNode{64};
    put(&badNode, kAuth2Cli_VaultNodeFetched,
        {102, 0, nodeData.size() - 1, reinterpret_cast<uintptr_t>(nodeData.data())});
    Save("authreply", "vault_bad_node", badNode.data(), badNode.size());
}

void ServerIniSeeds() {
    Save("serverini", "server.ini",
         "# the servers\nServer.Gate.Host \"127.0.0.1:14617\"\nServer.Auth.Host auth.example\n"
         "server.port=14618\nSERVER_DISPNAME 'Tarn'\nServer.Status = x\n"
         "Server.SinglePlayerMode 0x10\nServer.VoiceCodec opus\nServer.Gate.G 4\n"
         "Server.Gate.N \"" +
             std::string(86, 'A') + "==\"\n");
    Save("serverini", "unclosed.ini", "# c\n\nServer.Port 1\nServer.Port 2\nServer.Status \"x\n");
}

// What the scripts' setters store in a node: a PNG file as a buffer stores
// it (type 2), and a state node's record of the fuzz descriptions.
template <typename SaveNode>
void VaultNodeScriptSeeds(SaveNode save) {
    NetVaultNode picture;
    picture.SetNodeId(10);
    picture.SetNodeType(25);
    crRef<voMipmap> image(new voMipmap(4, 4, voMipmap::kARGB32Config, 1), crStealRef);
    crRAMStream png;
    if (voPNG::Instance().WriteToStream(&png, image.Get(), {})) {
        VaultImageNode access(&picture);
        access.SetImageData(std::vector<uint8_t>(png.GetData(), png.GetData() + png.GetEOF()));
        access.SetImageType(2);
        save("image_png", picture);
    }

    fuzz::LoadStateDescriptions();
    voStateDataRecord rec(voSDLMgr::GetInstance()->FindDescriptor("Fuzz", voSDL::kLatestVersion));
    if (!rec.GetDescriptor())
        return;
    rec.SetFromDefaults(false);
    rec.FindVar("i")->Set(3, 1);
    rec.FindVar("s")->Set("label");
    NetVaultNode state;
    state.SetNodeId(11);
    state.SetNodeType(27);
    state.SetInt32(1, 4);
    VaultSDLNode(&state).SetStateDataRecord(&rec, voSDL::kDirtyOnly);
    save("state_node", state);
}

// Vault nodes as the auth server sends them, written by NetVaultNode::Write:
// one of every field, an empty one, a visit note, an age link with spawn
// points and a marker game.
void VaultNodeSeeds() {
    auto save = [](const char* name, NetVaultNode& node) {
        std::vector<uint8_t> bytes;
        node.Write(bytes);
        Save("vaultnode", name, bytes.data(), bytes.size());
    };
    NetVaultNode empty;
    save("empty", empty);

    NetVaultNode all;
    for (unsigned i = 0; i < NetVaultNode::kNumFields; ++i) {
        const uint64_t field = uint64_t{1} << i;
        switch (NetVaultNode::GetFieldKind(i)) {
        case NetVaultNode::kFieldUInt32:
        case NetVaultNode::kFieldInt32:
            all.SetUInt32Field(field, 1000 + i);
            break;
        case NetVaultNode::kFieldUuid:
            all.SetUuidField(field, voUUID("2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c"));
            break;
        case NetVaultNode::kFieldBlob: {
            const uint8_t bytes[] = {1, 2, 3, 4, 5};
            all.ISetVaultBlob(field, bytes, sizeof(bytes));
            break;
        }
        default:
            all.SetStringField(field, ST::format("{} \"\xC3\xA9\xF0\x9F\x98\x80\"", i));
            break;
        }
    }
    save("all_fields", all);

    NetVaultNode note;
    note.SetNodeId(5);
    note.SetNodeType(26);
    note.SetInt32(1, 4);
    VaultVisitInfo visit;
    visit.ageFilename = "Neighborhood";
    visit.ageInstanceName = "Bevin";
    visit.ageInstanceUuid = voUUID("2e9a4c1b-7f3d-4a55-9c0e-1b2d3f4a5b6c");
    visit.ageLanguage = 0xFFFFFFFF;
    visit.ageSequenceNumber = 3;
    note.SetText(1, VaultWriteVisitInfo(visit));
    save("visit_note", note);

    NetVaultNode link;
    link.SetNodeId(6);
    link.SetNodeType(28);
    const std::vector<uint8_t> points =
        VaultWriteSpawnPoints({voSpawnPointInfo("Default", "LinkInPointDefault"),
                               voSpawnPointInfo("Ferry", "LinkInPointFerry", "FerryCam")});
    link.SetBlob(1, points.data(), points.size());
    save("age_link", link);

    NetVaultNode game;
    game.SetNodeId(7);
    game.SetNodeType(35);
    game.SetText(1, "Hunt");
    const std::vector<uint8_t> markers = VaultWriteMarkers(
        {{1, "city", 1.f, 2.f, 3.f, "first"}, {2, "Teledahn", -4.f, 0.5f, 9.f, ""}});
    game.SetBlob(1, markers.data(), markers.size());
    save("marker_game", game);
    // The lists scripts store: none at all, and one marker with an empty text.
    for (const auto& [name, list] :
         {std::pair<const char*, std::vector<VaultMarker>>{"marker_game_empty", {}},
          {"marker_game_script", {{1, "A", 1.f, 2.f, 3.f, ""}}}}) {
        const std::vector<uint8_t> written = VaultWriteMarkers(list);
        game.SetBlob(1, written.data(), written.size());
        save(name, game);
    }

    // A picture as the client stores it.
    NetVaultNode picture;
    picture.SetNodeId(8);
    picture.SetNodeType(25);
    crRef<voMipmap> image(new voMipmap(8, 8, voMipmap::kARGB32Config, 1), crStealRef);
    VaultImageNode(&picture).StuffImage(image.Get());
    save("image", picture);
    VaultNodeScriptSeeds(save);
}

// File server bytes after the connect packet: a read size byte, then the
// replies to the waiting manifest request (id 1) and download (id 2), as
// the loopback file server's codec writes them: a manifest in two replies,
// a download in two chunks, with a ping reply and a build id update
// between them; and records that do not frame.
void FileSrvSeeds() {
    using namespace test;
    auto word = [](std::string* out, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out->push_back(static_cast<char>(value >> (8 * i)));
    };
    const FileEntry first{"dat/city.vrp", "dat/city.vrp.gz", std::string(300, 'c'),
                          NetCliFileManifestEntry::kFlagZipped};
    const FileEntry second{"sfx/wind.ogg", "sfx/wind.ogg", "ogg",
                           NetCliFileManifestEntry::kSndFlagCacheSplit};
    auto manifest = [&](uint32_t readerId, const FileEntry& entry) {
        std::string fields;
        const std::string data = ManifestEntryData(entry) + std::string(2, '\0');
        for (uint32_t value : {1u, 0u, readerId, 2u, static_cast<uint32_t>(data.size() / 2)})
            word(&fields, value);
        return FileRecord(kFile2Cli_ManifestReply, fields + data);
    };
    const std::string body = GzipBytes(first.content);
    auto chunk = [&](uint32_t readerId, size_t from, size_t count) {
        std::string fields;
        for (uint32_t value :
             {2u, 0u, readerId, static_cast<uint32_t>(body.size()), static_cast<uint32_t>(count)})
            word(&fields, value);
        return FileRecord(kFile2Cli_FileDownloadReply, fields + body.substr(from, count));
    };
    std::string ping, update;
    word(&ping, 1000);
    word(&update, 918);
    std::string replies(1, '\x07');
    replies += manifest(5, first) + FileRecord(kFile2Cli_PingReply, ping) + manifest(5, second);
    replies += FileRecord(kFile2Cli_BuildIdUpdate, update) + chunk(6, 0, body.size() / 2) +
               chunk(6, body.size() / 2, body.size() - body.size() / 2);
    Save("filesrv", "replies", replies);

    std::string unframed(1, '\x3F');
    word(&unframed, 11);
    word(&unframed, kFile2Cli_ManifestReply);
    word(&unframed, 1);
    Save("filesrv", "unframed", unframed);
    std::string overlong(1, '\x10');
    overlong += chunk(6, 0, 10);
    overlong[1 + 24] = static_cast<char>(200); // byteCount beyond the record
    Save("filesrv", "overlong", overlong);
}

// Auth server bytes for the requests the auth reply target queues after
// its first five: a file list (id 6), a download (7), an age (8), public
// ages (9), scores (10), high scores (11) and a score creation (12).
void AuthFileAgeScoreSeeds() {
    auto put = [](std::vector<uint8_t>* out, uint32_t id, std::vector<uintptr_t> values) {
        values.insert(values.begin(), id);
        NetMsgEncode(*AuthRecvMsg(id), values.data(), static_cast<uint32_t>(values.size()), out);
    };
    auto ptr = [](const void* value) { return reinterpret_cast<uintptr_t>(value); };
    const char16_t files[] = u"game.pak\0\x0001\0\0small.pak\0\0\x0005\0";
    const std::string chunk(1460, 'p');
    const uint8_t uuid[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    std::vector<uint8_t> age(kNetAgeInfoBytes, 0);
    const std::u16string name = u"Neighborhood";
    std::memcpy(age.data() + 16, name.data(), name.size() * 2);
    std::string scores;
    auto word = [&](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            scores.push_back(static_cast<char>(value >> (8 * i)));
    };
    for (uint32_t value : {3u, 1000u, 1700000000u, 2u, 42u, 10u})
        word(value);
    scores.append("R\0a\0c\0e\0\0\0", 10);

    std::vector<uint8_t> replies{11};
    put(&replies, kAuth2Cli_ClientRegisterReply, {0x5678});
    put(&replies, kAuth2Cli_FileListReply, {6, 0, std::size(files), ptr(files)});
    put(&replies, kAuth2Cli_FileDownloadChunk, {7, 0, 1500, 0, chunk.size(), ptr(chunk.data())});
    put(&replies, kAuth2Cli_FileDownloadChunk, {7, 0, 1500, 1460, 40, ptr(chunk.data())});
    put(&replies, kAuth2Cli_AgeReply, {8, 0, 77, ptr(uuid), 99, 0x7F000001});
    put(&replies, kAuth2Cli_PublicAgeList, {9, 0, 1, ptr(age.data())});
    put(&replies, kAuth2Cli_ScoreGetScoresReply, {10, 0, 1, scores.size(), ptr(scores.data())});
    put(&replies, kAuth2Cli_ScoreGetHighScoresReply, {11, 0, 1, scores.size(), ptr(scores.data())});
    put(&replies, kAuth2Cli_ScoreCreateReply, {12, 0, 3, 1700000000});
    Save("authreply", "files_ages_scores", replies.data(), replies.size());

    std::vector<uint8_t> refused{33};
    put(&refused, kAuth2Cli_ClientRegisterReply, {0x5678});
    put(&refused, kAuth2Cli_FileListReply, {6, 0, 4, ptr(u"abcd")});
    put(&refused, kAuth2Cli_FileDownloadChunk, {7, 0, 10, 5000, 4, ptr(chunk.data())});
    put(&refused, kAuth2Cli_ScoreGetScoresReply, {10, 0, 9, 24, ptr(scores.data())});
    Save("authreply", "bad_files_scores", refused.data(), refused.size());
}

// Game-manager messages as the game server sends them, written with the
// writer the game clients send with: every id of every game at its layout's
// length for the games the target joins (10, 11, 255), the reply to its
// pending transaction (4), the manager-level leave, and a few cut short.
void GameMgrSeeds() {
    const auto save = [](const std::string& name, vfGameMsgWriter& msg) {
        msg.Header();
        Save("gamemgr", name, msg.Bytes().data(), msg.Bytes().size());
    };
    struct Game {
        const char* name;
        EGameMsgKind kind;
        uint32_t gameId;
    };
    for (const Game& game :
         {Game{"spiral", kGameMsgKindBlueSpiral, 10}, Game{"marker", kGameMsgKindMarker, 11},
          Game{"varsync", kGameMsgKindVarSync, 255}}) {
        for (uint32_t id = 0; id < 20; ++id) {
            const uint32_t layout = vfGameMsgLayoutBytes(game.kind, id);
            if (layout == 0)
                continue;
            vfGameMsgWriter msg(id, 0, game.gameId);
            // Small numbers for the fields; a text reads them as units.
            for (uint32_t at = 16; at < layout; ++at)
                msg.U8(static_cast<uint8_t>(at % 4 == 0 ? 7 : 0));
            save(ST::format("{}_{}", game.name, id).to_std_string(), msg);
        }
    }
    vfGameMsgWriter added(kSrv2Cli_Marker_MarkerAdded, 0, 11);
    added.F64(1.5);
    added.F64(-2.0);
    added.F64(1e300);
    added.U32(44);
    added.Text(ST::string("Spot"), kGameMsgTextUnits);
    added.Text(ST::string("Cleft"), kGameMsgShortTextUnits);
    save("marker_added", added);
    vfGameMsgWriter created(kSrv2Cli_VarSync_StringVarCreated, 0, 255);
    created.Text(ST::string("door"), kGameMsgTextUnits);
    created.U32(3);
    created.Text(ST::string("shut"), kGameMsgTextUnits);
    save("varsync_created", created);
    vfGameMsgWriter deleted(kSrv2Cli_Marker_GameDeleted, 0, 11);
    deleted.U8(0);
    save("marker_deleted", deleted);

    vfGameMsgWriter reply(kSrv2Cli_GameMgr_GameInstance, 4, 0);
    reply.U32(kGameJoinSuccess);
    reply.U32(7);
    reply.Uuid(kGameTypeId_BlueSpiral);
    reply.U32(10); // an id already in the table
    save("reply", reply);
    vfGameMsgWriter failed(kSrv2Cli_GameMgr_GameInstance, 4, 0);
    failed.U32(static_cast<uint32_t>(kGameJoinErrMaxPlayers));
    save("reply_short", failed);
    vfGameMsgWriter left(kSrv2Cli_Game_PlayerLeft, 0, 0);
    left.U32(0);
    save("all_left", left);
    vfGameMsgWriter cut(kSrv2Cli_BlueSpiral_ClothOrder, 0, 10);
    cut.U8(1);
    save("spiral_short", cut);
    Save("gamemgr", "header_short", std::string("\x01\0\0\0\0\0", 6));
}

// Status bodies as a server may send them: a plain line, text with escape
// sequences and carriage returns, and more than the terminal is shown.
void ServerStatusSeeds() {
    Save("status", "plain", "Shard is up. Welcome back!\n");
    Save("status", "escapes",
         "up \x1b]0;title\x07\x1b[2Jnow\r\n\xC2\x9B"
         "31m\xE2\x82\xAC");
    Save("status", "long", std::string(300, 'x'));
}
