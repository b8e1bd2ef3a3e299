// Fuzz seeds of the avatar: armatures, effects, clothing and outfits, creatures, brains, multistage
// behaviours, placement and state records, written by the engine's own writers.
#include "FuzzSeeds.h"

#include "FuzzSupport.h"
#include "support/AvatarStateDescs.h"
#include "support/ClothingStateDescs.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnim.h"
#include "voAvatar/voArmatureEffects.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainClimb.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvBrainSwim.h"
#include "voAvatar/voAvLadderMod.h"
#include "voAvatar/voAvOneShotLinkTask.h"
#include "voAvatar/voAvatarSDLModifier.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voAvatar/voCoopCoordinator.h"
#include "voAvatar/voMaintainersMarkerModifier.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voAvatar/voNPCSpawnMod.h"
#include "voAvatar/voOneShotMod.h"
#include "voAvatar/voSeekPointMod.h"
#include "voAvatar/voSittingModifier.h"
#include "voAvatar/voSwimRegionInterface.h"
#include "voAvatar/voTevCoordinateInfo.h"
#include "voFile/voStreamSource.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voAvCoopMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voModifier/voCloneSpawnModifier.h"
#include "voModifier/voGameMarkerModifier.h"
#include "voResMgr/voResManager.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voStateDataRecord.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Armatures with mesh levels and bone lists, as creatable records (no key):
// the base record, the avatar record with its strings and the LOD record,
// so that the mesh, bone and brain counts have real bytes around them.
void ArmatureSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    auto addMeshes = [](voArmatureModBase* arm, int meshes) {
        for (int i = 0; i < meshes; ++i)
            arm->AddMesh(voKey(), std::vector<voKey>(static_cast<size_t>(i + 1)));
    };
    {
        crRef<voArmatureModBase> base(new voArmatureModBase, crStealRef);
        addMeshes(base.Get(), 2);
        crRAMStream out;
        mgr->WriteCreatable(&out, base.Get());
        Save("creatable", "voArmatureModBase-meshes", out);
    }
    {
        crRef<voArmatureMod> avatar(new voArmatureMod, crStealRef);
        avatar->AddMesh(voKey());
        avatar->SetRootName("Bone_Root");
        avatar->SetBodyType(1);
        avatar->SetPhysDimensions(6.f, 1.5f);
        avatar->SetAnimationPrefix("Female");
        crRAMStream out;
        mgr->WriteCreatable(&out, avatar.Get());
        Save("creatable", "voArmatureMod-body", out);
    }
    {
        // An actor's avatar with its human brain, and the brain alone.
        crRef<voArmatureMod> avatar(new voArmatureMod, crStealRef);
        avatar->AddMesh(voKey());
        avatar->PushBrain(new voAvBrainHuman(true)); // the stack takes the reference
        crRAMStream out;
        mgr->WriteCreatable(&out, avatar.Get());
        Save("creatable", "voArmatureMod-humanBrain", out);
        crRAMStream brain;
        mgr->WriteCreatable(&brain, avatar->GetBrain(0));
        Save("creatable", "voAvBrainHuman-actor", brain);
    }
    {
        // The climb brain: the base brain's record, read into a brain that
        // builds its stages as it is made.
        crRef<voAvBrainClimb> climb(new voAvBrainClimb(voAvBrainClimb::kMountingUp), crStealRef);
        crRAMStream out;
        mgr->WriteCreatable(&out, climb.Get());
        Save("creatable", "voAvBrainClimb", out);
    }
    {
        // The avatar tasks: the talk animation, a brain push and a pop, and
        // a task message carrying a push.
        voAvAnimTask talk("MaleTalk", 0.f, 1.f, 1.f, 0.f, true, true, true);
        crRAMStream anim;
        mgr->WriteCreatable(&anim, &talk);
        Save("creatable", "voAvAnimTask-talk", anim);
        voAvTaskBrain push(new voAvBrainHuman(true));
        crRAMStream pushed;
        mgr->WriteCreatable(&pushed, &push);
        Save("creatable", "voAvTaskBrain-push", pushed);
        voAvTaskBrain pop;
        crRAMStream popped;
        mgr->WriteCreatable(&popped, &pop);
        Save("creatable", "voAvTaskBrain-pop", popped);
        voAvOneShotLinkTask link("MalePersonalLink", "touch");
        crRAMStream linked;
        mgr->WriteCreatable(&linked, &link);
        Save("creatable", "voAvOneShotLinkTask-personal", linked);
        crRef<voAvTaskMsg> msg(new voAvTaskMsg, crStealRef);
        msg->SetTask(&push);
        crRAMStream carried;
        mgr->WriteCreatable(&carried, msg.Get());
        msg->SetTask(nullptr);
        Save("creatable", "voAvTaskMsg-pushBrain", carried);
    }
    {
        crRef<voArmatureLODMod> lod(new voArmatureLODMod, crStealRef);
        addMeshes(lod.Get(), 3);
        lod->SetRootName("Bone_Root");
        crRAMStream out;
        mgr->WriteCreatable(&out, lod.Get());
        Save("creatable", "voArmatureLODMod-meshes", out);
    }
    fuzz::StopResManager();
}

