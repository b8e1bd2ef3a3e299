/*
 * Copies an avatar's stealth level, brain stack and physical placement into state data records,
 * and applies received records to the avatar. Both modifiers reach the armature through their
 * target scene object, and both ignore received state for the local player's avatar. Brains travel
 * as nested records: the generic brain writer and reader handle the brain and pass each stage to a
 * helper of their own. Values that would break a brain or a placement are checked before anything
 * is built from them or handed to the controller. A placement that arrives before the avatar has a
 * controller is kept, merged with later ones, and applied by ApplyKeptState.
 */
#include "voAvatar/voAvatarSDLModifier.h"

#include "CoreLib/stFormat.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnim.h"
#include "voAvatar/voAnimStage.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainClimb.h"
#include "voAvatar/voAvBrainDrive.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voNetApp.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>
#include <utility>

namespace {

// Generic-brain record.
constexpr const char* kStrStages = "stages";
// These strings have to match the variable names in the state description. A mismatch still
// compiles: Put then writes nothing and Take returns its default.
constexpr const char* kStrCurrentStage = "currentStage";
constexpr const char* kStrMovingForward = "movingForward";
constexpr const char* kStrCallbackRcvr = "callbackRcvr";
constexpr const char* kStrExitFlags = "exitFlags";
constexpr const char* kStrType = "type";
constexpr const char* kStrMode = "mode";
constexpr const char* kStrFadeIn = "fadeIn";
constexpr const char* kStrFadeOut = "fadeOut";
constexpr const char* kStrMoveMode = "moveMode";
constexpr const char* kStrBodyUsage = "bodyUsage";
// Stage record.
constexpr const char* kStrName = "name";
constexpr const char* kStrNumLoops = "numLoops";
constexpr const char* kStrForward = "forward";
constexpr const char* kStrBackward = "backward";
constexpr const char* kStrStageAdvance = "stageAdvance";
constexpr const char* kStrStageRegress = "stageRegress";
constexpr const char* kStrNotifyEnter = "notifyEnter";
constexpr const char* kStrNotifyLoop = "notifyLoop";
constexpr const char* kStrNotifyStageAdvance = "notifyStageAdvance";
constexpr const char* kStrNotifyStageRegress = "notifyStageRegress";
constexpr const char* kStrLocalTime = "localTime";
constexpr const char* kStrCurrentLoop = "currentLoop";
constexpr const char* kStrIsAttached = "isAttached";
// Drive-brain record.
constexpr const char* kStrUnUsed = "unUsed";

// Upper bounds of the values a received generic brain may carry.
constexpr int kMaxExitFlags = voAvBrainGeneric::kExitMaxFlag - 1;
// The enum's count lies one past its last value, and InRange includes its upper bound, hence the
// minus one here and in the next two.
constexpr int kMaxBrainType = voAvBrainGeneric::kNumBrainTypes - 1;
constexpr int kMaxMode = voAvBrainGeneric::kMaxMode - 1;
constexpr int kMaxMoveMode = voAvBrainGeneric::kMaxMoveMode - 1;
// No minus one here: kBodyLower is itself an accepted value.
constexpr int kMaxBodyUsage = voAGAnim::kBodyLower;

// The local player's avatar is driven by this client alone; what other
// clients say about it is never applied.
bool IsLocalPlayersAvatar(const voSceneObject* so) {
    const voNetClientApp* net = voNetClientApp::GetConstInstance();
    // The object's own key is tested first, so an object without a key cannot match a local player
    // key that is null as well. Without a network client the answer is false, and the record is
    // treated as one for somebody else's avatar.
    return so && net && so->GetKey() && so->GetKey() == net->GetLocalPlayerKey();
}

// Writing: a variable the description lacks has already been reported by
// the lookup and is left out.
template <class T>
void Put(voStateDataRecord* rec, const char* name, const T& value) {
    // T comes from the argument, which is why callers cast enums and counts to int before passing
    // them.
    if (voSimpleStateVariable* var = rec->FindVar(name))
        var->Set(value);
}

// Reading: a variable the description lacks (or that does not read) leaves
// the value as it was.
template <class T>
T Take(const voStateDataRecord& rec, const char* name, T value) {
    if (voSimpleStateVariable* var = rec.FindVar(name)) {
        // Reads into a separate variable, so a Get that fails cannot disturb the default. The
        // default also fixes the type asked for: 0 reads an int, 0.f a float, voKey() a key.
        T read{};
        if (var->Get(&read))
            value = read;
    }
    return value;
}

// Both ends count: with max 2 the values 0, 1 and 2 pass. A max of -1, as an empty list would
// give, lets nothing through.
bool InRange(int value, int max) {
    return value >= 0 && value <= max;
}

// The first record of a nested list that holds at least one; else null.
const voStateDataRecord* FirstRecord(const voStateDataRecord& rec, const char* list) {
    voSDStateVariable* var = rec.FindSDVar(list);
    // The count is tested before record 0 is fetched. Further records in the list are ignored, as
    // each nested brain list is written with one at most.
    if (!var || !var->IsUsed() || var->GetCount() == 0)
        return nullptr;
    return var->GetStateDataRecord(0);
}

void PutStageIn(const voAnimStage& stage, voStateDataRecord* rec) {
    // One bit mask is spread over four separate booleans in the record. NewStageFrom does not read
    // them back.
    const uint8_t notify = stage.GetNotify();
    Put(rec, kStrName, stage.GetAnimName());
    Put(rec, kStrNumLoops, int(stage.GetNumLoops()));
    Put(rec, kStrForward, int(stage.GetForwardType()));
    Put(rec, kStrBackward, int(stage.GetBackType()));
    Put(rec, kStrStageAdvance, int(stage.GetAdvanceType()));
    Put(rec, kStrStageRegress, int(stage.GetRegressType()));
    Put(rec, kStrNotifyEnter, (notify & voAnimStage::kNotifyEnter) != 0);
    Put(rec, kStrNotifyLoop, (notify & voAnimStage::kNotifyLoop) != 0);
    Put(rec, kStrNotifyStageAdvance, (notify & voAnimStage::kNotifyAdvance) != 0);
    Put(rec, kStrNotifyStageRegress, (notify & voAnimStage::kNotifyRegress) != 0);
    Put(rec, kStrLocalTime, stage.GetLocalTime());
    Put(rec, kStrCurrentLoop, int(stage.GetLoopValue()));
    Put(rec, kStrIsAttached, stage.GetIsAttached());
}

// A new stage from its record, or null (with the reason) when the record
// names an animation the avatar lacks or a value out of range. The stage
// sends no notifications and follows its list in order: the sender's
// notifications and jumps are its own client's business.
voAnimStage* NewStageFrom(const voStateDataRecord& rec, const voArmatureMod& avatar,
                          ST::string* reason) {
    // All values are read before any is judged. A missing rule reads as 0 and passes the range
    // check as the first value of its enum, whereas a missing name reads as empty and is refused
    // below.
    const ST::string name = Take(rec, kStrName, ST::string());
    const int loops = Take(rec, kStrNumLoops, 0);
    const int forward = Take(rec, kStrForward, 0);
    const int backward = Take(rec, kStrBackward, 0);
    const int advance = Take(rec, kStrStageAdvance, 0);
    const int regress = Take(rec, kStrStageRegress, 0);
    const float localTime = Take(rec, kStrLocalTime, 0.f);
    const int curLoop = Take(rec, kStrCurrentLoop, 0);
    const bool attached = Take(rec, kStrIsAttached, false);

    // The lookup goes to the receiving avatar, so the same record can be good for one avatar and
    // refused for another.
    if (name.empty() || !avatar.FindCustomAnim(name)) {
        *reason = ST::format("no animation <{}> for a stage", name);
        return nullptr;
    }
    // These checks have to come before the casts to the enum types at the construction below.
    if (!InRange(forward, voAnimStage::kForwardMax - 1) ||
        !InRange(backward, voAnimStage::kBackMax - 1) ||
        !InRange(advance, voAnimStage::kAdvanceMax - 1) ||
        !InRange(regress, voAnimStage::kRegressMax - 1)) {
        *reason = "a stage rule out of range";
        return nullptr;
    }
    // Only a positive loop count sets a limit: with 3 loops, current loop 3 passes and 4 is
    // refused. With 0 loops or fewer this test is skipped.
    if (loops > 0 && curLoop > loops) {
        *reason = "a stage beyond its loops";
        return nullptr;
    }
    // The time becomes the animation's time; a value that is no number
    // would carry into the bones.
    if (!std::isfinite(localTime)) {
        *reason = "a stage time that is no number";
        return nullptr;
    }

    // The caller receives the stage's reference and has to UnRef it if the brain is not built
    // after all.
    auto* stage = new voAnimStage(name, 0, static_cast<voAnimStage::ForwardType>(forward),
                                  static_cast<voAnimStage::BackType>(backward),
                                  static_cast<voAnimStage::AdvanceType>(advance),
                                  static_cast<voAnimStage::RegressType>(regress), loops);
    // The constructor takes the rules and the loop count; the stage's running state, meaning its
    // time, current loop and attachment, is set separately.
    stage->SetLocalTime(localTime);
    stage->SetLoopValue(curLoop);
    stage->SetIsAttached(attached);
    return stage;
}

} // namespace

