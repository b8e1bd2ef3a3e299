/*
 * Writes and reads the room messages as records: the base message first, then a counted list of
 * locations and names, then, for the paging message, one flag byte. Reads take the fields in the
 * order the writes put them, and a subclass calls its parent first because its own bytes follow
 * the parent's. A parent result of 0 stops the read.
 */
#include "voNetMessage/voNetMsgRoomsList.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnKeyedObject/voKey.h"
#include "vnMessage/voMessage.h"

// ===========================================================================
// voNetMsgRoomsList

void voNetMsgRoomsList::AddRoom(const voKey& roomKey) {
    // A null key adds nothing, so the number of rooms can stay the same after a call.
    if (roomKey)
        AddRoom(roomKey->GetUoid().GetLocation(), roomKey->GetName());
}

void voNetMsgRoomsList::AddRoom(const voLocation& location, const ST::string& name) {
    // Both lists must grow together: IPokeBuffer counts fRooms and uses the same index in
    // fRoomNames.
    fRooms.push_back(location);
    fRoomNames.push_back(name);
}

int voNetMsgRoomsList::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMessage::IPokeBuffer(stream, peekOptions);
    stream->WriteLE32(static_cast<uint32_t>(fRooms.size()));
    for (size_t i = 0; i < fRooms.size(); ++i) {
        fRooms[i].Write(stream);
        voMsgStringHelper::Poke(fRoomNames[i], stream);
    }
    // This is the stream's position, not the record's length; the two differ when the record does
    // not start at 0.
    return static_cast<int>(stream->GetPosition());
}

int voNetMsgRoomsList::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMessage::IPeekBuffer(stream, peekOptions))
        return 0;
    crCheckedReader in(stream);
    uint32_t count = 0;
    if (!in.LE32(&count))
        return IRefuse("the room list is cut short");
    // An entry takes at least 8 bytes, so a count of 3 needs 24 bytes left. Checking before the
    // resize keeps a corrupt count from allocating a huge list.
    if (!in.Fits(count, kMinRoomBytes))
        return IRefuse("more rooms than the record holds");
    // New entries start invalid and unnamed.
    fRooms.resize(count);
    fRoomNames.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t seq = 0;
        uint16_t flags = 0, nameLen = 0;
        if (!in.LE32(&seq) || !in.LE16(&flags))
            return IRefuse("the room list is cut short");
        fRooms[i] = voLocation(seq, flags);
        // A name longer than the bytes left is a record cut short: taking it
        // as empty would read the fields after it from the name's bytes.
        const uint32_t namePos = stream->GetPosition();
        if (!in.LE16(&nameLen) || !in.Fits(nameLen, 1))
            return IRefuse("a room name is longer than the record");
        // The length was read only to check it; the string helper has to start at the length word
        // again.
        stream->SetPosition(namePos);
        voMsgStringHelper::Peek(fRoomNames[i], stream);
    }
    return static_cast<int>(stream->GetPosition());
}

// ===========================================================================
// voNetMsgPagingRoom

int voNetMsgPagingRoom::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgRoomsList::IPokeBuffer(stream, peekOptions);
    stream->WriteByte(fPageFlags);
    return static_cast<int>(stream->GetPosition());
}

int voNetMsgPagingRoom::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMsgRoomsList::IPeekBuffer(stream, peekOptions))
        return 0;
    if (!crCheckedReader(stream).Byte(&fPageFlags))
        return IRefuse("the page flags are cut short");
    return static_cast<int>(stream->GetPosition());
}

// kFinalRoomInAge shows only in the hex digits: flags 0x0D print as "pageFlags:0D, paging out,
// requestingState:yes, resetting=false".
ST::string voNetMsgPagingRoom::AsString() const {
    return ST::format("pageFlags:{02X}, paging {}, requestingState:{}, resetting={}",
                      unsigned(fPageFlags), (fPageFlags & kPagingOut) ? "out" : "in",
                      (fPageFlags & kRequestState) ? "yes" : "no",
                      (fPageFlags & kResetList) ? "true" : "false");
}