// An avatar's effects: a page with an effects manager that lists two
// footstep effects, as the page writer writes it.
void EffectsSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7E00);
    if (mgr->CreatePage(loc, "FuzzAge", "Effects")) {
        const voKey effects = mgr->NewKey("Effects", new voArmatureEffectsMgr, loc);
        std::vector<voKey> keys{effects};
        for (const char* name : {"FootstepSounds", "MoreSounds"}) {
            keys.push_back(mgr->NewKey(name, new voArmatureEffectFootSound, loc));
            mgr->SendRef(keys.back(), new voGenRefMsg(effects, voRefMsg::kOnCreate, -1, -1),
                         voRefFlags::kActiveRef);
        }
        SavePage(mgr, loc, "Effects", keys, "voArmatureEffectsMgr-effects");
    }
    fuzz::StopResManager();
}

// Clothing items, bases and outfits as creatable records (no key): an item
// with two elements, layers and tints around the element and layer counts,
// a base with its texture flag and layout name, an outfit with its group.
void ClothingSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voClothingItem> item(new voClothingItem, crStealRef);
        crRef<voMipmap> mip(new voMipmap, crStealRef);
        item->fName = "MShirt01";
        item->fType = 1;
        item->fTileset = 2;
        item->fCustomText = "NeedsSort";
        item->fElementNames = {"Chest", "Arm"};
        for (int i = 0; i < 2; ++i) {
            item->fTextures.push_back(std::make_unique<voClothingItem::LayerArray>());
            item->fTextures.back()->fill(nullptr);
            (*item->fTextures.back())[0] = mip.Get();
            (*item->fTextures.back())[8] = mip.Get();
        }
        item->fDefaultTint1[0] = 10;
        item->fDefaultTint2[2] = 60;
        crRAMStream out;
        mgr->WriteCreatable(&out, item.Get());
        Save("creatable", "voClothingItem-elements", out);
    }
    {
        crRef<voClothingBase> base(new voClothingBase, crStealRef);
        base->fName = "MaleBase";
        base->fLayoutName = "BasicHuman";
        crRAMStream out;
        mgr->WriteCreatable(&out, base.Get());
        Save("creatable", "voClothingBase-layout", out);
    }
    {
        crRef<voClothingOutfit> outfit(new voClothingOutfit, crStealRef);
        crRAMStream out;
        mgr->WriteCreatable(&out, outfit.Get());
        Save("creatable", "voClothingOutfit-male", out);
    }
    fuzz::StopResManager();
}

