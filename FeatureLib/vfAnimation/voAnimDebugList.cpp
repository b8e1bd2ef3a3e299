/*
 * Prints a text snapshot of animation state by walking two key lists, materials first and then
 * scene objects. Each key is resolved to its object again in every report, so an entry can go from
 * loaded to not loaded and back without being listed anew. For a material the report follows the
 * underlay chain of each layer; for a scene object it searches the modifiers for animation masters
 * and prints their clips. All text goes through one small line writer that holds the current row,
 * so the order of calls is the order on screen.
 */
#include "vfAnimation/voAnimDebugList.h"

#include "CoreLib/stFormat.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voAGMasterMod.h"
#include "voDebugText.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerAnimation.h"

#include <algorithm>

namespace {

constexpr uint16_t kLeft = 10;
constexpr uint16_t kTop = 50;
constexpr uint16_t kIndent = 20;
// A line height for writers without a font.
constexpr uint16_t kDefaultLineHeight = 12;

// Writes lines down the screen.
class ReportWriter {
public:
    // A writer that reports a font height of zero gets 12 instead, since otherwise the lines would
    // be drawn on top of each other.
    explicit ReportWriter(voDebugText* writer)
        : fWriter(writer),
          fLineHeight(writer->GetFontHeight() ? writer->GetFontHeight() : kDefaultLineHeight) {}

    // Draws at x 10, or 30 when indented, then moves down one line: with a height of 12 the rows
    // are at y 50, 62, 74. fY never goes back, so a ReportWriter serves one report.
    void Line(const ST::string& text, bool indented = false) {
        fWriter->DrawString(indented ? kLeft + kIndent : kLeft, fY, text, voDebugText::kColorWhite,
                            voDebugText::kStylePlain);
        fY = static_cast<uint16_t>(fY + fLineHeight);
    }

private:
    voDebugText* fWriter;
    uint16_t fLineHeight;
    uint16_t fY = kTop;
};

// std::remove only moves the kept keys forward; erase then cuts off the tail. A key that is not
// listed leaves the vector unchanged.
void RemoveKey(std::vector<voKey>& keys, const voKey& key) {
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
}

} // namespace

void voAnimDebugList::AddObject(const voKey& key, bool isMaterial) {
    // Null keys must stay out of the lists, because the report dereferences each key without
    // testing it.
    if (!key)
        return;
    std::vector<voKey>& keys = isMaterial ? fMaterialKeys : fSOKeys;
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
}

void voAnimDebugList::RemoveObject(const voKey& key) {
    // The caller does not say how the key was listed, so both lists are searched.
    RemoveKey(fMaterialKeys, key);
    RemoveKey(fSOKeys, key);
}

void voAnimDebugList::ShowReport() {
    ShowReport(voDebugText::Instance());
}

void voAnimDebugList::ShowReport(voDebugText* writer) {
    if (!fEnabled || !writer)
        return;
    ReportWriter out(writer);

    out.Line("Material Animations:");
    for (const voKey& key : fMaterialKeys) {
        // A loaded object that is not a material also ends up null here and is reported as not
        // loaded.
        auto* mat = crGMaterial::ConvertNoRef(key->ObjectIsLoaded());
        if (!mat) {
            out.Line(ST::format("{} (not loaded)", key->GetName()), true);
            continue;
        }
        out.Line(ST::format("{}", mat->GetKeyName()), true);
        for (size_t i = 0; i < mat->GetNumLayers(); ++i) {
            for (voLayerInterface* layer = mat->GetLayer(i); layer; layer = layer->GetUnderLay()) {
                if (auto* anim = voLayerAnimation::ConvertNoRef(layer))
                    out.Line(ST::format("  {}: {.3f}", anim->GetKeyName(),
                                        anim->GetTimeConvert().CurrentAnimTime()),
                             true);
            }
        }
    }

    out.Line("Object Animations:");
    for (const voKey& key : fSOKeys) {
        auto* so = voSceneObject::ConvertNoRef(key->ObjectIsLoaded());
        if (!so) {
            out.Line(ST::format("{} (not loaded)", key->GetName()), true);
            continue;
        }
        out.Line(ST::format("{}", so->GetKeyName()), true);
        for (size_t m = 0; m < so->GetNumModifiers(); ++m) {
            auto* master = voAGMasterMod::ConvertNoRef(so->GetModifier(m));
            if (!master)
                continue;
            for (size_t i = 0; i < master->GetNumAnimations(); ++i) {
                voAGAnimInstance* instance = master->GetAnimInstance(i);
                // The time converter is optional; without one the line shows the blend alone.
                const voAnimTimeConvert* atc = instance->GetTimeConvert();
                if (atc)
                    out.Line(ST::format("  {}: blend {.2f} time {.3f}", instance->GetName(),
                                        instance->GetBlend(), atc->CurrentAnimTime()),
                             true);
                else
                    out.Line(
                        ST::format("  {}: blend {.2f}", instance->GetName(), instance->GetBlend()),
                        true);
            }
        }
    }
}
