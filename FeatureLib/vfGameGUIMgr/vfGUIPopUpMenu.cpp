#include "vfGameGUIMgr/vfGUIPopUpMenu.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crGMatState.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUICtrlGenerator.h"
#include "vfGameGUIMgr/vfGUIEvents.h"
#include "vfGameGUIMgr/vfGUIMenuItem.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "vfGameGUIMgr/vfGUISkin.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDebugText.h"
#include "voDrawable.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voDrawable/voDrawableSpans.h"
#include "voGImage/voDynamicTextMap.h"
#include "voMessage/voMatRefMsg.h"
#include "voPipeline/voPostEffectMod.h"
#include "voScene/voSceneNode.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The camera of a built menu: quads at this depth fill the screen across
// kQuadSpan units in both directions (tan(fov / 2) = 0.1 at depth 100).
constexpr float kMenuHither = 0.5f;
constexpr float kMenuYon = 200.f;
constexpr float kMenuFov = 11.4211855f; // degrees
constexpr float kQuadDepth = -100.f;
constexpr float kQuadSpan = 20.f;

// An entry's smallest record: the name field, a stored handler's kind and
// the sub-menu key's presence byte.
constexpr uint32_t kMinEntryBytes = vfGUIPopUpMenu::kNameBytes + 4 + 1;

voKey GUIMgrKey(crResMgr* mgr) {
    return mgr ? mgr->FindKey(voUoid(kGameGUIMgr_KEY)) : voKey();
}

bool IsAdded(uint8_t context) {
    return (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) != 0;
}

} // namespace

// ---- Key naming -------------------------------------------------------------

voKey vfPopUpKeyGenerator::CreateKey(crKeyedObject* object) {
    const ST::string name = ST::format("{}-{}", fPrefix, fKeyCount++);
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return voKey();
    return mgr->NewKey(name, object, fLoc, voLoadMask::kAlways);
}

// ---- The items' handler -----------------------------------------------------

void vfGUIMenuItemProc::DoSomething(vfGUIControlMod* ctrl) {
    if (fParent)
        fParent->IHandleMenuSomething(fIndex, ctrl, -1);
}

void vfGUIMenuItemProc::HandleExtendedEvent(vfGUIControlMod* ctrl, uint32_t event) {
    if (fParent)
        fParent->IHandleMenuSomething(fIndex, ctrl, static_cast<int32_t>(event));
}

// ---- Life ---------------------------------------------------------------------

vfGUIPopUpMenu::vfGUIPopUpMenu() {
    SetFlag(kModalOutsideMenus);
}

vfGUIPopUpMenu::~vfGUIPopUpMenu() {
    if (fSkin && fSkin->GetKey() && GetKey())
        GetKey()->Release(fSkin->GetKey());
    fSkin = nullptr;
    fWaitingForSkin = false;
    ITearDownMenu();
    // No menu that opens this one keeps pointing here; the sub-menus are
    // let go with the entries.
    for (vfGUIPopUpMenu* opener : fOpeners) {
        for (vfMenuItem& entry : opener->fMenuItems) {
            if (entry.fSubMenu == this)
                entry.fSubMenu = nullptr;
        }
    }
    fOpeners.clear();
    ClearItems();
    fKeyGen.reset();
}

vfPopUpKeyGenerator* vfGUIPopUpMenu::IKeyGen() {
    // A menu made neither by Build nor from a record names its objects
    // after itself.
    if (!fKeyGen) {
        const voLocation loc =
            GetKey() ? GetKey()->GetUoid().GetLocation() : voLocation::kGlobalFixedLoc;
        fKeyGen = std::make_unique<vfPopUpKeyGenerator>(GetName(), loc);
    }
    return fKeyGen.get();
}

// ---- Making a menu at run time -------------------------------------------------

