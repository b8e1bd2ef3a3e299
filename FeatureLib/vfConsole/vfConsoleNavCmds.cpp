// The navigation, movie and quality command file: the groups Nav, Movie and
// Quality.
//
// Nav.PageInNode asks the client to page a room in; it is the one command of
// this file a peer may send, through the screener's safe-command check, so a
// name that matches no page only prints a line. Movie commands broadcast one
// movie message each, which the client's movie service takes; a name must
// stay inside the folder it is read from (no absolute path, no ".."), since
// a line of a console file names it. The quality commands set the client's
// settings for its graphics defaults. Before the client exists (the init
// folder's files run first) the commands that need it do nothing.
//
// A program that wants these commands names the file once:
//     VF_CONSOLE_USE_FILE(Nav)
#include "vfConsole/vfConsoleClient.h"
#include "vfConsoleCore/vfConsoleCmd.h"
#include "vfMoviePlayer/voMoviePlayer.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voMovieMsg.h"
#include "voResMgr/voKeyFinder.h"
#include "voSurface/voShaderTable.h"

#include <algorithm>

namespace {

// A movie message for the name, or null (and one line printed) when the
// name could leave the folder movies are read from.
voMovieMsg* IMakeMovieMsg(const ST::string& name, uint16_t cmd, vfConsolePrintFunc PrintString) {
    if (!voMoviePlayer::IsNameInside(name)) {
        PrintString(ST::format("Refused movie name {}: not a file inside the movie folder", name));
        return nullptr;
    }
    return new voMovieMsg(name, cmd);
}

} // namespace

VF_CONSOLE_FILE(Nav, kConsoleOrderNavMovie)

// ---- Paging ----

VF_CONSOLE_GROUP(Nav)

VF_CONSOLE_CMD(Nav, PageInNode, "string roomName", "Pages in a scene node.") {
    const ST::string& name = params[0].AsString();
    const voLocation loc = voKeyFinder::Instance().FindLocation({}, name);
    if (loc == voLocation::kInvalidLoc) {
        PrintString(ST::format("Could not find any page named {}", name));
        return;
    }
    vfConsoleClient* client = vfConsoleClient::Instance();
    if (!client)
        return;
    voSynchedObject::SynchDisabledScope noSynch(true);
    voClientMsg* msg = new voClientMsg(voClientMsg::kLoadRoom);
    msg->AddReceiver(client->GetClientKey());
    msg->AddRoomLoc(loc);
    msg->Send();
}

// ---- Movies ----

VF_CONSOLE_GROUP(Movie)

VF_CONSOLE_CMD(Movie, Start, "string filename", "Start movie with this filename") {
    const ST::string& name = params[0].AsString();
    if (voMovieMsg* msg = IMakeMovieMsg(name, voMovieMsg::kStart, PrintString)) {
        msg->Send();
        PrintString(ST::format("{} now playing", name));
    }
}

VF_CONSOLE_CMD(Movie, Stop, "string filename", "Stop movie with this filename") {
    const ST::string& name = params[0].AsString();
    if (voMovieMsg* msg = IMakeMovieMsg(name, voMovieMsg::kStop, PrintString)) {
        msg->Send();
        PrintString(ST::format("{} now stopping", name));
    }
}

VF_CONSOLE_CMD(Movie, Pause, "string filename", "Pause movie with this filename") {
    const ST::string& name = params[0].AsString();
    if (voMovieMsg* msg = IMakeMovieMsg(name, voMovieMsg::kPause, PrintString)) {
        msg->Send();
        PrintString(ST::format("{} now pausing", name));
    }
}

VF_CONSOLE_CMD(Movie, Resume, "string filename", "Resume movie with this filename") {
    const ST::string& name = params[0].AsString();
    if (voMovieMsg* msg = IMakeMovieMsg(name, voMovieMsg::kResume, PrintString)) {
        msg->Send();
        PrintString(ST::format("{} now resuming", name));
    }
}

VF_CONSOLE_CMD(Movie, Move, "string filename, float x, float y",
               "Move center of movie with this filename to x,y") {
    const ST::string& name = params[0].AsString();
    const float x = params[1].AsFloat(), y = params[2].AsFloat();
    if (voMovieMsg* msg = IMakeMovieMsg(name, voMovieMsg::kMove, PrintString)) {
        msg->SetCenter(x, y);
        msg->Send();
        PrintString(ST::format("{} now at {},{}", name, x, y));
    }
}

