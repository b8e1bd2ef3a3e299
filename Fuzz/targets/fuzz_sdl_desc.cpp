// A state-description (".sdl") text as the updater stores it: put in the
// in-memory file table and parsed by the manager's start-up, as the client
// parses the files it downloads.
#include "FuzzSupport.h"

#include "voFile/voStreamSource.h"
#include "voSDL/voSDLMgr.h"

void fuzz::InitTarget() {
    voSDLMgr::GetInstance()->SetSDLDir("FuzzSDL");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    voStreamSource* source = voStreamSource::GetInstance();
    source->InsertFile(voFileName("FuzzSDL/fuzz.sdl"), fuzz::StreamOf(data, size));
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    mgr->Init();
    mgr->DeInit();
    source->Cleanup();
    return 0;
}
