// Rooms the client tells the game server about: which pages it paged in or
// out, and the request for the age's state.
//
// The room list keeps a page location and a name per room, side by side.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voUoid.h"
#include "voNetMessage/voNetMessage.h"

#include <cstdint>
#include <vector>

class voKey;

class voNetMsgRoomsList : public voNetMessage {
    VO_NETMSG_CREATABLE(voNetMsgRoomsList, voNetMessage)
public:
    // Smallest room entry: location and an empty name's length word.
    static constexpr uint32_t kMinRoomBytes = 6 + 2;

    // After the header: u32 count, then each room's location (u32 sequence
    // number, u16 flags) and name as a message string.
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;

    // Appends the room's page location and its name.
    void AddRoom(const voKey& roomKey);
    void AddRoom(const voLocation& location, const ST::string& name);
    size_t GetNumRooms() const { return fRooms.size(); }
    const voLocation& GetRoom(size_t i) const { return fRooms[i]; }

private:
    std::vector<voLocation> fRooms;     // page locations
    std::vector<ST::string> fRoomNames; // one per location
};

// Rooms the client paged in or out.
class voNetMsgPagingRoom : public voNetMsgRoomsList {
    VO_NETMSG_CREATABLE(voNetMsgPagingRoom, voNetMsgRoomsList)
public:
    enum PageFlags : uint8_t {
        kPagingOut = 0x1, // the rooms were paged out; otherwise in
        kResetList = 0x2,
        kRequestState = 0x4, // the client asks for the rooms' state
        kFinalRoomInAge = 0x8,
    };

    voNetMsgPagingRoom() { SetBit(kIsSystemMessage | kNeedsReliableSend); }

    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;
    ST::string AsString() const override;

    void SetPageFlags(uint8_t flags) { fPageFlags = flags; }
    void SetPageFlag(uint8_t flag, bool on) {
        fPageFlags = static_cast<uint8_t>(on ? (fPageFlags | flag) : (fPageFlags & ~flag));
    }

private:
    uint8_t fPageFlags = 0; // PageFlags
};

// The request for the age's state; nothing of its own.
class voNetMsgGameStateRequest : public voNetMsgRoomsList {
    VO_NETMSG_CREATABLE(voNetMsgGameStateRequest, voNetMsgRoomsList)
public:
    voNetMsgGameStateRequest() { SetBit(kIsSystemMessage | kNeedsReliableSend); }
};
