/*
 * Runs a creature that idles, plays named behaviours and runs to goal positions. Behaviours sit in
 * numbered slots, and a map from name to slots lets several variants share one name, picked at
 * random. Requests such as StartBehavior and GoToGoal only set a pending slot; Apply, once a
 * frame, works out the bearing to the goal, checks for arrival, then lets IEvalBehaviors make the
 * switch before steering and applying the animations. Goal, arrival and deactivation messages go
 * to the registered receivers. The sight and hearing queries measure the players' avatars against
 * squared distances cached by the setters. Activate builds the default slots, so it has to come
 * before behaviours are added.
 */
#include "voAvatar/voAvBrainCritter.h"

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crQuat.h"
#include "CoreLib/stFormat.h"
#include "vnMessage/voMessageOrigin.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voAGModifier.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voDebugText.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voMessage/voAIMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Serves both as the name of the animation to look up and as the behaviour name in the map.
// IPickBehavior also falls back to it for names it does not know.
const ST::string kDefaultIdleName = "Idle";
// Apply and GoToGoal recognise running by this name, so a behaviour added under it counts as
// running too: it is steered and ends on arrival.
const ST::string kDefaultRunName = "Run";
// The creature's right in its own frame: it looks down -y with z up.
constexpr crVector3 kAvatarRight(-1.f, 0.f, 0.f);
constexpr uint32_t kTitleColor = 0xff00ffff;

// Takes its argument by value because Normalize works in place; the caller's vector keeps its
// length.
crVector3 Normalized(crVector3 v) {
    return v.Normalize();
}

} // namespace

// ---- CritterBehavior ----------------------------------------------------------------

CritterBehavior::CritterBehavior(voArmatureMod* avatar, voAvBrainCritter* brain,
                                 const ST::string& name, bool randomStartPoint, float fadeInLength,
                                 float fadeOutLength)
    : fAvMod(avatar), fCritterBrain(brain), fName(name), fRandomStartPoint(randomStartPoint),
      fFadeInLength(fadeInLength), fFadeOutLength(fadeOutLength) {}

// The base runs first, so the synch request goes out when the behaviour has already started.
void CritterBehavior::IStart() {
    voArmatureBehavior::IStart();
    if (fAvMod)
        fAvMod->SynchIfLocal(crTimer::GetSysSeconds());
}

// Same order as in IStart: the base has stopped the behaviour before the synch is asked for.
void CritterBehavior::IStop() {
    voArmatureBehavior::IStop();
    if (fAvMod)
        fAvMod->SynchIfLocal(crTimer::GetSysSeconds());
}

// ---- voAvBrainCritter: life -----------------------------------------------------------

voAvBrainCritter::voAvBrainCritter()
    : fSightConeAngle(std::numbers::pi_v<float> / 2.f),
      fSightConeDotMin(std::cos(std::numbers::pi_v<float> / 4.f)),
      fHandle(std::make_shared<voCritterBrainHandle>(this)) {}

// The handle is shared and can outlive the brain, so its back pointer is cleared first; whoever
// still holds the handle then finds null instead of a dangling pointer.
voAvBrainCritter::~voAvBrainCritter() {
    fHandle->fBrain = nullptr;
    for (voArmatureBehavior* behavior : fBehaviors)
        delete behavior;
    // Leaves no deleted pointers in the list for the rest of the destruction to come across.
    fBehaviors.clear();
}

voSceneObject* voAvBrainCritter::GetTarget() const {
    return fArmature ? fArmature->GetTarget(0) : nullptr;
}

