// The script modifier's event rows: which engine messages its script hears
// of, through which event method and with which arguments (the notification
// and the initial age state are handled beside the attach). A row applies
// only when the script defines its method; a message no row takes goes on to
// the modifier base.
#include "vfPython/voPythonFileMod.h"

#include "vfPython/koAvatar.h"
#include "vfPython/pyAgeInfoStruct.h"
#include "vfPython/pyCritterBrain.h"
#include "vfPython/pyGUIDialog.h"
#include "vfPython/pyGameScoreMsg.h"
#include "vfPython/pyGeometry3.h"
#include "vfPython/pyImage.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyPlayer.h"
#include "vfPython/pySceneObject.h"
#include "vfPython/pyVaultAgeLinkNode.h"
#include "vfPython/vfPythonKeyCatcher.h"

#include "vfGameScoreMgr/vfGameScoreMsg.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vfMessage/vfMarkerMsg.h"
#include "vfMessage/vfMovieEventMsg.h"
#include "vnAsyncCore/voNetError.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRemoteAvatarInfoMsg.h"
#include "vnMessage/voSDLNotificationMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voGImage/voMipmap.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAIMsg.h"
#include "voMessage/voAccountUpdateMsg.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voClimbMsg.h"
#include "voMessage/voClothingMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voMovieMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRoomLoadNotifyMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voMessage/voVaultNotifyMsg.h"
#include "voNetApp.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voNetCommonConstants.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultLookups.h"
#include "vogDispatch.h"

#include <optional>

namespace {

// The session member with that player id or avatar key, as the network
// client application lists it.
std::optional<voNetClientApp::MemberInfo> IMemberByID(uint32_t playerID) {
    // With no client application the count is 0, the loop does not run and the lookup reports no
    // member, so callers need no null check of their own.
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    const size_t count = app ? app->GetNumMembers() : 0;
    for (size_t i = 0; i < count; ++i) {
        voNetClientApp::MemberInfo info;
        // GetMemberInfo may fail for an index; such an entry is skipped and the search goes on.
        // The first member with the id wins.
        if (app->GetMemberInfo(i, &info) && info.fPlayerID == playerID)
            return info;
    }
    return std::nullopt;
}

std::optional<voNetClientApp::MemberInfo> IMemberByAvatar(const voKey& avatar) {
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    const size_t count = app ? app->GetNumMembers() : 0;
    for (size_t i = 0; i < count; ++i) {
        voNetClientApp::MemberInfo info;
        // The test for a null member key comes first, so a member whose avatar key is not set
        // cannot match, not even when the argument is null as well.
        if (app->GetMemberInfo(i, &info) && info.fAvatarKey && info.fAvatarKey == avatar)
            return info;
    }
    return std::nullopt;
}

// The chat flags that only the staff may set.
constexpr uint32_t kStaffChatFlags =
    vfTakMsg::kAdminMsg | vfTakMsg::kGlobalMsg | vfTakMsg::kInterAgeMsg;

// The vault notice's argument tuple by notice type.
PyObject* IVaultNoticeArgs(const voVaultNotifyMsg* msg) {
    // Each branch gives back a new reference, which the caller hands on as the second argument of
    // OnVaultNotify.
    switch (msg->GetType()) {
    case voVaultNotifyMsg::kRegisteredOwnedAge:
    case voVaultNotifyMsg::kUnRegisteredOwnedAge:
    case voVaultNotifyMsg::kRegisteredVisitAge:
    case voVaultNotifyMsg::kUnRegisteredVisitAge: {
        // The id is stored signed in the notice's arguments but looked up unsigned, so the cast
        // keeps the bit pattern: a stored -1 would be looked up as 4294967295.
        const int32_t nodeId = msg->GetArgs()->GetInt(voNetCommon::kAgeLinkNode);
        crRef<RelVaultNode> node = VaultGetNode(static_cast<uint32_t>(nodeId));
        // A node that is not there passes as None.
        PyObject* link = node ? pyVaultAgeLinkNode::New(node) : pyGlue::NewNone();
        // The "N" format gives the wrapper's reference to the tuple, so no release follows. A null
        // link means that the wrapper could not be made, which is different from a missing node:
        // that one yields the tuple (None,).
        return link ? Py_BuildValue("(N)", link) : nullptr;
    }
    case voVaultNotifyMsg::kPublicAgeCreated:
    case voVaultNotifyMsg::kPublicAgeRemoved: {
        const ST::string name = msg->GetArgs()->GetString(voNetCommon::kAgeFilename);
        // The tuple has one element in either case. An age file name of "Garden" gives
        // ("Garden",), an empty one gives (None,), so a script can read element 0 without checking
        // the length.
        return Py_BuildValue("(N)", name.empty() ? pyGlue::NewNone() : voPython::ConvertFrom(name));
    }
    default:
        // Other notice types carry an empty tuple rather than None, so the argument keeps the same
        // Python type and only its length differs.
        return PyTuple_New(0);
    }
}

// One entry of the public age list: (age info, current population,
// population).
PyObject* IPublicAgeEntry(const NetAgeInfo& age) {
    // The age info is filled on the stack as the source for the Python wrapper. File name,
    // instance name and instance guid are set unconditionally; the other fields only when the
    // entry has a value for them, so that an unset field stays unset in the wrapper.
    voAgeInfoStruct info;
    info.SetAgeFilename(age.ageFilename);
    info.SetAgeInstanceName(age.ageInstName);
    if (!age.ageUserName.empty())
        info.SetAgeUserDefinedName(age.ageUserName);
    if (!age.ageDesc.empty())
        info.SetAgeDescription(age.ageDesc);
    info.SetAgeInstanceGuid(age.ageInstId);
    if (age.ageSequenceNumber != 0)
        info.SetAgeSequenceNumber(age.ageSequenceNumber);
    // For the language the marker for "not set" is 0xFFFFFFFF, not 0 as for the sequence number.
    // Language 0 is therefore a real value and is passed on.
    if (age.ageLanguage != 0xFFFFFFFF)
        info.SetAgeLanguage(age.ageLanguage);
    PyObject* obj = pyAgeInfoStruct::New(&info);
    if (!obj)
        return nullptr;
    // The tuple takes over the reference to the wrapper through "N"; both population counts go in
    // as unsigned integers.
    return Py_BuildValue("(NII)", obj, age.currentPopulation, age.population);
}

} // namespace

