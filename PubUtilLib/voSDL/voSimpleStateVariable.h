// voSimpleStateVariable: the value of one variable of a built-in type: count
// elements of atomic-count components each (an rgb is three floats).
//
// The variable keeps its own copy of its descriptor, so a record outlives
// nothing but the descriptions of the manager. Set and Get convert between
// the integer types as the tables of the record format allow; a value type
// that the variable cannot take, or an element index outside the count, is
// refused with false and nothing changes. Reading a value (ReadData) never
// lets an older time stamp replace a newer value.
//
// Owned by its record; main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnKeyedObject/voUoid.h"
#include "voSDL/voSDLValues.h"
#include "voSDL/voStateVariable.h"
#include "voSDL/voVarDescriptor.h"
#include "voUnifiedTime/voUnifiedTime.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class crCheckedReader;
class voCreatable;
class voKey;

class voSimpleStateVariable : public voStateVariable {
public:
    // A variable of the descriptor's type and count, allocated and reset.
    explicit voSimpleStateVariable(const voSimpleVarDescriptor* varDesc);
    ~voSimpleStateVariable() override;

    // Shape
    int GetCount() const override { return fVar.GetCount(); }
    voSimpleStateVariable* GetAsSimpleStateVar() override { return this; }
    voSimpleVarDescriptor* GetVarDescriptor() override { return &fVar; }
    const voSimpleVarDescriptor* GetVarDescriptor() const override { return &fVar; }
    // count (not -1) becomes the descriptor's count; the old values go, the
    // flags and the time stamp are cleared and the new storage is reset.
    void Alloc(int count = -1) override;
    // Numbers to zero, creatables to none, texts to empty; keys and times
    // keep their values.
    void Reset();

    // Defaults and time stamps
    void SetFromDefaults(bool timeStampNow) override;
    void TimeStamp(const voUnifiedTime& time) override { fTimeStamp = time; }
    void TimeStampNow();
    voUnifiedTime GetTimeStamp() const override { return fTimeStamp; }

    // Setting element idx (true on success; the variable becomes used and
    // dirty, without a time stamp).
    bool Set(int value, int idx = 0);
    bool Set(int16_t value, int idx = 0);
    bool Set(uint8_t value, int idx = 0);
    bool Set(bool value, int idx = 0);
    bool Set(float value, int idx = 0);
    bool Set(double value, int idx = 0);        // a time: game time, less the offset
    bool Set(const float* values, int idx = 0); // every component of the element
    bool Set(const uint8_t* values, int idx = 0);
    bool Set(const char* text, int idx = 0); // cut at 32 bytes, on a character
    bool Set(const ST::string& text, int idx = 0);
    bool Set(const voKey& key, int idx = 0); // stores the key's unique id

    // Getting element idx: every component of it into the array.
    bool Get(int* values, int idx = 0) const;
    bool Get(uint8_t* values, int idx = 0) const;
    bool Get(float* values, int idx = 0) const; // an age time of day is refreshed first
    bool Get(double* values, int idx = 0) const;
    bool Get(bool* values, int idx = 0) const;
    // The element's text: at most 32 bytes and a zero, so text needs 33.
    bool Get(char* text, int idx = 0) const;
    bool Get(ST::string* text, int idx = 0) const;
    bool Get(voKey* key, int idx = 0) const;
    // The stored unique id of a key element (no look-up).
    bool Get(voUoid* uoid, int idx = 0) const;
    // The stored object of a creatable element (no reference added).
    voCreatable* GetCreatable(int idx = 0) const;

    // Comparison: same count and equal components (numbers exactly, texts
    // without case, keys by unique id, creatables by identity).
    bool operator==(const voSimpleStateVariable& other) const;
    bool operator!=(const voSimpleStateVariable& other) const { return !(*this == other); }