// Order matters: the base attaches the armature, which the behaviours and the walking strategy are
// then built on, and the creation message goes out last, when the brain is ready for use.
void voAvBrainCritter::Activate(voArmatureModBase* armature) {
    voArmatureBrain::Activate(armature);
    IInitBaseAnimations();

    // Runs on the first activation that finds a controller; later activations keep the strategy
    // made then.
    if (!fWalkingStrategy && fArmature && fArmature->GetController()) {
        voAGApplicator* rootApp = nullptr;
        if (voSceneObject* target = GetTarget()) {
            for (size_t i = 0; i < target->GetNumModifiers(); ++i) {
                voModifier* mod = target->GetModifier(i);
                // Compares the exact class index, so a derived modifier class does not match. The
                // first match ends the search, and without one the strategy is given a null
                // applicator.
                if (mod && mod->ClassIndex() == voAGModifier::Index()) {
                    rootApp = static_cast<voAGModifier*>(mod)->GetApplicator(kAGPinTransform);
                    break;
                }
            }
        }
        fWalkingStrategy = std::make_unique<voWalkingStrategy>(rootApp, fArmature->GetController());
        fArmature->GetController()->SetMovementStrategy(fWalkingStrategy.get());
    }

    auto* msg = new voAIBrainCreatedMsg(fArmature ? fArmature->GetKey() : voKey(), voKey());
    // Broadcast by type rather than sent to fReceivers, so it also reaches listeners that have not
    // been added to this brain.
    msg->SetBCastFlag(voMessage::kBCastByExactType);
    msg->Send();
}

bool voAvBrainCritter::IInitBaseAnimations() {
    // Activating again starts from the defaults: the old behaviours (and
    // the slots the name map lists for them) go rather than leak.
    for (voArmatureBehavior* behavior : fBehaviors)
        delete behavior;
    // All default slots exist from here on, null until filled, so user behaviours get indices from
    // kNumDefaultModes upward. Behaviours added before this call are gone and have to be added
    // again.
    fBehaviors.assign(kNumDefaultModes, nullptr);
    fUserBehaviors.clear();
    // A mode at or past the default slots named a user behaviour that was just deleted. A pending
    // mode of -1, meaning no switch, passes both tests unchanged.
    if (fCurMode >= kNumDefaultModes)
        fCurMode = kIdle;
    if (fNextMode >= kNumDefaultModes)
        fNextMode = kIdle;

    // Idle starts at a random point, so creatures activated together need not move in step; run
    // starts at its beginning. Both loop and take two seconds to fade in or out.
    IStartBehaviorAt(kIdle, kDefaultIdleName, kDefaultIdleName, true, true, 2.f, 2.f);
    IStartBehaviorAt(kRun, kDefaultRunName, kDefaultRunName, true, false, 2.f, 2.f);
    return true;
}

// Fills a slot without playing anything. If the animation is not found, the slot stays null and
// the name is not listed, so RunningBehavior is false for it and StartBehavior ignores it.
void voAvBrainCritter::IStartBehaviorAt(int slot, const ST::string& name,
                                        const ST::string& animName, bool loop, bool randomStart,
                                        float fadeIn, float fadeOut) {
    voAGAnim* anim = fAvMod ? fAvMod->FindCustomAnim(animName) : nullptr;
    if (!anim)
        return;
    auto* behavior = new CritterBehavior(fAvMod, this, name, randomStart, fadeIn, fadeOut);
    behavior->Init(anim, loop, this, fArmature, static_cast<uint8_t>(slot));
    behavior->SetAnimName(anim->GetName());
    fBehaviors[static_cast<size_t>(slot)] = behavior;
    fUserBehaviors[name].push_back(slot);
}

// Tells the receivers only. The behaviours are not freed here; that happens in the destructor or
// at the next activation.
void voAvBrainCritter::Deactivate() {
    auto* msg = new voAIBrainDestroyedMsg(fArmature ? fArmature->GetKey() : voKey(), voKey());
    ISendToReceivers(msg);
}

// Starts fading out the current behaviour and leaves idle pending, so the first Apply after the
// pause switches to it.
void voAvBrainCritter::Suspend() {
    if (CritterBehavior* cur = GetBehavior(fCurMode))
        cur->SetStrength(0.f, IFadeRate(cur->FadeOutLength()));
    fNextMode = kIdle;
}

// Comes back idling: the goal position is kept, but a run that was interrupted does not continue
// until GoToGoal is called again.
void voAvBrainCritter::Resume() {
    fNextMode = kIdle;
    if (fWalkingStrategy)
        fWalkingStrategy->Reset(false);
}

