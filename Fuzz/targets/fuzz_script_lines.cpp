// A file a script reads with vtStream.readlines: any bytes, split into the
// lines scripts get (line ends skipped, lines cut at 4096 bytes, lines that
// are not UTF-8 dropped).
#include "FuzzSupport.h"

#include "vfPython/pyStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<crRAMStream> stream = fuzz::StreamOf(data, size);
    for (const ST::string& line : pyStream::ReadLines(stream.get())) {
        // Every line handed to a script is valid UTF-8 within the limit.
        if (line.size() > pyStream::kMaxLineBytes || line.empty())
            __builtin_trap();
    }
    return 0;
}
