/*
 * Builds clone and avatar load messages and streams them in plain and versioned form. The
 * constructors settle the clone key, validity and receiver, and the records carry the validity
 * flag along. Avatar records extend clone records: the avatar readers and writers run the
 * ICloneRead family first, and the readers go on only when it reports success. The trigger changes
 * only through IAdoptTrigger, which keeps the single reference balanced, while the avatar's
 * initial task is a plain pointer that is neither counted nor released here.
 */
#include "voMessage/voLoadCloneMsg.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voNestedCreatable.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

// ---------------------------------------------------------------------------
// voLoadCloneMsg

voLoadCloneMsg::voLoadCloneMsg(const voUoid& uoidToClone, const voKey& requestorKey,
                               uint32_t userData)
    : fRequestorKey(requestorKey), fUserData(userData), fIsLoading(true) {
    // Set before the checks below, so a message that stays invalid still has this flag and still
    // counts as loading.
    SetBCastFlag(kNetPropagate);

    // Nobody to tell, or nothing to clone: the message stays invalid and the
    // sender decides whether to send it at all.
    if (!requestorKey || !requestorKey->ObjectIsLoaded())
        return;
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return;
    const voKey templateKey = mgr->FindKey(uoidToClone);
    if (!templateKey)
        return;
    // The template's key is only the source; the message carries the new key made from it, which
    // is what receivers load under.
    fCloneKey = mgr->CloneKey(templateKey);
    if (!fCloneKey)
        return;

    // From here the message becomes valid even without a client application; it then has
    // originating player 0 and no receiver.
    voNetClientApp* app = voNetClientApp::GetInstance();
    fOriginatingPlayerID = app ? app->GetPlayerID() : 0;
    fValidMsg = true;
    if (app)
        AddReceiver(app->GetKey());
}

// The caller vouches for the key: the message is valid from the start, with no check that the
// clone or the requestor is loaded.
voLoadCloneMsg::voLoadCloneMsg(const voKey& existing, const voKey& requestorKey, uint32_t userData,
                               bool isLoading)
    : fCloneKey(existing), fRequestorKey(requestorKey), fValidMsg(true), fUserData(userData),
      fIsLoading(isLoading) {
    voNetApp* app = voNetApp::GetInstance();
    if (!app)
        return;
    SetBCastFlag(kNetPropagate);
    AddReceiver(app->GetKey());
    // An application that is not a client still receives the message, but the originating player
    // stays 0.
    if (voNetClientApp* client = voNetClientApp::ConvertNoRef(app))
        fOriginatingPlayerID = client->GetPlayerID();
}

voLoadCloneMsg::~voLoadCloneMsg() {
    IAdoptTrigger(nullptr);
}

// Takes over the caller's reference without adding one. The new pointer is stored before the old
// message is released, so the member never points to a message that release has destroyed. Null on
// either side is fine: a null msg just drops the trigger.
void voLoadCloneMsg::IAdoptTrigger(voMessage* msg) {
    voMessage* old = fTriggerMsg;
    fTriggerMsg = msg;
    if (old)
        old->UnRef();
}

bool voLoadCloneMsg::IReadTrigger(crStream* stream, crResMgr* mgr) {
    // The trigger may be another clone message with a trigger of its own:
    // nesting past the bound refuses the whole message.
    voCreatable* trigger;
    // The local pointer is used only after success. Asking for voMessageIDX is what makes the
    // downcast below valid, and a refusal also drops a trigger held from before.
    if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voMessageIDX, &trigger)) {
        IAdoptTrigger(nullptr);
        IMakeInert();
        return false;
    }
    IAdoptTrigger(static_cast<voMessage*>(trigger));
    return true;
}

// The reference is added before the old one is released, which matters when msg is already the
// trigger. With a count of 1 it goes to 2 and back to 1; in the other order it would reach 0 and
// the message would be gone before it was stored again.
void voLoadCloneMsg::SetTriggerMsg(voMessage* msg) {
    if (msg)
        msg->Ref();
    IAdoptTrigger(msg);
}

bool voLoadCloneMsg::ICloneRead(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return false;
    fCloneKey = mgr->ReadKey(stream);
    fRequestorKey = mgr->ReadKey(stream);
    fOriginatingPlayerID = stream->ReadLE32();
    fUserData = stream->ReadLE32();
    fValidMsg = stream->ReadBool();
    fIsLoading = stream->ReadBool();
    // The trigger ends the clone record, and its result is passed on so that an avatar reader does
    // not look for its own fields after a refused one.
    return IReadTrigger(stream, mgr);
}

void voLoadCloneMsg::ICloneWrite(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fCloneKey);
    mgr->WriteKey(stream, fRequestorKey);
    stream->WriteLE32(fOriginatingPlayerID);
    stream->WriteLE32(fUserData);
    stream->WriteBool(fValidMsg);
    stream->WriteBool(fIsLoading);
    // Written even when there is no trigger, because the plain reader expects a creatable at this
    // place every time.
    mgr->WriteCreatable(stream, fTriggerMsg);
}

