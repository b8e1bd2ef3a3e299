/*
 * Keeps the clothes an avatar wears and turns requests to change them into messages to itself. The
 * public calls only send a voClothingMsg; IHandleClothingMsg carries it out, and wearing goes one
 * step further, through a reference message that ends in IAddItem. This order lets a tint or a
 * redraw wait behind the reference it depends on. fItems and fOptions are parallel lists and must
 * change together. Changes mark tile sets dirty, and IPreResource submits the outfit to the
 * pipeline while the avatar is visible.
 */
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voArmatureEffects.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voMessageOrigin.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingMgr.h"
#include "voDispatchBase.h"
#include "voDrawable.h"
#include "voDrawable/voInstanceDrawInterface.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voSharedMesh.h"
#include "voDrawable/voSpaceTree.h"
#include "voMessage/voClothingMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <algorithm>

namespace {

// Reference contexts that take an object away, and those that supply one. MsgReceive tests for
// supplying first, so a context with bits of both counts as supplied.
constexpr uint8_t kDetach = voRefMsg::kOnDestroy | voRefMsg::kOnRemove;
constexpr uint8_t kAttach = voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace;

// True when any element of the item has a texture in that layer.
bool HasLayer(const voClothingItem* item, uint8_t layer) {
    for (const auto& layers : item->fTextures) {
        if (layers && (*layers)[layer])
            return true;
    }
    return false;
}

// Yields the bit or zero, so that optional commands can be joined with "|" in the senders below.
uint32_t Bit(bool on, uint32_t bit) {
    return on ? bit : 0u;
}

} // namespace

voClothingOutfit::voClothingOutfit() {
    // The first composing covers the whole body.
    for (uint32_t i = 0; i < 10; ++i)
        fDirtyItems.SetBit(i);
}

voClothingOutfit::~voClothingOutfit() {
    // Empties the list of borrowed pointers and deletes none of the items; the options are owned
    // and go with their list.
    fItems.clear(); // the items are their pages'
    fOptions.clear();
    // Undoes the registration made in Read. The dispatcher knows the outfit by its key, so without
    // a key there is nothing to undo.
    if (voDispatchBase* dispatch = crgResMgr::Dispatch(); dispatch && GetKey())
        dispatch->UnRegisterForExactType(voPreResourceMsg::Index(), GetKey());
}

// ---------------------------------------------------------------------------
// Requested changes

voClothingMsg* voClothingOutfit::INewMsg(uint32_t commands, bool broadcast, bool netForce) const {
    // Every request goes to the outfit's own key, so local and network changes take the same path
    // through MsgReceive. A forced message is also marked for propagation, even when broadcast is
    // false.
    auto* msg = new voClothingMsg;
    msg->AddReceiver(GetKey());
    msg->fCommands = commands;
    if (broadcast || netForce)
        msg->SetBCastFlag(voMessage::kNetPropagate);
    if (netForce)
        msg->SetBCastFlag(voMessage::kNetForce);
    return msg;
}

void voClothingOutfit::AddItem(voClothingItem* item, bool update, bool broadcast, bool netForce) {
    // An item already worn needs no second request. One whose reference is still on its way is not
    // in the list yet and passes this test; IAddItem catches the repeat.
    if (!item || IFind(item) >= 0)
        return;
    voClothingMsg* msg = INewMsg(
        voClothingMsg::kAddItem | Bit(update, voClothingMsg::kUpdateTexture), broadcast, netForce);
    msg->fItemKey = item->GetKey();
    msg->Send();
}

void voClothingOutfit::RemoveItem(voClothingItem* item, bool update, bool netForce) {
    if (!item || IFind(item) < 0)
        return;
    // Removal is passed on to other clients every time; unlike AddItem, there is no broadcast
    // choice.
    voClothingMsg* msg = INewMsg(
        voClothingMsg::kRemoveItem | Bit(update, voClothingMsg::kUpdateTexture), true, netForce);
    msg->fItemKey = item->GetKey();
    msg->Send();
}

