#include "voSDL/voSimpleStateVariable.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/voKey.h"
#include "voCreatable.h"
#include "voNetApp.h"
#include "voResMgr/voKeyFinder.h"
#include "voSDL/voSDLCreatableStub.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSDLStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Type = voVarDescriptor::Type;

constexpr uint16_t kNoCreatable = 0x8000;
// Smallest stream form of a unique id: contents byte, location, class,
// object id and an empty name.
constexpr uint32_t kMinUoidBytes = 1 + 6 + 2 + 4 + 2;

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

void StoreText(std::array<char, 32>& slot, const char* text, size_t length, size_t max) {
    const size_t n = ST::utf8_cut_length(std::string_view(text, length), max);
    slot.fill(0);
    std::memcpy(slot.data(), text, n);
}

size_t SlotLength(const std::array<char, 32>& slot) {
    const void* zero = std::memchr(slot.data(), 0, slot.size());
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - slot.data()) : slot.size();
}

// Texts of two slots, letters A-Z compared without case.
bool SameTextIgnoringCase(const std::array<char, 32>& a, const std::array<char, 32>& b) {
    const size_t n = SlotLength(a);
    if (n != SlotLength(b))
        return false;
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < n; ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// A double as a 64-bit integer without undefined behaviour (NaN is 0).
int64_t ToInt64(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Whole and fractional part of seconds, the fraction as truncated
// microseconds.
voUnifiedTime SplitSeconds(double seconds) {
    double whole = 0.0;
    const double frac = std::modf(seconds, &whole);
    voUnifiedTime time;
    time.SetSecs(ToInt64(whole));
    const int64_t micros = ToInt64(frac * 1000000.0);
    time.SetMicros(micros > 0 ? static_cast<uint32_t>(micros) : 0);
    return time;
}

double TimeToGameSeconds(const voUnifiedTime& time) {
    return time.GetSecsDouble() + voSDL::GetGameTimeOffset();
}

// A stored component as the number Get hands out: times as game seconds,
// everything else as it is.
template <typename T>
T NumberOf(T value) {
    return value;
}
double NumberOf(const voUnifiedTime& time) {
    return TimeToGameSeconds(time);
}

} // namespace

// ---- Values ----

void voSimpleStateVariable::Values::Clear() {
    fI.clear();
    fS.clear();
    fBy.clear();
    fF.clear();
    fD.clear();
    fB.clear();
    fU.clear();
    fC.clear();
    fS32.clear();
    fT.clear();
}

void voSimpleStateVariable::Values::Make(Type atomicType, size_t n) {
    Clear();
    switch (atomicType) {
    case voVarDescriptor::kInt:
        fI.assign(n, 0);
        break;
    case voVarDescriptor::kShort:
        fS.assign(n, 0);
        break;
    case voVarDescriptor::kByte:
        fBy.assign(n, 0);
        break;
    case voVarDescriptor::kFloat:
    case voVarDescriptor::kAgeTimeOfDay:
        fF.assign(n, 0.f);
        break;
    case voVarDescriptor::kDouble:
        fD.assign(n, 0.0);
        break;
    case voVarDescriptor::kBool:
        fB.assign(n, 0);
        break;
    case voVarDescriptor::kKey:
        fU.assign(n, voUoid());
        break;
    case voVarDescriptor::kCreatable:
        fC.resize(n);
        break;
    case voVarDescriptor::kString32:
        fS32.assign(n, Text32{});
        break;
    case voVarDescriptor::kTime:
        fT.assign(n, voUnifiedTime());
        break;
    default:
        break; // no storage
    }
}

// ---- Construction and storage ----

voSimpleStateVariable::voSimpleStateVariable(const voSimpleVarDescriptor* varDesc) {
    if (varDesc) {
        fVar.CopyFrom(varDesc);
        fVar.SetAtomicType(varDesc->GetAtomicType());
        fVar.SetAtomicCount(varDesc->GetAtomicCount());
    }
    Alloc(-1);
}

voSimpleStateVariable::~voSimpleStateVariable() = default;

size_t voSimpleStateVariable::INumComponents() const {
    const int count = GetCount() > 0 ? GetCount() : 0;
    return static_cast<size_t>(count) * static_cast<size_t>(IAtomicCount());
}

void voSimpleStateVariable::Alloc(int count) {
    if (count != -1)
        fVar.SetCount(count);
    fFlags = 0;
    fTimeStamp = voUnifiedTime();
    fValues.Make(IAtomicType(), INumComponents());
}

void voSimpleStateVariable::Reset() {
    std::fill(fValues.fI.begin(), fValues.fI.end(), 0);
    std::fill(fValues.fS.begin(), fValues.fS.end(), 0);
    std::fill(fValues.fBy.begin(), fValues.fBy.end(), 0);
    std::fill(fValues.fF.begin(), fValues.fF.end(), 0.f);
    std::fill(fValues.fD.begin(), fValues.fD.end(), 0.0);
    std::fill(fValues.fB.begin(), fValues.fB.end(), 0);
    for (auto& cre : fValues.fC)
        cre = nullptr;
    for (auto& text : fValues.fS32)
        text[0] = 0;
}

void voSimpleStateVariable::TimeStampNow() {
    fTimeStamp = voUnifiedTime::GetCurrent(voUnifiedTime::kGmt);
}

void voSimpleStateVariable::IVarSet(bool timeStampNow) {
    if (timeStampNow)
        TimeStampNow();
    fFlags |= kUsed | kDirty;
}

bool voSimpleStateVariable::ICheckIndex(int idx) const {
    if (idx >= 0 && idx < GetCount())
        return true;
    voSDLMgr::GetInstance()->DebugMsg("SDL var. Validation failed: idx < fVar.GetCount()");
    return false;
}

// ---- Defaults ----

void voSimpleStateVariable::SetFromDefaults(bool timeStampNow) {
    if (!IApplyDefaults(fValues))
        return;
    if (GetCount() > 0)
        IVarSet(timeStampNow);
}

bool voSimpleStateVariable::IApplyDefaults(Values& values) const {
    const ST::string& defaultText = fVar.GetDefault();
    if (defaultText.empty())
        return false;
    const std::vector<ST::string> tokens = defaultText.tokenize("( ,)");
    const size_t ac = static_cast<size_t>(IAtomicCount());
    const size_t numTokens = std::min(ac, tokens.size());
    for (int i = 0; i < GetCount(); ++i) {
        for (size_t k = 0; k < numTokens; ++k) {
            const size_t c = static_cast<size_t>(i) * ac + k;
            const ST::string& token = tokens[k];
            switch (IAtomicType()) {
            case voVarDescriptor::kString32:
                StoreText(values.fS32[c], token.c_str(), token.size(), voSDL::kMaxStringLen - 1);
                break;
            case voVarDescriptor::kBool:
                if (token.compare_i("true") == 0)
                    values.fB[c] = 1;
                else if (token.compare_i("false") == 0)
                    values.fB[c] = 0;
                else
                    values.fB[c] = token.to_long_long(0) != 0 ? 1 : 0;
                break;
            case voVarDescriptor::kInt:
                values.fI[c] = static_cast<int32_t>(token.to_long_long(0));
                break;
            case voVarDescriptor::kShort:
                values.fS[c] = static_cast<int16_t>(token.to_long_long(0));
                break;
            case voVarDescriptor::kByte:
                values.fBy[c] = static_cast<uint8_t>(token.to_long_long(0));
                break;
            case voVarDescriptor::kFloat:
            case voVarDescriptor::kAgeTimeOfDay:
                values.fF[c] = token.to_float();
                break;
            case voVarDescriptor::kDouble:
                values.fD[c] = token.to_double();
                break;
            default:
                // Keys, creatables and times take no defaults: a text has no
                // sound meaning for them.
                break;
            }
        }
    }
    return true;
}

// ---- Set ----

size_t voSimpleStateVariable::IFirstComponent(int idx) const {
    return static_cast<size_t>(idx) * static_cast<size_t>(IAtomicCount());
}

template <typename T>
bool voSimpleStateVariable::IStore(std::vector<T>& store, int idx, const T& value) {
    const size_t c = IFirstComponent(idx);
    if (c >= store.size())
        return false;
    store[c] = value;
    IVarSet(false);
    return true;
}

template <typename T>
bool voSimpleStateVariable::IStoreElement(std::vector<T>& store, int idx, const T* values) {
    const size_t ac = static_cast<size_t>(IAtomicCount());
    const size_t c = IFirstComponent(idx);
    if (!values || c + ac > store.size())
        return false;
    std::copy(values, values + ac, store.begin() + static_cast<ptrdiff_t>(c));
    IVarSet(false);
    return true;
}

bool voSimpleStateVariable::ISetWhole(int value, int idx, bool boolToo) {
    if (!ICheckIndex(idx))
        return false;
    // Narrower types keep the low bits; a short or byte arrives here already
    // widened the way it is meant to be (with or without sign).
    switch (IAtomicType()) {
    case voVarDescriptor::kInt:
        return IStore(fValues.fI, idx, static_cast<int32_t>(value));
    case voVarDescriptor::kShort:
        return IStore(fValues.fS, idx, static_cast<int16_t>(value));
    case voVarDescriptor::kByte:
        return IStore(fValues.fBy, idx, static_cast<uint8_t>(value));
    case voVarDescriptor::kBool:
        return boolToo && IStore(fValues.fB, idx, static_cast<uint8_t>(value != 0 ? 1 : 0));
    default:
        return false;
    }
}

bool voSimpleStateVariable::Set(int value, int idx) {
    return ISetWhole(value, idx, true);
}

bool voSimpleStateVariable::Set(int16_t value, int idx) {
    return ISetWhole(value, idx, false);
}

bool voSimpleStateVariable::Set(uint8_t value, int idx) {
    return ISetWhole(value, idx, true);
}

bool voSimpleStateVariable::Set(bool value, int idx) {
    if (!ICheckIndex(idx) || IAtomicType() != voVarDescriptor::kBool)
        return false;
    return IStore(fValues.fB, idx, static_cast<uint8_t>(value ? 1 : 0));
}

bool voSimpleStateVariable::Set(float value, int idx) {
    if (!ICheckIndex(idx) || IAtomicType() != voVarDescriptor::kFloat)
        return false;
    return IStore(fValues.fF, idx, value);
}

bool voSimpleStateVariable::Set(double value, int idx) {
    if (!ICheckIndex(idx))
        return false;
    switch (IAtomicType()) {
    case voVarDescriptor::kDouble:
        return IStore(fValues.fD, idx, value);
    case voVarDescriptor::kTime:
        return IStore(fValues.fT, idx, SplitSeconds(value - voSDL::GetGameTimeOffset()));
    default:
        return false;
    }
}

bool voSimpleStateVariable::Set(const float* values, int idx) {
    if (!ICheckIndex(idx) || IAtomicType() != voVarDescriptor::kFloat)
        return false;
    return IStoreElement(fValues.fF, idx, values);
}

bool voSimpleStateVariable::Set(const uint8_t* values, int idx) {
    if (!ICheckIndex(idx) || IAtomicType() != voVarDescriptor::kByte)
        return false;
    return IStoreElement(fValues.fBy, idx, values);
}

bool voSimpleStateVariable::Set(const char* text, int idx) {
    if (!ICheckIndex(idx) || !text || fVar.GetType() != voVarDescriptor::kString32)
        return false;
    Text32 slot;
    StoreText(slot, text, std::strlen(text), voSDL::kMaxStringLen);
    return IStore(fValues.fS32, idx, slot);
}

bool voSimpleStateVariable::Set(const ST::string& text, int idx) {
    return Set(text.c_str(), idx);
}

bool voSimpleStateVariable::Set(const voKey& key, int idx) {
    if (!ICheckIndex(idx) || IAtomicType() != voVarDescriptor::kKey)
        return false;
    return IStore(fValues.fU, idx, key ? key->GetUoid() : voUoid());
}

// ---- Get ----

template <typename Out, typename T>
bool voSimpleStateVariable::ILoadElement(const std::vector<T>& store, int idx, Out* out) const {
    const size_t ac = static_cast<size_t>(IAtomicCount());
    const size_t c = IFirstComponent(idx);
    if (c + ac > store.size())
        return false;
    for (size_t k = 0; k < ac; ++k)
        out[k] = static_cast<Out>(NumberOf(store[c + k]));
    return true;
}

template <typename Out>
bool voSimpleStateVariable::IGetElement(Out* out, int idx,
                                        std::initializer_list<Type> accepted) const {
    if (!ICheckIndex(idx))
        return false;
    if (std::find(accepted.begin(), accepted.end(), IAtomicType()) == accepted.end())
        return false;
    switch (IAtomicType()) {
    case voVarDescriptor::kInt:
        return ILoadElement(fValues.fI, idx, out);
    case voVarDescriptor::kShort:
        return ILoadElement(fValues.fS, idx, out);
    case voVarDescriptor::kByte:
        return ILoadElement(fValues.fBy, idx, out);
    case voVarDescriptor::kAgeTimeOfDay:
        // Not a value of the record but the age's clock: the network client
        // says what time of day it is now, and the element keeps it.
        if (const voNetClientApp* client =
                voNetClientApp::ConvertNoRef(voSDLMgr::GetInstance()->GetNetApp())) {
            const float now = client->GetCurrentAgeTimeOfDayPercent();
            const size_t first = IFirstComponent(idx);
            for (size_t c = first; c < first + size_t(IAtomicCount()) && c < fValues.fF.size(); ++c)
                fValues.fF[c] = now;
        }
        return ILoadElement(fValues.fF, idx, out);
    case voVarDescriptor::kFloat:
        return ILoadElement(fValues.fF, idx, out);
    case voVarDescriptor::kDouble:
        return ILoadElement(fValues.fD, idx, out);
    case voVarDescriptor::kBool:
        return ILoadElement(fValues.fB, idx, out);
    case voVarDescriptor::kTime:
        return ILoadElement(fValues.fT, idx, out);
    default:
        return false;
    }
}

bool voSimpleStateVariable::Get(int* values, int idx) const {
    return IGetElement(values, idx,
                       {voVarDescriptor::kInt, voVarDescriptor::kShort, voVarDescriptor::kByte});
}

bool voSimpleStateVariable::Get(uint8_t* values, int idx) const {
    return IGetElement(values, idx, {voVarDescriptor::kByte});
}

bool voSimpleStateVariable::Get(float* values, int idx) const {
    return IGetElement(values, idx,
                       {voVarDescriptor::kFloat, voVarDescriptor::kAgeTimeOfDay,
                        voVarDescriptor::kDouble, voVarDescriptor::kTime});
}

bool voSimpleStateVariable::Get(double* values, int idx) const {
    return IGetElement(values, idx, {voVarDescriptor::kDouble, voVarDescriptor::kTime});
}

bool voSimpleStateVariable::Get(bool* values, int idx) const {
    return IGetElement(values, idx, {voVarDescriptor::kBool});
}

bool voSimpleStateVariable::Get(char* text, int idx) const {
    if (!ICheckIndex(idx))
        return false;
    const size_t c = IFirstComponent(idx);
    if (fVar.GetType() != voVarDescriptor::kString32 || c >= fValues.fS32.size())
        return false;
    const size_t n = SlotLength(fValues.fS32[c]);
    std::memcpy(text, fValues.fS32[c].data(), n);
    text[n] = 0;
    return true;
}

bool voSimpleStateVariable::Get(ST::string* text, int idx) const {
    char buffer[voSDL::kMaxStringLen + 1];
    if (!Get(buffer, idx))
        return false;
    // Texts arrive from peers: show bad bytes rather than fail.
    *text = ST::string(buffer, ST::substitute_invalid);
    return true;
}

bool voSimpleStateVariable::Get(voUoid* uoid, int idx) const {
    if (!ICheckIndex(idx))
        return false;
    const size_t c = IFirstComponent(idx);
    if (IAtomicType() != voVarDescriptor::kKey || c >= fValues.fU.size())
        return false;
    *uoid = fValues.fU[c];
    return true;
}

bool voSimpleStateVariable::Get(voKey* key, int idx) const {
    voUoid uoid;
    if (!Get(&uoid, idx))
        return false;
    *key = voKey();
    if (uoid.GetLocation().GetSequenceNumber() == voLocation::kInvalidLocIdx)
        return true;
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return true;
    voKey found = mgr->FindKey(uoid);
    if (!found)
        return true;
    if (found->GetUoid().GetObjectName() == uoid.GetObjectName()) {
        *key = found;
        return true;
    }
    // The object was renamed since the value was stored (a page rebuilt
    // with a longer name): the key finder looks for a key of the stored
    // class whose name contains the stored one, near the stored page first.
    std::vector<voKey> candidates;
    voKeyFinder::Instance().ReallyStupidSubstringSearch(uoid.GetObjectName(), uoid.GetClassType(),
                                                        candidates, uoid.GetLocation());
    if (!candidates.empty())
        *key = candidates.front();
    return true;
}

voCreatable* voSimpleStateVariable::GetCreatable(int idx) const {
    if (idx < 0 || idx >= GetCount() || IAtomicType() != voVarDescriptor::kCreatable)
        return nullptr;
    const size_t c = IFirstComponent(idx);
    return c < fValues.fC.size() ? fValues.fC[c].Get() : nullptr;
}

// ---- Comparison ----

bool voSimpleStateVariable::operator==(const voSimpleStateVariable& other) const {
    if (GetCount() != other.GetCount())
        return false;
    // Variables of different layouts share no components to compare.
    if (IAtomicType() != other.IAtomicType() || IAtomicCount() != other.IAtomicCount())
        return false;
    return IValuesEqual(IAtomicType(), fValues, other.fValues);
}

bool voSimpleStateVariable::IValuesEqual(Type atomicType, const Values& a, const Values& b) {
    switch (atomicType) {
    case voVarDescriptor::kInt:
        return a.fI == b.fI;
    case voVarDescriptor::kShort:
        return a.fS == b.fS;
    case voVarDescriptor::kByte:
        return a.fBy == b.fBy;
    case voVarDescriptor::kFloat:
    case voVarDescriptor::kAgeTimeOfDay:
        return a.fF == b.fF; // NaN never equals
    case voVarDescriptor::kDouble:
        return a.fD == b.fD;
    case voVarDescriptor::kBool:
        return a.fB == b.fB;
    case voVarDescriptor::kKey:
        return a.fU == b.fU;
    case voVarDescriptor::kTime:
        return a.fT == b.fT;
    case voVarDescriptor::kCreatable:
        return std::equal(a.fC.begin(), a.fC.end(), b.fC.begin(), b.fC.end(),
                          [](const crRef<voCreatable>& x, const crRef<voCreatable>& y) {
                              return x.Get() == y.Get();
                          });
    case voVarDescriptor::kString32:
        return std::equal(a.fS32.begin(), a.fS32.end(), b.fS32.begin(), b.fS32.end(),
                          SameTextIgnoringCase);
    case voVarDescriptor::kStateDescriptor:
        return false;
    default:
        return true; // no storage: nothing differs
    }
}

bool voSimpleStateVariable::IIsSameAsDefault() const {
    if (fVar.IsVariableLength())
        return false;
    // A fresh variable of the descriptor, set from its defaults.
    Values fresh;
    fresh.Make(IAtomicType(), INumComponents());
    IApplyDefaults(fresh);
    return IValuesEqual(IAtomicType(), fValues, fresh);
}

// ---- Record format: writing ----

bool voSimpleStateVariable::WriteData(crStream* stream, float timeConvert, uint32_t writeOptions) {
    if (writeOptions & voSDL::kTimeStampOnWrite)
        TimeStampNow();
    IWriteNotificationInfo(stream, writeOptions);
    IWriteBlock(stream, timeConvert, writeOptions, fTimeStamp);
    return true;
}

void voSimpleStateVariable::IWriteBlock(crStream* stream, float timeConvert, uint32_t writeOptions,
                                        const voUnifiedTime& stamp) const {
    uint8_t saveFlags = 0;
    const bool writeStamp = (writeOptions & (voSDL::kWriteTimeStamps | voSDL::kTimeStampOnWrite));
    if (writeStamp)
        saveFlags |= voSDL::kHasTimeStamp;
    if (writeOptions & voSDL::kTimeStampOnRead)
        saveFlags |= voSDL::kWantTimeStamp;
    const bool sameAsDefault = IIsSameAsDefault();
    if (sameAsDefault)
        saveFlags |= voSDL::kSameAsDefault;
    if (writeOptions & voSDL::kMakeDirty)
        saveFlags |= voSDL::kHasDirtyFlag;
    else if (!sameAsDefault && (writeOptions & voSDL::kDirtyNonDefaults))
        saveFlags |= voSDL::kHasDirtyFlag;
    else if (IsDirty() && !(writeOptions & voSDL::kDontWriteDirtyFlag))
        saveFlags |= voSDL::kHasDirtyFlag;
    stream->WriteByte(saveFlags);

    if (writeStamp) {
        stream->WriteLE32(static_cast<uint32_t>(stamp.GetSecs()));
        stream->WriteLE32(stamp.GetMicros());
    }
    if (sameAsDefault)
        return;
    if (fVar.IsVariableLength())
        stream->WriteLE32(static_cast<uint32_t>(GetCount() > 0 ? GetCount() : 0));
    IWriteComponents(stream, timeConvert);
}

void voSimpleStateVariable::IWriteComponents(crStream* stream, float timeConvert) const {
    switch (IAtomicType()) {
    case voVarDescriptor::kInt:
        for (int32_t v : fValues.fI)
            stream->WriteLE32(static_cast<uint32_t>(v));
        break;
    case voVarDescriptor::kShort:
        for (int16_t v : fValues.fS)
            stream->WriteLE16(static_cast<uint16_t>(v));
        break;
    case voVarDescriptor::kByte:
        for (uint8_t v : fValues.fBy)
            stream->WriteByte(v);
        break;
    case voVarDescriptor::kFloat:
        for (float v : fValues.fF)
            stream->WriteLEFloat(v);
        break;
    case voVarDescriptor::kDouble:
        for (double v : fValues.fD)
            stream->WriteLEDouble(v);
        break;
    case voVarDescriptor::kBool:
        for (uint8_t v : fValues.fB)
            stream->WriteByte(v ? 1 : 0);
        break;
    case voVarDescriptor::kString32:
        for (const Text32& text : fValues.fS32)
            stream->Write(static_cast<uint32_t>(text.size()), text.data());
        break;
    case voVarDescriptor::kKey:
        for (const voUoid& uoid : fValues.fU)
            uoid.Write(stream);
        break;
    case voVarDescriptor::kCreatable:
        for (const crRef<voCreatable>& cre : fValues.fC) {
            if (!cre) {
                stream->WriteLE16(kNoCreatable);
                continue;
            }
            stream->WriteLE16(cre->ClassIndex());
            // The payload's length comes first, so it is measured by
            // writing the object into memory.
            crRAMStream payload;
            cre->Write(&payload, crgResMgr::ResMgr());
            stream->WriteLE32(payload.GetEOF());
            stream->Write(payload.GetEOF(), payload.GetData());
        }
        break;
    case voVarDescriptor::kTime:
        for (const voUnifiedTime& time : fValues.fT) {
            voUnifiedTime out = time;
            if (timeConvert != 0.f)
                out = SplitSeconds(time.GetSecsDouble() + timeConvert);
            stream->WriteLE32(static_cast<uint32_t>(out.GetSecs()));
            stream->WriteLE32(out.GetMicros());
        }
        break;
    default:
        break; // the age time of day is computed when read; others have no form
    }
}

// ---- Record format: reading ----

bool voSimpleStateVariable::ReadData(crStream* stream, float timeConvert, uint32_t readOptions) {
    if (!IReadNotificationInfo(stream, readOptions))
        return false;
    crCheckedReader in(stream);
    uint8_t saveFlags = 0;
    if (!in.Byte(&saveFlags))
        return false;

    const bool hasStamp = (saveFlags & voSDL::kHasTimeStamp) != 0;
    const bool sameAsDefault = (saveFlags & voSDL::kSameAsDefault) != 0;
    const bool streamDirty = (saveFlags & voSDL::kHasDirtyFlag) != 0;

    voUnifiedTime incoming;
    if (hasStamp) {
        uint32_t secs = 0, micros = 0;
        if (!in.LE32(&secs) || !in.LE32(&micros))
            return false;
        incoming.SetSecs(secs);
        incoming.SetMicros(micros);
    } else if (streamDirty && voSDLMgr::GetInstance()->AllowTimeStamping() &&
               ((saveFlags & voSDL::kWantTimeStamp) || (readOptions & voSDL::kTimeStampOnRead))) {
        incoming = voUnifiedTime::GetCurrent(voUnifiedTime::kGmt);
    }

    const bool dirty = (readOptions & voSDL::kMakeDirty) ||
                       (streamDirty && (readOptions & voSDL::kKeepDirty)) ||
                       (!sameAsDefault && (readOptions & voSDL::kDirtyNonDefaults));

    // The incoming value is read aside first: only once its time stamp has
    // been compared with the held one may it replace anything (also the
    // element count of a variable-length value).
    Values incomingValues;
    int incomingCount = GetCount();
    if (!sameAsDefault) {
        if (fVar.IsVariableLength()) {
            uint32_t count = 0;
            // Values of an age time of day take no bytes: the list's
            // length is all the stream gives for them.
            if (!in.LE32(&count) || count >= static_cast<uint32_t>(voSDL::kMaxListSize) ||
                !voSDL::ReadBudget::Take(uint64_t(count) * uint64_t(IAtomicCount())))
                return false;
            incomingCount = static_cast<int>(count);
        }
        if (!IReadComponents(in, incomingValues,
                             static_cast<size_t>(incomingCount > 0 ? incomingCount : 0),
                             timeConvert))
            return false;
    }

    if (incoming < fTimeStamp)
        return true; // older than what we hold: consumed and dropped

    if (!sameAsDefault && fVar.IsVariableLength()) {
        // A new element count reallocates: flags and time stamp start over.
        fVar.SetCount(incomingCount);
        fFlags = 0;
        fTimeStamp = voUnifiedTime();
    }
    if (hasStamp || (readOptions & voSDL::kTimeStampOnRead))
        fTimeStamp = incoming;

    if (sameAsDefault) {
        Reset();
        SetFromDefaults(false);
    } else {
        fValues = std::move(incomingValues);
    }
    fFlags |= kUsed;
    SetDirty(dirty);
    return true;
}

bool voSimpleStateVariable::IReadComponents(crCheckedReader& in, Values& values, size_t numElements,
                                            float timeConvert) const {
    const Type type = IAtomicType();
    const size_t n = numElements * static_cast<size_t>(IAtomicCount());
    values.Make(type, n);
    if (n == 0)
        return true;
    if (type < voVarDescriptor::kInt || type > voVarDescriptor::kAgeTimeOfDay ||
        type == voVarDescriptor::kStateDescriptor)
        return false; // no stream form
    if (!in.Fits(n, MinStreamBytes(type)))
        return false;

    switch (type) {
    case voVarDescriptor::kInt:
        for (int32_t& v : values.fI) {
            uint32_t u = 0;
            if (!in.LE32(&u))
                return false;
            v = static_cast<int32_t>(u);
        }
        return true;
    case voVarDescriptor::kShort:
        for (int16_t& v : values.fS) {
            uint16_t u = 0;
            if (!in.LE16(&u))
                return false;
            v = static_cast<int16_t>(u);
        }
        return true;
    case voVarDescriptor::kByte:
        for (uint8_t& v : values.fBy) {
            if (!in.Byte(&v))
                return false;
        }
        return true;
    case voVarDescriptor::kFloat:
        for (float& v : values.fF) {
            if (!in.Float(&v))
                return false;
        }
        return true;
    case voVarDescriptor::kDouble:
        for (double& v : values.fD) {
            if (!in.Double(&v))
                return false;
        }
        return true;
    case voVarDescriptor::kBool:
        for (uint8_t& v : values.fB) {
            uint8_t b = 0;
            if (!in.Byte(&b))
                return false;
            v = b ? 1 : 0;
        }
        return true;
    case voVarDescriptor::kString32:
        for (Text32& text : values.fS32) {
            if (!in.Bytes(static_cast<uint32_t>(text.size()), text.data()))
                return false;
        }
        return true;
    case voVarDescriptor::kKey:
        for (voUoid& uoid : values.fU) {
            if (!uoid.Read(&in))
                return false;
        }
        return true;
    case voVarDescriptor::kTime:
        for (voUnifiedTime& time : values.fT) {
            uint32_t secs = 0, micros = 0;
            if (!in.LE32(&secs) || !in.LE32(&micros))
                return false;
            time = voUnifiedTime();
            time.SetSecs(secs);
            time.SetMicros(micros);
            if (timeConvert != 0.f)
                time = SplitSeconds(time.GetSecsDouble() + timeConvert);
        }
        return true;
    case voVarDescriptor::kAgeTimeOfDay:
        // Nothing on the wire: the held times of day stay.
        for (size_t c = 0; c < n && c < fValues.fF.size(); ++c)
            values.fF[c] = fValues.fF[c];
        return true;
    case voVarDescriptor::kCreatable:
        break;
    default:
        return false;
    }

    // Creatables. "No object" in the stream leaves the element as held.
    for (size_t c = 0; c < n && c < fValues.fC.size(); ++c)
        values.fC[c] = fValues.fC[c];
    for (size_t c = 0; c < n; ++c) {
        uint16_t classIndex = 0;
        if (!in.LE16(&classIndex))
            return false;
        if (classIndex == kNoCreatable)
            continue;
        uint32_t length = 0;
        if (!in.LE32(&length) || !in.Fits(length, 1))
            return false;
        std::vector<uint8_t> payload(length);
        if (!in.Bytes(length, payload.data()))
            return false;

        voCreatable* cre = nullptr;
        if (classIndex < kNoCreatable && classIndex < voFactory::GetNumClasses())
            cre = voFactory::Create(classIndex);
        if (cre) {
            // The object reads from its own payload only, so a reader that
            // takes too little or too much cannot shift the rest.
            crRAMStream body;
            body.Write(length, payload.data());
            body.Rewind();
            try {
                cre->Read(&body, crgResMgr::ResMgr());
            } catch (...) {
                cre->UnRef();
                return false;
            }
            values.fC[c] = crRef<voCreatable>(cre, crStealRef);
        } else {
            values.fC[c] = crRef<voCreatable>(
                new voSDLCreatableStub(classIndex, std::move(payload)), crStealRef);
        }
    }
    return true;
}
