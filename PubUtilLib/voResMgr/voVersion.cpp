#include "voResMgr/voVersion.h"

#include "vnFactory/voFactory.h"
#include "voCreatableIndex.h"

#include <array>

namespace {

using VersionTable = std::array<uint16_t, voNumClassIndices>;

// Gives `version` to base and to every class the factory knows to derive
// from it.
void ISetFamily(VersionTable& table, uint16_t base, uint16_t version) {
    for (uint16_t i = 0; i < voNumClassIndices; ++i) {
        if (voFactory::DerivesFrom(base, i))
            table[i] = version;
    }
}

const VersionTable& ITable() {
    static const VersionTable table = [] {
        VersionTable t{};
        ISetFamily(t, voLoadAvatarMsgIDX, 1);
        ISetFamily(t, voArmatureModIDX, 1);
        // After the other two: a class in two families takes this one.
        ISetFamily(t, voAvBrainHumanIDX, 2);
        return t;
    }();
    return table;
}

} // namespace

uint16_t voVersion::GetCreatableVersion(uint16_t classIndex) {
    return classIndex < voNumClassIndices ? ITable()[classIndex] : 0;
}
