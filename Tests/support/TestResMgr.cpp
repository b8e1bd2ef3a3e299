#include "support/TestResMgr.h"

#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voRefMsg.h"
#include "vnTimer/crTimer.h"

#include <algorithm>

namespace test {

TestResMgr::TestResMgr(voDispatch* dispatch)
    : fDispatch(dispatch ? dispatch : new voDispatch, crStealRef) {}

TestResMgr::~TestResMgr() {
    // A manager swapped out without a shutdown still owns its clone records.
    fTearingDown = true;
    IDeleteClones();
}

// ---- Keys ----

voKey TestResMgr::AddKey(const ST::string& name, uint16_t classIdx, const voLocation& loc) {
    voUoid uoid(loc, classIdx, name);
    uoid.SetObjectID(static_cast<uint32_t>(fRecords.size() + 1));
    return AddKey(uoid);
}

voKey TestResMgr::AddKey(const voUoid& uoid) {
    fRecords.push_back(std::make_unique<voKeyImp>(uoid));
    return voKey(fRecords.back().get());
}

voKey TestResMgr::MakeKey(const ST::string& name, crKeyedObject* object) {
    voUoid uoid(kTestLoc, object ? object->ClassIndex() : 0, name);
    return NewKey(uoid, object);
}

voKey TestResMgr::NewKey(const ST::string& name, crKeyedObject* object, const voLocation& loc,
                         const voLoadMask& mask) {
    voUoid uoid(loc, object ? object->ClassIndex() : 0, name, mask);
    return NewKey(uoid, object);
}

voKey TestResMgr::NewKey(voUoid& newUoid, crKeyedObject* object) {
    voKey key = AddKey(newUoid);
    if (object)
        object->SetKey(key);
    return key;
}

voKey TestResMgr::CloneKey(const voKey& objKey) {
    if (!objKey)
        return voKey();
    voUoid uoid = objKey->GetUoid();
    uoid.SetClone(fLocalPlayerID, static_cast<uint16_t>(++fCloneCounter));
    auto* clone = new voKeyImp(uoid); // deleted when its last handle goes
    fClones.push_back(clone);
    clone->SetCloneOwner(objKey);
    Imp(objKey)->AddClone(clone);
    return voKey(clone);
}

voKey TestResMgr::FindKey(const voUoid& uoid) {
    voUoid plain = uoid;
    plain.SetClone(0, 0);
    for (const auto& rec : fRecords) {
        if (rec->GetUoid() == plain) {
            if (uoid.IsClone())
                return rec->GetClone(uoid.GetClonePlayerID(), uoid.GetCloneID());
            return voKey(rec.get());
        }
    }
    return voKey();
}

void TestResMgr::IKeyUnreffed(voKeyImp* key) {
    ++fUnreffed[key];
    if (fTearingDown || !key->GetUoid().IsClone())
        return;
    auto it = std::find(fClones.begin(), fClones.end(), key);
    if (it != fClones.end()) {
        fClones.erase(it);
        delete key;
    }
}

int TestResMgr::ICount(const std::map<const voKeyData*, int>& counts, const voKeyData* rec) {
    auto it = counts.find(rec);
    return it == counts.end() ? 0 : it->second;
}

// ---- Loading ----

void TestResMgr::SetMaker(const voKey& key, Maker maker) {
    fPage[Imp(key)] = {std::move(maker), false, {}};
}

TestResMgr::Maker TestResMgr::FactoryMaker(uint16_t classIdx) {
    return [classIdx] { return crKeyedObject::ConvertNoRef(voFactory::Create(classIdx)); };
}

void TestResMgr::SetRecord(const voKey& key, std::vector<uint8_t> bytes, Maker maker) {
    fPage[Imp(key)] = {std::move(maker), true, std::move(bytes)};
}

void TestResMgr::Load(const voKey& key, crKeyedObject* object) {
    object->SetKey(key);
    Imp(key)->NotifyCreated();
}

bool TestResMgr::Load(const voKey& objKey) {
    return objKey && objKey->VerifyLoaded() != nullptr;
}

bool TestResMgr::ReadObject(voKeyImp* key) {
    ++fReadCalls;
    auto it = fPage.find(key);
    if (it == fPage.end())
        return false;
    crKeyedObject* obj = it->second.fMaker();
    if (!obj)
        return false;
    if (!it->second.fHasRecord) {
        Load(voKey(key), obj);
        return true;
    }
    // The object reads its record, which names its key, as a page load does.
    crRAMStream stream;
    const std::vector<uint8_t>& bytes = it->second.fRecord;
    stream.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    stream.Rewind();
    obj->Read(&stream, this);
    if (obj->GetKey() != voKey(key)) {
        obj->UnRef();
        return false;
    }
    key->NotifyCreated();
    return true;
}

void TestResMgr::UnloadAll() {
    for (size_t i = fRecords.size(); i-- > 0;)
        fRecords[i]->UnRegister();
    // Unloading one clone may delete another's record: check each is still there.
    for (voKeyImp* clone : std::vector<voKeyImp*>(fClones)) {
        if (std::find(fClones.begin(), fClones.end(), clone) != fClones.end())
            clone->UnRegister();
    }
}

void TestResMgr::TearDown() {
    fDispatch->BeginShutdown();
    UnloadAll();
    fDispatch->BeginShutdown(); // what the objects sent as they went
    fTearingDown = true;
    IDeleteClones();
    fPage.clear();
    fRecords.clear();
}

void TestResMgr::IDeleteClones() {
    std::vector<voKeyImp*> clones;
    clones.swap(fClones);
    for (voKeyImp* clone : clones)
        delete clone;
}

// ---- Reference requests ----

bool TestResMgr::AddViaNotify(const voKey& sentKey, voRefMsg* msg, voRefFlags::Type flags) {
    if (!sentKey) {
        msg->UnRef();
        return false;
    }
    voKeyImp* imp = Imp(sentKey);
    imp->SetupNotify(msg, flags);
    if (fLoadOnRequest && flags == voRefFlags::kActiveRef && !imp->ObjectIsLoaded())
        imp->VerifyLoaded();
    return true;
}

bool TestResMgr::AddViaNotify(voRefMsg* msg, voRefFlags::Type flags) {
    return AddViaNotify(msg->GetRef() ? msg->GetRef()->GetKey() : voKey(), msg, flags);
}

bool TestResMgr::SendRef(const voKey& key, voRefMsg* refMsg, voRefFlags::Type flags) {
    if (!key) {
        refMsg->UnRef();
        return false;
    }
    voKeyImp* imp = Imp(key);
    // The key keeps its own reference when it records the request (a request
    // it already holds is not recorded); this one lasts the delivery.
    const crRef<voRefMsg> held(refMsg, crStealRef);
    imp->ISetupNotify(refMsg, flags);
    if (flags == voRefFlags::kActiveRef)
        imp->VerifyLoaded();
    crKeyedObject* obj = imp->ObjectIsLoaded();
    if (!obj)
        return false;
    refMsg->SetRef(obj);
    refMsg->SetTimeStamp(crTimer::GetSysSeconds());
    for (size_t i = 0; i < refMsg->GetNumReceivers(); ++i) {
        const voKey& rcv = refMsg->GetReceiver(i);
        if (voReceiver* r = voReceiver::ConvertNoRef(rcv ? rcv->ObjectIsLoaded() : nullptr))
            r->MsgReceive(refMsg);
    }
    return true;
}

bool TestResMgr::SendRef(crKeyedObject* ko, voRefMsg* refMsg, voRefFlags::Type flags) {
    return SendRef(ko ? ko->GetKey() : voKey(), refMsg, flags);
}

// ---- Key references ----

voKey TestResMgr::ReadKeyNotifyMe(crStream* stream, voRefMsg* retMsg, voRefFlags::Type flags) {
    voKey key = ReadKey(stream);
    if (key && key->GetUoid().GetLoadMask().MatchesCurrent())
        AddViaNotify(key, retMsg, flags);
    else
        retMsg->UnRef();
    return key;
}

voKey TestResMgr::ReadKey(crStream* stream) {
    // As the engine's manager: a reference that cannot be read (cut short,
    // a name that is not UTF-8) is no key, not an exception, and leaves the
    // stream failed.
    voUoid uoid;
    if (uoid.ReadReference(stream) != voUoid::kRefSet)
        return voKey();
    return FindKey(uoid);
}

void TestResMgr::WriteKey(crStream* stream, crKeyedObject* obj) {
    WriteKey(stream, obj ? obj->GetKey() : voKey());
}

void TestResMgr::WriteKey(crStream* stream, const voKey& key) {
    stream->WriteByte(key ? 1 : 0);
    if (key)
        key->GetUoid().Write(stream);
}

// ---- Nested creatables ----

voCreatable* TestResMgr::ReadCreatable(crStream* stream) {
    voCreatable* cre = voFactory::Create(stream->ReadLE16());
    if (!cre)
        return nullptr;
    // As the engine's manager: a nested record that throws is released
    // before the exception goes on to the outer reader.
    try {
        cre->Read(stream, this);
    } catch (...) {
        cre->UnRef();
        throw;
    }
    // A key reference in it that could not be read drops it too; the
    // stream stays failed for the outer reader.
    if (stream->ReadFailed()) {
        cre->UnRef();
        return nullptr;
    }
    return cre;
}

void TestResMgr::WriteCreatable(crStream* stream, voCreatable* cre) {
    stream->WriteLE16(cre ? cre->ClassIndex() : kNullCreatableIndex);
    if (cre)
        cre->Write(stream, this);
}

voCreatable* TestResMgr::ReadCreatableVersion(crStream* stream) {
    voCreatable* cre = voFactory::Create(stream->ReadLE16());
    if (!cre)
        return nullptr;
    // As the engine's manager: a nested record that throws is released
    // before the exception goes on to the outer reader.
    try {
        cre->ReadVersion(stream, this);
    } catch (...) {
        cre->UnRef();
        throw;
    }
    // A key reference in it that could not be read drops it too; the
    // stream stays failed for the outer reader.
    if (stream->ReadFailed()) {
        cre->UnRef();
        return nullptr;
    }
    return cre;
}

void TestResMgr::WriteCreatableVersion(crStream* stream, voCreatable* cre) {
    stream->WriteLE16(cre ? cre->ClassIndex() : kNullCreatableIndex);
    if (cre)
        cre->WriteVersion(stream, this);
}

// ---- TestResMgrScope ----

TestResMgrScope::TestResMgrScope() : fMgr(new TestResMgr, crStealRef) {
    crgResMgr::Init(fMgr.Get());
}

TestResMgrScope::~TestResMgrScope() {
    if (crgResMgr::ResMgr() == fMgr.Get())
        crgResMgr::Shutdown();
    else
        fMgr->TearDown();
}

} // namespace test
