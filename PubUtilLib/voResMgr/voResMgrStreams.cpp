// voResManager: the stream forms every record uses (key references and
// nested creatables) and the reference requests made through them.
#include "voResMgr/voResManager.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voRefMsg.h"
#include "vnTimer/crTimer.h"
#include "voResMgr/voResManagerDetail.h"
#include "voStatusLog/voStatusLog.h"

#include <cstdint>

using voResManagerDetail::IImp;

namespace {

// Records being read on this thread, the outermost counting 1.
thread_local int tReadDepth = 0;

// Drops a creatable record whose reading failed. Inside another record the
// failure goes on to that one (an exception by throwing it again, a key
// reference that could not be read through the stream's state), which drops
// its whole record; the outermost record writes the one refusal line, unless
// a reader inside, led on by a key reference that could not be read, has
// already refused something after it (reported): that line stands for it.
voCreatable* IDropRecord(voCreatable* cre, const voResManagerDetail::IRecordDepth& depth,
                         const char* reason, bool reported = false) {
    const char* name = cre->ClassName(); // a static name, valid after the release
    cre->UnRef();
    if (depth.Outermost() && !reported)
        voStatusLog::RefuseRecord(name, reason);
    return nullptr;
}

// A creatable record: the class index, then the object's own record, read
// with its Read or, in the versioned form, its ReadVersion.
voCreatable* IReadCreatableRecord(crStream* stream, crResMgr* mgr, bool versioned) {
    crCheckedReader reader(stream);
    uint16_t classIndex = kNullCreatableIndex;
    if (!reader.LE16(&classIndex))
        return nullptr;
    voCreatable* cre = voFactory::Create(classIndex);
    if (!cre)
        return nullptr;
    // Readers refuse what they find malformed, but a stream that ends inside
    // a plain read still throws, and a key reference that cannot be read
    // leaves the stream failed. Either way the half-read object is released
    // (the caller never got it).
    const voResManagerDetail::IRecordDepth depth(false);
    const uint32_t refusalsBefore = voStatusLog::RefusalsOnThisThread();
    const auto dropUnreadable = [&] {
        return IDropRecord(cre, depth, voResManagerDetail::kUnreadableKey,
                           voStatusLog::RefusalsOnThisThread() != refusalsBefore);
    };
    // A keyed record read here is a fresh object; when the key it starts with
    // already holds another object (the one whose record this one is nested
    // in, say), taking the key over would drop that object without giving
    // back the reference the key holds on it, so it could never go. Such a
    // record is refused like one that ends inside a value: the enclosing
    // record is dropped as well, since its bytes after this one are lost.
    if (crKeyedObject::ConvertNoRef(cre)) {
        const uint32_t start = stream->GetPosition();
        const voKey named = mgr->ReadKey(stream);
        if (stream->ReadFailed())
            return dropUnreadable();
        stream->SetPosition(start);
        if (named && named->ObjectIsLoaded()) {
            voStatusLog::RefuseRecord(
                cre->ClassName(),
                ST::format("its key {} already holds another object", named->GetName()));
            cre->UnRef();
            if (!depth.Outermost())
                throw "a nested record names a key that holds another object";
            return nullptr;
        }
    }
    try {
        if (versioned)
            cre->ReadVersion(stream, mgr);
        else
            cre->Read(stream, mgr);
    } catch (...) {
        if (!depth.Outermost()) {
            cre->UnRef();
            throw;
        }
        // Reading on past a key that could not be read may be what ran out.
        if (stream->ReadFailed())
            return dropUnreadable();
        return IDropRecord(cre, depth, "the record ends inside a value");
    }
    if (stream->ReadFailed())
        return dropUnreadable();
    return cre;
}

} // namespace

voResManagerDetail::IRecordDepth::IRecordDepth(bool startsCount) : fSaved(tReadDepth) {
    tReadDepth = startsCount ? 1 : tReadDepth + 1;
}

voResManagerDetail::IRecordDepth::~IRecordDepth() {
    tReadDepth = fSaved;
}

bool voResManagerDetail::IRecordDepth::Outermost() const {
    return tReadDepth == 1;
}

// ===========================================================================
// Key references and creatables on streams

void voResManager::WriteKey(crStream* stream, crKeyedObject* obj) {
    WriteKey(stream, obj ? obj->GetKey() : voKey());
}

void voResManager::WriteKey(crStream* stream, const voKey& key) {
    stream->WriteByte(key ? 1 : 0);
    if (key)
        key->GetUoid().Write(stream);
}

