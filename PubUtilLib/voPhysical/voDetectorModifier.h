// voDetectorModifier: the base of every detector, a modifier of one scene
// object that turns physics events and clicks into activator messages for
// its receivers (normally logic modifiers).
//
// The detector keeps its receivers in record order, an optional remote
// modifier (not owned; only the picking detector uses it) and an optional
// proxy key that stands for its own scene object in the messages it sends.
// Activator messages are local and sent at once. A detector that registered
// for evaluation messages unregisters when it goes, so that the dispatcher
// never keeps a registration for an object that is no more.
//
// Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class voActivatorMsg;

class voDetectorModifier : public voSingleModifier {
    VO_CREATABLE(voDetectorModifier, voSingleModifier)
public:
    voDetectorModifier() = default;
    ~voDetectorModifier() override;
    voDetectorModifier(const voDetectorModifier&) = delete;
    voDetectorModifier& operator=(const voDetectorModifier&) = delete;

    // Detectors do their work in MsgReceive.
    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return true;
    }

    // Which events a detector reports; nothing in the base class.
    virtual void SetType(int8_t type) { (void)type; }

    // Receivers
    void AddLogicObj(const voKey& key) { fReceivers.push_back(key); }
    size_t GetNumReceivers() const { return fReceivers.size(); }
    const voKey& GetReceiver(size_t i) const { return fReceivers[i]; }

    // Remote modifier and proxy
    void SetRemote(voModifier* mod) { fRemoteMod = mod; }
    voModifier* RemoteMod() const { return fRemoteMod; }
    void SetProxyKey(const voKey& key) { fProxyKey = key; }
    const voKey& GetProxyKey() const { return fProxyKey; }

    // Record: the single-modifier record, the receiver keys (u32 count), the
    // remote modifier's key (read with notification, answered by a
    // voObjRefMsg of type kModifier) and the proxy key. A count larger than
    // the bytes left refuses the record and leaves no receivers.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // The detector record; false when it was refused (the rest of the
    // stream is then not this record's).
    bool IReadDetector(crStream* stream, crResMgr* mgr);
    // The key that stands for this detector's object: the proxy key when
    // set, else the target scene object's key (empty without a target).
    voKey IObjectKey() const;
    // A local activator message from this detector, addressed to receiver.
    voActivatorMsg* INewActivator(const voKey& receiver, uint32_t triggerType) const;
    // The same, one message addressed to all of receivers.
    voActivatorMsg* INewActivator(const std::vector<voKey>& receivers, uint32_t triggerType) const;
    // Registration for voEvalMsg by exact type; remembered so that the
    // destructor can undo it.
    void IRegisterForEval(bool on);

    std::vector<voKey> fReceivers;
    voModifier* fRemoteMod = nullptr; // not owned
    voKey fProxyKey;

private:
    bool fRegisteredForEval = false;
};
