/*
 * Picks objects and avatars under the mouse cursor and runs the offer of a book to another player.
 * IEval sends pick rays from the camera; their hits return through MsgReceive and set
 * fCurrentClickable and fClickableMap, whose keys answer probes with cursor changes.
 * InterpretInputEvent turns the left button into picked messages or, while fBookMode is not
 * kNotOffering, into offer steps. The mouse, manager commands, player paging and animation notices
 * share the offer state in fBookMode, fOffereeKey and fPendingLink. No ray goes out until a render
 * message has supplied fPipe.
 */
#include "voNetClient/voSceneInputInterface.h"

#include "CoreLib/stFormat.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRemoteAvatarInfoMsg.h"
#include "vnModifier/voLogicModBase.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voDispatchBase.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voModifier/voInterfaceInfoModifier.h"
#include "voNetApp.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voSpawnPointInfo.h"
#include "voPipeline.h"
#include "voVault/voVaultAges.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "vogDispatch.h"

#include <algorithm>
#include <cmath>

namespace {

// How far along the view ray the end of a pick ray lies, and how far in
// front of the camera it starts (so that the camera's own body is not hit).
constexpr float kRayLength = 10000.f;
constexpr float kRayStartOffset = 0.3f;

// Offer targeting: the two avatars must face each other this squarely,
// stand closer than this (squared) and at nearly the same height.
constexpr float kFacingDot = 0.7f;
// Squared, so 16 stands for a distance of 4 units.
constexpr float kOfferReachSq = 16.f;
constexpr float kOfferHeightDiff = 1.f;

// What IPlayerIDOf answers for an avatar that belongs to no known player.
constexpr uint32_t kNoPlayerID = 0xFFFFFFFF;

// The names the two pick rays carry, made once: the rays go out every frame.
const ST::string& FindClickableName() {
    static const ST::string name("Scene Input Interface: Find Clickable");
    return name;
}
const ST::string& FindLocalAvatarName() {
    static const ST::string name("Scene Input Interface: Find Local Avatar");
    return name;
}

bool Contains(const std::vector<voKey>& list, const voKey& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

// The session member whose avatar that is, when there is one.
bool FindMember(const voKey& avatar, voNetClientApp::MemberInfo* out) {
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    if (!app || !avatar)
        return false;
    for (size_t i = 0; i < app->GetNumMembers(); ++i) {
        voNetClientApp::MemberInfo info;
        // The result is copied out on a match alone; on false the caller's struct is as it was.
        if (app->GetMemberInfo(i, &info) && info.fAvatarKey == avatar) {
            *out = info;
            return true;
        }
    }
    return false;
}

// A line in the network log for a message of another client that was not
// taken.
void IRefuse(const voInputIfaceMgrMsg* msg, const char* why) {
    voNetApp::StaticDebugMsg(
        ST::format("Scene input: dropped command {} from {}: {}", msg->GetCommand(),
                   msg->GetSender() ? msg->GetSender()->GetName() : "nobody", why));
}

// The axis is brought to length one so that the products in IOfferTargetInReach can be read as
// cosines, even when the transform is scaled.
crVector3 UnitUpAxis(const crMatrix44& l2w) {
    crVector3 axis = l2w.GetAxis(crMatrix44::kUp);
    axis.Normalize();
    return axis;
}

} // namespace

voSceneInputInterface::voSceneInputInterface() {
    SetEnabled(true);
}

voSceneInputInterface::~voSceneInputInterface() = default;

// ---- Life in the stack --------------------------------------------------------

void voSceneInputInterface::Init(voInputInterfaceMgr* manager) {
    voInputInterface::Init(manager);
    const voKey mgrKey = manager ? manager->GetKey() : voKey();
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && mgrKey) {
        // The registrations carry the manager's key, and the messages reach this layer's
        // MsgReceive from there. The render message is needed once, to learn the pipeline, and
        // MsgReceive drops this registration when it arrives.
        dispatch->RegisterForExactType(voRenderMsgIDX, mgrKey);
        dispatch->RegisterForExactType(voInputIfaceMgrMsgIDX, mgrKey);
        dispatch->RegisterForExactType(voPlayerPageMsgIDX, mgrKey);
    }
    // Everything is put back to the state of a fresh layer, so a second Init does not start with
    // keys or an offer left from the first.
    fPipe = nullptr;
    fCurrentClickable = voKey();
    fCurrentClickableLogicMod = voKey();
    fLastClicked = voKey();
    fOffereeKey = voKey();
    fButtonState = 0;
    fClickability = true;
    fCurrClickIsAvatar = false;
    fLastClickIsAvatar = false;
    fFadedLocalAvatar = false;
    fBookMode = kNotOffering;
    fPendingLink = false;

    // The manager becomes a receiver of its own control events, so that
    // they come back to the layers (the ignore-avatars control).
    if (mgrKey) {
        auto* add = new voCmdIfaceModMsg; // by exact type
        add->SetSender(mgrKey);
        add->SetCmd(voCmdIfaceModMsg::kAdd);
        add->SetBCastFlag(voMessage::kLocalPropagate);
        add->Send();
    }
}

void voSceneInputInterface::Shutdown() {
    // A null fPipe means that no render message has arrived, so its registration still stands.
    // Otherwise MsgReceive has already taken it back and there is just the pointer to forget.
    if (!fPipe) {
        if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && fManager)
            dispatch->UnRegisterForExactType(voRenderMsgIDX, fManager->GetKey());
    } else {
        fPipe = nullptr;
    }
}