// ---------------------------------------------------------------------------
// "Avatar"

voArmatureMod* voAvatarSDLModifier::GetArmature() const {
    // The lookup is static and works without a manager. It gives null when there is no target or
    // the target has no armature, and callers in this class test for that.
    return voAvatarMgr::ArmatureOn(GetTarget());
}

// The two flags are added to those the caller asked for; none is taken away.
uint32_t voAvatarSDLModifier::IApplyModFlags(uint32_t sendFlags) {
    return sendFlags | voSynchedObject::kDontPersistOnServer | voSynchedObject::kIsAvatarState;
}

void voAvatarSDLModifier::PutGenericBrainIn(const voAvBrainGeneric& brain, voStateDataRecord* dst) {
    if (!dst)
        return;
    if (voSDStateVariable* stages = dst->FindSDVar(kStrStages)) {
        const int count = static_cast<int>(brain.GetNumStages());
        // The list is sized first so that record i exists for stage i. A null stage leaves its
        // record unfilled but keeps its place, so the current stage number still points at the
        // right entry.
        stages->Resize(count);
        for (int i = 0; i < count; ++i) {
            if (const voAnimStage* stage = brain.GetStage(static_cast<size_t>(i)))
                PutStageIn(*stage, stages->GetStateDataRecord(i));
        }
    }
    Put(dst, kStrCurrentStage, int(brain.GetCurStageNum()));
    // The direction and the mode are sent, but the receiver's copy does not adopt them:
    // NewGenericBrainFrom does not read the direction, and reads the mode just to check its range.
    Put(dst, kStrMovingForward, brain.GetForward());
    Put(dst, kStrCallbackRcvr, brain.GetRecipient());
    Put(dst, kStrExitFlags, int(brain.GetExitFlags()));
    Put(dst, kStrType, int(brain.GetType()));
    Put(dst, kStrMode, int(brain.GetMode()));
    Put(dst, kStrFadeIn, brain.GetFadeIn());
    Put(dst, kStrFadeOut, brain.GetFadeOut());
    Put(dst, kStrMoveMode, int(brain.GetMoveMode()));
    Put(dst, kStrBodyUsage, int(brain.GetBodyUsage()));
}

