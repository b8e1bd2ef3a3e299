// voStateDescriptor: one parsed state description (a ".sdl" STATEDESC
// block): its name, version and variables in file order.
//
// The state-description manager owns every description and keeps it until
// process exit; records and variables point at descriptions and at their
// variable descriptors without owning them. A description owns its variable
// descriptors. A variable's position in fVarsList is its position in every
// record of the description; a record keeps its simple and its nested
// variables in two lists, each in that order.
//
// A variable is complete when it is added: the description indexes it by
// name (ASCII case ignored) and adds what it makes a fresh record take, so
// that looking a variable up and measuring a description of any size cost
// the same for each variable.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "voSDL/voSDLMemory.h"
#include "voSDL/voVarDescriptor.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class voStateDescriptor {
public:
    voStateDescriptor() = default;
    voStateDescriptor(const ST::string& name, int version) : fVersion(version), fName(name) {}
    voStateDescriptor(const voStateDescriptor&) = delete;
    voStateDescriptor& operator=(const voStateDescriptor&) = delete;

    // Identity
    const ST::string& GetName() const { return fName; }
    void SetName(const ST::string& name) { fName = name; }
    int GetVersion() const { return fVersion; }
    void SetVersion(int version) { fVersion = version; }
    const voFileName& GetFilename() const { return fFilename; }
    void SetFilename(const voFileName& filename) { fFilename = filename; }

    // Variables. GetVar gives null outside 0..GetNumVars()-1; FindVar looks
    // the name up without ASCII case and gives the first variable of that
    // name, or null.
    int GetNumVars() const { return static_cast<int>(fVarsList.size()); }
    voVarDescriptor* GetVar(int i) const;
    voVarDescriptor* FindVar(const ST::string& name, int* index = nullptr) const;
    // Where the first simple (or nested) variable of that name stands in a
    // record's list of simple (or nested) variables; -1 when there is none.
    int FindSimpleVarIndex(const ST::string& name) const;
    int FindNestedVarIndex(const ST::string& name) const;
    int GetNumSimpleVars() const { return fNumSimple; }
    int GetNumNestedVars() const { return fNumNested; }
    // Appends a complete variable and takes ownership.
    void AddVar(std::unique_ptr<voVarDescriptor> var);

    // Shape of a fresh record, against the bounds of voSDL (kMaxRecordBytes,
    // kMaxNestingDepth): the bytes it takes in memory (voSDLMemory.h), its
    // nested records made for fixed counts included, and the levels of
    // nested descriptions (1: none). Each variable adds to both as it is
    // added, with its nested description as measured then (descriptions
    // are parsed in file order and never change after).
    uint64_t GetRecordSize() const { return fRecordSize; }
    int GetNestingDepth() const { return fNestingDepth; }

private:
    // The first variable of a name, of any kind and of each kind.
    struct Named {
        int fVar = -1;    // position in fVarsList
        int fSimple = -1; // position among the simple variables
        int fNested = -1; // position among the nested variables
    };
    const Named* IFind(const ST::string& name) const;
    void IMeasure(const voVarDescriptor& var);

    std::vector<std::unique_ptr<voVarDescriptor>> fVarsList; // in file order
    std::unordered_map<ST::string, Named, ST::hash_i, ST::equal_i> fByName;
    int fNumSimple = 0;                          // simple variables in fVarsList
    int fNumNested = 0;                          // nested variables in fVarsList
    int32_t fVersion = -1;                       // -1 until a version is read
    ST::string fName;                            // as written in the file
    voFileName fFilename;                        // the file that defined it
    uint64_t fRecordSize = voSDL::RecordBytes(); // bytes a fresh record takes
    int fNestingDepth = 1;                       // levels of nested descriptions
};
