// voArmatureMod: an avatar (the local player, another player or a creature).
//
// The full avatar adds to the armature base what players and creatures
// need: its input flags, bone map, clothing outfit and effects manager (set
// by reference messages), footstep and link sound objects, relevance-region
// sets, the update message broadcast every frame and the schedule of its
// physical state synchronisation. voArmatureLODMod is the same avatar read
// from a record that lists several level-of-detail meshes.
//
// The avatar owns its bone map and one reference on its update message; the
// outfit, effects manager, root applicators and follower particle system
// belong to others. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crQuat.h"
#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "voAvatar/voArmatureModBase.h"
#include "voDrawable/voDecalArmature.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class voAGAnim;
class voArmatureEffectsMgr;
class voArmatureUpdateMsg;
class voATCAnim;
class voAnimTimeConvert;
class voAvatarInputStateMsg;
class voAvatarStealthModeMsg;
class voEnableMsg;
class voGenRefMsg;
class voLoadAvatarMsg;
class voLoadCloneMsg;
class voParticleTransferMsg;
class voControlEventMsg;
class voClothingOutfit;
class voClothingSDLModifier;
class voAvatarSDLModifier;
class voAvatarPhysicalSDLModifier;
class voDebugText;
class voGenRefMsg;
class voMatrixDelayedCorrectionApplicator;
class voSceneObject;

// Bone ids to bone scene objects (not owned).
class voAvBoneMap {
public:
    voAvBoneMap();
    virtual ~voAvBoneMap();

    voSceneObject* FindBone(uint32_t id) const;
    // Sets the entry, replacing an earlier one.
    void AddBoneMapping(uint32_t id, voSceneObject* bone);

private:
    struct BoneMapImp {
        std::map<uint32_t, voSceneObject*> fMap;
    };
    std::unique_ptr<BoneMapImp> fImp;
};

class voArmatureMod : public voArmatureModBase, public voDecalArmature {
    VO_CREATABLE(voArmatureMod, voArmatureModBase)
public:
    enum { kWalk = 0, kRun = 1, kTurn = 2, kImpact = 3, kSwim = 4 };
    enum {
        kBoneBaseMale = 0,
        kBoneBaseFemale = 1,
        kBoneBaseCritter = 2,
        kBoneBaseActor = 3,
        kMaxBoneBase = 4,
    };
    static const char* const BoneStrings[kMaxBoneBase];

    // Ids of the human bone table that other subsystems look up.
    enum BoneId : uint32_t {
        kLFootPrint = voDecalArmature::kLFootPrint,
        kRFootPrint = voDecalArmature::kRFootPrint,
        kHead = 16,
    };

    // Process-wide settings.
    inline static bool fClickToTurn = true;
    inline static float fMouseTurnSensitivity = 1.f;
    inline static ST::string fSpawnPointOverride;

    voArmatureMod();
    ~voArmatureMod() override;

    // The armature a queued message points at (a foot or update message),
    // while it is still loaded, else null. Such a message waits in the
    // queue after its armature, the sender, sent it, and the avatar may be
    // unloaded meanwhile: the pointer is used only while the sender's key
    // still leads to that armature.
    static voArmatureMod* SenderArmature(voArmatureMod* armature, const voKey& sender);

    // Lookups
    // The target of the channel modifier of that channel name, or null.
    virtual voSceneObject* FindBone(const ST::string& name);
    // The bone registered under the id, or null.
    voSceneObject* FindBone(uint32_t id) const override;
    const voKey& GetDecalKey() const override { return GetKey(); }
    virtual void AddBoneMapping(uint32_t id, voSceneObject* bone);
    // The animation named fAnimationPrefix followed by name, or null.
    voAGAnim* FindCustomAnim(const ST::string& name) const;
    voAGModifier* GetRootAGMod();
    virtual void RefreshTree() {}

