// A cluster group record (as a page stores it, past the class index), then
// the unpacking of whatever the reader accepted into a drawable, which
// copies the template once per instance: the record's counts and their
// products decide how much that makes. A record that reads is written back.
#include "FuzzSupport.h"

#include "voDrawable/voClusterGroup.h"
#include "voDrawable/voDrawableSpans.h"
#include "voResMgr/voResManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    voResManager* mgr = fuzz::StartResManager();
    {
        auto stream = fuzz::StreamOf(data, size);
        crRef<voClusterGroup> group(new voClusterGroup, crStealRef);
        group->Read(stream.get(), mgr);
        crRAMStream out;
        group->Write(&out, mgr);
        crRef<voDrawableSpans> drawable(new voDrawableSpans, crStealRef);
        drawable->UnPackCluster(group.Get());
    }
    fuzz::StopResManager();
    return 0;
}
