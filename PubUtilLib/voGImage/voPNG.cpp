/*
 * Decodes PNG streams into one-level, 32-bit mipmaps and encodes level 0 of such images as PNG,
 * through libpng. Reading checks the signature, then sets up conversions so that libpng writes
 * four-byte, blue-first pixels straight into the new mipmap. Writing gathers the text fields first
 * and then sends header, pixels and text to the stream. Both directions keep their working data in
 * a heap state object owned by the caller of the function with the setjmp, so it stays valid
 * across libpng's error jump and is destroyed normally afterwards.
 */
#include "voGImage/voPNG.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/crUNIXStream.h"
#include "CoreLib/voProduct.h"
#include "voFile/voFileReplacer.h"
#include "voGImage/voMipmap.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <png.h>

namespace {

// ---- libpng callbacks ----
//
// libpng reports failures through png_error, which jumps back to the setjmp
// of the decode or encode call. The stream calls are kept in functions of
// their own that catch whatever the stream throws, so that no C++ exception
// crosses libpng's C frames and no object with a destructor is alive where
// png_error jumps.

void SilentError(png_structp png, png_const_charp) {
    // libpng requires that an error handler does not return, so this jumps back to the setjmp,
    // which then yields 1.
    png_longjmp(png, 1);
}

void SilentWarning(png_structp, png_const_charp) {}

// A short read and an exception both come back as false. ReadData raises png_error only after this
// function has returned, so the jump never leaves a try block.
bool ReadExactly(crStream* stream, void* data, size_t length) noexcept {
    try {
        return crCheckedReader(stream).Fits(length, 1) &&
               stream->Read(static_cast<uint32_t>(length), data) == length;
    } catch (...) {
        return false;
    }
}

bool WriteAll(crStream* stream, const void* data, size_t length) noexcept {
    try {
        return stream->Write(static_cast<uint32_t>(length), data) == length;
    } catch (...) {
        return false;
    }
}

void ReadData(png_structp png, png_bytep data, size_t length) {
    if (!ReadExactly(static_cast<crStream*>(png_get_io_ptr(png)), data, length))
        png_error(png, "Read past the end of the data");
}

void WriteData(png_structp png, png_bytep data, size_t length) {
    if (!WriteAll(static_cast<crStream*>(png_get_io_ptr(png)), data, length))
        png_error(png, "Write failed");
}

// Given as an empty function because libpng would replace a null one with its default, which
// treats the I/O pointer as a FILE.
void FlushData(png_structp) {}

// ---- Decoding ----

// libpng allocates the length that a text or other chunk states before it
// reads the chunk, whatever its chunk limits say. No allocation of the
// decoder needs more than the data itself holds, or a few of its own rows
// (at most 16384 pixels of 8 bytes) when the data is smaller: larger
// requests fail, which libpng treats as a chunk it cannot keep or an error.
struct ReadAllocLimit {
    // Bound in bytes for a single request, not for the sum of all requests.
    size_t fMaxBlock;
};

png_voidp LimitedMalloc(png_structp png, png_alloc_size_t size) {
    const auto* limit = static_cast<const ReadAllocLimit*>(png_get_mem_ptr(png));
    return size <= limit->fMaxBlock ? std::malloc(size) : nullptr;
}

void LimitedFree(png_structp, png_voidp block) {
    std::free(block);
}

struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    crRef<voMipmap> image;
    std::vector<png_bytep> rows;
    ReadAllocLimit limit;
};

