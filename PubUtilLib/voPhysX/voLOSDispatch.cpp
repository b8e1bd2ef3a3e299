#include "voPhysX/voLOSDispatch.h"

#include "crResMgr.h"
#include "vnModifier/voLogicModBase.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXPhysicalControllerCore.h"
#include "voPhysX/voPXRigidActor.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voSimulationMgr.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <algorithm>
#include <cmath>

// The query filter of a ray: which bodies the ray may hit at all, and
// whether a hit blocks the ray or only touches it.
class voPXRaycastQueryFilter {
public:
    voPXRaycastQueryFilter(voLOSDispatch* dispatch, uint32_t cullDB)
        : fDispatch(dispatch), fCullDB(cullDB) {}

    // Disabled physicals, avatars with collision off and disabled clickable
    // objects neither hit nor block; everything else touches.
    bool preFilter(const voPXRigidActor* actor) const {
        const voPXActorData* data = actor->GetUserData();
        if (!data)
            return false;
        if (data->fPhysical && data->fPhysical->GetProperty(voSimulationInterface::kDisable))
            return false;
        if (data->fController && !data->fController->IsEnabled())
            return false;
        const voSceneObject* so = voSceneObject::FromLoadedKey(data->fKey);
        if (!so)
            return true;
        for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
            const voLogicModBase* logic = voLogicModBase::ConvertNoRef(so->GetModifier(i));
            if (logic && logic->Disabled())
                return false;
        }
        return true;
    }

    // With cull bits every hit blocks (the query's word 2 holds them), so
    // only the nearest is seen; without, every hit touches.
    bool postFilter(uint32_t queryWord2) const { return fCullDB != 0 && (queryWord2 & fCullDB); }

    voLOSDispatch* fDispatch;
    uint32_t fCullDB;
};

// Collects every body along a ray whose word 2 shares a bit with the query.
// Bullet reports them in no particular order: they are sorted, then handed
// to processTouches (the touching hits nearer than the nearest blocking one)
// and finalizeQuery (that blocking hit), which fill the result.
class voPXRaycastCallback : public btCollisionWorld::RayResultCallback {
public:
    struct Hit {
        const voPXRigidActor* fActor;
        btScalar fFraction;
        btVector3 fNormal;
    };

    voPXRaycastCallback(const voPXRaycastQueryFilter& filter, uint32_t queryWord2,
                        const btVector3& from, const btVector3& to,
                        voLOSDispatch::RaycastResult& result)
        : fFilter(filter), fQueryWord2(queryWord2), fFrom(from), fTo(to),
          fLength((to - from).length()), fResult(result) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const voPXRigidActor* actor = voPXRigidActor::FromCollisionObject(object);
        return actor && (actor->GetFilterData().fWord2 & fQueryWord2) && fFilter.preFilter(actor);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
        btVector3 normal = result.m_hitNormalLocal;
        if (!normalInWorldSpace)
            normal = result.m_collisionObject->getWorldTransform().getBasis() * normal;
        fHits.push_back({voPXRigidActor::FromCollisionObject(result.m_collisionObject),
                         result.m_hitFraction, normal});
        // Keep going: the nearest is chosen after sorting.
        return m_closestHitFraction;
    }

    // Judges the collected hits. False when there were none.
    bool Resolve() {
        if (fHits.empty())
            return false;
        std::stable_sort(fHits.begin(), fHits.end(),
                         [](const Hit& a, const Hit& b) { return a.fFraction < b.fFraction; });
        const Hit* block = nullptr;
        size_t touches = 0;
        for (const Hit& hit : fHits) {
            if (fFilter.postFilter(fQueryWord2)) {
                block = &hit;
                break;
            }
            ++touches;
        }
        processTouches(fHits.data(), touches);
        finalizeQuery(block);
        return true;
    }

    // The nearest touching hit that counts becomes the result.
    void processTouches(const Hit* hits, size_t count) {
        for (size_t i = 0; i < count; ++i)
            ITake(hits[i]);
    }

    // A blocking hit of a culling body hides the ray's target; any other
    // one counts as a hit when it is nearer.
    void finalizeQuery(const Hit* block) {
        if (!block)
            return;
        if (fFilter.fCullDB != 0 && (block->fActor->GetFilterData().fWord2 & fFilter.fCullDB)) {
            fResult.fResult = voLOSDispatch::kCull;
            return;
        }
        ITake(*block);
    }

private:
    void ITake(const Hit& hit) {
        const float distance = hit.fFraction * fLength;
        // A ray that starts inside a shape does not count that shape.
        if (!(distance < fResult.fDistance) || distance == 0.f)
            return;
        const btVector3 p = fFrom.lerp(fTo, hit.fFraction);
        const voPXActorData* data = hit.fActor->GetUserData();
        fResult.fResult = voLOSDispatch::kHit;
        fResult.fHitObj = data ? data->fKey : voKey();
        fResult.fPoint = crPoint3(p.x(), p.y(), p.z());
        fResult.fNormal = crVector3(hit.fNormal.x(), hit.fNormal.y(), hit.fNormal.z());
        fResult.fDistance = distance;
    }

    const voPXRaycastQueryFilter& fFilter;
    uint32_t fQueryWord2; // request and cull bits
    btVector3 fFrom, fTo;
    float fLength;
    voLOSDispatch::RaycastResult& fResult; // being filled
    std::vector<Hit> fHits;
};

void voLOSDispatch::Init() {
    if (!crgResMgr::ResMgr() || GetKey())
        return;
    const voKey key = RegisterAs(kLOSObject_KEY);
    if (voDispatchBase* dispatch = vogDispatch::Dispatch()) {
        dispatch->RegisterForExactType(voLOSRequestMsg::Index(), key);
        dispatch->RegisterForExactType(voRenderMsg::Index(), key);
    }
}

