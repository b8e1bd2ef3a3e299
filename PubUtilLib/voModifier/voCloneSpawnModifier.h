// voCloneSpawnModifier: places a copy of a template object where its scene
// object stands.
//
// Each time the modifier is given a target (outside export), it asks for a
// clone of the scene object named fTemplateName in the "BuiltIn" page of
// its own age, lets the clone join the clone room's scene node and warps it
// to the target's place. It keeps no reference to the clones it made. A
// template that cannot be found spawns nothing, silently.
//
// Record: fTemplateName as a safe string, then the single-modifier record
// (the name comes first).
//
// Main thread only.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

class voCloneSpawnModifier : public voSingleModifier {
    VO_CREATABLE(voCloneSpawnModifier, voSingleModifier)
public:
    voCloneSpawnModifier() = default;

    // Target: a new (non-null) target spawns a clone unless fExportTime is
    // set.
    void SetTarget(voSceneObject* so) override;

    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }

    // Record
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Settings
    void SetTemplateName(const ST::string& name) { fTemplateName = name; }
    const ST::string& GetTemplateName() const { return fTemplateName; }
    void SetExportTime() { fExportTime = true; }

    // Asks for a clone of the scene object cloneName of cloneAge's "BuiltIn"
    // page for requestor, placed at pos; the clone's key, or the null key
    // when there is no such template.
    static voKey SpawnClone(const ST::string& cloneName, const ST::string& cloneAge,
                            const crMatrix44& pos, const voKey& requestor);

private:
    ST::string fTemplateName; // object name of the template scene object
    bool fExportTime = false; // set only by SetExportTime; not in the record
};
