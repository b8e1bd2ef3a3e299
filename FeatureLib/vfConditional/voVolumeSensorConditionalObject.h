// voVolumeSensorConditionalObject: a condition that counts the objects inside
// a detector region (from the kVolumeEnter and kVolumeExit messages of a
// volume detector) and triggers its logic modifier when an object enters
// (kTypeEnter) or leaves (kTypeExit).
//
// Only this client's objects move the logic: the local player, objects that
// are not loaded here, creatures this client drives and objects it owns.
// Others are counted but never trigger. With server arbitration (the
// default) the sensor asks its logic modifier for a trigger and un-triggers
// on the opposite event; without it (kNoServerArbitration) it triggers the
// logic modifier directly when satisfied, and a local player paging out
// while inside counts as leaving, since no exit message will come.
//
// With fTrigNum the sensor is satisfied only while exactly that many objects
// are inside; an exit sensor with fFirst is satisfied by the first exit and
// not again until the region has been empty. Satisfied is therefore asked
// for its side effects too. The count is never stored.
//
// voVolumeSensorConditionalObjectNoArbitration is the same sensor with
// arbitration switched off once its record is read. Main thread only.
#pragma once

#include "vnModifier/voConditionalObject.h"
#include "voModifier/voVolumeSensorSettings.h"

#include <cstdint>
#include <set>

class voActivatorMsg;
class voPlayerPageMsg;

class voVolumeSensorConditionalObject : public voConditionalObject, public voVolumeSensorSettings {
    VO_CREATABLE(voVolumeSensorConditionalObject, voConditionalObject)
public:
    // Which event triggers (fType).
    enum { kTypeEnter = 1, kTypeExit = 2 };
    // Bits of the sensor's own flags; not stored in the record.
    enum { kIgnoreExtraEnters = 1, kNoServerArbitration = 2 };

    voVolumeSensorConditionalObject() { bSatisfied = true; }
    ~voVolumeSensorConditionalObject() override;

    bool MsgReceive(voMessage* msg) override;
    bool Satisfied() override;
    void Evaluate() override {}
    void Reset() override { bSatisfied = false; }

    // Settings
    void SetType(int32_t type) { fType = type; }
    int32_t GetType() const { return fType; }
    void SetTrigNum(int32_t count) { fTrigNum = count; }
    int32_t GetTrigNum() const { return fTrigNum; }
    void SetFirst(bool first) { fFirst = first; }
    bool GetFirst() const { return fFirst; }
    // A second entry of an object already inside is not counted again.
    void IgnoreExtraEnters(bool ignore = true) override;
    // Without arbitration the sensor triggers directly and hears about
    // players paging out.
    void NoServerArbitration(bool noArbitration = true) override;
    bool HasSensorFlag(uint32_t bit) const { return (fSensorFlags & bit) != 0; }

    // State
    size_t GetNumInside() const { return fInside.size(); }
    bool IsInside(const voKey& key) const { return fInside.count(key) != 0; }

    // Record: the condition record, i32 fTrigNum, i32 fType, u8 fFirst.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Whether key is one of this client's objects.
    static bool IIsLocal(const voKey& key);
    bool IHandleActivator(voActivatorMsg* act);
    bool IHandlePlayerPage(voPlayerPageMsg* page);
    // Adds a collision event to the logic modifier's notification.
    void IAddCollisionEvent(bool enter, const voKey& hitter, const voKey& hittee);
    // Triggers directly (no arbitration) or asks the logic modifier.
    void ITriggerOrRequest();

    std::set<voKey> fInside;
    int32_t fTrigNum = -1; // -1: any number inside
    int32_t fType = 0;
    bool fFirst = false;
    bool fTriggered = false; // exit sensors with fFirst: the first exit was taken
    voKey fHittee;           // the region's object, from the last activator message
    // kIgnoreExtraEnters, kNoServerArbitration (named apart from the
    // condition's own flag bits).
    uint32_t fSensorFlags = kIgnoreExtraEnters;

private:
    bool fRegisteredForPlayerPage = false;
};

class voVolumeSensorConditionalObjectNoArbitration : public voVolumeSensorConditionalObject {
    VO_CREATABLE(voVolumeSensorConditionalObjectNoArbitration, voVolumeSensorConditionalObject)
public:
    voVolumeSensorConditionalObjectNoArbitration() = default;

    void Read(crStream* stream, crResMgr* mgr) override;
};