VF_CONSOLE_CMD(Movie, Scale, "string filename, float x, float y",
               "Scale movie with this filename by x,y") {
    const ST::string& name = params[0].AsString();
    const float x = params[1].AsFloat(), y = params[2].AsFloat();
    if (voMovieMsg* msg = IMakeMovieMsg(name, voMovieMsg::kScale, PrintString)) {
        msg->SetScale(x, y);
        msg->Send();
        PrintString(ST::format("{} now scaled to {},{}", name, x, y));
    }
}

VF_CONSOLE_CMD(Movie, Alpha, "string filename, float a",
               "Set opacity of movie with this filename to a") {
    const ST::string& name = params[0].AsString();
    const float a = params[1].AsFloat();
    if (voMovieMsg* msg = IMakeMovieMsg(name, voMovieMsg::kOpacity, PrintString)) {
        msg->SetColor(1.f, 1.f, 1.f, a);
        msg->Send();
        PrintString(ST::format("{} opacity now at {}", name, a));
    }
}

VF_CONSOLE_CMD(Movie, Color, "string filename, float r, float g, float b",
               "Color movie with this filename as r,g,b") {
    const ST::string& name = params[0].AsString();
    const float r = params[1].AsFloat(), g = params[2].AsFloat(), b = params[3].AsFloat();
    if (voMovieMsg* msg = IMakeMovieMsg(name, voMovieMsg::kColor, PrintString)) {
        msg->SetColor(r, g, b, 1.f);
        msg->Send();
        PrintString(ST::format("{} now tinted to {},{},{}", name, r, g, b));
    }
}

VF_CONSOLE_CMD(Movie, Volume, "string filename, float v",
               "Set volume of movie with this filename to v") {
    const ST::string& name = params[0].AsString();
    const float v = params[1].AsFloat();
    if (voMovieMsg* msg = IMakeMovieMsg(name, voMovieMsg::kVolume, PrintString)) {
        msg->SetVolume(v);
        msg->Send();
        PrintString(ST::format("{} volume now at {}", name, v));
    }
}

VF_CONSOLE_CMD(Movie, FadeIn, "string filename, float secs, float r, float g, float b, float a",
               "Fade in movie with this filename from r,g,b,a over secs seconds") {
    const ST::string& name = params[0].AsString();
    const float secs = params[1].AsFloat();
    const crColorRGBA color(params[2].AsFloat(), params[3].AsFloat(), params[4].AsFloat(),
                            params[5].AsFloat());
    if (voMovieMsg* msg = IMakeMovieMsg(name, voMovieMsg::kFadeIn, PrintString)) {
        msg->SetFadeInSecs(secs).SetFadeInColor(color);
        msg->Send();
        PrintString(ST::format("{} now fading from {},{},{},{} over {} secs", name, color.r,
                               color.g, color.b, color.a, secs));
    }
}

VF_CONSOLE_CMD(Movie, FadeOut, "string filename, float secs, float r, float g, float b, float a",
               "Fade out movie with this filename to r,g,b,a over secs seconds") {
    const ST::string& name = params[0].AsString();
    const float secs = params[1].AsFloat();
    const crColorRGBA color(params[2].AsFloat(), params[3].AsFloat(), params[4].AsFloat(),
                            params[5].AsFloat());
    if (voMovieMsg* msg = IMakeMovieMsg(name, voMovieMsg::kFadeOut, PrintString)) {
        msg->SetFadeOutSecs(secs).SetFadeOutColor(color);
        msg->Send();
        PrintString(ST::format("{} now fading to {},{},{},{} over {} secs", name, color.r, color.g,
                               color.b, color.a, secs));
    }
}

// ---- Quality ----

VF_CONSOLE_GROUP(Quality)

VF_CONSOLE_CMD(Quality, Level, "int quality", "Fake quality slider from .ini file") {
    vfConsoleClient* client = vfConsoleClient::Instance();
    if (!client)
        return;
    const int32_t quality = std::clamp(params[0].AsInt(), 0, 3);
    client->SetQuality(quality);
    PrintString(ST::format("Quality slider to {}", quality));
}

// 666 is no clamp: it makes the shader table load its programs from files.
VF_CONSOLE_CMD(Quality, Cap, "int cap", "Limit graphics capability from .ini file") {
    const int32_t cap = params[0].AsInt();
    if (cap == 666) {
        voShaderTable::SetLoadFromFile(true);
    } else {
        vfConsoleClient* client = vfConsoleClient::Instance();
        if (!client)
            return;
        client->SetClampCap(std::max(cap, 0));
    }
    PrintString(ST::format("Graphics capability clamped to {}", std::max(cap, 0)));
}
