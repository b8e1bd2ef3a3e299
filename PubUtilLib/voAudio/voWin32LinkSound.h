// voWin32LinkSound: a static sound cloned with an avatar that plays when
// that avatar links or pseudo-links, and stays silent while it is cloaked.
// Main thread only.
#pragma once

#include "voAudio/voWin32StaticSound.h"

class voWin32LinkSound : public voWin32StaticSound {
    VO_CREATABLE(voWin32LinkSound, voWin32StaticSound)

public:
    voWin32LinkSound();
    ~voWin32LinkSound() override;

    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

private:
    // The link sound and the message's key belong to the same avatar clone.
    bool ISameAvatar(const voKey& key) const;

    bool fRegisteredForLinks = false;
};
