#include "voSDL/voSDLStream.h"

#include "vnKeyedObject/voUoid.h"

#include <string>

uint32_t voSDLStreamReader::Left() const {
    const uint32_t eof = fStream->GetEOF();
    const uint32_t pos = fStream->GetPosition();
    return pos < eof ? eof - pos : 0;
}

bool voSDLStreamReader::Fits(uint64_t count, uint32_t bytesEach) const {
    return count * bytesEach <= Left();
}

bool voSDLStreamReader::Byte(uint8_t* value) {
    if (Left() < 1)
        return false;
    *value = fStream->ReadByte();
    return true;
}

bool voSDLStreamReader::LE16(uint16_t* value) {
    if (Left() < 2)
        return false;
    *value = fStream->ReadLE16();
    return true;
}

bool voSDLStreamReader::LE32(uint32_t* value) {
    if (Left() < 4)
        return false;
    *value = fStream->ReadLE32();
    return true;
}

bool voSDLStreamReader::Float(float* value) {
    if (Left() < 4)
        return false;
    *value = fStream->ReadLEFloat();
    return true;
}

bool voSDLStreamReader::Double(double* value) {
    if (Left() < 8)
        return false;
    *value = fStream->ReadLEDouble();
    return true;
}

bool voSDLStreamReader::Bytes(uint32_t count, void* buffer) {
    if (Left() < count)
        return false;
    return count == 0 || fStream->Read(count, buffer) == count;
}

bool voSDLStreamReader::Skip(uint32_t count) {
    if (Left() < count)
        return false;
    fStream->Skip(count);
    return true;
}

bool voSDLStreamReader::SafeString(ST::string* text) {
    uint16_t word = 0;
    if (!LE16(&word))
        return false;
    const uint32_t length = word & 0x0FFF;
    if (Left() < length)
        return false;
    std::string bytes(length, '\0');
    if (!Bytes(length, bytes.data()))
        return false;
    if (length > 0 && (static_cast<uint8_t>(bytes[0]) & 0x80)) {
        for (char& c : bytes)
            c = static_cast<char>(~static_cast<uint8_t>(c));
    }
    *text = ST::string(bytes.data(), bytes.size(), ST::substitute_invalid);
    return true;
}

bool voSDLStreamReader::Uoid(voUoid* uoid) {
    // The unique-id reader decodes its name strictly and may throw on bytes
    // that are not UTF-8; from a peer that is a malformed record, no more.
    try {
        return uoid->Read(fStream);
    } catch (const ST::unicode_error&) {
        return false;
    }
}

bool voSDLStreamReader::Count(uint32_t size, uint32_t* value) {
    switch (voSDL::CountWidth(size)) {
    case 1: {
        uint8_t v = 0;
        if (!Byte(&v))
            return false;
        *value = v;
        return true;
    }
    case 2: {
        uint16_t v = 0;
        if (!LE16(&v))
            return false;
        *value = v;
        return true;
    }
    default:
        return LE32(value);
    }
}

void voSDL::WriteCount(crStream* stream, uint32_t size, uint32_t value) {
    switch (CountWidth(size)) {
    case 1:
        stream->WriteByte(static_cast<uint8_t>(value));
        break;
    case 2:
        stream->WriteLE16(static_cast<uint16_t>(value));
        break;
    default:
        stream->WriteLE32(value);
        break;
    }
}
