// The looping clip of one key-frame position track that the animation
// benchmarks play on every object.
#pragma once

#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGApplicator.h"
#include "voAnimation/voPointChannel.h"
#include "voInterp/crKeys.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voInterp/voController.h"

#include <cstdint>

// keys point keys a frame apart; key i stands at place(v), v running through
// 0..63 in a pattern set by seed.
inline voController* PositionTrack(int keys, int seed, crPoint3 (*place)(float v)) {
    auto* ctl = new voLeafController;
    ctl->AllocKeys(keys, crKeyFrame::kPoint3KeyFrame);
    auto& k = *ctl->GetKeys<crPoint3Key>();
    for (int i = 0; i < keys; ++i) {
        const float v = static_cast<float>((i * 13 + seed) % 64);
        k[i].fFrame = static_cast<uint16_t>(i);
        k[i].fValue = place(v);
    }
    return ctl;
}

// Makes clip, named name, loop track over length seconds on the channel
// "Body"; the clip's channel owns the track.
inline void LoopBodyClip(voATCAnim* clip, const ST::string& name, voController* track,
                         float length) {
    auto* leaf = new voPointControllerChannel(track);
    leaf->SetName("Body");
    clip->AddApplicator(new voPointChannelApplicator(leaf, "Body"));
    clip->SetName(name);
    clip->SetEnd(length);
    clip->SetLoopEnd(length);
    clip->SetLoop(true);
}
