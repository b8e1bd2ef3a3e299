// voEventCallbackMsg: the message an animation, sound or responder sends back
// when an event it was asked to report happens (a start, a stop, a given
// time, a loop...).
//
// Callbacks travel inside the message that asks for them
// (voMessageWithCallbacks) and are sent by whoever reaches the event. The
// intercept form carries one more message, held with one reference for as
// long as the intercept message lives; that message is not streamed.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class voEventCallbackMsg : public voMessage {
    VO_CREATABLE(voEventCallbackMsg, voMessage)
public:
    enum CallbackEvent : uint16_t {
        kStart = 0,
        kStop = 1,
        kReverse = 2,
        kTime = 3,
        kLoop = 4,
        kBegin = 5,
        kEnd = 6,
        kEventEnd = 7,
        kSingleFrameAdjust = 8,
        kSingleFrameEval = 9,
    };

    // Construction: event time 0, kStart, index 0, repeats -1, user 0 unless
    // given. The receiver form stamps the message with the current system
    // seconds.
    voEventCallbackMsg() = default;
    voEventCallbackMsg(const voKey& receiver, CallbackEvent event, int16_t index = 0,
                       float eventTime = 0.0f, int16_t repeats = -1, int16_t user = 0);
    voEventCallbackMsg(const voKey& sender, const voKey& receiver, const double* timeStamp);

    // Fields
    float GetEventTime() const { return fEventTime; }
    void SetEventTime(float time) { fEventTime = time; }
    CallbackEvent GetEvent() const { return fEvent; }
    void SetEvent(CallbackEvent event) { fEvent = event; }
    int16_t GetIndex() const { return fIndex; }
    void SetIndex(int16_t index) { fIndex = index; }
    int16_t GetRepeats() const { return fRepeats; }
    void SetRepeats(int16_t repeats) { fRepeats = repeats; }
    int16_t GetUser() const { return fUser; }
    void SetUser(int16_t user) { fUser = user; }

    // Record: the base record, f32 event time, u16 event, i16 index,
    // i16 repeats, i16 user.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // The record above for subclasses that read on after it: false when the
    // base record was refused, and the subclass must then stop.
    bool IEventCallbackRead(crStream* stream, crResMgr* mgr);

private:
    float fEventTime = 0.0f;
    CallbackEvent fEvent = kStart; // 16 bits on streams
    int16_t fIndex = 0;
    int16_t fRepeats = -1;
    int16_t fUser = 0;
};

class voEventCallbackInterceptMsg : public voEventCallbackMsg {
    VO_CREATABLE(voEventCallbackInterceptMsg, voEventCallbackMsg)
public:
    voEventCallbackInterceptMsg() = default;
    ~voEventCallbackInterceptMsg() override;

    // The carried message. SetMessage takes a reference of its own on msg
    // (the caller keeps its reference) and releases the one it held before.
    voMessage* GetMessage() const { return fMsg; }
    void SetMessage(voMessage* msg);

private:
    voMessage* fMsg = nullptr; // one reference held; not streamed
};
