// Test support for the input tests.
//
// Messages: KeyMsg builds a key event as the keyboard device would.
// TestLayer: a small input layer of the test's own, with a priority, an
// optional consume rule, a cursor wish and hooks, that writes what happens
// to it into a shared log ("name:what").
// Describe: a queued command as "code+" / "code-" (with the console command).
// PlateManagerDouble: records what the mouse device asks of its cursor plate
// (the renderer that implements plates belongs to a later layer).
// RecordNetSends: has the shared network application double keep a copy of
// each control event handed to the network.
// InputFixture: a resource manager with a real dispatcher for each test, and
// a receiver key that records the control events sent to it.
#pragma once

#include "support/NetAppDouble.h"
#include "support/TestResMgr.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "voInputCore/voInputCoreCreatable.h"
#include "voInputCore/voInputInterface.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voMessageCreatable.h"
#include "voNetApp.h"
#include "voPlate.h"
#include "vogDispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace inputtest {

struct KeyOpts {
    bool fShift = false;
    bool fCtrl = false;
    bool fRepeat = false;
    char32_t fChar = 0;
};

inline crRef<voKeyEventMsg> KeyMsg(voKeyDef key, bool down, KeyOpts opts = {}) {
    crRef<voKeyEventMsg> msg(new voKeyEventMsg, crStealRef);
    msg->SetKeyCode(static_cast<int32_t>(key));
    msg->SetKeyDown(down);
    msg->SetShiftKeyDown(opts.fShift);
    msg->SetCtrlKeyDown(opts.fCtrl);
    msg->SetRepeat(opts.fRepeat);
    msg->SetKeyChar(opts.fChar);
    return msg;
}

inline std::string CodeName(int32_t code) {
    ST::string name = voInputMap::ConvertControlCodeToString(static_cast<ControlEventCode>(code));
    return name.empty() ? std::to_string(code) : std::string(name.c_str());
}

inline std::string Describe(int32_t code, bool activated, const ST::string& cmd) {
    std::string text = CodeName(code) + (activated ? "+" : "-");
    if (!cmd.empty())
        text += "(" + std::string(cmd.c_str()) + ")";
    return text;
}

inline std::vector<std::string> Describe(const voCtrlCmdQueue& queue) {
    std::vector<std::string> out;
    for (const auto& cmd : queue)
        out.push_back(Describe(cmd->fControlCode, cmd->fControlActivated, cmd->fCmd));
    return out;
}

// A layer of the test's own.
class TestLayer : public voInputInterface {
public:
    TestLayer(std::string name, uint32_t priority, std::vector<std::string>* log)
        : fName(std::move(name)), fPriority(priority), fLog(log) {
        SetEnabled(true);
    }

    // Behaviour
    std::function<bool(voInputEventMsg*)> fConsume; // none: consumes nothing
    std::function<bool(voCtrlCmd*)> fHandleCmd;     // none: handles nothing
    std::function<void()> fOnEval;
    uint32_t fCursor = kCursorUp;
    float fOpacity = 1.f;
    bool fInteresting = false;

    // Access for the tests.
    voKeyMap* Map() { return fControlMap.get(); }
    void Queue(ControlEventCode code, bool activated, bool net = false) {
        if (!fMessageQueue)
            return;
        auto cmd = std::make_unique<voCtrlCmd>(this);
        cmd->fControlCode = code;
        cmd->fControlActivated = activated;
        cmd->fNetPropagateToPlayers = net;
        fMessageQueue->push_back(std::move(cmd));
    }

    // voInputInterface
    uint32_t GetPriorityLevel() const override { return fPriority; }
    bool InterpretInputEvent(voInputEventMsg* msg) override {
        Note("saw");
        return fConsume ? fConsume(msg) : false;
    }
    uint32_t GetCurrentCursorID() const override { return fCursor; }
    float GetCurrentCursorOpacity() const override { return fOpacity; }
    bool HasInterestingCursorID() const override { return fInteresting; }
    void MissedInputEvent(voInputEventMsg*) override { Note("missed"); }
    bool IEval(double, float, uint32_t) override {
        if (fOnEval)
            fOnEval();
        return true;
    }
    bool IHandleCtrlCmd(voCtrlCmd* cmd) override { return fHandleCmd ? fHandleCmd(cmd) : false; }
    void Init(voInputInterfaceMgr* manager) override {
        Note("init");
        voInputInterface::Init(manager);
        // A layer cannot queue from inside Init.
        fQueueInInit = fMessageQueue != nullptr;
    }
    void Shutdown() override { Note("shutdown"); }
    void RefreshKeyMap() override { Note("refresh"); }
    void RestoreDefaultKeyMappings() override { Note("restore"); }

