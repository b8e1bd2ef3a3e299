/*
 * Creates marker games and exchanges their messages with the server. Create hands a new client and
 * a transaction to the game manager; the transaction's Send writes the creation request. The other
 * requests go out under the client's game id and change nothing locally: their effects come back
 * through RecvGameMgrMsg as handler calls. Payload fields sit at fixed offsets from byte 16, with
 * text in fields of fixed width, so writer and reader must keep the same field order.
 */
#include "vfGameMgr/vfGmMarker.h"

#include "vfGameMgr/vfGameMgr.h"
#include "voNetGameLib/voNetCliAuth.h"

namespace {

// The create data: game type, game name (sent empty), time limit and
// template id.
constexpr uint32_t kMarkerCreateDataBytes =
    1 + 2 * kGameMsgTextUnits + 4 + 2 * kGameMsgShortTextUnits;

// Keeps its own copies of the creation arguments, since Send runs apart from the Create call that
// supplied them.
class vfGmMarkerCreateTrans : public vfGameCliCreateTrans {
public:
    vfGmMarkerCreateTrans(vfGameCli* cli, EMarkerGameType type, uint32_t timeLimit,
                          const ST::string& templateId)
        : vfGameCliCreateTrans(cli), fType(type), fTimeLimit(timeLimit), fTemplateId(templateId) {}

    void Send() override {
        vfGameMsgWriter msg(kCli2Srv_GameMgr_CreateGame, fTransId, vfGameMgrTrans::fGameId);
        msg.Uuid(kGameTypeId_Marker);
        msg.U32(0); // createOptions
        // Must match the four fields written below: 1 byte of type, two bytes per unit of name, 4
        // bytes of time limit, two bytes per unit of template id. Adding or resizing a field means
        // changing kMarkerCreateDataBytes too.
        msg.U32(kMarkerCreateDataBytes);
        msg.U8(fType);
        // The empty name still takes its full field, which keeps the time limit at its expected
        // place.
        msg.Text(ST::string(), kGameMsgTextUnits);
        msg.U32(fTimeLimit);
        msg.Text(fTemplateId, kGameMsgShortTextUnits);
        NetCliGameSendGameMgrMsg(msg.Header());
    }

    EMarkerGameType fType;
    uint32_t fTimeLimit;
    ST::string fTemplateId;
};

} // namespace

// Returns silently when there is no game manager, before any client is made, so the handler gets
// no callback in that case.
void vfGmMarker::Create(vfGmMarkerHandler* handler, EMarkerGameType gameType, uint32_t timeLimit,
                        const ST::string& templateId) {
    vfGameMgr* mgr = vfGameMgr::GetInstance();
    if (!mgr)
        return;
    // The local reference takes over the one from construction and drops it on return; it does not
    // keep the client alive after Create.
    crRef<vfGameCli> cli(new vfGmMarker(handler), crStealRef);
    mgr->CreateTransaction(
        std::make_unique<vfGmMarkerCreateTrans>(cli.Get(), gameType, timeLimit, templateId));
}

// Create does not consult this, so a caller that depends on the capability has to ask beforehand.
bool vfGmMarker::IsSupported() {
    return NetCliAuthCheckCap(kCapsGameMgrMarker);
}

// Serves the commands that consist of a header alone: the message id says everything, and the game
// id says which game it concerns.
void vfGmMarker::SendEmpty(uint32_t messageId) {
    vfGameMsgWriter msg(messageId, 0, GetGameID());
    Send(msg);
}

void vfGmMarker::StartGame() {
    SendEmpty(kCli2Srv_Marker_StartGame);
}
void vfGmMarker::PauseGame() {
    SendEmpty(kCli2Srv_Marker_PauseGame);
}
void vfGmMarker::ResetGame() {
    SendEmpty(kCli2Srv_Marker_ResetGame);
}
// Only asks for the deletion. The client stays in the game until the GameDeleted reply reports
// success, which RecvGameMgrMsg answers by leaving.
void vfGmMarker::DeleteGame() {
    SendEmpty(kCli2Srv_Marker_DeleteGame);
}

void vfGmMarker::ChangeGameName(const ST::string& name) {
    vfGameMsgWriter msg(kCli2Srv_Marker_ChangeGameName, 0, GetGameID());
    msg.Text(name, kGameMsgTextUnits);
    Send(msg);
}

void vfGmMarker::ChangeTimeLimit(uint32_t timeLimit) {
    vfGameMsgWriter msg(kCli2Srv_Marker_ChangeTimeLimit, 0, GetGameID());
    msg.U32(timeLimit);
    Send(msg);
}

