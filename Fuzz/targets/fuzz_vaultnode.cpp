// A vault node as the auth server sends it in a fetch reply: the field mask
// and the fields it names, read by NetVaultNode::Read; then, on what it read
// (a failed read keeps the fields before the fault), the formats the node's
// fields hold: visit information in Text_1, a spawn-point list and a marker
// list in Blob_1; and the node's log line and its template match.
#include "FuzzSupport.h"

#include "vnNetProtocol/voNetVaultNode.h"
#include "voVault/voRelVaultNode.h"
#include "voVault/voVaultFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    crRef<RelVaultNode> node(new RelVaultNode, crStealRef);
    const bool read = node->Read(data, size);

    VaultVisitInfo visit;
    (void)VaultReadVisitInfo(node->GetText(1), &visit);
    const std::vector<uint8_t>& blob = node->GetBlob(1);
    (void)VaultReadSpawnPoints(blob.data(), blob.size());
    std::vector<VaultMarker> markers;
    (void)VaultReadMarkers(blob.data(), blob.size(), &markers);
    (void)node->PrintLine("Fetched", 0);

    if (read) {
        // What reads back writes the same bytes.
        std::vector<uint8_t> again;
        node->Write(again);
        NetVaultNode copy;
        if (!copy.Read(again.data(), again.size()) || !node->Matches(copy))
            __builtin_trap();
    }
    return 0;
}
