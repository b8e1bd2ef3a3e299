/*
 * Runs a particle system from its messages: reference messages attach the scene object, the
 * texture and the effects, and render messages advance the emitters and hand those with particles
 * to the drawable. Emitters stay assigned to the drawable between frames, so the system remembers
 * where it last drew and resets that set before IClearEmitters releases them. Emitters and
 * controllers are held by references taken over from the caller in AddEmitter and Init. Generating
 * or killing particles on request marks the target's state as changed, which the attached state
 * modifier records as a count.
 */
#include "voParticleSystem/voParticleSystem.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crGMatState.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDrawable.h"
#include "voInterp/voController.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voNestedCreatable.h"
#include "voParticleSystem/voParticleEffect.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleGenerator.h"
#include "voParticleSystem/voParticleSDLMod.h"
#include "voPipeline.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"
#include "vogDispatch.h"

#include <algorithm>

namespace {
// Longest step in seconds that one render message simulates. Time beyond it is dropped, not caught
// up, because fLastTime still moves to the current time.
constexpr float kMaxStep = 0.3f;
// IPreSim counts its time down by the same 0.1, so the two have to change together.
constexpr float kPreSimStep = 0.1f;

// Reads one nested controller; anything but a controller is dropped.
bool IReadController(crStream* stream, crResMgr* mgr, voController** out) {
    // True with a null result means an empty slot or an object of another kind; false is kept for
    // a nested record that could not be read, on which Read gives up.
    voCreatable* cre = nullptr;
    if (!voReadNestedCreatable(stream, mgr, "voParticleSystem", &cre))
        return false;
    *out = voController::ConvertNoRef(cre);
    // The nested reader hands over a reference, so an object of the wrong kind has to be released
    // here.
    if (!*out && cre)
        cre->UnRef();
    return true;
}

// Clears the caller's pointer as well, so a second call on the same slot does nothing. The cleanup
// paths in Read depend on that.
void IUnRef(voController*& ctl) {
    if (ctl)
        ctl->UnRef();
    ctl = nullptr;
}
} // namespace

voParticleSystem::voParticleSystem() = default;

voParticleSystem::~voParticleSystem() {
    // The target may already be gone at this point, so the state modifier is
    // only let go of, not taken out of a list.
    IReleaseSDLMod(fParticleSDLMod);
    IReleaseSDLMod(fRetiredSDLMod);
    IClearEmitters();
    IClearControllers();
}

void voParticleSystem::IForgetDrawnEmitters() {
    // The member is emptied before the drawable is called, so a repeated call finds nothing to
    // reset. Going through the key copes with a drawable that is no longer loaded.
    const voKey drawnBy = std::move(fDrawnBy);
    fDrawnBy = nullptr;
    if (auto* drawable = voDrawable::ConvertNoRef(drawnBy ? drawnBy->ObjectIsLoaded() : nullptr))
        drawable->ResetParticleSystem(fDrawnIndex);
}

void voParticleSystem::IClearEmitters() {
    // Has to come before the releases below, because the drawable may still refer to emitters
    // assigned in the last frame drawn.
    IForgetDrawnEmitters();
    // fEmitters is null until the first Init. The walk covers unused slots too, which make_unique
    // set to null.
    for (uint32_t i = 0; fEmitters && i < fMaxEmitters; ++i) {
        if (fEmitters[i])
            fEmitters[i]->UnRef();
        fEmitters[i] = nullptr;
    }
    fNumValidEmitters = 0;
}

void voParticleSystem::IReleaseSDLMod(voParticleSDLMod*& mod) {
    if (!mod)
        return;
    // Cleared before the reference is dropped, so that a modifier still held elsewhere no longer
    // finds this system through its target.
    mod->SetTarget(nullptr);
    mod->UnRef();
    mod = nullptr;
}

void voParticleSystem::IClearControllers() {
    IUnRef(fAmbientCtl);
    IUnRef(fDiffuseCtl);
    IUnRef(fOpacityCtl);
    IUnRef(fWidthCtl);
    IUnRef(fHeightCtl);
}

