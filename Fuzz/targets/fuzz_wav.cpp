// A sound file read as WAV, as a cache file or whole into memory, with the
// channel and reader kind taken from the input's first byte; the data is
// read in pieces, around a seek.
#include "FuzzSupport.h"

#include "voAudioCore/voBufferedFileReader.h"
#include "voAudioCore/voCachedFileReader.h"
#include "voAudioCore/voFastWAV.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t settings = data[0];
    const auto channel = voAudioCore::ChannelSelect(settings % 3);
    std::unique_ptr<voAudioFileReader> reader;
    switch ((settings >> 2) % 3) {
    case 0:
        reader = std::make_unique<voFastWAV>(
            fuzz::WriteScratchFile("in.wav", data + 1, size - 1).c_str(), channel);
        break;
    case 1:
        reader = std::make_unique<voCachedFileReader>(
            fuzz::WriteScratchFile("in.tmp", data + 1, size - 1).c_str(), channel);
        break;
    default:
        reader = std::make_unique<voBufferedFileReader>(
            fuzz::WriteScratchFile("in.wav", data + 1, size - 1).c_str(), channel);
        break;
    }
    if (!reader->IsValid())
        return 0;
    (void)reader->GetHeader();
    (void)reader->GetLengthInSecs();
    std::vector<uint8_t> block;
    voAudioFileReader::ReadBounded(reader.get(), reader->GetDataSize(), &block);
    const uint32_t align = reader->GetHeader().fBlockAlign;
    if (reader->SetPosition(align * (settings >> 4))) {
        uint8_t piece[64];
        (void)reader->Read(align <= sizeof(piece) ? align : 0, piece);
        (void)reader->NumBytesLeft();
    }
    return 0;
}
