// voAGChannel: a node of an animation graph that yields a value at a time.
//
// Clips store leaf channels (constants and key-frame controller channels).
// Attaching a clip wraps each leaf in a time-scale node that maps world time
// to the clip's animation time and merges it into the tree an applicator
// evaluates, normally under a blend node whose bias is the clip's weight.
// Detaching asks each tree to drop that clip's nodes again: Detach returns
// what replaces the node in its parent, and a node that leaves the tree
// (time scale, cache or collapsed blend) releases itself.
//
// Links between nodes never own: leaves belong to their clip, time-scale and
// cache nodes to the clip's instance until they detach, blends to the tree
// until a detach collapses them. Every node keeps its last value and hands
// back a reference to it, so evaluation allocates nothing. Each value family
// (matrix, point, quaternion, scalar) derives its own base from this class.
// Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "voCreatable.h"
#include "voInterp/voController.h"

#include <cstdint>
#include <memory>

class voAnimTimeConvert;
class voScalarChannel;

// What kind of value an applicator's channel writes (the channel modifier
// looks applicators up by it).
enum voAGPinType {
    kAGPinUnknown = 0,
    kAGPinTransform = 1,
};

class voAGChannel : public voCreatable {
    VO_CREATABLE(voAGChannel, voCreatable)
public:
    voAGChannel() = default;

    // Building trees. Each returns this channel when it makes nothing new;
    // a new node comes with the one reference that the tree keeps.
    // MakeCombine and MakeBlend give null when this kind cannot combine or
    // blend at all.
    virtual voAGChannel* MakeCombine(voAGChannel* channelB);
    virtual voAGChannel* MakeBlend(voAGChannel* channelB, voScalarChannel* blend,
                                   int32_t blendPriority);
    // A new constant holding this channel's value at time 0.
    virtual voAGChannel* MakeZeroState() = 0;
    // A caching node over this channel bound to the converter, or this.
    virtual voAGChannel* MakeCacheChannel(voAnimTimeConvert* atc);
    // A new time-scale node over this channel reading time from the source.
    virtual voAGChannel* MakeTimeScale(voScalarChannel* timeSource) = 0;

    // Whether the animation behind this channel is stopped at that time.
    virtual bool IsStoppedAt(double time);

    // Removes a node from the tree under this one; gives what replaces this
    // channel in its parent (null when it is gone).
    virtual voAGChannel* Detach(voAGChannel* channel);
    // Gives the node that evaluates to the same value at time with the
    // fewest nodes (a blend at bias 0 or 1 gives one side).
    virtual voAGChannel* Optimize(double time);

    virtual const ST::string& GetName() const { return fName; }
    virtual void SetName(const ST::string& name) { fName = name; }

    // Record: the name as a safe string. Every channel writes it first.
    void Read(crStream* stream, crResMgr* mgr) override { IChannelRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // A node leaving the tree gives up the one reference it was made with.
    void IRelease() { UnRef(); }

    // Rules shared by the nodes of every value family.
    // A link after its node detached the channel: null when the node is gone
    // or what replaced it is of another family.
    template <class T>
    static T* IDetachLink(T* link, voAGChannel* channel) {
        return link ? T::ConvertNoRef(link->Detach(channel)) : nullptr;
    }
    // A time-scale node is stopped when its time source is (or has none).
    static bool ITimeSourceStoppedAt(voScalarChannel* timeSource, double time);
    // A blend is stopped as its side is at bias 0 or 1, else when both are;
    // missing links count as stopped.
    static bool IBlendStoppedAt(voAGChannel* channelA, voAGChannel* channelB, voScalarChannel* bias,
                                double time);
    // What replaces a blend whose links have just detached: A without a bias,
    // B without A, A without B, else the blend. A collapsed blend releases
    // itself.
    voAGChannel* ICollapseBlend(voAGChannel* channelA, voAGChannel* channelB,
                                voScalarChannel* bias);
    // The record above, for subclasses that read on after it: false when it
    // was refused (a name cut short or not UTF-8; logged, the name left
    // empty), and the subclass must then stop.
    bool IChannelRead(crStream* stream, crResMgr* mgr);
    // The controller slot of a record: a creatable, kept in *controller only
    // when it is a controller (the caller gets the one reference). False when
    // it nests too deep (logged); the holder then stops reading.
    bool IReadController(crStream* stream, crResMgr* mgr, voController** controller);
    static void IWriteController(crStream* stream, crResMgr* mgr, voController* controller);

    ST::string fName;
};

// The node kinds that every value family has, over the family's base. Each
// concrete class (voPointTimeScale, voScalarControllerChannel ...) derives
// from one of these, keeps its own class index and adds what its family
// evaluates differently.

// A time-scale node: reads its input at the time its source gives. The node
// belongs to the clip instance that made it until a detach releases it.
template <class Family>
class voAGTimeScaleBase : public Family {
public:
    voAGTimeScaleBase() = default;
    voAGTimeScaleBase(Family* channel, voScalarChannel* timeSource)
        : fTimeSource(timeSource), fChannelIn(channel) {}

