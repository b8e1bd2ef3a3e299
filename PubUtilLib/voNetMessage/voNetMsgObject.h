// Messages about one object: its state record, its shared state and lock,
// a request for its state, and the update filter over a list of objects.
//
// Each names its object by unique id (the object record); the state and
// shared-state messages carry their payload in a stream record.
#pragma once

#include "CoreLib/stString.h"
#include "voNetMessage/voNetMessage.h"
#include "voNetMessage/voNetMsgHelpers.h"

#include <cstdint>

class voNetMsgObject : public voNetMessage {
    VO_NETMSG_CREATABLE(voNetMsgObject, voNetMessage)
    VO_NETMSG_VERSIONED
public:
    enum ContentFlags { kNetMsgObjectHelper = 0 };

    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;
    ST::string AsString() const override;

    voNetMsgObjectHelper* ObjectInfo() { return &fObjectHelper; }
    const voNetMsgObjectHelper* ObjectInfo() const { return &fObjectHelper; }

protected:
    const voCreatable* IEmbeddedRecord(uint16_t index) const {
        return index == voNetMsgObjectHelperIDX ? &fObjectHelper : nullptr;
    }
    bool IReadVer(crStream* stream, crResMgr* mgr);
    void IWriteVer(crStream* stream, crResMgr* mgr);

private:
    voNetMsgObjectHelper fObjectHelper;
};

// An object and a stream record.
class voNetMsgStreamedObject : public voNetMsgObject {
    VO_NETMSG_CREATABLE(voNetMsgStreamedObject, voNetMsgObject)
    VO_NETMSG_VERSIONED
public:
    enum ContentFlags { kStreamHelper = 0 };

    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;

    voNetMsgStreamHelper* StreamInfo() { return &fStreamHelper; }
    const voNetMsgStreamHelper* StreamInfo() const { return &fStreamHelper; }

protected:
    const voCreatable* IEmbeddedRecord(uint16_t index) const {
        if (index == voNetMsgStreamHelperIDX)
            return &fStreamHelper;
        return voNetMsgObject::IEmbeddedRecord(index);
    }
    bool IReadVer(crStream* stream, crResMgr* mgr);
    void IWriteVer(crStream* stream, crResMgr* mgr);

private:
    voNetMsgStreamHelper fStreamHelper;
};

// An object, a stream holding a shared state, and a lock request.
class voNetMsgSharedState : public voNetMsgStreamedObject {
    VO_NETMSG_CREATABLE(voNetMsgSharedState, voNetMsgStreamedObject)
    VO_NETMSG_VERSIONED
public:
    enum ContentFlags { kLockRequest = 0 };

    voNetMsgSharedState() { SetBit(kNeedsReliableSend); }

    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;
    ST::string AsString() const override;

    bool GetLockRequest() const { return fLockRequest; }
    void SetLockRequest(bool lock) { fLockRequest = lock; }

protected:
    bool IReadVer(crStream* stream, crResMgr* mgr);
    void IWriteVer(crStream* stream, crResMgr* mgr);

private:
    bool fLockRequest = false; // true: asks for the lock; false: gives it up
};

// Takes or releases the shared lock of an object.
class voNetMsgTestAndSet : public voNetMsgSharedState {
    VO_NETMSG_CREATABLE(voNetMsgTestAndSet, voNetMsgSharedState)
};

// The state record of an object.
class voNetMsgSDLState : public voNetMsgStreamedObject {
    VO_NETMSG_CREATABLE(voNetMsgSDLState, voNetMsgStreamedObject)
    VO_NETMSG_VERSIONED
public:
    enum ContentFlags {
        kSDLStateStream = 0,
        kSDLIsInitialState,
        kSDLPersist,
        kSDLAvatarState,
    };

    voNetMsgSDLState() { SetBit(kNeedsReliableSend); }

    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;
    ST::string AsString() const override;

    bool IsInitialState() const { return fIsInitialState; }
    void SetIsInitialState(bool on) { fIsInitialState = on; }
    bool GetPersistOnServer() const { return fPersistOnServer; }
    void SetPersistOnServer(bool on) { fPersistOnServer = on; }
    bool IsAvatarState() const { return fIsAvatarState; }
    void SetIsAvatarState(bool on) { fIsAvatarState = on; }
    const ST::string& GetDescName() const { return fDescName; }
    void SetDescName(const ST::string& name) { fDescName = name; }

protected:
    bool IReadVer(crStream* stream, crResMgr* mgr);
    void IWriteVer(crStream* stream, crResMgr* mgr);

private:
    bool fIsInitialState = false; // part of the age's initial state
    bool fPersistOnServer = true; // the server keeps it
    bool fIsAvatarState = false;  // an avatar's state
    ST::string fDescName;         // state description; in memory only
};

// A state record the server passes on to the other clients as well.
class voNetMsgSDLStateBCast : public voNetMsgSDLState {
    VO_NETMSG_CREATABLE(voNetMsgSDLStateBCast, voNetMsgSDLState)
public:
    bool NeedsBroadcast() const override { return true; }
};

// An object and the name of one of its shared states.
class voNetMsgGetSharedState : public voNetMsgObject {
    VO_NETMSG_CREATABLE(voNetMsgGetSharedState, voNetMsgObject)
public:
    voNetMsgGetSharedState() { SetBit(kNeedsReliableSend); }

    // After the object: the kMaxNameLen bytes of the name field as stored.
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;

    // The name up to its first zero byte.
    ST::string GetSharedStateName() const;
    // Cut to the field at a character boundary; the rest of the field is
    // left as it was.
    void SetSharedStateName(const ST::string& name);

private:
    char fSharedStateName[kMaxNameLen] = {};
};

// A request for an object's state; nothing of its own.
class voNetMsgObjStateRequest : public voNetMsgObject {
    VO_NETMSG_CREATABLE(voNetMsgObjStateRequest, voNetMsgObject)
public:
    voNetMsgObjStateRequest() { SetBit(kIsSystemMessage | kNeedsReliableSend); }
};

// A list of objects and the most often they are to be updated.
class voNetMsgObjectUpdateFilter : public voNetMessage {
    VO_NETMSG_CREATABLE(voNetMsgObjectUpdateFilter, voNetMessage)
public:
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;

    voNetMsgObjectListHelper* ObjectListInfo() { return &fObjectListHelper; }
    const voNetMsgObjectListHelper* ObjectListInfo() const { return &fObjectListHelper; }
    void SetMaxUpdateFreq(float freq) { fMaxUpdateFreq = freq; }

protected:
    const voCreatable* IEmbeddedRecord(uint16_t index) const {
        return index == voNetMsgObjectListHelperIDX ? &fObjectListHelper : nullptr;
    }

private:
    voNetMsgObjectListHelper fObjectListHelper;
    float fMaxUpdateFreq = -1.f;
};
