// voVersion: the format generation of resource pages and the current record
// version of every streamed class.
//
// A page names the major version it was written with and, for each class
// whose objects it holds, the version of that class's record. A page whose
// major version or any class version differs from these is out of date or
// too new and is not read (the page registry decides what to do with it).
// The class table is built once, on first use, from the factory's class
// tree; classes registered with the factory after that are not looked at.
#pragma once

#include <cstdint>

class voVersion {
public:
    // Format generation of the pages this engine reads and writes.
    static constexpr uint16_t kMajorVersion = 70;

    static uint16_t GetMajorVersion() { return kMajorVersion; }
    // The current record version of a class; 0 for most classes and for an
    // index outside the class table.
    static uint16_t GetCreatableVersion(uint16_t classIndex);
};
