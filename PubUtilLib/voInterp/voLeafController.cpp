// The key-frame controller: one array of keys of one kind, searched and
// interpolated per query, and its record.
#include "voInterp/voController.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voInterp/crInterp.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace {

// Calls visit with the key array when the kind is known, nothing for an
// unknown kind (the empty alternative): the one place that tells them apart.
template <class Keys, class Visit>
void VisitKnownKeys(Keys& keys, Visit&& visit) {
    std::visit(
        [&](auto& array) {
            // The test runs at compile time, so visitors are never instantiated for the empty
            // alternative and may call size(), begin() or back() freely.
            if constexpr (!std::is_same_v<std::decay_t<decltype(array)>, std::monostate>)
                visit(array);
        },
        keys);
}

// How two neighbouring keys of a kind blend into a value: Bezier keys follow
// their tangents, compressed rotations are unpacked first, the others blend
// their values.
template <class KeyT, class Result>
void BlendKeys(const KeyT& a, const KeyT& b, float t, Result* out) {
    if constexpr (std::is_same_v<KeyT, crBezScalarKey> || std::is_same_v<KeyT, crBezPoint3Key> ||
                  std::is_same_v<KeyT, crBezScaleKey>)
        crInterp::BezInterp(a, b, t, out);
    else if constexpr (std::is_same_v<KeyT, crCompressedQuatKey32> ||
                       std::is_same_v<KeyT, crCompressedQuatKey64>)
        crInterp::LinInterp(a.GetQuat(), b.GetQuat(), t, out);
    else
        crInterp::LinInterp(a.fValue, b.fValue, t, out);
}

} // namespace

// ---------------------------------------------------------------------------
// voLeafController

template <class KeyT>
bool voLeafController::IFindKeys(float time, voControllerCacheInfo* cache, const KeyT** k1,
                                 const KeyT** k2, float* t) const {
    // get_if gives null when the variant holds another kind, so asking with the wrong KeyT reports
    // no keys instead of reading them as a different type.
    const auto* keys = std::get_if<std::vector<KeyT>>(&fKeys);
    if (!keys || keys->empty())
        return false;
    // The search gets the address of its start index, so it can leave its final position there for
    // the next query. Callers without a cache all share fLastKeyIdx, which is mutable because
    // evaluation is const.
    uint32_t* index = cache ? &cache->fKeyIndex : &fLastKeyIdx;
    // Without a cache, or with a cache that has no converter yet, the search runs forwards.
    const bool forwards = !(cache && cache->fAtc && cache->fAtc->IsBackwards());
    crInterp::GetBoundaryKeyFrames(time, static_cast<uint32_t>(keys->size()), keys->data(), index,
                                   k1, k2, t, forwards);
    return true;
}

template <class KeyT, class Result>
void voLeafController::IInterpKeys(float time, voControllerCacheInfo* cache, Result* result) const {
    const KeyT *k1, *k2;
    float t;
    if (IFindKeys(time, cache, &k1, &k2, &t))
        BlendKeys(*k1, *k2, t, result);
}

// The stored kind picks the key type here and in the overloads below. This relies on AllocKeys
// setting fType and the array together; a point or rotation track falls through and leaves the
// float as it was.
void voLeafController::Interp(float time, float* result, voControllerCacheInfo* cache) const {
    if (fType == crKeyFrame::kScalarKeyFrame)
        IInterpKeys<crScalarKey>(time, cache, result);
    else if (fType == crKeyFrame::kBezScalarKeyFrame)
        IInterpKeys<crBezScalarKey>(time, cache, result);
}

void voLeafController::Interp(float time, crScalarTriple* result,
                              voControllerCacheInfo* cache) const {
    if (fType == crKeyFrame::kPoint3KeyFrame)
        IInterpKeys<crPoint3Key>(time, cache, result);
    else if (fType == crKeyFrame::kBezPoint3KeyFrame)
        IInterpKeys<crBezPoint3Key>(time, cache, result);
}

void voLeafController::Interp(float time, crScaleValue* result,
                              voControllerCacheInfo* cache) const {
    if (fType == crKeyFrame::kScaleKeyFrame)
        IInterpKeys<crScaleKey>(time, cache, result);
    else if (fType == crKeyFrame::kBezScaleKeyFrame)
        IInterpKeys<crBezScaleKey>(time, cache, result);
}

void voLeafController::Interp(float time, crQuat* result, voControllerCacheInfo* cache) const {
    if (fType == crKeyFrame::kQuatKeyFrame)
        IInterpKeys<crQuatKey>(time, cache, result);
    else if (fType == crKeyFrame::kCompressedQuatKeyFrame32)
        IInterpKeys<crCompressedQuatKey32>(time, cache, result);
    else if (fType == crKeyFrame::kCompressedQuatKeyFrame64)
        IInterpKeys<crCompressedQuatKey64>(time, cache, result);
}

void voLeafController::Interp(float time, crMatrix33* result, voControllerCacheInfo* cache) const {
    if (fType == crKeyFrame::kMatrix33KeyFrame)
        IInterpKeys<crMatrix33Key>(time, cache, result);
}

void voLeafController::Interp(float time, crMatrix44* result, voControllerCacheInfo* cache) const {
    if (fType == crKeyFrame::kMatrix44KeyFrame)
        IInterpKeys<crMatrix44Key>(time, cache, result);
}