vfGUIPopUpMenu* vfGUIPopUpMenu::Build(const ST::string& name, vfGUIPopUpMenu* parent, float x,
                                      float y, const voLocation& loc) {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return nullptr;
    auto* menu = new vfGUIPopUpMenu; // its one reference goes to its key
    menu->fKeyGen = std::make_unique<vfPopUpKeyGenerator>(name, loc);
    vfPopUpKeyGenerator* keys = menu->fKeyGen.get();
    const voKey menuKey = keys->CreateKey(menu);
    if (!menuKey) {
        menu->UnRef();
        return nullptr;
    }
    menu->fOriginX = x;
    menu->fOriginY = y;
    menu->SetName(name);

    // A sub-menu shares its parent's skin; it is built once the skin's
    // reference has arrived.
    if (parent && parent->fSkin && parent->fSkin->GetKey()) {
        menu->fWaitingForSkin = true;
        mgr->SendRef(parent->fSkin->GetKey(),
                     new voGenRefMsg(menuKey, voRefMsg::kOnCreate, -1, kRefSkin),
                     voRefFlags::kActiveRef);
    }

    auto* render = new voPostEffectMod;
    render->SetHither(kMenuHither);
    render->SetYon(kMenuYon);
    render->SetFovX(kMenuFov);
    render->SetFovY(kMenuFov);
    const voKey renderKey = keys->CreateKey(render);

    auto* node = new voSceneNode;
    const voKey nodeKey = keys->CreateKey(node);
    mgr->SendRef(nodeKey, new voGenRefMsg(menuKey, voRefMsg::kOnCreate, 0, kRefParentNode),
                 voRefFlags::kActiveRef);
    mgr->AddViaNotify(nodeKey,
                      new voGenRefMsg(renderKey, voRefMsg::kOnCreate, 0, voPostEffectMod::kNodeRef),
                      voRefFlags::kPassiveRef);
    // The dialog takes its render modifier the way a page gives it one, so
    // that it also lets go of it when the modifier goes.
    mgr->AddViaNotify(renderKey, new voGenRefMsg(menuKey, voRefMsg::kOnCreate, -1, kRenderModRef),
                      voRefFlags::kPassiveRef);

    auto* so = new voSceneObject;
    const voKey soKey = keys->CreateKey(so);
    auto* ci = new voCoordinateInterface;
    const voKey ciKey = keys->CreateKey(ci);
    mgr->SendRef(ciKey, new voObjRefMsg(soKey, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                 voRefFlags::kActiveRef);
    mgr->SendRef(renderKey, new voObjRefMsg(soKey, voRefMsg::kOnCreate, -1, voObjRefMsg::kModifier),
                 voRefFlags::kActiveRef);
    so->SetSceneNode(nodeKey);
    crMatrix44 identity;
    identity.Reset();
    so->SetTransform(identity, identity);
    mgr->SendRef(menuKey, new voObjRefMsg(soKey, voRefMsg::kOnCreate, -1, voObjRefMsg::kModifier),
                 voRefFlags::kActiveRef);

    if (const voKey guiMgr = GUIMgrKey(mgr))
        mgr->AddViaNotify(menuKey, new voGenRefMsg(guiMgr, voRefMsg::kOnCreate, 0, kDlgModRef),
                          voRefFlags::kActiveRef);
    return menu;
}

bool vfGUIPopUpMenu::IIsSelfOrAncestor(const vfGUIPopUpMenu* menu) const {
    // fParent links are only made by AddItem, which refuses a loop, so the
    // walk ends.
    for (const vfGUIPopUpMenu* m = this; m; m = m->fParent) {
        if (m == menu)
            return true;
    }
    return false;
}

void vfGUIPopUpMenu::AddItem(const ST::string& name, vfGUICtrlProcObject* handler,
                             vfGUIPopUpMenu* subMenu) {
    // A menu that opens itself, directly or through its sub-menus, would
    // close and show itself without end.
    if (subMenu && IIsSelfOrAncestor(subMenu))
        subMenu = nullptr;
    vfMenuItem entry;
    entry.fName = name;
    entry.fHandler = handler;
    if (handler)
        handler->IncRef();
    entry.fSubMenu = subMenu;
    if (subMenu) {
        subMenu->fParent = this;
        subMenu->fOpeners.push_back(this);
    }
    fMenuItems.push_back(std::move(entry));
    fNeedsRebuilding = true;
}

void vfGUIPopUpMenu::IForgetSubMenu(const vfMenuItem& entry) {
    vfGUIPopUpMenu* sub = entry.fSubMenu;
    if (!sub)
        return;
    // One opener record per entry that AddItem gave it; a sub-menu that
    // came by reference has none.
    const auto it = std::find(sub->fOpeners.begin(), sub->fOpeners.end(), this);
    if (it == sub->fOpeners.end())
        return;
    sub->fOpeners.erase(it);
    if (sub->fParent == this &&
        std::find(sub->fOpeners.begin(), sub->fOpeners.end(), this) == sub->fOpeners.end())
        sub->fParent = nullptr;
}

void vfGUIPopUpMenu::ClearItems() {
    std::vector<vfMenuItem> entries;
    entries.swap(fMenuItems);
    for (vfMenuItem& entry : entries) {
        if (entry.fHandler)
            entry.fHandler->DecRef();
        IForgetSubMenu(entry);
    }
    fNeedsRebuilding = true;
}

// ---- Records ------------------------------------------------------------------

void vfGUIPopUpMenu::Read(crStream* stream, crResMgr* mgr) {
    const uint32_t refusals = voStatusLog::RefusalsOnThisThread();
    vfGUIDialogMod::Read(stream, mgr);
    if (voStatusLog::RefusalsOnThisThread() != refusals)
        return; // the dialog's part was refused and logged
    IReadMenuRecord(stream, mgr);
}

bool vfGUIPopUpMenu::IReadMenuRecord(crStream* stream, crResMgr* mgr) {
    const auto refuse = [this](const ST::string& why) {
        voStatusLog::RefuseRecord(ClassName(), why);
        return false;
    };
    crCheckedReader in(stream);

    const voLocation loc =
        GetKey() ? GetKey()->GetUoid().GetLocation() : voLocation::kGlobalFixedLoc;
    fKeyGen = std::make_unique<vfPopUpKeyGenerator>(GetName(), loc);
    fOriginX = -1.f;
    fOriginY = -1.f;

    uint16_t margin = 0;
    if (!in.LE16(&margin))
        return refuse("margin cut short");
    fMargin = margin;

    uint32_t count = 0;
    if (!in.LE32(&count) || !in.Fits(count, kMinEntryBytes))
        return refuse(ST::format("{} entries do not fit the record", count));
    ClearItems();
    fMenuItems.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        char name[kNameBytes + 1];
        if (!in.Bytes(kNameBytes, name))
            return refuse(ST::format("name of entry {} cut short", i));
        name[kNameBytes] = '\0';
        vfGUICtrlProcWriteableObject* handler = nullptr;
        if (!vfGUICtrlProcWriteableObject::Read(stream, ClassName(), &handler))
            return false; // refused where it failed
        // The entry is in place before its sub-menu's notice can arrive.
        fMenuItems.emplace_back();
        vfMenuItem& entry = fMenuItems.back();
        entry.fName = ST::string::from_latin_1(name, std::strlen(name));
        entry.fHandler = handler;
        if (handler)
            handler->IncRef();
        const voKey subKey = mgr->ReadKeyNotifyMe(
            stream,
            new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, static_cast<int32_t>(i), kRefSubMenu),
            voRefFlags::kActiveRef);
        if (!vfGUIKeyRefFits(stream))
            return refuse(ST::format("sub-menu key of entry {} cut short", i));
        fMenuItems[i].fSubMenuKey = subKey;
    }

    fSkinKey =
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefSkin),
                             voRefFlags::kActiveRef);
    if (!vfGUIKeyRefFits(stream))
        return refuse("skin key cut short");
    fOriginAnchorKey = mgr->ReadKeyNotifyMe(
        stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefOriginAnchor),
        voRefFlags::kPassiveRef);
    if (!vfGUIKeyRefFits(stream))
        return refuse("origin anchor key cut short");
    fOriginContextKey = mgr->ReadKeyNotifyMe(
        stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefOriginContext),
        voRefFlags::kPassiveRef);
    if (!vfGUIKeyRefFits(stream))
        return refuse("origin context key cut short");

    uint8_t alignment = 0;
    if (!in.Byte(&alignment))
        return refuse("alignment cut short");
    fAlignment = static_cast<Alignment>(alignment);
    fNeedsRebuilding = true;
    return true;
}

