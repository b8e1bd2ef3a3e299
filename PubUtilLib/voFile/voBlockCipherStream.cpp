#include "voFile/voBlockCipherStream.h"

#include "CoreLib/crByteOrder.h"
#include "CoreLib/crUNIXStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"
#include "voFile/voFileReplacer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/types.h>

namespace {

using crByteOrder::GetLE32;
using crByteOrder::PutLE32;

// Blocks are two 32-bit words stored little-endian, whatever the host.
void LoadBlock(const uint8_t* bytes, uint32_t block[2]) {
    block[0] = GetLE32(bytes);
    block[1] = GetLE32(bytes + 4);
}

void StoreBlock(const uint32_t block[2], uint8_t* bytes) {
    PutLE32(bytes, block[0]);
    PutLE32(bytes + 4, block[1]);
}

// The padding of a last partial block is never read back, so it only has to
// look like data; the C library's generator, seeded once, is enough.
uint8_t PaddingByte() {
    static std::once_flag seeded;
    std::call_once(seeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
    return static_cast<uint8_t>(std::rand());
}

std::mutex sDefaultKeyMutex;
std::array<uint32_t, 4> sDefaultKey = {
    voBlockCipherStream::kDefaultKey[0], voBlockCipherStream::kDefaultKey[1],
    voBlockCipherStream::kDefaultKey[2], voBlockCipherStream::kDefaultKey[3]};

} // namespace

std::array<uint32_t, 4> voBlockCipherStream::GetDefaultKey() {
    std::lock_guard<std::mutex> lock(sDefaultKeyMutex);
    return sDefaultKey;
}

void voBlockCipherStream::SetDefaultKey(const uint32_t key[4]) {
    std::lock_guard<std::mutex> lock(sDefaultKeyMutex);
    std::copy(key, key + 4, sDefaultKey.begin());
}

voBlockCipherStream::voBlockCipherStream(const voBlockCipherFormat& format, const uint32_t* key)
    : fFormat(format) {
    if (key) {
        std::copy(key, key + 4, fKey);
    } else {
        const std::array<uint32_t, 4> defaultKey = GetDefaultKey();
        std::copy(defaultKey.begin(), defaultKey.end(), fKey);
    }
}

voBlockCipherStream::~voBlockCipherStream() {
    Close();
}

bool voBlockCipherStream::IIsMagic(const voBlockCipherFormat& format, const char* bytes) {
    if (std::memcmp(bytes, format.writeMagic, kMagicSize) == 0)
        return true;
    return format.otherReadMagic && std::memcmp(bytes, format.otherReadMagic, kMagicSize) == 0;
}

bool voBlockCipherStream::IReadMagic(const voBlockCipherFormat& format, crStream* file) {
    char magic[kMagicSize];
    return file && file->Read(kMagicSize, magic) == kMagicSize && IIsMagic(format, magic);
}

ST::string voBlockCipherStream::InPlaceResult::Describe(const voFileName& name) const {
    const ST::string why = fError ? ST::format(" ({})", std::strerror(fError)) : ST::string();
    switch (fOutcome) {
    case kCannotRead:
        return ST::format("cannot read {}{}; it is left as it was", name, why);
    case kCutShort:
        if (fHeaderCut)
            return ST::format("{} is cut short: it holds {} of the {} header bytes; it is left "
                              "as it was",
                              name, fHeld, kHeaderSize);
        return ST::format("{} is cut short: it holds {} of {} bytes; it is left as it was", name,
                          fHeld, fStated);
    case kCannotReplace:
        return ST::format("cannot replace {}{}; it is left as it was", name, why);
    case kConverted:
    case kLeftAlone:
        break;
    }
    return ST::string();
}

voBlockCipherStream::InPlaceResult voBlockCipherStream::ICutShortResult() const {
    InPlaceResult result{InPlaceResult::kCutShort, 0};
    result.fHeld = fHeldSize;
    result.fStated = fHeaderCut ? 0 : fActualFileSize;
    result.fHeaderCut = fHeaderCut;
    return result;
}

voBlockCipherStream::InPlaceResult
voBlockCipherStream::IReplaceInPlace(const voFileName& name,
                                     const std::function<InPlaceResult(crStream*)>& write) {
    // The copy is made beside the file under a name nobody else has, so no
    // file of the user's is touched, and the rename cannot cross file
    // systems.
    InPlaceResult result{InPlaceResult::kConverted, 0};
    const bool replaced = voFileReplacer::WriteFileReplacing(name, [&](crStream* out) {
        result = write(out);
        return result.fOutcome == InPlaceResult::kConverted;
    });
    if (!replaced && result.fOutcome == InPlaceResult::kConverted)
        result = {InPlaceResult::kCannotReplace, errno};
    return result;
}

voBlockCipherStream::InPlaceResult
voBlockCipherStream::EncipherFileInPlace(const voFileName& name) const {
    crUNIXStream file;
    if (!file.Open(name, "rb"))
        return {InPlaceResult::kCannotRead, errno};
    if (IReadMagic(fFormat, &file)) {
        // Enciphered already; a copy cut short is no finished file to leave
        // as it is.
        voBlockCipherStream probe(fFormat, fKey);
        if (!probe.Open(name, "rb") && probe.IsCutShort())
            return probe.ICutShortResult();
        return {InPlaceResult::kLeftAlone, 0};
    }
    file.Rewind();
    return IReplaceInPlace(name, [&](crStream* out) -> InPlaceResult {
        const bool written = IWriteBlocksTo(&file, out);
        const int error = errno;
        // A read error would leave a shortened copy, which must not replace
        // the file.
        if (std::ferror(file.GetFILE()))
            return {InPlaceResult::kCannotRead, error};
        if (!written)
            return {InPlaceResult::kCannotReplace, error};
        return {InPlaceResult::kConverted, 0};
    });
}

void voBlockCipherStream::IReset() {
    fRef.reset();
    fRAMStream.reset();
    fBufferedStream = false;
    fActualFileSize = 0;
    fPosition = 0;
    fOpenMode = kOpenFail;
    fCutShort = fHeaderCut = false;
    fHeldSize = 0;
}

bool voBlockCipherStream::Open(const voFileName& name, const char* mode) {
    // Any earlier file or data goes; data collected for writing is dropped.
    IReset();

    if (mode && std::strcmp(mode, "wb") == 0) {
        fRAMStream = std::make_unique<crRAMStream>();
        fWriteFileName = name;
        fBufferedStream = true;
        fOpenMode = kOpenWrite;
        return true;
    }
    if (!mode || std::strcmp(mode, "rb") != 0)
        return false;

    fRef.reset(std::fopen(name.AsString().c_str(), "rb"));
    if (!fRef)
        return false;

    off_t fileSize = -1;
    if (fseeko(fRef.get(), 0, SEEK_END) == 0)
        fileSize = ftello(fRef.get());
    char magic[kMagicSize];
    uint8_t size[4];
    if (fileSize < 0 || fseeko(fRef.get(), 0, SEEK_SET) != 0 ||
        std::fread(magic, 1, kMagicSize, fRef.get()) != kMagicSize || !IIsMagic(fFormat, magic)) {
        fRef.reset();
        return false;
    }
    if (std::fread(size, 1, 4, fRef.get()) != 4) {
        fCutShort = fHeaderCut = true;
        fHeldSize = static_cast<uint64_t>(fileSize);
        fRef.reset();
        return false;
    }
    // A file cut short (a broken copy or download) is refused whole: read
    // short it would pass for a complete one.
    if (!ICheckWhole(static_cast<uint64_t>(fileSize), GetLE32(size))) {
        fRef.reset();
        return false;
    }

    if (fActualFileSize <= kMaxBufferedSize) {
        auto ram = std::make_unique<crRAMStream>();
        uint8_t piece[1024];
        while (fPosition < fActualFileSize) {
            const uint32_t got = IReadInPlace(sizeof(piece), piece);
            if (got == 0)
                break;
            ram->Write(got, piece);
        }
        fRef.reset();
        // Shortened while it was read: refused like any file cut short.
        if (ram->GetEOF() != fActualFileSize) {
            fCutShort = true;
            fHeldSize = ram->GetEOF();
            fPosition = 0;
            return false;
        }
        ram->Rewind();
        fRAMStream = std::move(ram);
        fBufferedStream = true;
        fPosition = 0;
    } else {
        fseeko(fRef.get(), kHeaderSize, SEEK_SET);
    }
    fOpenMode = kOpenRead;
    return true;
}

bool voBlockCipherStream::ICheckWhole(uint64_t fileSize, uint32_t stated) {
    fActualFileSize = stated;
    const uint64_t needed = (uint64_t(stated) + 7) / 8 * 8;
    const uint64_t blockBytes = fileSize > kHeaderSize ? (fileSize - kHeaderSize) / 8 * 8 : 0;
    if (blockBytes >= needed)
        return true;
    fCutShort = true;
    fHeldSize = std::min<uint64_t>(blockBytes, stated);
    return false;
}

bool voBlockCipherStream::Close() {
    bool ok = true;
    if (fOpenMode == kOpenWrite && fRAMStream) {
        fRAMStream->Rewind();
        ok = IWriteBlocks(fRAMStream.get(), fWriteFileName);
    }
    IReset();
    return ok;
}

bool voBlockCipherStream::IReadBlock(uint32_t block, uint8_t* out) {
    if (fseeko(fRef.get(), off_t(kHeaderSize) + off_t(block) * 8, SEEK_SET) != 0 ||
        std::fread(out, 1, 8, fRef.get()) != 8)
        return false;
    uint32_t words[2];
    LoadBlock(out, words);
    fFormat.decipher(words, fKey);
    StoreBlock(words, out);
    return true;
}

uint32_t voBlockCipherStream::IReadInPlace(uint32_t count, uint8_t* buffer) {
    if (!fRef || fPosition >= fActualFileSize || count == 0)
        return 0;
    count = std::min(count, fActualFileSize - fPosition);

    const uint32_t start = fPosition;
    uint32_t done = 0;
    uint8_t block[8];

    // A read that starts inside a block takes the rest of that block.
    const uint32_t offset = start % 8;
    if (offset != 0) {
        if (!IReadBlock(start / 8, block))
            return 0;
        done = std::min(count, 8 - offset);
        std::memcpy(buffer, block + offset, done);
    }

    // Whole blocks go straight into the caller's memory and are deciphered
    // there.
    const uint32_t whole = (count - done) / 8 * 8;
    if (whole > 0) {
        uint8_t* out = buffer + done;
        size_t got = 0;
        if (fseeko(fRef.get(), off_t(kHeaderSize) + off_t(start) + done, SEEK_SET) == 0)
            got = std::fread(out, 1, whole, fRef.get()) / 8 * 8;
        for (size_t i = 0; i < got; i += 8) {
            uint32_t words[2];
            LoadBlock(out + i, words);
            fFormat.decipher(words, fKey);
            StoreBlock(words, out + i);
        }
        done += static_cast<uint32_t>(got);
        if (got < whole)
            count = done;
    }

    // A read that ends inside a block takes that block's leading bytes.
    if (done < count && IReadBlock((start + done) / 8, block)) {
        std::memcpy(buffer + done, block, count - done);
        done = count;
    }

    fPosition = start + done;
    return done;
}

void voBlockCipherStream::ISyncFromRAM() {
    fPosition = fRAMStream->GetPosition();
}

bool voBlockCipherStream::AtEnd() {
    if (fBufferedStream)
        return fRAMStream->AtEnd();
    return fPosition >= fActualFileSize;
}

uint32_t voBlockCipherStream::Read(uint32_t count, void* buffer) {
    if (fOpenMode == kOpenFail)
        return 0;
    if (fBufferedStream) {
        const uint32_t got = fRAMStream->Read(count, buffer);
        ISyncFromRAM();
        return got;
    }
    return IReadInPlace(count, static_cast<uint8_t*>(buffer));
}

uint32_t voBlockCipherStream::Write(uint32_t count, const void* buffer) {
    if (fOpenMode != kOpenWrite)
        return 0;
    const uint32_t written = fRAMStream->Write(count, buffer);
    ISyncFromRAM();
    return written;
}

void voBlockCipherStream::Skip(uint32_t delta) {
    if (fOpenMode == kOpenFail)
        return;
    if (fBufferedStream) {
        fRAMStream->Skip(delta);
        ISyncFromRAM();
        return;
    }
    fPosition = delta > UINT32_MAX - fPosition ? UINT32_MAX : fPosition + delta;
}

void voBlockCipherStream::Rewind() {
    if (fOpenMode == kOpenFail)
        return;
    if (fBufferedStream) {
        fRAMStream->Rewind();
        ISyncFromRAM();
        return;
    }
    fPosition = 0;
}

void voBlockCipherStream::FastFwd() {
    if (fOpenMode == kOpenFail)
        return;
    if (fBufferedStream) {
        fRAMStream->FastFwd();
        ISyncFromRAM();
        return;
    }
    fPosition = fActualFileSize;
}

void voBlockCipherStream::Truncate() {
    if (fOpenMode == kOpenWrite)
        fRAMStream->Truncate();
}

uint32_t voBlockCipherStream::GetEOF() {
    // While writing, the data size is what has been collected so far.
    if (fOpenMode == kOpenWrite)
        return fRAMStream->GetEOF();
    return fActualFileSize;
}

bool voBlockCipherStream::IWriteBlocks(crStream* source, const voFileName& outName) const {
    if (!source)
        return false;
    return voFileReplacer::WriteFileReplacing(
        outName, [&](crStream* out) { return IWriteBlocksTo(source, out); });
}

bool voBlockCipherStream::IWriteBlocksTo(crStream* source, crStream* out) const {
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, fFormat.writeMagic, kMagicSize);
    bool ok = out->Write(kHeaderSize, header) == kHeaderSize;

