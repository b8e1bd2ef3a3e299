#include "voSDL/voSDLValues.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnFactory/voFactory.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLCreatableStub.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

namespace {

using Type = voVarDescriptor::Type;
using Text32 = voSDLValues::Text32;
using TimeOfDay = voSDLValues::TimeOfDay;
using CreatableRef = crRef<voCreatable>;

constexpr uint16_t kNoCreatable = 0x8000;
// Smallest stream form of a unique id: contents byte, location, class,
// object id and an empty name.
constexpr uint32_t kMinUoidBytes = 1 + 6 + 2 + 4 + 2;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The component a fresh store of the atomic type holds; monostate for a
// type without a stream form.
voSDLValues::Component Fresh(Type atomicType) {
    switch (atomicType) {
    case voVarDescriptor::kInt:
        return int32_t(0);
    case voVarDescriptor::kShort:
        return int16_t(0);
    case voVarDescriptor::kByte:
        return uint8_t(0);
    case voVarDescriptor::kFloat:
        return 0.f;
    case voVarDescriptor::kAgeTimeOfDay:
        return TimeOfDay{};
    case voVarDescriptor::kDouble:
        return 0.0;
    case voVarDescriptor::kBool:
        return false;
    case voVarDescriptor::kKey:
        return voUoid();
    case voVarDescriptor::kCreatable:
        return CreatableRef();
    case voVarDescriptor::kString32:
        return Text32{};
    case voVarDescriptor::kTime:
        return voUnifiedTime();
    default:
        return std::monostate();
    }
}

// Bytes that one component takes at least in the stream.
uint32_t MinStreamBytes(Type atomicType) {
    switch (atomicType) {
    case voVarDescriptor::kKey:
        return kMinUoidBytes;
    case voVarDescriptor::kCreatable:
        return 2;
    case voVarDescriptor::kAgeTimeOfDay:
        return 0;
    default:
        return static_cast<uint32_t>(voSimpleVarDescriptor::GetAtomicTypeSize(atomicType));
    }
}

size_t SlotLength(const Text32& slot) {
    const void* zero = std::memchr(slot.data(), 0, slot.size());
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - slot.data()) : slot.size();
}

// Texts of two slots, letters A-Z compared without case.
bool SameTextIgnoringCase(const Text32& a, const Text32& b) {
    const size_t n = SlotLength(a);
    if (n != SlotLength(b))
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (crAscii::ToLower(a[i]) != crAscii::ToLower(b[i]))
            return false;
    }
    return true;
}

voUnifiedTime Shifted(const voUnifiedTime& time, float timeConvert) {
    return timeConvert != 0.f ? voSDL::SplitSeconds(time.GetSecsDouble() + timeConvert) : time;
}

// ---- One component in the stream, by C++ type ----

void WriteOne(crStream*, std::monostate, float) {}
void WriteOne(crStream* s, int32_t v, float) {
    s->WriteLE32(static_cast<uint32_t>(v));
}
void WriteOne(crStream* s, int16_t v, float) {
    s->WriteLE16(static_cast<uint16_t>(v));
}
void WriteOne(crStream* s, uint8_t v, float) {
    s->WriteByte(v);
}
void WriteOne(crStream* s, float v, float) {
    s->WriteLEFloat(v);
}
void WriteOne(crStream* s, double v, float) {
    s->WriteLEDouble(v);
}
void WriteOne(crStream* s, bool v, float) {
    s->WriteByte(v ? 1 : 0);
}
void WriteOne(crStream* s, const voUoid& v, float) {
    v.Write(s);
}
void WriteOne(crStream* s, const Text32& v, float) {
    s->Write(static_cast<uint32_t>(v.size()), v.data());
}
void WriteOne(crStream* s, const voUnifiedTime& v, float timeConvert) {
    const voUnifiedTime out = Shifted(v, timeConvert);
    s->WriteLE32(static_cast<uint32_t>(out.GetSecs()));
    s->WriteLE32(out.GetMicros());
}
void WriteOne(crStream*, TimeOfDay, float) {} // computed when read
void WriteOne(crStream* s, const CreatableRef& cre, float) {
    if (!cre) {
        s->WriteLE16(kNoCreatable);
        return;
    }
    s->WriteLE16(cre->ClassIndex());
    // The payload's length comes first, so it is measured by writing the
    // object into memory.
    crRAMStream payload;
    cre->Write(&payload, crgResMgr::ResMgr());
    s->WriteLE32(payload.GetEOF());
    s->Write(payload.GetEOF(), payload.GetData());
}

