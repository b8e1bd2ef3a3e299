// OnlineSession: the comm layer started against the loopback gatekeeper,
// auth (with its vault store) and file peers, and logged in to the auth
// peer over an enciphered channel.
//
// Start sets the connection delays (quick reconnects, no silence or ping
// timeouts during a test), names the peers' addresses, gives the client the
// auth peer's key-exchange constants, and starts the comm layer and the
// vault; Stop undoes all of it in the reverse order, so a test leaves the
// process as it found it. LogIn connects and authenticates one account
// the test added to the auth peer.
//
// Header only, for the programs that already link the comm layer and the
// vault (the servers' library itself does not).
#pragma once

#include "support/PumpUntil.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/AuthVaultStore.h"
#include "support/servers/ClientDh.h"
#include "support/servers/FilePeer.h"
#include "support/servers/GateKeeperPeer.h"
#include "support/servers/KeyExchange.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetClientComm/voNetMsgHandler.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voVault/voVaultClient.h"

#include <chrono>
#include <functional>
#include <string>

namespace test {

class OnlineSession {
public:
    static constexpr const char* kAccount = "ann@example.com";
    static constexpr const char* kPassword = "secret";
    // A ceiling for waits on the peers, generous for loaded machines.
    static constexpr std::chrono::milliseconds kWait = std::chrono::seconds(30);

    static ST::string Text(const std::string& text) {
        return ST::string::from_utf8(text.c_str(), text.size());
    }

    // The constants both sides of the auth channel share, made once.
    static const KeyExchange& AuthKex() {
        static const KeyExchange kex = KeyExchange::Generate(kNetAuthDefaultDhGValue);
        return kex;
    }

    void Start() {
        NetConnectionDelays delays;
        delays.reconnectMs = 150;
        delays.silenceMs = 30000;
        delays.pingMs = 30000;
        NetSetConnectionDelays(delays);
        SetAuthSrvHostname(Text(auth.Address()));
        SetFileSrvHostname(Text(file.Address()));
        SetGateKeeperSrvHostname(Text(gate.Address()));
        fSavedDh = gNetAuthDhConstants;
        gNetAuthDhConstants = ClientDhConstants(AuthKex());
        auth.SetKeyExchange(AuthKex());
        NetCommStartup();
        VaultInitialize();
        fStarted = true;
    }

    void Stop() {
        if (!fStarted)
            return;
        fStarted = false;
        voNetClientComm::SetMsgHandler(nullptr);
        VaultDestroy();
        NetCommShutdown();
        NetCommSetPlayerList({});
        SetAuthSrvHostname("");
        SetFileSrvHostname("");
        SetGateKeeperSrvHostname("");
        SetClientPort(kDefaultClientPort);
        NetSetConnectionDelays({});
        gNetAuthDhConstants = fSavedDh;
    }

    // The comm layer's pump until done() holds or the time is up.
    static bool PumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = kWait) {
        return test::PumpUntil(done, NetCommUpdate, timeout);
    }

    // Connects and authenticates the account; the auth peer's result.
    ENetError LogIn(const char* account = kAccount, const char* password = kPassword) {
        ShaDigest hash;
        NetCliAuthHashAccountPassword(account, password, hash);
        NetCommSetAccountUsernamePassword(account, hash);
        NetCommSetAuthTokenAndOS(nullptr, u"linux");
        NetCommConnect();
        NetCommAuthenticate(nullptr);
        if (!PumpUntil(NetCommIsLoginComplete))
            return kNetErrTimeout;
        return NetCommGetAuthResult();
    }

    AuthPeer auth;
    AuthVaultStore store{auth};
    FilePeer file;
    GateKeeperPeer gate;

private:
    NetDhConstants fSavedDh;
    bool fStarted = false;
};

} // namespace test