// Expects the stream just behind the signature and a fresh state. Returns an image whose reference
// the caller owns, or null after any failure.
voMipmap* Decode(ReadState* s, crStream* stream) {
    const uint32_t eof = stream->GetEOF(), pos = stream->GetPosition();
    // Must be set before the read struct is created, since libpng allocates through LimitedMalloc
    // from then on. With 1000 bytes left the bound is 4 x 4096 x 8 = 131072; with 5 MB left it is
    // 5 MB. The comparison keeps eof - pos from wrapping.
    s->limit.fMaxBlock =
        std::max<size_t>(eof > pos ? eof - pos : 0, size_t(4) * voMipmap::kMaxDimension * 8);
    s->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning,
                                      &s->limit, LimitedMalloc, LimitedFree);
    if (!s->png)
        return nullptr;
    s->info = png_create_info_struct(s->png);
    s->endInfo = png_create_info_struct(s->png);
    if (!s->info || !s->endInfo) {
        png_destroy_read_struct(&s->png, &s->info, &s->endInfo);
        return nullptr;
    }
    // Every later png_error, including those from ReadData, lands here. The image is dropped as
    // well, so a partly decoded picture is never returned.
    if (setjmp(png_jmpbuf(s->png))) {
        png_destroy_read_struct(&s->png, &s->info, &s->endInfo);
        s->image = nullptr;
        return nullptr;
    }

    png_set_read_fn(s->png, stream, ReadData);
    // IRead has already consumed the eight signature bytes; without this call libpng would look
    // for them again.
    png_set_sig_bytes(s->png, 8);
    png_set_user_limits(s->png, voMipmap::kMaxDimension, voMipmap::kMaxDimension);
    png_read_info(s->png, s->info);

    const png_uint_32 width = png_get_image_width(s->png, s->info);
    const png_uint_32 height = png_get_image_height(s->png, s->info);
    const int colorType = png_get_color_type(s->png, s->info);
    const int bitDepth = png_get_bit_depth(s->png, s->info);
    if (!voMipmap::IsSizeAcceptable(width, height))
        png_error(s->png, "Image is too large");

    // Every colour type and depth ends as four 8-bit bytes, blue first.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s->png);
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s->png);
    // Samples below 8 bits are scaled to the full range before being spread over three channels: a
    // 4-bit 15 becomes 255 and a 2-bit 1 becomes 85.
    if (colorType == PNG_COLOR_TYPE_GRAY) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(s->png);
        png_set_gray_to_rgb(s->png);
    }
    if (png_get_valid(s->png, s->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(s->png);
    else if (!(colorType & PNG_COLOR_MASK_ALPHA))
        png_set_filler(s->png, 0xFF, PNG_FILLER_AFTER);
    // Keeps only the high byte of each sample, so 0x12FF becomes 0x12.
    if (bitDepth == 16)
        png_set_strip_16(s->png);
    png_set_bgr(s->png);
    // Lets png_read_image run all passes of an interlaced image; the rows then hold the finished
    // picture.
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    // Asked after png_read_update_info, so the size includes the conversions. The row pointers lie
    // width x 4 bytes apart, and a longer row would run into the next one or past the buffer.
    if (png_get_rowbytes(s->png, s->info) != size_t(width) * 4)
        png_error(s->png, "Unexpected row size");

    s->image = crRef<voMipmap>(new voMipmap(width, height, voMipmap::kARGB32Config, 1,
                                            voBitmap::kUncompressed, voBitmap::kRGB8888),
                               crStealRef);
    s->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        s->rows[y] = s->image->GetImage() + size_t(y) * width * 4;
    png_read_image(s->png, s->rows.data());
    // Reads the chunks behind the pixels too; an error there still discards the finished image.
    png_read_end(s->png, s->endInfo);
    png_destroy_read_struct(&s->png, &s->info, &s->endInfo);
    return s->image.Release();
}

// ---- Encoding ----

struct WriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    std::vector<std::string> keys;   // Latin-1
    std::vector<std::string> values; // Latin-1
    std::vector<png_text> texts;
};

// A text field's key: its first 79 bytes, without surrounding white space,
// as Latin-1.
std::string MakeKey(const ST::string& key) {
    // The cut is made on UTF-8 bytes and the trimming follows, so a space left at the cut goes
    // too. Latin-1 needs no more bytes than UTF-8, so the limit still holds after conversion.
    std::string_view bytes = key.view().substr(0, voPNG::kMaxKeyLength);
    const char* space = " \t\r\n";
    const size_t first = bytes.find_first_not_of(space);
    if (first == std::string_view::npos)
        return std::string();
    bytes = bytes.substr(first, bytes.find_last_not_of(space) - first + 1);
    // The cut may have split a character; its bytes become '?'.
    return ST::string(bytes.data(), bytes.size(), ST::substitute_invalid).to_latin_1();
}

void AddText(WriteState* s, const ST::string& key, const ST::string& value) {
    std::string latinKey = MakeKey(key);
    if (latinKey.empty())
        return; // a PNG cannot hold a field without a key
    // Keys and values are added in pairs, because IWrite matches them by index.
    s->keys.push_back(std::move(latinKey));
    s->values.push_back(value.to_latin_1());
}

