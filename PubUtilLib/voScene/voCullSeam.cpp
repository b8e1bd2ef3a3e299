/*
 * Gives the answers of a scene without occluders: both lookups return null, ranking returns false
 * and leaves polys as it was, and evaluating the visibility manager changes nothing.
 */
#include "voScene/voCullSeam.h"

voOccluder* voOccluderOf(crKeyedObject* obj) {
    (void)obj;
    return nullptr;
}

crKeyedObject* voOccluderKeyed(voOccluder* occ) {
    (void)occ;
    return nullptr;
}

bool voOccluderUsable(const voOccluder* occ, const voVisMgr* visMgr) {
    (void)visMgr;
    // No visibility set is consulted, so any non-null occluder passes.
    return occ != nullptr;
}

bool voRankOccluders(const std::vector<voOccluder*>& occluders, voPipeline* pipe,
                     uint32_t maxOccluders, std::vector<const voCullPoly*>& polys) {
    (void)occluders;
    (void)pipe;
    (void)maxOccluders;
    (void)polys;
    return false;
}

void voSortCullPolys(const std::vector<const voCullPoly*>& polys, const crPoint3& viewPos,
                     uint32_t maxPolys, std::vector<const voCullPoly*>& sorted) {
    (void)polys;
    (void)viewPos;
    (void)maxPolys;
    // Emptied rather than left alone, so a vector reused between calls cannot keep polygons from
    // an earlier one.
    sorted.clear();
}

void voEvalVisMgr(voVisMgr* visMgr, const crPoint3& viewPos) {
    (void)visMgr;
    (void)viewPos;
}
