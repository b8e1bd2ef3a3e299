/*
 * Animates the hierarchy below a scene object: clips are attached as instances, their channels are
 * merged into the trees of the channel modifiers found there, and an evaluation message applies
 * those trees. One evaluation lets go of retired converters, binds age-global clips the first
 * time, advances fades, recompiles if fNeedCompile is set, applies the modifiers and then carries
 * out detaches queued meanwhile. Reference messages supply the clips and modifiers, and the
 * arrival of a scene object attaches the private clips known by then, so those have to arrive
 * first.
 */
#include "voAnimation/voAGMasterMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnKeyedObject/voMsgForwarder.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSDLNotificationMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voAGMasterSDLModifier.h"
#include "voAnimation/voAGModifier.h"
#include "voAnimation/voMatrixChannel.h"
#include "voDispatchBase.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voNetApp.h"
#include "voSDL/voStateDataRecord.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <algorithm>

namespace {

// Deeper than any skeleton; a transform hierarchy that loops back on itself
// ends the search here instead of exhausting the stack.
constexpr int kMaxHierarchyDepth = 256;

// The commands that move an animation's time, after which the commanded
// clip alone drives the channels it shares with other clips.
constexpr int kTakeOverCmds[] = {
    voAnimCmdMsg::kContinue,          voAnimCmdMsg::kStop,        voAnimCmdMsg::kGoToTime,
    voAnimCmdMsg::kToggleState,       voAnimCmdMsg::kGoToBegin,   voAnimCmdMsg::kGoToEnd,
    voAnimCmdMsg::kGoToLoopBegin,     voAnimCmdMsg::kGoToLoopEnd, voAnimCmdMsg::kIncrementForward,
    voAnimCmdMsg::kIncrementBackward, voAnimCmdMsg::kFastForward, voAnimCmdMsg::kPlayToTime,
    voAnimCmdMsg::kPlayToPercentage,
};

// Asks for target on behalf of receiver. The answer comes as a voGenRefMsg, and type is what
// IHandleRef later reads to tell a private clip from a public one. Without a manager or either key
// nothing is requested.
void RequestRef(const voKey& target, const voKey& receiver, int8_t type) {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr || !target || !receiver)
        return;
    mgr->AddViaNotify(target, new voGenRefMsg(receiver, voRefMsg::kOnCreate, 0, type),
                      voRefFlags::kActiveRef);
}

} // namespace

voAGMasterMod::voAGMasterMod() = default;

voAGMasterMod::~voAGMasterMod() {
    // Done first, so that the dispatcher stops sending evaluations to this key before the
    // instances go.
    IRegister(false);
    // Instances still attached go with the master, and their nodes with them:
    // the channel modifiers' trees outlive the master (the next master of the
    // hierarchy applies them), and a blend node left there would read the
    // instance's blend weight. Only the modifiers still known are reached;
    // the target may already be gone, so the hierarchy is not searched.
    fTarget = nullptr;
    // These are plain pointers to instances that fAnimInstances owns; the queue is dropped, as
    // every instance is taken down below anyway.
    fPendingDetach.clear();
    // All instances leave the trees before the first one is destroyed, because a tree can hold
    // blend nodes of several instances, each reading its own instance's weight.
    for (const auto& instance : fAnimInstances)
        instance->DetachChannels();
    fATCAnimInstances.clear();
    fAnimInstances.clear();
    IReleaseSDLMod(fAGMasterSDLMod);
    IReleaseSDLMod(fRetiredSDLMod);
    IReleaseRetiredConverters();
}

void voAGMasterMod::IReleaseRetiredConverters() {
    if (fRetiredConverters.empty()) // every frame, and almost always so
        return;
    // Swapped out before the releases, so a converter that retires while these are let go lands in
    // the emptied list and waits for the next call.
    std::vector<voAnimTimeConvert*> retired;
    retired.swap(fRetiredConverters);
    for (voAnimTimeConvert* atc : retired) {
        atc->SetOwner(nullptr);
        atc->UnRef();
    }
}

