#include "vfPython/pyVaultTextNoteNode.h"

#include "voVault/voVaultNodeTypes.h"

namespace {

PyMethodDef sMethods[] = {
    {nullptr, nullptr, 0, nullptr},
};

pyVaultNodeType sType({"Vosmar.vtVaultTextNoteNode", "Vosmar vault text note node",
                       pyVaultNodeNew<pyVaultTextNoteNode, voVault::kNodeType_TextNote>,
                       pyVaultNodeInitAnything, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultTextNoteNode, sType)
