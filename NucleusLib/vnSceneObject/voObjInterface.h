// voObjInterface: one part of a scene object (its drawing, simulation,
// placement, sound, or a generic part such as a light).
//
// An interface knows its owner and a set of numbered property bits, and
// receives the messages that its scene object hands on. The owner is a plain
// pointer, never a counted reference: owner and interface are separate keyed
// objects that find each other through reference messages, in whatever
// order they load, and each tells the other when the link changes
// (ISetOwner here, ISetInterface on the scene object). Property 0 is
// kDisable for every interface; derived classes number the rest from 1.
//
// Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crMatrix44.h"
#include "vnNetCommon/voSynchedObject.h"

#include <cstdint>

class voSceneObject;

class voObjInterface : public voSynchedObject {
    VO_CREATABLE(voObjInterface, voSynchedObject)
public:
    enum { kDisable = 0 }; // property 0 of every interface

    voObjInterface() = default;

    // Links. ISetSceneNode tells the part its owner's scene node (the base
    // ignores it); ISetOwner links the part to a scene object (or unlinks it
    // with null) and, for a new owner, has the owner take the part.
    virtual void ISetSceneNode(const voKey& node) { (void)node; }
    virtual void ISetOwner(voSceneObject* owner);
    // The owner's scene node, null without an owner.
    virtual voKey GetSceneNode() const;
    voSceneObject* GetOwner() const { return fOwner; }
    voKey GetOwnerKey() const;

    // Properties. SetProperty grows the vector as needed; GetProperty is
    // false beyond it.
    virtual void SetProperty(int prop, bool on);
    bool GetProperty(int prop) const { return fProps.IsBitSet(static_cast<uint32_t>(prop)); }
    virtual int32_t GetNumProperties() const = 0;

    // The owner's new local-to-world and world-to-local matrices.
    virtual void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) = 0;

    // Lets go of what the part holds for drawing, simulation or sound.
    virtual void ReleaseData() {}

    // An enable message sets kDisable from its kDisable bit; an owner
    // reference message sets or clears the owner. Everything then goes to the
    // synchronised object.
    bool MsgReceive(voMessage* msg) override;

    // Record: the synchronised-object record, the owner's key reference, the
    // property bits. The owner is set when its reference message arrives.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // The object-interface record for the readers of derived classes: false
    // when it was refused, and the derived part is then not read.
    bool IReadInterface(crStream* stream, crResMgr* mgr);
    // Reads a property bit vector; refuses (log line) one longer than the
    // record, leaving the vector empty.
    bool IReadProps(crStream* stream);

    voSceneObject* fOwner = nullptr; // not counted
    crBitVector fProps;              // property bits
};
