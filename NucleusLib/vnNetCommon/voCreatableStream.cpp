/*
 * Stores a byte stream as a 32-bit length followed by that many bytes, and reads it back through a
 * checked length.
 */
#include "vnNetCommon/voCreatableStream.h"

#include "CoreLib/crCheckedReader.h"
#include "vnMessage/voMessage.h"
#include "voStatusLog/voStatusLog.h"

#include <vector>

void voCreatableStream::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    fStream.Rewind();
    crCheckedReader in(stream);
    uint32_t length = 0;
    if (!in.LE32(&length)) {
        voStatusLog::RefuseRecord(ClassName(), "the record ends before its length");
        return;
    }
    // Must come before the vector is sized, so that a damaged length cannot request a huge
    // allocation or a read past the record.
    if (!in.Fits(length, 1)) {
        voStatusLog::RefuseRecord(
            ClassName(), ST::format("length {} exceeds the {} bytes left", length, in.Left()));
        return;
    }
    std::vector<uint8_t> bytes(length);
    if (length > 0) {
        stream->Read(length, bytes.data());
        fStream.Write(length, bytes.data());
    }
    // Writing moved the position to the end; rewinding lets the next reader start at the first
    // byte.
    fStream.Rewind();
}

void voCreatableStream::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    fStream.Rewind();
    const uint32_t length = fStream.GetEOF();
    stream->WriteLE32(length);
    if (length > 0)
        stream->Write(length, fStream.GetData());
    fStream.Rewind();
}
