// vtAvatar: running in-world behaviours (one-shot points and multistage
// behaviours) on the avatar, moving a running multistage behaviour between
// its stages, one-shot and co-op animations, behaviour notifications,
// subworlds, plain animations, bones, the brain mode and panic linking.
//
// Each method builds its messages and hands them to the dispatcher, which
// delivers them after the script call; a message, once sent, is never
// touched again here.
#include "vfPython/koAvatar.h"
#include "vfPython/koAvatarGlue.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vfPython/pySceneObject.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voAvatar/voOneShotMod.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voOneShotMsg.h"
#include "voMessage/voSwimMsg.h"

#include <algorithm>

using koAvatarGlue::IThis;

namespace {

// Set as a pair for forced sending, and cleared as a pair by IApplyNetRule.
constexpr uint32_t kNetFlags = voMessage::kNetPropagate | voMessage::kNetForce;

// The key a vtKey argument holds; false (nothing stored) for another object.
bool IKeyArg(PyObject* obj, voKey* key) {
    // No Python error is set here, since each method has its own error text. A true result says
    // only that the object is a vtKey: the key in it may still be empty, so callers that need a
    // target test it as well.
    if (!pyKey::Check(obj))
        return false;
    *key = pyKey::ConvertFrom(obj)->getKey();
    return true;
}

// An empty list gives an empty key, so callers test the key instead of the list.
voKey IFirstRecvr(const koAvatar* avatar) {
    return avatar->fRecvr.empty() ? voKey() : avatar->fRecvr.front();
}

// The avatar the first receiver names, or null.
voArmatureMod* IAvatarOf(const koAvatar* avatar) {
    // Further receivers are ignored: methods that act on the avatar itself rather than send to the
    // whole list work on the first one.
    const voKey first = IFirstRecvr(avatar);
    return first ? koAvatar::IFindArmatureMod(first) : nullptr;
}

// Asks the avatar manager, where IAvatarOf searches the modifiers of the scene object. Null also
// covers a missing manager and an empty key.
voArmatureMod* IMgrAvatar(const voKey& key) {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    return mgr && key ? mgr->FindAvatar(key) : nullptr;
}

// Net force sends to the network even when sent already; net propagation
// alone only sends; neither keeps the message in this process.
void IApplyNetRule(voMessage* msg, bool netForce, bool netProp) {
    // Both bits are cleared first, so the outcome depends on the two arguments alone: netForce
    // sets both bits whatever netProp says, netProp by itself sets kNetPropagate, and with neither
    // the message carries no network bit.
    msg->SetBCastFlag(kNetFlags, false);
    if (netForce)
        msg->SetBCastFlag(kNetFlags);
    else if (netProp)
        msg->SetBCastFlag(voMessage::kNetPropagate);
}

// The loaded modifier of that class the key names, or null.
template <class T>
T* ILoaded(const voKey& key) {
    // The empty key is tested before it is followed. The class decides the result, which lets
    // runBehavior try one key as a one-shot and then as a multistage behaviour.
    return key ? T::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
}

// The multistage trigger: a click by the first receiver's avatar, when
// there is one.
void ISendMultistageTrigger(const koAvatar* avatar, const voKey& behavior, const voKey& sender,
                            bool netForce, bool netProp) {
    auto* msg = new voNotifyMsg;
    msg->SetType(voNotifyMsg::kActivator);
    msg->SetState(1.f);
    msg->fID = 0;
    IApplyNetRule(msg, netForce, netProp);
    // Without a first receiver the trigger is still sent, just without a pick event to say whose
    // click it was.
    if (const voKey picker = IFirstRecvr(avatar))
        msg->AddPickEvent(picker, voKey(), true, crPoint3(0.f, 0.f, 0.f));
    msg->AddReceiver(behavior);
    // The sender is a parameter because it decides who hears from the behaviour: runBehavior
    // passes the stored reply key, runBehaviorSetNotify the one from its call.
    msg->SetSender(sender);
    msg->Send();
}

// Common end of nextStage, previousStage and gotoStage. A key that names no loaded multistage
// behaviour, an empty receiver list or an avatar that is not loaded all end in None without a
// message or an error.
PyObject* ISendStage(PyObject* self, voAvBrainGenericMsg::Type type, int32_t stage,
                     PyObject* keyObj, float transitionTime, unsigned char setTime, float newTime,
                     unsigned char setDirection, unsigned char isForward, unsigned char netForce) {
    koAvatar* avatar = IThis(self);
    voKey behavior;
    // The result can be ignored because the callers have already checked the object's type; an
    // empty key is caught by the next test.
    IKeyArg(keyObj, &behavior);
    if (!behavior || avatar->fRecvr.empty() || !ILoaded<voMultistageBehMod>(behavior))
        Py_RETURN_NONE;
    voArmatureMod* armature = IAvatarOf(avatar);
    if (!armature)
        Py_RETURN_NONE;
    // Addressed to the avatar's modifier, not to the behaviour. The behaviour key serves as a
    // check above and does not travel in the message. The byte flags become real booleans here.
    auto* msg =
        new voAvBrainGenericMsg(avatar->fSender, armature->GetKey(), type, stage, setTime != 0,
                                newTime, setDirection != 0, isForward != 0, transitionTime);
    msg->fNewLoopCount = 0;
    // Without netForce the broadcast flags stay as the constructor set them.
    if (netForce)
        msg->SetBCastFlag(kNetFlags);
    msg->Send();
    Py_RETURN_NONE;
}

// A seek or one-shot message of the co-op chain: no sender, to the
// modifiers of the avatar's object, forced to every client.
template <class T>
T* ICoopMsg(T* msg) {
    // Returns the message in its own type, so the call can wrap the new expression and the result
    // still gives access to fields such as fFinishMsg.
    msg->SetBCastFlag(voMessage::kPropagateToModifiers | kNetFlags);
    return msg;
}

PyObject* ISendSubWorld(PyObject* self, const voKey& world) {
    voArmatureMod* armature = IAvatarOf(IThis(self));
    if (!armature)
        Py_RETURN_NONE;
    // An empty world key is a valid value here: exitSubWorld uses it to leave the current
    // subworld.
    auto* msg = new voSubWorldMsg(voKey(), armature->GetKey(), world);
    // Sent to the network but not forced; the object's own net force setting plays no part.
    msg->SetBCastFlag(voMessage::kNetPropagate);
    msg->Send();
    Py_RETURN_NONE;
}

} // namespace

