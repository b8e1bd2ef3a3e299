/*
 * Derives an occluder's bounds and priority from its polygons, draws them as a debug mesh, keeps
 * its node and region links, and reads and writes its record. Shared steps reach the polygons
 * through IGetLocalPolyList, so the same code fills fPolys in a static occluder and fOrigPolys in
 * a mobile one. Reading sets the scene node at once, while regions arrive later as reference
 * messages that MsgReceive turns into visibility bits. The mobile class then remakes fPolys from
 * the local polygons and its matrices, so those must be in place before SetTransform runs.
 */
#include "voScene/voOccluder.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voScene/voOccluderProxy.h"
#include "voScene/voVisMgr.h"
#include "voScene/voVisRegion.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <algorithm>
#include <limits>

namespace {

// The smallest stored polygon: flags, normal, distance, centre, radius and
// vertex count, without vertices.
constexpr uint32_t kPolyMinBytes = 4 + 12 + 4 + 12 + 4 + 4;
// Three 4-byte floats, as ReadPoint takes them.
constexpr uint32_t kVertBytes = 12;
// A key reference takes at least its presence byte.
constexpr uint32_t kKeyMinBytes = 1;

// A function-local static, so the references that the matrix getters hand out stay valid after the
// call.
const crMatrix44& Identity() {
    static const crMatrix44 identity;
    return identity;
}

void ReadPoint(crStream* s, crScalarTriple& p) {
    p.fX = s->ReadLEFloat();
    p.fY = s->ReadLEFloat();
    p.fZ = s->ReadLEFloat();
}

void WritePoint(crStream* s, const crScalarTriple& p) {
    s->WriteLEFloat(p.fX);
    s->WriteLEFloat(p.fY);
    s->WriteLEFloat(p.fZ);
}

} // namespace

voOccluder::voOccluder() : fProxyGen(std::make_unique<voOccluderProxy>()) {
    fVisSet.SetBit(voVisMgr::kNormal);
    fProxyGen->Init(this);
}

// Defaulted here and not in the header, because unique_ptr needs the complete voOccluderProxy to
// delete it and the header merely declares that class.
voOccluder::~voOccluder() = default;

const crMatrix44& voOccluder::GetLocalToWorld() const {
    return Identity();
}

const crMatrix44& voOccluder::GetWorldToLocal() const {
    return Identity();
}

// Leaves bounds and priority as they were; ComputeFromPolys brings them in line with the new list.
void voOccluder::SetPolyList(const std::vector<voCullPoly>& list) {
    fPolys = list;
}

void voOccluder::ComputeFromPolys() {
    IComputeBounds();
    IComputeSurfaceArea();
}

void voOccluder::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    (void)l2w;
    (void)w2l;
}

float voOccluder::IComputeSurfaceArea() {
    float area = 0.f;
    for (const voCullPoly& poly : IGetLocalPolyList()) {
        const std::vector<crPoint3>& v = poly.fVerts;
        for (size_t k = 2; k < v.size(); ++k)
            area += ((v[k - 1] - v[k - 2]) % (v[k] - v[k - 2])).Magnitude();
    }
    // The cross products give twice each triangle's area, hence the half. A unit square has the
    // triples 0-1-2 and 1-2-3, each with a cross product of length 1, so the priority is 2 * 0.5 =
    // 1. Polygons with fewer than three vertices add nothing.
    fPriority = area * 0.5f;
    return fPriority;
}

void voOccluder::IComputeBounds() {
    // Starting from empty drops the old box; without any vertices the bounds stay empty.
    fWorldBounds.MakeEmpty();
    for (const voCullPoly& poly : IGetLocalPolyList()) {
        for (const crPoint3& v : poly.fVerts)
            fWorldBounds.Union(&v);
    }
}

// ---- Debug proxy --------------------------------------------------------------------------

