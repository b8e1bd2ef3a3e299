// Test support for the interpolation and animation tests.
//
// TestResMgr stands in for the resource layer's manager (which sits above
// these libraries): it reads and writes nested creatables and key references
// in the shared record forms, keeps keys in memory and owns a real
// dispatcher, so that callbacks are delivered the way the engine delivers
// them. CallbackReceiver is a keyed object that records every event callback
// it receives. ClockDriver moves the process timer's game clock by exact
// steps, as the frame loop would.
#pragma once

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voMessageCreatable.h"

#include <memory>
#include <string>
#include <vector>

namespace interptest {

class TestResMgr : public crResMgr {
public:
    TestResMgr() : fDispatch(new voDispatch, crStealRef) {}

    voKey MakeKey(const ST::string& name, crKeyedObject* object = nullptr) {
        voUoid uoid(voLocation(33, 0), object ? object->ClassIndex() : 0, name);
        return NewKey(uoid, object);
    }

    void TearDown() {
        for (auto& key : fKeys)
            key->SetObjectPtr(nullptr);
        fDispatch->BeginShutdown();
        fKeys.clear();
    }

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
    voCreatable* ReadCreatableVersion(crStream* stream) override { return ReadCreatable(stream); }
    void WriteCreatableVersion(crStream* stream, voCreatable* cre) override {
        WriteCreatable(stream, cre);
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
    std::vector<std::unique_ptr<voKeyImp>> fKeys;
};

// Installs a TestResMgr as the process's resource manager for its lifetime.
class TestResMgrScope {
public:
    TestResMgrScope() : fMgr(new TestResMgr, crStealRef) { crgResMgr::SetTheResMgr(fMgr.Get()); }
    ~TestResMgrScope() {
        fMgr->TearDown();
        crgResMgr::SetTheResMgr(nullptr);
    }
    TestResMgrScope(const TestResMgrScope&) = delete;
    TestResMgrScope& operator=(const TestResMgrScope&) = delete;
    TestResMgr* operator->() const { return fMgr.Get(); }
    TestResMgr* Get() const { return fMgr.Get(); }

private:
    crRef<TestResMgr> fMgr;
};

// Records "<event>@<time>" for each event callback received, and the sender.
class CallbackReceiver : public crKeyedObject {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* cb = voEventCallbackMsg::ConvertNoRef(msg)) {
            fEvents.push_back(Describe(cb));
            fSenders.push_back(cb->GetSender());
            return true;
        }
        return crKeyedObject::MsgReceive(msg);
    }

    static std::string Describe(const voEventCallbackMsg* cb) {
        static const char* const kNames[] = {"start", "stop", "reverse",  "time",   "loop",
                                             "begin", "end",  "eventEnd", "adjust", "eval"};
        std::string name = cb->GetEvent() < 10 ? kNames[cb->GetEvent()] : "?";
        if (cb->GetEvent() == voEventCallbackMsg::kTime)
            name += "@" + std::to_string(cb->GetEventTime()).substr(0, 4);
        return name;
    }

    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(fEvents);
        return out;
    }

    std::vector<voKey> fSenders;

private:
    std::vector<std::string> fEvents;
};

// Moves the process's game clock. Each step is made a catch-up step of the
// timer (longer than its smoothing allows), so the clock moves by exactly
// the step and the frame delta is the step.
class ClockDriver {
public:
    ClockDriver() {
        fRaw = 1.0e6 + 1.0e4 * sCount++;
        // A large jump restarts the smoothing whatever came before.
        crTimer::GetTheTimer().IIncSysSeconds(fRaw);
    }
    // Advances by seconds (more than 0.15) and gives the new system time.
    double Advance(double seconds) {
        fRaw += seconds;
        crTimer::GetTheTimer().IIncSysSeconds(fRaw);
        return crTimer::GetSysSeconds();
    }
    static double Now() { return crTimer::GetSysSeconds(); }

private:
    double fRaw;
    inline static int sCount = 0;
};

} // namespace interptest