PyObject* koAvatarGlue::netForce(PyObject* self, PyObject* args) {
    // Among the methods here oneShot is the one that reads this setting; the behaviour and stage
    // methods take a net force argument of their own.
    if (!pyGlue::ParseNetForce(args, &IThis(self)->fNetForce, "netForce expects a boolean"))
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* koAvatarGlue::setReplyKey(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    voKey key;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !IKeyArg(keyObj, &key))
        return pyGlue::TypeError("setReplyKey expects a vtKey object");
    // Stored as the sender for later runBehavior, stage and oneShot calls. Co-op and subworld
    // messages go out without a sender.
    IThis(self)->fSender = key;
    Py_RETURN_NONE;
}

PyObject* koAvatarGlue::runBehavior(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    unsigned char netForce = 0;
    unsigned char netProp = 1;
    voKey behavior;
    // netProp keeps its initial 1 when left out, so runBehavior(key, False) still sends to the
    // network; it takes an explicit False for both to stay local.
    if (!PyArg_ParseTuple(args, "Ob|b", &keyObj, &netForce, &netProp) ||
        !IKeyArg(keyObj, &behavior))
        return pyGlue::TypeError(
            "runBehavior expects a vtKey and a boolean and an optional boolean");
    koAvatar* avatar = IThis(self);
    if (!behavior || avatar->fRecvr.empty())
        Py_RETURN_NONE;

    // The two kinds are started differently: a one-shot gets a message for each receiver that has
    // a key, a multistage behaviour gets a single trigger naming the first receiver. A key that is
    // neither, or is not loaded, does nothing.
    if (ILoaded<voOneShotMod>(behavior)) {
        // One message of its own per avatar: a sent message belongs to the
        // dispatcher, which may still hold it when the next one is made.
        for (const voKey& player : avatar->fRecvr) {
            // An empty entry is passed over without stopping the others.
            if (!player)
                continue;
            auto* msg = new voOneShotMsg;
            IApplyNetRule(msg, netForce != 0, netProp != 0);
            msg->SetSender(avatar->fSender);
            msg->AddReceiver(behavior);
            msg->SetPlayerKey(player);
            msg->Send();
        }
    } else if (ILoaded<voMultistageBehMod>(behavior)) {
        ISendMultistageTrigger(avatar, behavior, avatar->fSender, netForce != 0, netProp != 0);
    }
    Py_RETURN_NONE;
}

