// The voice recorder between a tone capture source and the network
// application double: what it takes from the capture source, the messages
// it sends, its settings, push-to-talk and its icons.
#include "voAudio/voVoiceRecorder.h"
#include "VoiceTestSupport.h"
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "support/TestResMgr.h"
#include "voAudio/voVoiceCodec.h"
#include "voDebugText.h"
#include "voMessage/voConsoleMsg.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voPlate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A voice message as it was handed to the network application.
struct Sent {
    // The fields are copied out of the message during the callback, because the test does not own
    // it and looks at them only later.
    uint32_t fNetFlags;
    uint32_t fPlayerID;
    uint8_t fFlags;
    uint8_t fFrames;
    std::string fData;
};

class VoiceRecorderTest : public test::TestResMgrFixture {
protected:
    // The order matters: the recorder creates its icons in its constructor, so the plate manager
    // has to be set first. The network callback is also in place before anything can be sent.
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        voPlateManager::SetInstance(&fPlates);
        // These settings are static and outlive the recorder. They are saved here and restored in
        // TearDown so that a test may change them freely.
        fSavedFlags = voVoiceRecorder::VoiceFlags();
        fSavedRecording = voVoiceRecorder::RecordingEnabled();
        fSavedThreshhold = voVoiceRecorder::GetRecordThreshhold();
        fApp->fPlayerID = 77;
        fApp->fOnNetMessage = [this](voNetMessage* msg) {
            auto* voice = voNetMsgVoice::ConvertNoRef(msg);
            // A fatal check inside the lambda leaves only the lambda, not the test. It still
            // prevents the use of a null pointer on the next line.
            ASSERT_NE(voice, nullptr);
            fSent.push_back({voice->GetFlags(), voice->GetPlayerID(), voice->GetVoiceFlags(),
                             voice->GetNumFrames(), voice->GetVoiceData()});
        };
        fRecorder = std::make_unique<voVoiceRecorder>();
    }
    void TearDown() override {
        // The recorder goes first, while the plate manager that holds its icons is still set; only
        // afterwards is the manager's instance cleared.
        fRecorder.reset();
        voVoiceRecorder::SetVoiceFlags(fSavedFlags);
        voVoiceRecorder::EnableRecording(fSavedRecording);
        voVoiceRecorder::SetSquelch(fSavedThreshhold);
        voPlateManager::SetInstance(nullptr);
        test::TestResMgrFixture::TearDown();
    }

    voPlateManager fPlates;
    test::NetAppScope fApp;
    // fTaken counts the samples the recorder has read and fWaiting those still to be read, so
    // after Speak(1000) and one update the two add up to 1000.
    voicetest::ToneCapture fMic;
    std::unique_ptr<voVoiceRecorder> fRecorder;
    std::vector<Sent> fSent;
    uint8_t fSavedFlags = 0;
    bool fSavedRecording = true;
    float fSavedThreshhold = 0.f;
};

TEST_F(VoiceRecorderTest, OpusTakesWholeFramesAndLeavesTheRest) {
    voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedOpus);
    fRecorder->SetMicOpen(true);
    // Three whole frames of 320 samples make 960; the other 40 are too few for a frame and must
    // stay in the capture source rather than be dropped or padded.
    fMic.Speak(1000);
    fRecorder->Update(0.1);
    EXPECT_EQ(fMic.fRate, 16000u); // the capture runs at the encoder's rate
    EXPECT_EQ(fMic.fTaken, 960u);
    EXPECT_EQ(fMic.fWaiting, 40u);
    ASSERT_EQ(fSent.size(), 1u);
    const Sent& msg = fSent[0];
    EXPECT_EQ(msg.fFlags, kEncoded | kEncodedOpus);
    EXPECT_EQ(msg.fFrames, 3);
    EXPECT_EQ(msg.fPlayerID, 77u);
    EXPECT_TRUE(msg.fNetFlags & voNetMessage::kHasPlayerID);
    EXPECT_FALSE(msg.fNetFlags & voNetMessage::kEchoBackToSender);
    ASSERT_GT(msg.fData.size(), 4u);
    EXPECT_EQ(msg.fData.substr(0, 4), std::string(4, '\0'));

    // What stayed is taken once it makes a whole frame.
    fRecorder->Update(0.1);
    // The 40 samples still waiting don't fill a frame, so the second update sends nothing. With
    // 280 more there are exactly 320, which go out as one frame.
    EXPECT_EQ(fSent.size(), 1u);
    fMic.Speak(280);
    fRecorder->Update(0.1);
    EXPECT_EQ(fMic.fWaiting, 0u);
    ASSERT_EQ(fSent.size(), 2u);
    EXPECT_EQ(fSent[1].fFrames, 1);
}

