#include "voPipeline/voShadowMaster.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voDrawable/voSpan.h"
#include "voGLight/voLightInfo.h"
#include "voIntersect/voVolumeIsect.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowSlave.h"
#include "voScene/voVisMgr.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>

namespace {

const crMatrix44 kIdentity;

// A cast waits in the dispatcher until the render message has gone round, and
// its caster may go meanwhile. The caster sends it under its own key, so the
// caster is followed only while that key still names it; a cast made without
// a sender carries its caster alone.
bool ICasterIsLive(const voShadowCastMsg* castMsg) {
    const voShadowCaster* caster = castMsg->Caster();
    const voKey& sender = castMsg->GetSender();
    if (!caster || !sender)
        return caster != nullptr;
    return voShadowCaster::ConvertNoRef(sender->ObjectIsLoaded()) == caster;
}

// v scaled to length 1 with the fast approximate inverse square root; a
// zero vector stays zero.
crVector3 IFastNormal(const crVector3& v) {
    const float len2 = v.MagnitudeSquared();
    if (len2 <= 0.f)
        return v;
    return v * crFastMath::InvSqrtAppr(len2);
}

// The light-space step of both masters' bounds: an axis-aligned caster box
// through the world-to-light matrix, as the box's own transform and the
// union that follows it leave its extent - the same products and sums in
// the same order (the corner, then each edge that is not flat, negative
// parts to the minimum) - without writing out the oriented box that the
// union drops at once. False for any other box or a flagged matrix, which
// take the general path. Named scalars and the edges written out, as the
// box's own transform has them.
bool ILightSpaceExtent(const crBounds3Ext& bnd, const crMatrix44& m, crPoint3& lo, crPoint3& hi) {
    if (bnd.GetType() != kBoundsNormal || !bnd.IsAxisAligned() || (m.fFlags & crMatrix44::kIsIdent))
        return false;
    const crPoint3& mins = bnd.GetMins();
    const crPoint3& maxs = bnd.GetMaxs();
    const crPoint3 corner = m * mins;
    float lx = corner.fX, ly = corner.fY, lz = corner.fZ;
    float hx = lx, hy = ly, hz = lz;
    auto add = [](float a, float& l, float& h) {
        if (a < 0.f)
            l += a;
        else
            h += a;
    };
    auto edge = [&](int i, float extent) {
        if (extent < 1e-5f)
            return; // a flat edge adds nothing
        add(m.fMap[0][i] * extent, lx, hx);
        add(m.fMap[1][i] * extent, ly, hy);
        add(m.fMap[2][i] * extent, lz, hz);
    };
    edge(0, maxs.fX - mins.fX);
    edge(1, maxs.fY - mins.fY);
    edge(2, maxs.fZ - mins.fZ);
    lo = crPoint3(lx, ly, lz);
    hi = crPoint3(hx, hy, hz);
    return true;
}

// What a union with the point p does to an axis-aligned extent.
void IGrowExtent(crPoint3& lo, crPoint3& hi, const crPoint3& p) {
    auto grow = [](float q, float& l, float& h) {
        if (q > h)
            h = q;
        else if (q < l)
            l = q;
    };
    grow(p.fX, lo.fX, hi.fX);
    grow(p.fY, lo.fY, hi.fY);
    grow(p.fZ, lo.fZ, hi.fZ);
}

// The light-space box as the general path leaves it in the slave's bounds
// (a copy of the caster box, aligned, its centre cache stale).
void ISetLightSpaceBox(crBounds3Ext& out, const crPoint3& lo, const crPoint3& hi,
                       const crPoint3& center) {
    out.fMins = lo;
    out.fMaxs = hi;
    out.fCenter = center;
    out.fExtFlags = crBounds3Ext::kAxisAligned;
    out.fBounds3Flags &= ~uint32_t(crBounds3::kCenterValid);
}

} // namespace

// ---- voShadowMaster -----------------------------------------------------------------------

voShadowMaster::voShadowMaster() = default;

voShadowMaster::~voShadowMaster() {
    IRegister(false);
}

float voShadowMaster::RemapPower(float power) {
    if (power < 0.2f)
        return -1.f;
    if (power < 0.3f)
        return 0.1f + (power - 0.2f) / 0.1f * 0.2f;
    return power;
}

