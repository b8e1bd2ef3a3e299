// voNetClientMgr's time and age: the server time as the incoming messages
// give it, the age's time of day and the age's state hook object.
#include "voNetClient/voNetClientMgr.h"

#include "CoreLib/crStream.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAgeDescription/voAgeDescription.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voResMgr/voKeyFinder.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLModifier.h"
#include "voSDL/voStateDataRecord.h"
#include <cmath>
#include <ctime>
#include <memory>

// Server time is kept as a pair, the last time received and the local timer reading that belongs
// to it, and GetServerTime adds the local time elapsed since. A server time at the epoch marks the
// pair as unknown, which is the state the reset restores. The log time and the age's time of day
// are both worked out from GetServerTime. The rest finds the age's state hook: its key is used if
// it is known, otherwise its uoid is built from the age description.
void voNetClientMgr::ResetServerTimeOffset() {
    fLastServerTime = voUnifiedTime();
    fLastLocalTime = 0.0;
}

// localSecs must be a crTimer::GetSeconds() reading taken when serverTime arrived. The message
// handler calls this at most once a second.
void voNetClientMgr::SetServerTime(const voUnifiedTime& serverTime, double localSecs) {
    fLastServerTime = serverTime;
    fLastLocalTime = localSecs;
}

voUnifiedTime voNetClientMgr::GetServerTime() const {
    // The substitute is the local clock's GMT. It is not stored, so later calls warn again until a
    // server time is set.
    if (fLastServerTime.AtEpoch()) {
        const_cast<voNetClientMgr*>(this)->WarningMsg(
            "Someone asked for the server time, but we don't know it yet!");
        return voUnifiedTime::GetCurrent(voUnifiedTime::kGmt);
    }
    // The raw timer, on which the incoming messages' handler takes the
    // reference.
    const double elapsed = crTimer::GetSeconds() - fLastLocalTime;
    voUnifiedTime out = fLastServerTime;
    const double whole = std::floor(elapsed);
    int64_t secs = out.GetSecs() + static_cast<int64_t>(whole);
    uint64_t micros = out.GetMicros() + static_cast<uint64_t>((elapsed - whole) * 1000000.0);
    // One carry is enough, as both parts are below a million. From 100 s and 800000 us with 2.5 s
    // elapsed, the sum is 102 s and 1300000 us, which becomes 103 s and 300000 us.
    if (micros > 999999) {
        micros -= 1000000;
        ++secs;
    }
    out.SetSecs(secs);
    out.SetMicros(static_cast<uint32_t>(micros));
    out.SetMode(fLastServerTime.GetMode());
    return out;
}

const char* voNetClientMgr::GetServerLogTimeAsString(ST::string& ts) const {
    const voUnifiedTime now = GetServerTime();
    tm parts{};
    now.GetTm(&parts);
    ts = ST::format("{{{02}/{02} {02}:{02}:{02}}", parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                    parts.tm_min, parts.tm_sec);
    // The pointer belongs to the caller's ts and holds as long as that string is neither changed
    // nor destroyed.
    return ts.c_str();
}

float voNetClientMgr::GetCurrentAgeTimeOfDayPercent() const {
    // An override of 0 or more wins over the clock; a negative value means that none is set.
    if (fOverrideAgeTimeOfDayPercent >= 0.f)
        return fOverrideAgeTimeOfDayPercent;
    const voAgeLoader* loader = voAgeLoader::GetInstance();
    if (!loader || loader->GetCurrAgeDesc().GetAgeName().empty())
        return 0.f;
    const voAgeDescription& age = loader->GetCurrAgeDesc();
    const double elapsed = voUnifiedTime::GetTimeDifference(GetServerTime(), age.GetStart());
    // The day length is in hours. A 24 hour day has 86400 s, so 90000 s after the start leaves
    // 3600 s, about 0.042 of the day.
    const int64_t day = static_cast<int64_t>(static_cast<double>(age.GetDayLength()) * 3600.0);
    // A day shorter than a second has no time of day worth the name.
    if (day < 1)
        return 0.f;
    const double pct = std::fmod(elapsed, static_cast<double>(day)) / static_cast<double>(day);
    // fmod keeps the sign of its first operand, so a server time before the age's start would give
    // a negative share; it becomes 0.
    return static_cast<float>(pct < 0.0 ? 0.0 : (pct > 1.0 ? 1.0 : pct));
}

voUoid voNetClientMgr::GetAgeSDLObjectUoidForAge(const voAgeDescription& age) {
    voLocation loc = voKeyFinder::Instance().FindLocation(age.GetAgeName(), "BuiltIn");
    // The location is worked out from the description when the key finder does not know the page.
    if (loc == voLocation::kInvalidLoc)
        loc = age.CalcPageLocation("BuiltIn");
    return voUoid(loc, voSceneObject::Index(), voSDL::kAgeSDLObjectName, voLoadMask::kAlways);
}

voUoid voNetClientMgr::GetAgeSDLObjectUoid(const ST::string& ageName) const {
    // With the hook's key at hand, ageName is not looked at.
    if (fAgeSDLObjectKey)
        return fAgeSDLObjectKey->GetUoid();
    std::unique_ptr<crStream> stream(voAgeLoader::GetAgeDescFileStream(ageName));
    // A missing description file still gives a uoid, but one with an invalid location, so callers
    // have to check for that.
    if (!stream)
        return voUoid(voLocation::kInvalidLoc, voSceneObject::Index(), voSDL::kAgeSDLObjectName,
                      voLoadMask::kAlways);
    voAgeDescription age;
    age.Read(stream.get());
    // Set after the read and before the call below, which looks the page up by this name.
    age.SetAgeName(ageName);
    return GetAgeSDLObjectUoidForAge(age);
}

voSDLModifier* voNetClientMgr::GetAgeSDLModifier() const {
    auto* self = const_cast<voNetClientMgr*>(this);
    crKeyedObject* obj = fAgeSDLObjectKey ? fAgeSDLObjectKey->ObjectIsLoaded() : nullptr;
    if (!obj) {
        self->ErrorMsg("Cannot get age SDL, because the AgeSDLHook isn't loaded yet");
        return nullptr;
    }
    const voSceneObject* so = voSceneObject::ConvertNoRef(obj);
    if (!so) {
        self->ErrorMsg("Cannot get age SDL, because the AgeSDLHook isn't a scene object???");
        return nullptr;
    }
    // The first SDL modifier on the object wins. Null comes back when the hook is not loaded, is
    // no scene object or has no such modifier, and each case logs its own line.
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        if (auto* sdl = voSDLModifier::ConvertNoRef(so->GetModifier(i)))
            return sdl;
    }
    self->ErrorMsg("Cannot get age SDL, because the AgeSDLHook doesn't have a voSDLModifier");
    return nullptr;
}
