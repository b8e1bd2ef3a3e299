// A vault node as the auth server sends it in a fetch reply: the field mask
// and the fields it names, read by NetVaultNode::Read; then, on what it read
// (a failed read keeps the fields before the fault), the formats the node's
// fields hold: a spawn-point list and a marker list in Blob_1; every typed
// accessor over those fields (visit information in Text_1, state record,
// picture, spawn points, markers, age info); and the node's log line and its
// template match.
#include "FuzzSupport.h"

#include "vnNetProtocol/voNetVaultNode.h"
#include "voGImage/voMipmap.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voSDL/voStateDataRecord.h"
#include "voVault/voRelVaultNode.h"
#include "voVault/voVaultFormats.h"
#include "voVault/voVaultNodeAccess.h"

// The state-record reader reads a state node's record against the fuzz
// descriptions, so that a record that names one is read to its end.
void fuzz::InitTarget() {
    fuzz::LoadStateDescriptions();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    crRef<RelVaultNode> node(new RelVaultNode, crStealRef);
    const bool read = node->Read(data, size);

    const std::vector<uint8_t>& blob = node->GetBlob(1);
    (void)VaultReadSpawnPoints(blob.data(), blob.size());
    std::vector<VaultMarker> markers;
    (void)VaultReadMarkers(blob.data(), blob.size(), &markers);
    (void)node->PrintLine("Fetched", 0);

    // The typed accessors read the same fields whatever the node's type
    // claims; each refuses what does not parse. The state-record, picture
    // and spawn-point readers may write the field back, so they run on a
    // copy.
    voAgeInfoStruct info;
    (void)VaultTextNoteNode(node.Get()).GetVisitInfo(&info);
    VaultAgeInfoNode(node.Get()).CopyTo(&info);
    std::vector<VaultMarker> typedMarkers;
    VaultMarkerGameNode(node.Get()).GetMarkerData(&typedMarkers);
    {
        crRef<NetVaultNode> scratch(new NetVaultNode, crStealRef);
        scratch->CopyFrom(*node);
        voStateDataRecord record;
        (void)VaultSDLNode(scratch.Get()).GetStateDataRecord(&record);
        for (int32_t type : {1, 2}) { // JPEG, PNG
            VaultImageNode image(scratch.Get());
            image.SetImageType(type);
            if (crRef<voMipmap> mipmap{image.ExtractImage(), crStealRef})
                (void)mipmap->GetWidth();
        }
        VaultAgeLinkNode link(scratch.Get());
        std::vector<voSpawnPointInfo> points;
        link.GetSpawnPoints(&points);
        if (!points.empty()) {
            (void)link.HasSpawnPoint(points[0].GetName());
            link.RemoveSpawnPoint(points[0].GetName());
            link.AddSpawnPoint(points[0]);
        }
    }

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
