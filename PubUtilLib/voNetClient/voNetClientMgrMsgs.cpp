// voNetClientMgr's message handling: what the manager does with each class
// it receives, the avatars paged in and out, and clones loaded and unloaded.
#include "voNetClient/voNetClientMgr.h"

#include "crResMgr.h"
#include "vnAsyncCore/voNetError.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voAttachMsg.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voDispatchBase.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voMessage/voSynchStateMsg.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgPlayerPage.h"
#include "voSDL/voStateDataRecord.h"
#include <algorithm>

// A chain of type tests in which the first match decides, so the order matters when a message type
// derives from another. A branch that deals with its message returns true; what matches nothing
// goes to the base class at the end.
bool voNetClientMgr::MsgReceive(voMessage* msg) {
    // Linking first: the age leaver, the age joiner and the linking manager
    // are offered every message, and one they consume ends here.
    if (voNetLinkingMgr::GetInstance()->MsgReceive(msg))
        return true;

    if (voEvalMsg::ConvertNoRef(msg)) {
        // No message recorder exists yet, so there are no players to drain.
        if (GetFlagsBit(kNeedToSendAgeLoadedMsg)) {
            // The flag is cleared before the loader is told, so each request is announced once,
            // and a request raised during the notification is kept for the next update.
            SetFlagsBit(kNeedToSendAgeLoadedMsg, false);
            if (voAgeLoader* loader = voAgeLoader::GetInstance())
                loader->NotifyAgeLoaded(true);
        }
        // Tested independently of the flag above, so one update can serve both; the age is then
        // reported as loaded before its initial state is.
        if (GetFlagsBit(kNeedToSendInitialAgeStateLoadedMsg)) {
            SetFlagsBit(kNeedToSendInitialAgeStateLoadedMsg, false);
            auto* loaded = new voInitialAgeStateLoadedMsg;
            loaded->SetBCastFlag(voMessage::kBCastByType);
            loaded->Send();
        }
        return true;
    }

    if (auto* ref = voGenRefMsg::ConvertNoRef(msg)) {
        // References of type 0 are consumed without touching the age SDL key.
        if (ref->GetType() == 0)
            return true;
        // Any context without kOnCreate counts as the object going away and empties the key. A
        // create whose reference is null empties it too.
        if (ref->GetContext() & voRefMsg::kOnCreate) {
            fAgeSDLObjectKey = ref->GetRef() ? ref->GetRef()->GetKey() : voKey();
            DebugMsg("Age SDL hook object created, uoid={}",
                     fAgeSDLObjectKey ? fAgeSDLObjectKey->GetUoid().StringIze() : ST::string());
        } else {
            fAgeSDLObjectKey = voKey();
            DebugMsg("Age SDL hook object destroyed");
        }
        return true;
    }

    // A deferred disable: the comm layer's error handler sends one; the next
    // update carries it out.
    if (auto* cmd = voNetClientMgrMsg::ConvertNoRef(msg)) {
        // Other commands, such as kNotifyRcvdAllSDLStates, are consumed here without effect.
        if (cmd->type == voNetClientMgrMsg::kCmdDisableNet) {
            SetFlagsBit(kDisableOnNextUpdate);
            fDisableMsg = cmd;
        }
        return true;
    }

    {
        // The two replies differ just in the prefix of the notice, so each test picks reply and
        // prefix together and the failure handling below is shared. A null reply means that the
        // message was neither.
        const char* format = nullptr;
        const voNetCommReplyMsg* reply = nullptr;
        if (auto* auth = voNetCommAuthMsg::ConvertNoRef(msg)) {
            reply = auth;
            format = "Authentication failed: ";
        } else if (auto* active = voNetCommActivePlayerMsg::ConvertNoRef(msg)) {
            reply = active;
            format = "SetActivePlayer failed: ";
        }
        if (reply) {
            // The comparison is signed: zero and negative results are no failure and end here.
            // Only a positive result goes on to disable the network.
            if (static_cast<int>(reply->result) <= 0)
                return true;
            // The reason text is cut to what the notice holds.
            ST::string text =
                ST::string(format) + ST::string::from_wchar(NetErrorToString(reply->result));
            // The limit is counted in UTF-8 bytes, not characters, so a text with many non-ASCII
            // letters reaches it sooner.
            if (text.size() > 255)
                text = text.substr(0, ST::utf8_cut_length(text.c_str(), 255));
            QueueDisableNet(true, text.c_str());
            // Unlike the other branches, a failed reply is reported as not handled, although the
            // disable has been queued. The base class does not see it either.
            return false;
        }
    }

    if (auto* page = voPlayerPageMsg::ConvertNoRef(msg)) {
        IHandlePlayerPage(page);
        return true;
    }

    if (auto* clone = voLoadCloneMsg::ConvertNoRef(msg)) {
        ILoadClone(clone);
        return true;
    }

    // Petitions are consumed and nothing is done with them.
    if (voQSAPetitionMsg::ConvertNoRef(msg))
        return true;
    if (auto* invis = voQSAInvisibleMsg::ConvertNoRef(msg)) {
        DebugMsg("voNetClientMgr::MsgReceive - Got voQSAInvisibleMsg");
        MakeQSAInvisible(invis->GetAvKey(), invis->GetInvisLevel());
        return true;
    }
    if (auto* ban = voQSABanLinkingMsg::ConvertNoRef(msg)) {
        DebugMsg("Setting BanLinking to {}", ban->fBan);
        // The flag takes the value in the message, so the same message type both sets the ban and
        // lifts it. The silence flag below works alike.
        SetFlagsBit(kBanLinking, ban->fBan);
        return true;
    }
    if (auto* silence = voQSASilencePlayerMsg::ConvertNoRef(msg)) {
        DebugMsg("Setting Silence to {}", silence->fSilence);
        SetFlagsBit(kSilencePlayer, silence->fSilence);
        return true;
    }

    if (auto* voice = voNetVoiceListMsg::ConvertNoRef(msg)) {
        IHandleVoiceListMsg(voice);
        return true;
    }

    // The message speaks of enabling while the stack holds "disabled" states, hence the negation:
    // a push with fEnable false pushes true. A pop ignores fEnable and removes the latest entry,
    // so pushes and pops have to be paired by the senders.
    if (auto* synch = voSynchEnableMsg::ConvertNoRef(msg)) {
        if (synch->fPush)
            voSynchedObject::PushSynchDisabled(!synch->fEnable);
        else
            voSynchedObject::PopSynchDisabled();
        return true;
    }

    // Client messages with any other flag fail this test and go on to the base class.
    if (auto* client = voClientMsg::ConvertNoRef(msg);
        client && client->GetClientMsgFlag() == voClientMsg::kInitComplete) {
        // An empty startup age is replaced before the comparison, so it takes the "StartUp" path
        // as well. The comparison ignores case.
        ST::string startAge = NetCommGetStartupAge().ageDatasetName;
        if (startAge.empty())
            startAge = "StartUp";
        if (startAge.compare_i("StartUp") == 0)
            NetCommSetActivePlayerRecord(0);
        voNetLinkingMgr* linking = voNetLinkingMgr::GetInstance();
        // With linking disabled no link is started, yet the message still counts as handled.
        if (linking->IsEnabled()) {
            voAgeLinkStruct link;
            link.GetAgeInfo()->SetAgeFilename(startAge);
            link.SetLinkingRules(voNetCommon::LinkingRules::kOriginalBook);
            auto* linkMsg = new voLinkToAgeMsg(&link);
            linkMsg->SetLinkInAnimName(ST::string());
            linkMsg->PlayLinkSfx(true, true);
            voNetLinkingMgr::IDispatchMsg(linkMsg, 0);
        }
        return true;
    }

    return voNetClientApp::MsgReceive(msg);
}

