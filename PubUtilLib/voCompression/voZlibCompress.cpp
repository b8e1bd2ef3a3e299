/*
 * Wraps zlib's one-call functions in two layers. The plain overloads work between buffers the
 * caller supplies; the offset overloads replace a malloc'd buffer in place, leaving the first
 * offset bytes uncompressed. The latter build their result in a scratch block and let ICopyBuffers
 * swap it in, so on failure the caller's buffer and length are unchanged.
 */
#include "voCompression/voZlibCompress.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

// Deflate cannot expand data by more than about 1032 to 1, so a stated size
// beyond that is a malformed record and is refused before allocating it.
constexpr uint64_t kMaxInflateRatio = 1032;
// A flat allowance on top of the ratio: 10 compressed bytes may state up to 10 * 1032 + 1024 =
// 11344.
constexpr uint64_t kInflateSlack = 1024;

} // namespace

bool voZlibCompress::Uncompress(uint8_t* bufOut, uint32_t* bufLenOut, const uint8_t* bufIn,
                                uint32_t bufLenIn) {
    // bufLenOut carries the capacity in and the produced length out. zlib wants a uLongf, whose
    // width can differ from 32 bits, hence the local.
    uLongf outLen = *bufLenOut;
    const int result = uncompress(bufOut, &outLen, bufIn, bufLenIn);
    *bufLenOut = static_cast<uint32_t>(outLen);
    return result == Z_OK;
}

bool voZlibCompress::Compress(uint8_t* bufOut, uint32_t* bufLenOut, const uint8_t* bufIn,
                              uint32_t bufLenIn) {
    uLongf outLen = *bufLenOut;
    const int result = compress(bufOut, &outLen, bufIn, bufLenIn);
    *bufLenOut = static_cast<uint32_t>(outLen);
    return result == Z_OK;
}

uint32_t voZlibCompress::CompressBound(uint32_t dataLen) {
    // Near 4 GB the tenth more no longer fits the 32-bit length; a result
    // that large could not shrink the data anyway, so the bound stops there.
    const double bound = double(dataLen) * 1.1 + 12;
    // 1000 bytes give 1112, and 0 gives 12.
    return bound >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(bound);
}

bool voZlibCompress::ICopyBuffers(uint8_t** buf, uint32_t* bufLen, const uint8_t* data,
                                  uint32_t dataLen, int offset) {
    const uint64_t total = uint64_t(offset) + dataLen;
    if (total > UINT32_MAX)
        return false;
    // malloc(0) may return null, which would look like a failure.
    auto* replacement = static_cast<uint8_t*>(std::malloc(total ? total : 1));
    if (!replacement)
        return false;
    std::memcpy(replacement, *buf, static_cast<size_t>(offset));
    if (dataLen)
        std::memcpy(replacement + offset, data, dataLen);
    // The old block goes only after its prefix is copied. It must come from malloc, and other
    // pointers into it dangle afterwards.
    std::free(*buf);
    *buf = replacement;
    *bufLen = static_cast<uint32_t>(total);
    return true;
}

bool voZlibCompress::Compress(uint8_t** buf, uint32_t* bufLen, int offset) {
    if (!buf || !*buf || !bufLen || offset < 0 || uint32_t(offset) > *bufLen)
        return false;
    const uint32_t dataLen = *bufLen - uint32_t(offset);
    uint32_t outLen = CompressBound(dataLen);
    auto* out = static_cast<uint8_t*>(std::malloc(outLen));
    if (!out)
        return false;
    // Output that is not smaller counts as failure, so an empty payload also returns false.
    bool ok = Compress(out, &outLen, *buf + offset, dataLen) && outLen < dataLen;
    if (ok)
        ok = ICopyBuffers(buf, bufLen, out, outLen, offset);
    std::free(out);
    return ok;
}

bool voZlibCompress::Uncompress(uint8_t** buf, uint32_t* bufLen, uint32_t bufLenOut, int offset) {
    if (!buf || !*buf || !bufLen || offset < 0 || uint32_t(offset) > *bufLen)
        return false;
    const uint32_t dataLen = *bufLen - uint32_t(offset);
    // The 64-bit product cannot wrap.
    if (bufLenOut > uint64_t(dataLen) * kMaxInflateRatio + kInflateSlack)
        return false;
    auto* out = static_cast<uint8_t*>(std::malloc(bufLenOut ? bufLenOut : 1));
    if (!out)
        return false;
    uint32_t outLen = bufLenOut;
    // bufLenOut is only the capacity: longer data fails, while shorter data succeeds and the
    // buffer takes its actual length.
    bool ok = Uncompress(out, &outLen, *buf + offset, dataLen);
    if (ok)
        ok = ICopyBuffers(buf, bufLen, out, outLen, offset);
    std::free(out);
    return ok;
}
