// Net messages as the game server sends them: the first two bytes are the
// propagate buffer's type (the class index), the third picks the form (even:
// the poke form, peeked as the receiving path does, over exactly the bytes
// that follow; odd: the versioned form), the rest is the record. A message
// that reads is written back in both forms and as text, which runs the
// writers over whatever values the readers accepted.
#include "FuzzSupport.h"

#include "vnFactory/voFactory.h"
#include "voCreatable.h"
#include "voNetMessage/voNetMessage.h"
#include "voResMgr/voResManager.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    uint16_t type = 0;
    std::memcpy(&type, data, 2);
    const bool versioned = data[2] & 1;
    data += 3;
    size -= 3;
    if (type >= voFactory::GetNumClasses())
        return 0;

    voResManager* mgr = fuzz::StartResManager();
    voCreatable* cre = voFactory::Create(type);
    if (voNetMessage* msg = voNetMessage::ConvertNoRef(cre)) {
        crReadOnlyStream in(static_cast<int>(size), data);
        bool read = true;
        if (versioned)
            msg->ReadVersion(&in, mgr);
        else
            read = msg->PeekBuffer(&in, 0) != 0;
        if (read) {
            crRAMStream poked;
            msg->PokeBuffer(&poked, 0);
            crRAMStream ver;
            msg->WriteVersion(&ver, mgr);
            (void)msg->AsString();
        }
    }
    if (cre)
        cre->UnRef();
    fuzz::StopResManager();
    return 0;
}
