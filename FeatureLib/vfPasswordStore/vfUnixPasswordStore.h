// The password store on the desktop's secret service, through libsecret.
//
// Items carry the attributes "username", "server" (the server's display
// name) and "address" (where the log-in sends the account: "auth " and the
// configured auth server's "host:port", or "gatekeeper " and the
// gatekeeper's when no auth server is configured) under one fixed schema
// name, labelled "Tarn Online Password for " and the display name, in the
// user's default keyring ("default"). A display name is the server's own
// choice, so another server showing the same one never gets the password.
// Without any server address nothing is saved or found. Items saved before
// the address was kept have none: they are never offered, and left as they
// are. Both calls block the calling thread until the service answers.
//
// A session bus is used only when one is already there: without an address
// in DBUS_SESSION_BUS_ADDRESS (other than one that asks for autolaunch) or a
// bus socket in the user's runtime folder, both calls answer at once and
// nothing is started, since the secret library would otherwise launch a bus
// of its own for the process.
#pragma once

#include "vfPasswordStore/vfPasswordStore.h"

class vfUnixPasswordStore : public vfPasswordStore {
public:
    ST::string GetPassword(const ST::string& username) override;
    bool SetPassword(const ST::string& username, const ST::string& password) override;

    // The value of the attribute "address" for the server settings now;
    // empty when no server address is configured.
    static ST::string ServerAddress();

private:
    // True when the environment names a session bus that can be reached
    // without starting one.
    static bool HasSessionBus();
};