// A clone-spawn modifier with its template name, a game marker with
// animation keys and sound indices, a calibrated maintainers marker and a
// culture coordinate record with negative values, as creatable records.
void PlacementSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F21);
    if (mgr->CreatePage(loc, "FuzzAge", "Markers")) {
        {
            crRef<voCloneSpawnModifier> mod(new voCloneSpawnModifier, crStealRef);
            mod->SetTemplateName("Tree");
            crRAMStream out;
            mgr->WriteCreatable(&out, mod.Get());
            Save("creatable", "voCloneSpawnModifier-template", out);
        }
        {
            const voKey green = mgr->NewKey("Green", new voSceneObject, loc);
            const voKey bounce = mgr->NewKey("Bounce", new voSceneObject, loc);
            crRef<voGameMarkerModifier> mod(new voGameMarkerModifier, crStealRef);
            mod->fGreenAnimKey = green;
            mod->fBounceAnimKey = bounce;
            mod->fPlaceSndIdx = 2;
            mod->fHitSndIdx = 5;
            crRAMStream out;
            mgr->WriteCreatable(&out, mod.Get());
            Save("creatable", "voGameMarkerModifier-keys", out);
        }
        {
            crRef<voMaintainersMarkerModifier> mod(new voMaintainersMarkerModifier, crStealRef);
            mod->SetCalibrated(voMaintainersMarkerModifier::kCalibrated);
            crRAMStream out;
            mgr->WriteCreatable(&out, mod.Get());
            Save("creatable", "voMaintainersMarkerModifier-calibrated", out);
        }
    }
    {
        crRef<voTevCoordinateInfo> info(new voTevCoordinateInfo, crStealRef);
        info->SetHSpans(12);
        info->SetVSpans(-3);
        info->SetVethis(46874);
        crRAMStream out;
        mgr->WriteCreatable(&out, info.Get());
        Save("creatable", "voTevCoordinateInfo-values", out);
    }
    fuzz::StopResManager();
}

// A creature spawner with its notification and one without, and a
// creature's avatar with its brain, as creatable records (no key).
void CreatureSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voNPCSpawnMod> spawner(new voNPCSpawnMod("Quab", "QuabKeeper", true), crStealRef);
        crRef<voNotifyMsg> notify(new voNotifyMsg, crStealRef);
        notify->AddSpawnedEvent(voKey(), voKey());
        spawner->SetNotify(notify.Get());
        crRAMStream out;
        mgr->WriteCreatable(&out, spawner.Get());
        Save("creatable", "voNPCSpawnMod-notify", out);
    }
    {
        crRef<voNPCSpawnMod> spawner(new voNPCSpawnMod("Quab", "", false), crStealRef);
        crRAMStream out;
        mgr->WriteCreatable(&out, spawner.Get());
        Save("creatable", "voNPCSpawnMod-plain", out);
    }
    {
        crRef<voArmatureMod> avatar(new voArmatureMod, crStealRef);
        avatar->AddMesh(voKey());
        avatar->SetAnimationPrefix("Quab");
        avatar->PushBrain(new voAvBrainCritter); // the stack takes the reference
        crRAMStream out;
        mgr->WriteCreatable(&out, avatar.Get());
        Save("creatable", "voArmatureMod-critter", out);
    }
    fuzz::StopResManager();
}

// A one-shot point with every setting on, a named seek point, a seat with
// notify keys and a ladder going down, as creatable records (no key), so
// that the name lengths, key counts and flag bytes have real values.
void AvatarPointSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voOneShotMod> mod(new voOneShotMod, crStealRef);
        mod->SetAnimName("SitDown");
        mod->SetSeekDuration(2.5f);
        mod->SetDrivable(true);
        mod->SetReversable(true);
        mod->SetSmartSeek(true);
        mod->SetNoSeek(true);
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voOneShotMod-settings", out);
    }
    {
        crRef<voSeekPointMod> point(new voSeekPointMod("Chair"), crStealRef);
        crRAMStream out;
        mgr->WriteCreatable(&out, point.Get());
        Save("creatable", "voSeekPointMod-name", out);
    }
    {
        crRef<voSittingModifier> seat(new voSittingModifier(true, true, false), crStealRef);
        seat->SetMiscFlags(seat->GetMiscFlags() | voSittingModifier::kDisableForward);
        seat->AddNotifyKey(voKey());
        seat->AddNotifyKey(voKey());
        crRAMStream out;
        mgr->WriteCreatable(&out, seat.Get());
        Save("creatable", "voSittingModifier-keys", out);
    }
    {
        crRef<voAvLadderMod> ladder(
            new voAvLadderMod(false, voAvLadderMod::kFourFeet, 3, true, crVector3(0.f, -1.f, 0.f)),
            crStealRef);
        crRAMStream out;
        mgr->WriteCreatable(&out, ladder.Get());
        Save("creatable", "voAvLadderMod-down", out);
    }
    fuzz::StopResManager();
}

