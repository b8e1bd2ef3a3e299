// voPostEffectMod: draws one separate scene page after the main view
// through a camera of its own, fixed or attached to the modifier's target.
//
// It owns a private page tree manager holding the scene node it refers to,
// and a render request (reference counted) that draws that manager after
// the main view. While enabled it refreshes and submits the request on
// every render message; animation commands switch it on and off. Reading
// does not enable it. Main thread only.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "vnModifier/voModifier.h"

#include <memory>

class voPageTreeMgr;
class voRenderRequest;
class voRenderTarget;
class voSceneNode;

class voPostEffectMod : public voSingleModifier {
    VO_CREATABLE(voPostEffectMod, voSingleModifier)
public:
    enum { kEnabled = 0 }; // state bits
    enum { kNodeRef = 0 }; // reference type of the scene node

    voPostEffectMod();
    ~voPostEffectMod() override;

    bool MsgReceive(voMessage* msg) override;
    bool IEval(double, float, uint32_t) override { return false; }

    // Record: the single-modifier record, state bits, hither, yon, fields
    // of view (degrees), the node key, the default view matrices.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Camera settings; IUpdateRenderRequest brings the request up to date.
    void SetHither(float hither) { fHither = hither; }
    void SetYon(float yon) { fYon = yon; }
    void SetFovX(float deg) { fFovX = deg; }
    void SetFovY(float deg) { fFovY = deg; }
    float GetFovX() const { return fFovX; }
    float GetFovY() const { return fFovY; }
    void SetDefaultC2W(const crMatrix44& c2w) { fDefaultC2W = c2w; }
    void IUpdateRenderRequest();

    bool IsEnabled() const { return fState.IsBitSet(kEnabled); }
    bool IsRegistered() const { return fRegistered; }
    voPageTreeMgr* GetPageMgr() const { return fPageMgr.get(); }
    voRenderRequest* GetRenderRequest() const { return fRenderRequest; }

protected:
    void IRegisterForRenderMsg(bool on);
    void ISetEnable(bool on);

    crBitVector fState;
    float fHither = 1.f;
    float fYon = 100.f;
    float fFovX = 0.7853982f; // degrees, replaced by the record
    float fFovY = 0.5890486f;
    voKey fNodeKey;
    std::unique_ptr<voPageTreeMgr> fPageMgr;
    std::unique_ptr<voRenderTarget> fRenderTarget; // nothing sets it: the screen
    voRenderRequest* fRenderRequest = nullptr;     // one reference held
    crMatrix44 fDefaultW2C;
    crMatrix44 fDefaultC2W;
    bool fRegistered = false; // hears the render message
};
