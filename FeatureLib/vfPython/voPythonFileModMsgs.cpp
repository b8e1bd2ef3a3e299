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
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    const size_t count = app ? app->GetNumMembers() : 0;
    for (size_t i = 0; i < count; ++i) {
        voNetClientApp::MemberInfo info;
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
    switch (msg->GetType()) {
    case voVaultNotifyMsg::kRegisteredOwnedAge:
    case voVaultNotifyMsg::kUnRegisteredOwnedAge:
    case voVaultNotifyMsg::kRegisteredVisitAge:
    case voVaultNotifyMsg::kUnRegisteredVisitAge: {
        const int32_t nodeId = msg->GetArgs()->GetInt(voNetCommon::kAgeLinkNode);
        crRef<RelVaultNode> node = VaultGetNode(static_cast<uint32_t>(nodeId));
        // A node that is not there passes as None.
        PyObject* link = node ? pyVaultAgeLinkNode::New(node) : pyGlue::NewNone();
        return link ? Py_BuildValue("(N)", link) : nullptr;
    }
    case voVaultNotifyMsg::kPublicAgeCreated:
    case voVaultNotifyMsg::kPublicAgeRemoved: {
        const ST::string name = msg->GetArgs()->GetString(voNetCommon::kAgeFilename);
        return Py_BuildValue("(N)", name.empty() ? pyGlue::NewNone() : voPython::ConvertFrom(name));
    }
    default:
        return PyTuple_New(0);
    }
}

// One entry of the public age list: (age info, current population,
// population).
PyObject* IPublicAgeEntry(const NetAgeInfo& age) {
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
    if (age.ageLanguage != 0xFFFFFFFF)
        info.SetAgeLanguage(age.ageLanguage);
    PyObject* obj = pyAgeInfoStruct::New(&info);
    if (!obj)
        return nullptr;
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
    voArmatureMod* avatar = koAvatar::IFindArmatureMod(sender);
    auto* brain =
        avatar ? static_cast<voAvBrainCritter*>(avatar->FindBrainByClass(voAvBrainCritter::Index()))
               : nullptr;
    return brain ? pyCritterBrain::New(brain) : pyGlue::NewNone();
}

// ===========================================================================
// Callback objects of the attach

void voPythonFileMod::IMakeCallbacks() {
    if (HasMethod(kfunc_OnVaultEvent) && !fVaultCallback)
        fVaultCallback = std::make_unique<PythonVaultCallback>(this, kfunc_OnVaultEvent);
    if (HasMethod(kfunc_OnDefaultKeyCaught)) {
        // The catcher made last is the one installed.
        fKeyCatcher.reset();
        fKeyCatcher = std::make_unique<vfPythonKeyCatcher>(this);
    }
}

// ===========================================================================
// Event rows

// What a row did with a message: not its class (the next row is asked),
// handled, or handled with the rows after it still asked (chat).
enum class voPythonFileMod::RowOutcome { kNotMine, kHandled, kGoOn };

// The rows in table order. Each converts the message to its class and calls
// its event method with that message's arguments; the table says which
// method each row needs the script to define.
struct voPythonFileMod::EventRows {
    using Outcome = RowOutcome;
    using Handler = Outcome (*)(voPythonFileMod& mod, voMessage* msg);
    struct Row {
        int fMethod; // the method the script must define; kAlways: none
        Handler fHandle;
    };
    static constexpr int kAlways = -1;

