// voTransitionMsg: fades the screen, and unless told otherwise the sound,
// in or out. The client at start-up and the scripts' fade functions send it
// to the transition manager, which keeps the callbacks the message carries
// and sends them when the fade is over.
//
// Its versioned record is that of voMessageWithCallbacks: the effect, length
// and hold flag travel only in the plain record.
#pragma once

#include "vnMessage/voMessageWithCallbacks.h"

#include <cstdint>

class voTransitionMsg : public voMessageWithCallbacks {
    VO_CREATABLE(voTransitionMsg, voMessageWithCallbacks)
public:
    enum Effect : uint32_t {
        kFadeIn = 0,
        kFadeOut = 1,
        kFadeInNoSound = 2,  // the screen only
        kFadeOutNoSound = 3, // the screen only
    };

    // Stamped with the current system seconds, broadcast by exact type.
    voTransitionMsg() : voMessageWithCallbacks(voKey(), voKey(), nullptr) {
        SetBCastFlag(kBCastByExactType);
    }
    voTransitionMsg(uint32_t effect, float lengthInSecs, bool holdUntilNext = false)
        : voMessageWithCallbacks(voKey(), voKey(), nullptr), fEffect(effect),
          fLengthInSecs(lengthInSecs), fHoldUntilNext(holdUntilNext) {
        SetBCastFlag(kBCastByExactType);
    }

    uint32_t GetEffect() const { return fEffect; }
    float GetLengthInSecs() const { return fLengthInSecs; }
    bool GetHoldState() const { return fHoldUntilNext; }

    // Record: the callbacks record, u32 effect, f32 length, u32 hold (0 or
    // 1; any non-zero reads as true).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint32_t fEffect = kFadeIn; // Effect
    float fLengthInSecs = 0.f;
    bool fHoldUntilNext = false; // after a fade-out, stay faded until the next transition
};
