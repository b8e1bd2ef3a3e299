// pyVaultImageNode and the script class vtVaultImageNode: a picture kept in
// the vault.
//
// One class of the vault node family (pyVaultNode.h): a new object shows a
// new local node of node type 25. The node holds the picture's file (JPEG
// or PNG); the object also holds the picture it last stored or decoded, so
// that reading it twice decodes once. That picture belongs to the resource
// manager through its key; while the object holds it, the key carries one
// active reference the object gives back when it lets the picture go (on
// taking another one, or when the object goes). A picture whose key was
// unloaded by force is no longer used (the object keeps it alive until it
// lets go, so the key's new object is never mistaken for it). Main thread
// only.
#pragma once

#include "vfPython/pyVaultNode.h"

#include "CoreLib/crRefCnt.h"
#include "vnKeyedObject/voKey.h"
#include "voGImage/voMipmap.h"

class pyVaultImageNode : public pyVaultNode {
public:
    PYVAULTNODE_TYPED_CLASS(pyVaultImageNode);

    ~pyVaultImageNode() override;

    // The held picture while its key still holds it, else null.
    voMipmap* GetHeldImage() const;
    // Takes picture to hold: its own key with one active reference taken,
    // or a new "VaultImg_{node id}_{n}" key that the network client manager
    // holds. Gives back what was held first.
    void HoldImage(voMipmap* picture);
    // Gives back the active reference and forgets picture and key.
    void DropImage();

    voKey fMipmapKey; // the held picture's key; may be empty
    // The held picture, loaded through fMipmapKey; counted here too, so that
    // a picture read again under the key is never taken for it.
    crRef<voMipmap> fMipmap;
};
