/*
 * Captures microphone samples while the mic is open, encodes them and sends them as voice
 * messages. SetMicOpen starts and stops the capture source and shows the matching icon; Update,
 * called repeatedly, takes the whole frames that wait and passes them through the encoder
 * fVoiceFlags selects, or sends them raw. The settings act on the process-wide codec objects, so
 * they outlive a recorder.
 */
#include "voAudio/voVoiceRecorder.h"

#include "vnTimer/crTimer.h"
#include "voAudio/voVoiceCapture.h"
#include "voAudio/voVoiceCodec.h"
#include "voDebugText.h"
#include "voMessage/voConsoleMsg.h"
#include "voNetApp.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voPlate.h"

#include <algorithm>
#include <vector>

bool voVoiceRecorder::fRecording = true;
uint8_t voVoiceRecorder::fVoiceFlags = kEncoded | kEncodedOpus;
float voVoiceRecorder::fRecordThreshhold = 200.f;

voVoiceRecorder::voVoiceRecorder() {
    IMakeIcon(&fTalkIcon, "ui_speaker.png");
    IMakeIcon(&fDisabledIcon, "ui_microphone.png");
}

voVoiceRecorder::~voVoiceRecorder() {
    // The plates belong to the manager that made them; a manager that went
    // first has nulled the handles already.
    if (voPlateManager* plates = voPlateManager::Instance()) {
        plates->DestroyPlate(fTalkIcon);
        plates->DestroyPlate(fDisabledIcon);
    }
}

// ---- Icons ----

void voVoiceRecorder::IMakeIcon(voPlate** icon, const char* image) {
    // Safe to repeat: the constructor and every draw call come here, so an icon that could not be
    // made at construction is made once a plate manager exists.
    if (*icon)
        return;
    voPlateManager* plates = voPlateManager::Instance();
    if (!plates)
        return;
    // The manager receives the address of the member, not a copy, and fills it in; the recorder
    // must therefore stay where it is while its plates live.
    plates->CreatePlate(icon);
    if (!*icon)
        return;
    (*icon)->CreateFromResource(image);
    (*icon)->SetPosition(-0.9f, -0.9f, -1.f);
    (*icon)->SetSize(0.064f, 0.064f, true);
    (*icon)->SetVisible(false);
}

void voVoiceRecorder::DrawTalkIcon(bool show) {
    IMakeIcon(&fTalkIcon, "ui_speaker.png");
    if (fTalkIcon)
        fTalkIcon->SetVisible(show);
}

void voVoiceRecorder::DrawDisabledIcon(bool show) {
    IMakeIcon(&fDisabledIcon, "ui_microphone.png");
    if (fDisabledIcon)
        fDisabledIcon->SetVisible(show);
}

// ---- Push-to-talk ----

void voVoiceRecorder::SetMicOpen(bool open) {
    // With recording off, the capture source and fMicOpen are left alone and the disabled icon
    // shows instead.
    if (!fRecording) {
        DrawDisabledIcon(open);
        return;
    }
    voVoiceCapture* capture = voVoiceCapture::Get();
    if (open) {
        capture->BeginCapture();
        fCaptureOpenSecs = crTimer::GetSeconds<float>();
    } else {
        capture->EndCapture();
    }
    DrawTalkIcon(open);
    // Must be worked out before fMicOpen is overwritten. It is true only for a change from open to
    // closed; closing twice makes it false again.
    fMikeJustClosed = fMicOpen && !open;
    fMicOpen = open;
}

// ---- Capture and send ----

void voVoiceRecorder::Update(double /*seconds*/) {
    if (!fRecording)
        return;
    voVoiceCapture* capture = voVoiceCapture::Get();
    voVoiceEncoder* encoder = GetEncoder();
    int frameSize = kRawFrameSize;
    if (encoder) {
        // Repeated on every update, so a change of codec or encoder rate reaches the capture
        // source before samples are counted.
        capture->SetCaptureSampleRate(uint32_t(encoder->GetSampleRate()));
        frameSize = encoder->GetFrameSize();
        if (frameSize <= 0)
            return;
    }
    if (!capture->IsCapturing())
        return;
    const uint32_t waiting = capture->GetCaptureSampleCount();
    const uint32_t frame = uint32_t(frameSize);
    if (waiting < frame)
        return;
    // Whole frames only, up to the per-update limit. With 320-sample frames and 1000 samples
    // waiting, 1000 / 320 = 3 frames, so 960 are taken and 40 wait for a later update.
    const uint32_t samples = std::min(waiting / frame, kMaxSamplesPerUpdate / frame) * frame;
    std::vector<int16_t> captured(samples);
    if (!capture->CaptureSamples(samples, captured.data()))
        return;

    if (!encoder) {
        ISendVoice(captured.data(), size_t(samples) * 2, 0, 0);
    } else {
        // An Opus packet holds at most six frames: more go out as several
        // packets. Speex frames carry their own lengths, so one message
        // holds them all.
        const int frames = int(samples / frame);
        const bool opus = (encoder->GetVoiceFlag() & kEncodedOpus) != 0;
        const int perPacket = opus ? voOpusEncoder::kMaxFramesPerPacket : frames;
        for (int first = 0; first < frames; first += perPacket) {
            // Eight Opus frames go out as 6 and then 2. For Speex perPacket equals frames, so the
            // loop runs once. The count travels in one byte, so kMaxSamplesPerUpdate must not
            // allow more than 255 Speex frames.
            const int count = std::min(perPacket, frames - first);
            const size_t chunkSamples = size_t(count) * frame;
            // One byte per sample, half the raw size: six 320-sample frames get 1920 bytes,
            // including the Opus payload's leading zeros. A chunk that fails to encode is skipped
            // and the next one still goes out.
            std::vector<uint8_t> packed(chunkSamples, 0);
            int packedLength = 0;
            const int16_t* in = captured.data() + size_t(first) * frame;
            if (encoder->Encode(in, count, packedLength, packed.data(), int(packed.size())) &&
                packedLength > 0)
                ISendVoice(packed.data(), size_t(packedLength), encoder->GetVoiceFlag(),
                           uint8_t(count));
        }
    }
    // Reached only after samples were taken, so the early returns leave the time as it was.
    fCaptureOpenSecs = crTimer::GetSeconds<float>();
}

