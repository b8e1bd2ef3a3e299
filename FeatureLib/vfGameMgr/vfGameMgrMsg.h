// The mini-game messages that travel inside the game connection's
// game-manager message: their ids, the enumerations they carry, and the
// writer and reader of their packed little-endian layout.
//
// Every message begins with the 16-byte GameMsgHeader; fields sit at fixed
// offsets with no padding. Texts are arrays of UTF-16 units of a fixed
// capacity: the writer puts at most capacity - 1 units (cut at a character
// boundary) and a zero unit; the reader stops at the first zero unit or at
// the capacity, whichever comes first. The reader never looks past the
// bytes it was given, so a caller checks a message's length against its
// layout (vfGameMsgLayoutBytes) once and then reads fields freely.
#pragma once

#include "CoreLib/stString.h"
#include "vnUUID/voUUID.h"
#include "voNetGameLib/voNetCliGame.h"

#include <cstdint>
#include <vector>

enum EGameJoinError : int32_t {
    kGameJoinPending = -1,
    kGameJoinSuccess = 0,
    kGameJoinErrNotExist,
    kGameJoinErrInitFailed,
    kGameJoinErrGameStarted,
    kGameJoinErrGameOver,
    kGameJoinErrMaxPlayers,
    kGameJoinErrAlreadyJoined,
    kGameJoinErrNoInvite,
};

enum EGameInviteError : int32_t {
    kGameInviteSuccess = 0,
    kGameInviteErrNotOwner,
    kGameInviteErrAlreadyInvited,
    kGameInviteErrAlreadyJoined,
    kGameInviteErrGameStarted,
    kGameInviteErrGameOver,
    kGameInviteErrGameFull,
    kGameInviteErrNoJoin,
};

enum EMarkerGameType : uint8_t {
    kMarkerGameQuest = 0,
    kMarkerGameCQV,
    kMarkerGameCapture,
    kMarkerGameCaptureAndHold,
};

// Create and join options.
enum {
    kGameCreatePublic = 1,
    kGameCreateOpen = 2,
    kGameJoinCommon = 4,
    kGameJoinObserver = 8,
};

// The game type ids, parsed from their text when the program starts (no
// initializer of another file reads them).
extern const voUUID kGameTypeId_BlueSpiral;
extern const voUUID kGameTypeId_Marker;
extern const voUUID kGameTypeId_VarSync;

// Text capacities in UTF-16 units.
constexpr uint32_t kGameMsgTextUnits = 256;
constexpr uint32_t kGameMsgShortTextUnits = 80;

// Client to server. The manager-level and game-level ids share numbers;
// each game numbers its own from 3 on.
enum {
    kCli2Srv_GameMgr_CreateGame = 0,
    kCli2Srv_GameMgr_JoinGame = 1,
};
enum {
    kCli2Srv_Game_LeaveGame = 0,
    kCli2Srv_Game_Invite = 1,
    kCli2Srv_Game_Uninvite = 2,
};
enum {
    kCli2Srv_BlueSpiral_StartGame = 3,
    kCli2Srv_BlueSpiral_HitCloth = 4,
};
enum {
    kCli2Srv_Marker_StartGame = 3,
    kCli2Srv_Marker_PauseGame,
    kCli2Srv_Marker_ResetGame,
    kCli2Srv_Marker_ChangeGameName,
    kCli2Srv_Marker_ChangeTimeLimit,
    kCli2Srv_Marker_DeleteGame,
    kCli2Srv_Marker_AddMarker,
    kCli2Srv_Marker_DeleteMarker,
    kCli2Srv_Marker_ChangeMarkerName,
    kCli2Srv_Marker_CaptureMarker,
};
enum {
    kCli2Srv_VarSync_SetStringVar = 3,
    kCli2Srv_VarSync_SetNumericVar,
    kCli2Srv_VarSync_RequestAllVars,
    kCli2Srv_VarSync_CreateStringVar,
    kCli2Srv_VarSync_CreateNumericVar,
};

