#include "voAvatar/voArmatureBrain.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voMessageOrigin.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvOneShotLinkTask.h"
#include "voAvatar/voAvatarMgr.h"
#include "voDebugText.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voStatusLog/voStatusLog.h"

// ---- voAvTask -----------------------------------------------------------------

bool voAvTask::Start(voArmatureMod*, voArmatureBrain*, double, float) {
    return true;
}

bool voAvTask::Process(voArmatureMod*, voArmatureBrain*, double, float) {
    return false;
}

void voAvTask::Finish(voArmatureMod*, voArmatureBrain*, double, float) {}

void voAvTask::LeaveAge(voArmatureMod*) {}

void voAvTask::DumpDebug(const char*, int& x, int& y, int lineHeight, voDebugText& debugText) {
    debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y), "<anonymous task>");
    y += lineHeight;
}

bool voArmatureBrain::IsLocalAvatar(const voArmatureMod* avatar) {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    return avatar && mgr && mgr->GetLocalAvatar() == avatar;
}

bool voArmatureBrain::RefuseFromOtherClient(const voArmatureMod* avatar, const voMessage* msg) {
    if (!voIsFromOtherClient(msg) || !IsLocalAvatar(avatar))
        return false;
    voStatusLog::AddLineS(
        "Avatar.log",
        ST::format("{}: refused from another client on the local avatar", msg->ClassName()));
    return true;
}

void voArmatureBrain::SendLocalCameraCommand(int command) {
    auto* cam = new voCameraMsg;
    cam->SetCmd(command);
    cam->SetBCastFlag(voMessage::kBCastByExactType);
    cam->SetBCastFlag(voMessage::kNetPropagate, false);
    cam->Send();
}

namespace {

void SetInputLimited(bool limited) {
    if (voInputInterfaceMgr* input = voInputInterfaceMgr::GetInstance())
        input->ForceCursorHidden(limited);
    (new vfTakMsg(limited ? vfTakMsg::kTempDisableTakandBB : vfTakMsg::kTempEnableTakandBB))
        ->Send();
}

} // namespace

voAvTask::~voAvTask() {
    IReleaseInputLimits();
}

void voAvTask::ILimitPlayersInput(voArmatureMod* avatar) {
    if (!voArmatureBrain::IsLocalAvatar(avatar))
        return;
    ++fInputLimits;
    SetInputLimited(true);
}

void voAvTask::IUndoLimitPlayersInput(voArmatureMod* avatar) {
    if (!voArmatureBrain::IsLocalAvatar(avatar))
        return;
    if (fInputLimits > 0)
        --fInputLimits;
    SetInputLimited(false);
}

void voAvTask::IReleaseInputLimits() {
    // The avatar may be gone or no longer the player's by now: the limits
    // were taken for the player's input, and that is what is given back.
    for (; fInputLimits > 0; --fInputLimits)
        SetInputLimited(false);
}

void voAvTask::Read(crStream*, crResMgr*) {}

void voAvTask::Write(crStream*, crResMgr*) {}

// ---- voArmatureBrain ------------------------------------------------------------

voArmatureBrain::~voArmatureBrain() {
    for (voAvTask* task : fTaskQueue)
        task->UnRef();
    fTaskQueue.clear();
    if (fCurTask) {
        fCurTask->IReleaseInputLimits();
        fCurTask->UnRef();
    }
    fCurTask = nullptr;
}

bool voArmatureBrain::Apply(double time, float elapsed) {
    IProcessTasks(time, elapsed);
    if (fArmature)
        fArmature->ApplyAnimations(time, elapsed);
    return true;
}

void voArmatureBrain::Activate(voArmatureModBase* armature) {
    fArmature = armature;
    fAvMod = voArmatureMod::ConvertNoRef(armature);
}

