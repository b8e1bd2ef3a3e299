// vfTakMsg: a command to the in-game interface (chat, notebook, dialogs and
// the personal device, named Tak in message, command and script names).
//
// Console commands, scripts, the avatar and the game networking send it; the
// script modifier and the yes/no confirmation manager receive it, and the
// network client manager looks inside it when it sends game messages. Every
// instance is broadcast by exact type, so only receivers registered for this
// very class get it.
#pragma once

#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class vfTakMsg : public voMessage {
    VO_CREATABLE(vfTakMsg, voMessage)
public:
    // The device levels.
    enum TakLevels {
        kNanoTak = 0,
        kMicroTak = 1,
        kNormalTak = 2,
    };

    // Bits of fFlags.
    enum TakFlags : uint32_t {
        kPrivateMsg = 0x1,
        kAdminMsg = 0x2,
        kGlobalMsg = 0x4,
        kInterAgeMsg = 0x8,
        kStatusMsg = 0x10,
        kNeighborMsg = 0x20,
        kSubtitleMsg = 0x40,
        kLocKeyMsg = 0x80,
        kChannelMask = 0xFF00, // a chat channel number in bits 8-15
    };

    // Commands, numbered from 0; the numbers travel on the network.
    enum TakCommands : uint8_t {
        kHACKChatMsg,
        kEnterChatMode,
        kSetChatFadeDelay,
        kSetTextChatAdminMode,
        kDisableTakandBB,
        kEnableTakandBB,
        kYesNoDialog,
        kAddPlayerDevice,
        kRemovePlayerDevice,
        kUpgradeTakLevel,
        kDowngradeTakLevel, // 10
        kRateIt,
        kSetPrivateChatChannel,
        kUnsetPrivateChatChannel,
        kStartBookAlert,
        kMiniBigTakToggle,
        kTakPutAway,
        kChatAreaPageUp,
        kChatAreaPageDown,
        kChatAreaGoToBegin,
        kChatAreaGoToEnd, // 20
        kTakTakePicture,
        kTakCreateJournalNote,
        kTakToggleFade,
        kTakToggleFadeEnable,
        kTakChatStatusMsg,
        kTakLocalChatStatusMsg,
        kTakUpSizeFont,
        kTakDownSizeFont,
        kTakOpenIlvnaeBook,
        kTakOpenTak, // 30
        kTakShowQSAHelp,
        kTakCreateMarker,
        kTakCreateMarkerFolder,
        kTakLocalChatErrorMsg,
        kTakPhasedAllOn,
        kTakPhasedAllOff,
        kTakOKDialog,
        kDisableIlvaneBook,
        kEnableIlvaneBook,
        kQuitDialog, // 40
        kTempDisableTakandBB,
        kTempEnableTakandBB,
        kDisableEntireIlvaneBook,
        kEnableEntireIlvaneBook,
        kTakOKDialogNoQuit,
        kQVUpdated,
        kQVInRange,
        kQVOutRange,
        kUpgradeTakMarkerLevel,
        kTakShowMiniTak, // 50
        kQVFlashUpdate,
        kStartJournalAlert,
        kAddJournalBook,
        kRemoveJournalBook,
        kTakOpenJournalBook,
        kMGStartCQVGame,
        kMGStopCQVGame,
        kTakCreateMarkerNode,
        kStartTakAlert,
        kUpdatePelletScore, // 60
        kFriendInviteSent,
        kRegisterImager,
        kNoCommand, // 63
    };

    // Construction: kNoCommand unless a command is given; everything else
    // empty or 0. Both forms broadcast by exact type.
    vfTakMsg();
    explicit vfTakMsg(uint8_t command);

    // Fields
    uint8_t fCommand = kNoCommand; // TakCommands
    uint32_t fFlags = 0;           // TakFlags bits
    ST::string fUser;              // a user name
    uint32_t fPlayerID = 0;
    ST::string fString; // text; wide on the stream
    float fDelay = 0.f;
    int32_t fValue = 0;
    // Set by the network layer on a message that another client sent: the
    // player id of the session member it came from (0: none). The user name
    // and player id above are the sender's own words; this one is not part
    // of the record.
    uint32_t fNetSenderID = 0;

    // Record: base record, u8 command, safe string user, u32 player id,
    // safe wide string text, u32 flags, f32 delay, i32 value.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