    bool IsStoppedAt(double time) override {
        return voAGChannel::ITimeSourceStoppedAt(fTimeSource, time);
    }
    // Gone, and released, when its input is gone or it is itself removed.
    voAGChannel* Detach(voAGChannel* channel) override {
        fChannelIn = voAGChannel::IDetachLink(fChannelIn, channel);
        if (!fChannelIn || channel == this) {
            this->IRelease();
            return nullptr;
        }
        return this;
    }

protected:
    voScalarChannel* fTimeSource = nullptr;
    Family* fChannelIn = nullptr;
};

// A key-frame controller leaf; owns its controller. Record: the name, then
// the controller as a creatable (kept only when it is a controller).
template <class Family>
class voAGControllerChannelBase : public Family {
public:
    voAGControllerChannelBase() = default;
    // Takes over the caller's reference on the controller.
    voAGControllerChannelBase(voController* controller) : fController(controller, crStealRef) {}

    voController* GetController() const { return fController.Get(); }
    // Takes over the caller's reference.
    void SetController(voController* controller) { fController.Steal(controller); }

    void Read(crStream* stream, crResMgr* mgr) override { IControllerChannelRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override {
        Family::Write(stream, mgr);
        voAGChannel::IWriteController(stream, mgr, fController.Get());
    }

protected:
    // The record above, for subclasses that read on after it: false when it
    // was refused (logged), and the subclass must then stop.
    bool IControllerChannelRead(crStream* stream, crResMgr* mgr) {
        fController = nullptr;
        voController* controller;
        if (!this->IChannelRead(stream, mgr) || !this->IReadController(stream, mgr, &controller))
            return false;
        fController = crRef<voController>(controller, crStealRef);
        return true;
    }

    // A new controller cache bound to the converter (and every sub-cache),
    // or null without a controller.
    std::unique_ptr<voControllerCacheInfo> IMakeCache(voAnimTimeConvert* atc) {
        if (!fController)
            return nullptr;
        std::unique_ptr<voControllerCacheInfo> cache = fController->CreateCache();
        cache->SetATC(atc);
        return cache;
    }

    crRef<voController> fController;
};

// A controller leaf evaluated with one instance's key-search cache, which it
// owns. The leaf itself stays with its clip.
template <class Family, class ControllerChannel>
class voAGControllerCacheChannelBase : public Family {
public:
    voAGControllerCacheChannelBase() = default;
    voAGControllerCacheChannelBase(ControllerChannel* channel,
                                   std::unique_ptr<voControllerCacheInfo> cache)
        : fCache(std::move(cache)), fControllerChannel(channel) {}

    voControllerCacheInfo* GetCache() const { return fCache.get(); }

protected:
    std::unique_ptr<voControllerCacheInfo> fCache;
    ControllerChannel* fControllerChannel = nullptr;
};
