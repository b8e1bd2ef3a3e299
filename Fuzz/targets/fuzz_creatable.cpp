// Any creatable record: the first two bytes name the class (as in every
// stream that carries creatables), the rest is the record. Every message,
// volume, tree, image, font, controller and state class that the engine
// registers is reachable. A record that reads is written back, which runs
// the writers over whatever values the reader accepted.
#include "FuzzSupport.h"

#include "voCreatable.h"
#include "voResMgr/voResManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    voResManager* mgr = fuzz::StartResManager();
    auto stream = fuzz::StreamOf(data, size);
    if (voCreatable* cre = mgr->ReadCreatable(stream.get())) {
        crRAMStream out;
        mgr->WriteCreatable(&out, cre);
        cre->UnRef();
    }
    fuzz::StopResManager();
    fuzz::CheckNoKeyLeftAdopted();
    return 0;
}
