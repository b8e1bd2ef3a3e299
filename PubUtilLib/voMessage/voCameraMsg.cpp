/*
 * Streams the camera and fade messages and duplicates a camera message in memory. Each Read
 * mirrors its Write field by field, with no tags or per-field lengths, so a change of order or
 * width in one must be made in the other. A Read stops as soon as the base part is refused and
 * then leaves the message's own fields as they were.
 */
#include "voMessage/voCameraMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"

// ---- voCameraMsg ----

voCameraMsg* voCameraMsg::Copy() const {
    // Starts from a default message and carries each field over by hand, so a field added to the
    // class must be added here too.
    auto* copy = new voCameraMsg;
    copy->SetSender(GetSender());
    copy->AddReceivers(GetReceivers());
    copy->SetTimeStamp(GetTimeStamp());
    copy->SetAllBCastFlags(GetAllBCastFlags());
    // The list is a pointer that may be null, in which case the copy gets no net receivers either.
    if (const std::vector<uint32_t>* players = GetNetReceivers())
        copy->AddNetReceivers(*players);
    copy->fNewCam = fNewCam;
    copy->fTriggerer = fTriggerer;
    copy->fTransTime = fTransTime;
    // Only the pointers are copied: both messages refer to the same subject and pipeline, and
    // neither owns them.
    copy->fSubject = fSubject;
    copy->fPipe = fPipe;
    copy->fConfig = fConfig;
    copy->fActivated = fActivated;
    copy->fCmd = fCmd;
    return copy;
}

void voCameraMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // Commands run up to bit 36 (kRefreshFOV), too many for a 32-bit mask, so the bits have their
    // own variable-length record. If it is refused, the start of the next field is unknown and
    // reading ends here.
    if (!IReadBitVector(stream, fCmd, "command bit vector longer than the record"))
        return;
    fTransTime = stream->ReadLEDouble();
    fActivated = stream->ReadBool();
    fNewCam = mgr->ReadKey(stream);
    fTriggerer = mgr->ReadKey(stream);
    // Eight four-byte floats, 32 bytes in all; the configuration's type is not among them and
    // keeps its value.
    fConfig.fAccel = stream->ReadLEFloat();
    fConfig.fDecel = stream->ReadLEFloat();
    fConfig.fVel = stream->ReadLEFloat();
    fConfig.fFPAccel = stream->ReadLEFloat();
    fConfig.fFPDecel = stream->ReadLEFloat();
    fConfig.fFPVel = stream->ReadLEFloat();
    fConfig.fFOVw = stream->ReadLEFloat();
    fConfig.fFOVh = stream->ReadLEFloat();
    fConfig.fOffset.Read(stream);
    fConfig.fWorldspace = stream->ReadBool();
}

void voCameraMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fCmd.Write(stream);
    stream->WriteLEDouble(fTransTime);
    stream->WriteBool(fActivated);
    mgr->WriteKey(stream, fNewCam);
    mgr->WriteKey(stream, fTriggerer);
    stream->WriteLEFloat(fConfig.fAccel);
    stream->WriteLEFloat(fConfig.fDecel);
    stream->WriteLEFloat(fConfig.fVel);
    stream->WriteLEFloat(fConfig.fFPAccel);
    stream->WriteLEFloat(fConfig.fFPDecel);
    stream->WriteLEFloat(fConfig.fFPVel);
    stream->WriteLEFloat(fConfig.fFOVw);
    stream->WriteLEFloat(fConfig.fFOVh);
    fConfig.fOffset.Write(stream);
    stream->WriteBool(fConfig.fWorldspace);
}

// ---- voCameraTargetFadeMsg ----

void voCameraTargetFadeMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fSubject = mgr->ReadKey(stream);
    fFadeOut = stream->ReadBool();
}

void voCameraTargetFadeMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fSubject);
    stream->WriteBool(fFadeOut);
}

// ---- voIfaceFadeAvatarMsg ----

void voIfaceFadeAvatarMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fSubject = mgr->ReadKey(stream);
    fFadeOut = stream->ReadBool();
    // Two separate bools: Enable() and Disable() can only set them, so reading a record is what
    // can turn one back to false.
    fEnable = stream->ReadBool();
    fDisable = stream->ReadBool();
}

void voIfaceFadeAvatarMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fSubject);
    stream->WriteBool(fFadeOut);
    stream->WriteBool(fEnable);
    stream->WriteBool(fDisable);
}
