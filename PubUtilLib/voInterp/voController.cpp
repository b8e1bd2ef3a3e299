#include "voInterp/voController.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voInterp/crInterp.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// voControllerCacheInfo

voControllerCacheInfo::voControllerCacheInfo(uint8_t numSubControllers)
    : fNumSubControllers(numSubControllers), fSubControllers(numSubControllers) {}

void voControllerCacheInfo::SetATC(voAnimTimeConvert* atc) {
    fAtc = atc;
    for (auto& sub : fSubControllers) {
        if (sub)
            sub->SetATC(atc);
    }
}

// ---------------------------------------------------------------------------
// voController: the base overloads support nothing.

void voController::Interp(float, float*, voControllerCacheInfo*) const {}
void voController::Interp(float, crScalarTriple*, voControllerCacheInfo*) const {}
void voController::Interp(float, crScaleValue*, voControllerCacheInfo*) const {}
void voController::Interp(float, crQuat*, voControllerCacheInfo*) const {}
void voController::Interp(float, crMatrix33*, voControllerCacheInfo*) const {}
void voController::Interp(float, crMatrix44*, voControllerCacheInfo*) const {}
void voController::Interp(float, crColorRGBA*, voControllerCacheInfo*) const {}
void voController::Interp(float, crAffineParts*, voControllerCacheInfo*) const {}

void voController::IMergeKeyTime(std::vector<float>& keyTimes, float t) {
    auto it = std::lower_bound(keyTimes.begin(), keyTimes.end(), t);
    if (it != keyTimes.end() && *it == t)
        return;
    keyTimes.insert(it, t);
}

// ---------------------------------------------------------------------------
// voLeafController

template <class KeyT>
bool voLeafController::IFindKeys(float time, voControllerCacheInfo* cache, const KeyT** k1,
                                 const KeyT** k2, float* t) const {
    const auto* keys = std::get_if<std::vector<KeyT>>(&fKeys);
    if (!keys || keys->empty())
        return false;
    uint32_t* index = cache ? &cache->fKeyIndex : &fLastKeyIdx;
    const bool forwards = !(cache && cache->fAtc && cache->fAtc->IsBackwards());
    crInterp::GetBoundaryKeyFrames(time, static_cast<uint32_t>(keys->size()), keys->data(), index,
                                   k1, k2, t, forwards);
    return true;
}

void voLeafController::Interp(float time, float* result, voControllerCacheInfo* cache) const {
    float t;
    if (fType == crKeyFrame::kScalarKeyFrame) {
        const crScalarKey *k1, *k2;
        if (IFindKeys(time, cache, &k1, &k2, &t))
            crInterp::LinInterp(k1->fValue, k2->fValue, t, result);
    } else if (fType == crKeyFrame::kBezScalarKeyFrame) {
        const crBezScalarKey *k1, *k2;
        if (IFindKeys(time, cache, &k1, &k2, &t))
            crInterp::BezInterp(*k1, *k2, t, result);
    }
}

void voLeafController::Interp(float time, crScalarTriple* result,
                              voControllerCacheInfo* cache) const {
    float t;
    if (fType == crKeyFrame::kPoint3KeyFrame) {
        const crPoint3Key *k1, *k2;
        if (IFindKeys(time, cache, &k1, &k2, &t))
            crInterp::LinInterp(k1->fValue, k2->fValue, t, result);
    } else if (fType == crKeyFrame::kBezPoint3KeyFrame) {
        const crBezPoint3Key *k1, *k2;
        if (IFindKeys(time, cache, &k1, &k2, &t))
            crInterp::BezInterp(*k1, *k2, t, result);
    }
}

void voLeafController::Interp(float time, crScaleValue* result,
                              voControllerCacheInfo* cache) const {
    float t;
    if (fType == crKeyFrame::kScaleKeyFrame) {
        const crScaleKey *k1, *k2;
        if (IFindKeys(time, cache, &k1, &k2, &t))
            crInterp::LinInterp(k1->fValue, k2->fValue, t, result);
    } else if (fType == crKeyFrame::kBezScaleKeyFrame) {
        const crBezScaleKey *k1, *k2;
        if (IFindKeys(time, cache, &k1, &k2, &t))
            crInterp::BezInterp(*k1, *k2, t, result);
    }
}

void voLeafController::Interp(float time, crQuat* result, voControllerCacheInfo* cache) const {
    float t;
    if (fType == crKeyFrame::kQuatKeyFrame) {
        const crQuatKey *k1, *k2;
        if (IFindKeys(time, cache, &k1, &k2, &t))
            crInterp::LinInterp(k1->fValue, k2->fValue, t, result);
    } else if (fType == crKeyFrame::kCompressedQuatKeyFrame32) {
        const crCompressedQuatKey32 *k1, *k2;
        if (IFindKeys(time, cache, &k1, &k2, &t))
            crInterp::LinInterp(k1->GetQuat(), k2->GetQuat(), t, result);
    } else if (fType == crKeyFrame::kCompressedQuatKeyFrame64) {
        const crCompressedQuatKey64 *k1, *k2;
        if (IFindKeys(time, cache, &k1, &k2, &t))
            crInterp::LinInterp(k1->GetQuat(), k2->GetQuat(), t, result);
    }
}

