// An outfit file from the user's data folder: the group byte, the entry
// count and each entry's state record ("clothingItem", "appearanceOptions"
// and the other clothing descriptions), decoded as the closet decodes them.
#include "FuzzSupport.h"

#include "crResMgr.h"

#include "CoreLib/crStream.h"
#include "support/ClothingStateDescs.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voFile/voStreamSource.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"

#include <cstring>

void fuzz::InitTarget() {
    fuzz::InitProcess();
    if (!crgResMgr::ResMgr())
        fuzz::StartResManager();
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    mgr->SetSDLDir("FuzzOutfitSDL");
    const char* text = test::kClothingStateDescText;
    voStreamSource::GetInstance()->InsertFile(
        voFileName::Join("FuzzOutfitSDL", "clothing.sdl"),
        fuzz::StreamOf(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
    mgr->Init();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = fuzz::StreamOf(data, size);
    uint8_t group = 0;
    std::vector<std::vector<uint8_t>> entries;
    (void)voClothingOutfit::ReadFileEntries(stream.get(), &group, entries);
    for (const std::vector<uint8_t>& entry : entries) {
        if (auto rec = voClothingOutfit::DecodeRecord(entry)) {
            voClosetItem closet;
            voClothingSDLModifier::HandleSingleSDR(rec.get(), nullptr, &closet);
        }
    }
    return 0;
}
