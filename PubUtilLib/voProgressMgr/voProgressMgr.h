// Progress reporting for long operations (loading the global data, linking to
// an age, updating game files).
//
// A long operation registers a voOperationProgress with the process-wide
// voProgressMgr, changes it as work gets done and ends it by destroying it.
// The manager keeps the registered operations in a list and hands every change
// to its display hook and to an optional callback; it draws nothing itself.
// All of it runs on the main thread, without locks, except an operation's
// three texts: the updater's worker names the file it downloads while the
// display draws, so each text is set and read under the operation's own lock.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class voPipeline;
class voProgressMgr;

// One registered long operation: value and length, the texts a display shows
// and timing statistics.
//
// Owned by whoever registered it; destroying it ends the operation (a last
// update, then it leaves the manager's list). An overall operation sums, for
// the time of each update, the value of the operations registered after it.
// While registered, fValue never exceeds fMax through Increment, SetHowMuch or
// SetLength. Once its manager is gone the object is a plain record.
class voOperationProgress {
public:
    enum Flags : uint8_t {
        kShouldCancel = 0x01,
        kInitUpdate = 0x02,  // the update in progress is the registration
        kFirstUpdate = 0x04, // the update in progress is the first change
        kLastUpdate = 0x08,  // the operation is ending
        kAborting = 0x10,
        kRetry = 0x20,
        kOverall = 0x40, // sums the operations registered after it
        kAlwaysDrawText = 0x80,
    };

    ~voOperationProgress();
    voOperationProgress(const voOperationProgress&) = delete;
    voOperationProgress& operator=(const voOperationProgress&) = delete;

    // Progress. Each change recomputes the statistics and runs the manager's
    // update.
    void Increment(float amount);
    void SetHowMuch(float value);
    void SetLength(float length);

    // Texts and caller data; no update. The texts may be set from any
    // thread, and are read as copies.
    void SetTitle(const ST::string& title) { ISetText(fTitle, title); }
    void SetStatusText(const ST::string& text) { ISetText(fStatusText, text); }
    void SetInfoText(const ST::string& text) { ISetText(fInfoText, text); }
    void SetContext(uint32_t context) { fContext = context; }

    // Values.
    float GetProgress() const { return fValue; }
    float GetMax() const { return fMax; }
    ST::string GetTitle() const { return IGetText(fTitle); }
    ST::string GetStatusText() const { return IGetText(fStatusText); }
    ST::string GetInfoText() const { return IGetText(fInfoText); }
    uint32_t GetContext() const { return fContext; }
    uint8_t GetFlags() const { return fFlags; }

    // Statistics.
    double GetStartTime() const { return fStartTime; }
    uint32_t GetElapsedSecs() const { return fElapsedSecs; }
    uint32_t GetRemainingSecs() const { return fRemainingSecs; }
    float GetAmtPerSec() const { return fAmtPerSec; }

    // Flags.
    bool ShouldCancel() const { return (fFlags & kShouldCancel) != 0; }
    bool IsInitUpdate() const { return (fFlags & kInitUpdate) != 0; }
    bool IsFirstUpdate() const { return (fFlags & kFirstUpdate) != 0; }
    bool IsLastUpdate() const { return (fFlags & kLastUpdate) != 0; }
    bool IsAborting() const { return (fFlags & kAborting) != 0; }
    bool IsRetry() const { return (fFlags & kRetry) != 0; }
    bool IsOverallProgress() const { return (fFlags & kOverall) != 0; }
    bool AlwaysDrawText() const { return (fFlags & kAlwaysDrawText) != 0; }

    // The manager's list: GetNext is the operation registered before this
    // one, GetPrev the one registered after it.
    voOperationProgress* GetNext() const { return fNext; }
    voOperationProgress* GetPrev() const { return fBack; }

    // Recomputes elapsed time, rate and remaining time against the timer's
    // raw seconds, or against the given raw seconds.
    void IUpdateStats();
    void IUpdateStats(double nowSecs);

private:
    friend class voProgressMgr;

    voOperationProgress(voProgressMgr* mgr, float length, ST::string title, uint8_t flags,
                        double startTime);

