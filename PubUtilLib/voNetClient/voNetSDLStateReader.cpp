/*
 * Turns the stream part of a state message into one state record, or refuses it with a logged
 * reason. The constructor reads the stream header and looks up the description it names;
 * ReadRecord goes on in the same stream object, so the body is read from where the header ended. A
 * failure in the constructor is silent and is logged once ReadRecord is called.
 */
#include "voNetClient/voNetSDLStateReader.h"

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

// The bytes of the message's stream part it holds.
uint32_t StreamLength(const voNetMsgStreamHelper* part) {
    // The smaller of the two lengths bounds the read: a part that declares 500 bytes but holds 200
    // is read as 200.
    return std::min(part->GetStreamLen(), part->GetStreamBufLen());
}

} // namespace

// The bytes are read where the message keeps them: nothing changes them
// while the message is being handled.
voNetSDLStateReader::voNetSDLStateReader(const voNetMsgSDLState& msg) : fMsg(msg) {
    const voNetMsgStreamHelper* part = msg.StreamInfo();
    const uint32_t len = StreamLength(part);
    if (!part->GetStreamBuf() || len == 0 || part->IsCompressed())
        return;
    fStream.emplace(static_cast<int>(len), part->GetStreamBuf());
    fHeaderRead = voStateDataRecord::ReadStreamHeader(&*fStream, &fName, &fVersion);
    if (!fHeaderRead) {
        // The failed read may already have filled the name, and GetName has to stay empty without
        // a valid header.
        fName = ST::string();
        return;
    }
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    fDesc = sdl ? sdl->FindDescriptor(fName, fVersion) : nullptr;
}

std::unique_ptr<voStateDataRecord> voNetSDLStateReader::ReadRecord(uint32_t readOptions) {
    if (fBodyRead)
        return nullptr;
    // Set before the checks, so a refused read uses up the reader too; a later call gives null
    // without another log line.
    fBodyRead = true;
    const voNetMsgStreamHelper* part = fMsg.StreamInfo();
    // The tests go from cause to consequence. A compressed part also leaves fStream empty, so
    // testing the header first would log the wrong reason.
    if (part->IsCompressed() || part->GetCompressionType() == voNetMessage::kCompressionFailed)
        return Refuse("the state stream is still compressed");
    if (!part->GetStreamBuf() || StreamLength(part) == 0)
        return Refuse("the message carries no state stream");
    if (!fStream || !fHeaderRead)
        return Refuse("the state stream has no valid header");
    if (!fDesc)
        return Refuse(ST::format("state description {} version {} is unknown", fName, fVersion));

    auto rec = std::make_unique<voStateDataRecord>(fDesc);
    crReadOnlyStream& stream = *fStream;
    if (!rec->Read(&stream, 0.f, readOptions))
        return Refuse(ST::format("the {} state record does not read", fName));
    if (!stream.AtEnd())
        return Refuse(ST::format("bytes follow the {} state record", fName));
    return rec;
}

std::unique_ptr<voStateDataRecord> voNetSDLStateReader::Read(const voNetMsgSDLState& msg,
                                                             uint32_t readOptions) {
    return voNetSDLStateReader(msg).ReadRecord(readOptions);
}