void voLeafController::Interp(float time, crColorRGBA* result, voControllerCacheInfo* cache) const {
    // Starting from the current colour keeps it intact when there is nothing to read: on a scalar
    // track, (0.2, 0.4, 0.6) comes back from the point overload untouched and is written back as
    // it was.
    crScalarTriple rgb(result->r, result->g, result->b);
    Interp(time, &rgb, cache);
    result->r = rgb.fX;
    result->g = rgb.fY;
    result->b = rgb.fZ;
}

std::unique_ptr<voControllerCacheInfo> voLeafController::CreateCache() const {
    // A leaf has no sub-controllers, so the default cache suffices: search index 0 and no
    // converter until SetATC is called.
    return std::make_unique<voControllerCacheInfo>();
}

uint32_t voLeafController::GetNumKeys() const {
    uint32_t count = 0;
    VisitKnownKeys(fKeys, [&](const auto& keys) { count = static_cast<uint32_t>(keys.size()); });
    return count;
}

void voLeafController::AllocKeys(uint32_t count, uint8_t type) {
    // The kind is kept even when it is unknown, so GetType and Write still report it.
    fType = type;
    // An index into the old keys could lie past the end of the new array.
    fLastKeyIdx = 0;
    switch (type) {
    case crKeyFrame::kPoint3KeyFrame:
        fKeys = std::vector<crPoint3Key>(count);
        break;
    case crKeyFrame::kBezPoint3KeyFrame:
        fKeys = std::vector<crBezPoint3Key>(count);
        break;
    case crKeyFrame::kScalarKeyFrame:
        fKeys = std::vector<crScalarKey>(count);
        break;
    case crKeyFrame::kBezScalarKeyFrame:
        fKeys = std::vector<crBezScalarKey>(count);
        break;
    case crKeyFrame::kScaleKeyFrame:
        fKeys = std::vector<crScaleKey>(count);
        break;
    case crKeyFrame::kBezScaleKeyFrame:
        fKeys = std::vector<crBezScaleKey>(count);
        break;
    case crKeyFrame::kQuatKeyFrame:
        fKeys = std::vector<crQuatKey>(count);
        break;
    case crKeyFrame::kCompressedQuatKeyFrame32:
        fKeys = std::vector<crCompressedQuatKey32>(count);
        break;
    case crKeyFrame::kCompressedQuatKeyFrame64:
        fKeys = std::vector<crCompressedQuatKey64>(count);
        break;
    case crKeyFrame::k3dsMaxKeyFrame:
        fKeys = std::vector<crG3DSMaxKeyFrame>(count);
        break;
    case crKeyFrame::kMatrix33KeyFrame:
        fKeys = std::vector<crMatrix33Key>(count);
        break;
    case crKeyFrame::kMatrix44KeyFrame:
        fKeys = std::vector<crMatrix44Key>(count);
        break;
    default:
        fKeys = std::monostate();
        break;
    }
}

float voLeafController::GetLength() const {
    float length = 0.f;
    VisitKnownKeys(fKeys, [&](const auto& keys) {
        // Taking the last key as the latest relies on keys being stored in time order; without
        // keys the length is 0.
        if (!keys.empty())
            length = keys.back().GetTime();
    });
    return length;
}

// The vector passed in must already be sorted, and several controllers may merge into it in turn:
// {0, 1} merged with keys at 0.5 and 1 becomes {0, 0.5, 1}.
void voLeafController::GetKeyTimes(std::vector<float>& keyTimes) const {
    VisitKnownKeys(fKeys, [&](const auto& keys) {
        for (const auto& key : keys)
            IMergeKeyTime(keyTimes, key.GetTime());
    });
}

bool voLeafController::AllKeysMatch() const {
    bool match = false; // an unknown kind is never taken for constant
    VisitKnownKeys(fKeys, [&](const auto& keys) {
        // Searches for the first neighbouring pair that differs; finding none means a constant
        // track. Values 2, 2, 3 stop at the second key and give false, while an array of no keys
        // or one key has no pair and gives true.
        match = std::adjacent_find(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
                    return !a.CompareValue(b);
                }) == keys.end();
    });
    return match;
}

void voLeafController::Read(crStream* stream, crResMgr* mgr) {
    voController::Read(stream, mgr);
    const uint8_t type = stream->ReadByte();
    const uint32_t count = stream->ReadLE32();
    // Allocating no keys yet selects the array for the kind, which then supplies KeyT and its
    // smallest record size to the check below.
    AllocKeys(0, type);
    VisitKnownKeys(fKeys, [&](auto& keys) {
        using KeyT = typename std::decay_t<decltype(keys)>::value_type;
        // The count comes from the stream, so it is checked before resize allocates. At a minimum
        // of 6 bytes per key, 100 keys would need 600 bytes left.
        if (!crCheckedReader(stream).Fits(count, KeyT::kMinStreamSize)) {
            voStatusLog::RefuseRecord("voLeafController",
                                      ST::format("{} keys of kind {} exceed the {} bytes left",
                                                 count, type, crCheckedReader(stream).Left()));
            return;
        }
        keys.resize(count);
        for (KeyT& key : keys)
            key.Read(stream);
    });
}

void voLeafController::Write(crStream* stream, crResMgr* mgr) {
    voController::Write(stream, mgr);
    stream->WriteByte(fType);
    // Count and loop both go through VisitKnownKeys, so they agree; an unknown kind writes its
    // kind byte and a count of 0.
    stream->WriteLE32(GetNumKeys());
    VisitKnownKeys(fKeys, [&](const auto& keys) {
        for (const auto& key : keys)
            key.Write(stream);
    });
}
