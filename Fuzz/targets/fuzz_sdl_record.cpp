// A binary state record from a peer: the stream header, then the body,
// read against the fixed descriptions of fuzz::kStateDescText (every
// variable type, fixed and variable counts, nested descriptions). A record
// that reads is written back.
#include "FuzzSupport.h"

#include "voFile/voStreamSource.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"

void fuzz::InitTarget() {
    fuzz::LoadStateDescriptions();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = fuzz::StreamOf(data, size);
    ST::string name;
    int version = 0;
    voUoid uoid;
    if (!voStateDataRecord::ReadStreamHeader(stream.get(), &name, &version, &uoid))
        return 0;
    const voStateDescriptor* desc = voSDLMgr::GetInstance()->FindDescriptor(name, version);
    if (!desc)
        return 0;
    voStateDataRecord record(desc);
    if (record.Read(stream.get(), 0.f, 0)) {
        crRAMStream out;
        record.WriteStreamHeader(&out, &uoid);
        (void)record.Write(&out, 0.f, 0);
    }
    return 0;
}
