/*
 * Keeps a map from marker id to a local clone of one template object, and reports when the local
 * player touches one. AddMarker stores a record and asks for the clone; the load message comes
 * back to MsgReceive, which finds the record by clone key and lets InitSpawned place it and apply
 * what was set meanwhile. A collision only sends a vfMarkerMsg: the marker itself changes when
 * CaptureMarker is called. The voEvalMsg of each frame drives Update, which ends a freeze.
 * Instance registers the key under which the markers send.
 */
#include "vfCharacter/vfMarkerMgr.h"

#include "CoreLib/crMatrix44.h"
#include "crResMgr.h"
#include "vfMessage/vfMarkerMsg.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDispatchBase.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voModifier/voGameMarkerModifier.h"
#include "voNetApp.h"
#include "voResMgr/voKeyFinder.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// Where the template of the clones lies: Instance loads the age's keys, and IFindMarkerUoid looks
// up the page.
constexpr const char* kMarkerAge = "GlobalMarkers";
constexpr const char* kMarkerPage = "Markers";
constexpr const char* kMarkerTemplate = "MarkerRoot";

// The core timer's seconds, read at each capture and once a frame: the
// freeze runs on the timer, not on the game clock of the frame.
double Now() {
    return crTimer::GetSeconds<double>();
}

} // namespace

// ---------------------------------------------------------------------------
// vfMarkerInfo

vfMarkerInfo::vfMarkerInfo(vfMarkerMgr* mgr, const crPoint3& pos, bool isNew)
    : fMgr(mgr), fPosition(pos), fIsNew(isNew) {}

// Looked up through the key on each call, so the result is null as long as InitSpawned has found
// no modifier.
voGameMarkerModifier* vfMarkerInfo::GetMod() const {
    return fModKey ? voGameMarkerModifier::ConvertNoRef(fModKey->ObjectIsLoaded()) : nullptr;
}

void vfMarkerInfo::Spawn(MarkerType type) {
    // The markers share one template uoid. It may have been unknown when the manager was made, so
    // the search is repeated here.
    if (fMarkerUoid.GetLocation() == voLocation::kInvalidLoc ||
        fMarkerUoid.GetObjectName().empty()) {
        vfMarkerMgr::IFindMarkerUoid();
        if (fMarkerUoid.GetLocation() == voLocation::kInvalidLoc)
            return; // kept without a clone; a later spawn looks again
    }
    fType = type;
    fLastChange = 0.0;

    auto* msg = new voLoadCloneMsg(fMarkerUoid, fMgr->fMyKey, 0);
    // The marker is this client's alone.
    msg->SetBCastFlag(voMessage::kNetPropagate, false);
    // Kept before the message goes out: IFindMarker needs it to match the load message to this
    // marker.
    fKey = msg->GetCloneKey();
    if (!msg->IsValidMessage()) {
        // No template to clone: nothing to load.
        msg->UnRef();
        return;
    }
    msg->Send();
}

void vfMarkerInfo::InitSpawned(const voKey& cloneKey) {
    fKey = cloneKey;
    // Until this is set, Show only records its value and the animation and sound calls do nothing.
    fSpawned = true;
    fModKey = voKey();
    auto* so = voSceneObject::ConvertNoRef(cloneKey ? cloneKey->ObjectIsLoaded() : nullptr);
    voModifier* found = so ? so->GetModifierByType(voGameMarkerModifier::Index()) : nullptr;
    if (auto* mod = voGameMarkerModifier::ConvertNoRef(found)) {
        fModKey = mod->GetKey();
        // Commands must reach this clone's own animations.
        mod->fGreenAnimKey = mod->IFindCloneKey(mod->fGreenAnimKey);
        mod->fRedAnimKey = mod->IFindCloneKey(mod->fRedAnimKey);
        mod->fOpenAnimKey = mod->IFindCloneKey(mod->fOpenAnimKey);
        mod->fBounceAnimKey = mod->IFindCloneKey(mod->fBounceAnimKey);
    } else if (voStatusLog* log = fMgr->fLog) {
        log->AddLine(ST::format("Marker clone {} has no marker modifier",
                                cloneKey ? cloneKey->GetName() : ST::string("(none)")));
    }

    crMatrix44 l2w;
    l2w.MakeTranslateMat(crVector3(fPosition.fX, fPosition.fY, fPosition.fZ));
    (new voWarpMsg(fMgr->fMyKey, fKey, voWarpMsg::kFlushTransform, l2w))->Send();

    // Catches up on what was set before the clone loaded. Example: selecting a marker early just
    // changed fType to kMarkerLocalSelected; now its open animation and the bounce start.
    Show(fVisible);
    IPlayColor(true);
    if (fType == kMarkerLocalSelected)
        IPlayBounce(true);
}

