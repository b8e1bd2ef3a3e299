// Variable descriptors: one variable of a state description.
//
// voVarDescriptor holds what every variable has (name, type, element count,
// default text, display options, flags); voSimpleVarDescriptor adds the
// component type and count of a built-in type, voSDVarDescriptor the nested
// description whose records the variable holds. A state description owns its
// descriptors and never changes them after parsing; every state variable
// keeps its own copy of the descriptor it stands for.
//
// The Type enumerators are part of the record and descriptor stream forms.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>

class crStream;
class voSimpleVarDescriptor;
class voSDVarDescriptor;
class voStateDescriptor;

class voVarDescriptor {
public:
    enum Type : int32_t {
        kNone = -1,
        // atomic types
        kInt = 0,
        kFloat,
        kBool,
        kString32,
        kKey,
        kStateDescriptor,
        kCreatable,
        kDouble,
        kTime,
        kByte,
        kShort,
        kAgeTimeOfDay,
        // compound types, made of several atomic components
        kVector3 = 50,
        kPoint3,
        kRGB,
        kRGBA,
        kQuaternion,
        kRGB8,
        kRGBA8,
    };

    enum Flags : uint32_t {
        kInternal = 0x1,       // display option "hidden"
        kAlwaysNew = 0x2,      // default option "vault"
        kVariableLength = 0x4, // the record says how many elements
    };

    // Format byte of the descriptor stream form.
    static constexpr uint8_t kVersion = 3;

    voVarDescriptor() = default;
    virtual ~voVarDescriptor() = default;

    // Copies name, default, count, type, type text, display options and
    // flags; the subclasses' own fields are the copier's business.
    virtual void CopyFrom(const voVarDescriptor* other);

    virtual voSimpleVarDescriptor* GetAsSimpleVarDescriptor() { return nullptr; }
    virtual voSDVarDescriptor* GetAsSDVarDescriptor() { return nullptr; }
    virtual const voSimpleVarDescriptor* GetAsSimpleVarDescriptor() const { return nullptr; }
    virtual const voSDVarDescriptor* GetAsSDVarDescriptor() const { return nullptr; }

    // Sets the type from its ".sdl" name (any case); false, and nothing
    // changed, for an empty or unknown name. A name starting with '$' gives
    // kStateDescriptor.
    virtual bool SetType(const ST::string& typeName);

    // Stream form (format byte kVersion). Read gives false for another
    // format byte (with a warning to the manager's network application) or
    // a record cut short.
    virtual bool Read(crStream* stream);
    virtual void Write(crStream* stream) const;

    // Fields
    const ST::string& GetDefault() const { return fDefault; }
    void SetDefault(const ST::string& value) { fDefault = value; }
    const ST::string& GetName() const { return fName; }
    void SetName(const ST::string& name) { fName = name; }
    int GetCount() const { return fCount; }
    void SetCount(int count) { fCount = count; }
    Type GetType() const { return fType; }
    const ST::string& GetTypeString() const { return fTypeString; }
    const ST::string& GetDisplayOptions() const { return fDisplayOptions; }
    void SetDisplayOptions(const ST::string& options) { fDisplayOptions = options; }

    // Flags
    bool IsInternal() const { return (fFlags & kInternal) != 0; }
    void SetInternal(bool on) { ISetFlag(kInternal, on); }
    bool IsAlwaysNew() const { return (fFlags & kAlwaysNew) != 0; }
    void SetAlwaysNew(bool on) { ISetFlag(kAlwaysNew, on); }
    bool IsVariableLength() const { return (fFlags & kVariableLength) != 0; }
    void SetVariableLength(bool on) { ISetFlag(kVariableLength, on); }

    // The type of a ".sdl" type name, kNone for a name not in the table.
    static Type TypeFromName(const ST::string& typeName);

protected:
    // The fields shared by both stream forms.
    bool IReadBase(crStream* stream);
    void IWriteBase(crStream* stream) const;

private:
    void ISetFlag(uint32_t flag, bool on) { fFlags = on ? (fFlags | flag) : (fFlags & ~flag); }

    ST::string fDefault;        // components separated by ","; empty = none
    ST::string fName;           // compared without case wherever looked up
    int32_t fCount = 1;         // elements; 0 = variable length
    Type fType = kNone;         // kNone until SetType succeeds
    ST::string fTypeString;     // the name given to SetType
    uint32_t fFlags = 0;        // Flags bits
    ST::string fDisplayOptions; // display option values joined with ","
};

// A variable of a built-in type.
class voSimpleVarDescriptor : public voVarDescriptor {
public:
    voSimpleVarDescriptor() = default;

    voSimpleVarDescriptor* GetAsSimpleVarDescriptor() override { return this; }
    const voSimpleVarDescriptor* GetAsSimpleVarDescriptor() const override { return this; }

    // The base step, then the atomic type and, for compound types, the
    // atomic count. False for a '$' name (the base has then set
    // kStateDescriptor) and for every name the base refuses.
    bool SetType(const ST::string& typeName) override;

    bool Read(crStream* stream) override;
    void Write(crStream* stream) const override;

    Type GetAtomicType() const { return fAtomicType; }
    void SetAtomicType(Type type) { fAtomicType = type; }
    int GetAtomicCount() const { return fAtomicCount; }
    void SetAtomicCount(int count) { fAtomicCount = count; }

    // Bytes of one component in storage (0 for types without storage).
    static int GetAtomicTypeSize(Type atomicType);

private:
    Type fAtomicType = kNone; // the type of one component
    int32_t fAtomicCount = 1; // components per element
};

// A variable that holds records of another description.
class voSDVarDescriptor : public voVarDescriptor {
public:
    voSDVarDescriptor() = default;
    explicit voSDVarDescriptor(const voStateDescriptor* stateDesc) : fStateDesc(stateDesc) {}

    voSDVarDescriptor* GetAsSDVarDescriptor() override { return this; }
    const voSDVarDescriptor* GetAsSDVarDescriptor() const override { return this; }

    bool Read(crStream* stream) override;
    void Write(crStream* stream) const override;

    const voStateDescriptor* GetStateDescriptor() const { return fStateDesc; }
    void SetStateDesc(const voStateDescriptor* stateDesc) { fStateDesc = stateDesc; }

private:
    const voStateDescriptor* fStateDesc = nullptr; // owned by the manager; null when not found
};
