// Typed views of vault nodes: each node type's generic fields under the
// names of what they hold, and the structured contents some fields carry
// (visit information, state records, pictures, spawn-point and marker
// lists, the age info that linking uses).
//
// An accessor borrows one node (of the table or a template); the caller
// keeps it alive while the accessor is used. A getter gives the empty value
// for an unset field; a setter marks the field set and dirty. A field the
// server filled with something that does not read is refused with one line
// and read as empty. Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnNetProtocol/voNetVaultNode.h"
#include "vnUUID/voUUID.h"
#include "voNetCommon/voSpawnPointInfo.h"
#include "voVault/voVaultFormats.h"

#include <cstdint>
#include <vector>

class voAgeInfoStruct;
class voAgeLinkStruct;
class voMipmap;
class voStateDataRecord;

class NetVaultNodeAccess {
public:
    explicit NetVaultNodeAccess(NetVaultNode* node) : fNode(node) {}
    NetVaultNode* Node() const { return fNode.Get(); }

protected:
    crWeakRef<NetVaultNode> fNode;
};

#define VAULT_ACCESS_INT32(Name, index)                                                            \
    int32_t Get##Name() const {                                                                    \
        return fNode->GetInt32(index);                                                             \
    }                                                                                              \
    void Set##Name(int32_t v) {                                                                    \
        fNode->SetInt32(index, v);                                                                 \
    }
#define VAULT_ACCESS_UINT32(Name, index)                                                           \
    uint32_t Get##Name() const {                                                                   \
        return fNode->GetUInt32(index);                                                            \
    }                                                                                              \
    void Set##Name(uint32_t v) {                                                                   \
        fNode->SetUInt32(index, v);                                                                \
    }
#define VAULT_ACCESS_UUID(Name, index)                                                             \
    const voUUID& Get##Name() const {                                                              \
        return fNode->GetUuid(index);                                                              \
    }                                                                                              \
    void Set##Name(const voUUID& v) {                                                              \
        fNode->SetUuid(index, v);                                                                  \
    }
#define VAULT_ACCESS_STRING64(Name, index)                                                         \
    const ST::string& Get##Name() const {                                                          \
        return fNode->GetString64(index);                                                          \
    }                                                                                              \
    void Set##Name(const ST::string& v) {                                                          \
        fNode->SetString64(index, v);                                                              \
    }
#define VAULT_ACCESS_ISTRING64(Name, index)                                                        \
    const ST::string& Get##Name() const {                                                          \
        return fNode->GetIString64(index);                                                         \
    }                                                                                              \
    void Set##Name(const ST::string& v) {                                                          \
        fNode->SetIString64(index, v);                                                             \
    }
#define VAULT_ACCESS_TEXT(Name, index)                                                             \
    const ST::string& Get##Name() const {                                                          \
        return fNode->GetText(index);                                                              \
    }                                                                                              \
    void Set##Name(const ST::string& v) {                                                          \
        fNode->SetText(index, v);                                                                  \
    }
#define VAULT_ACCESS_BLOB(Name, index)                                                             \
    const std::vector<uint8_t>& Get##Name() const {                                                \
        return fNode->GetBlob(index);                                                              \
    }                                                                                              \
    void Set##Name(const std::vector<uint8_t>& v) {                                                \
        fNode->SetBlob(index, v.data(), v.size());                                                 \
    }

class VaultFolderNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_INT32(FolderType, 1)
    VAULT_ACCESS_STRING64(FolderName, 1)
};
class VaultPlayerInfoListNode : public VaultFolderNode {
public:
    using VaultFolderNode::VaultFolderNode;
};
class VaultAgeInfoListNode : public VaultFolderNode {
public:
    using VaultFolderNode::VaultFolderNode;
};

class VaultPlayerNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_ISTRING64(PlayerName, 1)
    VAULT_ACCESS_STRING64(AvatarShapeName, 1)
    VAULT_ACCESS_INT32(Disabled, 1)
    VAULT_ACCESS_UINT32(OnlineTime, 1)
    VAULT_ACCESS_UUID(InviteUuid, 2)
};

class VaultPlayerInfoNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_UINT32(PlayerId, 1)
    VAULT_ACCESS_ISTRING64(PlayerName, 1)
    VAULT_ACCESS_STRING64(AgeInstName, 1)
    VAULT_ACCESS_UUID(AgeInstUuid, 1)
    VAULT_ACCESS_INT32(Online, 1)
    VAULT_ACCESS_INT32(QSALevel, 2)
};

class VaultAgeNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_UUID(AgeInstanceGuid, 1)
    VAULT_ACCESS_STRING64(AgeName, 1)
};

class VaultAgeInfoNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_STRING64(AgeFilename, 2)
    VAULT_ACCESS_STRING64(AgeInstanceName, 3)
    VAULT_ACCESS_STRING64(AgeUserDefinedName, 4)
    VAULT_ACCESS_UUID(AgeInstanceGuid, 1)
    VAULT_ACCESS_UUID(ParentAgeInstanceGuid, 2)
    VAULT_ACCESS_TEXT(AgeDescription, 1)
    VAULT_ACCESS_INT32(AgeSequenceNumber, 1)
    VAULT_ACCESS_INT32(IsPublic, 2)
    VAULT_ACCESS_INT32(AgeLanguage, 3)

    // Texts set when not empty, the sequence number when not 0, the
    // language when not -1, the instance always; each has-flag follows.
    void CopyTo(voAgeInfoStruct* info) const;
};

class VaultAgeLinkNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_INT32(Unlocked, 1)
    VAULT_ACCESS_INT32(Volatile, 2)
    VAULT_ACCESS_BLOB(SpawnPoints, 1)

    // Appends the stored points, in order.
    void GetSpawnPoints(std::vector<voSpawnPointInfo>* out) const;
    void SetSpawnPoints(const std::vector<voSpawnPointInfo>& points);
    // Nothing changes when a point of that title is there already.
    void AddSpawnPoint(const voSpawnPointInfo& point);
    // Removes every point of that spawn point name.
    void RemoveSpawnPoint(const ST::string& spawnPtName);
    bool HasSpawnPoint(const ST::string& spawnPtName) const;
    // The age info part from the held link's age-info child; the whole
    // record is cleared when either is not in the table.
    void CopyTo(voAgeLinkStruct* link) const;
};

class VaultChronicleNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_INT32(EntryType, 1)
    VAULT_ACCESS_STRING64(EntryName, 1)
    VAULT_ACCESS_TEXT(EntryValue, 1)
};

class VaultSDLNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_STRING64(SDLName, 1)
    VAULT_ACCESS_INT32(SDLIdent, 1)
    VAULT_ACCESS_BLOB(SDLData, 1)

    // Stream header and record.
    void SetStateDataRecord(voStateDataRecord* record, uint32_t writeOptions = 0);
    // False for an empty field or one that does not read (refused with a
    // line). A record of an older version is converted while read and
    // written back at once.
    bool GetStateDataRecord(voStateDataRecord* record, uint32_t readOptions = 0);
    // Stores the newest description's defaults, unless a record is there.
    void InitStateDataRecord(const ST::string& sdlName, uint32_t writeOptions = 0);
};

class VaultImageNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_INT32(ImageType, 1)
    VAULT_ACCESS_STRING64(ImageTitle, 1)
    VAULT_ACCESS_BLOB(ImageData, 1)

    // Stored as JPEG of quality 70; an empty picture of type none when
    // the encoding fails.
    void StuffImage(const voMipmap* mipmap);
    // A new mipmap the caller owns; null without a readable picture.
    voMipmap* ExtractImage() const;
};

class VaultTextNoteNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_INT32(NoteType, 1)
    VAULT_ACCESS_INT32(NoteSubType, 2)
    VAULT_ACCESS_STRING64(NoteTitle, 1)
    VAULT_ACCESS_TEXT(NoteText, 1)

    // False, and nothing written, when a text of the record holds the
    // separator "|" (it could not be read back).
    bool SetVisitInfo(const voAgeInfoStruct& info);
    // False, record untouched, unless the text has exactly seven fields;
    // an empty field leaves its part of the record as it was.
    bool GetVisitInfo(voAgeInfoStruct* info) const;
};

class VaultSystemNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_INT32(QSAStatus, 1)
};

class VaultMarkerGameNode : public NetVaultNodeAccess {
public:
    using NetVaultNodeAccess::NetVaultNodeAccess;
    VAULT_ACCESS_TEXT(GameName, 1)
    VAULT_ACCESS_TEXT(Reward, 2)
    VAULT_ACCESS_UUID(GameGuid, 1)

    // A list cut short (or promising more than it holds) is refused with a
    // line and gives the markers before the cut.
    void GetMarkerData(std::vector<VaultMarker>* markers) const;
    void SetMarkerData(const std::vector<VaultMarker>& markers);
};

#undef VAULT_ACCESS_INT32
#undef VAULT_ACCESS_UINT32
#undef VAULT_ACCESS_UUID
#undef VAULT_ACCESS_STRING64
#undef VAULT_ACCESS_ISTRING64
#undef VAULT_ACCESS_TEXT
#undef VAULT_ACCESS_BLOB
