#include "vfPython/pyVaultSDLNode.h"

#include "voVault/voVaultNodeTypes.h"

namespace {

PyMethodDef sMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

pyVaultNodeType sType({"Vosmar.vtVaultSDLNode", "Vosmar vault SDL node",
                       pyVaultNodeNew<pyVaultSDLNode, voVault::kNodeType_SDL>,
                       pyVaultNodeInitAnything, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultSDLNode, sType)
