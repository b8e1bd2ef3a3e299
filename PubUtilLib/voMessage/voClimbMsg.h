// Climbing messages: voClimbMsg carries commands to an avatar's climb brain
// (enable climbing or dismounting in a direction, fall off, release) and
// voClimbEventMsg is the callback the climb brain receives from its
// animations to advance.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class voClimbMsg : public voMessage {
    VO_CREATABLE(voClimbMsg, voMessage)
public:
    // 32 bits on streams. kRelease and kStartClimbing share a value.
    enum Command : uint32_t {
        kNoCommand = 0,
        kEnableClimb = 1,
        kEnableDismount = 2,
        kFallOff = 4,
        kRelease = 8,
        kStartClimbing = 8,
    };

    // 32 bits on streams.
    enum Direction : uint32_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8, kCenter = 16 };

    voClimbMsg() = default;
    voClimbMsg(const voKey& sender, const voKey& receiver, Command command, Direction direction,
               bool status, const voKey& target = voKey())
        : voMessage(sender, receiver, nullptr), fCommand(command), fDirection(direction),
          fStatus(status), fTarget(target) {}

    Command fCommand = kNoCommand;
    Direction fDirection = kCenter;
    bool fStatus = false; // the command switched on (true) or off
    voKey fTarget;        // the object concerned

    // Record: base record, u32 command, u32 direction, bool status, target
    // key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voClimbEventMsg : public voMessage {
    VO_CREATABLE(voClimbEventMsg, voMessage)
public:
    voClimbEventMsg() = default;

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};
