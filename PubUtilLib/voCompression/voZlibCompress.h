// voCompress / voZlibCompress: one-shot compression of memory buffers.
//
// The net message layer compresses payloads with it. The in-place forms work
// on a heap buffer from malloc that the caller owns, keep a header of
// `offset` bytes untouched, and replace the buffer (freeing the old one) only
// on success; compression that would not make the data smaller fails, and
// the caller then sends the data as it was. Stateless; any thread.
#pragma once

#include <cstdint>

class voCompress {
public:
    virtual ~voCompress() = default;
    // One-shot forms: *bufLenOut is the output capacity on entry and the
    // produced length on return.
    virtual bool Uncompress(uint8_t* bufOut, uint32_t* bufLenOut, const uint8_t* bufIn,
                            uint32_t bufLenIn) = 0;
    virtual bool Compress(uint8_t* bufOut, uint32_t* bufLenOut, const uint8_t* bufIn,
                          uint32_t bufLenIn) = 0;
    // In-place forms over a malloc'd buffer.
    virtual bool Uncompress(uint8_t** buf, uint32_t* bufLen, uint32_t bufLenOut, int offset) = 0;
    virtual bool Compress(uint8_t** buf, uint32_t* bufLen, int offset) = 0;
};

class voZlibCompress : public voCompress {
public:
    // zlib format, default level.
    bool Uncompress(uint8_t* bufOut, uint32_t* bufLenOut, const uint8_t* bufIn,
                    uint32_t bufLenIn) override;
    bool Compress(uint8_t* bufOut, uint32_t* bufLenOut, const uint8_t* bufIn,
                  uint32_t bufLenIn) override;
    // bufLenOut is the uncompressed size, which the caller knows.
    bool Uncompress(uint8_t** buf, uint32_t* bufLen, uint32_t bufLenOut, int offset) override;
    bool Compress(uint8_t** buf, uint32_t* bufLen, int offset) override;

    // The output room the in-place Compress gives dataLen bytes: a tenth more
    // and 12 bytes, held to what a 32-bit length can say.
    static uint32_t CompressBound(uint32_t dataLen);

protected:
    // Replaces *buf with its first offset bytes followed by the new bytes
    // (freeing the old buffer) and sets *bufLen; false when memory runs out.
    bool ICopyBuffers(uint8_t** buf, uint32_t* bufLen, const uint8_t* data, uint32_t dataLen,
                      int offset);
};