// Takes the modifier off its scene object if it still has one, gives up the master's reference and
// clears the caller's pointer, so calling it again on the same field does nothing.
void voAGMasterMod::IReleaseSDLMod(voAGMasterSDLModifier*& mod) {
    if (!mod)
        return;
    if (voSceneObject* so = mod->GetTarget())
        so->RemoveModifier(mod);
    mod->UnRef();
    mod = nullptr;
}

// Attaching requests a reference on a clip and detaching releases it, both only when this answers
// false. The answer must therefore not change while a clip is attached, or the two no longer
// balance.
bool voAGMasterMod::IIsPrivate(const voAGAnim* anim) const {
    return std::find(fPrivateAnims.begin(), fPrivateAnims.end(), anim) != fPrivateAnims.end();
}

// ---------------------------------------------------------------------------
// Attaching and detaching

voAGAnimInstance* voAGMasterMod::AttachAnimationBlended(voAGAnim* anim, float blendFactor,
                                                        uint16_t blendPriority, bool cache) {
    if (!anim)
        return nullptr;
    fNeedCompile = true;

    // The reference keeps the clip loaded while attached; its delivery
    // changes nothing here.
    if (!IIsPrivate(anim))
        RequestRef(anim->GetKey(), GetKey(), kPublicAnim);

    auto owned = std::make_unique<voAGAnimInstance>(anim, this, blendFactor);
    voAGAnimInstance* instance = owned.get();
    voAnimTimeConvert* atc = nullptr;
    voScalarChannel* timeChannel;

    if (voATCAnim* clip = voATCAnim::ConvertNoRef(anim)) {
        atc = new voAnimTimeConvert;
        instance->SetTimeConvert(atc);
        // The master listens to its own clips: start and stop switch the per-frame evaluation, and
        // a single-frame adjust asks for one evaluation, so that a stopped clip moved to another
        // time still shows its new pose.
        for (auto event : {voEventCallbackMsg::kStart, voEventCallbackMsg::kStop,
                           voEventCallbackMsg::kSingleFrameAdjust}) {
            auto* cb = new voAGInstanceCallbackMsg;
            cb->AddReceiver(GetKey());
            cb->fInstance = instance;
            cb->SetEvent(event);
            cb->SetEventTime(0.f);
            cb->SetIndex(0);
            cb->SetRepeats(-1);
            cb->SetUser(0);
            atc->AddCallback(cb);
            cb->UnRef();
        }
        atc->SetOwner(this);
        atc->SetFlags(0);
        atc->SetStopPoints(clip->GetStopPoints());
        atc->SetBegin(clip->GetStart());
        atc->SetEnd(clip->GetEnd());
        atc->SetInitialBegin(clip->GetStart());
        atc->SetInitialEnd(clip->GetEnd());
        // An initial time of -1 stands for none. A clip starting at 2 with initial -1 is placed at
        // 2; with initial 3.5 it is placed at 3.5.
        atc->SetCurrentAnimTime(clip->GetInitial() != -1.f ? clip->GetInitial() : clip->GetStart(),
                                false);
        atc->SetLoopPoints(clip->GetLoopStart(), clip->GetLoopEnd());
        atc->Loop(clip->GetLoop());
        atc->SetSpeed(1.f, 0.f);
        if (!clip->GetAutoStart()) {
            // Stopped before the ease curves exist: with an ease-out curve a
            // stop would ease out instead of stopping where it stands.
            atc->Stop();
        }
        atc->SetEase(true, clip->GetEaseInType(), clip->GetEaseInMin(), clip->GetEaseInMax(),
                     clip->GetEaseInLength());
        atc->SetEase(false, clip->GetEaseOutType(), clip->GetEaseOutMin(), clip->GetEaseOutMax(),
                     clip->GetEaseOutLength());
        if (clip->GetAutoStart()) {
            // The start is shared with the other players even while the
            // caller holds synchronisation off.
            voSynchedObject::PushSynchDisabled(false);
            atc->Start();
            voSynchedObject::PopSynchDisabled();
        }
        timeChannel = new voATCChannel(atc);
    } else {
        auto* sdl = new voScalarSDLChannel(anim->GetLength());
        instance->AddSDLChannel(sdl);
        timeChannel = sdl;
    }
    // One time channel feeds every time-scale node made below, so all channels of this attachment
    // move together. The instance owns it and releases it on detaching.
    instance->AddCleanupChannel(timeChannel);

    // Each of the clip's applicators is a template: its leaf gets an optional cache node, then a
    // time-scale node, and the result is merged into the modifier of the same channel name. A
    // channel with no modifier in this hierarchy is skipped, so a clip may drive only part of it.
    for (size_t i = 0; i < anim->GetApplicatorCount(); ++i) {
        voAGApplicator* app = anim->GetApplicator(i);
        voAGChannel* leaf = app->GetChannel();
        if (!leaf)
            continue;
        const ST::string& name = app->GetChannelName();
        voAGModifier* mod = GetChannelMod(name);
        if (!mod)
            continue;
        // Without caching, or when the leaf hands itself back, cacheNode equals leaf. The
        // comparisons below depend on this: a leaf belongs to the clip and must be neither
        // released nor registered by the instance.
        voAGChannel* cacheNode = cache ? leaf->MakeCacheChannel(atc) : leaf;
        voAGChannel* node = cacheNode->MakeTimeScale(timeChannel);
        if (!mod->MergeChannel(app, node, instance->GetBlendChannel(), blendPriority)) {
            // No tree took it: nothing else will ever release these nodes.
            node->UnRef();
            if (cacheNode != leaf)
                cacheNode->UnRef();
            continue;
        }
        // Both nodes are recorded under the channel name, by which a detach finds the tree that
        // holds them.
        if (cacheNode != leaf)
            instance->IRegisterDetach(name, cacheNode);
        instance->IRegisterDetach(name, node);
    }

    // Listed before HasRunningAnims is asked below, so that the new clip counts in the decision to
    // evaluate each frame.
    fAnimInstances.push_back(std::move(owned));
    if (atc) {
        fATCAnimInstances.push_back(instance);
        ISetupMarkerCallbacks(voATCAnim::ConvertNoRef(anim), atc);
    }
    IRegForEval(HasRunningAnims());
    return instance;
}