void vfMarkerInfo::Remove() {
    // A marker that never got a clone key has nothing to unload. The false below makes the message
    // an unload.
    if (fKey) {
        auto* msg = new voLoadCloneMsg(fKey, fMgr->fMyKey, 0, false);
        msg->SetBCastFlag(voMessage::kNetPropagate, false);
        msg->Send();
    }
    // With the key cleared, a load message still under way no longer matches this marker.
    fKey = voKey();
    fModKey = voKey();
}

void vfMarkerInfo::Show(bool show) {
    // Recorded first, so that InitSpawned can apply it to a clone that is still loading.
    fVisible = show;
    if (!fSpawned || !fKey)
        return;
    auto* msg = new voEnableMsg;
    msg->SetSender(fMgr->fMyKey);
    msg->AddReceiver(fKey);
    // Drawing and physics are switched together, so that a hidden marker is not run into either.
    msg->SetCmd(voEnableMsg::kDrawable);
    msg->SetCmd(voEnableMsg::kPhysical);
    msg->SetCmd(show ? voEnableMsg::kEnable : voEnableMsg::kDisable);
    msg->SetBCastFlag(voMessage::kPropagateToChildren);
    msg->Send();
}

void vfMarkerInfo::Update(double now) {
    // A time of 0.0 stands for not frozen. Frozen at second 100, the marker is released in the
    // first frame later than 100 + kFreezeSeconds, and its bounce stops.
    if (fLastChange != 0.0 && now - fLastChange > vfMarkerMgr::kFreezeSeconds) {
        fLastChange = 0.0;
        IPlayBounce(false);
    }
    if (fIsNew) {
        // Cleared even before the clone loads: a late clone stays quiet.
        IPlaySound(true);
        fIsNew = false;
    }
}

// The time must come from the same timer as the one given to Update. A second call starts the
// freeze anew.
void vfMarkerInfo::Freeze(double now) {
    fLastChange = now;
    IPlayBounce(true);
}

// IPlayColor picks the animation by fType, so the old one has to be stopped before the type
// changes and the new one started after it. Going from kMarkerOpen to kMarkerLocalSelected thus
// restarts the open animation and adds the bounce.
void vfMarkerInfo::SetType(MarkerType type) {
    if (fType == kMarkerLocalSelected)
        IPlayBounce(false);
    IPlayColor(false);
    fType = type;
    IPlayColor(true);
    if (fType == kMarkerLocalSelected)
        IPlayBounce(true);
}

void vfMarkerInfo::IAnimCommand(const voKey& anim, bool play) {
    if (!anim)
        return;
    auto* msg = new voAnimCmdMsg(fMgr->fMyKey, anim);
    // The rewind is sent with a stop as well, so a stopped animation rests at its beginning, and a
    // started one loops from there.
    msg->SetCmd(play ? voAnimCmdMsg::kContinue : voAnimCmdMsg::kStop);
    msg->SetCmd(voAnimCmdMsg::kSetLooping);
    msg->SetCmd(voAnimCmdMsg::kGoToBegin);
    msg->Send();
}

