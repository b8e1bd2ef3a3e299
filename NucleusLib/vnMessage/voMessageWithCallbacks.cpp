/*
 * Keeps a list of counted references to callback messages and streams them after the base record.
 * AddCallback and the readers fill the list, and Clear is the one place that releases it, called
 * by the destructor, before each read and after a failed nested read. Both record forms share
 * IReadCallbacks, which leaves the message inert when it refuses.
 */
#include "vnMessage/voMessageWithCallbacks.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "voNestedCreatable.h"
#include "voStatusLog/voStatusLog.h"

voMessageWithCallbacks::~voMessageWithCallbacks() {
    Clear();
}

void voMessageWithCallbacks::AddCallback(voMessage* msg) {
    if (!msg)
        return;
    // The list takes its own reference, so the caller still holds, and must release, the one it
    // had.
    msg->Ref();
    // Copied once, at this moment: set kNetPropagate on the carrying message before adding
    // callbacks, since a later change does not reach them.
    msg->SetBCastFlag(kNetPropagate, HasBCastFlag(kNetPropagate));
    fCallbacks.push_back(msg);
}

void voMessageWithCallbacks::Clear() {
    for (voMessage* callback : fCallbacks) {
        if (callback)
            callback->UnRef();
    }
    // Emptying the list keeps a second Clear, such as the destructor's, from releasing the same
    // callbacks again.
    fCallbacks.clear();
}

voEventCallbackMsg* voMessageWithCallbacks::GetEventCallback(size_t i) const {
    // There is no range check: i must be below GetNumCallbacks().
    return voEventCallbackMsg::ConvertNoRef(fCallbacks[i]);
}

bool voMessageWithCallbacks::IReadCallbacks(crStream* stream, crResMgr* mgr, bool versioned) {
    const uint32_t count = stream->ReadLE32();
    // Each entry takes at least its u16 class index.
    if (!crCheckedReader(stream).Fits(count, 2)) {
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("callback count {} exceeds the {} bytes left", count,
                                             crCheckedReader(stream).Left()));
        IMakeInert();
        return false;
    }
    // The callers have emptied the list already, so entries land at the index they have in the
    // record.
    fCallbacks.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // A callback may carry callbacks of its own: nesting past the bound
        // refuses the whole message.
        voCreatable* created;
        if (!voReadNestedCreatable(stream, mgr, ClassName(), &created, versioned)) {
            // Releases the callbacks read before the failing one; IMakeInert does not touch this
            // list.
            Clear();
            IMakeInert();
            return false;
        }
        voMessage* callback = voMessage::ConvertNoRef(created);
        if (created && !callback)
            created->UnRef(); // not a message: the entry stays null
        // A null entry is pushed too, so that the entries after it keep their index.
        fCallbacks.push_back(callback);
    }
    return true;
}

bool voMessageWithCallbacks::IMsgWithCallbacksRead(crStream* stream, crResMgr* mgr) {
    // Without this a second read into the same object would append to the old callbacks, and a
    // refused base record would leave them in place.
    Clear();
    if (!IMsgRead(stream, mgr))
        return false;
    return IReadCallbacks(stream, mgr, false);
}

void voMessageWithCallbacks::Read(crStream* stream, crResMgr* mgr) {
    IMsgWithCallbacksRead(stream, mgr);
}

void voMessageWithCallbacks::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fCallbacks.size()));
    for (voMessage* callback : fCallbacks)
        mgr->WriteCreatable(stream, callback);
}

void voMessageWithCallbacks::ReadVersion(crStream* stream, crResMgr* mgr) {
    // Unlike the base fields, callbacks do not survive a versioned record that lacks their bit:
    // the list is then left empty.
    Clear();
    if (!IMsgReadVersion(stream, mgr))
        return;
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return;
    if (contents.IsBitSet(kMsgWithCBsCallbacks))
        IReadCallbacks(stream, mgr, true);
}

void voMessageWithCallbacks::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contents;
    contents.SetBit(kMsgWithCBsCallbacks);
    contents.Write(stream);
    stream->WriteLE32(static_cast<uint32_t>(fCallbacks.size()));
    for (voMessage* callback : fCallbacks)
        mgr->WriteCreatableVersion(stream, callback);
}
