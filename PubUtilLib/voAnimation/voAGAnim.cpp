/*
 * Loads and saves animation clips and keeps the name registry in step with them. Each Read first
 * runs the protected reader of its base (IAnimRead, or IATCRead, which itself starts with
 * IAnimRead) and goes on in the stream where that one stopped. A false result ends the chain,
 * because the position of the later fields is then unknown. Counts pass through ReadCount before
 * storage is sized, and names through ReadName. The Write methods put out the same fields in the
 * same order, so a change on one side needs its twin on the other.
 */
#include "voAnimation/voAGAnim.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voAnimation/voAGApplicator.h"
#include "voAnimation/voAGChannel.h"
#include "voAnimation/voMatrixChannel.h"
#include "voNestedCreatable.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// The least bytes of one entry of each list, for bounding its count by what
// is left before anything is stored: an applicator and its channel are two
// class indices; a marker a name's length word and a time; a loop a length
// word and two times; a stop point a time.
constexpr uint32_t kMinAppBytes = 4;
// Six is 2 bytes for the length word of an empty name plus 4 for the float; a loop's ten is 2 + 4
// + 4. These must stay the true minimum: a larger value would refuse valid records.
constexpr uint32_t kMinMarkerBytes = 6;
constexpr uint32_t kMinLoopBytes = 10;
constexpr uint32_t kMinStopBytes = 4;

// A count of entries of at least bytesEach bytes, checked against the bytes
// left; false (logged) when it cannot be that long.
bool ReadCount(crCheckedReader& in, uint32_t bytesEach, const char* className, const char* what,
               uint32_t* count) {
    if (!in.LE32(count)) {
        voStatusLog::RefuseRecord(className, ST::format("{} count cut short", what));
        return false;
    }
    // With 20 bytes left and 6 per marker, a count of 3 needs 18 and passes, while 4 needs 24 and
    // is refused. Passing does not promise that the entries are whole, since names can be longer
    // than the minimum, so the loops still check each name and time they read.
    if (!in.Fits(*count, bytesEach)) {
        voStatusLog::RefuseRecord(className,
                                  ST::format("{} {} longer than the record", *count, what));
        return false;
    }
    return true;
}

