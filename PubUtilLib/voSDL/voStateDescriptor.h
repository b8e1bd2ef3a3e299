// voStateDescriptor: one parsed state description (a ".sdl" STATEDESC
// block): its name, version and variables in file order.
//
// The state-description manager owns every description and keeps it until
// process exit; records and variables point at descriptions and at their
// variable descriptors without owning them. A description owns its variable
// descriptors. A variable's position in fVarsList is its position in every
// record of the description.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "voSDL/voVarDescriptor.h"

#include <cstdint>
#include <memory>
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
    // the name up without ASCII case and gives null when it is missing.
    int GetNumVars() const { return static_cast<int>(fVarsList.size()); }
    voVarDescriptor* GetVar(int i) const;
    voVarDescriptor* FindVar(const ST::string& name, int* index = nullptr) const;
    // Appends and takes ownership.
    void AddVar(std::unique_ptr<voVarDescriptor> var) { fVarsList.push_back(std::move(var)); }

    // Shape of a fresh record, against the bounds of voSDL (kMaxRecordSize,
    // kMaxNestingDepth). Measure recomputes both from the variables, taking
    // the nested descriptions' own measures (so those are measured first,
    // as the parser does in file order); sizes stop growing at a value past
    // the bound rather than wrap round.
    void Measure();
    uint64_t GetRecordSize() const { return fRecordSize; }
    // The units one variable of a record builds: its elements, at least one
    // (the variable itself), and its own copy of the descriptor's texts.
    static uint64_t VarUnits(const voVarDescriptor& var, uint64_t elements);
    int GetNestingDepth() const { return fNestingDepth; }

private:
    std::vector<std::unique_ptr<voVarDescriptor>> fVarsList; // in file order
    int32_t fVersion = -1;                                   // -1 until a version is read
    ST::string fName;                                        // as written in the file
    voFileName fFilename;                                    // the file that defined it
    uint64_t fRecordSize = 1;                                // units a fresh record builds
    int fNestingDepth = 1;                                   // levels of nested descriptions
};