    static Outcome ControlKey(voPythonFileMod& mod, voMessage* msg) {
        auto* ctrl = voControlEventMsg::ConvertNoRef(msg);
        if (!ctrl)
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnControlKeyEvent, ctrl->GetControlCode(),
                              ctrl->ControlActivated());
        return Outcome::kHandled;
    }
    static Outcome Timer(voPythonFileMod& mod, voMessage* msg) {
        auto* timer = voTimerCallbackMsg::ConvertNoRef(msg);
        if (!timer)
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnTimer, timer->fID);
        return Outcome::kHandled;
    }
    static Outcome GUINotify(voPythonFileMod& mod, voMessage* msg) {
        auto* gui = vfGUINotifyMsg::ConvertNoRef(msg);
        if (!gui)
            return Outcome::kNotMine;
        mod.IHandleGUINotify(gui);
        return Outcome::kHandled;
    }
    static Outcome PageLoad(voPythonFileMod& mod, voMessage* msg) {
        auto* room = voRoomLoadNotifyMsg::ConvertNoRef(msg);
        if (!room)
            return Outcome::kNotMine;
        const voKey& key = room->GetRoom();
        mod.ICallScriptMethod(kfunc_OnPageLoad, static_cast<int>(room->GetWhatHappen()),
                              key ? key->GetName() : ST::string());
        return Outcome::kHandled;
    }
    static Outcome ClothingUpdate(voPythonFileMod& mod, voMessage* msg) {
        if (!voClothingUpdateBCMsg::ConvertNoRef(msg))
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnClothingUpdate);
        return Outcome::kHandled;
    }
    // Chat (command 0) is the chat row's, further down.
    static Outcome TakMsg(voPythonFileMod& mod, voMessage* msg) {
        auto* tak = vfTakMsg::ConvertNoRef(msg);
        if (!tak || tak->fCommand == vfTakMsg::kHACKChatMsg)
            return Outcome::kNotMine;
        mod.IHandleTakMsg(tak);
        return Outcome::kHandled;
    }
    static Outcome MemberUpdate(voPythonFileMod& mod, voMessage* msg) {
        if (!voMemberUpdateMsg::ConvertNoRef(msg))
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnMemberUpdate);
        return Outcome::kHandled;
    }
    static Outcome RemoteAvatarInfo(voPythonFileMod& mod, voMessage* msg) {
        auto* info = voRemoteAvatarInfoMsg::ConvertNoRef(msg);
        if (!info)
            return Outcome::kNotMine;
        const auto member =
            info->GetAvatarKey() ? IMemberByAvatar(info->GetAvatarKey()) : std::nullopt;
        PyObject* player = member ? pyPlayer::New(member->fAvatarKey, member->fPlayerName,
                                                  member->fPlayerID, member->fDistSq)
                                  : PyLong_FromLong(0);
        mod.ICallScriptMethod(kfunc_OnRemoteAvatarInfo, player);
        return Outcome::kHandled;
    }
    static Outcome QSAMsg(voPythonFileMod& mod, voMessage* msg) {
        auto* qsa = voQSACommunicationMsg::ConvertNoRef(msg);
        if (!qsa)
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnQSAMsg, static_cast<int>(qsa->GetType()),
                              qsa->GetMessageText(), static_cast<int>(qsa->GetQSAPlayerID()));
        return Outcome::kHandled;
    }
    // A failed notice is handled without a call.
    static Outcome VaultNotify(voPythonFileMod& mod, voMessage* msg) {
        auto* vault = voVaultNotifyMsg::ConvertNoRef(msg);
        if (!vault)
            return Outcome::kNotMine;
        if (vault->GetResultCode() == kNetSuccess)
            mod.ICallScriptMethod(kfunc_OnVaultNotify, static_cast<int>(vault->GetType()),
                                  IVaultNoticeArgs(vault));
        return Outcome::kHandled;
    }
    // The rows after it are still asked.
    static Outcome RTChat(voPythonFileMod& mod, voMessage* msg) {
        auto* tak = vfTakMsg::ConvertNoRef(msg);
        if (!tak || tak->fCommand != vfTakMsg::kHACKChatMsg)
            return Outcome::kNotMine;
        mod.IHandleRTChat(tak);
        return Outcome::kGoOn;
    }
    static Outcome AvatarPage(voPythonFileMod& mod, voMessage* msg) {
        auto* page = voPlayerPageMsg::ConvertNoRef(msg);
        if (!page)
            return Outcome::kNotMine;
        voSynchedObject::PushSynchDisabled(false);
        mod.ICallScriptMethod(kfunc_AvatarPage, mod.INewSceneObject(page->fPlayer), !page->fUnload,
                              page->fLastOut);
        voSynchedObject::PopSynchDisabled();
        return Outcome::kHandled;
    }
    static Outcome BeginAgeUnLoad(voPythonFileMod& mod, voMessage* msg) {
        if (!voAgeBeginLoadingMsg::ConvertNoRef(msg))
            return Outcome::kNotMine;
        voSynchedObject::PushSynchDisabled(false);
        mod.ICallScriptMethod(kfunc_BeginAgeUnLoad,
                              mod.INewSceneObject(voNetClientApp::LocalPlayerKey()));
        voSynchedObject::PopSynchDisabled();
        return Outcome::kHandled;
    }
    static Outcome InitialAgeStateLoaded(voPythonFileMod& mod, voMessage* msg) {
        if (!voInitialAgeStateLoadedMsg::ConvertNoRef(msg))
            return Outcome::kNotMine;
        mod.IInitialStateLoaded();
        return Outcome::kHandled;
    }
    static Outcome SDLNotify(voPythonFileMod& mod, voMessage* msg) {
        auto* sdl = voSDLNotificationMsg::ConvertNoRef(msg);
        if (!sdl)
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnSDLNotify, sdl->fVar ? sdl->fVar->GetName() : ST::string(),
                              sdl->fSDLName, sdl->fPlayerID, sdl->fHintString);
        return Outcome::kHandled;
    }
    static Outcome OwnershipChanged(voPythonFileMod& mod, voMessage* msg) {
        if (!voNetOwnershipMsg::ConvertNoRef(msg))
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnOwnershipChanged);
        return Outcome::kHandled;
    }
    static Outcome MarkerMsg(voPythonFileMod& mod, voMessage* msg) {
        auto* marker = vfMarkerMsg::ConvertNoRef(msg);
        if (!marker)
            return Outcome::kNotMine;
        PyObject* args = marker->fType == vfMarkerMsg::kMarkerCaptured
                             ? Py_BuildValue("(I)", marker->fMarkerID)
                             : PyTuple_New(0);
        mod.ICallScriptMethod(kfunc_OnMarkerMsg, static_cast<int>(marker->fType), args);
        return Outcome::kHandled;
    }
    static Outcome LOSNotify(voPythonFileMod& mod, voMessage* msg) {
        auto* hit = voLOSHitMsg::ConvertNoRef(msg);
        if (!hit)
            return Outcome::kNotMine;
        crKeyedObject* obj = hit->fObj ? hit->fObj->ObjectIsLoaded() : nullptr;
        const bool scene = obj && voSceneObject::ConvertNoRef(obj);
        PyObject* object = scene ? pySceneObject::New(hit->fObj) : pyGlue::NewNone();
        PyObject* point = scene ? pyPoint3::New(hit->fHitPoint) : pyGlue::NewNone();
        mod.ICallScriptMethod(kfunc_OnLOSNotify, static_cast<int>(hit->fRequestID), hit->fNoHit,
                              object, point, hit->fDistance);
        return Outcome::kHandled;
    }
    static Outcome BehaviorNotify(voPythonFileMod& mod, voMessage* msg) {
        auto* behavior = voAvatarBehaviorNotifyMsg::ConvertNoRef(msg);
        if (!behavior)
            return Outcome::kNotMine;
        const voKey& sender = behavior->GetSender();
        crKeyedObject* obj = sender ? sender->ObjectIsLoaded() : nullptr;
        voModifier* sent = obj ? voModifier::ConvertNoRef(obj) : nullptr;
        voSceneObject* target = sent && sent->GetNumTargets() > 0 ? sent->GetTarget(0) : nullptr;
        PyObject* avatar = target ? mod.INewSceneObject(target->GetKey()) : pyGlue::NewNone();
        mod.ICallScriptMethod(kfunc_OnBehaviorNotify, static_cast<int>(behavior->fType), avatar,
                              behavior->state);
        return Outcome::kHandled;
    }
    static Outcome MovieEvent(voPythonFileMod& mod, voMessage* msg) {
        auto* movie = vfMovieEventMsg::ConvertNoRef(msg);
        if (!movie)
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnMovieEvent, ST::string(movie->fMovieName.AsString()),
                              static_cast<int>(movie->fReason));
        return Outcome::kHandled;
    }
    static Outcome ScreenCaptureDone(voPythonFileMod& mod, voMessage* msg) {
        auto* capture = voCaptureRenderMsg::ConvertNoRef(msg);
        if (!capture)
            return Outcome::kNotMine;
        voMipmap* mip = capture->GetMipmap();
        mod.ICallScriptMethod(kfunc_OnScreenCaptureDone,
                              mip ? pyImage::New(mip) : pyGlue::NewNone());
        return Outcome::kHandled;
    }
    static Outcome ClimbingBlockerEvent(voPythonFileMod& mod, voMessage* msg) {
        if (!voClimbEventMsg::ConvertNoRef(msg))
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnClimbingBlockerEvent, mod.INewSceneObject(msg->GetSender()));
        return Outcome::kHandled;
    }
    static Outcome AvatarSpawn(voPythonFileMod& mod, voMessage* msg) {
        if (!voAvatarSpawnNotifyMsg::ConvertNoRef(msg))
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnAvatarSpawn, true);
        return Outcome::kHandled;
    }
    static Outcome AccountUpdate(voPythonFileMod& mod, voMessage* msg) {
        auto* account = voAccountUpdateMsg::ConvertNoRef(msg);
        if (!account)
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnAccountUpdate, static_cast<int>(account->GetUpdateType()),
                              static_cast<int>(account->GetResult()),
                              static_cast<int>(account->GetPlayerInt()));
        return Outcome::kHandled;
    }
    static Outcome PublicAgeList(voPythonFileMod& mod, voMessage* msg) {
        auto* list = voNetCommPublicAgeListMsg::ConvertNoRef(msg);
        if (!list)
            return Outcome::kNotMine;
        const std::vector<NetAgeInfo>* ages = list->GetAges();
        const size_t count = ages ? ages->size() : 0;
        PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(count));
        for (size_t i = 0; tuple && i < count; ++i) {
            PyObject* entry = IPublicAgeEntry((*ages)[i]);
            if (!entry) {
                Py_CLEAR(tuple);
                break;
            }
            PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), entry);
        }
        mod.ICallScriptMethod(kfunc_gotPublicAgeList, tuple);
        return Outcome::kHandled;
    }
    static Outcome AIMsg(voPythonFileMod& mod, voMessage* msg) {
        auto* ai = voAIMsg::ConvertNoRef(msg);
        if (!ai)
            return Outcome::kNotMine;
        int type = 0; // kAIMsg_Unknown
        PyObject* args = nullptr;
        if (voAIBrainCreatedMsg::ConvertNoRef(msg)) {
            type = 1;
        } else if (auto* arrived = voAIArrivedAtGoalMsg::ConvertNoRef(msg)) {
            type = 2;
            args = Py_BuildValue("(N)", pyPoint3::New(arrived->Goal()));
        } else if (voAIBrainDestroyedMsg::ConvertNoRef(msg)) {
            type = 3;
        } else if (auto* go = voAIGoToGoalMsg::ConvertNoRef(msg)) {
            type = 4;
            args = Py_BuildValue("(NN)", pyPoint3::New(go->Goal()),
                                 PyBool_FromLong(go->AvoidingAvatars() ? 1 : 0));
        }
        mod.ICallScriptMethod(kfunc_OnAIMsg, IConvertCritterBrain(msg->GetSender()), type,
                              ai->BrainUserString(), args ? args : pyGlue::NewNone());
        return Outcome::kHandled;
    }
    // A score message of the base class passes as vtGameScoreMsg.
    static Outcome GameScoreMsg(voPythonFileMod& mod, voMessage* msg) {
        auto* score = vfGameScoreMsg::ConvertNoRef(msg);
        if (!score)
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnGameScoreMsg, pyGameScoreMsg::New(score));
        return Outcome::kHandled;
    }
    static Outcome SubtitleMsg(voPythonFileMod& mod, voMessage* msg) {
        auto* subtitle = voSubtitleMsg::ConvertNoRef(msg);
        if (!subtitle)
            return Outcome::kNotMine;
        mod.ICallScriptMethod(kfunc_OnSubtitleMsg, subtitle->GetText(), subtitle->GetSpeaker());
        return Outcome::kHandled;
    }

    // Rows 2 to 29 of the event table; row 1, the notification, comes
    // before them in MsgReceive.
    static constexpr Row kRows[] = {
        {kfunc_OnControlKeyEvent, ControlKey},
        {kfunc_OnTimer, Timer},
        {kfunc_OnGUINotify, GUINotify},
        {kfunc_OnPageLoad, PageLoad},
        {kfunc_OnClothingUpdate, ClothingUpdate},
        {kfunc_OnTakMsg, TakMsg},
        {kfunc_OnMemberUpdate, MemberUpdate},
        {kfunc_OnRemoteAvatarInfo, RemoteAvatarInfo},
        {kfunc_OnQSAMsg, QSAMsg},
        {kfunc_OnVaultNotify, VaultNotify},
        {kfunc_OnRTChat, RTChat},
        {kfunc_AvatarPage, AvatarPage},
        {kfunc_BeginAgeUnLoad, BeginAgeUnLoad},
        {kAlways, InitialAgeStateLoaded},
        {kfunc_OnSDLNotify, SDLNotify},
        {kfunc_OnOwnershipChanged, OwnershipChanged},
        {kfunc_OnMarkerMsg, MarkerMsg},
        {kfunc_OnLOSNotify, LOSNotify},
        {kfunc_OnBehaviorNotify, BehaviorNotify},
        {kfunc_OnMovieEvent, MovieEvent},
        {kfunc_OnScreenCaptureDone, ScreenCaptureDone},
        {kfunc_OnClimbingBlockerEvent, ClimbingBlockerEvent},
        {kfunc_OnAvatarSpawn, AvatarSpawn},
        {kfunc_OnAccountUpdate, AccountUpdate},
        {kfunc_gotPublicAgeList, PublicAgeList},
        {kfunc_OnAIMsg, AIMsg},
        {kfunc_OnGameScoreMsg, GameScoreMsg},
        {kfunc_OnSubtitleMsg, SubtitleMsg},
    };
};

