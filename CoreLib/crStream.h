// crStream: the one byte-stream abstraction of the engine.
//
// Every streamed record is read and written through it. Positions, lengths
// and sizes are unsigned 32-bit, so a stream holds at most 4 GiB. All
// multi-byte values are little-endian on disk and on the wire; text is stored
// as safe strings. A stream carries no lock: one thread uses it at a time.
//
// Failures are results (fewer bytes than asked, 0 written); only the memory
// view and the null stream throw, and they throw plain C strings.
//
// Records are read a small field at a time, and a virtual Read for each
// field costs more than the field itself. A stream that holds the bytes at
// its position in memory (the memory streams) therefore offers them as a
// read window, which the typed reads below take from without a call; every
// other read, and any read that the window cannot hold whole, goes through
// Read as before, so a short read behaves the same either way.
#pragma once

#include "CoreLib/crByteOrder.h"
#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

class crStream {
public:
    // Default end-of-comment and begin-comment characters of the token and
    // line readers.
    enum { kEolnCode = 10, kComment = 35 };

    crStream() = default;
    virtual ~crStream() = default;
    crStream(const crStream&) = delete;
    crStream& operator=(const crStream&) = delete;

    // The stream's operations, in this order for every kind.
    virtual bool AtEnd() = 0;                                       // no more bytes to read
    virtual uint32_t Read(uint32_t count, void* buffer) = 0;        // bytes delivered
    virtual uint32_t Write(uint32_t count, const void* buffer) = 0; // bytes written
    virtual void Skip(uint32_t delta) = 0;
    virtual void Rewind() = 0;  // to position 0
    virtual void FastFwd() = 0; // to the end
    virtual uint32_t GetPosition() const { return fPosition; }
    // Does nothing when already there; otherwise Rewind, then Skip(position).
    virtual void SetPosition(uint32_t position);
    virtual void Truncate() = 0; // cut the stream at the position
    virtual void Flush() {}
    virtual uint32_t GetEOF() = 0; // total length in bytes

    // GetEOF() - GetPosition(); throws "Position is beyond EOF" when the
    // position lies past the end.
    uint32_t GetSizeLeft();

    // Typed values. Each is one Read or Write of the value's width (or a
    // take from the read window); a read that comes up short gives 0 for the
    // missing bytes. Callers that must notice the end check AtEnd or
    // GetSizeLeft first.
    uint8_t ReadByte() { return IInWindow(1) ? *ITake(1) : IReadByte(); }
    void ReadByte(uint8_t* value) { *value = ReadByte(); }
    void ReadByte(int8_t* value) { *value = static_cast<int8_t>(ReadByte()); }
    void WriteByte(uint8_t value);

    bool ReadBool(); // one byte, any non-zero is true
    void ReadBool(bool* value) { *value = ReadBool(); }
    void WriteBool(bool value);

    bool ReadBOOL(); // 32-bit word, any non-zero is true
    void ReadBOOL(bool* value) { *value = ReadBOOL(); }
    void WriteBOOL(bool value);

    uint16_t ReadLE16() { return IInWindow(2) ? crByteOrder::GetLE16(ITake(2)) : IReadLE16(); }
    void ReadLE16(uint16_t* value) { *value = ReadLE16(); }
    void ReadLE16(int16_t* value) { *value = static_cast<int16_t>(ReadLE16()); }
    void ReadLE16(size_t count, uint16_t* values);
    void ReadLE16(size_t count, int16_t* values);
    void WriteLE16(uint16_t value);
    void WriteLE16(size_t count, const uint16_t* values);
    void WriteLE16(size_t count, const int16_t* values);

    uint32_t ReadLE32() { return IInWindow(4) ? crByteOrder::GetLE32(ITake(4)) : IReadLE32(); }
    void ReadLE32(uint32_t* value) { *value = ReadLE32(); }
    void ReadLE32(int32_t* value) { *value = static_cast<int32_t>(ReadLE32()); }
    void ReadLE32(size_t count, uint32_t* values);
    void ReadLE32(size_t count, int32_t* values);
    void WriteLE32(uint32_t value);
    void WriteLE32(size_t count, const uint32_t* values);
    void WriteLE32(size_t count, const int32_t* values);

