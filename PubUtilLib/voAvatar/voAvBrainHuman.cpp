/*
 * Runs a walking avatar: once a frame it works out how hard the avatar turns, lets the behaviours
 * fade in or out by their own preconditions, has the walking strategy recompute its velocity, then
 * runs tasks and applies the animations. Activate must come before that, because it builds the
 * bone map, the behaviour list and the walking strategy that the frame reads. The behaviours share
 * the fPreconditions bits and their strengths, which later steps and the movement queries look at.
 * Messages either act at once, as when a climb or swim brain is pushed on top, or become queued
 * tasks for a later frame.
 */
#include "voAvatar/voAvBrainHuman.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voAGModifier.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainClimb.h"
#include "voAvatar/voAvBrainSwim.h"
#include "voAvatar/voAvTaskSeek.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voHumanBehaviors.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voDebugText.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voClimbMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

#include <exception>

// The position in this table is the bone id: IInitBoneMap looks up entry id and registers the bone
// it finds under that number, so entry 0 is Bone_Root and entry 4 is Print_L Foot. Inserting or
// reordering a name shifts the ids of the names after it.
const char* const voAvBrainHuman::kBoneNames[kNumHumanBones] = {
    "Bone_Root",       "Bone_LThigh",     "Bone_LCalf",        "Bone_LFoot",
    "Print_L Foot",    "Bone_LToe",       "Bone_RThigh",       "Bone_RCalf",
    "Bone_RFoot",      "Print_R Foot",    "Bone_RToe",         "Bone_Spine0",
    "Print_Trunk",     "Bone_Spine1",     "Bone_Spine2",       "Bone_Neck",
    "Bone_Head",       "Bone_Jaw",        "Bone_LMouthLower",  "Bone_RMouthLower",
    "Bone_LBrowInner", "Bone_LBrowOuter", "Bone_LCheek",       "Bone_LEye",
    "Bone_LEyeLid1",   "Bone_LEyeLid2",   "Bone_LMouthCorner", "Bone_LMouthUpper",
    "Bone_RBrowInner", "Bone_RBrowOuter", "Bone_RCheek",       "Bone_REye",
    "Bone_REyeLid1",   "Bone_REyeLid2",   "Bone_RMouthCorner", "Bone_RMouthUpper",
    "Bone_LClavicle",  "Bone_LUpperArm",  "Bone_LForearm",     "Bone_LHand",
    "Print_L Hand",    "Bone_LMiddle1",   "Bone_LMiddle2",     "Bone_LMiddle3",
    "Bone_LPinky1",    "Bone_LPinky2",    "Bone_LPinky3",      "Bone_LPointer1",
    "Bone_LPointer2",  "Bone_LPointer3",  "Bone_LRing1",       "Bone_LRing2",
    "Bone_LRing3",     "Bone_LThumb1",    "Bone_LThumb2",      "Bone_LThumb3",
    "Bone_RClavicle",  "Bone_RUpperArm",  "Bone_RForearm",     "Bone_RHand",
    "Print_R Hand",    "Bone_RMiddle1",   "Bone_RMiddle2",     "Bone_RMiddle3",
    "Bone_RPinky1",    "Bone_RPinky2",    "Bone_RPinky3",      "Bone_RPointer1",
    "Bone_RPointer2",  "Bone_RPointer3",  "Bone_RRing1",       "Bone_RRing2",
    "Bone_RRing3",     "Bone_RThumb1",    "Bone_RThumb2",      "Bone_RThumb3",
};

voAvBrainHuman::voAvBrainHuman() = default;

voAvBrainHuman::voAvBrainHuman(bool isActor) : fIsActor(isActor) {}

voAvBrainHuman::~voAvBrainHuman() {
    IDeleteBehaviors();
}

// The brain owns its behaviours. Clearing the list after the deletes leaves no dangling pointers,
// so a second call finds nothing to do.
void voAvBrainHuman::IDeleteBehaviors() {
    for (voArmatureBehavior* behavior : fBehaviors)
        delete behavior;
    fBehaviors.clear();
}

// The frame

