#include "vfPython/pyVaultNodeRef.h"

#include "voVault/voVaultClient.h"

uint32_t pyVaultNodeRef::GetSaverID() const {
    if (!fParent || !fChild)
        return 0;
    // The owner is recorded on the client's copy of the link only.
    crRef<RelVaultNode> child = VaultGetNode(fChild->GetNodeId());
    return child ? child->GetRefOwnerId(fParent->GetNodeId()) : 0;
}