// Builds all stages first, then reads and checks the brain's own values. Until the brain is
// constructed this function holds the stage references, so each failing exit after a stage is
// built has to release them. The caller owns the returned brain; null means the record was refused
// and the reason logged.
voAvBrainGeneric* voAvatarSDLModifier::NewGenericBrainFrom(const voStateDataRecord& src,
                                                           const voArmatureMod& avatar) {
    // Logs the reason and yields null, so a failing branch can end in one return statement.
    auto refuse = [](const ST::string& reason) {
        voStatusLog::RefuseRecord("voAvatarSDLModifier",
                                  ST::format("generic brain not restored: {}", reason));
        return nullptr;
    };

    voSDStateVariable* stageList = src.FindSDVar(kStrStages);
    // A brain needs at least one stage, since no current stage number could be valid for an empty
    // list.
    if (!stageList || !stageList->IsUsed() || stageList->GetCount() == 0)
        return refuse("it has no stages");

    // Every stage must be good, or the brain is dropped whole.
    voAnimStageVec stages;
    ST::string reason;
    for (int i = 0; i < stageList->GetCount(); ++i) {
        const voStateDataRecord* rec = stageList->GetStateDataRecord(i);
        voAnimStage* stage = rec ? NewStageFrom(*rec, avatar, &reason) : nullptr;
        if (!stage) {
            for (voAnimStage* built : stages)
                built->UnRef();
            // An empty reason means that NewStageFrom was not reached because the list gave no
            // record at this index; its own failures all set one.
            return refuse(reason.empty() ? ST::string("a stage is missing") : reason);
        }
        stages.push_back(stage);
    }

    // Each default lies within the range checked below, so a variable the description lacks does
    // not by itself get the brain refused.
    const int curStage = Take(src, kStrCurrentStage, 0);
    const int exitFlags = Take(src, kStrExitFlags, 0);
    const int type = Take(src, kStrType, 0);
    const int mode = Take(src, kStrMode, int(voAvBrainGeneric::kEntering));
    const int moveMode = Take(src, kStrMoveMode, int(voAvBrainGeneric::kMoveRelative));
    const int bodyUsage = Take(src, kStrBodyUsage, int(voAGAnim::kBodyUnknown));
    const float fadeIn = Take(src, kStrFadeIn, 0.f);
    const float fadeOut = Take(src, kStrFadeOut, 0.f);
    const voKey recipient = Take(src, kStrCallbackRcvr, voKey());

    const char* bad = nullptr;
    // With three stages the accepted numbers are 0 to 2. The stage vector is still filled here; it
    // must not be consulted after the move below.
    if (!InRange(curStage, static_cast<int>(stages.size()) - 1))
        bad = "current stage outside its stages";
    else if (!InRange(exitFlags, kMaxExitFlags) || !InRange(type, kMaxBrainType) ||
             !InRange(mode, kMaxMode) || !InRange(moveMode, kMaxMoveMode) ||
             !InRange(bodyUsage, kMaxBodyUsage))
        bad = "a value out of range";
    else if (!std::isfinite(fadeIn) || !std::isfinite(fadeOut))
        bad = "a fade that is no number";
    if (bad) {
        for (voAnimStage* built : stages)
            built->UnRef();
        return refuse(bad);
    }

    // The stage references go to the brain along with the vector, so nothing from here on releases
    // them.
    auto* brain = new voAvBrainGeneric(std::move(stages), nullptr, nullptr, recipient,
                                       static_cast<uint32_t>(exitFlags), fadeIn, fadeOut,
                                       static_cast<voAvBrainGeneric::MoveMode>(moveMode));
    brain->SetType(static_cast<voAvBrainGeneric::BrainType>(type));
    // The constructor takes no stage number. The value was checked against the stage count before
    // the vector was moved away.
    brain->SetCurStageNum(curStage);
    brain->SetBodyUsage(static_cast<voAGAnim::BodyUsage>(bodyUsage));
    // The copy enters afresh, whatever the sender's brain was doing: a
    // brain caught fading out would otherwise never play here.
    brain->SetMode(voAvBrainGeneric::kEntering);
    brain->SetForward(true);
    return brain;
}