// ---- Cursor -------------------------------------------------------------------

void voSceneInputInterface::SetCurrentCursorID(uint32_t id) {
    // The picking code asks for the plain cursors in every mode, and this switch maps them to the
    // offer's own. In kBookOffered, for example, kCursorPoised becomes kCursorOfferBookHilite, and
    // an id other than poised, clicked or null becomes kCursorClickDisabled. Once the offer is
    // accepted the cursor stays kCursorOfferBook whatever is asked. Callers should pass plain ids,
    // since the mapping is not meant to run twice on one id.
    switch (fBookMode) {
    case kOfferBook:
    case kBookOffered:
        if (id == kCursorPoised)
            id = kCursorOfferBookHilite;
        else if (id == kCursorClicked)
            id = kCursorOfferBookClicked;
        else if (id == kNullCursor)
            id = kCursorOfferBook;
        else
            id = kCursorClickDisabled;
        break;
    case kOfferAccepted:
    case kOfferLinkPending:
        id = kCursorOfferBook;
        break;
    default:
        break;
    }
    fCurrentCursor = id;
}

void voSceneInputInterface::ResetClickableState() {
    // The open click ends first, while its key is still known, so that the object gets its unpick
    // message.
    if (fLastClicked)
        ISetLastClicked(voKey(), crPoint3());
    ClearClickableMap();
    fCurrentClickable = voKey();
    fCurrentClickableLogicMod = voKey();
    fCurrClickIsAvatar = false;
    SetCurrentCursorID(kNullCursor);
}

// ---- Frame --------------------------------------------------------------------

bool voSceneInputInterface::IEval(double secs, float del, uint32_t dirty) {
    (void)secs;
    (void)del;
    (void)dirty;

    voMouseDevice* mouse = voMouseDevice::GetInstance();
    // Rays need a visible cursor. When it is hidden no hit will arrive to undo the fade of the
    // local avatar, so the branch below undoes it.
    if (mouse && mouse->GetCursorOpacity() > 0.f && !voMouseDevice::IsCursorHidden()) {
        IRequestLOSCheck(mouse->GetCursorX(), mouse->GetCursorY(), kFindLocalAvatarRay);
        // The local avatar ray above goes out even when clicking is switched off, because the fade
        // does not depend on clicking.
        if (fClickability)
            IRequestLOSCheck(mouse->GetCursorX(), mouse->GetCursorY(), kFindClickableRay);
    } else if (fFadedLocalAvatar) {
        IHalfFadeAvatar(false);
    }

    // Ask every test's logic whether it may be clicked now; the answers
    // come back as cursor changes.
    const voKey mgrKey = fManager ? fManager->GetKey() : voKey();
    // If an answer is handled inside Send, it can clear fClickableMap through ResetClickableState.
    // The index loop compares with the current size on each turn and then simply ends, where an
    // iterator would be left dangling.
    for (size_t i = 0; i < fClickableMap.size(); ++i) {
        auto* probe = new voFakeOutMsg; // to modifiers
        probe->SetSender(mgrKey);
        probe->AddReceiver(fClickableMap[i].fKey);
        probe->SetBCastFlag(voMessage::kLocalPropagate);
        probe->Send();
    }

    // One willing test is enough. When none is willing the cursor is left as the last hit or reset
    // set it.
    const bool clickable = std::any_of(fClickableMap.begin(), fClickableMap.end(),
                                       [](const ClickableTest& test) { return test.fVal; });
    if (clickable)
        SetCurrentCursorID(fLastClicked ? kCursorClicked : kCursorPoised);
    return true;
}

void voSceneInputInterface::IRequestLOSCheck(float x, float y, uint32_t id) {
    if (!fPipe || !fManager)
        return;
    // The cursor position is a fraction of the screen: on a pipeline 800 wide, x = 0.5 gives pixel
    // 400.
    const int32_t px = static_cast<int32_t>(static_cast<float>(fPipe->Width()) * x);
    const int32_t py = static_cast<int32_t>(static_cast<float>(fPipe->Height()) * y);
    crPoint3 end;
    fPipe->ScreenToWorldPoint(1, sizeof(int32_t), &px, &py, kRayLength, sizeof(crPoint3), &end);
    const crPoint3 camera = fPipe->GetViewPositionWorld();
    crVector3 dir = end - camera;
    // The direction needs length one, or kRayStartOffset would not be a distance in world units.
    dir.Normalize();
    const crPoint3 start = camera + dir * kRayStartOffset;

    auto* request =
        new voLOSRequestMsg(fManager->GetKey(), start, end, voSimDefs::kLOSDBNone,
                            voLOSRequestMsg::kTestClosest, voLOSRequestMsg::kReportHitOrMiss);
    // The id comes back in the hit message and tells IHandleLOSHit which of the two rays it
    // answers.
    request->SetRequestID(id);
    if (id == kFindClickableRay) {
        request->SetRequestType(voSimDefs::kLOSDBUIItems);
        request->SetCullDB(voSimDefs::kLOSDBUIBlockers);
        request->SetRequestName(FindClickableName());
    } else {
        request->SetRequestType(voSimDefs::kLOSDBLocalAvatar);
        request->SetRequestName(FindLocalAvatarName());
    }
    fLastStartPt = start;
    fLastEndPt = end;
    request->Send();
}