// The current regions with settings of their own and an avatar whose stack
// holds a swim brain over its human brain, as creatable records (no key).
void SwimSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const auto save = [mgr](voCreatable* cre, const std::string& name) {
        crRAMStream out;
        mgr->WriteCreatable(&out, cre);
        Save("creatable", name, out);
    };
    crRef<voSwimCircularCurrentRegion> whirl(new voSwimCircularCurrentRegion, crStealRef);
    whirl->fMaxUpwardVel = 2.f;
    whirl->fRotation = 3.f;
    whirl->fPullNearDistSq = 4.f;
    whirl->fPullNearVel = 1.f;
    whirl->fPullFarDistSq = 16.f;
    whirl->fPullFarVel = -1.f;
    whirl->SetProperty(voSwimRegionInterface::kDisable, true);
    save(whirl.Get(), "voSwimCircularCurrentRegion-pull");
    crRef<voSwimStraightCurrentRegion> stream(new voSwimStraightCurrentRegion, crStealRef);
    stream->fNearDist = -2.f;
    stream->fNearVel = 5.f;
    stream->fFarDist = 10.f;
    stream->fFarVel = 0.5f;
    save(stream.Get(), "voSwimStraightCurrentRegion-speeds");
    crRef<voArmatureMod> avatar(new voArmatureMod, crStealRef);
    avatar->AddMesh(voKey());
    avatar->PushBrain(new voAvBrainHuman); // the stack takes the references
    avatar->PushBrain(new voAvBrainSwim);
    save(avatar.Get(), "voArmatureMod-swimming");
    fuzz::StopResManager();
}

