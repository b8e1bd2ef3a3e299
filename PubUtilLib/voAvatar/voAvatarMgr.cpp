#include "voAvatar/voAvatarMgr.h"

#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voCoopCoordinator.h"
#include "voAvatar/voOneShotMod.h"
#include "voDispatchBase.h"
#include "voMessage/voAvCoopMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voNetApp.h"
#include "voResMgr/voKeyFinder.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voMaintainersMarkerModifier.h"
#include "voAvatar/voSpawnModifier.h"
#include "voAvatar/voTevCoordinateInfo.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// The culture's units: a span is 16 feet, a full turn 62500 vethis.
constexpr int32_t kFeetPerSpan = 16;
constexpr float kDegreesPerRadian = 57.2957763671875f;
constexpr float kVethisPerDegree = 173.61f;

// Truncates toward zero. A point from a script may lie anywhere: values past
// the int32 range are clamped and NaN counts as 0, where a plain conversion
// would be undefined.
int32_t TruncToInt(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The 32-bit linear congruential generator of the broken markers' noise.
uint32_t NextNoise(uint32_t x) {
    return x * 1664525u + 1013904223u;
}
// A float in [0, 1) from the generator's high bits.
float NoiseUnit(uint32_t x) {
    return std::bit_cast<float>((x >> 9) | 0x3F800000u) - 1.f;
}

// When the manager first read a broken marker; it goes with the manager, so
// that a manager made later (the next test in one process) starts its noise
// at second 0 too. Main thread only.
std::optional<std::chrono::steady_clock::time_point> gBrokenNoiseStart;

// Whole seconds since the first broken marker was read: the noise changes
// once a second.
uint32_t BrokenNoiseSeconds() {
    const auto now = std::chrono::steady_clock::now();
    if (!gBrokenNoiseStart)
        gBrokenNoiseStart = now;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - *gBrokenNoiseStart).count();
    return static_cast<uint32_t>(ns / 1000000000);
}

voSceneObject* FirstTarget(const voMultiModifier* mod) {
    return mod->GetNumTargets() > 0 ? mod->GetTarget(0) : nullptr;
}

} // namespace

// ---- Lifetime ----

voAvatarMgr* voAvatarMgr::Init() {
    if (fInstance)
        return fInstance;
    auto* mgr = new voAvatarMgr;
    mgr->fLog = voStatusLogMgr::GetInstance().CreateStatusLog(
        40, "Avatar.log",
        voStatusLog::kTimestamp | voStatusLog::kAlignToTop | voStatusLog::kFilledBackground);
    if (mgr->fLog)
        mgr->fLog->AddLine("Initalized avatar mgr");
    // The fixed key takes the first reference; the manager keeps one more
    // until ShutDown.
    if (mgr->RegisterAs(kAvatarMgr_KEY))
        mgr->Ref();
    fInstance = mgr;
    fMadeByInit = true;
    return mgr;
}

void voAvatarMgr::ShutDown() {
    voAvatarMgr* mgr = fInstance;
    if (!mgr || !fMadeByInit)
        return;
    fInstance = nullptr;
    fMadeByInit = false;
    if (mgr->GetKey()) {
        mgr->UnRegisterAs(kAvatarMgr_KEY);
        mgr->UnRef();
    } else {
        mgr->UnRef();
    }
}

voAvatarMgr::~voAvatarMgr() {
    if (fInstance == this)
        fInstance = nullptr;
    gBrokenNoiseStart.reset();
    IDeleteCoops();
    fDeferredInits.clear();
    fCloneMsgQueue.clear();
    fAvatars.clear();
    fSpawnPoints.clear();
    fMaintainersMarkers.clear();
    delete fLog;
    fLog = nullptr;
}

// ---- Avatars ----

voArmatureMod* voAvatarMgr::GetLocalAvatar() const {
    const voNetClientApp* net = voNetClientApp::GetInstance();
    return net ? FindAvatar(net->GetLocalPlayerKey()) : nullptr;
}

voArmatureMod* voAvatarMgr::ArmatureOn(const voSceneObject* so) {
    if (!so)
        return nullptr;
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        if (voArmatureMod* avatar = voArmatureMod::ConvertNoRef(so->GetModifier(i)))
            return avatar;
    }
    return nullptr;
}

voArmatureMod* voAvatarMgr::ArmatureOn(const voKey& key) {
    return key ? ArmatureOn(voSceneObject::ConvertNoRef(key->ObjectIsLoaded())) : nullptr;
}

