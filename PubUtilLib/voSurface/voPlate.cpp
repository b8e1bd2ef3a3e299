/*
 * Keeps screen plates in a linked list sorted by decreasing depth and builds the material and
 * image each one shows. The manager creates a plate, inserts it and owns it through the list;
 * deleting the plate unlinks it and clears the creator's handle. Position and size go into one
 * matrix, scaled by the plate's depth. A picture comes either from a material the plate builds
 * itself or from one handed in, and the two are released in different ways, told apart by
 * kFlagLocalMaterial.
 */
#include "voPlate.h"

#include "CoreLib/crIntrusiveList.h"
#include "CoreLib/stFormat.h"
#include "crGMatState.h"
#include "crResMgr.h"
#include "voClientResMgr/voClientResMgr.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voMatRefMsg.h"
#include "voPipeline.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <algorithm>
#include <memory>

// ---- voPlate ---------------------------------------------------------------

voPlate::~voPlate() {
    IReleaseMaterial();
    ISetMipmap(nullptr);
    IUnlink();
    // The plate writes through this address when it dies, so the handle variable must outlive the
    // plate.
    if (fOwningHandle)
        *fOwningHandle = nullptr;
}

// Undoes whichever hold the plate has: an active reference on the key for a material built by
// CreateMaterial, a plain reference for one given to SetMaterial. Clearing the flag along with the
// local material keeps the next release from using the wrong kind.
void voPlate::IReleaseMaterial() {
    crGMaterial* material = fMaterial;
    fMaterial = nullptr;
    if (!material)
        return;
    if (fFlags & kFlagLocalMaterial) {
        // The key holds the material; our active reference was its only
        // user, so the key lets it go with its layer.
        if (material->GetKey())
            material->GetKey()->UnRefObject();
        fFlags &= ~uint32_t(kFlagLocalMaterial);
    } else {
        material->UnRef();
    }
}

// Takes over a reference the caller already holds and adds none. That also makes it work for the
// mipmap already in place, as the old reference is dropped while the new one keeps it alive.
void voPlate::ISetMipmap(voMipmap* texture) {
    if (fMipmap)
        fMipmap->UnRef();
    fMipmap = texture;
}

void voPlate::ILink(voPlate** link) {
    crIntrusiveList<voPlate, &voPlate::fNext, &voPlate::fPrevPtr>::Link(this, link);
}

void voPlate::IUnlink() {
    crIntrusiveList<voPlate, &voPlate::fNext, &voPlate::fPrevPtr>::Unlink(this);
}

void voPlate::SetPosition(float x, float y, float depth) {
    // A depth of -1 means keep the present one and move only sideways. Other values are stored one
    // higher, so depth 1 gives an fDepth of 2.
    if (depth != -1.0f) {
        const float newDepth = depth + 1.0f;
        const bool grew = newDepth > fDepth;
        fDepth = newDepth;
        if (fManager && fPrevPtr) {
            // The list is in decreasing depth: a plate that came nearer (or
            // stayed) only moves on from its old place; one that went
            // farther is searched for from the head.
            voPlate** oldPlace = fPrevPtr;
            // The saved link belongs to the previous plate or to the list head, not to this plate,
            // so it stays valid after unlinking and then leads to the plate that followed.
            IUnlink();
            fManager->IInsert(this, grew ? &fManager->fPlates : oldPlace);
        }
    }
    // Multiplied by depth so that a division by depth gives x back: x 0.5 at fDepth 2 is stored as
    // 1.0, and 1.0 / 2 is 0.5 again.
    fXformMatrix.fMap[0][3] = x * fDepth;
    fXformMatrix.fMap[1][3] = y * fDepth;
    fXformMatrix.fMap[2][3] = fDepth;
    fXformMatrix.NotIdentity();
}

void voPlate::SetSize(float width, float height, bool adjustByAspect) {
    if (adjustByAspect && fManager) {
        const uint32_t w = fManager->GetPipeWidth();
        const uint32_t h = fManager->GetPipeHeight();
        // On an 800 by 600 screen a width of 1 becomes 0.75, which covers as many pixels as a
        // height of 1 does.
        if (w != 0) // without a screen size the width stays as asked
            width *= static_cast<float>(h) / static_cast<float>(w);
    }
    // Uses fDepth as it stands at this call.
    fXformMatrix.fMap[0][0] = width * fDepth;
    fXformMatrix.fMap[1][1] = height * fDepth;
    fXformMatrix.fMap[2][2] = 1.0f;
    fXformMatrix.NotIdentity();
}

void voPlate::SetVisible(bool visible) {
    if (visible)
        fFlags |= kFlagVisible;
    else
        fFlags &= ~uint32_t(kFlagVisible);
}

