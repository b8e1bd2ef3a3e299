// voCameraModifier1: a camera placed in the scene.
//
// A single-target modifier on the scene object that stands where the camera
// is. It holds the camera's position (fFrom) and point of attention (fAt),
// its field of view, its transition rules and its brain, which moves it each
// frame. The virtual camera keeps cameras on its stack, tells them Push and
// Pop when they gain or lose control and calls Update while they are in
// control; Update also carries the camera along with its subject's subworld
// (a moving platform with a physics world of its own).
//
// The camera owns its transition rules and one reference on each message it
// keeps; it does not own its brain. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

#include <memory>
#include <vector>

class voCameraBrain1;
class voCameraMsg;
class voMessage;

// One transition rule: how the view moves when this camera is pushed over
// the camera fTransTo (any camera when null).
struct CamTrans {
    voKey fTransTo;
    bool fCutPos = false;
    bool fCutPOA = false;
    bool fIgnore = false; // pushing over fTransTo is refused
    float fVelocity = 0.f;
    float fAccel = 0.f;
    float fDecel = 0.f;
    float fPOAVelocity = 0.f;
    float fPOAAccel = 0.f;
    float fPOADecel = 0.f;
};

class voCameraModifier1 : public voSingleModifier {
    VO_CREATABLE(voCameraModifier1, voSingleModifier)
public:
    // voGenRefMsg types; only kRefBrain and kRefCallbackMsg are acted on.
    enum { kRefBrain = 0, kRefCut = 1, kRefTrack = 2, kRefCallbackMsg = 3 };

    voCameraModifier1() = default;
    ~voCameraModifier1() override;

    // ---- Control, from the virtual camera ----
    bool IEval(double secs, float delSecs, uint32_t dirty) override;
    void AddTarget(voSceneObject* so) override;
    // The object lets the camera go or is destroyed: it also leaves the
    // virtual camera's list of loaded cameras, which must not keep it.
    void RemoveTarget(voSceneObject* so) override;
    virtual void Update();
    virtual void Push(bool recenter);
    virtual void Pop();
    virtual bool GetFaded();
    virtual bool SetFaded(bool faded);

    // ---- View ----
    const crPoint3& GetFrom() const { return fFrom; }
    const crPoint3& GetAt() const { return fAt; }
    void SetFrom(const crPoint3& p) { fFrom = p; }
    void SetAt(const crPoint3& p) { fAt = p; }
    float GetFOVw() const { return fFOVw; }
    float GetFOVh() const { return fFOVh; }
    void SetFOVw(float w) { fFOVw = w; }
    void SetFOVh(float h) { fFOVh = h; }
    bool GetAnimated() const { return fAnimated; }
    void SetAnimated(bool on) { fAnimated = on; }
    void SetAnimOnPushPop(bool startOnPush, bool stopOnPop, bool resetOnPop) {
        fStartAnimOnPush = startOnPush;
        fStopAnimOnPop = stopOnPop;
        fResetAnimOnPop = resetOnPop;
    }

    // ---- Brain ----
    voCameraBrain1* GetBrain() const { return fBrain; }
    // Links both ways (null unlinks).
    void SetBrain(voCameraBrain1* brain);

    // ---- Transition rules and stored messages ----
    size_t GetNumTrans() const { return fTrans.size(); }
    const CamTrans& GetTrans(size_t i) const { return *fTrans[i]; }
    void AddTrans(const CamTrans& rule) { fTrans.push_back(std::make_unique<CamTrans>(rule)); }
    size_t GetNumMessages() const { return fMessageQueue.size(); }
    voMessage* GetMessage(size_t i) const { return fMessageQueue[i]; }
    // Keeps a reference of its own.
    void AddMessage(voMessage* msg);
    size_t GetNumFOVInstructions() const { return fFOVInstructions.size(); }
    voCameraMsg* GetFOVInstruction(size_t i) const { return fFOVInstructions[i]; }
    void AddFOVInstruction(voCameraMsg* msg);

    // ---- Subworld tracking ----
    const crPoint3& GetLastSubPos() const { return fLastSubPos; }
    const crPoint3& GetLastSubPOA() const { return fLastSubPOA; }
    bool GetInSubLastUpdate() const { return fInSubLastUpdate; }
    // A camera that starts where another stands takes its subworld place.
    void SetLastSub(const crPoint3& pos, const crPoint3& poa) {
        fLastSubPos = pos;
        fLastSubPOA = poa;
        fInSubLastUpdate = true;
    }

    // ---- Messages and record ----
    bool MsgReceive(voMessage* msg) override;
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    // The subject's subworld, looked up as Update needs it.
    voKey IFindSubworld(voSceneObject* subject) const;
    // Sends an animation command to the target and the subject.
    void ISendAnimCmd(int cmd);
    void IClearMessages();

    crPoint3 fFrom;
    crPoint3 fAt;
    voCameraBrain1* fBrain = nullptr; // not owned
    std::vector<std::unique_ptr<CamTrans>> fTrans;
    float fFOVw = 45.f;
    float fFOVh = 33.75f;
    std::vector<voMessage*> fMessageQueue;      // one reference each; null when sent or empty
    std::vector<voCameraMsg*> fFOVInstructions; // one reference each; null when empty
    bool fAnimated = false;
    bool fStartAnimOnPush = false;
    bool fStopAnimOnPop = false;
    bool fResetAnimOnPop = false;
    crPoint3 fLastSubPos; // in the subworld's frame while inside one
    crPoint3 fLastSubPOA;
    bool fInSubLastUpdate = false;
    bool fUpdateBrainTarget = false; // the brain still waits for the target's transform
};