voArmatureMod* voAvatarMgr::FindAvatar(const voKey& key) const {
    return ArmatureOn(key);
}

voArmatureMod* voAvatarMgr::FindAvatarByPlayerID(uint32_t playerID) const {
    for (const voKey& key : fAvatars) {
        voArmatureMod* avatar = key ? voArmatureMod::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
        if (avatar && key->GetUoid().GetClonePlayerID() == playerID)
            return avatar;
    }
    return nullptr;
}

void voAvatarMgr::AddAvatar(voArmatureMod* avatar) {
    if (avatar && avatar->GetKey())
        fAvatars.push_back(avatar->GetKey());
}

void voAvatarMgr::RemoveAvatar(voArmatureMod* avatar) {
    if (avatar)
        std::erase(fAvatars, avatar->GetKey());
}

// ---- Loading avatars ----

voKey voAvatarMgr::LoadAvatar(ST::string name, bool isPlayer, const voKey& spawnPoint,
                              const ST::string& userStr, const ST::string& clothingFile) {
    voNetClientApp* net = voNetClientApp::GetInstance();
    if (!net)
        return {};
    net->DebugMsg("Local: Loading player {}", name);

    voKeyFinder& finder = voKeyFinder::Instance();
    const voLocation maleLoc = finder.FindLocation("GlobalAvatars", "Male");
    const voLocation globalLoc = finder.FindLocation("GlobalAvatars", name);
    const voLocation customLoc = finder.FindLocation("CustomAvatars", name);
    const auto valid = [](const voLocation& loc) {
        return loc.GetSequenceNumber() != voLocation::kInvalidLoc.GetSequenceNumber();
    };
    voLocation chosen = globalLoc;
    if (!valid(chosen))
        chosen = (!isPlayer && valid(customLoc)) ? customLoc : maleLoc;
    if (chosen == maleLoc)
        name = "Male";
    if (!valid(chosen))
        return {};

    const voUoid uoid(chosen, voSceneObject::Index(), name, voLoadMask::kAlways);
    auto* msg = new voLoadAvatarMsg(uoid, GetKey(), 0, isPlayer, spawnPoint, nullptr, userStr);
    if (!clothingFile.empty()) {
        crRef<voLoadClothingMsg> clothing(new voLoadClothingMsg(voFileName(clothingFile)),
                                          crStealRef);
        msg->SetTriggerMsg(clothing.Get());
    }
    const voKey cloneKey = msg->GetCloneKey();
    msg->Send();
    return cloneKey;
}

void voAvatarMgr::FindAllAvatarsByModelName(const ST::string& name,
                                            std::vector<voArmatureMod*>& out) const {
    for (const voKey& key : fAvatars) {
        voArmatureMod* avatar = key ? voArmatureMod::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
        const voSceneObject* so = avatar ? avatar->GetTarget(0) : nullptr;
        if (so && so->GetKey() && so->GetKey()->GetName() == name)
            out.push_back(avatar);
    }
}

void voAvatarMgr::PropagateLocalPlayer(int spawnPoint) {
    const voKey player = voNetClientApp::LocalPlayerKey();
    if (!player)
        return;
    auto* msg = new voLoadAvatarMsg(player, GetKey(), 0, true, true);
    if (spawnPoint != -1 && spawnPoint >= 0 && spawnPoint < NumSpawnPoints()) {
        const voSpawnModifier* spawn = fSpawnPoints[spawnPoint];
        const voSceneObject* so =
            spawn && spawn->GetNumTargets() > 0 ? spawn->GetTarget(0) : nullptr;
        if (so)
            msg->SetSpawnPoint(so->GetKey());
    }
    // Only the other clients need to hear of it.
    msg->SetBCastFlag(voMessage::kLocalPropagate, false);
    msg->Send();
}

void voAvatarMgr::UnLoadAvatar(const voKey& avatarKey, bool isPlayer, bool propagate) {
    if (!avatarKey)
        return;
    auto* msg = new voLoadAvatarMsg(avatarKey, GetKey(), 0, isPlayer, false);
    msg->SetBCastFlag(voMessage::kNetPropagate, propagate);
    msg->Send();
}

void voAvatarMgr::UnLoadLocalPlayer() {
    voNetClientApp* net = voNetClientApp::GetInstance();
    const voKey local = net ? net->GetLocalPlayerKey() : voKey();
    if (!local)
        return;
    // Default broadcast flags: the other clients drop their copy too.
    auto* msg = new voLoadAvatarMsg(local, GetKey(), 0, true, false);
    msg->Send();
}

