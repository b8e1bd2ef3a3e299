#include "CoreLib/crStream.h"

#include "CoreLib/crByteOrder.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The length word of a safe string keeps the count in its low 12 bits and
// marks itself with the top four.
constexpr uint16_t kSafeStringMark = 0xF000;
constexpr uint16_t kSafeStringCountMask = 0x0FFF;
constexpr size_t kSafeStringMax = 0x0FFF;

using crByteOrder::GetLE16;
using crByteOrder::GetLE32;
using crByteOrder::GetLE64;
using crByteOrder::PutLE16;
using crByteOrder::PutLE32;
using crByteOrder::PutLE64;

// Array forms move a bounded chunk at a time, so a large array costs few
// virtual calls and no allocation.
constexpr size_t kChunkValues = 512;

template <typename T, size_t Width, typename Decode>
void ReadArray(crStream& stream, size_t count, T* values, Decode decode) {
    uint8_t bytes[kChunkValues * Width];
    while (count > 0) {
        const size_t n = std::min(count, kChunkValues);
        // A chunk in the read window is decoded where it lies; any other is
        // read, and comes up short as 0 where its bytes are missing.
        const uint8_t* at = stream.TakeFromWindow(static_cast<uint32_t>(n * Width));
        if (!at) {
            std::memset(bytes, 0, n * Width);
            stream.Read(static_cast<uint32_t>(n * Width), bytes);
            at = bytes;
        }
        for (size_t i = 0; i < n; ++i)
            values[i] = decode(at + i * Width);
        values += n;
        count -= n;
    }
}

