// voNPCSpawnMod: spawns a non-player creature at the scene object it sits on.
//
// Placed on a scene object in a level's data, the modifier loads its avatar
// model through the avatar manager when it is attached on the client that
// owns it (and only when the record asks for it), keeps the spawned
// avatar's key, and tells the level's logic with the notification that the
// designer stored with it. The same notification object is sent by every
// spawn, each time holding exactly one spawned event; a spawn that comes
// while the last report is still queued sends (and keeps) a twin instead.
//
// The modifier owns one reference on its notification; the creature belongs
// to the avatar manager. Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

class voNotifyMsg;

class voNPCSpawnMod : public voSingleModifier {
    VO_CREATABLE(voNPCSpawnMod, voSingleModifier)
public:
    voNPCSpawnMod() = default;
    voNPCSpawnMod(const ST::string& modelName, const ST::string& accountName, bool autoSpawn)
        : fModelName(modelName), fAccountName(accountName), fAutoSpawn(autoSpawn) {}
    ~voNPCSpawnMod() override;
    voNPCSpawnMod(const voNPCSpawnMod&) = delete;
    voNPCSpawnMod& operator=(const voNPCSpawnMod&) = delete;

    // Attaching stores the target and, when asked to, spawns.
    void AddTarget(voSceneObject* so) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return true;
    }

    // Settings
    const ST::string& GetModelName() const { return fModelName; }
    const ST::string& GetAccountName() const { return fAccountName; }
    void SetAccountName(const ST::string& name) { fAccountName = name; }
    bool GetAutoSpawn() const { return fAutoSpawn; }
    void SetAutoSpawn(bool autoSpawn) { fAutoSpawn = autoSpawn; }
    // Takes one reference of its own on the message (null clears it).
    void SetNotify(voNotifyMsg* notify);
    voNotifyMsg* GetNotify() const { return fNotify; }
    const voKey& GetSpawnedKey() const { return fSpawnedKey; }

    // Record: the single-modifier record, the model and account names as
    // safe strings, the auto-spawn byte, a byte telling whether a
    // notification follows, and then the notification as a creatable.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    void ISpawn();

    ST::string fModelName;   // the avatar model to load
    ST::string fAccountName; // kept with the record; spawning does not use it
    bool fAutoSpawn = false;
    voKey fSpawnedKey;              // the last spawn's avatar key
    voNotifyMsg* fNotify = nullptr; // one reference; null when none
};
