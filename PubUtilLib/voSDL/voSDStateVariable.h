// voSDStateVariable: a variable that holds a list of records of another
// ("nested") description, one record per element.
//
// The variable owns its records and its own copy of the descriptor (with the
// nested description pointer). It counts as used (dirty) when its own flag
// says so or any variable of any of its records is used (dirty). Owned by
// its record; main thread only.
#pragma once

#include "voSDL/voStateVariable.h"
#include "voSDL/voVarDescriptor.h"

#include <memory>
#include <vector>

class voStateDataRecord;

class voSDStateVariable : public voStateVariable {
public:
    // count -1: the descriptor's count of records.
    explicit voSDStateVariable(const voSDVarDescriptor* varDesc, int count = -1);
    ~voSDStateVariable() override;

    // Shape
    int GetCount() const override { return static_cast<int>(fDataRecList.size()); }
    voSDStateVariable* GetAsSDStateVar() override { return this; }
    voSDVarDescriptor* GetVarDescriptor() override { return &fVarDescriptor; }
    const voSDVarDescriptor* GetVarDescriptor() const override { return &fVarDescriptor; }
    // Deletes the records, takes a copy of varDesc (unless it is the own
    // one) and makes count fresh records of the nested description; the
    // variable is used and dirty when at least one was made.
    void Alloc(const voSDVarDescriptor* varDesc, int count = -1);
    void Alloc(int count = -1) override { Alloc(&fVarDescriptor, count); }
    // Drops records past count, appends fresh ones up to it; used and dirty.
    void Resize(int count);

    // Records (null outside 0..GetCount()-1).
    voStateDataRecord* GetStateDataRecord(int i) const;
    int GetUsedCount() const;
    int GetDirtyCount() const;

    // State
    bool IsDirty() const override;
    bool IsUsed() const override;
    void SetFromDefaults(bool timeStampNow) override;

    // Same number of records, pairwise of one description with equal
    // variables.
    bool operator==(const voSDStateVariable& other) const;
    bool operator!=(const voSDStateVariable& other) const { return !(*this == other); }

    // Becomes a copy of other: as many records, each copied.
    void CopyFrom(const voSDStateVariable* other, uint32_t options = 0);

    // Record format
    bool ReadData(crStream* stream, float timeConvert, uint32_t readOptions) override;
    bool WriteData(crStream* stream, float timeConvert, uint32_t writeOptions) override;

    void DumpToObjectDebugger(bool dirtyOnly, int level) const override;
    void DumpToStream(crStream* stream, bool dirtyOnly, int level) const override;

private:
    // A fresh record of the nested description.
    std::unique_ptr<voStateDataRecord> INewRecord() const;

    std::vector<std::unique_ptr<voStateDataRecord>> fDataRecList; // one per element
    voSDVarDescriptor fVarDescriptor; // own copy, with the nested description
};
