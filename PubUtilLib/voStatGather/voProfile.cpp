/*
 * Keeps one value per frame for each counter and turns it into an average, a maximum and display
 * text. A frame runs BeginFrame, then timings or counts, then EndFrame, which adds the value to
 * the sums that UpdateAvg later divides and clears. voProfileVar registers itself with
 * voProfileManager and passes the same cycle on to its laps. Laps are counters too, made by
 * BeginLap and dropped by EndFrame when a frame goes by without them.
 */
#include "voStatGather/voProfile.h"

#include "CoreLib/stFormat.h"
#include "vnTimer/crTimer.h"
#include "voStatGather/voProfileManager.h"

#include <algorithm>
#include <utility>

namespace {

// 1234567 -> "1,234,567"
ST::string GroupDigits(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // Looks at the digits still to come: for 1234567 a comma goes in at i = 1 (6 left) and i =
        // 4 (3 left). The i > 0 test keeps 123456 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return ST::string(out, ST::assume_valid);
}

} // namespace

//// voProfileBase //////////////////////////////////////////////////////////

voProfileBase::voProfileBase(const ST::string& name, uint8_t displayFlags)
    : fName(name), fDisplayFlags(displayFlags) {}

uint64_t voProfileBase::GetTime() {
    return crTimer::GetTicks();
}

void voProfileBase::BeginFrame() {
    if (!(fDisplayFlags & kDisplayNoReset))
        fValue = 0;
    fTimerSamples = 0;
}

void voProfileBase::EndFrame() {
    ++fAvgCount;
    fAvgTotal += fValue;
    fMax = std::max(fMax, fValue);
}

void voProfileBase::UpdateAvg() {
    // With no frame ended since the last average, the old average stays and nothing is divided by
    // zero. Otherwise integer division drops the fraction: 50 over 3 frames gives 16.
    if (fAvgCount == 0)
        return;
    fLastAvg = static_cast<uint32_t>(fAvgTotal / fAvgCount);
    fAvgCount = 0;
    fAvgTotal = 0;
}

// A timing subtracts its start from the value and adds its end, so several
// timings in one frame add up. The value wraps below zero in between; the
// unsigned arithmetic comes back exactly at the end.
void voProfileBase::BeginTiming(uint64_t now) {
    // From a value of 0, a begin at 100 and an end at 130 leave 30. EndTiming tests the same two
    // switches, so neither may change between the calls, or half a timing stays in the value.
    if (!fActive || !fRunning)
        return;
    if (fDisplayFlags & kDisplayResetEveryBegin)
        fValue = 0;
    fValue -= now;
}

void voProfileBase::EndTiming(uint64_t now) {
    if (!fActive || !fRunning)
        return;
    fValue += now;
    ++fTimerSamples;
    // Such a counter is averaged at every timing rather than once a second.
    if (fDisplayFlags & kDisplayResetEveryBegin)
        voProfileBase::UpdateAvg();
}

ST::string voProfileBase::IPrintValue(uint64_t value, bool pretty) const {
    if (fDisplayFlags & kDisplayCount)
        return pretty ? GroupDigits(value) : ST::format("{}", value);

    // Must come before the kDisplayTime test: gProfileRFPS and gProfileEFPS carry both flags and
    // would otherwise print as milliseconds. 20,000,000 ns is 20 ms and prints as 50.00.
    if (fDisplayFlags & kDisplayFPS) {
        // A zero frame time has no rate; show none rather than infinity.
        if (value == 0)
            return ST::format("{.2f}", 0.0);
        return ST::format("{.2f}", 1000.0 / (static_cast<double>(value) / 1000000.0));
    }

    if (fDisplayFlags & kDisplayTime)
        return ST::format("{.2f}{}", static_cast<double>(value) / 1000000.0, pretty ? " ms" : "");

    if (fDisplayFlags & kDisplayMem) {
        if (!pretty)
            return ST::format("{}", value);
        if (value > 1024000)
            return ST::format("{.2f} MB", static_cast<double>(value) / 1048576.0);
        if (value <= 1024)
            return ST::format("{} b", value);
        return ST::format("{} KB", value / 1024);
    }

    return ST::string();
}

//// voProfileLaps //////////////////////////////////////////////////////////

voProfileLaps::LapInfo::LapInfo(const ST::string& name, uint8_t displayFlags)
    : voProfileBase(name, displayFlags) {
    // Counters start inactive and would ignore timings; a lap is gated by its counter's
    // fLapsActive instead.
    fActive = true;
}

void voProfileLaps::BeginFrame() {
    for (LapInfo& lap : fLapTimes) {
        lap.BeginFrame();
        lap.fUsedThisFrame = false;
    }
}

void voProfileLaps::EndFrame() {
    for (LapInfo& lap : fLapTimes)
        lap.EndFrame();
    std::erase_if(fLapTimes, [](const LapInfo& lap) { return !lap.fUsedThisFrame; });
}

void voProfileLaps::UpdateAvgs() {
    for (LapInfo& lap : fLapTimes)
        lap.UpdateAvg();
}

void voProfileLaps::ResetMax() {
    for (LapInfo& lap : fLapTimes)
        lap.ResetMax();
}

voProfileLaps::LapInfo* voProfileLaps::FindLap(const ST::string& name) {
    for (LapInfo& lap : fLapTimes) {
        if (lap.GetName() == name)
            return &lap;
    }
    return nullptr;
}

voProfileLaps::LapInfo& voProfileLaps::GetLap(const ST::string& name, uint8_t displayFlags) {
    if (LapInfo* lap = FindLap(name))
        return *lap;
    // May move the vector's storage, so a lap obtained earlier from GetLap or FindLap must not be
    // held across this call.
    fLapTimes.emplace_back(name, displayFlags);
    return fLapTimes.back();
}

//// voProfileVar ///////////////////////////////////////////////////////////

voProfileVar::voProfileVar(const char* name, const char* group, uint8_t displayFlags)
    : voProfileBase(ST::string(name), displayFlags), fGroup(group) {
    voProfileManager::Instance().AddTimer(this);
}

voProfileVar::~voProfileVar() {
    voProfileManager::Instance().RemoveTimer(this);
}

void voProfileVar::BeginFrame() {
    voProfileBase::BeginFrame();
    if (fLaps)
        fLaps->BeginFrame();
}

void voProfileVar::EndFrame() {
    voProfileBase::EndFrame();
    // Runs even while laps are switched off, so leftover laps are dropped at the end of the next
    // whole frame.
    if (fLaps)
        fLaps->EndFrame();
}

void voProfileVar::UpdateAvg() {
    voProfileBase::UpdateAvg();
    if (fLaps)
        fLaps->UpdateAvgs();
}

void voProfileVar::ResetMax() {
    voProfileBase::ResetMax();
    if (fLaps)
        fLaps->ResetMax();
}

void voProfileVar::BeginLap(uint64_t now, const char* lapName) {
    if (!fLapsActive || !lapName)
        return;
    if (!fLaps)
        fLaps = std::make_unique<voProfileLaps>();
    voProfileLaps::LapInfo& lap = fLaps->GetLap(ST::string(lapName), fDisplayFlags);
    lap.fUsedThisFrame = true;
    lap.BeginTiming(now);
}

void voProfileVar::EndLap(uint64_t now, const char* lapName) {
    if (!fLapsActive || !fLaps || !lapName)
        return;
    // FindLap rather than GetLap, so that an end without a begin does not create a lap.
    if (voProfileLaps::LapInfo* lap = fLaps->FindLap(ST::string(lapName)))
        lap->EndTiming(now);
}
