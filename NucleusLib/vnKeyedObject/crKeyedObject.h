// crKeyedObject: base of every persistent engine object.
//
// A keyed object is named by its key (fpKey). While the key points at the
// object, the key counts as holding one of the object's references: an object
// read from a page or registered by its maker hands its first reference to
// the key. The object answers the self-destruct message that its key sends
// when the last active reference goes by dropping that reference (through
// the key, which then no longer points at the object), and on
// destruction it detaches itself from its key (taking care not to be deleted
// a second time by the key's release). Singletons register under a fixed key
// (RegisterAs) so that other parts can address them by name.
//
// An object its key lets go of while others still hold it keeps what its
// references named until it goes itself (see voKeyImp): its destructor may
// read them. When it leaves the key itself (SetKey), it keeps that key
// (fKeptRefsKey) to give them back from its destructor.
//
// Used on the thread that owns the engine objects; nothing here locks.
#pragma once

#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voKey.h"
#include "vnKeyedObject/voReceiver.h"

class crStream;
class crResMgr;
class voMessage;

class crKeyedObject : public voReceiver {
    VO_CREATABLE(crKeyedObject, voReceiver)

public:
    crKeyedObject() = default;
    ~crKeyedObject() override;

    // The key, and its name or "(unknown)" without one.
    const voKey& GetKey() const { return fpKey; }
    ST::string GetKeyName() const;

    // Subclass hooks, in this order after MsgReceive.
    virtual void Validate() {}
    virtual bool IsFinal() { return true; }
    virtual crKeyedObject* GetSharedObject() { return nullptr; }
    // Detaches the object from its old key (if any) and attaches it to the
    // new one (if not null). Leaving a key drops the dispatcher registrations
    // made under it.
    virtual void SetKey(voKey key);

    // Record: the key reference alone.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Answers the self-destruct message; nothing else.
    bool MsgReceive(voMessage* msg) override;

    // Fixed keys. RegisterAs attaches the object to the fixed key, making the
    // key when it does not exist yet, and returns it.
    voKey RegisterAs(voFixedKeyId fixedKey);
    void UnRegisterAs(voFixedKeyId fixedKey);

protected:
    // Drops the key's type registrations with the dispatcher and detaches the
    // key's object.
    void UnRegister();

private:
    voKey fpKey;        // null in a new object
    voKey fKeptRefsKey; // a key left behind that keeps references for this object
};
