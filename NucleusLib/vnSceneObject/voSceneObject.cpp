/*
 * Ties the parts of an object together: one slot each for drawing, simulation, coordinates and
 * audio, a list of generic parts and a list of modifiers. Read asks for these by key, and they
 * arrive later as reference messages that MsgReceive turns into ISetInterface or IAddModifier
 * calls. MsgReceive also routes other messages to the parts concerned, then passes flagged ones on
 * to modifiers and children. Parts and modifiers are told of changes and may call back into this
 * object, so members are updated before such calls and lists are walked by index.
 */
#include "vnSceneObject/voSceneObject.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voAttachMsg.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSimulationMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnModifier/voModifier.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <initializer_list>

namespace {

// A modifier's position travels in the signed byte of the object reference
// message, so only these positions can be reserved in a page record; later
// modifiers of the same record are appended as they arrive.
constexpr uint32_t kMaxReservedPosition = 127;

// The two sets share no bit, and a reference message with a context in neither of them changes
// nothing.
constexpr uint8_t kAttachContexts =
    voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace;
constexpr uint8_t kDetachContexts = voRefMsg::kOnDestroy | voRefMsg::kOnRemove;

// Puts part in a standard interface slot; false when it is already there.
// The slot is cleared before the old part loses its owner, so that the old
// part's callbacks see it gone.
template <class T>
bool ReplacePart(T*& slot, T* part, voSceneObject* owner) {
    // This test ends the mutual calls between object and part. The slot is filled, ISetOwner calls
    // ISetInterface on the object, that comes back here with the same part and stops.
    if (part == slot)
        return false;
    if (T* old = slot) {
        slot = nullptr;
        old->ISetOwner(nullptr);
    }
    // Filled before ISetOwner, which leads back into ISetInterface. If the slot were still empty
    // then, the part would be put in a second time.
    slot = part;
    if (part)
        part->ISetOwner(owner);
    return true;
}

// Calls fn on the standard interfaces present, in the order given, then on
// every non-null generic (by index: a part may change the list).
template <class Fn>
void ForEachPart(std::initializer_list<voObjInterface*> standard,
                 const std::vector<voObjInterface*>& generics, Fn fn) {
    for (voObjInterface* part : standard) {
        if (part)
            fn(part);
    }
    for (size_t i = 0; i < generics.size(); ++i) {
        if (voObjInterface* generic = generics[i])
            fn(generic);
    }
}

// Hands msg to every non-null entry, by index: a receiver may change the list.
template <class T>
void SendToEach(const std::vector<T*>& list, voMessage* msg) {
    // The size is read again on each pass, so an entry appended by a receiver is reached too, and
    // a list that got shorter is not overrun.
    for (size_t i = 0; i < list.size(); ++i) {
        if (T* entry = list[i])
            entry->MsgReceive(msg);
    }
}

} // namespace

