/*
 * Computes message digests behind one front that checks the order of calls. voChecksum tracks the
 * status and forwards the bytes to the voChecksumImpl that MakeImpl picked for its type; the
 * implementations check no order themselves. File, stream and buffer input all run the same cycle
 * of Start, adding bytes and Finish, while SetFromHexString puts in a known digest for comparison
 * without computing one.
 */
#include "vnEncryption/voChecksum.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/crStream.h"
#include "CoreLib/crUNIXStream.h"
#include "CoreLib/voFileName.h"

#include <openssl/evp.h>

#include <cstring>
#include <new>
#include <vector>

// fValue is sized from fSize, so fSize must stay declared before it in the class. The size comes
// from the digest kind, for example 32 bytes for SHA-256.
voEVPChecksum::voEVPChecksum(const EVP_MD* md)
    : fMd(md), fSize(static_cast<size_t>(EVP_MD_get_size(md))),
      fValue(std::make_unique<uint8_t[]>(fSize)) {}

voEVPChecksum::~voEVPChecksum() {
    EVP_MD_CTX_free(fCtx);
}

void voEVPChecksum::Start() {
    if (!fCtx) {
        fCtx = EVP_MD_CTX_new();
        if (!fCtx)
            throw std::bad_alloc();
    }
    EVP_DigestInit_ex(fCtx, fMd, nullptr);
}

void voEVPChecksum::AddTo(size_t size, const uint8_t* data) {
    EVP_DigestUpdate(fCtx, data, size);
}

void voEVPChecksum::Finish() {
    EVP_DigestFinal_ex(fCtx, fValue.get(), nullptr);
    // The reset clears the digest state but keeps the context, which the next Start initialises
    // again.
    EVP_MD_CTX_reset(fCtx);
}

voSHA0Checksum::voSHA0Checksum() {
    std::memset(fValue, 0, sizeof(fValue));
}

namespace {

std::unique_ptr<voChecksumImpl> MakeImpl(voChecksum::Type type) {
    switch (type) {
    case voChecksum::kSHA0:
        return std::make_unique<voSHA0Checksum>();
    case voChecksum::kSHA1:
        return std::make_unique<voEVPChecksum>(EVP_sha1());
    case voChecksum::kSHA256:
        return std::make_unique<voEVPChecksum>(EVP_sha256());
    // kMD5 lands here, as does any value outside the enum.
    default:
        return std::make_unique<voEVPChecksum>(EVP_md5());
    }
}

constexpr uint32_t kFileChunk = 1024 * 1024;

} // namespace

voChecksum::voChecksum(Type type) : fStatus(kReady), fType(type), fImpl(MakeImpl(type)) {}

// When the file cannot be opened the object stays kReady, and GetValue then throws.
voChecksum::voChecksum(Type type, const voFileName& file) : voChecksum(type) {
    CalcFromFile(file);
}

voChecksum::voChecksum(Type type, crStream* stream) : voChecksum(type) {
    CalcFromStream(stream);
}

voChecksum::voChecksum(Type type, size_t size, const uint8_t* data) : voChecksum(type) {
    Start();
    AddTo(size, data);
    Finish();
}

voChecksum::~voChecksum() = default;

void voChecksum::Start() {
    if (fStatus == kInvalid)
        throw voChecksumException("Checksum invalid");
    if (fStatus == kStarted)
        throw voChecksumException("Checksum in use");
    fImpl->Start();
    // Set only after the implementation has started, so an exception from it leaves the old status
    // in place.
    fStatus = kStarted;
}

void voChecksum::AddTo(size_t size, const uint8_t* data) {
    if (fStatus != kStarted)
        throw voChecksumException("Checksum not started");
    fImpl->AddTo(size, data);
}

void voChecksum::Finish() {
    if (fStatus != kStarted)
        throw voChecksumException("Checksum not started");
    fImpl->Finish();
    fStatus = kFinished;
}

void voChecksum::ICalcFromReader(crStream* stream) {
    if (fStatus == kStarted)
        throw voChecksumException("Checksum already started");
    Start();
    std::vector<uint8_t> buffer(kFileChunk);
    // Only a read of 0 bytes ends the loop; a short read is added like any other.
    for (;;) {
        const uint32_t got = stream->Read(kFileChunk, buffer.data());
        if (got == 0)
            break;
        fImpl->AddTo(got, buffer.data());
    }
    Finish();
}

void voChecksum::CalcFromFile(const voFileName& file) {
    crUNIXStream stream;
    if (!stream.Open(file, "rb"))
        return;
    ICalcFromReader(&stream);
}

void voChecksum::CalcFromStream(crStream* stream) {
    if (stream)
        ICalcFromReader(stream);
}

size_t voChecksum::GetSize() const {
    if (fStatus == kInvalid)
        throw voChecksumException("Checksum is invalid");
    return fImpl->GetSize();
}

const uint8_t* voChecksum::GetValue() const {
    if (fStatus != kFinished)
        throw voChecksumException("Checksum not finished");
    return fImpl->GetValue();
}

ST::string voChecksum::GetAsHexString() const {
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* value = GetValue();
    const size_t size = GetSize();
    std::string text(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        // The high half goes first: 0xA3 becomes a3.
        text[2 * i] = kDigits[value[i] >> 4];
        text[2 * i + 1] = kDigits[value[i] & 0x0F];
    }
    return ST::string(text, ST::assume_valid);
}

void voChecksum::SetFromHexString(const char* text) {
    if (fStatus == kInvalid)
        throw voChecksumException("Checksum invalid");
    if (fStatus == kStarted)
        throw voChecksumException("Checksum in use");
    const size_t size = fImpl->GetSize();
    // Two digits per byte, so SHA-1 needs exactly 40. The check comes before any byte is written,
    // so a rejected string leaves the earlier digest and status intact.
    if (!text || std::strlen(text) != size * 2)
        throw voChecksumException("Invalid string in ISetFromHexString");

    uint8_t* value = fImpl->GetValue();
    for (size_t i = 0; i < size; ++i) {
        const int high = crAscii::HexDigit(text[2 * i]);
        const int low = crAscii::HexDigit(text[2 * i + 1]);
        // A negative result marks a character that is no hex digit. A bad low digit turns the
        // whole byte into 0xFF, while a bad high one counts as 15: 3g gives 0xFF and g3 gives
        // 0xF3.
        if (low < 0)
            value[i] = 0xFF;
        else
            value[i] = static_cast<uint8_t>(((high < 0 ? 15 : high) << 4) | low);
    }
    fStatus = kFinished;
}

// Both sides must be finished and of one type, so an unfinished checksum is unequal even to
// itself.
bool voChecksum::operator==(const voChecksum& other) const {
    if (fStatus != kFinished || other.fStatus != kFinished || fType != other.fType)
        return false;
    const size_t size = fImpl->GetSize();
    if (size != other.fImpl->GetSize())
        return false;
    return std::memcmp(fImpl->GetValue(), other.fImpl->GetValue(), size) == 0;
}