TEST_F(VoiceRecorderTest, OpusSplitsLongCaptureIntoPacketsOfSixFrames) {
    voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedOpus);
    fRecorder->SetMicOpen(true);
    fMic.Speak(10000);
    fRecorder->Update(0.1);
    // 4096 samples at most: 12 frames of 320, in two packets.
    EXPECT_EQ(fMic.fTaken, 3840u);
    EXPECT_EQ(fMic.fWaiting, 10000u - 3840u);
    ASSERT_EQ(fSent.size(), 2u);
    // Both packets are at the limit of six frames that the Opus encoder accepts for one packet, so
    // all 12 frames can't go into a single message.
    EXPECT_EQ(fSent[0].fFrames, 6);
    EXPECT_EQ(fSent[1].fFrames, 6);

    // Decoded in order, the packets hold all 240 ms.
    std::unique_ptr<voVoiceDecoder> decoder = voVoiceDecoder::CreateOpus();
    int total = 0;
    // One decoder takes the packets in the order they were sent, as the second continues from the
    // state the first leaves.
    for (const Sent& msg : fSent) {
        std::vector<int16_t> out(6 * 960, 0);
        int bytes = 0;
        ASSERT_TRUE(decoder->Decode(msg.fData.data(), int(msg.fData.size()), msg.fFrames, bytes,
                                    out.data()));
        total += bytes;
    }
    // Twelve frames of 960 samples at two bytes each make 23040 bytes.
    EXPECT_EQ(total, 12 * 960 * 2);
}

TEST_F(VoiceRecorderTest, SpeexTakesAtMost4000Samples) {
    voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedSpeex);
    fRecorder->SetMicOpen(true);
    fMic.Speak(5000);
    fRecorder->Update(0.1);
    EXPECT_EQ(fMic.fRate, 8000u);
    // The 4000 samples are 25 frames of 160 and fit in one message. The 1000 left over would fill
    // another six frames but wait for a later update.
    EXPECT_EQ(fMic.fTaken, 4000u);
    EXPECT_EQ(fMic.fWaiting, 1000u);
    ASSERT_EQ(fSent.size(), 1u);
    EXPECT_EQ(fSent[0].fFlags, kEncoded | kEncodedSpeex);
    EXPECT_EQ(fSent[0].fFrames, 25);
    std::vector<int16_t> out(25 * 160, 0);
    int bytes = 0;
    EXPECT_TRUE(voVoiceDecoder::GetSpeex()->Decode(
        fSent[0].fData.data(), int(fSent[0].fData.size()), 25, bytes, out.data()));
    // 25 frames of 160 samples at two bytes each: all that was taken comes back from the decoder.
    EXPECT_EQ(bytes, 8000);
}

