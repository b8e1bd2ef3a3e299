// voMultistageBehMod: a scripted avatar behaviour placed in an age.
//
// The modifier holds a list of animation stages as templates. A notify
// message that names an avatar (a click, a region, a script) sends that
// avatar to the modifier's target and pushes a generic brain playing fresh
// copies of the templates; every trigger gets its own copies, so a running
// brain never sees later changes to the templates. The stages point back at
// the modifier, whose network flags decide how their notifications travel.
//
// The modifier owns its template stages (one reference each) and the list
// that holds them; the avatar owns a brain once the push message reaches
// it. A trigger that came from another client never acts on the local
// player's avatar: the client that triggered acts for its own player. Main
// thread only.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"
#include "voAvatar/voAnimStage.h"

#include <memory>
#include <vector>

class voMultistageModMsg;
class voNotifyMsg;

class voMultistageBehMod : public voSingleModifier {
    VO_CREATABLE(voMultistageBehMod, voSingleModifier)
public:
    voMultistageBehMod() = default;
    // As Init.
    voMultistageBehMod(std::unique_ptr<voAnimStageVec> stages, bool freezePhys, bool smartSeek,
                       bool reverseFBControlsOnRelease, const std::vector<voKey>* receivers);
    ~voMultistageBehMod() override;
    voMultistageBehMod(const voMultistageBehMod&) = delete;
    voMultistageBehMod& operator=(const voMultistageBehMod&) = delete;

    // Setting up
    // Takes over the stage list (null: none) with the reference each stage
    // holds, sets the three flags, and copies the receivers when given
    // (null leaves them as they are).
    virtual void Init(std::unique_ptr<voAnimStageVec> stages, bool freezePhys, bool smartSeek,
                      bool reverseFBControlsOnRelease, const std::vector<voKey>* receivers);

    // Network flags of the stages' notifications; never stored.
    bool NetProp() const { return fNetProp; }
    bool NetForce() const { return fNetForce; }
    void SetNetProp(bool on) { fNetProp = on; }
    void SetNetForce(bool on) { fNetForce = on; }

    // The templates, null when there is no list.
    const voAnimStageVec* GetStages() const { return fStages.get(); }
    bool GetFreezePhys() const { return fFreezePhys; }
    bool GetSmartSeek() const { return fSmartSeek; }
    bool GetReverseFBControlsOnRelease() const { return fReverseFBControlsOnRelease; }
    const std::vector<voKey>& GetReceivers() const { return fReceivers; }

    // Messages: a notify message naming an avatar triggers the behaviour, a
    // multistage modification message changes a template's loop count; both
    // are always taken. Everything else goes to the modifier base.
    bool MsgReceive(voMessage* msg) override;
    // No per-frame work.
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // Record: the single-modifier record, one byte each for freeze physics,
    // smart seek and reverse controls on release, a u32 stage count and
    // that many stage records, a u32 receiver count and that many keys. A
    // refused record leaves the modifier with no stages and its flags and
    // receivers as they were.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Releases every template and the list; the list is none afterwards.
    void IDeleteStageVec();
    bool ITrigger(voNotifyMsg* msg);
    void ISetLoopCount(const voMultistageModMsg* msg);

    std::unique_ptr<voAnimStageVec> fStages; // templates, one reference each; null: none
    bool fFreezePhys = false;                // stored only
    bool fSmartSeek = false;                 // the seek walks instead of sliding
    bool fReverseFBControlsOnRelease = false;
    bool fNetProp = true;
    bool fNetForce = false;
    std::vector<voKey> fReceivers; // stored only
};