    uint64_t total = 0;
    uint8_t block[8];
    while (ok) {
        const uint32_t got = source->Read(8, block);
        if (got == 0)
            break;
        for (uint32_t i = got; i < 8; ++i)
            block[i] = PaddingByte();
        uint32_t words[2];
        LoadBlock(block, words);
        fFormat.encipher(words, fKey);
        StoreBlock(words, block);
        ok = out->Write(8, block) == 8;
        total += got;
        if (got < 8)
            break;
    }
    // The size field is 32 bits; more data cannot be described.
    ok = ok && total <= UINT32_MAX;

    // The size is known only now; it goes back into the header.
    uint8_t size[4];
    PutLE32(size, static_cast<uint32_t>(total));
    if (ok) {
        out->SetPosition(kMagicSize);
        ok = out->Write(4, size) == 4;
    }
    return ok;
}

bool voBlockCipherStream::IOpenFromStream(crStream* source) {
    IReset();
    if (!source)
        return false;

    const uint32_t noted = source->GetPosition();
    source->Rewind();
    char magic[kMagicSize];
    uint8_t size[4];
    // Memory views throw when read past their end, so the header's bytes are
    // counted before they are read.
    if (source->GetSizeLeft() < kMagicSize || source->Read(kMagicSize, magic) != kMagicSize ||
        !IIsMagic(fFormat, magic)) {
        source->SetPosition(noted);
        return false;
    }
    const uint32_t sizeLeft = source->GetSizeLeft();
    if (sizeLeft < 4 || source->Read(4, size) != 4) {
        fCutShort = fHeaderCut = true;
        fHeldSize = kMagicSize + std::min<uint32_t>(sizeLeft, 4);
        source->SetPosition(noted);
        return false;
    }
    // Only as many blocks as the stated size needs are deciphered; bytes
    // after the data are ignored, never appended. A source without all of
    // them is refused, as a file cut short is.
    if (!ICheckWhole(uint64_t(kHeaderSize) + source->GetSizeLeft(), GetLE32(size))) {
        source->SetPosition(noted);
        return false;
    }
    uint32_t remaining = fActualFileSize;
    auto ram = std::make_unique<crRAMStream>();
    uint8_t block[8];
    while (remaining > 0) {
        if (source->Read(8, block) != 8)
            break;
        uint32_t words[2];
        LoadBlock(block, words);
        fFormat.decipher(words, fKey);
        StoreBlock(words, block);
        const uint32_t take = std::min<uint32_t>(8, remaining);
        ram->Write(take, block);
        remaining -= take;
    }
    if (remaining > 0) {
        fCutShort = true;
        fHeldSize = ram->GetEOF();
        source->SetPosition(noted);
        return false;
    }

    source->SetPosition(noted);
    ram->Rewind();
    fActualFileSize = ram->GetEOF();
    fRAMStream = std::move(ram);
    fPosition = 0;
    fBufferedStream = true;
    fOpenMode = kOpenRead;
    return true;
}