bool voPythonFileMod::IHandleEventRows(voMessage* msg) {
    // A row whose method the script does not define lets the message pass
    // on, as does one the script's call let go of the modifier meanwhile.
    for (const EventRows::Row& row : EventRows::kRows) {
        if (row.fMethod != EventRows::kAlways && !HasMethod(row.fMethod))
            continue;
        if (row.fHandle(*this, msg) == RowOutcome::kHandled)
            return true;
    }
    return false;
}

void voPythonFileMod::IHandleGUINotify(vfGUINotifyMsg* msg) {
    PyObject* control = msg->fControlKey ? IConvertGUIControl(msg->fControlKey) : pyGlue::NewNone();
    int32_t id = -1;
    if (const voKey& sender = msg->GetSender()) {
        for (const voPythonParameter& param : fParameters) {
            const bool dialog = param.fValueType == voPythonParameter::kGUIDialog ||
                                param.fValueType == voPythonParameter::kGUIPopUpMenu;
            if (dialog && param.fObjectKey && param.fObjectKey->GetUoid() == sender->GetUoid())
                id = param.fID;
        }
    }
    ICallScriptMethod(kfunc_OnGUINotify, id, control, static_cast<int>(msg->fEvent));
}

void voPythonFileMod::IHandleTakMsg(vfTakMsg* msg) {
    const voKey& sender = msg->GetSender();
    PyObject* value = nullptr;
    switch (msg->fCommand) {
    case vfTakMsg::kSetChatFadeDelay:
        value = PyFloat_FromDouble(msg->fDelay);
        break;
    case vfTakMsg::kSetTextChatAdminMode:
        value = PyLong_FromLong((msg->fFlags & vfTakMsg::kAdminMsg) ? 1 : 0);
        break;
    case vfTakMsg::kYesNoDialog:
    case vfTakMsg::kRegisterImager:
        value = Py_BuildValue("(NN)", voPython::ConvertFrom(msg->fString), pyKey::NewCopy(sender));
        break;
    case vfTakMsg::kAddPlayerDevice:
    case vfTakMsg::kRemovePlayerDevice:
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
        value = Py_BuildValue("(iN)", msg->fValue, pyKey::NewCopy(sender));
        break;
    default:
        value = PyLong_FromLong(msg->fValue);
        break;
    }
    ICallScriptMethod(kfunc_OnTakMsg, static_cast<int>(msg->fCommand), value);
}

