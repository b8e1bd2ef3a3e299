#include "vfPython/pyVaultChronicleNode.h"

#include "voVault/voVaultNodeTypes.h"

namespace {

PyMethodDef sMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

pyVaultNodeType sType({"Vosmar.vtVaultChronicleNode", "Params: n=0\nVosmar vault chronicle node",
                       pyVaultNodeNew<pyVaultChronicleNode, voVault::kNodeType_Chronicle>,
                       pyVaultNodeInitOptionalInt, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultChronicleNode, sType)
