// Reference messages of the renderer's objects: a material's layers
// (voMatRefMsg), a layer's textures, under-layers and shaders (voLayRefMsg),
// a light space's lights (voLightRefMsg), parts of a mesh (voMeshRefMsg) and
// the drawable whose spans an instance swaps in (voSwapSpansRefMsg).
//
// They travel like every reference message: the requester hands one to the
// resource manager and the target's key sends it whenever the reference
// changes state, with fRef set to the target. The small fields here only
// tell the receiver which of its slots the reference fills. Pointers are
// borrowed and never streamed.
#pragma once

#include "vnMessage/voRefMsg.h"

#include <cstdint>

class crKeyedObject;
class voDrawableSpans;

// A texture, under-layer or shader of a material layer.
class voLayRefMsg : public voRefMsg {
    VO_CREATABLE(voLayRefMsg, voRefMsg)
public:
    enum { kTexture = 1, kUnderLay = 2, kVertexShader = 3, kPixelShader = 4 };

    voLayRefMsg() = default;
    voLayRefMsg(const voKey& receiver, uint8_t context, int8_t which, int8_t type)
        : voRefMsg(receiver, context), fType(type), fWhich(which) {}

    int8_t GetType() const { return fType; }
    void SetType(int8_t type) { fType = type; }
    int8_t GetWhich() const { return fWhich; }
    void SetWhich(int8_t which) { fWhich = which; }

    // Record: that of voRefMsg, i8 type, i8 which.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    int8_t fType = -1;
    int8_t fWhich = -1;
};

// A light of a light space, sent when the light loads. A light has no slot
// number of its own, so `which` is the reference context.
class voLightRefMsg : public voRefMsg {
    VO_CREATABLE(voLightRefMsg, voRefMsg)
public:
    voLightRefMsg() = default;
    voLightRefMsg(const voKey& sender, const voKey& receiver, crKeyedObject* light, uint8_t which)
        : voRefMsg(receiver, which) {
        SetSender(sender);
        SetRef(light);
    }
};

// A part of a mesh, named by type and index.
class voMeshRefMsg : public voRefMsg {
    VO_CREATABLE(voMeshRefMsg, voRefMsg)
public:
    voMeshRefMsg() = default;
    voMeshRefMsg(const voKey& receiver, uint8_t type, uint8_t which)
        : voRefMsg(receiver, kOnCreate), fType(type), fWhich(which) {}

    uint8_t GetType() const { return fType; }
    void SetType(uint8_t type) { fType = type; }
    uint8_t GetWhich() const { return fWhich; }
    void SetWhich(uint8_t which) { fWhich = which; }

    // Record: that of voRefMsg, u8 type, u8 which.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint8_t fType = 0xFF;
    uint8_t fWhich = 0xFF;
};

// A layer of a material; the type is a set of bits. The record is that of
// voGenRefMsg.
class voMatRefMsg : public voGenRefMsg {
    VO_CREATABLE(voMatRefMsg, voGenRefMsg)
public:
    enum {
        kLayer = 1,     // the referenced object is a layer
        kInsert = 2,    // insert at the index rather than set the slot
        kPiggyBack = 4, // into the piggyback list instead of the layer list
    };

    voMatRefMsg() = default;
    voMatRefMsg(const voKey& receiver, uint8_t context, int32_t which, int8_t type)
        : voGenRefMsg(receiver, context, which, type) {}
};

// The drawable whose spans an instance draw interface swaps in. The record
// is that of voGenRefMsg; the spans pointer is not written.
class voSwapSpansRefMsg : public voGenRefMsg {
    VO_CREATABLE(voSwapSpansRefMsg, voGenRefMsg)
public:
    voSwapSpansRefMsg() = default;
    voSwapSpansRefMsg(const voKey& receiver, uint8_t context, int32_t which, int8_t type)
        : voGenRefMsg(receiver, context, which, type) {}

    voDrawableSpans* GetSpans() const { return fSpans; }
    void SetSpans(voDrawableSpans* spans) { fSpans = spans; }

private:
    voDrawableSpans* fSpans = nullptr; // borrowed
};