TEST_F(VoiceRecorderTest, RawVoiceGoesOutAsItsSamples) {
    voVoiceRecorder::SetVoiceFlags(0);
    // Set before the microphone opens, so that a change made on opening would show. With an
    // encoder the recorder sets the rate to that encoder's.
    fMic.fRate = 11025; // raw voice leaves the capture rate alone
    fRecorder->SetMicOpen(true);
    fMic.Speak(800);
    fRecorder->Update(0.1);
    EXPECT_EQ(fMic.fRate, 11025u);
    ASSERT_EQ(fSent.size(), 1u);
    EXPECT_EQ(fSent[0].fFlags, 0);
    // Raw voice isn't divided into frames, so the count is 0 and a receiver must go by the size of
    // the data.
    EXPECT_EQ(fSent[0].fFrames, 0);
    ASSERT_EQ(fSent[0].fData.size(), 1600u);
    // The same tone made at the same rate must match byte for byte, which shows that the samples
    // are neither scaled nor converted on the way.
    const std::vector<int16_t> tone = voicetest::Tone(800, 11025);
    EXPECT_EQ(std::memcmp(fSent[0].fData.data(), tone.data(), 1600), 0);
}

TEST_F(VoiceRecorderTest, EchoFlagAsksTheServerToSendItBack) {
    voVoiceRecorder::SetVoiceFlags(0);
    // The flag is set on the fixture's own application double, which is made anew for each test,
    // so nothing has to be restored.
    fApp->SetFlagsBit(voNetClientApp::kEchoVoice);
    fRecorder->SetMicOpen(true);
    fMic.Speak(160);
    fRecorder->Update(0.1);
    ASSERT_EQ(fSent.size(), 1u);
    EXPECT_TRUE(fSent[0].fNetFlags & voNetMessage::kEchoBackToSender);
}

TEST_F(VoiceRecorderTest, NothingIsTakenWhenItCannotBeSent) {
    voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedSpeex);
    // The capture device is closed.
    fMic.Speak(1000);
    fRecorder->Update(0.1);
    EXPECT_EQ(fMic.fTaken, 0u);
    // Less than one frame waits.
    fRecorder->SetMicOpen(true);
    // Assigned directly instead of through Speak, which would add to the 1000 samples already
    // waiting. One short of a Speex frame is the largest amount that must be left alone.
    fMic.fWaiting = 159;
    fRecorder->Update(0.1);
    EXPECT_EQ(fMic.fTaken, 0u);
    // Recording is switched off.
    fMic.fWaiting = 1000;
    // The microphone stays open and enough samples wait, so this switch alone keeps the recorder
    // from taking them.
    voVoiceRecorder::EnableRecording(false);
    fRecorder->Update(0.1);
    EXPECT_EQ(fMic.fTaken, 0u);
    EXPECT_TRUE(fSent.empty());
}

TEST_F(VoiceRecorderTest, PushToTalkOpensCaptureAndShowsTheTalkIcon) {
    // Both icons exist from the start, hidden, at the screen's lower left.
    voPlate* talk = fRecorder->GetTalkIcon();
    voPlate* disabled = fRecorder->GetDisabledIcon();
    ASSERT_NE(talk, nullptr);
    ASSERT_NE(disabled, nullptr);
    EXPECT_FALSE(talk->IsVisible());
    EXPECT_FALSE(disabled->IsVisible());
    const crMatrix44& xform = talk->GetTransform();
    // Offset and size are multiples of the plate's depth, so under perspective the icon keeps its
    // place and size on the screen whatever that depth is.
    EXPECT_FLOAT_EQ(xform.fMap[0][3], -0.9f * talk->GetDepth());
    EXPECT_FLOAT_EQ(xform.fMap[1][3], -0.9f * talk->GetDepth());
    EXPECT_FLOAT_EQ(xform.fMap[1][1], 0.064f * talk->GetDepth());

    test::GameClock clock;
    fRecorder->SetMicOpen(true);
    EXPECT_TRUE(fMic.fOpen);
    EXPECT_TRUE(fRecorder->IsMicOpen());
    EXPECT_TRUE(talk->IsVisible());
    EXPECT_FALSE(disabled->IsVisible());
    fRecorder->SetMicOpen(false);
    EXPECT_FALSE(fMic.fOpen);
    // Exactly one end for the one opening: closing must stop the capture source once, not several
    // times.
    EXPECT_EQ(fMic.fEnds, 1);
    EXPECT_FALSE(fRecorder->IsMicOpen());
    EXPECT_FALSE(talk->IsVisible());
}