void voSceneInputInterface::IHalfFadeAvatar(bool out) {
    auto* fade = new voIfaceFadeAvatarMsg;
    fade->SetSubjectKey(voNetClientApp::LocalPlayerKey());
    fade->SetFadeOut(out);
    fade->SetAllBCastFlags(voMessage::kBCastByExactType | voMessage::kLocalPropagate);
    fade->Send();
    // Remembers the last order sent. The callers test it first, so a fade message goes out on a
    // change and not on each frame.
    fFadedLocalAvatar = out;
}

// ---- Messages -----------------------------------------------------------------

bool voSceneInputInterface::MsgReceive(voMessage* msg) {
    if (auto* hit = voLOSHitMsg::ConvertNoRef(msg))
        return IHandleLOSHit(hit);
    if (auto* cursor = voCursorChangeMsg::ConvertNoRef(msg))
        return IHandleCursorChange(cursor);
    if (auto* render = voRenderMsg::ConvertNoRef(msg)) {
        // The pointer is kept for the rays, and the registration ends at once because the message
        // would otherwise keep coming with nothing more to tell.
        fPipe = render->Pipeline();
        if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && fManager)
            dispatch->UnRegisterForExactType(voRenderMsgIDX, fManager->GetKey());
        return true;
    }
    if (auto* page = voPlayerPageMsg::ConvertNoRef(msg))
        return IHandlePlayerPage(page);
    if (auto* mgrMsg = voInputIfaceMgrMsg::ConvertNoRef(msg))
        return IHandleMgrMsg(mgrMsg);
    if (auto* notify = voNotifyMsg::ConvertNoRef(msg)) {
        // The notice is merely overheard: the answer is false even when it changed the offer's
        // state.
        IHandleMultistageNotify(notify);
        return false;
    }
    return false;
}

bool voSceneInputInterface::IHandleLOSHit(voLOSHitMsg* hit) {
    // A hit that carries no object key is treated like a miss, so the code below may use fObj
    // whenever noHit is false.
    const bool noHit = hit->fNoHit || !hit->fObj;
    if (hit->fRequestID == kFindLocalAvatarRay) {
        const voKey local = voNetClientApp::LocalPlayerKey();
        // The fade follows changes: the first hit on the local avatar fades it, further hits do
        // nothing, and the first miss or hit on something else brings it back.
        if (!noHit && local && hit->fObj == local) {
            if (!fFadedLocalAvatar)
                IHalfFadeAvatar(true);
        } else if (fFadedLocalAvatar) {
            IHalfFadeAvatar(false);
        }
        return true;
    }
    if (hit->fRequestID != kFindClickableRay)
        return false;
    // The answer to a ray sent before clicking was switched off can still arrive; taking it would
    // make an object clickable again.
    if (!fClickability)
        return true;

    // The key may name an object that is not loaded. That counts as a miss and ends the current
    // pick.
    voSceneObject* so = noHit ? nullptr : voSceneObject::ConvertNoRef(hit->fObj->ObjectIsLoaded());
    if (!so) {
        ResetClickableState();
        return true;
    }
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        voModifier* mod = so->GetModifier(i);
        // During an offer plain objects are passed over, and an avatar is the one thing that can
        // be picked.
        if (fBookMode == kNotOffering) {
            if (auto* info = voInterfaceInfoModifier::ConvertNoRef(mod)) {
                voLogicModBase* logic = nullptr;
                for (size_t j = 0; j < so->GetNumModifiers() && !logic; ++j)
                    logic = voLogicModBase::ConvertNoRef(so->GetModifier(j));
                if (!logic)
                    return true;
                // Same object as at the last hit: the click point moves and nothing else.
                // Rebuilding the map would set each fVal back to false and lose the answers
                // already received.
                if (fCurrentClickable == hit->fObj) {
                    fCurrentClickPoint = hit->fHitPoint;
                } else {
                    ClearClickableMap();
                    SetCurrentCursorID(kNullCursor);
                    fCurrentClickable = hit->fObj;
                    fCurrentClickableLogicMod = logic->GetKey();
                    fCurrentClickPoint = hit->fHitPoint;
                    // Each test starts as false, so the object does not get the poised cursor
                    // until one of these keys has answered a probe from IEval.
                    for (size_t k = 0; k < info->GetNumReferencedKeys(); ++k)
                        fClickableMap.push_back({info->GetReferencedKey(k), false});
                }
                fCurrClickIsAvatar = false;
                return true;
            }
        }
        if (voArmatureMod::ConvertNoRef(mod)) {
            IHandleAvatarHit(hit->fObj, hit->fHitPoint);
            return true;
        }
    }
    fCurrentClickPoint = hit->fHitPoint;
    // The object is neither an interface object nor an avatar that counts here, so whatever was
    // picked before is dropped.
    ResetClickableState();
    return false;
}