void voAvatarMgr::IDeferInit(const voKey& sceneObjKey, voMessage* msg) {
    // Replacing an entry releases the table's reference on the old message.
    fDeferredInits[sceneObjKey] = crRef<voMessage>(msg);
}

void voAvatarMgr::ISendDeferredInit(const voKey& sceneObjKey, const voKey& armatureKey) {
    auto it = fDeferredInits.find(sceneObjKey);
    if (it == fDeferredInits.end() || !it->second)
        return;
    voMessage* msg = it->second.Get();
    msg->ClearReceivers();
    msg->AddReceiver(armatureKey);
    // A reference of its own for each send: the table keeps its entry.
    msg->SendAndKeep();
}

bool voAvatarMgr::INoRemotePlayerLeft(voNetClientApp& net, const voKey& leaving) {
    // The network client manager drops a remote player from its list when it
    // hears this page-out, after the report is made: the player leaving does
    // not count.
    const size_t remote = net.GetNumRemotePlayers();
    return remote == 0 || (remote == 1 && net.IsRemotePlayerKey(leaving));
}

bool voAvatarMgr::MsgReceive(voMessage* msg) {
    if (auto* load = voLoadAvatarMsg::ConvertNoRef(msg)) {
        const voKey cloneKey = load->GetCloneKey();
        voNetClientApp* net = voNetClientApp::GetInstance();
        const uint32_t origin = load->GetOriginatingPlayerID();
        const bool local = net && origin == net->GetPlayerID();
        if (load->GetIsLoading()) {
            voArmatureMod* avatar = FindAvatar(cloneKey);
            load->ClearReceivers();
            if (avatar) {
                load->AddReceiver(avatar->GetKey());
                load->SendAndKeep();
            } else {
                IDeferInit(cloneKey, load);
            }
        }
        if (load->GetIsPlayer()) {
            auto* page = new voPlayerPageMsg;
            page->SetBCastFlag(voMessage::kBCastByExactType);
            page->fPlayer = cloneKey;
            page->fLocallyOriginated = local;
            page->fUnload = !load->GetIsLoading();
            page->fClientID = static_cast<int32_t>(origin);
            page->fLastOut = !load->GetIsLoading() && net && INoRemotePlayerLeft(*net, cloneKey);
            page->Send();
        }
        (new voMemberUpdateMsg)->Send();
        return true;
    }
    if (auto* clone = voLoadCloneMsg::ConvertNoRef(msg)) {
        // Waits for the avatar of its player; looked at every frame.
        fCloneMsgQueue.emplace_back(clone);
        if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey())
            dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
        return true;
    }
    if (voEvalMsg::ConvertNoRef(msg)) {
        for (size_t i = fCloneMsgQueue.size(); i-- > 0;) {
            auto* clone = voLoadCloneMsg::ConvertNoRef(fCloneMsgQueue[i].Get());
            voArmatureMod* avatar = clone ? FindAvatarByPlayerID(clone->GetUserData()) : nullptr;
            if (avatar && avatar->GetKey() && avatar->GetKey()->ObjectIsLoaded()) {
                avatar->MsgReceive(clone);
                fCloneMsgQueue.erase(fCloneMsgQueue.begin() + static_cast<ptrdiff_t>(i));
            }
        }
        if (fCloneMsgQueue.empty()) {
            if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey())
                dispatch->UnRegisterForExactType(voEvalMsg::Index(), GetKey());
        }
        return true;
    }
    if (auto* coop = voAvCoopMsg::ConvertNoRef(msg)) {
        if (coop->fCommand != voAvCoopMsg::kStartNew)
            return IPassMessageToActiveCoop(coop, coop->fInitiatorID, coop->fInitiatorSerial);
        // A coordinator without a host brain (none sent, or a refused
        // record) cannot start: the message is dropped and takes it along.
        voCoopCoordinator* coordinator = coop->GetCoordinator();
        if (!coordinator || !coordinator->GetHostBrain()) {
            if (fLog)
                fLog->AddLine("COOP: Dropped a new cooperation without a host brain");
            return false;
        }
        // A start from this client replaces every cooperation. The host's
        // own client starts a cooperation, so one from another client never
        // names this client's player as host, and it ends only the
        // cooperations of its own host, never those this client's player
        // takes part in with someone else.
        if (msg->HasBCastFlag(voMessage::kNetNonLocal)) {
            const voArmatureMod* local = GetLocalAvatar();
            if (local && FindAvatar(coordinator->GetHostKey()) == local) {
                if (fLog)
                    fLog->AddLine("COOP: Refused a new cooperation from another client hosted "
                                  "by the local avatar");
                return false;
            }
            IDeleteCoops(coordinator->GetHostKey());
        } else {
            IDeleteCoops();
        }
        crRef<voCoopCoordinator> taken(coop->TakeCoordinator(), crStealRef);
        fActiveCoops.emplace(coop->fInitiatorID, taken);
        taken->IStartHost();
        return true;
    }
    if (auto* notify = voNotifyMsg::ConvertNoRef(msg)) {
        for (size_t i = 0; i < notify->GetEventCount(); ++i) {
            const proEventData* event = notify->GetEventRecord(i);
            if (event && event->fEventType == proEventData::kCoop) {
                const auto* coopEvent = static_cast<const proCoopEventData*>(event);
                return IPassMessageToActiveCoop(notify, coopEvent->fID, coopEvent->fSerial);
            }
        }
        return false;
    }
    return crKeyedObject::MsgReceive(msg);
}