void vfGUIPopUpMenu::Write(crStream* stream, crResMgr* mgr) {
    vfGUIDialogMod::Write(stream, mgr);
    stream->WriteLE16(fMargin);
    stream->WriteLE32(static_cast<uint32_t>(fMenuItems.size()));
    for (const vfMenuItem& entry : fMenuItems) {
        // Latin-1, "?" for what it cannot hold; a name of 256 bytes or more
        // fills the field with no terminator.
        char name[kNameBytes] = {};
        const std::string latin1 = entry.fName.to_latin_1();
        std::memcpy(name, latin1.data(), std::min<size_t>(latin1.size(), kNameBytes));
        stream->Write(kNameBytes, name);
        vfGUICtrlProcWriteableObject::Write(
            dynamic_cast<const vfGUICtrlProcWriteableObject*>(entry.fHandler), stream);
        mgr->WriteKey(stream, entry.fSubMenu ? entry.fSubMenu->GetKey() : entry.fSubMenuKey);
    }
    mgr->WriteKey(stream, fSkin ? fSkin->GetKey() : fSkinKey);
    mgr->WriteKey(stream, fOriginAnchor ? fOriginAnchor->GetKey() : fOriginAnchorKey);
    mgr->WriteKey(stream, fOriginContext ? fOriginContext->GetKey() : fOriginContextKey);
    stream->WriteByte(static_cast<uint8_t>(fAlignment));
}