    // What other subsystems ask of an avatar.
    virtual void GetPositionAndRotationSim(crPoint3* position, crQuat* rotation);
    virtual std::vector<voKey>& GetNotifyKeys() { return fNotifyKeys; }
    virtual voKey GetControllerSubworld() const;
    // False (vel untouched) while the avatar has no controller.
    virtual bool GetControllerLinearVelocity(crVector3& vel) const;

    // State records
    bool DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) override;
    void DirtyPhysicalSynchState(uint32_t sendFlags);
    // Asks for the physical state of an avatar this client controls, at most
    // once a second; a request within the second is sent by the evaluation.
    void SynchIfLocal(double time);
    bool IsPendingSynch() const { return fPendingSynch; }

    // Finalising: besides mesh and physics, an avatar tells the listener
    // and the camera about itself and spawns.
    bool ValidateMesh() override;
    // Makes the capsule controller from the record's dimensions.
    bool ValidatePhysics() override;

    // Spawning
    // Places the avatar at the spawn point that the override text, or else
    // "LinkInPointDefault", or else the join order chooses.
    void Spawn(double time);
    // Places the avatar at that spawn point (when it names one) and tells
    // its brains and the spawn notification's receivers.
    void SpawnAt(int spawnNum, double time);

    // Ages
    // Back from linking: physics on, relevance regions sent again, the
    // follower's particles announced and, with reSpawn, a new spawn at the
    // next finalisation.
    void EnterAge(bool reSpawn);
    // Linking out: brains that go with the age leave, the avatar pauses
    // and its controller leaves the physics world.
    bool LeaveAge() override;

    // The avatar's transform in the coordinates of its controller's
    // subworld; either part may be null to keep it.
    void SetPositionAndRotationSim(const crPoint3* position, const crQuat* rotation);

    // Evaluation
    bool IEval(double time, float elapsed, uint32_t dirty) override;
    void AddTarget(voSceneObject* so) override;
    // Detached, the avatar leaves the avatar manager's list (its brains,
    // the human brain among them, are deactivated with it).
    void RemoveTarget(voSceneObject* so) override;
    void ISetTransparentDrawOrder(bool transparent) override;
    // The avatar's debug lines from (x, y) down, one every lineHeight.
    void DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText);

    // Accessors
    const ST::string& GetRootName() const { return fRootName; }
    void SetRootName(const ST::string& name) { fRootName = name; }
    const ST::string& GetAnimationPrefix() const { return fAnimationPrefix; }
    void SetAnimationPrefix(const ST::string& prefix) { fAnimationPrefix = prefix; }
    const ST::string& GetBodyAgeName() const { return fBodyAgeName; }
    void SetBodyAgeName(const ST::string& age) { fBodyAgeName = age; }
    const ST::string& GetBodyFootstepSoundPage() const { return fBodyFootstepSoundPage; }
    int32_t GetBodyType() const { return fBodyType; }
    void SetBodyType(int32_t type) { fBodyType = type; }
    float GetPhysHeight() const { return fPhysHeight; }
    float GetPhysWidth() const { return fPhysWidth; }
    void SetPhysDimensions(float height, float width) {
        fPhysHeight = height;
        fPhysWidth = width;
    }
    voClothingOutfit* GetClothingOutfit() const { return fClothingOutfit; }
    voArmatureEffectsMgr* GetArmatureEffects() const { return fEffects; }
    voClothingSDLModifier* GetClothingSDLMod() const { return fClothingSDLMod; }
    voAvatarSDLModifier* GetAvatarSDLMod() const { return fAvatarSDLMod; }
    voAvatarPhysicalSDLModifier* GetAvatarPhysicalSDLMod() const { return fAvatarPhysicalSDLMod; }
    // The level of the stealth mode last received; 0 while visible.
    int32_t GetStealthLevel() const { return fStealthLevel; }
    // Any mode but visible.
    bool IsStealthMode() const { return fStealthMode != 0; }
    // The loaded mesh object of that level of detail, which wears the
    // clothing meshes; null while it has not arrived.
    voSceneObject* GetClothingSO(size_t lod) const {
        return lod < fClothToSOMap.size() ? fClothToSOMap[lod] : nullptr;
    }
    const voKey& GetLinkInAnimKey() const { return fLinkInAnimKey; }
    void SetLinkInAnimKey(const voKey& key) { fLinkInAnimKey = key; }
    const voKey& GetFootSoundSOKey() const { return fFootSoundSOKey; }
    const voKey& GetLinkSoundSOKey() const { return fLinkSoundSOKey; }
    bool IsOpaque() const { return fOpaque; }
    bool IsMidLink() const { return fMidLink; }
    void SetMidLink(bool on) { fMidLink = on; }
    void SetDebugOn(bool on) { fDebugOn = on; }
    crBitVector& GetMoveFlags() { return fMoveFlags; }
    const crBitVector& GetMoveFlagsBackup() const { return fMoveFlagsBackup; }
    float GetMouseFrameTurnStrength() const { return fMouseFrameTurnStrength; }
    void AddMouseFrameTurnStrength(float s) { fMouseFrameTurnStrength += s; }
    const crBitVector& GetRegionsImIn() const { return fRegionsImIn; }
    const crBitVector& GetRegionsICareAbout() const { return fRegionsICareAbout; }
    // The follower clone's scene object while it is loaded. Kept by its
    // key: the clone can go (and be freed) before its unload message
    // reaches the armature.
    voSceneObject* GetFollowerParticleSystemSO() const;
    void SetFollowerParticleSystemSO(voSceneObject* so);
    voArmatureUpdateMsg* GetUpdateMsg() const { return fUpdateMsg.Get(); }
    voMatrixDelayedCorrectionApplicator* GetBoneRootAnimator() const { return fBoneRootAnimator; }
    // Scripts' text that tells creatures apart; AI messages carry it.
    const ST::string& GetUserStr() const { return fUserStr; }
    void SetUserStr(const ST::string& str) { fUserStr = str; }

    // Input flags: one bit per control code, set while the control is
    // held. Brains read them each frame; control events write them.
    // A flag beyond the vector's words reads as clear.
    bool GetInputFlag(int code) const;
    // Grows the vector to the code's word first, also when clearing.
    void SetInputFlag(int code, bool on);
    // Zeroes the flags (and with clearBackup the saved copy); saveAlwaysRun
    // keeps always-run and the fast modifier of each.
    void ClearInputFlags(bool saveAlwaysRun, bool clearBackup);
    // Takes the pending jump request; false when there is none.
    bool ConsumeJump();
    // While on, both movement keys up mark forward and backward as swapped.
    void SetReverseFBOnIdle(bool on);
    bool GetReverseFBOnIdle() const { return fReverseFBOnIdle; }

    // Key queries
    bool ForwardKeyDown() const;
    bool BackwardKeyDown() const;
    bool JumpKeyDown() const;
    bool StrafeKeyDown() const;
    // Exactly one of the fast modifier and always-run: always-run plus the
    // fast modifier walks.
    bool FastKeyDown() const;
    bool TurnLeftKeyDown() const;
    bool TurnRightKeyDown() const;
    bool StrafeLeftKeyDown() const;
    bool StrafeRightKeyDown() const;
    // +1 turn left, -1 turn right; 0 while strafing.
    float GetKeyTurnStrength() const;
    // The mouse turning of this frame per second of the frame; 0 for a
    // frame of no length and while strafing.
    float GetAnalogTurnStrength() const;
    float GetTurnStrength() const { return GetKeyTurnStrength() + GetAnalogTurnStrength(); }

    // Suspension: while a task or a script holds the avatar, control events
    // are queued and replayed when the last suspension ends. The local
    // avatar also saves and clears its flags and swaps the control map.
    bool IsInputSuspended() const { return fSuspendInputCount != 0; }
    uint8_t GetSuspendInputCount() const { return fSuspendInputCount; }
    void SuspendInput();
    void ResumeInput();

    // Turns the avatar in place toward the point (a rotation-only smart
    // seek sent to every client), only when it stands idle on the ground
    // under its human brain with no task.
    void TurnToPoint(crPoint3 point);
    // "Move keys: " and the held keys, for the debug display.
    ST::string GetMoveKeyString() const;

    // Linking home to the personal age. PanicLink (a fall too long, a panic
    // region) works once per stay in an age and respawns instead while
    // panic links are switched off; with the play flag the human brain
    // first plays the link-out animation. PersonalLink plays the personal
    // link animation on every client unless a task is running.
    // ILinkToPersonalAge sends the link request itself.
    virtual void PanicLink(bool playLinkOutAnim = true);
    virtual void PersonalLink();
    void ILinkToPersonalAge();
    void SetDontPanicLink(bool on) { fDontPanicLink = on; }
    bool GetDontPanicLink() const { return fDontPanicLink; }
    bool IsPanicLinking() const { return fAlreadyPanicLinking; }
    // Whether the avatar has finished linking into the current age.
    bool IsLinkedIn() const { return fIsLinkedIn; }

    // Messages: the top brain first, then the armature's own handling, the
    // rest to the animation master.
    bool MsgReceive(voMessage* msg) override;

    // The armature's scene object is the local player's (by the network
    // client's player key; tasks ask it too).
    bool IIsLocalPlayer() const;

    // Tells the receivers of fNotifyKeys that a behaviour (a type bit of the
    // human behaviours) started or stopped.
    void IFireBehaviorNotify(uint32_t type, bool started);

    // Record: the master's record, the first mesh key, fRootName, the
    // brains, the outfit and effects manager keys (each behind a bool), the
    // body type, the capsule's height and width, and three strings.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // The physical state of one avatar goes out at most this often (seconds).
    static constexpr double kSynchInterval = 1.0;

    void IFinalize() override;
    void ICustomizeApplicator() override;
    // Relevance of this avatar to the local player's client; true: visible.
    bool IUpdateRelevance();
    void IFollowParticles();
    // Finds the footstep and link sound objects in the body's sound page.
    void IFindSoundObjects(crResMgr* mgr);
    bool IReadAvatarRecord(crStream* stream, crResMgr* mgr);
    // Stealth messages are broadcast by exact class to every avatar.
    void IRegisterForStealth();
    // A control event that the top brain left: sets or clears its flag and,
    // on the local avatar, tells the other clients. Always true.
    bool IHandleControlMsg(voControlEventMsg* msg);
    // The held controls of another client's copy of this avatar.
    bool IHandleInputStateMsg(voAvatarInputStateMsg* msg);
    // Foot-down markers of an attached clip become callbacks that reach the
    // effects manager: a footstep trigger and a foot message each.
    void ISetupMarkerCallbacks(voATCAnim* anim, voAnimTimeConvert* atc) override;
    // Leaving an age: the effects forget the old age's surfaces.
    void IResetEffects();
    // Going away: the effects manager no longer points here.
    void IReleaseEffects();
    // The effects manager's key, or the one the record named before it came.
    voKey IEffectsKey() const;
    // Steps of MsgReceive; each answers whether the message was consumed.
    bool IHandleRefMsg(voGenRefMsg* ref);
    bool IHandleEnableMsg(voEnableMsg* msg);
    bool IHandleOpacityCallback();
    bool IHandleStealthMsg(voAvatarStealthModeMsg* msg);
    bool IHandleParticleTransfer(voParticleTransferMsg* msg);
    bool IHandleLoadAvatar(voLoadAvatarMsg* msg);
    bool IHandleLoadClone(voLoadCloneMsg* msg);
    // Makes the clothing state glue anew on the scene object, or takes it
    // off.
    void IAddClothingSDLMod(voSceneObject* so);
    void IRemoveClothingSDLMod(voSceneObject* so);
    // The same for the "Avatar" and "AvatarPhysical" glues, made by the
    // factory after the clothing one.
    void IAddAvatarSDLMods(voSceneObject* so);
    void IRemoveAvatarSDLMods(voSceneObject* so);

    voMatrixDelayedCorrectionApplicator* fBoneRootAnimator = nullptr; // held by "Bone_Root"
    ST::string fRootName;
    crBitVector fMoveFlags;       // one bit per control code
    crBitVector fMoveFlagsBackup; // saved copy of the input flags
    // Control events received while input is suspended, in arrival order;
    // each holds a reference until its replay.
    std::vector<crRef<voControlEventMsg>> fQueuedCtrlMessages;
    float fMouseFrameTurnStrength = 0.f;
    voKey fFootSoundSOKey;
    voKey fLinkSoundSOKey;
    voKey fLinkInAnimKey;
    crRef<voArmatureUpdateMsg> fUpdateMsg; // sent every frame
    bool fIsLinkedIn = false;
    bool fMidLink = false; // between two ages: no brains, no level of detail
    bool fAlreadyPanicLinking = false;
    bool fUnconsumedJump = false;
    bool fReverseFBOnIdle = false;
    bool fPendingSynch = false;
    bool fDebugOn = false;
    bool fOpaque = true;
    uint8_t fSuspendInputCount = 0;
    uint8_t fStealthMode = 0;
    int32_t fStealthLevel = 0;
    voAGModifier* fRootAGMod = nullptr; // cached by GetRootAGMod
    std::unique_ptr<voAvBoneMap> fBoneMap;
    double fLastSynch = 0.0; // seconds
    int32_t fBodyType = 0;
    voClothingOutfit* fClothingOutfit = nullptr; // belongs to the resource manager
    // The "Clothing" state glue, made on each attach and owned (counted);
    // the one of the last detach is kept until the next attach or the
    // armature's end, as a scene object being destroyed still walks it.
    voClothingSDLModifier* fClothingSDLMod = nullptr;
    voClothingSDLModifier* fRetiredClothingSDLMod = nullptr;
    // The brain-stack and placement glues, owned and retired the same way.
    voAvatarSDLModifier* fAvatarSDLMod = nullptr;
    voAvatarSDLModifier* fRetiredAvatarSDLMod = nullptr;
    voAvatarPhysicalSDLModifier* fAvatarPhysicalSDLMod = nullptr;
    voAvatarPhysicalSDLModifier* fRetiredAvatarPhysicalSDLMod = nullptr;
    std::vector<voSceneObject*> fClothToSOMap;
    voArmatureEffectsMgr* fEffects = nullptr; // belongs to the resource manager
    voKey fEffectsKey;                        // the effects manager the record named
    voKey fFollowerParticleSystemKey;         // the follower clone's scene object
    crBitVector fRegionsImIn;                 // bit 0: in no region
    crBitVector fRegionsICareAbout;           // regions whose avatars this client wants
    crBitVector fOldRegionsImIn;              // last sent
    crBitVector fOldRegionsICareAbout;
    std::vector<voKey> fNotifyKeys;
    float fPhysHeight = 0.f;
    float fPhysWidth = 0.f;
    bool fDontPanicLink = false;
    ST::string fBodyAgeName = "GlobalAvatars";
    ST::string fBodyFootstepSoundPage = "Audio";
    ST::string fAnimationPrefix = "Male";
    ST::string fUserStr;

private:
    const voArmatureMod* IArmature() const override { return this; }
};

class voArmatureLODMod : public voArmatureMod {
    VO_CREATABLE(voArmatureLODMod, voArmatureMod)
public:
    voArmatureLODMod() = default;

    // Record: the avatar record, then the mesh list of the base record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
