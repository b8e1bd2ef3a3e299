// voSceneObject: the thing that exists in a scene.
//
// A scene object holds no geometry, physics or sound of its own. It ties
// together up to four standard interfaces (draw, simulation, coordinate,
// audio), any number of generic interfaces (lights and the like) and an
// ordered list of modifiers, hands each the messages that concern it,
// evaluates its modifiers, and lives in one scene node. Every other
// subsystem reaches an object's parts through it.
//
// All links are plain pointers: the interfaces and modifiers are keyed
// objects whose lifetime is that of their keys, and reference messages fill
// the slots in whatever order the objects load (and empty them again when
// the objects go). The modifier list may hold null entries for positions
// reserved by a page record whose modifiers have not arrived yet; every walk
// skips them. The object tells each modifier when it becomes or stops being
// its target.
//
// Main thread only.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "vnNetCommon/voSynchedObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class voAudioInterface;
class voCoordinateInterface;
class voDrawInterface;
class voEnableMsg;
class voModifier;
class voObjInterface;
class voSimulationInterface;

class voSceneObject : public voSynchedObject {
    VO_CREATABLE(voSceneObject, voSynchedObject)
public:
    // No node, no interfaces, no modifiers, no generics.
    voSceneObject() = default;
    // Unlinks every interface and modifier; see the source for the order.
    ~voSceneObject() override;
    voSceneObject(const voSceneObject&) = delete;
    voSceneObject& operator=(const voSceneObject&) = delete;

    // The scene object of key when it is loaded; null for a null key, a key
    // whose object is not loaded, or one that names another kind of object.
    static voSceneObject* FromLoadedKey(const voKey& key);

    // The standard interfaces (null when absent). The Volatile forms give
    // the same pointers for callers that change the part.
    virtual const voDrawInterface* GetDrawInterface() const { return fDrawInterface; }
    virtual const voSimulationInterface* GetSimulationInterface() const {
        return fSimulationInterface;
    }
    virtual const voCoordinateInterface* GetCoordinateInterface() const {
        return fCoordinateInterface;
    }
    virtual const voAudioInterface* GetAudioInterface() const { return fAudioInterface; }
    voDrawInterface* GetVolatileDrawInterface() const { return fDrawInterface; }
    voSimulationInterface* GetVolatileSimulationInterface() const { return fSimulationInterface; }
    voCoordinateInterface* GetVolatileCoordinateInterface() const { return fCoordinateInterface; }
    voAudioInterface* GetVolatileAudioInterface() const { return fAudioInterface; }

    // Generic interfaces and modifiers, entries may be null.
    size_t GetNumGenerics() const { return fGenerics.size(); }
    voObjInterface* GetGeneric(size_t i) const {
        return i < fGenerics.size() ? fGenerics[i] : nullptr;
    }
    size_t GetNumModifiers() const { return fModifiers.size(); }
    voModifier* GetModifier(size_t i) const {
        return i < fModifiers.size() ? fModifiers[i] : nullptr;
    }
    // The first non-null entry whose class derives from classIdx (by the
    // factory's class tree), or null.
    voModifier* GetModifierByType(uint16_t classIdx) const;
    voObjInterface* GetVolatileGenericInterface(uint16_t classIdx) const;

    // Placement, through the coordinate interface; the identity without one.
    crMatrix44 GetLocalToWorld() const;
    crMatrix44 GetWorldToLocal() const;
    crMatrix44 GetLocalToParent() const;
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l);

    // The scene node. Moving to another node tells every part (the
    // coordinate interface moves the whole transform subtree along), asks
    // the new node to hold an active reference to this object and has the
    // old node let go of its own.
    const voKey& GetSceneNode() const { return fSceneNode; }
    void SetSceneNode(const voKey& node);

    // With a coordinate interface the whole transform subtree below this
    // object takes the group; otherwise it is stored as usual.
    void SetNetGroup(const voNetGroupId& netGroup) override;

    // Evaluates every modifier once (dirty 0xFFFFFFFF); true when any of
    // them reports a change.
    virtual bool Eval(double secs, float delSecs);
    // False while any modifier is not final.
    bool IsFinal() override;
    // ReleaseData on the standard interfaces, then on every generic one.
    virtual void ReleaseData();

    // Replacing a standard interface (null clears the slot): the old one
    // loses its owner, the new one gets this object.
    virtual void SetDrawInterface(voDrawInterface* iface);
    virtual void SetSimulationInterface(voSimulationInterface* iface);
    virtual void SetAudioInterface(voAudioInterface* iface);
    virtual void SetCoordinateInterface(voCoordinateInterface* iface);

    // Modifiers, appended; removal drops the first occurrence.
    virtual void AddModifier(voModifier* mod);
    virtual void RemoveModifier(voModifier* mod);

    // Links used by the interfaces and by reference messages. ISetInterface
    // puts an interface in its slot by its class (or among the generics),
    // makes this object its owner and tells it the scene node.
    // IAddModifier stores a modifier at a position (negative: the end;
    // beyond the end grows the list with null entries) and makes this object
    // its target.
    void ISetInterface(voObjInterface* iface);
    void ISetCoordinateInterface(voCoordinateInterface* iface);
    void IAddModifier(voModifier* mod, int position);
    void IRemoveModifier(voModifier* mod);

    // Routes the message to the parts that it concerns, then to the
    // modifiers and children when its broadcast flags ask for it, then to
    // the synchronised object.
    bool MsgReceive(voMessage* msg) override;

    // Record: the synchronised-object record; the key references of the
    // draw, simulation, coordinate and audio interfaces; u32 count and keys
    // of the generics; u32 count and keys of the modifiers; the scene node's
    // key. Writing first drops the modifiers that have no key. Reading asks
    // for each part by reference message and reserves the modifiers'
    // positions; a count larger than the bytes left refuses the rest of the
    // record with a log line.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    // Routes an enable message by its command bits.
    void IRouteEnable(voEnableMsg* msg);
    // Whether obj's class derives from classIdx in the factory's class tree.
    bool IDerives(const voCreatable* obj, uint16_t classIdx) const;

    voKey fSceneNode;                          // null when none
    voDrawInterface* fDrawInterface = nullptr; // not counted
    voSimulationInterface* fSimulationInterface = nullptr;
    voCoordinateInterface* fCoordinateInterface = nullptr;
    voAudioInterface* fAudioInterface = nullptr;
    std::vector<voModifier*> fModifiers;    // targets of this object; may hold nulls
    std::vector<voObjInterface*> fGenerics; // every other interface
};