// Raw voice comes with flags and frames both 0. For encoded voice the receiver needs both: the
// flags pick its decoder and the frame count sizes its sample buffer. Without a network client the
// samples are dropped.
void voVoiceRecorder::ISendVoice(const void* data, size_t size, uint8_t flags, uint8_t frames) {
    voNetClientApp* app = voNetClientApp::GetInstance();
    if (!app)
        return;
    crRef<voNetMsgVoice> msg(new voNetMsgVoice, crStealRef);
    msg->SetBit(voNetMessage::kHasPlayerID);
    if (app->GetFlagsBit(voNetClientApp::kEchoVoice))
        msg->SetBit(voNetMessage::kEchoBackToSender);
    msg->SetPlayerID(app->GetPlayerID());
    msg->SetVoiceFlags(flags);
    msg->SetNumFrames(frames);
    msg->SetVoiceData(data, size);
    app->SendMsg(msg.Get());
}

// ---- Settings ----

voVoiceEncoder* voVoiceRecorder::GetEncoder() {
    // The Opus bit is tested first because Opus flags include kEncoded too. Null means raw voice,
    // and it is also the result when the Opus encoder could not be made, so Update then sends
    // uncompressed samples.
    if (fVoiceFlags & kEncodedOpus)
        return voVoiceEncoder::GetOpus();
    if (fVoiceFlags & kEncoded)
        return voVoiceEncoder::GetSpeex();
    return nullptr;
}

void voVoiceRecorder::SetSampleRate(uint32_t rate) {
    // The Speex codec refuses every rate, so only Opus can change; the next Update that uses it
    // passes the new rate to the capture source.
    voVoiceEncoder::GetSpeex()->SetSampleRate(rate);
    if (voVoiceEncoder* opus = voVoiceEncoder::GetOpus())
        opus->SetSampleRate(rate);
}

void voVoiceRecorder::SetQuality(int quality) {
    if (quality < 1 || quality > 10) {
        auto* msg = new voConsoleMsg(
            voConsoleMsg::kAddLine,
            "Voice quality setting out of range. Must be between 1 and 10 inclusive");
        msg->Send();
        return;
    }
    voVoiceEncoder* encoder = GetEncoder();
    if (!encoder)
        return;
    // With VBR on, quality becomes a target bit rate: 1 gives 4000 bits per second, 5 gives 8000
    // and 10 gives 13000. Only the encoder selected now is changed.
    if (encoder->IsUsingVBR())
        encoder->SetABR(uint32_t(quality) * 1000 + 3000);
    else
        encoder->SetQuality(uint32_t(quality));
}

void voVoiceRecorder::SetVBR(bool on) {
    voVoiceEncoder* encoder = GetEncoder();
    if (!encoder)
        return;
    // Must come before SetQuality, which asks the encoder whether VBR is on to choose between bit
    // rate and quality. For Speex at quality 7, switching on sets 10000 bits per second; switching
    // off sets quality 7.
    encoder->VBR(on);
    SetQuality(encoder->GetQuality());
}

// ---- Recording threshold ----

void voVoiceRecorder::IncreaseRecordingThreshhold() {
    // Moves by 100 per second of system time, whatever the frame rate: half a second takes 200 to
    // 250. The result stops at the maximum, as the decrease does at the minimum.
    fRecordThreshhold =
        std::min(fRecordThreshhold + 100.f * crTimer::GetDelSysSeconds(), kMaxRecordThreshhold);
    IShowThreshhold();
}

void voVoiceRecorder::DecreaseRecordingThreshhold() {
    fRecordThreshhold =
        std::max(fRecordThreshhold - 100.f * crTimer::GetDelSysSeconds(), kMinRecordThreshhold);
    IShowThreshhold();
}

void voVoiceRecorder::IShowThreshhold() {
    if (voDebugText* text = voDebugText::Instance())
        text->DrawString(400, 300, ST::format("RecordThreshhold {}\n", fRecordThreshhold));
}
