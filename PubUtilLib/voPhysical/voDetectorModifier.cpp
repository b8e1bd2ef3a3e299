/*
 * Common ground for detectors: it builds their activator messages, switches their evaluation
 * messages and reads and writes their shared record. A derived class with fields of its own calls
 * IReadDetector instead of Read, because the result tells whether the stream can be read further.
 * Write must keep the same order of fields as IReadDetector.
 */
#include "voPhysical/voDetectorModifier.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voActivatorMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

namespace {
// A key in a record takes at least its presence byte.
constexpr uint32_t kMinKeyBytes = 1;
} // namespace

// A detector may go while still registered, for instance between a bump and its un-trigger.
voDetectorModifier::~voDetectorModifier() {
    IRegisterForEval(false);
}

void voDetectorModifier::IRegisterForEval(bool on) {
    vogDispatch::RegisterForExactType(voEvalMsgIDX, GetKey(), on, fRegisteredForEval);
}

// The proxy key takes precedence over the target; with neither, the key is empty.
voKey voDetectorModifier::IObjectKey() const {
    if (fProxyKey)
        return fProxyKey;
    return GetTarget() ? GetTarget()->GetKey() : voKey();
}

voActivatorMsg* voDetectorModifier::INewActivator(const voKey& receiver,
                                                  uint32_t triggerType) const {
    voActivatorMsg* msg = INewActivator(std::vector<voKey>(), triggerType);
    msg->AddReceiver(receiver);
    return msg;
}

// The message comes back unsent, so the caller can still fill in hitter and hitee before Send.
voActivatorMsg* voDetectorModifier::INewActivator(const std::vector<voKey>& receivers,
                                                  uint32_t triggerType) const {
    auto* msg = new voActivatorMsg;
    msg->SetSender(GetKey());
    msg->AddReceivers(receivers);
    msg->SetTimeStamp(0);
    msg->SetAllBCastFlags(voMessage::kLocalPropagate);
    msg->SetTriggerType(triggerType);
    return msg;
}

void voDetectorModifier::Read(crStream* stream, crResMgr* mgr) {
    IReadDetector(stream, mgr);
}

bool voDetectorModifier::IReadDetector(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);

    // Cleared before the count is checked, so a refused record leaves no receivers and a second
    // read does not append.
    fReceivers.clear();
    crCheckedReader in(stream);
    uint32_t count = 0;
    // Checked before reserve, so a count of 1000 with 200 bytes left is refused without asking for
    // that memory.
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "receiver count larger than the record");
        return false;
    }
    fReceivers.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        fReceivers.push_back(mgr->ReadKey(stream));

    mgr->ReadKeyNotifyMe(stream,
                         new voObjRefMsg(GetKey(), voRefMsg::kOnCreate, 0, voObjRefMsg::kModifier),
                         voRefFlags::kActiveRef);
    fProxyKey = mgr->ReadKey(stream);
    return true;
}

void voDetectorModifier::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fReceivers.size()));
    for (const voKey& key : fReceivers)
        mgr->WriteKey(stream, key);
    // An empty key still takes its place in the record, because the reader expects one here before
    // the proxy key.
    if (fRemoteMod)
        mgr->WriteKey(stream, fRemoteMod->GetKey());
    else
        mgr->WriteKey(stream, voKey());
    mgr->WriteKey(stream, fProxyKey);
}