float voAvBrainHuman::ITurnStrength(double time) {
    // Apply calls this only when there is a walking strategy, which is used below without a check.
    // It runs before the behaviours are updated, so the strengths read here are those the previous
    // frame left.
    voArmatureMod* avatar = fAvMod;
    const bool fast = avatar && avatar->FastKeyDown();
    const float maxTurn = fast ? fRunMaxTurnSpeed : fWalkMaxTurnSpeed;
    const float rampTime = fast ? fRunTimeToMaxTurn : fWalkTimeToMaxTurn;

    // The size check covers a brain whose clips were not found: its behaviour list is empty, and
    // both turn strengths then count as zero.
    const float left = fBehaviors.size() > kMovingTurnLeft && fBehaviors[kMovingTurnLeft]
                           ? fBehaviors[kMovingTurnLeft]->GetStrength()
                           : 0.f;
    const float right = fBehaviors.size() > kMovingTurnRight && fBehaviors[kMovingTurnRight]
                            ? fBehaviors[kMovingTurnRight]->GetStrength()
                            : 0.f;
    const bool onGround = fWalkingStrategy->IsOnGround();
    const bool controlled = fWalkingStrategy->IsControlledFlight();

    float result = 0.f;
    // Key turning counts while a moving turn has strength left, fading out included, and also in
    // uncontrolled flight, where no turn behaviour needs to be playing.
    if (left > 0.f || right > 0.f || (!onGround && !controlled)) {
        const float t = static_cast<float>(time - fStartedTurning);
        const float ramp = t / rampTime;
        // The turn speed grows with the square of the time since the turn began: a quarter of the
        // way through rampTime it is 1/16 of maxTurn, halfway 1/4, and at rampTime the full
        // maxTurn, so the ramp meets the constant speed without a jump.
        const float speed = t <= rampTime ? maxTurn * ramp * ramp : maxTurn;
        result = (avatar ? avatar->GetKeyTurnStrength() : 0.f) * speed;
    }
    // Analog input is added at full turn speed with no ramp, since the stick itself gives a graded
    // strength. Controlled flight leaves it out.
    if (!controlled)
        result += (avatar ? avatar->GetAnalogTurnStrength() : 0.f) * maxTurn;
    return result;
}

// Gives true whatever happens in the frame, a caught exception included.
bool voAvBrainHuman::Apply(double time, float elapsed) {
    // An exception ends the frame's work where it was thrown: what was done before it stays, the
    // later steps are skipped, and the brain goes on with the next frame.
    try {
        // Without a physical controller Activate makes no strategy. The behaviours then stand
        // still, but tasks and animations below still run.
        if (fWalkingStrategy) {
            fWalkingStrategy->SetTurnStrength(ITurnStrength(time));

            for (voArmatureBehavior* b : fBehaviors) {
                // The cast holds because IInitAnimations puts only voHBehavior objects in the
                // list. Anything else added there would break it.
                auto* behavior = static_cast<voHBehavior*>(b);
                if (behavior->PreCondition(time, elapsed)) {
                    behavior->SetStrength(1.f, behavior->GetFadeIn());
                    behavior->Process(time, elapsed);
                    // Each behaviour type is a bit of its own here, set while its precondition
                    // held at the last check and cleared otherwise. The bit drops at once, while
                    // the strength may still be fading out.
                    fPreconditions |= behavior->GetType();
                } else {
                    behavior->SetStrength(0.f, behavior->GetFadeOut());
                    fPreconditions &= ~behavior->GetType();
                }
            }

            // Comes after the loop so that the mask test sees this frame's bits: one active
            // behaviour of a type in the mask is enough to ask for the recalculation.
            fWalkingStrategy->RecalcVelocity(
                time, elapsed, (fPreconditions & voHBehavior::kBehaviorTypeNeedsRecalcMask) != 0);
        }
        // Tasks run before the animations are applied, so what they change in blends or times
        // shows in this same frame.
        IProcessTasks(time, elapsed);
        if (fArmature)
            fArmature->ApplyAnimations(time, elapsed);
    } catch (const std::exception& e) {
        voStatusLog::AddLineSF("Avatar.log", "voAvBrainHuman::Apply - exception caught: {}",
                               e.what());
    } catch (...) {
        voStatusLog::AddLineS("Avatar.log", "voAvBrainHuman::Apply - exception caught");
    }
    return true;
}

// Activation and the stack

