/*
 * Sends a stored enter or exit message to the object named in a collide message. MsgReceive
 * decides whom to serve, and ISend picks the message, readdresses it and sends it; the swim and
 * riding classes differ in leaving out the local-player test. The two messages come from the
 * record through IReadSensor or from the setters, and are reused from one send to the next.
 */
#include "voPhysical/voSimpleRegionSensor.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voMessage/voCollideMsg.h"
#include "voNestedCreatable.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// One optional message: a presence byte, then the creatable. False when the
// record must be refused (cut short, or nested too deep, already logged).
bool ReadOptionalMessage(crStream* stream, crResMgr* mgr, const char* holder,
                         crRef<voMessage>* msg) {
    *msg = nullptr;
    uint8_t present = 0;
    if (!crCheckedReader(stream).Byte(&present)) {
        voStatusLog::RefuseRecord(holder, "message presence byte missing");
        return false;
    }
    if (!present)
        return true;
    voCreatable* read = nullptr;
    if (!voReadNestedCreatable(stream, mgr, holder, &read))
        return false;
    // Owns the object just read until the end of the function. A creatable that is not a message
    // leaves *msg null and is let go, yet the read counts as a success, since the record itself
    // was not refused.
    crRef<voCreatable> held(read, crStealRef);
    *msg = voMessage::ConvertNoRef(held.Get());
    return true;
}

void WriteOptionalMessage(crStream* stream, crResMgr* mgr, voMessage* msg) {
    stream->WriteByte(msg ? 1 : 0);
    if (msg)
        mgr->WriteCreatable(stream, msg);
}

} // namespace

// ---------------------------------------------------------------------------
// Simple region sensor

void voSimpleRegionSensor::ISend(const voKey& hitter, bool entering) {
    // Held for the send: a receiver may replace the sensor's message.
    crRef<voMessage> msg = entering ? fEnterMsg : fExitMsg;
    // A missing message means that this direction is silent.
    if (!msg)
        return;
    // The message is reused, so receivers from an earlier send must go first, or earlier hitters
    // would be addressed again.
    msg->ClearReceivers();
    msg->SendAndKeep(hitter);
}

bool voSimpleRegionSensor::MsgReceive(voMessage* msg) {
    if (voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg)) {
        const voKey player = voNetClientApp::LocalPlayerKey();
        if (player && collide->fOtherKey == player)
            ISend(collide->fOtherKey, collide->fEntering);
        return true;
    }
    return voSingleModifier::MsgReceive(msg);
}

bool voSimpleRegionSensor::IReadSensor(crStream* stream, crResMgr* mgr) {
    fEnterMsg = nullptr;
    fExitMsg = nullptr;
    voSingleModifier::Read(stream, mgr);
    crRef<voMessage> enter, exit;
    // Both are read into locals, so a record refused at the exit message does not leave the sensor
    // with an enter message alone.
    if (!ReadOptionalMessage(stream, mgr, ClassName(), &enter) ||
        !ReadOptionalMessage(stream, mgr, ClassName(), &exit))
        return false;
    fEnterMsg = enter;
    fExitMsg = exit;
    return true;
}

void voSimpleRegionSensor::Read(crStream* stream, crResMgr* mgr) {
    IReadSensor(stream, mgr);
}

void voSimpleRegionSensor::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    WriteOptionalMessage(stream, mgr, fEnterMsg.Get());
    WriteOptionalMessage(stream, mgr, fExitMsg.Get());
}

// ---------------------------------------------------------------------------
// Swim and riding detectors

bool voSwimDetector::MsgReceive(voMessage* msg) {
    if (voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg)) {
        ISend(collide->fOtherKey, collide->fEntering);
        return true;
    }
    return voSimpleRegionSensor::MsgReceive(msg);
}

void voSwimDetector::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadSensor(stream, mgr))
        return;
    // Steps over nine unused bytes so that the stream ends up behind this record. The messages are
    // already in place and stay when these bytes are missing.
    if (!crCheckedReader(stream).Skip(1 + 4 + 4))
        voStatusLog::RefuseRecord(ClassName(), "record cut short");
}

void voSwimDetector::Write(crStream* stream, crResMgr* mgr) {
    voSimpleRegionSensor::Write(stream, mgr);
    stream->WriteByte(0);
    stream->WriteLE32(0u);
    stream->WriteLE32(0u);
}

bool voRidingAnimatedPhysicalDetector::MsgReceive(voMessage* msg) {
    if (voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg)) {
        ISend(collide->fOtherKey, collide->fEntering);
        return true;
    }
    return voSimpleRegionSensor::MsgReceive(msg);
}