void voPythonFileMod::IHandleRTChat(vfTakMsg* msg) {
    uint32_t flags = msg->fFlags;
    PyObject* player = nullptr;
    if (msg->HasBCastFlag(voMessage::kNetCreatedRemotely)) {
        // From another client: the player is the session member the
        // network layer names as the sender, whatever name and id the
        // message itself gives. Chat from outside the session is dropped.
        const auto member = msg->fNetSenderID != 0 ? IMemberByID(msg->fNetSenderID) : std::nullopt;
        if (!member || VaultAmIgnoringPlayer(member->fPlayerID))
            return;
        if (member->fQSALevel == 0)
            flags &= ~kStaffChatFlags;
        player = pyPlayer::New(member->fAvatarKey, member->fPlayerName, member->fPlayerID,
                               member->fDistSq);
    } else {
        if (VaultAmIgnoringPlayer(msg->fPlayerID))
            return;
        if (const auto member = IMemberByID(msg->fPlayerID)) {
            player =
                pyPlayer::New(member->fAvatarKey, msg->fUser, member->fPlayerID, member->fDistSq);
        } else {
            player = pyPlayer::New(voNetClientApp::LocalPlayerKey(),
                                   msg->fUser.empty() ? ST::string("Anonymous Coward") : msg->fUser,
                                   msg->fPlayerID, 0.f);
        }
    }
    ICallScriptMethod(kfunc_OnRTChat, player, msg->fString, flags);
}
