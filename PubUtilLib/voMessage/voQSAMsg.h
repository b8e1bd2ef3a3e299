// QSA messages: requests to and orders from the customer-relations staff.
// A player files a petition and chats with a staff member; the staff hide or
// show an avatar, ban a player from linking or silence one.
//
// The orders that concern the local client (invisibility, linking ban,
// silence) are addressed to the network application instance when there is
// one; the invisibility order carries only kNetPropagate, so it is never
// delivered locally and goes to the game server alone. Texts travel as
// message strings (Latin-1).
#pragma once

#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

// Abstract base of the family; its record is the base record.
class voQSAMessage : public voMessage {
    VO_CREATABLE(voQSAMessage, voMessage)
public:
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }

protected:
    voQSAMessage() = default;
    // Adds the network application instance's key as a receiver, when the
    // process has one.
    void IAddNetAppReceiver();
};

// A player's petition to the staff; broadcast by type.
class voQSAPetitionMsg : public voQSAMessage {
    VO_CREATABLE(voQSAPetitionMsg, voQSAMessage)
public:
    voQSAPetitionMsg() { SetBCastFlag(kBCastByType); }

    void SetNote(const ST::string& note) { fNote = note; }
    const ST::string& GetNote() const { return fNote; }
    void SetTitle(const ST::string& title) { fTitle = title; }
    const ST::string& GetTitle() const { return fTitle; }
    void SetType(uint8_t type) { fPetitionType = type; }
    uint8_t GetType() const { return fPetitionType; }

    // Record: base record, note and title as message strings, then u8 type
    // (the type comes last although it is the first field).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint8_t fPetitionType = 0; // kind of petition
    ST::string fNote;          // the petition's text
    ST::string fTitle;
};

// Hides or shows an avatar; sent to the game server only.
class voQSAInvisibleMsg : public voQSAMessage {
    VO_CREATABLE(voQSAInvisibleMsg, voQSAMessage)
public:
    voQSAInvisibleMsg();

    const voKey& GetAvKey() const { return fAvKey; }
    void SetAvKey(const voKey& key) { fAvKey = key; }
    uint8_t GetInvisLevel() const { return fInvisLevel; }
    void SetInvisLevel(uint8_t level) { fInvisLevel = level; }

    // Record: base record, avatar key, u8 invisibility level.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voKey fAvKey;            // the avatar to hide or show
    uint8_t fInvisLevel = 0; // 0: visible
};

// Chat between a player and a staff member; broadcast by type.
class voQSACommunicationMsg : public voQSAMessage {
    VO_CREATABLE(voQSACommunicationMsg, voQSAMessage)
public:
    enum Type : uint32_t {
        kUnInit = 0,
        kBeginCommunication = 1,
        kChat = 2,
        kEndCommunication = 3,
        kReturnChatMsg = 4,
    };

    voQSACommunicationMsg() { SetBCastFlag(kBCastByType); }

    void SetMessageText(const ST::string& text) { fString = text; }
    const ST::string& GetMessageText() const { return fString; }
    void SetType(uint32_t type) { fType = type; }
    uint32_t GetType() const { return fType; }
    void SetQSAPlayerID(uint32_t id) { fQSAPlayerID = id; }
    uint32_t GetQSAPlayerID() const { return fQSAPlayerID; }

    // Record: base record, text as a message string, u32 type, u32 staff
    // player id.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    ST::string fString;       // the chat text
    uint32_t fType = kUnInit; // Type
    uint32_t fQSAPlayerID = 0;
};

// Bans the player from linking (or lifts the ban).
class voQSABanLinkingMsg : public voQSAMessage {
    VO_CREATABLE(voQSABanLinkingMsg, voQSAMessage)
public:
    voQSABanLinkingMsg() { IAddNetAppReceiver(); }

    bool fBan = true;

    // Record: base record, bool ban.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

// Silences the player (or lets them speak again).
class voQSASilencePlayerMsg : public voQSAMessage {
    VO_CREATABLE(voQSASilencePlayerMsg, voQSAMessage)
public:
    voQSASilencePlayerMsg() { IAddNetAppReceiver(); }

    bool fSilence = true;

    // Record: base record, bool silence.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
