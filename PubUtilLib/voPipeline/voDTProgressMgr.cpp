#include "voPipeline/voDTProgressMgr.h"

#include "vnTimer/crTimer.h"
#include "voDebugText.h"
#include "voPipeline.h"
#include "voPlate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kTitleColor = 0xCCB0B0B0;
constexpr uint32_t kBarColor = 0xFF302B3A;
constexpr uint32_t kStatusColor = 0xFF635E6D;

// Pictures change at most this often.
constexpr float kImageIntervalMillis = 30.0f;

// Font height assumed for the layout before the renderer has made its font.
constexpr int kDefaultFontHeight = 15;

// Screen positions are worked out in signed pixels; rows that run past the
// top of a small window wrap like the debug text's own 16-bit positions, but
// never through a float-to-unsigned conversion.
uint16_t Px(int value) {
    return static_cast<uint16_t>(value);
}

// Sizes a picture plate and puts it in the middle of the screen.
void PlaceImage(voPlate* plate) {
    plate->SetVisible(true);
    plate->SetOpacity(1.0f);
    plate->SetSize(0.6f, 0.6f, true);
    plate->SetPosition(0.0f, 0.0f);
}

} // namespace

voDTProgressMgr::~voDTProgressMgr() {
    // The plates point back at our handles; they must not outlive them.
    IDestroyPlates();
}

void voDTProgressMgr::Activate() {
    voPlateManager* plates = voPlateManager::Instance();
    if (!plates)
        return;

    if (!fStaticTextPlate && fCurrentStaticText != kNone) {
        if (const char* name = GetStaticTextID(fCurrentStaticText)) {
            plates->CreatePlate(&fStaticTextPlate);
            if (fStaticTextPlate) {
                fStaticTextPlate->CreateFromResource(ST::string(name));
                fStaticTextPlate->SetVisible(true);
                fStaticTextPlate->SetOpacity(1.0f);
                fStaticTextPlate->SetMaterialOpacity(1.0f);
                fStaticTextPlate->SetSize(0.384f, 0.082f, true);
                fStaticTextPlate->SetPosition(0.0f, 0.5f);
                fShowingStaticText = fCurrentStaticText;
            }
        }
    }

    // Without any loading picture there is nothing to animate, and so no
    // plate for it.
    if (!fActivePlate && !fImageRotation.empty()) {
        const uint32_t image = fCurrentImage < fImageRotation.size() ? fCurrentImage : 0;
        plates->CreatePlate(&fActivePlate);
        if (fActivePlate) {
            fActivePlate->CreateFromResource(fImageRotation[image]);
            fActivePlate->SetVisible(true);
            fActivePlate->SetOpacity(1.0f);
            fActivePlate->SetMaterialOpacity(1.0f);
            fActivePlate->SetSize(0.6f, 0.6f, true);
            fActivePlate->SetPosition(0.0f, 0.0f);
        }
    }
}

void voDTProgressMgr::Deactivate() {
    IDestroyPlates();
}

void voDTProgressMgr::IDestroyPlates() {
    // A plate manager that went first has already deleted the plates and
    // nulled both handles.
    if (voPlateManager* plates = voPlateManager::Instance()) {
        plates->DestroyPlate(&fStaticTextPlate);
        plates->DestroyPlate(&fActivePlate);
    }
    fShowingStaticText = kNone;
}

void voDTProgressMgr::Draw(voPipeline* pipe) {
    IDraw(pipe, crTimer::GetMilliSeconds<float>());
}

void voDTProgressMgr::IDraw(voPipeline* pipe, float nowMillis) {
    if (!fOperations || !pipe)
        return;

    voDebugText* text = voDebugText::Instance();
    if (text)
        text->SetDrawOnTopMode(true);

    if (nowMillis - fLastDraw > kImageIntervalMillis && !fImageRotation.empty()) {
        fCurrentImage = fCurrentImage + 1 < fImageRotation.size() ? fCurrentImage + 1 : 0;
        fLastDraw = nowMillis;
        if (fActivePlate) {
            fActivePlate->ReloadFromResource(fImageRotation[fCurrentImage]);
            PlaceImage(fActivePlate);
        }
    }

    if (text) {
        const float s = pipe->GetBackingScale();
        const int width = static_cast<int>(pipe->Width());
        const int height = static_cast<int>(pipe->Height());
        const int f = text->GetFontSize();
        int fontHeight = 0;
        if (text->HasManager())
            fontHeight = text->HasFont() ? text->GetFontHeight() : kDefaultFontHeight;

        const int w = width - 64;
        const int x0 = (width - w) / 2;
        const int m = static_cast<int>(16.0f * s);
        const float p = 4.0f * s;
        const int s2 = static_cast<int>(2.0f * s);
        const int inner = static_cast<int>(static_cast<float>(w) - p); // bar length when full
        const int barHeight = static_cast<int>(static_cast<float>(m) - p);
        const int rowStep =
            static_cast<int>(static_cast<float>(f) + 8.0f * s + static_cast<float>(m) + p);
        int y = height - (f + 2 * m + 44);

        for (voOperationProgress* op = fOperations; op; op = op->GetNext()) {
            // A copy: the updater's worker may rename the operation meanwhile.
            if (const ST::string title = op->GetTitle(); !title.empty()) {
                const int up = static_cast<int>(1.5f * static_cast<float>(fontHeight) + p);
                text->DrawString(Px(x0), Px(y - up), title, kTitleColor, voDebugText::kStylePlain);
            }

            const float max = op->GetMax();
            if (max > 0.0f) {
                text->Draw3DBorder(Px(x0), Px(y), Px(x0 + w - 1), Px(y + m - 1), kBarColor,
                                   kBarColor);

                // A value below 0 (SetHowMuch takes any) draws an empty bar
                // instead of a negative width.
                const float value = std::max(0.0f, op->GetProgress());
                int fill = inner;
                if (value <= max)
                    fill = static_cast<int>(static_cast<float>(inner) * value / max);
                const int left = x0 + s2;
                const int top = y + s2;
                if (fill != 0)
                    text->DrawRect(Px(left), Px(top), Px(left + fill), Px(top + barHeight),
                                   kBarColor);

                const int textY = top + barHeight + s2;
                text->DrawString(Px(left), Px(textY), op->GetStatusText(), kStatusColor,
                                 voDebugText::kStylePlain);
                const int infoRight = left + inner + 2;
                const int infoWidth = static_cast<int>(text->CalcStringWidth(op->GetInfoText()));
                text->DrawString(Px(infoRight - infoWidth), Px(textY), op->GetInfoText(),
                                 kStatusColor, voDebugText::kStylePlain);
            } else {
                text->DrawString(Px(x0), Px(y), op->GetStatusText(), kStatusColor,
                                 voDebugText::kStylePlain);
                const int infoWidth = static_cast<int>(text->CalcStringWidth(op->GetInfoText()));
                text->DrawString(Px(x0 + w + 2 - infoWidth), Px(y), op->GetInfoText(), kStatusColor,
                                 voDebugText::kStylePlain);
            }

            y -= rowStep;
        }

        text->SetDrawOnTopMode(false);
    }
}