void voSceneInputInterface::IHandleAvatarHit(const voKey& avatar, const crPoint3& hitPoint) {
    voArmatureMod* armature = voAvatarMgr::ArmatureOn(avatar);
    if (armature && armature->IsMidLink())
        return;
    voNetClientApp::MemberInfo member;
    // Avatars without a known member, with a staff level other than 0 or of a player on the ignore
    // list do not become clickable.
    if (!FindMember(avatar, &member) || member.fQSALevel != 0 ||
        VaultAmIgnoringPlayer(member.fPlayerID))
        return;

    // While an offer waits for its answer the offeree is the one avatar that can be picked;
    // releasing the button over it withdraws the offer.
    if (fBookMode == kBookOffered && avatar != fOffereeKey)
        return;
    if (fBookMode == kOfferBook) {
        voArmatureBrain* brain = armature ? armature->GetCurrentBrain() : nullptr;
        voAvatarMgr* avatars = voAvatarMgr::GetInstance();
        // A target that is busy with a task, or a cooperation already under way, rules out a new
        // offer for now. The disabled cursor with the player's name shows who was meant.
        if ((brain && brain->IsRunningTask()) || (avatars && avatars->IsACoopRunning())) {
            SetCurrentCursorID(kCursorClickDisabled);
            voMouseDevice::AddNameToCursor(member.fPlayerName);
            return;
        }
        if (!IOfferTargetInReach(avatar)) {
            ResetClickableState();
            return;
        }
    }
    // These two lists are filled by the manager commands with which players take their own avatar
    // out of clicking. The name is still shown, but under the disabled cursor.
    if (Contains(fIgnoredAvatars, avatar) || Contains(fGUIIgnoredAvatars, avatar)) {
        SetCurrentCursorID(kCursorClickDisabled);
        voMouseDevice::AddNameToCursor(member.fPlayerName);
        return;
    }

    // An avatar has no tests to probe, so the map stays empty and the poised cursor is set here
    // instead of in IEval.
    ClearClickableMap();
    fCurrentClickable = avatar;
    fCurrentClickableLogicMod = voKey();
    fCurrClickIsAvatar = true;
    SetCurrentCursorID(kCursorPoised);
    fCurrentClickPoint = hitPoint;
    voMouseDevice::AddNameToCursor(member.fPlayerName);
}

bool voSceneInputInterface::IOfferTargetInReach(const voKey& target) const {
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    voArmatureMod* local = avatars ? avatars->GetLocalAvatar() : nullptr;
    voSceneObject* localSO = local && local->GetNumTargets() ? local->GetTarget(0) : nullptr;
    if (!localSO)
        return true; // nobody to stand face to face with
    // A target that is not loaded has no position to measure, so it is out of reach.
    auto* targetSO = voSceneObject::ConvertNoRef(target ? target->ObjectIsLoaded() : nullptr);
    if (!targetSO)
        return false;

    const crMatrix44 localL2W = localSO->GetLocalToWorld();
    const crMatrix44 targetL2W = targetSO->GetLocalToWorld();
    const crVector3 localUp = UnitUpAxis(localL2W);
    const crVector3 targetUp = UnitUpAxis(targetL2W);
    // Avatars that face each other have opposite axes and a product near -1. The limit of -0.7
    // allows a deviation of about 45 degrees: exactly opposite gives -1 and passes, a right angle
    // gives 0 and is refused.
    if (localUp.InnerProduct(targetUp) > -kFacingDot)
        return false;

    const crVector3 localPos = localL2W.GetTranslate();
    const crVector3 targetPos = targetL2W.GetTranslate();
    crVector3 toLocal = localPos - targetPos;
    const float distSq = toLocal.MagnitudeSquared();
    // Two avatars on the same spot give a zero vector, which has no direction to normalize. Its
    // product below is 0, less than 0.7, so the target is refused.
    if (distSq > 0.f)
        toLocal.Normalize();
    // Turning towards each other is not enough: the line between the two positions must also run
    // along the local avatar's axis, within the same 45 degrees or so.
    if (localUp.InnerProduct(toLocal) < kFacingDot)
        return false;
    // A distance of 3.9 gives 15.21 and passes; exactly 4 gives 16 and is refused.
    if (distSq >= kOfferReachSq)
        return false;
    // Height is tested on its own, since an avatar one floor up can still be within the distance.
    // A difference of exactly 1 passes.
    return std::fabs(localPos.fZ - targetPos.fZ) <= kOfferHeightDiff;
}

bool voSceneInputInterface::IHandleCursorChange(voCursorChangeMsg* msg) {
    const voKey& sender = msg->GetSender();
    for (ClickableTest& test : fClickableMap) {
        // An answer from a key that is not in the map belongs to an object the cursor has already
        // left, and changes nothing.
        if (test.fKey != sender)
            continue;
        // The answer's own code for "not now", not the layers' null cursor.
        if (msg->GetType() == voCursorChangeMsg::kNullCursor) {
            test.fVal = false;
            if (sender == fCurrentClickableLogicMod) {
                // A refusal by the picked object's own logic ends the whole pick. The return must
                // follow at once, because the reset clears the vector this loop is walking.
                ResetClickableState();
                return true;
            }
        } else {
            // The cursor itself is not touched here; IEval reads the flag and chooses between
            // poised and clicked.
            test.fVal = true;
        }
    }
    return true;
}

// ---- Mouse and control input ----------------------------------------------------