bool ReadOne(crCheckedReader&, std::monostate&, float) {
    return false; // no stream form
}
bool ReadOne(crCheckedReader& in, int32_t& v, float) {
    uint32_t u = 0;
    if (!in.LE32(&u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}
bool ReadOne(crCheckedReader& in, int16_t& v, float) {
    uint16_t u = 0;
    if (!in.LE16(&u))
        return false;
    v = static_cast<int16_t>(u);
    return true;
}
bool ReadOne(crCheckedReader& in, uint8_t& v, float) {
    return in.Byte(&v);
}
bool ReadOne(crCheckedReader& in, float& v, float) {
    return in.Float(&v);
}
bool ReadOne(crCheckedReader& in, double& v, float) {
    return in.Double(&v);
}
bool ReadOne(crCheckedReader& in, bool& v, float) {
    uint8_t b = 0;
    if (!in.Byte(&b))
        return false;
    v = b != 0;
    return true;
}
bool ReadOne(crCheckedReader& in, voUoid& v, float) {
    return v.Read(&in);
}
bool ReadOne(crCheckedReader& in, Text32& v, float) {
    return in.Bytes(static_cast<uint32_t>(v.size()), v.data());
}
bool ReadOne(crCheckedReader& in, voUnifiedTime& v, float timeConvert) {
    uint32_t secs = 0, micros = 0;
    if (!in.LE32(&secs) || !in.LE32(&micros))
        return false;
    v = voUnifiedTime();
    v.SetSecs(secs);
    v.SetMicros(micros);
    v = Shifted(v, timeConvert);
    return true;
}
bool ReadOne(crCheckedReader&, TimeOfDay&, float) {
    return true; // nothing on the wire: the held time of day stays
}
// "No object" leaves the component as held (the caller put it there).
bool ReadOne(crCheckedReader& in, CreatableRef& cre, float) {
    uint16_t classIndex = 0;
    if (!in.LE16(&classIndex))
        return false;
    if (classIndex == kNoCreatable)
        return true;
    uint32_t length = 0;
    if (!in.LE32(&length) || !in.Fits(length, 1))
        return false;
    std::vector<uint8_t> payload(length);
    if (!in.Bytes(length, payload.data()))
        return false;

    voCreatable* made = nullptr;
    if (classIndex < kNoCreatable && classIndex < voFactory::GetNumClasses())
        made = voFactory::Create(classIndex);
    if (!made) {
        cre = CreatableRef(new voSDLCreatableStub(classIndex, std::move(payload)), crStealRef);
        return true;
    }
    // The object reads from its own payload only, so a reader that takes
    // too little or too much cannot shift the rest.
    crRAMStream body;
    body.Write(length, payload.data());
    body.Rewind();
    try {
        made->Read(&body, crgResMgr::ResMgr());
    } catch (...) {
        made->UnRef();
        return false;
    }
    cre = CreatableRef(made, crStealRef);
    return true;
}

} // namespace

// ---- Number helpers ----

int64_t voSDL::ToInt64(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

voUnifiedTime voSDL::SplitSeconds(double seconds) {
    double whole = 0.0;
    const double frac = std::modf(seconds, &whole);
    voUnifiedTime time;
    time.SetSecs(ToInt64(whole));
    const int64_t micros = ToInt64(frac * 1000000.0);
    time.SetMicros(micros > 0 ? static_cast<uint32_t>(micros) : 0);
    return time;
}

// ---- Shape ----

void voSDLValues::Make(Type atomicType, size_t n) {
    const Component fresh = Fresh(atomicType);
    fComponents.clear();
    if (!std::holds_alternative<std::monostate>(fresh))
        fComponents.assign(n, fresh);
}

void voSDLValues::Reset() {
    for (Component& c : fComponents) {
        std::visit(Overloaded{[](voUoid&) {}, [](voUnifiedTime&) {}, [](std::monostate&) {},
                              [](Text32& text) { text[0] = 0; },
                              [](auto& value) { value = std::decay_t<decltype(value)>(); }},
                   c);
    }
}

bool voSDLValues::operator==(const voSDLValues& other) const {
    if (fComponents.size() != other.fComponents.size())
        return false;
    for (size_t c = 0; c < fComponents.size(); ++c) {
        const Component& a = fComponents[c];
        const Component& b = other.fComponents[c];
        if (a.index() != b.index())
            return false;
        const bool same =
            std::visit(Overloaded{[&](const Text32& text) {
                                      return SameTextIgnoringCase(text, std::get<Text32>(b));
                                  },
                                  [&](const CreatableRef& cre) {
                                      return cre.Get() == std::get<CreatableRef>(b).Get();
                                  },
                                  [&](const auto& value) {
                                      return value == std::get<std::decay_t<decltype(value)>>(b);
                                  }},
                       a);
        if (!same)
            return false;
    }
    return true;
}

// ---- Numbers ----

bool voSDLValues::GetNumber(size_t c, double* value) const {
    if (c >= fComponents.size())
        return false;
    using Number = std::optional<double>;
    const Number number = std::visit(
        Overloaded{[](int32_t v) -> Number { return v; }, [](int16_t v) -> Number { return v; },
                   [](uint8_t v) -> Number { return v; }, [](float v) -> Number { return v; },
                   [](double v) -> Number { return v; },
                   [](bool v) -> Number { return v ? 1.0 : 0.0; },
                   [](TimeOfDay v) -> Number { return v.fValue; },
                   [](const voUnifiedTime& v) -> Number {
                       return v.GetSecsDouble() + voSDL::GetGameTimeOffset();
                   },
                   [](const auto&) -> Number { return std::nullopt; }},
        fComponents[c]);
    if (number)
        *value = *number;
    return number.has_value();
}

void voSDLValues::SetNumber(size_t c, double value, bool fromFloat) {
    if (c >= fComponents.size())
        return;
    const int64_t whole = fromFloat ? voSDL::ToInt64(value + 0.5) : voSDL::ToInt64(value);
    std::visit(Overloaded{[&](int32_t& v) { v = static_cast<int32_t>(whole); },
                          [&](int16_t& v) { v = static_cast<int16_t>(whole); },
                          [&](uint8_t& v) { v = static_cast<uint8_t>(whole); },
                          [&](float& v) { v = static_cast<float>(value); },
                          [&](double& v) { v = value; }, [&](bool& v) { v = value != 0.0; },
                          [](auto&) {}},
               fComponents[c]);
}

// ---- Texts ----

void voSDLValues::SetFromDefaultText(size_t c, const ST::string& token) {
    if (c >= fComponents.size())
        return;
    std::visit(Overloaded{[&](Text32& text) {
                              const size_t n =
                                  ST::utf8_cut_length(std::string_view(token.c_str(), token.size()),
                                                      voSDL::kMaxStringLen - 1);
                              text.fill(0);
                              std::memcpy(text.data(), token.c_str(), n);
                          },
                          [&](bool& v) {
                              if (token.compare_i("true") == 0)
                                  v = true;
                              else if (token.compare_i("false") == 0)
                                  v = false;
                              else
                                  v = token.to_long_long(0) != 0;
                          },
                          [&](int32_t& v) { v = static_cast<int32_t>(token.to_long_long(0)); },
                          [&](int16_t& v) { v = static_cast<int16_t>(token.to_long_long(0)); },
                          [&](uint8_t& v) { v = static_cast<uint8_t>(token.to_long_long(0)); },
                          [&](float& v) { v = token.to_float(); },
                          [&](TimeOfDay& v) { v.fValue = token.to_float(); },
                          [&](double& v) { v = token.to_double(); }, [](auto&) {}},
               fComponents[c]);
}

ST::string voSDLValues::ToText(size_t c) const {
    if (c >= fComponents.size())
        return "other"; // a type without storage
    return std::visit(
        Overloaded{[](const Text32& text) {
                       // Texts arrive from peers: show bad bytes rather than fail.
                       return ST::string(text.data(), SlotLength(text), ST::substitute_invalid);
                   },
                   [](bool v) { return ST::string(v ? "true" : "false"); },
                   [](int32_t v) { return ST::string::from_int(v); },
                   [](int16_t v) { return ST::string::from_int(v); },
                   [](uint8_t v) { return ST::string::from_int(v); },
                   [](float v) { return ST::format("{.3f}", static_cast<double>(v)); },
                   [](TimeOfDay v) { return ST::format("{.3f}", static_cast<double>(v.fValue)); },
                   [](double v) { return ST::format("{.3f}", v); },
                   [](const voUnifiedTime& v) {
                       return ST::format("{.3f}", v.GetSecsDouble() + voSDL::GetGameTimeOffset());
                   },
                   [](const auto&) { return ST::string("other"); }},
        fComponents[c]);
}

// ---- Stream form ----

void voSDLValues::Write(crStream* stream, float timeConvert) const {
    for (const Component& c : fComponents)
        std::visit([&](const auto& value) { WriteOne(stream, value, timeConvert); }, c);
}

bool voSDLValues::Read(crCheckedReader& in, Type atomicType, size_t n, float timeConvert,
                       const voSDLValues& held) {
    Make(atomicType, n);
    if (n == 0)
        return true;
    if (atomicType < voVarDescriptor::kInt || atomicType > voVarDescriptor::kAgeTimeOfDay ||
        fComponents.empty())
        return false; // no stream form
    if (!in.Fits(n, MinStreamBytes(atomicType)))
        return false;
    // What the stream may leave as it is starts as held.
    if (atomicType == voVarDescriptor::kCreatable || atomicType == voVarDescriptor::kAgeTimeOfDay) {
        for (size_t c = 0; c < n && c < held.Size(); ++c) {
            if (held.fComponents[c].index() == fComponents[c].index())
                fComponents[c] = held.fComponents[c];
        }
    }
    for (Component& c : fComponents) {
        if (!std::visit([&](auto& value) { return ReadOne(in, value, timeConvert); }, c))
            return false;
    }
    return true;
}
