// Animation clip records from a page: a plain clip, a time-converted clip,
// an emote or a level-global clip, chosen by the first byte. Reading enters
// the clip in the clip registry and destroying it takes it out again; a
// record that reads is written back.
#include "FuzzSupport.h"

#include "voAnimation/voAGAnim.h"
#include "voResMgr/voResManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    voResManager* mgr = fuzz::StartResManager();
    voAGAnim* clip = nullptr;
    switch (data[0] % 4) {
    case 0:
        clip = new voAGAnim;
        break;
    case 1:
        clip = new voATCAnim;
        break;
    case 2:
        clip = new voEmoteAnim;
        break;
    default:
        clip = new voAgeGlobalAnim;
        break;
    }
    auto stream = fuzz::StreamOf(data + 1, size - 1);
    clip->Read(stream.get(), mgr);
    crRAMStream out;
    clip->Write(&out, mgr);
    clip->UnRef();
    fuzz::StopResManager();
    return 0;
}
