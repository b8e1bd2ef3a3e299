// Saved log-in passwords, one per account name and server.
//
// The console log-in asks the store for a password saved under the typed
// account name and offers to save a newly typed one. Items are kept apart by
// the server's address and display name, so two servers never share a
// password. The
// store never shows, prints or logs a password or the reason a call failed:
// a failure is an empty password or false, and the log-in goes on as if
// nothing had been saved.
#pragma once

#include "CoreLib/stString.h"

class vfPasswordStore {
public:
    virtual ~vfPasswordStore() = default;

    // The saved password for (username, server address and display name);
    // empty when there is none or the store cannot be reached.
    virtual ST::string GetPassword(const ST::string& username) = 0;
    // Stores or replaces the password for (username, server address and
    // display name); false when the store reports an error.
    virtual bool SetPassword(const ST::string& username, const ST::string& password) = 0;

    // The process-wide store, made on first use and kept until exit.
    static vfPasswordStore* Instance();
};
