#include "voGImage/voJPEG.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/crUNIXStream.h"
#include "voFile/voFileReplacer.h"
#include "voGImage/voMipmap.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <jpeglib.h>

namespace {

// ---- The last error text ----

std::mutex gErrorMutex;
char gLastError[JMSG_LENGTH_MAX] = "Success";

void SetLastError(const char* text) {
    std::lock_guard lock(gErrorMutex);
    std::strncpy(gLastError, text, sizeof(gLastError) - 1);
    gLastError[sizeof(gLastError) - 1] = '\0';
}

// ---- libjpeg error handling ----
//
// libjpeg reports a fatal error by calling error_exit, which must not
// return. Ours records the message and jumps back to the setjmp of the
// decode or encode call. The functions that call setjmp keep every value
// they need after the jump in heap state and construct no objects with
// destructors after it.

struct ErrorManager {
    jpeg_error_mgr pub; // first, so that libjpeg's pointer is ours too
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    SetLastError(buffer);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void DropMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager* err) {
    jpeg_std_error(&err->pub);
    err->pub.error_exit = ErrorExit;
    err->pub.output_message = DropMessage;
}

// ---- Decoding ----

struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::vector<uint8_t> data;     // the JPEG file
    std::vector<uint8_t> scanline; // one decoded row
    crRef<voMipmap> image;
};

constexpr long kMaxDecoderMemory = 128L * 1024 * 1024;

voMipmap* Decode(DecodeState* s) {
    s->cinfo.err = &s->err.pub;
    InstallErrorManager(&s->err);
    if (setjmp(s->err.jump)) {
        jpeg_destroy_decompress(&s->cinfo);
        s->image = nullptr;
        return nullptr;
    }

    jpeg_create_decompress(&s->cinfo);
    // A progressive image keeps every coefficient of the picture in memory;
    // beyond this the decoder gives up instead (4096 x 4096 at full colour
    // resolution needs 96 MB).
    s->cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&s->cinfo, s->data.data(), static_cast<unsigned long>(s->data.size()));
    jpeg_read_header(&s->cinfo, TRUE);

    if (!voMipmap::IsSizeAcceptable(s->cinfo.image_width, s->cinfo.image_height)) {
        SetLastError("Image is too large");
        jpeg_destroy_decompress(&s->cinfo);
        return nullptr;
    }
    // Every scan codes each 8x8 block of the first component with at least
    // one bit (its DC difference), so data with fewer bits than blocks is cut
    // short: the decoder would make the rest of a picture of any declared
    // size up from nothing.
    const uint64_t blocks =
        (uint64_t(s->cinfo.image_width) + 7) / 8 * ((uint64_t(s->cinfo.image_height) + 7) / 8);
    if (blocks > uint64_t(s->data.size()) * 8) {
        SetLastError("Image data is too short for its size");
        jpeg_destroy_decompress(&s->cinfo);
        return nullptr;
    }

    // Grey and YCbCr become RGB; anything else passes through unconverted.
    if (s->cinfo.jpeg_color_space == JCS_GRAYSCALE || s->cinfo.jpeg_color_space == JCS_YCbCr)
        s->cinfo.out_color_space = JCS_RGB;
    else
        s->cinfo.out_color_space = s->cinfo.jpeg_color_space;

    jpeg_start_decompress(&s->cinfo);

    const uint32_t width = s->cinfo.output_width;
    const uint32_t height = s->cinfo.output_height;
    const uint32_t components = static_cast<uint32_t>(s->cinfo.output_components);
    // A pixel holds four bytes; further components are dropped.
    const uint32_t copied = std::min<uint32_t>(components, 4);
    s->scanline.resize(size_t(width) * components);
    s->image = crRef<voMipmap>(new voMipmap(width, height, voMipmap::kRGB32Config, 1,
                                            voBitmap::kJPEGCompression, voBitmap::kRGB8888),
                               crStealRef);
    uint8_t* pixels = s->image->GetImage();
    const uint32_t rowBytes = s->image->GetRowBytes();

    while (s->cinfo.output_scanline < height) {
        uint8_t* row = pixels + size_t(s->cinfo.output_scanline) * rowBytes;
        JSAMPROW in = s->scanline.data();
        if (jpeg_read_scanlines(&s->cinfo, &in, 1) != 1)
            break;
        std::memset(row, 0xFF, size_t(width) * 4);
        for (uint32_t x = 0; x < width; ++x)
            std::memcpy(row + size_t(x) * 4, s->scanline.data() + size_t(x) * components, copied);
    }

    jpeg_finish_decompress(&s->cinfo);
    jpeg_destroy_decompress(&s->cinfo);

    // RGBA byte order to the engine's BGRA.
    const size_t count = size_t(width) * height;
    for (size_t i = 0; i < count; ++i)
        std::swap(pixels[i * 4], pixels[i * 4 + 2]);
    return s->image.Release();
}

// ---- Encoding ----