bool voSceneInputInterface::InterpretInputEvent(voInputEventMsg* msg) {
    if (auto* control = voControlEventMsg::ConvertNoRef(msg)) {
        if (control->GetControlCode() != B_CONTROL_IGNORE_AVATARS)
            return false;
        // Held, the other players' avatars drop out of the clickable ray.
        const uint32_t db =
            control->ControlActivated() ? voSimDefs::kLOSDBNone : voSimDefs::kLOSDBUIItems;
        // The list holds the other players' avatars that IHandlePlayerPage has seen arrive. One
        // whose armature or controller is not there at the moment is passed over.
        for (const voKey& key : fLocalIgnoredAvatars) {
            voArmatureMod* armature = voAvatarMgr::ArmatureOn(key);
            if (voPhysicalControllerCore* controller =
                    armature ? armature->GetController() : nullptr)
                controller->SetLOSDB(db);
        }
        return true;
    }

    auto* mouse = voMouseEventMsg::ConvertNoRef(msg);
    if (!mouse)
        return false;
    // After the offeree has accepted, mouse events are swallowed until the link is done, so no
    // click can change the target half-way.
    if (fBookMode == kOfferAccepted || fBookMode == kOfferLinkPending)
        return true;

    // The step through uint16_t stops sign extension: a 16-bit value with its top bit set becomes
    // 0x8000 here and not 0xFFFF8000, which would match no button constant.
    const auto button = static_cast<uint32_t>(static_cast<uint16_t>(mouse->GetButton()));
    if (button == kLeftButtonDown) {
        // A press counts when something is picked, no earlier click is open and the cursor is not
        // the null cursor, which means that nothing here can be clicked now.
        if (fCurrentClickable && !fLastClicked && fCurrentCursor != kNullCursor) {
            fButtonState |= 1;
            ISetLastClicked(fCurrentClickable, fCurrentClickPoint);
            SetCurrentCursorID(kCursorClicked);
            return true;
        }
        // A press beside any target gives up an offer that nobody has received yet. In
        // kBookOffered it does not; there the offeree has to be clicked.
        if (fBookMode == kOfferBook)
            IEndOfferMode();
        return false;
    }
    if (button == kLeftButtonUp) {
        const bool overAvatar = fCurrentClickable && fCurrClickIsAvatar;
        // The offer moves on the release, not on the press. From kOfferBook a release over an
        // avatar sends the offer and goes to kBookOffered; the next release over that avatar
        // withdraws it and goes back to kOfferBook, ready for another target.
        if (fBookMode == kOfferBook) {
            if (overAvatar) {
                ISendOfferNotification(fCurrentClickable, kOfferTheBook, true);
                fBookMode = kBookOffered;
                fOffereeKey = fCurrentClickable;
            } else {
                IEndOfferMode();
            }
        } else if (fBookMode == kBookOffered && overAvatar) {
            // Sent before fOffereeKey is cleared, because the notice takes its receiver from that
            // key. The second notice tells this client's own book that the offer is over.
            ISendOfferNotification(fOffereeKey, kWithdrawOffer, true);
            ISendOfferNotification(voNetClientApp::LocalPlayerKey(), kOfferOver, false);
            fBookMode = kOfferBook;
            fOffereeKey = voKey();
        }
        if (fLastClicked) {
            fButtonState &= static_cast<uint8_t>(~1u);
            ISetLastClicked(voKey(), crPoint3());
            return true;
        }
        return false;
    }
    return false;
}

// ---- Picking --------------------------------------------------------------------

void voSceneInputInterface::ISetLastClicked(const voKey& key, const crPoint3& hitPoint) {
    // While a book is on offer a click is a step of the offer, so no pick message goes out and the
    // last click stays as it is.
    if (fBookMode != kNotOffering)
        return;
    const voKey mgrKey = fManager ? fManager->GetKey() : voKey();
    if (fLastClicked) {
        if (fLastClickIsAvatar) {
            auto* deselect = new voRemoteAvatarInfoMsg; // by exact type
            // An empty avatar key in this message means that no avatar is selected any more.
            deselect->SetAvatarKey(voKey());
            deselect->Send();
        } else {
            auto* unpick = new voPickedMsg; // to modifiers
            unpick->SetSender(mgrKey);
            unpick->AddReceiver(fLastClicked);
            unpick->fPicked = false;
            unpick->fHitPoint = crPoint3(0, 0, 0);
            unpick->Send();
        }
    }
    fLastClicked = key;
    // Kept beside the key because fCurrClickIsAvatar follows the cursor: by the time of the
    // release it may describe something else.
    fLastClickIsAvatar = key && fCurrClickIsAvatar;
    if (key) {
        auto* pick = new voPickedMsg;
        pick->SetSender(mgrKey);
        pick->AddReceiver(key);
        pick->fPicked = true;
        pick->fHitPoint = hitPoint;
        pick->Send();
        if (fLastClickIsAvatar) {
            auto* select = new voRemoteAvatarInfoMsg;
            select->SetAvatarKey(key);
            select->Send();
        }
    }
}

// ---- Players and manager commands -------------------------------------------------

bool voSceneInputInterface::IHandlePlayerPage(voPlayerPageMsg* page) {
    if (page->fUnload) {
        // The keys of an avatar that has gone must leave all three lists, or a player who comes
        // back would still be treated as ignored.
        for (auto* list : {&fIgnoredAvatars, &fGUIIgnoredAvatars, &fLocalIgnoredAvatars})
            std::erase(*list, page->fPlayer);
        // The offeree left before answering, so the offer ends and the local avatar becomes
        // clickable again for the others. An offer already accepted is not ended here; the later
        // notices finish it.
        if (fBookMode == kBookOffered && page->fPlayer && page->fPlayer == fOffereeKey) {
            ISendOfferNotification(voNetClientApp::LocalPlayerKey(), kOfferOver, false);
            fOffereeKey = voKey();
            fBookMode = kNotOffering;
            ISendAvatarDisabledNotification(true);
        }
        return false;
    }

    const voKey local = voNetClientApp::LocalPlayerKey();
    if (!page->fPlayer || page->fPlayer == local)
        return false;
    // The same avatar can be announced more than once, and the list keeps its key a single time.
    if (!Contains(fLocalIgnoredAvatars, page->fPlayer))
        fLocalIgnoredAvatars.push_back(page->fPlayer);
    // When the message carries no usable client id (a negative one), the id is looked up from the
    // avatar.
    const uint32_t playerID =
        page->fClientID >= 0 ? static_cast<uint32_t>(page->fClientID) : IPlayerIDOf(page->fPlayer);
    // The newcomer was not there when the other clients were told that this avatar is not
    // clickable during an offer, so it is told now, alone.
    if (fBookMode != kNotOffering)
        ISendAvatarDisabledTo(playerID, false);
    // The same holds for an avatar made unclickable by the GUI: the newcomer has to hear of it
    // separately.
    if (local && Contains(fGUIIgnoredAvatars, local)) {
        ISendAvatarDisabledTo(playerID, true);
        return true;
    }
    return false;
}