void voClothingOutfit::TintItem(voClothingItem* item, float red, float green, float blue,
                                bool update, bool broadcast, bool netForce, bool retry,
                                uint8_t layer) {
    // Does not ask whether the item is worn, because a tint often follows AddItem before the
    // reference has arrived. The handler decides, and retry lets it ask again.
    if (!item)
        return;
    voClothingMsg* msg =
        INewMsg(voClothingMsg::kTintItem | Bit(update, voClothingMsg::kUpdateTexture) |
                    Bit(retry, voClothingMsg::kRetry),
                broadcast, netForce);
    msg->fItemKey = item->GetKey();
    msg->fColor = crColorRGBA(red, green, blue, 1.f);
    msg->fLayer = layer;
    msg->Send();
}

void voClothingOutfit::TintSkin(float red, float green, float blue, bool update, bool broadcast) {
    voClothingMsg* msg = INewMsg(
        voClothingMsg::kTintSkin | Bit(update, voClothingMsg::kUpdateTexture), broadcast, false);
    msg->fColor = crColorRGBA(red, green, blue, 1.f);
    msg->Send();
}

void voClothingOutfit::SetSkinBlend(float blend, uint8_t layer, bool update, bool broadcast) {
    voClothingMsg* msg = INewMsg(
        voClothingMsg::kBlendSkin | Bit(update, voClothingMsg::kUpdateTexture), broadcast, false);
    msg->fLayer = layer;
    // The blend travels in the alpha channel, where the handler reads it; the three colour
    // channels are unused. Values are held to 0 through 1, so 1.5 is sent as 1.
    msg->fColor = crColorRGBA(1.f, 1.f, 1.f, std::clamp(blend, 0.f, 1.f));
    msg->Send();
}

void voClothingOutfit::MorphItem(voClothingItem* item, uint8_t layer, uint8_t delta, float weight,
                                 bool retry) {
    if (!item)
        return;
    // Morphs travel in the state record only, never as broadcasts.
    voClothingMsg* msg =
        INewMsg(voClothingMsg::kMorphItem | Bit(retry, voClothingMsg::kRetry), false, false);
    msg->fItemKey = item->GetKey();
    msg->fLayer = layer;
    msg->fDelta = delta;
    msg->fWeight = weight;
    msg->Send();
}

void voClothingOutfit::ForceUpdate(bool retry) {
    // Sent with no other command, so the handler refreshes at once unless retry is set, which
    // makes it queue one more message first.
    INewMsg(voClothingMsg::kUpdateTexture | Bit(retry, voClothingMsg::kRetry), false, false)
        ->Send();
}

void voClothingOutfit::SaveCustomizations(bool retry) {
    INewMsg(voClothingMsg::kSaveCustomizations | Bit(retry, voClothingMsg::kRetry), false, false)
        ->Send();
}

// ---------------------------------------------------------------------------
// Direct changes and state

void voClothingOutfit::StripAccessories() {
    for (size_t i = fItems.size(); i-- > 0;) {
        // Releasing an item can bring its removal message, which shortens the list during the
        // walk. An index now past the end is skipped.
        if (i >= fItems.size())
            continue;
        voClothingItem* item = fItems[i];
        if (item->fType == voClothingMgr::kTypeAccessory) {
            // The release gives up the reference and IRemoveItem takes the item off. If the
            // release has already led to the removal, the second call finds nothing and returns.
            IReleaseItem(item);
            IRemoveItem(item);
        }
    }
}

crColorRGBA voClothingOutfit::GetItemTint(const voClothingItem* item, int tint) const {
    const ptrdiff_t at = IFind(item);
    if (at < 0)
        return crColorRGBA(1.f, 1.f, 1.f, 1.f);
    // Only 2 selects the second tint; any other number gives the first. Items not worn read as
    // white, the same as a fresh set of options.
    return tint == 2 ? fOptions[size_t(at)]->fTint2 : fOptions[size_t(at)]->fTint1;
}