bool ReadName(crCheckedReader& in, ST::string* name, const char* className, const char* what) {
    if (in.SafeString(name, ST::check_validity))
        return true;
    voStatusLog::RefuseRecord(className, ST::format("{} cut short or not valid UTF-8", what));
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// voAGAnim

voAGAnim::Registry& voAGAnim::IRegistry() {
    // Built on the first call, so it exists before a clip is entered, whatever the order in which
    // other static objects are set up.
    static Registry registry;
    return registry;
}

voAGAnim::~voAGAnim() {
    RemoveAnim(fName);
    // A clip renamed after it was entered would otherwise stay behind under
    // its old name and be found after it is gone.
    Registry& reg = IRegistry();
    for (auto it = reg.begin(); it != reg.end();) {
        if (it->second == this)
            it = reg.erase(it);
        else
            ++it;
    }
    IReleaseApps();
}

void voAGAnim::IReleaseApps() {
    for (voAGApplicator* app : fApps) {
        if (voAGChannel* channel = app->GetChannel()) {
            // The applicator drops its pointer before the reference goes, so it is not left
            // pointing at a channel this UnRef may delete. The applicator is released last because
            // the channel is reached through it.
            app->SetChannel(nullptr);
            channel->UnRef();
        }
        app->UnRef();
    }
    fApps.clear();
}

ST::string voAGAnim::GetChannelName(size_t index) const {
    // An index past the end and an applicator without a channel both give an empty string; callers
    // cannot tell the two apart by the result.
    if (index >= fApps.size() || !fApps[index]->GetChannel())
        return ST::string();
    return fApps[index]->GetChannel()->GetName();
}

void voAGAnim::AddApplicator(voAGApplicator* app) {
    // No reference is added here, so a caller that wants to keep using the applicator on its own
    // account must hold another one. Null is ignored, which lets the other methods use the entries
    // unchecked.
    if (app)
        fApps.push_back(app);
}

bool voAGAnim::RemoveApplicator(size_t index) {
    if (index >= fApps.size())
        return false;
    voAGApplicator* app = fApps[index];
    // Later applicators move down one place: after removing index 1 of 4, the former 2 and 3 are
    // found at 1 and 2. A caller removing several by index should go from the highest down.
    fApps.erase(fApps.begin() + static_cast<ptrdiff_t>(index));
    if (voAGChannel* channel = app->GetChannel()) {
        app->SetChannel(nullptr);
        channel->UnRef();
    }
    app->UnRef();
    return true;
}

voAGChannel* voAGAnim::GetChannel(const ST::string& name) const {
    for (voAGApplicator* app : fApps) {
        // The first match ends the search even if its channel is null. The pointer returned
        // carries no reference of its own; it is the clip that keeps the channel alive.
        if (app->GetChannelName().compare_i(name) == 0)
            return app->GetChannel();
    }
    return nullptr;
}

bool voAGAnim::SharesPinsWith(const voAGAnim* other) const {
    if (!other)
        return false;
    for (voAGApplicator* mine : fApps) {
        for (voAGApplicator* theirs : other->fApps) {
            // CanBlend is asked of this clip's applicator about the other's, so swapping the two
            // clips may change the answer. Unlike in GetChannel, a difference in letter case makes
            // two names distinct here.
            if (mine->GetChannelName() == theirs->GetChannelName() && mine->CanBlend(theirs))
                return true;
        }
    }
    return false;
}

voAGAnim* voAGAnim::FindAnim(const ST::string& name) {
    const Registry& reg = IRegistry();
    auto it = reg.find(name);
    // The registry holds plain pointers and no references, so a clip found here is not kept loaded
    // by having been looked up.
    return it == reg.end() ? nullptr : it->second;
}

void voAGAnim::AddAnim(const ST::string& name, voAGAnim* anim) {
    if (name == kAllAnimsName)
        return;
    Registry& reg = IRegistry();
    // Replace the entry whatever the letter case it was entered under, and
    // keep the new spelling.
    reg.erase(name);
    // The erase before this is needed because emplace leaves an existing entry alone, and keys
    // that differ in letter case count as equal: "Walk" would otherwise block "WALK".
    reg.emplace(name, anim);
}

void voAGAnim::RemoveAnim(const ST::string& name) {
    IRegistry().erase(name);
}

bool voAGAnim::IAnimRead(crStream* stream, crResMgr* mgr) {
    // Reading into a clip that already has applicators must release them first, or the new ones
    // would be appended to the old.
    IReleaseApps();
    voSynchedObject::Read(stream, mgr);

    crCheckedReader in(stream);
    if (!ReadName(in, &fName, ClassName(), "name"))
        return false;
    if (!in.Float(&fStart) || !in.Float(&fEnd)) {
        voStatusLog::RefuseRecord(ClassName(), "start or end cut short");
        return false;
    }
    // The clip is entered before its applicators are read, so it can be found by name even if the
    // rest of the record is refused.
    AddAnim(fName, this);

    uint32_t count = 0;
    if (!ReadCount(in, kMinAppBytes, ClassName(), "applicators", &count))
        return false;
    // The count has already been held against the bytes left, which keeps a damaged one from
    // asking for a huge allocation.
    fApps.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        voCreatable* appRead = nullptr;
        voCreatable* channelRead = nullptr;
        if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voAGApplicatorIDX, &appRead))
            return false;
        auto* app = static_cast<voAGApplicator*>(appRead);
        if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voAGChannelIDX, &channelRead)) {
            // This applicator is not in fApps yet, so IReleaseApps would not reach it; its
            // reference has to be dropped here.
            if (app)
                app->UnRef();
            return false;
        }
        auto* channel = static_cast<voAGChannel*>(channelRead);
        if (!app) {
            // A slot that holds no applicator has nobody to own its channel.
            if (channel)
                channel->UnRef();
            continue;
        }
        // From here the clip holds both references, the channel's by way of the applicator. The
        // channel may be null, which is why the other methods test for it.
        app->SetChannel(channel);
        fApps.push_back(app);
    }
    return true;
}

void voAGAnim::Read(crStream* stream, crResMgr* mgr) {
    IAnimRead(stream, mgr);
}

void voAGAnim::Write(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Write(stream, mgr);
    stream->WriteSafeString(fName);
    stream->WriteLEFloat(fStart);
    stream->WriteLEFloat(fEnd);
    stream->WriteLE32(static_cast<uint32_t>(fApps.size()));
    for (voAGApplicator* app : fApps) {
        // Applicator and channel go out as a pair, in the order IAnimRead takes them. The count
        // above is the number of pairs, not of creatables.
        mgr->WriteCreatable(stream, app);
        mgr->WriteCreatable(stream, app->GetChannel());
    }
}

