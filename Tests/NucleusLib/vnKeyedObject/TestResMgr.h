// A resource manager for tests of keys, keyed objects and messages.
//
// It keeps key records in memory instead of pages, reads an object by
// calling a maker function registered on its key, counts the first-handle /
// last-handle reports of every record, deletes a clone's record when it loses
// its last handle, and owns a real dispatcher. Key references and creatables
// use the record forms every resource manager keeps. The fixture
// TestResMgrFixture installs one as the process-wide manager for each test and
// tears it down afterwards (objects detached, records deleted).
//
// Also: TestObject, a keyed object that records the messages it receives.
#pragma once

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voMessage.h"
#include "vnMessage/voRefMsg.h"
#include "vnTimer/crTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace keytest {

inline voKeyImp* Imp(const voKey& key) {
    return static_cast<voKeyImp*>(key.GetKeyData());
}

// A keyed object that notes what it receives. Reference messages are noted
// with their context and referenced object at delivery time.
class TestObject : public crKeyedObject {
public:
    struct Received {
        uint16_t fClass;
        uint8_t fContext;    // reference messages only
        crKeyedObject* fRef; // reference messages only
        voKey fSender;
        voMessage* fMsg; // identity only; may be gone later
    };

    TestObject() { ++gLive; }
    ~TestObject() override { --gLive; }

    bool MsgReceive(voMessage* msg) override {
        Received r{msg->ClassIndex(), 0, nullptr, msg->GetSender(), msg};
        if (const voRefMsg* ref = voRefMsg::ConvertNoRef(msg)) {
            r.fContext = ref->GetContext();
            r.fRef = ref->GetRef();
        }
        fReceived.push_back(r);
        if (fOnReceive)
            fOnReceive(msg);
        // May delete this object (self-destruct): nothing after it.
        return crKeyedObject::MsgReceive(msg);
    }

    size_t Count(uint16_t classIndex) const {
        return static_cast<size_t>(
            std::count_if(fReceived.begin(), fReceived.end(),
                          [&](const Received& r) { return r.fClass == classIndex; }));
    }

    std::vector<Received> fReceived;
    std::function<void(voMessage*)> fOnReceive;

    inline static int gLive = 0; // TestObjects alive in the process
};

class TestResMgr : public crResMgr {
public:
    TestResMgr() : fDispatch(new voDispatch, crStealRef) {}

    // ---- Test set-up ----

    // A new record on page 33 with the next object id, and a handle on it.
    voKey AddKey(const ST::string& name, uint16_t classType = crKeyedObjectIDX,
                 const voLocation& loc = voLocation(voLocation::kNormalLocStartIdx)) {
        voUoid uoid(loc, classType, name);
        uoid.SetObjectID(static_cast<uint32_t>(fRecords.size() + 1));
        return IAdd(uoid);
    }

    // How ReadObject makes the object of a key; without a maker it fails.
    void SetMaker(const voKey& key, std::function<crKeyedObject*()> maker) {
        fMakers[Imp(key)] = std::move(maker);
    }

    // A loaded TestObject on a new key; the key holds the object's reference.
    TestObject* AddLoaded(const ST::string& name, voKey* keyOut = nullptr) {
        voKey key = AddKey(name);
        auto* obj = new TestObject; // its one reference goes to the key
        obj->SetKey(key);
        if (keyOut)
            *keyOut = key;
        return obj;
    }

    int Reffed(const voKeyData* rec) const { return ICount(fReffed, rec); }
    int Unreffed(const voKeyData* rec) const { return ICount(fUnreffed, rec); }
    int ReadCalls() const { return fReadCalls; }
    size_t NumLiveClones() const { return fClones.size(); }
    voDispatch* GetDispatch() const { return fDispatch.Get(); }
    uint32_t fLocalPlayerID = 7;

    // ---- crResMgr ----

    bool Load(const voKey& objKey) override { return objKey && objKey->VerifyLoaded() != nullptr; }
    bool Unload(const voKey& objKey) override {
        (void)objKey;
        return false;
    }

