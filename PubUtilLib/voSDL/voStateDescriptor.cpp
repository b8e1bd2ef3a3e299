#include "voSDL/voStateDescriptor.h"

#include "voSDL/voSDL.h"

#include <algorithm>

voVarDescriptor* voStateDescriptor::GetVar(int i) const {
    if (i < 0 || i >= GetNumVars())
        return nullptr;
    return fVarsList[static_cast<size_t>(i)].get();
}

voVarDescriptor* voStateDescriptor::FindVar(const ST::string& name, int* index) const {
    for (size_t i = 0; i < fVarsList.size(); ++i) {
        if (fVarsList[i]->GetName().compare_i(name) == 0) {
            if (index)
                *index = static_cast<int>(i);
            return fVarsList[i].get();
        }
    }
    return nullptr;
}

uint64_t voStateDescriptor::VarUnits(const voVarDescriptor& var, uint64_t elements) {
    // Every state variable copies its descriptor: a unit for each 32 bytes
    // of its texts.
    constexpr uint64_t kTextBytesPerUnit = 32;
    const uint64_t text = var.GetName().size() + var.GetDefault().size() +
                          var.GetTypeString().size() + var.GetDisplayOptions().size();
    return std::max<uint64_t>(elements, 1) + text / kTextBytesPerUnit;
}

void voStateDescriptor::Measure() {
    // Anything past the bound is as bad as the bound itself plus one; the
    // cap keeps the sums and products far from wrapping round.
    constexpr uint64_t kCap = uint64_t(voSDL::kMaxRecordSize) + 1;
    uint64_t size = 1;
    int depth = 1;
    for (const auto& var : fVarsList) {
        const uint64_t count =
            var->IsVariableLength() || var->GetCount() < 0 ? 0 : uint64_t(var->GetCount());
        uint64_t elements = 0;
        if (const voSDVarDescriptor* sdVar = var->GetAsSDVarDescriptor()) {
            const voStateDescriptor* nested = sdVar->GetStateDescriptor();
            const uint64_t each = nested ? std::min(nested->GetRecordSize(), kCap) : 1;
            elements = std::min(count, kCap) * each;
            depth = std::max(depth, 1 + (nested ? nested->GetNestingDepth() : 1));
        } else if (const voSimpleVarDescriptor* simple = var->GetAsSimpleVarDescriptor()) {
            const uint64_t components = uint64_t(std::max(simple->GetAtomicCount(), 0));
            elements = std::min(count, kCap) * components;
        }
        size = std::min(size + std::min(VarUnits(*var, elements), kCap), kCap);
    }
    fRecordSize = size;
    fNestingDepth = depth;
}