bool voAvBrainCritter::MsgReceive(voMessage* msg) {
    if (auto* goTo = voAIGoToGoalMsg::ConvertNoRef(msg)) {
        // Goals come from the scripts of the client that runs the creature;
        // one read from the network is another player's.
        if (voIsReadFromNetwork(msg)) {
            // A refused message still returns true below, so it counts as handled and the base
            // never sees it.
            voStatusLog::AddLineS("Avatar.log",
                                  ST::format("{}: refused from another client", msg->ClassName()));
            return true;
        }
        GoToGoal(goTo->Goal(), goTo->AvoidingAvatars());
        return true;
    }
    return voArmatureBrain::MsgReceive(msg);
}

// ---- The frame -----------------------------------------------------------------------------

float voAvBrainCritter::IFadeRate(float length) const {
    // The behaviours keep fade times; their strength moves at a rate, and
    // a full fade of length seconds is one unit over length.
    if (!fFadingNextBehavior || !(length > 0.f))
        return 0.f;
    // A two second fade gives 0.5, half the strength per second. Zero is returned when fading is
    // off or the length is not above zero, which also keeps the division away from zero.
    return 1.f / length;
}

// Bearings are computed first because the steering further down uses them. The result is true
// every frame, so the brain never asks to be taken off the stack by itself.
bool voAvBrainCritter::Apply(double time, float elapsed) {
    fImmediateGoalPos = fFinalGoalPos;

    crPoint3 pos;
    // Stays the identity if there is no avatar, since IPositionAndRotation then writes nothing.
    crQuat rot(0.f, 0.f, 0.f, 1.f);
    IPositionAndRotation(&pos, &rot);
    const crVector3 view = IViewVector();
    // Runs from the goal to the creature, not the other way. So fDotGoal is -1 when the view
    // vector points straight at the goal and 1 when it points straight away.
    const crVector3 goalDir = Normalized(pos - fFinalGoalPos);
    fDotGoal = view.InnerProduct(goalDir);

    // crQuat::Rotate turns by q^-1 v q, so the conjugate gives q v q^-1:
    // the creature's right in world space.
    const crVector3 right(rot.Conjugate().Rotate(kAvatarRight));
    // Positive when the goal lies to the left, because goalDir points away from the goal. With no
    // rotation at the origin and a goal at (10, -10, 0), goalDir is about (-0.71, 0.71, 0) and
    // this gives 0.71.
    fAngRight = right.InnerProduct(goalDir);

    if (fAvoidingAvatars) {
        voAvatarMgr* mgr = voAvatarMgr::GetInstance();
        for (uint32_t id : IGetAgePlayerIDList()) {
            voArmatureMod* avatar = mgr ? mgr->FindAvatarByPlayerID(id) : nullptr;
            if (!avatar || !ICanSeeAvatar(avatar))
                continue;
            crPoint3 avPos;
            avatar->GetPositionAndRotationSim(&avPos, nullptr);
            const crVector3 away = Normalized(pos - avPos);
            // Both vectors end at the creature, so a product above 0.5 means the player lies
            // within 60 degrees of the line to the goal. The first such player decides and the
            // rest are not looked at.
            if (away.InnerProduct(goalDir) > 0.5f) {
                const crVector3 flatGoal(goalDir.fX, goalDir.fY, 0.f);
                const crVector3 flatAway(away.fX, away.fY, 0.f);
                fAngRight = right.InnerProduct(flatGoal % flatAway);
                break;
            }
        }
    }

    const bool running = RunningBehavior(kDefaultRunName);
    // The idle slot picked here is taken up by IEvalBehaviors further down in the same frame. Next
    // frame the creature no longer counts as running, so the arrival is not announced again.
    if (running && AtGoal()) {
        fNextMode = IPickBehavior(static_cast<int>(kIdle));
        auto* arrived =
            new voAIArrivedAtGoalMsg(fArmature ? fArmature->GetKey() : voKey(), voKey());
        arrived->Goal(fFinalGoalPos);
        ISendToReceivers(arrived);
    }

    IEvalBehaviors(time, elapsed);

    if (fWalkingStrategy) {
        float turn = 0.f;
        // Asks again instead of using the earlier flag, as IEvalBehaviors may just have changed
        // the mode. Below -0.98 the goal is within about 11 degrees of straight ahead and no turn
        // is made, which keeps the creature from swinging from side to side.
        if (RunningBehavior(kDefaultRunName) && !(fDotGoal < -0.98f))
            turn = fAngRight > 0.f ? 1.f : -1.f;
        fWalkingStrategy->SetTurnStrength(turn);
        fWalkingStrategy->RecalcVelocity(time, elapsed, true);
    }

    IProcessTasks(time, elapsed);
    if (fArmature)
        fArmature->ApplyAnimations(time, elapsed);
    return true;
}

