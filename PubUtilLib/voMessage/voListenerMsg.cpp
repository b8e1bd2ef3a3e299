/*
 * Streams the listener's state and the requests that bind its inputs, each reader taking fields in
 * the order its writer puts them. A refused base record leaves the fields untouched.
 */
#include "voMessage/voListenerMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"

void voListenerMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fPos.Read(stream);
    fDir.Read(stream);
    fUp.Read(stream);
    fVel.Read(stream);
}

void voListenerMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fPos.Write(stream);
    fDir.Write(stream);
    fUp.Write(stream);
    fVel.Write(stream);
}

voSetListenerMsg::voSetListenerMsg(uint8_t type, const voKey& srcKey, bool binding)
    : voMessage(voKey(), voKey(), nullptr), fType(type), fSrcKey(srcKey), fBinding(binding) {
    // With no resource manager, or no key found for the listener, the message is still built with
    // its type, source and binding but gets no receiver from this constructor.
    if (crResMgr* mgr = crgResMgr::ResMgr()) {
        if (voKey listener = mgr->FindKey(voUoid(kListenerMod_KEY)))
            AddReceiver(listener);
    }
}

void voSetListenerMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fType = stream->ReadByte();
    fSrcKey = mgr->ReadKey(stream);
    fBinding = stream->ReadBool();
}

void voSetListenerMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(fType);
    mgr->WriteKey(stream, fSrcKey);
    stream->WriteBool(fBinding);
}
