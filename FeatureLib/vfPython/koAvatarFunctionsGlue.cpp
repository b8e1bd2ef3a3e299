// The engine module's avatar controls: idle loops for being away from the
// keyboard, looking at the personal device, reading the personal book and
// sitting on the ground; emotes and a custom animation loop; the next spawn
// point; the movement, jump and mouse switches; questions on movement, the
// run key and the current brain; the mouse turn sensitivity; renaming the
// player; a stage's loop count; and the enum classes VtBrainModes and
// VtBehaviorTypes.
//
// Without a local avatar every avatar call gives its empty answer and sends
// nothing; the switches of the input layer need no avatar.
#include "vfPython/koAvatarFunctions.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vnInputCore/voControlEventCodes.h"
#include "voAvatar/voAnimStage.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voHumanBehaviors.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voAvatar/voMultistageHelpers.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voVault/voRelVaultNode.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "vogDispatch.h"

namespace {

// Scripts see the turn sensitivity in these units.
constexpr float kSensitivityScale = 150.f;

// Null while there is no avatar manager or no local avatar yet. It is asked again in each call
// because the avatar can come and go between script calls.
voArmatureMod* ILocalAvatar() {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    return mgr ? mgr->GetLocalAvatar() : nullptr;
}

// ---- Spawning and questions ----

PyObject* IAvatarSpawnNext(PyObject*, PyObject*) {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    // A missing manager counts as no spawn points, which sends the cursor back to 0 below.
    const int count = mgr ? mgr->NumSpawnPoints() : 0;
    int& cursor = koAvatarFunctions::fSpawnCursor;
    // Steps forward and wraps at the end: with three points the cursor goes 0, 1, 2, 0. A cursor
    // left at 5 by an age with more points also returns to 0, since 6 is not below 3. It moves
    // even when there is no avatar to send.
    cursor = cursor + 1 < count ? cursor + 1 : 0;
    if (voArmatureMod* avatar = ILocalAvatar())
        avatar->SpawnAt(cursor, 0.0);
    Py_RETURN_NONE;
}

// Only the brain on top counts. While another brain, such as an idle loop, is the current one the
// answer is False, and so it is without an avatar.
PyObject* IIsCurrentBrainHuman(PyObject*, PyObject*) {
    voArmatureMod* avatar = ILocalAvatar();
    voArmatureBrain* top = avatar ? avatar->GetCurrentBrain() : nullptr;
    return PyBool_FromLong(top && voAvBrainHuman::ConvertNoRef(top) ? 1 : 0);
}

// The inverse of the setter: a stored value of 0.5 is shown to scripts as 75.
PyObject* IGetMouseTurnSensitivity(PyObject*, PyObject*) {
    return PyFloat_FromDouble(kSensitivityScale * voArmatureMod::fMouseTurnSensitivity);
}

PyObject* ISetMouseTurnSensitivity(PyObject*, PyObject* args) {
    float sensitivity = 0.f;
    if (!PyArg_ParseTuple(args, "f", &sensitivity))
        return pyGlue::TypeError("VtSetMouseTurnSensitivity expects a floating point value");
    // Dividing by the same scale that the getter multiplies by keeps the two in step; 75 from a
    // script is stored as 0.5. The value is a static of the class, so it can be set before there
    // is an avatar.
    voArmatureMod::fMouseTurnSensitivity = sensitivity / kSensitivityScale;
    Py_RETURN_NONE;
}

PyObject* ILocalAvatarIsMoving(PyObject*, PyObject*) {
    voArmatureMod* avatar = ILocalAvatar();
    if (!avatar)
        Py_RETURN_FALSE;
    // Turning on the spot and jumping count as moving, along with walking and sidestepping.
    static constexpr int kMoveControls[] = {
        B_CONTROL_MOVE_FORWARD, B_CONTROL_MOVE_BACKWARD, B_CONTROL_STRAFE_RIGHT,
        B_CONTROL_STRAFE_LEFT,  B_CONTROL_ROTATE_RIGHT,  B_CONTROL_ROTATE_LEFT,
        B_CONTROL_JUMP,
    };
    // The answer comes from the input flags, not from the avatar's speed. An avatar carried along
    // with no control held counts as still, and the first flag found set settles the question.
    for (int code : kMoveControls) {
        if (avatar->GetInputFlag(code))
            Py_RETURN_TRUE;
    }
    Py_RETURN_FALSE;
}

PyObject* ILocalAvatarRunKeyDown(PyObject*, PyObject*) {
    voArmatureMod* avatar = ILocalAvatar();
    // The test for the avatar comes first, so no avatar reads as a run key that is up.
    return PyBool_FromLong(avatar && avatar->FastKeyDown() ? 1 : 0);
}

// ---- Switches ----

PyObject* IEnableForwardMovement(PyObject*, PyObject*) {
    // The forward switch is kept by the input layer, not by an avatar, so it can be set before one
    // exists. Without an input layer the call has no effect and raises nothing.
    if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
        input->EnableForwardMovement(true);
    Py_RETURN_NONE;
}

PyObject* IDisableForwardMovement(PyObject*, PyObject*) {
    if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
        input->EnableForwardMovement(false);
    Py_RETURN_NONE;
}

PyObject* IEnableAvatarJump(PyObject*, PyObject*) {
    // The jump switch is separate from the forward switch: turning one off leaves the other as it
    // was.
    if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
        input->EnableJump(true);
    Py_RETURN_NONE;
}

PyObject* IDisableAvatarJump(PyObject*, PyObject*) {
    if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
        input->EnableJump(false);
    Py_RETURN_NONE;
}

PyObject* IEnableMouseMovement(PyObject*, PyObject*) {
    // Undoes IDisableMouseMovement, which suspends mouse movement through the same input layer.
    if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
        input->EnableMouseMovement();
    Py_RETURN_NONE;
}

PyObject* IDisableMouseMovement(PyObject*, PyObject*) {
    // The suspended map with the up cursor.
    if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
        input->SuspendMouseMovement();
    Py_RETURN_NONE;
}

PyObject* IEnableMovementKeys(PyObject*, PyObject*) {
    voArmatureMod* avatar = ILocalAvatar();
    // Input is resumed only if it is suspended, so an enable without an earlier disable changes
    // nothing. Whoever suspended it is not asked.
    if (avatar && avatar->IsInputSuspended())
        avatar->ResumeInput();
    Py_RETURN_NONE;
}

PyObject* IDisableMovementKeys(PyObject*, PyObject*) {
    // Once only: repeated calls suspend once, so one enable resumes.
    voArmatureMod* avatar = ILocalAvatar();
    // These two calls act on the local avatar itself, unlike the forward, jump and mouse switches.
    // Without an avatar the request is dropped and not kept for a later one.
    if (avatar && !avatar->IsInputSuspended())
        avatar->SuspendInput();
    Py_RETURN_NONE;
}

// ---- Idle loops, emotes and the custom loop ----

PyObject* IPushIdleLoop(const char* enter, const char* idle, const char* exit, bool autoExit,
                        voAGAnim::BodyUsage usage, voAvBrainGeneric::BrainType type) {
    // The three animations become the stages of one generic brain in the order given: enter is
    // stage 0, idle stage 1 and exit stage 2. IAvatarExitIdleLoop depends on that order. The
    // answer is False without an avatar or when the brain was not pushed.
    voArmatureMod* avatar = ILocalAvatar();
    return PyBool_FromLong(
        avatar && PushSimpleMultiStage(avatar, enter, idle, exit, autoExit, usage, type) ? 1 : 0);
}

// This loop carries a brain type of its own, kAFK, so it can be told apart from other generic
// brains, and it uses the whole body.
PyObject* IAvatarEnterAFK(PyObject*, PyObject*) {
    return IPushIdleLoop("AFKEnter", "AFKIdle", "AFKExit", true, voAGAnim::kBodyFull,
                         voAvBrainGeneric::kAFK);
}

// The type is plain kGeneric, the same as for the personal book, so the brain's type alone does
// not tell the two loops apart. Automatic exit is off for both, while the keyboard and sitting
// loops have it on.
PyObject* IAvatarEnterLookingAtTak(PyObject*, PyObject*) {
    return IPushIdleLoop("TakBegin", "TakUse", "TakEnd", false, voAGAnim::kBodyFull,
                         voAvBrainGeneric::kGeneric);
}

PyObject* IAvatarEnterUsePersBook(PyObject*, PyObject*) {
    return IPushIdleLoop("PersonalBookEnter", "PersonalBookIdle", "PersonalBookExit", false,
                         voAGAnim::kBodyFull, voAvBrainGeneric::kGeneric);
}

// Sitting claims only the lower body, unlike the other three loops, which take all of it. Its
// brain type is kSitOnGround.
PyObject* IAvatarSitOnGround(PyObject*, PyObject*) {
    return IPushIdleLoop("SitDownGround", "SitIdleGround", "SitStandGround", true,
                         voAGAnim::kBodyLower, voAvBrainGeneric::kSitOnGround);
}

// The three exits are one: whichever generic brain is on top jumps to its
// exit stage, the third of every idle loop.
PyObject* IAvatarExitIdleLoop(PyObject*, PyObject*) {
    // The target is stage 2, counted from 0, which is the exit animation in each loop pushed by
    // IPushIdleLoop. Jumping there lets the avatar play its way out instead of snapping upright.
    if (voArmatureMod* avatar = ILocalAvatar()) {
        auto* msg =
            new voAvBrainGenericMsg(voKey(), avatar->GetKey(), voAvBrainGenericMsg::kGotoStage, 2,
                                    false, 0.f, false, false, 0.f);
        msg->fNewLoopCount = 0;
        // The flags carry the message over the network too, so that the avatar leaves the loop on
        // other players' machines. They have to be set before the message is sent.
        msg->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetForce);
        vogDispatch::MsgSend(msg);
    }
    // The answer is True in every case, so it does not say whether a loop was running or whether
    // there was an avatar.
    Py_RETURN_TRUE;
}