voLOSDispatch::~voLOSDispatch() {
    if (GetKey()) {
        if (voDispatchBase* dispatch = vogDispatch::Dispatch()) {
            dispatch->UnRegisterForExactType(voLOSRequestMsg::Index(), GetKey());
            dispatch->UnRegisterForExactType(voRenderMsg::Index(), GetKey());
        }
    }
}

bool voLOSDispatch::MsgReceive(voMessage* msg) {
    if (const voLOSRequestMsg* request = voLOSRequestMsg::ConvertNoRef(msg)) {
        IAnswer(request);
        return true;
    }
    if (voRenderMsg::ConvertNoRef(msg)) {
        IDrawDebugList();
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}

voLOSDispatch::RaycastResult voLOSDispatch::IRaycast(const crPoint3& origin,
                                                     const crPoint3& destination,
                                                     const voKey& world, uint32_t db, bool closest,
                                                     uint32_t cullDB) {
    (void)closest; // the nearest hit is always a valid answer to "any"
    RaycastResult result;
    voSimulationMgr* mgr = voSimulationMgr::GetInstance();
    voPXWorld* scene = mgr && mgr->GetPhysX() ? mgr->GetPhysX()->FindWorld(world) : nullptr;
    if (!scene)
        return result;

    // A subworld is cast in its own frame.
    crPoint3 from = origin, to = destination;
    crMatrix44 l2w;
    if (const voSceneObject* so = voSceneObject::FromLoadedKey(world)) {
        const crMatrix44 w2l = so->GetWorldToLocal();
        from = w2l * origin;
        to = w2l * destination;
        l2w = so->GetLocalToWorld();
    }
    const float length = (to - from).Magnitude();
    if (!(length > 0.f) || !std::isfinite(length))
        return result;

    const btVector3 rayFrom(from.fX, from.fY, from.fZ);
    const btVector3 rayTo(to.fX, to.fY, to.fZ);
    const voPXRaycastQueryFilter filter(this, cullDB);
    voPXRaycastCallback callback(filter, db | cullDB, rayFrom, rayTo, result);
    scene->fScene->rayTest(rayFrom, rayTo, callback);
    if (!callback.Resolve())
        return result;

    if (result.fResult == kHit) {
        result.fPoint = l2w * result.fPoint;
        result.fNormal = l2w * result.fNormal;
    }
    return result;
}

void voLOSDispatch::IAnswer(const voLOSRequestMsg* request) {
    voKey world = request->GetWorldKey();
    if (!world) {
        voAvatarMgr* avatars = voAvatarMgr::GetInstance();
        if (const voArmatureMod* avatar = avatars ? avatars->GetLocalAvatar() : nullptr)
            world = avatar->GetControllerSubworld();
    }

    const RaycastResult result =
        IRaycast(request->GetFrom(), request->GetTo(), world, request->GetRequestType(),
                 request->GetTestType() == voLOSRequestMsg::kTestClosest, request->GetCullDB());

    const voLOSRequestMsg::ReportType report = request->GetReportType();
    const bool hit = result.fResult == kHit;
    const bool wantHit =
        report == voLOSRequestMsg::kReportHit || report == voLOSRequestMsg::kReportHitOrMiss;
    const bool wantMiss =
        report == voLOSRequestMsg::kReportMiss || report == voLOSRequestMsg::kReportHitOrMiss;
    if ((hit && wantHit) || (!hit && wantMiss)) {
        auto* reply = new voLOSHitMsg;
        reply->SetSender(GetKey());
        reply->AddReceiver(request->GetSender());
        reply->SetAllBCastFlags(voMessage::kLocalPropagate | voMessage::kPropagateToModifiers);
        reply->fRequestID = request->GetRequestID();
        reply->fHitFlags = 0;
        if (hit) {
            reply->fObj = result.fHitObj;
            reply->fHitPoint = result.fPoint;
            reply->fNormal = result.fNormal;
            reply->fDistance = result.fDistance;
            reply->fNoHit = false;
        } else {
            reply->fNoHit = true;
        }
        vogDispatch::MsgSend(reply);
    }
    fRequests.push_back({request->GetRequestName(), request->GetRequestID(), result.fResult});
}

void voLOSDispatch::IDrawDebugList() {
    if (!fDebugDisplay)
        fDebugDisplay = voStatusLogMgr::GetInstance().CreateStatusLog(
            32, "Line of Sight",
            voStatusLog::kFilledBackground | voStatusLog::kDontWriteFile |
                voStatusLog::kDeleteForMe);
    if (!fDebugDisplay)
        return;
    fDebugDisplay->Clear();
    fDebugDisplay->AddLine(voStatusLog::kWhite,
                           ST::format("Num LOS Requests: {}", fRequests.size()));
    fDebugDisplay->AddLine(voStatusLog::kGreen, "Hits");
    fDebugDisplay->AddLine(voStatusLog::kYellow, "Potentially Culled Hits");
    fDebugDisplay->AddLine(voStatusLog::kRed, "Misses");
    fDebugDisplay->AddLine(voStatusLog::kWhite, "--------------------");
    // The log skips an empty text; a lone line feed is one empty line.
    fDebugDisplay->AddLine(voStatusLog::kWhite, "\n");
    for (const LOSRequest& request : fRequests) {
        const uint32_t color = request.fResult == kHit    ? voStatusLog::kGreen
                               : request.fResult == kCull ? voStatusLog::kYellow
                                                          : voStatusLog::kRed;
        fDebugDisplay->AddLine(color, request.fName);
    }
    fRequests.clear();
}