voSceneObject* voSceneObject::FromLoadedKey(const voKey& key) {
    return key ? ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

voSceneObject::~voSceneObject() {
    // The parts outlive this object (their keys hold them): each must stop
    // pointing here.
    ReplacePart<voDrawInterface>(fDrawInterface, nullptr, this);
    // The type is spelled out because the compiler cannot deduce it from a bare nullptr.
    ReplacePart<voSimulationInterface>(fSimulationInterface, nullptr, this);
    ISetCoordinateInterface(nullptr);
    ReplacePart<voAudioInterface>(fAudioInterface, nullptr, this);
    // The list is moved to a local one first. A generic that calls back finds the member list
    // empty, and nothing it does there can disturb this loop.
    std::vector<voObjInterface*> generics;
    generics.swap(fGenerics);
    for (voObjInterface* generic : generics) {
        if (generic)
            generic->ISetOwner(nullptr);
    }
    // Same pattern as for the generics: RemoveTarget may lead back to this object's modifier list,
    // which is already empty by then.
    std::vector<voModifier*> modifiers;
    modifiers.swap(fModifiers);
    for (voModifier* mod : modifiers) {
        if (mod)
            mod->RemoveTarget(this);
    }
    fSceneNode = nullptr;
}

// ---------------------------------------------------------------------------
// Queries

bool voSceneObject::IDerives(const voCreatable* obj, uint16_t classIdx) const {
    // The class asked for comes first and the object's own class second, so objects of derived
    // classes match as well. A null object matches nothing, which lets callers pass empty slots.
    return obj && voFactory::DerivesFrom(classIdx, obj->ClassIndex());
}

// Returns the first match in list order. Slots still reserved for modifiers that have not loaded
// are passed over.
voModifier* voSceneObject::GetModifierByType(uint16_t classIdx) const {
    for (voModifier* mod : fModifiers) {
        if (IDerives(mod, classIdx))
            return mod;
    }
    return nullptr;
}

// Searches the generic parts alone; the four standard parts are not found this way.
voObjInterface* voSceneObject::GetVolatileGenericInterface(uint16_t classIdx) const {
    for (voObjInterface* generic : fGenerics) {
        if (IDerives(generic, classIdx))
            return generic;
    }
    return nullptr;
}

// An object without a coordinate interface has no placement of its own, so its local space counts
// as world space. The two getters below follow the same rule.
crMatrix44 voSceneObject::GetLocalToWorld() const {
    return fCoordinateInterface ? fCoordinateInterface->GetLocalToWorld()
                                : crMatrix44::IdentityMatrix();
}

crMatrix44 voSceneObject::GetWorldToLocal() const {
    return fCoordinateInterface ? fCoordinateInterface->GetWorldToLocal()
                                : crMatrix44::IdentityMatrix();
}

crMatrix44 voSceneObject::GetLocalToParent() const {
    return fCoordinateInterface ? fCoordinateInterface->GetLocalToParent()
                                : crMatrix44::IdentityMatrix();
}

void voSceneObject::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    // Without a coordinate interface there is nowhere to keep the matrices, and the call has no
    // effect.
    if (fCoordinateInterface)
        fCoordinateInterface->SetTransform(l2w, w2l);
}

void voSceneObject::SetNetGroup(const voNetGroupId& netGroup) {
    // With a coordinate interface the whole change is left to its recursive call, and the base
    // setter is not called from here.
    if (fCoordinateInterface)
        fCoordinateInterface->ISetNetGroupRecur(netGroup);
    else
        voSynchedObject::SetNetGroup(netGroup);
}

// ---------------------------------------------------------------------------
// Evaluation

bool voSceneObject::Eval(double secs, float delSecs) {
    bool changed = false;
    // By index: a modifier may change the list while it runs.
    for (size_t i = 0; i < fModifiers.size(); ++i) {
        // The |= form runs IEval whatever the result so far. With || the modifiers after the first
        // one that reports a change would not be evaluated.
        if (voModifier* mod = fModifiers[i])
            changed |= mod->IEval(secs, delSecs, 0xFFFFFFFF);
    }
    return changed;
}

// Reserved null slots do not count against the result, and an object without modifiers is final.
bool voSceneObject::IsFinal() {
    for (voModifier* mod : fModifiers) {
        if (mod && !mod->IsFinal())
            return false;
    }
    return true;
}

void voSceneObject::ReleaseData() {
    ForEachPart({fDrawInterface, fSimulationInterface, fCoordinateInterface, fAudioInterface},
                fGenerics, [](voObjInterface* part) { part->ReleaseData(); });
}

// ---------------------------------------------------------------------------
// Interfaces

void voSceneObject::ISetInterface(voObjInterface* iface) {
    if (!iface)
        return;

    // The class of the part decides where it goes. What is none of the four standard kinds is
    // treated as generic.
    if (voDrawInterface* draw = voDrawInterface::ConvertNoRef(iface)) {
        ReplacePart(fDrawInterface, draw, this);
    } else if (voSimulationInterface* sim = voSimulationInterface::ConvertNoRef(iface)) {
        ReplacePart(fSimulationInterface, sim, this);
    } else if (voCoordinateInterface* coord = voCoordinateInterface::ConvertNoRef(iface)) {
        ISetCoordinateInterface(coord);
    } else if (voAudioInterface* audio = voAudioInterface::ConvertNoRef(iface)) {
        ReplacePart(fAudioInterface, audio, this);
    } else {
        // The search keeps a generic from being listed twice. ISetOwner below calls this method
        // again for a new owner, and that inner call must find the part already in the list.
        if (std::find(fGenerics.begin(), fGenerics.end(), iface) == fGenerics.end())
            fGenerics.push_back(iface);
        iface->ISetOwner(this);
    }

    // Parts may arrive long after the object got its node, so the node is handed over here, even
    // when the part was already in place.
    iface->ISetSceneNode(fSceneNode);
}

