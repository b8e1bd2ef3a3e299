// Reference messages: how an object learns that a reference it asked for has
// become available, is going away, was removed or was replaced.
//
// The requester builds one with itself as receiver and hands it, with the
// key of the object it wants, to the resource manager (AddViaNotify, SendRef,
// ReadKeyNotifyMe); the target's key keeps it and sends it again whenever the
// reference changes state, each time with fRef set to the target object, so
// the receiver needs no lookup. fRef and fOldRef are borrowed pointers, with
// one exception: a notice that a key sends from inside a handler waits in
// the dispatcher's queue, and the object it names (a destroy notice's object
// above all) must still exist when it is delivered, so the key makes the
// message hold one reference on fRef (HoldRef) for as long as the notice is
// on its way; the message gives it back when its fRef changes, when the key
// releases it, or when the message goes. The subclasses add small fields
// that tell the receiver which of its slots the reference belongs to.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class crKeyedObject;

class voRefMsg : public voMessage {
    VO_CREATABLE(voRefMsg, voMessage)

public:
    // Why the message is delivered (bits).
    enum Context : uint8_t {
        kOnCreate = 0x1,  // the object is there
        kOnDestroy = 0x2, // the object is going away
        kOnRequest = 0x4,
        kOnRemove = 0x8, // the requester released the reference
        kOnReplace = 0x10
    };
    // Whether a context hands the receiver an object to take up (created,
    // requested or replacing another) rather than one to let go.
    static bool IsLoadContext(uint8_t context) {
        return (context & (kOnCreate | kOnRequest | kOnReplace)) != 0;
    }

    // The plain form: message defaults, no objects, context 0.
    voRefMsg();
    // For one receiver, stamped with the current system seconds; a context
    // of 0 becomes kOnCreate.
    voRefMsg(const voKey& receiver, uint8_t context);
    ~voRefMsg() override;
    voRefMsg(const voRefMsg&) = delete;
    voRefMsg& operator=(const voRefMsg&) = delete;

    // The referenced object and the one a replacement displaced; borrowed.
    // Setting another object gives back a reference held on the old one.
    void SetRef(crKeyedObject* ref);
    crKeyedObject* GetRef() const { return fRef; }
    void SetOldRef(crKeyedObject* oldRef) { fOldRef = oldRef; }
    crKeyedObject* GetOldRef() const { return fOldRef; }

    // Keeping fRef alive while the message waits to be delivered: HoldRef
    // takes one reference on it (once), ReleaseRef gives it back (which may
    // delete the object); IsRefHeld says whether one is held.
    void HoldRef();
    void ReleaseRef();
    bool IsRefHeld() const { return fRefHeld; }

    void SetContext(uint8_t context) { fContext = context; }
    uint8_t GetContext() const { return fContext; }

    // Whether other asks for the same reference as this request: the same
    // class, the same receivers and the same slot fields (the context, which
    // the key rewrites on every notice, does not count). A class that adds
    // fields answers for itself; one that does not override this is never
    // the same as anything, so that no request is taken for another.
    virtual bool IsSameRequest(const voRefMsg& other) const;

    // Record: base record, u8 context, key of fRef, key of fOldRef. A key
    // read back names its object only when that object is already loaded.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // The reference part alone; false when the base record was refused.
    bool IRefRead(crStream* stream, crResMgr* mgr);
    void IRefWrite(crStream* stream, crResMgr* mgr);
    // Both messages are exactly of class classIdx and name the same
    // receivers in the same order.
    bool ISameKind(const voRefMsg& other, uint16_t classIdx) const;

private:
    crKeyedObject* fRef = nullptr;    // borrowed, or held while fRefHeld
    crKeyedObject* fOldRef = nullptr; // borrowed
    uint8_t fContext = 0;             // Context bits
    bool fRefHeld = false;            // one reference on fRef is the message's
};

// A reference with a type and a 32-bit slot number.
class voGenRefMsg : public voRefMsg {
    VO_CREATABLE(voGenRefMsg, voRefMsg)

public:
    voGenRefMsg() = default;
    voGenRefMsg(const voKey& receiver, uint8_t context, int32_t which, int8_t type)
        : voRefMsg(receiver, context), fType(type), fWhich(which) {}

    int8_t GetType() const { return fType; }
    void SetType(int8_t type) { fType = type; }
    int32_t GetWhich() const { return fWhich; }
    void SetWhich(int32_t which) { fWhich = which; }

    bool IsSameRequest(const voRefMsg& other) const override;

    // Record: that of voRefMsg, i8 type, i32 which.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // The type and slot of other are this one's; other is of this class
    // (ISameKind said so).
    bool ISameSlot(const voRefMsg& other) const;

private:
    int8_t fType = -1;
    int32_t fWhich = -1;
};

// A reference between a scene object and its parts.
class voIntRefMsg : public voRefMsg {
    VO_CREATABLE(voIntRefMsg, voRefMsg)

public:
    enum {
        kOwner = 1,
        kTarget = 2,
        kChild = 3,
        kDrawable = 4,
        kPhysical = 5,
        kAudible = 6,
        kChildObject = 7,
        kNumRefTypes = 8
    };

    voIntRefMsg() = default;
    voIntRefMsg(const voKey& receiver, uint8_t context, int16_t which, int8_t type, int8_t idx = -1)
        : voRefMsg(receiver, context), fType(type), fIdx(idx), fWhich(which) {}

    int8_t GetType() const { return fType; }
    void SetType(int8_t type) { fType = type; }
    int8_t GetIdx() const { return fIdx; }
    int16_t GetWhich() const { return fWhich; }
    void SetWhich(int16_t which) { fWhich = which; }

    bool IsSameRequest(const voRefMsg& other) const override;

    // Record: that of voRefMsg, i8 type, i16 which, i8 index.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    int8_t fType = -1;
    int8_t fIdx = -1;
    int16_t fWhich = -1;
};

// A reference from a scene object to one of its modifiers or interfaces.
class voObjRefMsg : public voRefMsg {
    VO_CREATABLE(voObjRefMsg, voRefMsg)

public:
    enum { kModifier = 0, kInterface = 4 };

    voObjRefMsg() = default;
    voObjRefMsg(const voKey& receiver, uint8_t context, int8_t which, int8_t type)
        : voRefMsg(receiver, context), fType(type), fWhich(which) {}

    int8_t GetType() const { return fType; }
    void SetType(int8_t type) { fType = type; }
    int8_t GetWhich() const { return fWhich; }
    void SetWhich(int8_t which) { fWhich = which; }

    bool IsSameRequest(const voRefMsg& other) const override;

    // Record: that of voRefMsg, i8 type, i8 which.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    int8_t fType = -1;
    int8_t fWhich = -1;
};

// A reference between a scene node and what it holds; the record is that of
// voGenRefMsg.
class voNodeRefMsg : public voGenRefMsg {
    VO_CREATABLE(voNodeRefMsg, voGenRefMsg)

public:
    enum {
        kDrawable = 0,
        kPhysical = 1,
        kAudible = 2,
        kObject = 3,
        kNeighbor = 4,
        kLight = 5,
        kOccluder = 6,
        kGeneric = 7
    };

    voNodeRefMsg() = default;
    voNodeRefMsg(const voKey& receiver, uint8_t context, int32_t which, int8_t type)
        : voGenRefMsg(receiver, context, which, type) {}

    bool IsSameRequest(const voRefMsg& other) const override;
};