// Takes an index from 0 to 5, whereas GetSkinBlend takes a layer number. It changes the stored
// weight only: no message is sent and no tile set is marked dirty here.
void voClothingOutfit::SetSkinBlendWeight(int index, float weight) {
    if (index >= 0 && index < 6)
        fSkinBlends[index] = std::clamp(weight, 0.f, 1.f);
}

float voClothingOutfit::GetSkinBlend(uint8_t layer) const {
    if (layer < voClothingLayers::kLayerSkinBlend1 || layer > voClothingLayers::kLayerSkinBlend6)
        return 0.f;
    // The first blend layer is 2, so layer 4 reads index 2.
    return fSkinBlends[layer - voClothingLayers::kLayerSkinBlend1];
}

// The index serves fItems and fOptions alike; -1 means not worn.
ptrdiff_t voClothingOutfit::IFind(const voClothingItem* item) const {
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? -1 : it - fItems.begin();
}

// ---------------------------------------------------------------------------
// Streaming

void voClothingOutfit::Read(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Read(stream, mgr);
    crCheckedReader in(stream);
    if (!in.Byte(&fGroup)) {
        voStatusLog::RefuseRecord(ClassName(), "group cut short");
        return;
    }
    // Must match Write: the base alone for a group without options, otherwise base, target layer
    // and material in that order. The objects arrive later as messages, and MsgReceive tells them
    // apart by class rather than by position.
    const int keys = fGroup == voClothingMgr::kClothingBaseNoOptions ? 1 : 3;
    for (int i = 0; i < keys; ++i)
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1),
                             voRefFlags::kActiveRef);
    // From here on each voPreResourceMsg reaches IPreResource, the only place in this code that
    // submits the outfit for composing.
    if (voDispatchBase* dispatch = mgr->Dispatch(); dispatch && GetKey())
        dispatch->RegisterForExactType(voPreResourceMsg::Index(), GetKey());
}

void voClothingOutfit::Write(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Write(stream, mgr);
    stream->WriteByte(fGroup);
    mgr->WriteKey(stream, fBase);
    if (fGroup != voClothingMgr::kClothingBaseNoOptions) {
        mgr->WriteKey(stream, fTargetLayer);
        mgr->WriteKey(stream, fMaterial);
    }
}

// ---------------------------------------------------------------------------
// Messages

bool voClothingOutfit::MsgReceive(voMessage* msg) {
    if (voPreResourceMsg::ConvertNoRef(msg)) {
        IPreResource(msg);
        return true;
    }
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const uint8_t context = ref->GetContext();
        crKeyedObject* obj = ref->GetRef();
        if (auto* layer = voLayer::ConvertNoRef(obj)) {
            if (context & kAttach)
                fTargetLayer = layer;
            else if (context & kDetach)
                fTargetLayer = nullptr;
            return true;
        }
        if (auto* item = voClothingItem::ConvertNoRef(obj)) {
            // Unlike the other objects, an item is not taken on kOnReplace. IAddItem ignores one
            // that is already worn, so repeated notices do no harm.
            if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest))
                IAddItem(item);
            else if (context & kDetach)
                IRemoveItem(item);
            return true;
        }
        if (auto* base = voClothingBase::ConvertNoRef(obj)) {
            if (context & kAttach)
                fBase = base;
            else if (context & kDetach)
                fBase = nullptr;
            return true;
        }
        if (auto* material = crGMaterial::ConvertNoRef(obj)) {
            if (context & kAttach)
                fMaterial = material;
            else if (context & kDetach)
                fMaterial = nullptr;
        }
    }
    if (auto* clothing = voClothingMsg::ConvertNoRef(msg)) {
        // Another client dresses its own player's avatar only.
        if (!voArmatureBrain::RefuseFromOtherClient(fAvatar, msg))
            IHandleClothingMsg(clothing);
        return true;
    }
    return voSynchedObject::MsgReceive(msg);
}