PyObject* koAvatarGlue::runBehaviorSetNotify(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    PyObject* replyObj = nullptr;
    unsigned char netForce = 0;
    unsigned char netProp = 1;
    voKey behavior;
    voKey reply;
    // Both objects must be vtKeys, but either key may be empty: an empty behaviour is dropped by
    // ILoaded below, and an empty reply key simply becomes the sender. The stored sender is not
    // changed.
    if (!PyArg_ParseTuple(args, "OOb|b", &keyObj, &replyObj, &netForce, &netProp) ||
        !IKeyArg(keyObj, &behavior) || !IKeyArg(replyObj, &reply))
        return pyGlue::TypeError(
            "runBehaviorSetNotify expects two vtKeys and a boolean and an optional boolean");
    // The behaviour's notifications go to the sender: the reply key.
    if (ILoaded<voMultistageBehMod>(behavior))
        ISendMultistageTrigger(IThis(self), behavior, reply, netForce != 0, netProp != 0);
    Py_RETURN_NONE;
}

PyObject* koAvatarGlue::nextStage(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    float transition = 0.f, newTime = 0.f;
    unsigned char setTime = 0, setDirection = 0, isForward = 0, netForce = 0;
    // newTime has to be passed even when setTime is false, and isForward even when setDirection is
    // false, since the arguments are positional and none is optional.
    if (!PyArg_ParseTuple(args, "Ofbfbbb", &keyObj, &transition, &setTime, &newTime, &setDirection,
                          &isForward, &netForce) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError(
            "nextStage expects a vtkey, float, bool, float, and three booleans");
    // The 0 fills the stage number, which only gotoStage takes from the script.
    return ISendStage(self, voAvBrainGenericMsg::kNextStage, 0, keyObj, transition, setTime,
                      newTime, setDirection, isForward, netForce);
}

PyObject* koAvatarGlue::previousStage(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    float transition = 0.f, newTime = 0.f;
    unsigned char setTime = 0, setDirection = 0, isForward = 0, netForce = 0;
    // The arguments have the same order and meaning as for nextStage.
    if (!PyArg_ParseTuple(args, "Ofbfbbb", &keyObj, &transition, &setTime, &newTime, &setDirection,
                          &isForward, &netForce) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError(
            "previousStage expects a vtkey, float, bool, float, and three booleans");
    return ISendStage(self, voAvBrainGenericMsg::kPrevStage, 0, keyObj, transition, setTime,
                      newTime, setDirection, isForward, netForce);
}

PyObject* koAvatarGlue::gotoStage(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    // Has to be a long because the "l" format writes a C long, which is wider than int32_t on some
    // platforms.
    long stage = 0;
    float transition = 0.f, newTime = 0.f;
    unsigned char setTime = 0, setDirection = 0, isForward = 0, netForce = 0;
    if (!PyArg_ParseTuple(args, "Olfbfbbb", &keyObj, &stage, &transition, &setTime, &newTime,
                          &setDirection, &isForward, &netForce) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError(
            "gotoStage expects a vtkey, long, float, bool, float, and three booleans");
    // The stage number travels as 32 bits.
    return ISendStage(self, voAvBrainGenericMsg::kGotoStage, static_cast<int32_t>(stage), keyObj,
                      transition, setTime, newTime, setDirection, isForward, netForce);
}

PyObject* koAvatarGlue::oneShot(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    float duration = 0.f;
    unsigned char usePhysics = 0, drivable = 0, reversible = 0;
    ST::string animName;
    voKey seekKey;
    if (!PyArg_ParseTuple(args, "OfbO&bb", &keyObj, &duration, &usePhysics,
                          PyUnicode_STStringConverter, &animName, &drivable, &reversible) ||
        !IKeyArg(keyObj, &seekKey))
        return pyGlue::TypeError(
            "oneShot expects a vtKey, float, boolean, string, and two booleans");
    koAvatar* avatar = IThis(self);
    if (avatar->fRecvr.empty())
        Py_RETURN_NONE;
    // The receiver is left empty here because AddReceivers adds the whole list below: one message
    // serves all avatars, unlike the one-shot branch of runBehavior. The animation name goes in as
    // given, without the avatar's prefix that runCoopAnim adds.
    auto* msg = new voAvOneShotMsg(avatar->fSender, voKey(), seekKey, duration, usePhysics != 0,
                                   animName, drivable != 0, reversible != 0);
    msg->fNoSeek = false;
    // The receivers are scene objects; this flag carries the message on to their modifiers, where
    // the avatar code is.
    msg->SetBCastFlag(voMessage::kPropagateToModifiers);
    if (avatar->fNetForce)
        msg->SetBCastFlag(kNetFlags);
    msg->AddReceivers(avatar->fRecvr);
    msg->Send();
    Py_RETURN_NONE;
}

PyObject* koAvatarGlue::runCoopAnim(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    ST::string activeAnim, targetAnim;
    // The initial values are the defaults for arguments left out: at most 6 units apart, stopping
    // 3 units from the target, and walking there.
    float range = 6.f, dist = 3.f;
    unsigned char move = 1;
    voKey targetKey;
    if (!PyArg_ParseTuple(args, "OO&O&|ffb", &keyObj, PyUnicode_STStringConverter, &activeAnim,
                          PyUnicode_STStringConverter, &targetAnim, &range, &dist, &move) ||
        !IKeyArg(keyObj, &targetKey))
        return pyGlue::TypeError(
            "runCoopAnim expects a vtkey and two strings and an optional float and boolean");
    const voKey activeKey = IFirstRecvr(IThis(self));
    voArmatureMod* active = IMgrAvatar(activeKey);
    voArmatureMod* target = IMgrAvatar(targetKey);
    // Unlike most methods here this one reports its outcome: False when either avatar is not found
    // or they are too far apart.
    if (!active || !target)
        Py_RETURN_FALSE;

    // The prefix comes from each avatar separately, so the two may play differently named
    // animations even when the script passes the same name twice.
    const ST::string activeName = active->GetAnimationPrefix() + activeAnim;
    const ST::string targetName = target->GetAnimationPrefix() + targetAnim;
    crPoint3 activePos, targetPos;
    active->GetPositionAndRotationSim(&activePos, nullptr);
    target->GetPositionAndRotationSim(&targetPos, nullptr);
    crVector3 d = targetPos - activePos;
    const float length = d.Magnitude();
    if (length > range)
        Py_RETURN_FALSE;
    // Makes d a unit vector. Two avatars on the same spot have length 0, and the test avoids
    // dividing by it; d then stays zero and the seek point is the target's own position.
    if (length > 0.f)
        d = d * (1.f / length);
    // With the defaults, an active avatar at (0,0,0) and a target at (5,0,0) give length 5 and d
    // (1,0,0), so the active one walks to (2,0,0). If the target were at (2,0,0), the point would
    // be (-1,0,0) and it would step back to keep the distance. With move off it stays where it is.
    const crPoint3 activeSeek = move ? targetPos - d * dist : activePos;

    // Each finish message travels inside the message before it and is sent
    // when that one's seek ends: the active avatar walks up facing the
    // target, the target turns to it, then the target's one-shot, whose
    // seek ends at once, releases the active one's.
    auto* activeShot = ICoopMsg(
        new voAvOneShotMsg(voKey(), activeKey, activeKey, 0.f, true, activeName, false, false));
    // The chain is built from its last message to its first, because each one has to exist before
    // it can be stored in the one that precedes it.
    auto* targetShot = ICoopMsg(
        new voAvOneShotMsg(voKey(), targetKey, targetKey, 0.f, true, targetName, false, false));
    targetShot->fFinishMsg = activeShot;
    auto* targetSeek =
        ICoopMsg(new voAvSeekMsg(voKey(), targetKey, voKey(), 0.f, true, kAlignHandle, ST::string(),
                                 false, voAvSeekMsg::kSeekFlagForce3rdPersonOnStart));
    // The target seeks the place where it already stands, so it turns without walking. It looks at
    // activeSeek, not activePos, because the active avatar has arrived there by the time this
    // message runs.
    targetSeek->fTargetPos = targetPos;
    targetSeek->fTargetLookAt = activeSeek;
    targetSeek->fFinishMsg = targetShot;
    auto* activeSeekMsg =
        ICoopMsg(new voAvSeekMsg(voKey(), activeKey, voKey(), 0.f, true, kAlignHandle, ST::string(),
                                 false, voAvSeekMsg::kSeekFlagForce3rdPersonOnStart));
    activeSeekMsg->fTargetPos = activeSeek;
    activeSeekMsg->fTargetLookAt = targetPos;
    activeSeekMsg->fFinishMsg = targetSeek;
    // Only the head of the chain is sent. Sending the other three here as well would start them
    // before the seeks they wait for have ended.
    activeSeekMsg->Send();
    // True means that the sequence was started, not that it has finished.
    Py_RETURN_TRUE;
}

PyObject* koAvatarGlue::enterSubWorld(PyObject* self, PyObject* args) {
    PyObject* soObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &soObj) || !pySceneObject::Check(soObj))
        return pyGlue::TypeError("enterSubWorld expects a vtSceneObject");
    if (!IAvatarOf(IThis(self)))
        Py_RETURN_NONE;
    const voKey world = pySceneObject::ConvertFrom(soObj)->getObjKey();
    // An empty key stops here too. Passed on, it would take the avatar out of its subworld instead
    // of into one.
    if (!ILoaded<voSceneObject>(world))
        Py_RETURN_NONE;
    return ISendSubWorld(self, world);
}

PyObject* koAvatarGlue::exitSubWorld(PyObject* self, PyObject*) {
    return ISendSubWorld(self, voKey());
}

PyObject* koAvatarGlue::getCurrentMode(PyObject* self, PyObject*) {
    voArmatureMod* armature = IAvatarOf(IThis(self));
    auto* generic =
        armature ? voAvBrainGeneric::ConvertNoRef(armature->GetCurrentBrain()) : nullptr;
    // kNonGeneric stands for both a brain of another kind and an avatar that is not there, so a
    // script cannot tell these two apart.
    return PyLong_FromLong(generic ? static_cast<long>(generic->GetType())
                                   : static_cast<long>(voAvBrainGeneric::kNonGeneric));
}

PyObject* koAvatarGlue::registerForBehaviorNotify(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    voKey key;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !IKeyArg(keyObj, &key))
        return pyGlue::TypeError("registerForBehaviorNotify expects a vtKey object");
    if (voArmatureMod* armature = IAvatarOf(IThis(self))) {
        // A reference to the avatar's own list: a copy would lose the added key.
        std::vector<voKey>& keys = armature->GetNotifyKeys();
        // A key is kept once at most. With duplicates, a single unregister call would leave one
        // behind, since it erases just the first match.
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    Py_RETURN_NONE;
}

PyObject* koAvatarGlue::unRegisterForBehaviorNotify(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    voKey key;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !IKeyArg(keyObj, &key))
        return pyGlue::TypeError("unRegisterForBehaviorNotify expects a vtKey object");
    if (voArmatureMod* armature = IAvatarOf(IThis(self))) {
        std::vector<voKey>& keys = armature->GetNotifyKeys();
        auto it = std::find(keys.begin(), keys.end(), key);
        // Erasing at end() is undefined, so a key that was never registered is passed over and the
        // script still gets None.
        if (it != keys.end())
            keys.erase(it);
    }
    Py_RETURN_NONE;
}