// Keeps the player keys in step with the avatars that are paged in and out. Only the local
// player's paging is announced with a voNetMsgPlayerPage; for a remote one this client just
// updates its own records.
void voNetClientMgr::IHandlePlayerPage(const voPlayerPageMsg* page) {
    if (page->fUnload) {
        // The local key is emptied before the notice goes out, so anything that asks for the local
        // player from here on finds none. The key in the message still supplies the name and uoid.
        if (page->fPlayer && page->fPlayer == fLocalPlayerKey) {
            fLocalPlayerKey = voKey();
            DebugMsg("Net: Unloading local player {}", page->fPlayer->GetName());
            voNetMsgPlayerPage npp;
            npp.SetUoid(page->fPlayer->GetUoid());
            npp.SetUnload(true);
            SendMsg(&npp);
        } else if (auto it =
                       std::find(fRemotePlayerKeys.begin(), fRemotePlayerKeys.end(), page->fPlayer);
                   page->fPlayer && it != fRemotePlayerKeys.end()) {
            fRemotePlayerKeys.erase(it);
            DebugMsg("Net: Unloading remote player {}", page->fPlayer->GetName());
        }
        return;
    }

    // Paging in needs the object already loaded; a null key or an unloaded object is dropped
    // without a log line.
    voSceneObject* obj =
        page->fPlayer ? voSceneObject::ConvertNoRef(page->fPlayer->ObjectIsLoaded()) : nullptr;
    if (!obj)
        return;
    // The avatar gets a constant net group, which SelectNetGroup can then return in place of the
    // group of the room it stands in.
    if (page->fLocallyOriginated) {
        obj->SetNetGroupConstant(voNetGroup::kNetGroupLocalPlayer);
        obj->SetSynchFlagsBit(voSynchedObject::kAllStateIsVolatile);
        if (const voCoordinateInterface* ci = obj->GetCoordinateInterface()) {
            // Reaches the direct children only; objects deeper in the hierarchy keep their flags.
            for (size_t i = 0; i < ci->GetNumChildren(); ++i) {
                if (voSceneObject* childObj = ci->GetChildObject(i))
                    childObj->SetSynchFlagsBit(voSynchedObject::kAllStateIsVolatile);
            }
        }
        voNetMsgPlayerPage npp;
        npp.SetUoid(page->fPlayer->GetUoid());
        npp.SetUnload(false);
        SendMsg(&npp);
    } else {
        obj->SetNetGroupConstant(voNetGroup::kNetGroupRemotePlayer);
        // Ties the avatar to its transport member, which is how GetPlayerName and the displays get
        // from one to the other. When the client id matches no member, only the net group has been
        // set.
        if (voNetTransportMember* mbr = fTransport.GetMemberByID(uint32_t(page->fClientID)))
            mbr->SetAvatarKey(page->fPlayer);
    }
}