bool voSceneInputInterface::IChangeAvatarList(std::vector<voKey>& list, const voKey& avatar,
                                              bool disable) {
    // Worked out before the list changes, so the answer tells whether the avatar was already
    // listed or is the offeree. It also prevents a duplicate: disabling the same avatar twice
    // gives false, then true, with one entry in the list. The offeree is not added at all, so it
    // stays clickable for a withdrawal.
    const bool handled = (avatar && avatar == fOffereeKey) || Contains(list, avatar);
    if (disable) {
        if (!handled)
            list.push_back(avatar);
    } else {
        std::erase(list, avatar);
    }
    return handled;
}

bool voSceneInputInterface::IHandleMgrMsg(voInputIfaceMgrMsg* msg) {
    // This flag marks a message from another client. The cases below use it to limit what such a
    // message may change here.
    const bool remote = msg->HasBCastFlag(voMessage::kNetNonLocal);
    const uint8_t command = msg->GetCommand();
    switch (command) {
    case voInputIfaceMgrMsg::kEnableClickables:
    case voInputIfaceMgrMsg::kDisableClickables:
        if (remote) {
            IRefuse(msg, "another client may not switch this client's clicking");
            return true;
        }
        fClickability = command == voInputIfaceMgrMsg::kEnableClickables;
        // The current pick has to go at once, since the hits that would replace it are ignored
        // from now on.
        if (!fClickability)
            ResetClickableState();
        return true;

    case voInputIfaceMgrMsg::kDisableAvatarClickable:
    case voInputIfaceMgrMsg::kEnableAvatarClickable:
    case voInputIfaceMgrMsg::kGUIDisableAvatarClickable:
    case voInputIfaceMgrMsg::kGUIEnableAvatarClickable: {
        const voKey& avatar = msg->GetAvKey();
        // Another client speaks for its own avatar only.
        if (remote &&
            (!avatar || avatar != msg->GetSender() || avatar == voNetClientApp::LocalPlayerKey())) {
            IRefuse(msg, "not the sender's own avatar");
            return true;
        }
        const bool gui = command == voInputIfaceMgrMsg::kGUIDisableAvatarClickable ||
                         command == voInputIfaceMgrMsg::kGUIEnableAvatarClickable;
        const bool disable = command == voInputIfaceMgrMsg::kDisableAvatarClickable ||
                             command == voInputIfaceMgrMsg::kGUIDisableAvatarClickable;
        // The GUI and the plain commands keep separate lists, so enabling an avatar for one leaves
        // it disabled if the other still holds it.
        return IChangeAvatarList(gui ? fGUIIgnoredAvatars : fIgnoredAvatars, avatar, disable);
    }

    case voInputIfaceMgrMsg::kSetOfferBookMode:
    case voInputIfaceMgrMsg::kClearOfferBookMode:
    case voInputIfaceMgrMsg::kNotifyOfferAccepted:
    case voInputIfaceMgrMsg::kNotifyOfferRejected:
    case voInputIfaceMgrMsg::kNotifyOfferCompleted:
    case voInputIfaceMgrMsg::kSetShareSpawnPoint:
    case voInputIfaceMgrMsg::kSetShareAgeInstanceGuid:
        return IHandleOfferCommand(msg);

    default:
        return false;
    }
}

// ---- Offer ------------------------------------------------------------------------

