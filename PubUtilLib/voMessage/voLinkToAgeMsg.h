// Linking requests.
//
// voLinkToAgeMsg asks the network client manager to link the local player
// to an age: the age link (which instance, by which rule, to which spawn
// point), whether to mute the link-out and link-in sounds, and the avatar
// animation to play on arrival. It comes from the linking manager, the
// avatar, the scene input layer, the confirmation dialog, and from other
// players through the game server; its versioned record (the form carried
// inside game messages) leaves out the sound flags, so a link that arrives
// that way plays both sounds.
//
// voLinkingMgrMsg carries one linking-manager command with its arguments,
// kept by small integer ids in a creatable list. Its versioned record is the
// same as its plain one.
#pragma once

#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voCreatableListHelper.h"

#include <cstdint>

class voLinkToAgeMsg : public voMessage {
    VO_CREATABLE(voLinkToAgeMsg, voMessage)
public:
    // Bits of fFlags.
    enum { kMuteLinkOutSfx = 0x1, kMuteLinkInSfx = 0x2 };
    // Content bits of the versioned record.
    enum { kLinkToAgeAgeLinkStruct, kLinkToAgeLinkAnimName };

    voLinkToAgeMsg() = default;
    // A copy of link; everything else at its default.
    explicit voLinkToAgeMsg(const voAgeLinkStruct* link);

    voAgeLinkStruct* GetAgeLink() { return &fAgeLink; }
    const voAgeLinkStruct* GetAgeLink() const { return &fAgeLink; }
    const ST::string& GetLinkInAnimName() const { return fLinkInAnimName; }
    void SetLinkInAnimName(const ST::string& name) { fLinkInAnimName = name; }

    // Sounds: PlayLinkSfx sets each mute bit to the negation of its flag.
    void PlayLinkSfx(bool linkIn = true, bool linkOut = true);
    bool PlayLinkInSfx() const { return (fFlags & kMuteLinkInSfx) == 0; }
    bool PlayLinkOutSfx() const { return (fFlags & kMuteLinkOutSfx) == 0; }
    uint8_t GetFlags() const { return fFlags; }

    // Record: base record, u8 flags, the age-link record, the arrival
    // animation as a safe string.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned: versioned base record, content vector (bit 0 the age link,
    // bit 1 the animation name). No flags.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

private:
    uint8_t fFlags = 0; // mute bits
    voAgeLinkStruct fAgeLink;
    ST::string fLinkInAnimName; // empty: the default animation
};

class voLinkingMgrMsg : public voMessage {
    VO_CREATABLE(voLinkingMgrMsg, voMessage)
public:
    // Content bits of the record.
    enum { kLinkingMgrCmd, kArgs };

    voLinkingMgrMsg() = default;

    // One of the linking manager's commands (0: none).
    uint8_t GetCmd() const { return fLinkingMgrCmd; }
    void SetCmd(uint8_t cmd) { fLinkingMgrCmd = cmd; }
    voCreatableListHelper* GetArgs() { return &fArgs; }
    const voCreatableListHelper* GetArgs() const { return &fArgs; }

    // Record (both forms): base record, content vector with bits 0 and 1,
    // u8 command (bit 0), the argument list (bit 1).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    void ReadVersion(crStream* stream, crResMgr* mgr) override { Read(stream, mgr); }
    void WriteVersion(crStream* stream, crResMgr* mgr) override { Write(stream, mgr); }

private:
    uint8_t fLinkingMgrCmd = 0;
    voCreatableListHelper fArgs; // the command's arguments
};