voAGApplicator* voAvBrainHuman::IRootApplicator() const {
    voSceneObject* target = fArmature ? fArmature->GetTarget(0) : nullptr;
    if (!target)
        return nullptr;
    // The first animation modifier on the target decides: its applicator is returned even when
    // that is null, and later modifiers are not tried.
    for (size_t i = 0; i < target->GetNumModifiers(); ++i) {
        if (auto* mod = voAGModifier::ConvertNoRef(target->GetModifier(i)))
            return mod->GetApplicator(kAGPinTransform);
    }
    // Null is a possible answer, and both callers hand it on to the walking strategy as it is.
    return nullptr;
}

void voAvBrainHuman::Activate(voArmatureModBase* armature) {
    // The base class goes first, as the steps below work on the armature the brain has just been
    // given.
    voArmatureBrain::Activate(armature);
    IInitBoneMap();
    // The result is not needed here: when a required clip is missing, the behaviour list stays as
    // it was, empty on a first activation, and the frame code copes with an empty list.
    IInitAnimations();

    // A strategy from an earlier activation is kept. The controller gets a plain pointer, and the
    // brain stays the owner.
    if (!fWalkingStrategy && fArmature && fArmature->GetController()) {
        fWalkingStrategy =
            std::make_unique<voWalkingStrategy>(IRootApplicator(), fArmature->GetController());
        fArmature->GetController()->SetMovementStrategy(fWalkingStrategy.get());
    }
    IDressAvatar();

    // Takes over the present state of the key, so a Caps Lock that was already on when the brain
    // is activated counts without being pressed again. Other players' avatars must not touch this
    // client's input.
    if (IsLocalAvatar(fAvMod)) {
        voAvatarInputInterface* input = voAvatarInputInterface::GetInstance();
        voKeyboardDevice* keyboard = voKeyboardDevice::GetInstance();
        if (input && keyboard)
            input->ForceAlwaysRun(keyboard->IsCapsLockKeyOn());
    }
}

void voAvBrainHuman::IDressAvatar() {
    voClothingOutfit* outfit = fAvMod ? fAvMod->GetClothingOutfit() : nullptr;
    // Avatars without an outfit, or of the group without options, are left as they are.
    if (!outfit || outfit->GetGroup() == voClothingMgr::kClothingBaseNoOptions)
        return;
    if (IsLocalAvatar(fAvMod)) {
        outfit->ReadClothing();
    } else {
        // An avatar of another player is put in the default clothing here, with an update forced;
        // only the local one reads its clothing.
        outfit->WearDefaultClothing(false);
        outfit->ForceUpdate(true);
    }
}

// The behaviours and the strategy stay in place, which is why Activate has to cope with finding
// them already there.
void voAvBrainHuman::Deactivate() {
    // Unregistering the avatar belongs to the avatar manager, which keeps
    // its own list; this manager interface lists none.
}

// Quiets the avatar while another brain is on top. The push-to-talk flag is not touched, so Resume
// can tell whether to start the talk animation again.
void voAvBrainHuman::Suspend() {
    if (fAvMod) {
        if (voAGAnimInstance* talk =
                fAvMod->FindAnimInstance(fAvMod->GetAnimationPrefix() + "Talk"))
            talk->FadeAndDetach(0.f, 1.f);
    }
    IdleOnly(false);
}

void voAvBrainHuman::Resume() {
    // IHandleControlMsg keeps this flag. IChatOn does nothing if the talk animation is already
    // attached.
    if (fAvMod && fAvMod->GetInputFlag(S_PUSH_TO_TALK))
        IChatOn();
    if (fWalkingStrategy)
        fWalkingStrategy->Reset(false);
}

// Cuts the other behaviours at once rather than fading them, so the armature is compiled with only
// idle in play.
void voAvBrainHuman::Spawn(double time) {
    IdleOnly(true);
    if (fArmature)
        fArmature->Compile(time);
}

bool voAvBrainHuman::LeaveAge() {
    if (fArmature && fArmature->GetController()) {
        // The old strategy unplugs itself as it goes.
        fWalkingStrategy.reset();
        // The old strategy must be gone before this line. Assigning over it would build the new
        // one first and destroy the old one last, and its unplugging would then come after the new
        // one was set up.
        fWalkingStrategy =
            std::make_unique<voWalkingStrategy>(IRootApplicator(), fArmature->GetController());
        fWalkingStrategy->Reset(true);
    }
    voArmatureBrain::LeaveAge();
    if (fArmature)
        fArmature->EnablePhysics(false, voArmatureModBase::kDisableReasonUnknown);
    return false;
}

// Queries

