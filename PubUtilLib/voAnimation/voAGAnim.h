// Animation clips: named lists of applicators, each carrying the leaf
// channel that yields its values, with a start and an end time.
//
// voAGAnim is the plain clip; voATCAnim adds the settings of the time
// converter an instance of it gets (initial time, auto-start, loop, ease in
// and out, markers, named loops, stop points); voEmoteAnim is an avatar emote
// with fade times and a body-usage class; voAgeGlobalAnim takes its time from
// a global state variable of the level instead of a converter.
//
// A clip owns its applicators and, through them, their channels: channel
// trees built when the clip attaches point at those leaves without owning
// them, so a clip stays loaded while attached (its master holds a reference
// to its key). Every clip that is read enters the process-wide registry under
// its name (letters folded), where the avatar and scripts find clips by name;
// the last clip read under a name wins, and "(Entire Animation)" is never
// entered. Main thread only.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "CoreLib/stString.h"
#include "vnNetCommon/voSynchedObject.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class voAGApplicator;
class voAGChannel;

class voAGAnim : public voSynchedObject {
    VO_CREATABLE(voAGAnim, voSynchedObject)
public:
    // How much of an avatar's body an emote drives (one byte in records).
    enum BodyUsage : uint8_t {
        kBodyUnknown = 0,
        kBodyUpper = 1,
        kBodyFull = 2,
        kBodyLower = 3,
    };

    // The name of the clip that stands for a whole animated object; it is
    // never entered in the registry.
    static constexpr const char* kAllAnimsName = "(Entire Animation)";

    voAGAnim() = default;
    // Leaves the registry entry of its name and releases its applicators
    // and their channels.
    ~voAGAnim() override;
    voAGAnim(const voAGAnim&) = delete;
    voAGAnim& operator=(const voAGAnim&) = delete;

    // Identity and range
    virtual ST::string GetChannelName(size_t index) const;
    virtual const ST::string& GetName() const { return fName; }
    virtual float GetLength() const { return fEnd - fStart; }
    virtual float GetStart() const { return fStart; }
    virtual float GetEnd() const { return fEnd; }
    void SetName(const ST::string& name) { fName = name; }
    void SetStart(float start) { fStart = start; }
    void SetEnd(float end) { fEnd = end; }

    // Applicators. AddApplicator takes over the caller's reference on the
    // applicator and, with it, its channel; RemoveApplicator releases both.
    size_t GetApplicatorCount() const { return fApps.size(); }
    voAGApplicator* GetApplicator(size_t index) const {
        return index < fApps.size() ? fApps[index] : nullptr;
    }
    void AddApplicator(voAGApplicator* app);
    bool RemoveApplicator(size_t index);
    // The channel of the first applicator whose channel name matches (letters
    // folded), or null.
    voAGChannel* GetChannel(const ST::string& name) const;
    // True when an applicator of this clip and one of the other drive the
    // same channel name (exact bytes) and this one can blend the other's.
    bool SharesPinsWith(const voAGAnim* other) const;

    // The registry.
    static voAGAnim* FindAnim(const ST::string& name);
    static void AddAnim(const ST::string& name, voAGAnim* anim);
    static void RemoveAnim(const ST::string& name);
    static size_t GetNumRegistered() { return IRegistry().size(); }

    // Record: the synchronised-object record, the name (safe string), f32
    // start and end, u32 applicator count, then per applicator the
    // applicator and its channel as creatables. Reading enters the clip in
    // the registry; a damaged record is refused with a log line and keeps
    // what was read before the damage.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // The record above; false when it was refused (the subclass stops).
    bool IAnimRead(crStream* stream, crResMgr* mgr);
    void IReleaseApps();

    std::vector<voAGApplicator*> fApps; // one reference on each, and on its channel
    float fStart = 0.f;
    float fEnd = 0.f;
    ST::string fName;

private:
    using Registry = std::map<ST::string, voAGAnim*, ST::less_i>;
    static Registry& IRegistry();
};

class voATCAnim : public voAGAnim {
    VO_CREATABLE(voATCAnim, voAGAnim)
public:
    using MarkerMap = std::map<ST::string, float>;
    using LoopMap = std::map<ST::string, std::pair<float, float>>;

    voATCAnim() = default;

