// voAvBrainCritter: the brain of a non-player creature.
//
// A creature's record carries this brain. It plays named behaviours
// (looping animations that fade in and out), walks the creature toward a
// goal by turning it while a run behaviour plays, can steer away from the
// avatars it sees, and answers the scripts' questions about which players it
// sees or hears. Scripts drive it through its operations and through
// go-to-goal messages; it reports its creation, its arrival at a goal and
// its end with AI messages to its receivers.
//
// A request for another behaviour (a started behaviour, a goal, arrival,
// suspension) only sets the pending behaviour; the switch happens in the
// next Apply. Random choices come from one generator shared by every
// creature, so the order of draws across creatures decides their picks.
//
// The brain owns its behaviours (listed in fBehaviors) and its walking
// strategy; it points at its armature without owning it. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crQuat.h"
#include "CoreLib/stString.h"
#include "CoreLib/voRandom.h"
#include "vnKeyedObject/voKey.h"
#include "voAvatar/voArmatureBehavior.h"
#include "voAvatar/voArmatureBrain.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class voArmatureMod;
class voAvBrainCritter;
class voSceneObject;
class voWalkingStrategy;

// The handle through which script objects reach a brain: the brain clears it
// when it goes, so a script object that outlives the creature finds no brain
// instead of a freed one.
struct voCritterBrainHandle {
    explicit voCritterBrainHandle(voAvBrainCritter* brain) : fBrain(brain) {}
    voAvBrainCritter* fBrain = nullptr; // not owned; null once the brain is gone
};

// One named behaviour of a creature: an animation, whether it starts at a
// random time, and the seconds its fades take when switches fade.
class CritterBehavior : public voArmatureBehavior {
public:
    CritterBehavior(voArmatureMod* avatar, voAvBrainCritter* brain, const ST::string& name,
                    bool randomStartPoint = false, float fadeInLength = 2.f,
                    float fadeOutLength = 2.f);

    virtual bool PreCondition(double time, float elapsed) {
        (void)time;
        (void)elapsed;
        return true;
    }

    const ST::string& Name() const { return fName; }
    const ST::string& AnimName() const { return fAnimName; }
    void SetAnimName(const ST::string& name) { fAnimName = name; }
    bool RandomStartPoint() const { return fRandomStartPoint; }
    float FadeInLength() const { return fFadeInLength; }
    float FadeOutLength() const { return fFadeOutLength; }

protected:
    // Both let the creature send its physical state when this client
    // controls it.
    void IStart() override;
    void IStop() override;

    voArmatureMod* fAvMod = nullptr;           // not owned
    voAvBrainCritter* fCritterBrain = nullptr; // not owned
    ST::string fName;                          // the key in the brain's name map
    ST::string fAnimName;
    bool fRandomStartPoint = false;
    float fFadeInLength = 2.f;  // seconds
    float fFadeOutLength = 2.f; // seconds
};

class voAvBrainCritter : public voArmatureBrain {
    VO_CREATABLE(voAvBrainCritter, voArmatureBrain)
public:
    // The slots of the two default behaviours.
    enum CritterMode { kIdle = 0, kRun = 1, kNumDefaultModes = 2 };

    voAvBrainCritter();
    ~voAvBrainCritter() override;

