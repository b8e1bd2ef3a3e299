// voDrawable: the abstract renderable that scene nodes, draw interfaces, the
// pipeline, visibility regions and the line-of-sight picker talk to.
//
// A drawable holds geometry for many scene objects at once; each object's
// draw interface addresses its own part by a display-interface index (its
// span set), and the index 0xFFFFFFFF (kAllIndices) addresses the whole
// drawable. Draw interfaces hold drawables by plain pointer; a drawable's
// lifetime is that of its key. The drawable subsystem implements every
// operation; nothing here has a body.
//
// voRenderLevel orders drawing (major level in the top four bits, minor
// below; whole 32-bit values compare), voDrawableCriteria is what a scene
// node asks for when it looks for a drawable to add spans to.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voUoid.h"

#include <cstddef>
#include <cstdint>

class crGMaterial;
class voParticleEmitter;
class voSpaceTree;

struct voRenderLevel {
    enum : uint32_t {
        kOpaqueMajorLevel = 0x0,
        kFBMajorLevel = 0x1,
        kDefRendMajorLevel = 0x2,
        kBlendRendMajorLevel = 0x4,
        kLateRendMajorLevel = 0x8,

        kMajorShift = 28,
        kMinorLevelMask = 0x0FFFFFFF,

        kDefRendMinorLevel = 0x0,
        kOpaqueMinorLevel = 0x0,
        kAvatarRendMinorLevel = 0x0FFFFFFE,
    };

    constexpr voRenderLevel() = default;
    constexpr explicit voRenderLevel(uint32_t level) : fLevel(level) {}
    constexpr voRenderLevel(uint32_t major, uint32_t minor)
        : fLevel((major << kMajorShift) | (minor & kMinorLevelMask)) {}

    constexpr uint32_t Level() const { return fLevel; }
    constexpr uint32_t Major() const { return fLevel >> kMajorShift; }
    constexpr uint32_t Minor() const { return fLevel & kMinorLevelMask; }

    // The major level decides first because it sits in the top bits.
    constexpr auto operator<=>(const voRenderLevel&) const = default;

    uint32_t fLevel = 0;
};

struct voDrawableCriteria {
    voDrawableCriteria() = default;
    voDrawableCriteria(uint32_t crit, const voRenderLevel& level, uint32_t type,
                       const voLoadMask& mask = voLoadMask::kAlways)
        : fCriteria(crit), fLevel(level), fType(type), fLoadMask(mask) {}

    uint32_t fCriteria = 0; // voDrawable criteria bits
    voRenderLevel fLevel;
    uint32_t fType = 0; // voDrawable::voDrawableType mask
    voLoadMask fLoadMask;
};

class voDrawable : public crKeyedObject {
    VO_CREATABLE(voDrawable, crKeyedObject)
public:
    // The index that addresses the whole drawable.
    static constexpr uint32_t kAllIndices = 0xFFFFFFFF;

    // Native property bits.
    enum : uint32_t {
        kPropNoDraw = 0x1,
        kPropUNUSED = 0x2,
        kPropSortSpans = 0x4,
        kPropSortFaces = 0x8,
        kPropVolatile = 0x10,
        kPropNoReSort = 0x20,
        kPropPartialSort = 0x40,
        kPropCharacter = 0x80,
        kPropSortAsOne = 0x100,
        kPropHasVisLOS = 0x200,
    };

    // Criteria bits.
    enum : uint32_t {
        kCritStatic = 0x1,
        kCritSortSpans = 0x2,
        kCritSortFaces = 0x8,
        kCritCharacter = 0x10,
    };

    // What a view draws.
    enum voDrawableType : uint32_t {
        kNormal = 0x1,
        kNonDrawable = 0x2,
        kEnviron = 0x4,
        kLightProxy = 0x10000,
        kOccluderProxy = 0x20000,
        kAudibleProxy = 0x40000,
        kPhysicalProxy = 0x80000,
        kCoordinateProxy = 0x100000,
        kOccSnapProxy = 0x200000,
        kGenericProxy = 0x400000,
        kCameraProxy = 0x800000,
        kAllProxies = 0xFF0000,
        kAllTypes = 0xFFFFFFFF,
    };

