// vtAvatar: what the clothing screens and level scripts ask of an avatar's
// outfit: the lists of items (all, the avatar's group, worn, matching, by
// mesh, the wardrobe), wearing, removing and tinting items, the skin's tint
// and blends, face morphs, saving to the player's store and outfit files.
//
// The outfit carries its changes out when its own clothing messages reach
// it, after the script call; the lists read the state as it is now. The
// methods marked local act on the local player's avatar whatever the
// vtAvatar wraps.
#include "vfPython/koAvatar.h"
#include "vfPython/koAvatarGlue.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyImage.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voSharedMesh.h"
#include "voGImage/voMipmap.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"

#include <algorithm>
#include <vector>

using koAvatarGlue::IThis;

namespace {

using Items = std::vector<voClothingItem*>;

// The avatar behind a script object is found through the first key of its receivers; further
// receivers play no part. An empty receiver list gives an empty key and so null, which callers
// have to expect.
voArmatureMod* IAvatarOf(PyObject* self) {
    const koAvatar* avatar = IThis(self);
    const voKey first = avatar->fRecvr.empty() ? voKey() : avatar->fRecvr.front();
    return first ? koAvatar::IFindArmatureMod(first) : nullptr;
}

// Null covers two cases, a wrapper that leads to no avatar and an avatar that has no outfit, and
// callers treat both alike. The pointer is looked up again in each call and is not kept.
voClothingOutfit* IOutfitOf(PyObject* self) {
    voArmatureMod* armature = IAvatarOf(self);
    return armature ? armature->GetClothingOutfit() : nullptr;
}

// Null while there is no avatar manager or it has no local avatar. Unlike IAvatarOf this looks at
// no script object, which is why the methods built on it leave their self parameter unnamed.
voArmatureMod* ILocalAvatar() {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    return mgr ? mgr->GetLocalAvatar() : nullptr;
}

voClothingOutfit* ILocalOutfit() {
    voArmatureMod* local = ILocalAvatar();
    return local ? local->GetClothingOutfit() : nullptr;
}

// A result that is not null also proves that the clothing manager exists, since without one the
// answer is null. getAllWithSameMesh, getMatchingClothingItem and addWardrobeClothingItem rely on
// this when they call the manager with no check of their own.
voClothingItem* IFindItem(const ST::string& name) {
    voClothingMgr* mgr = voClothingMgr::GetClothingMgr();
    return mgr ? mgr->FindItemByName(name) : nullptr;
}

// Appends an owned reference; false (the list to be dropped) when making
// the entry failed.
bool IAppend(PyObject* list, PyObject* owned) {
    // Callers pass the result of a maker straight in, so null means that it failed. Nothing is
    // held in that case and there is nothing to release.
    if (!owned)
        return false;
    const int failed = PyList_Append(list, owned);
    // PyList_Append takes a reference of its own, so the one received is given up here whether or
    // not the append worked. Without this every appended entry would leak.
    Py_DECREF(owned);
    return failed == 0;
}

// Name, type, description, thumbnail (0 without one) and custom text.
PyObject* IItemDescription(const voClothingItem* item) {
    // The image is made from the mipmap's key, so a thumbnail without a key counts as none. It is
    // made before the other values, so a failure can return with nothing else to release.
    PyObject* thumbnail = item->fThumbnail && item->fThumbnail->GetKey()
                              ? pyImage::New(item->fThumbnail->GetKey())
                              : PyLong_FromLong(0);
    if (!thumbnail)
        return nullptr;
    // The N format hands each new reference over to the result, so none is released here; with O
    // they would leak. The result is a list and not a tuple, which lets getWardrobeClothingList
    // append two tints to it.
    return Py_BuildValue("[NiNNN]", voPython::ConvertFrom(item->fName),
                         static_cast<int>(item->fType), voPython::ConvertFrom(item->fDescription),
                         thumbnail, voPython::ConvertFrom(item->fCustomText));
}

// No items give an empty list and not None. One entry that fails drops the whole list, and the
// null returned then tells Python that the call failed.
PyObject* IItemList(const Items& items) {
    PyObject* list = PyList_New(0);
    for (const voClothingItem* item : items) {
        // Once the list has been dropped it is null, and the test on it keeps the remaining items
        // from being described for nothing.
        if (list && !IAppend(list, IItemDescription(item)))
            Py_CLEAR(list);
    }
    return list;
}

// The manager's items of the avatar's group, in its order, of the type
// (any for -1); with uniqueMeshes the first item of each mesh set only.
PyObject* IGroupList(PyObject* self, long type, bool uniqueMeshes) {
    // Without an outfit or a manager the vector stays empty, so the script gets an empty list and
    // no exception.
    voClothingOutfit* outfit = IOutfitOf(self);
    voClothingMgr* mgr = voClothingMgr::GetClothingMgr();
    Items items;
    if (outfit && mgr) {
        mgr->GetItemsByGroup(outfit->GetGroup(), items);
        // Meshes are filtered before types. The item that stands for a mesh set is therefore
        // picked among all types, and it can still fall out below if its type is not the one asked
        // for.
        if (uniqueMeshes)
            voClothingMgr::FilterUniqueMeshes(items);
        std::erase_if(items, [type](const voClothingItem* item) {
            return type != -1 && item->fType != type;
        });
    }
    return IItemList(items);
}

// The avatar's outfit and the named item, both needed by the wear, remove
// and tint methods.
bool IOutfitAndItem(PyObject* self, const ST::string& name, voClothingOutfit** outfit,
                    voClothingItem** item) {
    *outfit = IOutfitOf(self);
    *item = IFindItem(name);
    // Both out pointers are written even when the answer is false, and one of them may then be
    // set. Callers have to go by the result, not by a single pointer.
    return *outfit && *item;
}

// The common end of tintClothingItem and tintClothingItemLayer. tintObj must have passed
// pyColor::Check before it gets here, because it is converted without another test.
PyObject* ITint(PyObject* self, const ST::string& name, PyObject* tintObj, uint8_t layer,
                unsigned char update) {
    voClothingOutfit* outfit = nullptr;
    voClothingItem* item = nullptr;
    if (!IOutfitAndItem(self, name, &outfit, &item))
        Py_RETURN_FALSE;
    // The reference points into the script's colour object, which the argument tuple keeps alive
    // during the call. Only red, green and blue are passed on, so the alpha of the script's colour
    // has no effect.
    const crColorRGBA& tint = pyColor::ConvertFrom(tintObj)->fColor;
    outfit->TintItem(item, tint.r, tint.g, tint.b, update != 0, true, IThis(self)->fNetForce, true,
                     layer);
    Py_RETURN_TRUE;
}

// The tints as the closet keeps them: its records hold 8 bits a channel, so
// an entry is compared with the closet after the same rounding, or an item
// with a tint between two steps would be added again at every call.
voClosetItem IAsStored(const voClosetItem& entry) {
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    const voStateDescriptor* desc =
        sdl ? sdl->FindDescriptor(voClothingSDLModifier::GetClothingItemSDRName(),
                                  voSDL::kLatestVersion)
            : nullptr;
    // Without the SDL manager or the descriptor no record can be built, and the entry goes back
    // with its tints as they came.
    if (!desc)
        return entry;
    voStateDataRecord rec(desc);
    // Writing the entry into a record and reading it back lets the modifier's own code do the
    // rounding. A second copy of that rule here could drift away from what the closet really
    // holds.
    voClothingSDLModifier::PutSingleItemIntoSDR(entry, &rec);
    voClosetItem stored;
    voClothingSDLModifier::HandleSingleSDR(&rec, nullptr, &stored);
    // If the item did not survive the round trip, the entry is returned as given, so that the
    // caller still adds the item it was asked for.
    if (stored.fItem != entry.fItem)
        return entry;
    return stored;
}

} // namespace

