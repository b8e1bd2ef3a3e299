// vo2WayWinAudible: the audible of an avatar. It holds the avatar's sounds
// like any audible and adds the avatar's voice: a voice player that plays
// what the avatar's player says, and, for the local player's avatar only, the
// voice recorder with its push-to-talk icons. It is made when the avatar is
// and activates itself once its owner is known (Init); the active flag keeps
// activation and deactivation from repeating. It listens for frame
// evaluations, which drive the recorder, and for control events, of which
// push-to-talk opens and closes the microphone. Main thread only.
#pragma once

#include "voAudible/voWinAudible.h"

#include <cstdint>
#include <memory>

class voVoicePlayer;
class voVoiceRecorder;

class vo2WayWinAudible : public voWinAudible {
    VO_CREATABLE(vo2WayWinAudible, voWinAudible)
public:
    // The voice sounds this far above the avatar's origin (its head).
    static constexpr float kVoiceHeight = 6.33f;

    vo2WayWinAudible();
    ~vo2WayWinAudible() override;

    // Makes the voice player, and the recorder for the local player's
    // avatar, then Activate.
    void Init(bool isLocal) override;

    void Activate() override;
    void DeActivate() override;
    bool IsActive() const { return fActive; }

    // Placement: as any audible; the voice follows at head height, facing
    // along the avatar's -Y axis.
    voAudible& SetTransform(const crMatrix44& l2w, const crMatrix44& w2l, int index = -1) override;
    void SetVelocity(const crVector3& vel, int index = -1) override;

    // Voice received for this avatar's player: the message's voice bytes,
    // frame count and codec byte. "voice.log" gets a line naming the avatar
    // each time the voice starts to play on it.
    virtual void PlayNetworkedSpeech(const void* data, uint32_t size, int numFrames, uint8_t flags);

    // Evaluations drive the recorder; control events are taken here whatever
    // their code; the rest goes to the plain audible.
    bool MsgReceive(voMessage* msg) override;

    // Record: the plain audible's; reading also registers for frame
    // evaluations.
    void Read(crStream* stream, crResMgr* mgr) override;

    voVoicePlayer* GetVoicePlayer() const { return fVoicePlayer.get(); }
    voVoiceRecorder* GetVoiceRecorder() const { return fVoiceRecorder.get(); }

protected:
    std::unique_ptr<voVoicePlayer> fVoicePlayer;
    std::unique_ptr<voVoiceRecorder> fVoiceRecorder; // the local player's avatar only
    bool fActive = false;                            // the voice parts are switched on
};
