// voFactory: the process-wide table from class index to creator.
//
// Resource pages, net messages and state records name the class of each
// object by its 16-bit index; the factory turns that index into a new object
// (Create), answers whether one class derives from another (DerivesFrom, used
// to deliver messages to receivers registered for a base class) and names a
// class (GetNameOfClass), also for indices whose class has no creator in this
// program.
//
// There is one factory, made on first use and owned by this module. Its
// reference count is one plus one per creator registered; when the last
// creator unregisters at exit the factory destroys itself, and a later call
// starts again with an empty table. The table is written only while one
// thread runs (static initialisation and exit), so lookups take no lock.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "voCreatableIndex.h"

#include <array>
#include <cstdint>

class voCreatable;
class voCreator;

class voFactory : public crRefCnt {
public:
    // Registration, from the creators' constructors and destructors only.
    // Register stores worker in slot hClass (a later registration of the same
    // index wins) and returns hClass; UnRegister empties the slot whatever it
    // holds. An index outside the table is ignored by both.
    static uint16_t Register(uint16_t hClass, voCreator* worker);
    static void UnRegister(uint16_t hClass, voCreator* worker);

    // A new object of class hClass with one reference owned by the caller;
    // null for an index with the top bit set, beyond the table, without a
    // creator, or of an abstract class.
    [[nodiscard]] static voCreatable* Create(uint16_t hClass);

    // True when class hDer is hBase or derives from it; false when hDer has
    // no creator.
    static bool DerivesFrom(uint16_t hBase, uint16_t hDer);

    // The class's name: its creator's when it has one, else the name the
    // index table gives it; null for an index that names no class.
    static const char* GetNameOfClass(uint16_t hClass);

    // Slots of the table; loops over all classes run from 0 to this minus
    // one, and this value itself means "no class".
    static uint16_t GetNumClasses() { return voNumClassIndices; }

    // The one factory, made when there is none; the client hands it to the
    // modules that it loads at start-up.
    static voFactory* GetTheFactory();

private:
    voFactory() = default;
    ~voFactory() override = default;

    static voFactory* ICreateTheFactory();

    std::array<voCreator*, voNumClassIndices> fCreators{}; // borrowed; null = no creator
};
