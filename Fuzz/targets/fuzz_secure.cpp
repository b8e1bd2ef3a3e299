// Game code as the updater receives it: a secure-stream file deciphered in
// memory, stored in the in-memory file table and read back from there by
// name, as the script and state-description loaders read it.
#include "FuzzSupport.h"

#include "voFile/voSecureStream.h"
#include "voFile/voStreamSource.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto source = fuzz::StreamOf(data, size);
    auto secure = std::make_unique<voSecureStream>(source.get(), nullptr);
    voStreamSource* table = voStreamSource::GetInstance();
    if (secure->GetEOF() > 0 || secure->AtEnd()) {
        table->InsertFile(voFileName("Fuzz/code.pak"), std::move(secure));
        for (const voFileName& name : table->GetListOfNames("fuzz", "PAK")) {
            crStream* stream = table->GetFile(name);
            if (!stream)
                continue;
            stream->Rewind();
            std::vector<uint8_t> buffer(61);
            while (!stream->AtEnd() && stream->Read(61, buffer.data()) > 0) {
            }
        }
    }
    table->Cleanup();
    return 0;
}
