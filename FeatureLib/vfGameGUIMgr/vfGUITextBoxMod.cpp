/*
 * Chooses one string from a localization path or a tagged text and draws it into the control's
 * dynamic text map. Read and Write carry both sources, IPostSetUpDynTextMap gives the map its font
 * and colours, and IUpdate redraws everything from the current flags, scheme and text. Setting the
 * path or its use flag does not redraw; SetText does.
 */
#include "vfGameGUIMgr/vfGUITextBoxMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vfLocalizationMgr/vfLocalizationMgr.h"
#include "voGImage/voDynamicTextMap.h"
#include "voResMgr/voLocalization.h"
#include "voStatusLog/voStatusLog.h"

#include <vector>

void vfGUITextBoxMod::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadControlRecord(stream, mgr))
        return;
    crCheckedReader in(stream);
    uint32_t length = 0;
    // The length is checked against the bytes left before it sizes the buffer below.
    if (!in.LE32(&length) || !in.Fits(length, 1)) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("text of {} bytes cut short", length));
        return;
    }
    if (length != 0) {
        std::vector<char> bytes(length);
        in.Bytes(length, bytes.data());
        try {
            fText = ST::string(bytes.data(), bytes.size(), ST::check_validity);
        } catch (const ST::unicode_error&) {
            // Older records stored the text in Latin-1.
            fText = ST::string::from_latin_1(bytes.data(), bytes.size());
        }
    }
    uint8_t usePath = 0;
    if (!in.Byte(&usePath)) {
        voStatusLog::RefuseRecord(ClassName(), "localization flag cut short");
        return;
    }
    fUseLocalizationPath = usePath != 0;
    if (fUseLocalizationPath) {
        // Read into a local first, so a bad path leaves fLocalizationPath as it was; the use flag
        // is switched off in that case.
        ST::string path;
        if (!in.SafeWString(&path, ST::check_validity)) {
            fUseLocalizationPath = false;
            voStatusLog::RefuseRecord(ClassName(), "localization path cut short or not UTF-16");
            return;
        }
        fLocalizationPath = path;
    }
}

void vfGUITextBoxMod::Write(crStream* stream, crResMgr* mgr) {
    vfGUIControlMod::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fText.size()));
    stream->Write(static_cast<uint32_t>(fText.size()), fText.c_str());
    // The flag is written as 1 only with a path behind it, so a control with the flag set but an
    // empty path reads back with the flag off.
    if (fUseLocalizationPath && !fLocalizationPath.empty()) {
        stream->WriteByte(1);
        stream->WriteSafeWString(fLocalizationPath);
    } else {
        stream->WriteByte(0);
    }
}

void vfGUITextBoxMod::IPostSetUpDynTextMap() {
    voDynamicTextMap* map = GetDynTextMap();
    vfGUIColorScheme* scheme = GetColorScheme();
    if (!map || !scheme)
        return;
    const bool xparent = HasFlag(kXparentBgnd);
    map->SetFont(scheme->fFontFace, scheme->fFontSize, scheme->fFontFlags, !xparent);
    // The second argument is true only when the flag is set and the background alpha is exactly 0;
    // an alpha of 0.5 gives false even with the flag.
    map->SetTextColor(scheme->fForeColor, xparent && scheme->fBackColor.a == 0.f);
}

ST::string vfGUITextBoxMod::IChooseText() const {
    // The path wins when it can be looked up; without a localization manager the fixed text is
    // used instead.
    if (fUseLocalizationPath && !fLocalizationPath.empty() && vfLocalizationMgr::InstanceValid())
        return vfLocalizationMgr::Instance()->GetString(fLocalizationPath);
    if (fText.empty())
        return {};
    const std::vector<ST::string> parts = voLocalization::StringToLocal(fText);
    const size_t lang = static_cast<size_t>(voLocalization::GetLanguage());
    // For "$En$Open$Fr$Ouvrir", French gives "Ouvrir"; a language with no part of its own falls
    // through to the English "Open".
    if (lang < parts.size() && !parts[lang].empty())
        return parts[lang];
    return parts.empty() ? ST::string() : parts[voLocalization::kEnglish];
}

void vfGUITextBoxMod::IUpdate() {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map || !map->IsValid())
        return;
    // Centre is tested first, so it wins when both justify flags are set.
    if (HasFlag(kCenterJustify))
        map->SetJustify(voDynamicTextMap::kCenter);
    else if (HasFlag(kRightJustify))
        map->SetJustify(voDynamicTextMap::kRightJustify);
    else
        map->SetJustify(voDynamicTextMap::kLeftJustify);
    vfGUIColorScheme* scheme = GetColorScheme();
    // The whole map is cleared even when there is no text, which is what removes the old one.
    // Without a scheme the background is opaque black.
    map->ClearToColor(scheme ? scheme->fBackColor : crColorRGBA(0.f, 0.f, 0.f, 1.f));
    const ST::string text = IChooseText();
    if (!text.empty()) {
        const uint32_t w = map->GetVisibleWidth(), h = map->GetVisibleHeight();
        // The size leaves 4 pixels on each side: a width of 100 gives 92. The test keeps the
        // unsigned subtraction from wrapping, so a width of 6 gives 0 and not a huge number.
        map->DrawWrappedString(4, 4, text, static_cast<uint16_t>(w > 8 ? w - 8 : 0),
                               static_cast<uint16_t>(h > 8 ? h - 8 : 0));
    }
    map->FlushToHost();
}

void vfGUITextBoxMod::PurgeDynaTextMapImage() {
    if (voDynamicTextMap* map = GetDynTextMap())
        map->PurgeImage();
}
