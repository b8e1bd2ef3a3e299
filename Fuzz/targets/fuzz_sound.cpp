// A device sound record (the synched-object part, then the sound's own fields,
// fades, keys and effect settings), read into a sound without a device; a
// record that reads is activated, ranked and written back.
#include "FuzzSound.h"
#include "FuzzSupport.h"

#include "voResMgr/voResManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    voResManager* mgr = fuzz::StartResManager();
    {
        auto stream = fuzz::StreamOf(data, size);
        crRef<fuzz::DevicelessSound> sound(new fuzz::DevicelessSound, crStealRef);
        sound->Read(stream.get(), mgr);
        sound->Activate(false);
        float d2 = 0.f;
        if (sound->IsWithinRange(crPoint3(1.f, 2.f, 3.f), &d2)) {
            sound->CalcSoftVolume(true, d2);
            (void)sound->GetVolumeRank();
            sound->UpdateSoftVolume(true, false);
        }
        crRAMStream out;
        sound->Write(&out, mgr);
        sound->DeActivate();
    }
    fuzz::StopResManager();
    return 0;
}