void voShadowMaster::IRegister(bool on) {
    if (on == fRegistered || !GetKey())
        return;
    voDispatchBase* dispatch = crgResMgr::Dispatch();
    if (!dispatch)
        return;
    if (on) {
        dispatch->RegisterForExactType(voShadowCastMsg::Index(), GetKey());
        dispatch->RegisterForExactType(voRenderMsg::Index(), GetKey());
    } else {
        dispatch->UnRegisterForExactType(voShadowCastMsg::Index(), GetKey());
        dispatch->UnRegisterForExactType(voRenderMsg::Index(), GetKey());
    }
    fRegistered = on;
}

bool voShadowMaster::MsgReceive(voMessage* msg) {
    if (voRenderMsg::ConvertNoRef(msg)) {
        IBeginRender();
        return true;
    }
    if (voShadowCastMsg* cast = voShadowCastMsg::ConvertNoRef(msg)) {
        IOnCastMsg(cast);
        return true;
    }
    return voObjInterface::MsgReceive(msg);
}

void voShadowMaster::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadInterface(stream, mgr))
        return;
    crCheckedReader in(stream);
    if (!in.Float(&fAttenDist) || !in.Float(&fMaxDist) || !in.Float(&fMinDist) ||
        !in.LE32(&fMaxSize) || !in.LE32(&fMinSize) || !in.Float(&fPower)) {
        voStatusLog::RefuseRecord(ClassName(), "shadow settings cut short");
        return;
    }
    IRegister(true);
}

void voShadowMaster::Write(crStream* stream, crResMgr* mgr) {
    voObjInterface::Write(stream, mgr);
    stream->WriteLEFloat(fAttenDist);
    stream->WriteLEFloat(fMaxDist);
    stream->WriteLEFloat(fMinDist);
    stream->WriteLE32(fMaxSize);
    stream->WriteLE32(fMinSize);
    stream->WriteLEFloat(fPower);
}

const crMatrix44& voShadowMaster::ILightWorldToLight() const {
    return fLightInfo ? fLightInfo->GetWorldToLight() : kIdentity;
}

const crMatrix44& voShadowMaster::ILightToWorld() const {
    return fLightInfo ? fLightInfo->GetLightToWorld() : kIdentity;
}

void voShadowMaster::IBeginRender() {
    fSlavePool.fUsed = 0;
    fLightInfo = nullptr;
    if (voSceneObject* owner = GetOwner())
        fLightInfo =
            voLightInfo::ConvertNoRef(owner->GetVolatileGenericInterface(voLightInfo::Index()));
    if (fLightInfo)
        fLightInfo->ClearSlaveBits();
}

voShadowSlave* voShadowMaster::INextSlave(const voShadowCaster* caster) {
    return fSlavePool.Next(
        [this, caster] { return std::unique_ptr<voShadowSlave>(INewSlave(caster)); });
}

voShadowSlave* voShadowMaster::IRecycleSlave(voShadowSlave* slave) {
    fSlavePool.GiveBack(slave);
    return nullptr;
}

bool voShadowMaster::IOnCastMsg(voShadowCastMsg* castMsg) {
    if (!fLightInfo || !ICasterIsLive(castMsg) || !castMsg->Pipeline())
        return false;

    // The light must be seen from here.
    if (voVisMgr* vis = voGlobalVisMgr::Instance()) {
        if (!fLightInfo->GetVisSet().Overlap(vis->GetVisSet()))
            return false;
        if (fLightInfo->GetVisNot().Overlap(vis->GetVisNot()))
            return false;
    }

    // Quality gate: the master's load mask must hold the current quality's
    // bit, or this light casts nothing at this setting.
    const int quality = static_cast<int>(3.9f * fGlobalVisParm);
    if (!GetKey() || quality < 0 || quality > 7)
        return false;
    const voLoadMask& mask = GetKey()->GetUoid().GetLoadMask();
    const uint32_t bits = uint32_t(mask.GetQuality(0)) | uint32_t(mask.GetQuality(1));
    if (!(bits & (1u << quality)))
        return false;

    const voShadowCaster* caster = castMsg->Caster();
    if (caster->Spans().empty())
        return false;

    crBounds3Ext casterBounds;
    IComputeCasterBounds(caster, casterBounds);

    const float power = RemapPower(IComputePower(caster, casterBounds));
    if (power < 0.f)
        return false;

    voShadowSlave* slave = ICreateShadowSlave(castMsg, casterBounds, power);
    if (!slave)
        return false;

    slave->fIndex = uint32_t(-1);
    castMsg->Pipeline()->SubmitShadowSlave(slave);
    if (slave->fIndex == uint32_t(-1)) {
        IRecycleSlave(slave);
        return false;
    }

    fLightInfo->SetSlaveBit(slave->fIndex);
    slave->SetFlag(voShadowSlave::kObeysLightGroups,
                   fLightInfo->GetProperty(voLightInfo::kLPShadowLightGroup) &&
                       fLightInfo->GetProperty(voLightInfo::kLPHasIncludes));
    slave->SetFlag(voShadowSlave::kIncludesChars,
                   fLightInfo->GetProperty(voLightInfo::kLPIncludesChars));
    return true;
}

