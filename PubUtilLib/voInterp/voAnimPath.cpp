#include "voInterp/voAnimPath.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voInterp/voController.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kFar = 1e33f;
// The search halves its step each time it narrows in, so a few dozen steps
// reach any precision a float time has; a path that keeps wrapping round
// (possible on loops with a target distance) must still end.
constexpr int kMaxSearchSteps = 4096;

crVector3 TranslationAt(const voCompoundController* ctrl, float time) {
    crAffineParts parts;
    ctrl->Interp(time, &parts);
    return parts.fT;
}

} // namespace

voAnimPath::voAnimPath() {
    fXform.Reset();
    fLocalToWorld.Reset();
    fWorldToLocal.Reset();
    SetCurTime(0.f);
}

voAnimPath::~voAnimPath() {
    if (fController)
        fController->UnRef();
}

void voAnimPath::SetController(voCompoundController* ctrl) {
    if (fController == ctrl)
        return;
    if (fController)
        fController->UnRef();
    fController = ctrl;
    fLength = ctrl ? ctrl->GetLength() : 0.f;
    IComputeBounds();
}

void voAnimPath::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    fLocalToWorld = l2w;
    fWorldToLocal = w2l;
}

// ---------------------------------------------------------------------------
// Evaluation

void voAnimPath::SetCurTime(float time, uint32_t calcFlags) {
    fTime = time;
    if (!fController) {
        fXform.Reset();
        fPos = crPoint3();
        fVel = crVector3();
        fAccel = crVector3();
        return;
    }
    if (calcFlags == 0) {
        // Differences over a hundredth of a second, sampled inside the path
        // at its ends.
        float t0 = time - 0.01f, t1 = time, t2 = time + 0.01f;
        if (time < 0.01f) {
            t0 = time;
            t1 = time + 0.01f;
            t2 = time + 0.02f;
        } else if (time > fLength - 0.01f) {
            t0 = time - 0.02f;
            t1 = time - 0.01f;
            t2 = time;
        }
        const crVector3 p0 = TranslationAt(fController, t0);
        const crVector3 p1 = TranslationAt(fController, t1);
        const crVector3 p2 = TranslationAt(fController, t2);
        fVel = fLocalToWorld * ((p1 - p0) * 100.f);
        fAccel = fLocalToWorld * (((p2 - p1) - (p1 - p0)) * 10000.f);
    }
    crAffineParts parts;
    fController->Interp(time, &parts);
    fParts = parts;
    crMatrix44 local;
    fParts.ComposeMatrix(&local);
    fXform = fLocalToWorld * local;
    fPos = crPoint3(fXform.GetTranslate());
}

void voAnimPath::IComputeBounds() {
    fCenter = crPoint3();
    fRadius = 0.f;
    voController* pos = fController ? fController->GetPosController() : nullptr;
    if (!pos)
        return;
    std::vector<float> times;
    pos->GetKeyTimes(times);
    if (times.empty())
        return;
    std::vector<crPoint3> points(times.size());
    crPoint3 sum;
    for (size_t i = 0; i < times.size(); ++i) {
        pos->Interp(times[i], &points[i]);
        sum = sum + points[i];
    }
    fCenter = sum / static_cast<float>(points.size());
    for (const crPoint3& p : points)
        fRadius = std::max(fRadius, (p - fCenter).Magnitude());
}

// ---------------------------------------------------------------------------
// Point search

float voAnimPath::IDistSq(const crPoint3& localPt, float time, bool moveCur) const {
    crPoint3 p;
    fController->GetPosController()->Interp(time, &p);
    if (moveCur) {
        fPrevPos = fCurPos;
        fCurPos = p;
    }
    const float d = (p - localPt).MagnitudeSquared();
    return fAdjustDist ? std::fabs(d - fMinDistSq) : d;
}

float voAnimPath::GetExtremePoint(const crPoint3& worldPt) const {
    voController* pos = fController ? fController->GetPosController() : nullptr;
    if (!pos)
        return 0.f;
    const crPoint3 localPt = fWorldToLocal * worldPt;
    std::vector<float> times;
    pos->GetKeyTimes(times);
    if (times.empty())
        return 0.f;

    // Coarse pass: the nearest key and the span of time around it.
    fAdjustDist = false;
    float best = kFar;
    size_t win = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        const float d = IDistSq(localPt, times[i], false);
        if (d < best) {
            best = d;
            win = i;
        }
    }
    float width;
    if (times.size() == 1)
        width = 0.f;
    else if (win == 0)
        width = times[1] - times[0];
    else if (win == times.size() - 1)
        width = times[win] - times[win - 1];
    else
        width = std::max(times[win] - times[win - 1], times[win + 1] - times[win]);

    fDelTime = width <= 0.001f ? 0.002f : std::min(width, 0.5f * fLength);
    fThisTime = std::min(std::max(times[win], fDelTime), fLength - fDelTime);
    fThisDistSq = IDistSq(localPt, fThisTime, false);
    {
        crPoint3 p;
        pos->Interp(fThisTime, &p);
        fPrevPos = fCurPos = p;
    }
    fNextTime = std::min(fLength, fThisTime + width);
    fLastTime = std::max(0.f, fThisTime - width);
    fNextDistSq = (fAnimPathFlags & kFavorBwdSearch) ? kFar : IDistSq(localPt, fNextTime, false);
    fLastDistSq = (fAnimPathFlags & kFavorFwdSearch) ? kFar : IDistSq(localPt, fLastTime, false);
    if (fMinDistSq != 0.f) {
        fAdjustDist = true;
        for (float* d : {&fThisDistSq, &fNextDistSq, &fLastDistSq})
            *d = std::fabs(*d - fMinDistSq);
    }
    return ISearch(localPt);
}

