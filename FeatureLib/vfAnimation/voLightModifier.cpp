/*
 * Samples optional key-frame controllers at the current animation time and writes the values into
 * one light. The classes form a chain in which an override runs its parent's step and adds its own
 * controllers, so records run from base to derived. AddTarget finds the light once as fLight, and
 * the derived classes narrow that same pointer to their own light kind. Since the light can vanish
 * before the target does, each IApplyDynamic first calls ILightIsLive, and a derived class empties
 * its typed pointers when that fails.
 */
#include "vfAnimation/voLightModifier.h"

#include "CoreLib/crColor.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voGLight/voLightInfo.h"

#include <algorithm>

namespace {

// Degrees of a full cone to radians of its half angle.
constexpr float kHalfConeRadiansPerDegree = 0.017453292f * 0.5f;

// An absent controller returns len unchanged, so the calls can be chained over optional
// controllers.
float Longest(float len, const crRef<voController>& ctl) {
    return ctl ? std::max(len, ctl->GetLength()) : len;
}

// Called for absent controllers too, so that every slot keeps its place in the record.
void WriteCtl(crStream* stream, crResMgr* mgr, const crRef<voController>& ctl) {
    mgr->WriteCreatable(stream, ctl.Get());
}

} // namespace

// ---------------------------------------------------------------------------
// voLightModifier

voLightModifier::~voLightModifier() {
    // In a destructor a virtual call stops at this class, so this empties the three colour
    // controllers only. Those of derived classes have already gone with their own members.
    IClearCtls();
    if (!fTimeConvert.IsStopped())
        IEnd();
}

crRef<voController> voLightModifier::IReadCtl(crStream* stream, crResMgr* mgr) {
    voCreatable* cre = mgr->ReadCreatable(stream);
    // The crRef must take hold of the controller before the reference from reading is given back,
    // or the object could be destroyed in between. A creatable of another class leaves ctl empty
    // and is just released.
    crRef<voController> ctl(voController::ConvertNoRef(cre));
    if (cre)
        cre->UnRef(nullptr);
    return ctl;
}

void voLightModifier::AddTarget(voSceneObject* so) {
    voSimpleModifier::AddTarget(so);
    // A target without a light leaves both fields empty, and IApplyDynamic then does nothing.
    fLight = voLightInfo::ConvertNoRef(IGetTargetGenericInterface(0, voLightInfo::Index()));
    fLightKey = fLight ? fLight->GetKey() : voKey();
}

void voLightModifier::RemoveTarget(voSceneObject* so) {
    // The test comes before the base call, which may change fTarget. Removing some other object
    // keeps the light.
    if (so == fTarget) {
        fLight = nullptr;
        fLightKey = nullptr;
    }
    voSimpleModifier::RemoveTarget(so);
}

// Compares pointers only and never reads through fLight, which may already point to a destroyed
// light. When the key's object is unloaded or is a different one, the pointer and the key are
// dropped together.
bool voLightModifier::ILightIsLive() {
    // A light made outside any page has no key to follow; it lives as long
    // as whoever made it says.
    if (fLight && fLightKey && voLightInfo::ConvertNoRef(fLightKey->ObjectIsLoaded()) != fLight) {
        fLight = nullptr;
        fLightKey = nullptr;
    }
    return fLight != nullptr;
}

void voLightModifier::IClearCtls() {
    fColorCtl = nullptr;
    fAmbientCtl = nullptr;
    fSpecularCtl = nullptr;
}

bool voLightModifier::HasAnima() const {
    return fColorCtl || fAmbientCtl || fSpecularCtl;
}

// The argument acts as a lower bound: starting from 0 with controllers of 2 and 5 the result is 5,
// while starting from 8 it stays 8.
float voLightModifier::MaxAnimLength(float len) const {
    len = Longest(len, fColorCtl);
    len = Longest(len, fAmbientCtl);
    return Longest(len, fSpecularCtl);
}

void voLightModifier::DefaultAnimation() {
    // The call is virtual, so the controllers of derived classes count too: a colour track of 2
    // and a cone track of 5 loop together from 0 to 5. The range is set before Start so that
    // playing begins with the final bounds.
    const float len = MaxAnimLength(0.f);
    fTimeConvert.SetFlags(fTimeConvert.GetFlags() | voAnimTimeConvert::kLoop);
    fTimeConvert.SetBegin(0.f);
    fTimeConvert.SetLoopBegin(0.f);
    fTimeConvert.SetEnd(len);
    fTimeConvert.SetLoopEnd(len);
    // Starting records the play state at the current system time.
    fTimeConvert.Start(-1.0);
}

