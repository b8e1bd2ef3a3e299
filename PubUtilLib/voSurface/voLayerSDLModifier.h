// voLayerSDLModifier: the state glue of a layer animation ("Layer").
//
// It carries the animation's time converter, the layer's pass-through
// channels, its texture transform and the colour and opacity channels the
// layer owns, so that an animated material looks the same on every client.
// The glue is made and owned by its layer animation, which sets the back
// pointer; it has no scene object, and the layer's key owns its state.
// A received record whose times, speeds or transform entries are not finite
// is ignored with a debug line rather than poisoning the layer. Main thread
// only.
#pragma once

#include "voInterp/voAnimTimeConvertSDLModifier.h"

class voLayerAnimation;

// Variable names of a "Layer" record.
struct LayerSDLVarNames {
    static constexpr const char* kStrAtc = "atc";
    static constexpr const char* kStrPassThruChannels = "passThruChannels";
    static constexpr const char* kStrTransform = "transform";
    static constexpr const char* kStrChannelData = "channelData";
};

class voLayerSDLModifier : public voAnimTimeConvertSDLModifier {
    VO_CREATABLE(voLayerSDLModifier, voAnimTimeConvertSDLModifier)
public:
    voLayerSDLModifier() = default;

    const char* GetSDLName() const override { return "Layer"; }
    // The layer animation's key; null without one.
    voKey GetStateOwnerKey() const override;

    voLayerAnimation* GetLayerAnimation() const { return fLayerAnimation; }
    void SetLayerAnimation(voLayerAnimation* layer) { fLayerAnimation = layer; }

protected:
    void IPutCurrentStateIn(voStateDataRecord* dst) override;
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;

private:
    voLayerAnimation* fLayerAnimation = nullptr; // not owned: it owns this glue
};