// ---------------------------------------------------------------------------
// Lists

PyObject* koAvatarGlue::getAvatarClothingGroup(PyObject* self, PyObject*) {
    voClothingOutfit* outfit = IOutfitOf(self);
    // The -1 tells a script that there is no outfit to ask; it is not a group.
    return PyLong_FromLong(outfit ? static_cast<long>(outfit->GetGroup()) : -1L);
}

PyObject* koAvatarGlue::getEntireClothingList(PyObject*, PyObject* args) {
    long type = 0;
    if (!PyArg_ParseTuple(args, "l", &type))
        return pyGlue::TypeError("getEntireClothingList expects a long");
    PyObject* list = PyList_New(0);
    if (voClothingMgr* mgr = voClothingMgr::GetClothingMgr()) {
        // The entries are plain names, not the description lists that the other list methods give.
        // Neither the avatar nor its group is consulted.
        for (const voClothingItem* item : mgr->GetItemList()) {
            if (list && !IAppend(list, voPython::ConvertFrom(item->fName)))
                Py_CLEAR(list);
        }
    }
    return list;
}

// Despite the name this does not read the player's closet: it lists the manager's items for the
// avatar's group. The stored closet comes from getWardrobeClothingList.
PyObject* koAvatarGlue::getClosetClothingList(PyObject* self, PyObject* args) {
    long type = 0;
    if (!PyArg_ParseTuple(args, "l", &type))
        return pyGlue::TypeError("getClosetCothingList expects a long");
    return IGroupList(self, type, false);
}

