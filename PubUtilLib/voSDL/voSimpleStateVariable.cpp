// Simple state variables: storage, defaults, Set and Get, comparison. The
// record format is in voSimpleStateVariableStream.cpp, conversion in
// voSDLConvert.cpp and dumps in voSDLDump.cpp.
#include "voSDL/voSimpleStateVariable.h"

#include "crResMgr.h"
#include "vnKeyedObject/voKey.h"
#include "voNetApp.h"
#include "voResMgr/voKeyFinder.h"
#include "voSDL/voSDLMgr.h"

#include <algorithm>
#include <cstring>

using Text32 = voSDLValues::Text32;
using TimeOfDay = voSDLValues::TimeOfDay;

// ---- Construction and storage ----

voSimpleStateVariable::voSimpleStateVariable(const voSimpleVarDescriptor* varDesc) {
    // The descriptor is filled before Alloc, which sizes the store from its type, count and atomic
    // count. Without a varDesc, fVar stays as constructed and Alloc still runs.
    if (varDesc) {
        fVar.CopyFrom(varDesc);
        fVar.SetAtomicType(varDesc->GetAtomicType());
        fVar.SetAtomicCount(varDesc->GetAtomicCount());
    }
    Alloc(-1);
}

voSimpleStateVariable::~voSimpleStateVariable() = default;

// Three elements of atomic count 3 make 9 components. A negative count is taken as 0, because the
// cast to size_t would turn it into a huge number.
size_t voSimpleStateVariable::INumComponents() const {
    const int count = GetCount() > 0 ? GetCount() : 0;
    return static_cast<size_t>(count) * static_cast<size_t>(IAtomicCount());
}

// -1 keeps the descriptor's count. SetCount must precede Make, as INumComponents reads the count.
// Old values, flags and time stamp are all dropped, so the variable is neither used nor dirty by
// its own flags.
void voSimpleStateVariable::Alloc(int count) {
    if (count != -1)
        fVar.SetCount(count);
    fFlags = 0;
    fTimeStamp = voUnifiedTime();
    fValues.Make(IAtomicType(), INumComponents());
}

// Only values change: size, flags and time stamp stay, so a reset does not by itself mark the
// variable dirty.
void voSimpleStateVariable::Reset() {
    fValues.Reset();
}

void voSimpleStateVariable::TimeStampNow() {
    fTimeStamp = voUnifiedTime::GetCurrent(voUnifiedTime::kGmt);
}

// The store helpers pass false, so a Set marks the variable used and dirty but leaves its time
// stamp alone. A caller that wants a stamp calls TimeStampNow.
void voSimpleStateVariable::IVarSet(bool timeStampNow) {
    if (timeStampNow)
        TimeStampNow();
    fFlags |= kUsed | kDirty;
}

// Has to run before IFirstComponent, whose cast would turn a negative index into a huge one.
bool voSimpleStateVariable::ICheckIndex(int idx) const {
    if (idx >= 0 && idx < GetCount())
        return true;
    voSDLMgr::GetInstance()->DebugMsg("SDL var. Validation failed: idx < fVar.GetCount()");
    return false;
}

// With atomic count 3, element 2 starts at component 6.
size_t voSimpleStateVariable::IFirstComponent(int idx) const {
    return static_cast<size_t>(idx) * static_cast<size_t>(IAtomicCount());
}

// ---- Defaults ----

void voSimpleStateVariable::SetFromDefaults(bool timeStampNow) {
    if (!IApplyDefaults(fValues))
        return;
    // A variable without elements received no values, so its flags and time stamp stay as they
    // were.
    if (GetCount() > 0)
        IVarSet(timeStampNow);
}

// Fills the store it is given rather than fValues, so that IIsSameAsDefault can use a scratch one.
// That store must have this variable's shape. False means that there is no default text and
// nothing was touched.
bool voSimpleStateVariable::IApplyDefaults(voSDLValues& values) const {
    const ST::string& defaultText = fVar.GetDefault();
    if (defaultText.empty())
        return false;
    // With atomic count 3, "(1,2,3)" gives three tokens, and each element receives 1, 2 and 3.
    // "(1,2)" leaves the third component as it was, and tokens beyond the atomic count are
    // ignored.
    const std::vector<ST::string> tokens = defaultText.tokenize("( ,)");
    const size_t numTokens = std::min(static_cast<size_t>(IAtomicCount()), tokens.size());
    for (int i = 0; i < GetCount(); ++i) {
        for (size_t k = 0; k < numTokens; ++k)
            values.SetFromDefaultText(IFirstComponent(i) + k, tokens[k]);
    }
    return true;
}

