// voAxisAnimModifier: lets the player drag an in-world control with the
// mouse, and voAxisInputInterface, the input layer it pushes while dragging.
//
// An activating notification (normally from the control's logic modifier)
// starts a drag: the modifier pushes its input layer onto the input manager,
// and while the layer is in place, horizontal mouse movement steps the X
// animation and vertical movement the Y animation forwards or backwards.
// When an animation reaches its beginning or end, the modifier sends its
// notification template (with a click-drag event that tells the position)
// on behalf of the logic modifier. Releasing the left button, or in
// all-or-nothing mode the first vertical step, removes the layer again.
//
// The modifier owns its notification template and holds one reference on
// its input layer; the layer points back at the modifier without a
// reference, and the modifier clears that pointer when it goes, since the
// input manager may still hold the layer. Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnModifier/voModifier.h"
#include "voInputCore/voInputInterface.h"

#include <cstdint>

class voAxisAnimModifier;
class voNotifyMsg;

class voAxisInputInterface : public voInputInterface {
public:
    // Enabled, serving owner.
    explicit voAxisInputInterface(voAxisAnimModifier* owner);

    // Routing: above scene interaction, below the GUI.
    uint32_t GetPriorityLevel() const override { return kDebugCmdPrioity; }
    // Left button up removes the layer; other mouse events go to the
    // owner; everything else is left to the layers below.
    bool InterpretInputEvent(voInputEventMsg* msg) override;
    uint32_t GetCurrentCursorID() const override { return kCursorGrab; }
    bool HasInterestingCursorID() const override { return true; }

    // The owner is going; the layer then does nothing more.
    void ClearOwner() { fOwner = nullptr; }

private:
    voAxisAnimModifier* fOwner; // not owned
};

class voAxisAnimModifier : public voSingleModifier {
    VO_CREATABLE(voAxisAnimModifier, voSingleModifier)
public:
    // The fType of the reference messages of the three keys.
    enum { kTypeX = 0, kTypeY = 1, kTypeLogic = 2 };
    // A larger positive movement in one event is taken as a jump and dropped.
    static constexpr float kMaxStep = 0.05f;

    voAxisAnimModifier();
    ~voAxisAnimModifier() override;

    // With a target, the modifier registers for evaluation messages.
    void SetTarget(voSceneObject* so) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // Event callbacks, the activating notification, mouse events from the
    // layer, the interface index and the references of the three keys.
    bool MsgReceive(voMessage* msg) override;

    // State
    bool IsActive() const { return fActive; }
    bool GetAllOrNothing() const { return fAllOrNothing; }
    void SetAllOrNothing(bool on) { fAllOrNothing = on; }
    const ST::string& GetAnimLabel() const { return fAnimLabel; }
    void SetAnimLabel(const ST::string& label) { fAnimLabel = label; }
    int GetIfaceIndex() const { return fIface; }
    const voKey& GetXAnim() const { return fXAnim; }
    const voKey& GetYAnim() const { return fYAnim; }
    const voKey& GetNotificationKey() const { return fNotificationKey; }
    voNotifyMsg* GetNotify() const { return fNotify.Get(); }
    // Takes a reference of its own.
    void SetNotify(voNotifyMsg* msg);
    voAxisInputInterface* GetInputInterface() const { return fInputIface.Get(); }

    // Record: the single-modifier record, the X, Y and notification keys,
    // u8 all-or-nothing, the notification as a creatable, the animation
    // label as a message string.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    // Asks the animation object of key for begin and end callbacks.
    void IRegisterForCallbacks(const voKey& key);
    // Sends the drag notification for an animation event.
    void ISendDragNotify(int event);
    // Steps the animations for one mouse event.
    void IStep(float x, float y, float dx, float dy);
    // Sends an animation command for fAnimLabel to `to`.
    void ISendAnimCmd(const voKey& to, int cmdA, int cmdB = -1);
    // Adds or removes the input layer.
    void IPushLayer(bool add);

    voKey fXAnim;
    voKey fYAnim;
    voKey fNotificationKey; // the logic modifier: sender of the notification
    float fXPos = 0.f;      // last mouse position seen
    float fYPos = 0.f;
    bool fActive = false;
    bool fAllOrNothing = false;
    int fIface = 0;
    crRef<voNotifyMsg> fNotify; // template; receivers come from the record
    ST::string fAnimLabel;
    crRef<voAxisInputInterface> fInputIface;
};
