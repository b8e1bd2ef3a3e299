// A small resource manager for message tests: keys live in a table the
// manager owns, key references and nested creatables are streamed in the
// forms every resource manager keeps, and everything else does nothing.
// Installed as the process's manager for its lifetime, so it must outlive
// every key handle the test makes.
#pragma once

#include "crResMgr.h"
#include "vnKeyedObject/voKeyImp.h"

#include <memory>
#include <vector>

namespace test {

class TestResMgr : public crResMgr {
public:
    // A key registered under a new object id in page `seq` of the given
    // class and name.
    voKey MakeKey(const ST::string& name, uint32_t seq = 0x21, uint16_t classIdx = 1);
    // A key with exactly this unique id.
    voKey MakeKey(const voUoid& uoid);

    bool Load(const voKey&) override { return false; }
    bool Unload(const voKey&) override { return false; }
    voKey CloneKey(const voKey&) override { return voKey(); }
    voKey FindKey(const voUoid& uoid) override;

    bool AddViaNotify(const voKey&, voRefMsg* msg, voRefFlags::Type) override;
    bool AddViaNotify(voRefMsg* msg, voRefFlags::Type) override;
    bool SendRef(const voKey&, voRefMsg* msg, voRefFlags::Type) override;
    bool SendRef(crKeyedObject*, voRefMsg* msg, voRefFlags::Type) override;

    voKey ReadKeyNotifyMe(crStream* stream, voRefMsg* msg, voRefFlags::Type) override;
    voKey ReadKey(crStream* stream) override;
    void WriteKey(crStream* stream, crKeyedObject* obj) override;
    void WriteKey(crStream* stream, const voKey& key) override;

    voCreatable* ReadCreatable(crStream* stream) override;
    void WriteCreatable(crStream* stream, voCreatable* cre) override;
    voCreatable* ReadCreatableVersion(crStream* stream) override;
    void WriteCreatableVersion(crStream* stream, voCreatable* cre) override;

    voKey NewKey(const ST::string&, crKeyedObject*, const voLocation&, const voLoadMask&) override {
        return voKey();
    }
    voKey NewKey(voUoid&, crKeyedObject*) override { return voKey(); }
    voDispatchBase* Dispatch() override { return nullptr; }
    voKey ReRegister(const ST::string&, const voUoid&) override { return voKey(); }
    bool ReadObject(voKeyImp*) override { return false; }

protected:
    void IKeyReffed(voKeyImp*) override {}
    void IKeyUnreffed(voKeyImp*) override {}
    bool IReset() override { return true; }
    bool IInit() override { return true; }
    void IShutdown() override {}

private:
    std::vector<std::unique_ptr<voKeyImp>> fKeys;
};

} // namespace test
