/*
 * Streams age load and unload messages in a plain and a versioned form that differ mainly in how
 * they hold the file name. The plain form has a one-byte length and raw bytes, checked here by
 * hand; the versioned form uses a safe string behind a content vector. In both, a bad name makes
 * the message inert before the later fields are read.
 */
#include "voMessage/voLoadAgeMsg.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voStatusLog/voStatusLog.h"

void voLoadAgeMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    const uint8_t length = stream->ReadByte();
    const crCheckedReader in(stream);
    // The length comes from the record, so it is compared with what is left before any byte is
    // copied: a length of 40 with 12 bytes left is refused.
    if (!in.Fits(length, 1)) {
        voStatusLog::RefuseRecord(
            ClassName(),
            ST::format("age file name of {} bytes exceeds the {} bytes left", length, in.Left()));
        IMakeInert();
        return;
    }
    // A one-byte length is at most 255, the size of this buffer, so no record can overrun it.
    char bytes[kMaxPlainNameBytes];
    stream->Read(length, bytes);
    // The checked constructor throws on bytes that are not UTF-8; catching it here drops just this
    // message.
    try {
        fAgeFilename = ST::string(bytes, length, ST::check_validity);
    } catch (const ST::unicode_error& error) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("age file name: {}", error.what()));
        IMakeInert();
        return;
    }
    fUnload = stream->ReadBool();
    fPlayerID = static_cast<int32_t>(stream->ReadLE32());
    fAgeGuid.Read(stream);
}

void voLoadAgeMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    // The length has one byte: a longer name is cut where a character ends,
    // so the stored bytes stay UTF-8 and the length matches them.
    const size_t length = ST::utf8_cut_length(fAgeFilename, kMaxPlainNameBytes);
    // For 254 ASCII bytes followed by a two-byte character, 256 bytes in all, the length is 254,
    // since 255 would split the character.
    stream->WriteByte(static_cast<uint8_t>(length));
    if (length)
        stream->Write(static_cast<uint32_t>(length), fAgeFilename.data());
    stream->WriteBool(fUnload);
    stream->WriteLE32(static_cast<uint32_t>(fPlayerID));
    fAgeGuid.Write(stream);
}

void voLoadAgeMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr))
        return;
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return;
    if (contents.IsBitSet(kAgeFilename) &&
        !crCheckedReader(stream).SafeString(&fAgeFilename, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "age file name is cut short or not valid UTF-8");
        IMakeInert();
        return;
    }
    if (contents.IsBitSet(kUnload))
        fUnload = stream->ReadBool();
    if (contents.IsBitSet(kPlayerID))
        fPlayerID = static_cast<int32_t>(stream->ReadLE32());
    if (contents.IsBitSet(kAgeGuid))
        fAgeGuid.Read(stream);
}

void voLoadAgeMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contents;
    // Set fills every bit up to the one given, so a content bit added after kAgeGuid must replace
    // it here.
    contents.Set(kAgeGuid); // bits 0 to 3
    contents.Write(stream);
    stream->WriteSafeString(fAgeFilename);
    stream->WriteBool(fUnload);
    stream->WriteLE32(static_cast<uint32_t>(fPlayerID));
    fAgeGuid.Write(stream);
}