void voAvBrainCritter::IEvalBehaviors(double time, float elapsed) {
    // Negative means no switch is pending: the current behaviour keeps moving towards full
    // strength and is processed. On a frame that switches, Process is not called; the new
    // behaviour gets its first call on the next frame.
    if (fNextMode < 0) {
        if (CritterBehavior* cur = GetBehavior(fCurMode)) {
            cur->SetStrength(1.f, IFadeRate(cur->FadeInLength()));
            cur->Process(time, elapsed);
        }
        return;
    }

    // The old behaviour fades by its own fade-out length and the new one by its own fade-in
    // length, so the two may overlap for different times.
    if (CritterBehavior* cur = GetBehavior(fCurMode))
        cur->SetStrength(0.f, IFadeRate(cur->FadeOutLength()));
    // A pending slot outside the list starts nothing and stays pending.
    if (static_cast<size_t>(fNextMode) >= fBehaviors.size())
        return;
    if (CritterBehavior* next = GetBehavior(fNextMode)) {
        next->SetStrength(1.f, IFadeRate(next->FadeInLength()));
        voAGAnimInstance* inst = next->GetAnimInstance();
        if (next->RandomStartPoint() && inst) {
            // Spreads the start over the whole animation: a draw of 0.25 on a four second
            // animation starts it at one second.
            const float r = sRandom.RandZeroToOne();
            if (inst->GetTimeConvert() && inst->GetAnimation())
                inst->GetTimeConvert()->SetCurrentAnimTime(r * inst->GetAnimation()->GetLength(),
                                                           true);
        }
    }
    // Also done when the slot is in range but empty. The mode then changes although nothing plays,
    // and the debug display shows "Unknown".
    fCurMode = fNextMode;
    fNextMode = -1;
}

// ---- Behaviours ---------------------------------------------------------------------------------

CritterBehavior* voAvBrainCritter::GetBehavior(int behavior) const {
    // Covers negative modes such as the -1 of no pending switch, so callers need only test for
    // null. The downcast holds because IStartBehaviorAt and AddBehavior both store CritterBehavior
    // objects.
    if (behavior < 0 || static_cast<size_t>(behavior) >= fBehaviors.size())
        return nullptr;
    return static_cast<CritterBehavior*>(fBehaviors[static_cast<size_t>(behavior)]);
}

// Adding a second behaviour under a name in use does not replace the first; both stay listed and
// IPickBehavior chooses between them. An animation that is not found adds nothing.
void voAvBrainCritter::AddBehavior(const ST::string& animationName, const ST::string& behaviorName,
                                   bool loop, bool randomStartPos, float fadeInLen,
                                   float fadeOutLen) {
    voAGAnim* anim = fAvMod ? fAvMod->FindCustomAnim(animationName) : nullptr;
    // A behaviour's index is one byte wide.
    if (!anim || fBehaviors.size() > 0xff)
        return;
    // The slot the behaviour is about to take. At 255 entries the new one gets index 255, the last
    // that fits; at 256 the call has already returned.
    const int index = static_cast<int>(fBehaviors.size());
    auto* behavior =
        new CritterBehavior(fAvMod, this, behaviorName, randomStartPos, fadeInLen, fadeOutLen);
    fBehaviors.push_back(behavior);
    behavior->Init(anim, loop, this, fArmature, static_cast<uint8_t>(index));
    behavior->SetAnimName(anim->GetName());
    fUserBehaviors[behaviorName].push_back(index);
}

