// An age description (".age" text).
#include "FuzzSupport.h"

#include "voAgeDescription/voAgeDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = fuzz::StreamOf(data, size);
    voAgeDescription age;
    if (age.Read(stream.get())) {
        for (const voAgePage& page : age.GetPages())
            (void)age.CalcPageLocation(page.GetName());
    }
    return 0;
}
