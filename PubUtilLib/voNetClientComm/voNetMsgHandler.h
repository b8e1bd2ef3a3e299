// voNetMsgHandler: what the comm layer hands every net message to that the
// game server propagates, once it has been read whole from its buffer. The
// network client manager owns the client's handler and registers it with
// voNetClientComm::SetMsgHandler; the handler runs inside the transaction
// pump of the manager's update.
#pragma once

class voNetApp;
class voNetMessage;

class voNetMsgHandler {
public:
    enum Status {
        kError = 0,
        kHandled = 1,
    };

    voNetMsgHandler() = default;
    virtual ~voNetMsgHandler() = default;
    voNetMsgHandler(const voNetMsgHandler&) = delete;
    voNetMsgHandler& operator=(const voNetMsgHandler&) = delete;

    // The message stays the caller's; a handler that keeps it takes its
    // own reference.
    virtual Status ReceiveMsg(voNetMessage* msg) = 0;

    voNetApp* GetNetApp() const { return fNetApp; }
    void SetNetApp(voNetApp* app) { fNetApp = app; }

protected:
    voNetApp* fNetApp = nullptr; // the application served; not owned
};
