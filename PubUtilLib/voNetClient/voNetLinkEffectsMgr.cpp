/*
 * Runs each link effect from its trigger to the notice that it is over. MsgReceive hands a trigger
 * to IHandleTrigger, which broadcasts the effect and puts the trigger on the running list; link
 * callbacks then count its fEffects down, and at zero the manager registers for the time message,
 * whose arrival makes ISendAllReadyCallbacks report and drop the finished links. Backup triggers
 * for other players' avatars pass through a waiting and a dead list, where they are recognised by
 * address. Pseudo links use a separate list and their own pair of messages.
 */
#include "voNetClient/voNetLinkEffectsMgr.h"

#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voMessageOrigin.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voAGAnim.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvTasks.h"
#include "voDispatchBase.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLoadAgeMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetCommon/voNetCommRecords.h"

#include <algorithm>

namespace {

// Without a network client manager the key is empty, so a set link key is then treated as another
// player's.
voKey LocalPlayerKey() {
    voNetClientMgr* net = voNetClientMgr::GetInstance();
    return net ? net->GetLocalPlayerKey() : voKey();
}

// Lets the log lines name a key that may be empty.
ST::string KeyName(const voKey& key) {
    return key ? key->GetName() : ST::string();
}

} // namespace

voNetLinkEffectsMgr::voNetLinkEffectsMgr() = default;
voNetLinkEffectsMgr::~voNetLinkEffectsMgr() = default;

// The manager must have its key before this runs, and the dispatcher must exist; otherwise nothing
// is registered. The time message is left out on purpose: it is registered only once a link has
// run out of reports.
void voNetLinkEffectsMgr::Init() {
    if (voDispatchBase* dispatch = crgResMgr::Dispatch(); dispatch && GetKey()) {
        dispatch->RegisterForExactType(voPlayerPageMsg::Index(), GetKey());
        dispatch->RegisterForExactType(voPseudoLinkEffectMsg::Index(), GetKey());
    }
}

void voNetLinkEffectsMgr::ILog(const ST::string& text) const {
    voNetApp::StaticDebugMsg(text);
}

// Takes the oldest running link of the avatar, since new ones are appended. The pointer is
// borrowed and lasts only while the list holds its reference, so it must not be kept past
// ISendAllReadyCallbacks.
voLinkEffectsTriggerMsg* voNetLinkEffectsMgr::IFindLinkTriggerMsg(const voKey& linkKey) {
    for (const crRef<voLinkEffectsTriggerMsg>& link : fLinks)
        if (link->GetLinkKey() == linkKey)
            return link.Get();
    return nullptr;
}

