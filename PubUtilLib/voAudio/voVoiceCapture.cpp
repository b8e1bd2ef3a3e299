/*
 * Default microphone source: each method forwards to the matching vogAudioSys call and holds no
 * state of its own. An installed source replaces it by overriding these methods.
 */
#include "voAudio/voVoiceCapture.h"

#include "voAudio/vogAudioSys.h"

bool voVoiceCapture::BeginCapture() {
    return vogAudioSys::BeginCapture();
}

bool voVoiceCapture::EndCapture() {
    return vogAudioSys::EndCapture();
}

bool voVoiceCapture::IsCapturing() {
    return vogAudioSys::IsCapturing();
}

void voVoiceCapture::SetCaptureSampleRate(uint32_t rate) {
    vogAudioSys::SetCaptureSampleRate(rate);
}

uint32_t voVoiceCapture::GetCaptureSampleRate() {
    return vogAudioSys::GetCaptureSampleRate();
}

uint32_t voVoiceCapture::GetCaptureSampleCount() {
    return vogAudioSys::GetCaptureSampleCount();
}

bool voVoiceCapture::CaptureSamples(uint32_t count, int16_t* buffer) {
    return vogAudioSys::CaptureSamples(count, buffer);
}

voVoiceCapture* voVoiceCapture::Get() {
    // The default is built on the first Get call, even when another source is installed. Callers
    // should ask Get again rather than keep the pointer, because Install can change the answer.
    static voVoiceCapture audioSystem;
    return fInstalled ? fInstalled : &audioSystem;
}
