// voOpacityFade: the fade-layer work that the two opacity modifiers share.
//
// Both modifiers put a voFadeOpacityLay over the first layer of each render
// pass of their target's materials and then set the fade layers' scale every
// frame. These functions choose those layers, make and hand over one fade
// layer, and keep the modifier's list of fade layers in step with the
// reference messages. They hold no state. Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"

#include <vector>

class crGMaterial;
class voFadeOpacityLay;
class voGenRefMsg;
class voLayerInterface;

namespace voOpacityFade {

// The type of the modifiers' references to their fade layers.
enum { kRefFadeLay = 0 };

// True when entry `index` of a material's layer list starts a render pass:
// the first entry always, a later one when, read through its chain, it
// writes Z or restarts the pass.
bool StartsPass(size_t index, const voLayerInterface* layer);

// Makes a fade layer (scale 1) keyed after `layer` in its page, chains it
// over `layer`, has `material` put it in place of `layer` and gives the
// modifier `modKey` a passive reference to it. Null, with nothing changed,
// when `layer` or `material` has no key or there is no resource manager:
// without keys neither reference could be delivered.
voFadeOpacityLay* MakeOver(crGMaterial* material, voLayerInterface* layer, const voKey& modKey);

// Every fade layer's scale becomes `opacity`.
void SetOpacity(const std::vector<voFadeOpacityLay*>& lays, float opacity);

// For a reference message of type kRefFadeLay that reports its layer gone
// (destroyed or removed): drops the first list entry equal to that layer.
// True when the message was such a report.
bool DropGone(std::vector<voFadeOpacityLay*>& lays, const voGenRefMsg* ref);

} // namespace voOpacityFade
