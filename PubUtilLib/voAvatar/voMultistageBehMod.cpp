#include "voAvatar/voMultistageBehMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvatarMgr.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace {

// The shortest stage record: an empty safe string's length word, the notify
// byte, five u32 rules, and the advance-to and regress-to pairs of a byte
// and a u32.
constexpr uint32_t kMinStageRecord = 2 + 1 + 5 * 4 + 2 * (1 + 4);
// The shortest key reference: its presence byte.
constexpr uint32_t kMinKeyRecord = 1;

// A new stage with the template's rules and trigger; its playing state
// (time, loops done, animation) starts fresh. A template of this modifier
// learns its flags afresh; one handed to Init may name a trigger that has
// gone since, which is never looked at.
voAnimStage* ICopyStage(const voAnimStage& from, voMultistageBehMod* self) {
    auto* copy = new voAnimStage(from.GetAnimName(), from.GetNotify(), from.GetForwardType(),
                                 from.GetBackType(), from.GetAdvanceType(), from.GetRegressType(),
                                 from.GetNumLoops());
    copy->SetAdvanceTo(from.GetDoAdvanceTo(), from.GetAdvanceTo());
    copy->SetRegressTo(from.GetDoRegressTo(), from.GetRegressTo());
    if (from.GetMod() == self)
        copy->SetMod(self);
    else
        copy->SetModFrom(from);
    copy->SetReverseOnIdle(from.GetReverseOnIdle());
    return copy;
}

} // namespace

voMultistageBehMod::voMultistageBehMod(std::unique_ptr<voAnimStageVec> stages, bool freezePhys,
                                       bool smartSeek, bool reverseFBControlsOnRelease,
                                       const std::vector<voKey>* receivers) {
    // Init is virtual, but no subclass exists yet while this runs.
    voMultistageBehMod::Init(std::move(stages), freezePhys, smartSeek, reverseFBControlsOnRelease,
                             receivers);
}

voMultistageBehMod::~voMultistageBehMod() {
    IDeleteStageVec();
}

void voMultistageBehMod::Init(std::unique_ptr<voAnimStageVec> stages, bool freezePhys,
                              bool smartSeek, bool reverseFBControlsOnRelease,
                              const std::vector<voKey>* receivers) {
    IDeleteStageVec();
    fStages = std::move(stages);
    fFreezePhys = freezePhys;
    fSmartSeek = smartSeek;
    fReverseFBControlsOnRelease = reverseFBControlsOnRelease;
    if (receivers)
        fReceivers = *receivers;
}

void voMultistageBehMod::IDeleteStageVec() {
    if (!fStages)
        return;
    for (voAnimStage* stage : *fStages) {
        if (stage)
            stage->UnRef();
    }
    fStages.reset();
}

bool voMultistageBehMod::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    return true;
}

// ---- Messages -------------------------------------------------------------------

bool voMultistageBehMod::MsgReceive(voMessage* msg) {
    if (auto* notify = voNotifyMsg::ConvertNoRef(msg))
        return ITrigger(notify);
    if (auto* mod = voMultistageModMsg::ConvertNoRef(msg)) {
        ISetLoopCount(mod);
        return true;
    }
    return voSingleModifier::MsgReceive(msg);
}

bool voMultistageBehMod::ITrigger(voNotifyMsg* msg) {
    const voKey avatarKey = msg->GetAvatarKey();
    if (!fStages || !avatarKey)
        return true;
    auto* avatarObj = voSceneObject::ConvertNoRef(avatarKey->ObjectIsLoaded());
    if (!avatarObj)
        return true;
    // The other client's own copy of this modifier acts for its player; a
    // trigger relayed from there must not drag the local player along.
    if (msg->HasBCastFlag(voMessage::kNetNonLocal)) {
        const voNetClientApp* net = voNetClientApp::GetConstInstance();
        if (net && net->GetLocalPlayerKey() == avatarKey)
            return true;
    }

    voAnimStageVec copies;
    copies.reserve(fStages->size());
    bool ladder = false;
    for (const voAnimStage* stage : *fStages) {
        if (!stage)
            continue;
        copies.push_back(ICopyStage(*stage, this));
        // Ladder animations are named "...LadderUp...", "...ladder...".
        if (stage->GetAnimName().contains("adder"))
            ladder = true;
    }

    voArmatureMod* armature = voAvatarMgr::ArmatureOn(avatarObj);
    voSceneObject* seekPoint = GetTarget();
    if (!armature || !seekPoint) {
        for (voAnimStage* copy : copies)
            copy->UnRef();
        return true;
    }

    auto* seek = new voAvSeekMsg(voKey(), armature->GetKey(), seekPoint->GetKey(), 1.f, fSmartSeek,
                                 kAlignHandle, ST::string(), false,
                                 voAvSeekMsg::kSeekFlagForce3rdPersonOnStart, voKey());
    seek->Send();

    auto* brain = new voAvBrainGeneric(std::move(copies), nullptr, nullptr, msg->GetSender(),
                                       voAvBrainGeneric::kExitNormal, 6.f, 0.f,
                                       voAvBrainGeneric::kMoveRelative);
    brain->SetMode(voAvBrainGeneric::kEntering);
    brain->SetType(ladder ? voAvBrainGeneric::kLadder : voAvBrainGeneric::kGeneric);
    brain->SetForward(true);
    brain->SetReverseFBControlsOnRelease(fReverseFBControlsOnRelease);
    brain->SetBodyUsage(voAGAnim::kBodyUnknown);

    auto* push = new voAvPushBrainMsg(GetKey(), armature->GetKey());
    push->SetBrain(brain); // the message holds the brain now
    brain->UnRef();
    push->Send();
    return true;
}

