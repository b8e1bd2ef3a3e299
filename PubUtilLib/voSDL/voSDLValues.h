// voSDLValues: the typed store of a simple state variable's components.
//
// A variable holds count elements of atomic-count components each, all of
// the variable's atomic type. Each component is kept as the C++ type of its
// atomic type (a 32-bit int, a 32-byte text, a unique id, an owned
// creatable, ...), so what a component is, how it streams, how it compares
// and what a default text gives it are each said once, per C++ type, here.
// Atomic types without a stream form (nested descriptions, types outside
// the table) get no components at all.
//
// Owned by its variable, copied with it (creatables are shared by
// reference); main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voUoid.h"
#include "voCreatable.h"
#include "voSDL/voVarDescriptor.h"
#include "voUnifiedTime/voUnifiedTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

class crCheckedReader;
class crStream;

namespace voSDL {

// A double as a 64-bit integer without undefined behaviour: NaN is 0 and
// values beyond the range stop at its ends.
int64_t ToInt64(double value);
// Whole seconds and the fraction as truncated microseconds.
voUnifiedTime SplitSeconds(double seconds);

} // namespace voSDL

class voSDLValues {
public:
    using Type = voVarDescriptor::Type;
    // A string32 element: the text, zero-ended when shorter than 32 bytes.
    using Text32 = std::array<char, 32>;
    // An age time of day: the network client's clock, never streamed.
    struct TimeOfDay {
        float fValue = 0.f;
        bool operator==(const TimeOfDay& other) const { return fValue == other.fValue; }
    };
    using Component = std::variant<std::monostate, int32_t, int16_t, uint8_t, float, double, bool,
                                   voUoid, crRef<voCreatable>, Text32, voUnifiedTime, TimeOfDay>;

    // Shape: n fresh components of the atomic type (zeros, empty texts,
    // invalid ids, no objects); none for a type without a stream form.
    void Make(Type atomicType, size_t n);
    size_t Size() const { return fComponents.size(); }

    // Components. Find gives component c as a T, or null when c lies
    // outside the store or holds another type.
    Component& operator[](size_t c) { return fComponents[c]; }
    const Component& operator[](size_t c) const { return fComponents[c]; }
    template <class T>
    T* Find(size_t c) {
        return c < fComponents.size() ? std::get_if<T>(&fComponents[c]) : nullptr;
    }
    template <class T>
    const T* Find(size_t c) const {
        return c < fComponents.size() ? std::get_if<T>(&fComponents[c]) : nullptr;
    }

    // Numbers (and times of day) to zero, bools false, creatables to none,
    // texts to empty; keys and times keep their values.
    void Reset();

    // Equal sizes and equal components: numbers exactly (NaN never), texts
    // without case, creatables by identity.
    bool operator==(const voSDLValues& other) const;

    // Numbers: component c of a numeric, bool, time (as game seconds) or
    // time-of-day store as a double; false for other components. SetNumber
    // stores a number into a numeric or bool component, floats becoming
    // integers by adding 0.5 and cutting toward zero when fromFloat.
    bool GetNumber(size_t c, double* value) const;
    void SetNumber(size_t c, double value, bool fromFloat);

    // Component c from one token of a default text; keys, creatables and
    // times take no defaults (a text has no sound meaning for them).
    void SetFromDefaultText(size_t c, const ST::string& token);
    // Text of component c for dumps ("other" for keys and creatables).
    ST::string ToText(size_t c) const;

    // Stream form of every component in order, times shifted by
    // timeConvert seconds when it is not zero. Read makes n components of
    // the atomic type and reads them, refusing (false) a type without a
    // stream form or components the stream cannot hold; held gives the
    // components that the stream leaves as they are (an object that a
    // creatable record without one keeps, the times of day).
    void Write(crStream* stream, float timeConvert) const;
    bool Read(crCheckedReader& in, Type atomicType, size_t n, float timeConvert,
              const voSDLValues& held);

private:
    std::vector<Component> fComponents; // all of one type
};