    // The brain stack's hooks
    bool Apply(double time, float elapsed) override;
    void Activate(voArmatureModBase* armature) override;
    void Deactivate() override;
    void Suspend() override;
    void Resume() override;
    void DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) override;
    // A go-to-goal message is taken; task messages go to the base.
    bool MsgReceive(voMessage* msg) override;

    voSceneObject* GetTarget() const;

    // Behaviours
    // Adds a behaviour under behaviorName when the creature has the
    // animation; otherwise nothing.
    void AddBehavior(const ST::string& animationName, const ST::string& behaviorName,
                     bool loop = true, bool randomStartPos = true, float fadeInLen = 2.f,
                     float fadeOutLen = 2.f);
    // Asks for one of the behaviours registered under the name, picked at
    // random; an unknown name asks for nothing.
    void StartBehavior(const ST::string& behaviorName, bool fade = true);
    bool RunningBehavior(const ST::string& behaviorName) const;
    ST::string BehaviorName(int behavior) const;
    ST::string AnimationName(int behavior) const;
    int CurBehavior() const { return fCurMode; }
    int NextBehavior() const { return fNextMode; }
    ST::string IdleBehaviorName() const;
    ST::string RunBehaviorName() const;
    size_t GetNumBehaviors() const { return fBehaviors.size(); }
    // The behaviour in a slot; null for an empty slot or an index outside.
    CritterBehavior* GetBehavior(int behavior) const;

    void LocallyControlled(bool local) { fLocallyControlled = local; }
    bool LocallyControlled() const { return fLocallyControlled; }

    // Goals
    void GoToGoal(const crPoint3& newGoal, bool avoidingAvatars = false);
    const crPoint3& CurrentGoal() const { return fFinalGoalPos; }
    bool AvoidingAvatars() const { return fAvoidingAvatars; }
    bool AtGoal() const;
    void StopDistance(float stopDistance);
    float StopDistance() const { return fStopDistance; }
    // The values of the last Apply, for the debug display and tests.
    float DotGoal() const { return fDotGoal; }
    float AngRight() const { return fAngRight; }

    // Senses
    // The full angle of the sight cone, in radians.
    void SightCone(float coneRad);
    float SightCone() const { return fSightConeAngle; }
    void SightDistance(float sightDis);
    float SightDistance() const { return fSightDistance; }
    void HearingDistance(float hearDis);
    float HearingDistance() const { return fHearingDistance; }
    float LoudHearingDistanceSquared() const { return fLoudHearingDistanceSquared; }
    // False when the player's avatar is not loaded.
    bool CanSeeAvatar(uint32_t id) const;
    bool CanHearAvatar(uint32_t id) const;
    // The age's players, in order, whose loaded avatars pass the test.
    std::vector<uint32_t> PlayersICanSee() const;
    std::vector<uint32_t> PlayersICanHear() const;
    // From the player's avatar to the creature; zero when it is not loaded.
    crVector3 VectorToPlayer(uint32_t id) const;

    // Receivers of the brain's AI messages
    void AddReceiver(const voKey& key);
    void RemoveReceiver(const voKey& key);
    const std::vector<voKey>& GetReceivers() const { return fReceivers; }

    // The one generator every creature draws from.
    static voRandom& Random() { return sRandom; }

    // Shared with the script objects of this brain; cleared by the brain's
    // destructor.
    const std::shared_ptr<voCritterBrainHandle>& GetHandle() const { return fHandle; }

protected:
    virtual bool IInitBaseAnimations();

    // A behaviour of the name at random, else one of "Idle"; -1 for none.
    int IPickBehavior(const ST::string& name) const;
    // One of the behaviours registered under the same name as that index
    // (under "Idle" for an index outside the list).
    int IPickBehavior(int behavior) const;
    // The player ids of the session's members, then the local player's.
    std::vector<uint32_t> IGetAgePlayerIDList() const;
    bool ICanSeeAvatar(voArmatureMod* avatar) const;
    bool ICanHearAvatar(voArmatureMod* avatar) const;
    // The creature's simulated position and rotation.
    void IPositionAndRotation(crPoint3* pos, crQuat* rot) const;
    // The creature's local -y axis in world space: where it looks.
    crVector3 IViewVector() const;
    void IStartBehaviorAt(int slot, const ST::string& name, const ST::string& animName, bool loop,
                          bool randomStart, float fadeIn, float fadeOut);
    void IEvalBehaviors(double time, float elapsed);
    void ISendToReceivers(voMessage* msg) const;
    // The fade rate that covers a full fade in length seconds; 0 (at once)
    // when switches do not fade.
    float IFadeRate(float length) const;

    std::unique_ptr<voWalkingStrategy> fWalkingStrategy;
    int32_t fCurMode = kIdle;  // slot of the current behaviour
    int32_t fNextMode = kIdle; // slot to switch to; -1 when none is pending
    bool fFadingNextBehavior = true;
    bool fLocallyControlled = false;
    bool fAvoidingAvatars = false;
    crPoint3 fFinalGoalPos;
    crPoint3 fImmediateGoalPos; // steered to this frame (the final goal)
    float fDotGoal = 0.f;       // view vector · direction from the goal
    float fAngRight = 0.f;      // right vector · direction from the goal
    float fStopDistance = 1.f;
    float fStopDistanceSquared = 1.f;
    float fSightConeAngle;
    float fSightConeDotMin;
    float fSightDistance = 10.f;
    float fSightDistanceSquared = 100.f;
    float fHearingDistance = 10.f;
    float fHearingDistanceSquared = 100.f;
    float fLoudHearingDistanceSquared = 400.f;
    std::map<ST::string, std::vector<int32_t>> fUserBehaviors; // slots by behaviour name
    std::vector<voKey> fReceivers;
    std::shared_ptr<voCritterBrainHandle> fHandle;

    inline static voRandom sRandom{1};
};