void voMultistageBehMod::ISetLoopCount(const voMultistageModMsg* msg) {
    if (!msg->GetCommand(voMultistageModMsg::kSetLoopCount) || !fStages)
        return;
    const size_t index = msg->GetStageNum();
    if (index >= fStages->size() || !(*fStages)[index])
        return;
    voAnimStage* stage = (*fStages)[index];
    const int32_t loops = msg->GetNumLoops();
    stage->SetNumLoops(loops);
    if (loops >= stage->GetLoopValue())
        stage->SetLoopValue(loops);
}

// ---- Records --------------------------------------------------------------------

void voMultistageBehMod::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    IDeleteStageVec();

    crCheckedReader in(stream);
    uint8_t freeze = 0, smart = 0, reverse = 0;
    uint32_t stageCount = 0;
    if (!in.Byte(&freeze) || !in.Byte(&smart) || !in.Byte(&reverse) || !in.LE32(&stageCount)) {
        voStatusLog::RefuseRecord(ClassName(), "record cut short");
        return;
    }
    if (stageCount > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        !in.Fits(stageCount, kMinStageRecord)) {
        voStatusLog::RefuseRecord(ClassName(), "stage count longer than the record");
        return;
    }
    // The list owns each stage as soon as it is made, so a refusal part way
    // releases what was read.
    auto stages = std::make_unique<voAnimStageVec>();
    const auto release = [&stages] {
        for (voAnimStage* stage : *stages)
            stage->UnRef();
    };
    stages->reserve(stageCount);
    for (uint32_t i = 0; i < stageCount; ++i) {
        auto* stage = new voAnimStage;
        stages->push_back(stage);
        stage->Read(stream, mgr);
        if (stage->ReadRefused()) { // the stage wrote its own line
            release();
            return;
        }
        stage->SetMod(this);
    }

    uint32_t receiverCount = 0;
    if (!in.LE32(&receiverCount) ||
        receiverCount > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        !in.Fits(receiverCount, kMinKeyRecord)) {
        voStatusLog::RefuseRecord(ClassName(), "receiver count longer than the record");
        release();
        return;
    }
    std::vector<voKey> receivers;
    receivers.reserve(receiverCount);
    for (uint32_t i = 0; i < receiverCount; ++i)
        receivers.push_back(mgr->ReadKey(stream));

    fFreezePhys = freeze != 0;
    fSmartSeek = smart != 0;
    fReverseFBControlsOnRelease = reverse != 0;
    fStages = std::move(stages);
    fReceivers = std::move(receivers);
}

void voMultistageBehMod::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteByte(fFreezePhys ? 1 : 0);
    stream->WriteByte(fSmartSeek ? 1 : 0);
    stream->WriteByte(fReverseFBControlsOnRelease ? 1 : 0);
    // Stages that cannot be written are left out of the count too.
    uint32_t count = 0;
    if (fStages) {
        for (const voAnimStage* stage : *fStages)
            count += stage ? 1 : 0;
    }
    stream->WriteLE32(count);
    if (fStages) {
        for (voAnimStage* stage : *fStages) {
            if (stage)
                stage->Write(stream, mgr);
        }
    }
    stream->WriteLE32(static_cast<uint32_t>(fReceivers.size()));
    for (const voKey& key : fReceivers)
        mgr->WriteKey(stream, key);
}
