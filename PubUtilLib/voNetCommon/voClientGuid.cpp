/*
 * Stores a client's identity and streams the parts whose flags are set. The setters keep each flag
 * in step with its value, so Write can use the flag word as it is, and Read takes the word from
 * the stream before anything else. The two must list the parts in the same order, because the
 * flags are the only guide to what follows.
 */
#include "voNetCommon/voClientGuid.h"

#include "CoreLib/crStream.h"
#include "vnMessage/voMessage.h"

void voClientGuid::ISetFlag(uint16_t bit, bool on) {
    fFlags = on ? static_cast<uint16_t>(fFlags | bit) : static_cast<uint16_t>(fFlags & ~bit);
}

void voClientGuid::SetAccountUUID(const voUUID& uuid) {
    fAccountUUID = uuid;
    ISetFlag(kAccountUUID, uuid.IsSet());
}

// Both kinds of id live in fPlayerID, so raising one flag has to lower the other; otherwise the
// record would claim to be real and temporary at once.
void voClientGuid::SetPlayerID(uint32_t id) {
    fPlayerID = id;
    ISetFlag(kPlayerID, true);
    ISetFlag(kTempPlayerID, false);
}

void voClientGuid::SetTempPlayerID(uint32_t id) {
    fPlayerID = id;
    ISetFlag(kTempPlayerID, true);
    ISetFlag(kPlayerID, false);
}

// An empty name replaces the stored one as well as clearing the flag, so no old text stays behind.
// SetClientKey works the same way.
void voClientGuid::SetPlayerName(const ST::string& name) {
    fPlayerName = name;
    ISetFlag(kPlayerName, !name.empty());
}

void voClientGuid::SetClientKey(const ST::string& key) {
    fClientKey = key;
    ISetFlag(kClientKey, !key.empty());
}

// Zero is a level like any other here and counts as present, as it does for the build type,
// address and port.
void voClientGuid::SetQSALevel(uint8_t level) {
    fQSALevel = level;
    ISetFlag(kQSALevel, true);
}

void voClientGuid::SetProtectedLogin(bool on) {
    fProtectedLogin = on;
    ISetFlag(kProtectedLogin, true);
}

void voClientGuid::SetBuildType(uint8_t type) {
    fBuildType = type;
    ISetFlag(kBuildType, true);
}

void voClientGuid::SetSrcAddr(uint32_t addr) {
    fSrcAddr = addr;
    ISetFlag(kSrcAddr, true);
}

void voClientGuid::SetSrcPort(uint16_t port) {
    fSrcPort = port;
    ISetFlag(kSrcPort, true);
}

void voClientGuid::SetReserved(bool on) {
    fReserved = on;
    ISetFlag(kReserved, true);
}

void voClientGuid::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    fFlags = stream->ReadLE16();
    if (IsFlagSet(kAccountUUID))
        fAccountUUID.Read(stream);
    // One u32 serves both flags, so a single value is read even if the stream sets both.
    if (IsFlagSet(kPlayerID) || IsFlagSet(kTempPlayerID))
        fPlayerID = stream->ReadLE32();
    // The name comes before the QSA level although its bit is higher (0x40 against 0x08). Sorting
    // these tests by bit would misread existing records.
    if (IsFlagSet(kPlayerName))
        voMsgStringHelper::Peek(fPlayerName, stream);
    if (IsFlagSet(kQSALevel))
        fQSALevel = stream->ReadByte();
    if (IsFlagSet(kProtectedLogin))
        fProtectedLogin = stream->ReadBool();
    if (IsFlagSet(kBuildType))
        fBuildType = stream->ReadByte();
    if (IsFlagSet(kSrcAddr))
        fSrcAddr = stream->ReadLE32();
    if (IsFlagSet(kSrcPort))
        fSrcPort = stream->ReadLE16();
    if (IsFlagSet(kReserved))
        fReserved = stream->ReadBool();
    if (IsFlagSet(kClientKey))
        voMsgStringHelper::Peek(fClientKey, stream);
}

void voClientGuid::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // After SetTempPlayerID(7) and SetQSALevel(0) on a fresh record the flags are 0x000C, and
    // seven bytes go out: two of flags, four of id and one of level.
    stream->WriteLE16(fFlags);
    if (IsFlagSet(kAccountUUID))
        fAccountUUID.Write(stream);
    if (IsFlagSet(kPlayerID) || IsFlagSet(kTempPlayerID))
        stream->WriteLE32(fPlayerID);
    if (IsFlagSet(kPlayerName))
        voMsgStringHelper::Poke(fPlayerName, stream);
    if (IsFlagSet(kQSALevel))
        stream->WriteByte(fQSALevel);
    if (IsFlagSet(kProtectedLogin))
        stream->WriteBool(fProtectedLogin);
    if (IsFlagSet(kBuildType))
        stream->WriteByte(fBuildType);
    if (IsFlagSet(kSrcAddr))
        stream->WriteLE32(fSrcAddr);
    if (IsFlagSet(kSrcPort))
        stream->WriteLE16(fSrcPort);
    if (IsFlagSet(kReserved))
        stream->WriteBool(fReserved);
    if (IsFlagSet(kClientKey))
        voMsgStringHelper::Poke(fClientKey, stream);
}