struct EncodeState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char* out = nullptr; // malloc'd by libjpeg, freed by us
    unsigned long outSize = 0;
    std::vector<uint8_t> row; // one RGB row
};

bool Encode(EncodeState* s, const uint8_t* pixels, uint32_t width, uint32_t height, int quality) {
    s->cinfo.err = &s->err.pub;
    InstallErrorManager(&s->err);
    if (setjmp(s->err.jump)) {
        jpeg_destroy_compress(&s->cinfo);
        return false;
    }

    jpeg_create_compress(&s->cinfo);
    jpeg_mem_dest(&s->cinfo, &s->out, &s->outSize);
    s->cinfo.image_width = width;
    s->cinfo.image_height = height;
    s->cinfo.input_components = 3;
    s->cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s->cinfo);
    jpeg_set_colorspace(&s->cinfo, JCS_YCbCr);
    jpeg_set_quality(&s->cinfo, quality, TRUE);
    jpeg_start_compress(&s->cinfo, TRUE);

    s->row.resize(size_t(width) * 3);
    while (s->cinfo.next_scanline < height) {
        // Rows of the source are width x 4 bytes apart; pixels are BGRA.
        const uint8_t* src = pixels + size_t(s->cinfo.next_scanline) * width * 4;
        for (uint32_t x = 0; x < width; ++x) {
            s->row[x * 3 + 0] = src[x * 4 + 2];
            s->row[x * 3 + 1] = src[x * 4 + 1];
            s->row[x * 3 + 2] = src[x * 4 + 0];
        }
        JSAMPROW in = s->row.data();
        jpeg_write_scanlines(&s->cinfo, &in, 1);
    }

    jpeg_finish_compress(&s->cinfo);
    jpeg_destroy_compress(&s->cinfo);
    return true;
}

} // namespace

voJPEG& voJPEG::Instance() {
    static voJPEG instance;
    return instance;
}

ST::string voJPEG::GetLastError() {
    std::lock_guard lock(gErrorMutex);
    return ST::string(gLastError, ST::substitute_invalid);
}

void voJPEG::ResetLastError() {
    SetLastError("Success");
}

voMipmap* voJPEG::IRead(crStream* stream) {
    ResetLastError();
    if (!stream || stream->GetEOF() == 0)
        return nullptr;
    if (!crCheckedReader(stream).Fits(4, 1))
        return nullptr;
    const uint32_t length = stream->ReadLE32();
    // The length is only believed as far as the stream has bytes.
    if (!crCheckedReader(stream).Fits(length, 1))
        return nullptr;

    auto state = std::make_unique<DecodeState>();
    state->data.resize(length);
    if (stream->Read(length, state->data.data()) != length)
        return nullptr;
    return Decode(state.get());
}

voMipmap* voJPEG::ReadFromFile(const voFileName& fileName) {
    ResetLastError();
    crUNIXStream file;
    if (!file.Open(fileName, "rb"))
        return nullptr;
    // The file's size is asked in 64 bits: the stream's own 32-bit size
    // would clamp a larger file and read only its start. Nothing beyond
    // 32 bits can be a JPEG here (the stream form counts its bytes in 32
    // bits). The bytes are read once, straight into the decoder's buffer.
    FILE* f = file.GetFILE();
    if (fseeko(f, 0, SEEK_END) != 0)
        return nullptr;
    const off_t end = ftello(f);
    file.Rewind();
    if (end <= 0)
        return nullptr;
    if (uint64_t(end) > UINT32_MAX) {
        SetLastError("File is too large");
        return nullptr;
    }
    const uint32_t size = static_cast<uint32_t>(end);

    auto state = std::make_unique<DecodeState>();
    state->data.resize(size);
    if (file.Read(size, state->data.data()) != size)
        return nullptr;
    return Decode(state.get());
}

bool voJPEG::IWrite(const voMipmap* source, crStream* stream) {
    ResetLastError();
    if (!source || !stream || !source->GetImage() || source->GetPixelSize() != 32 ||
        source->GetCompressionType() == voBitmap::kDirectXCompression)
        return false;
    const uint32_t width = source->GetWidth(), height = source->GetHeight();
    if (uint64_t(width) * height * 4 > source->GetTotalSize())
        return false;

    auto state = std::make_unique<EncodeState>();
    const bool ok = Encode(state.get(), source->GetImage(), width, height, GetWriteQuality());
    if (ok) {
        const uint32_t size = static_cast<uint32_t>(state->outSize);
        stream->WriteLE32(size);
        stream->Write(size, state->out);
    }
    std::free(state->out);
    return ok;
}

bool voJPEG::WriteToFile(const voFileName& fileName, const voMipmap* source) {
    crRAMStream encoded;
    if (!IWrite(source, &encoded))
        return false;
    // A plain JPEG file: the encoded bytes without their length in front.
    const uint32_t size = encoded.GetEOF() - 4;
    const uint8_t* bytes = encoded.GetData() + 4;
    return voFileReplacer::WriteFileReplacing(
        fileName, [&](crStream* file) { return file->Write(size, bytes) == size; });
}