void vfMarkerInfo::IPlayColor(bool play) {
    voGameMarkerModifier* mod = GetMod();
    if (!mod || !fSpawned)
        return;
    switch (fType) {
    case kMarkerGreen:
        IAnimCommand(mod->fGreenAnimKey, play);
        break;
    case kMarkerRed:
        IAnimCommand(mod->fRedAnimKey, play);
        break;
    // These three share one animation; the selected one stands out by its bounce.
    case kMarkerOpen:
    case kMarkerLocal:
    case kMarkerLocalSelected:
        IAnimCommand(mod->fOpenAnimKey, play);
        break;
    }
}

void vfMarkerInfo::IPlayBounce(bool play) {
    voGameMarkerModifier* mod = GetMod();
    if (!mod || !fSpawned)
        return;
    IAnimCommand(mod->fBounceAnimKey, play);
}

void vfMarkerInfo::IPlaySound(bool place) {
    voGameMarkerModifier* mod = GetMod();
    if (!mod || !fSpawned)
        return;
    // The sound belongs to the modifier's first target; without a target or its audio interface
    // the marker stays silent.
    const voSceneObject* target = mod->GetNumTargets() > 0 ? mod->GetTarget(0) : nullptr;
    const voAudioInterface* audio = target ? target->GetAudioInterface() : nullptr;
    if (!audio || !audio->GetKey())
        return;
    auto* msg = new voSoundMsg(fMgr->fMyKey, audio->GetKey(), nullptr);
    msg->SetCmd(voSoundMsg::kPlay);
    msg->fIndex = place ? mod->fPlaceSndIdx : mod->fHitSndIdx;
    msg->Send();
}

// ---------------------------------------------------------------------------
// vfMarkerMgr

vfMarkerMgr::vfMarkerMgr() {
    fLog = voStatusLogMgr::GetInstance().CreateStatusLog(
        20, voFileName("Marker.log"), voStatusLog::kFilledBackground | voStatusLog::kAlignToTop);
}

vfMarkerMgr::~vfMarkerMgr() {
    // Shutdown has unloaded the clones; the records go without messages.
    fMarkers.clear();
    delete fLog;
}

void vfMarkerMgr::IFindMarkerUoid() {
    const voLocation loc = voKeyFinder::Instance().FindLocation(kMarkerAge, kMarkerPage);
    // Spawn tests for the invalid location, so a failed search is repeated at the next spawn.
    if (loc == voLocation::kInvalidLoc)
        vfMarkerInfo::fMarkerUoid.Invalidate();
    else
        vfMarkerInfo::fMarkerUoid =
            voUoid(loc, voSceneObject::Index(), kMarkerTemplate, voLoadMask::kAlways);
}

// Makes the manager on the first call; a call after Shutdown makes a new one.
vfMarkerMgr* vfMarkerMgr::Instance() {
    if (sInstance)
        return sInstance;
    auto* mgr = new vfMarkerMgr;

    // The global marker age's keys, so that the template can be found.
    auto* load = new voClientMsg(voClientMsg::kLoadAgeKeys);
    load->SetAgeName(kMarkerAge);
    crResMgr* resMgr = crgResMgr::ResMgr();
    load->Send(resMgr ? resMgr->FindKey(voUoid(kClient_KEY)) : voKey());

    // Follows the request for the age's keys, without which the page may not be found.
    IFindMarkerUoid();

    sInstance = mgr;
    // The fixed key takes the manager's first reference.
    mgr->fMyKey = mgr->RegisterAs(kMarkerMgr_KEY);
    // Brings the frame message that Update depends on.
    if (voDispatchBase* dispatch = crgResMgr::Dispatch(); dispatch && mgr->fMyKey)
        dispatch->RegisterForExactType(voEvalMsg::Index(), mgr->fMyKey);
    return mgr;
}

