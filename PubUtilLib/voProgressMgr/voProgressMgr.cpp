#include "voProgressMgr/voProgressMgr.h"

#include "vnTimer/crTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Whole seconds of a non-negative count, kept inside the 32-bit field; a rate
// of zero or a value moving backwards must not turn into an undefined cast.
uint32_t ToWholeSeconds(double seconds) {
    if (!(seconds > 0.0))
        return 0;
    if (seconds >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(seconds);
}

} // namespace

//// voOperationProgress ////////////////////////////////////////////////////

voOperationProgress::voOperationProgress(voProgressMgr* mgr, float length, ST::string title,
                                         uint8_t flags, double startTime)
    : fMax(length), fTitle(std::move(title)), fStartTime(startTime), fFlags(flags), fMgr(mgr) {}

voOperationProgress::~voOperationProgress() {
    if (fMgr)
        fMgr->IEndOperation(this);
}

void voOperationProgress::Increment(float amount) {
    fValue = std::min(fMax, fValue + amount);
    IUpdateStats();
    if (fMgr)
        fMgr->IUpdateCallbackProc(this);
}

void voOperationProgress::SetHowMuch(float value) {
    fValue = std::min(fMax, value);
    IUpdateStats();
    if (fMgr)
        fMgr->IUpdateCallbackProc(this);
}

void voOperationProgress::SetLength(float length) {
    fMax = length;
    if (fValue > length)
        fValue = length;
    IUpdateStats();
    if (fMgr)
        fMgr->IUpdateCallbackProc(this);
}

void voOperationProgress::IUpdateStats() {
    IUpdateStats(crTimer::GetSeconds<double>());
}

void voOperationProgress::IUpdateStats(double nowSecs) {
    const double elapsed = std::fabs(nowSecs - fStartTime);
    fAmtPerSec = elapsed > 0.0 ? static_cast<float>(fValue / elapsed) : 0.0f;
    fElapsedSecs = ToWholeSeconds(elapsed);
    // With no progress yet there is no rate to extrapolate from; the
    // remaining time then reads 0 rather than an infinite value.
    if (fValue < fMax && fAmtPerSec > 0.0f)
        fRemainingSecs = ToWholeSeconds((fMax - fValue) / fAmtPerSec);
    else
        fRemainingSecs = 0;
}

void voOperationProgress::IChangeCallbackFlags() {
    if (fFlags & kInitUpdate) {
        fFlags = static_cast<uint8_t>((fFlags & ~kInitUpdate) | kFirstUpdate);
    } else {
        fFlags = static_cast<uint8_t>(fFlags & ~kFirstUpdate);
    }
}

//// voProgressMgr //////////////////////////////////////////////////////////

voProgressMgr* voProgressMgr::fManager = nullptr;
std::vector<ST::string> voProgressMgr::fImageRotation;
const char* voProgressMgr::fStaticTextIDs[kNumStaticTexts] = {
    "xLoading_Linking_Text.png",
    "xLoading_Updating_Text.png",
};

voProgressMgr::voProgressMgr() {
    fManager = this;
}

voProgressMgr::~voProgressMgr() {
    // The subclass is already gone, so the hooks called from here are the
    // base ones; the callback still hears about every ending.
    while (fOperations)
        IEndOperation(fOperations);
    if (fManager == this)
        fManager = nullptr;
}

void voProgressMgr::IDerivedCallbackProc(voOperationProgress*) {}
void voProgressMgr::Activate() {}
void voProgressMgr::Deactivate() {}
void voProgressMgr::Draw(voPipeline*) {}

std::unique_ptr<voOperationProgress>
voProgressMgr::RegisterOperation(float length, const char* title, StaticText staticText,
                                 bool isRetry, bool alwaysDrawText) {
    uint8_t flags = voOperationProgress::kInitUpdate;
    if (isRetry)
        flags |= voOperationProgress::kRetry;
    if (alwaysDrawText)
        flags |= voOperationProgress::kAlwaysDrawText;
    return IRegisterOperation(length, title, staticText, flags);
}

std::unique_ptr<voOperationProgress> voProgressMgr::RegisterOverallOperation(float length,
                                                                             const char* title,
                                                                             StaticText staticText,
                                                                             bool alwaysDrawText) {
    uint8_t flags = voOperationProgress::kInitUpdate | voOperationProgress::kOverall;
    if (alwaysDrawText)
        flags |= voOperationProgress::kAlwaysDrawText;
    return IRegisterOperation(length, title, staticText, flags);
}

std::unique_ptr<voOperationProgress> voProgressMgr::IRegisterOperation(float length,
                                                                       const char* title,
                                                                       StaticText staticText,
                                                                       uint8_t flags) {
    // The title is checked before anything changes, so a bad one leaves the
    // manager as it was.
    ST::string titleText(title);

    if (!fOperations) {
        fCurrentStaticText = staticText;
        Activate();
    }

    std::unique_ptr<voOperationProgress> op(new voOperationProgress(
        this, length, std::move(titleText), flags, crTimer::GetSeconds<double>()));
    op->fNext = fOperations;
    if (fOperations)
        fOperations->fBack = op.get();
    fOperations = op.get();

    IUpdateCallbackProc(op.get());
    return op;
}

voProgressMgrCallbackProc voProgressMgr::SetCallbackProc(voProgressMgrCallbackProc proc) {
    voProgressMgrCallbackProc old = fCallbackProc;
    fCallbackProc = proc;
    return old;
}

// Every enclosing overall operation (the unbroken run of overall operations
// registered before op) shows its own value plus op's while the display and
// the callback look at it. On op's last update the added value stays, so a
// finished child's work remains counted in its overall operations.
void voProgressMgr::IUpdateCallbackProc(voOperationProgress* op) {
    const float added = op->fValue;
    for (voOperationProgress* overall = op->fNext; overall && overall->IsOverallProgress();
         overall = overall->fNext) {
        overall->fValue += added;
        overall->IUpdateStats();
    }

    IDerivedCallbackProc(op);
    if (fCallbackProc)
        fCallbackProc(op);

    op->IChangeCallbackFlags();

    if (!op->IsLastUpdate()) {
        for (voOperationProgress* overall = op->fNext; overall && overall->IsOverallProgress();
             overall = overall->fNext) {
            overall->fValue -= added;
        }
    }
}

void voProgressMgr::IEndOperation(voOperationProgress* op) {
    op->fFlags |= voOperationProgress::kLastUpdate;
    // An overall operation's value is the sum its children left in it; it
    // gets no last update of its own.
    if (!op->IsOverallProgress())
        IUpdateCallbackProc(op);

    if (op->fBack)
        op->fBack->fNext = op->fNext;
    else
        fOperations = op->fNext;
    if (op->fNext)
        op->fNext->fBack = op->fBack;
    op->fNext = nullptr;
    op->fBack = nullptr;
    op->fMgr = nullptr;

    if (!fOperations) {
        fCurrentStaticText = kNone;
        Deactivate();
    }
}

const char* voProgressMgr::GetStaticTextID(StaticText staticText) {
    if (staticText < 0 || staticText >= kNumStaticTexts)
        return nullptr;
    return fStaticTextIDs[staticText];
}

uint32_t voProgressMgr::NumLoadingFrames() {
    return static_cast<uint32_t>(fImageRotation.size());
}

const ST::string& voProgressMgr::GetLoadingFrameID(uint32_t index) {
    static const ST::string kNoFrame;
    if (index >= fImageRotation.size())
        return kNoFrame;
    return fImageRotation[index];
}
