#include "vnNetCommon/voCreatableStream.h"

#include "vnMessage/voMessage.h"

#include <vector>

void voCreatableStream::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    fStream.Rewind();
    if (stream->GetSizeLeft() < 4) {
        voMessage::IRefuseRecord(ClassName(), "the record ends before its length");
        return;
    }
    const uint32_t length = stream->ReadLE32();
    if (length > stream->GetSizeLeft()) {
        voMessage::IRefuseRecord(ClassName(), ST::format("length {} exceeds the {} bytes left",
                                                         length, stream->GetSizeLeft()));
        return;
    }
    std::vector<uint8_t> bytes(length);
    if (length > 0) {
        stream->Read(length, bytes.data());
        fStream.Write(length, bytes.data());
    }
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