// The same list as getClosetClothingList, thinned out: of two items that share a mesh set only the
// one that comes first in the manager's order can appear.
PyObject* koAvatarGlue::getUniqueMeshList(PyObject* self, PyObject* args) {
    long type = 0;
    if (!PyArg_ParseTuple(args, "l", &type))
        return pyGlue::TypeError("getUniqueMeshList expects a long");
    return IGroupList(self, type, true);
}

// An avatar without an outfit gives an empty list, so a script cannot tell it from an avatar that
// wears nothing.
PyObject* koAvatarGlue::getAvatarClothingList(PyObject* self, PyObject*) {
    voClothingOutfit* outfit = IOutfitOf(self);
    return IItemList(outfit ? outfit->GetItemList() : Items());
}

PyObject* koAvatarGlue::getAllWithSameMesh(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("getAllWithSameMesh expects a string");
    Items items;
    // The avatar is only tested for being there; the search itself covers the manager's items and
    // does not depend on what the avatar wears. An unknown name leaves the list empty.
    voClothingItem* item = IAvatarOf(self) ? IFindItem(name) : nullptr;
    if (item)
        voClothingMgr::GetClothingMgr()->GetAllWithSameMesh(item, items);
    return IItemList(items);
}

PyObject* koAvatarGlue::getMatchingClothingItem(PyObject*, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("getMatchingClothingItem expects a string");
    // Only hands and feet have a twin; the manager tells which one.
    voClothingItem* item = IFindItem(name);
    voClothingItem* match = item ? voClothingMgr::GetClothingMgr()->GetLRMatch(item) : nullptr;
    // An unknown item, an item without a match and an item matched to itself all give the number
    // 0. A script must therefore test the answer before it reads it as a description list.
    if (!match || match == item)
        return PyLong_FromLong(0);
    return IItemDescription(match);
}

// ---------------------------------------------------------------------------
// Wearing and tinting

PyObject* koAvatarGlue::wearClothingItem(PyObject* self, PyObject* args) {
    ST::string name;
    // A missing optional argument leaves its variable untouched, so the value set here is the
    // default. The other optional arguments in these methods work the same way.
    unsigned char update = 1;
    if (!PyArg_ParseTuple(args, "O&|b", PyUnicode_STStringConverter, &name, &update))
        return pyGlue::TypeError("wearClothingItem expects a string and an optional boolean");
    voClothingOutfit* outfit = nullptr;
    voClothingItem* item = nullptr;
    if (!IOutfitAndItem(self, name, &outfit, &item))
        Py_RETURN_FALSE;
    // True tells the script that the outfit and the item were found and the request was made. It
    // does not report whether the item ended up being worn.
    outfit->AddItem(item, update != 0, true, IThis(self)->fNetForce);
    Py_RETURN_TRUE;
}

PyObject* koAvatarGlue::removeClothingItem(PyObject* self, PyObject* args) {
    ST::string name;
    unsigned char update = 1;
    if (!PyArg_ParseTuple(args, "O&|b", PyUnicode_STStringConverter, &name, &update))
        return pyGlue::TypeError("removeClothingItem expects a string and an optional boolean");
    voClothingOutfit* outfit = nullptr;
    voClothingItem* item = nullptr;
    if (!IOutfitAndItem(self, name, &outfit, &item))
        Py_RETURN_FALSE;
    // The outfit is not asked first whether the item is worn, so True does not mean that something
    // came off.
    outfit->RemoveItem(item, update != 0, IThis(self)->fNetForce);
    Py_RETURN_TRUE;
}