void vfMarkerMgr::Shutdown() {
    vfMarkerMgr* mgr = sInstance;
    if (!mgr)
        return;
    // Done while fMyKey is still set, because the unload messages are sent in its name.
    mgr->RemoveAllMarkers();
    if (voDispatchBase* dispatch = crgResMgr::Dispatch(); dispatch && mgr->fMyKey)
        dispatch->UnRegisterForExactType(voEvalMsg::Index(), mgr->fMyKey);
    // Cleared before the key is given up; mgr must not be touched after UnRegisterAs.
    sInstance = nullptr;
    mgr->fMyKey = voKey();
    // May release the last reference.
    mgr->UnRegisterAs(kMarkerMgr_KEY);
}

bool vfMarkerMgr::MsgReceive(voMessage* msg) {
    if (voEvalMsg::ConvertNoRef(msg)) {
        // One reading for the frame: within the loop the timer moves on by
        // no more than the loop's own time (what the markers send is queued
        // until this delivery ends), and a reading costs more than the
        // update of a marker with nothing to do.
        const double now = Now();
        for (auto& [id, marker] : fMarkers)
            marker->Update(now);
        return true;
    }

    if (auto* notify = voNotifyMsg::ConvertNoRef(msg)) {
        // Another client's notice never captures for the local player.
        if (notify->HasBCastFlag(voMessage::kNetNonLocal)) {
            if (fLog)
                fLog->AddLine("Dropped a marker notice from another client");
            return true;
        }
        voNetClientApp* net = voNetClientApp::GetInstance();
        const voKey localAvatar = voNetClientApp::LocalPlayerKey();
        for (size_t i = 0; i < notify->GetEventCount(); ++i) {
            proEventData* event = notify->GetEventRecord(i);
            // The cast below is valid for collision events alone.
            if (!event || event->fEventType != proEventData::kCollision)
                continue;
            auto* hit = static_cast<proCollisionEventData*>(event);
            voKey avatarKey = hit->fHitter;
            voKey markerKey = hit->fHittee;
            // Either side can be named the hitter. With the marker as hitter and a player as
            // hittee, local or remote, the two are swapped, so that IMarkerHit gets the marker
            // first.
            if (markerKey && ((localAvatar && markerKey == localAvatar) ||
                              (net && net->IsRemotePlayerKey(markerKey))))
                std::swap(avatarKey, markerKey);
            IMarkerHit(markerKey, avatarKey);
        }
        return true;
    }

    if (auto* clone = voLoadCloneMsg::ConvertNoRef(msg)) {
        // Unloads need no work here. A clone whose marker was removed while it loaded finds no
        // record and is ignored.
        if (clone->GetIsLoading()) {
            if (vfMarkerInfo* marker = IFindMarker(clone->GetCloneKey()))
                marker->InitSpawned(clone->GetCloneKey());
        }
        return true;
    }

    return crKeyedObject::MsgReceive(msg);
}

vfMarkerInfo* vfMarkerMgr::IFindMarker(const voKey& cloneKey, uint32_t* id) {
    // A marker without a clone can have a null key too, so a null key must not be searched for: it
    // would match that marker.
    if (!cloneKey)
        return nullptr;
    for (auto& [markerId, marker] : fMarkers) {
        if (marker->GetKey() == cloneKey) {
            if (id)
                *id = markerId;
            return marker.get();
        }
    }
    return nullptr;
}

void vfMarkerMgr::IMarkerHit(const voKey& markerKey, const voKey& avatarKey) {
    const voKey localAvatar = voNetClientApp::LocalPlayerKey();
    // The null test matters when there is no local player, as two null keys would compare equal.
    if (!avatarKey || avatarKey != localAvatar)
        return;
    uint32_t id = 0;
    vfMarkerInfo* marker = IFindMarker(markerKey, &id);
    // A frozen marker reports nothing, so a player who stays in it does not set off one report
    // after another.
    if (!marker || marker->IsFrozen())
        return;
    auto* msg = new vfMarkerMsg;
    msg->SetSender(fMyKey);
    msg->fType = vfMarkerMsg::kMarkerCaptured;
    msg->fMarkerID = id;
    msg->SetAllBCastFlags(voMessage::kLocalPropagate | voMessage::kBCastByExactType);
    msg->Send();
}

