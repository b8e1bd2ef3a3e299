// voAudioEndpointVolume: the level meter and volume control of a capture or
// playback device. This platform has no such control, so the audio system
// always holds the null one, which answers "unsupported" to everything.
#pragma once

#include "CoreLib/stString.h"

enum voAudioEndpointType {
    kCapture = 0,
    kPlayback = 1,
};

class voAudioEndpointVolume {
public:
    virtual ~voAudioEndpointVolume() = default;

    virtual float GetVolume() const = 0;
    virtual bool SetDefaultDevice(voAudioEndpointType type) = 0;
    virtual bool SetDevice(voAudioEndpointType type, const ST::string& name) = 0;
    virtual bool SetVolume(float volume) = 0;
    virtual bool Supported() const = 0;
};

class voNullAudioEndpointVolume : public voAudioEndpointVolume {
public:
    float GetVolume() const override { return 0.f; }
    bool SetDefaultDevice(voAudioEndpointType) override { return false; }
    bool SetDevice(voAudioEndpointType, const ST::string&) override { return false; }
    bool SetVolume(float) override { return false; }
    bool Supported() const override { return false; }
};