void voShadowMaster::IComputeCasterBounds(const voShadowCaster* caster,
                                          crBounds3Ext& bounds) const {
    bounds.MakeEmpty();
    for (const voShadowCaster::DrawSpan& ds : caster->Spans()) {
        if (ds.fSpan)
            bounds.Union(&ds.fSpan->fWorldBounds);
    }
}

float voShadowMaster::IComputePower(const voShadowCaster* caster,
                                    const crBounds3Ext& bounds) const {
    if (!fLightInfo)
        return 0.f;
    if (fLightInfo->GetProperty(voLightInfo::kDisable) ||
        (fLightInfo->GetVolFlags() & (voLightInfo::kVolEmpty | voLightInfo::kVolZero)))
        return 0.f;
    float strength = 0.f, scale = 0.f;
    fLightInfo->GetStrengthAndScale(bounds, strength, scale);
    return caster->MaxOpacity() * strength * fPower * caster->GetBoost();
}

voShadowSlave* voShadowMaster::ICreateShadowSlave(voShadowCastMsg* castMsg,
                                                  const crBounds3Ext& casterBounds, float power) {
    const voShadowCaster* caster = castMsg->Caster();
    voShadowSlave* slave = INextSlave(caster);
    slave->Init();
    slave->fCaster = const_cast<voShadowCaster*>(caster);
    slave->fPower = power;
    slave->fCasterWorldBounds = casterBounds;
    slave->fAttenDist = fAttenDist * caster->GetAttenScale();
    slave->fBlurScale = caster->GetBlurScale();
    slave->SetFlag(voShadowSlave::kSelfShadow, GetProperty(kSelfShadow) || caster->GetSelfShadow());

    IComputeWorldToLight(casterBounds, slave);
    IComputeBounds(casterBounds, slave);
    IComputeWidthAndHeight(castMsg, slave);
    IComputeProjections(castMsg, slave);
    IComputeLUT(castMsg, slave);
    IComputeISect(casterBounds, slave);
    return ILastChanceToBail(castMsg, slave);
}

void voShadowMaster::IComputeWidthAndHeight(voShadowCastMsg* castMsg, voShadowSlave* slave) const {
    uint32_t size = fMaxSize;
    if (fGlobalVisParm <= 0.5f)
        size /= 2;
    if (castMsg->Caster()->GetLimitRes())
        size /= 2;

    voPipeline* pipe = castMsg->Pipeline();
    const crVector3 dir = pipe->GetViewDirWorld();
    crPoint2 depth;
    slave->fWorldBounds.TestPlane(dir, depth);
    float d = depth.fX - dir.InnerProduct(crVector3(pipe->GetViewPositionWorld()));
    if (!(d > 0.f))
        d = 0.f;
    slave->fPriority = d;

    // One halving per 50 units away.
    const float halvings = std::floor(d / 50.f);
    size = halvings >= 32.f ? 0 : size >> static_cast<uint32_t>(halvings);
    size = std::max<uint32_t>(std::min(size, fGlobalMaxSize), 32);
    slave->fWidth = slave->fHeight = size;
}