// Only makes the request; the switch comes with the next IEvalBehaviors. An unknown name changes
// nothing, not even the fade setting.
void voAvBrainCritter::StartBehavior(const ST::string& behaviorName, bool fade) {
    auto it = fUserBehaviors.find(behaviorName);
    if (it == fUserBehaviors.end() || it->second.empty())
        return;
    // Stays in force for later switches too, including those made by GoToGoal and on arrival,
    // until the next successful StartBehavior.
    fFadingNextBehavior = fade;
    fNextMode = IPickBehavior(behaviorName);
}

// Looks at the current mode and not the pending one, so a behaviour just requested is not yet
// running. Any slot listed under the name counts.
bool voAvBrainCritter::RunningBehavior(const ST::string& behaviorName) const {
    auto it = fUserBehaviors.find(behaviorName);
    if (it == fUserBehaviors.end())
        return false;
    return std::find(it->second.begin(), it->second.end(), fCurMode) != it->second.end();
}

ST::string voAvBrainCritter::BehaviorName(int behavior) const {
    const CritterBehavior* b = GetBehavior(behavior);
    return b ? b->Name() : ST::string();
}

ST::string voAvBrainCritter::AnimationName(int behavior) const {
    const CritterBehavior* b = GetBehavior(behavior);
    return b ? b->AnimName() : ST::string();
}

ST::string voAvBrainCritter::IdleBehaviorName() const {
    return kDefaultIdleName;
}

ST::string voAvBrainCritter::RunBehaviorName() const {
    return kDefaultRunName;
}

// Each listed slot is equally likely: with three slots, a draw of 0.5 gives 1.5 and so the entry
// at index 1.
int voAvBrainCritter::IPickBehavior(const ST::string& name) const {
    auto it = fUserBehaviors.find(name);
    if (it == fUserBehaviors.end() || it->second.empty()) {
        // Ends the recursion when no idle behaviour exists. IEvalBehaviors reads -1 as no switch,
        // so the current behaviour carries on.
        if (name == kDefaultIdleName)
            return -1;
        return IPickBehavior(kDefaultIdleName);
    }
    const std::vector<int32_t>& list = it->second;
    const float r = sRandom.RandZeroToOne();
    // r is below 1, but a float product can round up to the length.
    const size_t at =
        std::min(static_cast<size_t>(r * static_cast<float>(list.size())), list.size() - 1);
    return list[at];
}

// Goes by the slot's name, so the result may be another slot that shares it. Asking for kRun can
// return a variant added later as "Run".
int voAvBrainCritter::IPickBehavior(int behavior) const {
    if (behavior < 0 || static_cast<size_t>(behavior) >= fBehaviors.size())
        return IPickBehavior(kDefaultIdleName);
    // An empty slot has no name and so falls back to "Idle" as well.
    return IPickBehavior(BehaviorName(behavior));
}

// ---- Goals --------------------------------------------------------------------------------------

void voAvBrainCritter::GoToGoal(const crPoint3& newGoal, bool avoidingAvatars) {
    fFinalGoalPos = newGoal;
    fAvoidingAvatars = avoidingAvatars;
    // A creature already running keeps its animation and just heads for the new goal; restarting
    // would fade the run again.
    if (!RunningBehavior(kDefaultRunName))
        fNextMode = IPickBehavior(static_cast<int>(kRun));

    auto* msg = new voAIGoToGoalMsg(fArmature ? fArmature->GetKey() : voKey(), voKey());
    msg->Goal(newGoal);
    msg->AvoidingAvatars(avoidingAvatars);
    ISendToReceivers(msg);
}

