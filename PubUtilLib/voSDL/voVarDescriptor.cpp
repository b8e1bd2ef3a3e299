/*
 * Turns type names into types and moves descriptors to and from their stream form. One table
 * serves both SetType methods: the base takes the overall type from it, the simple descriptor also
 * the component type and count. Each Read and Write handles the shared fields first through
 * IReadBase or IWriteBase, then the subclass's own, so the two sides must keep the same field
 * order and widths.
 */
#include "voSDL/voVarDescriptor.h"

#include "CoreLib/crStream.h"
#include "vnMessage/voMessage.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSDLStream.h"
#include "voSDL/voStateDescriptor.h"

namespace {

// One accepted name with the type it gives and how an element is made up: "rgba8" is kRGBA8,
// stored as 4 components of kByte.
struct TypeName {
    const char* fName;
    voVarDescriptor::Type fType;
    voVarDescriptor::Type fAtomicType;
    int fAtomicCount; // 0: leave the atomic count as it is
};

// In the order names are tried; "quat" matches any name that starts with it.
constexpr TypeName kTypeNames[] = {
    {"vector3", voVarDescriptor::kVector3, voVarDescriptor::kFloat, 3},
    {"point3", voVarDescriptor::kPoint3, voVarDescriptor::kFloat, 3},
    {"rgb", voVarDescriptor::kRGB, voVarDescriptor::kFloat, 3},
    {"rgba", voVarDescriptor::kRGBA, voVarDescriptor::kFloat, 4},
    {"rgb8", voVarDescriptor::kRGB8, voVarDescriptor::kByte, 3},
    {"rgba8", voVarDescriptor::kRGBA8, voVarDescriptor::kByte, 4},
    {"quat", voVarDescriptor::kQuaternion, voVarDescriptor::kFloat, 4},
    {"int", voVarDescriptor::kInt, voVarDescriptor::kInt, 0},
    {"byte", voVarDescriptor::kByte, voVarDescriptor::kByte, 0},
    {"short", voVarDescriptor::kShort, voVarDescriptor::kShort, 0},
    {"float", voVarDescriptor::kFloat, voVarDescriptor::kFloat, 0},
    {"double", voVarDescriptor::kDouble, voVarDescriptor::kDouble, 0},
    {"time", voVarDescriptor::kTime, voVarDescriptor::kTime, 0},
    {"ageTimeOfDay", voVarDescriptor::kAgeTimeOfDay, voVarDescriptor::kAgeTimeOfDay, 0},
    {"bool", voVarDescriptor::kBool, voVarDescriptor::kBool, 0},
    {"string32", voVarDescriptor::kString32, voVarDescriptor::kString32, 0},
    {"voKey", voVarDescriptor::kKey, voVarDescriptor::kKey, 0},
    {"message", voVarDescriptor::kCreatable, voVarDescriptor::kCreatable, 0},
    {"creatable", voVarDescriptor::kCreatable, voVarDescriptor::kCreatable, 0},
};

// Quaternions match on their first four letters, so "Quaternion" is found while "qua" is not.
// Other names must match whole, which keeps "rgb" from catching "rgba8" although it stands earlier
// in the table.
const TypeName* FindTypeName(const ST::string& name) {
    if (name.empty())
        return nullptr;
    for (const TypeName& entry : kTypeNames) {
        if (entry.fType == voVarDescriptor::kQuaternion) {
            if (name.size() >= 4 && name.compare_ni("quat", 4) == 0)
                return &entry;
        } else if (name.compare_i(entry.fName) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

voVarDescriptor::Type voVarDescriptor::TypeFromName(const ST::string& typeName) {
    if (const TypeName* entry = FindTypeName(typeName))
        return entry->fType;
    // Tried after the table, so '$' names are the one group accepted without an entry there.
    if (!typeName.empty() && typeName[0] == '$')
        return kStateDescriptor;
    return kNone;
}

// Reads other before any check, so it must not be null. A subclass's atomic type and count or
// nested description are not carried over.
void voVarDescriptor::CopyFrom(const voVarDescriptor* other) {
    fName = other->fName;
    fDefault = other->fDefault;
    fCount = other->fCount;
    fType = other->fType;
    fTypeString = other->fTypeString;
    fDisplayOptions = other->fDisplayOptions;
    fFlags = other->fFlags;
}

bool voVarDescriptor::SetType(const ST::string& typeName) {
    const Type type = TypeFromName(typeName);
    if (type == kNone)
        return false;
    fType = type;
    fTypeString = typeName;
    return true;
}

bool voVarDescriptor::Read(crStream* stream) {
    return IReadBase(stream);
}

void voVarDescriptor::Write(crStream* stream) const {
    IWriteBase(stream);
}

// Reads everything into locals and assigns at the end, so a refused or truncated block leaves the
// descriptor as it was. fTypeString is not part of the stream and keeps its earlier value even on
// success.
bool voVarDescriptor::IReadBase(crStream* stream) {
    crCheckedReader in(stream);
    uint8_t version = 0;
    if (!in.Byte(&version))
        return false;
    // Nothing past the format byte is consumed on a mismatch, so the stream is left in the middle
    // of the block.
    if (version != kVersion) {
        voSDLMgr::GetInstance()->WarningMsg(
            ST::format("SDL VarDescriptor version mismatch, read {}, should be {} - ignoring",
                       version, kVersion));
        return false;
    }
    ST::string name, displayOptions, defaultText;
    uint16_t optionsLength = 0;
    if (!in.SafeString(&name, ST::substitute_invalid) || !in.LE16(&optionsLength))
        return false;
    // The display options are a message string: u16 length, then Latin-1
    // bytes, which always decode.
    std::string optionBytes(optionsLength, '\0');
    // The length is 16 bits wide, so a damaged one can ask for at most 65535 bytes before the read
    // fails.
    if (!in.Bytes(optionsLength, optionBytes.data()))
        return false;
    displayOptions = ST::string::from_latin_1(optionBytes.data(), optionBytes.size());

    uint32_t count = 0, flags = 0;
    uint8_t type = 0;
    if (!in.LE32(&count) || !in.Byte(&type) ||
        !in.SafeString(&defaultText, ST::substitute_invalid) || !in.LE32(&flags))
        return false;
    fName = name;
    fDisplayOptions = displayOptions;
    fCount = static_cast<int32_t>(count);
    // Going through int8_t brings the sign back: kNone is written as byte 255 and must return as
    // -1, not 255. Every enumerator fits, the largest being kRGBA8 at 56.
    fType = static_cast<Type>(static_cast<int8_t>(type));
    fDefault = defaultText;
    fFlags = flags;
    return true;
}

void voVarDescriptor::IWriteBase(crStream* stream) const {
    stream->WriteByte(kVersion);
    stream->WriteSafeString(fName);
    voMsgStringHelper::Poke(fDisplayOptions, stream);
    stream->WriteLE32(static_cast<uint32_t>(fCount));
    stream->WriteByte(static_cast<uint8_t>(fType));
    stream->WriteSafeString(fDefault);
    stream->WriteLE32(fFlags);
}

// ---- voSimpleVarDescriptor ----

bool voSimpleVarDescriptor::SetType(const ST::string& typeName) {
    // The base has already changed the type and type text when the '$' case below returns false,
    // so a false result does not mean the descriptor is untouched.
    if (!voVarDescriptor::SetType(typeName))
        return false;
    const TypeName* entry = FindTypeName(typeName);
    if (!entry)
        return false; // a '$' name: the base took it as kStateDescriptor
    fAtomicType = entry->fAtomicType;
    // Plain types carry 0 in the table, so "int" after "vector3" leaves the count at 3; a caller
    // reusing a descriptor has to reset it.
    if (entry->fAtomicCount > 0)
        fAtomicCount = entry->fAtomicCount;
    return true;
}

bool voSimpleVarDescriptor::Read(crStream* stream) {
    // When the tail is cut short after this succeeds, the base fields are already replaced while
    // the atomic type and count keep their old values.
    if (!IReadBase(stream))
        return false;
    crCheckedReader in(stream);
    uint16_t atomicCount = 0;
    uint8_t atomicType = 0;
    if (!in.LE16(&atomicCount) || !in.Byte(&atomicType))
        return false;
    fAtomicCount = atomicCount;
    fAtomicType = static_cast<Type>(static_cast<int8_t>(atomicType));
    return true;
}

void voSimpleVarDescriptor::Write(crStream* stream) const {
    IWriteBase(stream);
    // Only the low 16 bits travel, so a count above 65535 would not survive a round trip.
    stream->WriteLE16(static_cast<uint16_t>(fAtomicCount));
    stream->WriteByte(static_cast<uint8_t>(fAtomicType));
}

// The size is per component: a kRGB element takes 3 components of kFloat, 12 bytes. Compound types
// passed here directly give 0, like kKey and kCreatable, so callers must pass the atomic type.
int voSimpleVarDescriptor::GetAtomicTypeSize(Type atomicType) {
    switch (atomicType) {
    case kInt:
    case kFloat:
    case kAgeTimeOfDay:
        return 4;
    case kBool:
    case kByte:
        return 1;
    case kShort:
        return 2;
    case kDouble:
    case kTime:
        return 8;
    case kString32:
        return voSDL::kMaxStringLen;
    default:
        return 0;
    }
}

// ---- voSDVarDescriptor ----

bool voSDVarDescriptor::Read(crStream* stream) {
    if (!IReadBase(stream))
        return false;
    crCheckedReader in(stream);
    ST::string descName;
    uint16_t descVersion = 0;
    if (!in.SafeString(&descName, ST::substitute_invalid) || !in.LE16(&descVersion))
        return false;
    // True below means the bytes were read, not that a description was found; fStateDesc may be
    // null afterwards and users have to check it.
    fStateDesc = voSDLMgr::GetInstance()->FindDescriptor(descName, descVersion);
    return true;
}

void voSDVarDescriptor::Write(crStream* stream) const {
    IWriteBase(stream);
    // Without a description an empty name and version 0 are written, so both fields are present
    // and Read can parse the block.
    stream->WriteSafeString(fStateDesc ? fStateDesc->GetName() : ST::string());
    stream->WriteLE16(static_cast<uint16_t>(fStateDesc ? fStateDesc->GetVersion() : 0));
}