// Writes the stealth level and then one stack entry for each brain above the bottom one. Without
// an armature or a record it writes nothing.
void voAvatarSDLModifier::IPutCurrentStateIn(voStateDataRecord* dst) {
    voArmatureMod* avatar = GetArmature();
    if (!avatar || !dst)
        return;

    const int level = avatar->GetStealthLevel();
    Put(dst, kStrInvisibilityLevel, level);
    if (level > 0)
        voNetApp::StaticDebugMsg("voAvatarSDLModifier::IPutBaseAvatarStateIn - Stealth level being "
                                 "set greater than zero");

    voSDStateVariable* stack = dst->FindSDVar(kStrBrainStack);
    if (!stack)
        return;
    // The bottom brain (the human brain of a player) is the avatar's own
    // and never travels.
    const size_t count = avatar->GetBrainCount();
    // Brain i goes to entry i - 1: with three brains the list gets two entries, for brains 1 and
    // 2. The test matters for an empty stack, where the unsigned 0 - 1 would wrap to a huge count.
    stack->Resize(count > 1 ? static_cast<int>(count - 1) : 0);
    for (size_t i = 1; i < count; ++i) {
        voStateDataRecord* entry = stack->GetStateDataRecord(static_cast<int>(i - 1));
        if (!entry)
            continue;
        // Emptied first because an entry may still hold a brain from an earlier write. The reader
        // takes the first filled list in the order generic, climb, drive, so a leftover generic
        // record would hide a drive brain written now.
        for (const char* list : {kStrGenericBrain, kStrClimbBrain, kStrDriveBrain}) {
            if (voSDStateVariable* var = entry->FindSDVar(list))
                var->Resize(0);
        }
        voArmatureBrain* brain = avatar->GetBrain(i);
        // A climb brain leaves its entry empty: the other clients do not
        // rebuild one.
        if (!brain || brain->ClassIndex() == voAvBrainClimb::Index())
            continue;
        // A brain that is neither generic nor drive also leaves its entry empty. The receiver
        // pushes nothing for such an entry, so its stack can be shorter than the sender's.
        if (const auto* generic = voAvBrainGeneric::ConvertNoRef(brain)) {
            if (voSDStateVariable* var = entry->FindSDVar(kStrGenericBrain)) {
                var->Resize(1);
                PutGenericBrainIn(*generic, var->GetStateDataRecord(0));
            }
        } else if (voAvBrainDrive::ConvertNoRef(brain)) {
            if (voSDStateVariable* var = entry->FindSDVar(kStrDriveBrain)) {
                var->Resize(1);
                // The filled list is itself the message: the reader looks only for the record's
                // presence and builds a drive brain with default speeds, without reading this
                // value.
                Put(var->GetStateDataRecord(0), kStrUnUsed, 0);
            }
        }
    }
}