// No marker id is sent; it is first learned from the MarkerAdded message, which carries it between
// the position and the name.
void vfGmMarker::AddMarker(double x, double y, double z, const ST::string& name,
                           const ST::string& age) {
    vfGameMsgWriter msg(kCli2Srv_Marker_AddMarker, 0, GetGameID());
    msg.F64(x);
    msg.F64(y);
    msg.F64(z);
    msg.Text(name, kGameMsgTextUnits);
    msg.Text(age, kGameMsgShortTextUnits);
    Send(msg);
}

void vfGmMarker::DeleteMarker(uint32_t markerID) {
    vfGameMsgWriter msg(kCli2Srv_Marker_DeleteMarker, 0, GetGameID());
    msg.U32(markerID);
    Send(msg);
}

// Names the marker but no team; the team arrives with the MarkerCaptured message.
void vfGmMarker::CaptureMarker(uint32_t markerID) {
    vfGameMsgWriter msg(kCli2Srv_Marker_CaptureMarker, 0, GetGameID());
    msg.U32(markerID);
    Send(msg);
}

void vfGmMarker::ChangeMarkerName(uint32_t markerID, const ST::string& name) {
    vfGameMsgWriter msg(kCli2Srv_Marker_ChangeMarkerName, 0, GetGameID());
    msg.U32(markerID);
    msg.Text(name, kGameMsgTextUnits);
    Send(msg);
}

// Returns false only for an id with no marker layout. A message of the wrong length, or one with
// no handler to hear it, still returns true.
bool vfGmMarker::RecvGameMgrMsg(const GameMsgHeader* header, uint32_t bytes) {
    if (vfGameCli::RecvGameMgrMsg(header, bytes))
        return true;
    const vfGameMsgReader msg(header, bytes);
    if (vfGameMsgLayoutBytes(kGameMsgKindMarker, msg.MessageId()) == 0)
        return false;
    if (!CheckLength(kGameMsgKindMarker, msg))
        return true;
    vfGmMarkerHandler* handler = Handler();
    switch (msg.MessageId()) {
    // Handled ahead of the null-handler return below, because the client must leave a deleted game
    // even when nobody listens. The byte flags failure: 0 gives OnGameDeleted(true) and then
    // LeaveGame if still joined, while 1 gives OnGameDeleted(false) and the client stays.
    case kSrv2Cli_Marker_GameDeleted: {
        const bool failed = msg.U8(16) != 0;
        if (handler)
            handler->OnGameDeleted(!failed);
        if (!failed && IsJoined())
            LeaveGame();
        return true;
    }
    default:
        break;
    }
    if (!handler)
        return true;
    switch (msg.MessageId()) {
    case kSrv2Cli_Marker_TemplateCreated:
        handler->OnTemplateCreated(msg.Text(16, kGameMsgShortTextUnits));
        break;
    case kSrv2Cli_Marker_TeamAssigned:
        handler->OnTeamAssigned(msg.U8(16));
        break;
    case kSrv2Cli_Marker_GameType:
        handler->OnGameType(static_cast<EMarkerGameType>(msg.U8(16)));
        break;
    case kSrv2Cli_Marker_GameStarted:
        handler->OnGameStarted();
        break;
    case kSrv2Cli_Marker_GamePaused:
        handler->OnGamePaused(msg.U32(16));
        break;
    case kSrv2Cli_Marker_GameReset:
        handler->OnGameReset();
        break;
    case kSrv2Cli_Marker_GameOver:
        handler->OnGameOver();
        break;
    case kSrv2Cli_Marker_GameNameChanged:
        handler->OnGameNameChanged(msg.Text(16, kGameMsgTextUnits));
        break;
    case kSrv2Cli_Marker_TimeLimitChanged:
        handler->OnTimeLimitChanged(msg.U32(16));
        break;
    case kSrv2Cli_Marker_MarkerAdded:
        // Three 8-byte coordinates fill 16 to 39 and the id 40 to 43. The name starts at 44 and
        // takes 512 bytes (256 two-byte units), which puts the age name at 556.
        handler->OnMarkerAdded(msg.F64(16), msg.F64(24), msg.F64(32), msg.U32(40),
                               msg.Text(44, kGameMsgTextUnits),
                               msg.Text(556, kGameMsgShortTextUnits));
        break;
    case kSrv2Cli_Marker_MarkerDeleted:
        handler->OnMarkerDeleted(msg.U32(16));
        break;
    case kSrv2Cli_Marker_MarkerNameChanged:
        // The 4-byte id at 16 pushes the name to 20.
        handler->OnMarkerNameChanged(msg.U32(16), msg.Text(20, kGameMsgTextUnits));
        break;
    case kSrv2Cli_Marker_MarkerCaptured:
        handler->OnMarkerCaptured(msg.U32(16), msg.U8(20));
        break;
    }
    return true;
}