void voClothingOutfit::IPreResource(voMessage* msg) {
    // A group without options has no target layer or material in its record, so it is never
    // submitted.
    if (!fAvatar || fGroup == voClothingMgr::kClothingBaseNoOptions)
        return;
    voDrawable* drawable = fAvatar->FindDrawable();
    voSpaceTree* tree = drawable ? drawable->GetSpaceTree() : nullptr;
    if (!tree)
        return;
    if (!tree->IsEmpty())
        tree->Refresh();
    tree->MakeDirty();
    voPipeline* pipe = static_cast<voPreResourceMsg*>(msg)->Pipeline();
    const crBounds3Ext& bounds = tree->GetWorldBounds();
    // A hidden or off-screen avatar is not composed.
    if (pipe && bounds.GetType() == kBoundsNormal && pipe->TestVisibleWorld(bounds))
        pipe->SubmitClothingOutfit(this);
}

// The commands are bits and one message may carry several. They run in a fixed order, from adding
// an item to the texture update, whatever order the sender had in mind.
void voClothingOutfit::IHandleClothingMsg(voClothingMsg* msg) {
    const uint32_t cmd = msg->fCommands;
    crResMgr* mgr = crgResMgr::ResMgr();
    // Gives null while the item is not loaded, so the steps below must allow for a null item. It
    // is asked again after the add step, since the load may have completed by then.
    auto loadedItem = [msg] {
        return msg->fItemKey ? voClothingItem::ConvertNoRef(msg->fItemKey->ObjectIsLoaded())
                             : nullptr;
    };

    if ((cmd & voClothingMsg::kAddItem) && msg->fItemKey && mgr) {
        // The reference arrives as a message and wears the item.
        mgr->AddViaNotify(msg->fItemKey, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1),
                          voRefFlags::kActiveRef);
        voClothingItem* item = loadedItem();
        if (item && item->fAccessory)
            mgr->AddViaNotify(item->fAccessory->GetKey(),
                              new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1),
                              voRefFlags::kActiveRef);
    }
    voClothingItem* item = loadedItem();

    // Only accessories come off by command; other types are replaced by
    // wearing another item of their type.
    if ((cmd & voClothingMsg::kRemoveItem) && item && item->fType == voClothingMgr::kTypeAccessory)
        IReleaseItem(item);

    if (cmd & voClothingMsg::kTintItem) {
        const ptrdiff_t at = IFind(item);
        if (at >= 0) {
            // Shared by the item and its accessory, so both take the same colour in the same slot.
            // A layer other than the two tint layers changes neither.
            auto tint = [msg](voClothingItemOptions& options) {
                if (msg->fLayer == voClothingLayers::kLayerTint1)
                    options.fTint1 = msg->fColor;
                else if (msg->fLayer == voClothingLayers::kLayerTint2)
                    options.fTint2 = msg->fColor;
            };
            tint(*fOptions[size_t(at)]);
            DirtyTileset(item->fTileset);
            const ptrdiff_t acc = item->fAccessory ? IFind(item->fAccessory) : -1;
            if (acc >= 0) {
                tint(*fOptions[size_t(acc)]);
                DirtyTileset(item->fAccessory->fTileset);
            }
        } else if (cmd & voClothingMsg::kRetry) {
            // The item's reference may still be on its way: ask once more,
            // after it, and carry nothing else of this message out.
            voClothingMsg* again = INewMsg(
                voClothingMsg::kTintItem | (cmd & voClothingMsg::kUpdateTexture), false, false);
            again->fItemKey = msg->fItemKey;
            again->fColor = msg->fColor;
            again->fLayer = msg->fLayer;
            again->Send();
            return;
        }
    }

    if ((cmd & voClothingMsg::kMorphItem) && item) {
        // With kRetry the morph is always sent again, without the flag, and applied when that
        // message arrives. A tint, in contrast, is repeated only if the item is missing.
        if (cmd & voClothingMsg::kRetry)
            MorphItem(item, msg->fLayer, msg->fDelta, msg->fWeight, false);
        else
            IMorphItem(item, msg->fLayer, msg->fDelta, msg->fWeight);
    }

    if (cmd & voClothingMsg::kTintSkin) {
        fSkinTint = msg->fColor;
        // Only items that paint a skin layer show the skin tint, so the tile sets of the others
        // need no new composing.
        for (voClothingItem* worn : fItems) {
            if (HasLayer(worn, voClothingLayers::kLayerSkin))
                DirtyTileset(worn->fTileset);
        }
    }

    // The range test also guards the index: layers 2 to 7 map to weights 0 to 5, and anything else
    // would fall outside the array.
    if ((cmd & voClothingMsg::kBlendSkin) && msg->fLayer >= voClothingLayers::kLayerSkinBlend1 &&
        msg->fLayer <= voClothingLayers::kLayerSkinBlend6) {
        fSkinBlends[msg->fLayer - voClothingLayers::kLayerSkinBlend1] =
            std::clamp(msg->fColor.a, 0.f, 1.f);
        for (voClothingItem* worn : fItems) {
            if (HasLayer(worn, msg->fLayer))
                DirtyTileset(worn->fTileset);
        }
    }

    // No other client writes the player's saved outfit, not even by way of
    // a retry.
    if ((cmd & voClothingMsg::kSaveCustomizations) && !voIsFromOtherClient(msg)) {
        if (cmd & voClothingMsg::kRetry)
            SaveCustomizations(false);
        else
            WriteToVault();
    }

    if (cmd & voClothingMsg::kUpdateTexture) {
        // An update that shares its message with other commands is put off to a message of its
        // own. Wearing with update set thus gives add, reference, then update, and the refresh
        // sees the new item. The second message stays local, as other clients split the one they
        // receive in the same way.
        if (cmd != voClothingMsg::kUpdateTexture) {
            // After the messages the other commands sent (the references
            // of wearing above all).
            INewMsg(voClothingMsg::kUpdateTexture, false, false)->Send();
            return;
        }
        if (fAvatar)
            fAvatar->RefreshTree();
        DirtySynchState("Clothing", 0);
        voAvatarMgr* avMgr = voAvatarMgr::GetInstance();
        voArmatureMod* local = avMgr ? avMgr->GetLocalAvatar() : nullptr;
        // Only the local player's outfit announces the change; updates of other avatars pass
        // without the broadcast.
        if (local && local->GetClothingOutfit() == this) {
            auto* update = new voClothingUpdateBCMsg;
            update->SetSender(GetKey());
            update->SetBCastFlag(voMessage::kBCastByExactType);
            update->Send();
        }
    }
}