// Resets the system and takes over the caller's references to the controllers, any of which may be
// null. The texture, the pre-simulation time and the permanent lights are left as they are.
void voParticleSystem::Init(uint32_t xTiles, uint32_t yTiles, uint32_t maxTotalParticles,
                            uint32_t maxEmitters, voController* ambient, voController* diffuse,
                            voController* opacity, voController* width, voController* height) {
    // Runs while fEmitters and fMaxEmitters still describe the old array; replacing either first
    // would leak emitters or walk the wrong number of slots.
    IClearEmitters();
    IClearControllers();
    fTarget = nullptr;
    fAccel = crVector3(0.f, 0.f, -32.f); // GRAVITY_ACCEL_FEET_PER_SEC2
    fDrag = 0.f;
    fWindMult = 1.f;
    fMiscFlags = 0;
    fNextEmitterToGo = 0;
    fCurrTime = fLastTime = 0.0;
    fForces.clear();
    fEffects.clear();
    fConstraints.clear();
    fXTiles = xTiles;
    fYTiles = yTiles;
    fAmbientCtl = ambient;
    fDiffuseCtl = diffuse;
    fOpacityCtl = opacity;
    fWidthCtl = width;
    fHeightCtl = height;
    // The drawable keeps every particle of a system in one set; asking for
    // more would only overrun it later.
    if (maxTotalParticles > kMaxParticlesPerSet) {
        voStatusLog::AddLineSF("resources.log", "voParticleSystem: {} particles cut to {}",
                               maxTotalParticles, kMaxParticlesPerSet);
        maxTotalParticles = kMaxParticlesPerSet;
    }
    fMaxTotalParticles = fMaxTotalParticlesLeft = maxTotalParticles;
    fMaxEmitters = maxEmitters;
    fEmitters = std::make_unique<voParticleEmitter*[]>(maxEmitters);
}

// Takes over the caller's reference on success only. On false the caller still owns the emitter
// and has to release it, as IAddBurstEmitter does.
bool voParticleSystem::AddEmitter(voParticleEmitter* emitter) {
    if (!emitter || fNumValidEmitters >= fMaxEmitters)
        return false;
    emitter->ISetSystem(this);
    fEmitters[fNumValidEmitters++] = emitter;
    return true;
}

// Sets up a further emitter after the model of the first one. Returns null without a first
// emitter, a free slot or enough of the particle budget: with 1000 left and 300 per emitter, three
// bursts fit and the fourth fails at 100.
voParticleEmitter* voParticleSystem::IAddBurstEmitter() {
    if (fNumValidEmitters == 0 || fNumValidEmitters >= fMaxEmitters || !fEmitters[0])
        return nullptr;
    voParticleEmitter* first = fEmitters[0];
    const uint32_t maxParticles = first->GetMaxParticles();
    if (maxParticles > fMaxTotalParticlesLeft)
        return nullptr;

    // The borrowed flag marks the generator as belonging to another emitter, since the first one
    // and the new one now hold the same pointer.
    uint32_t flags = first->GetMiscFlags() | voParticleEmitter::kNeedsUpdate |
                     voParticleEmitter::kBorrowedGenerator;
    crColorRGBA color(1.f, 1.f, 1.f, 1.f);
    if (voLayerInterface* lay = fTexture ? fTexture->GetLayer(0) : nullptr) {
        // The colour comes from the bottom layer of the stack; without a texture it stays opaque
        // white.
        while (lay->GetUnderLay())
            lay = lay->GetUnderLay();
        if (lay->GetShadeFlags() & crGMatState::kShadeEmissive) {
            color = lay->GetAmbientColor();
            flags |= voParticleEmitter::kMatIsEmissive;
        } else {
            color = lay->GetRuntimeColor();
        }
        color.a = lay->GetOpacity();
    }
    auto* emitter = new voParticleEmitter;
    // The current emitter count is also the index of the slot that AddEmitter fills next.
    emitter->Init(this, maxParticles, fNumValidEmitters, flags, color, first->GetGenerator());
    if (!AddEmitter(emitter)) {
        emitter->UnRef();
        return nullptr;
    }
    emitter->SetTimeToLive(-1.f);
    fMaxTotalParticlesLeft -= maxParticles;
    // The divisor cannot be 0 here, because the check at the top demanded a free slot.
    fNextEmitterToGo = (fNextEmitterToGo + 1) % fMaxEmitters;
    return emitter;
}