void voSceneObject::ISetCoordinateInterface(voCoordinateInterface* iface) {
    // ReplacePart is true just for a real change, so the transform is marked dirty once: the inner
    // call that comes back through ISetOwner gets false and skips this block.
    if (ReplacePart(fCoordinateInterface, iface, this) && iface) {
        iface->IDirtyTransform();
        iface->IAddReason(voCoordinateInterface::kReasonUnknown);
    }
}

void voSceneObject::SetDrawInterface(voDrawInterface* iface) {
    // Null empties the slot. A draw part that is new to this object still learns the scene node,
    // because its ISetOwner leads to ISetInterface.
    ReplacePart(fDrawInterface, iface, this);
}

void voSceneObject::SetSimulationInterface(voSimulationInterface* iface) {
    ReplacePart(fSimulationInterface, iface, this);
}

void voSceneObject::SetAudioInterface(voAudioInterface* iface) {
    ReplacePart(fAudioInterface, iface, this);
}

void voSceneObject::SetCoordinateInterface(voCoordinateInterface* iface) {
    // Fills the slot without marking the transform dirty, which ISetCoordinateInterface does in
    // addition.
    ReplacePart(fCoordinateInterface, iface, this);
}

// ---------------------------------------------------------------------------
// Modifiers

void voSceneObject::IAddModifier(voModifier* mod, int position) {
    if (!mod)
        return;
    size_t pos;
    // A negative position appends. Otherwise the list grows up to the position: with 2 modifiers
    // and position 5 it gets 6 entries, and slots 2 to 4 stay null until their modifiers load.
    if (position < 0) {
        pos = fModifiers.size();
        fModifiers.push_back(nullptr);
    } else {
        pos = static_cast<size_t>(position);
        if (pos >= fModifiers.size())
            fModifiers.resize(pos + 1, nullptr);
    }
    // The modifier is in the list before it is told of its target, so whatever AddTarget triggers
    // already finds it there.
    fModifiers[pos] = mod;
    mod->AddTarget(this);
}

void voSceneObject::IRemoveModifier(voModifier* mod) {
    if (!mod)
        return;
    // A modifier that is not in the list is left alone, and its target is not touched.
    auto it = std::find(fModifiers.begin(), fModifiers.end(), mod);
    if (it == fModifiers.end())
        return;
    mod->RemoveTarget(this);
    // The target change may have touched the list: look again.
    it = std::find(fModifiers.begin(), fModifiers.end(), mod);
    if (it != fModifiers.end())
        fModifiers.erase(it);
}

void voSceneObject::AddModifier(voModifier* mod) {
    IAddModifier(mod, -1);
}

void voSceneObject::RemoveModifier(voModifier* mod) {
    IRemoveModifier(mod);
}

// ---------------------------------------------------------------------------
// Scene node

void voSceneObject::SetSceneNode(const voKey& node) {
    // Besides saving work, this test stops the repeated call that a loaded node makes while the
    // move below is still running.
    if (node == fSceneNode)
        return;

    // The coordinate interface comes after the others: it carries the whole
    // transform subtree along to the new node.
    ForEachPart({fDrawInterface, fSimulationInterface, fAudioInterface, fCoordinateInterface},
                fGenerics, [&node](voObjInterface* part) { part->ISetSceneNode(node); });

    // The node is recorded before it is asked for a reference: a node that
    // is loaded answers at once and moves the object here again, and that
    // call must find the move done, or it would ask again and then release
    // the reference just made.
    const voKey oldNode = fSceneNode;
    fSceneNode = node;
    if (node) {
        // Asks the new node to hold a reference to this object. With a null node this step is
        // skipped and the object just leaves its old one.
        auto* refMsg = new voNodeRefMsg(node, voRefMsg::kOnRequest, -1, voNodeRefMsg::kObject);
        crgResMgr::ResMgr()->AddViaNotify(GetKey(), refMsg, voRefFlags::kActiveRef);
    }
    // Comes last, so the old node's reference is not given up before the new one has been asked
    // for. The release names this object by key, so an object without a key has nothing to
    // release.
    if (oldNode && GetKey())
        oldNode->Release(GetKey());
}