bool voLoadCloneMsg::ICloneReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr))
        return false;
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return false;
    if (contents.IsBitSet(kCloneKey))
        fCloneKey = mgr->ReadKey(stream);
    if (contents.IsBitSet(kRequestorKey))
        fRequestorKey = mgr->ReadKey(stream);
    if (contents.IsBitSet(kOriginatingPlayerID))
        fOriginatingPlayerID = stream->ReadLE32();
    if (contents.IsBitSet(kUserData))
        fUserData = stream->ReadLE32();
    if (contents.IsBitSet(kValidMsg))
        fValidMsg = stream->ReadBool();
    if (contents.IsBitSet(kIsLoading))
        fIsLoading = stream->ReadBool();
    // With the bit clear, a trigger the message already holds is kept.
    if (contents.IsBitSet(kTriggerMsg))
        return IReadTrigger(stream, mgr);
    return true;
}

void voLoadCloneMsg::ICloneWriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contents;
    // Sets the seven bits 0x7F, one for each field written below; the fields must follow in the
    // order of the enum, which is the order the reader tests them.
    contents.Set(kTriggerMsg); // bits 0 to 6
    contents.Write(stream);
    mgr->WriteKey(stream, fCloneKey);
    mgr->WriteKey(stream, fRequestorKey);
    stream->WriteLE32(fOriginatingPlayerID);
    stream->WriteLE32(fUserData);
    stream->WriteBool(fValidMsg);
    stream->WriteBool(fIsLoading);
    mgr->WriteCreatable(stream, fTriggerMsg);
}

// ---------------------------------------------------------------------------
// voLoadAvatarMsg

voLoadAvatarMsg::voLoadAvatarMsg(const voKey& existing, const voKey& requestorKey,
                                 uint32_t userData, bool isPlayer, bool isLoading,
                                 const ST::string& userStr)
    : voLoadCloneMsg(existing, requestorKey, userData, isLoading), fIsPlayer(isPlayer),
      fUserStr(userStr) {}

// The avatar fields are filled even when the clone part finds no key and stays invalid, so check
// IsValidMessage before sending.
voLoadAvatarMsg::voLoadAvatarMsg(const voUoid& uoidToClone, const voKey& requestorKey,
                                 uint32_t userData, bool isPlayer, const voKey& spawnPoint,
                                 voCreatable* initialTask, const ST::string& userStr)
    : voLoadCloneMsg(uoidToClone, requestorKey, userData), fIsPlayer(isPlayer),
      fSpawnPoint(spawnPoint), fInitialTask(initialTask), fUserStr(userStr) {}

void voLoadAvatarMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!ICloneRead(stream, mgr))
        return;
    fIsPlayer = stream->ReadBool();
    fSpawnPoint = mgr->ReadKey(stream);
    // Cleared first so that a record without a task does not leave an earlier pointer in place.
    // Nothing is released, as the message does not own the task.
    fInitialTask = nullptr;
    if (stream->ReadBool()) {
        voCreatable* task;
        if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voAvTaskIDX, &task)) {
            // The clone part has already stored its trigger by now; it is let go so the inert
            // message does not hold on to it.
            SetTriggerMsg(nullptr);
            IMakeInert();
            return;
        }
        fInitialTask = task;
    }
    if (!crCheckedReader(stream).SafeString(&fUserStr, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "user text is cut short or not valid UTF-8");
        IMakeInert();
    }
}

void voLoadAvatarMsg::Write(crStream* stream, crResMgr* mgr) {
    ICloneWrite(stream, mgr);
    stream->WriteBool(fIsPlayer);
    mgr->WriteKey(stream, fSpawnPoint);
    // The task has its own presence byte, unlike the trigger, so a missing task costs one byte and
    // the reader skips the creatable.
    stream->WriteBool(fInitialTask != nullptr);
    if (fInitialTask)
        mgr->WriteCreatable(stream, fInitialTask);
    stream->WriteSafeString(fUserStr);
}

void voLoadAvatarMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!ICloneReadVersion(stream, mgr))
        return;
    // This second vector numbers its bits from 0 again: bit 0 is kIsPlayer here but kCloneKey in
    // the clone part's vector, so the two must not be mixed. The initial task is left as it was.
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return;
    if (contents.IsBitSet(kIsPlayer))
        fIsPlayer = stream->ReadBool();
    if (contents.IsBitSet(kSpawnPoint))
        fSpawnPoint = mgr->ReadKey(stream);
    if (contents.IsBitSet(kUserStr) &&
        !crCheckedReader(stream).SafeString(&fUserStr, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "user text is cut short or not valid UTF-8");
        IMakeInert();
    }
}

void voLoadAvatarMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    ICloneWriteVersion(stream, mgr);
    crBitVector contents;
    // Sets bits 0 to 2, the value 0x7. A task held by the message is dropped from this form
    // without notice.
    contents.Set(kUserStr); // bits 0 to 2
    contents.Write(stream);
    stream->WriteBool(fIsPlayer);
    mgr->WriteKey(stream, fSpawnPoint);
    stream->WriteSafeString(fUserStr);
}