// Applies the stealth level, strips the stack down to the bottom brain, then pushes new brains
// from the record. The order of the last two steps matters, as the pops would otherwise remove the
// brains just built.
void voAvatarSDLModifier::ISetCurrentStateFrom(const voStateDataRecord* src) {
    voSceneObject* so = GetTarget();
    voArmatureMod* avatar = GetArmature();
    if (!src || !so || !avatar)
        return;
    if (IsLocalPlayersAvatar(so)) {
        voNetApp::StaticDebugMsg(
            "voAvatarSDLModifier: Avatar state of the local player's avatar ignored");
        return;
    }

    // The stealth level is taken only for an object this client does not own; the brain stack
    // below is rebuilt in either case.
    if (so->IsLocallyOwned() != voSynchedObject::kYes) {
        if (voSimpleStateVariable* var = src->FindVar(kStrInvisibilityLevel)) {
            int level = 0;
            if (var->IsUsed() && var->Get(&level)) {
                if (level > 0)
                    voNetApp::StaticDebugMsg("voAvatarSDLModifier::ISetBaseAvatarStateFrom - "
                                             "Stealth level greater than zero");
                // Level 0 is passed on too, so that an avatar's return to visibility reaches the
                // client as well as its vanishing.
                if (voNetClientApp* net = voNetClientApp::GetInstance())
                    net->MakeQSAInvisible(so->GetKey(), level);
            }
        }
    }

    // The brains above the bottom one are rebuilt from scratch. Popped
    // brains are let go at the armature's next evaluation, as a message
    // being handled may still reach them.
    while (avatar->GetBrainCount() > 1)
        avatar->PopAndRetireBrain();

    // The old brains are already gone at this point, so a record without a used stack leaves the
    // avatar with its bottom brain alone.
    voSDStateVariable* stack = src->FindSDVar(kStrBrainStack);
    if (!stack || !stack->IsUsed())
        return;
    // Entries are pushed in list order, which restores the sender's order: entry 0 lands directly
    // above the bottom brain.
    for (int i = 0; i < stack->GetCount(); ++i) {
        const voStateDataRecord* entry = stack->GetStateDataRecord(i);
        if (!entry)
            continue;
        if (const voStateDataRecord* rec = FirstRecord(*entry, kStrGenericBrain)) {
            // A refused brain is skipped by itself; the entries after it are still pushed.
            if (voAvBrainGeneric* brain = NewGenericBrainFrom(*rec, *avatar))
                avatar->PushBrain(brain);
        } else if (FirstRecord(*entry, kStrClimbBrain)) {
            // Climbing is not rebuilt on other clients.
        } else if (FirstRecord(*entry, kStrDriveBrain)) {
            avatar->PushBrain(new voAvBrainDrive(voAvBrainDrive::kDefaultMaxVelocity,
                                                 voAvBrainDrive::kDefaultTurnRate));
        }
    }
}

// ---------------------------------------------------------------------------
// "AvatarPhysical"

voAvatarPhysicalSDLModifier::voAvatarPhysicalSDLModifier() = default;
// Defaulted here, where voStateDataRecord is a complete type, as the unique_ptr holding the kept
// record needs that to delete it.
voAvatarPhysicalSDLModifier::~voAvatarPhysicalSDLModifier() = default;

voArmatureMod* voAvatarPhysicalSDLModifier::GetArmature() const {
    return voAvatarMgr::ArmatureOn(GetTarget());
}

uint32_t voAvatarPhysicalSDLModifier::IApplyModFlags(uint32_t sendFlags) {
    return sendFlags | voSynchedObject::kDontPersistOnServer | voSynchedObject::kIsAvatarState;
}