template <typename T, size_t Width, typename Encode>
void WriteArray(crStream& stream, size_t count, const T* values, Encode encode) {
    uint8_t bytes[kChunkValues * Width];
    while (count > 0) {
        const size_t n = std::min(count, kChunkValues);
        for (size_t i = 0; i < n; ++i)
            encode(bytes + i * Width, values[i]);
        stream.Write(static_cast<uint32_t>(n * Width), bytes);
        values += n;
        count -= n;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// crStream: positioning

void crStream::SetPosition(uint32_t position) {
    if (position == fPosition)
        return;
    Rewind();
    Skip(position);
}

uint32_t crStream::GetSizeLeft() {
    const uint32_t eof = GetEOF();
    const uint32_t position = GetPosition();
    if (position > eof)
        throw "Position is beyond EOF";
    return eof - position;
}

// ---------------------------------------------------------------------------
// crStream: typed values

uint8_t crStream::IReadByte() {
    uint8_t value = 0;
    Read(1, &value);
    return value;
}

void crStream::WriteByte(uint8_t value) {
    Write(1, &value);
}

bool crStream::ReadBool() {
    return ReadByte() != 0;
}

void crStream::WriteBool(bool value) {
    WriteByte(value ? 1 : 0);
}

bool crStream::ReadBOOL() {
    return ReadLE32() != 0;
}

void crStream::WriteBOOL(bool value) {
    WriteLE32(value ? 1u : 0u);
}

uint16_t crStream::IReadLE16() {
    uint8_t bytes[2] = {};
    Read(2, bytes);
    return GetLE16(bytes);
}

void crStream::ReadLE16(size_t count, uint16_t* values) {
    ReadArray<uint16_t, 2>(*this, count, values, GetLE16);
}

void crStream::ReadLE16(size_t count, int16_t* values) {
    ReadArray<int16_t, 2>(*this, count, values,
                          [](const uint8_t* in) { return static_cast<int16_t>(GetLE16(in)); });
}

void crStream::WriteLE16(uint16_t value) {
    uint8_t bytes[2];
    PutLE16(bytes, value);
    Write(2, bytes);
}

void crStream::WriteLE16(size_t count, const uint16_t* values) {
    WriteArray<uint16_t, 2>(*this, count, values, PutLE16);
}

void crStream::WriteLE16(size_t count, const int16_t* values) {
    WriteArray<int16_t, 2>(*this, count, values,
                           [](uint8_t* out, int16_t v) { PutLE16(out, static_cast<uint16_t>(v)); });
}

uint32_t crStream::IReadLE32() {
    uint8_t bytes[4] = {};
    Read(4, bytes);
    return GetLE32(bytes);
}

void crStream::ReadLE32(size_t count, uint32_t* values) {
    ReadArray<uint32_t, 4>(*this, count, values, GetLE32);
}

void crStream::ReadLE32(size_t count, int32_t* values) {
    ReadArray<int32_t, 4>(*this, count, values,
                          [](const uint8_t* in) { return static_cast<int32_t>(GetLE32(in)); });
}

void crStream::WriteLE32(uint32_t value) {
    uint8_t bytes[4];
    PutLE32(bytes, value);
    Write(4, bytes);
}

void crStream::WriteLE32(size_t count, const uint32_t* values) {
    WriteArray<uint32_t, 4>(*this, count, values, PutLE32);
}

void crStream::WriteLE32(size_t count, const int32_t* values) {
    WriteArray<int32_t, 4>(*this, count, values,
                           [](uint8_t* out, int32_t v) { PutLE32(out, static_cast<uint32_t>(v)); });
}

void crStream::IReadLEFloats(size_t count, float* values) {
    ReadArray<float, 4>(*this, count, values,
                        [](const uint8_t* in) { return std::bit_cast<float>(GetLE32(in)); });
}

void crStream::WriteLEFloat(float value) {
    WriteLE32(std::bit_cast<uint32_t>(value));
}

void crStream::WriteLEFloat(size_t count, const float* values) {
    WriteArray<float, 4>(*this, count, values,
                         [](uint8_t* out, float v) { PutLE32(out, std::bit_cast<uint32_t>(v)); });
}

double crStream::IReadLEDouble() {
    uint8_t bytes[8] = {};
    Read(8, bytes);
    return std::bit_cast<double>(GetLE64(bytes));
}

void crStream::ReadLEDouble(size_t count, double* values) {
    ReadArray<double, 8>(*this, count, values,
                         [](const uint8_t* in) { return std::bit_cast<double>(GetLE64(in)); });
}

void crStream::WriteLEDouble(double value) {
    uint8_t bytes[8];
    PutLE64(bytes, std::bit_cast<uint64_t>(value));
    Write(8, bytes);
}

void crStream::WriteLEDouble(size_t count, const double* values) {
    WriteArray<double, 8>(*this, count, values,
                          [](uint8_t* out, double v) { PutLE64(out, std::bit_cast<uint64_t>(v)); });
}

// ---------------------------------------------------------------------------
// crStream: safe strings

uint32_t crStream::WriteSafeString(const ST::string& text) {
    // The length word holds 12 bits. Longer text is cut to at most 4095 bytes
    // at a character boundary (never inside a UTF-8 sequence), and the word
    // always states exactly the bytes that follow, so the record stays
    // readable and valid UTF-8.
    //
    // The reader un-inverts only when the first stored byte has its top bit
    // set, so text that begins with a byte >= 0x80 (inverted: top bit clear)
    // reads back as garbage or fails the UTF-8 check. The format cannot say
    // otherwise; such text is still written inverted like any other.
    const char* data = text.data();
    const size_t size = ST::utf8_cut_length(text.view(), kSafeStringMax);
    WriteLE16(static_cast<uint16_t>(size | kSafeStringMark));
    if (size == 0)
        return 0;
    uint8_t inverted[kSafeStringMax];
    for (size_t i = 0; i < size; ++i)
        inverted[i] = static_cast<uint8_t>(~static_cast<unsigned char>(data[i]));
    return Write(static_cast<uint32_t>(size), inverted);
}

ST::string crStream::ReadSafeString() {
    const uint32_t length = ReadLE16() & kSafeStringCountMask;
    if (length == 0)
        return {};
    if (GetSizeLeft() < length)
        return {};
    uint8_t bytes[kSafeStringMax];
    const uint32_t got = Read(length, bytes);
    if (got == 0)
        return {};
    // Stored text is inverted, so its first byte has the top bit set; older
    // writers left the bytes plain.
    if (bytes[0] & 0x80) {
        for (uint32_t i = 0; i < got; ++i)
            bytes[i] = static_cast<uint8_t>(~bytes[i]);
    }
    return ST::string(reinterpret_cast<const char*>(bytes), got, ST::check_validity);
}

uint32_t crStream::WriteSafeWString(const ST::string& text) {
    // As for the narrow form: at most 4095 UTF-16 units, cut so that a
    // surrogate pair is never split, and the count word matches the units
    // that follow.
    const std::u16string units = text.to_utf16();
    size_t count = units.size();
    if (count > kSafeStringMax) {
        count = kSafeStringMax;
        if (units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF)
            --count;
    }
    WriteLE16(static_cast<uint16_t>(count | kSafeStringMark));
    if (count == 0)
        return 0;
    // Units inverted, then a plain zero terminator.
    uint8_t bytes[(kSafeStringMax + 1) * 2];
    for (size_t i = 0; i < count; ++i)
        PutLE16(bytes + 2 * i, static_cast<uint16_t>(~units[i]));
    PutLE16(bytes + 2 * count, 0);
    Write(static_cast<uint32_t>((count + 1) * 2), bytes);
    return 0;
}

ST::string crStream::ReadSafeWString() {
    const uint32_t count = ReadLE16() & kSafeStringCountMask;
    if (count == 0)
        return {};
    if (GetSizeLeft() / 2 < count)
        return {};
    char16_t units[kSafeStringMax];
    for (uint32_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(~ReadLE16());
    ReadLE16(); // the terminator; its value is not checked
    return ST::string::from_utf16(units, count, ST::check_validity);
}

// ---------------------------------------------------------------------------
// crStream: tokens and lines

bool crStream::IsTokenSeparator(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == '=';
}

bool crStream::GetToken(char* buffer, uint32_t maxLen, char beginComment, char endComment) {
    char c = 0;
    for (;;) {
        while (!AtEnd()) {
            c = static_cast<char>(ReadByte());
            if (!IsTokenSeparator(c))
                break;
        }
        // Also when c was a token's first byte: a token that is the stream's
        // last byte is not returned.
        if (AtEnd())
            return false;
        if (c != beginComment)
            break;
        while (!AtEnd() && static_cast<char>(ReadByte()) != endComment) {
        }
    }

    uint32_t stored = 0;
    if (stored < maxLen)
        buffer[stored++] = c;
    while (!AtEnd()) {
        c = static_cast<char>(ReadByte());
        if (IsTokenSeparator(c))
            break;
        if (stored < maxLen)
            buffer[stored++] = c;
    }
    buffer[stored] = '\0';
    return true;
}

namespace {

// Reads the first byte of the next line that is neither blank nor a comment.
// False at the end of the stream (also when that byte was the stream's last).
bool NextLineStart(crStream& stream, char beginComment, char endComment, char& first) {
    char c = 0;
    for (;;) {
        while (!stream.AtEnd()) {
            c = static_cast<char>(stream.ReadByte());
            if (c != '\r' && c != '\n')
                break;
        }
        if (stream.AtEnd())
            return false;
        if (c != beginComment)
            break;
        while (!stream.AtEnd() && static_cast<char>(stream.ReadByte()) != endComment) {
        }
    }
    first = c;
    return true;
}

} // namespace

bool crStream::ReadLn(char* buffer, uint32_t maxLen, char beginComment, char endComment) {
    char c = 0;
    if (!NextLineStart(*this, beginComment, endComment, c))
        return false;
    uint32_t stored = 0;
    if (stored < maxLen)
        buffer[stored++] = c;
    while (!AtEnd()) {
        c = static_cast<char>(ReadByte());
        if (c == '\r' || c == '\n')
            break;
        if (stored < maxLen)
            buffer[stored++] = c;
    }
    buffer[stored] = '\0';
    return true;
}

bool crStream::ReadLn(ST::string& line, char beginComment, char endComment) {
    char c = 0;
    if (!NextLineStart(*this, beginComment, endComment, c))
        return false;
    std::string text(1, c);
    while (!AtEnd()) {
        c = static_cast<char>(ReadByte());
        if (c == '\r' || c == '\n')
            break;
        text.push_back(c);
    }
    line = ST::string(text, ST::check_validity);
    return true;
}

// ---------------------------------------------------------------------------
// crFileSystemStream

uint32_t crFileSystemStream::IClampToStream(long offset) {
    if (offset < 0)
        return 0;
    if (static_cast<unsigned long>(offset) > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(offset);
}

bool crFileSystemStream::ILooksAtEnd(FILE* file) {
    int c = getc(file);
    if (c == EOF) {
        clearerr(file);
        return true;
    }
    ungetc(c, file);
    return false;
}

uint32_t crFileSystemStream::IFileLength(FILE* file) {
    const long here = ftell(file);
    fseek(file, 0, SEEK_END);
    const long end = ftell(file);
    fseek(file, here, SEEK_SET);
    return IClampToStream(end);
}

// ---------------------------------------------------------------------------
// crRAMStream

void crRAMStream::IRefreshWindow() {
    if (fPosition < fVector.size())
        ISetWindow(fVector.data() + fPosition, fVector.data() + fVector.size());
    else
        ISetWindow(nullptr, nullptr);
}

bool crRAMStream::AtEnd() {
    return fPosition >= fVector.size();
}

uint32_t crRAMStream::Read(uint32_t count, void* buffer) {
    if (fPosition >= fVector.size())
        return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, fVector.size() - fPosition));
    if (n > 0)
        std::memcpy(buffer, fVector.data() + fPosition, n);
    fPosition += n;
    IRefreshWindow();
    return n;
}

uint32_t crRAMStream::Write(uint32_t count, const void* buffer) {
    // The stream never grows past 4 GiB; what would not fit is dropped.
    count = std::min(count, std::numeric_limits<uint32_t>::max() - fPosition);
    if (count == 0)
        return 0;
    // Writing after a Skip past the end fills the gap with zeros.
    const size_t end = static_cast<size_t>(fPosition) + count;
    if (end > fVector.size())
        fVector.resize(end);
    std::memcpy(fVector.data() + fPosition, buffer, count);
    fPosition += count;
    IRefreshWindow();
    return count;
}

void crRAMStream::Skip(uint32_t delta) {
    fPosition += delta;
    IRefreshWindow();
}

void crRAMStream::Rewind() {
    fPosition = 0;
    IRefreshWindow();
}

void crRAMStream::FastFwd() {
    fPosition = static_cast<uint32_t>(fVector.size());
    IRefreshWindow();
}

void crRAMStream::Truncate() {
    fVector.resize(fPosition);
    IRefreshWindow();
}

uint32_t crRAMStream::GetEOF() {
    return static_cast<uint32_t>(fVector.size());
}

void crRAMStream::CopyToMem(void* memory) const {
    if (!fVector.empty())
        std::memcpy(memory, fVector.data(), fVector.size());
}

void crRAMStream::Reset() {
    fVector.clear();
    fPosition = 0;
    IRefreshWindow();
}

// ---------------------------------------------------------------------------
// crReadOnlyStream

crReadOnlyStream::crReadOnlyStream(int size, const void* data)
    : fStart(static_cast<const uint8_t*>(data)),
      fStop(fStart + (data != nullptr && size > 0 ? size : 0)) {
    ISetWindow(fStart, fStop);
}

bool crReadOnlyStream::AtEnd() {
    return GetWindowLeft() == 0;
}

uint32_t crReadOnlyStream::Read(uint32_t count, void* buffer) {
    if (count > GetWindowLeft())
        throw "Attempting to read past end of stream";
    if (count > 0)
        std::memcpy(buffer, ITake(count), count);
    return count;
}

uint32_t crReadOnlyStream::Write(uint32_t, const void*) {
    throw "can't write to a readonly stream";
}

void crReadOnlyStream::Skip(uint32_t delta) {
    // The position still moves past the end (GetSizeLeft then reports it);
    // the data pointer stops at the end so it never leaves the caller's
    // memory.
    if (delta > GetWindowLeft()) {
        fPosition += delta;
        ISetWindow(fStop, fStop);
        throw "Skip went past end of stream";
    }
    ITake(delta);
}

void crReadOnlyStream::Rewind() {
    fPosition = 0;
    ISetWindow(fStart, fStop);
}

void crReadOnlyStream::FastFwd() {
    ISetWindow(fStop, fStop);
    fPosition = GetEOF();
}

void crReadOnlyStream::Truncate() {
    throw "can't write to a readonly stream";
}

uint32_t crReadOnlyStream::GetEOF() {
    return static_cast<uint32_t>(fStop - fStart);
}

void crReadOnlyStream::CopyToMem(void* memory) const {
    if (fStop > fStart)
        std::memcpy(memory, fStart, static_cast<size_t>(fStop - fStart));
}

// ---------------------------------------------------------------------------
// crNullStream

bool crNullStream::AtEnd() {
    return true;
}

uint32_t crNullStream::Read(uint32_t, void*) {
    throw "crNullStream: Can't read from this stream!";
}

uint32_t crNullStream::Write(uint32_t count, const void*) {
    fPosition += count;
    return count;
}

void crNullStream::Skip(uint32_t delta) {
    fPosition += delta;
}

void crNullStream::Rewind() {
    fPosition = 0;
}

void crNullStream::FastFwd() {}

void crNullStream::Truncate() {}

uint32_t crNullStream::GetEOF() {
    return fPosition;
}
