// Compressed data from outside: a zlib stream inflated into a file, fed in
// pieces as the updater feeds downloads, and the same bytes through the
// whole-buffer decompressor with a stated size taken from the first word.
#include "FuzzSupport.h"

#include "voCompression/voZlibCompress.h"
#include "voCompression/voZlibStream.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    uint32_t stated = 0;
    std::memcpy(&stated, data, 4);
    data += 4;
    size -= 4;

    {
        const std::string target = fuzz::ScratchDir() + "/inflated.bin";
        voZlibStream stream;
        if (stream.Open(target.c_str(), "wb")) {
            size_t done = 0;
            const size_t piece = 1 + stated % 509;
            while (done < size) {
                const size_t n = std::min(piece, size - done);
                if (stream.Write(static_cast<uint32_t>(n), data + done) == 0)
                    break;
                done += n;
            }
            (void)stream.Close();
        }
    }

    // The buffer belongs to the caller and is replaced by the output; a
    // stated size of up to 1 MiB keeps the output small.
    voZlibCompress compress;
    uint32_t length = static_cast<uint32_t>(size);
    auto* buffer = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (size > 0)
        std::memcpy(buffer, data, size);
    (void)compress.Uncompress(&buffer, &length, stated % (1u << 20), 0);
    std::free(buffer);
    return 0;
}