ST::string CreationTime() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[51];
    // A result that does not fit would give length 0 and thus an empty string, not leftover bytes
    // of the array.
    const size_t length = std::strftime(text, sizeof(text), "%a, %d-%b-%Y %T", &utc);
    return ST::string(text, length, ST::substitute_invalid);
}

bool Encode(WriteState* s, crStream* stream, const uint8_t* pixels, uint32_t width, uint32_t height,
            uint32_t rowBytes) {
    s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (!s->png)
        return false;
    s->info = png_create_info_struct(s->png);
    if (!s->info) {
        png_destroy_write_struct(&s->png, nullptr);
        return false;
    }
    // After a failure the stream may already hold the beginning of a PNG; false is the caller's
    // sign to discard it.
    if (setjmp(png_jmpbuf(s->png))) {
        png_destroy_write_struct(&s->png, &s->info);
        return false;
    }

    png_set_write_fn(s->png, stream, WriteData, FlushData);
    png_set_IHDR(s->png, s->info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s->png, s->info);
    // The pixels are blue first while PNG stores red first. libpng swaps the bytes in its own row
    // copy, so the source image is not altered and the const_cast below only satisfies its
    // interface.
    png_set_bgr(s->png);

    s->rows.resize(height);
    for (uint32_t y = 0; y < height; ++y)
        s->rows[y] = const_cast<png_bytep>(pixels) + size_t(y) * rowBytes;
    png_write_image(s->png, s->rows.data());

    // Text chunks go with the end, after the image data.
    if (!s->texts.empty())
        png_set_text(s->png, s->info, s->texts.data(), static_cast<int>(s->texts.size()));
    png_write_end(s->png, s->info);
    png_destroy_write_struct(&s->png, &s->info);
    return true;
}

} // namespace

voPNG& voPNG::Instance() {
    static voPNG instance;
    return instance;
}

voMipmap* voPNG::IRead(crStream* stream) {
    if (!stream || !crCheckedReader(stream).Fits(8, 1))
        return nullptr;
    png_byte signature[8];
    // On a mismatch the stream is not rewound; the bytes read stay consumed.
    if (stream->Read(8, signature) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return nullptr;
    auto state = std::make_unique<ReadState>();
    return Decode(state.get(), stream);
}

voMipmap* voPNG::ReadFromFile(const voFileName& fileName) {
    crUNIXStream file;
    if (!file.Open(fileName, "rb"))
        return nullptr;
    return IRead(&file);
}

bool voPNG::IWrite(const voMipmap* source, crStream* stream, const TextFields& textFields) {
    if (!source || !stream || !source->GetImage() || source->GetPixelSize() != 32 ||
        source->GetCompressionType() == voBitmap::kDirectXCompression)
        return false;
    const uint32_t width = source->GetWidth(), height = source->GetHeight();
    const uint32_t rowBytes = width * 4;
    // Checks in 64 bits that all rows lie inside the buffer, since Encode builds its row pointers
    // without further tests.
    if (width == 0 || height == 0 || uint64_t(rowBytes) * height > source->GetTotalSize())
        return false;

    auto state = std::make_unique<WriteState>();
    // The built-in fields come first. A caller's field with the same key is added as another entry
    // and does not replace them.
    AddText(state.get(), ST::string("Software"), voProduct::ProductString());
    AddText(state.get(), ST::string("Creation Time"), CreationTime());
    for (const auto& [key, value] : textFields)
        AddText(state.get(), key, value);
    // Runs only after every field has been added: each png_text points into the strings, and a
    // vector that grew later could move them and leave those pointers dangling.
    for (size_t i = 0; i < state->keys.size(); ++i) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = state->keys[i].data();
        text.text = state->values[i].data();
        text.text_length = state->values[i].size();
        state->texts.push_back(text);
    }
    return Encode(state.get(), stream, source->GetImage(), width, height, rowBytes);
}

bool voPNG::WriteToFile(const voFileName& fileName, const voMipmap* source,
                        const TextFields& textFields) {
    // The callback refers to the arguments by reference, so it must run before this call returns;
    // its result reports whether a complete PNG was written.
    return voFileReplacer::WriteFileReplacing(
        fileName, [&](crStream* file) { return IWrite(source, file, textFields); });
}
