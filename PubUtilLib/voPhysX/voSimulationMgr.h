// voSimulationMgr: the one keyed object through which the engine reaches the
// physics.
//
// It owns the physics layer with all its worlds (voPXSimulation) and the log
// "Simulation.log"; it keeps the physicals that registered with it (not
// owned), the collision messages that the trigger reports of the frame's
// steps produced (owned until sent), and the physicals waiting for a network
// synchronisation (each with its key, so that an unloaded one is noticed).
// It registers under the fixed key "kSimulationMgr_KEY", which holds its
// reference; Shutdown lets go of the key and the manager dies with it.
//
// Suspended while start-up runs and while no age is loaded: then nothing
// steps, no message is sent, no synchronisation runs and no physical is moved,
// and the queues keep what they hold.
//
// Created on the loader thread before the main loop; everything else runs on
// the main thread, the reports from inside Advance. It makes the one
// line-of-sight dispatcher and keeps a reference to it while it lives.
#pragma once

#include "CoreLib/stFormat.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <map>
#include <memory>
#include <vector>

class voCollideMsg;
class voLOSDispatch;
class voPXPhysical;
class voPXSimulation;
class voPhysicsSoundMgr;
class voStatusLog;

class voSimulationMgr : public crKeyedObject {
    VO_CREATABLE(voSimulationMgr, crKeyedObject)
public:
    // The type of the reference message by which a physical registers.
    enum RefType { kPhysical = 0 };

    // A physical waiting for its state to be sent.
    struct SynchRequest {
        static constexpr double kDefaultTime = -1000.0; // not filled yet
        double fTime = kDefaultTime;                    // due, system seconds
        voKey fKey;                                     // the physical's
    };

    voSimulationMgr();
    ~voSimulationMgr() override;

    // The instance
    static bool Init();
    static void Shutdown();
    static voSimulationMgr* GetInstance() { return fInstance; }

    // The frame
    void Advance(float delSecs);
    void Suspend() { fSuspended = true; }
    void Resume() { fSuspended = false; }
    bool IsSuspended() const { return fSuspended; }

    voPXSimulation* GetPhysX() const { return fSimulation.get(); }
    voPhysicsSoundMgr* GetSoundMgr() const { return fSoundMgr.get(); }
    voLOSDispatch* GetLOSDispatch() const { return fLOSDispatch; }

    // Reports from a step
    void ConsiderSynch(voPXPhysical* physical, voPXPhysical* other);
    void AddCollisionMsg(const voKey& hitee, const voKey& hitter, bool enter);

    // Inspection of the queues
    const std::vector<voCollideMsg*>& GetCollisionMsgs() const { return fCollideMsgs; }
    const std::vector<voPXPhysical*>& GetPhysicals() const { return fPhysicals; }
    const SynchRequest* FindPendingSynch(voPXPhysical* physical) const;

    // One line in "Simulation.log"; nothing without an instance.
    template <typename... Args>
    static void Log(const char* fmt, const Args&... args) {
        if (fInstance)
            fInstance->ILog(ST::format(fmt, args...));
    }

    bool MsgReceive(voMessage* msg) override;

private:
    using CollisionVec = std::vector<voCollideMsg*>;
    using PhysSynchMap = std::map<voPXPhysical*, SynchRequest>;

    void ILog(const ST::string& line);
    void ISchedule(voPXPhysical* physical, double due);
    void IProcessSynchs();
    void ISendCollisionMsgs();

    static voSimulationMgr* fInstance;

    std::unique_ptr<voPXSimulation> fSimulation;
    CollisionVec fCollideMsgs;             // one reference each, ours until sent
    std::vector<voPXPhysical*> fPhysicals; // in registration order
    // The copy Advance is walking, if any; a physical unregistered meanwhile
    // is cleared from it.
    std::vector<voPXPhysical*>* fWalkedPhysicals = nullptr;
    bool fSuspended = true;
    PhysSynchMap fPendingSynchs;
    std::unique_ptr<voStatusLog> fLog; // "Simulation.log"
    std::unique_ptr<voPhysicsSoundMgr> fSoundMgr;
    voLOSDispatch* fLOSDispatch = nullptr; // one reference, beside the fixed key's
};