// Carries out a clone load or unload and then answers the requestor. The early returns for
// refused, null or redundant requests skip that answer, so the requestor hears back only when the
// method runs to its end.
void voNetClientMgr::ILoadClone(voLoadCloneMsg* clone) {
    const voKey cloneKey = clone->GetCloneKey();
    if (clone->GetIsLoading()) {
        if (!cloneKey) {
            DebugMsg("ILoadClone: got a null clone key... either a loading race or someone is "
                     "being naughty.");
            return;
        }
        // One that arrived nested in another player's message: the incoming
        // handler saw only the outer message and its sender.
        if (clone->HasBCastFlag(voMessage::kNetCreatedRemotely) &&
            !MayLoadCloneFromNetwork(*clone, nullptr))
            return;
        // A repeated load stops here, before any key is filed, so it neither changes the player
        // lists nor answers twice.
        if (cloneKey->ObjectIsLoaded()) {
            DebugMsg("ILoadClone: object {} is already loaded, ignoring",
                     cloneKey->GetUoid().StringIze());
            return;
        }
        // The key is filed under local player, remote player or NPC before the load is requested,
        // so code that runs during the load can already tell whose object it is.
        if (auto* avatar = voLoadAvatarMsg::ConvertNoRef(clone)) {
            if (avatar->GetIsPlayer()) {
                // One from the network never becomes the local player, even
                // when it names this client's player id.
                if (avatar->GetOriginatingPlayerID() == GetPlayerID() &&
                    !avatar->HasBCastFlag(voMessage::kNetNonLocal))
                    fLocalPlayerKey = cloneKey;
                else
                    AddRemotePlayerKey(cloneKey);
            } else {
                AddNPCKey(cloneKey);
            }
        }
        // The clone is added as an object of the fixed clone room. Without a resource manager or
        // that room's key nothing is requested, but the message still goes back to the requestor
        // below.
        if (crResMgr* mgr = crgResMgr::ResMgr()) {
            if (const voKey room = IFixedKey(kNetClientCloneRoom_KEY)) {
                mgr->AddViaNotify(
                    cloneKey,
                    new voNodeRefMsg(room, voRefMsg::kOnRequest, -1, voNodeRefMsg::kObject),
                    voRefFlags::kActiveRef);
            }
        }
        // Works off the message queue now, so what the load has queued is handled before the
        // requestor gets its answer.
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->MsgQueueProcess();
    } else {
        // One from another client passed the incoming handler, which knows
        // its sender; what arrived nested in another message did not.
        if (clone->HasBCastFlag(voMessage::kNetCreatedRemotely) &&
            !MayUnloadFromNetwork(cloneKey, nullptr))
            return;
        if (!cloneKey || !cloneKey->ObjectIsLoaded()) {
            DebugMsg("ILoadClone: object {} is already unloaded, ignoring",
                     cloneKey ? cloneKey->GetName() : ST::string());
            return;
        }
        // Only the NPC list is tidied here. Keys of the local and remote players are removed by
        // IHandlePlayerPage when the player is paged out.
        if (auto it = std::find(fNPCKeys.begin(), fNPCKeys.end(), cloneKey); it != fNPCKeys.end())
            fNPCKeys.erase(it);
        // Waiting state records get a pass while the object is still loaded; after the release
        // below, those meant for it would find no object.
        ICheckPendingStateLoad(crTimer::GetSysSeconds());
        {
            // Synching is off only inside this block, so that taking the clone apart locally is
            // not sent out as a state change. The answer to the requestor lies outside it.
            voSynchedObject::SynchDisabledScope noSynch(true);
            if (GetKey())
                GetKey()->Release(cloneKey);
            auto* change = new voNodeChangeMsg(GetKey(), cloneKey, voKey(), nullptr);
            change->Send();
        }
    }

    // Hand the message back to whoever asked for the clone, here only.
    clone->SetBCastFlag(voMessage::kNetPropagate, false);
    // The old receivers must go before the requestor is added. If they stayed, the resent message
    // would return to where it was first delivered, and this method could run on it again.
    clone->ClearReceivers();
    clone->AddReceiver(clone->GetRequestorKey());
    clone->SendAndKeep();
}