bool voArmatureBrain::LeaveAge() {
    voArmatureMod* avatar = ITaskAvatar();
    if (fCurTask)
        fCurTask->LeaveAge(avatar);
    // Popped one at a time: a task's LeaveAge may look at the queue.
    while (!fTaskQueue.empty()) {
        voAvTask* task = fTaskQueue.front();
        fTaskQueue.pop_front();
        task->LeaveAge(avatar);
        task->UnRef();
    }
    return true;
}

bool voArmatureBrain::IsRunningTask() const {
    return fCurTask || !fTaskQueue.empty();
}

void voArmatureBrain::QueueTask(voAvTask* task) {
    if (task)
        fTaskQueue.push_back(task);
}

bool voArmatureBrain::MsgReceive(voMessage* msg) {
    if (voAvTaskMsg* taskMsg = voAvTaskMsg::ConvertNoRef(msg))
        return IRefuseOtherClientsTask(taskMsg) || IHandleTaskMsg(taskMsg);
    return false;
}

bool voArmatureBrain::IRefuseOtherClientsTask(voAvTaskMsg* msg) const {
    // Another client drives its own player's avatar; what it sends this
    // client's player (a seek, a one-shot, a brain to push or pop, any other
    // task) is consumed unused. Its link animation is the one exception: the
    // link task plays it without sending anyone away.
    if (voAvOneShotLinkTask::ConvertNoRef(msg->GetTask<voCreatable>()))
        return false;
    return RefuseFromOtherClient(ITaskAvatar(), msg);
}

bool voArmatureBrain::IHandleTaskMsg(voAvTaskMsg* msg) {
    // The message keeps its own reference to its task; the queue takes one.
    if (voAvTask* task = voAvTask::ConvertNoRef(msg->GetTask<voCreatable>())) {
        // Another client may show its link animation on this avatar but
        // never send this client's player away.
        if (auto* link = voAvOneShotLinkTask::ConvertNoRef(task);
            link && msg->HasBCastFlag(voMessage::kNetNonLocal))
            link->SetFromOtherClient(true);
        task->Ref();
        QueueTask(task);
    }
    return true;
}

voArmatureMod* voArmatureBrain::ITaskAvatar() const {
    return voArmatureMod::ConvertNoRef(fArmature);
}

void voArmatureBrain::IProcessTasks(double time, float elapsed) {
    voArmatureMod* avatar = ITaskAvatar();
    if (fCurTask) {
        if (fCurTask->Process(avatar, this, time, elapsed))
            return;
        voAvTask* done = fCurTask;
        fCurTask = nullptr;
        done->Finish(avatar, this, time, elapsed);
        done->IReleaseInputLimits();
        done->UnRef();
    }
    if (fTaskQueue.empty())
        return;
    // The head keeps its place until it agrees to start; the tasks behind it
    // wait.
    voAvTask* next = fTaskQueue.front();
    if (next->Start(avatar, this, time, elapsed)) {
        // Start may have queued more; the head is still the same task.
        fTaskQueue.pop_front();
        fCurTask = next;
    }
}

// Record: u32 0, u8 flag (a key follows when non-zero), u32 0, u32 0, u64 0.
void voArmatureBrain::Read(crStream* stream, crResMgr* mgr) {
    crCheckedReader in(stream);
    uint32_t word = 0;
    uint8_t flag = 0;
    if (!in.LE32(&word) || !in.Byte(&flag)) {
        voStatusLog::RefuseRecord(ClassName(), "brain record cut short");
        return;
    }
    if (flag != 0)
        mgr->ReadKey(stream); // kept by nobody: released at once
    if (!in.Skip(16))
        voStatusLog::RefuseRecord(ClassName(), "brain record cut short");
}

void voArmatureBrain::Write(crStream* stream, crResMgr*) {
    stream->WriteLE32(0);
    stream->WriteByte(0);
    stream->WriteLE32(0);
    stream->WriteLE32(0);
    stream->WriteLE32(0);
    stream->WriteLE32(0);
}