// ===========================================================================
// Seams with the GUI and creature script classes

PyObject* voPythonFileMod::IConvertGUIControl(const voKey& control) {
    // The typed control when the key names one; any other key as itself.
    if (PyObject* typed = pyGUIDialog::ConvertControl(control))
        return typed;
    PyErr_Clear(); // a wrapper that could not be made still hands the key
    return pyKey::NewCopy(control);
}

PyObject* voPythonFileMod::IConvertCritterBrain(const voKey& sender) {
    // The sender leads to an armature modifier, and that one to its brain of the critter class. If
    // either step finds nothing, the script gets None. The cast below is unchecked and relies on
    // the lookup being made with the critter brain's own class index.
    voArmatureMod* avatar = koAvatar::IFindArmatureMod(sender);
    auto* brain =
        avatar ? static_cast<voAvBrainCritter*>(avatar->FindBrainByClass(voAvBrainCritter::Index()))
               : nullptr;
    return brain ? pyCritterBrain::New(brain) : pyGlue::NewNone();
}

// ===========================================================================
// Callback objects of the attach

void voPythonFileMod::IMakeCallbacks() {
    // An existing vault callback is kept, so calling this method again does not make a second one.
    // The key catcher below is treated differently and is made anew on each call.
    if (HasMethod(kfunc_OnVaultEvent) && !fVaultCallback)
        fVaultCallback = std::make_unique<PythonVaultCallback>(this, kfunc_OnVaultEvent);
    if (HasMethod(kfunc_OnDefaultKeyCaught)) {
        // The catcher made last is the one installed.
        fKeyCatcher.reset();
        // The reset above has to come first. Assigning directly would construct the new catcher
        // while the old one still lived and destroy the old one afterwards, so the old destructor
        // would run after the new constructor.
        fKeyCatcher = std::make_unique<vfPythonKeyCatcher>(this);
    }
}

// ===========================================================================
// Event rows

