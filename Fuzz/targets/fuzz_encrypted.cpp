// A file that may be in the encrypted-stream format (configuration and
// description files): opened as the readers open them, read whole in odd
// pieces, with skips and a rewind.
#include "FuzzSupport.h"

#include "voFile/voEncryptedStream.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratchFile("fuzz.cfg", data, size);
    std::unique_ptr<crStream> stream = voEncryptedStream::OpenEncryptedFile(path.c_str());
    if (!stream)
        return 0;
    std::vector<uint8_t> buffer(97);
    const uint32_t eof = stream->GetEOF();
    for (int pass = 0; pass < 2; ++pass) {
        while (!stream->AtEnd()) {
            if (stream->Read(static_cast<uint32_t>(buffer.size()), buffer.data()) == 0)
                break;
            stream->Skip(3);
        }
        stream->Rewind();
    }
    (void)eof;
    return 0;
}
