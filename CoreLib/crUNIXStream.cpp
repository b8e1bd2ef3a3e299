#include "CoreLib/crUNIXStream.h"

#include <unistd.h>

crUNIXStream::~crUNIXStream() {
    if (fRef)
        fclose(fRef);
}

bool crUNIXStream::Open(const voFileName& name, const char* mode) {
    // A second Open would otherwise lose the first file's handle for good.
    if (fRef) {
        fclose(fRef);
        fRef = nullptr;
    }
    fPosition = 0;
    fRef = fopen(name.AsString().c_str(), mode);
    return fRef != nullptr;
}

bool crUNIXStream::AtEnd() {
    return !fRef || ILooksAtEnd(fRef);
}

uint32_t crUNIXStream::Read(uint32_t count, void* buffer) {
    if (!fRef || count == 0)
        return 0;
    const size_t got = fread(buffer, 1, count, fRef);
    fPosition += static_cast<uint32_t>(got);
    return static_cast<uint32_t>(got);
}

uint32_t crUNIXStream::Write(uint32_t count, const void* buffer) {
    if (!fRef)
        return 0;
    // The position follows what reached the file, so after a short write it
    // still names the file's own offset.
    const size_t written = fwrite(buffer, 1, count, fRef);
    fPosition += static_cast<uint32_t>(written);
    return static_cast<uint32_t>(written);
}

void crUNIXStream::Skip(uint32_t delta) {
    if (!fRef)
        return;
    fPosition += delta;
    fseek(fRef, static_cast<long>(delta), SEEK_CUR);
}

void crUNIXStream::Rewind() {
    if (!fRef)
        return;
    fPosition = 0;
    fseek(fRef, 0, SEEK_SET);
}

void crUNIXStream::FastFwd() {
    if (!fRef)
        return;
    fseek(fRef, 0, SEEK_END);
    fPosition = IClampToStream(ftell(fRef));
}

void crUNIXStream::SetPosition(uint32_t position) {
    if (!fRef || position == fPosition)
        return;
    fPosition = position;
    fseek(fRef, static_cast<long>(position), SEEK_SET);
}

void crUNIXStream::Truncate() {
    if (!fRef)
        return;
    fflush(fRef);
    // A failure leaves the file's length as it was; GetEOF shows it.
    [[maybe_unused]] const int result = ftruncate(fileno(fRef), static_cast<off_t>(fPosition));
}

void crUNIXStream::Flush() {
    if (fRef)
        fflush(fRef);
}

uint32_t crUNIXStream::GetEOF() {
    return fRef ? IFileLength(fRef) : 0;
}