voDrawableSpans* voOccluder::CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                         voDrawableSpans* addTo) {
    // The back of a one-sided polygon must not show: only two-sided polygons
    // are drawn from behind, by triangles of their own.
    if (voLayerInterface* top = mat ? mat->GetLayer(0) : nullptr) {
        // This changes the caller's material itself, in the bottom layer of its first stack; a
        // null material or one without layers is passed over.
        if (voLayer* bottom = voLayer::ConvertNoRef(top->BottomOfStack()))
            bottom->SetMiscFlags(bottom->GetMiscFlags() & ~uint32_t(crGMatState::kMiscTwoSided));
    }

    std::vector<crPoint3> pos;
    std::vector<crVector3> norm;
    std::vector<crColorRGBA> color;
    std::vector<uint16_t> tris;
    for (const voCullPoly& poly : IGetLocalPolyList()) {
        const size_t count = poly.fVerts.size();
        // Indices are 16 bits wide: a polygon whose vertices they could not
        // name is left out.
        if (pos.size() + count > 0x10000)
            break;
        const crColorRGBA c = poly.IsHole() ? crColorRGBA(0, 0, 0, 1) : crColorRGBA(1, 1, 1, 1);
        // Cannot wrap for a polygon that yields triangles: the check above keeps its last index at
        // 65535 or less.
        const auto base = static_cast<uint16_t>(pos.size());
        for (const crPoint3& v : poly.fVerts) {
            pos.push_back(v);
            norm.push_back(poly.fNorm);
            color.push_back(c);
        }
        const size_t first = tris.size();
        // A fan around the first vertex: a quad with base 4 gives 4,5,6 and 4,6,7. Fewer than
        // three vertices give no triangle.
        for (size_t j = 2; j < count; ++j) {
            tris.push_back(base);
            tris.push_back(static_cast<uint16_t>(base + j - 1));
            tris.push_back(static_cast<uint16_t>(base + j));
        }
        // The same triangles backwards face the other way.
        if (poly.IsTwoSided()) {
            // The start is fixed before anything is appended, so the loop reads just this
            // polygon's front triangles. The quad's 4,5,6,4,6,7 is followed by 7,6,4,6,5,4.
            for (size_t k = tris.size(); k > first; --k)
                tris.push_back(tris[k - 1]);
        }
    }
    if (tris.empty())
        return addTo;

    return voDrawableGenerator::GenerateDrawable(
        static_cast<uint32_t>(pos.size()), pos.data(), norm.data(), nullptr, 0, color.data(), true,
        nullptr, static_cast<uint32_t>(tris.size()), tris.data(), mat, GetLocalToWorld(), true,
        &idx, addTo);
}

// ---- Scene node and regions -----------------------------------------------------------------

void voOccluder::ISetSceneNode(const voKey& node) {
    // Setting the same node again must not send a second reference or release the one in place.
    if (node == fSceneNode)
        return;
    // The new node is joined before the old one is released. Without a key of its own the occluder
    // can neither be referenced nor released, so just the node's key is stored.
    if (node && GetKey()) {
        auto* msg = new voNodeRefMsg(node, voRefMsg::kOnCreate, -1, voNodeRefMsg::kOccluder);
        crgResMgr::SendRef(GetKey(), msg, voRefFlags::kPassiveRef);
    }
    const voKey oldNode = fSceneNode;
    fSceneNode = node;
    if (oldNode && GetKey())
        oldNode->Release(GetKey());
}

// Null and repeated regions are ignored, which keeps each region in the list once. An "is not"
// region goes to fVisNot and leaves the normal bit alone; another region may clear that bit, after
// which the occluder is matched through its regions' bits instead of the normal set.
void voOccluder::IAddVisRegion(voVisRegion* region) {
    if (!region || std::find(fVisRegions.begin(), fVisRegions.end(), region) != fVisRegions.end())
        return;
    fVisRegions.push_back(region);
    const auto idx = static_cast<uint32_t>(region->GetIndex());
    if (region->IsNot()) {
        fVisNot.SetBit(idx);
    } else {
        fVisSet.SetBit(idx);
        if (region->ReplaceNormal())
            fVisSet.ClearBit(voVisMgr::kNormal);
    }
}

void voOccluder::IRemoveVisRegion(voVisRegion* region) {
    auto it = std::find(fVisRegions.begin(), fVisRegions.end(), region);
    if (!region || it == fVisRegions.end())
        return;
    fVisRegions.erase(it);
    // The normal bit stays off: the occluder joined a region once.
    (region->IsNot() ? fVisNot : fVisSet).ClearBit(static_cast<uint32_t>(region->GetIndex()));
}

bool voOccluder::MsgReceive(voMessage* msg) {
    const voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    // Node reference messages have type numbers of their own, so they go to the base class even
    // when the number equals kRefVisRegion. Any context other than create, request or replace
    // counts as a removal. A reference that is not a region converts to null, which both helpers
    // ignore.
    if (ref && !voNodeRefMsg::ConvertNoRef(msg) && ref->GetType() == kRefVisRegion) {
        voVisRegion* region = voVisRegion::ConvertNoRef(ref->GetRef());
        if (ref->GetContext() & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace))
            IAddVisRegion(region);
        else
            IRemoveVisRegion(region);
        return true;
    }
    return voObjInterface::MsgReceive(msg);
}

