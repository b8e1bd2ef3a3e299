// Key-frame controllers: the tracks of animated values.
//
// A controller gives the value of its track at an animation time (seconds)
// through the Interp overload of the value's type; overloads a class does not
// support leave the output unchanged. voLeafController holds one array of
// keys of a single kind; voCompoundController combines three sub-controllers
// (position, rotation and scale, or three scalar channels). Layers, particle
// systems, lights, paths and animation channels own controllers and evaluate
// them every frame on the main thread.
//
// Each user that evaluates a controller may keep its own voControllerCacheInfo
// (made by CreateCache), so that every user's key search starts where its last
// one ended and runs in its converter's direction; without a cache the
// controller's own search position is used.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crQuat.h"
#include "voCreatable.h"
#include "voInterp/crKeys.h"
#include "voTransform/crAffineParts.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

class voAnimTimeConvert;

// Per-user evaluation state of one controller (and its sub-controllers). Not
// streamed; owned by whoever evaluates with it.
class voControllerCacheInfo {
public:
    voControllerCacheInfo() = default;
    explicit voControllerCacheInfo(uint8_t numSubControllers);

    // Stores the converter here and in every cache below.
    void SetATC(voAnimTimeConvert* atc);

    uint8_t fNumSubControllers = 0;
    std::vector<std::unique_ptr<voControllerCacheInfo>> fSubControllers; // entries may be null
    uint32_t fKeyIndex = 0;            // where the next key search starts
    voAnimTimeConvert* fAtc = nullptr; // the converter driving this user; not owned
};

class voController : public voCreatable {
    VO_CREATABLE(voController, voCreatable)
public:
    // Values at a time (seconds); the cache may be null.
    virtual void Interp(float time, float* result, voControllerCacheInfo* cache = nullptr) const;
    virtual void Interp(float time, crScalarTriple* result,
                        voControllerCacheInfo* cache = nullptr) const;
    virtual void Interp(float time, crScaleValue* result,
                        voControllerCacheInfo* cache = nullptr) const;
    virtual void Interp(float time, crQuat* result, voControllerCacheInfo* cache = nullptr) const;
    virtual void Interp(float time, crMatrix33* result,
                        voControllerCacheInfo* cache = nullptr) const;
    virtual void Interp(float time, crMatrix44* result,
                        voControllerCacheInfo* cache = nullptr) const;
    virtual void Interp(float time, crColorRGBA* result,
                        voControllerCacheInfo* cache = nullptr) const;
    virtual void Interp(float time, crAffineParts* parts,
                        voControllerCacheInfo* cache = nullptr) const;

    // A new cache for one user of this controller.
    virtual std::unique_ptr<voControllerCacheInfo> CreateCache() const = 0;
    // The time of the last key, in seconds.
    virtual float GetLength() const = 0;
    // Merges the key times into a sorted vector, each time once.
    virtual void GetKeyTimes(std::vector<float>& keyTimes) const = 0;
    // Whether the track is constant.
    virtual bool AllKeysMatch() const = 0;
    // Drops constant sub-tracks; true when nothing animated is left.
    virtual bool PurgeRedundantSubcontrollers() = 0;

protected:
    // Inserts t into the sorted vector unless it is already there.
    static void IMergeKeyTime(std::vector<float>& keyTimes, float t);
};

// Final, so that its own overloads calling one another (a colour through the
// point overload) are plain calls.
class voLeafController final : public voController {
    VO_CREATABLE(voLeafController, voController)
public:
    voLeafController() = default;

    // Values. Each overload reads the key kinds of its type and leaves the
    // result unchanged for a controller without keys or of another kind.
    void Interp(float time, float* result, voControllerCacheInfo* cache = nullptr) const override;
    void Interp(float time, crScalarTriple* result,
                voControllerCacheInfo* cache = nullptr) const override;
    void Interp(float time, crScaleValue* result,
                voControllerCacheInfo* cache = nullptr) const override;
    void Interp(float time, crQuat* result, voControllerCacheInfo* cache = nullptr) const override;
    void Interp(float time, crMatrix33* result,
                voControllerCacheInfo* cache = nullptr) const override;
    void Interp(float time, crMatrix44* result,
                voControllerCacheInfo* cache = nullptr) const override;
    // Red, green and blue from the point overload; alpha unchanged.
    void Interp(float time, crColorRGBA* result,
                voControllerCacheInfo* cache = nullptr) const override;
    using voController::Interp;

    std::unique_ptr<voControllerCacheInfo> CreateCache() const override;
    float GetLength() const override;
    void GetKeyTimes(std::vector<float>& keyTimes) const override;
    bool AllKeysMatch() const override;
    bool PurgeRedundantSubcontrollers() override { return AllKeysMatch(); }

