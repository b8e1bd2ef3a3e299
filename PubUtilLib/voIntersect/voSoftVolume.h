// Soft volumes: regions with a soft edge. At any point a soft volume gives a
// strength between its outside strength (far away) and its inside strength
// (well inside). Lights scale themselves by one, sounds fade with one, and
// a soft volume can follow the audio listener so that the strength there is
// at hand at any time.
//
// voSoftVolumeSimple wraps one intersection volume, which it owns, and fades
// over fSoftDist outside it. The complex kinds combine other soft volumes
// (not owned), which reach them by reference messages: union (the
// strongest), intersect (the weakest) and invert (one minus the first).
//
// The listener strength is computed lazily: a new listener position marks
// it dirty and the next GetListenerStrength recomputes it once. Listener
// positions come from the listener message, for which the volume registers
// with the dispatcher while it follows the listener (SetCheckListener).
// Its one property is kDisable.
//
// Created by the resource manager and owned through its key. Main thread
// only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "voIntersect/voRegionBase.h"
#include "voIntersect/voVolumeIsect.h"

#include <cstdint>
#include <vector>

class voSoftVolume : public voRegionBase {
    VO_CREATABLE(voSoftVolume, voRegionBase)

public:
    // fListenState bits.
    enum {
        kListenNone = 0x0,
        kListenCheck = 0x1,      // the volume follows the listener
        kListenPosSet = 0x2,     // a position has been received
        kListenDirty = 0x4,      // the listener strength must be recomputed
        kListenRegistered = 0x8, // registered for listener messages
    };

    voSoftVolume() = default;

    // Strengths. GetStrength maps the kind's raw strength (0 outside .. 1
    // inside) between the outside and the inside strength.
    virtual float GetStrength(const crPoint3& pos) const;
    bool IsInside(const crPoint3& pos) const override { return GetStrength(pos) >= 1.f; }
    void SetInsideStrength(float s) { fInsideStrength = s; }
    void SetOutsideStrength(float s) { fOutsideStrength = s; }
    float GetInsideStrength() const { return fInsideStrength; }

    // The listener.
    virtual float GetListenerStrength();
    virtual void UpdateListenerPosition(const crPoint3& pos);
    virtual void SetCheckListener(bool on);
    virtual bool GetCheckListener() const { return (fListenState & kListenCheck) != 0; }
    uint32_t GetListenState() const { return fListenState; }

    int32_t GetNumProperties() const override { return 1; }

    // A listener message moves the listener; the rest goes to the object
    // interface.
    bool MsgReceive(voMessage* msg) override;

    // Record: the object-interface record, u32 listen state, inside and
    // outside strength.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    // The soft-volume part of the record for the kinds' readers: false when
    // the object-interface record was refused, and the kind's part is then
    // not read.
    bool IReadSoftVolume(crStream* s, crResMgr* mgr);
    // Recomputes and stores the strength at the last listener position.
    virtual float IUpdateListenerStrength();
    // The kind's raw strength in [0, 1].
    virtual float IGetStrength(const crPoint3& pos) const = 0;
    float IRemapStrength(float raw) const {
        return fOutsideStrength + raw * (fInsideStrength - fOutsideStrength);
    }

    crPoint3 fListenPos;
    float fListenStrength = 0.f;
    uint32_t fListenState = kListenNone;
    float fInsideStrength = 1.f;
    float fOutsideStrength = 0.f;
};

// One intersection volume with a fade of fSoftDist outside it.
class voSoftVolumeSimple : public voSoftVolume {
    VO_CREATABLE(voSoftVolumeSimple, voSoftVolume)

public:
    voSoftVolumeSimple() = default;

    // Configuring: takes a reference of its own on the volume.
    void SetVolume(voVolumeIsect* volume) { fVolume = volume; }
    voVolumeIsect* GetVolume() const { return fVolume.Get(); }
    void SetDistance(float dist) { fSoftDist = dist; }
    float GetDistance() const { return fSoftDist; }

    // Places the volume.
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;

    // Record: that of voSoftVolume, then the fade width and the volume as a
    // creatable.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    float IGetStrength(const crPoint3& pos) const override;

    crRef<voVolumeIsect> fVolume; // owned; none gives strength 0
    float fSoftDist = 0.f;        // width of the fade outside the volume
};

// Soft volumes combined. The sub-volumes arrive and leave by reference
// messages; a reference to something that is not a soft volume is ignored,
// and one that would make the volume its own member (directly or through
// other complex volumes) is refused.
class voSoftVolumeComplex : public voSoftVolume {
    VO_CREATABLE(voSoftVolumeComplex, voSoftVolume)

public:
    int GetNumSubs() const { return static_cast<int>(fSubVolumes.size()); }
    voSoftVolume* GetSub(int which) const { return fSubVolumes[static_cast<size_t>(which)]; }

    // Also passes the position on to every sub-volume.
    void UpdateListenerPosition(const crPoint3& pos) override;
    // The sub-volumes are placed by their own owners.
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;

    // Adds and removes sub-volumes (generic reference messages).
    bool MsgReceive(voMessage* msg) override;

    // Record: that of voSoftVolume, then u32 count and the sub-volume keys.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    // True when sub is this volume or holds it among its members.
    bool IWouldLoop(const voSoftVolume* sub) const;

    std::vector<voSoftVolume*> fSubVolumes; // not owned; never leads back here
};

class voSoftVolumeUnion : public voSoftVolumeComplex {
    VO_CREATABLE(voSoftVolumeUnion, voSoftVolumeComplex)

protected:
    float IGetStrength(const crPoint3& pos) const override;
    float IUpdateListenerStrength() override;
};

class voSoftVolumeIntersect : public voSoftVolumeComplex {
    VO_CREATABLE(voSoftVolumeIntersect, voSoftVolumeComplex)

protected:
    float IGetStrength(const crPoint3& pos) const override;
    float IUpdateListenerStrength() override;
};

class voSoftVolumeInvert : public voSoftVolumeComplex {
    VO_CREATABLE(voSoftVolumeInvert, voSoftVolumeComplex)

protected:
    float IGetStrength(const crPoint3& pos) const override;
    float IUpdateListenerStrength() override;
};