    // Whether other's stream block can be read by this variable: the same
    // atomic type and count, both variable-length or both of one count.
    bool HasSameLayout(const voSimpleStateVariable& other) const;
    // Takes the other's value through its stream block (record format
    // rules apply); false when the two have different layouts or the block
    // is refused.
    bool CopyData(const voSimpleStateVariable* other, uint32_t options = 0);
    // State conversion: takes the value of the same variable of an older
    // description, converted to this variable's type. A variable-length
    // variable takes the old count; elements beyond the old count keep this
    // variable's defaults. The time stamp, the dirty flag and the hint come
    // along. False, with only the defaults kept, when the pair of types has
    // no conversion.
    bool ConvertFrom(const voSimpleStateVariable* old);
    // True when some component of a numeric variable differs from other's
    // by more than delta (false for other types and other layouts).
    bool DiffersBy(const voSimpleStateVariable& other, float delta) const;

    // Record format
    bool ReadData(crStream* stream, float timeConvert, uint32_t readOptions) override;
    bool WriteData(crStream* stream, float timeConvert, uint32_t writeOptions) override;

    // Text of one element (dumps and scripts).
    ST::string GetAsString(int idx) const;
    void DumpToObjectDebugger(bool dirtyOnly, int level) const override;
    void DumpToStream(crStream* stream, bool dirtyOnly, int level) const override;

    // Change notices
    std::vector<voStateChangeNotifier>& GetChangeNotifiers() { return fChangeNotifiers; }
    const std::vector<voStateChangeNotifier>& GetChangeNotifiers() const {
        return fChangeNotifiers;
    }
    void AddStateChangeNotification(const voStateChangeNotifier& notifier) {
        fChangeNotifiers.push_back(notifier);
    }

private:
    // Marks the value set: used and dirty, stamped when asked.
    void IVarSet(bool timeStampNow);
    bool ICheckIndex(int idx) const;
    // Index of the first component of element idx (checked by the caller).
    size_t IFirstComponent(int idx) const;
    // Stores value as the first component of element idx (every component
    // from values) and marks the variable set; false, and nothing changed,
    // when the store holds no such component of type T.
    template <typename T>
    bool IStore(int idx, const T& value);
    template <typename T>
    bool IStoreElement(int idx, const T* values);
    // An int, short or byte into a whole-number variable (a bool one too
    // when boolToo), cut to the variable's width.
    bool ISetWhole(int value, int idx, bool boolToo);
    // The numeric Get: every component of element idx as Out, for the
    // atomic types in accepted only (others fail without a change).
    template <typename Out>
    bool IGetElement(Out* out, int idx,
                     std::initializer_list<voVarDescriptor::Type> accepted) const;
    // Element idx of an age time of day set to the network client's clock,
    // when the manager's application is a network client.
    void IRefreshTimeOfDay(int idx) const;
    size_t INumComponents() const;
    int IAtomicCount() const { return fVar.GetAtomicCount() > 0 ? fVar.GetAtomicCount() : 0; }
    voVarDescriptor::Type IAtomicType() const { return fVar.GetAtomicType(); }

    // Whether the value equals a fresh variable of the descriptor set from
    // its defaults (never for variable-length variables).
    bool IIsSameAsDefault() const;
    // Puts the descriptor's default into every element of values (sized for
    // this variable); false, and nothing changed, without a default.
    bool IApplyDefaults(voSDLValues& values) const;
    // The block after the notification block; stamp is the time stamp to
    // write when one is written.
    void IWriteBlock(crStream* stream, float timeConvert, uint32_t writeOptions,
                     const voUnifiedTime& stamp) const;
    void IDump(bool dirtyOnly, int level, std::vector<ST::string>& lines) const;
    bool IConvertElements(const voSimpleStateVariable* old, size_t numElements);

    // count * atomic count components; mutable because reading an age
    // time of day refreshes it from the network client.
    mutable voSDLValues fValues;
    voUnifiedTime fTimeStamp;                            // zero: never stamped
    voSimpleVarDescriptor fVar;                          // own copy of the descriptor
    std::vector<voStateChangeNotifier> fChangeNotifiers; // who hears of changes
};