// ---- Set ----

template <typename T>
bool voSimpleStateVariable::IStore(int idx, const T& value) {
    // Find doubles as the type check: it gives null when the component is not a T, so nothing is
    // converted and a mismatch returns false with the flags unchanged. Only the first component of
    // the element is written.
    T* slot = fValues.Find<T>(IFirstComponent(idx));
    if (!slot)
        return false;
    *slot = value;
    IVarSet(false);
    return true;
}

// values must point to at least atomic-count entries. All components share one type, so testing
// the first covers the rest, and the size test keeps the loop from dereferencing a null Find.
template <typename T>
bool voSimpleStateVariable::IStoreElement(int idx, const T* values) {
    const size_t first = IFirstComponent(idx);
    const size_t ac = static_cast<size_t>(IAtomicCount());
    if (!values || !fValues.Find<T>(first) || first + ac > fValues.Size())
        return false;
    for (size_t k = 0; k < ac; ++k)
        *fValues.Find<T>(first + k) = values[k];
    IVarSet(false);
    return true;
}

// Storing 300 in a byte leaves 44, and 70000 in a short leaves 4464. A bool takes any nonzero
// value as true, but only when boolToo is set, which the int16_t overload does not do.
bool voSimpleStateVariable::ISetWhole(int value, int idx, bool boolToo) {
    if (!ICheckIndex(idx))
        return false;
    // Narrower types keep the low bits; a short or byte arrives here already
    // widened the way it is meant to be (with or without sign).
    switch (IAtomicType()) {
    case voVarDescriptor::kInt:
        return IStore(idx, static_cast<int32_t>(value));
    case voVarDescriptor::kShort:
        return IStore(idx, static_cast<int16_t>(value));
    case voVarDescriptor::kByte:
        return IStore(idx, static_cast<uint8_t>(value));
    case voVarDescriptor::kBool:
        return boolToo && IStore(idx, value != 0);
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
    return ICheckIndex(idx) && IStore(idx, value);
}

// Needs a float variable; an int or double one returns false, since IStore does not convert.
bool voSimpleStateVariable::Set(float value, int idx) {
    return ICheckIndex(idx) && IStore(idx, value);
}

bool voSimpleStateVariable::Set(double value, int idx) {
    if (!ICheckIndex(idx))
        return false;
    // The value is in game seconds, so the offset comes off before the split. With an offset of
    // 1000, 1500.25 is stored as 500 seconds and 250000 microseconds.
    if (IAtomicType() == voVarDescriptor::kTime)
        return IStore(idx, voSDL::SplitSeconds(value - voSDL::GetGameTimeOffset()));
    return IStore(idx, value);
}

bool voSimpleStateVariable::Set(const float* values, int idx) {
    return ICheckIndex(idx) && IStoreElement(idx, values);
}

bool voSimpleStateVariable::Set(const uint8_t* values, int idx) {
    return ICheckIndex(idx) && IStoreElement(idx, values);
}

bool voSimpleStateVariable::Set(const char* text, int idx) {
    if (!ICheckIndex(idx) || !text || fVar.GetType() != voVarDescriptor::kString32)
        return false;
    const size_t n = ST::utf8_cut_length(std::string_view(text), voSDL::kMaxStringLen);
    // The zero fill ends a shorter text and clears what the old one held. The copy is bounded by
    // kMaxStringLen, which must not exceed the 32 bytes of the slot.
    Text32 slot{};
    std::memcpy(slot.data(), text, n);
    return IStore(idx, slot);
}

// Passing through c_str() means that a zero inside the text ends it.
bool voSimpleStateVariable::Set(const ST::string& text, int idx) {
    return Set(text.c_str(), idx);
}

// A null key is stored as a default voUoid and still counts as a successful set.
bool voSimpleStateVariable::Set(const voKey& key, int idx) {
    return ICheckIndex(idx) && IStore(idx, key ? key->GetUoid() : voUoid());
}

// ---- Get ----

void voSimpleStateVariable::IRefreshTimeOfDay(int idx) const {
    // Not a value of the record but the age's clock: the network client
    // says what time of day it is now, and the element keeps it.
    const voNetClientApp* client =
        voNetClientApp::ConvertNoRef(voSDLMgr::GetInstance()->GetNetApp());
    // Without a client the element keeps the time it last held, 0 in a fresh store. The refresh
    // touches neither flags nor time stamp, so reading the clock does not make the variable dirty.
    if (!client)
        return;
    const float now = client->GetCurrentAgeTimeOfDayPercent();
    const size_t first = IFirstComponent(idx);
    for (size_t k = 0; k < static_cast<size_t>(IAtomicCount()); ++k) {
        if (TimeOfDay* slot = fValues.Find<TimeOfDay>(first + k))
            slot->fValue = now;
    }
}

// out must have room for atomic-count values. Each passes through a double, which holds 32-bit
// ints, shorts, bytes and floats exactly. The accepted list decides which atomic types an overload
// may read.
template <typename Out>
bool voSimpleStateVariable::IGetElement(
    Out* out, int idx, std::initializer_list<voVarDescriptor::Type> accepted) const {
    if (!ICheckIndex(idx))
        return false;
    if (std::find(accepted.begin(), accepted.end(), IAtomicType()) == accepted.end())
        return false;
    // The refresh must come before the loop, because GetNumber returns only what is stored.
    if (IAtomicType() == voVarDescriptor::kAgeTimeOfDay)
        IRefreshTimeOfDay(idx);
    const size_t first = IFirstComponent(idx);
    const size_t ac = static_cast<size_t>(IAtomicCount());
    if (first + ac > fValues.Size())
        return false;
    for (size_t k = 0; k < ac; ++k) {
        double value = 0.0;
        if (!fValues.GetNumber(first + k, &value))
            return false;
        out[k] = static_cast<Out>(value);
    }
    return true;
}

bool voSimpleStateVariable::Get(int* values, int idx) const {
    return IGetElement(values, idx,
                       {voVarDescriptor::kInt, voVarDescriptor::kShort, voVarDescriptor::kByte});
}

bool voSimpleStateVariable::Get(uint8_t* values, int idx) const {
    return IGetElement(values, idx, {voVarDescriptor::kByte});
}

// Doubles and times are narrowed here: 16777217 comes out as 16777216. The double overload keeps
// the full value.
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

// text needs 33 bytes, the full 32 plus the closing zero.
bool voSimpleStateVariable::Get(char* text, int idx) const {
    if (!ICheckIndex(idx) || fVar.GetType() != voVarDescriptor::kString32)
        return false;
    const Text32* slot = fValues.Find<Text32>(IFirstComponent(idx));
    if (!slot)
        return false;
    // A text of exactly 32 bytes has no zero in its slot, so the search is bounded by the slot
    // size and falls back to the whole of it.
    const void* zero = std::memchr(slot->data(), 0, slot->size());
    const size_t n =
        zero ? static_cast<size_t>(static_cast<const char*>(zero) - slot->data()) : slot->size();
    std::memcpy(text, slot->data(), n);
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
    const voUoid* slot = fValues.Find<voUoid>(IFirstComponent(idx));
    if (!slot)
        return false;
    *uoid = *slot;
    return true;
}

// True means that the variable holds an id, not that a key was found: *key is null when the id
// cannot be resolved. On false, *key is left untouched.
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
    // A key found for the id counts as a direct match only when its name equals the stored one
    // too; otherwise the search by name decides.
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
    // The first candidate wins; with none, the key stays null and the call still succeeds.
    if (!candidates.empty())
        *key = candidates.front();
    return true;
}