PyObject* IAvatarEnterAnimMode(PyObject*, PyObject* args) {
    ST::string animName;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &animName))
        return pyGlue::TypeError("VtAvatarEnterAnimMode expects a string");
    voArmatureMod* avatar = ILocalAvatar();
    // Whether the brain may be pushed is asked before the stage and the brain are allocated, so a
    // refusal leaves nothing to free. The type asked about has to stay the same as the one given
    // to SetType below.
    if (!avatar || !CanPushGenericBrain(avatar, {animName}, voAvBrainGeneric::kGeneric))
        Py_RETURN_FALSE;

    // One endless stage that moving ends.
    voAnimStageVec stages;
    // With one stage only, the advance that movement triggers leads past the last stage and so
    // ends the loop. Nothing leads backward: both the back and the regress choice are none.
    stages.push_back(new voAnimStage(animName, 0, voAnimStage::kForwardAuto, voAnimStage::kBackNone,
                                     voAnimStage::kAdvanceOnMove, voAnimStage::kRegressNone, -1));
    // The stages are moved into the brain, and the local vector must not be used after this. The
    // two exit flags let any other task or a new brain end the loop, so a custom animation does
    // not hold the avatar against later actions.
    auto* brain =
        new voAvBrainGeneric(std::move(stages), nullptr, nullptr, voKey(),
                             voAvBrainGeneric::kExitAnyTask | voAvBrainGeneric::kExitNewBrain, 2.f,
                             2.f, voAvBrainGeneric::kMoveStandstill);
    // Mode, type, direction and body usage are set while the brain is still in this function's
    // hands.
    brain->SetMode(voAvBrainGeneric::kEntering);
    brain->SetType(voAvBrainGeneric::kGeneric);
    brain->SetForward(true);
    brain->SetBodyUsage(voAGAnim::kBodyFull);
    // The brain is passed on with the task and not touched again here. True means that the task
    // was sent, not that the animation has begun.
    SendGenericBrainTask(avatar, brain);
    Py_RETURN_TRUE;
}