    // Converter settings
    virtual float GetInitial() const { return fInitial; }
    virtual bool GetAutoStart() const { return fAutoStart; }
    virtual float GetLoopStart() const { return fLoopStart; }
    virtual float GetLoopEnd() const { return fLoopEnd; }
    virtual bool GetLoop() const { return fLoop; }
    virtual uint8_t GetEaseInType() const { return fEaseInType; }
    virtual float GetEaseInLength() const { return fEaseInLength; }
    virtual float GetEaseInMin() const { return fEaseInMin; }
    virtual float GetEaseInMax() const { return fEaseInMax; }
    virtual uint8_t GetEaseOutType() const { return fEaseOutType; }
    virtual float GetEaseOutLength() const { return fEaseOutLength; }
    virtual float GetEaseOutMin() const { return fEaseOutMin; }
    virtual float GetEaseOutMax() const { return fEaseOutMax; }
    void SetInitial(float t) { fInitial = t; }
    void SetAutoStart(bool on) { fAutoStart = on; }
    void SetLoopStart(float t) { fLoopStart = t; }
    void SetLoopEnd(float t) { fLoopEnd = t; }
    void SetLoop(bool on) { fLoop = on; }
    void SetEaseIn(uint8_t type, float length, float minLength, float maxLength);
    void SetEaseOut(uint8_t type, float length, float minLength, float maxLength);

    // Markers (names compared exactly), named loops and stop points.
    // GetMarker gives -1 for a name that is not a marker.
    float GetMarker(const ST::string& name) const;
    void AddMarker(const ST::string& name, float time) { fMarkers[name] = time; }
    void CopyMarkerNames(std::vector<ST::string>& out) const;
    void AddLoop(const ST::string& name, float begin, float end) { fLoops[name] = {begin, end}; }
    bool GetLoop(const ST::string& name, float& begin, float& end) const;
    size_t GetNumLoops() const { return fLoops.size(); }
    void AddStopPoint(float time) { fStopPoints.push_back(time); }
    size_t NumStopPoints() const { return fStopPoints.size(); }
    float GetStopPoint(size_t index) const {
        return index < fStopPoints.size() ? fStopPoints[index] : -1.f;
    }
    const std::vector<float>& GetStopPoints() const { return fStopPoints; }

    // Record: the clip record, f32 initial, u8 auto-start, f32 loop start
    // and end, u8 loop; the ease-in and then the ease-out group (u8 type,
    // f32 minimum, maximum, length); u32 count and the markers (name, f32)
    // in name order; u32 count and the loops (name, f32 begin, f32 end);
    // u32 count and the stop points (f32). A repeated name keeps its last
    // value.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    bool IATCRead(crStream* stream, crResMgr* mgr);

private:
    float fInitial = -1.f; // -1: the clip's start
    bool fAutoStart = true;
    float fLoopStart = 0.f;
    float fLoopEnd = 0.f;
    bool fLoop = false;
    uint8_t fEaseInType = 0;
    uint8_t fEaseOutType = 0;
    float fEaseInLength = 0.f;
    float fEaseInMin = 0.f;
    float fEaseInMax = 0.f;
    float fEaseOutLength = 0.f;
    float fEaseOutMin = 0.f;
    float fEaseOutMax = 0.f;
    MarkerMap fMarkers;
    LoopMap fLoops;
    std::vector<float> fStopPoints;
};

class voEmoteAnim : public voATCAnim {
    VO_CREATABLE(voEmoteAnim, voATCAnim)
public:
    voEmoteAnim() = default;

    BodyUsage GetBodyUsage() const { return fBodyUsage; }
    float GetFadeIn() const { return fFadeIn; }
    float GetFadeOut() const { return fFadeOut; }
    void SetBodyUsage(BodyUsage usage) { fBodyUsage = usage; }
    void SetFadeIn(float secs) { fFadeIn = secs; }
    void SetFadeOut(float secs) { fFadeOut = secs; }

    // Record: the voATCAnim record, f32 fade in, f32 fade out, u8 body usage.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    BodyUsage fBodyUsage = kBodyFull;
    float fFadeIn = 0.f;
    float fFadeOut = 0.f;
};

class voAgeGlobalAnim : public voAGAnim {
    VO_CREATABLE(voAgeGlobalAnim, voAGAnim)
public:
    voAgeGlobalAnim() = default;

    // The level's global variable whose value is the clip's time.
    const ST::string& GetGlobalVarName() const { return fGlobalVarName; }
    void SetGlobalVarName(const ST::string& name) { fGlobalVarName = name; }

    // Record: the clip record, then the variable name (safe string).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    ST::string fGlobalVarName;
};

// How far a clip's matrix channel of that name moves between two times:
// A and B are its values at timeA and timeB; aToB (when given) becomes
// A^-1 * B and bToA (when given) B^-1 * A. Nothing is written when the clip
// has no such channel or it is not a matrix channel.
void GetRelativeTransform(const voAGAnim* anim, double timeA, double timeB, crMatrix44* aToB,
                          crMatrix44* bToA, const ST::string& channelName);
