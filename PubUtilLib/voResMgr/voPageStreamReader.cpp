#include "voResMgr/voPageStreamReader.h"

#include "CoreLib/crStream.h"
#include "vnKeyedObject/voUoid.h"

#include <exception>

uint32_t voPageStreamReader::Left() const {
    const uint32_t eof = fStream->GetEOF();
    const uint32_t position = fStream->GetPosition();
    return position < eof ? eof - position : 0;
}

bool voPageStreamReader::Fits(uint64_t count, uint32_t bytesEach) const {
    return count * static_cast<uint64_t>(bytesEach) <= Left();
}

bool voPageStreamReader::Byte(uint8_t* value) {
    if (Left() < 1)
        return false;
    *value = fStream->ReadByte();
    return true;
}

bool voPageStreamReader::LE16(uint16_t* value) {
    if (Left() < 2)
        return false;
    *value = fStream->ReadLE16();
    return true;
}

bool voPageStreamReader::LE32(uint32_t* value) {
    if (Left() < 4)
        return false;
    *value = fStream->ReadLE32();
    return true;
}

bool voPageStreamReader::Skip(uint32_t count) {
    if (Left() < count)
        return false;
    fStream->Skip(count);
    return true;
}

bool voPageStreamReader::SafeString(ST::string* text) {
    if (Left() < 2)
        return false;
    try {
        *text = fStream->ReadSafeString();
    } catch (const std::exception&) {
        return false;
    } catch (const char*) {
        return false;
    }
    return true;
}

bool voPageStreamReader::Uoid(voUoid* uoid) {
    try {
        return uoid->Read(fStream);
    } catch (const std::exception&) {
        return false;
    } catch (const char*) {
        return false;
    }
}