// ---------------------------------------------------------------------------
// Messages

void voSceneObject::IRouteEnable(voEnableMsg* msg) {
    // One message can carry several of these commands, so the blocks are tested one after another
    // and not as alternatives.
    const bool all = msg->Cmd(voEnableMsg::kAll);

    if (msg->Cmd(voEnableMsg::kDrawable)) {
        if (fDrawInterface)
            fDrawInterface->MsgReceive(msg);
        // The object's light goes dark with its geometry.
        if (voObjInterface* light = GetVolatileGenericInterface(voLightInfoIDX))
            light->MsgReceive(msg);
    }
    if (all && fDrawInterface)
        fDrawInterface->MsgReceive(msg);

    // Without a simulation part the modifiers get the message instead.
    if (msg->Cmd(voEnableMsg::kPhysical) || all) {
        if (fSimulationInterface)
            fSimulationInterface->MsgReceive(msg);
        else
            SendToEach(fModifiers, msg);
    }

    if (msg->Cmd(voEnableMsg::kAudible) || all) {
        if (fAudioInterface)
            fAudioInterface->MsgReceive(msg);
        // All generics receive the message here, so the method ends before the selection by type.
        if (all) {
            SendToEach(fGenerics, msg);
            return;
        }
    }

    if (msg->Cmd(voEnableMsg::kByType) && !all) {
        for (size_t i = 0; i < fGenerics.size(); ++i) {
            voObjInterface* generic = fGenerics[i];
            if (!generic)
                continue;
            // The break keeps a generic from getting the message twice. If the set names both a
            // base class and a class derived from it, a generic of the derived class matches both
            // but is served at the first match.
            crBitIterator types(msg->Types());
            for (int type = types.Begin(); type >= 0; type = types.Advance()) {
                if (IDerives(generic, static_cast<uint16_t>(type))) {
                    generic->MsgReceive(msg);
                    break;
                }
            }
        }
    }
}