// Checks the range itself, so a bad index gives null without the debug message of ICheckIndex. The
// pointer is borrowed from the store's reference; a caller that keeps it needs a reference of its
// own.
voCreatable* voSimpleStateVariable::GetCreatable(int idx) const {
    if (idx < 0 || idx >= GetCount())
        return nullptr;
    const crRef<voCreatable>* slot = fValues.Find<crRef<voCreatable>>(IFirstComponent(idx));
    return slot ? slot->Get() : nullptr;
}

// ---- Comparison ----

bool voSimpleStateVariable::operator==(const voSimpleStateVariable& other) const {
    // Flags and time stamps take no part, so a dirty variable can equal a clean one.
    if (GetCount() != other.GetCount())
        return false;
    // Variables of different layouts share no components to compare; a
    // nested type in a simple variable equals nothing.
    if (IAtomicType() != other.IAtomicType() || IAtomicCount() != other.IAtomicCount() ||
        IAtomicType() == voVarDescriptor::kStateDescriptor)
        return false;
    return fValues == other.fValues;
}

bool voSimpleStateVariable::IIsSameAsDefault() const {
    if (fVar.IsVariableLength())
        return false;
    // A fresh variable of the descriptor, set from its defaults.
    voSDLValues fresh;
    // The result of IApplyDefaults is not needed: with no default text the fresh store keeps its
    // initial values, and an int variable of all zeros then counts as default.
    fresh.Make(IAtomicType(), INumComponents());
    IApplyDefaults(fresh);
    return fValues == fresh;
}