// Evaluation does no work; the stepping happens in IHandleRenderMsg.
bool voParticleSystem::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    return false;
}

// Detaches the old target before taking the new one; null only detaches. Each target gets a fresh
// state modifier.
void voParticleSystem::AddTarget(voSceneObject* so) {
    if (fTarget)
        RemoveTarget(fTarget);
    fTarget = so;
    if (!so)
        return;
    if (voDispatchBase* dispatch = vogDispatch::Dispatch()) {
        dispatch->RegisterForExactType(voTimeMsgIDX, GetKey());
        dispatch->RegisterForExactType(voRenderMsgIDX, GetKey());
        dispatch->RegisterForExactType(voAgeLoadedMsgIDX, GetKey());
    }
    IReleaseSDLMod(fRetiredSDLMod);
    IReleaseSDLMod(fParticleSDLMod);
    fParticleSDLMod = new voParticleSDLMod(fAttachedToAvatar);
    so->AddModifier(fParticleSDLMod);
}

// Ignores an object that is not the current target, so a late release message for an earlier one
// does not detach its successor.
void voParticleSystem::RemoveTarget(voSceneObject* so) {
    if (so != fTarget || !so)
        return;
    if (fParticleSDLMod) {
        so->RemoveModifier(fParticleSDLMod);
        fParticleSDLMod->SetTarget(nullptr);
        // Kept until the next target or the system's end: a scene object
        // being destroyed still holds it in the list it is walking.
        IReleaseSDLMod(fRetiredSDLMod);
        fRetiredSDLMod = fParticleSDLMod;
        fParticleSDLMod = nullptr;
    }
    fTarget = nullptr;
}

// Stored for the modifier that the next AddTarget makes and passed on to a present one, so it may
// be called before or after attaching.
void voParticleSystem::SetAttachedToAvatar(bool b) {
    fAttachedToAvatar = b;
    if (fParticleSDLMod)
        fParticleSDLMod->SetAttachedToAvatar(b);
}

// Any type other than force or constraint counts as a general effect. Duplicates are not filtered
// out.
void voParticleSystem::IAddEffect(voParticleEffect* effect, uint32_t type) {
    if (type == kEffectForce)
        fForces.push_back(effect);
    else if (type == kEffectConstraint)
        fConstraints.push_back(effect);
    else
        fEffects.push_back(effect);
}

// Needs no type: every occurrence is erased from all three lists.
void voParticleSystem::IRemoveEffect(voParticleEffect* effect) {
    for (auto* list : {&fForces, &fEffects, &fConstraints})
        std::erase(*list, effect);
}

bool voParticleSystem::MsgReceive(voMessage* msg) {
    if (voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        IHandleRenderMsg(render->Pipeline());
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        // A reference message with none of these bits counts as a removal.
        const bool adding =
            ref->GetContext() & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace);
        crKeyedObject* obj = ref->GetRef();
        if (voSceneObject* so = voSceneObject::ConvertNoRef(obj)) {
            if (adding)
                AddTarget(so);
            else
                RemoveTarget(so);
            return true;
        }
        if (crGMaterial* mat = crGMaterial::ConvertNoRef(obj)) {
            fTexture = adding ? mat : nullptr;
            return true;
        }
        if (voParticleEffect* effect = voParticleEffect::ConvertNoRef(obj)) {
            // A released effect leaves every list at once, so no step ever
            // reaches an effect that may be gone.
            if (adding)
                IAddEffect(effect, uint32_t(uint8_t(ref->GetType())));
            else
                IRemoveEffect(effect);
            return true;
        }
        return voModifier::MsgReceive(msg);
    }
    if (voParticleUpdateMsg* update = voParticleUpdateMsg::ConvertNoRef(msg)) {
        UpdateGenerator(update->GetParamID(), update->GetParamValue());
        return true;
    }
    if (voParticleKillMsg* kill = voParticleKillMsg::ConvertNoRef(msg)) {
        KillParticles(kill->fNumToKill, kill->fTimeLeft, kill->fFlags);
        return true;
    }
    // An unload notice is not consumed here and goes on to the base class.
    if (voAgeLoadedMsg* loaded = voAgeLoadedMsg::ConvertNoRef(msg)) {
        if (loaded->fLoaded) {
            ICheckDrawInterface();
            return true;
        }
    }
    return voModifier::MsgReceive(msg);
}

