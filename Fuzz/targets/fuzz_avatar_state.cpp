// Avatar state records from another client: the first byte picks how the
// record is read (even: as "Avatar" records are, odd: keeping the dirty
// flags, as "AvatarPhysical" records are), the rest is the record in stream
// form as a state message carries it. A record that reads is applied to a
// fresh remote avatar (a bottom brain, one stage animation, a capsule) by
// its glue of that name, and the avatar's state is then written back.
#include "FuzzSupport.h"

#include "support/AvatarStateDescs.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnim.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainDrive.h"
#include "voAvatar/voAvatarSDLModifier.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voFile/voStreamSource.h"
#include "voPhysX/voSimulationMgr.h"
#include "voResMgr/voResManager.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"

#include <cstring>
#include <memory>

void fuzz::InitTarget() {
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    mgr->SetSDLDir("FuzzAvatarSDL");
    const char* text = test::kAvatarStateDescText;
    voStreamSource::GetInstance()->InsertFile(
        voFileName::Join("FuzzAvatarSDL", "avatar.sdl"),
        fuzz::StreamOf(reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
    mgr->Init();
}

namespace {

// The avatar of one input, on a scene object of its own, taken apart again
// before the resource manager stops.
class RemoteAvatar {
public:
    explicit RemoteAvatar(voResManager* res) {
        const voLocation loc(0x161);
        res->CreatePage(loc, "FuzzAvatar", "Avatar");
        fSimulation = voSimulationMgr::Init();
        if (fSimulation)
            voSimulationMgr::GetInstance()->Resume();

        auto* clip = new voATCAnim;
        res->NewKey("MaleSit", clip, loc);
        clip->SetName("MaleSit");
        clip->SetStart(0.f);
        clip->SetEnd(1.f);
        clip->SetAutoStart(false);
        voAGAnim::AddAnim("MaleSit", clip);

        fObject = new voSceneObject;
        res->NewKey("Avatar", fObject, loc);
        auto* coords = new voCoordinateInterface;
        res->NewKey("AvatarCoords", coords, loc);
        fObject->SetCoordinateInterface(coords);
        fArmature = new voArmatureMod;
        res->NewKey("AvatarArmature", fArmature, loc);
        fObject->AddModifier(fArmature);
        fArmature->PushBrain(new voAvBrainDrive); // the stack takes the reference
        fArmature->SetController(voPhysicalControllerCore::Create(fObject->GetKey(), 6.f, 2.f));
    }
    ~RemoteAvatar() {
        fArmature->SetController(nullptr);
        fObject->RemoveModifier(fArmature);
        fObject->SetCoordinateInterface(nullptr);
        voAGAnim::RemoveAnim("MaleSit");
        if (fSimulation)
            voSimulationMgr::Shutdown();
    }

    voArmatureMod* fArmature = nullptr;
    voSceneObject* fObject = nullptr;
    bool fSimulation = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool keepDirty = data[0] & 1;
    auto stream = fuzz::StreamOf(data + 1, size - 1);
    ST::string name;
    int version = 0;
    if (!voStateDataRecord::ReadStreamHeader(stream.get(), &name, &version))
        return 0;
    const voStateDescriptor* desc = voSDLMgr::GetInstance()->FindDescriptor(name, version);
    if (!desc)
        return 0;

    voResManager* res = fuzz::StartResManager();
    auto rec = std::make_unique<voStateDataRecord>(desc);
    if (rec->Read(stream.get(), 0.f, keepDirty ? uint32_t{voSDL::kKeepDirty} : 0u)) {
        RemoteAvatar avatar(res);
        voAvatarSDLModifier* brains = avatar.fArmature->GetAvatarSDLMod();
        voAvatarPhysicalSDLModifier* placement = avatar.fArmature->GetAvatarPhysicalSDLMod();
        voStateDataRecord back(name);
        if (brains && name.compare_i(brains->GetSDLName()) == 0) {
            brains->ISetCurrentStateFrom(rec.get());
            brains->IPutCurrentStateIn(&back);
        } else if (placement && name.compare_i(placement->GetSDLName()) == 0) {
            placement->ISetCurrentStateFrom(rec.get());
            placement->IPutCurrentStateIn(&back);
        }
        crRAMStream out;
        back.WriteStreamHeader(&out);
        (void)back.Write(&out, 0.f, voSDL::kDirtyOnly);
    }
    rec.reset();
    fuzz::StopResManager();
    return 0;
}
