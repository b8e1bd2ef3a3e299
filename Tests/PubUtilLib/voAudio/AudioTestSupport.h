// Shared by the audio tests: the audio log's lines, and child processes that
// open OpenAL Soft's null back-end ("No Output") with a configuration of
// their own. The library reads its configuration once per process, so every
// case that opens a device runs in a child and reports back in text; the
// parent's process-wide audio settings stay untouched.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace audiotest {

class AudioLog {
public:
    // "text@colour;" for every line of "audio.log" that contains the text.
    static std::string Find(const std::string& text);
    // "text@colour" for every display line of the log of that name, oldest
    // first, empty lines left out.
    static std::vector<std::string> Lines(const std::string& logName);
};

// Runs body in a child process whose device gives `sources` sources (0: the
// library's default), with a test resource manager installed; shuts the
// audio system down afterwards. Gives what body wrote.
std::string InChild(int sources, const std::function<void(std::ostream&)>& body);

// As InChild, on the library's wave-file back-end writing 32-bit float
// stereo samples at the device's rate to wavePath.
std::string InWaveChild(const std::string& wavePath,
                        const std::function<void(std::ostream&)>& body);

// The float samples written so far to a wave-file back-end's output.
std::vector<float> WaveSamples(const std::string& wavePath);

// Polls the output until ready(samples) holds or `seconds` of wall time have
// gone by (the device writes from its own thread in real time, and a loaded
// machine can hold it back); gives the samples last read.
std::vector<float> WaitForWave(const std::string& wavePath,
                               const std::function<bool(const std::vector<float>&)>& ready,
                               double seconds = 30.0);

// Enables audio, makes the audio system and activates it.
void StartAudio();

} // namespace audiotest