// ---- Cooperative animations ----

bool voAvatarMgr::IsACoopRunning() const {
    return std::any_of(fActiveCoops.begin(), fActiveCoops.end(),
                       [](const auto& entry) { return entry.second->IsActiveForReal(); });
}

bool voAvatarMgr::IPassMessageToActiveCoop(voMessage* msg, uint32_t initiatorID, uint16_t serial) {
    const auto [first, last] = fActiveCoops.equal_range(initiatorID);
    for (auto it = first; it != last; ++it) {
        // The entry holds the coordinator for the call: a start handled
        // meanwhile may empty the table.
        crRef<voCoopCoordinator> coordinator = it->second;
        if (static_cast<uint16_t>(coordinator->GetInitiatorSerial()) == serial &&
            coordinator->IsActiveForReal()) {
            coordinator->MsgReceive(msg);
            return true;
        }
    }
    return false;
}

void voAvatarMgr::IDeleteCoops(const voKey& host) {
    voCoopTable coops;
    if (host) {
        for (auto it = fActiveCoops.begin(); it != fActiveCoops.end();) {
            if (it->second->GetHostKey() == host) {
                coops.insert(*it);
                it = fActiveCoops.erase(it);
            } else {
                ++it;
            }
        }
    } else {
        coops.swap(fActiveCoops);
    }
    for (auto& [id, coordinator] : coops) {
        // Its key holds a reference too; leaving it lets the coordinator go
        // with the table's, and messages still queued for the key find
        // nobody there.
        if (coordinator->GetKey())
            coordinator->SetKey(voKey());
    }
}

void voAvatarMgr::GetTevCoordinate(voTevCoordinateInfo* info) const {
    if (!info)
        return;
    info->SetHSpans(0);
    info->SetVSpans(0);
    info->SetVethis(0);
    const voKey player = voNetClientApp::LocalPlayerKey();
    const voSceneObject* so = voSceneObject::FromLoadedKey(player);
    if (so)
        PointToTevCoordinate(crPoint3(so->GetLocalToWorld().GetTranslate()), info);
}

// ---- Spawn points ----

void voAvatarMgr::AddSpawnPoint(voSpawnModifier* spawn) {
    fSpawnPoints.push_back(spawn);
}

void voAvatarMgr::RemoveSpawnPoint(voSpawnModifier* spawn) {
    auto it = std::find(fSpawnPoints.begin(), fSpawnPoints.end(), spawn);
    if (it != fSpawnPoints.end())
        fSpawnPoints.erase(it);
}

int voAvatarMgr::FindSpawnPoint(const ST::string& name) const {
    if (name.empty())
        return -1;
    for (size_t i = 0; i < fSpawnPoints.size(); ++i) {
        const voSpawnModifier* spawn = fSpawnPoints[i];
        if (!spawn)
            continue;
        if (const voKey key = spawn->GetKey(); key && key->GetName().contains(name.c_str()))
            return static_cast<int>(i);
        if (const voSceneObject* target = FirstTarget(spawn)) {
            if (const voKey key = target->GetKey(); key && key->GetName().contains(name.c_str()))
                return static_cast<int>(i);
        }
    }
    return -1;
}

// ---- Maintainer markers ----

