// voRegionBase: what soft volumes and hard regions share. A region answers
// whether a world point lies inside it, is placed by its owner's transform,
// and can be switched off through its kDisable property.
//
// A region is an object interface of a scene object. The object-interface
// class does not exist yet, so this base stands in for the part of it that
// regions use: the property bits (with kDisable as property 0) and
// SetTransform. Its record is for now the keyed-object record followed by
// the property bits; when the object-interface class arrives this class
// derives from it, drops fProps and its accessors, and the record's base
// part becomes the object-interface record (synchronised-object part, owner
// key, property bits) — nothing below this class changes.
//
// Created by the resource manager and owned through its key, like every
// keyed object. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cstdint>

struct crMatrix44;

class voRegionBase : public crKeyedObject {
    VO_CREATABLE(voRegionBase, crKeyedObject)

public:
    enum { kDisable = 0 }; // the one property of every region

    // Inside test of a world point.
    virtual bool IsInside(const crPoint3& pos) const = 0;

    // Placement by the owner: local-to-world and its inverse.
    virtual void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) = 0;

    // Properties.
    bool GetProperty(int prop) const { return fProps.IsBitSet(static_cast<uint32_t>(prop)); }
    virtual void SetProperty(int prop, bool on);
    virtual int32_t GetNumProperties() const { return 1; }

    // Record (base part): keyed-object record, property bits.
    void Read(crStream* s, crResMgr* mgr) override;
    void Write(crStream* s, crResMgr* mgr) override;

protected:
    crBitVector fProps;
};
