#include "vfPython/pyVaultAgeInfoNode.h"

#include "voVault/voVaultNodeTypes.h"

namespace {

PyMethodDef sMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

pyVaultNodeType sType({"Vosmar.vtVaultAgeInfoNode", "Params: n=0\nVosmar vault age info node",
                       pyVaultNodeNew<pyVaultAgeInfoNode, voVault::kNodeType_AgeInfo>,
                       pyVaultNodeInitOptionalInt, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultAgeInfoNode, sType)
