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

namespace {

voSceneObject* LoadedSceneObject(const voKey& key) {
    return key ? voSceneObject::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

// Whether a ray may hit a body at all: disabled physicals, avatars with
// collision off and disabled clickable objects neither hit nor block.
bool PreFilter(const voPXRigidActor* actor) {
    const voPXActorData* data = actor->GetUserData();
    if (!data)
        return false;
    if (data->fPhysical && data->fPhysical->GetProperty(voSimulationInterface::kDisable))
        return false;
    if (data->fController && !data->fController->IsEnabled())
        return false;
    const voSceneObject* so = LoadedSceneObject(data->fKey);
    if (!so)
        return true;
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        const voLogicModBase* logic = voLogicModBase::ConvertNoRef(so->GetModifier(i));
        if (logic && logic->Disabled())
            return false;
    }
    return true;
}

// Every body along a ray whose word 2 shares a bit with the request.
struct RayCollector : public btCollisionWorld::RayResultCallback {
    struct Entry {
        const voPXRigidActor* fActor;
        btScalar fFraction;
        btVector3 fNormal;
    };

    explicit RayCollector(uint32_t word2) : fWord2(word2) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const voPXRigidActor* actor = voPXRigidActor::FromCollisionObject(object);
        return actor && (actor->GetFilterData().fWord2 & fWord2) && PreFilter(actor);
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

    uint32_t fWord2;
    std::vector<Entry> fHits;
};

} // namespace

voLOSDispatch::voLOSDispatch() {
    if (!crgResMgr::ResMgr())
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
    if (const voSceneObject* so = LoadedSceneObject(world)) {
        const crMatrix44 w2l = so->GetWorldToLocal();
        from = w2l * origin;
        to = w2l * destination;
        l2w = so->GetLocalToWorld();
    }
    crVector3 d = to - from;
    const float length = d.Magnitude();
    if (!(length > 0.f) || !std::isfinite(length))
        return result;
    d = d / length;

    const btVector3 rayFrom(from.fX, from.fY, from.fZ);
    const btVector3 rayTo(to.fX, to.fY, to.fZ);
    RayCollector collector(db | cullDB);
    scene->fScene->rayTest(rayFrom, rayTo, collector);
    if (collector.fHits.empty())
        return result;
    std::stable_sort(collector.fHits.begin(), collector.fHits.end(),
                     [](const RayCollector::Entry& a, const RayCollector::Entry& b) {
                         return a.fFraction < b.fFraction;
                     });

    auto take = [&](const RayCollector::Entry& e) {
        const float distance = e.fFraction * length;
        // A ray that starts inside a shape does not count that shape.
        if (!(distance < result.fDistance) || distance == 0.f)
            return false;
        const btVector3 p = rayFrom.lerp(rayTo, e.fFraction);
        const voPXActorData* data = e.fActor->GetUserData();
        result.fResult = kHit;
        result.fHitObj = data ? data->fKey : voKey();
        result.fPoint = crPoint3(p.x(), p.y(), p.z());
        result.fNormal = crVector3(e.fNormal.x(), e.fNormal.y(), e.fNormal.z());
        result.fDistance = distance;
        return true;
    };

    if (cullDB == 0) {
        // Every hit touches; the nearest one that counts wins.
        for (const RayCollector::Entry& e : collector.fHits)
            if (take(e))
                break;
    } else {
        // With cull bits every hit blocks, so only the nearest is seen: a
        // culling body there hides whatever lies behind it.
        const RayCollector::Entry& block = collector.fHits.front();
        if (block.fActor->GetFilterData().fWord2 & cullDB)
            result.fResult = kCull;
        else
            take(block);
    }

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