void vfMarkerMgr::AddMarker(const crPoint3& pos, uint32_t id, bool justCreated) {
    // An id already in use is replaced: the old clone has to be unloaded, or it would stay in the
    // world without a record.
    RemoveMarker(id);
    auto marker = std::make_unique<vfMarkerInfo>(this, pos, justCreated);
    vfMarkerInfo* added = marker.get();
    // Stored before Spawn, so that the load message can find the record. The move passes on
    // ownership but not the object's address, so added stays valid.
    fMarkers[id] = std::move(marker);
    added->Spawn(vfMarkerInfo::kMarkerOpen);
}

void vfMarkerMgr::RemoveMarker(uint32_t id) {
    auto it = fMarkers.find(id);
    if (it == fMarkers.end())
        return;
    // Unloads the clone first, as erasing the record sends no message.
    it->second->Remove();
    fMarkers.erase(it);
}

void vfMarkerMgr::RemoveAllMarkers() {
    for (auto& [id, marker] : fMarkers)
        marker->Remove();
    fMarkers.clear();
}

// The map keeps ownership: the pointer holds until the marker is removed or its id is added again.
const vfMarkerInfo* vfMarkerMgr::GetMarker(uint32_t id) const {
    auto it = fMarkers.find(id);
    return it == fMarkers.end() ? nullptr : it->second.get();
}

// Example: with 3 selected, a call with 5 turns 3 back to kMarkerOpen and 5 to
// kMarkerLocalSelected. An id without a marker is remembered but changes no marker.
void vfMarkerMgr::SetSelectedMarker(uint32_t id) {
    if (fSelectedMarker != kNoMarkerSelected) {
        auto it = fMarkers.find(fSelectedMarker);
        if (it != fMarkers.end())
            it->second->SetType(vfMarkerInfo::kMarkerOpen);
        fSelectedMarker = kNoMarkerSelected;
    }
    if (id == kNoMarkerSelected)
        return;
    fSelectedMarker = id;
    auto it = fMarkers.find(id);
    if (it != fMarkers.end())
        it->second->SetType(vfMarkerInfo::kMarkerLocalSelected);
}

void vfMarkerMgr::ClearSelectedMarker() {
    SetSelectedMarker(kNoMarkerSelected);
}

// The show argument counts only when markers do not respawn. Respawning ones keep their visibility
// and are frozen instead, until Update releases them.
void vfMarkerMgr::ICapture(uint32_t id, bool show, vfMarkerInfo::MarkerType type) {
    auto it = fMarkers.find(id);
    if (it == fMarkers.end()) {
        if (fLog)
            fLog->AddLine(ST::format("Capture of marker {}, which is not here, dropped", id));
        return;
    }
    vfMarkerInfo* marker = it->second.get();
    if (fMarkersRespawn)
        marker->Freeze(Now());
    else
        marker->Show(show);
    marker->PlayHitSound();
    marker->SetType(type);
}

// Captured means green and, without respawn, hidden; not captured means open and shown. A bool
// argument picks this overload and an int the team one, so a plain 1 is a team.
void vfMarkerMgr::CaptureMarker(uint32_t id, bool captured) {
    ICapture(id, !captured, captured ? vfMarkerInfo::kMarkerGreen : vfMarkerInfo::kMarkerOpen);
}

// Team 0 makes the marker open, 1 green, and any other number, such as 2 or -1, red. Without
// respawn, only team 0 leaves it shown.
void vfMarkerMgr::CaptureMarker(uint32_t id, int team) {
    const vfMarkerInfo::MarkerType type = team == 0   ? vfMarkerInfo::kMarkerOpen
                                          : team == 1 ? vfMarkerInfo::kMarkerGreen
                                                      : vfMarkerInfo::kMarkerRed;
    ICapture(id, team == 0, type);
}

// Markers whose clone is still loading take the setting over in InitSpawned.
void vfMarkerMgr::LocalShowMarkers(bool show) {
    fShowingLocalMarkers = show;
    for (auto& [id, marker] : fMarkers)
        marker->Show(show);
}