// ---------------------------------------------------------------------------
// voATCAnim

void voATCAnim::SetEaseIn(uint8_t type, float length, float minLength, float maxLength) {
    // Mind the order: the arguments are length, minimum, maximum, while the record stores minimum,
    // maximum, length.
    fEaseInType = type;
    fEaseInLength = length;
    fEaseInMin = minLength;
    fEaseInMax = maxLength;
}

void voATCAnim::SetEaseOut(uint8_t type, float length, float minLength, float maxLength) {
    fEaseOutType = type;
    fEaseOutLength = length;
    fEaseOutMin = minLength;
    fEaseOutMax = maxLength;
}

float voATCAnim::GetMarker(const ST::string& name) const {
    auto it = fMarkers.find(name);
    return it == fMarkers.end() ? -1.f : it->second;
}

void voATCAnim::CopyMarkerNames(std::vector<ST::string>& out) const {
    // Names are appended in map order; what the caller already has in the vector stays.
    for (const auto& [name, time] : fMarkers)
        out.push_back(name);
}

bool voATCAnim::GetLoop(const ST::string& name, float& begin, float& end) const {
    auto it = fLoops.find(name);
    if (it == fLoops.end())
        return false;
    // Both outputs are set just when the loop exists; on a false return they keep the caller's
    // values.
    begin = it->second.first;
    end = it->second.second;
    return true;
}