bool voNetLinkEffectsMgr::MsgReceive(voMessage* msg) {
    // A pseudo link: the avatar fades out, moves onto the object and fades
    // in again, without changing age. Both cases go on to the fallback.
    if (auto* pseudo = voPseudoLinkEffectMsg::ConvertNoRef(msg)) {
        voNetClientMgr* net = voNetClientMgr::GetInstance();
        const voKey avatar = pseudo->fAvatarKey;
        // Only avatars of known players may be moved, the local one or a remote one; a request
        // that names some other object's key ends here.
        const bool isPlayer =
            avatar && net && (avatar == net->GetLocalPlayerKey() || net->IsRemotePlayerKey(avatar));
        if (!avatar || !pseudo->fLinkObjKey || !pseudo->fLinkObjKey->ObjectIsLoaded() || !isPlayer)
            return true;
        // Another client moves only its own player's avatar (the screen of
        // incoming messages checks which); never this client's.
        if (voIsFromOtherClient(pseudo) && avatar == net->GetLocalPlayerKey()) {
            ILog("Refused a pseudo link of the local avatar from another client");
            return true;
        }
        // Only the fade-out starts here. The move has to wait for the report that the avatar has
        // faded, or it would be seen jumping.
        auto* fadeOut = new voPseudoLinkAnimTriggerMsg(true, avatar);
        fadeOut->SetSender(GetKey());
        fadeOut->Send();
        // The list takes a reference because the target object is needed again when the fade-out
        // reports, after this message has been dispatched.
        fPseudolist.emplace_back(pseudo);
    }
    if (auto* back = voPseudoLinkAnimCallbackMsg::ConvertNoRef(msg)) {
        // The report names just the avatar, so the request is found by that key. A report for an
        // avatar with no entry changes nothing.
        auto it = std::find_if(fPseudolist.begin(), fPseudolist.end(),
                               [&](const crRef<voPseudoLinkEffectMsg>& entry) {
                                   return entry->fAvatarKey == back->fAvatarKey;
                               });
        // The object is looked up afresh, since it can have been unloaded while the avatar was
        // fading.
        const voSceneObject* target =
            it != fPseudolist.end() && (*it)->fLinkObjKey
                ? voSceneObject::ConvertNoRef((*it)->fLinkObjKey->ObjectIsLoaded())
                : nullptr;
        if (target && target->GetCoordinateInterface()) {
            // Avatar and virtual camera receive the same transform in one message, so the camera
            // goes along with the avatar. A missing camera only shortens the list of receivers.
            auto* warp = new voWarpMsg(GetKey(), back->fAvatarKey, voWarpMsg::kFlushTransform,
                                       target->GetCoordinateInterface()->GetLocalToWorld());
            if (crResMgr* mgr = crgResMgr::ResMgr())
                if (const voKey camera = mgr->FindKey(voUoid(kVirtualCamera1_KEY)))
                    warp->AddReceiver(camera);
            warp->Send();
            auto* fadeIn = new voPseudoLinkAnimTriggerMsg(false, back->fAvatarKey);
            fadeIn->SetSender(GetKey());
            fadeIn->Send();
            // Dropped once the warp and the fade-in are sent, so that a further report does not
            // move the avatar again for the same request.
            fPseudolist.erase(it);
        }
    }

    if (auto* prep = voLinkEffectsTriggerPrepMsg::ConvertNoRef(msg)) {
        ILog("Received LinkEffectsTriggerPREPMsg\n");
        // The waiting list keeps the very message object that was scheduled as the backup, not a
        // copy, because IHuntWaitlist later compares addresses.
        if (prep->GetTrigger())
            fWaitlist.emplace_back(prep->GetTrigger());
        auto* bc = new voLinkEffectPrepBCMsg;
        bc->fLeavingAge = prep->fLeavingAge;
        bc->fLinkKey = prep->fLinkKey;
        bc->SetSender(GetKey());
        bc->Send();
        return true;
    }

    if (auto* trigger = voLinkEffectsTriggerMsg::ConvertNoRef(msg))
        return IHandleTrigger(trigger);

    if (auto* callback = voLinkCallbackMsg::ConvertNoRef(msg)) {
        ILog(ST::format("Received pLinkCallbackMsg, localmsg={}\n",
                        !callback->HasBCastFlag(voMessage::kNetNonLocal)));
        // A report for an avatar without a running link is swallowed, for instance one that comes
        // after the link was closed.
        voLinkEffectsTriggerMsg* trigger = IFindLinkTriggerMsg(callback->fLinkKey);
        if (!trigger)
            return true;
        --trigger->fEffects;
        // Registration happens at exactly zero. With fEffects at 3, the reports bring 2, 1 and 0,
        // and the third registers; a fourth gives -1 and is merely logged. The link is closed on
        // the time message, not here.
        if (trigger->fEffects == 0) {
            ILog("All link callbacks received.\n");
            if (voDispatchBase* dispatch = crgResMgr::Dispatch(); dispatch && GetKey())
                dispatch->RegisterForExactType(voTimeMsg::Index(), GetKey());
        } else if (trigger->fEffects < 0) {
            ILog(ST::format("Too many link callbacks received for avatar {}. Ignoring extras.\n",
                            KeyName(callback->fLinkKey)));
        } else {
            ILog(ST::format("{} link callbacks left until avatar {} links...\n", trigger->fEffects,
                            KeyName(callback->fLinkKey)));
        }
        return true;
    }

    // The index test admits the exact class only; a subclass of the time message goes on to the
    // base class.
    if (voTimeMsg::ConvertNoRef(msg) && msg->ClassIndex() == voTimeMsg::Index()) {
        // One tick serves every link that is ready, so the registration is dropped at once. The
        // next link to reach zero registers again.
        if (voDispatchBase* dispatch = crgResMgr::Dispatch(); dispatch && GetKey())
            dispatch->UnRegisterForExactType(voTimeMsg::Index(), GetKey());
        ISendAllReadyCallbacks();
        return true;
    }

    if (auto* page = voPlayerPageMsg::ConvertNoRef(msg)) {
        IHandlePlayerPage(page);
        return true;
    }

    return voLinkEffectsMgr::MsgReceive(msg);
}

