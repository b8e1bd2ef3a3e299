// Where the scene layer meets the culling parts that are still on their way
// (occluders and the evaluation of the visibility manager at the viewer).
// Until they arrive no object answers as an occluder, so the pools stay
// empty and the traversal ranks nothing, and the visibility manager keeps
// the sets it has. These calls are the only places that change then.
#pragma once

#include <cstdint>
#include <vector>

class crKeyedObject;
class voCullPoly;
class voOccluder;
class voPipeline;
class voVisMgr;
struct crPoint3;

// The object's occluder interface, or null.
voOccluder* voOccluderOf(crKeyedObject* obj);
// The keyed object behind an occluder, or null.
crKeyedObject* voOccluderKeyed(voOccluder* occ);
// Whether a visibility manager's current sets let the occluder take part.
bool voOccluderUsable(const voOccluder* occ, const voVisMgr* visMgr);
// Ranks the visible occluders of the list (at most maxOccluders of them)
// and appends their world polygons to polys; false when none is visible.
bool voRankOccluders(const std::vector<voOccluder*>& occluders, voPipeline* pipe,
                     uint32_t maxOccluders, std::vector<const voCullPoly*>& polys);
// Keeps the polygons that face the viewer as their kind wants, nearest
// first, at most maxPolys of them.
void voSortCullPolys(const std::vector<const voCullPoly*>& polys, const crPoint3& viewPos,
                     uint32_t maxPolys, std::vector<const voCullPoly*>& sorted);
// Evaluates the manager's sets at the viewer's position.
void voEvalVisMgr(voVisMgr* visMgr, const crPoint3& viewPos);