void voLightModifier::IApplyDynamic() {
    if (!ILightIsLive())
        return;
    // A channel without a controller is not written, so the light keeps the value it has. Each
    // colour starts as opaque black, which stands for components the controller leaves alone.
    if (fColorCtl) {
        crColorRGBA c(0.f, 0.f, 0.f, 1.f);
        fColorCtl->Interp(fCurrentTime, &c);
        fLight->SetDiffuse(c);
    }
    if (fAmbientCtl) {
        crColorRGBA c(0.f, 0.f, 0.f, 1.f);
        fAmbientCtl->Interp(fCurrentTime, &c);
        fLight->SetAmbient(c);
    }
    if (fSpecularCtl) {
        crColorRGBA c(0.f, 0.f, 0.f, 1.f);
        fSpecularCtl->Interp(fCurrentTime, &c);
        fLight->SetSpecular(c);
    }
}

void voLightModifier::Read(crStream* stream, crResMgr* mgr) {
    voSimpleModifier::Read(stream, mgr);
    // The three slots are told apart by their order alone, which must match Write.
    fColorCtl = IReadCtl(stream, mgr);
    fAmbientCtl = IReadCtl(stream, mgr);
    fSpecularCtl = IReadCtl(stream, mgr);
}

void voLightModifier::Write(crStream* stream, crResMgr* mgr) {
    voSimpleModifier::Write(stream, mgr);
    WriteCtl(stream, mgr, fColorCtl);
    WriteCtl(stream, mgr, fAmbientCtl);
    WriteCtl(stream, mgr, fSpecularCtl);
}

// ---------------------------------------------------------------------------
// voOmniModifier

void voOmniModifier::AddTarget(voSceneObject* so) {
    voLightModifier::AddTarget(so);
    // Null for a light that is not an omni light; its colours are still animated, but the
    // attenuation step is skipped.
    fOmni = voOmniLightInfo::ConvertNoRef(fLight);
}

void voOmniModifier::RemoveTarget(voSceneObject* so) {
    voLightModifier::RemoveTarget(so);
    // If fLight is still set, the removed object was not the target, and the typed pointer stays
    // valid with it.
    if (!fLight)
        fOmni = nullptr;
}

void voOmniModifier::IClearCtls() {
    voLightModifier::IClearCtls();
    fAttenCtl = nullptr;
}

bool voOmniModifier::HasAnima() const {
    return voLightModifier::HasAnima() || fAttenCtl;
}

float voOmniModifier::MaxAnimLength(float len) const {
    return Longest(voLightModifier::MaxAnimLength(len), fAttenCtl);
}

void voOmniModifier::IApplyAtten() {
    if (!fAttenCtl || !fOmni)
        return;
    // Components the controller does not animate keep the initial values.
    crScalarTriple p = fInitAtten;
    fAttenCtl->Interp(fCurrentTime, &p);
    // X, Y and Z of the triple are the constant, linear and quadratic terms: (1, 0.5, 0) sets a
    // linear term of 0.5 and no quadratic one.
    fOmni->SetConstantAttenuation(p.fX);
    fOmni->SetLinearAttenuation(p.fY);
    fOmni->SetQuadraticAttenuation(p.fZ);
}

void voOmniModifier::IApplyDynamic() {
    // fOmni names the same light as fLight and must be emptied with it, because IApplyAtten tests
    // only fOmni and would otherwise write to a light that is gone.
    if (!ILightIsLive()) {
        fOmni = nullptr;
        return;
    }
    voLightModifier::IApplyDynamic();
    IApplyAtten();
}

void voOmniModifier::Read(crStream* stream, crResMgr* mgr) {
    voLightModifier::Read(stream, mgr);
    fAttenCtl = IReadCtl(stream, mgr);
    fInitAtten.Read(stream);
}

void voOmniModifier::Write(crStream* stream, crResMgr* mgr) {
    voLightModifier::Write(stream, mgr);
    WriteCtl(stream, mgr, fAttenCtl);
    fInitAtten.Write(stream);
}

// ---------------------------------------------------------------------------
// voSpotModifier

void voSpotModifier::AddTarget(voSceneObject* so) {
    voOmniModifier::AddTarget(so);
    fSpot = voSpotLightInfo::ConvertNoRef(fLight);
}

void voSpotModifier::RemoveTarget(voSceneObject* so) {
    voOmniModifier::RemoveTarget(so);
    if (!fLight)
        fSpot = nullptr;
}

void voSpotModifier::IClearCtls() {
    voOmniModifier::IClearCtls();
    fInnerCtl = nullptr;
    fOuterCtl = nullptr;
}