PyObject* IEmoteAvatar(PyObject*, PyObject* args) {
    ST::string emote;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &emote))
        return pyGlue::TypeError("VtEmoteAvatar expects a string");
    voArmatureMod* avatar = ILocalAvatar();
    // False covers both a missing avatar and an emote that was not started, and no exception is
    // raised for an unknown emote name.
    return PyBool_FromLong(avatar && AvatarEmote(avatar, emote) ? 1 : 0);
}

// ---- Names ----

PyObject* IChangePlayerName(PyObject*, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("VtChangePlayerName expects a string");
    // Only the local copy changes; the vault saves it with its next save of
    // changed nodes.
    if (crRef<RelVaultNode> player = VaultGetPlayerNode())
        VaultPlayerNode(player.Get()).SetPlayerName(name);
    // None is returned whether or not a player node was found, so a script gets no sign that the
    // name was left unchanged.
    Py_RETURN_NONE;
}

PyObject* IChangeAvatar(PyObject*, PyObject* args) {
    ST::string gender;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &gender))
        return pyGlue::TypeError("VtChangeAvatar expects a string");
    Py_RETURN_NONE;
}

// ---- Multistage behaviours ----

PyObject* ISetBehaviorLoopCount(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    long stage = 0, loopCount = 0;
    unsigned char netForce = 0;
    if (!PyArg_ParseTuple(args, "Ollb", &keyObj, &stage, &loopCount, &netForce) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError(
            "VtSetBehaviorLoopCount expects a vtKey, two longs, and a boolean");
    // The reference points at the key inside the script's key object, which the argument tuple
    // keeps alive for the length of the call.
    const voKey& key = pyKey::ConvertFrom(keyObj)->getKey();
    // The key has to lead to a multistage behaviour that is loaded on this machine. Otherwise
    // nothing is sent, not even with netForce set, and the script gets None all the same.
    if (!key || !voMultistageBehMod::ConvertNoRef(key->ObjectIsLoaded()))
        Py_RETURN_NONE;
    auto* msg = new voMultistageModMsg(voKey(), key);
    msg->SetCommand(voMultistageModMsg::kSetLoopCount);
    // Both travel as bytes.
    msg->SetStageNum(static_cast<uint8_t>(stage));
    // The casts keep the low eight bits, so the usable range is 0 to 255: a count of 300 goes out
    // as 44 and -1 as 255. The same holds for the stage number.
    msg->SetNumLoops(static_cast<uint8_t>(loopCount));
    // Without netForce the flags are left as the message was made. The choice has to be made
    // before Send, after which the message is not touched again.
    if (netForce)
        msg->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetForce);
    msg->Send();
    Py_RETURN_NONE;
}

