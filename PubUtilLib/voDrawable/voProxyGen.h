// voProxyGen: the common base of the debug proxy generators, which show a
// substitute mesh for an object that has no geometry of its own (a light's
// cone or sphere, an occluder's polygons, a physical's shape, an audible's
// range).
//
// A generator names itself after its owner (Init), makes or shares a plain
// coloured material, lets its subclass build the mesh into a drawable that
// all proxies of the same kind in the same scene node share, attaches that
// drawable to the node, and answers the proxy-draw messages that switch
// proxies of its kind on and off.
//
// What a subclass supplies:
//   - ICreateProxy: adds the proxy geometry with the given material to the
//     given drawable (or to a new one when it is null, typically through
//     voDrawableGenerator), fills the list with the display-interface entries
//     it added and gives the drawable (null for no proxy);
//   - IGetNode: the key of the scene node that shows the proxy (nil: none);
//   - fProxyMsgType, set after Init: its kind, one kind bit of
//     voProxyDrawMsg (kLight, kOccluder, ...);
//   - calls of SetTransform and SetDisable as its object moves or is
//     switched off.
//
// Ownership: the owner (the light, occluder, ...) makes the generator and
// deletes it (delete, or a std::unique_ptr); Init's key holds a reference of
// its own, which goes with the generator, so unloading the key never deletes
// a generator that its owner still holds.
//
// Shared state: process-wide lists of the proxy drawables (indexed by proxy
// index; null entries are free) and of the proxy materials. The lists do not
// own what they name: a generator that shows its proxy holds an active
// reference to its drawable and its material, and entries are cleared when
// those go. Destroying any proxy empties both lists. Main thread only.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crMatrix44.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cstdint>
#include <vector>

class crGMaterial;
class voDrawableSpans;

class voProxyGen : public crKeyedObject {
public:
    // The opacity becomes the ambient colour's alpha.
    voProxyGen(const crColorRGBA& amb, const crColorRGBA& dif, float opaque);
    // Gives back the references to the drawable and the material; leaves the
    // drawable on its node.
    ~voProxyGen() override;
    voProxyGen(const voProxyGen&) = delete;
    voProxyGen& operator=(const voProxyGen&) = delete;

    // ---- Subclass hooks ----
    virtual voDrawableSpans* ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                          voDrawableSpans* addTo) = 0;
    virtual voKey IGetNode() const = 0;

    // ---- Making and showing the proxy ----
    virtual crGMaterial* IMakeProxyMaterial();
    virtual crGMaterial* IGetProxyMaterial();
    virtual void IGenerateProxy();
    virtual void IApplyProxy(uint32_t idx);
    virtual void IRemoveProxy(uint32_t idx);
    virtual void IDestroyProxy();

    // ---- Following the owner ----
    // Both act on this generator's entries in the drawable at its proxy
    // index; nothing happens when that entry is empty or is not the drawable
    // this generator shows.
    virtual void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l);
    virtual void SetDisable(bool on);

    // Keys the generator after its owner ("<owner>_ProxyGen_<clone player
    // id>_<counter>", or "ProxyGen<counter>" without an owner key) and
    // registers it for proxy-draw messages. Only once: a generator with a key
    // is left alone.
    virtual void Init(const crKeyedObject* owner);

    // The index of the shared drawable this generator's proxy belongs in:
    // the first listed drawable of a matching type on IGetNode's node, else
    // the first free entry, else a new entry (the list grows by one).
    uint32_t IGetProxyIndex() const;
    // The drawable type of this generator's kind (kGenericProxy for none or
    // several kind bits).
    uint32_t IGetDrawableType() const;

    bool MsgReceive(voMessage* msg) override;

    // ---- State, for owners and inspection ----
    const crColorRGBA& GetAmbient() const { return fAmbient; }
    const crColorRGBA& GetColor() const { return fColor; }
    voDrawableSpans* GetProxyDraw() const { return fProxyDraw; }
    crGMaterial* GetProxyMat() const { return fProxyMat; }
    uint32_t GetProxyMsgType() const { return fProxyMsgType; }
    const std::vector<uint32_t>& GetProxyIndices() const { return fProxyIndex; }
    static const std::vector<voDrawableSpans*>& GetProxyDrawables();
    static const std::vector<crGMaterial*>& GetProxyMaterials();

protected:
    crColorRGBA fAmbient;                  // alpha is the proxy's opacity
    crColorRGBA fColor;                    // colour of the proxy material
    voDrawableSpans* fProxyDraw = nullptr; // referenced while shown, else null
    crGMaterial* fProxyMat = nullptr;      // referenced while shown, else null
    uint32_t fProxyMsgType = 0;            // the kind, a voProxyDrawMsg kind bit
    std::vector<uint32_t> fProxyIndex;     // our entries in fProxyDraw

private:
    // Clears the list entries naming obj when no generator holds it.
    static void IForgetUnheld(const crKeyedObject* obj);
    ST::string IKeyName() const;
    const voLocation& ILocation() const;
};