// Takes an instance out of the trees, retires its converter, releases the clip and destroys the
// instance, in that order. While trees are being evaluated it only queues the request, once per
// instance. The pointer is compared with the list before it is followed, so an instance that is
// already gone is ignored.
void voAGMasterMod::DetachAnimation(voAGAnimInstance* instance) {
    fNeedCompile = true;
    if (!instance)
        return;
    if (fApplying > 0) {
        // A converter's callback while the trees are being evaluated: the
        // nodes and the converter on the stack must outlive this call.
        if (std::find(fPendingDetach.begin(), fPendingDetach.end(), instance) ==
            fPendingDetach.end())
            fPendingDetach.push_back(instance);
        return;
    }
    auto atcIt = std::find(fATCAnimInstances.begin(), fATCAnimInstances.end(), instance);
    if (atcIt != fATCAnimInstances.end())
        fATCAnimInstances.erase(atcIt);
    auto it = std::find_if(fAnimInstances.begin(), fAnimInstances.end(),
                           [instance](const auto& owned) { return owned.get() == instance; });
    if (it == fAnimInstances.end())
        return;
    instance->DetachChannels();
    // Taken before the instance is erased, because its destructor would otherwise delete the
    // converter.
    if (voAnimTimeConvert* atc = instance->TakeTimeConvert()) {
        // Stopped and out of every list: it only has to outlive the
        // callback that may have asked for this detach.
        atc->SetOwner(nullptr);
        fRetiredConverters.push_back(atc);
    }
    // Gives back the reference that AttachAnimationBlended requested. A private clip's reference
    // came with the record and stays.
    voAGAnim* anim = instance->GetAnimation();
    if (anim && !IIsPrivate(anim) && GetKey() && anim->GetKey())
        GetKey()->Release(anim->GetKey());
    fAnimInstances.erase(it);
}

void voAGMasterMod::DetachAnimation(const ST::string& name) {
    if (voAGAnimInstance* instance = FindAnimInstance(name))
        DetachAnimation(instance);
    else
        fNeedCompile = true;
}