// ---------------------------------------------------------------------------
// Wearing

void voClothingOutfit::IReleaseItem(voClothingItem* item) {
    // Gives up the outfit's reference through the two keys and leaves the worn lists alone.
    // Callers that need the item gone at once call IRemoveItem as well.
    if (GetKey() && item && item->GetKey())
        GetKey()->Release(item->GetKey());
}

void voClothingOutfit::IAddItem(voClothingItem* item) {
    // An item of another group is never worn. Its reference is dropped too, so that the outfit
    // does not hold on to something it does not use.
    if (item->fGroup != fGroup) {
        IReleaseItem(item);
        return;
    }
    if (IFind(item) >= 0)
        return;

    // An outfit wears one item of each type except accessories, which can be worn side by side.
    // The old item's accessory goes with it.
    if (item->fType != voClothingMgr::kTypeAccessory) {
        // Last worn first; taking an accessory off shortens the list.
        for (size_t i = fItems.size(); i-- > 0;) {
            if (i >= fItems.size() || fItems[i]->fType != item->fType)
                continue;
            // Both pointers are taken before anything is released, because the list may change
            // under the index.
            voClothingItem* worn = fItems[i];
            if (voClothingItem* acc = worn->fAccessory) {
                IReleaseItem(acc);
                IRemoveItem(acc);
            }
            IReleaseItem(worn);
            IRemoveItem(worn);
        }
    }

    auto at = std::find_if(fItems.begin(), fItems.end(),
                           [item](voClothingItem* worn) { return item->WearBefore(worn); });
    // The position is kept as a number because the insert makes the iterator invalid. Options go
    // in at the same index: if the item lands at 2, its new white tints do too.
    const auto pos = at - fItems.begin();
    fItems.insert(at, item);
    fOptions.insert(fOptions.begin() + pos, std::make_unique<voClothingItemOptions>());

    // Without an avatar the item is only listed; there is no scene object to put its meshes on.
    if (fAvatar)
        IInstanceMeshes(item);
    DirtyTileset(item->fTileset);
    // The left foot stands for the pair, since GetFootSurfaces knows bare feet by the left foot's
    // name.
    if (item->fType == voClothingMgr::kTypeLeftFoot)
        ISetFootSurfaces(item);
}

