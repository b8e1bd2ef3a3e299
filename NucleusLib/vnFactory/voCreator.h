// voCreator: the factory's handle on one creatable class.
//
// Each registered class has exactly one creator, a static object of the
// program that registers itself with voFactory when it is constructed (before
// main) and unregisters when it is destroyed (at exit). The factory only
// borrows the pointer; it never frees a creator. A creator makes new objects
// (or nothing, for an abstract class), names the class and answers whether the
// class is, or derives from, a given class index.
//
// voClassCreator<T, kAbstract> implements all of it from the class's static
// members; the VO_REGISTER_CREATABLE / VO_REGISTER_ABSTRACT macros of
// voCreatable.h derive the named creator class <Class>__Creator from it.
#pragma once

#include "vnFactory/voFactory.h"

#include <cstdint>

class voCreatable;

class voCreator {
public:
    voCreator() = default;
    voCreator(const voCreator&) = delete;
    voCreator& operator=(const voCreator&) = delete;
    // Unregisters the class (done by voClassCreator, which knows the index).
    virtual ~voCreator() = default;

    // A new object holding one reference that the caller owns, or null when
    // the factory must not make this class.
    virtual voCreatable* Create() const = 0;

    // Identity of the class.
    virtual uint16_t ClassIndex() const = 0;
    virtual const char* ClassName() const = 0;

    // True for the class's own index and the index of every ancestor that
    // has one.
    virtual bool HasBaseClass(uint16_t hBase) const = 0;
};

// T is a creatable class (it uses VO_CREATABLE); kAbstract creators know the
// class but never make one, so T may be abstract in C++ as well.
template <class T, bool kAbstract>
class voClassCreator : public voCreator {
public:
    voClassCreator() { voFactory::Register(T::Index(), this); }
    ~voClassCreator() override { voFactory::UnRegister(T::Index(), this); }

    voCreatable* Create() const override {
        if constexpr (kAbstract)
            return nullptr;
        else
            return new T; // the caller owns the one reference it starts with
    }

    uint16_t ClassIndex() const override { return T::Index(); }
    bool HasBaseClass(uint16_t hBase) const override { return T::HasBaseClass(hBase); }
};