// ---- Messages -------------------------------------------------------------------

bool vfGUIPopUpMenu::MsgReceive(voMessage* msg) {
    voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    if (!ref || ref->GetType() < kRefSkin || ref->GetType() > kRefParentNode)
        return vfGUIDialogMod::MsgReceive(msg);
    const bool added = IsAdded(ref->GetContext());
    crKeyedObject* obj = added ? ref->GetRef() : nullptr;
    switch (ref->GetType()) {
    case kRefSkin:
        fSkin = vfGUISkin::ConvertNoRef(obj);
        if (added)
            fWaitingForSkin = false;
        fNeedsRebuilding = true;
        // A skin that arrives is drawn at once. One that goes is either
        // destroyed with its page or let go by this menu's own key as the
        // menu goes: objects built then would outlive what they are made
        // for. The items drop their own references to it and draw plainly
        // until the menu is next shown and built again.
        if (added && IsVisible()) {
            ITearDownMenu();
            IBuildMenu();
        }
        break;
    case kRefSubMenu: {
        const int32_t which = ref->GetWhich();
        if (which >= 0 && static_cast<size_t>(which) < fMenuItems.size()) {
            vfMenuItem& entry = fMenuItems[static_cast<size_t>(which)];
            vfGUIPopUpMenu* sub = vfGUIPopUpMenu::ConvertNoRef(obj);
            IForgetSubMenu(entry);
            // A menu is never its own sub-menu.
            entry.fSubMenu = sub == this ? nullptr : sub;
        }
        break;
    }
    case kRefOriginAnchor:
        fOriginAnchor = voSceneObject::ConvertNoRef(obj);
        break;
    case kRefOriginContext:
        fOriginContext = vfGUIDialogMod::ConvertNoRef(obj);
        break;
    case kRefParentNode:
        fParentNode = voSceneNode::ConvertNoRef(obj);
        break;
    default:
        break;
    }
    return true;
}

// ---- Showing and the mouse -------------------------------------------------------

void vfGUIPopUpMenu::IHideOpenSubMenu() {
    if (fSubMenuOpen < 0)
        return;
    const size_t open = static_cast<size_t>(fSubMenuOpen);
    // Cleared first: hiding the sub-menu comes back here through its parent.
    fSubMenuOpen = -1;
    if (open < fMenuItems.size()) {
        vfGUIPopUpMenu* sub = fMenuItems[open].fSubMenu;
        if (sub && sub != this)
            sub->Hide(); // through the GUI manager, when it is shown
    }
}

void vfGUIPopUpMenu::SetEnabled(bool enable) {
    if (enable) {
        if (fNeedsRebuilding) {
            ITearDownMenu();
            IBuildMenu();
        }
    } else {
        if (fParent)
            fParent->fSubMenuOpen = -1;
        IHideOpenSubMenu();
    }
    vfGUIDialogMod::SetEnabled(enable);
}