PyObject* koAvatarGlue::playSimpleAnimation(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("playSimpleAnimation expects a string object");
    // The master plays it once, unless it is attached already, and detaches
    // it at its stop.
    if (voArmatureMod* armature = IAvatarOf(IThis(self)))
        armature->PlaySimpleAnim(name);
    Py_RETURN_NONE;
}

PyObject* koAvatarGlue::setDontPanicLink(PyObject* self, PyObject* args) {
    unsigned char value = 0;
    if (!PyArg_ParseTuple(args, "b", &value))
        return pyGlue::TypeError("setDontPanicLink expects a boolean");
    // Looks the avatar up through the manager, as runCoopAnim does; when it is not found the call
    // has no effect.
    if (voArmatureMod* armature = IMgrAvatar(IFirstRecvr(IThis(self))))
        armature->SetDontPanicLink(value != 0);
    Py_RETURN_NONE;
}

PyObject* koAvatarGlue::findBone(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("findBone expects a string bone name");
    voArmatureMod* armature = IAvatarOf(IThis(self));
    voSceneObject* bone = armature ? armature->FindBone(name) : nullptr;
    // A missing avatar, an unknown bone and a bone without a key all raise the same NameError.
    // Scripts have to expect an exception here, where most methods in this group quietly return
    // None without an avatar.
    if (!bone || !bone->GetKey()) {
        PyErr_Format(PyExc_NameError, "Bone %s not found", name.c_str());
        return nullptr;
    }
    return pySceneObject::New(bone->GetKey());
}