bool voSceneObject::MsgReceive(voMessage* msg) {
    // Evaluation messages are taken as handled and go neither to the parts nor to the common tail.
    if (voEvalMsg::ConvertNoRef(msg))
        return true;

    // Returns before the common tail, so the propagation flags have no effect on transform
    // messages. The class index is compared exactly because the conversion accepts derived message
    // classes too.
    if (voTransformMsg::ConvertNoRef(msg)) {
        // Only the plain transform message lets delayed subtrees wait.
        if (fCoordinateInterface)
            fCoordinateInterface->ITransformChanged(false, 0,
                                                    msg->ClassIndex() == voTransformMsg::Index());
        return true;
    }

    if (voAttachMsg* attach = voAttachMsg::ConvertNoRef(msg)) {
        voSceneObject* child = voSceneObject::ConvertNoRef(attach->GetRef());
        if (fCoordinateInterface && child) {
            // A child without a coordinate interface cannot be linked into the transform tree, so
            // the request ends here and the common tail is skipped.
            if (!child->GetCoordinateInterface())
                return true;
            // The attach message is turned into a child reference for the coordinate interface.
            // The context is copied, so attaching and detaching take the same path.
            auto* refMsg = new voIntRefMsg(fCoordinateInterface->GetKey(), attach->GetContext(), -1,
                                           voIntRefMsg::kChildObject);
            refMsg->SetRef(child);
            crgResMgr::ResMgr()->AddViaNotify(refMsg, voRefFlags::kPassiveRef);
        }
    } else if (voObjRefMsg* objRef = voObjRefMsg::ConvertNoRef(msg)) {
        if (objRef->GetType() == voObjRefMsg::kModifier) {
            voModifier* mod = voModifier::ConvertNoRef(objRef->GetRef());
            // The position in the message is used when adding, whereas removal looks for the
            // modifier itself, since its position may have changed by then.
            if (objRef->GetContext() & kAttachContexts)
                IAddModifier(mod, objRef->GetWhich());
            else if (objRef->GetContext() & kDetachContexts)
                IRemoveModifier(mod);
        } else if (objRef->GetType() == voObjRefMsg::kInterface) {
            voObjInterface* iface = voObjInterface::ConvertNoRef(objRef->GetRef());
            if (objRef->GetContext() & kAttachContexts) {
                ISetInterface(iface);
            } else if ((objRef->GetContext() & kDetachContexts) && iface) {
                if (voDrawInterface::ConvertNoRef(iface)) {
                    SetDrawInterface(nullptr);
                } else if (voSimulationInterface::ConvertNoRef(iface)) {
                    SetSimulationInterface(nullptr);
                } else if (voCoordinateInterface::ConvertNoRef(iface)) {
                    ISetCoordinateInterface(nullptr);
                } else if (voAudioInterface::ConvertNoRef(iface)) {
                    SetAudioInterface(nullptr);
                } else {
                    // Taken off the list before it loses its owner, so a callback from the part no
                    // longer finds it. A generic that is not listed keeps its owner.
                    auto it = std::find(fGenerics.begin(), fGenerics.end(), iface);
                    if (it != fGenerics.end()) {
                        fGenerics.erase(it);
                        iface->ISetOwner(nullptr);
                    }
                }
            }
        }
    } else if (voNodeChangeMsg* nodeChange = voNodeChangeMsg::ConvertNoRef(msg)) {
        SetSceneNode(nodeChange->GetNodeKey());
    } else if (voIntRefMsg::ConvertNoRef(msg)) {
        // This message class serves more than one part, so both get it and have to pick out the
        // types meant for them.
        if (fCoordinateInterface)
            fCoordinateInterface->MsgReceive(msg);
        if (fAudioInterface)
            fAudioInterface->MsgReceive(msg);
    } else if (voCorrectionMsg::ConvertNoRef(msg)) {
        if (fCoordinateInterface)
            fCoordinateInterface->MsgReceive(msg);
    } else if (voEnableMsg* enable = voEnableMsg::ConvertNoRef(msg)) {
        IRouteEnable(enable);
    } else if (voWarpMsg::ConvertNoRef(msg)) {
        if (fCoordinateInterface)
            fCoordinateInterface->MsgReceive(msg);
    } else if (voSimulationMsg::ConvertNoRef(msg)) {
        if (fSimulationInterface)
            fSimulationInterface->MsgReceive(msg);
    } else if (voSoundMsg::ConvertNoRef(msg)) {
        if (fAudioInterface)
            fAudioInterface->MsgReceive(msg);
    }

    // Common tail.
    if (msg->HasBCastFlag(voMessage::kPropagateToModifiers))
        SendToEach(fModifiers, msg);
    // Each child runs its own MsgReceive on the same message and passes it on in turn, so a
    // flagged message travels down the subtree depth first.
    if (msg->HasBCastFlag(voMessage::kPropagateToChildren) && fCoordinateInterface) {
        for (size_t i = 0; i < fCoordinateInterface->GetNumChildren(); ++i) {
            if (voSceneObject* child = fCoordinateInterface->GetChildObject(i))
                child->MsgReceive(msg);
        }
    }
    // Last: a self-destruct message may delete this object.
    return voSynchedObject::MsgReceive(msg);
}

// ---------------------------------------------------------------------------
// Record

