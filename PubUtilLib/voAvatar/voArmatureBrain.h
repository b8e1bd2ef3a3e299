// voArmatureBrain and voAvTask: the base of every avatar brain and of every
// task a brain runs.
//
// An avatar's armature keeps a stack of brains and applies only the top one
// each frame. Every brain carries a first-in-first-out queue of tasks (walk
// to a point, play a one-shot, push or pop a brain): at most one task runs at
// a time, at most one ends and one starts per processing pass, and a task's
// Finish always runs before its successor's Start. The brain owns each task
// from the moment it is queued (one reference) and releases it after Finish,
// when it leaves an age while still queued, or when the brain goes. The
// brain does not own its armature, nor the behaviours its subclasses list.
//
// Tasks are creatables so that they can travel inside task messages to other
// clients. Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "voCreatable.h"

#include <cstdint>
#include <deque>
#include <vector>

class crResMgr;
class crStream;
class voArmatureBehavior;
class voArmatureMod;
class voArmatureModBase;
class voArmatureBrain;
class voAvTaskMsg;
class voDebugText;
class voMessage;

class voAvTask : public voCreatable {
    VO_CREATABLE(voAvTask, voCreatable)
public:
    voAvTask() = default;
    // A task let go while it still limits the player's input gives the
    // input back.
    ~voAvTask() override;

    // Life of a task. Start: true once begun, false to be asked again next
    // pass. Process: true while the task wants more frames. The avatar is
    // null when the brain's armature is not a full avatar.
    virtual bool Start(voArmatureMod* avatar, voArmatureBrain* brain, double time, float elapsed);
    virtual bool Process(voArmatureMod* avatar, voArmatureBrain* brain, double time, float elapsed);
    virtual void Finish(voArmatureMod* avatar, voArmatureBrain* brain, double time, float elapsed);
    virtual void LeaveAge(voArmatureMod* avatar);
    virtual void DumpDebug(const char* name, int& x, int& y, int lineHeight,
                           voDebugText& debugText);

    // Tasks that take control of the local avatar hide the cursor and put the
    // personal interface away while they run; calls must be paired.
    virtual void ILimitPlayersInput(voArmatureMod* avatar);
    virtual void IUndoLimitPlayersInput(voArmatureMod* avatar);
    // Undoes every limit this task still holds, however it ends: finished,
    // left behind by its avatar's age, or let go with its brain.
    void IReleaseInputLimits();
    bool ILimitsInput() const { return fInputLimits > 0; }

    // The base task has no record of its own.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint32_t fInputLimits = 0; // limits applied for the local avatar, not yet undone
};

using voAvTaskQueue = std::deque<voAvTask*>;

class voArmatureBrain : public voCreatable {
    VO_CREATABLE(voArmatureBrain, voCreatable)
public:
    voArmatureBrain() = default;
    ~voArmatureBrain() override;
    voArmatureBrain(const voArmatureBrain&) = delete;
    voArmatureBrain& operator=(const voArmatureBrain&) = delete;

    // The frame: runs the tasks, then the armature's animations. False asks
    // the armature to pop and release this brain.
    virtual bool Apply(double time, float elapsed);

    // Hooks the armature calls as the stack changes.
    virtual void Activate(voArmatureModBase* armature);
    virtual void Deactivate() {}
    virtual void Suspend() {}
    virtual void Resume() {}
    virtual void Spawn(double time) { (void)time; }
    virtual void OnBehaviorStop(uint8_t index) { (void)index; }
    // Drops the queued tasks (after telling them); the running task stays.
    // True: the brain leaves with the age.
    virtual bool LeaveAge();

    // Tasks
    virtual bool IsRunningTask() const;
    // Takes over the caller's reference on the task; null is ignored.
    virtual void QueueTask(voAvTask* task);

    virtual void DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) {
        (void)x;
        (void)y;
        (void)lineHeight;
        (void)debugText;
    }

    // Task messages hand their task to the queue; anything else is left for
    // the armature.
    virtual bool MsgReceive(voMessage* msg);

    // Record: a fixed placeholder of 21 bytes that subclasses write ahead of
    // their own fields.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Helpers of brains and tasks
    // Whether the avatar is this client's player's (false for null).
    static bool IsLocalAvatar(const voArmatureMod* avatar);
    // Whether msg came from another player's client (voIsFromOtherClient)
    // and would act on this client's own avatar: such a message is refused,
    // with one line in "Avatar.log" naming it.
    static bool RefuseFromOtherClient(const voArmatureMod* avatar, const voMessage* msg);
    // A camera command to this client's cameras only: by exact type, never
    // over the network.
    static void SendLocalCameraCommand(int command);

    // State, for the armature and tests.
    voArmatureModBase* GetArmature() const { return fArmature; }
    voArmatureMod* GetAvatar() const { return fAvMod; }
    voAvTask* GetCurrentTask() const { return fCurTask; }
    size_t GetNumQueuedTasks() const { return fTaskQueue.size(); }

protected:
    // One processing pass: at most one task ends and one starts.
    virtual void IProcessTasks(double time, float elapsed);
    virtual bool IHandleTaskMsg(voAvTaskMsg* msg);
    // True when msg is another client's task for this client's own avatar,
    // refused (RefuseFromOtherClient) and so consumed without effect.
    bool IRefuseOtherClientsTask(voAvTaskMsg* msg) const;
    // The same for any message that steers this brain's avatar.
    bool IRefuseFromOtherClient(const voMessage* msg) const {
        return RefuseFromOtherClient(ITaskAvatar(), msg);
    }
    // fArmature as a full avatar, asked anew at each task call.
    voArmatureMod* ITaskAvatar() const;

    voAvTaskQueue fTaskQueue;                    // waiting, oldest first; owned
    voAvTask* fCurTask = nullptr;                // running; owned
    voArmatureModBase* fArmature = nullptr;      // not owned
    voArmatureMod* fAvMod = nullptr;             // fArmature when it is a full avatar
    std::vector<voArmatureBehavior*> fBehaviors; // filled and freed by subclasses
};
