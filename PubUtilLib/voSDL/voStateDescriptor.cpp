#include "voSDL/voStateDescriptor.h"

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