void voAGMasterMod::DetachAllAnimations() {
    // Runs from the back, so that an erased entry does not shift those still to be visited. The
    // index is checked again in case a detach took out more than one.
    for (size_t i = fAnimInstances.size(); i-- > 0;) {
        if (i < fAnimInstances.size())
            DetachAnimation(fAnimInstances[i].get());
    }
    fAnimInstances.clear();
    // Cleared only after the detaches, which ask IIsPrivate whether to release a clip's key. A
    // later target then starts with just the private clips that arrive after this.
    fPrivateAnims.clear();
    fATCAnimInstances.clear();
}

// Case is ignored and the earliest attached instance wins if two have the same name. An empty name
// finds nothing.
voAGAnimInstance* voAGMasterMod::FindAnimInstance(const ST::string& name) const {
    if (name.empty())
        return nullptr;
    for (const auto& instance : fAnimInstances) {
        if (instance->GetName().compare_i(name) == 0)
            return instance.get();
    }
    return nullptr;
}

// A clip that is already attached keeps its place and time and only changes weight, at once and
// without a fade. Null means that no clip of that name was found.
voAGAnimInstance* voAGMasterMod::FindOrAttachInstance(const ST::string& name, float blendFactor) {
    if (voAGAnimInstance* instance = FindAnimInstance(name)) {
        instance->SetBlend(blendFactor);
        return instance;
    }
    voAGAnim* anim = voAGAnim::FindAnim(name);
    return anim ? AttachAnimationBlended(anim, blendFactor, 0xFFFF, false) : nullptr;
}

void voAGMasterMod::PlaySimpleAnim(const ST::string& name) {
    voATCAnim* anim = voATCAnim::ConvertNoRef(voAGAnim::FindAnim(name));
    if (!anim || FindAnimInstance(name))
        return;
    voAGAnimInstance* instance = AttachAnimationBlended(anim, 1.f, 0xFFFF, false);
    voAnimTimeConvert* atc = instance ? instance->GetTimeConvert() : nullptr;
    if (!atc)
        return;
    // A looping clip would not come to the stop that the callback below waits for.
    atc->Loop(false);
    atc->Start();
    // Detaches the instance once it stops.
    auto* cb = new voAGDetachCallbackMsg;
    cb->AddReceiver(GetKey());
    cb->SetEvent(voEventCallbackMsg::kStop);
    cb->SetRepeats(-1);
    // The message carries the name instead of the instance, so if the instance has gone by the
    // time it is delivered, the lookup in MsgReceive just finds nothing.
    cb->SetAnimName(name);
    atc->AddCallback(cb);
    cb->UnRef();
}

void voAGMasterMod::SetIsGroupMaster(bool on, voMsgForwarder* forwarder) {
    fIsGroupMaster = on;
    fMsgForwarder = forwarder;
}

// ---------------------------------------------------------------------------
// Channel modifiers

voAGModifier* voAGMasterMod::GetChannelMod(const ST::string& name, bool dontCache) {
    // Looked up before the target is tested, so that known modifiers can still be reached once
    // fTarget is null, as the destructor needs.
    auto cached = fChannelMods.find(name);
    if (cached != fChannelMods.end())
        return cached->second;
    if (!fTarget)
        return nullptr;
    voAGModifier* mod = ISearchHierarchy(fTarget, name, 0);
    // With both keys the modifier is requested as a reference, and IHandleRef adds it to the cache
    // and takes it out again when it goes. Without keys no such message can be addressed, so it is
    // stored directly.
    if (mod && !dontCache) {
        if (mod->GetKey() && GetKey())
            RequestRef(mod->GetKey(), GetKey(), 0); // its delivery fills the cache
        else
            fChannelMods[mod->GetChannelName()] = mod;
    }
    return mod;
}