TEST_F(VoiceRecorderTest, PushToTalkWithRecordingOffShowsTheDisabledIcon) {
    voVoiceRecorder::EnableRecording(false);
    fRecorder->SetMicOpen(true);
    EXPECT_FALSE(fMic.fOpen);
    // The capture source is not even started, rather than started and ignored, while recording is
    // off.
    EXPECT_EQ(fMic.fBegins, 0);
    EXPECT_TRUE(fRecorder->GetDisabledIcon()->IsVisible());
    EXPECT_FALSE(fRecorder->GetTalkIcon()->IsVisible());
    // Releasing the key hides the disabled icon even though no capture was running.
    fRecorder->SetMicOpen(false);
    EXPECT_FALSE(fRecorder->GetDisabledIcon()->IsVisible());
}

TEST_F(VoiceRecorderTest, IconsAreMadeWhenMissingAndGoWithTheRecorder) {
    // A recorder made before any plate manager has no icons until it
    // draws one.
    voPlateManager::SetInstance(nullptr);
    auto early = std::make_unique<voVoiceRecorder>();
    EXPECT_EQ(early->GetTalkIcon(), nullptr);
    voPlateManager::SetInstance(&fPlates);
    // Drawing creates just the icon it needs, so the disabled icon is still null afterwards.
    early->DrawTalkIcon(true);
    ASSERT_NE(early->GetTalkIcon(), nullptr);
    EXPECT_TRUE(early->GetTalkIcon()->IsVisible());
    EXPECT_EQ(early->GetDisabledIcon(), nullptr);
    // Destroyed while the manager is set, so its talk icon can be taken off the manager's list; a
    // plate left behind would make the count below 3.
    early.reset();
    // Only the fixture's recorder's two plates remain.
    int plates = 0;
    for (voPlate* p = fPlates.GetFirstPlate(); p; p = p->GetNext())
        ++plates;
    EXPECT_EQ(plates, 2);
}

TEST_F(VoiceRecorderTest, QualityBecomesBitRateWithVBR) {
    auto* speex = voSpeex::Instance();
    voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedSpeex);
    speex->VBR(true);
    // With VBR on, the quality is turned into an average bit rate, and 5 gives 8000 bits per
    // second. With it off, as below, the quality itself is set and the bit rate stays where it
    // was.
    voVoiceRecorder::SetQuality(5);
    EXPECT_EQ(speex->GetAverageBitrate(), 8000);
    speex->VBR(false);
    voVoiceRecorder::SetQuality(4);
    EXPECT_EQ(speex->GetQuality(), 4);
    EXPECT_EQ(speex->GetAverageBitrate(), 8000);
    // Speex is shared by the process, so its quality of 7 and VBR are put back for the tests that
    // expect those values.
    speex->SetQuality(7);
    speex->VBR(true);

    // VBR on an Opus encoder applies its quality of 10 as 13000 bits/s.
    voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedOpus);
    // The getter returns the encoder's base class; the cast gives access to GetBitrate. It is
    // valid only because the object behind it is a voOpusEncoder.
    auto* opus = static_cast<voOpusEncoder*>(voVoiceEncoder::GetOpus());
    voVoiceRecorder::SetVBR(true);
    EXPECT_TRUE(opus->IsUsingVBR());
    EXPECT_EQ(opus->GetBitrate(), 13000);
    voVoiceRecorder::SetQuality(5);
    EXPECT_EQ(opus->GetBitrate(), 8000);

    // Raw voice has no encoder: nothing to set, nothing fails.
    voVoiceRecorder::SetVoiceFlags(0);
    EXPECT_EQ(voVoiceRecorder::GetEncoder(), nullptr);
    voVoiceRecorder::SetQuality(5);
    voVoiceRecorder::SetVBR(true);
}

