#include "vfPython/pyVaultAgeLinkNode.h"

#include "voVault/voVaultNodeTypes.h"

namespace {

PyMethodDef sMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

pyVaultNodeType sType({"Vosmar.vtVaultAgeLinkNode", "Params: n=0\nVosmar vault age link node",
                       pyVaultNodeNew<pyVaultAgeLinkNode, voVault::kNodeType_AgeLink>,
                       pyVaultNodeInitOptionalInt, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultAgeLinkNode, sType)