voAGModifier* voAGMasterMod::ISearchHierarchy(voSceneObject* so, const ST::string& name,
                                              int depth) const {
    if (!so || depth > kMaxHierarchyDepth)
        return nullptr;
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        voModifier* candidate = so->GetModifier(i);
        if (candidate && candidate->ClassIndex() == voAGModifier::Index()) {
            auto* mod = static_cast<voAGModifier*>(candidate);
            if (mod->GetChannelName().compare_i(name) == 0)
                return mod;
            break; // only the first channel modifier of an object names it
        }
    }
    const voCoordinateInterface* ci = so->GetCoordinateInterface();
    if (!ci)
        return nullptr;
    // Depth first in child order: if two objects have modifiers of the same name, the one met
    // first on this walk is used.
    for (size_t i = 0; i < ci->GetNumChildren(); ++i) {
        if (voAGModifier* found = ISearchHierarchy(ci->GetChildObject(i), name, depth + 1))
            return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Evaluation

bool voAGMasterMod::HasRunningAnims() const {
    for (const auto& instance : fAnimInstances) {
        // An instance without a converter has no stop to report, so a single age-global clip is
        // enough to keep the answer true.
        voAnimTimeConvert* atc = instance->GetTimeConvert();
        if (!atc || !atc->IsStopped())
            return true;
    }
    return false;
}

// fRegistered changes only once the dispatcher has really been told, so a call made without a key
// or dispatcher leaves it as it was and a later call can try again.
void voAGMasterMod::IRegister(bool on) {
    if (on == fRegistered || !GetKey())
        return;
    voDispatchBase* dispatch = vogDispatch::Dispatch();
    if (!dispatch)
        return;
    if (on)
        dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
    else
        dispatch->UnRegisterForExactType(voEvalMsg::Index(), GetKey());
    fRegistered = on;
}

// fNeedEval is the standing wish, fRegistered the actual state. Because an unchanged wish returns
// early, passing false while it is already false does not cancel an evaluation that IRegForOneEval
// has just asked for.
void voAGMasterMod::IRegForEval(bool on) {
    if (on == fNeedEval)
        return;
    fNeedEval = on;
    IRegister(on);
}

void voAGMasterMod::IRegForOneEval() {
    IRegister(true);
}

// Connects the time channels of age-global clips to the state variable that each clip names, and
// asks to be told of its changes. Without the network application, its state modifier, a record or
// the variable, the clip is passed over and its channels stay unbound.
void voAGMasterMod::IBindGlobalAnims() {
    voNetClientApp* app = voNetClientApp::GetInstance();
    for (const auto& instance : fAnimInstances) {
        auto* global = voAgeGlobalAnim::ConvertNoRef(instance->GetAnimation());
        if (!global || instance->GetSDLChannels().empty())
            continue;
        voSDLModifier* ageMod = app ? app->GetAgeSDLModifier() : nullptr;
        voStateDataRecord* state = ageMod ? ageMod->GetStateCache() : nullptr;
        voSimpleStateVariable* var =
            state ? state->FindVar(global->GetGlobalVarName().c_str()) : nullptr;
        if (!var)
            continue;
        // ageMod cannot be null here, since var was reached through it.
        ageMod->AddNotifyForVar(GetKey(), global->GetGlobalVarName(), 0.f);
        for (voScalarSDLChannel* channel : instance->GetSDLChannels())
            channel->SetVar(var);
    }
}

bool voAGMasterMod::IEval(double secs, float delSecs, uint32_t) {
    IReleaseRetiredConverters();
    if (fFirstEval) {
        IBindGlobalAnims();
        fFirstEval = false;
    }
    ApplyAnimations(secs, delSecs);
    // A registration for a single evaluation lasts one frame.
    if (!fNeedEval)
        IRegister(false);
    return true;
}

void voAGMasterMod::ApplyAnimations(double time, float elapsed) {
    // The index stays put when an instance has gone, because the next one has moved into its slot:
    // if the second of three ends, i stays 1 and meets the former third. This needs fApplying to
    // be 0, as a queued detach would leave the entry in the list.
    for (size_t i = 0; i < fAnimInstances.size();) {
        // An instance whose detach fade ended is gone from the list at i.
        if (fAnimInstances[i]->ProcessFade(elapsed))
            ++i;
    }
    AdvanceAnimsToTime(time);
}

void voAGMasterMod::AdvanceAnimsToTime(double time) {
    if (fNeedCompile)
        Compile(time);
    // A count and not a flag, so that a nested evaluation does not end the protection of the outer
    // one: DetachAnimation keeps queuing until the outermost pass is through.
    ++fApplying;
    for (auto& [name, mod] : fChannelMods) {
        if (mod->IsEnabled())
            mod->Apply(time);
    }
    --fApplying;
    if (fApplying == 0 && !fPendingDetach.empty()) {
        // The queue is emptied into a local list because DetachAnimation may change the master's
        // lists; with fApplying back at 0 it now detaches for real.
        std::vector<voAGAnimInstance*> pending;
        pending.swap(fPendingDetach);
        for (voAGAnimInstance* instance : pending)
            DetachAnimation(instance);
    }
}

void voAGMasterMod::Compile(double time) {
    fNeedCompile = false;
    for (auto& [name, mod] : fChannelMods) {
        // Only a transform applicator whose tree yields matrices is optimised; a modifier without
        // one is passed over.
        voAGApplicator* app = mod->GetApplicator(kAGPinTransform);
        if (auto* channel = voMatrixChannel::ConvertNoRef(app ? app->GetChannel() : nullptr))
            channel->Optimize(time);
    }
}

// ---------------------------------------------------------------------------
// Targets

void voAGMasterMod::AddTarget(voSceneObject* so) {
    // Setting up the clips is not a change of state for the other players.
    voSynchedObject::PushSynchDisabled(true);
    fTarget = so;

    // The clip that starts at full weight: the last auto-start one, else
    // the last with an initial time, else the earliest start.
    int chosen = -1;
    // A later match replaces an earlier one: with auto-start on clips 0 and 2 of three, clip 2
    // gets weight 1 and the others 0. The second loop picks in the same way.
    for (size_t i = 0; i < fPrivateAnims.size(); ++i) {
        auto* atc = voATCAnim::ConvertNoRef(fPrivateAnims[i]);
        if (atc && atc->GetAutoStart())
            chosen = static_cast<int>(i);
    }
    if (chosen < 0) {
        for (size_t i = 0; i < fPrivateAnims.size(); ++i) {
            auto* atc = voATCAnim::ConvertNoRef(fPrivateAnims[i]);
            if (atc && atc->GetInitial() != -1.f)
                chosen = static_cast<int>(i);
        }
    }
    if (chosen < 0 && !fPrivateAnims.empty()) {
        chosen = 0;
        for (size_t i = 1; i < fPrivateAnims.size(); ++i) {
            auto* atc = voATCAnim::ConvertNoRef(fPrivateAnims[i]);
            // The strict comparison keeps the earlier clip when two start at the same time. Clips
            // other than voATCAnim cannot win here, though one at index 0 stays chosen if nothing
            // starts before it.
            if (atc && atc->GetStart() < fPrivateAnims[chosen]->GetStart())
                chosen = static_cast<int>(i);
        }
    }
    // By index on a copy: attaching may deliver reference messages.
    const std::vector<voAGAnim*> privates = fPrivateAnims;
    // The clips not chosen are attached as well, at weight 0, so that a later command or fade can
    // bring them in without attaching anything.
    for (size_t i = 0; i < privates.size(); ++i)
        AttachAnimationBlended(privates[i], static_cast<int>(i) == chosen ? 1.f : 0.f, 0xFFFF,
                               false);

    // Asked for even if no clip is running, so that the hierarchy takes up its starting pose.
    IRegForOneEval();

    // In a group only the group's master carries the state modifier, and DirtySynchState refuses
    // under the same condition. Modifiers left from an earlier target are released before the new
    // one is made.
    if (so && (!fIsGrouped || fIsGroupMaster)) {
        IReleaseSDLMod(fRetiredSDLMod);
        IReleaseSDLMod(fAGMasterSDLMod);
        fAGMasterSDLMod = new voAGMasterSDLModifier;
        so->AddModifier(fAGMasterSDLMod);
    }
    voSynchedObject::PopSynchDisabled();
}

void voAGMasterMod::RemoveTarget(voSceneObject* so) {
    // Done while fTarget is still set, so that a channel modifier not in the cache can still be
    // found in the hierarchy.
    DetachAllAnimations();
    if (fAGMasterSDLMod) {
        if (so)
            so->RemoveModifier(fAGMasterSDLMod);
        // Kept until the next target or the master's end: a scene object
        // being destroyed still holds it in the list it is walking.
        IReleaseSDLMod(fRetiredSDLMod);
        fRetiredSDLMod = fAGMasterSDLMod;
        fAGMasterSDLMod = nullptr;
    }
    fTarget = nullptr;
}

bool voAGMasterMod::DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) {
    if (!fTarget || (fIsGrouped && !fIsGroupMaster))
        return false;
    return fTarget->DirtySynchState(sdlName, sendFlags);
}

