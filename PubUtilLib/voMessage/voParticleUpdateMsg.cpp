/*
 * Reads and writes the records of three particle messages. Each Read takes the base record first
 * and stops if IMsgRead refuses it, so the message's own fields then keep the values they had.
 * Write must put out the same fields in the same order and widths, since the record holds no field
 * names.
 */
#include "voMessage/voParticleUpdateMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"

// ---- voParticleUpdateMsg ----

void voParticleUpdateMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    stream->ReadLE32(&fParamID);
    fParamValue = stream->ReadLEFloat();
}

void voParticleUpdateMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(fParamID);
    stream->WriteLEFloat(fParamValue);
}

// ---- voParticleTransferMsg ----

void voParticleTransferMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fSysSOKey = mgr->ReadKey(stream);
    stream->ReadLE16(&fNumToTransfer);
}

void voParticleTransferMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fSysSOKey);
    // Two bytes, low byte first: a count of 300 (0x012C) goes out as 2C 01.
    stream->WriteLE16(fNumToTransfer);
}

// ---- voParticleKillMsg ----

void voParticleKillMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // A float because it can hold a fraction: 0.25 with kParticleKillPercentage set in fFlags
    // means a quarter of the particles.
    fNumToKill = stream->ReadLEFloat();
    fTimeLeft = stream->ReadLEFloat();
    fFlags = stream->ReadByte();
}

void voParticleKillMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLEFloat(fNumToKill);
    stream->WriteLEFloat(fTimeLeft);
    stream->WriteByte(fFlags);
}
