/*
 * Reads, writes and converts small values whose kind byte decides whether a member of the shared
 * storage or the string is live. The setters and Read establish that byte, while Write and the
 * conversions branch on it, so kind and content must change together. Reading checks the bytes
 * left before it takes a number, and a refusal passes from the value up to the named value; the
 * creatable wrapper drops it. A conversion to another integer kind goes through double and is
 * clamped.
 */
#include "vnMessage/voGenericVar.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnMessage/voMessage.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>
#include <limits>

namespace {

// Casts a number into an integer type, clamped into its range (NaN gives 0),
// so that no conversion leaves the target's range.
template <class T>
T IClampTo(double value) {
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // A double holds the limits of both 32-bit types exactly, so nothing slips past the
    // comparisons. For example, -5 becomes 0 as unsigned, and 3000000000 becomes 2147483647 as
    // signed.
    if (value <= static_cast<double>(std::numeric_limits<T>::lowest()))
        return std::numeric_limits<T>::lowest();
    if (value >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<T>(value);
}

// Reads a safe string through the checked reader, so that a malformed length
// is refused instead of silently read as an empty string with its bytes left
// behind, and text that is not UTF-8 is refused instead of thrown.
bool IReadCheckedSafeString(crStream* stream, ST::string& text, const char* owner) {
    if (!crCheckedReader(stream).SafeString(&text, ST::check_validity)) {
        voStatusLog::RefuseRecord(owner, "a string is cut short or not valid UTF-8");
        return false;
    }
    return true;
}

// Bytes that follow the kind byte for each kind; strings are checked apart.
uint32_t IValueWidth(uint8_t type) {
    switch (type) {
    case voGenericType::kInt:
    case voGenericType::kUInt:
    case voGenericType::kFloat:
        return 4;
    case voGenericType::kDouble:
        return 8;
    case voGenericType::kBool:
    case voGenericType::kChar:
        return 1;
    // Width 0 makes the size check in Read pass for kNone and unknown kinds, which end at the kind
    // byte.
    default:
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// voGenericType

void voGenericType::Reset() {
    // The whole storage, so that a double also reads back as 0.
    fD = 0.0;
}

bool voGenericType::Read(crStream* stream) {
    if (stream->GetSizeLeft() < 1) {
        voStatusLog::RefuseRecord("voGenericType", "the record ends before the value's kind");
        return false;
    }
    // The kind is stored before its value is checked, so after a refusal the new kind stands over
    // whatever the storage or string held.
    fType = stream->ReadByte();
    if (fType == kString || fType == kAny)
        return IReadCheckedSafeString(stream, fS, "voGenericType");

    const uint32_t width = IValueWidth(fType);
    // A kDouble with 5 bytes left is refused here, before any of them is consumed.
    if (stream->GetSizeLeft() < width) {
        voStatusLog::RefuseRecord("voGenericType",
                                  ST::format("{} bytes left of a {}-byte value of kind {}",
                                             stream->GetSizeLeft(), width, unsigned(fType)));
        return false;
    }
    switch (fType) {
    case kInt:
        fI = static_cast<int32_t>(stream->ReadLE32());
        break;
    case kUInt:
        fU = stream->ReadLE32();
        break;
    case kFloat:
        fF = stream->ReadLEFloat();
        break;
    case kDouble:
        fD = stream->ReadLEDouble();
        break;
    case kBool:
        fB = stream->ReadBool();
        break;
    case kChar:
        fC = static_cast<char>(stream->ReadByte());
        break;
    default:
        break; // kNone and unknown kinds carry nothing more
    }
    return true;
}

// The kind byte goes first because Read needs it to choose the width. An unknown kind is written
// back as that byte alone, just as it was read.
void voGenericType::Write(crStream* stream) const {
    stream->WriteByte(fType);
    switch (fType) {
    case kInt:
        stream->WriteLE32(static_cast<uint32_t>(fI));
        break;
    case kUInt:
        stream->WriteLE32(fU);
        break;
    case kFloat:
        stream->WriteLEFloat(fF);
        break;
    case kDouble:
        stream->WriteLEDouble(fD);
        break;
    case kBool:
        stream->WriteBool(fB);
        break;
    case kChar:
        stream->WriteByte(static_cast<uint8_t>(fC));
        break;
    case kString:
    case kAny:
        stream->WriteSafeString(fS);
        break;
    default:
        break;
    }
}

void voGenericType::SetInt(int32_t value) {
    // Zeroing the double clears all eight bytes, so the ones a narrower member does not cover hold
    // no remains of an earlier value. The other narrow setters do the same.
    fD = 0.0;
    fI = value;
    fType = kInt;
}

void voGenericType::SetUInt(uint32_t value) {
    fD = 0.0;
    fU = value;
    fType = kUInt;
}

void voGenericType::SetFloat(float value) {
    fD = 0.0;
    fF = value;
    fType = kFloat;
}

void voGenericType::SetDouble(double value) {
    fD = value;
    fType = kDouble;
}

void voGenericType::SetBool(bool value) {
    fD = 0.0;
    fB = value;
    fType = kBool;
}

void voGenericType::SetChar(char value) {
    fD = 0.0;
    fC = value;
    fType = kChar;
}

void voGenericType::SetString(const ST::string& value) {
    // The numeric storage keeps its old content, which is harmless to the conversions because they
    // look at the string for this kind.
    fS = value;
    fType = kString;
}

void voGenericType::SetAny(const ST::string& value) {
    fS = value;
    fType = kAny;
}

void voGenericType::SetNone() {
    // Storage and string stay in place, but with kNone the conversions give 0, false or an empty
    // string.
    fType = kNone;
}

double voGenericType::ToDouble() const {
    switch (fType) {
    case kInt:
        return fI;
    case kUInt:
        return fU;
    case kFloat:
        return fF;
    case kDouble:
        return fD;
    case kBool:
        return fB ? 1.0 : 0.0;
    case kChar:
        // A character counts as its code, not as a digit: '7' gives 55.
        return fC;
    case kString:
    case kAny: {
        bool ok = false;
        const double value = fS.to_double(&ok);
        return ok ? value : 0.0;
    }
    default:
        return 0.0;
    }
}

int32_t voGenericType::ToInt() const {
    // A value of the same kind needs no detour through double; a kUInt of 4000000000 does take it
    // and is clamped to 2147483647.
    if (fType == kInt)
        return fI;
    if (fType == kString || fType == kAny) {
        bool ok = false;
        const int value = fS.to_int(0, &ok);
        // Text that does not parse as an integer falls through to the floating-point parse and the
        // clamp, and gives 0 if that fails too.
        if (ok)
            return value;
    }
    return IClampTo<int32_t>(ToDouble());
}

uint32_t voGenericType::ToUInt() const {
    if (fType == kUInt)
        return fU;
    if (fType == kString || fType == kAny) {
        bool ok = false;
        const unsigned int value = fS.to_uint(0, &ok);
        if (ok)
            return value;
    }
    return IClampTo<uint32_t>(ToDouble());
}

bool voGenericType::ToBool() const {
    switch (fType) {
    case kBool:
        return fB;
    case kString:
    case kAny:
        // The two words are matched without regard to case before any number is tried. Other text
        // is true when it parses to something other than 0, so "0.5" is true and "abc" false.
        if (fS.compare_i("true") == 0)
            return true;
        if (fS.compare_i("false") == 0)
            return false;
        return ToDouble() != 0.0;
    default:
        // The test is made on the double, so a float of 0.5 is true although ToInt gives 0 for it.
        return ToDouble() != 0.0;
    }
}

ST::string voGenericType::ToString() const {
    switch (fType) {
    case kInt:
        return ST::string::from_int(fI);
    case kUInt:
        return ST::string::from_uint(fU);
    case kFloat:
        return ST::string::from_float(fF);
    case kDouble:
        return ST::string::from_double(fD);
    case kBool:
        return ST::string::from_bool(fB);
    case kChar:
        // Taking the byte as Latin-1 turns any char value, even one above 127, into valid text of
        // one character.
        return ST::string::from_latin_1(&fC, 1);
    case kString:
    case kAny:
        return fS;
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------
// voGenericVar

bool voGenericVar::Read(crStream* stream) {
    // The value begins where the name ends, so a refused name leaves no known place to read it
    // from.
    if (!IReadCheckedSafeString(stream, fName, "voGenericVar"))
        return false;
    return fValue.Read(stream);
}

void voGenericVar::Write(crStream* stream) const {
    stream->WriteSafeString(fName);
    fValue.Write(stream);
}

// ---------------------------------------------------------------------------
// voCreatableGenericValue

void voCreatableGenericValue::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // Read has no result to return here, so a refused value shows only in the log.
    fValue.Read(stream);
}

void voCreatableGenericValue::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    fValue.Write(stream);
}
