/*
 * Writes and reads the records of the server's messages. Each method lets the parent class handle
 * the header first, then handles its own fields in one fixed order, so a write and its matching
 * read must change together. The member messages leave the member data to their embedded helpers,
 * while the other fields are read through a checked reader that refuses a record ending too early.
 */
#include "voNetMessage/voNetMsgServerToClient.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"

// ===========================================================================
// voNetMsgGroupOwner

int voNetMsgGroupOwner::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgServerToClient::IPokeBuffer(stream, peekOptions);
    stream->WriteLE32(static_cast<uint32_t>(fGroups.size()));
    for (const GroupInfo& group : fGroups) {
        group.fGroupID.Write(stream);
        stream->WriteBool(group.fOwnIt);
    }
    return static_cast<int>(stream->GetPosition());
}

int voNetMsgGroupOwner::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMsgServerToClient::IPeekBuffer(stream, peekOptions))
        return 0;
    crCheckedReader in(stream);
    uint32_t count = 0;
    if (!in.LE32(&count))
        return IRefuse("the group list is cut short");
    // At 8 bytes a group, a count of 5 needs 40 bytes left. The test stands before the resize so
    // that the list never grows beyond what the record can fill.
    if (!in.Fits(count, kGroupBytes))
        return IRefuse("more groups than the record holds");
    // New entries are the unknown group; kept ones keep their description.
    fGroups.resize(count);
    for (GroupInfo& group : fGroups) {
        uint8_t own = 0;
        // The id must be read before the own-it byte, since both advance the same stream; a
        // failure of either refuses the whole message.
        if (!group.fGroupID.Read(stream) || !in.Byte(&own))
            return IRefuse("the group list is cut short");
        // A byte other than 0 counts as owned, so 1 and 255 both give true.
        group.fOwnIt = own != 0;
    }
    return static_cast<int>(stream->GetPosition());
}

// ===========================================================================
// voNetMsgInitialAgeStateSent

int voNetMsgInitialAgeStateSent::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgServerToClient::IPokeBuffer(stream, peekOptions);
    stream->WriteLE32(fNumInitialSDLStates);
    return static_cast<int>(stream->GetPosition());
}

int voNetMsgInitialAgeStateSent::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMsgServerToClient::IPeekBuffer(stream, peekOptions))
        return 0;
    // The count goes straight into the field; nothing here compares it with the states that really
    // arrive.
    if (!crCheckedReader(stream).LE32(&fNumInitialSDLStates))
        return IRefuse("the state count is cut short");
    return static_cast<int>(stream->GetPosition());
}

// ===========================================================================
// voNetMsgMembersList

int voNetMsgMembersList::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgServerToClient::IPokeBuffer(stream, peekOptions);
    // The list is the last part of the record, so the helper's result serves as the result of the
    // whole write.
    return fMemberListHelper.Poke(stream, peekOptions);
}

int voNetMsgMembersList::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMsgServerToClient::IPeekBuffer(stream, peekOptions))
        return 0;
    return fMemberListHelper.Peek(stream, peekOptions);
}

// ===========================================================================
// voNetMsgMemberUpdate

int voNetMsgMemberUpdate::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMsgServerToClient::IPokeBuffer(stream, peekOptions);
    fMemberInfo.Poke(stream, peekOptions);
    stream->WriteBool(fAddMember);
    return static_cast<int>(stream->GetPosition());
}

int voNetMsgMemberUpdate::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    // The order of the two calls matters: the header must be consumed before the member info, and
    // a failed header keeps the helper from reading at a wrong position.
    if (!voNetMsgServerToClient::IPeekBuffer(stream, peekOptions) ||
        !fMemberInfo.Peek(stream, peekOptions))
        return 0;
    uint8_t adding = 0;
    if (!crCheckedReader(stream).Byte(&adding))
        return IRefuse("the member update is cut short");
    // The flag is set only once its byte has been read; a refused record leaves the earlier value,
    // though the member info may already have changed.
    fAddMember = adding != 0;
    return static_cast<int>(stream->GetPosition());
}
