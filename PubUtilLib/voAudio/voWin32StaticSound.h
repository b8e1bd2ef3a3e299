// voWin32StaticSound: a device sound whose whole sample data sits in one
// static buffer of its source, the most common sound of a scene. The link
// sound (played when its avatar links) and the grouped sound (one of several
// short sounds packed into one file) derive from it. A sound longer than
// may be loaded whole (a compressed file states its own length) plays
// through the streaming path instead, decoded as it plays. Main thread only.
#pragma once

#include "voAudio/voWin32Sound.h"
#include "voAudioCore/voAudioFileReader.h"

#include <memory>
#include <vector>

class voWin32StaticSound : public voWin32Sound {
    VO_CREATABLE(voWin32StaticSound, voWin32Sound)

public:
    // Incidental sounds allowed to play at once.
    static constexpr uint32_t kMaxIncidentals = 4;

    voWin32StaticSound() = default;
    ~voWin32StaticSound() override;

    bool LoadSound(bool is3D) override;
    void Activate(bool forcePlay) override;
    void DeActivate() override;
    void Update() override;
    void SetStartPos(uint32_t) override {}
    float GetActualTimeSec() override;
    // The reader feeding the device buffer of a sound too long to be loaded
    // whole; none for a sound held in one static buffer.
    voAudioFileReader* GetStreamReader() const { return fStream.get(); }

    bool fRegisteredOnThread = false;

protected:
    void ISetActualTime(double seconds) override;
    void IDerivedActuallyPlay() override;
    void IAddCallback(voEventCallbackMsg* msg) override;
    void IFreeBuffers() override;
    // The refusals every static load shares: a failed sound, one below the
    // priority cutoff, no audio system, or a device buffer already made.
    bool ICanLoad() const;
    // The common start of a load: false with *result set when the load ends
    // here (no sound buffer, pending, or unopenable data).
    bool IPreLoad(bool* result);
    // The frames of the selected channel of interleaved data.
    std::vector<uint8_t> IOneChannel(const uint8_t* data, uint32_t bytes,
                                     const voWAVHeader& format) const;
    // The load of a sound whose buffer was cut at what may be loaded whole:
    // its file is decoded as it plays, into a streaming device buffer.
    bool ILoadStreamed(bool is3D);

private:
    std::unique_ptr<voAudioFileReader> fStream;
    double fLastRefillMs = 0.0;
};