    // Moves the update phase on: the registration is the init update, the
    // first change the first update.
    void IChangeCallbackFlags();

    void ISetText(ST::string& field, const ST::string& text) {
        std::lock_guard lock(fTextLock);
        field = text;
    }
    ST::string IGetText(const ST::string& field) const {
        std::lock_guard lock(fTextLock);
        return field;
    }

    float fValue = 0.0f;
    float fMax = 0.0f;
    mutable std::mutex fTextLock; // the three texts
    ST::string fTitle;
    ST::string fStatusText;
    ST::string fInfoText;
    uint32_t fContext = 0;
    double fStartTime = 0.0; // timer raw seconds at registration
    uint32_t fElapsedSecs = 0;
    uint32_t fRemainingSecs = 0;
    float fAmtPerSec = 0.0f;
    uint8_t fFlags = 0;
    voOperationProgress* fNext = nullptr; // registered before this one
    voOperationProgress* fBack = nullptr; // registered after this one
    voProgressMgr* fMgr = nullptr;        // null once the operation has ended
};

using voProgressMgrCallbackProc = void (*)(voOperationProgress*);

// The process-wide register of progress operations.
//
// The one instance is the renderer's progress display, a subclass made by the
// client at start-up; GetInstance refers to it while it lives. The manager
// does not own the operations: each belongs to its registrar. Between the
// first registration into an empty list and the end of the last operation the
// manager is active (Activate ... Deactivate), and the static text chosen by
// that first registration stays.
class voProgressMgr {
public:
    enum StaticText { kNone = 0, kUpdateText = 1, kNumStaticTexts };

protected:
    // Display hooks for the renderer's subclass; the base versions do nothing.
    virtual void IDerivedCallbackProc(voOperationProgress* op);
    virtual void Activate();
    virtual void Deactivate();

public:
    voProgressMgr();
    // Ends every registered operation, newest first.
    virtual ~voProgressMgr();
    voProgressMgr(const voProgressMgr&) = delete;
    voProgressMgr& operator=(const voProgressMgr&) = delete;

    // Called by the client once a frame; the base draws nothing.
    virtual void Draw(voPipeline* pipe);

    static voProgressMgr* GetInstance() { return fManager; }

    // Registration. The caller owns the operation and ends it by destroying
    // it. A null title gives an empty one.
    std::unique_ptr<voOperationProgress>
    RegisterOperation(float length, const char* title = nullptr, StaticText staticText = kNone,
                      bool isRetry = false, bool alwaysDrawText = false);
    std::unique_ptr<voOperationProgress> RegisterOverallOperation(float length,
                                                                  const char* title = nullptr,
                                                                  StaticText staticText = kNone,
                                                                  bool alwaysDrawText = false);

    // Called after every update, after the display hook; returns the previous
    // function.
    voProgressMgrCallbackProc SetCallbackProc(voProgressMgrCallbackProc proc);

    // State.
    bool IsActive() const { return fOperations != nullptr; }
    voOperationProgress* GetOperations() const { return fOperations; }
    StaticText GetCurrentStaticText() const { return fCurrentStaticText; }

    // Pictures the display shows: the caption of each static text and the
    // frames of the loading animation (filled by the client at start-up).
    // Out-of-range requests give null and an empty name.
    static const char* GetStaticTextID(StaticText staticText);
    static uint32_t NumLoadingFrames();
    static const ST::string& GetLoadingFrameID(uint32_t index);

    static std::vector<ST::string> fImageRotation;

protected:
    voOperationProgress* fOperations = nullptr; // newest first
    voProgressMgrCallbackProc fCallbackProc = nullptr;
    StaticText fCurrentStaticText = kNone;

private:
    friend class voOperationProgress;

    std::unique_ptr<voOperationProgress> IRegisterOperation(float length, const char* title,
                                                            StaticText staticText, uint8_t flags);
    // Runs after every change of an operation (see the source).
    void IUpdateCallbackProc(voOperationProgress* op);
    // Last update and unlinking; runs once per operation.
    void IEndOperation(voOperationProgress* op);

    static voProgressMgr* fManager;
    static const char* fStaticTextIDs[kNumStaticTexts];
};