bool voATCAnim::IATCRead(crStream* stream, crResMgr* mgr) {
    // Cleared before the base record is read, so a clip that is read again does not mix old
    // markers, loops or stop points with new ones, even when the base part is refused.
    fMarkers.clear();
    fLoops.clear();
    fStopPoints.clear();
    if (!IAnimRead(stream, mgr))
        return false;

    crCheckedReader in(stream);
    uint8_t autoStart = 0, loop = 0;
    if (!in.Float(&fInitial) || !in.Byte(&autoStart) || !in.Float(&fLoopStart) ||
        !in.Float(&fLoopEnd) || !in.Byte(&loop)) {
        voStatusLog::RefuseRecord(ClassName(), "play settings cut short");
        return false;
    }
    // The flags go through local bytes and are set once all five fields have arrived; any nonzero
    // byte counts as true. The floats are read straight into the members, so a short record can
    // leave some of them changed.
    fAutoStart = autoStart != 0;
    fLoop = loop != 0;
    // Each ease group is stored as type, minimum, maximum, length.
    if (!in.Byte(&fEaseInType) || !in.Float(&fEaseInMin) || !in.Float(&fEaseInMax) ||
        !in.Float(&fEaseInLength) || !in.Byte(&fEaseOutType) || !in.Float(&fEaseOutMin) ||
        !in.Float(&fEaseOutMax) || !in.Float(&fEaseOutLength)) {
        voStatusLog::RefuseRecord(ClassName(), "ease settings cut short");
        return false;
    }

    uint32_t count = 0;
    if (!ReadCount(in, kMinMarkerBytes, ClassName(), "markers", &count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        ST::string name;
        float time = 0.f;
        if (!ReadName(in, &name, ClassName(), "marker name"))
            return false;
        if (!in.Float(&time)) {
            voStatusLog::RefuseRecord(ClassName(), "marker time cut short");
            return false;
        }
        // Assigning through the map lets a repeated name overwrite the earlier time, so the map
        // may end up smaller than the count in the record.
        fMarkers[name] = time;
    }

    if (!ReadCount(in, kMinLoopBytes, ClassName(), "loops", &count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        ST::string name;
        float begin = 0.f, end = 0.f;
        if (!ReadName(in, &name, ClassName(), "loop name"))
            return false;
        if (!in.Float(&begin) || !in.Float(&end)) {
            voStatusLog::RefuseRecord(ClassName(), "loop range cut short");
            return false;
        }
        fLoops[name] = {begin, end};
    }

    if (!ReadCount(in, kMinStopBytes, ClassName(), "stop points", &count))
        return false;
    // Sizing by the count is bounded: 40 bytes left allow at most 10 stop points of 4 bytes each.
    fStopPoints.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        in.Float(&fStopPoints[i]); // fits: the count was checked against the bytes left
    return true;
}

void voATCAnim::Read(crStream* stream, crResMgr* mgr) {
    IATCRead(stream, mgr);
}

void voATCAnim::Write(crStream* stream, crResMgr* mgr) {
    voAGAnim::Write(stream, mgr);
    stream->WriteLEFloat(fInitial);
    stream->WriteByte(fAutoStart ? 1 : 0);
    stream->WriteLEFloat(fLoopStart);
    stream->WriteLEFloat(fLoopEnd);
    stream->WriteByte(fLoop ? 1 : 0);

    stream->WriteByte(fEaseInType);
    stream->WriteLEFloat(fEaseInMin);
    stream->WriteLEFloat(fEaseInMax);
    stream->WriteLEFloat(fEaseInLength);
    stream->WriteByte(fEaseOutType);
    stream->WriteLEFloat(fEaseOutMin);
    stream->WriteLEFloat(fEaseOutMax);
    stream->WriteLEFloat(fEaseOutLength);

    // The count comes from the map itself, so duplicates dropped while reading do not reappear and
    // the number matches the entries that follow.
    stream->WriteLE32(static_cast<uint32_t>(fMarkers.size()));
    for (const auto& [name, time] : fMarkers) {
        stream->WriteSafeString(name);
        stream->WriteLEFloat(time);
    }
    stream->WriteLE32(static_cast<uint32_t>(fLoops.size()));
    for (const auto& [name, range] : fLoops) {
        stream->WriteSafeString(name);
        stream->WriteLEFloat(range.first);
        stream->WriteLEFloat(range.second);
    }
    stream->WriteLE32(static_cast<uint32_t>(fStopPoints.size()));
    for (float t : fStopPoints)
        stream->WriteLEFloat(t);
}

// ---------------------------------------------------------------------------
// voEmoteAnim

void voEmoteAnim::Read(crStream* stream, crResMgr* mgr) {
    // After a refusal the stream does not stand at the fade times, so reading on would take
    // unrelated bytes for them.
    if (!IATCRead(stream, mgr))
        return;
    crCheckedReader in(stream);
    uint8_t usage = 0;
    if (!in.Float(&fFadeIn) || !in.Float(&fFadeOut) || !in.Byte(&usage)) {
        voStatusLog::RefuseRecord(ClassName(), "fades or body usage cut short");
        return;
    }
    fBodyUsage = static_cast<BodyUsage>(usage);
}

void voEmoteAnim::Write(crStream* stream, crResMgr* mgr) {
    voATCAnim::Write(stream, mgr);
    stream->WriteLEFloat(fFadeIn);
    stream->WriteLEFloat(fFadeOut);
    stream->WriteByte(fBodyUsage);
}

// ---------------------------------------------------------------------------
// voAgeGlobalAnim

void voAgeGlobalAnim::Read(crStream* stream, crResMgr* mgr) {
    if (!IAnimRead(stream, mgr))
        return;
    crCheckedReader in(stream);
    // The result can be ignored because this is the last field: a refusal is already logged and
    // nothing after it depends on the position.
    ReadName(in, &fGlobalVarName, ClassName(), "global variable name");
}

void voAgeGlobalAnim::Write(crStream* stream, crResMgr* mgr) {
    voAGAnim::Write(stream, mgr);
    stream->WriteSafeString(fGlobalVarName);
}

// ---------------------------------------------------------------------------

void GetRelativeTransform(const voAGAnim* anim, double timeA, double timeB, crMatrix44* aToB,
                          crMatrix44* bToA, const ST::string& channelName) {
    // A null clip, an unknown channel name and a channel of another kind all end up as null here,
    // and the outputs stay as they were.
    voMatrixChannel* channel =
        anim ? voMatrixChannel::ConvertNoRef(anim->GetChannel(channelName)) : nullptr;
    if (!channel)
        return;
    // Both values are copied into locals, so evaluating the channel at timeB cannot disturb the
    // one taken at timeA.
    const crMatrix44 a = channel->Value(timeA, false);
    const crMatrix44 b = channel->Value(timeB, false);
    crMatrix44 inv;
    if (aToB) {
        // Multiplying by the inverse leaves just the motion between the times. If A shifts x by 2
        // and B shifts it by 5, aToB shifts by 3 and bToA by -3.
        a.GetInverse(&inv);
        *aToB = inv * b;
    }
    if (bToA) {
        b.GetInverse(&inv);
        *bToA = inv * a;
    }
}