bool voPythonFileMod::IHandleEventRows(voMessage* msg) {
    // Row 2
    if (auto* ctrl = voControlEventMsg::ConvertNoRef(msg);
        ctrl && HasMethod(kfunc_OnControlKeyEvent)) {
        // Returning true after the call ends the walk through the rows. When the script lacks the
        // method, the same message is still offered to the rows below.
        ICallScriptMethod(kfunc_OnControlKeyEvent, ctrl->GetControlCode(),
                          ctrl->ControlActivated());
        return true;
    }
    // Row 3
    if (auto* timer = voTimerCallbackMsg::ConvertNoRef(msg); timer && HasMethod(kfunc_OnTimer)) {
        // The timer's id is the sole argument; a script that runs several timers tells them apart
        // by it.
        ICallScriptMethod(kfunc_OnTimer, timer->fID);
        return true;
    }
    // Row 4
    if (auto* gui = vfGUINotifyMsg::ConvertNoRef(msg); gui && HasMethod(kfunc_OnGUINotify)) {
        IHandleGUINotify(gui);
        return true;
    }
    // Row 5
    if (auto* room = voRoomLoadNotifyMsg::ConvertNoRef(msg); room && HasMethod(kfunc_OnPageLoad)) {
        const voKey& key = room->GetRoom();
        // A notice without a room key still reaches the script, with an empty string as the page
        // name.
        ICallScriptMethod(kfunc_OnPageLoad, static_cast<int>(room->GetWhatHappen()),
                          key ? key->GetName() : ST::string());
        return true;
    }
    // Row 6
    if (voClothingUpdateBCMsg::ConvertNoRef(msg) && HasMethod(kfunc_OnClothingUpdate)) {
        ICallScriptMethod(kfunc_OnClothingUpdate);
        return true;
    }
    // Row 7; chat (command 0) goes on to row 12.
    auto* tak = vfTakMsg::ConvertNoRef(msg);
    // The converted pointer is shared with row 12 and is null for any other kind of message. Chat
    // is excluded here by its command, so it never arrives through OnTakMsg, even when the script
    // has no OnRTChat.
    if (tak && tak->fCommand != vfTakMsg::kHACKChatMsg && HasMethod(kfunc_OnTakMsg)) {
        IHandleTakMsg(tak);
        return true;
    }
    // Row 8
    if (voMemberUpdateMsg::ConvertNoRef(msg) && HasMethod(kfunc_OnMemberUpdate)) {
        ICallScriptMethod(kfunc_OnMemberUpdate);
        return true;
    }
    // Row 9
    if (auto* info = voRemoteAvatarInfoMsg::ConvertNoRef(msg);
        info && HasMethod(kfunc_OnRemoteAvatarInfo)) {
        PyObject* player = nullptr;
        // The message names the avatar by key only; name, player id and distance come from the
        // session's member list.
        const auto member =
            info->GetAvatarKey() ? IMemberByAvatar(info->GetAvatarKey()) : std::nullopt;
        // When the avatar belongs to no listed member, or the message has no key, the script gets
        // the integer 0 and not None, so it has to tell a player object from a number.
        if (member)
            player = pyPlayer::New(member->fAvatarKey, member->fPlayerName, member->fPlayerID,
                                   member->fDistSq);
        else
            player = PyLong_FromLong(0);
        ICallScriptMethod(kfunc_OnRemoteAvatarInfo, player);
        return true;
    }
    // Row 10
    if (auto* qsa = voQSACommunicationMsg::ConvertNoRef(msg); qsa && HasMethod(kfunc_OnQSAMsg)) {
        ICallScriptMethod(kfunc_OnQSAMsg, static_cast<int>(qsa->GetType()), qsa->GetMessageText(),
                          static_cast<int>(qsa->GetQSAPlayerID()));
        return true;
    }
    // Row 11; a failed notice is handled without a call.
    if (auto* vault = voVaultNotifyMsg::ConvertNoRef(msg);
        vault && HasMethod(kfunc_OnVaultNotify)) {
        // The result code is checked before any argument is built, so a script never sees the type
        // of a notice that failed. Returning true in that case also keeps the notice from the
        // later rows.
        if (vault->GetResultCode() == kNetSuccess) {
            PyObject* args = IVaultNoticeArgs(vault);
            ICallScriptMethod(kfunc_OnVaultNotify, static_cast<int>(vault->GetType()), args);
        }
        return true;
    }
    // Row 12; the steps go on after it.
    if (tak && tak->fCommand == vfTakMsg::kHACKChatMsg && HasMethod(kfunc_OnRTChat))
        IHandleRTChat(tak);
    // Row 13
    if (auto* page = voPlayerPageMsg::ConvertNoRef(msg); page && HasMethod(kfunc_AvatarPage)) {
        // Pushing false keeps synching enabled while the script runs, whatever state was in force
        // before. The pop after the call restores that state, so the two must stay paired and no
        // return may come between them.
        voSynchedObject::PushSynchDisabled(false);
        // The unload flag is inverted for the script: its second argument is true when the
        // player's page comes in and false when it goes out.
        ICallScriptMethod(kfunc_AvatarPage, INewSceneObject(page->fPlayer), !page->fUnload,
                          page->fLastOut);
        voSynchedObject::PopSynchDisabled();
        return true;
    }
    // Row 14
    if (voAgeBeginLoadingMsg::ConvertNoRef(msg) && HasMethod(kfunc_BeginAgeUnLoad)) {
        voSynchedObject::PushSynchDisabled(false);
        // Nothing is read from the message itself; the script is given the local player's scene
        // object. The push and pop around the call work as in row 13.
        ICallScriptMethod(kfunc_BeginAgeUnLoad, INewSceneObject(voNetClientApp::LocalPlayerKey()));
        voSynchedObject::PopSynchDisabled();
        return true;
    }
    // Row 15
    if (voInitialAgeStateLoadedMsg::ConvertNoRef(msg)) {
        // This row has no check for a script method, so the message is taken here for every script
        // and goes no further.
        IInitialStateLoaded();
        return true;
    }
    // Row 16
    if (auto* sdl = voSDLNotificationMsg::ConvertNoRef(msg); sdl && HasMethod(kfunc_OnSDLNotify)) {
        // A notification without a variable passes an empty variable name; the descriptor name,
        // player id and hint are passed all the same.
        ICallScriptMethod(kfunc_OnSDLNotify, sdl->fVar ? sdl->fVar->GetName() : ST::string(),
                          sdl->fSDLName, sdl->fPlayerID, sdl->fHintString);
        return true;
    }
    // Row 17
    if (voNetOwnershipMsg::ConvertNoRef(msg) && HasMethod(kfunc_OnOwnershipChanged)) {
        ICallScriptMethod(kfunc_OnOwnershipChanged);
        return true;
    }
    // Row 18
    if (auto* marker = vfMarkerMsg::ConvertNoRef(msg); marker && HasMethod(kfunc_OnMarkerMsg)) {
        // Only a capture carries data. The parentheses in the format make a one-element tuple, so
        // marker 7 arrives as (7,), while the other marker types arrive with ().
        PyObject* args = marker->fType == vfMarkerMsg::kMarkerCaptured
                             ? Py_BuildValue("(I)", marker->fMarkerID)
                             : PyTuple_New(0);
        ICallScriptMethod(kfunc_OnMarkerMsg, static_cast<int>(marker->fType), args);
        return true;
    }
    // Row 19
    if (auto* hit = voLOSHitMsg::ConvertNoRef(msg); hit && HasMethod(kfunc_OnLOSNotify)) {
        PyObject* object = nullptr;
        PyObject* point = nullptr;
        // The key of the hit object may outlive the object, so it counts only while the object is
        // loaded and is a scene object.
        crKeyedObject* obj = hit->fObj ? hit->fObj->ObjectIsLoaded() : nullptr;
        if (obj && voSceneObject::ConvertNoRef(obj)) {
            object = pySceneObject::New(hit->fObj);
            point = pyPoint3::New(hit->fHitPoint);
        } else {
            // Object and point go together: without a usable object the point is withheld too,
            // even if the message holds one. The miss flag and the distance are still passed as
            // they came.
            object = pyGlue::NewNone();
            point = pyGlue::NewNone();
        }
        // The third argument is true for a miss, not for a hit, so the script must read it the
        // other way round.
        ICallScriptMethod(kfunc_OnLOSNotify, static_cast<int>(hit->fRequestID), hit->fNoHit, object,
                          point, hit->fDistance);
        return true;
    }
    // Row 20
    if (auto* behavior = voAvatarBehaviorNotifyMsg::ConvertNoRef(msg);
        behavior && HasMethod(kfunc_OnBehaviorNotify)) {
        PyObject* avatar = nullptr;
        const voKey& sender = behavior->GetSender();
        // The avatar is found from the sender in steps: the loaded object behind its key, that
        // object as a modifier, and the modifier's first target. A step that fails leaves null for
        // the next one, and the script then gets None as the avatar.
        crKeyedObject* obj = sender ? sender->ObjectIsLoaded() : nullptr;
        voModifier* mod = obj ? voModifier::ConvertNoRef(obj) : nullptr;
        // The target count is tested before index 0 is asked for, since a modifier may be attached
        // to nothing.
        voSceneObject* target = mod && mod->GetNumTargets() > 0 ? mod->GetTarget(0) : nullptr;
        avatar = target ? INewSceneObject(target->GetKey()) : pyGlue::NewNone();
        ICallScriptMethod(kfunc_OnBehaviorNotify, static_cast<int>(behavior->fType), avatar,
                          behavior->state);
        return true;
    }
    // Row 21
    if (auto* movie = vfMovieEventMsg::ConvertNoRef(msg); movie && HasMethod(kfunc_OnMovieEvent)) {
        ICallScriptMethod(kfunc_OnMovieEvent, ST::string(movie->fMovieName.AsString()),
                          static_cast<int>(movie->fReason));
        return true;
    }
    // Row 22
    if (auto* capture = voCaptureRenderMsg::ConvertNoRef(msg);
        capture && HasMethod(kfunc_OnScreenCaptureDone)) {
        voMipmap* mip = capture->GetMipmap();
        // A capture without a picture is reported as well, with None, so a script waiting for the
        // capture is not left without an answer.
        ICallScriptMethod(kfunc_OnScreenCaptureDone, mip ? pyImage::New(mip) : pyGlue::NewNone());
        return true;
    }
    // Row 23
    if (voClimbEventMsg::ConvertNoRef(msg) && HasMethod(kfunc_OnClimbingBlockerEvent)) {
        // The conversion above serves only as a type test. The one thing passed on is the sender,
        // which the plain message already holds.
        ICallScriptMethod(kfunc_OnClimbingBlockerEvent, INewSceneObject(msg->GetSender()));
        return true;
    }
    // Row 24
    if (voAvatarSpawnNotifyMsg::ConvertNoRef(msg) && HasMethod(kfunc_OnAvatarSpawn)) {
        // The argument is a constant true; the message adds nothing to it.
        ICallScriptMethod(kfunc_OnAvatarSpawn, true);
        return true;
    }
    // Row 25
    if (auto* account = voAccountUpdateMsg::ConvertNoRef(msg);
        account && HasMethod(kfunc_OnAccountUpdate)) {
        ICallScriptMethod(kfunc_OnAccountUpdate, static_cast<int>(account->GetUpdateType()),
                          static_cast<int>(account->GetResult()),
                          static_cast<int>(account->GetPlayerInt()));
        return true;
    }
    // Row 26
    if (auto* list = voNetCommPublicAgeListMsg::ConvertNoRef(msg);
        list && HasMethod(kfunc_gotPublicAgeList)) {
        // The message may hold no list at all. That is treated like an empty one, and the script
        // gets an empty tuple.
        const std::vector<NetAgeInfo>* ages = list->GetAges();
        const size_t count = ages ? ages->size() : 0;
        PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(count));
        for (size_t i = 0; tuple && i < count; ++i) {
            PyObject* entry = IPublicAgeEntry((*ages)[i]);
            // One entry that cannot be made discards the whole tuple. Its remaining slots are
            // still null at this point, and a tuple with null slots must not reach Python code.
            // Clearing it also releases the entries already stored.
            if (!entry) {
                Py_CLEAR(tuple);
                break;
            }
            // This macro takes over the entry's reference and does no checks, which is right only
            // because the tuple is new and each slot is filled once.
            PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), entry);
        }
        ICallScriptMethod(kfunc_gotPublicAgeList, tuple);
        return true;
    }
    // Row 27
    if (auto* ai = voAIMsg::ConvertNoRef(msg); ai && HasMethod(kfunc_OnAIMsg)) {
        // The numbers 0 to 4 are what the script compares against, so they must keep their
        // meaning. A message of the base class, or of a kind not tested below, stays at 0 and
        // carries None as its arguments.
        int type = 0; // kAIMsg_Unknown
        PyObject* args = nullptr;
        if (voAIBrainCreatedMsg::ConvertNoRef(msg)) {
            type = 1;
        } else if (auto* arrived = voAIArrivedAtGoalMsg::ConvertNoRef(msg)) {
            type = 2;
            // Arrival carries the goal alone, still wrapped in a tuple: the script sees type 2
            // with (point,).
            args = Py_BuildValue("(N)", pyPoint3::New(arrived->Goal()));
        } else if (voAIBrainDestroyedMsg::ConvertNoRef(msg)) {
            type = 3;
        } else if (auto* go = voAIGoToGoalMsg::ConvertNoRef(msg)) {
            type = 4;
            // A new goal carries two values, so the script sees type 4 with, for example, (point,
            // True) when the creature avoids avatars on its way.
            args = Py_BuildValue("(NN)", pyPoint3::New(go->Goal()),
                                 PyBool_FromLong(go->AvoidingAvatars() ? 1 : 0));
        }
        // The creature is found from the sender's key and may be None, for instance when its brain
        // can no longer be found. The user string is what still names the brain in that case.
        ICallScriptMethod(kfunc_OnAIMsg, IConvertCritterBrain(msg->GetSender()), type,
                          ai->BrainUserString(), args ? args : pyGlue::NewNone());
        return true;
    }
    // Row 28; a score message of the base class passes as vtGameScoreMsg.
    if (auto* score = vfGameScoreMsg::ConvertNoRef(msg); score && HasMethod(kfunc_OnGameScoreMsg)) {
        ICallScriptMethod(kfunc_OnGameScoreMsg, pyGameScoreMsg::New(score));
        return true;
    }
    // Row 29
    if (auto* subtitle = voSubtitleMsg::ConvertNoRef(msg);
        subtitle && HasMethod(kfunc_OnSubtitleMsg)) {
        ICallScriptMethod(kfunc_OnSubtitleMsg, subtitle->GetText(), subtitle->GetSpeaker());
        return true;
    }
    // Reached when no row has claimed the message. Chat delivered by row 12 also ends here unless
    // a later row takes it, so the caller goes on with it as if it were unhandled.
    return false;
}