    float ReadLEFloat() { return std::bit_cast<float>(ReadLE32()); }
    void ReadLEFloat(float* value) { *value = ReadLEFloat(); }
    // Short arrays (points, matrices) in the window are decoded in place.
    void ReadLEFloat(size_t count, float* values) {
        if (count <= 16 && IInWindow(count * 4)) {
            const uint8_t* at = ITake(static_cast<uint32_t>(count * 4));
            for (size_t i = 0; i < count; ++i)
                values[i] = std::bit_cast<float>(crByteOrder::GetLE32(at + 4 * i));
            return;
        }
        IReadLEFloats(count, values);
    }
    void WriteLEFloat(float value);
    void WriteLEFloat(size_t count, const float* values);

    double ReadLEDouble() {
        return IInWindow(8) ? std::bit_cast<double>(crByteOrder::GetLE64(ITake(8)))
                            : IReadLEDouble();
    }
    void ReadLEDouble(double* value) { *value = ReadLEDouble(); }
    void ReadLEDouble(size_t count, double* values);
    void WriteLEDouble(double value);
    void WriteLEDouble(size_t count, const double* values);

    // Bytes, as Read delivers them: from the window when it holds them all.
    uint32_t ReadBytes(uint32_t count, void* buffer) {
        if (!IInWindow(count))
            return Read(count, buffer);
        if (count > 0)
            std::memcpy(buffer, ITake(count), count);
        return count;
    }
    // Bytes that the read window holds: at least that many are left to read.
    uint32_t GetWindowLeft() const { return static_cast<uint32_t>(fReadEnd - fReadNext); }
    // Takes the next count bytes when the read window holds them all and
    // gives where they lie (valid until the stream's next operation); null,
    // and nothing taken, when it does not.
    const uint8_t* TakeFromWindow(uint32_t count) {
        return IInWindow(count) ? ITake(count) : nullptr;
    }
    // Where the read window's bytes lie, without taking any (null when it is
    // empty; valid until the stream's next operation).
    const uint8_t* PeekWindow() const { return fReadNext; }

    // Safe strings: a length word with the top four bits set, then the text
    // bit-inverted. The narrow form counts UTF-8 bytes and returns the text
    // bytes written; the wide form counts UTF-16 units and returns 0. Both
    // keep at most 4095 (bytes or units).
    uint32_t WriteSafeString(const ST::string& text);
    ST::string ReadSafeString();
    uint32_t WriteSafeWString(const ST::string& text);
    ST::string ReadSafeWString();

    // Token and line readers for text files. The buffer forms store at most
    // maxLen characters and a terminating zero, so the buffer holds maxLen + 1
    // bytes. Blank lines and text from beginComment to endComment are skipped.
    static bool IsTokenSeparator(char c); // white space, ',' and '='
    bool GetToken(char* buffer, uint32_t maxLen, char beginComment = kComment,
                  char endComment = kEolnCode);
    bool ReadLn(char* buffer, uint32_t maxLen, char beginComment = kComment,
                char endComment = kEolnCode);
    bool ReadLn(ST::string& line, char beginComment = kComment, char endComment = kEolnCode);

    // Reading state. A part of a record that cannot be read but is read
    // through a call whose result already has a meaning for every value (a
    // key reference: its null key is a valid value) marks the stream failed
    // instead. The reader goes on as it would; whoever reads the whole record
    // looks at the state afterwards and refuses the record. It stays set
    // until cleared: the bytes after the failed part are lost for every
    // reader of the same stream.
    void SetReadFailed() { fReadFailed = true; }
    bool ReadFailed() const { return fReadFailed; }

protected:
    // The read window [fReadNext, fReadEnd): the bytes from the position on
    // that the stream holds in memory, never past its end. A stream that
    // sets it keeps it true after every one of its operations (Read, Write,
    // Skip, Rewind, ...); the typed reads move fReadNext and fPosition on
    // together. Empty (both null) for a stream that holds no such bytes.
    void ISetWindow(const uint8_t* next, const uint8_t* end) {
        fReadNext = next;
        fReadEnd = next ? end : next;
    }
    bool IInWindow(size_t count) const {
        return static_cast<size_t>(fReadEnd - fReadNext) >= count;
    }
    const uint8_t* ITake(uint32_t count) {
        const uint8_t* at = fReadNext;
        fReadNext += count;
        fPosition += count;
        return at;
    }