// ---- Record ---------------------------------------------------------------------------------

bool voOccluder::IReadOccluder(crStream* s, crResMgr* mgr) {
    // For a mobile occluder this is fOrigPolys, so the stored polygons land in the local list.
    std::vector<voCullPoly>& polys = IGetLocalPolyList();
    try {
        if (!IReadInterface(s, mgr))
            return false;
        fWorldBounds.Read(s);
        fPriority = s->ReadLEFloat();

        // Each count is checked against the bytes left before storage is sized by it, so a damaged
        // count cannot ask for a huge allocation. At 40 bytes for the smallest polygon, a count of
        // 3 needs at least 120 bytes.
        const crCheckedReader in(s);
        const uint16_t count = s->ReadLE16();
        if (!in.Fits(count, kPolyMinBytes)) {
            voStatusLog::RefuseRecord(
                ClassName(), ST::format("{} polygons exceed the {} bytes left", count, in.Left()));
            polys.clear();
            return false;
        }
        polys.resize(count);
        for (voCullPoly& poly : polys) {
            // Counted above, but an earlier polygon's vertices may have
            // taken the bytes this one needs.
            if (!in.Fits(1, kPolyMinBytes)) {
                voStatusLog::RefuseRecord(ClassName(), "the record ends inside a polygon");
                polys.clear();
                return false;
            }
            poly.fFlags = s->ReadLE32();
            ReadPoint(s, poly.fNorm);
            poly.fDist = s->ReadLEFloat();
            ReadPoint(s, poly.fCenter);
            poly.fRadius = s->ReadLEFloat();
            const uint32_t verts = s->ReadLE32();
            // The count is 32 bits wide and comes straight from the record. With 30 bytes left, 2
            // vertices (24 bytes) pass and 3 (36 bytes) are refused.
            if (!in.Fits(verts, kVertBytes)) {
                voStatusLog::RefuseRecord(
                    ClassName(),
                    ST::format("{} polygon vertices exceed the {} bytes left", verts, in.Left()));
                polys.clear();
                return false;
            }
            poly.fVerts.resize(verts);
            for (crPoint3& v : poly.fVerts)
                ReadPoint(s, v);
            // Not part of the record; cleared because resize keeps the entries of an earlier list,
            // with whatever they held.
            poly.fClipped.Clear();
        }

        const voKey node = mgr->ReadKey(s);
        ISetSceneNode(node);

        const uint16_t regions = s->ReadLE16();
        if (!in.Fits(regions, kKeyMinBytes)) {
            voStatusLog::RefuseRecord(
                ClassName(), ST::format("{} regions exceed the {} bytes left", regions, in.Left()));
            return false;
        }
        for (uint16_t i = 0; i < regions; ++i) {
            // The create context makes MsgReceive add the region when the reference is delivered,
            // so fVisRegions and the bit sets are not filled here directly.
            auto* msg = new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefVisRegion);
            mgr->ReadKeyNotifyMe(s, msg, voRefFlags::kActiveRef); // takes the message
        }
    } catch (...) {
        // A stream that ends inside a value throws.
        voStatusLog::RefuseRecord(ClassName(), "the record ends early");
        polys.clear();
        return false;
    }
    return true;
}

// The fields must keep the order and widths that IReadOccluder expects, since nothing in the
// record names them.
void voOccluder::IWriteOccluder(crStream* s, crResMgr* mgr) {
    voObjInterface::Write(s, mgr);
    fWorldBounds.Write(s);
    s->WriteLEFloat(fPriority);

    // The count is 16 bits wide: polygons past it are not stored.
    const std::vector<voCullPoly>& polys = IGetLocalPolyList();
    // Clamped before the cast: 70000 polygons store 65535, where a bare cast would wrap to 4464
    // and the loop would write just those.
    const auto count =
        static_cast<uint16_t>(std::min<size_t>(polys.size(), std::numeric_limits<uint16_t>::max()));
    s->WriteLE16(count);
    for (size_t i = 0; i < count; ++i) {
        const voCullPoly& poly = polys[i];
        s->WriteLE32(poly.fFlags);
        WritePoint(s, poly.fNorm);
        s->WriteLEFloat(poly.fDist);
        WritePoint(s, poly.fCenter);
        s->WriteLEFloat(poly.fRadius);
        s->WriteLE32(static_cast<uint32_t>(poly.fVerts.size()));
        for (const crPoint3& v : poly.fVerts)
            WritePoint(s, v);
    }

    mgr->WriteKey(s, fSceneNode);
    const auto regions = static_cast<uint16_t>(
        std::min<size_t>(fVisRegions.size(), std::numeric_limits<uint16_t>::max()));
    s->WriteLE16(regions);
    for (size_t i = 0; i < regions; ++i)
        mgr->WriteKey(s, fVisRegions[i]);
}