PyObject* koAvatarGlue::tintClothingItem(PyObject* self, PyObject* args) {
    ST::string name;
    PyObject* tintObj = nullptr;
    unsigned char update = 1;
    // The colour check runs only after parsing has succeeded, so it does not see a null object.
    // The O format lends the reference, which is why nothing is released afterwards.
    if (!PyArg_ParseTuple(args, "O&O|b", PyUnicode_STStringConverter, &name, &tintObj, &update) ||
        !pyColor::Check(tintObj))
        return pyGlue::TypeError(
            "tintClothingItem expects a string, a vtColor, and an optional boolean");
    return ITint(self, name, tintObj, voClothingLayers::kLayerTint1, update);
}

PyObject* koAvatarGlue::tintClothingItemLayer(PyObject* self, PyObject* args) {
    ST::string name;
    PyObject* tintObj = nullptr;
    unsigned char layer = 0;
    unsigned char update = 1;
    if (!PyArg_ParseTuple(args, "O&OB|b", PyUnicode_STStringConverter, &name, &tintObj, &layer,
                          &update) ||
        !pyColor::Check(tintObj))
        return pyGlue::TypeError("tintClothingItemLayer expects a string, a vtColor, an unsigned "
                                 "8-bit int, and an optional boolean");
    // Only 2 selects the second tint. Any other number, 0 or 7 for example, falls back to the
    // first and raises no error.
    return ITint(self, name, tintObj,
                 layer == 2 ? voClothingLayers::kLayerTint2 : voClothingLayers::kLayerTint1,
                 update);
}

PyObject* koAvatarGlue::getTintClothingItem(PyObject* self, PyObject* args) {
    ST::string name;
    unsigned char layer = 1;
    if (!PyArg_ParseTuple(args, "O&|B", PyUnicode_STStringConverter, &name, &layer))
        return pyGlue::TypeError(
            "getTintClothingItem expects a string and an optional unsigned 8-bit int");
    voClothingOutfit* outfit = nullptr;
    voClothingItem* item = nullptr;
    // A missing outfit or item raises KeyError here, while wearing, removing and tinting answer
    // False. This method returns a colour, so it has no False to give.
    if (!IOutfitAndItem(self, name, &outfit, &item)) {
        PyErr_Format(PyExc_KeyError, "Cannot find clothing item %s to find out what tint it is",
                     name.c_str());
        return nullptr;
    }
    // White for an item the avatar does not wear.
    return pyColor::New(outfit->GetItemTint(item, layer == 2 ? 2 : 1));
}

PyObject* koAvatarGlue::tintSkin(PyObject* self, PyObject* args) {
    PyObject* tintObj = nullptr;
    unsigned char update = 1;
    if (!PyArg_ParseTuple(args, "O|b", &tintObj, &update) || !pyColor::Check(tintObj))
        return pyGlue::TypeError("tintSkin expects a vtColor and an optional boolean");
    // Without an outfit the call does nothing and still returns None; getTintSkin raises KeyError
    // in the same case.
    if (voClothingOutfit* outfit = IOutfitOf(self)) {
        const crColorRGBA& tint = pyColor::ConvertFrom(tintObj)->fColor;
        outfit->TintSkin(tint.r, tint.g, tint.b, update != 0, true);
    }
    Py_RETURN_NONE;
}

PyObject* koAvatarGlue::getTintSkin(PyObject* self, PyObject*) {
    voClothingOutfit* outfit = IOutfitOf(self);
    if (!outfit) {
        PyErr_SetString(PyExc_KeyError, "Cannot find the skin of the player. Whatever that means!");
        return nullptr;
    }
    return pyColor::New(outfit->GetSkinTint());
}

// ---------------------------------------------------------------------------
// Skin blends and morphs

PyObject* koAvatarGlue::setSkinBlend(PyObject*, PyObject* args) {
    unsigned char layer = 0;
    float value = 0.f;
    if (!PyArg_ParseTuple(args, "Bf", &layer, &value))
        return pyGlue::TypeError("setSkinBlend expects an unsigned 8-bit int and a float");
    // Script layers 1 to 6 are the outfit's blend layers 2 to 7; the outfit
    // refuses any other layer when the message arrives.
    if (voClothingOutfit* outfit = ILocalOutfit())
        outfit->SetSkinBlend(value, static_cast<uint8_t>(layer + 1), true, true);
    Py_RETURN_NONE;
}