void voPythonFileMod::IHandleGUINotify(vfGUINotifyMsg* msg) {
    // A notice need not name a control; None then stands in its place and the script is still
    // called.
    PyObject* control = msg->fControlKey ? IConvertGUIControl(msg->fControlKey) : pyGlue::NewNone();
    // The id tells the script which of its own dialog parameters sent the notice. It stays -1 when
    // there is no sender or no parameter matches it.
    int32_t id = -1;
    if (const voKey& sender = msg->GetSender()) {
        for (const voPythonParameter& param : fParameters) {
            // Other parameter types can hold an object key too, but only dialogs and pop-up menus
            // count as a source here.
            const bool dialog = param.fValueType == voPythonParameter::kGUIDialog ||
                                param.fValueType == voPythonParameter::kGUIPopUpMenu;
            // The keys are compared by the object they identify. The loop does not stop at a
            // match, so the last one wins: if parameters 3 and 8 both name the sending dialog, the
            // script gets 8.
            if (dialog && param.fObjectKey && param.fObjectKey->GetUoid() == sender->GetUoid())
                id = param.fID;
        }
    }
    ICallScriptMethod(kfunc_OnGUINotify, id, control, static_cast<int>(msg->fEvent));
}

void voPythonFileMod::IHandleTakMsg(vfTakMsg* msg) {
    const voKey& sender = msg->GetSender();
    PyObject* value = nullptr;
    // OnTakMsg always has two arguments, the command and one value, and the command alone decides
    // the value's shape. A script depends on that shape, so moving a command to another case
    // changes what its handler must unpack.
    switch (msg->fCommand) {
    case vfTakMsg::kSetChatFadeDelay:
        value = PyFloat_FromDouble(msg->fDelay);
        break;
    case vfTakMsg::kSetTextChatAdminMode:
        // Reduced to exactly 1 or 0, so the script does not see the flag's own bit value.
        value = PyLong_FromLong((msg->fFlags & vfTakMsg::kAdminMsg) ? 1 : 0);
        break;
    case vfTakMsg::kYesNoDialog:
    case vfTakMsg::kRegisterImager:
        // The sender's key goes along with the text, so the script knows whom to answer.
        value = Py_BuildValue("(NN)", voPython::ConvertFrom(msg->fString), pyKey::NewCopy(sender));
        break;
    case vfTakMsg::kAddPlayerDevice:
    case vfTakMsg::kRemovePlayerDevice:
        // An empty string becomes None for these two commands, unlike the string commands further
        // down, which convert it as it is.
        value = msg->fString.empty() ? pyGlue::NewNone() : voPython::ConvertFrom(msg->fString);
        break;
    case vfTakMsg::kRateIt:
        value = Py_BuildValue("(NNi)", voPython::ConvertFrom(msg->fUser),
                              voPython::ConvertFrom(msg->fString), msg->fValue);
        break;
    case 25:
    case 26:
    case 34:
    case 37:
    case 45:
    case 51:
    case 58:
        value = voPython::ConvertFrom(msg->fString);
        break;
    case 47:
        // Pairs the number with the sender's key; the string of the message is not passed for this
        // command.
        value = Py_BuildValue("(iN)", msg->fValue, pyKey::NewCopy(sender));
        break;
    default:
        // A command without a case of its own passes the message's integer, so its string and
        // flags do not reach the script.
        value = PyLong_FromLong(msg->fValue);
        break;
    }
    ICallScriptMethod(kfunc_OnTakMsg, static_cast<int>(msg->fCommand), value);
}

