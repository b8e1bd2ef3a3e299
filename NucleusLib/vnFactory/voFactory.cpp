#include "vnFactory/voFactory.h"

#include "vnFactory/voCreatableStrings.h"
#include "vnFactory/voCreator.h"

namespace {

// The one factory, or null before the first use and after the last creator
// has gone. Zero-initialised before any static constructor runs, so creators
// in any translation unit may register in any order.
voFactory* theFactory = nullptr;

// Highest index that Create will look at; indices above it (and all with the
// top bit) name no class.
constexpr uint16_t kLastClassIndex = voNumClassIndices - 1;

} // namespace

voFactory* voFactory::ICreateTheFactory() {
    if (!theFactory)
        theFactory = new voFactory; // owned by theFactory; released by the last UnRegister
    return theFactory;
}

voFactory* voFactory::GetTheFactory() {
    return ICreateTheFactory();
}

uint16_t voFactory::Register(uint16_t hClass, voCreator* worker) {
    // A bad index would write outside the table; refusing it also keeps the
    // reference count balanced with UnRegister, which ignores it too.
    if (hClass >= voNumClassIndices)
        return hClass;
    voFactory* factory = ICreateTheFactory();
    factory->Ref();
    factory->fCreators[hClass] = worker;
    return hClass;
}

void voFactory::UnRegister(uint16_t hClass, voCreator* worker) {
    (void)worker;
    voFactory* factory = theFactory;
    if (!factory || hClass >= voNumClassIndices)
        return;
    factory->fCreators[hClass] = nullptr;

    if (factory->RefCnt() > 2) {
        factory->UnRef();
        return;
    }
    // The last registration is gone (or the calls were unbalanced): let go of
    // every remaining reference so the factory ends here and the next caller
    // starts with an empty table.
    theFactory = nullptr;
    if (factory->RefCnt() == 2)
        factory->UnRef();
    factory->UnRef();
}

voCreatable* voFactory::Create(uint16_t hClass) {
    voFactory* factory = ICreateTheFactory();
    if ((hClass & kNullCreatableIndex) || hClass > kLastClassIndex)
        return nullptr;
    const voCreator* creator = factory->fCreators[hClass];
    return creator ? creator->Create() : nullptr;
}

bool voFactory::DerivesFrom(uint16_t hBase, uint16_t hDer) {
    voFactory* factory = ICreateTheFactory();
    if (hDer >= voNumClassIndices)
        return false;
    const voCreator* creator = factory->fCreators[hDer];
    return creator && creator->HasBaseClass(hBase);
}

const char* voFactory::GetNameOfClass(uint16_t hClass) {
    voFactory* factory = ICreateTheFactory();
    if (hClass > kLastClassIndex)
        return nullptr;
    if (const voCreator* creator = factory->fCreators[hClass])
        return creator->ClassName();
    return voCreatableStrings::GetName(hClass);
}
