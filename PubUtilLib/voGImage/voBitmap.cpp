#include "voGImage/voBitmap.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crException.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voStatusLog/voStatusLog.h"

voBitmap::voBitmap() {
    fDirectXInfo.fCompressionType = kRGB8888;
    fDirectXInfo.fBlockSize = 0;
}

voBitmap::~voBitmap() = default;

void voBitmap::MakeDirty() {
    if (crGDeviceRef* ref = GetDeviceRef())
        ref->SetDirty(true);
}

void voBitmap::SetDeviceRef(crGDeviceRef* ref) {
    if (ref != fDeviceRef.Get())
        fDeviceRef = ref;
}

uint32_t voBitmap::Read(crStream* stream) {
    // A header cut short is not read past its end; the body reader that
    // follows then finds too few bytes and refuses the record.
    if (!crCheckedReader(stream).Fits(6 + 1 + 8, 1))
        return 0;
    stream->ReadByte(); // version, not needed to read the fields that follow
    fPixelSize = stream->ReadByte();
    fSpace = stream->ReadByte();
    fFlags = stream->ReadLE16();
    fCompressionType = stream->ReadByte();

    uint32_t count = 6;
    if (IHasBlockInfo(fCompressionType) && !crCheckedReader(stream).Fits(2 + 8, 1))
        return count;
    if (IHasBlockInfo(fCompressionType)) {
        // The block size comes first on disk, unlike in memory.
        fDirectXInfo.fBlockSize = stream->ReadByte();
        fDirectXInfo.fCompressionType = stream->ReadByte();
        count += 2;
    } else {
        fUncompressedInfo.fType = stream->ReadByte();
        count += 1;
    }

    fLowModifiedTime = stream->ReadLE32();
    fHighModifiedTime = stream->ReadLE32();
    return count;
}

uint32_t voBitmap::Write(crStream* stream) {
    stream->WriteByte(kBitmapVersion);
    stream->WriteByte(fPixelSize);
    stream->WriteByte(fSpace);
    stream->WriteLE16(fFlags);
    stream->WriteByte(fCompressionType);

    uint32_t count = 6;
    if (IHasBlockInfo(fCompressionType)) {
        stream->WriteByte(fDirectXInfo.fBlockSize);
        stream->WriteByte(fDirectXInfo.fCompressionType);
        count += 2;
    } else {
        stream->WriteByte(fUncompressedInfo.fType);
        count += 1;
    }

    stream->WriteLE32(fLowModifiedTime);
    stream->WriteLE32(fHighModifiedTime);
    return count;
}

void voBitmap::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    // The bare record throws for raw pixels of a size it cannot hold, and
    // its own callers rely on that; a creatable read from a page or a peer
    // lets no exception out, so here that is one refused record (the image
    // is left without pixels).
    try {
        Read(stream);
    } catch (const crBadParamException&) {
        voStatusLog::RefuseRecord(
            ClassName(), ST::format("{}: raw pixels of {} bits", GetKeyName(), fPixelSize));
    }
}

void voBitmap::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    Write(stream);
}