// Returns an interface that is ready to draw, creating the particle set in its drawable on first
// use. It is called on age load and again while rendering, so a system whose drawable was missing
// at load catches up later.
voDrawInterface* voParticleSystem::ICheckDrawInterface() {
    if (!fTarget)
        return nullptr;
    voDrawInterface* di = const_cast<voDrawInterface*>(fTarget->GetDrawInterface());
    if (!di)
        return nullptr;
    // An index already set means the particle set exists, which keeps it from being created again
    // every frame.
    if (di->GetNumDrawables() > 0 && di->GetDrawableMeshIndex(0) != voDrawInterface::kNoSpanSet)
        return di;
    // Without a drawable there is nowhere to draw the particles.
    voDrawable* drawable = di->GetDrawable(0);
    if (!drawable)
        return nullptr;
    const uint32_t index =
        drawable->CreateParticleSystem(fMaxEmitters + 1, fMaxTotalParticles, fTexture);
    di->ICheckDrawableIndex(0);
    di->ISetDrawableIndex(0, index);
    // Each light is announced to the drawable, with the index telling which particle set it is
    // meant for.
    for (const voKey& light : fPermaLights) {
        if (crResMgr* mgr = crgResMgr::ResMgr()) {
            mgr->AddViaNotify(light,
                              new voGenRefMsg(drawable->GetKey(), voRefMsg::kOnCreate,
                                              int32_t(index), voDrawable::kMsgPermaLightDI),
                              voRefFlags::kPassiveRef);
        }
    }
    di->ISetVisRegions(0);
    return di;
}

// Steps the system and refills its particle set. The early returns leave fLastTime alone, so the
// delta keeps growing while the system is disabled or out of view.
void voParticleSystem::IHandleRenderMsg(voPipeline* pipe) {
    fCurrTime = crTimer::GetSysSeconds();
    const float delta = float(fCurrTime - fLastTime);
    // A second render message at the same time has nothing to advance.
    if (delta == 0.f)
        return;
    voDrawInterface* di = ICheckDrawInterface();
    if (!di)
        return;
    const bool disabled = di->GetProperty(voObjInterface::kDisable);
    voDrawable* drawable = di->GetDrawable(0);
    const uint32_t index = di->GetDrawableMeshIndex(0);

    // With the always-update flag neither being disabled nor being out of view stops the
    // simulation; a disabled system is then stepped but not assigned to the drawable.
    if (!(fMiscFlags & kParticleSystemAlwaysUpdate)) {
        if (disabled) {
            drawable->ResetParticleSystem(index);
            return;
        }
        crBounds3Ext all;
        all.MakeEmpty();
        for (uint32_t i = 0; i < fNumValidEmitters; ++i) {
            const crBounds3Ext& box = fEmitters[i]->GetBoundingBox();
            if (box.GetType() == kBoundsNormal)
                all.Union(&box);
        }
        // Without any normal bounds there is nothing to test, so the system steps. Otherwise an
        // empty one could wait for particles that only a step can make.
        if (all.GetType() == kBoundsNormal) {
            const bool visible = pipe && pipe->TestVisibleWorld(all);
            // fLastTime is 0 until the first step, when the plain difference would look like a
            // long absence, so the frame time is used instead.
            const double elapsed =
                fLastTime > 0 ? fCurrTime - fLastTime : double(crTimer::GetDelSysSeconds());
            // Unseen systems still step about once a second. Last stepped at 10.0, the frames
            // before 11.0 return here, and one at 11.0 steps by 0.3 with the other 0.7 seconds
            // dropped.
            if (!visible && elapsed < 1.0)
                return;
        }
    }

    fContext.fPipeline = pipe;
    fContext.fSystem = this;
    fContext.fSecs = fCurrTime;
    fContext.fDelSecs = std::min(delta, kMaxStep);

    // The set is emptied and refilled on each step, since the emitters that have particles may
    // differ from the last one.
    drawable->ResetParticleSystem(index);
    IPreSim();
    for (uint32_t i = 0; i < fNumValidEmitters; ++i) {
        voParticleEmitter* em = fEmitters[i];
        // Emitters without the flag are not stepped, but are still drawn.
        if (em->GetMiscFlags() & voParticleEmitter::kNeedsUpdate)
            em->IUpdate(fContext.fDelSecs);
        if (!disabled && em->GetNumValidParticles() > 0) {
            drawable->AssignEmitterToParticleSystem(index, em);
            fDrawnBy = drawable->GetKey();
            fDrawnIndex = index;
        }
    }
    fLastTime = fCurrTime;
}

