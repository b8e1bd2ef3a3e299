/*
 * Keeps the marker callbacks of a one-shot and streams them behind the base message record. The
 * message creates its list when constructed and hands it the stream in Read and Write. The list
 * reports a refusal as text, which the message logs under its class name before it makes itself
 * inert.
 */
#include "voMessage/voOneShotMsg.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// The smallest stored callback: an empty safe string (2 bytes), a null key
// (1 byte) and the user value (2 bytes).
constexpr uint32_t kMinCallbackBytes = 5;

} // namespace

void voOneShotCallbacks::AddCallback(const ST::string& marker, const voKey& receiver,
                                     int16_t user) {
    fCallbacks.push_back({marker, receiver, user});
}

bool voOneShotCallbacks::Read(crStream* stream, crResMgr* mgr, ST::string* whyRefused) {
    fCallbacks.clear();
    const int32_t count = static_cast<int32_t>(stream->ReadLE32());
    // The sign is tested first, since the cast would turn -1 into a huge count. With 12 bytes
    // left, 2 callbacks (10 bytes) fit and 3 (15) do not.
    if (count < 0 ||
        !crCheckedReader(stream).Fits(static_cast<uint64_t>(count), kMinCallbackBytes)) {
        *whyRefused = ST::format("callback count {} does not fit the {} bytes left", count,
                                 crCheckedReader(stream).Left());
        return false;
    }
    fCallbacks.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        voOneShotCallback callback;
        // The count check covers only minimum sizes, so a longer marker can still run out of
        // bytes. Entries already read are then dropped, leaving no partial list.
        if (!crCheckedReader(stream).SafeString(&callback.fMarker, ST::check_validity)) {
            fCallbacks.clear();
            *whyRefused = ST::format("marker of callback {} is cut short or not valid UTF-8", i);
            return false;
        }
        callback.fReceiver = mgr->ReadKey(stream);
        callback.fUser = static_cast<int16_t>(stream->ReadLE16());
        fCallbacks.push_back(std::move(callback));
    }
    return true;
}

void voOneShotCallbacks::Write(crStream* stream, crResMgr* mgr) const {
    stream->WriteLE32(static_cast<uint32_t>(fCallbacks.size()));
    for (const voOneShotCallback& callback : fCallbacks) {
        stream->WriteSafeString(callback.fMarker);
        mgr->WriteKey(stream, callback.fReceiver);
        stream->WriteLE16(static_cast<uint16_t>(callback.fUser));
    }
}

// The message keeps the new list's initial reference, so no Ref call is needed.
voOneShotMsg::voOneShotMsg() : fCallbacks(new voOneShotCallbacks) {}

voOneShotMsg::voOneShotMsg(const voKey& sender, const voKey& receiver)
    : voResponderMsg(sender, receiver), fCallbacks(new voOneShotCallbacks) {}

voOneShotMsg::~voOneShotMsg() {
    // Releases rather than deletes, because other holders may still use the list.
    fCallbacks->UnRef();
}

void voOneShotMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    ST::string whyRefused;
    // Refills the existing list object, so anyone already holding it sees the new contents.
    if (!fCallbacks->Read(stream, mgr, &whyRefused)) {
        voStatusLog::RefuseRecord(ClassName(), whyRefused);
        IMakeInert();
    }
}

void voOneShotMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fCallbacks->Write(stream, mgr);
}
