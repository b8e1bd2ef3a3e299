// voAvBrainGeneric: plays a multistage behaviour on an avatar; voAvBrainCoop
// is the same for one side of a cooperative animation of two avatars.
//
// Seats, ladders, emotes and scripted behaviours are generic brains pushed
// on top of the human brain. The brain plays its stages one at a time, with
// a fade in, a fade out, rules for leaving (a task, a new brain, any input)
// and a move mode that says whether the animation moves the avatar. Its
// stages' notifications go to one recipient (the coop brain: to a list,
// tagged with the cooperation's initiator and serial).
//
// The brain owns its stages and its start and end messages; it points at
// its armature without owning it. A brain read from a record is checked as
// it is read: a current stage outside the list, an entry that is no stage,
// or a mode or type out of range refuses the record, which leaves the brain
// with no stages (it then leaves on its first frame). Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "voAnimation/voAGAnim.h"
#include "voAvatar/voAnimStage.h"
#include "voAvatar/voArmatureBrain.h"

#include <cstdint>
#include <vector>

class voAvTaskMsg;
class voMessage;
class voNotifyMsg;

class voAvBrainGeneric : public voArmatureBrain {
    VO_CREATABLE(voAvBrainGeneric, voArmatureBrain)
public:
    enum BrainType : uint32_t {
        kGeneric = 0,
        kLadder = 1,
        kSit = 2,
        kSitOnGround = 3,
        kEmote = 4,
        kAFK = 5,
        kNumBrainTypes = 6,
        kNonGeneric = 6,
    };
    enum ExitFlag : uint32_t {
        kExitNormal = 0,
        kExitAnyTask = 1,
        kExitNewBrain = 2,
        kExitAnyInput = 4,
        kExitMaxFlag = 8,
    };
    enum MoveMode : uint32_t {
        kMoveAbsolute = 0,
        kMoveRelative = 1,
        kMoveNormal = 2,
        kMoveStandstill = 3,
        kMaxMoveMode = 4,
        kForceSize = 255,
    };
    enum Mode : uint32_t {
        kEntering = 1,
        kNormal = 2,
        kFadingIn = 3,
        kFadingOut = 4,
        kExit = 5,
        kAbort = 6,
        kMaxMode = 7,
        kModeSize = 255,
    };

    voAvBrainGeneric() = default;
    // Takes over the stages and both messages (either may be null).
    voAvBrainGeneric(voAnimStageVec stages, voMessage* startMessage, voMessage* endMessage,
                     const voKey& recipient, uint32_t exitFlags, float fadeIn, float fadeOut,
                     MoveMode moveMode);
    ~voAvBrainGeneric() override;

