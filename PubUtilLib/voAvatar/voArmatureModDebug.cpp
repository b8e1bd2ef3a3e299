// The armature's lines in the debug display.
#include "CoreLib/stFormat.h"

#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voDebugText.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voScene/voRelevanceMgr.h"

#include <cmath>

namespace {
constexpr uint32_t kDebugTitleColor = 0xffff8080;

const char* YesNo(bool yes) {
    return yes ? "yes" : "no";
}
} // namespace

// y is the caller's own variable and moves down by lineHeight with each line drawn, so the next
// writer carries on below; from 100 with a height of 12, three lines leave it at 136.
void voArmatureMod::DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) {
    auto line = [&](const ST::string& text, uint32_t color = voDebugText::kColorWhite) {
        debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y), text, color,
                             voDebugText::kStylePlain);
        y += lineHeight;
    };
    line(ST::format("Armature <{}>:", fRootName), kDebugTitleColor);

    // Without a target the line is still printed, with a default-built vector in place of a
    // position.
    voSceneObject* target = GetTarget(0);
    const crVector3 pos = target ? target->GetLocalToWorld().GetTranslate() : crVector3();
    line(ST::format("position(world): {.2f}, {.2f}, {.2f} Opaque: {>3}", pos.fX, pos.fY, pos.fZ,
                    YesNo(fOpaque)));

    // The world stays nil both without a controller and with one that has no subworld, while n.a.
    // shows only when there is no controller to ask.
    ST::string world = "nil", frozen = "n.a.";
    if (fController) {
        if (const voKey sub = fController->GetSubworld())
            world = sub->GetName();
        frozen = YesNo(!fController->IsEnabled());
    }
    line(ST::format("In world: {}  Frozen: {}", world, frozen));
    if (fController) {
        crPoint3 sim;
        fController->GetPositionSim(sim);
        const crVector3& vel = fController->GetLinearVelocity();
        line(ST::format("position(physical): <{.2f}, {.2f}, {.2f}> velocity: <{5.2f}, {5.2f}, "
                        "{5.2f}>",
                        sim.fX, sim.fY, sim.fZ, vel.fX, vel.fY, vel.fZ));
    } else {
        line("position(physical): no controller");
    }
    const voAvatarInputInterface* input = voAvatarInputInterface::GetInstance();
    // Either the interface or the map name may be null; the name becomes empty text before it
    // reaches the formatter.
    const char* map = input ? input->GetInputMapName() : nullptr;
    line(ST::format("Mouse Input Map: {}", map ? map : ""));
    line(ST::format("Turn strength: {.2f} (key: {.2f}, analog: {.2f})", GetTurnStrength(),
                    GetKeyTurnStrength(), GetAnalogTurnStrength()));
    line(GetMoveKeyString());

    // The whole list of brains is shown, not just the current one. The line helper reads x and y
    // afresh at each call, so the clothing starts wherever the brains left the position.
    for (voArmatureBrain* brain : fBrains) {
        if (brain)
            brain->DumpToDebugDisplay(x, y, lineHeight, debugText);
    }

    if (fClothingOutfit) {
        line("ItemsWorn:");
        ST::string items;
        // Names go out four to a line: six items give a line of four and a line of two. The count
        // returns to zero after a full line, so eight items leave no blank third line. Null
        // entries are not counted.
        int onLine = 0;
        for (const voClothingItem* item : fClothingOutfit->GetItemList()) {
            if (!item)
                continue;
            items += "    ";
            items += item->GetName();
            if (++onLine == 4) {
                line(items);
                items = ST::string();
                onLine = 0;
            }
        }
        if (onLine > 0)
            line(items);
    }

    voRelevanceMgr* relevance = voRelevanceMgr::Instance();
    if (relevance && relevance->GetEnabled()) {
        line("Relevance Regions:");
        line(ST::format("          In: {}", relevance->GetRegionNames(fRegionsImIn)));
        line(ST::format("  Care about: {}", relevance->GetRegionNames(fRegionsICareAbout)));
    }
}
