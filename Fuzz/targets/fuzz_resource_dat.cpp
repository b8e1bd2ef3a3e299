// The client's packed image file "resource.dat" (cursors, the loading
// animation), with its PNG and JPEG entries decoded.
#include "FuzzSupport.h"

#include "voClientResMgr/voClientResMgr.h"
#include "voGImage/voMipmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratchFile("resource.dat", data, size);
    voClientResMgr mgr;
    (void)mgr.ILoadResources(path.c_str());
    for (const ST::string& name : mgr.getResourceNames())
        (void)mgr.getResource(name);
    return 0;
}