void voClothingOutfit::IRemoveItem(voClothingItem* item) {
    // Calling this for an item not worn does nothing. That matters because a direct call and a
    // detach message can both arrive for one item.
    const ptrdiff_t at = IFind(item);
    if (at < 0)
        return;
    // Both erases use the same index, found before either list changes. Missing one would give
    // every later item its neighbour's tints.
    fItems.erase(fItems.begin() + at);
    fOptions.erase(fOptions.begin() + at);
    if (fAvatar)
        IRemoveMeshes(item);
    DirtyTileset(item->fTileset);
}

// ---------------------------------------------------------------------------
// Meshes and morphs on the avatar

namespace {

voInstanceDrawInterface* InstanceInterface(voSceneObject* so) {
    const voDrawInterface* di = so ? so->GetDrawInterface() : nullptr;
    // The scene object hands out a const interface, but adding and removing meshes changes it, so
    // the const is cast away here.
    return voInstanceDrawInterface::ConvertNoRef(const_cast<voDrawInterface*>(di));
}

} // namespace

void voClothingOutfit::IInstanceMeshes(voClothingItem* item) {
    // Comes before the loop that fetches the avatar's clothing objects and adds meshes to them.
    fAvatar->ValidateMesh();
    const bool partialSort = item->fCustomText.contains("NeedsSort");
    // An item whose base textures carry no alpha asks to go to the front; one with alpha does not.
    const bool toFront = !item->HasBaseAlpha();
    for (int lod = 0; lod < voClothingItem::kMaxNumLODLevels; ++lod) {
        voSharedMesh* mesh = item->fMeshes[size_t(lod)];
        voInstanceDrawInterface* idi =
            mesh ? InstanceInterface(fAvatar->GetClothingSO(size_t(lod))) : nullptr;
        // The interface appends the spans, takes the slot, hides them while
        // it is disabled, tells the morph sequences and hands the mesh to
        // its own morph sequence.
        if (idi)
            idi->AddSharedMesh(mesh, fMaterial, toFront, lod, partialSort);
    }
}

void voClothingOutfit::IRemoveMeshes(voClothingItem* item) {
    for (int lod = 0; lod < voClothingItem::kMaxNumLODLevels; ++lod) {
        voSharedMesh* mesh = item->fMeshes[size_t(lod)];
        voInstanceDrawInterface* idi =
            mesh ? InstanceInterface(fAvatar->GetClothingSO(size_t(lod))) : nullptr;
        // A negative index means that the mesh is not on this level, for instance because the item
        // was listed before there was an avatar.
        if (idi && idi->GetSharedMeshIndex(mesh) >= 0)
            idi->RemoveSharedMesh(mesh);
    }
}