void voShadowMaster::IComputeLUT(voShadowCastMsg*, voShadowSlave* slave) const {
    // Only the depth of the caster box in light space is needed. For the
    // usual axis-aligned box that is the matrix's third row over the box's
    // corners, taken per axis; any other box goes through the full transform.
    const crBounds3Ext& box = slave->fCasterWorldBounds;
    const crMatrix44& toLight = slave->fWorldToLight;
    float c, m;
    if (box.GetType() == kBoundsNormal && box.IsAxisAligned() &&
        !(toLight.fFlags & crMatrix44::kIsIdent)) {
        const crPoint3& lo = box.GetMins();
        const crPoint3& hi = box.GetMaxs();
        const float row[3] = {toLight.fMap[2][0], toLight.fMap[2][1], toLight.fMap[2][2]};
        const float los[3] = {lo.fX, lo.fY, lo.fZ};
        const float his[3] = {hi.fX, hi.fY, hi.fZ};
        float zMin = toLight.fMap[2][3], zMax = toLight.fMap[2][3];
        for (int j = 0; j < 3; ++j) {
            const float a = row[j] * los[j], b = row[j] * his[j];
            zMin += std::min(a, b);
            zMax += std::max(a, b);
        }
        c = (zMin + zMax) * 0.5f;
        m = zMin;
    } else {
        crBounds3Ext lightBounds = box;
        lightBounds.Transform(&toLight);
        c = lightBounds.GetCenter().fZ;
        m = lightBounds.GetMins().fZ;
    }
    float delta = c + slave->fAttenDist - m;
    if (delta <= 0.f)
        delta = 1.f; // a flat caster without fade: any ramp will do
    // The ramp only reads light-space depth: its one non-zero row is
    // (0, 0, 1/delta, -m/delta), so its product with the world-to-light
    // matrix is that row's two terms of the matrix's last two rows, and the
    // other rows stay zero. Written out rather than as two full products.
    const float a = 1.f / delta;
    const float b = -m / delta;
    const float castB = b + 1.f / 128.f;
    const crMatrix44& w = slave->fWorldToLight;
    auto ramp = [](crMatrix44& out) -> float* {
        for (auto& row : out.fMap)
            std::fill(std::begin(row), std::end(row), 0.f);
        out.NotIdentity();
        return out.fMap[0];
    };
    float* rcv = ramp(slave->fRcvLUT);
    float* cast = ramp(slave->fCastLUT);
    if (slave->CastInCameraSpace()) {
        for (int j = 0; j < 4; ++j) {
            rcv[j] = a * w.fMap[2][j] + b * w.fMap[3][j];
            cast[j] = a * w.fMap[2][j] + castB * w.fMap[3][j];
        }
    } else {
        for (int j = 0; j < 4; ++j)
            rcv[j] = a * w.fMap[2][j] + b * w.fMap[3][j];
        cast[2] = a;
        cast[3] = castB;
    }
}

voShadowSlave* voShadowMaster::ILastChanceToBail(voShadowCastMsg* castMsg, voShadowSlave* slave) {
    voPipeline* pipe = castMsg->Pipeline();
    if (!pipe->TestVisibleWorld(slave->fWorldBounds))
        return IRecycleSlave(slave);

    float far = fGlobalMaxDist;
    if (fMaxDist > 0.f) {
        far = fMaxDist;
        if (fGlobalMaxDist > 0.f && fGlobalMaxDist < far)
            far = fGlobalMaxDist;
    }
    far *= 0.6f + 0.4f * fGlobalVisParm;
    if (far <= 0.f)
        return slave;
    const float near = far * (0.9f - 0.15f * fGlobalVisParm);

    const crPoint3 view = pipe->GetViewPositionWorld();
    const crVector3 dir = IFastNormal(crVector3(slave->fWorldBounds.GetCenter() - view));
    crPoint2 depth;
    slave->fWorldBounds.TestPlane(dir, depth);
    const float d = depth.fX - dir.InnerProduct(crVector3(view)) - near;
    if (d < 0.f)
        return slave;
    const float fade = 1.f - d / (far - near);
    if (fade <= 0.f)
        return IRecycleSlave(slave);
    slave->fPower *= fade;
    return slave;
}

// ---- voDirectShadowMaster -----------------------------------------------------------------

