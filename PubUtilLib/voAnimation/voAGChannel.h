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

#include "CoreLib/stString.h"
#include "voCreatable.h"

#include <cstdint>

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
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // A node leaving the tree gives up the one reference it was made with.
    void IRelease() { UnRef(); }

    ST::string fName;
};