    // A span's sub-type.
    enum voSubDrawableType : uint32_t {
        kSubNormal = 0x1,
        kSubNonDrawable = 0x2,
        kSubEnviron = 0x4,
        kSubAllTypes = 0xFFFFFFFF,
    };

    // Type byte of the general reference messages a drawable receives.
    enum MsgTypes {
        kMsgMaterial = 0,
        kMsgDISpans = 1,
        kMsgFogEnviron = 2,
        kMsgPermaLight = 3,
        kMsgPermaProj = 4,
        kMsgPermaLightDI = 5,
        kMsgPermaProjDI = 6,
    };

    // Object-interface properties (property 0 is the interface's disable),
    // for the whole drawable or one display-interface index.
    virtual voDrawable& SetProperty(int prop, bool on) = 0;
    virtual bool GetProperty(int prop) const = 0;
    virtual voDrawable& SetProperty(uint32_t index, int prop, bool on) = 0;
    virtual bool GetProperty(uint32_t index, int prop) const = 0;

    // Native property bits, for the whole drawable or one index.
    virtual voDrawable& SetNativeProperty(int prop, bool on) = 0;
    virtual bool GetNativeProperty(int prop) const = 0;
    virtual voDrawable& SetNativeProperty(uint32_t index, int prop, bool on) = 0;
    virtual bool GetNativeProperty(uint32_t index, int prop) const = 0;

    // Types and render level
    virtual voDrawable& SetSubType(uint32_t index, voSubDrawableType type, bool on) = 0;
    virtual uint32_t GetSubType(uint32_t index) const = 0;
    virtual uint32_t GetType() const = 0;
    virtual void SetType(uint32_t type) = 0;
    virtual void SetRenderLevel(const voRenderLevel& level) = 0;
    virtual const voRenderLevel& GetRenderLevel() const = 0;

    // Transforms: set per display-interface index; read per span index (or
    // kAllIndices for the drawable's own).
    virtual voDrawable& SetTransform(uint32_t index, const crMatrix44& l2w,
                                     const crMatrix44& w2l) = 0;
    virtual const crMatrix44& GetLocalToWorld(uint32_t span = kAllIndices) const = 0;
    virtual const crMatrix44& GetWorldToLocal(uint32_t span = kAllIndices) const = 0;

    // Bounds of the whole drawable or of one index. The result may be a
    // scratch object that the next call overwrites.
    virtual const crBounds3Ext& GetLocalBounds(uint32_t index = kAllIndices) = 0;
    virtual const crBounds3Ext& GetWorldBounds(uint32_t index = kAllIndices) = 0;
    virtual const crBounds3Ext& GetMaxWorldBounds(uint32_t index = kAllIndices) = 0;

    virtual voSpaceTree* GetSpaceTree() = 0;

    // Visibility regions of one index (the region is a keyed object of the
    // scene's visibility set; borrowed).
    virtual void SetDISpanVisSet(uint32_t index, crKeyedObject* region, bool on) = 0;

    // Per span
    virtual crGMaterial* GetSubMaterial(size_t span) const = 0;
    virtual bool GetSubVisDists(size_t span, float& minDist, float& maxDist) const = 0;

    // The scene node that holds the drawable.
    virtual void SetSceneNode(const voKey& node) = 0;
    virtual voKey GetSceneNode() const = 0;

    // Particle systems drawn by this drawable.
    virtual uint32_t CreateParticleSystem(uint32_t maxNumSpans, uint32_t maxNumParticles,
                                          crGMaterial* material) = 0;
    virtual void ResetParticleSystem(uint32_t index) = 0;
    virtual void AssignEmitterToParticleSystem(uint32_t index, voParticleEmitter* emitter) = 0;

    virtual bool DoIMatch(const voDrawableCriteria& crit) const = 0;
    virtual void Optimize() = 0;
};