void voPythonFileMod::IHandleRTChat(vfTakMsg* msg) {
    // A working copy: flags may be removed from it below while the message, which travels on after
    // this row, stays as it came.
    uint32_t flags = msg->fFlags;
    PyObject* player = nullptr;
    if (msg->HasBCastFlag(voMessage::kNetCreatedRemotely)) {
        // From another client: the player is the session member the
        // network layer names as the sender, whatever name and id the
        // message itself gives. Chat from outside the session is dropped.
        const auto member = msg->fNetSenderID != 0 ? IMemberByID(msg->fNetSenderID) : std::nullopt;
        // The ignore list is checked with the id from the member list, not with the one written in
        // the message. A sender id of 0 skips the lookup and is dropped here too.
        if (!member || VaultAmIgnoringPlayer(member->fPlayerID))
            return;
        // A member of level 0 loses the three staff flags and the text is still delivered; all
        // other flag bits are kept.
        if (member->fQSALevel == 0)
            flags &= ~kStaffChatFlags;
        player = pyPlayer::New(member->fAvatarKey, member->fPlayerName, member->fPlayerID,
                               member->fDistSq);
    } else {
        // Chat made on this client has no network sender to look up, so here the id in the message
        // is the one that counts.
        if (VaultAmIgnoringPlayer(msg->fPlayerID))
            return;
        // For a listed member the avatar key and distance come from the list, but the shown name
        // is the message's own, unlike in the remote branch.
        if (const auto member = IMemberByID(msg->fPlayerID)) {
            player =
                pyPlayer::New(member->fAvatarKey, msg->fUser, member->fPlayerID, member->fDistSq);
        } else {
            // An id that is not in the list is shown as speaking from the local player's avatar at
            // distance 0, with a stock name when the message gives none.
            player = pyPlayer::New(voNetClientApp::LocalPlayerKey(),
                                   msg->fUser.empty() ? ST::string("Anonymous Coward") : msg->fUser,
                                   msg->fPlayerID, 0.f);
        }
    }
    // The script receives the adjusted flags, not those of the message. Each earlier return leaves
    // it uncalled, and row 12 does not learn of the difference.
    ICallScriptMethod(kfunc_OnRTChat, player, msg->fString, flags);
}