float voAnimPath::ISearch(const crPoint3& localPt) const {
    const bool farthest = (fAnimPathFlags & kFarthest) != 0;
    for (int step = 0; step < kMaxSearchSteps; ++step) {
        const float L = fLastDistSq, T = fThisDistSq, N = fNextDistSq;
        if (fDelTime <= 0.001f && (fCurPos - fPrevPos).MagnitudeSquared() < 0.1f) {
            if (N <= T && N <= L)
                return fNextTime;
            return T <= L ? fThisTime : fLastTime;
        }
        if (fThisTime < 0.f)
            return 0.f;
        if (fThisTime > fLength)
            return fLength;
        if (!farthest) {
            if (T > L) {
                if (N >= L)
                    IShiftBack(localPt);
                else
                    IShiftForward(localPt);
            } else if (T > N) {
                IShiftForward(localPt);
            } else if (N >= L) {
                ISubdivideBack(localPt);
            } else {
                ISubdivideForward(localPt);
            }
        } else {
            if (L > T) {
                if (L >= N)
                    IShiftBack(localPt);
                else
                    IShiftForward(localPt);
            } else if (N > T) {
                IShiftForward(localPt);
            } else if (L >= N) {
                ISubdivideBack(localPt);
            } else {
                ISubdivideForward(localPt);
            }
        }
    }
    return std::clamp(fThisTime, 0.f, std::max(fLength, 0.f));
}

void voAnimPath::IShiftForward(const crPoint3& localPt) const {
    if (!GetWrap() && fNextTime >= fLength) {
        ISubdivideForward(localPt);
        return;
    }
    fLastTime = fThisTime;
    fLastDistSq = fThisDistSq;
    fThisTime = fNextTime;
    fThisDistSq = fNextDistSq;
    fNextTime += fDelTime;
    if (fNextTime > fLength)
        fNextTime = GetWrap() ? fNextTime - fLength : fLength;
    fNextDistSq = IDistSq(localPt, fNextTime, true);
}

void voAnimPath::IShiftBack(const crPoint3& localPt) const {
    if (!GetWrap() && fLastTime <= 0.f) {
        ISubdivideBack(localPt);
        return;
    }
    fNextTime = fThisTime;
    fNextDistSq = fThisDistSq;
    fThisTime = fLastTime;
    fThisDistSq = fLastDistSq;
    fLastTime -= fDelTime;
    if (fLastTime < 0.f)
        fLastTime = GetWrap() ? fLastTime + fLength : 0.f;
    fLastDistSq = IDistSq(localPt, fLastTime, true);
}

void voAnimPath::ISubdivideForward(const crPoint3& localPt) const {
    fLastTime = fThisTime;
    fLastDistSq = fThisDistSq;
    fDelTime *= 0.5f;
    fThisTime += fDelTime;
    if (fThisTime > fLength)
        fThisTime = GetWrap() ? fThisTime - fLength : fLength;
    fThisDistSq = IDistSq(localPt, fThisTime, true);
}

void voAnimPath::ISubdivideBack(const crPoint3& localPt) const {
    fNextTime = fThisTime;
    fNextDistSq = fThisDistSq;
    fDelTime *= 0.5f;
    fThisTime -= fDelTime;
    if (fThisTime < 0.f)
        fThisTime = GetWrap() ? fThisTime + fLength : 0.f;
    fThisDistSq = IDistSq(localPt, fThisTime, true);
}

// ---------------------------------------------------------------------------
// Record

void voAnimPath::Read(crStream* stream, crResMgr* mgr) {
    fAnimPathFlags = stream->ReadLE32();
    voCreatable* cre = mgr ? mgr->ReadCreatable(stream) : nullptr;
    voCompoundController* ctrl = voCompoundController::ConvertNoRef(cre);
    if (cre && !ctrl)
        cre->UnRef();
    if (fController)
        fController->UnRef();
    fController = ctrl;
    fParts.Read(stream);
    fLocalToWorld.Read(stream);
    fWorldToLocal.Read(stream);
    fLength = stream->ReadLEFloat();
    fMinDistSq = stream->ReadLEFloat();
    IComputeBounds();
    SetCurTime(0.f);
}

void voAnimPath::Write(crStream* stream, crResMgr* mgr) {
    stream->WriteLE32(fAnimPathFlags);
    if (mgr)
        mgr->WriteCreatable(stream, fController);
    fParts.Write(stream);
    fLocalToWorld.Write(stream);
    fWorldToLocal.Write(stream);
    stream->WriteLEFloat(fLength);
    stream->WriteLEFloat(fMinDistSq);
}