// Multistage records for their own target (first byte: 0 a stage, 1 a
// generic brain, 2 a coop brain, 3 a multistage behaviour modifier, 4 a
// coordinator) and as creatable records: stages of every rule with running
// state, a brain with a start message and a recipient, a coop brain with
// host, guest and recipients, modifiers with and without stages and
// receivers, and a coordinator with both brains and a guest-accept message,
// also inside the coop message that starts it.
void MultistageSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    auto save = [](uint8_t kind, const std::string& name, crRAMStream& record) {
        std::string bytes(1, static_cast<char>(kind));
        bytes.append(reinterpret_cast<const char*>(record.GetData()), record.GetEOF());
        Save("multistage", name, bytes);
    };
    auto stages = [] {
        voAnimStageVec out;
        out.push_back(new voAnimStage("SitDown", voAnimStage::kNotifyEnter));
        auto* idle = new voAnimStage("SitIdle", voAnimStage::kNotifyAdvance,
                                     voAnimStage::kForwardKey, voAnimStage::kBackAuto,
                                     voAnimStage::kAdvanceOnMove, voAnimStage::kRegressAuto, -1);
        idle->SetAdvanceTo(true, 2);
        idle->SetLocalTime(0.5f);
        idle->SetLength(1.25f);
        idle->SetLoopValue(3);
        idle->SetIsAttached(true);
        out.push_back(idle);
        out.push_back(new voAnimStage("SitStand", voAnimStage::kNotifyRegress));
        return out;
    };
    {
        // The middle stage alone; the brain that holds the list deletes it.
        crRef<voAvBrainGeneric> holder(new voAvBrainGeneric(stages(), nullptr, nullptr, voKey(), 0,
                                                            0.f, 0.f,
                                                            voAvBrainGeneric::kMoveStandstill),
                                       crStealRef);
        voAnimStage* stage = holder->GetStage(1);
        crRAMStream out;
        stage->Write(&out, mgr);
        stage->SaveAux(&out, mgr);
        save(0, "stage", out);
    }
    {
        auto* start = new voAvBrainGenericMsg(voKey(), voKey(), voAvBrainGenericMsg::kGotoStage, 1,
                                              true, 0.5f, true, false, 0.25f);
        crRef<voAvBrainGeneric> brain(new voAvBrainGeneric(stages(), start, nullptr, voKey(), 7,
                                                           2.f, 2.f,
                                                           voAvBrainGeneric::kMoveRelative),
                                      crStealRef);
        brain->SetType(voAvBrainGeneric::kEmote);
        brain->SetBodyUsage(voAGAnim::kBodyUpper);
        crRAMStream out;
        brain->Write(&out, mgr);
        save(1, "generic", out);
        crRAMStream cre;
        mgr->WriteCreatable(&cre, brain.Get());
        Save("creatable", "voAvBrainGeneric-stages", cre);
    }
    {
        crRef<voAvBrainCoop> coop(new voAvBrainCoop(stages(), nullptr, nullptr, voKey(), 3, 0.f,
                                                    1.f, voAvBrainGeneric::kMoveStandstill, 42, 7,
                                                    voKey(), voKey()),
                                  crStealRef);
        coop->SetRecipient(voKey());
        coop->EnableGuestClick();
        crRAMStream out;
        coop->Write(&out, mgr);
        save(2, "coop", out);
        crRAMStream cre;
        mgr->WriteCreatable(&cre, coop.Get());
        Save("creatable", "voAvBrainCoop-stages", cre);
    }
    {
        auto ladder = std::make_unique<voAnimStageVec>(stages());
        const std::vector<voKey> receivers{voKey(), voKey()};
        crRef<voMultistageBehMod> mod(
            new voMultistageBehMod(std::move(ladder), true, true, false, &receivers), crStealRef);
        crRAMStream out;
        mod->Write(&out, mgr);
        save(3, "behavior", out);
        crRAMStream cre;
        mgr->WriteCreatable(&cre, mod.Get());
        Save("creatable", "voMultistageBehMod-stages", cre);
        mod->Init(std::make_unique<voAnimStageVec>(), false, false, true, nullptr);
        crRAMStream empty;
        mod->Write(&empty, mgr);
        save(3, "behavior-empty", empty);
    }
    {
        auto coop = [&] {
            return crRef<voAvBrainCoop>(
                new voAvBrainCoop(stages(), nullptr, nullptr, voKey(), 0, 0.f, 0.f,
                                  voAvBrainGeneric::kMoveStandstill, 42, 7, voKey(), voKey()),
                crStealRef);
        };
        auto host = coop();
        auto guest = coop();
        // The one guest-accept message a coordinator may carry: a link.
        crRef<voMessage> accept(new voLinkToAgeMsg, crStealRef);
        crRef<voCoopCoordinator> coordinator(new voCoopCoordinator(voKey(), voKey(), host.Get(),
                                                                   guest.Get(), "Bone_Hand", 3, 5,
                                                                   accept.Get(), true),
                                             crStealRef);
        crRAMStream out;
        coordinator->Write(&out, mgr);
        save(4, "coordinator", out);
        crRAMStream cre;
        mgr->WriteCreatable(&cre, coordinator.Get());
        Save("creatable", "voCoopCoordinator-brains", cre);
        crRef<voAvCoopMsg> start(new voAvCoopMsg(voAvCoopMsg::kStartNew, 42, 7), crStealRef);
        start->SetCoordinator(coordinator.Get());
        crRAMStream msg;
        mgr->WriteCreatable(&msg, start.Get());
        Save("creatable", "voAvCoopMsg-startnew", msg);
    }
    fuzz::StopResManager();
}

