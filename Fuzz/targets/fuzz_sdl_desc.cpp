// A state-description (".sdl") text as the updater stores it: put in the
// in-memory file table and parsed by the manager's start-up, as the client
// parses the files it downloads. Then a record is made from each
// description's defaults, written and read back into a second record, as
// the client's state objects do with the descriptions it has.
#include "FuzzSupport.h"

#include "voFile/voStreamSource.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"

void fuzz::InitTarget() {
    voSDLMgr::GetInstance()->SetSDLDir("FuzzSDL");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    voStreamSource* source = voStreamSource::GetInstance();
    source->InsertFile(voFileName("FuzzSDL/fuzz.sdl"), fuzz::StreamOf(data, size));
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    mgr->Init();
    for (const auto& desc : mgr->GetDescriptors()) {
        voStateDataRecord record(desc.get());
        record.SetFromDefaults(false);
        crRAMStream out;
        record.WriteStreamHeader(&out);
        if (record.Write(&out)) {
            out.Rewind();
            ST::string name;
            int version = 0;
            voUoid uoid;
            if (voStateDataRecord::ReadStreamHeader(&out, &name, &version, &uoid)) {
                voStateDataRecord back(desc.get());
                (void)back.Read(&out);
            }
        }
    }
    mgr->DeInit();
    source->Cleanup();
    return 0;
}