// The distance is taken in three dimensions, so a difference in height counts, and standing
// exactly at the stop distance is an arrival.
bool voAvBrainCritter::AtGoal() const {
    crPoint3 pos;
    IPositionAndRotation(&pos, nullptr);
    return (pos - fFinalGoalPos).MagnitudeSquared() <= fStopDistanceSquared;
}

// The square is kept next to the distance so AtGoal needs no square root. Both must change
// together; a stop distance of 3 is tested as 9.
void voAvBrainCritter::StopDistance(float stopDistance) {
    fStopDistance = stopDistance;
    fStopDistanceSquared = stopDistance * stopDistance;
}

// ---- Senses -------------------------------------------------------------------------------------

void voAvBrainCritter::SightCone(float coneRad) {
    // The angle is that of the full cone, so its half is what the cosine is taken of. A right
    // angle gives cos(45 degrees), about 0.71, matching the constructor's default.
    fSightConeAngle = coneRad;
    fSightConeDotMin = std::cos(coneRad * 0.5f);
}

void voAvBrainCritter::SightDistance(float sightDis) {
    fSightDistance = sightDis;
    fSightDistanceSquared = sightDis * sightDis;
}

void voAvBrainCritter::HearingDistance(float hearDis) {
    fHearingDistance = hearDis;
    fHearingDistanceSquared = hearDis * hearDis;
    // Loud sounds carry twice as far: a hearing distance of 10 stores 100 for normal sounds and
    // 400 for loud ones.
    fLoudHearingDistanceSquared = (2.f * hearDis) * (2.f * hearDis);
}

// Either pointer may be null when the caller does not want that part. Without an avatar both
// outputs keep what the caller put in them.
void voAvBrainCritter::IPositionAndRotation(crPoint3* pos, crQuat* rot) const {
    if (fAvMod)
        fAvMod->GetPositionAndRotationSim(pos, rot);
}

crVector3 voAvBrainCritter::IViewVector() const {
    const voSceneObject* target = GetTarget();
    // With no scene object to ask, the answer is the creature's forward direction in its own
    // frame.
    if (!target)
        return crVector3(0.f, -1.f, 0.f);
    return -target->GetLocalToWorld().GetAxis(crMatrix44::kUp);
}

bool voAvBrainCritter::ICanSeeAvatar(voArmatureMod* avatar) const {
    crPoint3 pos;
    crPoint3 avPos;
    IPositionAndRotation(&pos, nullptr);
    avatar->GetPositionAndRotationSim(&avPos, nullptr);
    // From the avatar to the creature, as in the goal test.
    crVector3 d = pos - avPos;
    // Compared before normalizing, which would lose the length. The unit vector is then needed so
    // that the product below is a cosine.
    if (d.MagnitudeSquared() > fSightDistanceSquared)
        return false;
    d.Normalize();
    return IViewVector().InnerProduct(d) >= fSightConeDotMin;
}

bool voAvBrainCritter::ICanHearAvatar(voArmatureMod* avatar) const {
    bool loud = false;
    // An avatar without a human brain is never loud and is heard at the normal distance only.
    auto* human = voAvBrainHuman::ConvertNoRef(avatar->FindBrainByClass(voAvBrainHuman::Index()));
    if (human) {
        static constexpr int kLoudBehaviors[] = {
            voAvBrainHuman::kRun,          voAvBrainHuman::kStandingJump,
            voAvBrainHuman::kWalkingJump,  voAvBrainHuman::kRunningJump,
            voAvBrainHuman::kGroundImpact, voAvBrainHuman::kRunningImpact,
        };
        for (int behavior : kLoudBehaviors)
            loud = loud || human->IsBehaviorPlaying(behavior);
    }
    crPoint3 pos;
    crPoint3 avPos;
    IPositionAndRotation(&pos, nullptr);
    avatar->GetPositionAndRotationSim(&avPos, nullptr);
    const float s = (pos - avPos).MagnitudeSquared();
    return s <= fHearingDistanceSquared || (loud && s <= fLoudHearingDistanceSquared);
}