void voLeafController::Interp(float time, crMatrix33* result, voControllerCacheInfo* cache) const {
    float t;
    const crMatrix33Key *k1, *k2;
    if (fType == crKeyFrame::kMatrix33KeyFrame && IFindKeys(time, cache, &k1, &k2, &t))
        crInterp::LinInterp(k1->fValue, k2->fValue, t, result);
}

void voLeafController::Interp(float time, crMatrix44* result, voControllerCacheInfo* cache) const {
    float t;
    const crMatrix44Key *k1, *k2;
    if (fType == crKeyFrame::kMatrix44KeyFrame && IFindKeys(time, cache, &k1, &k2, &t))
        crInterp::LinInterp(k1->fValue, k2->fValue, t, result);
}

void voLeafController::Interp(float time, crColorRGBA* result, voControllerCacheInfo* cache) const {
    crScalarTriple rgb(result->r, result->g, result->b);
    Interp(time, &rgb, cache);
    result->r = rgb.fX;
    result->g = rgb.fY;
    result->b = rgb.fZ;
}

std::unique_ptr<voControllerCacheInfo> voLeafController::CreateCache() const {
    return std::make_unique<voControllerCacheInfo>();
}

uint32_t voLeafController::GetNumKeys() const {
    return std::visit(
        [](const auto& keys) -> uint32_t {
            if constexpr (std::is_same_v<std::decay_t<decltype(keys)>, std::monostate>)
                return 0;
            else
                return static_cast<uint32_t>(keys.size());
        },
        fKeys);
}

void voLeafController::AllocKeys(uint32_t count, uint8_t type) {
    fType = type;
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
    return std::visit(
        [](const auto& keys) -> float {
            if constexpr (std::is_same_v<std::decay_t<decltype(keys)>, std::monostate>)
                return 0.f;
            else
                return keys.empty() ? 0.f : keys.back().GetTime();
        },
        fKeys);
}

void voLeafController::GetKeyTimes(std::vector<float>& keyTimes) const {
    std::visit(
        [&keyTimes](const auto& keys) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(keys)>, std::monostate>) {
                for (const auto& key : keys)
                    IMergeKeyTime(keyTimes, key.GetTime());
            }
        },
        fKeys);
}

bool voLeafController::AllKeysMatch() const {
    return std::visit(
        [](const auto& keys) -> bool {
            if constexpr (std::is_same_v<std::decay_t<decltype(keys)>, std::monostate>) {
                return false; // an unknown kind is never taken for constant
            } else {
                for (size_t i = 1; i < keys.size(); ++i) {
                    if (!keys[i - 1].CompareValue(keys[i]))
                        return false;
                }
                return true;
            }
        },
        fKeys);
}

void voLeafController::Read(crStream* stream, crResMgr* mgr) {
    voController::Read(stream, mgr);
    const uint8_t type = stream->ReadByte();
    const uint32_t count = stream->ReadLE32();
    AllocKeys(0, type);
    std::visit(
        [&](auto& keys) {
            using Vec = std::decay_t<decltype(keys)>;
            if constexpr (!std::is_same_v<Vec, std::monostate>) {
                using KeyT = typename Vec::value_type;
                if (!crCheckedReader(stream).Fits(count, KeyT::kMinStreamSize)) {
                    voStatusLog::RefuseRecord(
                        "voLeafController",
                        ST::format("{} keys of kind {} exceed the {} bytes left", count, type,
                                   stream->GetSizeLeft()));
                    return;
                }
                keys.resize(count);
                for (KeyT& key : keys)
                    key.Read(stream);
            }
        },
        fKeys);
}

void voLeafController::Write(crStream* stream, crResMgr* mgr) {
    voController::Write(stream, mgr);
    stream->WriteByte(fType);
    stream->WriteLE32(GetNumKeys());
    std::visit(
        [stream](const auto& keys) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(keys)>, std::monostate>) {
                for (const auto& key : keys)
                    key.Write(stream);
            }
        },
        fKeys);
}

// ---------------------------------------------------------------------------
// voCompoundController

voCompoundController::~voCompoundController() {
    ISet(fXController, nullptr);
    ISet(fYController, nullptr);
    ISet(fZController, nullptr);
}

void voCompoundController::ISet(voController*& slot, voController* c) {
    voController* old = slot;
    slot = c;
    if (old && old != c)
        old->UnRef();
}

