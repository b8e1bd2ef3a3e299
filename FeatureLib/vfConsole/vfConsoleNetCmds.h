// The network command file: the groups Net, Net.Voice and Net.Auth.
//
// Thin setters of the voice-chat limits and of the account the network
// client manager logs in with. The listen limits are process-wide and need
// no manager; the echo flag and the account need the manager, and before it
// exists (a "general.ini" or "server.ini" run before the client is built)
// those commands change nothing and print nothing. No command prints, and
// the account password is only ever handed to the manager.
//
// A program that wants these commands names the file once:
//     VF_CONSOLE_USE_FILE(Net)
#pragma once

class voNetClientApp;

namespace vfConsoleNetCmds {

// Sets the voice-echo flag of the client application to on. The flag bits
// are written only when the bit differs, since the network code reads them
// from the main thread while a console file may run on the loader thread.
// True when they were written.
bool SetEchoVoice(voNetClientApp& app, bool on);

} // namespace vfConsoleNetCmds
