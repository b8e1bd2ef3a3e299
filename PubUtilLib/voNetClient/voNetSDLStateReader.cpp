#include "voNetClient/voNetSDLStateReader.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

std::unique_ptr<voStateDataRecord> Refuse(const ST::string& reason) {
    voStatusLog::RefuseRecord("voNetMsgSDLState", reason);
    return nullptr;
}

} // namespace

std::unique_ptr<voStateDataRecord> voNetSDLStateReader::Read(const voNetMsgSDLState& msg,
                                                             uint32_t readOptions) {
    const voNetMsgStreamHelper* part = msg.StreamInfo();
    if (part->IsCompressed() || part->GetCompressionType() == voNetMessage::kCompressionFailed)
        return Refuse("the state stream is still compressed");
    const uint8_t* bytes = part->GetStreamBuf();
    const uint32_t len = std::min(part->GetStreamLen(), part->GetStreamBufLen());
    if (!bytes || len == 0)
        return Refuse("the message carries no state stream");

    crRAMStream stream;
    stream.Write(len, bytes);
    stream.Rewind();

    ST::string name;
    int version = 0;
    if (!voStateDataRecord::ReadStreamHeader(&stream, &name, &version))
        return Refuse("the state stream has no valid header");
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    const voStateDescriptor* desc = sdl ? sdl->FindDescriptor(name, version) : nullptr;
    if (!desc)
        return Refuse(ST::format("state description {} version {} is unknown", name, version));

    auto rec = std::make_unique<voStateDataRecord>(desc);
    if (!rec->Read(&stream, 0.f, readOptions))
        return Refuse(ST::format("the {} state record does not read", name));
    if (!stream.AtEnd())
        return Refuse(ST::format("bytes follow the {} state record", name));
    return rec;
}