bool voSceneInputInterface::IHandleOfferCommand(voInputIfaceMgrMsg* msg) {
    const voKey local = voNetClientApp::LocalPlayerKey();
    const uint8_t command = msg->GetCommand();

    // Only the offeree answers from another client, and only in the state
    // the answer is for; the mode commands come from this client's scripts.
    if (msg->HasBCastFlag(voMessage::kNetNonLocal)) {
        const bool fromOfferee = fOffereeKey && msg->GetSender() == fOffereeKey;
        // Accepting and completing must also carry the offeree's own player id. The completed
        // command's page id becomes fOffereeID, the player who is linked, so it may not name
        // somebody else.
        const bool offereeID = fromOfferee && msg->GetPageID() == IPlayerIDOf(fOffereeKey);
        const char* why = nullptr;
        switch (command) {
        case voInputIfaceMgrMsg::kNotifyOfferAccepted:
            if (fBookMode != kBookOffered)
                why = "no offer waits for an answer";
            else if (!offereeID)
                why = "not from the offeree";
            break;
        case voInputIfaceMgrMsg::kNotifyOfferRejected:
            if (fBookMode != kBookOffered)
                why = "no offer waits for an answer";
            else if (!fromOfferee)
                why = "not from the offeree";
            break;
        case voInputIfaceMgrMsg::kNotifyOfferCompleted:
            // fPendingLink covers an offer whose mode was cleared after it had been accepted:
            // fBookMode is kNotOffering again, but the link is still due.
            if (fBookMode != kOfferAccepted && fBookMode != kOfferLinkPending && !fPendingLink)
                why = "no accepted offer";
            else if (!offereeID)
                why = "not from the offeree";
            break;
        default:
            why = "offer mode is this client's own";
            break;
        }
        if (why) {
            IRefuse(msg, why);
            return true;
        }
    }

    // The usual course: kSetOfferBookMode leads to kOfferBook, a click on an avatar to
    // kBookOffered, kNotifyOfferAccepted to kOfferAccepted. kNotifyOfferCompleted then makes the
    // link and ends in kNotOffering, or in kOfferLinkPending while the sharing animation still has
    // to finish.
    switch (command) {
    case voInputIfaceMgrMsg::kSetOfferBookMode:
        fBookMode = kOfferBook;
        fOffereeKey = voKey();
        // The sender is the book itself, and ISendOfferNotification addresses its notices to this
        // key.
        fBookKey = msg->GetSender();
        fOfferedAgeInstance = msg->GetAgeName();
        fOfferedAgeFile = msg->GetAgeFileName();
        // While offering, the local avatar is not clickable for the other players; every way out
        // of the mode that passes true here undoes it.
        ISendAvatarDisabledNotification(false);
        break;
    case voInputIfaceMgrMsg::kSetShareSpawnPoint:
        fSpawnPoint = msg->GetSpawnPoint();
        break;
    case voInputIfaceMgrMsg::kSetShareAgeInstanceGuid:
        fAgeInstanceGuid = msg->GetAgeInstanceGuid();
        break;
    case voInputIfaceMgrMsg::kNotifyOfferAccepted:
        // Tested again because a message from this client skips the checks above.
        if (fBookMode == kBookOffered)
            fBookMode = kOfferAccepted;
        break;
    case voInputIfaceMgrMsg::kNotifyOfferRejected:
        // A refusal from the offeree goes back to kOfferBook, so the book can be offered to
        // somebody else. Outside kBookOffered a rejection sent by the local avatar ends the mode
        // altogether.
        if (fBookMode == kBookOffered) {
            ISendOfferNotification(local, kOfferOver, false);
            fBookMode = kOfferBook;
            fOffereeKey = voKey();
        } else if (local && msg->GetSender() == local) {
            fBookMode = kNotOffering;
            ISendAvatarDisabledNotification(true);
        }
        break;
    case voInputIfaceMgrMsg::kNotifyOfferCompleted:
        if ((fBookMode == kOfferBook || fBookMode == kBookOffered) && !fPendingLink)
            break;
        if (voNetClientApp::GetInstance()) {
            // Must be set before the call, which reads it to know whom to link.
            fOffereeID = msg->GetPageID();
            ILinkOffereeToAge();
        }
        break;
    case voInputIfaceMgrMsg::kClearOfferBookMode:
        // After acceptance the link is still owed, so fPendingLink carries it past the end of the
        // mode and fOffereeKey is kept, because the check of kNotifyOfferCompleted compares the
        // sender with it. Before acceptance the offer is withdrawn instead.
        if (fBookMode == kOfferAccepted || fBookMode == kOfferLinkPending) {
            fPendingLink = true;
        } else if (fOffereeKey) {
            ISendOfferNotification(fOffereeKey, kWithdrawOffer, true);
            fOffereeKey = voKey();
        }
        fBookMode = kNotOffering;
        ISendAvatarDisabledNotification(true);
        break;
    default:
        return false;
    }
    return true;
}

void voSceneInputInterface::IHandleMultistageNotify(voNotifyMsg* notify) {
    // The record was asked for by its kMultiStage type, which is what makes the static_cast valid.
    // A notice without such a record gives null and is left alone below.
    auto* stage =
        static_cast<proMultiStageEventData*>(notify->FindEventRecord(proEventData::kMultiStage));
    if (!stage || !stage->fAvatar)
        return;
    const voKey local = voNetClientApp::LocalPlayerKey();
    // The offeree's part of the animation is done, so its key is forgotten; the mode stays until
    // the local avatar's own notice arrives and clears both fBookMode and fPendingLink.
    if (fOffereeKey && stage->fAvatar == fOffereeKey) {
        fOffereeKey = voKey();
    } else if (local && stage->fAvatar == local) {
        if (fBookMode != kNotOffering || fPendingLink) {
            fBookMode = kNotOffering;
            fPendingLink = false;
        }
        ISendAvatarDisabledNotification(true);
    }
}

// Both callers are in kOfferBook, where nobody has received an offer yet, so no withdrawal is
// sent. From kBookOffered the offeree would have to be told first.
void voSceneInputInterface::IEndOfferMode() {
    fBookMode = kNotOffering;
    fOffereeKey = voKey();
    ISendAvatarDisabledNotification(true);
}

uint32_t voSceneInputInterface::IPlayerIDOf(const voKey& avatar) const {
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    if (!app || !avatar)
        return kNoPlayerID;
    // The local player's id comes straight from the app; the member search below is for the other
    // players.
    if (avatar == app->GetLocalPlayerKey())
        return app->GetPlayerID();
    voNetClientApp::MemberInfo member;
    return FindMember(avatar, &member) ? member.fPlayerID : kNoPlayerID;
}

