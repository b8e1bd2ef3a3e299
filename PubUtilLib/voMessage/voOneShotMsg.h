// Responder and one-shot messages.
//
// voResponderMsg is the base of messages that a responder sends on behalf
// of the player who triggered it; the responder fills in that player's
// avatar key before sending, and the key never travels.
//
// voOneShotMsg makes an avatar play a one-shot animation and carries the
// marker callbacks of that animation (voOneShotCallbacks). Its record is
// stored with a responder's commands in resource pages, so it is a file
// format as well as a message.
//
// voOneShotCallbacks is shared by counted handles: the one-shot modifier
// passes the same list on in the avatar one-shot message it sends, and the
// list lives until its last handle goes.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class voResponderMsg : public voMessage {
    VO_CREATABLE(voResponderMsg, voMessage)
public:
    voResponderMsg() = default;
    voResponderMsg(const voKey& sender, const voKey& receiver)
        : voMessage(sender, receiver, nullptr) {}

    // The avatar of the player on whose behalf the responder acts; not
    // streamed.
    const voKey& GetPlayerKey() const { return fPlayerKey; }
    void SetPlayerKey(const voKey& key) { fPlayerKey = key; }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }

private:
    voKey fPlayerKey;
};

// The marker callbacks of a one-shot animation, in order.
class voOneShotCallbacks : public crRefCnt {
public:
    struct voOneShotCallback {
        ST::string fMarker; // the animation marker that fires the callback
        voKey fReceiver;    // who is told
        int16_t fUser = 0;  // handed to the receiver with the callback
    };

    voOneShotCallbacks() = default;

    void AddCallback(const ST::string& marker, const voKey& receiver, int16_t user);
    size_t GetNumCallbacks() const { return fCallbacks.size(); }
    const voOneShotCallback& GetCallback(size_t i) const { return fCallbacks[i]; }
    void Clear() { fCallbacks.clear(); }

    // Record: i32 count, then per callback the marker as a safe string, the
    // receiver key and i16 user value. Read replaces the list; it refuses
    // (false, list empty) a negative count, a count larger than the bytes
    // left and a marker that is not UTF-8.
    bool Read(crStream* stream, crResMgr* mgr, ST::string* whyRefused);
    void Write(crStream* stream, crResMgr* mgr) const;

private:
    std::vector<voOneShotCallback> fCallbacks;
};

class voOneShotMsg : public voResponderMsg {
    VO_CREATABLE(voOneShotMsg, voResponderMsg)
public:
    // Every message starts with a new, empty callback list of its own.
    voOneShotMsg();
    voOneShotMsg(const voKey& sender, const voKey& receiver);
    ~voOneShotMsg() override;
    voOneShotMsg(const voOneShotMsg&) = delete;
    voOneShotMsg& operator=(const voOneShotMsg&) = delete;

    // The callback list; take a reference to keep it beyond the message.
    voOneShotCallbacks* GetCallbacks() const { return fCallbacks; }

    // Record: the base record (not the player key), then the callback list.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voOneShotCallbacks* fCallbacks; // one reference held
};