// ---------------------------------------------------------------------------
// Messages

void voAGMasterMod::IHandleAnimCmd(voAnimCmdMsg* msg) {
    // A command without a clip name goes to the one instance whose clip has the kAllAnimsName
    // name, not to each attached instance.
    const ST::string name =
        msg->GetAnimName().empty() ? ST::string(voAGAnim::kAllAnimsName) : msg->GetAnimName();
    voAGAnimInstance* instance = FindAnimInstance(name);
    if (!instance)
        return;
    const bool takesOver = std::any_of(std::begin(kTakeOverCmds), std::end(kTakeOverCmds),
                                       [msg](int cmd) { return msg->Cmd(cmd); });
    if (takesOver) {
        // Clips that share a channel with the commanded one drop to weight 0, and it takes weight
        // 1; clips on other channels play on. A command outside kTakeOverCmds leaves all weights
        // alone.
        for (const auto& other : fAnimInstances) {
            if (other.get() != instance &&
                instance->GetAnimation()->SharesPinsWith(other->GetAnimation()))
                other->SetBlend(0.f);
        }
        instance->SetBlend(1.f);
    }
    instance->HandleCmd(msg);
}

void voAGMasterMod::IHandleAGCmd(voAGCmdMsg* msg) {
    // Setting the time ignores the message's clip name, moves each instance that has a converter
    // and ends the handling. Blend and amplitude go to the named instance only, and one message
    // may carry both.
    if (msg->Cmd(voAGCmdMsg::kSetAnimTime)) {
        for (const auto& instance : fAnimInstances) {
            if (instance->GetTimeConvert())
                instance->SetCurrentTime(msg->fAnimTime, true);
        }
        return;
    }
    voAGAnimInstance* instance = FindAnimInstance(msg->GetAnimName());
    if (!instance)
        return;
    if (msg->Cmd(voAGCmdMsg::kSetBlend))
        instance->Fade(msg->fBlend, msg->fBlendRate, voAGAnimInstance::kFadeBlend);
    if (msg->Cmd(voAGCmdMsg::kSetAmp))
        instance->Fade(msg->fAmp, msg->fAmpRate, voAGAnimInstance::kFadeAmp);
}