voKey voResManager::ReadKey(crStream* stream) {
    // A reference that cannot be read reads as no key here and leaves the
    // stream failed: the record holding it is refused by whoever reads it.
    voUoid uoid;
    if (uoid.ReadReference(stream) != voUoid::kRefSet)
        return voKey();

    if (fCurCloneID != 0)
        return ReRegister(ST::string(), uoid);

    voKey key = FindKey(uoid);
    // A clone of a known original is made in the original's clone list and
    // goes with its last handle. A clone whose original this process does
    // not know reads as no key: a key record made for it would stay in its
    // page for good, one for every name a message from the network makes up.
    if (!key && uoid.IsClone() && FindOriginalKey(uoid)) {
        fCurCloneID = uoid.GetCloneID();
        fCurClonePlayerID = uoid.GetClonePlayerID();
        key = ReRegister(ST::string(), uoid);
        fCurCloneID = 0;
        fCurClonePlayerID = 0;
    }
    return key;
}

void voResManager::WriteCreatable(crStream* stream, voCreatable* cre) {
    stream->WriteLE16(cre ? cre->ClassIndex() : kNullCreatableIndex);
    if (cre)
        cre->Write(stream, this);
}

void voResManager::WriteCreatableVersion(crStream* stream, voCreatable* cre) {
    stream->WriteLE16(cre ? cre->ClassIndex() : kNullCreatableIndex);
    if (cre)
        cre->WriteVersion(stream, this);
}

voCreatable* voResManager::ReadCreatable(crStream* stream) {
    return IReadCreatableRecord(stream, this, false);
}

voCreatable* voResManager::ReadCreatableVersion(crStream* stream) {
    return IReadCreatableRecord(stream, this, true);
}

// ===========================================================================
// Reference requests

bool voResManager::AddViaNotify(const voKey& sentKey, voRefMsg* msg, voRefFlags::Type flags) {
    if (!sentKey) {
        if (msg)
            msg->UnRef();
        return false;
    }
    if (!msg)
        return false;
    IImp(sentKey)->SetupNotify(msg, flags);
    if (flags == voRefFlags::kActiveRef && !sentKey->ObjectIsLoaded())
        Load(sentKey);
    return true;
}

bool voResManager::AddViaNotify(voRefMsg* msg, voRefFlags::Type flags) {
    if (!msg)
        return false;
    const voKey key = msg->GetRef() ? msg->GetRef()->GetKey() : voKey();
    return AddViaNotify(key, msg, flags);
}

voKey voResManager::ReadKeyNotifyMe(crStream* stream, voRefMsg* retMsg, voRefFlags::Type flags) {
    voKey key = ReadKey(stream);
    if (!key || !key->GetUoid().GetLoadMask().MatchesCurrent()) {
        if (retMsg)
            retMsg->UnRef();
        return voKey();
    }
    if (!retMsg)
        return key;
    IImp(key)->SetupNotify(retMsg, flags);
    // Loaded for passive requests too: the record asked for this object.
    if (!key->ObjectIsLoaded())
        Load(key);
    return key;
}

bool voResManager::SendRef(const voKey& key, voRefMsg* refMsg, voRefFlags::Type flags) {
    if (!key) {
        if (refMsg)
            refMsg->UnRef();
        return false;
    }
    if (!refMsg)
        return false;
    voKeyImp* imp = IImp(key);
    imp->ISetupNotify(refMsg, flags);
    // The key keeps its own reference; this one holds the message while the
    // receivers run (one of them may drop the request).
    if (flags == voRefFlags::kActiveRef)
        imp->VerifyLoaded();
    crKeyedObject* obj = imp->ObjectIsLoaded();
    if (!obj) {
        refMsg->UnRef();
        return false;
    }
    refMsg->SetRef(obj);
    refMsg->SetTimeStamp(crTimer::GetSysSeconds());
    for (size_t i = 0; i < refMsg->GetNumReceivers(); ++i) {
        const voKey receiver = refMsg->GetReceiver(i);
        if (crKeyedObject* target = receiver ? receiver->ObjectIsLoaded() : nullptr)
            target->MsgReceive(refMsg);
    }
    refMsg->UnRef();
    return true;
}

bool voResManager::SendRef(crKeyedObject* ko, voRefMsg* refMsg, voRefFlags::Type flags) {
    return SendRef(ko ? ko->GetKey() : voKey(), refMsg, flags);
}