// Outfit files as the outfit writes them: clothing records with a zero-length
// entry among them. Runs last: it gives the description manager the
// clothing descriptions.
void OutfitSeeds() {
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    sdl->SetSDLDir("FuzzOutfitSDL");
    const char* text = test::kClothingStateDescText;
    voStreamSource::GetInstance()->InsertFile(
        voFileName::Join("FuzzOutfitSDL", "clothing.sdl"),
        fuzz::StreamOf(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
    sdl->Init();
    auto blob = [](voStateDataRecord& rec) {
        crRAMStream out;
        rec.WriteStreamHeader(&out);
        rec.Write(&out);
        return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetEOF());
    };
    voClosetItem entry;
    entry.fOptions.fTint1 = crColorRGBA(0.5f, 1.f, 0.f, 1.f);
    voStateDataRecord item(sdl->FindDescriptor("clothingItem", voSDL::kLatestVersion));
    voClothingSDLModifier::PutSingleItemIntoSDR(entry, &item);
    voStateDataRecord look(sdl->FindDescriptor("appearanceOptions", voSDL::kLatestVersion));
    look.FindVar("faceBlends")->Alloc(6);
    look.FindVar("faceBlends")->Set(uint8_t{76}, 0);
    for (uint8_t group : {0, 1}) {
        crRAMStream out;
        voClothingOutfit::WriteFileEntries(&out, group, {blob(item), {}, blob(look)});
        Save("outfit", "outfit_" + std::to_string(group), out);
    }
    crRAMStream empty;
    voClothingOutfit::WriteFileEntries(&empty, 0, {});
    Save("outfit", "empty", empty);
}

// Avatar state records as the avatar state glues write and send them (first
// byte 0: read as "Avatar" records are, 1: keeping the dirty flags, as
// "AvatarPhysical" records are): a stack of a two-stage generic brain, a
// climb entry and a drive brain; an empty stack; a placement. Runs after
// the outfit seeds and gives the description manager the avatar
// descriptions.
void AvatarStateSeeds() {
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    sdl->DeInit();
    sdl->SetSDLDir("FuzzAvatarSDL");
    const char* text = test::kAvatarStateDescText;
    voStreamSource::GetInstance()->InsertFile(
        voFileName::Join("FuzzAvatarSDL", "avatar.sdl"),
        fuzz::StreamOf(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
    sdl->Init();
    auto save = [](uint8_t kind, const std::string& name, voStateDataRecord& rec) {
        crRAMStream out;
        out.WriteByte(kind);
        rec.WriteStreamHeader(&out);
        rec.Write(&out, 0.f, voSDL::kDirtyOnly | voSDL::kTimeStampOnRead);
        Save("avatar_state", name, out);
    };

    voAnimStageVec stages;
    stages.push_back(new voAnimStage("Sit", voAnimStage::kNotifyEnter));
    auto* idle = new voAnimStage("Sit", 0, voAnimStage::kForwardKey, voAnimStage::kBackKey,
                                 voAnimStage::kAdvanceOnMove, voAnimStage::kRegressOnMove, 2);
    idle->SetLocalTime(0.5f);
    idle->SetLoopValue(1);
    stages.push_back(idle);
    crRef<voAvBrainGeneric> sit(new voAvBrainGeneric(std::move(stages), nullptr, nullptr, voKey(),
                                                     voAvBrainGeneric::kExitAnyTask, 2.f, 2.f,
                                                     voAvBrainGeneric::kMoveStandstill),
                                crStealRef);
    sit->SetType(voAvBrainGeneric::kSit);
    sit->SetCurStageNum(1);

    voStateDataRecord avatar("Avatar");
    avatar.FindVar("invisibilityLevel")->Set(1);
    voSDStateVariable* stack = avatar.FindSDVar("brainStack");
    stack->Resize(3);
    for (int i = 0; i < 3; ++i) {
        for (const char* list : {"fGenericBrain", "fClimbBrain", "fDriveBrain"})
            stack->GetStateDataRecord(i)->FindSDVar(list)->Resize(0);
    }
    voSDStateVariable* generic = stack->GetStateDataRecord(0)->FindSDVar("fGenericBrain");
    generic->Resize(1);
    voAvatarSDLModifier::PutGenericBrainIn(*sit.Get(), generic->GetStateDataRecord(0));
    voSDStateVariable* drive = stack->GetStateDataRecord(2)->FindSDVar("fDriveBrain");
    drive->Resize(1);
    drive->GetStateDataRecord(0)->FindVar("unUsed")->Set(0);
    save(0, "brains", avatar);

    voStateDataRecord bare("Avatar");
    bare.FindVar("invisibilityLevel")->Set(0);
    bare.FindSDVar("brainStack")->Resize(0);
    save(0, "bottom_brain_only", bare);

    voStateDataRecord placed("AvatarPhysical");
    const float xyz[3] = {12.f, -4.f, 3.f};
    placed.FindVar("position")->Set(xyz);
    placed.FindVar("rotation")->Set(1.f);
    placed.FindVar("subworld")->Set(voKey());
    save(1, "placement", placed);
}