voControllerCacheInfo* voCompoundController::ISubCache(voControllerCacheInfo* cache, int i) {
    if (!cache || static_cast<size_t>(i) >= cache->fSubControllers.size())
        return nullptr;
    return cache->fSubControllers[i].get();
}

void voCompoundController::Interp(float time, crScalarTriple* result,
                                  voControllerCacheInfo* cache) const {
    if (fXController)
        fXController->Interp(time, &result->fX, ISubCache(cache, 0));
    if (fYController)
        fYController->Interp(time, &result->fY, ISubCache(cache, 1));
    if (fZController)
        fZController->Interp(time, &result->fZ, ISubCache(cache, 2));
}

void voCompoundController::Interp(float time, crQuat* result, voControllerCacheInfo* cache) const {
    float angles[3] = {0.f, 0.f, 0.f};
    if (fXController)
        fXController->Interp(time, &angles[0], ISubCache(cache, 0));
    if (fYController)
        fYController->Interp(time, &angles[1], ISubCache(cache, 1));
    if (fZController)
        fZController->Interp(time, &angles[2], ISubCache(cache, 2));

    // Euler angles about static axes, X first, then Y, then Z.
    const double ci = std::cos(angles[0] * 0.5), si = std::sin(angles[0] * 0.5);
    const double cj = std::cos(angles[1] * 0.5), sj = std::sin(angles[1] * 0.5);
    const double ch = std::cos(angles[2] * 0.5), sh = std::sin(angles[2] * 0.5);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    result->Set(static_cast<float>(cj * sc - sj * cs), static_cast<float>(cj * ss + sj * cc),
                static_cast<float>(cj * cs - sj * sc), static_cast<float>(cj * cc + sj * ss));
}

void voCompoundController::Interp(float time, crColorRGBA* result,
                                  voControllerCacheInfo* cache) const {
    if (fXController)
        fXController->Interp(time, &result->r, ISubCache(cache, 0));
    if (fYController)
        fYController->Interp(time, &result->g, ISubCache(cache, 1));
    if (fZController)
        fZController->Interp(time, &result->b, ISubCache(cache, 2));
}

void voCompoundController::Interp(float time, crAffineParts* parts,
                                  voControllerCacheInfo* cache) const {
    if (fXController)
        fXController->Interp(time, static_cast<crScalarTriple*>(&parts->fT), ISubCache(cache, 0));
    if (fYController)
        fYController->Interp(time, &parts->fQ, ISubCache(cache, 1));
    if (fZController) {
        // Starts from the current stretch so that a track of another kind
        // leaves it as it is.
        crScaleValue scale;
        scale.fS = parts->fK;
        scale.fQ = parts->fU;
        fZController->Interp(time, &scale, ISubCache(cache, 2));
        parts->fK = scale.fS;
        parts->fU = scale.fQ;
    }
}

std::unique_ptr<voControllerCacheInfo> voCompoundController::CreateCache() const {
    auto cache = std::make_unique<voControllerCacheInfo>(3);
    const voController* subs[3] = {fXController, fYController, fZController};
    for (int i = 0; i < 3; ++i) {
        if (subs[i])
            cache->fSubControllers[i] = subs[i]->CreateCache();
    }
    return cache;
}

float voCompoundController::GetLength() const {
    float length = 0.f;
    for (const voController* sub : {fXController, fYController, fZController}) {
        if (sub)
            length = std::max(length, sub->GetLength());
    }
    return length;
}

void voCompoundController::GetKeyTimes(std::vector<float>& keyTimes) const {
    for (const voController* sub : {fXController, fYController, fZController}) {
        if (sub)
            sub->GetKeyTimes(keyTimes);
    }
}

bool voCompoundController::AllKeysMatch() const {
    for (const voController* sub : {fXController, fYController, fZController}) {
        if (sub && !sub->AllKeysMatch())
            return false;
    }
    return true;
}

bool voCompoundController::PurgeRedundantSubcontrollers() {
    for (voController** slot : {&fXController, &fYController, &fZController}) {
        if (*slot && (*slot)->AllKeysMatch())
            ISet(*slot, nullptr);
    }
    return !fXController && !fYController && !fZController;
}

void voCompoundController::Read(crStream* stream, crResMgr* mgr) {
    voController::Read(stream, mgr);
    for (voController** slot : {&fXController, &fYController, &fZController}) {
        voCreatable* read = mgr->ReadCreatable(stream);
        voController* controller = voController::ConvertNoRef(read);
        if (!controller && read)
            read->UnRef();
        ISet(*slot, controller);
    }
}

void voCompoundController::Write(crStream* stream, crResMgr* mgr) {
    voController::Write(stream, mgr);
    mgr->WriteCreatable(stream, fXController);
    mgr->WriteCreatable(stream, fYController);
    mgr->WriteCreatable(stream, fZController);
}