    uint32_t fPosition = 0;   // bytes from the start of the stream
    bool fReadFailed = false; // see SetReadFailed

private:
    // The typed reads through Read.
    uint8_t IReadByte();
    uint16_t IReadLE16();
    uint32_t IReadLE32();
    double IReadLEDouble();
    void IReadLEFloats(size_t count, float* values);

    const uint8_t* fReadNext = nullptr; // see ISetWindow
    const uint8_t* fReadEnd = nullptr;
};

// A stream over a named file. The file is closed when the stream is
// destroyed; Open on a stream that already holds a file does not close the
// earlier one, so each stream object is opened once.
class crFileSystemStream : public crStream {
public:
    // mode is a C library open mode ("rb", "wb", "r", "w", "wt", "ab").
    virtual bool Open(const voFileName& name, const char* mode) = 0;

protected:
    // Shared by the streams over a C library file.
    // A file offset as a stream position: negative (an error) is 0, and
    // beyond 32 bits it stops at the largest position.
    static uint32_t IClampToStream(long offset);
    // Looks one character ahead; a file that cannot deliver one (its end, or
    // a file opened only for writing) is at its end. The file's error and
    // end flags are left clear.
    static bool ILooksAtEnd(FILE* file);
    // The file's length, leaving its position where it was.
    static uint32_t IFileLength(FILE* file);
};

// Growable memory owned by the stream. Reads clamp at the end; writes
// overwrite from the position and append what does not fit; it never throws.
class crRAMStream : public crStream {
public:
    crRAMStream() = default;

    bool AtEnd() override;
    uint32_t Read(uint32_t count, void* buffer) override;
    uint32_t Write(uint32_t count, const void* buffer) override;
    void Skip(uint32_t delta) override;
    void Rewind() override;
    void FastFwd() override;
    void Truncate() override;
    uint32_t GetEOF() override;

    // The content.
    const uint8_t* GetData() const { return fVector.data(); }
    void CopyToMem(void* memory) const;
    void Reset();

private:
    // The window is the content from the position on; after every change
    // of either (a write may move the content).
    void IRefreshWindow();

    std::vector<uint8_t> fVector;
};

// A read-only view of the caller's memory, which must outlive the stream.
// Reading or skipping past the end and every write throw C strings.
class crReadOnlyStream : public crStream {
public:
    crReadOnlyStream(int size, const void* data);

    bool AtEnd() override;
    uint32_t Read(uint32_t count, void* buffer) override;
    uint32_t Write(uint32_t count, const void* buffer) override;
    void Skip(uint32_t delta) override;
    void Rewind() override;
    void FastFwd() override;
    void Truncate() override;
    uint32_t GetEOF() override;

    void CopyToMem(void* memory) const;

private:
    // The read window is the rest of the view: its start is the current
    // byte (never past fStop).
    const uint8_t* fStart; // first byte of the view
    const uint8_t* fStop;  // one past the last byte
};

// Counts the bytes written to it and stores nothing: writing a record into a
// rewound null stream measures its size (GetEOF). Reading throws.
class crNullStream : public crStream {
public:
    bool AtEnd() override;
    uint32_t Read(uint32_t count, void* buffer) override;
    uint32_t Write(uint32_t count, const void* buffer) override;
    void Skip(uint32_t delta) override;
    void Rewind() override;
    void FastFwd() override;
    void Truncate() override;
    uint32_t GetEOF() override;
};
