// The outfit's standard outfits and its persistence: the player's outfit
// folder in the store and outfit files.
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/crUNIXStream.h"
#include "CoreLib/voFileSystem.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voMorphSequenceSDLMod.h"
#include "voFile/voFileReplacer.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"
#include "voStatusLog/voStatusLog.h"
#include "voVault/voVaultInterface.h"

#include <cstdio>

namespace {

constexpr const char* kMorphSDLName = "MorphSequence";

// The header goes in front of the record because DecodeRecord needs its name and version to find
// the description. A record that cannot be written gives an empty blob, which DecodeRecord later
// turns into null.
std::vector<uint8_t> RecordBlob(voStateDataRecord& rec) {
    crRAMStream stream;
    rec.WriteStreamHeader(&stream);
    if (!rec.Write(&stream))
        return {};
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetEOF());
}

// Accepts null, so the result of a sequence lookup can be passed in unchecked.
voMorphSequenceSDLMod* MorphStateMod(voMorphSequence* seq) {
    return seq ? voMorphSequenceSDLMod::ConvertNoRef(seq->GetSDLMod()) : nullptr;
}

// Calls fn(sequence, level) for each morph sequence under the avatar's
// object whose target is the avatar's mesh object of some level.
template <typename Fn>
void ForEachAvatarMorph(voArmatureMod* avatar, Fn fn) {
    voSceneObject* so = avatar ? avatar->GetTarget(0) : nullptr;
    if (!so)
        return;
    std::vector<voMorphSequence*> seqs;
    voMorphSequence::FindMorphMods(so, seqs);
    // Calls follow the order of the found sequences, not of the levels. A sequence whose target is
    // no level's mesh object is passed over, and a level without a mesh object never matches.
    for (voMorphSequence* seq : seqs) {
        for (size_t lod = 0; lod < avatar->GetNumMeshes(); ++lod) {
            voSceneObject* mesh = avatar->GetClothingSO(lod);
            if (mesh && seq->GetTarget() == mesh)
                fn(seq, lod);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Standard outfits

void voClothingOutfit::WearDefaultClothingType(uint8_t type, bool broadcast) {
    voClothingMgr* mgr = voClothingMgr::GetClothingMgr();
    if (mgr) {
        std::vector<voClothingItem*> items;
        mgr->GetItemsByGroup(fGroup, items);
        // The first item of the type in the manager's list is the default: the break below ends
        // the search after it, so the order of that list decides what is worn.
        for (voClothingItem* item : items) {
            if (item->fType != type)
                continue;
            // Update and broadcast are off for the item and both tints, so one ForceUpdate, here
            // or in the caller, can cover the whole set. The item is requested before its tints
            // because tints are kept in the options record of a worn item.
            AddItem(item, false, false, false);
            // Face and hair take a fixed brown for the first tint instead of the item's own
            // default. Other types scale their bytes to 0..1, so 255 becomes 1.0 and 51 becomes
            // 0.2. The second tint comes from the item for every type.
            const bool skin = type == voClothingMgr::kTypeFace || type == voClothingMgr::kTypeHair;
            const float r = skin ? 0.5f : item->fDefaultTint1[0] / 255.f;
            const float g = skin ? 0.3f : item->fDefaultTint1[1] / 255.f;
            const float b = skin ? 0.2f : item->fDefaultTint1[2] / 255.f;
            TintItem(item, r, g, b, false, false, false, true, voClothingLayers::kLayerTint1);
            TintItem(item, item->fDefaultTint2[0] / 255.f, item->fDefaultTint2[1] / 255.f,
                     item->fDefaultTint2[2] / 255.f, false, false, false, true,
                     voClothingLayers::kLayerTint2);
            break;
        }
    }
    if (broadcast) {
        // Set before the update is requested, so that the state send that follows reaches the
        // other clients too.
        fSynchClients = true;
        ForceUpdate(true);
    }
}

void voClothingOutfit::WearDefaultClothing(bool broadcast) {
    StripAccessories();
    // Relies on the numeric order of the type constants: every type from pants to right foot gets
    // a default, and a type numbered outside that range gets none. Broadcast is false for each
    // type so that the block below publishes once, not once a type.
    for (uint8_t type = voClothingMgr::kTypePants; type <= voClothingMgr::kTypeRightFoot; ++type)
        WearDefaultClothingType(type, false);
    if (broadcast) {
        fSynchClients = true;
        ForceUpdate(true);
    }
}

void voClothingOutfit::WearMaintainerOutfit() {
    static const char* const kMale[] = {"03_MHAcc_SuitHelmet", "03_MLHand_Suit", "03_MRHand_Suit",
                                        "03_MTorso_Suit",      "03_MLegs_Suit",  "03_MLFoot_Suit",
                                        "03_MRFoot_Suit"};
    static const char* const kFemale[] = {"03_FHair_SuitHelmet", "03_FLHand_Suit", "03_FRHand_Suit",
                                          "03_FTorso_Suit",      "03_FLegs_Suit",  "03_FLFoot_Suit",
                                          "03_FRFoot_Suit"};
    // Turned off before the first change, so that WriteToVault cannot store the suit over the
    // player's own outfit.
    fVaultSaveEnabled = false;
    WearDefaultClothing(false);
    // A group that is neither male nor female has no suit and is left with the default clothing.
    const char* const* suit = fGroup == voClothingMgr::kClothingBaseMale     ? kMale
                              : fGroup == voClothingMgr::kClothingBaseFemale ? kFemale
                                                                             : nullptr;
    voClothingMgr* mgr = voClothingMgr::GetClothingMgr();
    if (suit && mgr) {
        // The bound is the length of both name tables; change them together. A name the manager
        // does not know is skipped, and the default requested for that place stays.
        for (size_t i = 0; i < 7; ++i) {
            if (voClothingItem* item = mgr->FindItemByName(suit[i]))
                AddItem(item, false, false, false);
        }
    }
    fSynchClients = true;
    ForceUpdate(true);
}

void voClothingOutfit::RemoveMaintainerOutfit() {
    // Read while saving is still off, so a WriteToVault reached during the read stores nothing.
    // The result is not looked at: saving is allowed again even when nothing could be read.
    ReadClothing();
    fVaultSaveEnabled = true;
}

// ---------------------------------------------------------------------------
// Records

std::unique_ptr<voStateDataRecord>
voClothingOutfit::DecodeRecord(const std::vector<uint8_t>& blob) {
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    // An empty blob is an ordinary case: WriteToVault leaves emptied nodes behind, and they are
    // passed over here.
    if (blob.empty() || !sdl)
        return nullptr;
    crRAMStream stream;
    stream.Write(static_cast<uint32_t>(blob.size()), blob.data());
    // Writing leaves the stream at its end; reading has to start from the first byte again.
    stream.Rewind();
    ST::string name;
    int version = 0;
    if (!voStateDataRecord::ReadStreamHeader(&stream, &name, &version))
        return nullptr;
    // Looked up with the version from the header, not the latest one, because the record's bytes
    // are laid out by the description it was written with.
    const voStateDescriptor* desc = sdl->FindDescriptor(name, version);
    if (!desc)
        return nullptr;
    auto rec = std::make_unique<voStateDataRecord>(desc);
    if (!rec->Read(&stream))
        return nullptr;
    return rec;
}

void voClothingOutfit::IApplyRecord(const voStateDataRecord* rec) {
    // Every name but the morph one is handed to the clothing reader.
    if (rec->GetDescriptor()->GetName() == kMorphSDLName)
        IHandleMorphSDR(rec);
    else
        voClothingSDLModifier::HandleSingleSDR(rec, this);
}

void voClothingOutfit::IHandleMorphSDR(const voStateDataRecord* rec) {
    // Here targetID holds the level of detail that WriteToVault put in, not an object's identity.
    voSimpleStateVariable* target = rec ? rec->FindVar("targetID") : nullptr;
    uint8_t lod = 0;
    if (!fAvatar || !target || !target->Get(&lod))
        return;
    // The level comes from stored data and is checked before it is used as an index: with three
    // meshes, 2 is taken and 3 gives no object.
    voSceneObject* so = lod < fAvatar->GetNumMeshes() ? fAvatar->GetClothingSO(lod) : nullptr;
    if (voMorphSequenceSDLMod* mod = MorphStateMod(voMorphSequence::FindOn(so)))
        mod->ISetCurrentStateFrom(rec);
}

bool voClothingOutfit::IIsLocalOutfit() const {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    voArmatureMod* local = mgr ? mgr->GetLocalAvatar() : nullptr;
    return local && local->GetClothingOutfit() == this;
}

// ---------------------------------------------------------------------------
// The store

bool voClothingOutfit::ReadClothing() {
    // A failed file read is returned as it is; the store is not tried in its place.
    if (!fClothingFile.AsString().empty())
        return IReadFromFile(fClothingFile);
    return IReadFromVault();
}

bool voClothingOutfit::IReadFromVault() {
    // The morph modifiers are marked once in the outfit's life; later reads skip this.
    if (!fMorphsInitDone) {
        ForEachAvatarMorph(fAvatar, [](voMorphSequence* seq, size_t) {
            if (voMorphSequenceSDLMod* mod = MorphStateMod(seq))
                mod->SetIsAvatar(true);
        });
        fMorphsInitDone = true;
    }
    // Types the store does not mention keep the default item.
    WearDefaultClothing(false);

    voVaultInterface* vault = voVaultInterface::Get();
    const uint32_t folder = vault ? vault->GetAvatarOutfitFolder() : 0;
    // Folder 0 means there is none. The default clothing has been requested by then, so false does
    // not mean that nothing changed.
    if (!folder)
        return false;
    // A node that cannot be decoded is skipped without stopping the others.
    for (const voVaultSDLNode& node : vault->GetChildSDLNodes(folder)) {
        if (auto rec = DecodeRecord(node.fBlob))
            IApplyRecord(rec.get());
    }
    fSynchClients = true;
    ForceUpdate(true);
    return true;
}

void voClothingOutfit::WriteToVault() {
    voVaultInterface* vault = voVaultInterface::Get();
    // Three reasons not to save end in folder 0: no store, saving turned off by the maintainer's
    // suit, or no outfit folder.
    const uint32_t folder = vault && fVaultSaveEnabled ? vault->GetAvatarOutfitFolder() : 0;
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    const voStateDescriptor* desc =
        sdl ? sdl->FindDescriptor("Clothing", voSDL::kLatestVersion) : nullptr;
    if (!folder || !desc)
        return;

    voStateDataRecord clothing(desc);
    voClothingSDLModifier::PutOutfitIn(this, &clothing);
    std::vector<std::vector<uint8_t>> blobs;
    // Each worn item becomes a blob of its own, and so a node of its own; the appearance record
    // follows as one more.
    if (voSDStateVariable* wardrobe = clothing.FindSDVar(voClothingSDLModifier::kStrWardrobe)) {
        for (int i = 0; i < wardrobe->GetCount(); ++i)
            blobs.push_back(RecordBlob(*wardrobe->GetStateDataRecord(i)));
    }
    if (voSDStateVariable* appearance = clothing.FindSDVar(voClothingSDLModifier::kStrAppearance)) {
        if (voStateDataRecord* rec = appearance->GetStateDataRecord(0))
            blobs.push_back(RecordBlob(*rec));
    }

    // Up to here blobs were only collected. Another avatar's outfit stops at this point, before
    // anything is written to this player's folder.
    if (!IIsLocalOutfit())
        return;

    const voStateDescriptor* morphDesc = sdl->FindDescriptor(kMorphSDLName, voSDL::kLatestVersion);
    if (morphDesc) {
        ForEachAvatarMorph(fAvatar, [&](voMorphSequence* seq, size_t lod) {
            voMorphSequenceSDLMod* mod = MorphStateMod(seq);
            if (!mod)
                return;
            voStateDataRecord morph(morphDesc);
            // The level goes into the record so that IHandleMorphSDR can find the same mesh object
            // on the next load.
            if (voSimpleStateVariable* target = morph.FindVar("targetID"))
                target->Set(static_cast<uint8_t>(lod));
            mod->IPutCurrentStateIn(&morph);
            blobs.push_back(RecordBlob(morph));
        });
    }

    // Records go into the folder's nodes in order, then into new nodes.
    // Nodes left over are emptied: a removed item must not come back on the
    // next load.
    const std::vector<voVaultSDLNode> nodes = vault->GetChildSDLNodes(folder);
    std::vector<uint32_t> created;
    // With 5 blobs and 3 nodes, the three nodes are overwritten and two are created. With 5 blobs
    // and 7 nodes, nodes 0 to 4 are overwritten and the loop after this one empties 5 and 6. A
    // creation that returns id 0 is dropped.
    for (size_t i = 0; i < blobs.size(); ++i) {
        if (i < nodes.size())
            vault->SetSDLNodeBlob(nodes[i].fNodeId, blobs[i]);
        else if (const uint32_t id = vault->CreateSDLNodeAndWait(blobs[i]))
            created.push_back(id);
    }
    for (size_t i = blobs.size(); i < nodes.size(); ++i) {
        // Nodes that are already empty are left alone, which spares a store write for each on
        // every save.
        if (!nodes[i].fBlob.empty())
            vault->SetSDLNodeBlob(nodes[i].fNodeId, {});
    }
    // A created node belongs to the outfit only once it is a child of the folder; reads go through
    // the folder's children.
    for (uint32_t id : created)
        vault->AddChildNodeAndWait(folder, id, vault->GetLocalPlayerId());
}

// ---------------------------------------------------------------------------
// Outfit files

voFileName voClothingOutfit::OutfitFilePath(const voFileName& fileName) {
    const ST::string& name = fileName.AsString();
    // One folder, plain names: a script's name never reaches another file.
    if (name.empty() || name == "." || name == ".." || name.contains('/') || name.contains('\\'))
        return {};
    const voFileName user = voFileSystem::GetUserDataPath();
    if (user.AsString().empty())
        return {};
    return voFileName::Join(user, kOutfitFolder, fileName);
}

void voClothingOutfit::WriteFileEntries(crStream* stream, uint8_t group,
                                        const std::vector<std::vector<uint8_t>>& entries) {
    stream->WriteByte(group);
    // The count includes empty blobs, which are written as a bare length of 0. Blobs of 10 and 0
    // bytes make 1 + 4 + (4 + 10) + 4 = 23 bytes. ReadFileEntries must change along with this
    // layout.
    stream->WriteLE32(static_cast<uint32_t>(entries.size()));
    for (const std::vector<uint8_t>& blob : entries) {
        stream->WriteLE32(static_cast<uint32_t>(blob.size()));
        if (!blob.empty())
            stream->Write(static_cast<uint32_t>(blob.size()), blob.data());
    }
}

bool voClothingOutfit::ReadFileEntries(crStream* stream, uint8_t* group,
                                       std::vector<std::vector<uint8_t>>& entries) {
    crCheckedReader in(stream);
    uint32_t count = 0;
    if (!in.Byte(group) || !in.LE32(&count))
        return false;
    // Every entry has at least its length.
    if (!in.Fits(count, 4))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        // The length is checked against the bytes left before the buffer is allocated, so a
        // damaged length cannot ask for gigabytes.
        if (!in.LE32(&length) || !in.Fits(length, 1))
            return false;
        std::vector<uint8_t> bytes(length);
        if (length && !in.Bytes(length, bytes.data()))
            return false;
        // Entries stay in the list when a later one fails; IReadFromFile applies them.
        entries.push_back(std::move(bytes));
    }
    return true;
}

bool voClothingOutfit::IReadFromFile(const voFileName& fileName) {
    const voFileName path = OutfitFilePath(fileName);
    crUNIXStream file;
    if (path.AsString().empty() || !file.Open(path, "rb"))
        return false;

    // A file too short for its group byte is of no group and changes nothing.
    uint8_t group = 0xFF;
    std::vector<std::vector<uint8_t>> entries;
    // A damaged file is reported but not given up: the entries before the damage are still
    // applied. The function returns true for any file that could be opened.
    if (!ReadFileEntries(&file, &group, entries))
        voStatusLog::RefuseRecord("outfit file", "entry cut short or longer than the file");
    if (group == fGroup) {
        // Records add items but do not take off accessories the file lacks, so those go first.
        StripAccessories();
        for (const std::vector<uint8_t>& entry : entries) {
            if (auto rec = DecodeRecord(entry))
                IApplyRecord(rec.get());
        }
        fSynchClients = true;
        ForceUpdate(true);
        // Requested last, so that the outfit from the file also becomes the one kept in the store.
        SaveCustomizations(true);
    } else if (IIsLocalOutfit()) {
        // The outfit was made on the other body: that body is loaded and
        // reads this file when it comes alive.
        if (group == voClothingMgr::kClothingBaseMale ||
            group == voClothingMgr::kClothingBaseFemale) {
            // Passes on the plain name, not the full path: OutfitFilePath refuses a name with
            // separators when the file is read again.
            if (voClothingMgr* mgr = voClothingMgr::GetClothingMgr())
                mgr->ChangeAvatar(group == voClothingMgr::kClothingBaseMale ? "Male" : "Female",
                                  fileName);
        }
    }
    return true;
}

bool voClothingOutfit::WriteToFile(const voFileName& fileName) {
    const voFileName path = OutfitFilePath(fileName);
    voVaultInterface* vault = voVaultInterface::Get();
    const uint32_t folder = vault ? vault->GetAvatarOutfitFolder() : 0;
    if (path.AsString().empty() || !folder)
        return false;

    std::vector<std::vector<uint8_t>> blobs;
    // Emptied nodes are written too, as entries of length 0, which DecodeRecord passes over on
    // reading.
    for (voVaultSDLNode& node : vault->GetChildSDLNodes(folder))
        blobs.push_back(std::move(node.fBlob));
    crRAMStream out;
    WriteFileEntries(&out, fGroup, blobs);

    voFileSystem::CreateDir(voFileName::Join(voFileSystem::GetUserDataPath(), kOutfitFolder));
    // A half-written file never replaces the one there.
    voFileReplacer replacer(path);
    if (!replacer.Create())
        return false;
    FILE* file = voFileSystem::Open(replacer.GetTempName(), "wb");
    if (!file)
        return false;
    const size_t size = out.GetEOF();
    bool ok = std::fwrite(out.GetData(), 1, size, file) == size;
    // The close comes first in the expression so that it happens even after a short write. Its
    // result counts because buffered bytes may fail only then.
    ok = (std::fclose(file) == 0) && ok;
    // The file is replaced only after a full write and a good close.
    return ok && replacer.Commit();
}
