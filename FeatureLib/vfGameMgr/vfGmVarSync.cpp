/*
 * Joins the age's variable table and passes variables between caller and server. Join starts a
 * transaction that asks for the fixed common game; afterwards variables are created by name and
 * changed by id. The type held in the variant selects the text or the numeric message, and
 * RecvGameMgrMsg folds both kinds back into the same handler calls. No table is kept here, so a
 * handler that needs current values must store them.
 */
#include "vfGameMgr/vfGmVarSync.h"

#include "vfGameMgr/vfGameMgr.h"
#include "voNetGameLib/voNetCliAuth.h"

namespace {

// The age's common game always has game id 255.
constexpr uint32_t kVarSyncCommonGameId = 255;

// The inherited constructor is enough, as the game id is a constant and the request has no other
// arguments.
class vfGmVarSyncCreateTrans : public vfGameCliCreateTrans {
public:
    using vfGameCliCreateTrans::vfGameCliCreateTrans;

    void Send() override {
        vfGameMsgWriter msg(kCli2Srv_GameMgr_JoinGame, fTransId, vfGameMgrTrans::fGameId);
        msg.U32(kVarSyncCommonGameId);
        msg.U32(kGameJoinCommon);
        msg.Uuid(kGameTypeId_VarSync);
        // Has to agree with the one byte of create data written next.
        msg.U32(1); // createDataBytes
        msg.U8(0);
        NetCliGameSendGameMgrMsg(msg.Header());
    }
};

} // namespace

// With no game manager this does nothing, and the handler is not told.
void vfGmVarSync::Join(vfGmVarSyncHandler* handler) {
    vfGameMgr* mgr = vfGameMgr::GetInstance();
    if (!mgr)
        return;
    crRef<vfGameCli> cli(new vfGmVarSync(handler), crStealRef);
    mgr->CreateTransaction(std::make_unique<vfGmVarSyncCreateTrans>(cli.Get()));
}

bool vfGmVarSync::IsSupported() {
    return NetCliAuthCheckCap(kCapsGameMgrVarSync);
}

// varID is the number OnVarCreated reports for a name; the name itself is not sent.
void vfGmVarSync::SetVariable(uint32_t varID, const vfGmVarSyncValue& value) {
    // get_if yields null unless the variant holds text, and the variant's one other alternative is
    // double, which the else branch takes.
    if (const auto* text = std::get_if<ST::string>(&value)) {
        vfGameMsgWriter msg(kCli2Srv_VarSync_SetStringVar, 0, GetGameID());
        msg.U32(varID);
        msg.Text(*text, kGameMsgTextUnits);
        Send(msg);
    } else {
        vfGameMsgWriter msg(kCli2Srv_VarSync_SetNumericVar, 0, GetGameID());
        msg.U32(varID);
        msg.F64(std::get<double>(value));
        Send(msg);
    }
}

// The caller gets no id back. It comes later with the created message, so SetVariable has to wait
// for that.
void vfGmVarSync::CreateVariable(const ST::string& varName, const vfGmVarSyncValue& value) {
    if (const auto* text = std::get_if<ST::string>(&value)) {
        vfGameMsgWriter msg(kCli2Srv_VarSync_CreateStringVar, 0, GetGameID());
        msg.Text(varName, kGameMsgTextUnits);
        msg.Text(*text, kGameMsgTextUnits);
        Send(msg);
    } else {
        vfGameMsgWriter msg(kCli2Srv_VarSync_CreateNumericVar, 0, GetGameID());
        msg.Text(varName, kGameMsgTextUnits);
        msg.F64(std::get<double>(value));
        Send(msg);
    }
}

bool vfGmVarSync::RecvGameMgrMsg(const GameMsgHeader* header, uint32_t bytes) {
    if (vfGameCli::RecvGameMgrMsg(header, bytes))
        return true;
    const vfGameMsgReader msg(header, bytes);
    if (vfGameMsgLayoutBytes(kGameMsgKindVarSync, msg.MessageId()) == 0)
        return false;
    // Guards the fixed offsets below: a message of the wrong length is consumed without a
    // callback.
    if (!CheckLength(kGameMsgKindVarSync, msg))
        return true;
    vfGmVarSyncHandler* handler = Handler();
    if (!handler)
        return true;
    switch (msg.MessageId()) {
    case kSrv2Cli_VarSync_StringVarChanged:
        handler->OnVarChanged(msg.U32(16), msg.Text(20, kGameMsgTextUnits));
        break;
    case kSrv2Cli_VarSync_NumericVarChanged:
        handler->OnVarChanged(msg.U32(16), msg.F64(20));
        break;
    case kSrv2Cli_VarSync_AllVarsSent:
        handler->OnAllVarsSent();
        break;
    case kSrv2Cli_VarSync_StringVarCreated:
        // The name fills 512 bytes from 16, so the id is at 16 + 512 = 528 and the value at 528 +
        // 4 = 532.
        handler->OnVarCreated(msg.Text(16, kGameMsgTextUnits), msg.U32(528),
                              msg.Text(532, kGameMsgTextUnits));
        break;
    case kSrv2Cli_VarSync_NumericVarCreated:
        handler->OnVarCreated(msg.Text(16, kGameMsgTextUnits), msg.U32(528), msg.F64(532));
        break;
    }
    return true;
}
