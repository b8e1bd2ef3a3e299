// crUNIXStream: a file read and written through the C library's buffered
// file calls.
//
// Owns its FILE* from Open until destruction (SetFILE hands it another one,
// which it then owns). The position counts the bytes actually read, written
// or skipped since Open; with no file every operation is a harmless no-op.
#pragma once

#include "CoreLib/crStream.h"

#include <cstdio>

class crUNIXStream : public crFileSystemStream {
public:
    crUNIXStream() = default;
    ~crUNIXStream() override;

    bool AtEnd() override;
    uint32_t Read(uint32_t count, void* buffer) override;
    uint32_t Write(uint32_t count, const void* buffer) override;
    void Skip(uint32_t delta) override;
    void Rewind() override;
    void FastFwd() override;
    void SetPosition(uint32_t position) override;
    void Truncate() override;
    void Flush() override;
    uint32_t GetEOF() override;
    bool Open(const voFileName& name, const char* mode) override;

    FILE* GetFILE() const { return fRef; }
    void SetFILE(FILE* file) { fRef = file; }

private:
    FILE* fRef = nullptr; // null when no file is open
};