    const std::string& Name() const { return fName; }
    bool fQueueInInit = false;

private:
    void Note(const char* what) {
        if (fLog)
            fLog->push_back(fName + ":" + what);
    }

    std::string fName;
    uint32_t fPriority;
    std::vector<std::string>* fLog;
};

// Cursor plates as the mouse device drives them.
class PlateDouble : public voPlate {
public:
    void SetPosition(float x, float y, float depth) override {
        if (depth != -1.f)
            fDepth = depth + 1.f;
        fX = x * fDepth;
        fY = y * fDepth;
    }
    void SetVisible(bool visible) override { fVisible = visible; }
    ST::string GetTitle() const override { return ST::string(); }
    void SetSize(float width, float height, bool adjust) override {
        fWidth = width;
        fHeight = height;
        fAdjust = adjust;
    }
    void SetOpacity(float opacity) override { fOpacity = opacity; }
    void SetMaterialOpacity(float opacity) override { fMaterialOpacity = opacity; }
    bool CreateFromResource(const ST::string& name) override {
        fImages.emplace_back(name.c_str());
        return true;
    }
    bool SetImageFromResource(const ST::string& name) override {
        fImages.emplace_back(name.c_str());
        return true;
    }
    uint32_t GetImageWidth() const override { return 32; }
    uint32_t GetImageHeight() const override { return 48; }

    float fX = 0.f, fY = 0.f, fDepth = 1.f;
    float fWidth = 0.f, fHeight = 0.f;
    bool fAdjust = true;
    bool fVisible = false;
    float fOpacity = -1.f, fMaterialOpacity = -1.f;
    std::vector<std::string> fImages; // every image loaded, in order
};

class PlateManagerDouble : public voPlateManager {
public:
    PlateManagerDouble() { SetInstance(this); }
    ~PlateManagerDouble() override { SetInstance(nullptr); }

    voPlate* CreatePlate() override {
        fPlates.push_back(std::make_unique<PlateDouble>());
        ++fCreated;
        return fPlates.back().get();
    }
    void DestroyPlate(voPlate* plate) override {
        std::erase_if(fPlates, [&](const auto& p) { return p.get() == plate; });
        ++fDestroyed;
    }

    std::vector<std::unique_ptr<PlateDouble>> fPlates;
    int fCreated = 0;
    int fDestroyed = 0;
};

// What a network-propagated control event looked like when it was handed to
// the network.
struct NetSend {
    int32_t fCode;
    bool fActivated;
    uint32_t fFlags;
    std::vector<voKey> fReceivers;
};

// The event is the dispatcher's and gone once the send returns, so the copy
// is taken during the send.
inline void RecordNetSends(test::NetAppDouble& app, std::vector<NetSend>& sent) {
    app.fOnGameMessage = [&sent](voMessage* msg) {
        if (auto* event = voControlEventMsg::ConvertNoRef(msg))
            sent.push_back({event->GetControlCode(), event->ControlActivated(),
                            event->GetAllBCastFlags(), event->GetReceivers()});
    };
}

// A receiver of control events that records them as Describe strings.
class ControlReceiver : public crKeyedObject {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* event = voControlEventMsg::ConvertNoRef(msg)) {
            fEvents.push_back(Describe(event->GetControlCode(), event->ControlActivated(),
                                       event->GetCmdString()));
            fFlags.push_back(event->GetAllBCastFlags());
            fSenders.push_back(event->GetSender());
            return true;
        }
        return false;
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(fEvents);
        return out;
    }

    std::vector<std::string> fEvents;
    std::vector<uint32_t> fFlags;
    std::vector<voKey> fSenders;
};

// A resource manager with a real dispatcher for each test.
class InputFixture : public testing::Test {
protected:
    test::TestResMgr& Mgr() { return *fScope; }
    voDispatch* Dispatch() { return fScope->GetDispatch(); }

    // A keyed receiver of control events; the key holds it.
    ControlReceiver* AddReceiver(const char* name, voKey* keyOut) {
        auto* receiver = new ControlReceiver;
        *keyOut = Mgr().MakeKey(name, receiver);
        return receiver;
    }

    // Sends a message through the dispatcher (delivered before this returns).
    static void Send(voMessage* msg) { vogDispatch::MsgSend(msg); }
    static void SendEval() { Send(new voEvalMsg(voKey(), voKey(), nullptr, nullptr)); }

    test::TestResMgrScope fScope;
};

} // namespace inputtest