// Server to client (ids 0 to 3, shared by all games, are in voNetCliGame.h).
enum {
    kSrv2Cli_GameMgr_GameInstance = 0,
};
enum {
    kSrv2Cli_BlueSpiral_ClothOrder = 4,
    kSrv2Cli_BlueSpiral_SuccessfulHit,
    kSrv2Cli_BlueSpiral_GameWon,
    kSrv2Cli_BlueSpiral_GameOver,
    kSrv2Cli_BlueSpiral_GameStarted,
};
enum {
    kSrv2Cli_Marker_TemplateCreated = 4,
    kSrv2Cli_Marker_TeamAssigned,
    kSrv2Cli_Marker_GameType,
    kSrv2Cli_Marker_GameStarted,
    kSrv2Cli_Marker_GamePaused,
    kSrv2Cli_Marker_GameReset,
    kSrv2Cli_Marker_GameOver,
    kSrv2Cli_Marker_GameNameChanged,
    kSrv2Cli_Marker_TimeLimitChanged,
    kSrv2Cli_Marker_GameDeleted,
    kSrv2Cli_Marker_MarkerAdded,
    kSrv2Cli_Marker_MarkerDeleted,
    kSrv2Cli_Marker_MarkerNameChanged,
    kSrv2Cli_Marker_MarkerCaptured,
};
enum {
    kSrv2Cli_VarSync_StringVarChanged = 4,
    kSrv2Cli_VarSync_NumericVarChanged,
    kSrv2Cli_VarSync_AllVarsSent,
    kSrv2Cli_VarSync_StringVarCreated,
    kSrv2Cli_VarSync_NumericVarCreated,
};

// Which numbering a received message id belongs to.
enum EGameMsgKind {
    kGameMsgKindManager, // the create reply
    kGameMsgKindBlueSpiral,
    kGameMsgKindMarker,
    kGameMsgKindVarSync,
};

// The bytes the layout of a server-to-client message takes, header
// included; 0 for an id the kind does not know.
uint32_t vfGameMsgLayoutBytes(EGameMsgKind kind, uint32_t messageId);

// Builds one message: the header first, then fields appended in layout
// order; Header() fills in messageBytes.
class vfGameMsgWriter {
public:
    vfGameMsgWriter(uint32_t messageId, uint32_t transId, uint32_t recvGameId);

    void U8(uint8_t value);
    void U32(uint32_t value);
    void F64(double value);
    void Uuid(const voUUID& id);
    // capacity - 1 units at most, cut at a character boundary, then zeros
    // to the capacity.
    void Text(const ST::string& text, uint32_t capacity);

    const GameMsgHeader* Header();
    const std::vector<uint8_t>& Bytes() const { return fBytes; }

private:
    std::vector<uint8_t> fBytes;
};

// Reads fields of one received message at their offsets. A field that does
// not lie wholly within the bytes reads as zero (or empty).
class vfGameMsgReader {
public:
    vfGameMsgReader(const GameMsgHeader* msg, uint32_t bytes)
        : fData(reinterpret_cast<const uint8_t*>(msg)), fBytes(msg ? bytes : 0) {}

    uint32_t Bytes() const { return fBytes; }
    uint32_t MessageId() const { return U32(0); }
    uint32_t TransId() const { return U32(4); }
    uint32_t RecvGameId() const { return U32(8); }

    uint8_t U8(uint32_t offset) const;
    uint32_t U32(uint32_t offset) const;
    double F64(uint32_t offset) const;
    voUUID Uuid(uint32_t offset) const;
    ST::string Text(uint32_t offset, uint32_t capacity) const;

private:
    bool Has(uint32_t offset, uint32_t size) const {
        return offset <= fBytes && size <= fBytes - offset;
    }

    const uint8_t* fData; // the caller's; never owned
    uint32_t fBytes;
};
