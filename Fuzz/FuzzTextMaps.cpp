// The fuzz targets' text maps: one font in the font cache and text maps
// handed to GUI controls, so that text from an input is laid out, measured
// and drawn as it is on screen.
#include "FuzzSupport.h"

#include "CoreLib/crStream.h"
#include "support/FontFiles.h"
#include "vfGameGUIMgr/vfGUIColorScheme.h"
#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voFont.h"
#include "voGImage/voFontCache.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

const char* const kTextFace = "Arial";

void InstallTextFont() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Made before any resource manager, the cache takes no key; it and its
    // font live for the process.
    if (!voFontCache::GetInstance())
        new voFontCache;
    test::FNTResource fnt = test::StandardFNT(0x0300);
    fnt.face = kTextFace;
    const std::string bytes = fnt.Bytes();
    crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
    auto* font = new voFont;
    if (!font->LoadFromFNTStream(&stream)) {
        std::fprintf(stderr, "the fuzz targets' font did not load\n");
        std::abort();
    }
    crRef<voGenRefMsg> ref(new voGenRefMsg(voKey(), voRefMsg::kOnCreate, 0, -1), crStealRef);
    ref->SetRef(font);
    voFontCache::GetInstance()->MsgReceive(ref.Get());
}

crRef<voDynamicTextMap> GiveTextMap(vfGUIControlMod* ctrl, uint32_t width, uint32_t height) {
    InstallTextFont();
    crRef<voDynamicTextMap> map(new voDynamicTextMap, crStealRef);
    map->Create(width, height, true);
    crRef<vfGUIColorScheme> scheme(new vfGUIColorScheme, crStealRef);
    scheme->fFontFace = kTextFace;
    scheme->fFontSize = 12;
    ctrl->SetDynTextMap(nullptr, map.Get());
    ctrl->SetColorScheme(scheme);
    ctrl->IPostSetUpDynTextMap();
    return map;
}

} // namespace fuzz