voDirectShadowMaster::voDirectShadowMaster() = default;
voDirectShadowMaster::~voDirectShadowMaster() = default;

voShadowSlave* voDirectShadowMaster::INewSlave(const voShadowCaster* caster) {
    if (caster && caster->GetPerspective())
        return new voPerspDirSlave;
    return new voDirectShadowSlave;
}

voShadowSlave* voDirectShadowMaster::INextSlave(const voShadowCaster* caster) {
    if (caster && caster->GetPerspective())
        return fPerspSlavePool.Next(
            [this, caster] { return std::unique_ptr<voShadowSlave>(INewSlave(caster)); });
    return voShadowMaster::INextSlave(caster);
}

voShadowSlave* voDirectShadowMaster::IRecycleSlave(voShadowSlave* slave) {
    if (!fPerspSlavePool.GiveBack(slave))
        fSlavePool.GiveBack(slave);
    return nullptr;
}

void voDirectShadowMaster::IBeginRender() {
    voShadowMaster::IBeginRender();
    fIsectPool.fUsed = 0;
    fPerspSlavePool.fUsed = 0;
}

void voDirectShadowMaster::IComputeWorldToLight(const crBounds3Ext& bnd,
                                                voShadowSlave* slave) const {
    // Light space looks down -z: flipping z negates the third row of the
    // light's world-to-light matrix and the third column of its inverse.
    crMatrix44 worldToLight = ILightWorldToLight();
    crMatrix44 lightToWorld = ILightToWorld();
    for (int j = 0; j < 4; ++j) {
        worldToLight.fMap[2][j] = -worldToLight.fMap[2][j];
        lightToWorld.fMap[j][2] = -lightToWorld.fMap[j][2];
    }
    worldToLight.NotIdentity();
    lightToWorld.NotIdentity();

    // The centre of the box in light space, taken back to world space. A
    // box is symmetric about its centre, so for an axis-aligned box that is
    // its own centre mapped there and back, with no whole-box transform.
    crPoint3 worldCenter;
    if (bnd.GetType() == kBoundsNormal && bnd.IsAxisAligned()) {
        worldCenter = lightToWorld * (worldToLight * bnd.GetCenter());
    } else {
        crBounds3Ext lightBnd = bnd;
        lightBnd.Transform(&worldToLight);
        worldCenter = lightToWorld * lightBnd.GetCenter();
    }
    lightToWorld.SetTranslate(crVector3(worldCenter));

    // Keep the rotation; the box centre becomes the light-space origin.
    worldToLight.SetTranslate(crVector3(0.f, 0.f, 0.f));
    const crVector3 rotated = worldToLight * crVector3(worldCenter);
    worldToLight.SetTranslate(crVector3(-rotated.fX, -rotated.fY, -rotated.fZ));

    slave->fWorldToLight = worldToLight;
    slave->fLightToWorld = lightToWorld;
}

void voDirectShadowMaster::IComputeProjections(voShadowCastMsg*, voShadowSlave* slave) const {
    slave->fView.SetOrthogonal(true);
}

// The box is worked on in the slave's own bounds rather than in a copy
// that is then copied over them.
void voDirectShadowMaster::IComputeBounds(const crBounds3Ext& bnd, voShadowSlave* slave) const {
    crBounds3Ext& lightBnd = slave->fWorldBounds;
    lightBnd = bnd;
    crPoint3 lo, hi;
    if (ILightSpaceExtent(bnd, slave->fWorldToLight, lo, hi)) {
        const crPoint3 c((lo.fX + hi.fX) * 0.5f, (lo.fY + hi.fY) * 0.5f, (lo.fZ + hi.fZ) * 0.5f);
        IGrowExtent(lo, hi, crPoint3(c.fX, c.fY, c.fZ + slave->fAttenDist));
        ISetLightSpaceBox(lightBnd, lo, hi, c);
        lightBnd.Transform(&slave->fLightToWorld);
        return;
    }
    lightBnd.Transform(&slave->fWorldToLight);
    const crPoint3 c = lightBnd.GetCenter();
    const crPoint3 fadeEnd(c.fX, c.fY, c.fZ + slave->fAttenDist);
    lightBnd.Union(&fadeEnd);
    lightBnd.Transform(&slave->fLightToWorld);
}