bool voAvBrainHuman::IsMovingForward() {
    if (fBehaviors.size() < 3)
        return false;
    // Strength rather than the precondition is tested, so the avatar still counts as moving
    // forward while its walk or run fades out.
    return fBehaviors[kWalk]->GetStrength() > 0.f || fBehaviors[kRun]->GetStrength() > 0.f;
}

bool voAvBrainHuman::IsBehaviorPlaying(int index) {
    // An index outside the list or an empty slot counts as not playing. A behaviour that is fading
    // out still counts as playing.
    return index >= 0 && static_cast<size_t>(index) < fBehaviors.size() && fBehaviors[index] &&
           fBehaviors[index]->GetStrength() > 0.f;
}

bool voAvBrainHuman::IsMovementZeroBlend() {
    for (size_t i = 0; i < fBehaviors.size(); ++i) {
        // Idle and fall do not count as movement: with idle at 1 and walk at 0 the answer is true,
        // with walk at 0.1 it is false. An empty list gives true.
        if (i == kIdle || i == kFall)
            continue;
        if (fBehaviors[i]->GetStrength() > 0.f)
            return false;
    }
    return true;
}

void voAvBrainHuman::IdleOnly(bool instantOff) {
    if (!fWalkingStrategy)
        return;
    // Starts at 1 to leave idle, in slot 0, alone. A rate of 0 switches off at once, 1 fades. This
    // lasts only until the next Apply, which raises again each behaviour whose precondition holds.
    for (size_t i = 1; i < fBehaviors.size(); ++i)
        fBehaviors[i]->SetStrength(0.f, instantOff ? 0.f : 1.f);
}

void voAvBrainHuman::ResetIdle() {
    if (!fBehaviors.empty())
        fBehaviors[kIdle]->Rewind();
}

// The talk animation is played by an animation task sent to the avatar
// itself over the network, so that every client shows the same mouth.
static void ISendTalkTask(voArmatureMod* avatar, voAvAnimTask* task) {
    auto* msg = new voAvTaskMsg(avatar->GetKey(), avatar->GetKey());
    msg->SetTask(task); // the message and the receiving brain's queue take references
    // Gives up the creator's reference, and only after SetTask: before it, this could have been
    // the last one and the task would be gone.
    task->UnRef();
    msg->SetBCastFlag(voMessage::kNetPropagate);
    msg->Send();
}

void voAvBrainHuman::IChatOn() {
    if (!fAvMod)
        return;
    const ST::string name = fAvMod->GetAnimationPrefix() + "Talk";
    // Already talking: pressing again must not queue a second attach.
    if (fAvMod->FindAnimInstance(name))
        return;
    ISendTalkTask(fAvMod, new voAvAnimTask(name, 0.f, 1.f, 1.f, 0.f, true, true, true));
}

void voAvBrainHuman::IChatOff() {
    if (!fAvMod)
        return;
    const ST::string name = fAvMod->GetAnimationPrefix() + "Talk";
    // Unlike IChatOn this does not look for a running clip first, so each release of the key sends
    // a task. It must build the same name as IChatOn to reach the same animation.
    ISendTalkTask(fAvMod, new voAvAnimTask(name, 0.f, 0.f, -1.f, 0.f, false, false, false));
}

// Messages

bool voAvBrainHuman::MsgReceive(voMessage* msg) {
    // Another client climbs, swims, rides and steers its own player only.
    if ((voControlEventMsg::ConvertNoRef(msg) || voClimbMsg::ConvertNoRef(msg) ||
         voSwimMsg::ConvertNoRef(msg) || voRideAnimatedPhysMsg::ConvertNoRef(msg)) &&
        IRefuseFromOtherClient(msg))
        return true;
    // The answer of the control handler is final: a control it does not handle gives false and is
    // not offered to the base class.
    if (auto* control = voControlEventMsg::ConvertNoRef(msg))
        return IHandleControlMsg(control);
    if (auto* climb = voClimbMsg::ConvertNoRef(msg))
        return IHandleClimbMsg(climb);
    if (auto* swim = voSwimMsg::ConvertNoRef(msg)) {
        // Entering water hands the avatar to the swim brain, told first;
        // either way the message is ours.
        if (swim->GetIsEntering() && fArmature) {
            auto* brain = new voAvBrainSwim; // the stack takes this reference
            brain->MsgReceive(swim);
            fArmature->PushBrain(brain);
        }
        return true;
    }
    if (auto* ride = voRideAnimatedPhysMsg::ConvertNoRef(msg)) {
        // Boarding and leaving both arrive here, told apart by Entering.
        if (fWalkingStrategy)
            fWalkingStrategy->ToggleRiding(ride->Entering());
        return true;
    }
    // The rest, task messages among them, is left to the base class.
    return voArmatureBrain::MsgReceive(msg);
}