// Reads back what setSkinBlend writes, with the same shift by one: script layer 3 is the outfit's
// layer 4.
PyObject* koAvatarGlue::getSkinBlend(PyObject*, PyObject* args) {
    unsigned char layer = 0;
    if (!PyArg_ParseTuple(args, "B", &layer))
        return pyGlue::TypeError("getSkinBlend expects an unsigned 8-bit int");
    voClothingOutfit* outfit = ILocalOutfit();
    // The range is tested before the shift, so layer 0 and layers from 7 up give 0.0, the same
    // answer as a missing outfit.
    if (!outfit || layer < 1 || layer > 6)
        return PyFloat_FromDouble(0.0);
    return PyFloat_FromDouble(outfit->GetSkinBlend(static_cast<uint8_t>(layer + 1)));
}

PyObject* koAvatarGlue::setMorph(PyObject* self, PyObject* args) {
    ST::string name;
    unsigned char layer = 0;
    float value = 0.f;
    if (!PyArg_ParseTuple(args, "O&Bf", PyUnicode_STStringConverter, &name, &layer, &value))
        return pyGlue::TypeError("setMorph expects a string, unsigned 8-bit int, and a float");
    voClothingItem* item = IFindItem(name);
    // The name is checked before the outfit, so an unknown item raises KeyError even when there is
    // no avatar. An avatar without an outfit is passed over in silence.
    if (!item) {
        PyErr_SetString(PyExc_KeyError, "Item not found");
        return nullptr;
    }
    // Delta 0 morphs one way, delta 1 the other.
    float w0 = 0.f, w1 = 0.f;
    // The signed value is split into two weights from 0 to 1, of which at least one is 0. A value
    // of 0.25 gives w0 0.25 and w1 0; -0.25 gives w0 0 and w1 0.25; 3 is held at w0 1 and -3 at w1
    // 1.
    if (value > 1.f)
        w0 = 1.f;
    else if (value < -1.f)
        w1 = 1.f;
    else if (value > 0.f)
        w0 = value;
    else
        w1 = -value;
    if (voClothingOutfit* outfit = IOutfitOf(self)) {
        // Both weights are sent even when one is 0. Going from 0.5 to -0.5 has to clear delta 0 as
        // well as set delta 1, or the two would act together.
        outfit->MorphItem(item, layer, 0, w0, true);
        outfit->MorphItem(item, layer, 1, w1, true);
    }
    Py_RETURN_NONE;
}

// Reads the local avatar's morph sequence, whereas setMorph changes the outfit of the avatar that
// the vtAvatar wraps. The two speak of the same face only when that is the local player.
PyObject* koAvatarGlue::getMorph(PyObject*, PyObject* args) {
    ST::string name;
    unsigned char layer = 0;
    if (!PyArg_ParseTuple(args, "O&B", PyUnicode_STStringConverter, &name, &layer))
        return pyGlue::TypeError("getMorph expects a string, and an unsignd 8-bit int");
    voArmatureMod* local = ILocalAvatar();
    voMorphSequence* seq = local ? voMorphSequence::FindOn(local->GetClothingSO(0)) : nullptr;
    if (!seq) {
        PyErr_SetString(PyExc_KeyError, "Sequence not found");
        return nullptr;
    }
    voClothingItem* item = IFindItem(name);
    if (!item) {
        PyErr_SetString(PyExc_KeyError, "Item not found");
        return nullptr;
    }
    voSharedMesh* mesh = item->fMeshes[voClothingItem::kLODHigh];
    // Layers and weights are looked up by the key of the item's high detail mesh. An item without
    // that mesh asks with an empty key.
    const voKey meshKey = mesh ? mesh->GetKey() : voKey();
    // Valid layers run from 0 to the count less one, so with two layers 0 and 1 pass and 2 raises
    // KeyError. The test has to come before the weights are read.
    if (layer >= seq->GetNumLayers(meshKey)) {
        PyErr_SetString(PyExc_KeyError, "Layer index too high");
        return nullptr;
    }
    // Joins the two weights into one signed value again, the reverse of setMorph. Delta 0 wins
    // when it is above 0; otherwise delta 1 is returned negated, so a weight of 0.25 there reads
    // as -0.25.
    float weight = seq->GetWeight(layer, 0, meshKey);
    if (!(weight > 0.f))
        weight = -seq->GetWeight(layer, 1, meshKey);
    return PyFloat_FromDouble(weight);
}

// ---------------------------------------------------------------------------
// The player's store and the wardrobe