// The result can be dropped because nothing follows the shared part here; the mobile Read needs it
// to know whether its matrices come next.
void voOccluder::Read(crStream* s, crResMgr* mgr) {
    IReadOccluder(s, mgr);
}

void voOccluder::Write(crStream* s, crResMgr* mgr) {
    IWriteOccluder(s, mgr);
}

// ---- voMobileOccluder ---------------------------------------------------------------------

void voMobileOccluder::SetPolyList(const std::vector<voCullPoly>& list) {
    fPolys = list;
    // Until the next SetTransform or ComputeFromPolys the world polygons equal the local ones,
    // whatever the matrix.
    fOrigPolys = list;
}

void voMobileOccluder::ComputeFromPolys() {
    // Remakes the world polygons with the matrices already held. The priority comes from the local
    // polygons, so a scale in the matrix does not change it.
    SetTransform(fLocalToWorld, fWorldToLocal);
    IComputeBounds();
    IComputeSurfaceArea();
}

void voMobileOccluder::IComputeBounds() {
    // The base leaves the box of the local vertices in fWorldBounds, so it must be copied to
    // fLocalBounds before the transform. An empty box is not transformed.
    voOccluder::IComputeBounds();
    fLocalBounds = fWorldBounds;
    if (fWorldBounds.GetType() == kBoundsNormal)
        fWorldBounds.Transform(&fLocalToWorld);
}

// Works from fOrigPolys each time, so rounding does not build up over repeated moves.
void voMobileOccluder::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    fLocalToWorld = l2w;
    fWorldToLocal = w2l;
    fPolys.resize(fOrigPolys.size());
    crMatrix44 w2lT;
    // Normals need the transposed inverse to stay at right angles to their polygon. Doubling x
    // turns normal (1,1,0) into (0.5,1,0) and the edge (1,-1,0) into (2,-1,0); their product is
    // still 0.
    w2l.GetTranspose(&w2lT);
    const bool identity = fLocalToWorld.IsIdentity();
    for (size_t i = 0; i < fOrigPolys.size(); ++i) {
        const voCullPoly& local = fOrigPolys[i];
        voCullPoly& world = fPolys[i];
        world.fFlags = local.fFlags;
        if (identity) {
            world.fVerts = local.fVerts;
            world.fCenter = local.fCenter;
        } else {
            world.fVerts.resize(local.fVerts.size());
            for (size_t k = 0; k < local.fVerts.size(); ++k)
                world.fVerts[k] = l2w * local.fVerts[k];
            world.fCenter = l2w * local.fCenter;
        }
        world.fNorm = w2lT * local.fNorm;
        // Puts the plane through the first world vertex: normal (0,0,1) and a vertex at z = 5 give
        // -5, so a viewer at z = 8 gets 3, the front side. Without vertices the local distance is
        // kept.
        world.fDist =
            world.fVerts.empty() ? local.fDist : -world.fNorm.InnerProduct(world.fVerts[0]);
        // The cull tree's quick test reads the radius with the centre: the
        // world polygon keeps the local one's, so it is seen where it is.
        world.fRadius = local.fRadius;
    }
    // A shown proxy follows the occluder.
    if (fProxyGen)
        fProxyGen->SetTransform(l2w, w2l);
}

void voMobileOccluder::Read(crStream* s, crResMgr* mgr) {
    if (!IReadOccluder(s, mgr))
        return;
    // The matrices follow the shared part directly. If they are cut short, both lists are emptied,
    // so no polygon stays without its placement.
    try {
        fLocalToWorld.Read(s);
        fWorldToLocal.Read(s);
        fLocalBounds.Read(s);
    } catch (...) {
        voStatusLog::RefuseRecord(ClassName(), "the record ends early");
        fOrigPolys.clear();
        fPolys.clear();
        return;
    }
    fPolys.resize(fOrigPolys.size());
    // The world polygons are not stored, so they are made here from the local ones and the
    // matrices just read.
    SetTransform(fLocalToWorld, fWorldToLocal);
}

void voMobileOccluder::Write(crStream* s, crResMgr* mgr) {
    // Stores the local polygons, since IGetLocalPolyList gives fOrigPolys here.
    IWriteOccluder(s, mgr);
    fLocalToWorld.Write(s);
    fWorldToLocal.Write(s);
    fLocalBounds.Write(s);
}