bool voAGMasterMod::IHandleRef(voGenRefMsg* msg) {
    // False means that the reference is going away, and the branches below then undo what the
    // arrival did.
    const bool arriving = msg->GetContext() & (voRefMsg::kOnCreate | voRefMsg::kOnRequest);
    if (auto* anim = voAGAnim::ConvertNoRef(msg->GetRef())) {
        // Public clips need no entry, because the instances already point to them; their message
        // is simply marked as handled.
        if (msg->GetType() == kPrivateAnim) {
            if (arriving) {
                // The order of arrival is the order in which AddTarget compares and attaches the
                // clips.
                fPrivateAnims.push_back(anim);
            } else {
                auto it = std::find(fPrivateAnims.begin(), fPrivateAnims.end(), anim);
                if (it != fPrivateAnims.end())
                    fPrivateAnims.erase(it);
            }
        }
        return true;
    }
    if (auto* mod = voAGModifier::ConvertNoRef(msg->GetRef())) {
        if (arriving)
            fChannelMods[mod->GetChannelName()] = mod;
        else
            fChannelMods.erase(mod->GetChannelName());
        return true;
    }
    if (auto* forwarder = voMsgForwarder::ConvertNoRef(msg->GetRef())) {
        fMsgForwarder = arriving ? forwarder : nullptr;
        return true;
    }
    // False passes the message on to the later checks in MsgReceive, where a scene object is taken
    // as the target.
    return false;
}

