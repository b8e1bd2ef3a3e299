/*
 * Streams the QSA messages and addresses some of them to the network application. Each Read fills
 * its own fields only after the base record was accepted; otherwise they stay as constructed. Each
 * Write mirrors its Read field by field, so a change to one needs the same change in the other.
 */
#include "voMessage/voQSAMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voNetApp.h"

void voQSAMessage::IAddNetAppReceiver() {
    // Looked up once, while the message is being constructed: a network application created later
    // is not added to it.
    if (voNetApp* app = voNetApp::GetInstance())
        AddReceiver(app->GetKey());
}

void voQSAPetitionMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // Note before title, as Write has it. Both are strings, so swapping them in one method alone
    // would exchange the two texts without an error.
    voMsgStringHelper::Peek(fNote, stream);
    voMsgStringHelper::Peek(fTitle, stream);
    fPetitionType = stream->ReadByte();
}

void voQSAPetitionMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    voMsgStringHelper::Poke(fNote, stream);
    voMsgStringHelper::Poke(fTitle, stream);
    stream->WriteByte(fPetitionType);
}

voQSAInvisibleMsg::voQSAInvisibleMsg() {
    // Sets the flags as a whole, where SetBCastFlag in the sibling classes names a single one;
    // kNetPropagate must stay the only flag, or the order could be delivered locally too.
    SetAllBCastFlags(kNetPropagate);
    IAddNetAppReceiver();
}

void voQSAInvisibleMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fAvKey = mgr->ReadKey(stream);
    fInvisLevel = stream->ReadByte();
}

void voQSAInvisibleMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fAvKey);
    stream->WriteByte(fInvisLevel);
}

void voQSACommunicationMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    voMsgStringHelper::Peek(fString, stream);
    fType = stream->ReadLE32();
    fQSAPlayerID = stream->ReadLE32();
}

void voQSACommunicationMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    voMsgStringHelper::Poke(fString, stream);
    stream->WriteLE32(fType);
    stream->WriteLE32(fQSAPlayerID);
}

void voQSABanLinkingMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fBan = stream->ReadBool();
}

void voQSABanLinkingMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteBool(fBan);
}

void voQSASilencePlayerMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fSilence = stream->ReadBool();
}

void voQSASilencePlayerMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteBool(fSilence);
}