// Decides whether a clone load from the network may go ahead. Pass the sender's id when it is
// known; null skips the comparison with the sender, while the other rules still apply. A refusal
// is logged with the first rule that failed.
bool voNetClientMgr::MayLoadCloneFromNetwork(const voLoadCloneMsg& clone,
                                             const uint32_t* senderID) {
    const uint32_t origin = clone.GetOriginatingPlayerID();
    const voKey& cloneKey = clone.GetCloneKey();
    // The clone's key carries the player id of the client that made it; a
    // key that is no clone is an object of the age's own pages.
    const bool isClone = cloneKey && cloneKey->GetUoid().IsClone();
    // Without a clone key there is no second player id to check, so the origin stands in and the
    // comparisons below reduce to the origin alone.
    const uint32_t keyedFor = isClone ? cloneKey->GetUoid().GetClonePlayerID() : origin;
    const auto* avatar = voLoadAvatarMsg::ConvertNoRef(&clone);
    const char* why = nullptr;
    // An example with local player 5 and member 7 as sender: a load with origin 7 and a key made
    // for 7 passes these tests, one with a key made for 9 is refused because keyedFor differs from
    // origin, and a key made for 5 is refused by this first test whoever sends it.
    if (origin == GetPlayerID() || keyedFor == GetPlayerID())
        why = "it is in this client's name";
    else if (cloneKey && !isClone)
        why = "it names no clone";
    else if (!fTransport.GetMemberByID(origin))
        why = "its player is no member";
    else if (senderID && (*senderID != origin || keyedFor != origin))
        why = "a member loads clones only in its own name";
    else if (avatar && avatar->GetIsPlayer() && IHasOtherRemoteAvatar(origin, cloneKey))
        why = "its player has an avatar already";
    if (!why)
        return true;
    WarningMsg("Refused clone load of {} for player {} from player {}: {}",
               cloneKey ? cloneKey->GetUoid().StringIze() : ST::string("(none)"), origin,
               senderID ? ST::format("{}", *senderID) : ST::string("(server)"), why);
    return false;
}

// The same key is left out of the search, so a repeated load of the avatar a player already has is
// not refused for this reason; ILoadClone later ignores it as already loaded.
bool voNetClientMgr::IHasOtherRemoteAvatar(uint32_t playerID, const voKey& cloneKey) const {
    return std::any_of(fRemotePlayerKeys.begin(), fRemotePlayerKeys.end(), [&](const voKey& key) {
        return key && key != cloneKey && key->GetUoid().GetClonePlayerID() == playerID;
    });
}

// The counterpart for unloads. Null for the sender again means that it is not known, and then the
// owner rule is skipped: a clone of player 9 is refused from sender 7, but accepted with a null
// sender.
bool voNetClientMgr::MayUnloadFromNetwork(const voKey& cloneKey, const uint32_t* senderID) {
    if (!cloneKey)
        return true; // nothing to unload: the unload path says so itself
    const voUoid& uoid = cloneKey->GetUoid();
    const char* why = nullptr;
    // Tested first because the player id compared below has a meaning only for a clone.
    if (!uoid.IsClone())
        why = "it belongs to the age's own pages";
    else if (cloneKey == fLocalPlayerKey || uoid.GetClonePlayerID() == GetPlayerID())
        why = "it is this client's own";
    else if (senderID && *senderID != uoid.GetClonePlayerID())
        why = "only its owner unloads it";
    if (!why)
        return true;
    WarningMsg("Refused unload of {} from player {}: {}", uoid.StringIze(),
               senderID ? ST::format("{}", *senderID) : ST::string("(nested)"), why);
    return false;
}
