#include "vfPython/koInputInterface.h"

#include "voInputCore/voTelescopeInputInterface.h"
#include "voMessage/voInputIfaceMgrMsg.h"

void koInputInterface::PushTelescope() {
    if (fTelescopeInterface)
        return;
    fTelescopeInterface = crRef<voInputInterface>(new voTelescopeInputInterface, crStealRef);
    // To the input interface manager by exact type; the message keeps a
    // reference of its own.
    auto* msg = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kAddInterface);
    msg->SetIFace(fTelescopeInterface.Get());
    msg->Send();
}

void koInputInterface::PopTelescope() {
    if (!fTelescopeInterface)
        return;
    auto* msg = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kRemoveInterface);
    msg->SetIFace(fTelescopeInterface.Get());
    msg->Send();
    fTelescopeInterface = nullptr;
}