// Lists the other members first and adds the local player only if the member list lacks it, so no
// id is doubled by that step. Without a network client the list is empty and no player is seen,
// heard or avoided.
std::vector<uint32_t> voAvBrainCritter::IGetAgePlayerIDList() const {
    std::vector<uint32_t> ids;
    const voNetClientApp* net = voNetClientApp::GetConstInstance();
    if (!net)
        return ids;
    const size_t members = net->GetNumMembers();
    ids.reserve(members + 1);
    for (size_t i = 0; i < members; ++i)
        ids.push_back(net->GetMemberPlayerID(i));
    const uint32_t local = net->GetPlayerID();
    if (std::find(ids.begin(), ids.end(), local) == ids.end())
        ids.push_back(local);
    return ids;
}

// False also when no avatar is found for the id, so a player whose avatar is not there cannot be
// told apart from one out of sight.
bool voAvBrainCritter::CanSeeAvatar(uint32_t id) const {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    voArmatureMod* avatar = mgr ? mgr->FindAvatarByPlayerID(id) : nullptr;
    return avatar && ICanSeeAvatar(avatar);
}

bool voAvBrainCritter::CanHearAvatar(uint32_t id) const {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    voArmatureMod* avatar = mgr ? mgr->FindAvatarByPlayerID(id) : nullptr;
    return avatar && ICanHearAvatar(avatar);
}

std::vector<uint32_t> voAvBrainCritter::PlayersICanSee() const {
    std::vector<uint32_t> out;
    for (uint32_t id : IGetAgePlayerIDList())
        if (CanSeeAvatar(id))
            out.push_back(id);
    return out;
}

std::vector<uint32_t> voAvBrainCritter::PlayersICanHear() const {
    std::vector<uint32_t> out;
    for (uint32_t id : IGetAgePlayerIDList())
        if (CanHearAvatar(id))
            out.push_back(id);
    return out;
}

// The vector runs from the player to the creature: a creature at (5, 0, 0) and a player at (2, 0,
// 0) give (3, 0, 0). An unknown player gives zero, the same as one standing on the creature's
// position.
crVector3 voAvBrainCritter::VectorToPlayer(uint32_t id) const {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    voArmatureMod* avatar = mgr ? mgr->FindAvatarByPlayerID(id) : nullptr;
    if (!avatar)
        return crVector3(0.f, 0.f, 0.f);
    crPoint3 pos;
    crPoint3 avPos;
    IPositionAndRotation(&pos, nullptr);
    avatar->GetPositionAndRotationSim(&avPos, nullptr);
    return pos - avPos;
}

// ---- Receivers and debug ------------------------------------------------------------------------

void voAvBrainCritter::AddReceiver(const voKey& key) {
    // Keeps each key once, so a receiver added twice gets one copy of a message and a single
    // RemoveReceiver is enough.
    if (std::find(fReceivers.begin(), fReceivers.end(), key) == fReceivers.end())
        fReceivers.push_back(key);
}

void voAvBrainCritter::RemoveReceiver(const voKey& key) {
    auto it = std::find(fReceivers.begin(), fReceivers.end(), key);
    if (it != fReceivers.end())
        fReceivers.erase(it);
}

void voAvBrainCritter::ISendToReceivers(voMessage* msg) const {
    msg->AddReceivers(fReceivers);
    msg->Send();
}

// The position is passed by reference, so y is left below the printed lines for whatever is drawn
// next. Default slots whose animation was not found are skipped.
void voAvBrainCritter::DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) {
    debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y), "Brain type: Critter",
                         kTitleColor, voDebugText::kStylePlain);
    y += lineHeight;
    const CritterBehavior* cur = GetBehavior(fCurMode);
    debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                         ST::format("Mode: {}", cur ? cur->Name() : ST::string("Unknown")));
    y += lineHeight;
    for (voArmatureBehavior* behavior : fBehaviors)
        if (behavior)
            behavior->DumpDebug(x, y, lineHeight, debugText);
}