bool vfGUIPopUpMenu::HandleMouseEvent(uint32_t event, float mouseX, float mouseY, float mouseWheel,
                                      uint8_t modifiers) {
    const bool r = vfGUIDialogMod::HandleMouseEvent(event, mouseX, mouseY, mouseWheel, modifiers);
    if (!r && event == vfGUIEvents::kMouseUp && !HasFlag(kStayOpenAfterClick)) {
        Hide();
        // The click outside may close or choose in the parent.
        if (fParent)
            return fParent->HandleMouseEvent(vfGUIEvents::kMouseUp, mouseX, mouseY, mouseWheel,
                                             modifiers);
    }
    if (fParent)
        return r;
    // A modal menu swallows every mouse event while it is shown; what its
    // own items took is never offered to the dialogs below.
    return HasFlag(kModalOutsideMenus) || fSubMenuOpen != -1 || r;
}

void vfGUIPopUpMenu::IOpenSubMenu(uint32_t index, vfGUIControlMod* ctrl) {
    vfGUIPopUpMenu* sub = index < fMenuItems.size() ? fMenuItems[index].fSubMenu : nullptr;
    if (!sub)
        return;
    if (ctrl) {
        // Beside the entry, level with its top.
        ctrl->UpdateBounds(nullptr, false);
        const crBounds3& bounds = ctrl->GetBounds();
        sub->fOriginX = bounds.GetMaxs().fX;
        sub->fOriginY = bounds.GetMins().fY;
    }
    sub->Show();
    fSubMenuOpen = static_cast<int32_t>(index);
}

void vfGUIPopUpMenu::IHandleMenuSomething(uint32_t index, vfGUIControlMod* ctrl, int32_t event) {
    if (index >= fMenuItems.size())
        return;
    if (event != -1) {
        if (fSubMenuOpen != -1 && fSubMenuOpen != static_cast<int32_t>(index))
            IHideOpenSubMenu();
        if (event == static_cast<int32_t>(vfGUIMenuItem::kMouseHover))
            IOpenSubMenu(index, ctrl);
        return;
    }

    // A click. The handler may change the entries: it is held while it
    // runs and the entry looked up again afterwards.
    if (vfGUICtrlProcObject* handler = fMenuItems[index].fHandler) {
        handler->IncRef();
        handler->DoSomething(ctrl);
        handler->DecRef();
    }
    if (index < fMenuItems.size() && fMenuItems[index].fSubMenu) {
        IOpenSubMenu(index, ctrl);
        return;
    }
    for (vfGUIPopUpMenu* menu = this; menu && !menu->HasFlag(kStayOpenAfterClick);
         menu = menu->fParent)
        menu->Hide();
}

// ---- Building ---------------------------------------------------------------------

void vfGUIPopUpMenu::IGetScreenSize(uint32_t* width, uint32_t* height) {
    uint32_t w = 0, h = 0;
    if (const voDebugText* text = voDebugText::Instance())
        text->GetScreenSize(&w, &h);
    // Until a pipeline has told its size the layout assumes a small screen
    // rather than divide by nothing.
    if (w == 0 || h == 0) {
        w = kDefaultScreenWidth;
        h = kDefaultScreenHeight;
    }
    *width = w;
    *height = h;
}

// One build of the menu's items: the look they share, the menu's place on
// the screen and, for every entry, the objects its item is made of (a text
// map on a material, a quad, a scene object with its interfaces and the
// item control). The objects are tied together by reference messages; each
// item takes its slot when its own reference arrives.
class vfGUIPopUpMenu::IMenuBuilder {
public:
    IMenuBuilder(vfGUIPopUpMenu& menu, crResMgr* mgr)
        : fMenu(menu), fMgr(mgr), fKeys(menu.IKeyGen()), fScheme(new vfGUIColorScheme, crStealRef),
          fBorder(menu.fSkin ? menu.fSkin->GetBorderMargin() : 0),
          fNodeKey(menu.GetTarget() ? menu.GetTarget()->GetSceneNode() : voKey()) {
        fScheme->fForeColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
        fScheme->fBackColor = crColorRGBA(1.f, 1.f, 1.f, 1.f);
    }

    void Run() {
        IResolveOrigin();
        IMeasureItems();
        IPlaceMenu();
        const size_t n = fMenu.fMenuItems.size();
        for (size_t i = 0; i < n; ++i)
            IBuildItem(i, n);
    }

private:
    // What one item's text is drawn with.
    struct ItemLook {
        voKey mapKey;
        crGMaterial* material = nullptr;
        voLayer* layer = nullptr;
    };

