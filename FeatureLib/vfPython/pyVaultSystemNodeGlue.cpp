/*
 * Registers vtVaultSystemNode with an empty method table, so it adds no methods to its base class,
 * and new script objects hold no node.
 */
#include "vfPython/pyVaultSystemNode.h"

#include "voVault/voVaultNodeTypes.h"

namespace {

PyMethodDef sMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

pyVaultNodeType sType({"Vosmar.vtVaultSystemNode", "Vosmar vault system node",
                       pyVaultNodeNew<pyVaultSystemNode, voVault::kNodeType_System, false>,
                       pyVaultNodeInitAnything, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultSystemNode, sType)
