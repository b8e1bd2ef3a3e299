// The comm layer: the procedural front of the server clients for the rest
// of the engine. It starts and stops the network core, connects to the auth
// and file servers (asking the gatekeeper for their addresses when none are
// configured), logs the account in and keeps the records of
// voNetCommon/voNetCommRecords.h (below the vault, which reads them), and
// turns the completions of its requests into engine messages broadcast to
// the receivers registered for exactly their class.
// It also carries net messages both ways on the game connection.
//
// Everything is process-wide state behind free functions. Requests return
// at once; every completion runs on the thread that pumps the transaction
// list (NetCommUpdate), and the records must be touched only there.
#pragma once

#include "CoreLib/stString.h"
#include "vnAsyncCore/voNetError.h"
#include "vnEncryption/voCryptHash.h"
#include "vnUUID/voUUID.h"
#include "voNetCommon/voNetCommRecords.h"

#include <cstdint>
#include <string>

class voNetMessage;
class voNetMsgHandler;

// Start-up, connection and shutdown
void NetCommStartup();
void NetCommShutdown();
void NetCommEnableNet(bool enabled, bool wait);
void NetCommSetAccountUsernamePassword(const ST::string& accountName, const ShaDigest namePassHash);
// Each given argument is copied, cut to 64 (token) and 8 (OS name) units;
// a null one leaves the stored value.
void NetCommSetAuthTokenAndOS(const char16_t* authToken, const char16_t* os);
void NetCommConnect();
void NetCommAuthenticate(void* param);
bool NetCommIsLoginComplete();
ENetError NetCommGetAuthResult();
void NetCommUpdate();
void NetCommActivatePostInitErrorHandler();
void NetCommActivateMsgDispatchers();

// Avatar loading
bool NetCommNeedToLoadAvatar();
void NetCommSetAvatarLoaded(bool loaded = true);

// Requests; the caller value comes back as the completion message's param.
void NetCommSetActivePlayer(uint32_t playerInt, void* param);
void NetCommCreatePlayer(const ST::string& playerName, const ST::string& avatarShape,
                         const ST::string& friendInvite, void* param);
void NetCommDeletePlayer(uint32_t playerInt, void* param);
void NetCommChangeMyPassword(const ST::string& password);
void NetCommGetPublicAgeList(const ST::string& ageName, void* param);
void NetCommSendFriendInvite(const ST::string& emailAddress, const ST::string& toName,
                             const voUUID& inviteUuid);
void NetCommLinkToAge(const NetCommAge& age, void* param);
void NetCommLogPythonTraceback(const ST::string& text);

// Net messages. The caller keeps the message in both.
void NetCommSendMsg(voNetMessage* msg);
void NetCommRecvMsg(voNetMessage* msg);
// A propagated buffer from the game server, as the game connection hands it
// on (NetCommActivateMsgDispatchers installs it there). Only a net message
// of a class the factory knows, read whole, reaches the handler.
void NetCommRecvPropagatedBuffer(uint32_t type, uint32_t bytes, const uint8_t data[]);

// The name the create request sends: blanks (space, tab, line feed,
// carriage return) cut from both ends and each inner run made one space.
// False when it has at most 2 bytes without its spaces or more than 39
// characters.
bool NetCommNormalizePlayerName(const ST::string& name, ST::string* out);

class voNetClientComm {
public:
    // The handler of incoming net messages; null clears it. Not owned.
    static void SetMsgHandler(voNetMsgHandler* handler);
};
