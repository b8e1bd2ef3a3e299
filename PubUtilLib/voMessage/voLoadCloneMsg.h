// Clone, avatar and clothing load messages.
//
// voLoadCloneMsg makes (or removes) a copy of a template object under a new
// key and tells every other client in the age to do the same: it is
// addressed to the network client application, which sends it to the game
// server and hands incoming ones to the avatar manager, the flocker, the
// marker manager or the cloned object. It owns one reference to its trigger
// message, which the clone receives once it is loaded.
//
// voLoadAvatarMsg is the clone-load message of an avatar: player or not, the
// spawn point to place it at, a task to queue first and a free text. The
// initial task is a class of the avatar library, which sits above this one:
// the message keeps it as a creatable, read back only when it is a task, and
// does not own it (the avatar that handles the message takes it over). Its
// versioned record does not carry the task.
//
// voLoadClothingMsg hands a new avatar the name of its clothing file; never
// streamed.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voMessage.h"

#include <cstddef>
#include <cstdint>

class voAvTask;

class voLoadCloneMsg : public voMessage {
    VO_CREATABLE(voLoadCloneMsg, voMessage)
public:
    // Content bits of the versioned record.
    enum {
        kCloneKey,
        kRequestorKey,
        kOriginatingPlayerID,
        kUserData,
        kValidMsg,
        kIsLoading,
        kTriggerMsg
    };

    voLoadCloneMsg() { SetBCastFlag(kNetPropagate); }
    // A new clone of the template uoidToClone. The message stays invalid
    // when the requestor's object is not loaded or the template's key
    // cannot be found; otherwise it holds the new clone key and is
    // addressed to the network client application.
    voLoadCloneMsg(const voUoid& uoidToClone, const voKey& requestorKey, uint32_t userData);
    // Loads or unloads a known clone. Addressed to the network client
    // application, and sent to the network, only when there is one.
    voLoadCloneMsg(const voKey& existing, const voKey& requestorKey, uint32_t userData,
                   bool isLoading);
    ~voLoadCloneMsg() override;

    const voKey& GetCloneKey() const { return fCloneKey; }
    const voKey& GetRequestorKey() const { return fRequestorKey; }
    bool IsValidMessage() const { return fValidMsg; }
    uint32_t GetUserData() const { return fUserData; }
    uint32_t GetOriginatingPlayerID() const { return fOriginatingPlayerID; }
    void SetOriginatingPlayerID(uint32_t playerID) { fOriginatingPlayerID = playerID; }
    bool GetIsLoading() const { return fIsLoading; }

    // The message the clone receives once loaded. SetTriggerMsg takes a
    // reference of its own (the caller keeps its reference) and releases the
    // one it held before.
    voMessage* GetTriggerMsg() const { return fTriggerMsg; }
    void SetTriggerMsg(voMessage* msg);

    // Record: base record, clone key, requestor key, u32 originating player,
    // u32 user data, u8 valid, u8 loading, the trigger as a creatable (kept
    // only when it is a message).
    void Read(crStream* stream, crResMgr* mgr) override { ICloneRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { ICloneWrite(stream, mgr); }
    // Versioned: the versioned base record, a content vector with bits 0 to
    // 6, then the same fields.
    void ReadVersion(crStream* stream, crResMgr* mgr) override { ICloneReadVersion(stream, mgr); }
    void WriteVersion(crStream* stream, crResMgr* mgr) override { ICloneWriteVersion(stream, mgr); }

protected:
    // The records above for subclasses; the readers give false for a
    // refused record (the message is then inert).
    bool ICloneRead(crStream* stream, crResMgr* mgr);
    void ICloneWrite(crStream* stream, crResMgr* mgr);
    bool ICloneReadVersion(crStream* stream, crResMgr* mgr);
    void ICloneWriteVersion(crStream* stream, crResMgr* mgr);

private:
    // Replaces the trigger with one whose reference the message takes over.
    void IAdoptTrigger(voMessage* msg);
    // Reads the trigger creatable; false when it nests too deep (logged, the
    // message made inert).
    bool IReadTrigger(crStream* stream, crResMgr* mgr);

    voKey fCloneKey;     // the clone's key, made by cloning the template's
    voKey fRequestorKey; // who asked for the clone and is told about it
    bool fValidMsg = false;
    uint32_t fUserData = 0;            // the requestor's value
    uint32_t fOriginatingPlayerID = 0; // the client that asked
    bool fIsLoading = false;
    voMessage* fTriggerMsg = nullptr; // one reference held
};

class voLoadAvatarMsg : public voLoadCloneMsg {
    VO_CREATABLE(voLoadAvatarMsg, voLoadCloneMsg)
public:
    // Content bits of the versioned record's second vector.
    enum { kIsPlayer, kSpawnPoint, kUserStr };

    voLoadAvatarMsg() = default;
    // Loads or unloads a known avatar clone: no spawn point, no task.
    voLoadAvatarMsg(const voKey& existing, const voKey& requestorKey, uint32_t userData,
                    bool isPlayer, bool isLoading, const ST::string& userStr = ST::string());
    // A new avatar cloned from a template. initialTask is a voAvTask (or
    // null) that the message does not own.
    voLoadAvatarMsg(const voUoid& uoidToClone, const voKey& requestorKey, uint32_t userData,
                    bool isPlayer, const voKey& spawnPoint, voCreatable* initialTask,
                    const ST::string& userStr = ST::string());

    bool GetIsPlayer() const { return fIsPlayer; }
    void SetIsPlayer(bool isPlayer) { fIsPlayer = isPlayer; }
    const voKey& GetSpawnPoint() const { return fSpawnPoint; }
    void SetSpawnPoint(const voKey& spawnPoint) { fSpawnPoint = spawnPoint; }
    const ST::string& GetUserStr() const { return fUserStr; }
    void SetUserStr(const ST::string& userStr) { fUserStr = userStr; }

    // The task the avatar queues first; not owned by the message.
    template <class Task = voAvTask>
    Task* GetInitialTask() const {
        return static_cast<Task*>(fInitialTask);
    }
    template <class Task>
    void SetInitialTask(Task* task) {
        fInitialTask = task; // Task derives from voCreatable
    }
    void SetInitialTask(std::nullptr_t) { fInitialTask = nullptr; }

    // Record: the clone-load record, u8 is-player, spawn-point key, u8 1
    // when a task follows and then the task as a creatable, the user text
    // as a safe string.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned: the clone-load versioned record, a second content vector
    // with bits 0 to 2: u8 is-player, spawn-point key, user text. No task.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

private:
    bool fIsPlayer = false;              // a player's avatar rather than a creature
    voKey fSpawnPoint;                   // where to place it; none: no placement
    voCreatable* fInitialTask = nullptr; // a voAvTask; not owned, not streamed in versioned form
    ST::string fUserStr;                 // kept by the avatar
};

class voLoadClothingMsg : public voMessage {
    VO_CREATABLE(voLoadClothingMsg, voMessage)
public:
    voLoadClothingMsg() = default;
    explicit voLoadClothingMsg(const voFileName& clothingFile) : fClothingFile(clothingFile) {}

    const voFileName& GetClothingFile() const { return fClothingFile; }

    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

private:
    voFileName fClothingFile;
};