bool voSpotModifier::HasAnima() const {
    return voOmniModifier::HasAnima() || fInnerCtl || fOuterCtl;
}

float voSpotModifier::MaxAnimLength(float len) const {
    return Longest(Longest(voOmniModifier::MaxAnimLength(len), fInnerCtl), fOuterCtl);
}

void voSpotModifier::IApplyDynamic() {
    // fLight, fOmni and fSpot name one light, so all of them are empty after a failed check.
    if (!ILightIsLive()) {
        fOmni = nullptr;
        fSpot = nullptr;
        return;
    }
    voOmniModifier::IApplyDynamic();
    // Colours and attenuation are already applied here; a light that is not a spot light only goes
    // without the cone.
    if (!fSpot)
        return;
    if (fInnerCtl) {
        float a = 0.f;
        fInnerCtl->Interp(fCurrentTime, &a);
        // The light takes half the cone in radians: a controller value of 90 degrees gives about
        // 0.785, which is 45 degrees.
        fSpot->SetSpotInner(a * kHalfConeRadiansPerDegree);
    }
    if (fOuterCtl) {
        float a = 0.f;
        fOuterCtl->Interp(fCurrentTime, &a);
        fSpot->SetSpotOuter(a * kHalfConeRadiansPerDegree);
    }
}

void voSpotModifier::Read(crStream* stream, crResMgr* mgr) {
    voOmniModifier::Read(stream, mgr);
    fInnerCtl = IReadCtl(stream, mgr);
    fOuterCtl = IReadCtl(stream, mgr);
}

void voSpotModifier::Write(crStream* stream, crResMgr* mgr) {
    // The parent's record ends with the initial attenuation, so the two cone controllers follow
    // that triple.
    voOmniModifier::Write(stream, mgr);
    WriteCtl(stream, mgr, fInnerCtl);
    WriteCtl(stream, mgr, fOuterCtl);
}

// ---------------------------------------------------------------------------
// voLtdDirModifier

void voLtdDirModifier::AddTarget(voSceneObject* so) {
    voLightModifier::AddTarget(so);
    fLtdDir = voLimitedDirLightInfo::ConvertNoRef(fLight);
}

void voLtdDirModifier::RemoveTarget(voSceneObject* so) {
    voLightModifier::RemoveTarget(so);
    if (!fLight)
        fLtdDir = nullptr;
}

void voLtdDirModifier::IClearCtls() {
    voLightModifier::IClearCtls();
    fWidthCtl = nullptr;
    fHeightCtl = nullptr;
    fDepthCtl = nullptr;
}

bool voLtdDirModifier::HasAnima() const {
    return voLightModifier::HasAnima() || fWidthCtl || fHeightCtl || fDepthCtl;
}

float voLtdDirModifier::MaxAnimLength(float len) const {
    // The parent's result is the innermost value, so the colour controllers can also decide the
    // length.
    return Longest(Longest(Longest(voLightModifier::MaxAnimLength(len), fWidthCtl), fHeightCtl),
                   fDepthCtl);
}

void voLtdDirModifier::IApplyDynamic() {
    if (!ILightIsLive()) {
        fLtdDir = nullptr;
        return;
    }
    voLightModifier::IApplyDynamic();
    // The colours have been written by now; a light of another kind just has no box to set.
    if (!fLtdDir)
        return;
    float v = 0.f;
    if (fWidthCtl) {
        fWidthCtl->Interp(fCurrentTime, &v);
        fLtdDir->SetWidth(v);
    }
    if (fHeightCtl) {
        fHeightCtl->Interp(fCurrentTime, &v);
        fLtdDir->SetHeight(v);
    }
    if (fDepthCtl) {
        fDepthCtl->Interp(fCurrentTime, &v);
        fLtdDir->SetDepth(v);
    }
}

void voLtdDirModifier::Read(crStream* stream, crResMgr* mgr) {
    voLightModifier::Read(stream, mgr);
    // Width, height and depth must be read in the order in which Write stores them, since a
    // swapped pair would still load and animate the wrong side.
    fWidthCtl = IReadCtl(stream, mgr);
    fHeightCtl = IReadCtl(stream, mgr);
    fDepthCtl = IReadCtl(stream, mgr);
}

void voLtdDirModifier::Write(crStream* stream, crResMgr* mgr) {
    voLightModifier::Write(stream, mgr);
    WriteCtl(stream, mgr, fWidthCtl);
    WriteCtl(stream, mgr, fHeightCtl);
    WriteCtl(stream, mgr, fDepthCtl);
}