void voSceneObject::Read(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Read(stream, mgr);

    // Each part arrives by reference message once it is loaded.
    auto interfaceRef = [this] {
        // The same kind of message serves all parts, because ISetInterface sorts them by class and
        // not by their place in the record. The lambda makes a new message for each key.
        return new voObjRefMsg(GetKey(), voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface);
    };
    mgr->ReadKeyNotifyMe(stream, interfaceRef(), voRefFlags::kActiveRef); // draw
    mgr->ReadKeyNotifyMe(stream, interfaceRef(), voRefFlags::kActiveRef); // simulation
    mgr->ReadKeyNotifyMe(stream, interfaceRef(), voRefFlags::kActiveRef); // coordinate
    mgr->ReadKeyNotifyMe(stream, interfaceRef(), voRefFlags::kActiveRef); // audio

    // Every key reference takes at least its presence byte.
    auto countFits = [&](uint32_t count, const char* what) {
        if (crCheckedReader(stream).Fits(count, 1))
            return true;
        voStatusLog::RefuseRecord(ClassName(), ST::format("{} count {} exceeds the {} bytes left",
                                                          what, count, stream->GetSizeLeft()));
        return false;
    };

    // A refused count ends the reading here, and the modifiers and the scene node that follow are
    // not read.
    const uint32_t numGenerics = stream->ReadLE32();
    if (!countFits(numGenerics, "generic interface"))
        return;
    // Emptied first, as the generics are appended one by one when their messages arrive.
    fGenerics.clear();
    for (uint32_t i = 0; i < numGenerics; ++i)
        mgr->ReadKeyNotifyMe(stream, interfaceRef(), voRefFlags::kActiveRef);

    const uint32_t numModifiers = stream->ReadLE32();
    if (!countFits(numModifiers, "modifier"))
        return;
    // Positions from the current end on are reserved (null) so that the
    // modifiers keep the record's order whatever order they load in.
    const size_t first = fModifiers.size();
    // With an empty list and 200 modifiers this gives 128: positions 0 to 127 are reserved, and
    // the other 72 are sent with -1 and appended.
    const size_t reserveEnd = std::min<size_t>(first + numModifiers, kMaxReservedPosition + 1);
    // The test matters when the list is already longer than 128. With 130 entries and 5 more to
    // come, reserveEnd is 128, and an unguarded resize would cut off two modifiers.
    if (reserveEnd > fModifiers.size())
        fModifiers.resize(reserveEnd, nullptr);
    for (uint32_t i = 0; i < numModifiers; ++i) {
        // Counted from the old end of the list, so modifiers that were there before are not
        // overwritten: with 2 present, the record's first one goes to position 2.
        const size_t position = first + i;
        const int8_t which =
            position <= kMaxReservedPosition ? static_cast<int8_t>(position) : int8_t(-1);
        mgr->ReadKeyNotifyMe(
            stream, new voObjRefMsg(GetKey(), voRefMsg::kOnCreate, which, voObjRefMsg::kModifier),
            voRefFlags::kActiveRef);
    }

    // Just the key is taken over. Unlike SetSceneNode, this sends no request to the node.
    fSceneNode = mgr->ReadKey(stream);
}

void voSceneObject::Write(crStream* stream, crResMgr* mgr) {
    // A modifier without a key cannot be found again by whoever reads the
    // record: it is dropped here, last first.
    for (size_t i = fModifiers.size(); i-- > 0;) {
        // Walking from the back means an erase moves only entries that were already looked at.
        // Note that writing can thus change the object itself.
        voModifier* mod = fModifiers[i];
        if (mod && !mod->GetKey()) {
            mod->RemoveTarget(this);
            // RemoveTarget may already have taken the modifier off the list, so the slot is
            // checked again before erasing.
            if (i < fModifiers.size() && fModifiers[i] == mod)
                fModifiers.erase(fModifiers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    voSynchedObject::Write(stream, mgr);

    // The order of these four keys and of everything after them must stay the same as in Read.
    mgr->WriteKey(stream, fDrawInterface);
    mgr->WriteKey(stream, fSimulationInterface);
    mgr->WriteKey(stream, fCoordinateInterface);
    mgr->WriteKey(stream, fAudioInterface);

    stream->WriteLE32(static_cast<uint32_t>(fGenerics.size()));
    for (voObjInterface* generic : fGenerics)
        mgr->WriteKey(stream, generic);

    // Null slots are counted and written too, so the number of keys that follow matches the count.
    // Skipping them would make the reader take the scene node's key for a modifier.
    stream->WriteLE32(static_cast<uint32_t>(fModifiers.size()));
    for (voModifier* mod : fModifiers)
        mgr->WriteKey(stream, mod);

    mgr->WriteKey(stream, fSceneNode);
}