void voSceneInputInterface::ISendOfferNotification(const voKey& avatar, int32_t number, bool net) {
    // The avatar serves to find the player id, which goes into the event and, for a net notice,
    // names the one client to receive it. The message receiver is the book in both cases.
    const uint32_t offereeID = IPlayerIDOf(avatar);
    auto* notify = new voNotifyMsg;
    notify->SetSender(fManager ? fManager->GetKey() : voKey());
    notify->AddReceiver(fBookKey);
    notify->AddOfferBookEvent(voNetClientApp::LocalPlayerKey(), number,
                              static_cast<int32_t>(offereeID));
    if (net) {
        // Local delivery is switched off so that this client's book does not also get the notice
        // meant for the offeree.
        notify->SetBCastFlag(voMessage::kLocalPropagate, false);
        notify->SetBCastFlag(voMessage::kNetPropagate);
        notify->SetBCastFlag(voMessage::kNetForce);
        notify->AddNetReceiver(offereeID);
    } else {
        notify->SetBCastFlag(voMessage::kLocalPropagate);
        notify->SetBCastFlag(voMessage::kNetPropagate, false);
    }
    notify->Send();
}

void voSceneInputInterface::ISendAvatarDisabledNotification(bool enable) {
    const voKey local = voNetClientApp::LocalPlayerKey();
    auto* msg = new voInputIfaceMgrMsg(enable ? voInputIfaceMgrMsg::kEnableAvatarClickable
                                              : voInputIfaceMgrMsg::kDisableAvatarClickable);
    // The other clients take such a command only for its sender's avatar.
    msg->SetSender(local);
    msg->SetAvKey(local);
    // These flags replace the whole set and leave out kLocalPropagate: the command is for the
    // other clients, and the lists here are not meant to change.
    msg->SetAllBCastFlags(voMessage::kBCastByExactType | voMessage::kNetPropagate |
                          voMessage::kNetForce);
    msg->Send();
}

void voSceneInputInterface::ISendAvatarDisabledTo(uint32_t playerID, bool gui) {
    const voKey local = voNetClientApp::LocalPlayerKey();
    auto* msg = new voInputIfaceMgrMsg(gui ? voInputIfaceMgrMsg::kGUIDisableAvatarClickable
                                           : voInputIfaceMgrMsg::kDisableAvatarClickable);
    msg->SetSender(local);
    msg->SetAvKey(local);
    msg->SetAllBCastFlags(voMessage::kBCastByExactType | voMessage::kNetPropagate |
                          voMessage::kNetForce);
    // Narrows the command to one client, where ISendAvatarDisabledNotification names no receiver
    // and so addresses them all.
    msg->AddNetReceiver(playerID);
    msg->Send();
}

void voSceneInputInterface::ILinkOffereeToAge() {
    voNetClientApp* net = voNetClientApp::GetInstance();
    if (!net)
        return;

    voAgeInfoStruct info;
    if (!fOfferedAgeFile.empty())
        info.SetAgeFilename(fOfferedAgeFile);
    if (!fOfferedAgeInstance.empty())
        info.SetAgeInstanceName(fOfferedAgeInstance);
    voAgeLinkStruct link;

    // The instance comes from one of three places, in this order: the id the scripts gave, the
    // player's own link to that age in the vault, or a new instance registered now.
    if (fAgeInstanceGuid.IsSet()) {
        // The scripts named the instance: this offer only.
        info.SetAgeInstanceGuid(fAgeInstanceGuid);
        link.GetAgeInfo()->CopyFrom(&info);
        fAgeInstanceGuid = voUUID();
    } else if (VaultGetOwnedAgeLink(&info, &link)) {
        // A volatile instance is replaced by a fresh one under the same names.
        crRef<RelVaultNode> owned = VaultGetOwnedAgeLink(&info);
        // A fresh id is given only after the old instance has been unregistered. If that fails,
        // the link keeps the instance the vault returned.
        if (owned && VaultAgeLinkNode(owned.Get()).GetVolatile() &&
            VaultUnregisterOwnedAge(link.GetAgeInfo())) {
            link.GetAgeInfo()->SetAgeInstanceGuid(voUUID::Generate());
            VaultRegisterOwnedAgeAndWait(&link);
        }
    } else {
        const ST::string player = net->GetPlayerName();
        info.SetAgeInstanceGuid(voUUID::Generate());
        info.SetAgeUserDefinedName(voAgeInfoStruct::OwnerUserDefinedName(player));
        info.SetAgeDescription(voAgeInfoStruct::OwnerDescription(player, fOfferedAgeInstance));
        // Copied last, because the link takes what info holds at this moment; a name set on info
        // afterwards would not reach it.
        link.GetAgeInfo()->CopyFrom(&info);
        // Without the instance in the vault there is nothing to link to;
        // the offer stays as it is for the scripts to clear.
        if (!VaultRegisterOwnedAgeAndWait(&link))
            return;
    }

    if (!fSpawnPoint.empty()) {
        link.SetSpawnPoint(voSpawnPointInfo(ST::string(), fSpawnPoint));
        link.SetFlag(voAgeLinkStruct::kHasSpawnPt);
    }

    const bool personal = fOfferedAgeFile.compare_i("Personal") == 0;
    if (personal)
        net->OfferLinkToPlayer(&link, fOffereeID, fManager ? fManager->GetKey() : voKey());
    else
        net->LinkPlayerToAge(&link, fOffereeID);

    // fPendingLink on entry means that the mode was cleared before the link was made. In both
    // cases the state waits here until IHandleMultistageNotify hears from the local avatar.
    if (fPendingLink || personal) {
        // The sharing animation's notifications finish it.
        fBookMode = kOfferLinkPending;
        fPendingLink = true;
    } else {
        // No further notice is awaited on this path, so the book is told and the offer's state is
        // cleared right away.
        ISendOfferNotification(voNetClientApp::LocalPlayerKey(), kOfferOver, false);
        fBookMode = kNotOffering;
        fOffereeKey = voKey();
        fPendingLink = false;
    }
}
