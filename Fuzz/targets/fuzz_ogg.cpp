// An Ogg Vorbis file decoded with the channel from the input's first byte:
// a bounded read from the start, a seek and a read there.
#include "FuzzSupport.h"

#include "voAudioCore/voOGGCodec.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t settings = data[0];
    voOGGCodec reader(fuzz::WriteScratchFile("in.ogg", data + 1, size - 1).c_str(),
                      voAudioCore::ChannelSelect(settings % 3));
    if (!reader.IsValid())
        return 0;
    (void)reader.GetLengthInSecs();
    // A stream may state a length of gigabytes; a few blocks show the decoder's work.
    const uint32_t size32 = reader.GetDataSize();
    std::vector<uint8_t> block;
    voAudioFileReader::ReadBounded(&reader, size32 < 256 * 1024 ? size32 : 256 * 1024, &block);
    if (reader.SetPosition(size32 / 2)) {
        uint8_t piece[256];
        (void)reader.Read(reader.GetHeader().fBlockAlign * 16 <= sizeof(piece)
                              ? reader.GetHeader().fBlockAlign * 16
                              : 0,
                          piece);
    }
    (void)reader.NumBytesLeft();
    return 0;
}