bool voAvBrainHuman::IHandleTaskMsg(voAvTaskMsg* msg) {
    // A smart seek wins over fNoSeek, which only holds back the plain seek. The message is used up
    // here even when no task was queued.
    if (auto* seek = voAvSeekMsg::ConvertNoRef(msg)) {
        // A smart seek walks the avatar there; a plain one slides it.
        if (seek->fSmartSeek)
            QueueTask(new voAvTaskSeek(seek));
        else if (!seek->fNoSeek)
            QueueTask(new voAvSeekTask(seek));
        // A one-shot message is also a seek message, so it is looked for inside this branch. Its
        // task is queued after the seek, so the avatar gets to its place before the animation
        // plays. With fNoSeek set and no smart seek, only the one-shot is queued.
        if (auto* oneShot = voAvOneShotMsg::ConvertNoRef(msg))
            QueueTask(new voAvOneShotTask(oneShot));
        return true;
    }
    if (auto* push = voAvPushBrainMsg::ConvertNoRef(msg)) {
        // The task takes a reference of its own; the message keeps its one
        // until it goes.
        voArmatureBrain* brain = push->GetBrain();
        if (brain)
            brain->Ref();
        // The push waits its turn in the queue instead of happening now, so tasks queued earlier
        // run under this brain first.
        QueueTask(new voAvTaskBrain(brain));
        return true;
    }
    if (voAvPopBrainMsg::ConvertNoRef(msg)) {
        // A task built without a brain stands for the pop. It goes through the same queue, so a
        // push followed by a pop keeps that order.
        QueueTask(new voAvTaskBrain());
        return true;
    }
    return voArmatureBrain::IHandleTaskMsg(msg);
}

bool voAvBrainHuman::IHandleControlMsg(voControlEventMsg* msg) {
    const int32_t code = msg->GetControlCode();
    if (code == S_PUSH_TO_TALK) {
        // The state is remembered on press and release alike, because Resume reads it after
        // another brain has been on top.
        if (fAvMod)
            fAvMod->SetInputFlag(S_PUSH_TO_TALK, msg->ControlActivated());
        if (msg->ControlActivated())
            IChatOn();
        else
            IChatOff();
        return true;
    }
    if (code == B_CONTROL_TOGGLE_PHYSICAL && msg->ControlActivated())
        return true;
    return false;
}

bool voAvBrainHuman::IHandleClimbMsg(voClimbMsg* msg) {
    // Every climb message is ours; only a start acts. kStartClimbing shares
    // its value with kRelease: on the ground it starts a climb, a climb brain
    // above would let go instead.
    if (msg->fCommand != voClimbMsg::kStartClimbing || !fAvMod)
        return true;

    // The local player is put at the wall's mount point on every client. A
    // target that is not loaded gives no place to go: the climb starts from
    // where the avatar stands.
    const voNetClientApp* net = voNetClientApp::GetInstance();
    // Only the client that owns the player sends the warp. The others receive it through the
    // network flag, so sending from each of them would repeat it.
    if (net && IsLocalAvatar(fAvMod)) {
        const voSceneObject* target =
            voSceneObject::ConvertNoRef(msg->fTarget ? msg->fTarget->ObjectIsLoaded() : nullptr);
        if (target) {
            auto* warp = new voWarpMsg(fAvMod->GetKey(), net->GetLocalPlayerKey(),
                                       voWarpMsg::kFlushTransform, target->GetLocalToWorld());
            warp->SetBCastFlag(voMessage::kNetPropagate);
            warp->Send();
        }
    }

    // The direction picks the mounting stage the climb brain starts in. Up has no case of its own:
    // it shares the default with any unexpected value, so first is set on every path.
    voAvBrainClimb::Mode first;
    switch (msg->fDirection) {
    case voClimbMsg::kLeft:
        first = voAvBrainClimb::kMountingLeft;
        break;
    case voClimbMsg::kRight:
        first = voAvBrainClimb::kMountingRight;
        break;
    case voClimbMsg::kDown:
        first = voAvBrainClimb::kMountingDown;
        break;
    default:
        first = voAvBrainClimb::kMountingUp;
        break;
    }
    // The stack takes the new brain's one reference.
    fAvMod->PushBrain(new voAvBrainClimb(first));
    return true;
}