void voPlate::SetMaterialOpacity(float opacity) {
    if (!fMaterial)
        return;
    if (voLayer* layer = voLayer::ConvertNoRef(fMaterial->GetLayer(0)))
        layer->SetOpacity(opacity);
}

void voPlate::SetMaterial(crGMaterial* material) {
    if (material == fMaterial)
        return;
    if (material)
        material->Ref();
    // The new material is referenced before the old one is let go. The release also clears
    // kFlagLocalMaterial, so the new one will later be released with UnRef, matching the Ref
    // above.
    IReleaseMaterial();
    fMaterial = material;
}

void voPlate::SetTexture(voMipmap* texture) {
    if (texture)
        CreateMaterial(texture->GetWidth(), texture->GetHeight(), true, texture);
}

// Builds a keyed material around the given texture, or around a new white image when there is
// none. The result is the plate's own mipmap, with no reference added for the caller; null means
// failure.
voMipmap* voPlate::CreateMaterial(uint32_t width, uint32_t height, bool withAlpha,
                                  voMipmap* texture) {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return nullptr; // the material and its image are held through keys

    crRef<voMipmap> image(texture);
    if (!image) {
        if (!voMipmap::IsSizeAcceptable(width, height) || width == 0 || height == 0)
            return nullptr;
        image = crRef<voMipmap>(
            new voMipmap(width, height,
                         withAlpha ? voMipmap::kARGB32Config : voMipmap::kRGB32Config, 1),
            crStealRef);
        if (uint8_t* pixels = image->GetImage())
            std::fill(pixels, pixels + image->GetTotalSize(), uint8_t(255)); // opaque white
        image->SetFlags(image->GetFlags() | voBitmap::kDontThrowAwayImage);
    }
    // An image that already has a key, such as the copy made by CreateFromResource, keeps it and
    // skips this step.
    if (!image->GetKey()) {
        // The key takes a reference of its own on the image.
        image->Ref();
        if (!mgr->NewKey(ST::format("PlateBitmap#{}", INextKeyNumber()), image.Get(),
                         voLocation::kGlobalFixedLoc, voLoadMask::kAlways)) {
            image->UnRef();
            return nullptr;
        }
    }

    auto* material = new crGMaterial; // its one reference goes to the key
    if (!mgr->NewKey(ST::format("PlateBlank#{}", INextKeyNumber()), material,
                     voLocation::kGlobalFixedLoc, voLoadMask::kAlways)) {
        material->UnRef();
        return nullptr;
    }
    // The key keeps the material alive while the plate holds this reference.
    material->GetKey()->RefObject();

    if (auto* layer = voLayer::ConvertNoRef(material->MakeBaseLayer())) {
        layer->SetBlendFlags(layer->GetState().fBlendFlags | crGMatState::kBlendAlpha);
        layer->SetShadeFlags(layer->GetState().fShadeFlags | crGMatState::kShadeReallyNoFog |
                             crGMatState::kShadeWhite | crGMatState::kShadeBlack);
        layer->SetZFlags(layer->GetState().fZFlags | crGMatState::kZNoZRead);
        layer->SetOpacity(fOpacity);
        // Set at once; the delivery of the request sets the same texture.
        layer->SetTexture(image.Get());
        mgr->AddViaNotify(
            image->GetKey(),
            new voLayRefMsg(layer->GetKey(), voRefMsg::kOnRequest, 0, voLayRefMsg::kTexture),
            voRefFlags::kActiveRef);
    }

    // The old picture goes only now that the new one is complete, so each early return above
    // leaves the plate showing what it had.
    IReleaseMaterial();
    fMaterial = material;
    fFlags |= kFlagLocalMaterial;
    // Release hands the local reference to the plate, which is the one ISetMipmap expects.
    ISetMipmap(image.Release());
    return fMipmap;
}

bool voPlate::CreateFromResource(const ST::string& name) {
    if (name.empty()) {
        CreateMaterial(32, 32, true);
        return true;
    }
    voMipmap* source = voClientResMgr::Instance().getResource(name);
    if (!source || !source->GetImage()) {
        // Nothing to copy: the plate still gets a (blank) picture, so that
        // its users can place and show it as usual.
        if (!fMaterial)
            CreateMaterial(32, 32, true);
        return false;
    }
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return false;
    crRef<voMipmap> copy(source->Clone(), crStealRef);
    // The clone starts with one reference, held by copy, and this makes two. CreateMaterial takes
    // another for the plate, and copy drops its own on return, leaving the key's and the plate's.
    copy->Ref(); // the key's reference
    if (!mgr->NewKey(ST::format("PlateResource#{}", INextKeyNumber()), copy.Get(),
                     voLocation::kGlobalFixedLoc, voLoadMask::kAlways)) {
        copy->UnRef();
        return false;
    }
    return CreateMaterial(copy->GetWidth(), copy->GetHeight(), true, copy.Get()) != nullptr;
}

