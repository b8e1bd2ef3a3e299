// voCreatable: base of every class that the factory makes by class index and
// that can be streamed.
//
// A creatable is reference counted (crRefCnt): whoever makes one holds its
// first reference. Each class carries a fixed index from voCreatableIndex and
// answers, for any index, whether it is that class or one of its ancestors;
// that answer is what GetInterface, ConvertNoRef and the factory's
// DerivesFrom are built on. voCreatable itself has no index and is never
// anybody's answer.
//
// Declaring a creatable class (in its header, inside the class body):
//
//     class voTimeMsg : public voMessage {
//         VO_CREATABLE(voTimeMsg, voMessage)
//     public:
//         ...
//     };
//
// Registering its creator with the factory (once per program, in the
// directory's creatable list header, which the program includes):
//
//     VO_REGISTER_CREATABLE(voTimeMsg);   // the factory makes new objects
//     VO_REGISTER_ABSTRACT(voMessage);    // known by name and bases, makes nothing
//
// The registration defines the creator class <Class>__Creator and its one
// static instance static<Class>__Creator, which registers before main and
// unregisters at exit.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnFactory/voCreator.h"
#include "voCreatableIndex.h"

#include <cstdint>

class crStream;
class crResMgr;

class voCreatable : public crRefCnt {
public:
    voCreatable() = default;

    // Identity. Every concrete class supplies its name and index (the
    // VO_CREATABLE macro does it).
    virtual const char* ClassName() const = 0;

    // The object itself when index is its class's index or that of an
    // ancestor with one; otherwise null.
    virtual voCreatable* GetInterface(uint16_t index) {
        (void)index;
        return nullptr;
    }
    virtual const voCreatable* GetConstInterface(uint16_t index) const {
        (void)index;
        return nullptr;
    }

    virtual uint16_t ClassIndex() const = 0;

    // Streaming. The base record is empty; the versioned record is the
    // self-describing form that only some classes have.
    virtual void Read(crStream* stream, crResMgr* mgr) {
        (void)stream;
        (void)mgr;
    }
    virtual void Write(crStream* stream, crResMgr* mgr) {
        (void)stream;
        (void)mgr;
    }
    virtual void ReadVersion(crStream* stream, crResMgr* mgr) {
        (void)stream;
        (void)mgr;
    }
    virtual void WriteVersion(crStream* stream, crResMgr* mgr) {
        (void)stream;
        (void)mgr;
    }

    // End of every class's ancestor chain: voCreatable has no index, so no
    // index names it.
    static bool HasBaseClass(uint16_t hBase) {
        (void)hBase;
        return false;
    }
};

// Inside the body of a creatable class `Class` whose direct creatable base is
// `Base` (voCreatable for the first level). Gives the class its constant
// <Class>ClassIndex (the enumerator <Class>IDX), Index(), ClassName(),
// ClassIndex(), HasBaseClass(), GetInterface(), GetConstInterface(), and the
// casts ConvertNoRef() (no reference added) and Convert() (one reference
// added for the caller when the result is not null). Leaves the access at
// public.
// VO_CREATABLE with a lookup for indices the class answers besides its own
// chain: Fallback is an expression of `index` giving a const voCreatable*
// (or null), used when the index is not one of the class's bases.
#define VO_CREATABLE_LOOKUP(Class, Base, Fallback)                                                 \
public:                                                                                            \
    static constexpr uint16_t Class##ClassIndex = Class##IDX;                                      \
    static constexpr uint16_t Index() {                                                            \
        return Class##ClassIndex;                                                                  \
    }                                                                                              \
    static bool HasBaseClass(uint16_t hBase) {                                                     \
        return hBase == Class##ClassIndex || Base::HasBaseClass(hBase);                            \
    }                                                                                              \
    const char* ClassName() const override {                                                       \
        return #Class;                                                                             \
    }                                                                                              \
    uint16_t ClassIndex() const override {                                                         \
        return Class##ClassIndex;                                                                  \
    }                                                                                              \
    voCreatable* GetInterface(uint16_t index) override {                                           \
        return HasBaseClass(index)                                                                 \
                   ? this                                                                          \
                   : const_cast<voCreatable*>(static_cast<const voCreatable*>(Fallback));          \
    }                                                                                              \
    const voCreatable* GetConstInterface(uint16_t index) const override {                          \
        return HasBaseClass(index) ? this : (Fallback);                                            \
    }                                                                                              \
    static Class* ConvertNoRef(voCreatable* creatable) {                                           \
        return creatable ? static_cast<Class*>(creatable->GetInterface(Class##ClassIndex))         \
                         : nullptr;                                                                \
    }                                                                                              \
    static const Class* ConvertNoRef(const voCreatable* creatable) {                               \
        return creatable                                                                           \
                   ? static_cast<const Class*>(creatable->GetConstInterface(Class##ClassIndex))    \
                   : nullptr;                                                                      \
    }                                                                                              \
    static Class* Convert(voCreatable* creatable) {                                                \
        Class* converted = ConvertNoRef(creatable);                                                \
        if (converted)                                                                             \
            converted->Ref();                                                                      \
        return converted;                                                                          \
    }

#define VO_CREATABLE(Class, Base) VO_CREATABLE_LOOKUP(Class, Base, nullptr)

// At namespace scope, once per program: defines Class##__Creator and its
// static instance static##Class##__Creator. The variable is inline, so a list
// header included by several files of one program still registers once.
#define VO_REGISTER_CREATABLE(Class)                                                               \
    class Class##__Creator final : public voClassCreator<Class, false> {                           \
    public:                                                                                        \
        const char* ClassName() const override { return #Class; }                                  \
    };                                                                                             \
    inline Class##__Creator static##Class##__Creator

// The same for a class the factory must never make (its Create gives null).
#define VO_REGISTER_ABSTRACT(Class)                                                                \
    class Class##__Creator final : public voClassCreator<Class, true> {                            \
    public:                                                                                        \
        const char* ClassName() const override { return #Class; }                                  \
    };                                                                                             \
    inline Class##__Creator static##Class##__Creator
