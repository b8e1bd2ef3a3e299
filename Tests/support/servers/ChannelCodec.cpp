/*
 * Turns field values into wire bytes and a byte stream back into messages, both driven by the
 * descriptor that MsgTable holds for an id. EncodeMsg and Next walk the descriptor's fields in
 * order and carry the size announced by a variable count forward to the variable data after it.
 * Each builds its result in a local and hands it over only on success, so a failed call leaves the
 * caller's bytes or message as they were. Next also moves its read position only past a whole
 * message, so it can be called again once more bytes are fed.
 */
#include "support/servers/ChannelCodec.h"

#include "support/servers/WireBytes.h"

namespace test {

MsgTable::MsgTable(std::initializer_list<MsgDesc> messages) {
    // Of two descriptors with the same id the later one stays.
    for (const MsgDesc& msg : messages)
        fMessages[msg.id] = msg;
}

// The pointer leads into the table's own map, which nothing changes after construction, so it
// holds for as long as the table does.
const MsgDesc* MsgTable::Find(uint16_t id) const {
    auto it = fMessages.find(id);
    return it == fMessages.end() ? nullptr : &it->second;
}

// An index past the end also reads as 0, and so does a field of several integers, not as its first
// one. A caller that must tell these from a real 0 looks at fields itself.
uint32_t ChannelMsg::U32(size_t index) const {
    if (index >= fields.size())
        return 0;
    if (const auto* value = std::get_if<uint32_t>(&fields[index]))
        return *value;
    return 0;
}

std::vector<uint32_t> ChannelMsg::Ints(size_t index) const {
    if (index >= fields.size())
        return {};
    if (const auto* value = std::get_if<std::vector<uint32_t>>(&fields[index]))
        return *value;
    // A single integer comes back as a list of one, so a caller can read integer fields alike
    // whatever their count.
    if (const auto* value = std::get_if<uint32_t>(&fields[index]))
        return {*value};
    return {};
}

std::u16string ChannelMsg::Text(size_t index) const {
    if (index >= fields.size())
        return {};
    if (const auto* value = std::get_if<std::u16string>(&fields[index]))
        return *value;
    return {};
}

std::string ChannelMsg::Bytes(size_t index) const {
    if (index >= fields.size())
        return {};
    if (const auto* value = std::get_if<std::string>(&fields[index]))
        return *value;
    return {};
}

bool EncodeMsg(const MsgDesc& desc, const FieldValues& values, std::string* out,
               std::string* error) {
    if (values.size() != desc.fields.size()) {
        *error = desc.name + ": " + std::to_string(values.size()) + " values for " +
                 std::to_string(desc.fields.size()) + " fields";
        return false;
    }
    std::string bytes;
    PutU16(bytes, desc.id);
    uint64_t varBytes = 0; // bytes the last variable count announced
    for (size_t i = 0; i < desc.fields.size(); ++i) {
        const Field& field = desc.fields[i];
        const FieldValue& value = values[i];
        const std::string where = desc.name + " field " + std::to_string(i);
        switch (field.type) {
        case kFieldInteger:
            // Counts 0 and 1 both mean one plain integer; from 2 on the value must be a list of
            // exactly that length.
            if (field.count <= 1) {
                const auto* v = std::get_if<uint32_t>(&value);
                if (!v) {
                    *error = where + ": an integer expected";
                    return false;
                }
                PutInt(bytes, *v, field.size);
            } else {
                const auto* v = std::get_if<std::vector<uint32_t>>(&value);
                if (!v || v->size() != field.count) {
                    *error = where + ": " + std::to_string(field.count) + " integers expected";
                    return false;
                }
                for (uint32_t x : *v)
                    PutInt(bytes, x, field.size);
            }
            break;
        case kFieldString: {
            const auto* v = std::get_if<std::u16string>(&value);
            if (!v) {
                *error = where + ": a text expected";
                return false;
            }
            // The count is 16 bits wide; a longer text is cut to its length
            // modulo 65536 so that exactly the counted units follow.
            const uint16_t units = static_cast<uint16_t>(v->size());
            PutU16(bytes, units);
            PutUtf16(bytes, std::u16string_view(*v).substr(0, units));
            break;
        }
        case kFieldData: {
            const auto* v = std::get_if<std::string>(&value);
            if (!v || v->size() != uint64_t(field.count) * field.size) {
                *error =
                    where + ": " + std::to_string(field.count * field.size) + " bytes expected";
                return false;
            }
            bytes += *v;
            break;
        }
        case kFieldVarCount: {
            const auto* v = std::get_if<uint32_t>(&value);
            if (!v) {
                *error = where + ": an element count expected";
                return false;
            }
            PutU32(bytes, *v);
            // A count of 3 with elements of 4 bytes makes the next variable field need exactly 12
            // bytes. The count is not compared with the field's maximum here, whereas the decoder
            // refuses one above it.
            varBytes = uint64_t(*v) * field.size;
            break;
        }
        case kFieldVarPtr: {
            const auto* v = std::get_if<std::string>(&value);
            if (!v || v->size() != varBytes) {
                *error = where + ": " + std::to_string(varBytes) + " bytes expected";
                return false;
            }
            bytes += *v;
            // The announced size is used up: another variable field without a count of its own may
            // only be empty.
            varBytes = 0;
            break;
        }
        default:
            *error = where + ": unknown field kind";
            return false;
        }
    }
    // Appended, not assigned, so several messages can be encoded one after another into the same
    // string.
    out->append(bytes);
    return true;
}

ChannelDecoder::Result ChannelDecoder::Next(ChannelMsg* msg, std::string* error) {
    // Each call parses from the start of the message again: simple, and no
    // partial state can go stale when the rest arrives.
    WireReader in(std::string_view(fInput).substr(fRead));
    uint16_t id;
    if (!in.U16(&id))
        return kNeedMore;
    const MsgDesc* desc = fTable.Find(id);
    // Without a descriptor the end of the message cannot be found, so an unknown id fails as soon
    // as its two bytes are in.
    if (!desc) {
        *error = "unknown message id " + std::to_string(id);
        return kError;
    }
    ChannelMsg out;
    out.id = id;
    out.name = desc->name;
    PutU16(out.record, id);
    uint32_t varCount = 0, varSize = 0;
    for (const Field& field : desc->fields) {
        switch (field.type) {
        case kFieldInteger: {
            const uint32_t count = field.count <= 1 ? 1 : field.count;
            // Checked before the field is read, so GetInt below only gets a width of 1, 2 or 4.
            if (field.size != 1 && field.size != 2 && field.size != 4) {
                *error = desc->name + ": integer width " + std::to_string(field.size);
                return kError;
            }
            std::string_view raw;
            if (!in.Bytes(uint64_t(count) * field.size, &raw))
                return kNeedMore;
            out.record.append(raw);
            std::vector<uint32_t> values;
            for (uint32_t i = 0; i < count; ++i)
                values.push_back(GetInt(raw.data() + i * field.size, field.size));
            // The same split as in EncodeMsg, so decoded fields can be encoded again with the same
            // descriptor.
            if (field.count <= 1)
                out.fields.emplace_back(values[0]);
            else
                out.fields.emplace_back(std::move(values));
            break;
        }
        case kFieldString: {
            // For Str(64) the capacity is 128 bytes: 63 units take 126 and pass, 64 take 128 and
            // are refused. The check needs only the count, so an overlong text fails without
            // waiting for its characters.
            uint16_t units;
            if (!in.U16(&units))
                return kNeedMore;
            // Room for the terminating zero: 2L must stay below the field.
            if (uint64_t(units) * 2 >= uint64_t(field.count) * field.size) {
                *error = desc->name + ": text of " + std::to_string(units) +
                         " units for a field of " + std::to_string(field.count);
                return kError;
            }
            std::string_view raw;
            if (!in.Bytes(uint64_t(units) * 2, &raw))
                return kNeedMore;
            out.fields.emplace_back(GetUtf16(raw));
            std::string widened(raw);
            // Filled with zeros to the capacity, so the text's length does not shift the fields
            // after it. In Str(64) a text of 5 units gives 10 bytes and 118 zeros.
            widened.resize(size_t(field.count) * field.size, '\0');
            out.record += widened;
            break;
        }
        case kFieldData: {
            std::string_view raw;
            if (!in.Bytes(uint64_t(field.count) * field.size, &raw))
                return kNeedMore;
            out.fields.emplace_back(std::string(raw));
            out.record.append(raw);
            break;
        }
        case kFieldVarCount: {
            uint32_t count;
            if (!in.U32(&count))
                return kNeedMore;
            // Refused before the elements arrive; otherwise the decoder would go on asking for
            // data up to a size the table does not allow.
            if (count > field.count) {
                *error = desc->name + ": " + std::to_string(count) + " elements, at most " +
                         std::to_string(field.count);
                return kError;
            }
            PutU32(out.record, count);
            out.fields.emplace_back(count);
            varCount = count;
            varSize = field.size;
            break;
        }
        case kFieldVarPtr: {
            std::string_view raw;
            // With no count before it both factors are 0 and the field is empty. The bytes enter
            // the record unpadded, unlike a text, so records of one id can differ in length.
            if (!in.Bytes(uint64_t(varCount) * varSize, &raw))
                return kNeedMore;
            out.fields.emplace_back(std::string(raw));
            out.record.append(raw);
            varCount = varSize = 0;
            break;
        }
        default:
            *error = desc->name + ": unknown field kind";
            return kError;
        }
    }
    fRead += in.Position();
    // Keep the buffer from growing without end on a long stream.
    if (fRead > 65536 && fRead * 2 > fInput.size()) {
        // With 70000 bytes read of 100000, the 30000 left move to the front; with 200000 in the
        // buffer the erase waits. A move thus copies fewer bytes than it frees. The message owns
        // copies of its bytes, so it does not depend on the buffer any more.
        fInput.erase(0, fRead);
        fRead = 0;
    }
    *msg = std::move(out);
    return kMessage;
}

} // namespace test