void voAvatarMgr::AddMaintainersMarker(voMaintainersMarkerModifier* marker) {
    fMaintainersMarkers.push_back(marker);
}

void voAvatarMgr::RemoveMaintainersMarker(voMaintainersMarkerModifier* marker) {
    std::erase(fMaintainersMarkers, marker);
}

void voAvatarMgr::AddOneShot(voOneShotMod* oneShot) {
    voSceneObject* target = oneShot ? oneShot->GetTarget(0) : nullptr;
    if (!target || !target->GetKey())
        return;
    voOneShotMod*& entry = fOneShots[target->GetKey()->GetName()];
    if (!entry)
        entry = oneShot;
}

void voAvatarMgr::RemoveOneShot(voOneShotMod* oneShot) {
    std::erase_if(fOneShots, [oneShot](const auto& entry) { return entry.second == oneShot; });
}

voOneShotMod* voAvatarMgr::FindOneShot(const ST::string& name) const {
    const auto found = fOneShots.find(name);
    return found != fOneShots.end() ? found->second : nullptr;
}

// ---- Culture coordinates ----

void voAvatarMgr::PointToTevCoordinate(const crPoint3& point, voTevCoordinateInfo* info) const {
    if (fMaintainersMarkers.empty() || !info)
        return;

    // The nearest marker with a target; only a strictly closer one replaces
    // the current, so of two at equal distance the earlier registered wins.
    const voMaintainersMarkerModifier* nearest = fMaintainersMarkers.front();
    const voSceneObject* nearestTarget = nearest ? FirstTarget(nearest) : nullptr;
    float nearestDistSq = 0.f;
    if (nearestTarget)
        nearestDistSq =
            (point - crPoint3(nearestTarget->GetLocalToWorld().GetTranslate())).MagnitudeSquared();
    for (const voMaintainersMarkerModifier* marker : fMaintainersMarkers) {
        const voSceneObject* target = marker ? FirstTarget(marker) : nullptr;
        if (!target)
            continue;
        const float distSq =
            (point - crPoint3(target->GetLocalToWorld().GetTranslate())).MagnitudeSquared();
        if (!nearestTarget || distSq < nearestDistSq) {
            nearest = marker;
            nearestTarget = target;
            nearestDistSq = distSq;
        }
    }
    if (!nearest)
        return;

    switch (nearest->GetCalibrated()) {
    case voMaintainersMarkerModifier::kRepaired:
        info->SetHSpans(0);
        info->SetVSpans(0);
        info->SetVethis(0);
        break;

    case voMaintainersMarkerModifier::kCalibrated: {
        // Measured from the marker's own place and axes.
        if (!nearestTarget)
            return;
        const crMatrix44 l2w = nearestTarget->GetLocalToWorld();
        const crVector3 pos = l2w.GetTranslate();
        info->SetVSpans(TruncToInt(point.fZ - pos.fZ) / kFeetPerSpan);
        const crVector3 away(point.fX - pos.fX, point.fY - pos.fY, 0.f);
        info->SetHSpans(TruncToInt(away.Magnitude()) / kFeetPerSpan);

        // A point straight above or below has no direction: angle 0. The
        // marker's axes may carry scale, so they are made unit length, and
        // the cosine is kept in acos's domain against rounding.
        float degrees = 0.f;
        if (away.MagnitudeSquared() > 0.f) {
            crVector3 dir = away;
            dir.Normalize();
            crVector3 yAxis = l2w.GetAxis(1);
            yAxis.Normalize();
            crVector3 xAxis = l2w.GetAxis(0);
            xAxis.Normalize();
            const float cosine = std::clamp(dir.InnerProduct(yAxis), -1.f, 1.f);
            degrees = std::acos(cosine) * kDegreesPerRadian;
            if (dir.InnerProduct(xAxis) < 0.f)
                degrees = 360.f - degrees;
        }
        info->SetVethis(TruncToInt(degrees * kVethisPerDegree));
        break;
    }

    case voMaintainersMarkerModifier::kBroken: {
        uint32_t x = BrokenNoiseSeconds();
        x = NextNoise(NextNoise(x));
        info->SetHSpans(TruncToInt(NoiseUnit(x) * 999.f) + 1);
        x = NextNoise(x);
        info->SetVSpans(TruncToInt(NoiseUnit(x) * 999.f) + 1);
        x = NextNoise(x);
        info->SetVethis(TruncToInt(NoiseUnit(x) * 62500.f) + 1);
        break;
    }

    default:
        break;
    }
}