bool voPlate::ReloadFromResource(const ST::string& name) {
    if (!fMipmap)
        return CreateFromResource(name);
    voMipmap* source = voClientResMgr::Instance().getResource(name);
    if (!source || !source->GetImage())
        return false;
    // The pixels are replaced inside the existing mipmap, so the material, layer and key stay as
    // they are, and any other holder of this mipmap gets the new pixels too.
    fMipmap->CopyFrom(source);
    fMipmap->MakeDirty();
    return true;
}

uint32_t voPlate::GetImageWidth() const {
    return fMipmap ? fMipmap->GetWidth() : 0;
}

uint32_t voPlate::GetImageHeight() const {
    return fMipmap ? fMipmap->GetHeight() : 0;
}

// ---- voPlateManager --------------------------------------------------------

voPlateManager::~voPlateManager() {
    while (fPlates)
        delete fPlates; // unlinks itself
    if (fInstance == this)
        fInstance = nullptr;
}

// Walks from the given link to the first plate that is not deeper. Since equal depths stop the
// walk, a new plate of depth 3 in a list of 5, 3, 1 lands before the old 3. Plates ahead of the
// start are not looked at, so none of them may be nearer than this plate.
void voPlateManager::IInsert(voPlate* plate, voPlate** start) {
    voPlate** link = start;
    while (*link && (*link)->fDepth > plate->fDepth)
        link = &(*link)->fNext;
    plate->ILink(link);
    plate->fManager = this;
}

voPlate* voPlateManager::CreatePlate() {
    auto plate = std::make_unique<voPlate>();
    IInsert(plate.get(), &fPlates);
    return plate.release(); // the list owns it now
}

void voPlateManager::CreatePlate(voPlate** handle) {
    if (!handle)
        return;
    *handle = CreatePlate();
    if (*handle)
        (*handle)->fOwningHandle = handle;
}

void voPlateManager::CreatePlate(voPlate** handle, float width, float height) {
    CreatePlate(handle);
    if (handle && *handle)
        (*handle)->SetSize(width, height);
}

void voPlateManager::CreatePlate(voPlate** handle, float x, float y, float width, float height) {
    CreatePlate(handle, width, height);
    if (handle && *handle)
        (*handle)->SetPosition(x, y);
}

void voPlateManager::CreateGraphPlate(voGraphPlate** handle, uint32_t width, uint32_t height) {
    if (!handle)
        return;
    auto plate = std::make_unique<voGraphPlate>(handle);
    IInsert(plate.get(), &fPlates);
    *handle = plate.release();
    (*handle)->CreateMaterial(width, height, true);
    (*handle)->SetDataRange(0, 100);
    (*handle)->ClearData();
}

void voPlateManager::DestroyPlate(voPlate* plate) {
    // Reads the plate to find its manager, so the pointer must be null or lead to a living plate.
    if (!plate || plate->fManager != this)
        return; // not one of ours: not ours to delete
    delete plate;
}

void voPlateManager::DestroyPlate(voPlate** handle) {
    if (handle)
        DestroyPlate(*handle);
}

void voPlateManager::SetPlateScreenPos(voPlate* plate, uint32_t x, uint32_t y) {
    const uint32_t w = GetPipeWidth(), h = GetPipeHeight();
    if (!plate || w == 0 || h == 0)
        return;
    // Maps pixels to the range -1 to 1: on a screen 800 wide, x 0 gives -1, x 200 gives -0.5 and x
    // 400 gives 0. Y is mapped the same way, without a flip.
    plate->SetPosition(2.0f * float(x) / float(w) - 1.0f, 2.0f * float(y) / float(h) - 1.0f);
}

void voPlateManager::SetPlatePixelSize(voPlate* plate, uint32_t pWidth, uint32_t pHeight) {
    const uint32_t w = GetPipeWidth(), h = GetPipeHeight();
    if (!plate || w == 0 || h == 0)
        return;
    // The full screen spans 2 units, so 200 pixels of 800 give a width of 0.5.
    plate->SetSize(2.0f * float(pWidth) / float(w), 2.0f * float(pHeight) / float(h));
}

uint32_t voPlateManager::GetPipeWidth() const {
    // Zero stands for no known screen size; the callers here test for it before dividing.
    return fOwner ? fOwner->Width() : 0;
}

uint32_t voPlateManager::GetPipeHeight() const {
    return fOwner ? fOwner->Height() : 0;
}