    // An origin of -1 is where the anchor shows on the screen.
    void IResolveOrigin() {
        if ((fMenu.fOriginX != -1.f && fMenu.fOriginY != -1.f) || !fMenu.fOriginAnchor)
            return;
        const crMatrix44 l2w = fMenu.fOriginAnchor->GetLocalToWorld();
        crPoint3 world(l2w.GetTranslate());
        if (const voDrawInterface* draw = fMenu.fOriginAnchor->GetDrawInterface()) {
            const crBounds3Ext local = draw->GetLocalBounds();
            world = l2w * local.GetCenter();
        }
        const vfGUIDialogMod* context = fMenu.fOriginContext ? fMenu.fOriginContext : &fMenu;
        const crPoint3 screen = context->WorldToScreenPoint(world);
        if (fMenu.fOriginX == -1.f)
            fMenu.fOriginX = screen.fX;
        if (fMenu.fOriginY == -1.f)
            fMenu.fOriginY = screen.fY;
    }

    // The widest and tallest entry, in pixels, frame and margins included.
    void IMeasureItems() {
        const vfGUISkin* skin = fMenu.fSkin;
        crRef<voDynamicTextMap> scratch(new voDynamicTextMap, crStealRef);
        scratch->Create(8, 8, false);
        scratch->SetFont(fScheme->fFontFace, fScheme->fFontSize, fScheme->fFontFlags, true);
        for (const vfMenuItem& entry : fMenu.fMenuItems) {
            uint16_t textH = 0;
            uint32_t w = scratch->CalcStringWidth(entry.fName, &textH);
            const uint32_t h = textH;
            if (entry.fSubMenu) {
                w += skin ? 4 + 2 * uint32_t(skin->GetElement(vfGUISkin::kSubMenuArrow).fWidth)
                          : scratch->CalcStringWidth(ST::string(" >>"));
            }
            const uint32_t candW = skin ? w + 2 * fBorder : w + fMenu.fMargin;
            const uint32_t candH =
                skin ? h + 2 + 2 * uint32_t(skin->GetItemMargin()) : h + 2 + fMenu.fMargin;
            fMaxW = std::max(fMaxW, candW);
            fMaxH = std::max(fMaxH, candH);
        }
    }

    // The menu's corner by its alignment to the origin, kept on the screen
    // vertically; sizes become fractions of the screen.
    void IPlaceMenu() {
        uint32_t sw = 0, sh = 0;
        IGetScreenSize(&sw, &sh);
        uint32_t divisor = sw;
        if (fMenu.HasFlag(kScaleWithResolution)) {
            sh = std::max<uint32_t>(sh * 1024 / sw, 1);
            divisor = 1024;
        }
        fWidth = float(fMaxW + 4) / float(divisor);
        fItemH = float(fMaxH) / float(sh);
        fBorderH = float(fBorder) / float(sh);

        fX = fMenu.fOriginX;
        fY = fMenu.fOriginY;
        const float total = float(fMenu.fMenuItems.size()) * fItemH;
        switch (fMenu.fAlignment) {
        case kAlignUpLeft:
            fX -= fWidth;
            fY -= total;
            break;
        case kAlignUpRight:
            fY -= total;
            break;
        case kAlignDownLeft:
            fX -= fWidth;
            break;
        default:
            break;
        }
        if (fY + total > 1.f)
            fY = 1.f - total;
        fBottom = std::max(fY, 0.f) + fItemH;
    }

    // The first entry grows upwards by the frame's height, the last
    // downwards, so that the frame rows lie outside the items' slots.
    void IBuildItem(size_t i, size_t n) {
        const bool first = i == 0, last = i + 1 == n;
        const float shift = last ? fBorderH : 0.f;
        const float extra = first || last ? fBorderH : 0.f;
        const ItemLook look = IMakeLook();
        std::vector<uint32_t> spanSets;
        const voKey drawableKey = IMakeQuad(look.material, shift, extra, spanSets);
        const voKey soKey = IMakeSceneObject(drawableKey, spanSets);
        IMakeControl(i,
                     first  ? vfGUIMenuItem::kTop
                     : last ? vfGUIMenuItem::kBottom
                            : vfGUIMenuItem::kMiddle,
                     look, soKey);
        fMenu.fMenuItems[i].fYOffsetToNext = shift + fItemH;
        fBottom += shift + fItemH;
    }

