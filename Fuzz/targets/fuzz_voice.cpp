// Received voice: a voice net message in the form the game connection
// carries it (its poke form, peeked as the receiving path does), whose
// codec byte, frame count and voice bytes then go to a voice player as an
// incoming message would. There is no audio device, so the player decodes
// and stops short of the device.
#include "FuzzSupport.h"

#include "voAudio/voVoicePlayer.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voResMgr/voResManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartResManager();
    {
        crRef<voNetMsgVoice> msg(new voNetMsgVoice, crStealRef);
        crReadOnlyStream in(static_cast<int>(size), data);
        if (msg->PeekBuffer(&in, 0) != 0) {
            voVoicePlayer player;
            const std::string& voice = msg->GetVoiceData();
            player.PlaybackVoiceMessage(voice.data(), uint32_t(voice.size()), msg->GetNumFrames(),
                                        msg->GetVoiceFlags());
        }
    }
    fuzz::StopResManager();
    return 0;
}
