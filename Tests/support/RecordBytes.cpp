/*
 * Moves bytes between vectors and memory streams and prints them as hex, so that tests can compare
 * records.
 */
#include "support/RecordBytes.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"

namespace test {

std::vector<uint8_t> StreamBytes(crRAMStream& stream) {
    const uint8_t* data = stream.GetData();
    return std::vector<uint8_t>(data, data + stream.GetEOF());
}

crRAMStream& Fill(crRAMStream& stream, const std::vector<uint8_t>& bytes) {
    // An empty vector's data() may be null, so nothing is written then.
    if (!bytes.empty())
        stream.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    stream.Rewind();
    return stream;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        // The space goes before every byte but the first: 0x0a, 0x1b gives "0a 1b".
        if (!out.empty())
            out += ' ';
        out += ST::format("{02x}", b).c_str();
    }
    return out;
}

std::string Hex(crRAMStream& stream) {
    return Hex(StreamBytes(stream));
}

} // namespace test
