#include "voSDL/voSDLMemory.h"

#include "voSDL/voSDLValues.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voVarDescriptor.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// A place in one of the lists of owned objects.
constexpr uint64_t kSlot = sizeof(std::unique_ptr<voStateDataRecord>);
// What a list's block adds beyond its places: the allocator's header and
// rounding (see HeapBlock).
constexpr uint64_t kListBlock = 24;

uint64_t DescriptorTexts(const voVarDescriptor& var) {
    using voSDL::AddBytes;
    using voSDL::TextBytes;
    return AddBytes(AddBytes(TextBytes(var.GetName()), TextBytes(var.GetDefault())),
                    AddBytes(TextBytes(var.GetTypeString()), TextBytes(var.GetDisplayOptions())));
}

} // namespace

uint64_t voSDL::AddBytes(uint64_t a, uint64_t b) {
    return std::min(std::min(a, kBytesCap) + std::min(b, kBytesCap), kBytesCap);
}

uint64_t voSDL::MulBytes(uint64_t count, uint64_t each) {
    if (count == 0 || each == 0)
        return 0;
    if (count >= kBytesCap / each)
        return kBytesCap;
    return count * each;
}

uint64_t voSDL::HeapBlock(uint64_t bytes) {
    if (bytes == 0)
        return 0;
    // The allocator's chunks: an eight-byte header, sixteen-byte steps and
    // thirty-two bytes at least.
    const uint64_t chunk = (std::min(bytes, kBytesCap) + 8 + 15) & ~uint64_t(15);
    return std::max<uint64_t>(chunk, 32);
}

uint64_t voSDL::TextBytes(const ST::string& text) {
    // What a string holds in itself needs no block of its own.
    static const size_t kInline = std::string().capacity();
    return text.size() > kInline ? HeapBlock(uint64_t(text.size()) + 1) : 0;
}

uint64_t voSDL::RecordBytes() {
    return HeapBlock(sizeof(voStateDataRecord)) + 2 * kListBlock;
}

uint64_t voSDL::ComponentBytes(uint64_t components) {
    return HeapBlock(MulBytes(components, sizeof(voSDLValues::Component)));
}

uint64_t voSDL::SimpleVarBytes(const voVarDescriptor& var, uint64_t components) {
    const uint64_t own = kSlot + HeapBlock(sizeof(voSimpleStateVariable));
    return AddBytes(AddBytes(own, DescriptorTexts(var)), ComponentBytes(components));
}

uint64_t voSDL::NestedSlotBytes() {
    return kSlot;
}

uint64_t voSDL::NestedVarBytes(const voVarDescriptor& var, uint64_t records) {
    const uint64_t own = kSlot + HeapBlock(sizeof(voSDStateVariable));
    const uint64_t list = records ? AddBytes(MulBytes(records, kSlot), kListBlock) : 0;
    return AddBytes(AddBytes(own, DescriptorTexts(var)), list);
}
