#include "vfPython/pyVaultMarkerGameNode.h"

#include "voVault/voVaultNodeTypes.h"

namespace {

PyMethodDef sMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

pyVaultNodeType sType({"Vosmar.vtVaultMarkerGameNode", "Params: n=0\nVosmar vault age info node",
                       pyVaultNodeNew<pyVaultMarkerGameNode, voVault::kNodeType_MarkerGame>,
                       pyVaultNodeInitOptionalInt, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultMarkerGameNode, sType)
