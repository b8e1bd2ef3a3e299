/*
 * Builds a description one variable at a time and answers lookups from what was stored then.
 * AddVar enters the variable under its name, counts it by kind, has IMeasure add to the record
 * size and nesting depth, and appends it to fVarsList. The Find methods share IFind, which reads
 * one hash entry, so none of them walks the list.
 */
#include "voSDL/voStateDescriptor.h"

#include "voSDL/voSDLMemory.h"

#include <algorithm>

voVarDescriptor* voStateDescriptor::GetVar(int i) const {
    if (i < 0 || i >= GetNumVars())
        return nullptr;
    return fVarsList[static_cast<size_t>(i)].get();
}

const voStateDescriptor::Named* voStateDescriptor::IFind(const ST::string& name) const {
    const auto it = fByName.find(name);
    return it == fByName.end() ? nullptr : &it->second;
}

voVarDescriptor* voStateDescriptor::FindVar(const ST::string& name, int* index) const {
    const Named* named = IFind(name);
    if (!named)
        return nullptr;
    // A failed lookup returns before this, so the caller's index keeps its old value.
    if (index)
        *index = named->fVar;
    return fVarsList[static_cast<size_t>(named->fVar)].get();
}

int voStateDescriptor::FindSimpleVarIndex(const ST::string& name) const {
    const Named* named = IFind(name);
    return named ? named->fSimple : -1;
}

int voStateDescriptor::FindNestedVarIndex(const ST::string& name) const {
    const Named* named = IFind(name);
    return named ? named->fNested : -1;
}

void voStateDescriptor::AddVar(std::unique_ptr<voVarDescriptor> var) {
    if (!var)
        return;
    // A new entry starts with -1 in all three positions and each is set once, so the first
    // variable wins. A later one of the same name and kind is still appended and counted, but no
    // name lookup gives it. For simple a, nested b, simple c, the entry of c gets fVar 2 and
    // fSimple 1.
    Named& named = fByName[var->GetName()];
    if (named.fVar < 0)
        named.fVar = GetNumVars();
    // The lists a record builds (voStateDataRecord::IInitDescriptor).
    if (var->GetAsSDVarDescriptor()) {
        if (named.fNested < 0)
            named.fNested = fNumNested;
        ++fNumNested;
    } else if (var->GetAsSimpleVarDescriptor()) {
        if (named.fSimple < 0)
            named.fSimple = fNumSimple;
        ++fNumSimple;
    }
    IMeasure(*var);
    // Must come last: GetNumVars() above has to be the new variable's index, and IMeasure reads
    // var before it is moved away.
    fVarsList.push_back(std::move(var));
}

void voStateDescriptor::IMeasure(const voVarDescriptor& var) {
    // A variable-length or negative count measures as no elements, though a nested variable still
    // raises the depth below.
    const uint64_t count =
        var.IsVariableLength() || var.GetCount() < 0 ? 0 : uint64_t(var.GetCount());
    uint64_t bytes = 0;
    if (const voSDVarDescriptor* sdVar = var.GetAsSDVarDescriptor()) {
        const voStateDescriptor* nested = sdVar->GetStateDescriptor();
        // Without its description a nested record is an empty record.
        const uint64_t each = nested ? nested->GetRecordSize() : voSDL::RecordBytes();
        bytes = voSDL::AddBytes(voSDL::NestedVarBytes(var, count), voSDL::MulBytes(count, each));
        // A nested description of depth 2 makes this one at least 3; a missing one counts as depth
        // 1, giving 2.
        fNestingDepth = std::max(fNestingDepth, 1 + (nested ? nested->GetNestingDepth() : 1));
    } else if (const voSimpleVarDescriptor* simple = var.GetAsSimpleVarDescriptor()) {
        // A negative atomic count would turn into a huge value in the unsigned cast, so it is
        // raised to 0 first.
        const uint64_t components = uint64_t(std::max(simple->GetAtomicCount(), 0));
        bytes = voSDL::SimpleVarBytes(var, voSDL::MulBytes(count, components));
    }
    fRecordSize = voSDL::AddBytes(fRecordSize, bytes);
}
