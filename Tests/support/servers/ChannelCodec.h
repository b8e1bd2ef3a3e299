// The servers' side of the table-driven message encoding that the
// gatekeeper, auth and game connections share.
//
// A message is a 16-bit id and the fields its descriptor lists, each encoded
// by its kind: integers little-endian in their width, a text as a 16-bit
// character count and that many UTF-16LE units, fixed data as is, and a
// variable field as a 32-bit element count followed by count × size bytes.
// The decoder also builds the packed record a receiver gets (the id, then
// each field with texts widened to their whole capacity), so tests can pin
// its length and bytes.
//
// These tables are written for the servers on their own: a fault the client
// shares with them would otherwise never show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace test {

// Field kinds and one descriptor (type, count, size), as the tables give them.
enum FieldKind : uint32_t {
    kFieldInteger = 0,
    kFieldString = 1,
    kFieldData = 2,
    kFieldVarPtr = 3,
    kFieldVarCount = 4,
};

struct Field {
    uint32_t type;
    uint32_t count;
    uint32_t size;
};

namespace fields {
constexpr Field U8{kFieldInteger, 0, 1};
constexpr Field U16{kFieldInteger, 0, 2};
constexpr Field U32{kFieldInteger, 0, 4};
constexpr Field Ints(uint32_t count, uint32_t size) {
    return {kFieldInteger, count, size};
}
constexpr Field Str(uint32_t units) {
    return {kFieldString, units, 2};
}
constexpr Field Data(uint32_t bytes) {
    return {kFieldData, bytes, 1};
}
constexpr Field VarCount(uint32_t maxCount, uint32_t elementSize) {
    return {kFieldVarCount, maxCount, elementSize};
}
constexpr Field VarPtr{kFieldVarPtr, 0, 0};
} // namespace fields

struct MsgDesc {
    std::string name;
    uint16_t id = 0;
    std::vector<Field> fields;
};

// One direction of a protocol: descriptors by message id.
class MsgTable {
public:
    MsgTable(std::initializer_list<MsgDesc> messages);
    // Null when the id has no descriptor.
    const MsgDesc* Find(uint16_t id) const;
    size_t Size() const { return fMessages.size(); }

private:
    std::map<uint16_t, MsgDesc> fMessages;
};

// One field's value:
//   uint32_t               an integer of count 0 or 1, or a variable count
//   std::vector<uint32_t>  the integers of a field of count n > 1
//   std::u16string         a text
//   std::string            fixed data or the bytes of a variable field
using FieldValue = std::variant<uint32_t, std::vector<uint32_t>, std::u16string, std::string>;
using FieldValues = std::vector<FieldValue>;

// A decoded message: its fields in descriptor order and the packed record.
struct ChannelMsg {
    uint16_t id = 0;
    std::string name;
    FieldValues fields;
    std::string record;

    // Typed access; a field of another kind gives 0 or empty.
    uint32_t U32(size_t index) const;
    std::vector<uint32_t> Ints(size_t index) const;
    std::u16string Text(size_t index) const;
    std::string Bytes(size_t index) const;
};

// Encodes one message for the wire: the id, then each value by its field.
// The values must match the descriptor one for one (a variable count's
// value is its element count and the following bytes must hold count ×
// size); on a mismatch the result is false and error says why. Texts are
// sent as given, without comparing them with the field's capacity.
bool EncodeMsg(const MsgDesc& desc, const FieldValues& values, std::string* out,
               std::string* error);

// Frames and decodes messages from a byte stream that may be split or
// merged anywhere. Feed appends bytes; Next takes one whole message from
// the front. Nothing is allocated before its bytes have arrived.
class ChannelDecoder {
public:
    enum Result { kNeedMore, kMessage, kError };

    explicit ChannelDecoder(const MsgTable& table) : fTable(table) {}

    void Feed(std::string_view bytes) { fInput.append(bytes); }
    // kError leaves a reason in error and the input as it was; the stream
    // cannot be framed past that point.
    Result Next(ChannelMsg* msg, std::string* error);
    size_t Buffered() const { return fInput.size() - fRead; }

private:
    const MsgTable& fTable;
    std::string fInput;
    size_t fRead = 0; // bytes of fInput already handed out
};

} // namespace test