    // A text map on the base layer of a new material. The text map is
    // sized when the item first hears a render message.
    ItemLook IMakeLook() {
        ItemLook look;
        auto* map = new voDynamicTextMap; // its one reference goes to its key
        look.mapKey = fKeys->CreateKey(map);
        look.material = new crGMaterial;
        fKeys->CreateKey(look.material);
        look.layer = voLayer::ConvertNoRef(look.material->MakeBaseLayer());
        if (look.layer) {
            look.layer->SetPreshadeColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
            look.layer->SetRuntimeColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
            look.layer->SetAmbientColor(crColorRGBA(1.f, 1.f, 1.f, 1.f));
            look.layer->SetClampFlags(crGMatState::kClampTexture);
            fMgr->SendRef(look.mapKey,
                          new voLayRefMsg(look.layer->GetKey(), voRefMsg::kOnCreate, 0,
                                          voLayRefMsg::kTexture),
                          voRefFlags::kActiveRef);
        }
        return look;
    }

    // The item's quad in the menu's scene node; its key, or null.
    voKey IMakeQuad(crGMaterial* material, float shift, float extra,
                    std::vector<uint32_t>& spanSets) {
        const float qx = (fX - 0.5f) * kQuadSpan;
        const float qy = -(fBottom + shift - 0.5f) * kQuadSpan;
        const float qw = kQuadSpan * fWidth;
        const float qh = kQuadSpan * (fItemH + extra);
        const crPoint3 positions[4] = {{qx, qy, kQuadDepth},
                                       {qx + qw, qy, kQuadDepth},
                                       {qx + qw, qy + qh, kQuadDepth},
                                       {qx, qy + qh, kQuadDepth}};
        const crVector3 normals[4] = {
            {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}};
        const crPoint3 uvws[4] = {
            {0.f, 1.f, 0.f}, {1.f, 1.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        voDrawableSpans* drawable = voDrawableGenerator::GenerateDrawable(
            4, positions, normals, uvws, 1, nullptr, true, nullptr, 6, indices, material,
            crMatrix44(), false, &spanSets);
        const voKey drawableKey = drawable ? drawable->GetKey() : voKey();
        if (drawableKey && fNodeKey)
            fMgr->SendRef(
                drawableKey,
                new voNodeRefMsg(fNodeKey, voRefMsg::kOnCreate, 0, voNodeRefMsg::kDrawable),
                voRefFlags::kActiveRef);
        return drawableKey;
    }

    // The scene object that carries the item: its draw interface shows the
    // quad, its coordinate interface places it.
    voKey IMakeSceneObject(const voKey& drawableKey, const std::vector<uint32_t>& spanSets) {
        auto* draw = new voDrawInterface;
        const voKey drawKey = vfGUICtrlGenerator::IAddKey(draw, "GUIDrawIFace");
        auto* so = new voSceneObject;
        const voKey soKey = vfGUICtrlGenerator::IAddKey(so, "GUISceneObject");
        auto* coord = new voCoordinateInterface;
        const voKey coordKey = vfGUICtrlGenerator::IAddKey(coord, "GUICoordIFace");
        fMgr->SendRef(coordKey,
                      new voObjRefMsg(soKey, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                      voRefFlags::kActiveRef);
        fMgr->SendRef(drawKey,
                      new voObjRefMsg(soKey, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                      voRefFlags::kActiveRef);
        if (drawableKey) {
            // The span set the generator made is the one the interface
            // draws and measures.
            draw->ICheckDrawableIndex(0);
            if (!spanSets.empty())
                draw->ISetDrawableIndex(0, spanSets[0]);
            fMgr->SendRef(drawableKey,
                          new voIntRefMsg(drawKey, voRefMsg::kOnCreate, 0, voIntRefMsg::kDrawable),
                          voRefFlags::kActiveRef);
        }
        so->SetSceneNode(fNodeKey);
        return soKey;
    }

    // The menu item control of entry i on its scene object, with the
    // menu's look and a handler that reports the entry to the menu.
    void IMakeControl(size_t i, vfGUIMenuItem::HowToSkin how, const ItemLook& look,
                      const voKey& soKey) {
        auto* item = new vfGUIMenuItem;
        const voKey itemKey = vfGUICtrlGenerator::IAddKey(item, "GUIButton");
        fMgr->SendRef(itemKey,
                      new voObjRefMsg(soKey, voRefMsg::kOnCreate, -1, voObjRefMsg::kModifier),
                      voRefFlags::kActiveRef);
        // The item takes its slot, this dialog and its bounds when its
        // reference arrives, after the messages above have given its object
        // its geometry.
        const size_t slot = fMenu.IAppendControlSlot(itemKey);
        fMgr->AddViaNotify(itemKey,
                           new voGenRefMsg(fMenu.GetKey(), voRefMsg::kOnCreate,
                                           static_cast<int32_t>(slot), kControlRef),
                           voRefFlags::kActiveRef);

        const vfMenuItem& entry = fMenu.fMenuItems[i];
        item->SetColorScheme(fScheme);
        item->SetName(entry.fName);
        item->IUpdate();
        item->SetHandler(new vfGUIMenuItemProc(&fMenu, static_cast<uint32_t>(i)));
        item->SetTagID(static_cast<uint32_t>(i));
        if (look.layer)
            fMgr->AddViaNotify(look.layer->GetKey(),
                               new voGenRefMsg(itemKey, voRefMsg::kOnCreate, -1,
                                               vfGUIControlMod::kRefDynTextLayer),
                               voRefFlags::kActiveRef);
        fMgr->AddViaNotify(
            look.mapKey,
            new voGenRefMsg(itemKey, voRefMsg::kOnCreate, -1, vfGUIControlMod::kRefDynTextMap),
            voRefFlags::kActiveRef);

        item->SetFlag(vfGUIMenuItem::kReportHovers);
        item->SetSkin(fMenu.fSkin, how);
        if (entry.fSubMenu)
            item->SetFlag(vfGUIMenuItem::kDrawSubMenuArrow);
    }

    vfGUIPopUpMenu& fMenu;
    crResMgr* const fMgr;
    vfPopUpKeyGenerator* const fKeys;
    crRef<vfGUIColorScheme> fScheme; // shared by every item
    const uint32_t fBorder;          // the skin's frame, pixels
    const voKey fNodeKey;            // the menu's scene node
    uint32_t fMaxW = 0, fMaxH = 0;   // the largest item, pixels
    // The menu's place and sizes, in fractions of the screen.
    float fX = 0.f, fY = 0.f;
    float fWidth = 0.f, fItemH = 0.f, fBorderH = 0.f;
    float fBottom = 0.f; // the bottom of the next item's slot
};

bool vfGUIPopUpMenu::IBuildMenu() {
    if (fWaitingForSkin && !fSkin)
        return false;
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr || !GetKey())
        return false;
    IMenuBuilder(*this, mgr).Run();
    fNeedsRebuilding = false;
    return true;
}

void vfGUIPopUpMenu::ITearDownMenu() {
    for (size_t i = 0; i < GetNumControls(); ++i) {
        vfGUIControlMod* ctrl = GetControl(i);
        if (!ctrl)
            continue;
        // Held by key: letting the scene object go may take the item's
        // other holders with it.
        const voKey ctrlKey = ctrl->GetKey();
        if (auto* proc = dynamic_cast<vfGUIMenuItemProc*>(ctrl->GetHandler());
            proc && proc->GetParent() == this)
            proc->ClearParent();
        if (voSceneObject* so = ctrl->GetTarget()) {
            // The node also lets the item's quad go, or it would still be
            // drawn under the next build's.
            const voKey nodeKey = so->GetSceneNode();
            if (const voDrawInterface* draw = so->GetDrawInterface(); draw && nodeKey) {
                for (size_t d = 0; d < draw->GetNumDrawables(); ++d) {
                    if (voDrawable* drawable = draw->GetDrawable(d); drawable && drawable->GetKey())
                        nodeKey->Release(drawable->GetKey());
                }
            }
            so->SetSceneNode(voKey());
        }
        IClearControlSlot(i);
        if (GetKey() && ctrlKey)
            GetKey()->Release(ctrlKey);
    }
    fNeedsRebuilding = true;
}