    // The brain stack's hooks
    bool Apply(double time, float elapsed) override;
    void Activate(voArmatureModBase* armature) override;
    void Deactivate() override;
    bool LeaveAge() override;
    bool IsRunningTask() const override { return !fStages.empty(); }
    bool MsgReceive(voMessage* msg) override;
    void DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) override;

    // Notifications
    virtual voKey GetRecipient() const { return fRecipient; }
    virtual void SetRecipient(const voKey& recipient) { fRecipient = recipient; }
    // Sends a stage's notification to the recipients, taking over the
    // caller's reference; false (the reference stays with the caller): there
    // is nobody to send it to.
    virtual bool RelayNotifyMsg(voNotifyMsg* msg);

    // Stages
    // Takes over the stage.
    void AddStage(voAnimStage* stage) { fStages.push_back(stage); }
    size_t GetNumStages() const { return fStages.size(); }
    voAnimStage* GetStage(size_t i) const { return i < fStages.size() ? fStages[i] : nullptr; }
    voAnimStage* GetCurStage() const { return GetStage(static_cast<size_t>(fCurStage)); }
    int32_t GetCurStageNum() const { return fCurStage; }
    // Before activation only (a brain built from a state record); an index
    // outside the list is ignored.
    void SetCurStageNum(int32_t index) {
        if (index >= 0 && static_cast<size_t>(index) < fStages.size())
            fCurStage = index;
    }
    // The index of stage in the list, or -1.
    int32_t GetStageNum(const voAnimStage* stage) const;
    // Moves to another stage (setTime: the new stage starts at newTime).
    void ISwitchStages(int32_t oldIndex, int32_t newIndex, bool setTime, float newTime,
                       double worldTime);

    // Settings and state
    BrainType GetType() const { return fType; }
    void SetType(BrainType type) { fType = type; }
    uint32_t GetExitFlags() const { return fExitFlags; }
    Mode GetMode() const { return fMode; }
    void SetMode(Mode mode) { fMode = mode; }
    bool GetForward() const { return fForward; }
    void SetForward(bool on) { fForward = on; }
    float GetFadeIn() const { return fFadeIn; }
    float GetFadeOut() const { return fFadeOut; }
    MoveMode GetMoveMode() const { return fMoveMode; }
    voAGAnim::BodyUsage GetBodyUsage() const { return fBodyUsage; }
    void SetBodyUsage(voAGAnim::BodyUsage usage) { fBodyUsage = usage; }
    bool GetReverseFBControlsOnRelease() const { return fReverseFBControlsOnRelease; }
    void SetReverseFBControlsOnRelease(bool on) { fReverseFBControlsOnRelease = on; }
    voMessage* GetStartMessage() const { return fStartMessage; }
    voMessage* GetEndMessage() const { return fEndMessage; }

    // Record: the base brain's placeholder, the stages (each as a creatable
    // followed by its running state), current stage, type, exit flags, mode,
    // direction, start and end messages behind a flag byte, fades, move
    // mode, body usage and the recipient.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    bool IHandleTaskMsg(voAvTaskMsg* msg) override;
    // Reads the generic part of the record; false when refused (logged).
    bool IReadGeneric(crStream* stream, crResMgr* mgr);
    // Its steps, in the order of the record; each gives false when it
    // refused the record (logged).
    struct RecordSettings;
    bool IRefuseRecord(const char* reason) const;
    bool IReadPlaceholder(crStream* stream, crResMgr* mgr);
    bool IReadStages(crStream* stream, crResMgr* mgr, uint32_t* count);
    bool IReadModes(crStream* stream, crResMgr* mgr, RecordSettings* settings);
    bool IReadFades(crStream* stream, crResMgr* mgr, RecordSettings* settings);
    bool ITakeSettings(const RecordSettings& settings, uint32_t count);
    void IExitMoveMode();
    // The stage's animation detached and its binding cleared.
    void IDetachStage(voAnimStage* stage);
    void IDeleteStages();
    bool IIsLocalAvatar() const;

    Mode fMode = kEntering;
    voKey fRecipient;
    voAnimStageVec fStages; // owned
    int32_t fCurStage = 0;
    BrainType fType = kGeneric;
    uint32_t fExitFlags = kExitNormal;
    bool fForward = true;               // direction of the last key-driven move
    voMessage* fStartMessage = nullptr; // one reference, sent once
    voMessage* fEndMessage = nullptr;   // one reference, sent once
    bool fReverseFBControlsOnRelease = false;
    float fFadeIn = 0.f;  // blend units per second; 0: none
    float fFadeOut = 0.f; // blend units per second; 0: none
    MoveMode fMoveMode = kMoveRelative;
    voAGAnim::BodyUsage fBodyUsage = voAGAnim::kBodyUnknown;
};

class voAvBrainCoop : public voAvBrainGeneric {
    VO_CREATABLE(voAvBrainCoop, voAvBrainGeneric)
public:
    voAvBrainCoop() = default;
    voAvBrainCoop(voAnimStageVec stages, voMessage* startMessage, voMessage* endMessage,
                  const voKey& recipient, uint32_t exitFlags, float fadeIn, float fadeOut,
                  MoveMode moveMode, uint32_t initiatorID, uint16_t initiatorSerial,
                  const voKey& hostKey, const voKey& guestKey);

    bool MsgReceive(voMessage* msg) override;
    // The first recipient (null when there is none); setting appends.
    voKey GetRecipient() const override;
    void SetRecipient(const voKey& recipient) override;
    bool RelayNotifyMsg(voNotifyMsg* msg) override;

    uint32_t GetInitiatorID() const { return fInitiatorID; }
    uint16_t GetInitiatorSerial() const { return fInitiatorSerial; }
    // The serial of the next cooperation this client starts: one 16-bit
    // counter for the whole process (it wraps), main thread only.
    static uint16_t NextInitiatorSerial();
    const voKey& GetHostKey() const { return fHostKey; }
    const voKey& GetGuestKey() const { return fGuestKey; }
    bool IsWaitingForClick() const { return fWaitingForClick; }
    void EnableGuestClick() { fWaitingForClick = true; }
    const std::vector<voKey>& GetRecipients() const { return fRecipients; }

    // Record: the generic brain's, then initiator id and serial, host and
    // guest keys each behind a flag byte, waiting-for-click, and the
    // recipients behind a 16-bit count.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    uint32_t fInitiatorID = 0;
    uint16_t fInitiatorSerial = 0;
    voKey fGuestKey;
    voKey fHostKey;
    bool fWaitingForClick = false; // the host waits for the guest's click
    std::vector<voKey> fRecipients;
};
