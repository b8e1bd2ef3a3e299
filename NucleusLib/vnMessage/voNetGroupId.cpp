/*
 * Streams a group's page location and flag byte, checking the length before anything is read.
 */
#include "vnMessage/voNetGroupId.h"

#include "CoreLib/crStream.h"
#include "vnMessage/voMessage.h"
#include "voStatusLog/voStatusLog.h"

namespace {
constexpr uint32_t kRecordSize = 4 + 2 + 1;
} // namespace

bool voNetGroupId::Read(crStream* stream) {
    // Checked up front so that a short record cannot replace the location and leave the old flags
    // beside it.
    if (stream->GetSizeLeft() < kRecordSize) {
        voStatusLog::RefuseRecord("voNetGroupId", ST::format("{} bytes left of a {}-byte net group",
                                                             stream->GetSizeLeft(), kRecordSize));
        return false;
    }
    fId.Read(stream);
    fFlags = stream->ReadByte();
    return true;
}

void voNetGroupId::Write(crStream* stream) const {
    fId.Write(stream);
    stream->WriteByte(fFlags);
}
