// vo2WayWinAudible: the audible of an avatar. It holds the avatar's sounds
// like any audible, is made when the avatar is, and activates itself once
// its owner is known (Init); the active flag keeps activation and
// deactivation from repeating. It listens for frame evaluations and for
// control events, which the avatar's voice parts use. Main thread only.
#pragma once

#include "voAudible/voWinAudible.h"

class vo2WayWinAudible : public voWinAudible {
    VO_CREATABLE(vo2WayWinAudible, voWinAudible)
public:
    vo2WayWinAudible() = default;
    ~vo2WayWinAudible() override;

    // Set-up once the owner is known, then Activate.
    void Init(bool isLocal) override;

    void Activate() override;
    void DeActivate() override;
    bool IsActive() const { return fActive; }

    // Control events are taken here whatever their code; the rest goes to
    // the plain audible.
    bool MsgReceive(voMessage* msg) override;

    // Record: the plain audible's; reading also registers for frame
    // evaluations.
    void Read(crStream* stream, crResMgr* mgr) override;

protected:
    bool fActive = false; // the voice parts are switched on
};