bool voNetLinkEffectsMgr::ILocalLinkIsQuiet() {
    // Arriving in or leaving the start and the avatar-making ages, and the
    // drops into the fissure and the shaft, make no link sound.
    voNetLinkingMgr* linking = voNetLinkingMgr::GetInstance();
    // The linking manager has already shifted its links when a link is under way, so the current
    // one is the destination and the previous one the age being left. Going from StartUp to
    // Personal is quiet because of the previous link, the way back because of the current one.
    const voAgeLinkStruct* cur = linking->GetAgeLink();
    const voAgeLinkStruct* prev = linking->GetPrevAgeLink();
    for (const voAgeLinkStruct* link : {cur, prev}) {
        const ST::string& file = link->GetAgeInfo()->GetAgeFilename();
        if (file.compare_i("StartUp") == 0 || file.compare_i("AvatarCustomization") == 0)
            return true;
    }
    return cur->HasSpawnPt() &&
           (cur->SpawnPoint().GetName().compare_i("LinkInPointFissureDrop") == 0 ||
            cur->SpawnPoint().GetTitle().compare_i("kolvShaftFromShell") == 0);
}

bool voNetLinkEffectsMgr::IHandleTrigger(voLinkEffectsTriggerMsg* trigger) {
    const bool remote = trigger->HasBCastFlag(voMessage::kNetNonLocal);
    ILog(ST::format("Received LinkEffectsTriggerMsg, local={}, linkingIn={}, stealth={}", !remote,
                    !trigger->IsLeavingAge(), trigger->GetInvisLevel()));
    const voKey linkKey = trigger->GetLinkKey();
    if (!linkKey)
        return true;
    const voKey local = LocalPlayerKey();
    const bool isLocal = linkKey == local;
    // Naming the local avatar does not make a trigger ours: another client
    // links only its own player, and this client's links are its own
    // joiner's and leaver's.
    if (isLocal && voIsFromOtherClient(trigger)) {
        ILog("Refused a link trigger for the local avatar from another client");
        return true;
    }

    // Sorts out the link-in of another player. Say the avatar paged in at second 100 and its
    // backup is due at 130. A remote trigger at 104 plays and moves the backup to the dead list,
    // where it is found and dropped at 130. If no remote trigger came, the backup is still waiting
    // at 130 and plays itself. A trigger that fits neither case is ignored.
    if (!isLocal && !trigger->IsLeavingAge()) {
        if (IHuntDeadlist(trigger))
            return true;
        // The search by address must come first: the search by key would match the backup itself
        // as well and move it to the dead list instead of removing it.
        if (!IHuntWaitlist(trigger) && !IHuntWaitlist(linkKey)) {
            ILog("Unexpected linkEffectsTriggerMsg. Ignoring\n");
            return true;
        }
    }

    voSceneObject* avatar = voSceneObject::ConvertNoRef(linkKey->ObjectIsLoaded());
    if (!avatar) {
        ILog(ST::format("Can't find avatar, mod={}\n", KeyName(linkKey)));
        return true;
    }

    voNetClientMgr* net = voNetClientMgr::GetInstance();
    // The level in a remote trigger is only a claim. It counts when the member list gives that
    // player at least the same level: a claim of 2 from a member of level 1 is refused. The link
    // itself goes on either way, only visibly.
    if (trigger->GetInvisLevel() != 0 && !isLocal && net) {
        const voNetTransport& members = net->GetTransport();
        const voNetTransportMember* member = nullptr;
        for (size_t i = 0; i < members.GetNumMembers() && !member; ++i)
            if (members.GetMember(i) && members.GetMember(i)->GetAvatarKey() == linkKey)
                member = members.GetMember(i);
        if (!member || member->GetQSALevel() < trigger->GetInvisLevel()) {
            net->ErrorMsg("Remote Avatar trying to be stealthy - REJECTING since he's not a QSA");
        } else {
            voNetApp::StaticDebugMsg("Remote Avatar is in stealth mode - making invisible");
            net->MakeQSAInvisible(linkKey, trigger->GetInvisLevel());
        }
    }

    auto* bc = new voLinkEffectBCMsg;
    bc->fLinkKey = linkKey;
    bc->SetLinkFlag(voLinkEffectBCMsg::kLeavingAge, trigger->IsLeavingAge());
    bc->SetLinkFlag(voLinkEffectBCMsg::kSendCallback);
    // The linking manager describes this client's own links, so its answer is asked for the local
    // avatar only.
    bc->SetLinkFlag(voLinkEffectBCMsg::kMute,
                    trigger->MuteLinkSfx() || (isLocal && ILocalLinkIsQuiet()));
    bc->SetSender(GetKey());
    if (remote)
        bc->SetBCastFlag(voMessage::kNetStartCascade);
    bc->Send();

    if (!trigger->IsLeavingAge())
        IPlayLinkInAnim(avatar, trigger);

    // The reference keeps the trigger, and with it the count in fEffects, alive until the last
    // report.
    fLinks.emplace_back(trigger);
    // The manager promises one report and sends it to itself. A link for which no provider
    // promises anything thus still gets a callback, and only a callback can register for the
    // closing tick.
    ++trigger->fEffects;
    auto* mine = new voLinkCallbackMsg;
    mine->fLinkKey = linkKey;
    mine->SetSender(GetKey());
    mine->AddReceiver(GetKey());
    mine->Send();
    return true;
}