void voAvatarPhysicalSDLModifier::IPutCurrentStateIn(voStateDataRecord* dst) {
    voArmatureMod* avatar = GetArmature();
    voPhysicalControllerCore* controller = avatar ? avatar->GetController() : nullptr;
    if (!controller || !dst)
        return;
    crPoint3 pos;
    float heading = 0.f;
    controller->GetState(pos, heading);
    // Gathered into an array because the position is one variable of three floats; the reader
    // fetches it in the same shape.
    const float xyz[3] = {pos.fX, pos.fY, pos.fZ};
    Put(dst, kStrPosition, xyz);
    Put(dst, kStrRotation, heading);
    Put(dst, kStrSubworld, controller->GetSubworld());
}

// Holds a copy of the record, since the caller's own may not outlive the call. Dirty marks are
// kept because ISetCurrentStateFrom goes by them. If one record changes the position and the next
// only the rotation, the merged copy has both marked. A record with another descriptor cannot be
// merged and replaces the kept one.
void voAvatarPhysicalSDLModifier::IKeep(const voStateDataRecord& src) {
    if (fKept && fKept->GetDescriptor() == src.GetDescriptor()) {
        fKept->UpdateFrom(src, voSDL::kKeepDirty);
        return;
    }
    fKept = std::make_unique<voStateDataRecord>();
    fKept->CopyFrom(src, voSDL::kKeepDirty);
}

// Applies the kept placement once; a second call finds nothing and returns.
void voAvatarPhysicalSDLModifier::ApplyKeptState() {
    if (!fKept)
        return;
    // Taken out of the member before use. Should the controller still be missing,
    // ISetCurrentStateFrom calls IKeep, which then starts a fresh copy instead of updating the
    // kept record from itself.
    const std::unique_ptr<voStateDataRecord> kept = std::move(fKept);
    ISetCurrentStateFrom(kept.get());
}

void voAvatarPhysicalSDLModifier::ISetCurrentStateFrom(const voStateDataRecord* src) {
    voSceneObject* so = GetTarget();
    voArmatureMod* avatar = GetArmature();
    voPhysicalControllerCore* controller = avatar ? avatar->GetController() : nullptr;
    if (!src || !avatar)
        return;
    // Another player's avatar met in the age's initial state gets its
    // placement before finalising has made its capsule: the record waits,
    // with the ones after it merged in, until the armature has one and has
    // put the avatar at its spawn point (ApplyKeptState); finalising makes
    // the capsule and spawns in the same pass.
    if (!controller) {
        // A record for the local player's avatar is dropped here rather than kept, so it cannot be
        // applied later either.
        if (!IsLocalPlayersAvatar(so))
            IKeep(*src);
        return;
    }
    if (IsLocalPlayersAvatar(so)) {
        voNetApp::StaticDebugMsg(
            "voAvatarPhysicalSDLModifier: AvatarPhysical state of the local player's avatar "
            "ignored");
        return;
    }

    voSimpleStateVariable* subworld = src->FindVar(kStrSubworld);
    voSimpleStateVariable* position = src->FindVar(kStrPosition);
    voSimpleStateVariable* rotation = src->FindVar(kStrRotation);

    // Only what changed is applied; a part of the placement that the record
    // does not carry stays as the controller has it.
    const bool place = (position && position->IsDirty()) || (rotation && rotation->IsDirty());
    crPoint3 pos;
    float heading = 0.f;
    if (place) {
        // Starts from the controller's present placement, because SetState takes position and
        // heading together. If the record carries just a heading, the position read here goes back
        // unchanged.
        controller->GetState(pos, heading);
        float xyz[3] = {pos.fX, pos.fY, pos.fZ};
        // One dirty part is enough to get here, and from then on each part in use is read: a
        // turned avatar also takes the record's position, even if that is not marked dirty.
        if (position && position->IsUsed() && position->Get(xyz))
            pos = crPoint3(xyz[0], xyz[1], xyz[2]);
        if (rotation && rotation->IsUsed())
            rotation->Get(&heading);
        // A placement that is no number would poison the simulation.
        if (!std::isfinite(pos.fX) || !std::isfinite(pos.fY) || !std::isfinite(pos.fZ) ||
            !std::isfinite(heading)) {
            // Leaves before the subworld is touched, so a refused placement changes nothing on the
            // controller.
            voStatusLog::RefuseRecord(ClassName(), "avatar placement that is no number");
            return;
        }
    }

    // The subworld goes first, so that the placement set below has the last word on where the
    // avatar stands.
    if (subworld && subworld->IsDirty()) {
        voKey world;
        // Only a failed read is skipped; a null key that reads properly is handed to the
        // controller like any other.
        if (subworld->Get(&world))
            controller->SetSubworld(world);
    }
    if (place)
        controller->SetState(pos, heading);
}
