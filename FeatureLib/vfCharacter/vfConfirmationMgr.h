// vfConfirmationMgr: the client's one question service.
//
// Any part of the client asks by sending a voConfirmationMsg (a text, or a
// localization path with its arguments, the kind of dialog and where the
// answer goes). The manager queues the requests and shows them one at a
// time in the shared dialog "TakYesNo" of the level "GUI", loaded when the
// first question arrives; it lays out the dialog's buttons for the kind,
// delivers the answer to a function or, as a notify message with the
// variable "YesNo", to a key, and for the quit kinds quits the client or
// logs the player out. Between two questions it waits half a second.
//
// The client's start-up calls Init once and its shutdown Shutdown; the
// fixed key kConfirmationMgr_KEY holds the one manager in between. The
// dialog is the resource manager's: its handler (vfConfirmationDialogProc,
// counted) forgets it when it is destroyed. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voMessage/voConfirmationMsg.h"

#include <cstdint>
#include <deque>

class vfConfirmationMgr;

// The handler of the dialog "TakYesNo": lays it out when it is shown and
// turns its buttons and exit key into answers.
class vfConfirmationDialogProc : public vfGUIDialogProc {
public:
    explicit vfConfirmationDialogProc(vfConfirmationMgr* mgr) : fMgr(mgr) {}

    void DoSomething(vfGUIControlMod* ctrl) override;
    void OnInit() override;
    void OnShow() override;
    void OnHide() override;
    void OnDestroy() override;
    void OnControlEvent(uint32_t event) override;

    // The manager going away.
    void IMgrGone() { fMgr = nullptr; }

private:
    // Shows the one button 11 (with its label from the path) and the
    // question; hides the rest.
    void ILayoutSingle(const ST::string& question, const ST::string& labelPath);

    vfConfirmationMgr* fMgr; // cleared when the manager goes
};

class vfConfirmationMgr : public crKeyedObject {
    VO_CREATABLE(vfConfirmationMgr, crKeyedObject)
public:
    enum class State : uint8_t {
        Alive = 0,
        WaitingForDialogLoad = 1,
        Ready = 2,
        WaitingForInput = 3,
        ProcessingInput = 4,
        Delaying = 5,
    };

    // Tag ids of the dialog's controls.
    enum Tags : uint32_t {
        kYesButton = 10,
        kNoButton = 11,
        kQuestionText = 12,
        kYesLabel = 60,
        kNoLabel = 61,
        kLogoutButton = 62,
        kLogoutLabel = 63,
    };

    static constexpr const char* kDialogName = "TakYesNo";
    static constexpr float kDelaySeconds = 0.5f;

    // Makes the one manager under kConfirmationMgr_KEY and registers it for
    // confirmation messages (by type) and Tak messages (by exact type);
    // nothing when it exists.
    static void Init();
    // Undoes Init; the manager goes with its last reference.
    static void Shutdown();
    static vfConfirmationMgr* Instance() { return sInstance; }

    ~vfConfirmationMgr() override;

    bool MsgReceive(voMessage* msg) override;

    State GetState() const { return fState; }
    size_t GetNumPending() const { return fPending.size(); }

    // No record.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

private:
    friend class vfConfirmationDialogProc;

    vfConfirmationMgr();

    void ILoadDialog();
    void IShowDialog();
    void IHideDialog();
    void ISendResult(voConfirmationMsg::Result result, State newState);
    // The question of the front request.
    ST::string IQuestion() const;

    inline static vfConfirmationMgr* sInstance = nullptr;

    std::deque<crRef<voConfirmationMsg>> fPending; // the front one is shown
    State fState = State::Alive;
    vfConfirmationDialogProc* fProc; // one reference held
};