    voKey CloneKey(const voKey& objKey) override {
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

    voKey FindKey(const voUoid& uoid) override {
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

    bool AddViaNotify(const voKey& sentKey, voRefMsg* msg, voRefFlags::Type flags) override {
        if (!sentKey) {
            msg->UnRef();
            return false;
        }
        voKeyImp* imp = Imp(sentKey);
        imp->SetupNotify(msg, flags);
        if (flags == voRefFlags::kActiveRef && !imp->ObjectIsLoaded())
            imp->VerifyLoaded();
        return true;
    }
    bool AddViaNotify(voRefMsg* msg, voRefFlags::Type flags) override {
        return AddViaNotify(msg->GetRef() ? msg->GetRef()->GetKey() : voKey(), msg, flags);
    }

    bool SendRef(const voKey& key, voRefMsg* refMsg, voRefFlags::Type flags) override {
        if (!key) {
            refMsg->UnRef();
            return false;
        }
        voKeyImp* imp = Imp(key);
        imp->ISetupNotify(refMsg, flags);
        refMsg->UnRef(); // the key keeps its own reference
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
    bool SendRef(crKeyedObject* ko, voRefMsg* refMsg, voRefFlags::Type flags) override {
        return SendRef(ko ? ko->GetKey() : voKey(), refMsg, flags);
    }

    voKey ReadKeyNotifyMe(crStream* stream, voRefMsg* retMsg, voRefFlags::Type flags) override {
        voKey key = ReadKey(stream);
        if (key && key->GetUoid().GetLoadMask().MatchesCurrent())
            AddViaNotify(key, retMsg, flags);
        else
            retMsg->UnRef();
        return key;
    }

    voKey ReadKey(crStream* stream) override {
        if (stream->GetSizeLeft() < 1 || stream->ReadByte() == 0)
            return voKey();
        voUoid uoid;
        if (!uoid.Read(stream))
            return voKey();
        return FindKey(uoid);
    }
    void WriteKey(crStream* stream, crKeyedObject* obj) override {
        WriteKey(stream, obj ? obj->GetKey() : voKey());
    }
    void WriteKey(crStream* stream, const voKey& key) override {
        stream->WriteByte(key ? 1 : 0);
        if (key)
            key->GetUoid().Write(stream);
    }

    voCreatable* ReadCreatable(crStream* stream) override {
        voCreatable* cre = voFactory::Create(stream->ReadLE16());
        if (cre)
            cre->Read(stream, this);
        return cre;
    }
    void WriteCreatable(crStream* stream, voCreatable* cre) override {
        stream->WriteLE16(cre ? cre->ClassIndex() : kNullCreatableIndex);
        if (cre)
            cre->Write(stream, this);
    }
    voCreatable* ReadCreatableVersion(crStream* stream) override {
        voCreatable* cre = voFactory::Create(stream->ReadLE16());
        if (cre)
            cre->ReadVersion(stream, this);
        return cre;
    }
    void WriteCreatableVersion(crStream* stream, voCreatable* cre) override {
        stream->WriteLE16(cre ? cre->ClassIndex() : kNullCreatableIndex);
        if (cre)
            cre->WriteVersion(stream, this);
    }

    voKey NewKey(const ST::string& name, crKeyedObject* object, const voLocation& loc,
                 const voLoadMask& mask) override {
        voUoid uoid(loc, object ? object->ClassIndex() : 0, name, mask);
        return NewKey(uoid, object);
    }
    voKey NewKey(voUoid& newUoid, crKeyedObject* object) override {
        voKey key = IAdd(newUoid);
        if (object)
            object->SetKey(key);
        return key;
    }

    voDispatchBase* Dispatch() override { return fDispatch.Get(); }

    voKey ReRegister(const ST::string& name, const voUoid& uoid) override {
        (void)name;
        return FindKey(uoid);
    }

    bool ReadObject(voKeyImp* key) override {
        ++fReadCalls;
        auto it = fMakers.find(key);
        if (it == fMakers.end())
            return false;
        crKeyedObject* obj = it->second();
        if (!obj)
            return false;
        obj->SetKey(voKey(key));
        key->NotifyCreated();
        return true;
    }

protected:
    void IKeyReffed(voKeyImp* key) override { ++fReffed[key]; }
    void IKeyUnreffed(voKeyImp* key) override {
        ++fUnreffed[key];
        if (fShuttingDown || !key->GetUoid().IsClone())
            return;
        auto it = std::find(fClones.begin(), fClones.end(), key);
        if (it != fClones.end()) {
            fClones.erase(it);
            delete key;
        }
    }

    bool IReset() override { return true; }
    bool IInit() override { return true; }
    void IShutdown() override {
        fDispatch->BeginShutdown();
        for (const auto& rec : fRecords)
            rec->UnRegister();
        for (voKeyImp* clone : std::vector<voKeyImp*>(fClones))
            clone->UnRegister();
        fDispatch->BeginShutdown();
        fShuttingDown = true;
        for (voKeyImp* clone : fClones)
            delete clone;
        fClones.clear();
        fRecords.clear();
    }

private:
    voKey IAdd(const voUoid& uoid) {
        fRecords.push_back(std::make_unique<voKeyImp>(uoid));
        return voKey(fRecords.back().get());
    }
    static int ICount(const std::map<const voKeyData*, int>& counts, const voKeyData* rec) {
        auto it = counts.find(rec);
        return it == counts.end() ? 0 : it->second;
    }

    crRef<voDispatch> fDispatch;
    std::vector<std::unique_ptr<voKeyImp>> fRecords; // page records, kept until shutdown
    std::vector<voKeyImp*> fClones;                  // live clone records
    std::map<voKeyImp*, std::function<crKeyedObject*()>> fMakers;
    std::map<const voKeyData*, int> fReffed;
    std::map<const voKeyData*, int> fUnreffed;
    int fReadCalls = 0;
    int fCloneCounter = 0;
    bool fShuttingDown = false;
};

// Installs a fresh TestResMgr as the process's manager for each test.
class TestResMgrFixture : public testing::Test {
protected:
    void SetUp() override {
        fLiveAtStart = TestObject::gLive;
        fMgr = new TestResMgr;
        crgResMgr::Init(fMgr);
        fMgr->UnRef(); // crgResMgr holds it now
    }
    void TearDown() override {
        crgResMgr::Shutdown();
        fMgr = nullptr;
        EXPECT_EQ(TestObject::gLive, fLiveAtStart) << "test objects leaked or deleted twice";
    }

    TestResMgr* fMgr = nullptr;
    int fLiveAtStart = 0;
};

} // namespace keytest
