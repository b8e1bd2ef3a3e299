#include "vnKeyedObject/crKeyedObject.h"

#include "crResMgr.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voSelfDestructMsg.h"
#include "voDispatchBase.h"

#include <utility>

namespace {

voKeyImp* IImp(const voKey& key) {
    return static_cast<voKeyImp*>(key.GetKeyData());
}

} // namespace

crKeyedObject::~crKeyedObject() {
    // Let go of by its key while still held elsewhere, the object kept what
    // its references named alive until now; the subclasses' destructors are
    // done with it.
    if (fpKey)
        IImp(fpKey)->ReleaseKeptRefs(this);
    if (fKeptRefsKey) {
        IImp(fKeptRefsKey)->ReleaseKeptRefs(this);
        fKeptRefsKey = nullptr;
    }
    // A key that let go of this object may hold a newer one by now (its page
    // read again): that object, and what is registered under the key for
    // it, are not this object's to end.
    crKeyedObject* held = fpKey ? fpKey->ObjectIsLoaded() : nullptr;
    if (held && held != this)
        return;
    // While the key points at this object it holds one of its references,
    // which UnRegister below gives back. The count may already be 0 (the
    // last UnRef is what runs this destructor), so two references are
    // taken: the key's release then never brings the count to 0 a second
    // time.
    if (held) {
        Ref();
        Ref();
        // Nothing can keep this object alive any more: the destroy notices
        // its key sends now must not name it, or a notice queued for later
        // would reach freed memory.
        IImp(fpKey)->SetObjectDying();
    }
    UnRegister();
}

ST::string crKeyedObject::GetKeyName() const {
    return fpKey ? fpKey->GetName() : ST::string("(unknown)");
}

void crKeyedObject::SetKey(voKey key) {
    if (!fpKey) {
        fpKey = std::move(key);
        if (fpKey)
            IImp(fpKey)->SetObjectPtr(this);
        return;
    }
    // Detaching from the old key releases the reference that key held, which
    // may be this object's last: hold one until this method is done with the
    // object.
    Ref();
    // Leaving the key also ends what was registered with the dispatcher under
    // it; once fpKey changes, the destructor can no longer find those.
    if (key != fpKey) {
        UnRegister();
        // Held here too, this object outlives the key's hold: the key it
        // leaves keeps its references until it goes.
        if (IImp(fpKey)->GetKeptFor() == this) {
            if (fKeptRefsKey)
                IImp(fKeptRefsKey)->ReleaseKeptRefs(this);
            fKeptRefsKey = fpKey;
        }
    } else {
        // Coming back to the same key, its record is read again and asks
        // for its references anew. A key that pointed here gives back its
        // reference as it lets go; pointing here again it holds one anew,
        // or its next release would free an object that others still hold.
        const bool keyHeldThis = fpKey->ObjectIsLoaded() == this;
        IImp(fpKey)->SetObjectPtr(nullptr);
        IImp(fpKey)->ReleaseKeptRefs(this);
        if (keyHeldThis)
            Ref();
    }
    fpKey = std::move(key);
    if (fpKey)
        IImp(fpKey)->SetObjectPtr(this);
    UnRef(); // may delete this object
}

void crKeyedObject::Read(crStream* stream, crResMgr* mgr) {
    SetKey(mgr->ReadKey(stream));
}

void crKeyedObject::Write(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fpKey);
}

bool crKeyedObject::MsgReceive(voMessage* msg) {
    if (voSelfDestructMsg::ConvertNoRef(msg)) {
        // The reference dropped is the one the key holds. While the key still
        // points here it gives it up itself, forgetting this object: other
        // holders (a reference notice still queued) may keep the object
        // alive a little longer, and the key must not drop its reference a
        // second time when it is unloaded later.
        if (fpKey && fpKey->ObjectIsLoaded() == this)
            IImp(fpKey)->UnRegister(); // may delete this object
        else
            UnRef(); // may delete this object
        return true;
    }
    return false;
}

voKey crKeyedObject::RegisterAs(voFixedKeyId fixedKey) {
    voUoid uoid(fixedKey);
    crResMgr* mgr = crgResMgr::ResMgr();
    voKey key = mgr->FindKey(uoid);
    if (key) {
        // Registering again under the key we already have must not detach
        // (and so release) this object.
        if (key != fpKey || key->ObjectIsLoaded() != this)
            SetKey(key);
    } else {
        key = mgr->NewKey(uoid, this);
        if (key) {
            IImp(key)->SetObjectID(0);
            if (fpKey != key)
                SetKey(key);
        }
    }
    return key;
}

void crKeyedObject::UnRegisterAs(voFixedKeyId fixedKey) {
    (void)fixedKey; // the object's own key is the one dropped
    if (fpKey)
        IImp(fpKey)->UnRegister();
}

void crKeyedObject::UnRegister() {
    if (voDispatchBase* dispatch = crgResMgr::Dispatch())
        dispatch->UnRegisterAll(fpKey);
    if (fpKey)
        IImp(fpKey)->SetObjectPtr(nullptr);
}
