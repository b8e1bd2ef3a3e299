/*
 * Builds and streams the decal and bullet messages. Each reader gives up when the base record
 * fails and otherwise takes the fields in exactly the order its writer puts them, since nothing in
 * the record marks where a field begins.
 */
#include "voMessage/voDynaDecalEnableMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"

// ---- voDynaDecalEnableMsg ----

voDynaDecalEnableMsg::voDynaDecalEnableMsg(const voKey& receiver, const voKey& armOrShapeKey,
                                           double conTime, float wetLength, bool end, uint32_t id,
                                           bool isArmature)
    : voMessage(voKey(), receiver, nullptr), fKey(armOrShapeKey), fConTime(conTime),
      fWetLength(wetLength),
      fFlags((end ? uint32_t(kAtEnd) : 0u) | (isArmature ? uint32_t(kArmature) : 0u)), fID(id) {}

void voDynaDecalEnableMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fKey = mgr->ReadKey(stream);
    fConTime = stream->ReadLEDouble();
    // Both flags travel in one word, so an armature whose contact ended gives 0x2 | 0x1 = 3. The
    // wet length is left as it was, 0 in a default-built message.
    stream->ReadLE32(&fFlags);
    stream->ReadLE32(&fID);
}

void voDynaDecalEnableMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fKey);
    stream->WriteLEDouble(fConTime);
    stream->WriteLE32(fFlags);
    stream->WriteLE32(fID);
}

// ---- voBulletMsg ----

voBulletMsg::voBulletMsg() {
    SetBCastFlag(kBCastByType | kNetPropagate);
}

voBulletMsg::voBulletMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
    : voMessage(sender, receiver, timeStamp) {
    // Set again because this constructor does not delegate to the default one; the two must keep
    // the same flags.
    SetBCastFlag(kBCastByType | kNetPropagate);
}

// Fills in the shot but does not send it. Radius precedes range here, while the record holds range
// first; both are floats, so a swap would compile unnoticed.
void voBulletMsg::FireShot(const crPoint3& from, const crVector3& dir, float radius, float range,
                           float partyTime) {
    fCmd = kShot;
    fFrom = from;
    fDir = dir;
    fRadius = radius;
    fRange = range;
    fPartyTime = partyTime;
}

void voBulletMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // The command is one byte on the stream and is widened back to the 32-bit enum, so a command
    // value must stay below 256 to survive the trip.
    fCmd = static_cast<Cmd>(stream->ReadByte());
    fFrom.Read(stream);
    fDir.Read(stream);
    fRange = stream->ReadLEFloat();
    fRadius = stream->ReadLEFloat();
    fPartyTime = stream->ReadLEFloat();
}

void voBulletMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(static_cast<uint8_t>(fCmd));
    fFrom.Write(stream);
    fDir.Write(stream);
    stream->WriteLEFloat(fRange);
    stream->WriteLEFloat(fRadius);
    stream->WriteLEFloat(fPartyTime);
}
