// Test support for the message and dispatcher tests.
//
// TestResMgr stands in for the resource layer's manager, which these
// libraries sit below: it keeps key records in memory, writes and reads key
// references and nested creatables in the shared record forms, and owns a
// real voDispatch. Installing it (TestResMgrScope) is what the engine's
// start-up does before the first message is sent.
//
// TestReceiver is a keyed object that records every message it receives as
// "<receiver>:<label>" in one log that the test reads, and can run a hook
// inside its handler (to send from a handler, for instance).
#pragma once

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/vnMessageCreatable.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace msgtest {

// A plain message with a label, so that tests can tell messages apart. It
// has no class index of its own (it answers as voMessage) and counts how
// many of its kind are alive and how many have been released.
class TestMsg : public voMessage {
public:
    explicit TestMsg(std::string label) : fLabel(std::move(label)) { ++sAlive; }
    ~TestMsg() override {
        if (fOnRelease)
            fOnRelease();
        --sAlive;
        ++sReleased;
    }

    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }

    const std::string& Label() const { return fLabel; }
    // Runs in the destructor, on the thread that releases the last reference.
    void SetOnRelease(std::function<void()> hook) { fOnRelease = std::move(hook); }

    inline static std::atomic<int> sAlive{0};
    inline static std::atomic<int> sReleased{0};

private:
    std::string fLabel;
    std::function<void()> fOnRelease;
};

// The label a receiver records for a message.
inline std::string LabelOf(voMessage* msg) {
    if (auto* test = dynamic_cast<TestMsg*>(msg))
        return test->Label();
    return msg->ClassName();
}

// The log every TestReceiver writes to; guarded for the cross-thread tests.
class ReceiveLog {
public:
    void Add(std::string entry) {
        std::lock_guard lock(fMutex);
        fEntries.push_back(std::move(entry));
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(fMutex);
        std::vector<std::string> out;
        out.swap(fEntries);
        return out;
    }

private:
    std::mutex fMutex;
    std::vector<std::string> fEntries;
};

class TestReceiver : public crKeyedObject {
public:
    TestReceiver(std::string name, ReceiveLog& log) : fName(std::move(name)), fLog(log) {}

    bool MsgReceive(voMessage* msg) override {
        // Delivery never nests: a second receipt while one runs is a fault.
        if (++fDepth > 1)
            fLog.Add(fName + ":NESTED");
        fLog.Add(fName + ":" + LabelOf(msg));
        fFlagsSeen.push_back(msg->GetAllBCastFlags());
        if (fHook)
            fHook(msg);
        --fDepth;
        return true;
    }

    const std::string& Name() const { return fName; }
    void SetHook(std::function<void(voMessage*)> hook) { fHook = std::move(hook); }
    const std::vector<uint32_t>& FlagsSeen() const { return fFlagsSeen; }

private:
    std::string fName;
    ReceiveLog& fLog;
    std::function<void(voMessage*)> fHook;
    std::vector<uint32_t> fFlagsSeen; // broadcast flags of each message received
    int fDepth = 0;
};

// The resource manager double.
class TestResMgr : public crResMgr {
public:
    TestResMgr() : fDispatch(new voDispatch, crStealRef) {}

    // Keys of this manager, all in one in-memory page. The object (when
    // given) hands its first reference to the key.
    voKey MakeKey(const ST::string& name, crKeyedObject* object = nullptr) {
        voUoid uoid(voLocation(33, 0), object ? object->ClassIndex() : 0, name);
        return NewKey(uoid, object);
    }

    // Detaches every object (deleting those only the keys held), drops all
    // registrations and undelivered messages, and forgets the keys.
    void TearDown() {
        for (auto& key : fKeys)
            key->SetObjectPtr(nullptr);
        fDispatch->BeginShutdown();
        fKeys.clear();
    }

    // crResMgr
    bool Load(const voKey&) override { return false; }
    bool Unload(const voKey&) override { return false; }
    voKey CloneKey(const voKey&) override { return voKey(); }
    voKey FindKey(const voUoid& uoid) override {
        for (auto& key : fKeys) {
            if (key->GetUoid() == uoid)
                return voKey(key.get());
        }
        return voKey();
    }
    bool AddViaNotify(const voKey&, voRefMsg*, voRefFlags::Type) override { return false; }
    bool AddViaNotify(voRefMsg*, voRefFlags::Type) override { return false; }
    bool SendRef(const voKey&, voRefMsg*, voRefFlags::Type) override { return false; }
    bool SendRef(crKeyedObject*, voRefMsg*, voRefFlags::Type) override { return false; }
    voKey ReadKeyNotifyMe(crStream* stream, voRefMsg*, voRefFlags::Type) override {
        return ReadKey(stream);
    }
    voKey ReadKey(crStream* stream) override {
        if (!stream->ReadByte())
            return voKey();
        voUoid uoid;
        uoid.Read(stream);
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
        stream->WriteLE16(cre ? cre->ClassIndex() : 0x8000);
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
        stream->WriteLE16(cre ? cre->ClassIndex() : 0x8000);
        if (cre)
            cre->WriteVersion(stream, this);
    }
    voKey NewKey(const ST::string& name, crKeyedObject* object, const voLocation& loc,
                 const voLoadMask& mask) override {
        voUoid uoid(loc, object ? object->ClassIndex() : 0, name, mask);
        return NewKey(uoid, object);
    }
    voKey NewKey(voUoid& uoid, crKeyedObject* object) override {
        fKeys.push_back(std::make_unique<voKeyImp>(uoid));
        voKey key(fKeys.back().get());
        if (object)
            object->SetKey(key);
        return key;
    }
    voDispatchBase* Dispatch() override { return fDispatch.Get(); }
    voDispatch* GetDispatch() { return fDispatch.Get(); }
    voKey ReRegister(const ST::string&, const voUoid&) override { return voKey(); }
    bool ReadObject(voKeyImp*) override { return false; }

protected:
    void IKeyReffed(voKeyImp*) override {}
    void IKeyUnreffed(voKeyImp*) override {}
    bool IReset() override { return true; }
    bool IInit() override { return true; }
    void IShutdown() override {}

private:
    crRef<voDispatch> fDispatch;
    std::vector<std::unique_ptr<voKeyImp>> fKeys; // records live as long as the manager
};

// Installs a TestResMgr as the process's resource manager for its lifetime.
class TestResMgrScope {
public:
    TestResMgrScope() : fMgr(new TestResMgr, crStealRef) { crgResMgr::SetTheResMgr(fMgr.Get()); }
    ~TestResMgrScope() {
        fMgr->TearDown();
        crgResMgr::SetTheResMgr(nullptr);
    }
    TestResMgr& operator*() const { return *fMgr; }
    TestResMgr* operator->() const { return fMgr.Get(); }

private:
    crRef<TestResMgr> fMgr;
};

} // namespace msgtest
