// The groups Game and Game.Emote: the in-game interface (the Tak device:
// chat, pictures, journal notes, markers, help), screenshots, the avatars'
// level of detail and the local avatar's emotes. A program names the file
// with VF_CONSOLE_USE_FILE(Game).
//
// Most commands send one vfTakMsg at once, by exact type, to the in-game
// interface scripts that registered for it; they do the work. Nothing here
// prints.
#include "vfConsole/vfConsole.h"
#include "vfConsoleCore/vfConsoleCmd.h"

#include "voAvatar/voArmatureModBase.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMultistageHelpers.h"
#include "voMessage/vfTakMsg.h"
#include "voPipeline/voCaptureRender.h"
#include "vogDispatch.h"

VF_CONSOLE_FILE(Game, kConsoleOrderGame)

namespace {

// The message is built first, then either sent or released, so a caller never has to handle it.
// The delay defaults to zero; SetChatFadeDelay is the one command here that passes its own value.
void ISendTak(uint8_t command, float delay = 0.f) {
    auto* msg = new vfTakMsg(command);
    msg->fDelay = delay;
    // Without a dispatcher nothing would take the new message over, so the other branch drops its
    // reference and the command has no effect.
    if (vogDispatch::Dispatch())
        vogDispatch::MsgSend(msg);
    else
        msg->UnRef();
}

// The local avatar, or null while it is not loaded.
voArmatureMod* ILocalAvatar() {
    // A missing manager and a missing avatar both come out as null, so callers need a single test.
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    return mgr ? mgr->GetLocalAvatar() : nullptr;
}

// The name goes unchanged to AvatarEmote; with no local avatar the command does nothing.
void IEmote(const char* name) {
    if (voArmatureMod* avatar = ILocalAvatar())
        AvatarEmote(avatar, name);
}

} // namespace

VF_CONSOLE_GROUP(Game)

// The capture comes back to the overlay, which saves it.
VF_CONSOLE_CMD(Game, TakeScreenshot, "int width, int height", "Captures a screenshot") {
    vfConsole* console = vfConsole::GetInstance();
    // The console's key is the address the capture is returned to, so without it no capture is
    // requested.
    if (!console || !console->GetKey())
        return;
    // Both sizes are narrowed to 16 bits: 800 passes unchanged, while 65537 keeps its low bits and
    // becomes 1.
    voCaptureRender::Capture(console->GetKey(), static_cast<uint16_t>(params[0].AsInt()),
                             static_cast<uint16_t>(params[1].AsInt()));
}

// Defines one command without parameters that sends a fixed message. The third argument is pasted
// after vfTakMsg::, so it must be a constant of that class.
#define VF_CONSOLE_TAK_CMD(name, help, command)                                                    \
    VF_CONSOLE_CMD(Game, name, "", help) {                                                         \
        ISendTak(vfTakMsg::command);                                                               \
    }

// The first argument is what the user types and need not match the constant: TakHelp, for
// instance, sends kTakShowQSAHelp.
VF_CONSOLE_TAK_CMD(EnterChatMode, "Enters in-game chat mode", kEnterChatMode)
VF_CONSOLE_TAK_CMD(TakToggleMini, "Toggle between mini and big Tak", kMiniBigTakToggle)
VF_CONSOLE_TAK_CMD(TakPutAway, "Put Tak completely away", kTakPutAway)
VF_CONSOLE_TAK_CMD(TakChatPageUp, "Scroll chat display one page up", kChatAreaPageUp)
VF_CONSOLE_TAK_CMD(TakChatPageDown, "Scroll chat display one page down", kChatAreaPageDown)
VF_CONSOLE_TAK_CMD(TakChatToStart, "Scroll chat display to top of buffer", kChatAreaGoToBegin)
VF_CONSOLE_TAK_CMD(TakChatToEnd, "Scroll chat display to bottom of buffer", kChatAreaGoToEnd)
VF_CONSOLE_TAK_CMD(TakTakePicture, "Take picture with Tak", kTakTakePicture)
VF_CONSOLE_TAK_CMD(TakCreateJournal, "Create journal note entry", kTakCreateJournalNote)
VF_CONSOLE_TAK_CMD(TakChatToggleFaded, "Toggle fade of chat display", kTakToggleFade)
VF_CONSOLE_TAK_CMD(TakChatToggleFadeEnable, "Toggle enable of chat fade", kTakToggleFadeEnable)
VF_CONSOLE_TAK_CMD(TakUpSizeFont, "Up size the Tak font (chatarea)", kTakUpSizeFont)
VF_CONSOLE_TAK_CMD(TakDownSizeFont, "Down size the Tak font (chatarea)", kTakDownSizeFont)
VF_CONSOLE_TAK_CMD(TakOpenIlvaneBook, "Open the player's Ilvane book", kTakOpenIlvnaeBook)
VF_CONSOLE_TAK_CMD(TakOpenTak, "Open the Tak a little at a time", kTakOpenTak)
VF_CONSOLE_TAK_CMD(TakHelp, "Open the QSA help dialog", kTakShowQSAHelp)
VF_CONSOLE_TAK_CMD(TakCreateMarker, "Create marker in the working marker folder", kTakCreateMarker)
VF_CONSOLE_TAK_CMD(TakCreateMarkerFolder, "Create marker folder in current Age's journal folder",
                   kTakCreateMarkerFolder)

#undef VF_CONSOLE_TAK_CMD

VF_CONSOLE_CMD(Game, SetChatFadeDelay, "float delayInSecs",
               "Sets the time in seconds before the chat text disappears") {
    // The typed seconds travel in the message's fDelay with no range check, so zero and negative
    // values are passed on too.
    ISendTak(vfTakMsg::kSetChatFadeDelay, params[0].AsFloat());
}

VF_CONSOLE_CMD(Game, LimitAvatarLOD, "int newLOD",
               "Zero is (always) highest detail; 2 is (currently) lowest.") {
    const int32_t lod = params[0].AsInt();
    // A value outside 0 to 2 is ignored and the earlier limit stays: 2 is stored, 3 or -1 changes
    // nothing. The limit is a static member, so it can be set before an avatar exists.
    if (lod >= 0 && lod <= 2)
        voArmatureModBase::fMinLOD = lod;
}

VF_CONSOLE_SUBGROUP(Game, Emote)

VF_CONSOLE_CMD(Game_Emote, Wave, "", "") {
    IEmote("Wave");
}
VF_CONSOLE_CMD(Game_Emote, Sneeze, "", "") {
    IEmote("Sneeze");
}
VF_CONSOLE_CMD(Game_Emote, Dance, "", "") {
    IEmote("Dance");
}
VF_CONSOLE_CMD(Game_Emote, Laugh, "", "") {
    IEmote("Laugh");
}
VF_CONSOLE_CMD(Game_Emote, Clap, "", "") {
    IEmote("Clap");
}
VF_CONSOLE_CMD(Game_Emote, Talk, "", "") {
    IEmote("Talk");
}
// Unlike the other emotes, this one bypasses IEmote and hands over three animations, for sitting
// down, idling and standing up, played on the lower body as the kSitOnGround type.
VF_CONSOLE_CMD(Game_Emote, Sit, "", "") {
    if (voArmatureMod* avatar = ILocalAvatar())
        PushSimpleMultiStage(avatar, "SitDownGround", "SitIdleGround", "SitStandGround", true,
                             voAGAnim::kBodyLower, voAvBrainGeneric::kSitOnGround);
}