void voClothingOutfit::IMorphItem(voClothingItem* item, uint8_t layer, uint8_t delta,
                                  float weight) {
    if (!fAvatar || IFind(item) < 0)
        return;
    // The avatar may have fewer levels than an item has mesh slots: with two on the avatar, only
    // slots 0 and 1 are visited.
    const size_t levels =
        std::min<size_t>(fAvatar->GetNumMeshes(), voClothingItem::kMaxNumLODLevels);
    for (size_t lod = 0; lod < levels; ++lod) {
        voSharedMesh* mesh = item->fMeshes[lod];
        if (!mesh || !mesh->fMorphSet)
            continue;
        voMorphSequence* seq = voMorphSequence::FindOn(fAvatar->GetClothingSO(lod));
        if (!seq)
            continue;
        const voKey& key = mesh->GetKey();
        // The sequence's own counts are checked first, as layer and delta come straight from a
        // message and may not exist on this mesh. Levels with fewer morphs are skipped while the
        // others still take the weight.
        if (layer < seq->GetNumLayers(key) && delta < seq->GetNumDeltas(layer, key))
            seq->SetWeight(layer, delta, weight, key);
    }
}

// Clears and fills the caller's set. The result tells how to use it: true means that surfaces
// outside the set must be switched off, false that the set only switches surfaces on.
bool voClothingOutfit::GetFootSurfaces(const voClothingItem* leftFoot, crBitVector* surfaces) {
    using Fx = voArmatureEffectsMgr;
    // Bare feet only make the wet sounds; every shoe may make any.
    surfaces->Clear();
    if (leftFoot->fName == "03_MLFoot04_01" || leftFoot->fName == "03_FLFoot04_01") {
        for (uint32_t surface :
             {Fx::kFootPuddle, Fx::kFootWater, Fx::kFootDeepWater, Fx::kFootSwimming})
            surfaces->SetBit(surface);
        return true;
    }
    // The upper bound is included, so kFootNoSurface gets its bit as well.
    for (uint32_t surface = 0; surface <= Fx::kFootNoSurface; ++surface)
        surfaces->SetBit(surface);
    return false;
}

void voClothingOutfit::ISetFootSurfaces(voClothingItem* item) {
    crBitVector surfaces;
    const bool replace = GetFootSurfaces(item, &surfaces);
    voArmatureEffectsMgr* effects = fAvatar ? fAvatar->GetArmatureEffects() : nullptr;
    if (!effects)
        return;
    voArmatureEffectFootSound* feet = nullptr;
    // Stops at the first foot sound effect. If the avatar has none, its sounds are left as they
    // are.
    for (size_t i = 0; i < effects->GetNumEffects() && !feet; ++i)
        feet = voArmatureEffectFootSound::ConvertNoRef(effects->GetEffect(i));
    if (!feet)
        return;
    // For bare feet the four wet surfaces go on and the rest off. Putting shoes on later sets
    // every surface again, which undoes that.
    for (uint32_t surface = 0; surface <= voArmatureEffectsMgr::kFootNoSurface; ++surface) {
        if (surfaces.IsBitSet(surface))
            feet->SetSurfaceActive(surface, true);
        else if (replace)
            feet->SetSurfaceActive(surface, false);
    }
}

// ---------------------------------------------------------------------------
// State records

bool voClothingOutfit::DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) {
    // Forwards to the avatar's first scene object, asking for the full state each time. The
    // caller's flags are kept and added to.
    sendFlags |= kForceFullSend;
    if (fSynchClients)
        sendFlags |= kBCastToClients;
    // The wish to reach other clients holds for one call; it must be set again before the next.
    fSynchClients = false;
    voSceneObject* so = fAvatar && fAvatar->GetNumTargets() ? fAvatar->GetTarget(0) : nullptr;
    if (!so)
        return false;
    // Turns synching on for this one call, even if it was disabled around it. The push and the pop
    // must stay paired, so do not return between them.
    PushSynchDisabled(false);
    const bool result = so->DirtySynchState(sdlName, sendFlags);
    PopSynchDisabled();
    return result;
}