// Advances every emitter by the recorded time in fixed steps, and just once, because the time is
// zeroed at the end.
void voParticleSystem::IPreSim() {
    if (fPreSim <= 0.f)
        return;
    for (uint32_t i = 0; i < fNumValidEmitters; ++i) {
        // The float fPreSim counted down in doubles: 0.2f lies just above
        // 0.2, so it gives three runs.
        for (double left = fPreSim; left > 0; left -= 0.1)
            fEmitters[i]->IUpdateParticles(kPreSimStep);
    }
    fPreSim = 0.f;
}

// Zero has to stop here, because AddAutoParticles takes a forced count of 0 to mean the usual
// amount for the step. Only the first emitter is fed, and without a generator there nothing
// happens.
void voParticleSystem::GenerateParticles(uint32_t num, float dt) {
    if (num == 0)
        return;
    if (fNumValidEmitters > 0 && fEmitters[0]->GetGenerator()) {
        fEmitters[0]->GetGenerator()->AddAutoParticles(fEmitters[0], dt, num);
        if (fTarget)
            fTarget->DirtySynchState("ParticleSystem", 0);
    }
}

// Works on the first emitter only, in array order, and gives particles a remaining life instead of
// removing them. The state is marked as changed even when no particle matched.
void voParticleSystem::KillParticles(float num, float timeLeft, uint8_t flags) {
    if (fNumValidEmitters > 0) {
        voParticleEmitter* em = fEmitters[0];
        const uint32_t n = em->GetNumValidParticles();
        // With the percentage flag, num is a fraction from 0 to 1 of all particles, immortal or
        // not. A remainder costs a whole particle: 0.5 of 7 gives 3.5, and the loop takes 4, at
        // 3.5, 2.5, 1.5 and 0.5.
        float toKill = (flags & voParticleKillMsg::kParticleKillPercentage)
                           ? float(n) * std::clamp(num, 0.f, 1.f)
                           : std::max(num, 0.f);
        const float t = std::max(timeLeft, 0.f);
        voParticleExt* exts = em->GetParticleExts();
        for (uint32_t i = 0; i < n && toKill > 0.f; ++i) {
            if ((flags & voParticleKillMsg::kParticleKillImmortalOnly) &&
                !(exts[i].fMiscFlags & voParticleExt::kImmortal))
                continue;
            exts[i].fLife = exts[i].fStartLife = t;
            // An immortal particle turns mortal here, so that the life just set applies to it.
            exts[i].fMiscFlags &= ~uint32_t(voParticleExt::kImmortal);
            toKill -= 1.f;
        }
    }
    if (fTarget)
        fTarget->DirtySynchState("ParticleSystem", 0);
}

// Emitters that share a borrowed generator each pass it the value, so it may receive the same
// update several times.
void voParticleSystem::UpdateGenerator(uint32_t paramID, float value) {
    for (uint32_t i = 0; i < fNumValidEmitters; ++i)
        if (voParticleGenerator* gen = fEmitters[i]->GetGenerator())
            gen->UpdateParam(paramID, value);
}

