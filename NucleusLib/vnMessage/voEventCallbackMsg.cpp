/*
 * Builds and streams event callback messages, and manages the reference that the intercept form
 * holds on its carried message. Reading goes through one helper whose result lets a subclass stop
 * after a refused base record.
 */
#include "vnMessage/voEventCallbackMsg.h"

#include "CoreLib/crStream.h"

voEventCallbackMsg::voEventCallbackMsg(const voKey& receiver, CallbackEvent event, int16_t index,
                                       float eventTime, int16_t repeats, int16_t user)
    : voMessage(voKey(), receiver, nullptr), fEventTime(eventTime), fEvent(event), fIndex(index),
      fRepeats(repeats), fUser(user) {}

voEventCallbackMsg::voEventCallbackMsg(const voKey& sender, const voKey& receiver,
                                       const double* timeStamp)
    : voMessage(sender, receiver, timeStamp) {}

bool voEventCallbackMsg::IEventCallbackRead(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return false;
    fEventTime = stream->ReadLEFloat();
    // The enum's 16-bit base holds any number the stream can give, so an unnamed event survives
    // reading and writing unchanged.
    fEvent = static_cast<CallbackEvent>(stream->ReadLE16());
    fIndex = static_cast<int16_t>(stream->ReadLE16());
    fRepeats = static_cast<int16_t>(stream->ReadLE16());
    fUser = static_cast<int16_t>(stream->ReadLE16());
    return true;
}

void voEventCallbackMsg::Read(crStream* stream, crResMgr* mgr) {
    IEventCallbackRead(stream, mgr);
}

void voEventCallbackMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLEFloat(fEventTime);
    stream->WriteLE16(static_cast<uint16_t>(fEvent));
    stream->WriteLE16(static_cast<uint16_t>(fIndex));
    // The casts keep the bit pattern: the default repeats of -1 travels as 0xFFFF and reads back
    // as -1.
    stream->WriteLE16(static_cast<uint16_t>(fRepeats));
    stream->WriteLE16(static_cast<uint16_t>(fUser));
}

voEventCallbackInterceptMsg::~voEventCallbackInterceptMsg() {
    if (fMsg)
        fMsg->UnRef();
}

void voEventCallbackInterceptMsg::SetMessage(voMessage* msg) {
    // The new reference is taken before the old one is released, so setting the message already
    // held moves its count from 1 to 2 and back instead of through zero.
    if (msg)
        msg->Ref();
    voMessage* old = fMsg;
    fMsg = msg;
    if (old)
        old->UnRef();
}