bool voAGMasterMod::MsgReceive(voMessage* msg) {
    if (voSDLNotificationMsg::ConvertNoRef(msg)) {
        // The variable behind an age-global clip has changed; one evaluation is enough to show the
        // new value.
        IRegForOneEval();
        return true;
    }
    if (auto* cmd = voAnimCmdMsg::ConvertNoRef(msg)) {
        IHandleAnimCmd(cmd);
        return true;
    }
    if (auto* cmd = voAGCmdMsg::ConvertNoRef(msg)) {
        IHandleAGCmd(cmd);
        return true;
    }
    // A stop does not end evaluation by itself, as other clips may still be moving;
    // HasRunningAnims decides.
    if (auto* cb = voAGInstanceCallbackMsg::ConvertNoRef(msg)) {
        // The instance pointer is never followed: the instance may have
        // detached while the callback waited in the queue.
        if (cb->GetEvent() == voEventCallbackMsg::kStart)
            IRegForEval(true);
        else if (cb->GetEvent() == voEventCallbackMsg::kStop)
            IRegForEval(HasRunningAnims());
        else
            IRegForOneEval();
        return true;
    }
    if (auto* cb = voAGDetachCallbackMsg::ConvertNoRef(msg)) {
        if (voAGAnimInstance* instance = FindAnimInstance(cb->GetAnimName()))
            DetachAnimation(instance);
        return voModifier::MsgReceive(msg);
    }
    // Tried before the general reference check below, which treats whatever reaches it as a change
    // of target.
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (IHandleRef(ref))
            return true;
    }
    if (auto* ref = voRefMsg::ConvertNoRef(msg)) {
        auto* so = voSceneObject::ConvertNoRef(ref->GetRef());
        if (ref->GetContext() & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace))
            AddTarget(so);
        else
            RemoveTarget(so);
        return true;
    }
    return voModifier::MsgReceive(msg);
}

// ---------------------------------------------------------------------------
// Record

void voAGMasterMod::Read(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Read(stream, mgr);
    crCheckedReader in(stream);

    uint32_t nameLength = 0;
    // The name is skipped by its length and not kept. Write puts a length of 0 there, in which
    // case there is nothing to skip.
    if (!in.LE32(&nameLength) || !in.Skip(nameLength)) {
        voStatusLog::RefuseRecord(ClassName(), "legacy name cut short");
        return;
    }
    uint32_t count = 0;
    // A key takes at least its presence byte.
    if (!in.LE32(&count) || !in.Fits(count, 1)) {
        voStatusLog::RefuseRecord(ClassName(), "private clip count longer than the record");
        return;
    }
    // This only requests the clips; each one enters fPrivateAnims when IHandleRef receives its
    // message.
    for (uint32_t i = 0; i < count; ++i)
        mgr->ReadKeyNotifyMe(stream,
                             new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kPrivateAnim),
                             voRefFlags::kActiveRef);

    // Both bytes are read into locals first, so a record cut off here leaves the group flags as
    // they were, although the clips above have already been requested.
    uint8_t grouped = 0, leader = 0;
    if (!in.Byte(&grouped) || !in.Byte(&leader)) {
        voStatusLog::RefuseRecord(ClassName(), "group flags cut short");
        return;
    }
    fIsGrouped = grouped != 0;
    fIsGroupMaster = leader != 0;
    // The forwarder's key is in the record only for a group master. Write uses the same test, and
    // the two must agree or whatever follows in the stream is read from the wrong place.
    if (fIsGroupMaster)
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, 0),
                             voRefFlags::kActiveRef);
}

// Must keep the order and widths that Read expects: name length, clip count, clip keys, two flag
// bytes and, for a group master, the forwarder's key.
void voAGMasterMod::Write(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Write(stream, mgr);
    stream->WriteLE32(0); // the legacy name, always empty
    stream->WriteLE32(static_cast<uint32_t>(fPrivateAnims.size()));
    for (voAGAnim* anim : fPrivateAnims)
        mgr->WriteKey(stream, anim);
    stream->WriteByte(fIsGrouped ? 1 : 0);
    stream->WriteByte(fIsGroupMaster ? 1 : 0);
    if (fIsGroupMaster)
        mgr->WriteKey(stream, fMsgForwarder);
}
