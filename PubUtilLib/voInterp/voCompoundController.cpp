// The compound controller: three owned sub-controllers whose floats (or
// whole values) make up a point, a rotation, a colour or affine parts.
#include "voInterp/voController.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voNestedCreatable.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// voCompoundController

voCompoundController::~voCompoundController() {
    ISet(fXController, nullptr);
    ISet(fYController, nullptr);
    ISet(fZController, nullptr);
}

// Takes over the reference that c already carries and adds none, so a caller must hand over one it
// owns. The old part loses its reference only after the slot has changed, and setting the same
// pointer again leaves the count alone.
void voCompoundController::ISet(voController*& slot, voController* c) {
    voController* old = slot;
    slot = c;
    if (old && old != c)
        old->UnRef();
}

// Gives null when there is no cache or it has too few entries, and also when that slot had no part
// as the cache was built, so a part's Interp has to accept a null cache.
voControllerCacheInfo* voCompoundController::ISubCache(voControllerCacheInfo* cache, int i) {
    if (!cache || static_cast<size_t>(i) >= cache->fSubControllers.size())
        return nullptr;
    return cache->fSubControllers[i].get();
}

// A missing part leaves its component as the caller passed it: with only a Y part, fX and fZ keep
// their old values.
void voCompoundController::Interp(float time, crScalarTriple* result,
                                  voControllerCacheInfo* cache) const {
    if (fXController)
        fXController->Interp(time, &result->fX, ISubCache(cache, 0));
    if (fYController)
        fYController->Interp(time, &result->fY, ISubCache(cache, 1));
    if (fZController)
        fZController->Interp(time, &result->fZ, ISubCache(cache, 2));
}

// The parts give angles in radians, and a missing one counts as 0. Unlike the other overloads,
// this one therefore overwrites the whole result even when no part is set.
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
    // The vector part comes first and the real part last. For angles (pi/2, 0, 0), si and ci are
    // about 0.707, cj and ch are 1 and the other sines 0, giving (0.707, 0, 0, 0.707), a quarter
    // turn about X.
    result->Set(static_cast<float>(cj * sc - sj * cs), static_cast<float>(cj * ss + sj * cc),
                static_cast<float>(cj * cs - sj * sc), static_cast<float>(cj * cc + sj * ss));
}

// Alpha is not animated and keeps the caller's value.
void voCompoundController::Interp(float time, crColorRGBA* result,
                                  voControllerCacheInfo* cache) const {
    if (fXController)
        fXController->Interp(time, &result->r, ISubCache(cache, 0));
    if (fYController)
        fYController->Interp(time, &result->g, ISubCache(cache, 1));
    if (fZController)
        fZController->Interp(time, &result->b, ISubCache(cache, 2));
}

// Here the slots stand for whole values, X for translation, Y for rotation and Z for stretch, so
// each part is asked through the overload for that type.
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

// Mirrors the slots by index, as ISubCache relies on; an empty slot keeps a null entry so that the
// later ones don't shift.
std::unique_ptr<voControllerCacheInfo> voCompoundController::CreateCache() const {
    auto cache = std::make_unique<voControllerCacheInfo>(3);
    const voController* subs[3] = {fXController, fYController, fZController};
    for (int i = 0; i < 3; ++i) {
        if (subs[i])
            cache->fSubControllers[i] = subs[i]->CreateCache();
    }
    return cache;
}

// The longest part decides: lengths 2 and 5 with an empty third slot give 5, and no parts give 0.
float voCompoundController::GetLength() const {
    float length = 0.f;
    for (const voController* sub : {fXController, fYController, fZController}) {
        if (sub)
            length = std::max(length, sub->GetLength());
    }
    return length;
}

// Each part adds to the same list, which is not cleared first.
void voCompoundController::GetKeyTimes(std::vector<float>& keyTimes) const {
    for (const voController* sub : {fXController, fYController, fZController}) {
        if (sub)
            sub->GetKeyTimes(keyTimes);
    }
}

// Also true when no part is set.
bool voCompoundController::AllKeysMatch() const {
    for (const voController* sub : {fXController, fYController, fZController}) {
        if (sub && !sub->AllKeysMatch())
            return false;
    }
    return true;
}

// Drops parts whose keys all match; from then on Interp treats those slots as missing. True means
// no part is left to animate anything.
bool voCompoundController::PurgeRedundantSubcontrollers() {
    for (voController** slot : {&fXController, &fYController, &fZController}) {
        if (*slot && (*slot)->AllKeysMatch())
            ISet(*slot, nullptr);
    }
    return !fXController && !fYController && !fZController;
}

// The old parts go before anything is read, so a refused read can't leave a mix of old and new
// ones.
void voCompoundController::Read(crStream* stream, crResMgr* mgr) {
    voController::Read(stream, mgr);
    for (voController** slot : {&fXController, &fYController, &fZController})
        ISet(*slot, nullptr);
    for (voController** slot : {&fXController, &fYController, &fZController}) {
        // Parts may be compound themselves: nesting past the bound refuses
        // the whole controller, which keeps no parts.
        voCreatable* read;
        if (!voReadNestedCreatable(stream, mgr, ClassName(), &read)) {
            for (voController** part : {&fXController, &fYController, &fZController})
                ISet(*part, nullptr);
            return;
        }
        // An object of another type converts to null and its reference is dropped here, or it
        // would leak; the slot then stays empty. Otherwise the slot takes over the reference.
        voController* controller = voController::ConvertNoRef(read);
        if (!controller && read)
            read->UnRef();
        ISet(*slot, controller);
    }
}

// The order X, Y, Z must match Read, and empty slots are written too, to keep the positions.
void voCompoundController::Write(crStream* stream, crResMgr* mgr) {
    voController::Write(stream, mgr);
    mgr->WriteCreatable(stream, fXController);
    mgr->WriteCreatable(stream, fYController);
    mgr->WriteCreatable(stream, fZController);
}