// Tables

void voAvBrainHuman::IInitBoneMap() {
    if (!fAvMod)
        return;
    for (uint32_t id = 0; id < kNumHumanBones; ++id) {
        // A skeleton without some of these bones is accepted: the id of a missing bone is left
        // unmapped and the loop goes on.
        if (voSceneObject* bone = fAvMod->FindBone(ST::string(kBoneNames[id])))
            fAvMod->AddBoneMapping(id, bone);
    }
}

bool voAvBrainHuman::IInitAnimations() {
    if (!fAvMod)
        return false;
    // Every lookup is made, whatever the earlier ones found.
    voAGAnim* idle = fAvMod->FindCustomAnim("Idle");
    voAGAnim* walk = fAvMod->FindCustomAnim("Walk");
    voAGAnim* run = fAvMod->FindCustomAnim("Run");
    voAGAnim* walkBack = fAvMod->FindCustomAnim("WalkBack");
    voAGAnim* stepLeft = fAvMod->FindCustomAnim("StepLeft");
    voAGAnim* stepRight = fAvMod->FindCustomAnim("StepRight");
    voAGAnim* turnLeft = fAvMod->FindCustomAnim("TurnLeft");
    voAGAnim* turnRight = fAvMod->FindCustomAnim("TurnRight");
    voAGAnim* fall = fAvMod->FindCustomAnim("Fall");
    voAGAnim* standJump = fAvMod->FindCustomAnim("StandingJump");
    voAGAnim* walkJump = fAvMod->FindCustomAnim("WalkingJump");
    voAGAnim* runJump = fAvMod->FindCustomAnim("RunningJump");
    voAGAnim* groundImpact = fAvMod->FindCustomAnim("GroundImpact");
    voAGAnim* runImpact = fAvMod->FindCustomAnim("RunningImpact");
    voAGAnim* pushWalk = fAvMod->FindCustomAnim("BallPushWalk");

    // Eight clips are required, and lacking one leaves the present behaviour list untouched. The
    // other seven, for falling, jumps, impacts and pushing, may be null and are passed on as they
    // are.
    if (!idle || !walk || !run || !walkBack || !turnLeft || !turnRight || !stepLeft || !stepRight)
        return false;

    // A second activation rebuilds the list rather than leaking the first.
    // The old behaviours go only once the new ones have attached their
    // clips: detaching first could drop the last reference on a clip found
    // above and leave the new behaviours with a freed clip.
    std::vector<voArmatureBehavior*> old;
    old.swap(fBehaviors);
    // Sized once so that each behaviour can be stored at its own index. Every index below
    // kHuBehaviorMax needs a make call below: Apply and IdleOnly use the slots without a null
    // check.
    fBehaviors.assign(kHuBehaviorMax, nullptr);
    using namespace voHumanBehaviors;
    using T = voHBehavior;
    // The index, not the order of the calls, decides the slot, and it must fit in 8 bits for Init.
    // The type is the bit Apply sets in fPreconditions, and in and out are the fade rates.
    auto make = [this](voHBehavior* b, voAGAnim* anim, bool loop, float in, float out, int index,
                       uint32_t type) {
        fBehaviors[index] = b;
        b->Init(anim, loop, this, fAvMod, in, out, static_cast<uint8_t>(index), type);
    };
    make(new Idle, idle, true, 3.f, 3.f, kIdle, T::kBehaviorTypeIdle);
    // Idle starts at full strength without a fade, so the avatar has a pose to show from the first
    // frame.
    fBehaviors[kIdle]->SetStrength(1.f, 0.f);
    make(new Walk, walk, true, 3.f, 5.f, kWalk, T::kBehaviorTypeWalk);
    make(new Run, run, true, 3.f, 2.f, kRun, T::kBehaviorTypeRun);
    make(new WalkBack, walkBack, true, 3.f, 3.f, kWalkBack, T::kBehaviorTypeWalkBack);
    make(new StandingTurnLeft, turnLeft, true, 3.f, 6.f, kStandingTurnLeft,
         T::kBehaviorTypeTurnLeft);
    make(new StandingTurnRight, turnRight, true, 3.f, 6.f, kStandingTurnRight,
         T::kBehaviorTypeTurnRight);
    make(new StepLeft, stepLeft, true, 3.f, 3.f, kStepLeft, T::kBehaviorTypeSidestepLeft);
    make(new StepRight, stepRight, true, 3.f, 3.f, kStepRight, T::kBehaviorTypeSidestepRight);
    make(new Fall, fall, true, 1.f, 10.f, kFall, T::kBehaviorTypeFall);
    // Jumps and impacts are played once, so they do not loop. The walking and running jumps come
    // in faster than the standing one, at 10 against 3.
    make(new StandingJump, standJump, false, 3.f, 3.f, kStandingJump, T::kBehaviorTypeStandingJump);
    make(new WalkingJump, walkJump, false, 10.f, 3.f, kWalkingJump, T::kBehaviorTypeWalkingJump);
    make(new RunningJump, runJump, false, 10.f, 2.f, kRunningJump, T::kBehaviorTypeRunningJump);
    make(new GroundImpact, groundImpact, false, 6.f, 3.f, kGroundImpact,
         T::kBehaviorTypeGroundImpact);
    make(new RunningImpact, runImpact, false, 6.f, 3.f, kRunningImpact,
         T::kBehaviorTypeRunningImpact);
    // The moving turns have no clip of their own. They are kept for their strength, which
    // ITurnStrength reads to tell whether the avatar is turning on the move.
    make(new MovingTurnLeft, nullptr, false, 3.f, 3.f, kMovingTurnLeft,
         T::kBehaviorTypeMovingTurnLeft);
    make(new MovingTurnRight, nullptr, false, 3.f, 3.f, kMovingTurnRight,
         T::kBehaviorTypeMovingTurnRight);
    make(new PushWalk, pushWalk, true, 3.f, 3.f, kPushWalk, T::kBehaviorTypePushWalk);
    // On a first activation this list is empty. By now the new behaviours hold their clips, so the
    // old ones can let go of theirs.
    for (voArmatureBehavior* behavior : old)
        delete behavior;
    return true;
}