// Shifts positions only; velocities and the emitters themselves stay as they are.
void voParticleSystem::TranslateAllParticles(const crVector3& offset) {
    for (uint32_t i = 0; i < fNumValidEmitters; ++i) {
        voParticleCore* cores = fEmitters[i]->GetParticleArray();
        for (uint32_t p = 0; p < fEmitters[i]->GetNumValidParticles(); ++p)
            cores[p].fPos += offset;
    }
}

// Compares the exact class index, so an effect of a derived class is not found. Forces are
// searched before general effects and constraints, and the first match wins. The caller gets no
// reference of its own.
voParticleEffect* voParticleSystem::GetEffect(uint16_t classIndex) const {
    for (const auto* list : {&fForces, &fEffects, &fConstraints})
        for (voParticleEffect* e : *list)
            if (e->ClassIndex() == classIndex)
                return e;
    return nullptr;
}

uint32_t voParticleSystem::GetNumValidParticles(bool immortalOnly) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < fNumValidEmitters; ++i)
        n += fEmitters[i]->GetNumValidParticles(immortalOnly);
    return n;
}

// Reads the fields in the order Write puts them. A refusal up to the emitter count leaves a system
// without slots, a bad emitter drops all emitters but keeps the settings, and a short effect or
// light list keeps what was read before it.
void voParticleSystem::Read(crStream* stream, crResMgr* mgr) {
    voModifier::Read(stream, mgr);
    // The texture arrives through MsgReceive, as do the effects further down.
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, 0),
                         voRefFlags::kActiveRef);
    voController* ctl[5] = {};
    // A nested record that ends inside a value throws through this reader;
    // the controllers read before it go with it. Init takes them over.
    struct ReleaseOnUnwind {
        voController** fCtl;
        bool fArmed = true;
        ~ReleaseOnUnwind() {
            for (int i = 0; fArmed && i < 5; ++i)
                IUnRef(fCtl[i]);
        }
    } release{ctl};
    for (auto*& c : ctl) {
        if (!IReadController(stream, mgr, &c)) {
            // IUnRef nulls each entry, so the guard's destructor finds nothing left and no
            // reference is dropped twice.
            for (auto*& d : ctl)
                IUnRef(d);
            Init(0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
            return;
        }
    }
    // Works on the same stream as mgr, so that checked numbers and nested objects or keys can
    // alternate below.
    crCheckedReader in(stream);
    uint32_t xTiles = 0, yTiles = 0, maxTotal = 0, maxEmitters = 0, numValid = 0;
    float preSim = 0, drag = 0, wind = 0;
    crVector3 accel;
    const bool ok = in.LE32(&xTiles) && in.LE32(&yTiles) && in.LE32(&maxTotal) &&
                    in.LE32(&maxEmitters) && in.Float(&preSim) && in.Float(&accel.fX) &&
                    in.Float(&accel.fY) && in.Float(&accel.fZ) && in.Float(&drag) &&
                    in.Float(&wind) && in.LE32(&numValid);
    ST::string reason;
    if (!ok) {
        reason = "record ends early";
    } else if (numValid > maxEmitters) {
        reason = ST::format("{} emitters in {} slots", numValid, maxEmitters);
    } else if (maxEmitters > kMaxEmitterSlots) {
        // Empty slots cost no bytes in the record, so their number is bounded
        // by a constant rather than by what is left.
        reason = ST::format("{} emitter slots, more than {}", maxEmitters, kMaxEmitterSlots);
    } else if (!in.Fits(numValid, 26)) {
        // Every emitter record is at least a creatable header and 7 words.
        reason = ST::format("{} emitters do not fit the record", numValid);
    }
    if (!reason.empty()) {
        voStatusLog::RefuseRecord("voParticleSystem", reason);
        for (auto*& d : ctl)
            IUnRef(d);
        Init(0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // Disarmed just before Init takes the references; a guard still armed at the end would release
    // controllers the system is using.
    release.fArmed = false;
    Init(xTiles, yTiles, maxTotal, maxEmitters, ctl[0], ctl[1], ctl[2], ctl[3], ctl[4]);
    // These follow Init because it puts default gravity, drag and wind back.
    fPreSim = preSim;
    fAccel = accel;
    fDrag = drag;
    fWindMult = wind;

    // The drawable holds one set of particles for the whole system, so the
    // emitters together may not ask for more than it holds.
    uint64_t particles = 0;
    for (uint32_t i = 0; i < numValid; ++i) {
        voCreatable* cre = nullptr;
        if (!voReadNestedCreatable(stream, mgr, "voParticleSystem", &cre)) {
            IClearEmitters();
            return;
        }
        voParticleEmitter* em = voParticleEmitter::ConvertNoRef(cre);
        if (!em) {
            if (cre)
                cre->UnRef();
            voStatusLog::RefuseRecord("voParticleSystem", "an emitter slot holds no emitter");
            IClearEmitters();
            return;
        }
        // Summed in 64 bits: in 32 bits, 4294967295 and 2 would wrap to 1 and pass the limit.
        particles += em->GetMaxParticles();
        if (particles > kMaxParticlesPerSet) {
            // This emitter is not in the array yet, so IClearEmitters would miss it.
            em->UnRef();
            voStatusLog::RefuseRecord(
                "voParticleSystem",
                ST::format("emitters hold more than {} particles", kMaxParticlesPerSet));
            IClearEmitters();
            return;
        }
        // Cannot fail for lack of room, since numValid was checked against maxEmitters.
        AddEmitter(em);
    }

    // The type travels in the message to MsgReceive, which picks the list by it. Each key is taken
    // to need at least one byte, so a count larger than what is left is refused before the loop.
    auto readEffects = [&](int8_t type) -> bool {
        uint32_t count = 0;
        if (!in.LE32(&count) || !in.Fits(count, 1))
            return false;
        for (uint32_t i = 0; i < count && in.Left() > 0; ++i)
            mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, type),
                                 voRefFlags::kActiveRef);
        return true;
    };
    fForces.clear();
    fEffects.clear();
    fConstraints.clear();
    uint32_t lights = 0;
    if (!readEffects(kEffectForce) || !readEffects(kEffectMisc) ||
        !readEffects(kEffectConstraint) || !in.LE32(&lights) || !in.Fits(lights, 1)) {
        voStatusLog::RefuseRecord("voParticleSystem", "effect or light list ends early");
        return;
    }
    fPermaLights.clear();
    // Only the keys are kept here; ICheckDrawInterface passes them on when it creates the particle
    // set.
    for (uint32_t i = 0; i < lights && in.Left() > 0; ++i)
        fPermaLights.push_back(mgr->ReadKey(stream));
}

