// Generic values: small typed values that travel in net messages and shared
// state.
//
// voGenericType holds one value of a kind chosen at run time (integer,
// float, bool, string, ...); voGenericVar gives it a name;
// voCreatableGenericValue wraps a value so that it can travel wherever a
// creatable can. All are plain values owned by whoever holds them.
//
// Stream form of a value: u8 kind, then the value in the kind's width
// (nothing for kNone or an unknown kind). Readers refuse a record that ends
// early: they return false and log the fault, never read past the end.
#pragma once

#include "CoreLib/stString.h"
#include "voCreatable.h"

#include <cstdint>

class crStream;

class voGenericType {
public:
    enum Types : uint8_t {
        kInt = 0,
        kFloat = 1,
        kBool = 2,
        kString = 3,
        kChar = 4,
        kAny = 5,
        kUInt = 6,
        kDouble = 7,
        kNone = 0xFF,
    };

    voGenericType() = default;
    voGenericType(const voGenericType&) = default;
    voGenericType& operator=(const voGenericType&) = default;
    virtual ~voGenericType() = default;

    // The value becomes 0; the kind and any string stay as they were.
    virtual void Reset();
    // Stream form. Read refuses a truncated record (false, logged); the
    // value is then unspecified but readable.
    virtual bool Read(crStream* stream);
    virtual void Write(crStream* stream) const;

    uint8_t GetType() const { return fType; }

    // Setters: each sets the kind together with the value. A kNone value
    // keeps nothing meaningful.
    void SetInt(int32_t value);
    void SetUInt(uint32_t value);
    void SetFloat(float value);
    void SetDouble(double value);
    void SetBool(bool value);
    void SetChar(char value);
    void SetString(const ST::string& value);
    void SetAny(const ST::string& value);
    void SetNone();

    // Conversions to each kind, whatever the value's own kind: numbers are
    // cast (clamped into the target's range), strings parsed (0 when they
    // are not numbers), bools are 0 or 1 and strings "true" or "false".
    int32_t ToInt() const;
    uint32_t ToUInt() const;
    double ToDouble() const;
    bool ToBool() const;
    ST::string ToString() const;

    // Copies the kind, the string and the raw value storage of another
    // value, whatever its kind.
    void CopyFrom(const voGenericType& other) { *this = other; }

private:
    // One storage shared by every non-string kind.
    union {
        double fD = 0.0;
        int32_t fI;
        uint32_t fU;
        float fF;
        bool fB;
        char fC;
    };
    ST::string fS;         // the text of kString and kAny
    uint8_t fType = kNone; // Types
};

// A named generic value.
class voGenericVar {
public:
    voGenericVar() = default;
    voGenericVar(const voGenericVar&) = default;
    voGenericVar& operator=(const voGenericVar&) = default;
    virtual ~voGenericVar() = default;

    // Resets the value; the name stays.
    virtual void Reset() { fValue.Reset(); }
    // Record: the name as a safe string, then the value's record. Read
    // refuses a truncated record (false, logged).
    virtual bool Read(crStream* stream);
    virtual void Write(crStream* stream) const;

    const ST::string& GetName() const { return fName; }
    void SetName(const ST::string& name) { fName = name; }
    voGenericType& Value() { return fValue; }
    const voGenericType& Value() const { return fValue; }

private:
    voGenericType fValue;
    ST::string fName;
};

// A generic value as a creatable: its record is the value's record alone.
// Answers only its own class index.
class voCreatableGenericValue : public voCreatable {
    VO_CREATABLE(voCreatableGenericValue, voCreatable)
public:
    voCreatableGenericValue() = default;

    voGenericType& Value() { return fValue; }
    const voGenericType& Value() const { return fValue; }

    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voGenericType fValue; // kNone when made
};