// Debug display

void voAvBrainHuman::DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) {
    // x and y belong to the caller: each line moves y down by lineHeight, as the behaviours and
    // tasks given the same references can do, so whatever is drawn next starts below.
    auto line = [&](const ST::string& text) {
        debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y), text);
        y += lineHeight;
    };
    line("Brain type: Human");
    if (fWalkingStrategy) {
        // Stays at none unless something is being pushed; facing is asked about only then.
        const char* pushing = "none";
        if (fWalkingStrategy->GetPushingPhysical())
            pushing = fWalkingStrategy->GetFacingPushingPhysical() ? "facing" : "behind";
        line(ST::format("Ground: {>3}, AirTime: {5.2f} (Peak: {5.2f}), PushingPhys: {>6}",
                        fWalkingStrategy->IsOnGround() ? "yes" : "no",
                        fWalkingStrategy->GetAirTime(), fWalkingStrategy->GetImpactTime(),
                        pushing));
    }
    for (voArmatureBehavior* behavior : fBehaviors)
        behavior->DumpDebug(x, y, lineHeight, debugText);
    line("Tasks:");
    // The running task is held apart from the queue, so it is shown separately and does not appear
    // again below.
    if (fCurTask) {
        line("Current task:");
        fCurTask->DumpDebug("", x, y, lineHeight, debugText);
    }
    if (!fTaskQueue.empty()) {
        line("Tasks in the Queue:");
        for (voAvTask* task : fTaskQueue)
            task->DumpDebug("", x, y, lineHeight, debugText);
    }
}

// Record

void voAvBrainHuman::Read(crStream* stream, crResMgr* mgr) {
    // The base part comes first in the record, in the same order as Write puts it.
    voArmatureBrain::Read(stream, mgr);
    crCheckedReader in(stream);
    uint8_t actor = 0;
    // A record that ends early is logged and leaves fIsActor at the value it had.
    if (!in.Byte(&actor)) {
        voStatusLog::RefuseRecord(ClassName(), "human brain record cut short");
        return;
    }
    // Any byte but 0 reads as true, though Write puts out only 0 or 1.
    fIsActor = actor != 0;
}

void voAvBrainHuman::Write(crStream* stream, crResMgr* mgr) {
    voArmatureBrain::Write(stream, mgr);
    stream->WriteByte(fIsActor ? 1 : 0);
}