    // Keys. The kind is one of crKeyFrame::KeyType; AllocKeys replaces the
    // keys with count default keys of that kind (none for an unknown kind).
    uint8_t GetType() const { return fType; }
    uint32_t GetNumKeys() const;
    void AllocKeys(uint32_t count, uint8_t type);
    // The key array of kind KeyT, or null when the controller holds another
    // kind.
    template <class KeyT>
    std::vector<KeyT>* GetKeys() {
        return std::get_if<std::vector<KeyT>>(&fKeys);
    }
    template <class KeyT>
    const std::vector<KeyT>* GetKeys() const {
        return std::get_if<std::vector<KeyT>>(&fKeys);
    }

    // Record: u8 kind, u32 key count, then each key (u16 frame and its
    // payload). An unknown kind, or a count larger than the bytes left can
    // hold, leaves the controller without keys.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    // One array per key kind; the alternative's index is the kind.
    using KeyArray =
        std::variant<std::monostate, std::vector<crPoint3Key>, std::vector<crBezPoint3Key>,
                     std::vector<crScalarKey>, std::vector<crBezScalarKey>, std::vector<crScaleKey>,
                     std::vector<crBezScaleKey>, std::vector<crQuatKey>,
                     std::vector<crCompressedQuatKey32>, std::vector<crCompressedQuatKey64>,
                     std::vector<crG3DSMaxKeyFrame>, std::vector<crMatrix33Key>,
                     std::vector<crMatrix44Key>>;

    // The two keys around time and the fraction between them, searched from
    // the cache's index (or fLastKeyIdx) in the cache converter's direction.
    // False when there are no keys of kind KeyT.
    template <class KeyT>
    bool IFindKeys(float time, voControllerCacheInfo* cache, const KeyT** k1, const KeyT** k2,
                   float* t) const;
    // The value at time from the keys of kind KeyT; result is left as it is
    // when there are none.
    template <class KeyT, class Result>
    void IInterpKeys(float time, voControllerCacheInfo* cache, Result* result) const;

    uint8_t fType = crKeyFrame::kUnknownKeyFrame;
    KeyArray fKeys;
    mutable uint32_t fLastKeyIdx = 0; // search start when no cache is passed
};

class voCompoundController : public voController {
    VO_CREATABLE(voCompoundController, voController)
public:
    voCompoundController() = default;
    ~voCompoundController() override;

    // X, Y and Z each give one float into x, y and z.
    void Interp(float time, crScalarTriple* result,
                voControllerCacheInfo* cache = nullptr) const override;
    // X, Y and Z are angles in radians about static axes, applied X, Y, Z.
    void Interp(float time, crQuat* result, voControllerCacheInfo* cache = nullptr) const override;
    // X, Y and Z give red, green and blue.
    void Interp(float time, crColorRGBA* result,
                voControllerCacheInfo* cache = nullptr) const override;
    // X gives the translation, Y the rotation, Z the stretch and its axes.
    void Interp(float time, crAffineParts* parts,
                voControllerCacheInfo* cache = nullptr) const override;
    using voController::Interp;

    std::unique_ptr<voControllerCacheInfo> CreateCache() const override;
    float GetLength() const override;
    void GetKeyTimes(std::vector<float>& keyTimes) const override;
    bool AllKeysMatch() const override;
    bool PurgeRedundantSubcontrollers() override;

    // Sub-controllers, each owned and possibly null. Setters take over the
    // caller's reference and release the old controller.
    voController* GetXController() const { return fXController; }
    voController* GetYController() const { return fYController; }
    voController* GetZController() const { return fZController; }
    voController* GetPosController() const { return fXController; }
    voController* GetRotController() const { return fYController; }
    voController* GetScaleController() const { return fZController; }
    void SetXController(voController* c) { ISet(fXController, c); }
    void SetYController(voController* c) { ISet(fYController, c); }
    void SetZController(voController* c) { ISet(fZController, c); }
    void SetPosController(voController* c) { ISet(fXController, c); }
    void SetRotController(voController* c) { ISet(fYController, c); }
    void SetScaleController(voController* c) { ISet(fZController, c); }

    // Record: the X, Y and Z controllers as creatables (none allowed);
    // anything read that is not a controller is dropped.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    static void ISet(voController*& slot, voController* c);
    static voControllerCacheInfo* ISubCache(voControllerCacheInfo* cache, int i);

    voController* fXController = nullptr; // one reference held
    voController* fYController = nullptr;
    voController* fZController = nullptr;
};
