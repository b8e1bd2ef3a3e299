// voRoomLoadNotifyMsg: tells scripts that a room (a page of the age) was
// added to or removed from the client's page tree. The client broadcasts it
// by exact type; script modifiers receive it.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class voRoomLoadNotifyMsg : public voMessage {
    VO_CREATABLE(voRoomLoadNotifyMsg, voMessage)
public:
    // What happened to the room.
    enum What : uint8_t { kDontKnow = 0, kLoaded = 1, kUnloaded = 2 };

    // Stamped with the current system seconds.
    voRoomLoadNotifyMsg() : voMessage(voKey(), voKey(), nullptr) {
        SetBCastFlag(kBCastByExactType);
    }

    // The room's scene node.
    virtual void SetRoom(const voKey& room) { fRoomKey = room; }
    virtual const voKey& GetRoom() const { return fRoomKey; }
    // A What value.
    virtual void SetWhatHappen(uint8_t what) { fWhat = what; }
    virtual uint8_t GetWhatHappen() const { return fWhat; }

    // Record: base record, room key, u8 what happened.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voKey fRoomKey;
    uint8_t fWhat = kDontKnow;
};
