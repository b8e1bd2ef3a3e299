// crBufferedStream: a file stream that reads ahead in 2048-byte blocks.
//
// Made for reading resource pages: reads of a whole number of blocks that
// start on a block boundary go straight into the caller's memory, smaller
// reads come from a one-block buffer, and a skip that stays inside the
// buffered block does not touch the file. While the buffer holds data it is
// the start of the block that contains the position, and the file's own
// offset stands just after it. The stream is in read mode from Open until the
// first Write, then in (unbuffered) write mode. Owns its FILE* until
// destruction.
#pragma once

#include "CoreLib/crStream.h"

#include <cstdio>

class crBufferedStream : public crFileSystemStream {
public:
    enum { kBufferSize = 2048 };

    crBufferedStream() = default;
    ~crBufferedStream() override;

    bool AtEnd() override;
    uint32_t Read(uint32_t count, void* buffer) override;
    uint32_t Write(uint32_t count, const void* buffer) override;
    void Skip(uint32_t delta) override;
    void Rewind() override;
    void FastFwd() override;
    void Truncate() override;
    uint32_t GetEOF() override;
    bool Open(const voFileName& name, const char* mode) override;

    FILE* GetFileRef() const { return fRef; }
    void SetFileRef(FILE* file) { fRef = file; }

private:
    FILE* fRef = nullptr;
    uint32_t fFileSize = 0;        // measured at Open
    uint8_t fBuffer[kBufferSize];  // start of the block holding the position
    uint32_t fBufferLen = 0;       // valid bytes in fBuffer; 0 when empty
    bool fWriteBufferUsed = false; // set by the first Write
};