PyObject* koAvatarGlue::saveClothing(PyObject*, PyObject*) {
    if (voClothingOutfit* outfit = ILocalOutfit())
        outfit->SaveCustomizations(true);
    Py_RETURN_NONE;
}

PyObject* koAvatarGlue::getWardrobeClothingList(PyObject*, PyObject*) {
    std::vector<voClosetItem> closet;
    if (voClothingMgr* mgr = voClothingMgr::GetClothingMgr())
        mgr->GetClosetItems(closet);
    PyObject* list = PyList_New(0);
    // Each entry is the five-part item description with two colours added, so the first tint is at
    // index 5 and the second at index 6.
    for (const voClosetItem& entry : closet) {
        PyObject* description = IItemDescription(entry.fItem);
        // If a tint cannot be made, the description is cleared to null. IAppend below then reports
        // the failure and the whole list is dropped, so no entry goes out with a tint missing.
        if (description && (!IAppend(description, pyColor::New(entry.fOptions.fTint1)) ||
                            !IAppend(description, pyColor::New(entry.fOptions.fTint2))))
            Py_CLEAR(description);
        if (list && !IAppend(list, description))
            Py_CLEAR(list);
    }
    return list;
}

PyObject* koAvatarGlue::addWardrobeClothingItem(PyObject*, PyObject* args) {
    ST::string name;
    PyObject* tint1Obj = nullptr;
    PyObject* tint2Obj = nullptr;
    if (!PyArg_ParseTuple(args, "O&OO", PyUnicode_STStringConverter, &name, &tint1Obj, &tint2Obj) ||
        !pyColor::Check(tint1Obj) || !pyColor::Check(tint2Obj))
        return pyGlue::TypeError(
            "addWardrobeClothingItem expects a string and two vtColor objects");
    voClothingItem* item = IFindItem(name);
    // An unknown name is passed over without an exception. Getting past this test also means that
    // the manager is there for the call below.
    if (!item)
        Py_RETURN_NONE;
    voClosetItem entry;
    entry.fItem = item;
    const crColorRGBA& t1 = pyColor::ConvertFrom(tint1Obj)->fColor;
    const crColorRGBA& t2 = pyColor::ConvertFrom(tint2Obj)->fColor;
    // Alpha is fixed at 1, so colours that differ only in alpha make the same closet entry.
    entry.fOptions.fTint1 = crColorRGBA(t1.r, t1.g, t1.b, 1.f);
    entry.fOptions.fTint2 = crColorRGBA(t2.r, t2.g, t2.b, 1.f);
    // The closet adds what it lacks, waiting for the server's answers.
    voClothingMgr::GetClothingMgr()->AddItemsToCloset({IAsStored(entry)});
    Py_RETURN_NONE;
}

// ---------------------------------------------------------------------------
// Outfit files: plain names in the outfit folder of the user data folder

PyObject* koAvatarGlue::saveClothingToFile(PyObject* self, PyObject* args) {
    voFileName fileName;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_PlFileNameDecoder, &fileName))
        return pyGlue::TypeError("saveClothingToFile expects a string object");
    voClothingOutfit* outfit = IOutfitOf(self);
    // The outfit refuses names outside its folder; a write that fails leaves
    // the file that was there.
    if (!outfit || !outfit->WriteToFile(fileName))
        Py_RETURN_FALSE;
    Py_RETURN_TRUE;
}

// An empty name means the player's store and any other name a file in the outfit folder. The
// result is what the read reported, and False also covers a missing outfit and a refused name.
PyObject* koAvatarGlue::loadClothingFromFile(PyObject* self, PyObject* args) {
    voFileName fileName;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_PlFileNameDecoder, &fileName))
        return pyGlue::TypeError("loadClothingFromFile expects a string object");
    voClothingOutfit* outfit = IOutfitOf(self);
    if (!outfit)
        Py_RETURN_FALSE;
    const bool fromFile = !fileName.AsString().empty();
    // A name outside the outfit folder is refused before the outfit keeps it.
    if (fromFile && voClothingOutfit::OutfitFilePath(fileName).AsString().empty())
        Py_RETURN_FALSE;
    // The outfit is given the name before the read, and the empty name as well, so loading from
    // the store replaces a file name set earlier. A read that fails does not put the old name
    // back.
    outfit->SetClothingFile(fileName);
    const bool read = fromFile ? outfit->IReadFromFile(fileName) : outfit->IReadFromVault();
    return PyBool_FromLong(read ? 1 : 0);
}
