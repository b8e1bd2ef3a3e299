// The client's log-in on the terminal: the server status text, then the
// account name and password (a saved one offered, a typed one offered for
// saving), then the log-in itself, pumping the network until it answers.
//
// Runs on the main thread after the network core has started. The password
// is never echoed, printed or logged: it goes only into the account hash
// and, when the user asks, into the desktop's password store.
#pragma once

#include "CoreLib/stString.h"
#include "vnEncryption/voCryptHash.h"

#include <functional>

// An account the client's console files gave (Net.Auth.SetAccountName and
// Net.Auth.SetAccountPassword in the init folder's files).
struct voConsoleAccount {
    ST::string name;
    ST::string password;
};

// True when the account logged in; false when input ends before a user name
// or a password was given (nothing is sent then) or the log-in failed (its
// error text is printed, and failed, when given, is set). The user name
// argument is what the entry passes
// and is not used. preset, when given, is asked once the status text is
// out: an account with both a name and a password is logged in without a
// question (its name is shown, never its password); otherwise the user name
// and password are asked for. A log-in the servers do not answer within the
// time a connection may stay unheard (NetConnectionDelays::silenceMs) ends
// as a timed-out one does, with "No Response From Server".
// endFd, when given, ends the questions as the end of input does once it
// is readable (see voConsoleInput).
bool ConsoleLoginScreen(const ST::string& username,
                        const std::function<voConsoleAccount()>& preset = nullptr,
                        bool* failed = nullptr, int endFd = -1);

// The 20-byte hash the account logs in with (the e-mail form outside the
// "kovalin" domain, else the SHA-1 form).
void CalculateHash(const ST::string& username, const ST::string& password, ShaDigest hash);
