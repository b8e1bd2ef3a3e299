// A state net message from the game server: the first byte picks the class
// (odd: the broadcast form), the rest is the message as the connection
// carries it. A message that peeks has its state record read the way the
// receiving client reads it, against the fixed descriptions of
// fuzz::kStateDescText; a record that reads is written back.
#include "FuzzSupport.h"

#include "voNetClient/voNetSDLStateReader.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voSDL/voSDL.h"
#include "voSDL/voStateDataRecord.h"

void fuzz::InitTarget() {
    fuzz::LoadStateDescriptions();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool bcast = data[0] & 1;
    auto stream = fuzz::StreamOf(data + 1, size - 1);
    crRef<voNetMsgSDLState> msg(bcast ? new voNetMsgSDLStateBCast : new voNetMsgSDLState,
                                crStealRef);
    if (msg->PeekBuffer(stream.get(), 0) == 0)
        return 0;
    for (uint32_t options : {0u, uint32_t{voSDL::kKeepDirty}}) {
        if (auto rec = voNetSDLStateReader::Read(*msg.Get(), options)) {
            crRAMStream out;
            rec->WriteStreamHeader(&out);
            (void)rec->Write(&out, 0.f, voSDL::kDirtyOnly | voSDL::kTimeStampOnRead);
        }
    }
    return 0;
}
