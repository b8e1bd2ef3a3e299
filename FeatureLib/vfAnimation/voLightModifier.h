// Light animation modifiers: simple modifiers that animate the light on
// their target scene object.
//
// Whenever the time converter's animation time changes, each modifier
// evaluates the key-frame controllers it owns at that time and writes the
// results into the light: colours for any light (voLightModifier),
// attenuation for point lights (voOmniModifier), the cone of spot lights
// (voSpotModifier) and the box of limited directional lights
// (voLtdDirModifier). Every controller is optional. The light pointers are
// borrowed from the target and emptied when the target or the light goes; a
// light of another kind leaves the typed pointer empty and that step is
// skipped.
//
// voSpotModifier derives from voOmniModifier but answers class queries for
// the voLightModifier chain only, not for voOmniModifier's index: stored
// data and the factory know it that way.
//
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crRefCnt.h"
#include "vnKeyedObject/voKey.h"
#include "voInterp/voController.h"
#include "voModifier/voSimpleModifier.h"

class voLightInfo;
class voOmniLightInfo;
class voSpotLightInfo;
class voLimitedDirLightInfo;

class voLightModifier : public voSimpleModifier {
    VO_CREATABLE(voLightModifier, voSimpleModifier)
public:
    voLightModifier() = default;
    ~voLightModifier() override;

    // Targets: the simple modifier's, then the light interfaces.
    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;

    // Controllers
    virtual void IClearCtls();
    virtual bool HasAnima() const;
    // Loops the converter over the whole animation and starts it now.
    virtual void DefaultAnimation();
    // The largest of len and every present controller's length.
    virtual float MaxAnimLength(float len) const;

    void SetColorCtl(voController* c) { fColorCtl = c; }
    void SetAmbientCtl(voController* c) { fAmbientCtl = c; }
    void SetSpecularCtl(voController* c) { fSpecularCtl = c; }
    voLightInfo* GetLight() const { return fLight; }

    // Record: the synchronised-object record, the converter, then the
    // colour, ambient and specular controllers as creatables.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    void IApplyDynamic() override;

    // A stored controller, or none when the creatable is not one.
    static crRef<voController> IReadCtl(crStream* stream, crResMgr* mgr);

    crRef<voController> fColorCtl;
    crRef<voController> fAmbientCtl;
    crRef<voController> fSpecularCtl;
    voLightInfo* fLight = nullptr; // borrowed from the target
    // The light's key: the light may go before the target does (its page
    // unloads), and is then forgotten instead of written.
    voKey fLightKey;

    // True while fLight is set and its key still names it; otherwise fLight
    // is emptied, and the caller empties its typed pointers.
    bool ILightIsLive();
};

class voOmniModifier : public voLightModifier {
    VO_CREATABLE(voOmniModifier, voLightModifier)
public:
    voOmniModifier() = default;

    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;
    void IClearCtls() override;
    bool HasAnima() const override;
    float MaxAnimLength(float len) const override;

    void SetAttenCtl(voController* c) { fAttenCtl = c; }
    void SetInitAtten(const crPoint3& p) { fInitAtten = p; }
    const crPoint3& GetInitAtten() const { return fInitAtten; }

    // Record: the light modifier's, the attenuation controller, fInitAtten.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    void IApplyDynamic() override;
    // The attenuation step, for this class and the spot modifier.
    void IApplyAtten();

    crRef<voController> fAttenCtl;
    crPoint3 fInitAtten;
    voOmniLightInfo* fOmni = nullptr; // borrowed from the target
};

// Class queries: see the top of the file.
class voSpotModifier : public voOmniModifier {
    VO_CREATABLE(voSpotModifier, voLightModifier)
public:
    voSpotModifier() = default;

    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;
    void IClearCtls() override;
    bool HasAnima() const override;
    float MaxAnimLength(float len) const override;

    void SetInnerCtl(voController* c) { fInnerCtl = c; }
    void SetOuterCtl(voController* c) { fOuterCtl = c; }

    // Record: the omni modifier's, then the inner and outer controllers.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    void IApplyDynamic() override;

    crRef<voController> fInnerCtl; // full cone angle in degrees
    crRef<voController> fOuterCtl;
    voSpotLightInfo* fSpot = nullptr; // borrowed from the target
};

class voLtdDirModifier : public voLightModifier {
    VO_CREATABLE(voLtdDirModifier, voLightModifier)
public:
    voLtdDirModifier() = default;

    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;
    void IClearCtls() override;
    bool HasAnima() const override;
    float MaxAnimLength(float len) const override;

    void SetWidthCtl(voController* c) { fWidthCtl = c; }
    void SetDepthCtl(voController* c) { fDepthCtl = c; }

    // Record: the light modifier's, then width, height and depth controllers.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    void IApplyDynamic() override;

    crRef<voController> fWidthCtl;
    crRef<voController> fHeightCtl;
    crRef<voController> fDepthCtl;
    voLimitedDirLightInfo* fLtdDir = nullptr; // borrowed from the target
};
