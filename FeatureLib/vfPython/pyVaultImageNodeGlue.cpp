#include "vfPython/pyVaultImageNode.h"

#include "voVault/voVaultNodeTypes.h"

namespace {

PyMethodDef sMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

pyVaultNodeType sType({"Vosmar.vtVaultImageNode", "Params: n=0\nVosmar vault image node",
                       pyVaultNodeNew<pyVaultImageNode, voVault::kNodeType_Image>,
                       pyVaultNodeInitOptionalInt, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultImageNode, sType)