void voNetLinkEffectsMgr::IPlayLinkInAnim(voSceneObject* avatar,
                                          const voLinkEffectsTriggerMsg* trigger) {
    voArmatureMod* armature = nullptr;
    // Stops at the first armature modifier; an avatar without one gets no animation, but its link
    // goes on.
    for (size_t i = 0; i < avatar->GetNumModifiers() && !armature; ++i)
        armature = voArmatureMod::ConvertNoRef(avatar->GetModifier(i));
    if (!armature)
        return;
    // A remote client names its own animation; a local one is the armature's.
    const voKey animKey = trigger->HasBCastFlag(voMessage::kNetNonLocal)
                              ? trigger->GetLinkInAnimKey()
                              : armature->GetLinkInAnimKey();
    const voATCAnim* anim = animKey ? voATCAnim::ConvertNoRef(animKey->ObjectIsLoaded()) : nullptr;
    if (!anim)
        return;
    // The task is given the animation's name, which can be read only from a loaded animation;
    // hence the check above.
    auto* task = new voAvOneShotTask(anim->GetName(), false, false, nullptr);
    task->SetBackwards(true);
    task->SetDisableLooping(true);
    task->SetDisablePhysics(false);
    auto* msg = new voAvTaskMsg(GetKey(), armature->GetKey());
    msg->SetTask(task);
    task->UnRef(); // the message holds it now
    msg->Send();
}

void voNetLinkEffectsMgr::IHandlePlayerPage(const voPlayerPageMsg* page) {
    if (page->fUnload) {
        // The player is gone before the backup fired. The dispatcher still holds that message, so
        // it moves to the dead list and is ignored when it comes due.
        IHuntWaitlist(page->fPlayer);
        return;
    }
    voNetClientMgr* net = voNetClientMgr::GetInstance();
    // No backup is made for avatars that page in while the initial age state is loading, nor for
    // the local player.
    if (!page->fPlayer || (net && net->GetFlagsBit(voNetClientApp::kLoadingInitialAgeState)) ||
        page->fPlayer == LocalPlayerKey())
        return;

    crRef<voLinkEffectsTriggerMsg> backup(new voLinkEffectsTriggerMsg, crStealRef);
    backup->SetLeavingAge(false);
    backup->SetLinkKey(page->fPlayer);

    auto* prep = new voLinkEffectsTriggerPrepMsg;
    // The prep message and the delayed send below must carry the same object, or the backup would
    // not be recognised when it arrives.
    prep->SetTrigger(backup.Get());
    prep->fLeavingAge = false;
    prep->fLinkKey = page->fPlayer;
    prep->SetSender(GetKey());
    prep->Send(GetKey());

    // The dispatcher holds a message stamped in the future until its time.
    backup->SetTimeStamp(crTimer::GetSysSeconds() + kBackupDelaySecs);
    backup->SetSender(GetKey());
    // The local reference is released at the end of the function, so the send must not use it up.
    backup->SendAndKeep(GetKey());
}