// Functions that parse arguments need METH_VARARGS, because PyArg_ParseTuple wants a tuple and
// METH_NOARGS passes null. The three exit names share one function. The null entry marks the end
// for Python, so new entries go above it.
PyMethodDef sControlMethods[] = {
    {"VtAvatarSpawnNext", IAvatarSpawnNext, METH_NOARGS, "Send the avatar to the next spawn point"},
    {"VtIsCurrentBrainHuman", IIsCurrentBrainHuman, METH_NOARGS,
     "Returns whether the local avatar current brain is the human brain"},
    {"VtGetMouseTurnSensitivity", IGetMouseTurnSensitivity, METH_NOARGS, "Returns the sensitivity"},
    {"VtSetMouseTurnSensitivity", ISetMouseTurnSensitivity, METH_VARARGS,
     "Params: sensitivity\nSet the mouse sensitivity"},
    {"VtLocalAvatarIsMoving", ILocalAvatarIsMoving, METH_NOARGS,
     "Returns true if the local avatar is moving (a movement key is held down)"},
    {"VtLocalAvatarRunKeyDown", ILocalAvatarRunKeyDown, METH_NOARGS,
     "Returns true if the run key is being held down for the local avatar"},
    {"VtEnableForwardMovement", IEnableForwardMovement, METH_NOARGS,
     "Enable the ability of the avatar to move forward"},
    {"VtDisableForwardMovement", IDisableForwardMovement, METH_NOARGS,
     "Disable the ability of the avatar to move forward"},
    {"VtEnableAvatarJump", IEnableAvatarJump, METH_NOARGS,
     "Enable the ability of the avatar to jump"},
    {"VtDisableAvatarJump", IDisableAvatarJump, METH_NOARGS,
     "Disable the ability of the avatar to jump"},
    {"VtEnableMouseMovement", IEnableMouseMovement, METH_NOARGS,
     "Enable avatar mouse movement input"},
    {"VtDisableMouseMovement", IDisableMouseMovement, METH_NOARGS,
     "Disable avatar mouse movement input"},
    {"VtEnableMovementKeys", IEnableMovementKeys, METH_NOARGS, "Enable avatar movement input"},
    {"VtDisableMovementKeys", IDisableMovementKeys, METH_NOARGS, "Disable avatar movement input"},
    {"VtAvatarEnterAnimMode", IAvatarEnterAnimMode, METH_VARARGS,
     "Params: animName\nEnter a custom anim loop (netpropagated)"},
    {"VtAvatarExitAFK", IAvatarExitIdleLoop, METH_NOARGS,
     "Tells the local avatar to exit AwayFromKeyboard idle loop (netpropagated)"},
    {"VtAvatarEnterAFK", IAvatarEnterAFK, METH_NOARGS,
     "Tells the local avatar to enter AwayFromKeyboard idle loop (netpropagated)"},
    {"VtAvatarExitUsePersBook", IAvatarExitIdleLoop, METH_NOARGS,
     "Tells the local avatar to exit using their personal book idle loop (netpropagated)"},
    {"VtAvatarEnterUsePersBook", IAvatarEnterUsePersBook, METH_NOARGS,
     "Tells the local avatar to enter using their personal book idle loop (netpropagated)"},
    {"VtAvatarExitLookingAtTak", IAvatarExitIdleLoop, METH_NOARGS,
     "Tells the local avatar to exit looking at Tak idle loop (netpropagated)"},
    {"VtAvatarEnterLookingAtTak", IAvatarEnterLookingAtTak, METH_NOARGS,
     "Tells the local avatar to enter looking at Tak idle loop (netpropagated)"},
    {"VtAvatarSitOnGround", IAvatarSitOnGround, METH_NOARGS,
     "Tells the local avatar to sit on ground and enter sit idle loop (netpropagated)"},
    {"VtEmoteAvatar", IEmoteAvatar, METH_VARARGS,
     "Params: emote\nPlay an emote on the local avatar (netpropagated)"},
    {"VtChangePlayerName", IChangePlayerName, METH_VARARGS,
     "Params: name\nChange the local avatar's name"},
    {"VtChangeAvatar", IChangeAvatar, METH_VARARGS,
     "Params: gender\nChange the local avatar's gender (or clothing type)"},
    {"VtSetBehaviorLoopCount", ISetBehaviorLoopCount, METH_VARARGS,
     "Params: behaviorKey,stage,loopCount,netForce\nThis will set the loop count for a "
     "particular stage in a multistage behavior"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// Hands out the static table itself, not a copy. It lasts as long as the program, and the caller
// has nothing to free.
const PyMethodDef* koAvatarFunctions::ControlFunctions() {
    return sControlMethods;
}

void koAvatarFunctions::AddVosmarConstantsClasses(PyObject* module) {
    if (!module)
        return;
    // A class that cannot be made is left out; the other still comes.
    pyEnum::MakeEnum(module, "VtBrainModes",
                     {{"kGeneric", voAvBrainGeneric::kGeneric},
                      {"kLadder", voAvBrainGeneric::kLadder},
                      {"kSit", voAvBrainGeneric::kSit},
                      {"kSitOnGround", voAvBrainGeneric::kSitOnGround},
                      {"kEmote", voAvBrainGeneric::kEmote},
                      {"kAFK", voAvBrainGeneric::kAFK},
                      {"kNonGeneric", voAvBrainGeneric::kNonGeneric}});
    // A failed enum leaves a Python exception pending. Clearing it here lets the next class be
    // built with a clean error state.
    PyErr_Clear();
    using H = voHBehavior;
    // The values come straight from the engine's own enums, so script constants follow them
    // without numbers of their own to keep in step.
    pyEnum::MakeEnum(module, "VtBehaviorTypes",
                     {{"kBehaviorTypeStandingJump", H::kBehaviorTypeStandingJump},
                      {"kBehaviorTypeWalkingJump", H::kBehaviorTypeWalkingJump},
                      {"kBehaviorTypeRunningJump", H::kBehaviorTypeRunningJump},
                      {"kBehaviorTypeAnyJump", H::kBehaviorTypeAnyJump},
                      {"kBehaviorTypeRunningImpact", H::kBehaviorTypeRunningImpact},
                      {"kBehaviorTypeGroundImpact", H::kBehaviorTypeGroundImpact},
                      {"kBehaviorTypeAnyImpact", H::kBehaviorTypeAnyImpact},
                      {"kBehaviorTypeIdle", H::kBehaviorTypeIdle},
                      {"kBehaviorTypeWalk", H::kBehaviorTypeWalk},
                      {"kBehaviorTypeRun", H::kBehaviorTypeRun},
                      {"kBehaviorTypeWalkBack", H::kBehaviorTypeWalkBack},
                      {"kBehaviorTypeTurnLeft", H::kBehaviorTypeTurnLeft},
                      {"kBehaviorTypeTurnRight", H::kBehaviorTypeTurnRight},
                      {"kBehaviorTypeSidestepLeft", H::kBehaviorTypeSidestepLeft},
                      {"kBehaviorTypeSidestepRight", H::kBehaviorTypeSidestepRight},
                      {"kBehaviorTypeFall", H::kBehaviorTypeFall},
                      {"kBehaviorTypeMovingTurnLeft", H::kBehaviorTypeMovingTurnLeft},
                      {"kBehaviorTypeMovingTurnRight", H::kBehaviorTypeMovingTurnRight},
                      {"kBehaviorTypeLinkIn", H::kBehaviorTypeLinkIn},
                      {"kBehaviorTypeLinkOut", H::kBehaviorTypeLinkOut}});
    // Clears a failure of the second class too, so that the caller does not return to Python with
    // an exception it knows nothing about.
    PyErr_Clear();
}