void voParticleSystem::Write(crStream* stream, crResMgr* mgr) {
    voModifier::Write(stream, mgr);
    mgr->WriteKey(stream, fTexture);
    // Null controllers go through the same call, which keeps the five positions that Read relies
    // on.
    for (voController* c : {fAmbientCtl, fDiffuseCtl, fOpacityCtl, fWidthCtl, fHeightCtl})
        mgr->WriteCreatable(stream, c);
    stream->WriteLE32(fXTiles);
    stream->WriteLE32(fYTiles);
    stream->WriteLE32(fMaxTotalParticles);
    stream->WriteLE32(fMaxEmitters);
    stream->WriteLEFloat(fPreSim);
    stream->WriteLEFloat(fAccel.fX);
    stream->WriteLEFloat(fAccel.fY);
    stream->WriteLEFloat(fAccel.fZ);
    stream->WriteLEFloat(fDrag);
    stream->WriteLEFloat(fWindMult);
    // Only the filled slots follow as records; the slot count above lets Read allocate the empty
    // ones too.
    stream->WriteLE32(fNumValidEmitters);
    for (uint32_t i = 0; i < fNumValidEmitters; ++i)
        mgr->WriteCreatable(stream, fEmitters[i]);
    // The type of an effect is not stored, so the order of the lists decides it and has to match
    // the readEffects calls: force, misc, constraint.
    for (const auto* list : {&fForces, &fEffects, &fConstraints}) {
        stream->WriteLE32(uint32_t(list->size()));
        for (voParticleEffect* e : *list)
            mgr->WriteKey(stream, e);
    }
    stream->WriteLE32(uint32_t(fPermaLights.size()));
    for (const voKey& k : fPermaLights)
        mgr->WriteKey(stream, k);
}