bool voNetLinkEffectsMgr::IHuntWaitlist(const voLinkEffectsTriggerMsg* msg) {
    bool found = false;
    // Walks from the back, so that erasing an entry does not shift those still to be looked at.
    for (size_t i = fWaitlist.size(); i-- > 0;) {
        if (fWaitlist[i].Get() == msg) {
            ILog("Received backup LinkEffectsTriggerMsg. Never got remote trigger!\n");
            fWaitlist.erase(fWaitlist.begin() + std::ptrdiff_t(i));
            found = true;
        }
    }
    return found;
}

bool voNetLinkEffectsMgr::IHuntWaitlist(const voKey& linkKey) {
    bool found = false;
    for (size_t i = fWaitlist.size(); i-- > 0;) {
        if (fWaitlist[i]->GetLinkKey() == linkKey) {
            ILog("Received remote LinkEffectsTriggerMsg. Awaiting backup.\n");
            // Copied to the dead list before it is erased, so the message keeps a reference
            // throughout.
            fDeadlist.push_back(fWaitlist[i]);
            fWaitlist.erase(fWaitlist.begin() + std::ptrdiff_t(i));
            found = true;
        }
    }
    return found;
}

bool voNetLinkEffectsMgr::IHuntDeadlist(const voLinkEffectsTriggerMsg* msg) {
    bool found = false;
    for (size_t i = fDeadlist.size(); i-- > 0;) {
        if (fDeadlist[i].Get() == msg) {
            ILog("Received backup LinkEffectsTriggerMsg. Cleanly ignoring since we received "
                 "remote trigger.\n");
            fDeadlist.erase(fDeadlist.begin() + std::ptrdiff_t(i));
            found = true;
        }
    }
    return found;
}

void voNetLinkEffectsMgr::ISendAllReadyCallbacks() {
    const voKey local = LocalPlayerKey();
    voNetClientMgr* net = voNetClientMgr::GetInstance();
    crResMgr* mgr = crgResMgr::ResMgr();
    const voKey netKey = mgr ? mgr->FindKey(voUoid(kNetClientMgr_KEY)) : voKey();
    for (size_t i = fLinks.size(); i-- > 0;) {
        voLinkEffectsTriggerMsg* link = fLinks[i].Get();
        // Links still waiting for reports stay listed; zero and below both count as finished.
        if (link->fEffects > 0)
            continue;
        const voKey linkKey = link->GetLinkKey();
        // A link-out is reported for the local player only, with the age to unload. Another
        // player's link-out just leaves the list.
        if (link->IsLeavingAge()) {
            if (linkKey == local) {
                auto* unload = new voLinkOutUnloadMsg;
                unload->SetAgeFilename(NetCommGetAge().ageDatasetName);
                if (net)
                    unload->SetPlayerID(int32_t(net->GetPlayerID()));
                unload->SetSender(GetKey());
                unload->Send(netKey);
            }
        } else {
            auto* done = new voLinkInDoneMsg;
            done->SetBCastFlag(voMessage::kPropagateToModifiers);
            done->SetSender(GetKey());
            done->Send(linkKey);
            if (linkKey == local) {
                // The avatar and the network client manager each get a message of their own, and
                // only the avatar's is passed on to modifiers.
                auto* toNet = new voLinkInDoneMsg;
                toNet->SetSender(GetKey());
                toNet->Send(netKey);
            }
        }
        fLinks.erase(fLinks.begin() + std::ptrdiff_t(i));
    }
}