void voDirectShadowMaster::IComputeISect(const crBounds3Ext&, voShadowSlave* slave) {
    voBoundsIsect* isect = fIsectPool.Next([] { return std::make_unique<voBoundsIsect>(); });
    isect->SetBounds(slave->fWorldBounds);
    slave->fIsect = isect;
}

// ---- voPointShadowMaster ------------------------------------------------------------------

voPointShadowMaster::voPointShadowMaster() = default;
voPointShadowMaster::~voPointShadowMaster() = default;

voShadowSlave* voPointShadowMaster::INewSlave(const voShadowCaster*) {
    return new voPointShadowSlave;
}

void voPointShadowMaster::IBeginRender() {
    voShadowMaster::IBeginRender();
    fIsectPool.fUsed = 0;
}

void voPointShadowMaster::IComputeWorldToLight(const crBounds3Ext& bnd,
                                               voShadowSlave* slave) const {
    crPoint3 p(ILightToWorld().GetTranslate());
    const crPoint3 c = bnd.GetCenter();
    const crVector3 u = IFastNormal(crVector3(p - c));

    // Keep the light at least 3 units off the caster's near side.
    crPoint2 depth;
    bnd.TestPlane(u, depth);
    const float gap = u.InnerProduct(crVector3(p)) - depth.fY;
    if (gap < 3.f)
        p = p + u * (3.f - gap);

    crVector3 up(0.f, 0.f, 1.f);
    const crVector3 toCaster(c - p);
    if (toCaster.fX * toCaster.fX + toCaster.fY * toCaster.fY < 0.5f)
        up = crVector3(0.f, 1.f, 0.f);

    crMatrix44 worldToLight;
    worldToLight.MakeCamera(p, c, up);
    // Rigid inverse: transposed rotation, minus the transposed rotation
    // times the translation.
    crMatrix44 lightToWorld;
    lightToWorld.NotIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            lightToWorld.fMap[i][j] = worldToLight.fMap[j][i];
    const crVector3 t = worldToLight.GetTranslate();
    const crVector3 back = lightToWorld * t;
    lightToWorld.SetTranslate(crVector3(-back.fX, -back.fY, -back.fZ));

    slave->fWorldToLight = worldToLight;
    slave->fLightToWorld = lightToWorld;
}

void voPointShadowMaster::IComputeProjections(voShadowCastMsg*, voShadowSlave* slave) const {
    slave->fView.SetOrthogonal(false);
}

void voPointShadowMaster::IComputeBounds(const crBounds3Ext& bnd, voShadowSlave* slave) const {
    crBounds3Ext& lightBnd = slave->fWorldBounds;
    lightBnd = bnd;
    crPoint3 lo, hi;
    if (ILightSpaceExtent(bnd, slave->fWorldToLight, lo, hi)) {
        const crPoint3 c((lo.fX + hi.fX) * 0.5f, (lo.fY + hi.fY) * 0.5f, (lo.fZ + hi.fZ) * 0.5f);
        const float z = c.fZ + slave->fAttenDist;
        const crPoint3 nearPt(lo.fX, lo.fY, z), farPt(hi.fX, hi.fY, z);
        IGrowExtent(lo, hi, nearPt);
        IGrowExtent(lo, hi, farPt);
        ISetLightSpaceBox(lightBnd, lo, hi, c);
        lightBnd.Transform(&slave->fLightToWorld);
        return;
    }
    lightBnd.Transform(&slave->fWorldToLight);
    const crPoint3 mins = lightBnd.GetMins(), maxs = lightBnd.GetMaxs();
    const float z = lightBnd.GetCenter().fZ + slave->fAttenDist;
    const crPoint3 nearPt(mins.fX, mins.fY, z), farPt(maxs.fX, maxs.fY, z);
    lightBnd.Union(&nearPt);
    lightBnd.Union(&farPt);
    lightBnd.Transform(&slave->fLightToWorld);
}

void voPointShadowMaster::IComputeISect(const crBounds3Ext&, voShadowSlave* slave) {
    voBoundsIsect* isect = fIsectPool.Next([] { return std::make_unique<voBoundsIsect>(); });
    isect->SetBounds(slave->fWorldBounds);
    slave->fIsect = isect;
}
