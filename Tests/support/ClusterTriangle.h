// The smallest cluster group that draws: a template of one triangle
// (positions and normals, one UV set) and a cluster placing it again and
// again, 10 units apart along X. Header only.
#pragma once

#include "voDrawable/voClusterGroup.h"
#include "voDrawable/voDrawableSpans.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace test {

// Gives the cluster's count instances, in the order placed.
inline std::vector<voSpanInstance*> AddTriangleCluster(voClusterGroup* group, int count) {
    voSpanTemplate& t = *group->MakeTemplate();
    t.Alloc(3, voSpanTemplate::kPosMask | voSpanTemplate::kNormMask, 1);
    for (uint16_t v = 0; v < 3; ++v) {
        const float pos[6] = {float(v), float(v == 2), 0.f, 0.f, 0.f, 1.f};
        std::memcpy(t.fData.data() + v * 24, pos, sizeof(pos));
    }
    t.fIndices = {0, 1, 2};
    voCluster* c = group->AddCluster(voSpanEncoding::kPos008, 0.5f);
    std::vector<voSpanInstance*> instances;
    for (int i = 0; i < count; ++i) {
        crMatrix44 l2w;
        l2w.MakeTranslateMat(crVector3(10.f * float(i), 0.f, 0.f));
        instances.push_back(group->AddInstance(c, l2w));
    }
    return instances;
}

} // namespace test