TEST_F(VoiceRecorderTest, QualityOutOfRangeIsReportedOnTheConsole) {
    auto* console = fMgr->AddLoaded<test::RecordingReceiver>("Console");
    // The recorder reports through a message rather than a return value, so a receiver registered
    // for that exact type gathers the lines.
    fMgr->GetDispatch()->RegisterForExactType(voConsoleMsg::Index(), console->GetKey());
    std::vector<std::string> lines;
    console->fOnReceive = [&](voMessage* msg) {
        if (auto* line = voConsoleMsg::ConvertNoRef(msg)) {
            EXPECT_EQ(line->GetCmd(), uint32_t(voConsoleMsg::kAddLine));
            lines.emplace_back(line->GetString().c_str());
        }
    };
    voVoiceRecorder::SetVoiceFlags(kEncoded | kEncodedOpus);
    auto* opus = static_cast<voOpusEncoder*>(voVoiceEncoder::GetOpus());
    voVoiceRecorder::SetQuality(5);
    const int before = opus->GetBitrate();
    // Values just outside both ends and a negative one. They are rejected, not clamped: 11 leaves
    // the bit rate of quality 5 in place instead of applying 10.
    for (int q : {0, 11, -3}) {
        voVoiceRecorder::SetQuality(q);
        EXPECT_EQ(opus->GetBitrate(), before) << q;
    }
    // One line for each rejected value; the valid SetQuality(5) before the loop adds none.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Voice quality setting out of range. Must be between 1 and 10 inclusive");
}

// Notes the lines drawn instead of queueing them.
class NotedText : public voDebugText {
public:
    // Takes over as the debug text instance for as long as the object lives, so lines drawn
    // through that instance end up in fLines. The destructor clears it so that no dangling pointer
    // remains.
    NotedText() { SetInstance(this); }
    ~NotedText() override { SetInstance(nullptr); }
    void DrawString(uint16_t x, uint16_t y, const ST::string& text, uint32_t, uint8_t) override {
        fLines.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text.c_str());
    }
    std::vector<std::string> fLines;
};

TEST_F(VoiceRecorderTest, ThreshholdMovesWithTheFrameTimeWithinItsLimits) {
    NotedText text;
    test::GameClock clock;
    // A step is 100 per second times the frame time, so a frame of half a second moves the value
    // by 50: 200 becomes 250.
    clock.Advance(0.5);
    voVoiceRecorder::SetSquelch(200.f);
    voVoiceRecorder::IncreaseRecordingThreshhold();
    EXPECT_FLOAT_EQ(voVoiceRecorder::GetRecordThreshhold(), 250.f);
    voVoiceRecorder::DecreaseRecordingThreshhold();
    voVoiceRecorder::DecreaseRecordingThreshhold();
    EXPECT_FLOAT_EQ(voVoiceRecorder::GetRecordThreshhold(), 150.f);
    // A full step down would give 30, but the value stops at the lower limit of 50.
    voVoiceRecorder::SetSquelch(80.f);
    voVoiceRecorder::DecreaseRecordingThreshhold();
    EXPECT_FLOAT_EQ(voVoiceRecorder::GetRecordThreshhold(), 50.f);
    // A full step up would give 10040, but the value stops at the upper limit of 10000.
    voVoiceRecorder::SetSquelch(9990.f);
    voVoiceRecorder::IncreaseRecordingThreshhold();
    EXPECT_FLOAT_EQ(voVoiceRecorder::GetRecordThreshhold(), 10000.f);
    // Three decreases and two increases draw one line each, including those that met a limit.
    // SetSquelch draws none.
    ASSERT_EQ(text.fLines.size(), 5u);
    EXPECT_EQ(text.fLines[0], "400,300 RecordThreshhold 250\n");
    EXPECT_EQ(text.fLines[4], "400,300 RecordThreshhold 10000\n");
}

} // namespace
